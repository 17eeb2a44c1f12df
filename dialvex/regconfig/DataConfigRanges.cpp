// The pane's bounds: what each numeric edit accepts (must bounds, written
// back when violated) and what it recommends (suggest bounds, a warning),
// by chip family, data type, wave type and low-power level.
#include "dialvex/regconfig/DataConfigController.h"

#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarChipMath.h"
#include "procyra/parameter/RadarParameter.h"

#include <cmath>

namespace {

const QString kMinValue = QStringLiteral("MinValue");
const QString kMaxValue = QStringLiteral("MaxValue");

}  // namespace

double CDataConfigController::ChirpTimeMax() const {
  if (ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V})) return 42949672.95;
  if (ChipType() == RADAR_CHIP_QUARTZ_C) return 21474836.47;
  return 1342177.275;
}

double CDataConfigController::FrameTimeMax() const {
  if (ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V})) return 42949672.95;
  if (ChipType() == RADAR_CHIP_QUARTZ_C) return 21474836.47;
  return 5368709.115;
}

void CDataConfigController::ClearBounds(int id) {
  for (eDATA_BOUND_KIND kind : {DATA_MUST_MIN, DATA_MUST_MAX, DATA_SUGGEST_MIN, DATA_SUGGEST_MAX})
    m_view->ClearBound(id, kind);
}

void CDataConfigController::UpdateTimeRanges(int validate) {
  SetRawSampleOffsetRanges(validate);
  SetChirpStartTimeRanges(validate);
  SetChirpUpTimeRanges(validate);
  SetChirpDownTimeRanges(validate);
  SetChirpStopTimeRanges(validate);
  SetChirpsPerFrameRanges(validate);
  SetFramePreTimeRanges(validate);
  SetFrame2PDTimeRanges(validate);
  SetFrameNOPTimeRanges(validate);
  Set1DFFTRowRanges(validate);
}

void CDataConfigController::SetRawSampleOffsetRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = Wave();
  const double rate = w.RawSampleRate;
  ClearBounds(IDC_DATA_RAW_OFFSET);
  m_view->SetBound(IDC_DATA_RAW_OFFSET, DATA_MUST_MIN, 0, kMinValue);
  double maximum = -1;
  if (RadarChip_IsGarnet(ChipType())) maximum = 1023;
  else if (ChipType() == RADAR_CHIP_ONYX_IV) maximum = rate * 65535;
  else if (ChipType() == RADAR_CHIP_QUARTZ_A) maximum = 4294967295.0;
  else if (ChipType() == RADAR_CHIP_ONYX_V) maximum = rate * 4095;
  else if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) maximum = rate * 8191;
  if (maximum >= 0) m_view->SetBound(IDC_DATA_RAW_OFFSET, DATA_MUST_MAX, maximum, kMaxValue);
  // The up-ramp in ticks from the chirp start.
  const double rampStart = std::trunc(Clock() * w.ChirpStartTimeUS);
  m_view->SetBound(IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MIN, rampStart, LoadText(IDS_DATA_MIN_RAW_OFFSET));
  m_view->SetBound(IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MAX, rampStart + std::trunc(Clock() * w.ChirpUpTimeUS),
                   LoadText(IDS_DATA_MAX_RAW_OFFSET));
  if (validate) m_view->ValidateEdit(IDC_DATA_RAW_OFFSET);
}

void CDataConfigController::SetChirpStartTimeRanges(int validate) {
  double minimum = 1;
  if (ChipType() == RADAR_CHIP_GARNET_D) minimum = 20;
  else if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})) minimum = 2;
  const QString label = LoadText(IDS_DATA_MIN_START_TIME);
  m_view->ClearBound(IDC_DATA_T0, DATA_MUST_MIN);
  m_view->ClearBound(IDC_DATA_T0, DATA_MUST_MAX);
  m_view->SetBound(IDC_DATA_T0, DATA_MUST_MIN, minimum, label);
  m_view->SetBound(IDC_DATA_T0, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T0);
}

void CDataConfigController::SetChirpUpTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = Wave();
  const double clock = Clock();
  const int dataType = Chip().DataType;
  const QString label = LoadText(IDS_DATA_MIN_RISE_TIME);
  ClearBounds(IDC_DATA_T1);
  m_view->SetBound(IDC_DATA_T1, DATA_MUST_MIN, 1, label);
  // The up time that holds every sample taken.
  const bool windowed = w._1DFFTWinCoefEnable && (RadarDataKind_IsRangeSpectrum(dataType) || RadarDataKind_IsRangeDoppler(dataType));
  const double ticks = static_cast<double>(w.RawSampleRate) * (windowed ? w._1DFFTWinCoefSize : w.RawSampleSize);
  m_view->SetBound(IDC_DATA_T1, DATA_SUGGEST_MIN,
                   (ticks + w.RawSampleOffset - std::trunc(clock * w.ChirpStartTimeUS)) / clock,
                   LoadText(IDS_DATA_RISE_TIME_SHORT));
  if (RadarChip_IsGarnet(ChipType())) {
    double upMin = 0, stopMin = 0;
    GetChirpTimeLimitInfo_Garnet(std::fabs(w.TopFreq - w.IdleFreq), upMin, stopMin);
    m_view->AddSuggestMin(IDC_DATA_T1, upMin, label);
  }
  m_view->SetBound(IDC_DATA_T1, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T1);
}

void CDataConfigController::SetChirpDownTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = Wave();
  const QString label = LoadText(IDS_DATA_FALL_TIME_QUARTER);
  ClearBounds(IDC_DATA_T2);
  double minimum = 0;
  if (RadarChip_IsGarnet(ChipType())) minimum = Chip().WaveType == RADAR_WAVE_SAW_CW ? 0.25 * w.ChirpUpTimeUS : 1;
  m_view->SetBound(IDC_DATA_T2, DATA_MUST_MIN, minimum, label);
  m_view->SetBound(IDC_DATA_T2, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T2);
}

void CDataConfigController::SetChirpStopTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = Wave();
  const QString label = LoadText(IDS_DATA_MIN_STOP_TIME);
  ClearBounds(IDC_DATA_T3);
  if (RadarChip_IsGarnet(ChipType())) {
    m_view->SetBound(IDC_DATA_T3, DATA_MUST_MIN, 1, label);
    const int waveType = Chip().WaveType;
    if (waveType == RADAR_WAVE_CW) {
      m_view->SetBound(IDC_DATA_T3, DATA_SUGGEST_MIN, 60, label);
    } else if (waveType == RADAR_WAVE_SAW_CW || waveType == RADAR_WAVE_TRI_CW) {
      double upMin = 0, stopMin = 0;
      GetChirpTimeLimitInfo_Garnet(std::fabs(w.TopFreq - w.IdleFreq), upMin, stopMin);
      m_view->SetBound(IDC_DATA_T3, DATA_SUGGEST_MIN, stopMin, label);
    }
  } else {
    m_view->SetBound(IDC_DATA_T3, DATA_MUST_MIN, 0, label);
  }
  m_view->SetBound(IDC_DATA_T3, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T3);
}

void CDataConfigController::SetChirpsPerFrameRanges(int validate) {
  ClearBounds(IDC_DATA_CHIRPS);
  m_view->SetBound(IDC_DATA_CHIRPS, DATA_MUST_MIN, 1, LoadText(IDS_DATA_MIN_CHIRPS));
  int maximum = 0;
  if (ChipType() == RADAR_CHIP_GARNET_D) maximum = 255;
  else if (RadarChip_IsGarnet(ChipType()) || ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_IV,
                                 RADAR_CHIP_ONYX_V}))
    maximum = 1024;
  if (maximum) m_view->SetBound(IDC_DATA_CHIRPS, DATA_MUST_MAX, maximum, LoadText(IDS_DATA_MAX_CHIRPS));
  if (validate) m_view->ValidateEdit(IDC_DATA_CHIRPS);
}

void CDataConfigController::SetFramePreTimeRanges(int validate) {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const QString label = LoadText(IDS_DATA_MIN_T_PRE);
  ClearBounds(IDC_DATA_T_PRE);
  double minimum = 1;
  if (ChipIs({RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V}) && c.DataType == RADAR_DATA_HAS_RDM)
    m_view->SetBound(IDC_DATA_T_PRE, DATA_SUGGEST_MIN, 1000, label);
  if (RadarChip_IsGarnet(ChipType())) minimum = c.ChipCount == 1 ? 16 : 20;
  m_view->SetBound(IDC_DATA_T_PRE, DATA_MUST_MIN, minimum, label);
  if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) CheckLowPowerPreTime();
  m_view->SetBound(IDC_DATA_T_PRE, DATA_MUST_MAX, FrameTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T_PRE);
}

void CDataConfigController::SetFrame2PDTimeRanges(int validate) {
  const QString label = LoadText(IDS_DATA_MIN_T_2PD);
  ClearBounds(IDC_DATA_T_2PD);
  m_view->SetBound(IDC_DATA_T_2PD, DATA_MUST_MIN, RadarChip_IsGarnet(ChipType()) ? 22 : 1, label);
  m_view->SetBound(IDC_DATA_T_2PD, DATA_MUST_MAX, 327.675, label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T_2PD);
}

void CDataConfigController::SetFrameNOPTimeRanges(int validate) {
  const tagRADAR_CHIP_CONFIG_INFO& c = Chip();
  const QString label = LoadText(IDS_DATA_MIN_T_NOP);
  ClearBounds(IDC_DATA_T_NOP);
  double minimum = 1;
  if (ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV}) && c.DataType == RADAR_DATA_HAS_RDM)
    m_view->SetBound(IDC_DATA_T_NOP, DATA_SUGGEST_MIN, 1000, label);
  // The chip powers down and up again inside T_NOP.
  if (RadarChip_IsGarnet(ChipType()) && c.LowPowerLevel != 0) minimum = 2 * Wave().Frame2PDTimeUS + 2;
  m_view->SetBound(IDC_DATA_T_NOP, DATA_MUST_MIN, minimum, label);
  if (ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V})) CheckLowPowerNopTime();
  m_view->SetBound(IDC_DATA_T_NOP, DATA_MUST_MAX, FrameTimeMax(), label);
  if (validate) m_view->ValidateEdit(IDC_DATA_T_NOP);
}

void CDataConfigController::Set1DFFTRowRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = Wave();
  int rowOffsetLimit = 1023, rowLimit = 1024;
  if (RadarChip_IsGarnet(ChipType())) {
    rowOffsetLimit = 255;
    if (w._1DFFTOutputStartCol != 0 || w._1DFFTOutputStartRow != 0) rowLimit = 255;
  }
  m_view->ClearBound(IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX);
  m_view->ClearBound(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX);
  m_view->SetBound(IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX, std::min(rowOffsetLimit, w.ChirpsPerFrame - 1) - 1,
                   kMaxValue);
  m_view->SetBound(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX, rowLimit, kMaxValue);
  if (!validate) return;
  m_view->ValidateEdit(IDC_DATA_1DFFT_ROW_OFFSET);
  m_view->ValidateEdit(IDC_DATA_1DFFT_ROWS);
}

void CDataConfigController::Set1DFFTColRanges() {
  tagRADAR_WAVE_INFO& w = Wave();
  const int dataType = Chip().DataType;
  if (RadarDataKind_IsRaw(dataType)) m_view->ClearBound(IDC_DATA_1DFFT_COLS, DATA_MUST_MAX);
  if (!RadarDataKind_IsRangeSpectrum(dataType) && !RadarDataKind_IsRangeDoppler(dataType)) return;
  m_view->SetBound(IDC_DATA_1DFFT_COL_OFFSET, DATA_MUST_MAX, w._1DFFTCalcSize - 1, kMaxValue);
  m_view->SetBound(IDC_DATA_1DFFT_COLS, DATA_MUST_MAX, w._1DFFTCalcSize, kMaxValue);
  // The chip transforms as many samples as the FFT is long.
  w.RawSampleSize = w._1DFFTCalcSize;
  SelectRawSampleSize();
  if (w._1DFFTWinCoefSize >= w._1DFFTCalcSize) w._1DFFTWinCoefEnable = 0;
  if (w._1DFFTWinCoefSize + w._1DFFTWinCoefStart > w._1DFFTCalcSize) w._1DFFTWinCoefStart = 0;
}
