/*
 * Turns one radar parameter record into register writes for the Garnet D and Garnet E/EH chips. A
 * generator's constructor copies the record and clamps the copy, and GenerateChip then appends the
 * writes for one chip to a stop, a config and a start list. Both families share the chirp timing
 * worked out by GarnetRegGen_PrepareChirp and the small encoders for gain, UART, FFT size and
 * power mode, while the SPI divider, gain block and data path differ. The encoders lean on the
 * clamps: packed fields rely on bounded values, and the E data path divides by the sample rate.
 * The chips of one record are generated from the same clamped copy.
 */
#include "procyra/registers/GarnetRegisterGenerator.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/RegisterGenerate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWordScale = 16777216.0;  // 24 fraction bits of a frequency word
constexpr int64_t kSegmentTickMax = 0x0FFFFFFF;  // 12 high bits + 16 low bits
constexpr int64_t kWordMax = 0xFFFFFFFFll;
constexpr int64_t kInt32Min = INT32_MIN;

// Going through uint64_t keeps the shift well defined for negative values, which come out as two's
// complement halves: a down step of -2 gives Hi 0xFFFF and Lo 0xFFFE.
inline uint32_t Hi(int64_t v) { return static_cast<uint32_t>((static_cast<uint64_t>(v) >> 16) & 0xFFFF); }
inline uint32_t Lo(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFF); }

int Bit(int value, int bit) { return (value >> bit) & 1; }

// Clamps what every Garnet chip shares: the chip count to the four chip
// slots (at least one), one TX and two RX channels per chip, and the wave
// fields both families bound the same way. Wave 0 is what the registers
// are made from, so it is clamped even when WaveCount says 0.
void ClampCommon(tagRADARPARAMETER* p) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  for (int chip = 0; chip < c.ChipCount; ++chip) {
    c.TxChannelBit[chip] &= 1;
    c.RxChannelBit[chip] &= 3;
  }
}

int ClampedWaveCount(const tagRADARPARAMETER& p) {
  return std::clamp(p.MULTI_WAVE_INFO.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
}

// CW has no sweep, so its top frequency is set to the idle one. A triangle gets equal ramps, so
// the averaging in GarnetRegGen_PrepareChirp then leaves the up time as it is.
void ClampWaveShape(const tagRADARPARAMETER& p, tagRADAR_WAVE_INFO* w) {
  if (p.CHIPCONFIGINFO.WaveType == RADAR_WAVE_CW) w->TopFreq = w->IdleFreq;
  if (p.CHIPCONFIGINFO.WaveType == RADAR_WAVE_TRI_CW) w->ChirpDownTimeUS = w->ChirpUpTimeUS;
}

// Microseconds times MHz gives clock ticks, so 10 us at 50 MHz is 500. The upper bound is what the
// 28 bits of a segment's register pair hold.
int64_t Ticks(double us, double clockMHz) { return RegGen_Round(us * clockMHz, 0, kSegmentTickMax); }

// The chirp slots one chip transmits in. Two chips alternate when both
// transmit; with three or more chips every chip with TX gets chirps k and
// k + 4 of eight (a fourth slot stays silent with three chips).
uint8_t TxPattern(const tagRADARPARAMETER& p, int chip, bool garnetE) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p.CHIPCONFIGINFO;
  const bool tx = Bit(c.TxChannelBit[chip], 0) != 0;
  switch (c.ChipCount) {
    case 1: return 0xFF;
    case 2:
      if (RadarParameter_GetTxChannelCount(&p) == 2) return chip == 0 ? 0xAA : 0x55;
      if (garnetE) return tx ? 0xFF : 0x00;
      return chip == 0 ? 0xFF : 0x00;
    // 0x88 shifted by the chip index gives 0x88, 0x44, 0x22 and 0x11, which share no bit, so two
    // chips are not given the same slot.
    default: return tx ? static_cast<uint8_t>(0x88 >> chip) : 0x00;
  }
}

// Register 0x01 after the data-type rules applied to the base value.
uint32_t DataTypeRunBits(uint32_t base, int dataType) {
  // Raw types clear two bits, while the FFT types listed here swap bit 1 for a bit of their own.
  // From 0x8E22, raw gives 0x8222, 1DFFT gives 0x8E24 and 2DFFT gives 0x9E20. Callers pick the
  // base from the DSP output type first and pass it through here afterwards.
  switch (dataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW: return base & ~0x0C00u;
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_FFT: return (base & ~0x0002u) | 0x0004u;
    case RADAR_DATA_2DFFT: return (base & ~0x0002u) | 0x1000u;
    case RADAR_DATA_2DFFT_PEAK: return (base & ~0x0002u) | 0x0010u;
    default: return base;
  }
}

// Register 0x41: chip role in the high byte, power mode in the low byte.
uint32_t PowerModeWord(const tagRADAR_CHIP_CONFIG_INFO& c, int chip) {
  // Chip 0 has its own role byte and the other chips share one. With LowPowerLevel 0, a single
  // chip gets 0xC874 and the second of two chips gets 0xE854; at other levels the low byte is
  // 0x44.
  uint32_t high = chip == 0 ? 0xC800 : 0xE800;
  uint32_t low = 0x44;
  if (c.LowPowerLevel == 0) low = c.ChipCount == 1 ? 0x74 : 0x54;
  return high | low;
}

// The UART divisor of register 0x07 and its 1/1024 fraction in 0x08.
void AppendUartDivisor(const tagRADAR_CHIP_CONFIG_INFO& c, int chip, CPtrCtrl* list) {
  // A baud rate of 0 stands for 115200, which also keeps the division below from dividing by zero.
  // At 115200 the quotient is 434.0278, so 0x07 gets 434 and 0x08 gets the fraction 0.0278 * 1024,
  // cut to 28.
  int64_t baud = c.UARTBaudrate[chip] != 0 ? c.UARTBaudrate[chip] : 115200;
  int64_t whole = 50000000 / baud;
  double fraction = (50000000.0 / static_cast<double>(baud) - static_cast<double>(whole)) * 1024.0;
  RegGen_Add(list, 0x07, Lo(whole));
  RegGen_Add(list, 0x08, Lo(RegGen_Trunc(fraction, kInt32Min, kWordMax)));
}

// The sizes 8, 16 and 32 have codes of their own on Garnet E; on Garnet D they get the same word
// as an unlisted size. For peak data both callers keep the high byte and replace the low one.
uint32_t RawSizeCode(int size, bool garnetE) {
  switch (size) {
    case 8: return garnetE ? 0x050C : 0x000C;
    case 16: return garnetE ? 0x060C : 0x000C;
    case 32: return garnetE ? 0x070C : 0x000C;
    case 128: return 0x010C;
    case 256: return 0x020C;
    case 512: return 0x030C;
    case 1024: return 0x040C;
    default: return 0x000C;
  }
}

// Size and window use separate bits and can simply be joined: 256 points with Hanning is 0x6801 |
// 0x0200 = 0x6A01. An unlisted size keeps 0x6001 and an unlisted window keeps 0x0300.
uint32_t RangeFftCode(const tagRADAR_WAVE_INFO& w) {
  uint32_t size = 0x6001;
  if (w._1DFFTCalcSize == 128) size = 0x6401;
  if (w._1DFFTCalcSize == 256) size = 0x6801;
  uint32_t window = 0x0300;
  switch (w._1DFFTWindowType) {
    case RADAR_WINDOW_HAMMING: window = 0x0100; break;
    case RADAR_WINDOW_HANNING: window = 0x0200; break;
    case RADAR_WINDOW_BLACKMAN: window = 0x0000; break;
    default: break;
  }
  return size | window;
}

// A threshold as an 11-bit mantissa with its exponent in bits 11 and up.
uint32_t PeakThresholdWord(int32_t value) {
  int64_t v = value;
  int64_t e = 0;
  // Halves until 11 bits are enough, dropping the low bits. 5000 goes to 2500 and then 1250 with
  // exponent 2, so the word is (2 << 11) | 1250 = 0x14E2. The largest int32 needs 20 halvings,
  // which still fits the 16-bit word.
  while (v > 2047) {
    v >>= 1;
    ++e;
  }
  return Lo((e << 11) | (v & 0x7FF));
}

// The four IV offset words: fields (base high - o0, base low - o1), (high -
// o2, low - o3), then the same with the offsets added; each 5-bit field
// bounded to 0..31.
void IvcmWords(const int base[4][2], const int32_t* offsets, uint32_t out[4]) {
  // Rows 0 and 1 subtract and rows 2 and 3 add the same offsets. With base (4, 8), o2 = 5 and o3 =
  // 1, row 1 is (-1, 7), bounded to (0, 7) and packed as 0x0007; row 3 is (9, 9), packed as
  // 0x0129.
  static const int kSign[4] = {-1, -1, 1, 1};
  static const int kOffset[4][2] = {{0, 1}, {2, 3}, {0, 1}, {2, 3}};
  for (int r = 0; r < 4; ++r) {
    int64_t high = base[r][0] + kSign[r] * int64_t{offsets[kOffset[r][0]]};
    int64_t low = base[r][1] + kSign[r] * int64_t{offsets[kOffset[r][1]]};
    out[r] = static_cast<uint32_t>((std::clamp<int64_t>(high, 0, 31) << 5) | std::clamp<int64_t>(low, 0, 31));
  }
}

// The gain row is looked up by the output power of the chip's first TX entry. TxWord turns a null
// row into 0 words, so callers needn't test the result.
const tagTXGAINCONFIG* TxRow(const tagRADAR_CHIP_CONFIG_INFO& c, int chip) {
  eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetTxGainConfig(type, package, GetMatchTxGainConfigIndexByPOut(type, package, c.TxPOutdBm[chip][0]));
}
// One row serves the whole chip: the gain of the first RX entry decides, even when both receivers
// are on. A null row reads as 0 through RxWord.
const tagRXGAINCONFIG* RxRow(const tagRADAR_CHIP_CONFIG_INFO& c, int chip) {
  eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetRxGainConfig(type, package, GetMatchRxGainConfigIndexByGain(type, package, c.RxGaindB[chip][0]));
}
// n counts the register codes from 1, so n = 1 reads RegCode[0].
uint32_t TxWord(const tagTXGAINCONFIG* row, int n) { return row ? row->RegCode[n - 1] : 0; }
uint32_t RxWord(const tagRXGAINCONFIG* row, int n) { return row ? row->RegCode[n - 1] : 0; }

// Writes 0x42 to 0x5C in ascending order for both families. The chirp count and NOP words come in
// ready made because each family encodes them differently; the rest is taken straight from the
// timing.
void AppendChirpBlock(const tagGARNET_CHIRP_TIMING& t, uint32_t chirpCountWord, int64_t nopWord, CPtrCtrl* list) {
  RegGen_Add(list, 0x42, Hi(t.TotalTicks));
  RegGen_Add(list, 0x43, Lo(t.TotalTicks));
  RegGen_Add(list, 0x44, chirpCountWord);
  const int64_t seg[4] = {t.StartTicks, t.UpTicks, t.DownTicks, t.StopTicks};
  for (int s = 0; s < 4; ++s) {
    // The segment code takes the top four bits, above tick bits 27 to 16. Code 1 with 70000 ticks
    // (0x11170) gives 0x1001 here and 0x1170 in the next register.
    RegGen_Add(list, 0x45 + 2 * s, Lo((int64_t{t.SegmentCode[s]} << 12) | ((seg[s] >> 16) & 0x0FFF)));
    RegGen_Add(list, 0x46 + 2 * s, Lo(seg[s]));
  }
  RegGen_Add(list, 0x4D, 0x0000);
  RegGen_Add(list, 0x4E, 0x0001);
  RegGen_Add(list, 0x4F, Hi(t.PreTicks));
  RegGen_Add(list, 0x50, Lo(t.PreTicks));
  RegGen_Add(list, 0x51, Hi(nopWord));
  RegGen_Add(list, 0x52, Lo(nopWord));
  RegGen_Add(list, 0x53, Hi(t.IdleWord));
  RegGen_Add(list, 0x54, Lo(t.IdleWord));
  RegGen_Add(list, 0x55, Hi(t.UpStep));
  RegGen_Add(list, 0x56, Lo(t.UpStep));
  RegGen_Add(list, 0x57, Hi(t.DownStep));
  RegGen_Add(list, 0x58, Lo(t.DownStep));
  RegGen_Add(list, 0x59, 0x0000);
  RegGen_Add(list, 0x5A, 0x0000);
  RegGen_Add(list, 0x5B, Lo(t.PowerDownCount));
  RegGen_Add(list, 0x5C, Lo(t.PowerDownCount));
}

void WriteOut(const tagGARNET_CHIRP_TIMING& t, double* idleFreqHz, double* topFreqHz) {
  // Either output may be null when the caller has no use for that frequency.
  if (idleFreqHz) *idleFreqHz = t.IdleFreqHz;
  if (topFreqHz) *topFreqHz = t.TopFreqHz;
}

// ---- Garnet E sampling window ------------------------------------------

constexpr double kSampleUS = 0.4;   // one ADC sample
constexpr double kCountUS = 0.64;   // one count of the window counter
// An end point must lie less than this far into a segment to be counted from that segment's start:
// 163 / 0.64 is 254.7, which rounds up to 255, the most a one-byte count holds.
constexpr double kSegmentDepthUS = 163.0;

// Lead and end become the two bytes of register 0x5D, and segment is added to 0x30 in the low byte
// of 0x5E. The defaults are also the answer for a single chip with LowPowerLevel 0.
struct SamplingWindow {
  int lead = 1;
  int end = 1;
  int segment = 3;
};

int CountsUp(double us) { return static_cast<int>(RegGen_Ceil(us / kCountUS, 0, 1 << 20)); }
int CountsDown(double us) { return static_cast<int>(RegGen_Floor(us / kCountUS, 0, 1 << 20)); }

// Places the sampling window on the chirp: lead counts back from the end of the start segment, and
// end counts from the beginning of the segment in which sampling finishes. It needs the finished
// chirp timing, so GenerateChip calls it after GarnetRegGen_PrepareChirp.
SamplingWindow GarnetESamplingWindow(const tagRADARPARAMETER& p, const tagGARNET_CHIRP_TIMING& t, double clockMHz) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
  SamplingWindow win;
  if (c.LowPowerLevel == 0 && c.ChipCount == 1) return win;

  // Times are taken back from the rounded ticks, not from the record, so the window matches the
  // segments that are written to the registers.
  const double ts = static_cast<double>(t.StartTicks) / clockMHz;
  const double tu = static_cast<double>(t.UpTicks) / clockMHz;
  const double td = static_cast<double>(t.DownTicks) / clockMHz;
  const double tp = static_cast<double>(t.StopTicks) / clockMHz;

  const double offsetUS = w.RawSampleOffset * kSampleUS;
  // Counts from the first sample to the end of the start segment, plus five spare counts. With a
  // start of 10 us and an offset of 10 samples (4 us), 6 / 0.64 rounds up to 10 and lead is 15.
  int lead = offsetUS > ts ? 6 : CountsUp(ts - offsetUS) + 5;
  // The lead may not reach back before the chirp begins. With a 3 us start and a later first
  // sample, 6 counts would be 3.84 us, so it drops to 4.
  if (lead * kCountUS > ts) lead = CountsDown(ts);
  win.lead = std::clamp(lead, 1, 255);

  // The sample rate field acts as a factor on the sample count: offset 10, factor 1 and size 256
  // end at sample 266, which is 106.4 us.
  double endSamples = w.RawSampleOffset + static_cast<double>(w.RawSampleRate) * w.RawSampleSize;
  const bool fftData = c.DataType == RADAR_DATA_1DFFT || c.DataType == RADAR_DATA_2DFFT ||
                       c.DataType == RADAR_DATA_2DFFT_PEAK || c.DataType == RADAR_DATA_HAS_RDM ||
                       c.DataType == RADAR_DATA_HAS_FFT;
  // When a coefficient window is applied to FFT data, samples past the end of that window are not
  // needed, so sampling can finish there.
  if (w._1DFFTWinCoefEnable && fftData)
    endSamples = w.RawSampleOffset +
                 static_cast<double>(w.RawSampleRate) * (static_cast<double>(w._1DFFTWinCoefStart) + w._1DFFTWinCoefSize);
  const double m = endSamples * kSampleUS;

  double x = 0;
  double length = tp;
  // The start segment is chosen just when the end falls inside the lead, that is, after the window
  // has opened. An end before that point falls through to the next branch and is counted as 0 on
  // the up ramp.
  if (m < ts && m > ts - win.lead * kCountUS && m < kSegmentDepthUS) {
    win.segment = 0;
    x = m;
    length = ts;
  } else if (m < ts + tu && (m < ts || m - ts < kSegmentDepthUS)) {
    win.segment = 1;
    // With a 10 us start and a 200 us ramp, an end at 106.4 us lies 96.4 us into the ramp and
    // gives 151 counts. An end at 180 us would be 170 us in, past the depth limit, so it moves on
    // to segment 2 with x = 0.
    x = m < ts ? 0 : m - ts;
    length = tu;
  } else if (m < ts + tu + td && (m < ts + tu || m - (ts + tu) < kSegmentDepthUS)) {
    win.segment = 2;
    x = m < ts + tu ? 0 : m - (ts + tu);
    length = td;
  } else {
    win.segment = 3;
    const double stopBegin = ts + tu + td;
    if (m < stopBegin)
      x = 0;
    else if (m < stopBegin + tp)
      x = m - stopBegin;
    else
      x = tp;  // the window reaches the end of the chirp: count to the end
  }
  int end = CountsUp(x);
  // Rounding up may pass the end of the segment; rounding its length down keeps the count inside
  // it. The clamp that follows turns a count of 0 into 1.
  if (end * kCountUS > length) end = CountsDown(length);
  win.end = std::clamp(end, 1, 255);
  return win;
}

}  // namespace

// Works out the chirp timing and frequency words from wave 0; the chip index matters just for the
// transmit pattern. Durations are turned into ticks first, and the frequency steps are derived
// from those ticks, so they fit the ramp as it is written and not as it was asked for.
tagGARNET_CHIRP_TIMING GarnetRegGen_PrepareChirp(const tagRADARPARAMETER& p, int chip, double clockMHz, bool garnetE) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
  // The frequency that a word of 1.0 stands for, with 24 fraction bits below it. 24 GHz is 80
  // units on Garnet E (0x50000000) and 10 units otherwise (0x0A000000).
  const double unitHz = garnetE ? 300e6 : 2.4e9;
  tagGARNET_CHIRP_TIMING t;

  t.TxPattern = TxPattern(p, chip, garnetE);

  // The record is taken as it comes, not necessarily clamped by a generator, so a chip count of 0
  // must not reach the division.
  const int chips = std::max(c.ChipCount, 1);
  const double perChip = static_cast<double>(w.ChirpsPerFrame) / chips;
  // Makes the count a multiple of the chip count. 100 chirps on three chips are 33.3 each: ramps
  // round up to 34 and give 102, CW rounds to 33 and gives 99.
  t.ChirpCount = (c.WaveType == RADAR_WAVE_CW ? RegGen_Round(perChip, INT32_MIN, INT32_MAX)
                                               : RegGen_Ceil(perChip, INT32_MIN, INT32_MAX)) *
                 chips;

  static const int kCodes[3][4] = {{0, 0, 0, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}};
  const int shape = std::clamp(c.WaveType, 0, 2);
  std::copy(std::begin(kCodes[shape]), std::end(kCodes[shape]), t.SegmentCode);

  double upUS = w.ChirpUpTimeUS;
  double downUS = w.ChirpDownTimeUS;
  // A triangle uses the mean for both ramps, so 100 us up and 60 us down become 80 us each and the
  // total stays the same.
  if (c.WaveType == RADAR_WAVE_TRI_CW) upUS = downUS = (upUS + downUS) / 2.0;

  // Rounding up means the start frequency does not fall below the one asked for, as long as the
  // word fits its 32 bits.
  t.IdleWord = static_cast<uint32_t>(RegGen_Ceil(w.IdleFreq * kWordScale / unitHz, 0, kWordMax));
  t.StartTicks = Ticks(w.ChirpStartTimeUS, clockMHz);
  t.UpTicks = Ticks(upUS, clockMHz);
  t.DownTicks = Ticks(downUS, clockMHz);
  // The stop segment takes the rounding remainder of the whole chirp; it
  // is kept inside what its registers hold and the total follows it.
  const double totalUS = w.ChirpStartTimeUS + upUS + downUS + w.ChirpStopTimeUS;
  // Rounding the whole chirp once keeps the segment errors from adding up. Segments of 10.3, 20.3,
  // 5.3 and 4.3 ticks total 40.2, so the chirp is 40 ticks; the first three take 10, 20 and 5, and
  // the stop segment gets 5.
  const int64_t total = RegGen_Round(totalUS * clockMHz, 0, kWordMax);
  t.StopTicks = std::clamp<int64_t>(total - t.StartTicks - t.UpTicks - t.DownTicks, 0, kSegmentTickMax);
  t.TotalTicks = t.StartTicks + t.UpTicks + t.DownTicks + t.StopTicks;

  // Measured from the rounded idle word, so the rounding of the start frequency is not carried
  // into the ramp. For CW the span is 0 and so are both steps.
  const double span = c.WaveType == RADAR_WAVE_CW ? 0.0 : w.TopFreq * kWordScale / unitHz - t.IdleWord;
  // A ramp of one tick or none has no step to spread the span over.
  if (t.UpTicks > 1) t.UpStep = static_cast<int32_t>(RegGen_Trunc(span / (t.UpTicks - 1), INT32_MIN, INT32_MAX));
  // n ticks hold n - 1 steps. The down ramp covers the same span with a negative step, which Hi
  // and Lo later write as two's complement.
  if (t.DownTicks > 1)
    t.DownStep = static_cast<int32_t>(RegGen_Trunc(-span / (t.DownTicks - 1), INT32_MIN, INT32_MAX));

  t.IdleFreqHz = t.IdleWord * unitHz / kWordScale;
  if (c.WaveType == RADAR_WAVE_CW) {
    t.TopFreqHz = w.TopFreq;
  } else {
    // Reports the top that the cut-off step really reaches: a span of 1000 over 301 ticks has a
    // step of 3, so the ramp climbs 900 and not 1000.
    const double topWord = static_cast<double>(t.IdleWord) + static_cast<double>(t.UpStep) * std::max<int64_t>(t.UpTicks - 1, 0);
    t.TopFreqHz = topWord * unitHz / kWordScale;
  }

  t.PreTicks = RegGen_Trunc(w.FramePreTimeUS * clockMHz, kInt32Min, kWordMax);
  t.NopTicks = RegGen_Trunc(w.FrameNOPTimeUS * clockMHz, kInt32Min, kWordMax);
  // The power-down time is counted in units of 0.64 us and not in clock ticks: 64 us is 100.
  t.PowerDownCount = RegGen_Round(w.Frame2PDTimeUS / 0.64, kInt32Min, kWordMax);
  return t;
}

// ---- Garnet D -------------------------------------------------------------

CGarnetDRegisterGenerator::CGarnetDRegisterGenerator(const tagRADARPARAMETER* record) {
  // The clamps below change this copy, so the caller's record keeps the values it was given.
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  ClampCommon(&m_param);
  for (int i = 0; i < ClampedWaveCount(m_param); ++i) {
    tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[i];
    // An upper limit of ten bits leaves room for the rate code that shares register 0x02 and for
    // the 0xC000 that shares 0x0B.
    w.RawSampleOffset = std::min(w.RawSampleOffset, 1023);
    // This and the two column fields below are each written into a single byte, hence the limit of
    // 255. The sizes start at 1, while the start column may be 0.
    w._2DFFTCalcSize = std::clamp(w._2DFFTCalcSize, 1, 255);
    w._1DFFTOutputStartCol = std::clamp(w._1DFFTOutputStartCol, 0, 255);
    w._1DFFTOutputCols = std::clamp(w._1DFFTOutputCols, 1, 255);
    ClampWaveShape(m_param, &w);
  }
  m_clockMHz = RegGen_ChipClockMHz(m_param.CHIPCONFIGINFO.ChipType);
}

namespace {

// Register 0x06 of Garnet D. The branch is chosen on the quotient before it
// becomes an integer, so a clock of 0, a tiny one or NaN stays defined.
uint32_t GarnetDSpiDivider(double spiClockMHz, int spiChannels) {
  // 2.5 and 32.5 are where rounding would give 3 and 33, so g stays within 3 to 32 in the last
  // branch. At 10 MHz q is 5, so h = 4 and l = 3, and the word is 0x0134, or 0x2134 with one SPI
  // channel.
  const double q = 50.0 / spiClockMHz;
  int h, l;
  if (!(q >= 2.5)) {  // g < 3, NaN included
    h = 2;
    l = 2;
  } else if (q >= 32.5) {  // g > 32
    h = 31;
    l = 17;
  } else {
    const int g = static_cast<int>(std::round(q));
    h = g - 1;
    l = h >= 4 ? g / 2 + 1 : h;
  }
  // h has five bits: its top bit moves to bit 12 of the register and the other four stay in the
  // low nibble.
  return 0x0100u | ((h & 0x10u) << 8) | ((l & 0x0Fu) << 4) | (h & 0x0Fu) | (spiChannels == 1 ? 0x2000u : 0u);
}

}  // namespace

// Appends the Garnet D writes for one chip. Apart from 0x09, which the config list sets, the start
// list goes back through the registers of the stop list in reverse order, so 0x40 is the first
// write of stop and the last of start. With a bad chip index or a missing list nothing is appended
// and the frequencies stay untouched.
void CGarnetDRegisterGenerator::GenerateChip(int chip, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                                             double* idleFreqHz, double* topFreqHz) {
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !stop || !config || !start) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  const int rx0 = Bit(c.RxChannelBit[chip], 0), rx1 = Bit(c.RxChannelBit[chip], 1);
  const int tx0 = Bit(c.TxChannelBit[chip], 0);

  const uint32_t kStop[][2] = {{0x40, 0x4207}, {0x41, 0x0004}, {0x09, 0xE901},
                               {0x01, 0x0000}, {0x67, 0x0000}, {0x72, 0x0650}};
  for (auto& item : kStop) RegGen_Add(stop, item[0], item[1]);

  const tagGARNET_CHIRP_TIMING t = GarnetRegGen_PrepareChirp(m_param, chip, m_clockMHz, false);
  AppendChirpBlock(t, Lo(t.ChirpCount), t.NopTicks, config);
  RegGen_Add(config, 0x5D, 0x1919);
  RegGen_Add(config, 0x5E, uint32_t{t.TxPattern} << 8);
  WriteOut(t, idleFreqHz, topFreqHz);

  // Gain block.
  const tagTXGAINCONFIG* tx = TxRow(c, chip);
  const tagRXGAINCONFIG* rx = RxRow(c, chip);
  uint32_t rxWords[4] = {RxWord(rx, 1), RxWord(rx, 2), RxWord(rx, 3), RxWord(rx, 4)};
  if (m_param.CALIBRATIONINFO.IsIVCMCalibration) {
    // On Garnet D the offsets apply to the gain row's own fields, bits 9 to 5 and 4 to 0. They are
    // read out first because IvcmWords writes its result over rxWords.
    int base[4][2];
    for (int r = 0; r < 4; ++r) {
      base[r][0] = static_cast<int>((rxWords[r] >> 5) & 0x1F);
      base[r][1] = static_cast<int>(rxWords[r] & 0x1F);
    }
    // Each chip owns four consecutive offsets, so chip 1 starts at index 4.
    IvcmWords(base, &m_param.CALIBRATIONINFO.IVCMOffset[4 * chip], rxWords);
  }
  for (int r = 0; r < 4; ++r) RegGen_Add(config, 0x61 + r, rxWords[r]);
  // The gain code fills the low 14 bits, and the top two bits switch on receiver 0 and receiver 1.
  RegGen_Add(config, 0x6E, (RxWord(rx, 5) & 0x3FFF) | (rx0 ? 0x8000 : 0) | (rx1 ? 0x4000 : 0));
  RegGen_Add(config, 0x66, (rx0 ? 0x0A00 : 0) | (rx1 ? 0x0500 : 0));
  RegGen_Add(config, 0x6C, 0x9990);
  RegGen_Add(config, 0x6D, TxWord(tx, 1));
  RegGen_Add(config, 0x70, tx0 ? TxWord(tx, 2) : TxWord(tx, 2) & ~0x2200u);
  RegGen_Add(config, 0x76, 0x0021);

  // Data path.
  static const uint32_t kRateCode[] = {0, 0, 0x1000, 0, 0x2000, 0, 0, 0, 0x3000};
  // The Garnet D constructor does not bound the sample rate, so the index is checked here; a rate
  // outside the table gets code 0.
  const uint32_t rateCode = w.RawSampleRate >= 0 && w.RawSampleRate <= 8 ? kRateCode[w.RawSampleRate] : 0;
  RegGen_Add(config, 0x02, Lo(int64_t{w.RawSampleOffset} | rateCode));
  uint32_t size = RawSizeCode(w.RawSampleSize, false);
  // Peak output keeps the size code and changes the low byte: 256 samples go from 0x020C to
  // 0x021B.
  if (c.DataType == RADAR_DATA_2DFFT_PEAK) size = (size & 0xFF00) | 0x1B;
  RegGen_Add(config, 0x04, size);
  RegGen_Add(config, 0x09, RangeFftCode(w));
  uint32_t adcRate = 0x0200;
  if (w.RawSampleRate == 2) adcRate = 0x4200;
  if (w.RawSampleRate == 3) adcRate = 0x8200;
  if (w.RawSampleRate == 4) adcRate = 0xC200;
  RegGen_Add(config, 0x0A, adcRate);
  RegGen_Add(config, 0x0B, Lo(int64_t{w.RawSampleOffset} | 0xC000));
  RegGen_Add(config, 0x05, Lo(w._1DFFTOutputCols));
  RegGen_Add(config, 0x06, GarnetDSpiDivider(c.SPIClockMHz[chip], c.SPIChannels[chip]));
  AppendUartDivisor(c, chip, config);
  RegGen_Add(config, 0x0D, Lo((int64_t{w._1DFFTOutputCols} << 8) | w._1DFFTOutputStartCol));
  // Data types that come out of the second FFT are sized by its length, the others by the chirps
  // in a frame.
  const bool dopplerSize = c.DataType == RADAR_DATA_2DFFT || c.DataType == RADAR_DATA_2DFFT_PEAK ||
                           c.DataType == RADAR_DATA_HAS_RDM;
  RegGen_Add(config, 0x0E, Lo(int64_t{dopplerSize ? w._2DFFTCalcSize : w.ChirpsPerFrame} << 8));
  // Masking to a byte keeps a negative value from spilling into its neighbour: a velocity minimum
  // of -3 is stored as 0xFD.
  auto pair = [](int high, int low) { return static_cast<uint32_t>(((high & 0xFF) << 8) | (low & 0xFF)); };
  RegGen_Add(config, 0x14, pair(c._2DFFTPeakDetectGateMax, c._2DFFTPeakDetectGateMin));
  RegGen_Add(config, 0x15, pair(c._2DFFTPeakDetectVelocityMax, c._2DFFTPeakDetectVelocityMin));
  RegGen_Add(config, 0x17, pair(c._2DFFTPeakActiveFrameCount, c._2DFFTPeakInactiveFrameCount));
  for (int i = 0; i < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++i)
    RegGen_Add(config, 0x20 + i, PeakThresholdWord(c._2DFFTPeakThreshold[i]));

  // Start.
  RegGen_Add(start, 0x72, c.ChipCount == 1 ? 0x0653 : (chip == 0 ? 0x0793 : 0x0790));
  RegGen_Add(start, 0x67, (rx0 ? 0x1840 : 0x0040) | (rx1 ? 0x0600 : 0));
  uint32_t run = 0x8E22;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_UART) run = 0x8E23;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) run = 0x8E20;
  RegGen_Add(start, 0x01, DataTypeRunBits(run, c.DataType));
  RegGen_Add(start, 0x41, PowerModeWord(c, chip));
  RegGen_Add(start, 0x40, 0x0207);
}

// ---- Garnet E and EH -----------------------------------------------------

CGarnetERegisterGenerator::CGarnetERegisterGenerator(const tagRADARPARAMETER* record) {
  // Clamps a private copy, as Garnet D does, but with limits that follow the field widths and
  // divisions of the Garnet E data path.
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  ClampCommon(&m_param);
  tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  c.CFarCoef1Index = std::clamp(c.CFarCoef1Index, 0, 30);
  c.CFarCoef2Index = std::clamp(c.CFarCoef2Index, 1, 31);
  // Keeps the first index below the second: 12 and 8 become 7 and 8. The second is at least 1, so
  // the first can't go below 0.
  if (c.CFarCoef1Index >= c.CFarCoef2Index) c.CFarCoef1Index = c.CFarCoef2Index - 1;
  c.CFarCoef1Value = std::clamp(c.CFarCoef1Value, 0, 255);
  c.CFarCoef2Value = std::clamp(c.CFarCoef2Value, 0, 255);
  c.CFarCoef3Value = std::clamp(c.CFarCoef3Value, 0, 255);
  c.IIRCoef = std::clamp(c.IIRCoef, 1, 6);
  for (int i = 0; i < ClampedWaveCount(m_param); ++i) {
    tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[i];
    // AppendDataPath divides by this rate and picks bits of register 0x3A from it, so a rate of 0
    // or an unlisted one becomes 1.
    if (w.RawSampleRate != 1 && w.RawSampleRate != 2 && w.RawSampleRate != 4 && w.RawSampleRate != 8)
      w.RawSampleRate = 1;
    // A coefficient window as long as the FFT or longer is switched off. A shorter one that would
    // run past the end is moved back: start 200 with size 128 in a 256-point FFT becomes start
    // 128.
    if (w._1DFFTWinCoefSize >= w._1DFFTCalcSize) w._1DFFTWinCoefEnable = 0;
    if (int64_t{w._1DFFTWinCoefStart} + w._1DFFTWinCoefSize > w._1DFFTCalcSize)
      w._1DFFTWinCoefStart = w._1DFFTCalcSize - w._1DFFTWinCoefSize;
    ClampWaveShape(m_param, &w);
    w._2DFFTOutputStartCol = std::clamp(w._2DFFTOutputStartCol, 0, 255);
    w._2DFFTOutputStartRow = std::clamp(w._2DFFTOutputStartRow, 0, 255);
    // Rows and columns may be 256 because register 0x33 and 0x34 hold the count minus one, so 256
    // fits a byte as 0xFF.
    w._2DFFTOutputCols = std::clamp(w._2DFFTOutputCols, 0, 256);
    w._2DFFTOutputRows = std::clamp(w._2DFFTOutputRows, 0, 256);
  }
  m_clockMHz = RegGen_ChipClockMHz(c.ChipType);
}

// Builds each word from fixed bits and the masked bits of a gain row, whose positions don't
// overlap. With automatic boot-up the receiver bits and some fixed bits are written as 0, and
// GenerateChip sets receiver bits in the run register instead.
void CGarnetERegisterGenerator::AppendGainBlockE(int chip, CPtrCtrl* config) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const bool boot = c.RegisterAutoBootup != 0;
  const int rx0 = Bit(c.RxChannelBit[chip], 0), rx1 = Bit(c.RxChannelBit[chip], 1);
  const int tx0 = Bit(c.TxChannelBit[chip], 0);
  const tagTXGAINCONFIG* tx = TxRow(c, chip);
  const tagRXGAINCONFIG* rx = RxRow(c, chip);

  // These words are what IvcmWords yields for kBase with offsets of 0: (8 << 5) | 8 = 0x0108 and
  // (4 << 5) | 8 = 0x0088.
  uint32_t ivcm[4] = {0x0108, 0x0088, 0x0108, 0x0088};
  if (m_param.CALIBRATIONINFO.IsIVCMCalibration) {
    static const int kBase[4][2] = {{8, 8}, {4, 8}, {8, 8}, {4, 8}};
    IvcmWords(kBase, &m_param.CALIBRATIONINFO.IVCMOffset[4 * chip], ivcm);
  }
  for (int r = 0; r < 4; ++r) RegGen_Add(config, 0x61 + r, ivcm[r]);
  RegGen_Add(config, 0x65, RxWord(rx, 1));
  // The codes of the two receivers share a bit, so they are joined with OR: both on gives 0x0F00
  // here and 0x1E00 in 0x67.
  RegGen_Add(config, 0x66, boot ? 0 : (rx0 ? 0x0A00 : 0) | (rx1 ? 0x0D00 : 0));
  RegGen_Add(config, 0x67, boot ? 0 : (rx0 ? 0x1800 : 0) | (rx1 ? 0x1600 : 0));
  uint32_t r6c = (TxWord(tx, 1) & 0xE0E0) | 0x1710;
  uint32_t r6d = (TxWord(tx, 2) & 0x0EC0) | 0xF100;
  uint32_t r6e = (RxWord(rx, 2) & 0x3FFF) | (rx0 ? 0x8000 : 0) | (rx1 ? 0x4000 : 0);
  uint32_t r70 = (TxWord(tx, 3) & 0x3C00) | 0x03A0;
  if (!tx0) r70 &= ~0x2200u;
  uint32_t r77 = (tx0 ? 0x078F : 0x060F) | (TxWord(tx, 4) & 0x3800) | (rx0 ? 0x0160 : 0) | (rx1 ? 0x0170 : 0);
  if (boot) {
    r6c &= ~0x1110u;
    r6d &= ~0x1100u;
    r6e &= ~0xC000u;
    r70 &= ~0x0100u;
    // This clears the receiver bits and also the two bits that set an active transmitter apart:
    // 0x078F becomes 0x060F, the value used without TX.
    r77 &= ~0x01F0u;
  }
  RegGen_Add(config, 0x6C, r6c);
  RegGen_Add(config, 0x6D, r6d);
  RegGen_Add(config, 0x6E, r6e);
  RegGen_Add(config, 0x70, r70);
  // Looks at the top three bits of the first TX code, which also go into register 0x6C; codes from
  // 0xC000 to 0xDFFF take the first value.
  RegGen_Add(config, 0x76, ((TxWord(tx, 1) >> 13) & 7) == 6 ? 0x0001 : 0x0021);
  RegGen_Add(config, 0x77, r77);
}

// Works like the Garnet E block, but the gain rows are laid out differently: TX codes 1 to 4 feed
// 0x6D, 0x70, 0x77 and 0x79 instead of 0x6C, 0x6D, 0x70 and 0x77, and the second RX code goes into
// the low nibble of 0x77 rather than 0x6E.
void CGarnetERegisterGenerator::AppendGainBlockEH(int chip, CPtrCtrl* config) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const bool boot = c.RegisterAutoBootup != 0;
  const int rx0 = Bit(c.RxChannelBit[chip], 0), rx1 = Bit(c.RxChannelBit[chip], 1);
  const int tx0 = Bit(c.TxChannelBit[chip], 0);
  const tagTXGAINCONFIG* tx = TxRow(c, chip);
  const tagRXGAINCONFIG* rx = RxRow(c, chip);

  uint32_t ivcm[4] = {0x01EF, 0x016F, 0x01EF, 0x016F};
  if (m_param.CALIBRATIONINFO.IsIVCMCalibration) {
    static const int kBase[4][2] = {{15, 15}, {11, 15}, {15, 15}, {11, 15}};
    IvcmWords(kBase, &m_param.CALIBRATIONINFO.IVCMOffset[4 * chip], ivcm);
  }
  for (int r = 0; r < 4; ++r) RegGen_Add(config, 0x61 + r, ivcm[r]);
  RegGen_Add(config, 0x65, RxWord(rx, 1));
  RegGen_Add(config, 0x66, boot ? 0 : (rx0 ? 0x0A00 : 0) | (rx1 ? 0x0D00 : 0));
  RegGen_Add(config, 0x67, boot ? 0 : (rx0 ? 0x1800 : 0) | (rx1 ? 0x1600 : 0));
  uint32_t r6d = (TxWord(tx, 1) & 0x00C0) | 0x9B10;
  uint32_t r6e = 0x0390 | (rx0 ? 0x8000 : 0) | (rx1 ? 0x4000 : 0);
  uint32_t r70 = (TxWord(tx, 2) & 0x1C00) | 0x23A0;
  if (!tx0) r70 &= ~0x2200u;
  uint32_t r77 = (tx0 ? 0x0780 : 0x0600) | (TxWord(tx, 3) & 0x3800) | (RxWord(rx, 2) & 0x000F) |
                 (rx0 ? 0x0160 : 0) | (rx1 ? 0x0170 : 0);
  if (boot) {
    r6d &= ~0x1100u;
    r6e &= ~0xC000u;
    r70 &= ~0x0100u;
    r77 &= ~0x01F0u;
  }
  // 0x8880 is 0x9990 without the bits 0x1110, the same ones the Garnet E block clears for boot-up.
  RegGen_Add(config, 0x6C, boot ? 0x8880 : 0x9990);
  RegGen_Add(config, 0x6D, r6d);
  RegGen_Add(config, 0x6E, r6e);
  RegGen_Add(config, 0x6F, 0xFF00);
  RegGen_Add(config, 0x70, r70);
  RegGen_Add(config, 0x76, 0x0021);
  RegGen_Add(config, 0x77, r77);
  RegGen_Add(config, 0x79, TxWord(tx, 4) & 0x0003);
  RegGen_Add(config, 0x78, 0x3F00);
}

// Writes the SPI, sampling, FFT and output settings. It counts on the constructor's clamps, and it
// isn't const because it also bounds the range output columns in m_param, a value the DMA
// threshold further down reads again.
void CGarnetERegisterGenerator::AppendDataPath(int chip, CPtrCtrl* config) {
  tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];

  // SPI divider; the branch is chosen on the quotient (see Garnet D).
  const double q = 50.0 / c.SPIClockMHz[chip];
  int h, l;
  if (!(q >= 1.5)) {  // g < 2, NaN included
    h = 1;
    l = 0;
  } else if (q >= 128.5) {  // g > 128
    h = 127;
    l = 65;
  } else {
    const int g = static_cast<int>(std::round(q));
    h = g - 1;
    // The smallest dividers are special: g = 2 gives h = 1 and l = 0, while 3 and 4 give h = l = 2
    // and 3. From 5 on, l is half of g plus one.
    l = h == 1 ? 0 : (h <= 3 ? h : g / 2 + 1);
  }
  RegGen_Add(config, 0x06,
             0x0100u | ((l & 0x0Fu) << 4) | (h & 0x0Fu) | (c.SPIChannels[chip] == 1 ? 0x2000u : 0u));
  // The divider parts are too wide for register 0x06, so their upper bits go here. At 1 MHz g is
  // 50, h = 0x31 and l = 0x1A: 0x06 ends in 0xA1 and this word starts as 0x31.
  uint32_t r31 = ((l >> 4) & 3u) | (h & 0x70u);
  r31 |= c.NewDataFormat ? static_cast<uint32_t>(chip) << 8 : 0x0400u | (c.DataType == RADAR_DATA_2DFFT ? 0x0300u : 0u);
  if (w._1DFFTOutputStartCol == 0 && w._1DFFTOutputStartRow == 0 && w._1DFFTOutputRows >= 256) r31 |= 0x2000;
  RegGen_Add(config, 0x31, r31);
  AppendUartDivisor(c, chip, config);

  // The rate is one of 1, 2, 4 and 8 after the clamps.
  int64_t q02 = RegGen_Round(static_cast<double>(w.RawSampleOffset) / w.RawSampleRate, INT32_MIN, INT32_MAX);
  // A quotient of 1 is written as 0. The same value goes into 0x02 and, below the fixed bits, into
  // 0x0B.
  if (q02 == 1) q02 = 0;
  RegGen_Add(config, 0x02, Lo(q02));
  uint32_t size = RawSizeCode(w.RawSampleSize, true);
  if (c.DataType == RADAR_DATA_2DFFT_PEAK) size = (size & 0xFF00) | 0x08;
  RegGen_Add(config, 0x04, size);
  RegGen_Add(config, 0x09, RangeFftCode(w));
  RegGen_Add(config, 0x35,
             w._1DFFTWinCoefEnable ? (w._1DFFTWinCoefSize == 128 ? 0x0900u : 0x0800u) | (w._1DFFTWinCoefStart & 0xFFu) : 0u);
  RegGen_Add(config, 0x0B, 0x0C00 | Lo(q02));
  // Must come before both register 0x05 and the DMA threshold, so that the two agree on the number
  // of columns.
  w._1DFFTOutputCols = std::clamp(w._1DFFTOutputCols, 1, 256);
  RegGen_Add(config, 0x05, Lo(w._1DFFTOutputCols));
  RegGen_Add(config, 0x0E, Lo((int64_t{w._1DFFTOutputStartCol} << 8) | w._1DFFTOutputStartRow));

  uint32_t window = 0xC000;
  if (w._2DFFTWindowType == RADAR_WINDOW_HAMMING) window = 0x4000;
  if (w._2DFFTWindowType == RADAR_WINDOW_HANNING) window = 0x8000;
  if (w._2DFFTWindowType == RADAR_WINDOW_BLACKMAN) window = 0x0000;
  // The frame length depends on the stage the data leaves from: second FFT size, range FFT rows or
  // raw chirps. Nine bits are kept, so 256 fits below the window code in the top two bits.
  int64_t count = 0;
  switch (c.DataType) {
    case RADAR_DATA_2DFFT:
    case RADAR_DATA_2DFFT_PEAK:
    case RADAR_DATA_HAS_RDM: count = w._2DFFTCalcSize; break;
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_FFT: count = w._1DFFTOutputRows; break;
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW: count = w.ChirpsPerFrame; break;
    default: break;
  }
  RegGen_Add(config, 0x0D, window | static_cast<uint32_t>(count & 0x01FF));
  RegGen_Add(config, 0x33, Lo(((int64_t{w._2DFFTOutputRows} - 1) << 8) | w._2DFFTOutputStartRow));
  RegGen_Add(config, 0x34, Lo(((int64_t{w._2DFFTOutputCols} - 1) << 8) | w._2DFFTOutputStartCol));
  RegGen_Add(config, 0x32, c.DataType == RADAR_DATA_2DFFT_PEAK ? 0x2000 : 0x0000);
  RegGen_Add(config, 0x3B, c.SPISlaveMode[chip] ? 0x0800 : 0x0801);

  int64_t d = c.DMAThreshold[chip];
  // A threshold of 0 or less asks for one derived from the size of an output block plus two. Raw
  // data of 256 samples gives 258, written as 257 with the flag on top: 0x1101.
  if (d <= 0) {
    switch (c.DataType) {
      case RADAR_DATA_DS_RAW: d = int64_t{w.RawSampleSize} + 2; break;
      case RADAR_DATA_1DFFT: d = int64_t{w._1DFFTOutputCols} + 2; break;
      case RADAR_DATA_2DFFT: d = int64_t{w._2DFFTOutputRows} * w._2DFFTOutputCols + 2; break;
      default: d = 16; break;
    }
  }
  RegGen_Add(config, 0x3E, static_cast<uint32_t>((d - 1) & 0x0FFF) | 0x1000u);

  // The code is the position in this table, so 512 is 0 and 64 is 3. A threshold that isn't listed
  // keeps code 0, the same as 512.
  static const int kThresholds[] = {512, 256, 128, 64, 32, 16, 8, 4};
  uint32_t code = 0;
  for (uint32_t i = 0; i < 8; ++i)
    if (c.AdcOvfDetectThreshold == kThresholds[i]) code = i;
  RegGen_Add(config, 0x3F,
             Lo((int64_t{c.IIRCoef} << 8) | (c.AdcOvfDetectEnable ? 0x80 : 0) | (code << 4) | (c.BistData ? 1 : 0)));

  const int txCount = std::max(RadarParameter_GetTxChannelCount(&m_param), 1);
  // Bit 0x0200 is left out just when the IIR filter is enabled and there is at most one transmit
  // channel; with more, the enable flag has no effect here.
  uint32_t r3a = txCount <= 1 && c.IIREnable ? 0x2408 : 0x2608;
  if (c.FrameHeaderAutoReset) r3a |= 0x8000;
  if (c.ChirpHeaderAutoReset) r3a |= 0x4000;
  switch (w.RawSampleRate) {
    case 2: break;
    case 4: r3a |= 0x0010; break;
    case 8: r3a |= 0x0020; break;
    default: r3a |= 0x0040; break;
  }
  if (c.RegisterAutoBootup) r3a &= ~0x2000u;
  RegGen_Add(config, 0x3A, r3a);
  // Two five-bit indices side by side: 7 and 8 give (8 << 5) | 7 = 0x0107. The constructor's
  // limits of 30 and 31 keep them from overlapping.
  RegGen_Add(config, 0x36, Lo((int64_t{c.CFarCoef2Index} << 5) | c.CFarCoef1Index));
  RegGen_Add(config, 0x37, Lo((int64_t{c.CFarCoef3Value} << 8) | c.CFarCoef2Value));
  RegGen_Add(config, 0x3C, (c.DataType == RADAR_DATA_2DFFT_PEAK ? 0x1000u : 0u) | static_cast<uint32_t>(c.CFarCoef1Value));
}

// Appends the Garnet E or EH writes for one chip, in the order chirp block, sampling window, gain
// block and data path. Registers such as 0x3A, 0x76 and 0x77 get a stop value first and their
// working value in the config list, so the lists belong in the order stop, config, start. Bad
// arguments append nothing.
void CGarnetERegisterGenerator::GenerateChip(int chip, CPtrCtrl* stop, CPtrCtrl* config, CPtrCtrl* start,
                                             double* idleFreqHz, double* topFreqHz) {
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !stop || !config || !start) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const bool boot = c.RegisterAutoBootup != 0;
  const int rx0 = Bit(c.RxChannelBit[chip], 0), rx1 = Bit(c.RxChannelBit[chip], 1);

  const uint32_t kStop[][2] = {{0x40, 0x4207}, {0x41, 0x0000}, {0x09, 0xE901}, {0x01, 0x0000}, {0x67, 0x0000},
                               {0x76, 0x0025}, {0x72, 0x0650}, {0x3A, 0x8410}, {0x77, 0x3200}};
  for (auto& item : kStop) RegGen_Add(stop, item[0], item[1]);

  const tagGARNET_CHIRP_TIMING t = GarnetRegGen_PrepareChirp(m_param, chip, m_clockMHz, true);
  // Garnet E keeps ten bits of the chirp count under fixed high bits, so 128 chirps become 0x7C80,
  // and its NOP word is seven ticks shorter than the computed time.
  AppendChirpBlock(t, static_cast<uint32_t>(t.ChirpCount & 0x03FF) | 0x7C00u, t.NopTicks - 7, config);
  const SamplingWindow win = GarnetESamplingWindow(m_param, t, m_clockMHz);
  RegGen_Add(config, 0x5D, static_cast<uint32_t>((win.lead << 8) | win.end));
  // The transmit pattern fills the high byte: all slots with an end in the up ramp gives 0xFF31.
  RegGen_Add(config, 0x5E, (uint32_t{t.TxPattern} << 8) | static_cast<uint32_t>(0x30 + win.segment));
  RegGen_Add(config, 0x5F, 0x2D16);
  WriteOut(t, idleFreqHz, topFreqHz);

  if (c.ChipType == RADAR_CHIP_GARNET_EH)
    AppendGainBlockEH(chip, config);
  else
    AppendGainBlockE(chip, config);
  AppendDataPath(chip, config);

  RegGen_Add(start, 0x72, boot ? 0x02D0 : 0x02D3);
  uint32_t power = PowerModeWord(c, chip);
  // Boot-up clears one bit in each role nibble and one of the power mode: 0xC874 becomes 0x4034.
  if (boot) power &= ~0x8840u;
  RegGen_Add(start, 0x41, power);
  const int dataType = c.DataType;
  RegGen_Add(start, 0x00,
             dataType == RADAR_DATA_2DFFT || dataType == RADAR_DATA_2DFFT_PEAK || dataType == RADAR_DATA_HAS_RDM
                 ? 0x0000
                 : 0x2000);
  uint32_t run = 0x8C62;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) run = 0x8E22;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_UART) run = 0x8C23;
  run = DataTypeRunBits(run, dataType);
  // The gain block wrote its receiver bits as 0 in this mode, so the active receivers are marked
  // here. The code of receiver 1 includes that of receiver 0.
  if (boot) {
    if (rx0) run |= 0x0100;
    if (rx1) run |= 0x0180;
  }
  RegGen_Add(start, 0x01, run);
  RegGen_Add(start, 0x40, 0x0207);
}
