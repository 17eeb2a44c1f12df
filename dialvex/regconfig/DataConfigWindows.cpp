/*
 * Keeps the 1DFFT and 2DFFT output windows of the shown wave in step with the 2DFFT size, the
 * chirps per frame and the chip's cell limit. An accepted number goes into the wave's record; what
 * does not fit is then answered with a balloon, a corrected field, or both. A new 2DFFT size runs
 * through FitFFTWindows, which can also raise the 1DFFT rows and the chirps.
 * CopyFrameSettingsToOtherWaves copies the record as it stands, so it has to follow the last
 * correction, and PostParamChanged comes after it. The state lives in the record behind m_pane;
 * the class holds just references.
 */
#include "dialvex/regconfig/DataConfigWindows.h"

#include "dialvex/regconfig/DataConfigChecks.h"
#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"
#include "dialvex/regconfig/DataConfigRanges.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <vector>

IDataConfigView& CDataConfigWindows::View() const { return m_pane.View(); }

void CDataConfigWindows::ShowTexts() {
  // Reads the record and writes straight to the view's SetText, which by its contract reports
  // nothing back, so showing a wave does not run the change handlers below.
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const struct {
    int id;
    int value;
  } windows[] = {{IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol}, {IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols},
                 {IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow}, {IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows},
                 {IDC_DATA_2DFFT_COL_OFFSET, w._2DFFTOutputStartCol}, {IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols},
                 {IDC_DATA_2DFFT_ROW_OFFSET, w._2DFFTOutputStartRow}, {IDC_DATA_2DFFT_ROWS, w._2DFFTOutputRows}};
  for (const auto& n : windows) View().SetText(n.id, QString::number(n.value));
}

void CDataConfigWindows::CopyFrameSettingsToOtherWaves() {
  tagRADAR_WAVE_INFO* waves = m_pane.Record().MULTI_WAVE_INFO.WaveInfo;
  const tagRADAR_WAVE_INFO& from = waves[m_pane.WaveIndex()];
  // On these two chips the waves also share the 1DFFT columns. On the others each wave keeps its
  // own, while the rows and the whole 2DFFT window are shared on every chip.
  const bool columns = m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B});
  for (int i = 0; i < m_pane.WaveCount(); ++i) {
    if (i == m_pane.WaveIndex()) continue;
    tagRADAR_WAVE_INFO& to = waves[i];
    to.ChirpsPerFrame = from.ChirpsPerFrame;
    to._1DFFTScaleEnable = from._1DFFTScaleEnable;
    to._1DFFTOutputStartRow = from._1DFFTOutputStartRow;
    to._1DFFTOutputRows = from._1DFFTOutputRows;
    to._2DFFTScaleEnable = from._2DFFTScaleEnable;
    to._2DFFTCalcSize = from._2DFFTCalcSize;
    to._2DFFTOutputStartCol = from._2DFFTOutputStartCol;
    to._2DFFTOutputCols = from._2DFFTOutputCols;
    to._2DFFTOutputStartRow = from._2DFFTOutputStartRow;
    to._2DFFTOutputRows = from._2DFFTOutputRows;
    if (columns) {
      to._1DFFTOutputStartCol = from._1DFFTOutputStartCol;
      to._1DFFTOutputCols = from._1DFFTOutputCols;
    }
  }
}

int CDataConfigWindows::AreaLimit() const {
  // The limit is divided by the 2DFFT size to get the columns: at size 64, 2048 cells leave 32
  // columns, 4096 leave 64 and 1024 leave 16.
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) return 2048;
  if (m_pane.ChipType() == RADAR_CHIP_ONYX_V) return 4096;
  return 1024;
}

int CDataConfigWindows::Snap2DFFTSize(int n) const {
  const std::vector<int>& sizes = m_pane.ListValues(IDC_DATA_2DFFT_SIZE);
  if (sizes.empty()) return n;
  // Starting from the smallest size gives a result even when n is below the whole list. With sizes
  // 32, 64 and 128, n = 100 gives 64 and n = 20 gives 32. The whole list is scanned, so its order
  // does not matter here.
  int snapped = *std::min_element(sizes.begin(), sizes.end());
  for (int size : sizes)
    if (size <= n) snapped = std::max(snapped, size);
  return snapped;
}

void CDataConfigWindows::Select2DFFTSizeNotBelow(int n) {
  const std::vector<int>& sizes = m_pane.ListValues(IDC_DATA_2DFFT_SIZE);
  // Takes the first match in list order, so the list has to ascend for this to be the nearest
  // size. A size that came from Snap2DFFTSize then selects its own item.
  const auto found = std::find_if(sizes.begin(), sizes.end(), [n](int size) { return size >= n; });
  m_pane.Lists().Select(IDC_DATA_2DFFT_SIZE, found == sizes.end() ? 0 : static_cast<int>(found - sizes.begin()));
}

void CDataConfigWindows::Sync2DFFTSizeToRows() {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int tx = m_pane.TxCount();
  // Integer division: 128 rows with 2 TX and 2 waves give 32. Fewer rows than TX times waves give
  // 0, a size the divisions by it elsewhere have to cope with.
  if (!RadarDataKind_IsRangeDoppler(m_pane.Chip().DataType)) {
    // One rule for every kind without maps: a Doppler row per TX and wave.
    w._2DFFTCalcSize = w._1DFFTOutputRows / (tx * m_pane.WaveCount());
    m_pane.SetEditInt(IDC_DATA_2DFFT_SIZE, w._2DFFTCalcSize);
    return;
  }
  const int size = Snap2DFFTSize(w._2DFFTCalcSize);
  w._2DFFTCalcSize = size;
  const int rowsPerTx = w._1DFFTOutputRows / tx;
  // Example with sizes 32, 64 and 128: at size 128, 128 rows over 2 TX leave 64 per TX, so the
  // size drops to 64. If the rows per TX are below the smallest size, that size is used and
  // FitFFTWindows raises the 1DFFT rows to match. The new size must be stored before that call,
  // which reads it from the record.
  if (rowsPerTx < size) {
    w._2DFFTCalcSize = Snap2DFFTSize(rowsPerTx);
    Select2DFFTSizeNotBelow(w._2DFFTCalcSize);
    FitFFTWindows(0);
  } else {
    Select2DFFTSizeNotBelow(size);
  }
}

void CDataConfigWindows::FitFFTWindows(int reset) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int tx = m_pane.TxCount();
  const int size = w._2DFFTCalcSize;
  // With 1024 cells and size 64 a reset gives 16 columns; size 2 would give 512 and is cut to 255
  // (256 on QUARTZ_C). The max keeps a size of 0 from dividing by zero.
  int columns = reset ? AreaLimit() / std::max(size, 1) : w._2DFFTOutputCols;
  columns = std::min(columns, m_pane.ChipType() == RADAR_CHIP_QUARTZ_C ? 256 : 255);

  // The 2DFFT consumes one 1DFFT row per TX for each of its points, so size 64 with 2 TX needs at
  // least 128 rows.
  if (w._1DFFTOutputRows < tx * size) {
    w._1DFFTOutputRows = tx * size;
    w._1DFFTOutputStartRow = 0;
    m_pane.SetEditInt(IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow);
    m_pane.SetEditInt(IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows);
  }
  // Comes after the row fix because it tests the new window end. With 128 rows from row 0, 2 TX
  // and 3 waves, 100 chirps become 132, the next multiple of 6.
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + w._1DFFTOutputRows) {
    w.ChirpsPerFrame =
        CDataConfigContext::RoundUpToMultiple(w._1DFFTOutputStartRow + w._1DFFTOutputRows, tx * m_pane.WaveCount());
    m_pane.SetEditInt(IDC_DATA_CHIRPS, w.ChirpsPerFrame);
  }

  bool columns1D = false, columns2D = false, rows2D = false;
  if (reset) {
    w._1DFFTOutputStartCol = 0;
    w._1DFFTOutputCols = columns;
    w._2DFFTOutputStartCol = 0;
    w._2DFFTOutputCols = columns;
    w._2DFFTOutputStartRow = 0;
    w._2DFFTOutputRows = size;
    columns1D = columns2D = rows2D = true;
  } else {
    // The 1DFFT window has to supply at least as many columns as the 2DFFT window puts out, so it
    // is widened, from column 0, when it is narrower.
    if (w._1DFFTOutputCols < columns) {
      w._1DFFTOutputStartCol = 0;
      w._1DFFTOutputCols = columns;
      columns1D = true;
    }
    if (w._2DFFTOutputStartCol + w._2DFFTOutputCols > columns) {
      w._2DFFTOutputStartCol = 0;
      w._2DFFTOutputCols = columns;
      columns2D = true;
    }
    // A row window that no longer fits starts over as the whole size: rows 40 to 69 after a drop
    // to size 64 become 0 to 63. One that still fits keeps the user's choice.
    if (w._2DFFTOutputStartRow + w._2DFFTOutputRows > size) {
      w._2DFFTOutputStartRow = 0;
      w._2DFFTOutputRows = size;
      rows2D = true;
    }
  }
  // The edits are written once the record is settled, and just for the windows that changed.
  if (columns1D) {
    m_pane.SetEditInt(IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol);
    m_pane.SetEditInt(IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols);
  }
  if (columns2D) {
    m_pane.SetEditInt(IDC_DATA_2DFFT_COL_OFFSET, w._2DFFTOutputStartCol);
    m_pane.SetEditInt(IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols);
  }
  if (rows2D) {
    m_pane.SetEditInt(IDC_DATA_2DFFT_ROW_OFFSET, w._2DFFTOutputStartRow);
    m_pane.SetEditInt(IDC_DATA_2DFFT_ROWS, w._2DFFTOutputRows);
  }
}

void CDataConfigWindows::On2DFFTCalcSizePicked(int index, int size) {
  // Index -1 carries no size, so the stored one stays, but the windows are still fitted to it.
  if (index >= 0) m_pane.Wave()._2DFFTCalcSize = size;
  Apply2DFFTCalcSize(m_pane.IsUserChange(IDC_DATA_2DFFT_SIZE));
}

void CDataConfigWindows::On2DFFTCalcSizeTyped(const QString& text) {
  m_pane.Wave()._2DFFTCalcSize = CDataConfigContext::IntOf(text);
  Apply2DFFTCalcSize(View().IsPaneVisible());
}

void CDataConfigWindows::Apply2DFFTCalcSize(bool post) {
  // Map kinds start their windows over at the largest for the new size; the others keep what still
  // fits. Fitting goes first so that the other waves receive the fitted values.
  FitFFTWindows(RadarDataKind_IsRangeDoppler(m_pane.Chip().DataType) ? 1 : 0);
  CopyFrameSettingsToOtherWaves();
  if (post) m_pane.PostParamChanged();
}

void CDataConfigWindows::On1DFFTColOffsetChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  // An unchanged value ends here, without balloon, range update or notice to the window.
  if (value == w._1DFFTOutputStartCol) return;
  w._1DFFTOutputStartCol = value;
  // This is a warning: the offset stays in the record as typed. The same holds for the size and
  // chirp balloons of the next three handlers.
  if (w._1DFFTCalcSize < w._1DFFTOutputStartCol + w._1DFFTOutputCols)
    m_pane.Balloon(IDC_DATA_1DFFT_COL_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER,
                   CDataConfigContext::FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize));
  m_ranges.SetFrameNOPTimeRanges(1);
  m_ranges.Set1DFFTRowRanges(1);
  CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigWindows::On1DFFTColsChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w._1DFFTOutputCols) return;
  w._1DFFTOutputCols = value;
  if (w._1DFFTCalcSize < w._1DFFTOutputStartCol + w._1DFFTOutputCols)
    m_pane.Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER,
                   CDataConfigContext::FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize));
  // The 2DFFT window cannot be wider than its input: narrowing the 1DFFT from 100 to 64 columns
  // also cuts an 80-column 2DFFT window to 64.
  if (w._1DFFTOutputCols < w._2DFFTOutputCols) {
    w._2DFFTOutputCols = w._1DFFTOutputCols;
    m_pane.SetEditInt(IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols);
  }
  const int dataType = m_pane.Chip().DataType;
  // Raw and range spectrum data are checked for transfer, maps for cells: size 64 with 20 columns
  // needs 1280 cells, over a limit of 1024.
  if (RadarDataKind_IsRaw(dataType) || RadarDataKind_IsRangeSpectrum(dataType)) {
    m_checks.CheckTransfer(IDC_DATA_1DFFT_COLS);
  } else if (RadarDataKind_IsRangeDoppler(dataType) && AreaLimit() < w._2DFFTCalcSize * w._1DFFTOutputCols) {
    m_pane.Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_2DFFT_AREA,
                   CDataConfigContext::FormatText(IDS_DATA_2DFFT_AREA, AreaLimit()));
  }
  m_ranges.SetFrameNOPTimeRanges(1);
  CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigWindows::On1DFFTRowOffsetChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w._1DFFTOutputStartRow) return;
  w._1DFFTOutputStartRow = value;
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + w._1DFFTOutputRows)
    m_pane.Balloon(IDC_DATA_1DFFT_ROW_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_ROWS_OVER,
                   CDataConfigContext::FormatText(IDS_DATA_1DFFT_ROWS_OVER, w.ChirpsPerFrame));
  m_ranges.Set1DFFTRowRanges(1);
  CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigWindows::On1DFFTRowsChanged(const QString& text) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int value = CDataConfigContext::IntOf(text);
  if (value == w._1DFFTOutputRows) return;
  const int tx = m_pane.TxCount();
  const int waves = m_pane.WaveCount();
  // Every TX of every wave needs the same number of rows. With 2 TX and 2 waves, 130 leaves a
  // remainder of 2 and is refused. Both counts must be at least 1, or the remainder divides by
  // zero.
  if (value % (tx * waves) != 0) {
    m_pane.Balloon(IDC_DATA_1DFFT_ROWS, IDS_DATA_INVALID, IDS_DATA_ROWS_MULTIPLE,
                   CDataConfigContext::FormatText(IDS_DATA_ROWS_MULTIPLE, tx, waves));
    m_pane.SetEditInt(IDC_DATA_1DFFT_ROWS, CDataConfigContext::RoundUpToMultiple(value, tx * waves));
    return;
  }
  // From 256 rows up these two chips accept just the full chirp count of the frame; smaller
  // multiples pass.
  if (m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH}) && value >= 256 && value != w.ChirpsPerFrame) {
    m_pane.SetEditInt(IDC_DATA_1DFFT_ROWS, w.ChirpsPerFrame);
    return;
  }
  w._1DFFTOutputRows = value;
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + value)
    m_pane.Balloon(IDC_DATA_1DFFT_ROWS, IDS_DATA_INVALID, IDS_DATA_1DFFT_ROWS_OVER,
                   CDataConfigContext::FormatText(IDS_DATA_1DFFT_ROWS_OVER, w.ChirpsPerFrame));
  // Must follow the store above, since it derives the 2DFFT size from the record's rows, and
  // precede the copy, since it may change the size, windows and chirps.
  Sync2DFFTSizeToRows();
  CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigWindows::On2DFFTWindowChanged(int id, const QString& text) {
  if (!RadarDataKind_IsRangeDoppler(m_pane.Chip().DataType)) return;
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // An id other than the first three is taken as the row count, so callers must pass one of the
  // four window edits.
  int* field = id == IDC_DATA_2DFFT_COL_OFFSET   ? &w._2DFFTOutputStartCol
               : id == IDC_DATA_2DFFT_COLS       ? &w._2DFFTOutputCols
               : id == IDC_DATA_2DFFT_ROW_OFFSET ? &w._2DFFTOutputStartRow
                                                 : &w._2DFFTOutputRows;
  const int value = CDataConfigContext::IntOf(text);
  if (value == *field) return;
  *field = value;
  // The new value is already in the record, so the sums below include it. A correction overwrites
  // it through the same pointer.
  const int size = w._2DFFTCalcSize;
  const int columnsPerArea = AreaLimit() / std::max(size, 1);
  const bool fixedColumns = m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV});
  // A correction never goes below 0, however far the other field reaches.
  auto correct = [&](int corrected, int limit, int textId) {
    *field = std::max(corrected, 0);
    m_pane.SetEditInt(id, *field);
    m_pane.Balloon(id, IDS_DATA_INVALID, textId, CDataConfigContext::FormatText(textId, limit));
  };
  switch (id) {
    case IDC_DATA_2DFFT_COL_OFFSET: {
      // At size 64 and 1024 cells the limit is 16: offset 8 with 10 columns ends at 18, so the
      // offset is set back to 6.
      const int limit = fixedColumns ? 64 : columnsPerArea;
      if (limit < w._2DFFTOutputStartCol + w._2DFFTOutputCols)
        correct(limit - w._2DFFTOutputCols, limit, IDS_DATA_2DFFT_COLS_OVER);
      break;
    }
    case IDC_DATA_2DFFT_COLS: {
      int limit = std::min(columnsPerArea, w._1DFFTCalcSize);
      // The fixed 64 columns take precedence over the second-generation rule, which limits the
      // window to the 1DFFT columns put out. Other chips are held to both the cell limit and the
      // 1DFFT size.
      if (fixedColumns) limit = 64;
      else if (RadarChip_IsSecondGeneration(m_pane.ChipType())) limit = w._1DFFTOutputCols;
      if (limit < w._2DFFTOutputCols + w._2DFFTOutputStartCol)
        correct(limit - w._2DFFTOutputStartCol, limit, IDS_DATA_2DFFT_COLS_OVER);
      break;
    }
    default: {
      // The edited field gives way and the other one stays: at size 64, start row 20 with 48 rows
      // ends at 68, so the start goes back to 16.
      const int other = id == IDC_DATA_2DFFT_ROW_OFFSET ? w._2DFFTOutputRows : w._2DFFTOutputStartRow;
      if (size < w._2DFFTOutputStartRow + w._2DFFTOutputRows) correct(size - other, size, IDS_DATA_2DFFT_ROWS_OVER);
      break;
    }
  }
  CopyFrameSettingsToOtherWaves();
  m_pane.PostParamChanged();
}

void CDataConfigWindows::FitColumnsTo1DFFTSize() {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // Columns that still fit are left alone, offset included. Unlike the edit handlers, this neither
  // copies to the other waves nor posts a change.
  if (w._1DFFTCalcSize >= w._1DFFTOutputStartCol + w._1DFFTOutputCols) return;
  const QString text = CDataConfigContext::FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize);
  m_pane.Balloon(IDC_DATA_1DFFT_COL_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER, text);
  m_pane.Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER, text);
  w._1DFFTOutputStartCol = 0;
  w._1DFFTOutputCols = w._1DFFTCalcSize;
  m_pane.SetEditInt(IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol);
  m_pane.SetEditInt(IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols);
}
