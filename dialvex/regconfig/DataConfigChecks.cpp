/*
 * Checks the timing and sample rate settings of the data configuration pane against the limits of
 * the selected chip. The time checks read the pane's current record, work out the nearest or
 * smallest acceptable value and raise a balloon naming it; they change no setting themselves.
 * CheckSampleRate shows nothing and hands the corrected rate and text id to its caller. Times are
 * in microseconds, and multiplying by the pane's clock turns them into ticks.
 */
#include "dialvex/regconfig/DataConfigChecks.h"

#include "dialvex/regconfig/DataConfigContext.h"
#include "dialvex/regconfig/DataConfigIds.h"

#include "procyra/parameter/RadarChipMath.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

constexpr int kRates1248[] = {1, 2, 4, 8};
constexpr int kRates1234[] = {1, 2, 3, 4};
constexpr int kRatesTo32[] = {1, 2, 4, 8, 16, 32};

}  // namespace

// On a tie the smaller value wins: 3 against 1, 2, 4, 8 gives 2. The order of the list does not
// matter, and an empty list returns the value itself.
int CDataConfigChecks::NearestValueInList(const int* values, int count, int value) {
  int best = count > 0 ? values[0] : value;
  for (int i = 1; i < count; ++i) {
    // Widened before subtracting, since the difference of two ints can overflow.
    const long long d = std::llabs(static_cast<long long>(values[i]) - value);
    const long long bestD = std::llabs(static_cast<long long>(best) - value);
    if (d < bestD || (d == bestD && values[i] < best)) best = values[i];
  }
  return best;
}

// Steps per microsecond that the chip's times can take: 25 means steps of 0.04 us, and the default
// of 200 means 0.005 us.
int CDataConfigChecks::TimeGrid() const {
  if (m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH})) return 25;
  if (m_pane.ChipIs({RADAR_CHIP_QUARTZ_A, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_IV})) return 100;
  if (m_pane.ChipType() == RADAR_CHIP_ONYX_V) return 50;
  return 200;
}

double CDataConfigChecks::LinkTimeUS() const {
  // The call fills both results; the bit rate is not used here.
  double bitRate = 0, linkTimeUS = 0;
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(&m_pane.Record(), m_pane.LibraryChip(), m_pane.WaveIndex(),
                                                        &bitRate, &linkTimeUS);
  return linkTimeUS;
}

// Calculation, DMA and link time added up, as for steps that run one after another.
double CDataConfigChecks::GetDspFFTTotalTime() const {
  const auto chip = static_cast<eRADAR_CHIP_TYPE>(m_pane.ChipType());
  const int size = m_pane.Wave()._1DFFTCalcSize;
  return GetDSPFFTCalcTime(chip, size) + GetDSPFFTDMATime(chip, size) + LinkTimeUS();
}

// The alignment checks apply to these chips only while the automatic reset of the chirp header is
// off.
bool CDataConfigChecks::IsAlignmentChip() const {
  return m_pane.ChipIs({RADAR_CHIP_GARNET_E, RADAR_CHIP_GARNET_EH, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C,
                       RADAR_CHIP_ONYX_V}) &&
         m_pane.Chip().ChirpHeaderAutoReset == 0;
}

// Returns 1 when the time is a whole number of ticks and a multiple of the sample rate divider,
// else 0. *suggestedUS is written only with 0. With a clock of 40 and a rate of 4, 10.05 us is 402
// ticks, which is no multiple of 4; the nearest is 404, so 10.1 us is suggested.
int CDataConfigChecks::IsOnDownsampleGrid(double timeUS, double* suggestedUS) const {
  const int rate = m_pane.Wave().RawSampleRate;
  // A rate below 1 (from a file) has no grid to check against.
  if (rate < 1) return 1;
  const double clock = m_pane.Clock();
  const double ticks = clock * timeUS;
  const double tick = std::round(ticks);
  // The tolerance of 0.001 tick absorbs floating-point error in the product; fmod then works on
  // the rounded tick.
  if (std::fabs(ticks - tick) <= 0.001 && std::fmod(tick, rate) == 0) return 1;
  *suggestedUS = rate * std::round(tick / rate) / clock;
  return 0;
}

// Raw data has to be sent within one chirp period, while a range spectrum has to be processed
// within it. Other data types are not checked.
void CDataConfigChecks::CheckTransfer(int id) {
  const int dataType = m_pane.Chip().DataType;
  const double period = m_pane.Period();
  if (RadarDataKind_IsRaw(dataType)) {
    const double link = LinkTimeUS();
    if (link > period)
      m_pane.Balloon(id, IDS_DATA_TRANSFER_TITLE, IDS_DATA_RAW_TX_TIME,
                     CDataConfigContext::FormatText(IDS_DATA_RAW_TX_TIME, link));
  } else if (RadarDataKind_IsRangeSpectrum(dataType)) {
    const double dsp =
        VRX_Interface_RadarParameter_GetFFTProcessMaxTimeUS(&m_pane.Record(), m_pane.LibraryChip(), m_pane.WaveIndex());
    if (dsp > period)
      m_pane.Balloon(id, IDS_DATA_TRANSFER_TITLE, IDS_DATA_DSP_TIME,
                     CDataConfigContext::FormatText(IDS_DATA_DSP_TIME, dsp));
  }
}

// With a grid of 25, 10.03 us is 250.75 steps; the nearest is 251, so 10.04 is suggested.
void CDataConfigChecks::CheckTimeGrid(int id, double timeUS, int titleId, int textId) {
  const int grid = TimeGrid();
  const double onGrid = std::round(grid * timeUS) / grid;
  // Smaller than half of the finest step, 0.0025 us, so a value between two steps is still
  // noticed.
  if (std::fabs(timeUS - onGrid) > 0.001)
    m_pane.Balloon(id, titleId, textId, CDataConfigContext::FormatText(textId, onGrid));
}

// The whole period must be on the grid, not the edited time alone. If the period is 100 us, this
// time 20 us and the suggested period 100.1 us, the balloon proposes 20.1 us.
void CDataConfigChecks::CheckPeriodAlignment(int id, double timeUS) {
  if (!IsAlignmentChip()) return;
  const double period = m_pane.Period();
  double suggested = 0;
  // The other three times stay; this one takes up the difference.
  if (!IsOnDownsampleGrid(period, &suggested))
    m_pane.Balloon(id, IDS_DATA_CHIRP_TIME_TITLE, IDS_DATA_CHIRP_GRID,
                   CDataConfigContext::FormatText(IDS_DATA_CHIRP_GRID, suggested - (period - timeUS)));
}

// Here the time itself must be on the grid, without the rest of the period.
void CDataConfigChecks::CheckPreTimeAlignment(double timeUS) {
  double suggested = 0;
  if (IsAlignmentChip() && !IsOnDownsampleGrid(timeUS, &suggested))
    m_pane.Balloon(IDC_DATA_T_PRE, IDS_DATA_T_PRE_TITLE, IDS_DATA_T_PRE_GRID,
                   CDataConfigContext::FormatText(IDS_DATA_T_PRE_GRID, suggested));
}

void CDataConfigChecks::CheckDspTimeAgainstNop() {
  if (!RadarDataKind_IsRangeSpectrum(m_pane.Chip().DataType)) return;
  const tagRADAR_WAVE_INFO& w = m_pane.Wave();
  const double rate = w.RawSampleRate;
  // Sizes and the window start count samples, so the rate converts them to ticks; RawSampleOffset
  // is added as ticks already. With the window on, its start and size replace the raw sample size.
  const double sampledTicks = w._1DFFTWinCoefEnable
                                  ? rate * w._1DFFTWinCoefSize + w.RawSampleOffset + rate * w._1DFFTWinCoefStart
                                  : rate * w.RawSampleSize + w.RawSampleOffset;
  // The chip computes the FFT after the last sample, partly in T_NOP.
  const double afterLastSample = m_pane.Period() - sampledTicks / m_pane.Clock();
  const double dsp = GetDspFFTTotalTime();
  // The value shown is the least T_NOP that suffices: 50 us of processing with 20 us left in the
  // period needs 30 us.
  if (dsp > afterLastSample + w.FrameNOPTimeUS)
    m_pane.Balloon(IDC_DATA_T_NOP, IDS_DATA_TRANSFER_TITLE, IDS_DATA_DSP_TIME_NOP,
                   CDataConfigContext::FormatText(IDS_DATA_DSP_TIME_NOP, dsp - afterLastSample));
}

void CDataConfigChecks::CheckLowPowerPreTime() {
  const int level = m_pane.Chip().LowPowerLevel;
  // Only levels 3 and 4 of second generation chips carry this limit.
  if (!RadarChip_IsSecondGeneration(m_pane.ChipType()) || (level != 3 && level != 4)) return;
  constexpr double kMinimum = 300;
  // Exactly 300 us is accepted.
  if (m_pane.Wave().FramePreTimeUS < kMinimum)
    m_pane.Balloon(IDC_DATA_T_PRE, IDS_DATA_T_PRE_TITLE, IDS_DATA_LOW_POWER_T_PRE,
                   CDataConfigContext::FormatText(IDS_DATA_LOW_POWER_T_PRE, kMinimum));
}

void CDataConfigChecks::CheckLowPowerNopTime() {
  const int level = m_pane.Chip().LowPowerLevel;
  if (!RadarChip_IsSecondGeneration(m_pane.ChipType()) || (level != 3 && level != 4)) return;
  // The minimum grows with the link time: 150 us on the link requires 2150 us.
  const double minimum = LinkTimeUS() + 2000;
  if (m_pane.Wave().FrameNOPTimeUS < minimum)
    m_pane.Balloon(IDC_DATA_T_NOP, IDS_DATA_T_NOP_TITLE, IDS_DATA_LOW_POWER_T_NOP,
                   CDataConfigContext::FormatText(IDS_DATA_LOW_POWER_T_NOP, minimum));
}

// Returns true for an allowed rate. *allowed is written only with false, but *textId may be set
// even with true, so both have a meaning only after false.
bool CDataConfigChecks::CheckSampleRate(int rate, int* allowed, int* textId) const {
  const int* list = nullptr;
  int count = 0;
  // Takes the array by reference so that std::size knows its length; the pointer kept in list
  // stays valid because the arrays are static.
  auto use = [&](const auto& rates, int text) {
    list = rates;
    count = static_cast<int>(std::size(rates));
    *textId = text;
  };
  switch (m_pane.ChipType()) {
    case RADAR_CHIP_GARNET_D:
      // For Garnet D the data type decides: a rate of 3 is accepted for processed data, but raw
      // data gets 2 proposed.
      if (RadarDataKind_IsRaw(m_pane.Chip().DataType)) use(kRates1248, IDS_DATA_RATE_1248);
      else use(kRates1234, IDS_DATA_RATE_1234);
      break;
    case RADAR_CHIP_GARNET_E:
    case RADAR_CHIP_GARNET_EH: use(kRates1248, IDS_DATA_RATE_1248); break;
    case RADAR_CHIP_QUARTZ_B:
    case RADAR_CHIP_ONYX_V: use(kRatesTo32, IDS_DATA_RATE_TO_32); break;
    case RADAR_CHIP_QUARTZ_C: use(kRatesTo32, IDS_DATA_RATE_TO_32_C); break;
    case RADAR_CHIP_QUARTZ_A:
    case RADAR_CHIP_ONYX_IV:
      // These chips take any divider up to 255; the lower limit is left to the common test at the
      // end.
      if (rate > 255) {
        *allowed = 255;
        *textId = IDS_DATA_RATE_255;
        return false;
      }
      break;
    default: break;
  }
  if (list) {
    // The lists start at 1, so a rate of 0 or less is not found and is answered with 1.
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
