// The pane's record mapping: loading the controls, the choice lists, the
// control states and the handlers of the lists and buttons. The numeric
// edits' handlers are in DataConfigTiming.cpp, the bounds in
// DataConfigRanges.cpp.
#include "dialvex/regconfig/DataConfigController.h"

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/regconfig/RegSettingController.h"
#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

QString IntText(int value) { return QString::number(value); }

}  // namespace

// ---- Record --------------------------------------------------------------

tagRADAR_CHIP_CONFIG_INFO& CDataConfigController::Chip() const { return m_record->CHIPCONFIGINFO; }

tagRADAR_WAVE_INFO& CDataConfigController::Wave() const { return m_record->MULTI_WAVE_INFO.WaveInfo[m_wave]; }

int CDataConfigController::ChipType() const { return m_record->CHIPCONFIGINFO.ChipType; }

bool CDataConfigController::ChipIs(std::initializer_list<int> chips) const {
  return std::find(chips.begin(), chips.end(), ChipType()) != chips.end();
}

int CDataConfigController::TxCount() const { return GetActiveTxChannelCount(m_record); }

int CDataConfigController::WaveCount() const {
  return std::clamp(m_record->MULTI_WAVE_INFO.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
}

double CDataConfigController::Clock() const { return GetChipClockMHz(m_record); }

// ---- Controls and the window ---------------------------------------------

QString CDataConfigController::LoadText(int stringId) { return UiLoadString(static_cast<UINT>(stringId)); }

void CDataConfigController::Enable(int id, bool enable) { m_view->EnableControl(id, enable && !m_readOnly); }

bool CDataConfigController::IsUserChange(int id) const { return m_view->IsPaneVisible() && m_view->HasFocusIn(id); }

void CDataConfigController::SetEditText(int id, const QString& text) {
  m_view->SetText(id, text);
  // As a control reports text written while its own change is handled.
  for (auto frame = m_handling.rbegin(); frame != m_handling.rend(); ++frame) {
    if (frame->id != id) continue;
    if (frame->corrections < kMaxSelfCorrections) RunEditHandler(id, frame->corrections + 1);
    return;
  }
}

void CDataConfigController::SetEditInt(int id, int value) { SetEditText(id, IntText(value)); }

int CDataConfigController::ReadInt(int id) const {
  bool ok = false;
  const int value = m_view->GetText(id).trimmed().toInt(&ok);
  return ok ? value : 0;
}

double CDataConfigController::ReadDouble(int id) const { return DigitalTextToDouble(m_view->GetText(id)); }

void CDataConfigController::Balloon(int id, int titleId, int textId, const QString& text) {
  // The text's string id keeps one message per check in the balloon.
  m_view->ShowBalloon(id, LoadText(titleId), text.isNull() ? LoadText(textId) : text, TTI_WARNING, textId);
}

void CDataConfigController::PostParamChanged() { m_view->PostToWindow(RegSetNote::ParamChanged{true}); }

std::vector<int> CDataConfigController::ListValues(int id) const {
  std::vector<int> values(static_cast<size_t>(std::max(m_view->GetListCount(id), 0)));
  for (size_t i = 0; i < values.size(); ++i) values[i] = m_view->GetListData(id, static_cast<int>(i));
  return values;
}

bool CDataConfigController::SelectValueOrFirst(int id, int value) {
  const std::vector<int> values = ListValues(id);
  if (values.empty()) return false;
  const auto found = std::find(values.begin(), values.end(), value);
  m_view->SetListSelection(id, found == values.end() ? 0 : static_cast<int>(found - values.begin()));
  return true;
}

int CDataConfigController::NearestValueInList(const int* values, int count, int value) {
  int best = count > 0 ? values[0] : value;
  for (int i = 1; i < count; ++i) {
    const long long d = std::llabs(static_cast<long long>(values[i]) - value);
    const long long bestD = std::llabs(static_cast<long long>(best) - value);
    if (d < bestD || (d == bestD && values[i] < best)) best = values[i];
  }
  return best;
}

// ---- Set-up and loading --------------------------------------------------

void CDataConfigController::Init() {
  for (int id : {IDC_DATA_T0, IDC_DATA_T1, IDC_DATA_T2, IDC_DATA_T3, IDC_DATA_T_PRE, IDC_DATA_T_NOP, IDC_DATA_T_2PD})
    m_view->SetValueType(id, DIGITAL_EDIT_DOUBLE);
  for (int id : {IDC_DATA_CHIRPS, IDC_DATA_RAW_OFFSET, IDC_DATA_SAMPLE_RATE})
    m_view->SetValueType(id, DIGITAL_EDIT_UINT32);
  for (int id : {IDC_DATA_1DFFT_COL_OFFSET, IDC_DATA_1DFFT_COLS, IDC_DATA_1DFFT_ROW_OFFSET, IDC_DATA_1DFFT_ROWS,
                 IDC_DATA_2DFFT_COL_OFFSET, IDC_DATA_2DFFT_COLS, IDC_DATA_2DFFT_ROW_OFFSET, IDC_DATA_2DFFT_ROWS,
                 IDC_DATA_RAW_SIZE}) {
    m_view->SetValueType(id, DIGITAL_EDIT_UINT32);
    m_view->SetBound(id, DATA_MUST_MIN, 0, QStringLiteral("MinValue"));
  }
  m_view->SetReadOnly(IDC_DATA_2DFFT_SIZE, true);
  m_view->SetToolTip(IDC_DATA_CHIRPS, LoadText(IDS_DATA_CHIRPS_TIP));
  m_view->SetToolTip(IDC_DATA_1DFFT_ROWS, LoadText(IDS_DATA_ROWS_TIP));
  if (m_readOnly)
    for (int id : kAllControls) m_view->EnableControl(id, false);
}

void CDataConfigController::RefreshPane(int chip, int wave, int validate) {
  m_chip = chip;
  m_wave = std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1);
  tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  tagRADAR_WAVE_INFO& w = Wave();

  m_view->ShowControl(IDC_DATA_BIST, ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_QUARTZ_A, RADAR_CHIP_PERIDOT,
                                             RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV,
                                             RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V}));
  m_view->SetCheck(IDC_DATA_BIST, c.BistData);
  FillDspInterfaceList();
  FillDataTypeList();
  SelectValueOrFirst(IDC_DATA_DSP_INTERFACE, c.DspOutputType);
  if (SelectValueOrFirst(IDC_DATA_TYPE, c.DataType))
    c.DataType = m_view->GetListData(IDC_DATA_TYPE, m_view->GetListSelection(IDC_DATA_TYPE));

  // A validating refresh checks what this wave holds, not the texts the
  // previous refresh left (another wave's after a wave switch).
  if (validate) ShowWaveTexts();
  UpdateControlStates(validate);

  if (c.WaveType == RADAR_WAVE_SAW_CW) {
    Enable(IDC_DATA_T2, true);
    if (RadarChip_IsGarnet(ChipType()) && w.ChirpDownTimeUS < 0.25 * w.ChirpUpTimeUS) w.ChirpDownTimeUS = 0.25 * w.ChirpUpTimeUS;
  } else if (c.WaveType == RADAR_WAVE_TRI_CW) {
    Enable(IDC_DATA_T2, false);
    w.ChirpDownTimeUS = w.ChirpUpTimeUS;
  } else {
    Enable(IDC_DATA_T2, true);
  }

  if (validate) ShowWaveTexts();
  UpdateTimeRanges(validate);

  ShowTimingTexts();
  Enable(IDC_DATA_T_2PD, RadarChip_IsGarnet(ChipType()) && c.LowPowerLevel != 0);

  FillRawSampleSizeList();
  FillFFTCalcSizeList();
  Fill2DFFTCalcSizeList();
  ShowSamplingTexts();
  SelectRawSampleSize();
  Select1DFFTCalcSize();
  Set1DFFTColRanges();
  ShowWindowTexts();

  if (RadarDataKind_IsRangeDoppler(c.DataType)) {
    Sync2DFFTSizeToRows();
    CopyFrameSettingsToOtherWaves();
  } else {
    m_view->ClearBound(IDC_DATA_2DFFT_COLS, DATA_MUST_MAX);
    m_view->SetText(IDC_DATA_2DFFT_SIZE, IntText(w._2DFFTCalcSize));
  }
}

void CDataConfigController::ShowWaveTexts() {
  ShowTimingTexts();
  ShowSamplingTexts();
  ShowWindowTexts();
}

void CDataConfigController::ShowTimingTexts() {
  const tagRADAR_WAVE_INFO& w = Wave();
  const struct {
    int id;
    double value;
  } times[] = {{IDC_DATA_T0, w.ChirpStartTimeUS},  {IDC_DATA_T1, w.ChirpUpTimeUS},
               {IDC_DATA_T2, w.ChirpDownTimeUS},   {IDC_DATA_T3, w.ChirpStopTimeUS},
               {IDC_DATA_T_PRE, w.FramePreTimeUS}, {IDC_DATA_T_NOP, w.FrameNOPTimeUS},
               {IDC_DATA_T_2PD, w.Frame2PDTimeUS}};
  for (const auto& t : times) m_view->SetText(t.id, DigitalDoubleText(t.value, L"%.6f"));
  m_view->SetText(IDC_DATA_CHIRPS, IntText(w.ChirpsPerFrame));
}

void CDataConfigController::ShowSamplingTexts() {
  m_view->SetText(IDC_DATA_RAW_OFFSET, IntText(Wave().RawSampleOffset));
  m_view->SetText(IDC_DATA_SAMPLE_RATE, IntText(Wave().RawSampleRate));
}

void CDataConfigController::ShowWindowTexts() {
  const tagRADAR_WAVE_INFO& w = Wave();
  const struct {
    int id;
    int value;
  } windows[] = {{IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol}, {IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols},
                 {IDC_DATA_1DFFT_ROW_OFFSET, w._1DFFTOutputStartRow}, {IDC_DATA_1DFFT_ROWS, w._1DFFTOutputRows},
                 {IDC_DATA_2DFFT_COL_OFFSET, w._2DFFTOutputStartCol}, {IDC_DATA_2DFFT_COLS, w._2DFFTOutputCols},
                 {IDC_DATA_2DFFT_ROW_OFFSET, w._2DFFTOutputStartRow}, {IDC_DATA_2DFFT_ROWS, w._2DFFTOutputRows}};
  for (const auto& n : windows) m_view->SetText(n.id, IntText(n.value));
}

// ---- Lists ---------------------------------------------------------------

void CDataConfigController::FillDspInterfaceList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  std::vector<int> types;
  if (ChipType() == RADAR_CHIP_PERIDOT) {
    types = {RADAR_DSP_OUTPUT_ADC_IO};
  } else if (c.SourceType == RADAR_SOURCE_SIMULATOR) {
    types = {RADAR_DSP_OUTPUT_ADC_IO, RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART, RADAR_DSP_OUTPUT_ADC_MIPI,
             RADAR_DSP_OUTPUT_ADC_LVDS};
  } else if (c.SourceType == RADAR_SOURCE_TALON2) {
    types = {RADAR_DSP_OUTPUT_ADC_IO, RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART};
    if (ChipType() == RADAR_CHIP_QUARTZ_A) types.push_back(RADAR_DSP_OUTPUT_ADC_MIPI);
  } else if (c.SourceType == RADAR_SOURCE_TALON4) {
    if (RadarChip_IsGarnet(ChipType()) || ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V}))
      types.push_back(RADAR_DSP_OUTPUT_ADC_IO);
    else if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C}))
      types.push_back(RADAR_DSP_OUTPUT_ADC_LVDS);
    types.push_back(RADAR_DSP_OUTPUT_DSP_SPI);
  } else {
    types = {RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_UART};
  }
  m_view->ResetList(IDC_DATA_DSP_INTERFACE);
  for (int type : types)
    m_view->AddListItem(IDC_DATA_DSP_INTERFACE, QString::fromUtf8(RadarParameter_GetDspOutputTypeName(type)), type);
}

void CDataConfigController::FillDataTypeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const bool adcIo = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO;
  const bool lvds = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS;
  const bool oneChip = c.ChipCount == 1;
  std::vector<int> types;
  auto twoDfftForOneChip = [&] {
    if (oneChip) types.push_back(RADAR_DATA_2DFFT);
  };
  switch (ChipType()) {
    case RADAR_CHIP_GARNET_D:
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH:
      if (adcIo) {
        types = {RADAR_DATA_IO_RAW};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        if (oneChip) types.insert(types.end(), {RADAR_DATA_2DFFT, RADAR_DATA_2DFFT_PEAK});
      }
      break;
    case RADAR_CHIP_QUARTZ_A:
      types = adcIo ? std::vector<int>{RADAR_DATA_IO_RAW}
                    : std::vector<int>{RADAR_DATA_DS_RAW, RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT};
      break;
    case RADAR_CHIP_QUARTZ_B:
      if (lvds) types = {RADAR_DATA_IO_RAW};
      types.insert(types.end(), {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT});
      twoDfftForOneChip();
      break;
    case RADAR_CHIP_QUARTZ_C:
      if (lvds) {
        types = {RADAR_DATA_IO_RAW, RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT, RADAR_DATA_2DFFT};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        twoDfftForOneChip();
      }
      break;
    case RADAR_CHIP_ONYX_IV:
      types = adcIo ? std::vector<int>{RADAR_DATA_IO_RAW}
                    : std::vector<int>{RADAR_DATA_HAS_RAW, RADAR_DATA_HAS_FFT, RADAR_DATA_HAS_RDM};
      break;
    case RADAR_CHIP_ONYX_V:
      if (adcIo) {
        types = {RADAR_DATA_IO_RAW};
      } else {
        types = {RADAR_DATA_DS_RAW, RADAR_DATA_1DFFT};
        twoDfftForOneChip();
      }
      break;
    case RADAR_CHIP_PERIDOT:
      types = {RADAR_DATA_IO_RAW};
      break;
    default:
      break;
  }
  m_view->ResetList(IDC_DATA_TYPE);
  for (int type : types)
    m_view->AddListItem(IDC_DATA_TYPE, QString::fromUtf8(RadarParameter_GetDataTypeName(type)), type);
}

void CDataConfigController::FillRawSampleSizeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const bool smallSizes = ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B,
                                  RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V});
  const bool largeSizes = ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V});
  m_view->ResetList(IDC_DATA_RAW_SIZE);
  auto add = [&](int size) { m_view->AddListItem(IDC_DATA_RAW_SIZE, IntText(size), size); };
  if (smallSizes)
    for (int size : {8, 16, 32}) add(size);
  for (int size : {64, 128, 256}) add(size);
  if (!c.IIREnable) {
    for (int size : {512, 1024}) add(size);
    if (ChipType() == RADAR_CHIP_ONYX_IV && c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO)
      m_view->AddListItem(IDC_DATA_RAW_SIZE, QStringLiteral("All"), 0);
    if (largeSizes)
      for (int size : {2048, 4096}) add(size);
  }

  m_view->ClearBound(IDC_DATA_RAW_SIZE, DATA_MUST_MAX);
  int maximum = 0;
  if (c.IIREnable) maximum = 256;
  else if (ChipType() == RADAR_CHIP_QUARTZ_A) maximum = 1024;
  else if (largeSizes) maximum = 4096;
  if (maximum) m_view->SetBound(IDC_DATA_RAW_SIZE, DATA_MUST_MAX, maximum, QStringLiteral("MaxValue"));
}

void CDataConfigController::FillFFTCalcSizeList() {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  std::vector<int> sizes;
  if (ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV})) {
    sizes = {256, 1024};
  } else {
    sizes = {64, 128, 256};
    const bool large = ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})
                           ? !c.IIREnable
                           : !c.IIREnable && RadarDataKind_IsRaw(c.DataType);
    if (large) sizes.insert(sizes.end(), {512, 1024});
  }
  m_view->ResetList(IDC_DATA_1DFFT_SIZE);
  for (int size : sizes) m_view->AddListItem(IDC_DATA_1DFFT_SIZE, IntText(size), size);
}

void CDataConfigController::Fill2DFFTCalcSizeList() {
  std::vector<int> sizes;
  if (ChipType() == RADAR_CHIP_ONYX_IV) sizes = {64};
  else if (ChipType() == RADAR_CHIP_QUARTZ_C) sizes = {8, 16, 32, 64, 128, 256};
  else sizes = {8, 16, 32, 64, 128};
  m_view->ResetList(IDC_DATA_2DFFT_SIZE);
  for (int size : sizes) m_view->AddListItem(IDC_DATA_2DFFT_SIZE, IntText(size), size);
}

void CDataConfigController::SelectRawSampleSize() {
  const int size = Wave().RawSampleSize;
  if (m_rawSizeWritable) {
    SetEditInt(IDC_DATA_RAW_SIZE, size);
    m_view->ValidateEdit(IDC_DATA_RAW_SIZE);
    return;
  }
  const std::vector<int> values = ListValues(IDC_DATA_RAW_SIZE);
  if (values.empty()) return;
  size_t nearest = 0;
  for (size_t i = 1; i < values.size(); ++i)
    if (std::llabs(static_cast<long long>(values[i]) - size) <
        std::llabs(static_cast<long long>(values[nearest]) - size))
      nearest = i;
  m_view->SetListSelection(IDC_DATA_RAW_SIZE, static_cast<int>(nearest));
}

void CDataConfigController::StoreRawSampleSize(int value) {
  tagRADAR_WAVE_INFO& w = Wave();
  // "All": every tick of the chirp after the offset.
  w.RawSampleSize = value == 0 ? static_cast<int>(std::lround(Period() * Clock())) - w.RawSampleOffset : value;
}

void CDataConfigController::Select1DFFTCalcSize() { SelectValueOrFirst(IDC_DATA_1DFFT_SIZE, Wave()._1DFFTCalcSize); }

void CDataConfigController::UpdateControlStates(int validate) {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const int dataType = c.DataType;
  if (dataType >= 0 && dataType < static_cast<int>(std::size(kWindowStates))) {
    for (size_t i = 0; i < std::size(kWindowControls); ++i) {
      const int state = kWindowStates[dataType][i];
      Enable(kWindowControls[i], state == 1 || (state == 2 && ChipType() != RADAR_CHIP_GARNET_D));
    }
  }
  // No advanced dialog exists for a Quartz A.
  m_view->ShowControl(IDC_DATA_ADVANCED, RadarChip_IsGarnet(ChipType()) || ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C,
                                                                 RADAR_CHIP_ONYX_V}));
  m_rawSizeWritable =
      RadarDataKind_IsRaw(dataType) && ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V});
  m_view->SetReadOnly(IDC_DATA_RAW_SIZE, !m_rawSizeWritable);
  if (RadarDataKind_IsRangeDoppler(dataType)) {
    const tagRADAR_WAVE_INFO& w = Wave();
    if (w.ChirpsPerFrame < w._2DFFTCalcSize) SetEditInt(IDC_DATA_CHIRPS, w._2DFFTCalcSize);
    m_view->SetReadOnly(IDC_DATA_2DFFT_SIZE, true);
  } else {
    m_view->SetReadOnly(IDC_DATA_2DFFT_SIZE, false);
  }
  SetChirpsPerFrameRanges(validate);
  SetChirpUpTimeRanges(validate);
  SetFrameNOPTimeRanges(validate);
}

void CDataConfigController::CopyFrameSettingsToOtherWaves() {
  tagRADAR_WAVE_INFO* waves = m_record->MULTI_WAVE_INFO.WaveInfo;
  const tagRADAR_WAVE_INFO& from = waves[m_wave];
  const bool columns = ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B});
  for (int i = 0; i < WaveCount(); ++i) {
    if (i == m_wave) continue;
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

// ---- Lists and buttons ---------------------------------------------------

void CDataConfigController::OnListSelected(int id) {
  switch (id) {
    case IDC_DATA_DSP_INTERFACE: OnDspInterfaceSelected(); break;
    case IDC_DATA_TYPE: OnDataTypeSelected(); break;
    case IDC_DATA_RAW_SIZE: OnRawSizeSelected(); break;
    case IDC_DATA_1DFFT_SIZE: On1DFFTCalcSizeSelected(); break;
    case IDC_DATA_2DFFT_SIZE: On2DFFTCalcSizeChanged(false); break;
    default: break;
  }
}

void CDataConfigController::OnButtonClicked(int id) {
  if (id == IDC_DATA_BIST) {
    Chip().BistData = m_view->GetCheck(IDC_DATA_BIST);
    if (IsUserChange(IDC_DATA_BIST)) PostParamChanged();
  } else if (id == IDC_DATA_ADVANCED) {
    OnAdvancedClicked();
  }
}

void CDataConfigController::OnDspInterfaceSelected() {
  tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const bool user = IsUserChange(IDC_DATA_DSP_INTERFACE);
  const int selected = m_view->GetListSelection(IDC_DATA_DSP_INTERFACE);
  if (selected >= 0) c.DspOutputType = m_view->GetListData(IDC_DATA_DSP_INTERFACE, selected);
  FillDataTypeList();
  FillRawSampleSizeList();
  SelectRawSampleSize();
  OnRawSizeSelected();
  FillFFTCalcSizeList();
  Select1DFFTCalcSize();
  Set1DFFTColRanges();
  if (SelectValueOrFirst(IDC_DATA_TYPE, c.DataType))
    c.DataType = m_view->GetListData(IDC_DATA_TYPE, m_view->GetListSelection(IDC_DATA_TYPE));
  UpdateControlStates(user);
  if (!user) return;
  m_view->SendToWindow(RegSetNote::DspInterfaceChanged{});
  PostParamChanged();
}

void CDataConfigController::OnDataTypeSelected() {
  tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  tagRADAR_WAVE_INFO& w = Wave();
  const bool user = IsUserChange(IDC_DATA_TYPE);
  const int selected = m_view->GetListSelection(IDC_DATA_TYPE);
  if (selected >= 0) c.DataType = m_view->GetListData(IDC_DATA_TYPE, selected);
  UpdateControlStates(user);
  FillFFTCalcSizeList();
  Select1DFFTCalcSize();
  Set1DFFTColRanges();
  if (c.DataType == RADAR_DATA_HAS_RDM || c.DataType == RADAR_DATA_HAS_FFT) w._2DFFTCalcSize = 64;
  Fill2DFFTCalcSizeList();
  if (RadarDataKind_IsRangeDoppler(c.DataType)) {
    w._2DFFTCalcSize = Snap2DFFTSize(w._2DFFTCalcSize);
    Select2DFFTSizeNotBelow(w._2DFFTCalcSize);
    FitFFTWindows(1);
  } else {
    w._2DFFTCalcSize = w._1DFFTOutputRows / (TxCount() * WaveCount());
    m_view->SetText(IDC_DATA_2DFFT_SIZE, IntText(w._2DFFTCalcSize));
  }
  CopyFrameSettingsToOtherWaves();
  if (user) PostParamChanged();
}

void CDataConfigController::OnRawSizeSelected() {
  const bool user = IsUserChange(IDC_DATA_RAW_SIZE);
  const int selected = m_view->GetListSelection(IDC_DATA_RAW_SIZE);
  if (selected >= 0) StoreRawSampleSize(m_view->GetListData(IDC_DATA_RAW_SIZE, selected));
  SetRawSampleOffsetRanges(user);
  SetChirpUpTimeRanges(user);
  if (user) PostParamChanged();
}

void CDataConfigController::OnRawSizeEdited() {
  const int value = ReadInt(IDC_DATA_RAW_SIZE);
  const bool visible = m_view->IsPaneVisible();
  if (visible && value % 2 != 0 && ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})) {
    Balloon(IDC_DATA_RAW_SIZE, IDS_DATA_INVALID, IDS_DATA_RAW_SIZE_EVEN);
    return;
  }
  StoreRawSampleSize(value);
  SetRawSampleOffsetRanges(visible);
  SetChirpUpTimeRanges(visible);
  if (visible) PostParamChanged();
}

void CDataConfigController::On1DFFTCalcSizeSelected() {
  tagRADAR_WAVE_INFO& w = Wave();
  const bool user = IsUserChange(IDC_DATA_1DFFT_SIZE);
  const int selected = m_view->GetListSelection(IDC_DATA_1DFFT_SIZE);
  if (selected >= 0) w._1DFFTCalcSize = m_view->GetListData(IDC_DATA_1DFFT_SIZE, selected);
  Set1DFFTColRanges();
  SetRawSampleOffsetRanges(user);
  SetChirpUpTimeRanges(user);
  if (!user) return;
  if (w._1DFFTCalcSize < w._1DFFTOutputStartCol + w._1DFFTOutputCols) {
    const QString text = FormatText(IDS_DATA_1DFFT_COLS_OVER, w._1DFFTCalcSize);
    Balloon(IDC_DATA_1DFFT_COL_OFFSET, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER, text);
    Balloon(IDC_DATA_1DFFT_COLS, IDS_DATA_INVALID, IDS_DATA_1DFFT_COLS_OVER, text);
    w._1DFFTOutputStartCol = 0;
    w._1DFFTOutputCols = w._1DFFTCalcSize;
    SetEditInt(IDC_DATA_1DFFT_COL_OFFSET, w._1DFFTOutputStartCol);
    SetEditInt(IDC_DATA_1DFFT_COLS, w._1DFFTOutputCols);
  }
  PostParamChanged();
}

void CDataConfigController::On2DFFTCalcSizeChanged(bool typed) {
  tagRADAR_WAVE_INFO& w = Wave();
  if (typed) {
    w._2DFFTCalcSize = ReadInt(IDC_DATA_2DFFT_SIZE);
  } else {
    const int selected = m_view->GetListSelection(IDC_DATA_2DFFT_SIZE);
    if (selected >= 0) w._2DFFTCalcSize = m_view->GetListData(IDC_DATA_2DFFT_SIZE, selected);
  }
  const bool post = typed ? m_view->IsPaneVisible() : IsUserChange(IDC_DATA_2DFFT_SIZE);
  FitFFTWindows(RadarDataKind_IsRangeDoppler(Chip().DataType) ? 1 : 0);
  CopyFrameSettingsToOtherWaves();
  if (post) PostParamChanged();
}

void CDataConfigController::Resynchronise() {
  FillRawSampleSizeList();
  SelectRawSampleSize();
  OnRawSizeSelected();
  FillFFTCalcSizeList();
  Select1DFFTCalcSize();
  Set1DFFTColRanges();
}

void CDataConfigController::OnAdvancedClicked() {
  const int chip = ChipType();
  switch (chip) {
    case RADAR_CHIP_GARNET_D:
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH:
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_QUARTZ_C:
    case RADAR_CHIP_ONYX_V: break;
    default: return;
  }
  if (m_view->RunAdvancedDialog(chip, m_chip, m_wave) != IDOK) return;
  // The dialog may have changed this wave.
  if (chip == RADAR_CHIP_QUARTZ_B || chip == RADAR_CHIP_QUARTZ_C) CopyFrameSettingsToOtherWaves();
  if (chip != RADAR_CHIP_GARNET_D) Resynchronise();
  if (chip == RADAR_CHIP_GARNET_E || chip == RADAR_CHIP_GARNET_EH) m_view->SendToWindow(RegSetNote::InterfaceChanged{});
  PostParamChanged();
}

// ---- Edits ---------------------------------------------------------------

void CDataConfigController::OnEditChanged(int id) { RunEditHandler(id, 0); }

void CDataConfigController::RunEditHandler(int id, int corrections) {
  m_handling.push_back({id, corrections});
  switch (id) {
    case IDC_DATA_T0:
    case IDC_DATA_T1:
    case IDC_DATA_T2:
    case IDC_DATA_T3: OnChirpTimeChanged(id); break;
    case IDC_DATA_CHIRPS: OnChirpsPerFrameChanged(); break;
    case IDC_DATA_T_PRE: OnFramePreTimeChanged(); break;
    case IDC_DATA_T_NOP: OnFrameNOPTimeChanged(); break;
    case IDC_DATA_T_2PD: OnFrame2PDTimeChanged(); break;
    case IDC_DATA_RAW_OFFSET: OnRawSampleOffsetChanged(); break;
    case IDC_DATA_SAMPLE_RATE: OnSampleRateChanged(); break;
    case IDC_DATA_RAW_SIZE: OnRawSizeEdited(); break;
    case IDC_DATA_1DFFT_COL_OFFSET: On1DFFTColOffsetChanged(); break;
    case IDC_DATA_1DFFT_COLS: On1DFFTColsChanged(); break;
    case IDC_DATA_1DFFT_ROW_OFFSET: On1DFFTRowOffsetChanged(); break;
    case IDC_DATA_1DFFT_ROWS: On1DFFTRowsChanged(); break;
    case IDC_DATA_2DFFT_SIZE: On2DFFTCalcSizeChanged(true); break;
    case IDC_DATA_2DFFT_COL_OFFSET:
    case IDC_DATA_2DFFT_COLS:
    case IDC_DATA_2DFFT_ROW_OFFSET:
    case IDC_DATA_2DFFT_ROWS: On2DFFTWindowChanged(id); break;
    default: break;
  }
  m_handling.pop_back();
}
