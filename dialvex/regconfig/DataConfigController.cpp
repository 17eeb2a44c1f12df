/*
 * Routes the view's events to the parts that own the fields and orders their work, so that record,
 * lists, bounds and texts agree after a change. Init runs once with the view set; RefreshPane then
 * loads a wave, and the handlers work on that wave. A list pick handled here stores its value
 * first, then refreshes what depends on it, and posts a change only when the user made it. Typed
 * text takes a separate path through the shared context, which counts an edit's corrections of
 * itself.
 */
#include "dialvex/regconfig/DataConfigController.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalRanges.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <iterator>

IDataConfigView::~IDataConfigView() = default;

namespace {

// Every control of the pane, for the read-only rule.
constexpr int kAllControls[] = {
    IDC_DATA_DSP_INTERFACE, IDC_DATA_BIST, IDC_DATA_ADVANCED, IDC_DATA_TYPE, IDC_DATA_T0, IDC_DATA_T1, IDC_DATA_T2,
    IDC_DATA_T3, IDC_DATA_CHIRPS, IDC_DATA_T_PRE, IDC_DATA_T_NOP, IDC_DATA_T_2PD, IDC_DATA_RAW_OFFSET,
    IDC_DATA_SAMPLE_RATE, IDC_DATA_RAW_SIZE, IDC_DATA_1DFFT_SIZE, IDC_DATA_1DFFT_COL_OFFSET, IDC_DATA_1DFFT_COLS,
    IDC_DATA_1DFFT_ROW_OFFSET, IDC_DATA_1DFFT_ROWS, IDC_DATA_2DFFT_SIZE, IDC_DATA_2DFFT_COL_OFFSET,
    IDC_DATA_2DFFT_COLS, IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS,
};

// The output-window controls by data type: 0 disabled, 1 enabled, 2
// enabled unless the chip is a Garnet D.
constexpr int kWindowControls[] = {
    IDC_DATA_RAW_SIZE, IDC_DATA_1DFFT_SIZE, IDC_DATA_1DFFT_COL_OFFSET, IDC_DATA_1DFFT_COLS, IDC_DATA_1DFFT_ROW_OFFSET,
    IDC_DATA_1DFFT_ROWS, IDC_DATA_2DFFT_SIZE, IDC_DATA_2DFFT_COL_OFFSET, IDC_DATA_2DFFT_COLS,
    IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS,
};
// Rows are indexed by the numeric data type and columns by the position in kWindowControls, so
// neither order can change alone. For 1dfft on a Garnet D the column offset holds 2 and is
// disabled, while the column count beside it holds 1 and stays enabled.
constexpr int kWindowStates[8][std::size(kWindowControls)] = {
    {1, 1, 2, 1, 1, 1, 1, 0, 0, 0, 0},  // io_raw
    {1, 1, 2, 1, 1, 1, 1, 0, 0, 0, 0},  // ds_raw
    {0, 1, 2, 1, 2, 2, 1, 0, 0, 0, 0},  // 1dfft
    {0, 1, 1, 0, 1, 0, 1, 2, 2, 2, 2},  // 2dfft
    {0, 1, 2, 0, 2, 0, 1, 0, 0, 0, 0},  // 2dfft_peak
    {1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0},  // has_raw
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // has_rdm
    {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},  // has_fft
};

}  // namespace

// The other parts keep references to m_pane, so it has to stay the first member. The handler
// captures this, which stays valid because the controller cannot be copied.
CDataConfigController::CDataConfigController(int readOnly, tagRADARPARAMETER* record)
    : m_pane(readOnly, record, [this](int id, const QString& text) { RunEditHandler(id, text); }) {}

// ---- Set-up and loading --------------------------------------------------

void CDataConfigController::Init() {
  for (int id : {IDC_DATA_T0, IDC_DATA_T1, IDC_DATA_T2, IDC_DATA_T3, IDC_DATA_T_PRE, IDC_DATA_T_NOP, IDC_DATA_T_2PD})
    View().SetValueType(id, DIGITAL_EDIT_DOUBLE);
  for (int id : {IDC_DATA_CHIRPS, IDC_DATA_RAW_OFFSET, IDC_DATA_SAMPLE_RATE})
    View().SetValueType(id, DIGITAL_EDIT_UINT32);
  for (int id : {IDC_DATA_1DFFT_COL_OFFSET, IDC_DATA_1DFFT_COLS, IDC_DATA_1DFFT_ROW_OFFSET, IDC_DATA_1DFFT_ROWS,
                 IDC_DATA_2DFFT_COL_OFFSET, IDC_DATA_2DFFT_COLS, IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS,
                 IDC_DATA_RAW_SIZE}) {
    View().SetValueType(id, DIGITAL_EDIT_UINT32);
    View().SetBound(id, DATA_MUST_MIN, 0, ControlText(CONTROL_TEXT_MIN_VALUE));
  }
  // A starting state only: UpdateControlStates opens or locks this edit again for the data type.
  View().SetReadOnly(IDC_DATA_2DFFT_SIZE, true);
  View().SetToolTip(IDC_DATA_CHIRPS, CDataConfigContext::LoadText(IDS_DATA_CHIRPS_TIP));
  View().SetToolTip(IDC_DATA_1DFFT_ROWS, CDataConfigContext::LoadText(IDS_DATA_ROWS_TIP));
  // Disabling once is enough for the window controls, because UpdateControlStates enables them
  // through m_pane.Enable, which refuses in a read-only pane.
  if (m_pane.ReadOnly())
    for (int id : kAllControls) View().EnableControl(id, false);
}

void CDataConfigController::RefreshPane(int chip, int wave, int validate) {
  // Has to come before the references below are taken, since Wave() depends on the wave index set
  // here.
  m_pane.Show(chip, wave);
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  tagRADAR_WAVE_INFO& w = m_pane.Wave();

  View().ShowControl(IDC_DATA_BIST, m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_QUARTZ_A, RADAR_CHIP_PERIDOT,
                                                   RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV,
                                                   RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V}));
  View().SetCheck(IDC_DATA_BIST, c.BistData);
  m_lists.FillDspInterfaceList();
  m_lists.FillDataTypeList();
  m_lists.SelectDspInterface();
  // The data type is settled before UpdateControlStates uses the stored one to pick its row of the
  // control table.
  m_lists.SelectDataType();

  // A validating refresh checks what this wave holds, not the texts the
  // previous refresh left (another wave's after a wave switch).
  if (validate) ShowWaveTexts();
  UpdateControlStates(validate);
  m_timing.ApplyWaveType();
  // The two calls above may have altered the record, a validated bound or the down time for
  // instance, so the texts are written again before UpdateTimeRanges checks them.
  if (validate) ShowWaveTexts();
  m_ranges.UpdateTimeRanges(validate);

  m_timing.ShowTimingTexts();
  m_pane.Enable(IDC_DATA_T_2PD, RadarChip_IsGarnet(m_pane.ChipType()) && c.LowPowerLevel != 0);

  m_lists.FillRawSampleSizeList();
  m_lists.FillFFTCalcSizeList();
  m_lists.Fill2DFFTCalcSizeList();
  m_timing.ShowSamplingTexts();
  m_lists.SelectRawSampleSize();
  m_lists.Select1DFFTCalcSize();
  Set1DFFTColRanges();
  m_windows.ShowTexts();

  if (RadarDataKind_IsRangeDoppler(c.DataType)) {
    m_windows.Sync2DFFTSizeToRows();
    m_windows.CopyFrameSettingsToOtherWaves();
  } else {
    // Without range-Doppler maps the size is shown as plain text from the record, and a maximum
    // left on the Doppler columns by an earlier data type no longer applies.
    View().ClearBound(IDC_DATA_2DFFT_COLS, DATA_MUST_MAX);
    m_pane.SetText(IDC_DATA_2DFFT_SIZE, QString::number(w._2DFFTCalcSize));
  }
}

void CDataConfigController::ShowWaveTexts() {
  m_timing.ShowTimingTexts();
  m_timing.ShowSamplingTexts();
  m_windows.ShowTexts();
}

void CDataConfigController::UpdateControlStates(int validate) {
  const int dataType = m_pane.Chip().DataType;
  const int chipType = m_pane.ChipType();
  // A data type outside the table leaves the window controls as they are instead of reading past
  // its end.
  if (dataType >= 0 && dataType < static_cast<int>(std::size(kWindowStates))) {
    for (size_t i = 0; i < std::size(kWindowControls); ++i) {
      const int state = kWindowStates[dataType][i];
      m_pane.Enable(kWindowControls[i], state == 1 || (state == 2 && chipType != RADAR_CHIP_GARNET_D));
    }
  }
  // No advanced dialog exists for a Quartz A.
  View().ShowControl(IDC_DATA_ADVANCED, RadarChip_IsGarnet(chipType) || RadarChip_IsSecondGeneration(chipType));
  m_lists.UpdateRawSizeMode();
  if (RadarDataKind_IsRangeDoppler(dataType)) {
    const tagRADAR_WAVE_INFO& w = m_pane.Wave();
    if (w.ChirpsPerFrame < w._2DFFTCalcSize) m_pane.SetEditInt(IDC_DATA_CHIRPS, w._2DFFTCalcSize);
    View().SetReadOnly(IDC_DATA_2DFFT_SIZE, true);
  } else {
    View().SetReadOnly(IDC_DATA_2DFFT_SIZE, false);
  }
  m_ranges.SetChirpsPerFrameRanges(validate);
  m_ranges.SetChirpUpTimeRanges(validate);
  m_ranges.SetFrameNOPTimeRanges(validate);
}

void CDataConfigController::Set1DFFTColRanges() {
  // Raw size follows the range FFT size only when the range call reports true, so the bounds have
  // to be set first.
  if (m_ranges.Set1DFFTColRanges()) m_lists.TakeRawSizeFrom1DFFT();
}

// ---- Lists and buttons ---------------------------------------------------

void CDataConfigController::OnListSelected(int id, int index, int data) {
  m_pane.Lists().Shows(id, index);
  // An index outside the list: no item.
  index = m_pane.Lists().Selection(id);
  switch (id) {
    case IDC_DATA_DSP_INTERFACE: OnDspInterfaceSelected(index, data); break;
    case IDC_DATA_TYPE: OnDataTypeSelected(index, data); break;
    case IDC_DATA_RAW_SIZE: OnRawSizeSelected(index, data); break;
    case IDC_DATA_1DFFT_SIZE: On1DFFTCalcSizeSelected(index, data); break;
    case IDC_DATA_2DFFT_SIZE: m_windows.On2DFFTCalcSizePicked(index, data); break;
    default: break;
  }
}

void CDataConfigController::OnButtonClicked(int id, int checked) {
  if (id == IDC_DATA_BIST) {
    m_pane.Chip().BistData = checked;
    if (m_pane.IsUserChange(IDC_DATA_BIST)) m_pane.PostParamChanged();
  } else if (id == IDC_DATA_ADVANCED) {
    OnAdvancedClicked();
  }
}

void CDataConfigController::OnDspInterfaceSelected(int index, int type) {
  // Asked once, before the lists are refilled, so that one answer governs both the validation and
  // the messages below.
  const bool user = m_pane.IsUserChange(IDC_DATA_DSP_INTERFACE);
  // Without an item (-1) the record keeps its interface, but the dependent lists and states are
  // still rebuilt from it.
  if (index >= 0) m_pane.Chip().DspOutputType = type;
  m_lists.FillDataTypeList();
  m_lists.FillRawSampleSizeList();
  m_lists.SelectRawSampleSize();
  // Runs the raw size handler directly for the item just selected, so the offset and up-time
  // bounds follow the refilled list.
  RawSizeShown();
  m_lists.FillFFTCalcSizeList();
  m_lists.Select1DFFTCalcSize();
  Set1DFFTColRanges();
  m_lists.SelectDataType();
  UpdateControlStates(user);
  if (!user) return;
  View().SendToWindow(RegSetNote::DspInterfaceChanged{});
  m_pane.PostParamChanged();
}

void CDataConfigController::OnDataTypeSelected(int index, int type) {
  tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const bool user = m_pane.IsUserChange(IDC_DATA_TYPE);
  if (index >= 0) c.DataType = type;
  UpdateControlStates(user);
  m_lists.FillFFTCalcSizeList();
  m_lists.Select1DFFTCalcSize();
  Set1DFFTColRanges();
  // These two kinds start from 64 whatever was stored. A range-Doppler kind then snaps that value
  // to an offered size; another kind replaces it with the quotient below.
  if (c.DataType == RADAR_DATA_HAS_RDM || c.DataType == RADAR_DATA_HAS_FFT) w._2DFFTCalcSize = 64;
  m_lists.Fill2DFFTCalcSizeList();
  if (RadarDataKind_IsRangeDoppler(c.DataType)) {
    // The size is fixed first because the selection and the window fitting both build on it. A
    // stored 20 on a Quartz B ends as 16.
    w._2DFFTCalcSize = m_windows.Snap2DFFTSize(w._2DFFTCalcSize);
    m_windows.Select2DFFTSizeNotBelow(w._2DFFTCalcSize);
    m_windows.FitFFTWindows(1);
  } else {
    // The output rows are shared among the transmitters and waves: 32 rows with 2 transmitters and
    // 2 waves give 8. Integer division drops a remainder.
    w._2DFFTCalcSize = w._1DFFTOutputRows / (m_pane.TxCount() * m_pane.WaveCount());
    m_pane.SetText(IDC_DATA_2DFFT_SIZE, QString::number(w._2DFFTCalcSize));
  }
  // Comes after the size and windows are final, so the other waves receive the settled values.
  m_windows.CopyFrameSettingsToOtherWaves();
  if (user) m_pane.PostParamChanged();
}

void CDataConfigController::RawSizeShown() {
  OnRawSizeSelected(m_pane.Lists().Selection(IDC_DATA_RAW_SIZE), m_pane.Lists().SelectedData(IDC_DATA_RAW_SIZE));
}

void CDataConfigController::OnRawSizeSelected(int index, int size) {
  const bool user = m_pane.IsUserChange(IDC_DATA_RAW_SIZE);
  // A pick without an item stores nothing, yet both ranges below are still renewed from the size
  // in the record.
  if (index >= 0) m_lists.StoreRawSampleSize(size);
  m_ranges.SetRawSampleOffsetRanges(user);
  m_ranges.SetChirpUpTimeRanges(user);
  if (user) m_pane.PostParamChanged();
}

void CDataConfigController::OnRawSizeEdited(const QString& text) {
  const int value = CDataConfigContext::IntOf(text);
  const bool visible = View().IsPaneVisible();
  // An odd size is refused before anything is stored, so the record keeps its last size: typing
  // 129 after 256 leaves 256.
  if (visible && value % 2 != 0 && RadarChip_IsSecondGeneration(m_pane.ChipType())) {
    m_pane.Balloon(IDC_DATA_RAW_SIZE, IDS_DATA_INVALID, IDS_DATA_RAW_SIZE_EVEN);
    return;
  }
  m_lists.StoreRawSampleSize(value);
  m_ranges.SetRawSampleOffsetRanges(visible);
  m_ranges.SetChirpUpTimeRanges(visible);
  if (visible) m_pane.PostParamChanged();
}

void CDataConfigController::On1DFFTCalcSizeSelected(int index, int size) {
  tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const bool user = m_pane.IsUserChange(IDC_DATA_1DFFT_SIZE);
  if (index >= 0) w._1DFFTCalcSize = size;
  Set1DFFTColRanges();
  m_ranges.SetRawSampleOffsetRanges(user);
  m_ranges.SetChirpUpTimeRanges(user);
  if (!user) return;
  // Output columns that no longer fit are corrected only for a user's pick. An offset of 10 with
  // 64 columns exceeds a new size of 64, and the offset goes back to 0.
  m_windows.FitColumnsTo1DFFTSize();
  m_pane.PostParamChanged();
}

// Rebuilds the size lists from the record after the advanced dialog has written to it. Each list
// is filled before its selection, and the column ranges come last because they depend on the FFT
// size.
void CDataConfigController::Resynchronise() {
  m_lists.FillRawSampleSizeList();
  m_lists.SelectRawSampleSize();
  RawSizeShown();
  m_lists.FillFFTCalcSizeList();
  m_lists.Select1DFFTCalcSize();
  Set1DFFTColRanges();
}

void CDataConfigController::OnAdvancedClicked() {
  const int chip = m_pane.ChipType();
  switch (chip) {
    case RADAR_CHIP_GARNET_D:
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH:
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C:
    case RADAR_CHIP_ONYX_V: break;
    // A click for another chip ends here with no dialog, no copying and no message.
    default: return;
  }
  // A result other than IDOK leaves the lists and the window untouched.
  if (View().RunAdvancedDialog(chip, m_pane.ChipIndex(), m_pane.WaveIndex()) != IDOK) return;
  // The dialog may have changed this wave.
  if (RadarChip_IsSecondGenerationQuartz(chip)) m_windows.CopyFrameSettingsToOtherWaves();
  if (chip != RADAR_CHIP_GARNET_D) Resynchronise();
  if (RadarChip_IsGarnetEDesign(chip)) View().SendToWindow(RegSetNote::InterfaceChanged{});
  m_pane.PostParamChanged();
}

// ---- Edits ---------------------------------------------------------------

void CDataConfigController::OnEditChanged(int id, const QString& text) { m_pane.RunEditHandler(id, 0, text); }

// Reached through m_pane.RunEditHandler, which records the running edit first; a direct call would
// lose the re-entry of corrections. The raw size and Doppler size are lists with an edit part:
// typed text arrives here, picks arrive in OnListSelected.
void CDataConfigController::RunEditHandler(int id, const QString& text) {
  switch (id) {
    case IDC_DATA_T0:
    case IDC_DATA_T1:
    case IDC_DATA_T2:
    case IDC_DATA_T3: m_timing.OnChirpTimeChanged(id, text); break;
    case IDC_DATA_CHIRPS: m_timing.OnChirpsPerFrameChanged(text); break;
    case IDC_DATA_T_PRE: m_timing.OnFramePreTimeChanged(text); break;
    case IDC_DATA_T_NOP: m_timing.OnFrameNOPTimeChanged(text); break;
    case IDC_DATA_T_2PD: m_timing.OnFrame2PDTimeChanged(text); break;
    case IDC_DATA_RAW_OFFSET: m_timing.OnRawSampleOffsetChanged(text); break;
    case IDC_DATA_SAMPLE_RATE: m_timing.OnSampleRateChanged(text); break;
    case IDC_DATA_RAW_SIZE: OnRawSizeEdited(text); break;
    case IDC_DATA_1DFFT_COL_OFFSET: m_windows.On1DFFTColOffsetChanged(text); break;
    case IDC_DATA_1DFFT_COLS: m_windows.On1DFFTColsChanged(text); break;
    case IDC_DATA_1DFFT_ROW_OFFSET: m_windows.On1DFFTRowOffsetChanged(text); break;
    case IDC_DATA_1DFFT_ROWS: m_windows.On1DFFTRowsChanged(text); break;
    case IDC_DATA_2DFFT_SIZE: m_windows.On2DFFTCalcSizeTyped(text); break;
    case IDC_DATA_2DFFT_COL_OFFSET:
    case IDC_DATA_2DFFT_COLS:
    case IDC_DATA_2DFFT_ROW_OFFSET:
    case IDC_DATA_2DFFT_ROWS: m_windows.On2DFFTWindowChanged(id, text); break;
    default: break;
  }
}
