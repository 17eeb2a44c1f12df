// The numeric edits' handlers: chirp and frame timing, raw sampling and
// the FFT output windows, with the checks they share (time grid,
// downsampling alignment, link and DSP time, low-power minima, allowed
// sample rates) and the fitting of the FFT windows to the 2DFFT size.
#include "dialvex/regconfig/DataConfigController.h"

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarChipMath.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kRates1248[] = {1, 2, 4, 8};
constexpr int kRates1234[] = {1, 2, 3, 4};
constexpr int kRatesTo32[] = {1, 2, 4, 8, 16, 32};

// value rounded up to a multiple of step (step >= 1).
int RoundUpToMultiple(int value, int step) { return value % step == 0 ? value : value + step - value % step; }

double ChirpPeriodUS(const tagRADAR_WAVE_INFO& w) {
  return w.ChirpStartTimeUS + w.ChirpUpTimeUS + w.ChirpDownTimeUS + w.ChirpStopTimeUS;
}

}  // namespace

// ---- Shared arithmetic ---------------------------------------------------

double CDataConfigController::Period() const { return ChirpPeriodUS(Wave()); }

void CDataConfigController::UpdateFrameTime(tagRADAR_WAVE_INFO& wave) const {
  // T_2PD lies inside T_NOP.
  wave.FrameTimeUS = wave.ChirpsPerFrame * ChirpPeriodUS(wave) + wave.FrameNOPTimeUS + wave.FramePreTimeUS;
}

int CDataConfigController::TimeGrid() const {
  if (ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH})) return 25;
  if (ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_IV})) return 100;
  if (ChipType() == RADAR_CHIP_ONYX_V) return 50;
  return 200;
}

int CDataConfigController::AreaLimit() const {
  if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) return 2048;
  if (ChipType() == RADAR_CHIP_ONYX_V) return 4096;
  return 1024;
}

double CDataConfigController::LinkTimeUS() const {
  double bitRate = 0, linkTimeUS = 0;
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(m_record, LibraryChip(), m_wave, &bitRate, &linkTimeUS);
  return linkTimeUS;
}

double CDataConfigController::GetDspFFTTotalTime() const {
  const auto chip = static_cast<eRADAR_CHIP_TYPE>(ChipType());
  const int size = Wave()._1DFFTCalcSize;
  return GetDSPFFTCalcTime(chip, size) + GetDSPFFTDMATime(chip, size) + LinkTimeUS();
}

bool CDataConfigController::IsAlignmentChip() const {
  return ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C,
                 RADAR_CHIP_ONYX_V}) &&
         Chip().ChirpHeaderAutoReset == 0;
}

int CDataConfigController::IsOnDownsampleGrid(double timeUS, double* suggestedUS) const {
  const int rate = Wave().RawSampleRate;
  // A rate below 1 (from a file) has no grid to check against.
  if (rate < 1) return 1;
  const double clock = Clock();
  const double ticks = clock * timeUS;
  const double tick = std::round(ticks);
  if (std::fabs(ticks - tick) <= 0.001 && std::fmod(tick, rate) == 0) return 1;
  *suggestedUS = rate * std::round(tick / rate) / clock;
  return 0;
}

void CDataConfigController::CheckTransfer(int id) {
  const int dataType = Chip().DataType;
  const double period = Period();
  if (RadarDataKind_IsRaw(dataType)) {
    const double link = LinkTimeUS();
    if (link > period)
      Balloon(id, IDS_DATA_TRANSFER_TITLE, IDS_DATA_RAW_TX_TIME, FormatText(IDS_DATA_RAW_TX_TIME, link));
  } else if (RadarDataKind_IsRangeSpectrum(dataType)) {
    const double dsp = VRX_Interface_RadarParameter_GetFFTProcessMaxTimeUS(m_record, LibraryChip(), m_wave);
    if (dsp > period) Balloon(id, IDS_DATA_TRANSFER_TITLE, IDS_DATA_DSP_TIME, FormatText(IDS_DATA_DSP_TIME, dsp));
  }
}

void CDataConfigController::CheckTimeGrid(int id, double timeUS, int titleId, int textId) {
  const int grid = TimeGrid();
  const double onGrid = std::round(grid * timeUS) / grid;
  if (std::fabs(timeUS - onGrid) > 0.001) Balloon(id, titleId, textId, FormatText(textId, onGrid));
}

void CDataConfigController::CheckPeriodAlignment(int id, double timeUS) {
  if (!IsAlignmentChip()) return;
  const double period = Period();
  double suggested = 0;
  // The other three times stay; this one takes up the difference.
  if (!IsOnDownsampleGrid(period, &suggested))
    Balloon(id, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID,
            FormatText(IDS_DATA_CHIRP_GRID, suggested - (period - timeUS)));
}

void CDataConfigController::CheckDspTimeAgainstNop() {
  if (!RadarDataKind_IsRangeSpectrum(Chip().DataType)) return;
  const tagRADAR_WAVE_INFO& w = Wave();
  const double rate = w.RawSampleRate;
  const double sampledTicks = w._1DFFTWinCoefEnable
                                  ? rate * w._1DFFTWinCoefSize + w.RawSampleOffset + rate * w._1DFFTWinCoefStart
                                  : rate * w.RawSampleSize + w.RawSampleOffset;
  // The chip computes the FFT after the last sample, partly in T_NOP.
  const double afterLastSample = Period() - sampledTicks / Clock();
  const double dsp = GetDspFFTTotalTime();
  if (dsp > afterLastSample + w.FrameNOPTimeUS)
    Balloon(IDC_DATA_T_NOP, IDS_DATA_TRANSFER_TITLE, IDS_DATA_DSP_TIME_NOP,
            FormatText(IDS_DATA_DSP_TIME_NOP, dsp - afterLastSample));
}

void CDataConfigController::CheckLowPowerPreTime() {
  const int level = Chip().LowPowerLevel;
  if (!ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V}) || (level != 3 && level != 4)) return;
  constexpr double kMinimum = 300;
  if (Wave().FramePreTimeUS < kMinimum)
    Balloon(IDC_DATA_T_PRE, IDS_DATA_T_PRE_TITLE, IDS_DATA_LOW_POWER_T_PRE,
            FormatText(IDS_DATA_LOW_POWER_T_PRE, kMinimum));
}

void CDataConfigController::CheckLowPowerNopTime() {
  const int level = Chip().LowPowerLevel;
  if (!ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V}) || (level != 3 && level != 4)) return;
  const double minimum = LinkTimeUS() + 2000;
  if (Wave().FrameNOPTimeUS < minimum)
    Balloon(IDC_DATA_T_NOP, IDS_DATA_T_NOP_TITLE, IDS_DATA_LOW_POWER_T_NOP,
            FormatText(IDS_DATA_LOW_POWER_T_NOP, minimum));
}

bool CDataConfigController::CheckSampleRate(int rate, int* allowed, int* textId) const {
  const int* list = nullptr;
  int count = 0;
  auto use = [&](const auto& rates, int text) {
    list = rates;
    count = static_cast<int>(std::size(rates));
    *textId = text;
  };
  switch (ChipType()) {
    case RADAR_CHIP_GARNET_D:
      if (RadarDataKind_IsRaw(Chip().DataType)) use(kRates1248, IDS_DATA_RATE_1248);
      else use(kRates1234, IDS_DATA_RATE_1234);
      break;
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: use(kRates1248, IDS_DATA_RATE_1248); break;
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_ONYX_V: use(kRatesTo32, IDS_DATA_RATE_TO_32); break;
    case RADAR_CHIP_QUARTZ_C: use(kRatesTo32, IDS_DATA_RATE_TO_32_C); break;
    case RADAR_CHIP_QUARTZ_A:
    case RADAR_CHIP_ONYX_IV:
      if (rate > 255) {
        *allowed = 255;
        *textId = IDS_DATA_RATE_255;
        return false;
      }
      break;
    default: break;
  }
  if (list) {
    if (std::find(list, list + count, rate) != list + count) return true;
    *allowed = NearestValueInList(list, count, rate);
    return false;
  }
  // Every chip samples at least once a tick.
  if (rate < 1) {
    *allowed = 1;
    *textId = 0;
    return false;
  }
  return true;
}

// ---- FFT sizes and windows -----------------------------------------------

int CDataConfigController::Snap2DFFTSize(int n) const {
  const std::vector<int> sizes = ListValues(IDC_DATA_2DFFT_SIZE);
  if (sizes.empty()) return n;
  int snapped = *std::min_element(sizes.begin(), sizes.end());
  for (int size : sizes)
    if (size <= n) snapped = std::max(snapped, size);
  return snapped;
}

void CDataConfigController::Select2DFFTSizeNotBelow(int n) {
  const std::vector<int> sizes = ListValues(IDC_DATA_2DFFT_SIZE);
  const auto found = std::find_if(sizes.begin(), sizes.end(), [n](int size) { return size >= n; });
  m_view->SetListSelection(IDC_DATA_2DFFT_SIZE, found == sizes.end() ? 0 : static_cast<int>(found - sizes.begin()));
}

void CDataConfigController::Sync2DFFTSizeToRows() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int tx = TxCount();
  if (!RadarDataKind_IsRangeDoppler(Chip().DataType)) {
    // One rule for every kind without maps: a Doppler row per TX and wave.
    w._2DFFTCalcSize = w._1DFFTOutputRows / (tx * WaveCount());
    SetEditInt(IDC_DATA_2DFFT_SIZE, w._2DFFTCalcSize);
    return;
  }
  const int size = Snap2DFFTSize(w._2DFFTCalcSize);
  w._2DFFTCalcSize = size;
  const int rowsPerTx = w._1DFFTOutputRows / tx;
  if (rowsPerTx < size) {
    w._2DFFTCalcSize = Snap2DFFTSize(rowsPerTx);
    Select2DFFTSizeNotBelow(w._2DFFTCalcSize);
    FitFFTWindows(0);
  } else {
    Select2DFFTSizeNotBelow(size);
  }
}

void CDataConfigController::FitFFTWindows(int reset) {
  tagRADAR_WAVE_INFO& w = Wave();
  const int tx = TxCount();
  const int size = w._2DFFTCalcSize;
  int columns = reset ? AreaLimit() / std::max(size, 1) : w._2DFFTOutputCols;
  columns = std::min(columns, ChipType() == RADAR_CHIP_QUARTZ_C ? 256 : 255);

  if (w._1DFFTOutputRows < tx * size) {
    w._1DFFTOutputRows = tx * size;
    w._1DFFTOutputStartRow = 0;
    SetEditInt(IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow);
    SetEditInt(IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows);
  }
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + w._1DFFTOutputRows) {
    w.ChirpsPerFrame = RoundUpToMultiple(w._1DFFTOutputStartRow + w._1DFFTOutputRows, tx * WaveCount());
    SetEditInt(IDC_DATA_CHIRPS, w.ChirpsPerFrame);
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
    if (w._2DFFTOutputStartRow + w._2DFFTOutputRows > size) {
      w._2DFFTOutputStartRow = 0;
      w._2DFFTOutputRows = size;
      rows2D = true;
    }
  }
  if (columns1D) {
    SetEditInt(IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol);
    SetEditInt(IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols);
  }
  if (columns2D) {
    SetEditInt(IDC_DATA_2DFFT_COL_OFFSET, w._2DFFTOutputStartCol);
    SetEditInt(IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols);
  }
  if (rows2D) {
    SetEditInt(IDC_DATA_2DFFT_ROW_OFFSET, w._2DFFTOutputStartRow);
    SetEditInt(IDC_DATA_2DFFT_ROWS, w._2DFFTOutputRows);
  }
}

// ---- Handlers ------------------------------------------------------------

void CDataConfigController::OnChirpTimeChanged(int id) {
  tagRADAR_WAVE_INFO& w = Wave();
  double* field = id == IDC_DATA_T0   ? &w.ChirpStartTimeUS
                  : id == IDC_DATA_T1 ? &w.ChirpUpTimeUS
                  : id == IDC_DATA_T2 ? &w.ChirpDownTimeUS
                                      : &w.ChirpStopTimeUS;
  const double value = ReadDouble(id);
  if (value == *field) return;
  *field = value;
  UpdateFrameTime(w);
  CheckTransfer(id);
  CheckTimeGrid(id, value, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID);
  CheckPeriodAlignment(id, value);
  if (id == IDC_DATA_T0) {
    SetRawSampleOffsetRanges(1);
    SetChirpUpTimeRanges(1);
  } else if (id == IDC_DATA_T1) {
    SetRawSampleOffsetRanges(0);
    const int waveType = Chip().WaveType;
    if (waveType == RADAR_WAVE_TRI_CW) {
      w.ChirpDownTimeUS = w.ChirpUpTimeUS;
      SetEditText(IDC_DATA_T2, DigitalDoubleText(w.ChirpDownTimeUS, L"%.2f"));
    } else if (waveType == RADAR_WAVE_SAW_CW) {
      SetChirpDownTimeRanges(1);
    }
  }
  PostParamChanged();
}

void CDataConfigController::OnChirpsPerFrameChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_CHIRPS);
  if (value == w.ChirpsPerFrame) return;
  const int tx = TxCount();
  const int waves = WaveCount();
  if (ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH}) && value > 512 && value != 1024) {
    Balloon(IDC_DATA_CHIRPS, IDS_DATA_INVALID, IDS_DATA_CHIRPS_1024);
    SetEditInt(IDC_DATA_CHIRPS, 1024);
    return;
  }
  if (value % (tx * waves) != 0) {
    Balloon(IDC_DATA_CHIRPS, IDS_DATA_INVALID, IDS_DATA_CHIRPS_MULTIPLE,
            FormatText(IDS_DATA_CHIRPS_MULTIPLE, tx, waves));
    SetEditInt(IDC_DATA_CHIRPS, RoundUpToMultiple(value, tx * waves));
    return;
  }
  w.ChirpsPerFrame = value;
  CopyFrameSettingsToOtherWaves();
  for (int i = 0; i < waves; ++i) UpdateFrameTime(m_record->MULTI_WAVE_INFO.WaveInfo[i]);
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = value;
  SetEditInt(IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow);
  SetEditInt(IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows);
  Set1DFFTRowRanges(1);
  Sync2DFFTSizeToRows();
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}

void CDataConfigController::OnFramePreTimeChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const double value = ReadDouble(IDC_DATA_T_PRE);
  if (value == w.FramePreTimeUS) return;
  w.FramePreTimeUS = value;
  UpdateFrameTime(w);
  CheckTimeGrid(IDC_DATA_T_PRE, value, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID);
  double suggested = 0;
  if (IsAlignmentChip() && !IsOnDownsampleGrid(value, &suggested))
    Balloon(IDC_DATA_T_PRE, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID, FormatText(IDS_DATA_T_PRE_GRID, suggested));
  CheckLowPowerPreTime();
  PostParamChanged();
}

void CDataConfigController::OnFrameNOPTimeChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const double value = ReadDouble(IDC_DATA_T_NOP);
  if (value == w.FrameNOPTimeUS) return;
  w.FrameNOPTimeUS = value;
  UpdateFrameTime(w);
  CheckDspTimeAgainstNop();
  CheckLowPowerNopTime();
  PostParamChanged();
}

void CDataConfigController::OnFrame2PDTimeChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const double value = ReadDouble(IDC_DATA_T_2PD);
  if (value == w.Frame2PDTimeUS) return;
  w.Frame2PDTimeUS = value;
  SetFrameNOPTimeRanges(1);
  PostParamChanged();
}

void CDataConfigController::OnRawSampleOffsetChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_RAW_OFFSET);
  if (value == w.RawSampleOffset) return;
  w.RawSampleOffset = value;
  SetChirpUpTimeRanges(1);
  PostParamChanged();
}

void CDataConfigController::OnSampleRateChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_SAMPLE_RATE);
  if (value == w.RawSampleRate) return;
  int allowed = value, textId = 0;
  if (!CheckSampleRate(value, &allowed, &textId)) {
    if (textId) Balloon(IDC_DATA_SAMPLE_RATE, IDS_DATA_INVALID, textId);
    SetEditInt(IDC_DATA_SAMPLE_RATE, allowed);
    return;
  }
  w.RawSampleRate = value;
  CheckTransfer(IDC_DATA_SAMPLE_RATE);
  CheckDspTimeAgainstNop();
  CheckTimeGrid(IDC_DATA_T_PRE, w.FramePreTimeUS, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID);
  const struct {
    int id;
    double value;
  } chirpTimes[] = {{IDC_DATA_T0, w.ChirpStartTimeUS},
                    {IDC_DATA_T1, w.ChirpUpTimeUS},
                    {IDC_DATA_T2, w.ChirpDownTimeUS},
                    {IDC_DATA_T3, w.ChirpStopTimeUS}};
  for (const auto& t : chirpTimes) CheckTimeGrid(t.id, t.value, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID);
  if (IsAlignmentChip()) {
    double suggested = 0;
    if (!IsOnDownsampleGrid(w.FramePreTimeUS, &suggested))
      Balloon(IDC_DATA_T_PRE, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID, FormatText(IDS_DATA_T_PRE_GRID, suggested));
    // The stop time takes up the difference.
    CheckPeriodAlignment(IDC_DATA_T3, w.ChirpStopTimeUS);
  }
  SetRawSampleOffsetRanges(1);
  SetChirpUpTimeRanges(1);
  PostParamChanged();
}

void CDataConfigController::On1DFFTColOffsetChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_1DFFT_COL_OFFSET);
  if (value == w._1DFFTOutputStartCol) return;
  w._1DFFTOutputStartCol = value;
  if (w._1DFFTCalcSize < w._1DFFTOutputStartCol + w._1DFFTOutputCols)
    Balloon(IDC_DATA_1DFFT_COL_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER,
            FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize));
  SetFrameNOPTimeRanges(1);
  Set1DFFTRowRanges(1);
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}

void CDataConfigController::On1DFFTColsChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_1DFFT_COLS);
  if (value == w._1DFFTOutputCols) return;
  w._1DFFTOutputCols = value;
  if (w._1DFFTCalcSize < w._1DFFTOutputStartCol + w._1DFFTOutputCols)
    Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER,
            FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize));
  if (w._1DFFTOutputCols < w._2DFFTOutputCols) {
    w._2DFFTOutputCols = w._1DFFTOutputCols;
    SetEditInt(IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols);
  }
  const int dataType = Chip().DataType;
  if (RadarDataKind_IsRaw(dataType) || RadarDataKind_IsRangeSpectrum(dataType)) {
    CheckTransfer(IDC_DATA_1DFFT_COLS);
  } else if (RadarDataKind_IsRangeDoppler(dataType) && AreaLimit() < w._2DFFTCalcSize * w._1DFFTOutputCols) {
    Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_2DFFT_AREA, FormatText(IDS_DATA_2DFFT_AREA, AreaLimit()));
  }
  SetFrameNOPTimeRanges(1);
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}

void CDataConfigController::On1DFFTRowOffsetChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_1DFFT_ROW_OFFSET);
  if (value == w._1DFFTOutputStartRow) return;
  w._1DFFTOutputStartRow = value;
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + w._1DFFTOutputRows)
    Balloon(IDC_DATA_1DFFT_ROW_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_ROWS_OVER,
            FormatText(IDS_DATA_1DFFT_ROWS_OVER, w.ChirpsPerFrame));
  Set1DFFTRowRanges(1);
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}

void CDataConfigController::On1DFFTRowsChanged() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int value = ReadInt(IDC_DATA_1DFFT_ROWS);
  if (value == w._1DFFTOutputRows) return;
  const int tx = TxCount();
  const int waves = WaveCount();
  if (value % (tx * waves) != 0) {
    Balloon(IDC_DATA_1DFFT_ROWS, IDS_DATA_INVALID, IDS_DATA_ROWS_MULTIPLE,
            FormatText(IDS_DATA_ROWS_MULTIPLE, tx, waves));
    SetEditInt(IDC_DATA_1DFFT_ROWS, RoundUpToMultiple(value, tx * waves));
    return;
  }
  if (ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH}) && value >= 256 && value != w.ChirpsPerFrame) {
    SetEditInt(IDC_DATA_1DFFT_ROWS, w.ChirpsPerFrame);
    return;
  }
  w._1DFFTOutputRows = value;
  if (w.ChirpsPerFrame < w._1DFFTOutputStartRow + value)
    Balloon(IDC_DATA_1DFFT_ROWS, IDS_DATA_INVALID, IDS_DATA_1DFFT_ROWS_OVER,
            FormatText(IDS_DATA_1DFFT_ROWS_OVER, w.ChirpsPerFrame));
  Sync2DFFTSizeToRows();
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}

void CDataConfigController::On2DFFTWindowChanged(int id) {
  if (!RadarDataKind_IsRangeDoppler(Chip().DataType)) return;
  tagRADAR_WAVE_INFO& w = Wave();
  int* field = id == IDC_DATA_2DFFT_COL_OFFSET   ? &w._2DFFTOutputStartCol
               : id == IDC_DATA_2DFFT_COLS       ? &w._2DFFTOutputCols
               : id == IDC_DATA_2DFFT_ROW_OFFSET ? &w._2DFFTOutputStartRow
                                                 : &w._2DFFTOutputRows;
  const int value = ReadInt(id);
  if (value == *field) return;
  *field = value;
  const int size = w._2DFFTCalcSize;
  const int columnsPerArea = AreaLimit() / std::max(size, 1);
  const bool fixedColumns = ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV});
  // A correction never goes below 0, however far the other field reaches.
  auto correct = [&](int corrected, int limit, int textId) {
    *field = std::max(corrected, 0);
    SetEditInt(id, *field);
    Balloon(id, IDS_DATA_INVALID, textId, FormatText(textId, limit));
  };
  switch (id) {
    case IDC_DATA_2DFFT_COL_OFFSET: {
      const int limit = fixedColumns ? 64 : columnsPerArea;
      if (limit < w._2DFFTOutputStartCol + w._2DFFTOutputCols)
        correct(limit - w._2DFFTOutputCols, limit, IDS_DATA_2DFFT_COLS_OVER);
      break;
    }
    case IDC_DATA_2DFFT_COLS: {
      int limit = std::min(columnsPerArea, w._1DFFTCalcSize);
      if (fixedColumns) limit = 64;
      else if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})) limit = w._1DFFTOutputCols;
      if (limit < w._2DFFTOutputCols + w._2DFFTOutputStartCol)
        correct(limit - w._2DFFTOutputStartCol, limit, IDS_DATA_2DFFT_COLS_OVER);
      break;
    }
    default: {
      const int other = id == IDC_DATA_2DFFT_ROW_OFFSET ? w._2DFFTOutputRows : w._2DFFTOutputStartRow;
      if (size < w._2DFFTOutputStartRow + w._2DFFTOutputRows) correct(size - other, size, IDS_DATA_2DFFT_ROWS_OVER);
      break;
    }
  }
  CopyFrameSettingsToOtherWaves();
  PostParamChanged();
}
