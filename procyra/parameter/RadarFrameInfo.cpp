// Frame sizes, times and resolutions derived from a parameter record.
#include "procyra/parameter/RadarChipMath.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Brings an index into the record's slots instead of rejecting it: with four slots, 7 becomes 3
// and -7 becomes 0.
int ClampChip(int chip) { return std::clamp(chip, 0, RADAR_MAX_CHIP_COUNT - 1); }
int ClampWave(int wave) { return std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1); }

// Truncation toward zero; values beyond the 64-bit range saturate and NaN
// gives 0, so no conversion is undefined.
int64_t Trunc(double v) {
  if (std::isnan(v)) return 0;
  // 9.2e18 lies just under 2^63 (about 9.223e18), so a value that passes both checks fits the
  // cast.
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// Saturates instead of wrapping, so a 64-bit size too large for int comes out as the largest int.
int ToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Counts the enabled channels that the chip has: 0x31 with four channels is masked to 0x1 and
// gives 1. The full mask is written out because shifting a 32-bit value by 32 is undefined.
int CountBits(int32_t bits, int channels) {
  uint32_t mask = channels >= 32 ? 0xFFFFFFFFu : ((1u << channels) - 1u);
  return std::popcount(static_cast<uint32_t>(bits) & mask);
}

bool IsRawData(int dataType) { return dataType == RADAR_DATA_IO_RAW || dataType == RADAR_DATA_DS_RAW; }

double ChirpPeriodUS(const tagRADAR_WAVE_INFO& w) {
  return (w.ChirpUpTimeUS + w.ChirpStartTimeUS) + (w.ChirpStopTimeUS + w.ChirpDownTimeUS);
}

// A ramp is represented by its middle frequency, so 23.5 to 27.5 GHz gives 25.5 GHz. For a CW wave
// TopFreq is ignored.
double CarrierHz(const tagRADARPARAMETER* p, const tagRADAR_WAVE_INFO& w) {
  return p->CHIPCONFIGINFO.WaveType != RADAR_WAVE_CW ? (w.IdleFreq + w.TopFreq) * 0.5 : w.IdleFreq;
}

// The sampled window of the up-ramp in chip ticks.
struct SampleWindow {
  // Length of the whole ramp; dividing first and last by it gives fractions of the frequency
  // sweep.
  double upTicks;
  // Counted from the start of the ramp and kept within 0..upTicks, as is last.
  double first;
  double last;
};

// The sample offset counts from the start of the chirp, so the start time is subtracted to get a
// position on the ramp. At 2.5 MHz, 420 us of ramp are 1050 ticks and 20 us of start time are 50;
// offset 60 then begins at 10, and 256 samples of 4 ticks end at 1034.
SampleWindow SampleWindowOf(const tagRADARPARAMETER* p, const tagRADAR_WAVE_INFO& w) {
  const int chipType = p->CHIPCONFIGINFO.ChipType;
  const double clk = RadarParameter_GetChipClockMHz(chipType);
  SampleWindow s;
  s.upTicks = static_cast<double>(Trunc(clk * w.ChirpUpTimeUS));
  double startTicks = static_cast<double>(Trunc(clk * w.ChirpStartTimeUS));
  double rate = w.RawSampleRate;
  s.first = w.RawSampleOffset - startTicks;
  s.last = s.first + rate * w.RawSampleSize;
  // An enabled coefficient window narrows the range to its own samples. first must move before
  // last is computed, because last is measured from the new start.
  if (RadarChip_IsGarnetEDesign(chipType) && w._1DFFTWinCoefEnable) {
    s.first = s.first + rate * w._1DFFTWinCoefStart;
    s.last = s.first + rate * w._1DFFTWinCoefSize;
  }
  for (double* v : {&s.first, &s.last}) {
    if (*v < 0) *v = 0;
    if (*v > s.upTicks) *v = s.upTicks;
  }
  return s;
}

}  // namespace

double RadarParameter_GetChipClockMHz(int chipType) { return RadarChipTraits(chipType).timingClockMHz; }

// The stored count may lie outside the array, so loops over the waves take their bound from here;
// a negative count means no waves.
int RadarParameter_GetUsedWaveCount(const tagRADARPARAMETER* p) {
  return std::clamp(p->MULTI_WAVE_INFO.WaveCount, 0, RADAR_MAX_WAVE_COUNT);
}
int RadarParameter_GetUsedChipCount(const tagRADARPARAMETER* p) {
  return std::clamp(p->CHIPCONFIGINFO.ChipCount, 0, RADAR_MAX_CHIP_COUNT);
}
int RadarParameter_GetUsedTourmalineCount(const tagRADARPARAMETER* p) {
  return std::clamp(p->TOURMALINE_CONFIG_INFO.TourmalineCount, 0, RADAR_MAX_TOURMALINE_COUNT);
}

// Counts the channels present, enabled or not. With Tourmaline in use its channels replace those
// of the chips, so the chip count no longer matters.
int RadarParameter_GetMaxTxChannelCount(const tagRADARPARAMETER* p) {
  if (p->TOURMALINE_CONFIG_INFO.UseTourmaline) return RadarParameter_GetUsedTourmalineCount(p) * TOURMALINE_CHANNEL_COUNT;
  return RadarParameter_GetUsedChipCount(p) * RadarParameter_GetChipTypeTxChannels(p->CHIPCONFIGINFO.ChipType);
}

int RadarParameter_GetChipRxChannelNum(const tagRADARPARAMETER* p) {
  return RadarParameter_GetChipTypeRxChannels(p->CHIPCONFIGINFO.ChipType);
}

int RadarParameter_GetMaxRxChannelCount(const tagRADARPARAMETER* p) {
  return RadarParameter_GetUsedChipCount(p) * RadarParameter_GetChipRxChannelNum(p);
}

// Counts the enabled transmitters from the bit masks of the chips in use. With Tourmaline the
// masks are not consulted and the result equals the maximum count.
int RadarParameter_GetTxChannelCount(const tagRADARPARAMETER* p) {
  if (p->TOURMALINE_CONFIG_INFO.UseTourmaline) return RadarParameter_GetUsedTourmalineCount(p) * TOURMALINE_CHANNEL_COUNT;
  const int perChip = RadarParameter_GetChipTypeTxChannels(p->CHIPCONFIGINFO.ChipType);
  int count = 0;
  for (int c = 0; c < RadarParameter_GetUsedChipCount(p); ++c) count += CountBits(p->CHIPCONFIGINFO.TxChannelBit[c], perChip);
  return count;
}

int RadarParameter_GetChipRxChannelCount(const tagRADARPARAMETER* p, int chip) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  chip = ClampChip(chip);
  // In these setups the channel mask is ignored, so even a mask of 0 counts two channels.
  if (RadarParameter_IsGarnetChip(c.ChipType) && (c.SourceType == RADAR_SOURCE_TALON2 || c.SPIChannels[chip] == 1))
    return 2;
  return CountBits(c.RxChannelBit[chip], RadarParameter_GetChipRxChannelNum(p));
}

int RadarParameter_GetRxChannelCount(const tagRADARPARAMETER* p) {
  int count = 0;
  for (int c = 0; c < RadarParameter_GetUsedChipCount(p); ++c) count += RadarParameter_GetChipRxChannelCount(p, c);
  return count;
}

// The strict comparison keeps the lowest index on a tie: 64, 80, 80 gives 1. With a count of 1, 0
// or less the loop does not run and wave 0 is the answer. out may be null.
int tagRADAR_MULTI_WAVE_INFO::GetMaxSamplesWaveInfo(tagRADAR_WAVE_INFO* out) const {
  int best = 0;
  int waves = std::min(WaveCount, RADAR_MAX_WAVE_COUNT);
  for (int w = 1; w < waves; ++w)
    if (WaveInfo[w].SamplesPerChirp > WaveInfo[best].SamplesPerChirp) best = w;
  if (out) *out = WaveInfo[best];
  return best;
}

// A non-negative index selects one wave, limited to the last slot; a negative one asks for the
// band covered by all waves in use together.
double RadarParameter_GetSampleBandwidth(const tagRADARPARAMETER* p, int wave) {
  const tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  if (wave >= 0) {
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[ClampWave(wave)];
    SampleWindow s = SampleWindowOf(p, w);
    double span = w.TopFreq - w.IdleFreq;
    // Both window edges are turned into frequency offsets within the sweep. Edges 10 and 1034 of
    // 1050 ticks over 4 GHz give about 3.90 GHz; fabs keeps a falling sweep positive.
    return std::fabs(s.last / s.upTicks * span - s.first / s.upTicks * span);
  }
  double lo = 0, hi = 0;
  // Wave 0 is evaluated even when no wave is in use, so lo and hi receive real edges.
  int waves = std::max(RadarParameter_GetUsedWaveCount(p), 1);
  for (int i = 0; i < waves; ++i) {
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[i];
    SampleWindow s = SampleWindowOf(p, w);
    double span = w.TopFreq - w.IdleFreq;
    double wlo = w.IdleFreq + s.first / s.upTicks * span;
    double whi = w.IdleFreq + s.last / s.upTicks * span;
    // The first wave seeds both edges; starting the comparison from 0 would pull lo down to 0 Hz.
    if (i == 0) {
      lo = wlo;
      hi = whi;
    } else if (wlo < whi) {
      // Rising sweeps widen the band outward. Waves of 23.5 to 27.5 and 24.0 to 28.5 GHz take lo
      // from the first and hi from the second, about 4.89 GHz in all.
      hi = std::max(hi, whi);
      lo = std::min(lo, wlo);
    } else {
      // In a falling sweep lo holds the upper frequency and hi the lower one, so min and max
      // change places.
      hi = std::min(hi, whi);
      lo = std::max(lo, wlo);
    }
  }
  return std::fabs(hi - lo);
}

double RadarParameter_GetRangeResolution(const tagRADARPARAMETER* p, int wave) {
  // Clamping comes first so that a negative index means wave 0 here and does not request the
  // combined bandwidth.
  int w = ClampWave(wave);
  const tagRADAR_WAVE_INFO& wi = p->MULTI_WAVE_INFO.WaveInfo[w];
  double bandwidth = std::max(RadarParameter_GetSampleBandwidth(p, w), 1.0);
  SampleWindow s = SampleWindowOf(p, wi);
  double bins = static_cast<double>(int64_t{wi._1DFFTCalcSize} * wi.RawSampleRate);
  // 1.5e8 is half the speed of light, so the quotient is the resolution of the sampled band in
  // metres. The tick ratio rescales it to one FFT bin: with 1024 ticks sampled and 256 x 4 in the
  // FFT it is 1, leaving about 0.0385 m.
  return (s.last - s.first) * (1.5e8 / bandwidth) / bins;
}

double RadarParameter_GetVelocityResolution(const tagRADARPARAMETER* p, int wave) {
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)];
  // The interval between the chirps of one velocity sample series grows with the transmitters
  // taking turns and with the down-sampling rate. At least one transmitter is assumed, which keeps
  // the divisor from becoming 0 when none is enabled.
  double n = static_cast<double>(std::max(RadarParameter_GetTxChannelCount(p), 1)) * p->CHIPCONFIGINFO.MCUDSRate;
  return 3e8 / (ChirpPeriodUS(w) * 1e-6 * n * (2.0 * w._2DFFTCalcSize) * CarrierHz(p, w));
}

// Gives the samples and bytes one receive channel delivers per output unit, which is a chirp for
// most data types but a whole map for 2D FFT data. A null record leaves both outputs untouched,
// and either output pointer may be null.
void VRX_Interface_RadarParameter_GetRxChannelChirpInfo(const tagRADARPARAMETER* p, int wave, int* samplesPerChirp,
                                                        int* bytesPerChirp) {
  if (!p) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)];
  const double clk = RadarParameter_GetChipClockMHz(c.ChipType);
  // This default stands for the cases below that set only the byte count, such as peak data.
  int64_t samples = w._1DFFTOutputCols;
  int64_t bytes = 0;

  // Raw and range-FFT output: four bytes per ADC tick of the whole chirp
  // on the ADC interface, else per sample plus an 8-byte header.
  auto ruleR = [&](int64_t s) -> int64_t {
    // The ticks are truncated before the multiplication: 2.5 x 997 = 2492.5 becomes 2492, then
    // 9968 bytes.
    if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) return Trunc(clk * ChirpPeriodUS(w)) * 4;
    // Raw samples take two bytes on these chips, so 256 samples need 520 bytes instead of 1032.
    if (RadarChip_IsSecondGeneration(c.ChipType) && IsRawData(c.DataType)) return s * 2 + 8;
    return s * 4 + 8;
  };

  switch (c.DataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
      samples = w.RawSampleSize;
      bytes = ruleR(samples);
      break;
    case RADAR_DATA_1DFFT:
      samples = w._1DFFTOutputCols;
      bytes = ruleR(samples);
      break;
    case RADAR_DATA_2DFFT:
      if (c.ChipType == RADAR_CHIP_GARNET_D) {
        bytes = 4104;
      } else {
        samples = w._2DFFTOutputCols;
        // This is the full map, so callers must not multiply it by the rows again: 16 x 32 x 4 + 8
        // = 2056.
        bytes = int64_t{w._2DFFTOutputRows} * w._2DFFTOutputCols * 4 + 8;
      }
      break;
    case RADAR_DATA_2DFFT_PEAK: bytes = c.NewDataFormat ? 40 : 116; break;
    case RADAR_DATA_HAS_RAW:
      samples = w.RawSampleSize;
      bytes = (int64_t{w.RawSampleSize} + 2) * 6;
      break;
    case RADAR_DATA_HAS_RDM:
      if (c.ChipType == RADAR_CHIP_ONYX_IV) {
        samples = w._2DFFTOutputCols;
        bytes = (int64_t{w._2DFFTOutputRows} * w._2DFFTOutputCols + 1) * 16;
      }
      break;
    case RADAR_DATA_HAS_FFT: bytes = (int64_t{w._1DFFTOutputCols} + 1) * 16; break;
    // Returning the stored sample count lets UpdateSampleSpeedInfo write it back unchanged for an
    // unknown data type.
    default: samples = w.SamplesPerChirp; break;
  }
  if (samplesPerChirp) *samplesPerChirp = ToInt(samples);
  if (bytesPerChirp) *bytesPerChirp = ToInt(bytes);
}

// Scales the per-channel size to one frame of one chip, adding the optional wrapper to each unit
// and dividing by the down-sampling rate where it applies. A null record gives 0.
int VRX_Interface_RadarParameter_GetDspOutputBytesPerFrame(const tagRADARPARAMETER* p, int chip, int wave) {
  if (!p) return 0;
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)];
  const double clk = RadarParameter_GetChipClockMHz(c.ChipType);
  const int64_t dsRate = std::max(c.MCUDSRate, 1);  // at least 1 in a normalised record
  const int64_t wrap = c.MCUDataWrapper ? 12 : 0;

  int64_t rows;
  switch (c.DataType) {
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_FFT: rows = w._1DFFTOutputRows; break;
    case RADAR_DATA_2DFFT:
    case RADAR_DATA_2DFFT_PEAK:
    case RADAR_DATA_HAS_RDM: rows = w._2DFFTCalcSize; break;
    default: rows = w.ChirpsPerFrame; break;
  }
  int samples = 0, bytesPerChirp = 0;
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p, wave, &samples, &bytesPerChirp);
  const int64_t bytes = bytesPerChirp;
  int64_t rx = RadarParameter_GetChipRxChannelCount(p, chip);
  // Garnet peak data is counted once per chip, not once per receive channel.
  if (RadarParameter_IsGarnetChip(c.ChipType) && c.DataType == RADAR_DATA_2DFFT_PEAK) rx = 1;

  int64_t result;
  switch (c.DataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
      // On the ADC interface the size follows from time, not from the chirp size. With low power
      // on, the idle time less two Frame2PDTimeUS is left out: 32000 - (76 - 44) = 31968 us, times
      // 2.5 ticks and 8 bytes, is 639360.
      if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
        double r = c.LowPowerLevel != 0 ? w.FrameNOPTimeUS - 2 * w.Frame2PDTimeUS : 0.0;
        double awake = w.FrameTimeUS - r;
        if (c.ChipType == RADAR_CHIP_ONYX_IV)
          result = Trunc(2.0 * rx / w.FrameTimeUS * w.RawSampleSize * (w.FrameTimeUS * rows));
        else if (RadarChip_IsSecondGeneration(c.ChipType))
          result = Trunc(clk / w.RawSampleRate * (2.0 * rx) * awake);
        else if (RadarChip_IsGarnetEDesign(c.ChipType))
          result = Trunc(clk / w.RawSampleRate * (4.0 * rx) * awake);
        else
          result = Trunc(clk * (4.0 * rx) * awake);
        break;
      }
      [[fallthrough]];
    // Division comes last, so only the final total is truncated: (264 + 12) x 2 x 32 / 4 = 4416.
    case RADAR_DATA_1DFFT: result = (bytes + wrap) * rx * rows / dsRate; break;
    case RADAR_DATA_2DFFT:
      // The chirp information already covers all rows here, so rows is not a factor.
      result = (bytes + wrap) * rx;
      if (RadarChip_IsSecondGeneration(c.ChipType)) result *= std::max(RadarParameter_GetTxChannelCount(p), 1);
      result /= dsRate;
      break;
    case RADAR_DATA_2DFFT_PEAK: result = (bytes + wrap) * rx; break;
    case RADAR_DATA_HAS_RAW:
    case RADAR_DATA_HAS_FFT:
      result = (bytes + wrap) * rows;
      // Quartz A counts this data per receive channel; for the other chips one stream is counted.
      if (c.ChipType == RADAR_CHIP_QUARTZ_A) result *= rx;
      result /= dsRate;
      break;
    case RADAR_DATA_HAS_RDM: result = (bytes + wrap) / dsRate; break;
    default: result = Trunc(clk * w.FrameTimeUS) * rx * 4; break;
  }
  return ToInt(result);
}

// Refreshes the derived fields of the waves in use. The size and link calculations read the stored
// FrameTimeUS, so this has to run after a change to the chirp or frame timing.
void VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(tagRADARPARAMETER* p) {
  if (!p) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  for (int i = 0; i < RadarParameter_GetUsedWaveCount(p); ++i) {
    tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[i];
    w.FrameTimeUS = ChirpPeriodUS(w) * w.ChirpsPerFrame + w.FrameNOPTimeUS + w.FramePreTimeUS;
    switch (c.DriverType) {
      case RADAR_DRIVER_TRANSFER:
      case RADAR_DRIVER_FACTORY: {
        int samples = w.SamplesPerChirp, bytes = 0;
        VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p, i, &samples, &bytes);
        w.SamplesPerChirp = samples;
        break;
      }
      case RADAR_DRIVER_ALGORITHM_ZTG: w.SamplesPerChirp = p->OBJECTDETECT.ZTG_UsbOutputMode ? 4206 : 20; break;
      case RADAR_DRIVER_ALGORITHM_VS:
      case RADAR_DRIVER_ALGORITHM_GR: w.SamplesPerChirp = 12; break;
      case RADAR_DRIVER_ALGORITHM_ABD: w.SamplesPerChirp = 304; break;
      case RADAR_DRIVER_DEBUG:
        w.SamplesPerChirp = 1024;
        // Replaces the time computed above, so chirp timing has no influence for this driver.
        w.FrameTimeUS = 32000.0;
        break;
      default: break;
    }
  }
}

// Gives the link load in bits per second and the sending time in microseconds, and returns the
// chip's receive channel count. A null record writes zeros and returns 0.
int VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(const tagRADARPARAMETER* p, int chip, int wave,
                                                          double* bitRate, double* transferTimeUS) {
  double rate = 0, time = 0;
  if (!p) {
    if (bitRate) *bitRate = 0;
    if (transferTimeUS) *transferTimeUS = 0;
    return 0;
  }
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  chip = ClampChip(chip);
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)];
  const double frameT = w.FrameTimeUS * 1e-6;
  const double chirpT = ChirpPeriodUS(w) * 1e-6;
  int samples = 0, bytes = 0;
  VRX_Interface_RadarParameter_GetRxChannelChirpInfo(p, wave, &samples, &bytes);
  const double bits = bytes * 8.0;

  double laneRate;
  switch (c.DspOutputType) {
    // Lane rates are in Mbit/s, which equals bits per microsecond, so bits / laneRate is already
    // in microseconds.
    case RADAR_DSP_OUTPUT_DSP_UART: laneRate = c.UARTBaudrate[chip] * 1e-6; break;
    case RADAR_DSP_OUTPUT_ADC_LVDS: laneRate = c.LVDSClockMHz[chip]; break;
    default: laneRate = c.SPIClockMHz[chip]; break;
  }
  const double dsRate = c.MCUDSRate;

  switch (c.DataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_RAW:
    case RADAR_DATA_HAS_FFT:
      // This data does not travel over a serial link, so rate and time stay 0 while the channel
      // count is still returned.
      if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) break;
      // With a single chirp the data repeats once per frame, so the frame time replaces the chirp
      // period.
      rate = bits / (w.ChirpsPerFrame == 1 ? frameT : chirpT);
      time = bits / laneRate;
      if (RadarChip_IsFirstGenerationSoc(c.ChipType)) {
        rate /= dsRate;
        time /= dsRate;
      }
      break;
    case RADAR_DATA_2DFFT:
    case RADAR_DATA_2DFFT_PEAK:
      rate = bits / frameT;
      time = bits / laneRate;
      break;
    case RADAR_DATA_HAS_RDM:
      rate = bits / frameT / dsRate;
      time = bits / laneRate / dsRate;
      break;
    default: break;
  }

  const int rx = RadarParameter_GetChipRxChannelCount(p, chip);
  int lanes = 1;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI) lanes = c.SPIChannels[chip];
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) lanes = c.LVDSChannels[chip];
  lanes = std::max(lanes, 1);  // a link has at least one lane
  // Channels beyond the lane count must share: four on two lanes double both values. Spare lanes
  // bring no gain.
  if (rx > lanes) {
    double share = static_cast<double>(rx) / lanes;
    rate *= share;
    time *= share;
  }
  if (bitRate) *bitRate = rate;
  if (transferTimeUS) *transferTimeUS = time;
  return rx;
}

// Averages the frame size over the waves in use. Transfer and factory output depend on the given
// chip; the other drivers use a fixed size times the chip count and ignore the index. Without a
// record or a wave the result is 0.
int VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(const tagRADARPARAMETER* p, int chip) {
  if (!p) return 0;
  const int waves = RadarParameter_GetUsedWaveCount(p);
  if (waves < 1) return 0;
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const int64_t chips = c.ChipCount;
  int64_t sum = 0;
  for (int w = 0; w < waves; ++w) {
    switch (c.DriverType) {
      case RADAR_DRIVER_TRANSFER:
      case RADAR_DRIVER_FACTORY: sum += VRX_Interface_RadarParameter_GetDspOutputBytesPerFrame(p, chip, w); break;
      case RADAR_DRIVER_ALGORITHM_ZTG: sum += (p->OBJECTDETECT.ZTG_UsbOutputMode ? 4206 : 20) * chips; break;
      case RADAR_DRIVER_ALGORITHM_VS:
      case RADAR_DRIVER_ALGORITHM_GR: sum += 12 * chips; break;
      case RADAR_DRIVER_ALGORITHM_ABD: sum += 304 * chips; break;
      case RADAR_DRIVER_DEBUG: sum += 1024 * chips; break;
      default: break;
    }
  }
  return ToInt(sum / waves);
}

// Splits the idle time of a frame into awake and suspended parts and returns the power level that
// can be used. Levels other than 3 and 4 come back unchanged, with no suspension. A null record
// returns 0 and leaves the outputs unwritten.
int VRX_Interface_RadarParameter_CalcFrameSuspendTime(const tagRADARPARAMETER* p, int chip, int wave, double* awakeUS,
                                                      double* suspendUS) {
  if (!p) return 0;
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)];
  const int level = p->CHIPCONFIGINFO.LowPowerLevel;
  double awake = w.FrameNOPTimeUS, suspend = 0;
  int result = level;
  if (level == 3 || level == 4) {
    double transfer = 0, rate = 0;
    VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p, chip, wave, &rate, &transfer);
    double t = transfer + 2000.0;
    // An exact fit also stays awake, since nothing would be left to suspend. With 126.72 us of
    // transfer, 5000 us of idle time splits into 2126.72 and 2873.28.
    if (t >= w.FrameNOPTimeUS) {
      result = 2;  // awake all of the NOP time
    } else {
      awake = t;
      suspend = w.FrameNOPTimeUS - t;
    }
  }
  if (awakeUS) *awakeUS = awake;
  if (suspendUS) *suspendUS = suspend;
  return result;
}

double VRX_Interface_RadarParameter_GetFFTProcessMaxTimeUS(const tagRADARPARAMETER* p, int chip, int wave) {
  if (!p) return 0.0;
  const eRADAR_CHIP_TYPE chipType = static_cast<eRADAR_CHIP_TYPE>(p->CHIPCONFIGINFO.ChipType);
  const int size = p->MULTI_WAVE_INFO.WaveInfo[ClampWave(wave)]._1DFFTCalcSize;
  double rate = 0, transfer = 0;
  VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p, chip, wave, &rate, &transfer);
  // The slowest of link transfer, FFT calculation and FFT DMA sets the time, so the three are
  // compared and not added.
  return std::max({transfer, GetDSPFFTCalcTime(chipType, size), GetDSPFFTDMATime(chipType, size)});
}
