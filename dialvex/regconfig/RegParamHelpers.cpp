/*
 * Derives a channel count, a clock and a chirp length from a parameter record, and merges the
 * difference of two records into a third. The chirp length goes through GetChipClockMHz, so
 * another chip type changes it too. The merge goes down from the chip and wave groups to single
 * fields and array elements, where the Take overloads compare and assign. No state is kept between
 * calls.
 */
#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarParameter.h"

#include <algorithm>

int GetActiveTxChannelCount(const tagRADARPARAMETER* param) {
  return std::max(RadarParameter_GetTxChannelCount(param), 1);
}

double GetChipClockMHz(const tagRADARPARAMETER* param) {
  return RadarParameter_GetChipClockMHz(param->CHIPCONFIGINFO.ChipType);
}

double GetChirpPeriodTicks(const tagRADARPARAMETER* param, int wave) {
  const tagRADAR_WAVE_INFO& w = param->MULTI_WAVE_INFO.WaveInfo[std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
  // Microseconds times MHz gives ticks: 10 us at 50 MHz are 500 ticks.
  return (w.ChirpStartTimeUS + w.ChirpUpTimeUS + w.ChirpDownTimeUS + w.ChirpStopTimeUS) * GetChipClockMHz(param);
}

namespace {

template <class T>
void Take(T& out, const T& before, const T& after) {
  // Needs only equality and assignment from T. A floating-point NaN is unequal to itself, so one
  // found in both copies still counts as a change and is copied.
  if (!(before == after)) out = after;
}
template <class T, size_t N>
void Take(T (&out)[N], const T (&before)[N], const T (&after)[N]) {
  // Each element is judged alone: with before {1, 2} and after {1, 5} only out[1] is written. A
  // row of a two-dimensional array picks this overload again.
  for (size_t i = 0; i < N; ++i) Take(out[i], before[i], after[i]);
}

// Works only inside a function whose parameters are named out, before and after.
#define VRX_TAKE(field) Take(out.field, before.field, after.field)

// The fields are listed by hand. One added to the chip record needs its own entry here, or a
// decoded change to it is silently dropped.
void TakeChip(tagRADAR_CHIP_CONFIG_INFO& out, const tagRADAR_CHIP_CONFIG_INFO& before,
              const tagRADAR_CHIP_CONFIG_INFO& after) {
  VRX_TAKE(ChipType), VRX_TAKE(PackageType), VRX_TAKE(ChipCount), VRX_TAKE(ChipAddrSupport), VRX_TAKE(ChipAddr);
  VRX_TAKE(SourceType), VRX_TAKE(DriverType), VRX_TAKE(WaveType), VRX_TAKE(DataType), VRX_TAKE(DspOutputType);
  VRX_TAKE(ConfigInterface), VRX_TAKE(BistData), VRX_TAKE(TxChannelBit), VRX_TAKE(RxChannelBit);
  VRX_TAKE(TxPOutdBm), VRX_TAKE(RxGaindB), VRX_TAKE(DMAThreshold), VRX_TAKE(SPISlaveMode), VRX_TAKE(SPIClockMHz);
  VRX_TAKE(SPIChannels), VRX_TAKE(LVDSClockMHz), VRX_TAKE(LVDSChannels), VRX_TAKE(UARTBaudrate);
  VRX_TAKE(IIREnable), VRX_TAKE(IIRCoef), VRX_TAKE(HPFType), VRX_TAKE(AdcOvfDetectEnable);
  VRX_TAKE(AdcOvfDetectThreshold), VRX_TAKE(CFarCoef1Index), VRX_TAKE(CFarCoef2Index), VRX_TAKE(CFarCoef1Value);
  VRX_TAKE(CFarCoef2Value), VRX_TAKE(CFarCoef3Value), VRX_TAKE(FrameHeaderAutoReset), VRX_TAKE(ChirpHeaderAutoReset);
  VRX_TAKE(NewDataFormat), VRX_TAKE(RegisterAutoBootup), VRX_TAKE(LowPowerLevel), VRX_TAKE(EnableHWAdcReset);
  VRX_TAKE(MCUDSRate), VRX_TAKE(MCUDataWrapper), VRX_TAKE(RegisterBitType), VRX_TAKE(FpgaRegisterBitType);
  VRX_TAKE(StartDelayTimeMS), VRX_TAKE(_2DFFTPeakDetectGateMin), VRX_TAKE(_2DFFTPeakDetectGateMax);
  VRX_TAKE(_2DFFTPeakDetectVelocityMin), VRX_TAKE(_2DFFTPeakDetectVelocityMax), VRX_TAKE(_2DFFTPeakActiveFrameCount);
  VRX_TAKE(_2DFFTPeakInactiveFrameCount), VRX_TAKE(_2DFFTPeakThreshold);
}

// The same holds for the wave record: an unlisted field would keep its old value.
void TakeWave(tagRADAR_WAVE_INFO& out, const tagRADAR_WAVE_INFO& before, const tagRADAR_WAVE_INFO& after) {
  VRX_TAKE(IdleFreq), VRX_TAKE(TopFreq), VRX_TAKE(TxAntiPhase), VRX_TAKE(TxPOutdBm), VRX_TAKE(ChirpStartTimeUS);
  VRX_TAKE(ChirpUpTimeUS), VRX_TAKE(ChirpDownTimeUS), VRX_TAKE(ChirpStopTimeUS), VRX_TAKE(FramePreTimeUS);
  VRX_TAKE(FrameNOPTimeUS), VRX_TAKE(Frame2PDTimeUS), VRX_TAKE(FrameTimeUS), VRX_TAKE(ChirpsPerFrame);
  VRX_TAKE(SamplesPerChirp), VRX_TAKE(RawSampleOffset), VRX_TAKE(RawSampleRate), VRX_TAKE(RawSampleSize);
  VRX_TAKE(_1DFFTScaleEnable), VRX_TAKE(_1DFFTWindowType), VRX_TAKE(_1DFFTOutputCutbitCount);
  VRX_TAKE(_1DFFTInputMagnification), VRX_TAKE(_1DFFTCalcSize), VRX_TAKE(_1DFFTWinCoefEnable);
  VRX_TAKE(_1DFFTWinCoefStart), VRX_TAKE(_1DFFTWinCoefSize), VRX_TAKE(_1DFFTOutputStartCol);
  VRX_TAKE(_1DFFTOutputCols), VRX_TAKE(_1DFFTOutputStartRow), VRX_TAKE(_1DFFTOutputRows), VRX_TAKE(_2DFFTScaleEnable);
  VRX_TAKE(_2DFFTWindowType), VRX_TAKE(_2DFFTCalcSize), VRX_TAKE(_2DFFTOutputStartCol), VRX_TAKE(_2DFFTOutputCols);
  VRX_TAKE(_2DFFTOutputStartRow), VRX_TAKE(_2DFFTOutputRows), VRX_TAKE(ChirpUpDownStepWidth);
}

#undef VRX_TAKE

}  // namespace

void TakeChangedChipAndWaveFields(tagRADARPARAMETER* out, const tagRADARPARAMETER& before,
                                  const tagRADARPARAMETER& after) {
  TakeChip(out->CHIPCONFIGINFO, before.CHIPCONFIGINFO, after.CHIPCONFIGINFO);
  const tagRADAR_MULTI_WAVE_INFO& b = before.MULTI_WAVE_INFO;
  const tagRADAR_MULTI_WAVE_INFO& a = after.MULTI_WAVE_INFO;
  tagRADAR_MULTI_WAVE_INFO& o = out->MULTI_WAVE_INFO;
  Take(o.WaveCount, b.WaveCount, a.WaveCount);
  Take(o.WaveCombineMode, b.WaveCombineMode, a.WaveCombineMode);
  Take(o.TxWaveSelect, b.TxWaveSelect, a.TxWaveSelect);
  // Goes over every wave record, not just the first WaveCount, so records outside the count are
  // merged as well.
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) TakeWave(o.WaveInfo[w], b.WaveInfo[w], a.WaveInfo[w]);
}
