/*
 * Computes the limits of the pane's numeric edits from the chip and the wave record and hands them
 * to the view. A setter first drops the bounds its edit had, then sets those that apply now, and
 * with validate set asks the view to check the shown text. Many limits are derived from other
 * fields, such as the fall time from the rise time or T_NOP from T_2PD, so a change of one field
 * means running the setters that read it. UpdateTimeRanges runs the timing, sampling and row
 * setters together; the 1DFFT column bounds are set separately because they follow the data type
 * and the transform size.
 */
#include "dialvex/regconfig/DataConfigRanges.h"

#include "dialvex/controls/ControlTexts.h"
#include "dialvex/regconfig/DataConfigChecks.h"
#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"

#include "procyra/parameter/RadarChipMath.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <cmath>

IDataConfigView& CDataConfigRanges::View() const { return m_pane.View(); }

// Upper limit in microseconds shared by the four chirp times, T0 to T3.
double CDataConfigRanges::ChirpTimeMax() const {
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V}))
    return 42949672.95;
  if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_C) return 21474836.47;
  return 1342177.275;
}

// Upper limit for T_PRE and T_NOP. It equals the chirp limit on the chips named here and is about
// four times larger on the rest.
double CDataConfigRanges::FrameTimeMax() const {
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_IV, RADAR_CHIP_ONYX_V}))
    return 42949672.95;
  if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_C) return 21474836.47;
  return 5368709.115;
}

// Drops these four kinds together, because a setter may leave a kind unset for the current chip or
// wave type, and a bound from the previous state would then still apply.
void CDataConfigRanges::ClearBounds(int id) {
  for (eDATA_BOUND_KIND kind : {DATA_MUST_MIN, DATA_MUST_MAX, DATA_SUGGEST_MIN, DATA_SUGGEST_MAX})
    View().ClearBound(id, kind);
}

// The order follows the dependencies between fields. Rise time comes before fall time, T_2PD
// before T_NOP, and the chirp count before the row bounds, since each later setter reads the
// earlier field from the record. With validate set, a value corrected on the way is then what the
// later bound is built from.
void CDataConfigRanges::UpdateTimeRanges(int validate) {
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

void CDataConfigRanges::SetRawSampleOffsetRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // Held as a double so that products such as rate * 65535 are not computed in int.
  const double rate = w.RawSampleRate;
  ClearBounds(IDC_DATA_RAW_OFFSET);
  View().SetBound(IDC_DATA_RAW_OFFSET, DATA_MUST_MIN, 0, ControlText(CONTROL_TEXT_MIN_VALUE));
  // Stays at -1 for a chip without a limit below, and then no upper bound is set.
  double maximum = -1;
  if (RadarChip_IsGarnet(m_pane.ChipType())) maximum = 1023;
  else if (m_pane.ChipType() == RADAR_CHIP_ONYX_IV) maximum = rate * 65535;
  else if (m_pane.ChipType() == RADAR_CHIP_QUARTZ_A) maximum = 4294967295.0;
  else if (m_pane.ChipType() == RADAR_CHIP_ONYX_V) maximum = rate * 4095;
  else if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) maximum = rate * 8191;
  if (maximum >= 0) View().SetBound(IDC_DATA_RAW_OFFSET, DATA_MUST_MAX, maximum, ControlText(CONTROL_TEXT_MAX_VALUE));
  // The up-ramp in ticks from the chirp start.
  const double rampStart = std::trunc(m_pane.Clock() * w.ChirpStartTimeUS);
  // Suggested bounds only: an offset outside the ramp brings a warning and stays. At 2.5 MHz with
  // a 20 us start and a 420 us rise, the ramp runs from tick 50 to 50 + 1050 = 1100.
  View().SetBound(IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MIN, rampStart,
                  CDataConfigContext::LoadText(IDS_DATA_MIN_RAW_OFFSET));
  View().SetBound(IDC_DATA_RAW_OFFSET, DATA_SUGGEST_MAX, rampStart + std::trunc(m_pane.Clock() * w.ChirpUpTimeUS),
                  CDataConfigContext::LoadText(IDS_DATA_MAX_RAW_OFFSET));
  if (validate) View().ValidateEdit(IDC_DATA_RAW_OFFSET);
}

void CDataConfigRanges::SetChirpStartTimeRanges(int validate) {
  // Garnet D is tested on its own first and needs 20 us; second generation chips need 2, the
  // others 1.
  double minimum = 1;
  if (m_pane.ChipType() == RADAR_CHIP_GARNET_D) minimum = 20;
  else if (RadarChip_IsSecondGeneration(m_pane.ChipType())) minimum = 2;
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_START_TIME);
  View().ClearBound(IDC_DATA_T0, DATA_MUST_MIN);
  View().ClearBound(IDC_DATA_T0, DATA_MUST_MAX);
  View().SetBound(IDC_DATA_T0, DATA_MUST_MIN, minimum, label);
  View().SetBound(IDC_DATA_T0, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T0);
}

// Sets a hard range and, as advice, the rise time the sampling needs. Garnet chips get a second
// suggested minimum from the frequency sweep. The result depends on rate, sample count, offset and
// start time, so it has to be set again when one of them changes.
void CDataConfigRanges::SetChirpUpTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const double clock = m_pane.Clock();
  const int dataType = m_pane.Chip().DataType;
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_RISE_TIME);
  ClearBounds(IDC_DATA_T1);
  View().SetBound(IDC_DATA_T1, DATA_MUST_MIN, 1, label);
  // The up time that holds every sample taken.
  const bool windowed =
      w._1DFFTWinCoefEnable && (RadarDataKind_IsRangeSpectrum(dataType) || RadarDataKind_IsRangeDoppler(dataType));
  // With the coefficient window on and range data selected, only the window's samples need to fit;
  // raw data counts the full sample size even if the window is enabled.
  const double ticks = static_cast<double>(w.RawSampleRate) * (windowed ? w._1DFFTWinCoefSize : w.RawSampleSize);
  // Ticks up to the last sample, less those that pass before the ramp, turned back into
  // microseconds. With rate 4, 256 samples, offset 60, start 20 us and 2.5 MHz: (1024 + 60 - 50) /
  // 2.5 = 413.6.
  View().SetBound(IDC_DATA_T1, DATA_SUGGEST_MIN,
                  (ticks + w.RawSampleOffset - std::trunc(clock * w.ChirpStartTimeUS)) / clock,
                   CDataConfigContext::LoadText(IDS_DATA_RISE_TIME_SHORT));
  if (RadarChip_IsGarnet(m_pane.ChipType())) {
    double upMin = 0, stopMin = 0;
    // The absolute value makes falling and rising sweeps count alike. The call fills both
    // minimums, of which the rise time uses the first; SetChirpStopTimeRanges uses the other.
    GetChirpTimeLimitInfo_Garnet(std::fabs(w.TopFreq - w.IdleFreq), upMin, stopMin);
    // Added beside the sampling minimum instead of replacing it, so the edit lists both.
    View().AddSuggestMin(IDC_DATA_T1, upMin, label);
  }
  View().SetBound(IDC_DATA_T1, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T1);
}

void CDataConfigRanges::SetChirpDownTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const QString label = CDataConfigContext::LoadText(IDS_DATA_FALL_TIME_QUARTER);
  ClearBounds(IDC_DATA_T2);
  // Other chips accept 0. On Garnet a sawtooth needs a quarter of the rise time, so 420 us up asks
  // for at least 105 us down, and the other wave types need 1 us. This bound goes stale whenever
  // the rise time changes.
  double minimum = 0;
  if (RadarChip_IsGarnet(m_pane.ChipType()))
    minimum = m_pane.Chip().WaveType == RADAR_WAVE_SAW_CW ? 0.25 * w.ChirpUpTimeUS : 1;
  View().SetBound(IDC_DATA_T2, DATA_MUST_MIN, minimum, label);
  View().SetBound(IDC_DATA_T2, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T2);
}

void CDataConfigRanges::SetChirpStopTimeRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_STOP_TIME);
  ClearBounds(IDC_DATA_T3);
  if (RadarChip_IsGarnet(m_pane.ChipType())) {
    View().SetBound(IDC_DATA_T3, DATA_MUST_MIN, 1, label);
    // The hard minimum of 1 us holds for every Garnet wave type; the wave type only decides the
    // recommendation. CW gets a fixed 60 us, while sawtooth and triangle get a value that follows
    // the sweep width.
    const int waveType = m_pane.Chip().WaveType;
    if (waveType == RADAR_WAVE_CW) {
      View().SetBound(IDC_DATA_T3, DATA_SUGGEST_MIN, 60, label);
    } else if (waveType == RADAR_WAVE_SAW_CW || waveType == RADAR_WAVE_TRI_CW) {
      double upMin = 0, stopMin = 0;
      GetChirpTimeLimitInfo_Garnet(std::fabs(w.TopFreq - w.IdleFreq), upMin, stopMin);
      View().SetBound(IDC_DATA_T3, DATA_SUGGEST_MIN, stopMin, label);
    }
  } else {
    View().SetBound(IDC_DATA_T3, DATA_MUST_MIN, 0, label);
  }
  View().SetBound(IDC_DATA_T3, DATA_MUST_MAX, ChirpTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T3);
}

void CDataConfigRanges::SetChirpsPerFrameRanges(int validate) {
  ClearBounds(IDC_DATA_CHIRPS);
  View().SetBound(IDC_DATA_CHIRPS, DATA_MUST_MIN, 1, CDataConfigContext::LoadText(IDS_DATA_MIN_CHIRPS));
  const int chip = m_pane.ChipType();
  int maximum = 0;
  // Garnet D has to come before the general Garnet test, which would give it 1024. A chip outside
  // these families keeps 0 and gets no upper bound.
  if (chip == RADAR_CHIP_GARNET_D) maximum = 255;
  else if (RadarChip_IsGarnet(chip) || RadarChip_IsFamily(chip, eRadarChipFamily::Quartz) ||
           RadarChip_IsFamily(chip, eRadarChipFamily::Onyx))
    maximum = 1024;
  if (maximum)
    View().SetBound(IDC_DATA_CHIRPS, DATA_MUST_MAX, maximum, CDataConfigContext::LoadText(IDS_DATA_MAX_CHIRPS));
  if (validate) View().ValidateEdit(IDC_DATA_CHIRPS);
}

void CDataConfigRanges::SetFramePreTimeRanges(int validate) {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_T_PRE);
  ClearBounds(IDC_DATA_T_PRE);
  double minimum = 1;
  // A recommendation of 1000 us for this data type, set apart from the hard minimum, so a shorter
  // time is still accepted.
  if (RadarChip_IsFamily(m_pane.ChipType(), eRadarChipFamily::Onyx) && c.DataType == RADAR_DATA_HAS_RDM)
    View().SetBound(IDC_DATA_T_PRE, DATA_SUGGEST_MIN, 1000, label);
  if (RadarChip_IsGarnet(m_pane.ChipType())) minimum = c.ChipCount == 1 ? 16 : 20;
  View().SetBound(IDC_DATA_T_PRE, DATA_MUST_MIN, minimum, label);
  // Runs whatever validate says, so a low-power warning can appear when the bounds are merely set.
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C})) m_checks.CheckLowPowerPreTime();
  View().SetBound(IDC_DATA_T_PRE, DATA_MUST_MAX, FrameTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T_PRE);
}

void CDataConfigRanges::SetFrame2PDTimeRanges(int validate) {
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_T_2PD);
  ClearBounds(IDC_DATA_T_2PD);
  View().SetBound(IDC_DATA_T_2PD, DATA_MUST_MIN, RadarChip_IsGarnet(m_pane.ChipType()) ? 22 : 1, label);
  // T_2PD has its own, much lower ceiling, the same for all chips, and doesn't use FrameTimeMax.
  View().SetBound(IDC_DATA_T_2PD, DATA_MUST_MAX, 327.675, label);
  if (validate) View().ValidateEdit(IDC_DATA_T_2PD);
}

void CDataConfigRanges::SetFrameNOPTimeRanges(int validate) {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_pane.Chip();
  const QString label = CDataConfigContext::LoadText(IDS_DATA_MIN_T_NOP);
  ClearBounds(IDC_DATA_T_NOP);
  // Raised below for Garnet in a low-power level: powering down and up takes T_2PD twice, plus 2
  // us. T_2PD 22 gives 46 and 30 gives 62, so this setter must follow every change of T_2PD.
  double minimum = 1;
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV}) && c.DataType == RADAR_DATA_HAS_RDM)
    View().SetBound(IDC_DATA_T_NOP, DATA_SUGGEST_MIN, 1000, label);
  // The chip powers down and up again inside T_NOP.
  if (RadarChip_IsGarnet(m_pane.ChipType()) && c.LowPowerLevel != 0) minimum = 2 * m_pane.Wave().Frame2PDTimeUS + 2;
  View().SetBound(IDC_DATA_T_NOP, DATA_MUST_MIN, minimum, label);
  if (RadarChip_IsSecondGeneration(m_pane.ChipType())) m_checks.CheckLowPowerNopTime();
  View().SetBound(IDC_DATA_T_NOP, DATA_MUST_MAX, FrameTimeMax(), label);
  if (validate) View().ValidateEdit(IDC_DATA_T_NOP);
}

void CDataConfigRanges::Set1DFFTRowRanges(int validate) {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  // Garnet allows 1024 rows only while both output offsets are 0; as soon as the first column or
  // the first row is moved, the row count is limited to 255.
  int rowOffsetLimit = 1023, rowLimit = 1024;
  if (RadarChip_IsGarnet(m_pane.ChipType())) {
    rowOffsetLimit = 255;
    if (w._1DFFTOutputStartCol != 0 || w._1DFFTOutputStartRow != 0) rowLimit = 255;
  }
  View().ClearBound(IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX);
  View().ClearBound(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX);
  // The offset is held by the chip's limit or the chirp count, whichever is smaller: on Garnet, 32
  // chirps give min(255, 31) - 1 = 30, and 512 chirps give 254.
  View().SetBound(IDC_DATA_1DFFT_ROW_OFFSET, DATA_MUST_MAX, std::min(rowOffsetLimit, w.ChirpsPerFrame - 1) - 1,
                  ControlText(CONTROL_TEXT_MAX_VALUE));
  View().SetBound(IDC_DATA_1DFFT_ROWS, DATA_MUST_MAX, rowLimit, ControlText(CONTROL_TEXT_MAX_VALUE));
  if (!validate) return;
  View().ValidateEdit(IDC_DATA_1DFFT_ROW_OFFSET);
  View().ValidateEdit(IDC_DATA_1DFFT_ROWS);
}

// Raw data loses its upper bound on the column count, and the result is false. For range data a
// 256 point transform allows column offsets up to 255 and up to 256 columns. Nothing is validated
// here, so a caller that wants the shown text checked has to ask for it.
bool CDataConfigRanges::Set1DFFTColRanges() {
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const int dataType = m_pane.Chip().DataType;
  if (RadarDataKind_IsRaw(dataType)) View().ClearBound(IDC_DATA_1DFFT_COLS, DATA_MUST_MAX);
  if (!RadarDataKind_IsRangeSpectrum(dataType) && !RadarDataKind_IsRangeDoppler(dataType)) return false;
  View().SetBound(IDC_DATA_1DFFT_COL_OFFSET, DATA_MUST_MAX, w._1DFFTCalcSize - 1, ControlText(CONTROL_TEXT_MAX_VALUE));
  View().SetBound(IDC_DATA_1DFFT_COLS, DATA_MUST_MAX, w._1DFFTCalcSize, ControlText(CONTROL_TEXT_MAX_VALUE));
  return true;
}
