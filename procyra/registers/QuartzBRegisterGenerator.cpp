/*
 * Builds the lists of register writes and delays that calibrate, stop, configure and start one
 * radar chip, all derived from a parameter record. The constructor works on its own copy of the
 * record: it clamps counts and masks, evens out the waves and takes the clock from the chip type.
 * GenerateChip is then called per chip; it sets the calibration times that the later steps read,
 * fills the calibration list, then the stop, configuration and start lists. The SocGen_ functions
 * do most of the arithmetic from a record and a clock passed in, and expect counts that have
 * already been clamped where they divide by them.
 */
#include "procyra/registers/QuartzBRegisterGenerator.h"

#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Given as both limits where the call site narrows the result itself, by a mask or a later range,
// so ordinary values pass unclipped.
constexpr int64_t kBig = int64_t{1} << 62;

int Bit(int value, int bit) { return (value >> bit) & 1; }

// Picks the table row that matches the requested power. The row may be null, which callers turn
// into register code 0, and its own POutdBm can differ from the power asked for.
const tagTXGAINCONFIG* TxRow(const tagRADAR_CHIP_CONFIG_INFO& c, double dBm) {
  eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetTxGainConfig(type, package, GetMatchTxGainConfigIndexByPOut(type, package, dBm));
}
const tagRXGAINCONFIG* RxRow(const tagRADAR_CHIP_CONFIG_INFO& c, double dB) {
  eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetRxGainConfig(type, package, GetMatchRxGainConfigIndexByGain(type, package, dB));
}

// Forces the bit both ways, so whatever a gain table holds in that bit never reaches the register.
uint32_t SetBitIf(uint32_t value, int bit, bool on) { return on ? value | (1u << bit) : value & ~(1u << bit); }

}  // namespace

// Settle time in clock cycles less a fixed 178, in the low 16 bits under a constant 0x20000. At 50
// MHz and 600 us: 30000 - 178 = 29822 = 0x747E, giving 0x2747E. The count is cut to 16 bits rather
// than limited, so the product has to lie from 178 to 65713 to be kept whole.
uint32_t SocGen_SettleWord(double clockMHz, double settleUS) {
  return 0x20000u | static_cast<uint32_t>(RegGen_Trunc(clockMHz * settleUS - 178, -kBig, kBig) & 0xFFFF);
}

// Returns a mask of the chirp phases the sampling window touches: bit 0 start, 1 up, 2 down, 3
// stop. Everything is compared in clock cycles. A null wave, or a window that ends at or after the
// end of the chirp, gives 0.
int GetAdcWindowChirpPhases(int chipType, const tagRADAR_WAVE_INFO* w) {
  if (!w) return 0;
  const double c = RadarChipTraits(chipType).timingClockMHz;
  const double e1 = (w->ChirpStartTimeUS + w->ChirpUpTimeUS) * c;
  // Cumulative phase ends. At 50 MHz with phases of 10, 50, 5 and 5 us they are 500, 3000, 3250
  // and 3500 cycles.
  const double ends[4] = {w->ChirpStartTimeUS * c, e1, e1 + w->ChirpDownTimeUS * c,
                          e1 + (w->ChirpDownTimeUS + w->ChirpStopTimeUS) * c};
  const double end = w->RawSampleOffset + static_cast<double>(w->RawSampleSize) * w->RawSampleRate;
  double start = w->RawSampleOffset;
  // Second-generation chips open the window 2 us early. With the ends above, offset 550 and 1024
  // samples at rate 2 end at 2598: the mask is 2 (up only), but the earlier start of 450 falls in
  // the start phase and makes it 3.
  if (RadarChip_IsSecondGeneration(chipType)) start -= 2 * c;
  int first = -1, last = -1;
  // Counting down leaves the lowest matching phase in each variable. The comparison is strict, so
  // a point exactly on a phase end belongs to the next phase.
  for (int j = 3; j >= 0; --j) {
    if (start < ends[j]) first = j;
    if (end < ends[j]) last = j;
  }
  if (first < 0 || last < 0) return 0;
  int mask = 0;
  for (int j = first; j <= last; ++j) mask |= 1 << j;
  return mask;
}

void SocGen_GenerateRfGain(const tagRADARPARAMETER* p, int i, CPtrCtrl* list) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  static const uint32_t kRole[3][3] = {
      {0x40340, 0x66044, 0x67043}, {0x46944, 0x76044, 0x65043}, {0x40C40, 0x78034, 0x75043}};
  // Row 0 is for a chip working alone, row 1 for the first chip of a cascade and row 2 for the
  // other chips in it.
  const int role = c.ChipCount <= 1 ? 0 : (i == 0 ? 1 : 2);
  for (int r = 0; r < 3; ++r) RegGen_Add(list, 0x6000E000 + 4 * r, kRole[role][r]);
  RegGen_Add(list, 0x6000E00C, 0);

  const tagTXGAINCONFIG* row0 = TxRow(c, c.TxPOutdBm[i][0]);
  const tagTXGAINCONFIG* row1 = TxRow(c, c.TxPOutdBm[i][1]);
  // The code number is 1-based, hence n - 1. Code 1 is shared, 2 and 4 come from the row of
  // transmitter 0, 3 and 5 from that of transmitter 1.
  auto code = [](const tagTXGAINCONFIG* row, int n) { return row ? row->RegCode[n - 1] : 0u; };
  // A missing row counts as infinitely weak, so the other transmitter decides the shared register.
  // With both missing the tie goes to row0, whose code is then 0.
  const double p0 = row0 ? row0->POutdBm : -std::numeric_limits<double>::infinity();
  const double p1 = row1 ? row1->POutdBm : -std::numeric_limits<double>::infinity();
  // In a cascade, chip 0 keeps its second transmitter's bit 12 set as soon as any transmit channel
  // is in use, even if its own channel mask leaves that one off.
  const bool cascadeTx1 = c.ChipCount > 1 && i == 0 && RadarParameter_GetTxChannelCount(p) > 0;
  RegGen_Add(list, 0x6000E050, p0 >= p1 ? code(row0, 1) : code(row1, 1));
  RegGen_Add(list, 0x6000E014, SetBitIf(code(row0, 2), 12, Bit(c.TxChannelBit[i], 0)));
  RegGen_Add(list, 0x6000E01C, SetBitIf(code(row1, 3), 12, Bit(c.TxChannelBit[i], 1) || cascadeTx1));
  RegGen_Add(list, 0x6000E010, code(row0, 4));
  RegGen_Add(list, 0x6000E018, code(row1, 5));
  for (uint32_t reg : {0x6000E020u, 0x6000E02Cu, 0x6000E038u, 0x6000E044u}) RegGen_Add(list, reg, 0x00038541);

  static const uint32_t kEnable[4] = {0x6000E024, 0x6000E030, 0x6000E03C, 0x6000E048};
  for (int k = 0; k < 4; ++k) {
    const tagRXGAINCONFIG* row = RxRow(c, c.RxGaindB[i][k]);
    uint32_t g[4] = {};
    // One row holds four codes for each receiver, side by side: receiver 2 reads RegCode[8] to
    // RegCode[11].
    for (int n = 0; n < 4; ++n) g[n] = row ? row->RegCode[4 * k + n] : 0;
    const uint32_t base = 0x6000D054 + 0x200u * static_cast<uint32_t>(k);
    // Bits 4 and 6 select the high-pass corner. The table's values are cleared first, so a type
    // other than 150K and 300K leaves both at 0.
    uint32_t filter = g[1] & ~0x50u;
    if (c.HPFType == RADAR_HPF_150K) filter |= 0x10;
    if (c.HPFType == RADAR_HPF_300K) filter |= 0x40;
    const bool on = Bit(c.RxChannelBit[i], k);
    RegGen_Add(list, base, g[0]);
    RegGen_Add(list, base + 8, filter);
    // A receiver that is switched off still gets its gain codes; only bit 14 here and bit 8 in the
    // next register tell it apart.
    RegGen_Add(list, kEnable[k], SetBitIf(g[2], 14, on));
    RegGen_Add(list, kEnable[k] + 4, SetBitIf(g[3], 8, on));
  }
}

// Writes the fixed receiver settings into the same per-receiver blocks, 0x200 apart, that the gain
// writer uses, but at other offsets. Only the high-pass bypass and the BistData choice vary.
void SocGen_GenerateRxChain(const tagRADARPARAMETER* p, CPtrCtrl* list) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  RegGen_Add(list, 0x60001104, 0x5061);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t d = 0x6000D000 + 0x200 * k;
    RegGen_Add(list, d + 0xDC, 0);
    RegGen_Add(list, d + 0x48, c.HPFType == RADAR_HPF_BYPASS ? 0x1D : 0x19);
    RegGen_Add(list, d + 0x4C, 0x806);
    RegGen_Add(list, d + 0x38, 0);
    RegGen_Add(list, d + 0x44, c.BistData ? 0x732D : 0x702D);
  }
}

// Changes the record in place and returns the sleep time in microseconds, 0 when no tail is
// shortened. It may also lower LowPowerLevel, which later register and chirp code reads, so it has
// to run before any of that is generated.
double SocGen_AdjustWaves(tagRADARPARAMETER* p, int cutbitMax) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  const int waves = std::clamp(mw.WaveCount, 0, RADAR_MAX_WAVE_COUNT);
  // Every wave's tail is wave 0's (shortened at low-power levels 3 and 4
  // to what the data link needs, the rest being sleep).
  const double configuredNop = mw.WaveInfo[0].FrameNOPTimeUS;
  const int configuredLevel = c.LowPowerLevel;
  double suspend = 0;
  for (int w = 0; w < waves; ++w) {
    tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    // The sample rate is a divisor further on, so it must be at least 1.
    wave.RawSampleRate = std::clamp(wave.RawSampleRate, 1, 255);
    wave._1DFFTOutputCutbitCount = std::clamp(wave._1DFFTOutputCutbitCount, 0, cutbitMax);
    // Slides the coefficient range back so that it ends at entry 1023: start 600 with size 512
    // becomes start 512. The sum is taken in 64 bits so that it can't overflow int.
    if (int64_t{wave._1DFFTWinCoefStart} + wave._1DFFTWinCoefSize > 1024)
      wave._1DFFTWinCoefStart = 1024 - wave._1DFFTWinCoefSize;
    if (c.WaveType == RADAR_WAVE_CW) wave.TopFreq = wave.IdleFreq;
    // A triangle falls as long as it rises, so the configured down time is overwritten.
    if (c.WaveType == RADAR_WAVE_TRI_CW) wave.ChirpDownTimeUS = wave.ChirpUpTimeUS;
    const double nopRef = mw.WaveInfo[0].FrameNOPTimeUS;
    wave.FrameNOPTimeUS = nopRef;
    suspend = 0;
    if (c.LowPowerLevel == 3 || c.LowPowerLevel == 4) {
      double rate = 0, linkUS = 0;
      VRX_Interface_RadarParameter_CalcChirpWaveTranferTime(p, 0, 0, &rate, &linkUS);
      // The link time plus a 2000 us margin is kept awake. With one wave, a link time of 3000 us
      // and a tail of 20000 us, the tail becomes 5000 us and the other 15000 us are sleep.
      const double awake = linkUS + 2000;
      // The tail is too short to leave any sleep, so the level drops to 2.
      if (awake >= wave.FrameNOPTimeUS) {
        c.LowPowerLevel = 2;
      } else {
        wave.FrameNOPTimeUS = awake;
        suspend = nopRef - awake;
      }
    }
  }
  // A level that fell to 2 sleeps in no tail: the tails keep their whole
  // configured length rather than the shortened one of an earlier wave.
  if (configuredLevel != c.LowPowerLevel) {
    for (int w = 0; w < waves; ++w) mw.WaveInfo[w].FrameNOPTimeUS = configuredNop;
    suspend = 0;
  }
  return suspend;
}

// Takes the lowest idle frequency of the waves, but no more than 24 GHz, goes 100 MHz below it and
// expresses that in steps of clock / 131072.
uint32_t SocGen_CalibrationWord(const tagRADARPARAMETER* p, double clockMHz) {
  const tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  double fMin = 24e9;
  const int waves = std::clamp(mw.WaveCount, 0, RADAR_MAX_WAVE_COUNT);
  for (int w = 0; w < waves; ++w) fMin = std::min(fMin, mw.WaveInfo[w].IdleFreq);
  // Snapping to an eighth of the clock makes the word a multiple of 16384. At 50 MHz the grid is
  // 6.25 MHz: 24 GHz gives 23900 MHz, which is 3824 grid steps and a word of 3824 * 16384 =
  // 62652416.
  const double grid = clockMHz / 8;
  const double mhz = RegGen_Round((fMin - 100000000) * 1e-6 / grid, -kBig, kBig) * grid;
  return static_cast<uint32_t>(RegGen_Round(131072 / clockMHz * mhz, 0, 0xFFFFFFFFll));
}

// Writes the sequencer setup used for normal running. Chips differ only in 0x6000F020; the
// calibration word goes to all of them, unlike in GenerateModCalibration, where a secondary chip
// gets 0.
void SocGen_GenerateSequencerTiming(const tagRADARPARAMETER* p, double clockMHz, int chip, CPtrCtrl* list) {
  const uint32_t f = SocGen_CalibrationWord(p, clockMHz) & 0x0FFFFFFF;
  const bool secondary = p->CHIPCONFIGINFO.ChipCount > 1 && chip != 0;
  const uint32_t table[][2] = {
      {0x6000F004, 0x00026666}, {0x6000F008, 0x04770072}, {0x6000F00C, 0xF0001000},
      {0x6000F010, 0xB3332CCC}, {0x6000F018, 0x00368300}, {0x6000F01C, 0x0000033F},
      {0x6000F020, secondary ? 0x7288244Fu : 0x7E88244Fu},
      {0x6000F024, 0x0000640D}, {0x6000F028, 0x0006E555}, {0x6000F02C, 0x0000D247},
      {0x6000F030, 0x01902421}, {0x6000F034, 0x00022828}, {0x6000F038, 0x03451000},
      {0x6000F044, 0x0002A021}, {0x6000F048, 0x00000001}, {0x6000F054, f},
      {0x6000F060, 0x01E28000}, {0x6000F064, 0x040001F4}};
  for (auto& item : table) RegGen_Add(list, item[0], item[1]);
}

uint32_t SocGen_LvdsDivider(double lvdsClockMHz) {
  // 3000 / clock as a whole part (0..15) and a 1/1024 fraction. A clock of
  // 0, NaN or one so small that the quotient has no finite value takes the
  // slowest setting (15 and 0x3FF).
  const double v = 3000.0 / lvdsClockMHz;
  int64_t n = 15, m = 0x3FF;
  if (std::isfinite(v) && std::fabs(v) < 1e6) {
    double rest = v;
    const double whole = std::trunc(v);
    if (whole < 0) {
      n = 0;
    } else if (whole > 15) {
      n = 15;
      rest = v - 15;
    } else {
      n = static_cast<int64_t>(whole);
      rest = v - whole;
    }
    m = RegGen_Round(rest * 1024, -kBig, kBig);
  }
  // The upper bits depend on whether there is a fraction. 400 MHz gives 7.5, so n = 7, m = 512 and
  // the word is 0x317200; 300 MHz gives exactly 10 and 0x21A000.
  return (m != 0 ? 0x310000u : 0x210000u) | static_cast<uint32_t>((n & 0xF) << 12) | static_cast<uint32_t>(m & 0x3FF);
}

uint32_t SocGen_SpiDivider(double spiClockMHz) {
  // 1000 / clock within 20..1024: 0 and tiny clocks take 1024, NaN and
  // negative clocks 20.
  return static_cast<uint32_t>(RegGen_Round(1000.0 / spiClockMHz, 20, 1024));
}

// All three writes go to one register, so their order must be kept. The divider is stored less
// one: 25 MHz gives 40, hence 0x20027 and then 0x1030027.
void SocGen_AppendSpiDivider(double spiClockMHz, CPtrCtrl* list) {
  const uint32_t s = SocGen_SpiDivider(spiClockMHz);
  RegGen_Add(list, 0x60002018, 0x00020031);
  RegGen_Add(list, 0x60002018, 0x20000u | (s - 1));
  RegGen_Add(list, 0x60002018, 0x1030000u | (s - 1));
}

void SocGen_AppendRangeRows(const tagRADARPARAMETER* p, CPtrCtrl* list) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  // Guards the division below for a record whose rate has not been clamped.
  const int rate = std::max(w.RawSampleRate, 1);
  const uint32_t offset = static_cast<uint32_t>(w.RawSampleOffset / rate) & 0xFFF;
  // At least 1, so that the 2D row count below does not drop to 0 when no transmitter is enabled.
  const int64_t txCount = std::max(RadarParameter_GetTxChannelCount(p), 1);
  RegGen_Add(list, 0x60005058, 0);
  RegGen_Add(list, 0x60005060, offset);
  RegGen_Add(list, 0x60005064, 0);

  // A range FFT below 64 points counts as the smallest size (code 0).
  const int sizeRatio = std::max(w._1DFFTCalcSize / 64, 1);
  uint32_t window = 0x300;
  if (w._1DFFTWindowType == RADAR_WINDOW_HAMMING) window = 0x100;
  if (w._1DFFTWindowType == RADAR_WINDOW_HANNING) window = 0x200;
  if (w._1DFFTWindowType == RADAR_WINDOW_BLACKMAN) window = 0;
  // The low bits hold the FFT size as a power of two above 64: 64 gives 0 and 1024 gives 4, so
  // 1024 with a Hamming window is 0x104. Rounding absorbs any floating-point error in the
  // logarithm.
  RegGen_Add(list, 0x60005094, static_cast<uint32_t>(std::lround(std::log2(sizeRatio))) | window);
  const int64_t coefStart = w._1DFFTWinCoefStart;
  // Last coefficient in the upper half, first in the lower: start 512 and size 512 give
  // 0x03FF0200. When disabled, the full range 0 to 1023 is written.
  RegGen_Add(list, 0x60005098,
             w._1DFFTWinCoefEnable
                 ? static_cast<uint32_t>(((coefStart + w._1DFFTWinCoefSize - 1) << 16) | (coefStart & 0xFFFF))
                 : 0x03FF0000u);
  RegGen_Add(list, 0x600050B0, static_cast<uint32_t>(w._1DFFTOutputCutbitCount));
  RegGen_Add(list, 0x600050E0, 0);
  // Packs start and count - 1, so a 10-bit field can hold a count of 1024. Start 0 with 256
  // columns gives 0xFF.
  auto span = [](int64_t start, int64_t count, uint32_t mask) {
    return static_cast<uint32_t>(((start & mask) << 16) | ((count - 1) & mask));
  };
  RegGen_Add(list, 0x600050E4, span(w._1DFFTOutputStartCol, w._1DFFTOutputCols, 0x3FF));
  // What counts as a row follows the data type: raw data uses every chirp of the frame, 1D data
  // the configured rows, and 2D data one Doppler length per transmitter, such as 2 * 64 = 128
  // rows, stored as 127. Other types keep 32.
  uint32_t rows = 32;
  switch (c.DataType) {
    case RADAR_DATA_IO_RAW:
    case RADAR_DATA_DS_RAW:
    case RADAR_DATA_HAS_RAW: rows = static_cast<uint32_t>(w.ChirpsPerFrame - 1) & 0x3FF; break;
    case RADAR_DATA_1DFFT:
    case RADAR_DATA_HAS_FFT: rows = span(w._1DFFTOutputStartRow, w._1DFFTOutputRows, 0x3FF); break;
    case RADAR_DATA_2DFFT:
    case RADAR_DATA_2DFFT_PEAK:
    case RADAR_DATA_HAS_RDM: rows = span(w._1DFFTOutputStartRow, txCount * w._2DFFTCalcSize, 0x3FF); break;
    default: break;
  }
  RegGen_Add(list, 0x600050E8, rows);
}

void SocGen_AppendDopplerRows(const tagRADARPARAMETER* p, CPtrCtrl* list) {
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  auto span = [](int64_t start, int64_t count, uint32_t mask) {
    return static_cast<uint32_t>(((start & mask) << 16) | ((count - 1) & mask));
  };
  // These fields are 8 bits wide and hold counts less one, so they reach 256. 32 columns and a
  // Doppler size of 128 give 0x001F007F.
  RegGen_Add(list, 0x600050C8,
             ((static_cast<uint32_t>(w._1DFFTOutputCols - 1) << 16) & 0xFF0000u) |
                 (static_cast<uint32_t>(w._2DFFTCalcSize - 1) & 0xFF));
  RegGen_Add(list, 0x600050F0, 0);
  RegGen_Add(list, 0x600050F4, span(w._2DFFTOutputStartCol, w._2DFFTOutputCols, 0xFF));
  RegGen_Add(list, 0x600050F8, span(w._2DFFTOutputStartRow, w._2DFFTOutputRows, 0xFF));

}

uint32_t SocGen_DecimationWord(const tagRADARPARAMETER* p) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const int rate = p->MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate;
  // Rate 1 has its own code, 0x100, because the logarithm would give -1. From 2 up the code is
  // log2 - 1: 2 gives 0, 4 gives 1, 8 gives 2, and a rate between powers of two is rounded, so 3
  // gives 1.
  uint32_t decimation = rate <= 1 ? 0x100u : static_cast<uint32_t>(std::max(0L, std::lround(std::log2(rate)) - 1));
  if (c.FrameHeaderAutoReset) decimation |= 1u << 25;
  if (c.ChirpHeaderAutoReset) decimation |= 1u << 24;
  return decimation;
}

CQuartzBRegisterGenerator::CQuartzBRegisterGenerator(const tagRADARPARAMETER* record) {
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = m_param.MULTI_WAVE_INFO;
  // The program walks one wave record per wave and divides by the wave
  // count: both counts are held to what the record holds.
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  mw.WaveCount = std::clamp(mw.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
  c.IIRCoef = std::clamp(c.IIRCoef, 3, 8);
  for (int chip = 0; chip < c.ChipCount; ++chip) {
    // Each chip has two transmitters and four receivers; stray higher bits would otherwise spill
    // into neighbouring register fields.
    c.TxChannelBit[chip] &= 3;
    c.RxChannelBit[chip] &= 0xF;
  }

  m_suspendUS = SocGen_AdjustWaves(&m_param, 15);
  m_clockMHz = RegGen_ChipClockMHz(c.ChipType);
}

// A chip on its own is never secondary, whatever its index.
bool CQuartzBRegisterGenerator::IsSecondary(int chip) const {
  return m_param.CHIPCONFIGINFO.ChipCount > 1 && chip != 0;
}

uint32_t CQuartzBRegisterGenerator::SettleWord() const { return SocGen_SettleWord(m_clockMHz, m_settleUS); }

uint32_t CQuartzBRegisterGenerator::CalibrationWord() const { return SocGen_CalibrationWord(&m_param, m_clockMHz); }

// Empties the list first, unlike the other generators here, which append. It reads the hold,
// sweep, return, park and settle times, so GenerateChip must have set them.
void CQuartzBRegisterGenerator::GenerateModCalibration(int chip, CPtrCtrl* list) {
  list->DeleteAll();
  RegGen_Add(list, 0x6000C000, 0);
  RegGen_Add(list, 0x6000C03C, 0xF04);
  RegGen_Add(list, 0x6000C044, 0x3F);
  RegGen_Add(list, 0x6000C034, 0x4644);
  RegGen_Add(list, 0x6000C000, 0x101);
  RegGen_AddDelay(list, 1000);
  SocGen_GenerateRfGain(&m_param, chip, list);

  const bool primary = !IsSecondary(chip);
  // Only the primary chip gets non-zero values here. A secondary one writes zeros to the same
  // registers.
  const uint32_t x = primary ? 0x80000000u : 0, y = primary ? 0x80000001u : 0, z = primary ? 1u : 0;
  const uint32_t w = CalibrationWord();
  const uint32_t f = primary ? (w & 0x0FFFFFFF) : 0;
  const uint32_t table[][2] = {
      {0x6000F044, 0x00020010}, {0x6000F000, x},          {0x6000F020, 0x7E88244F}, {0x6000F004, 0x00001999},
      {0x6000F008, 0x04770052}, {0x6000F00C, 0xF0001000}, {0x6000F010, 0xB3332CCC}, {0x6000F018, 0x0036A300},
      {0x6000F01C, 0x0000033F}, {0x6000F020, 0x7E88244F}, {0x6000F024, 0x0000640D}, {0x6000F028, 0x0006E555},
      {0x6000F02C, 0x0000D247}, {0x6000F030, 0x01902421}, {0x6000F034, 0x00022828}, {0x6000F038, 0x03451000},
      {0x6000F044, 0x00020010}, {0x6000F048, 0x00000001}, {0x6000F054, f},          {0x6000F060, 0x01DE0000},
      {0x6000F064, 0x000000C8}};
  for (auto& item : table) RegGen_Add(list, item[0], item[1]);
  // Toggles bit 31 twice, holding each value for 1000 us. A secondary chip writes 0 four times but
  // keeps the delays, so both kinds of chip spend the same 4 ms.
  for (uint32_t v : {y, z, y, z}) {
    RegGen_Add(list, 0x6000F000, v);
    RegGen_AddDelay(list, 1000);
  }
  // Both registers are cleared before the calibration program is added; 0x6000F100 gets 0x101 only
  // after the program and the settle word are in the list.
  RegGen_Add(list, 0x6000F100, 0);
  RegGen_Add(list, 0x6000F104, 0);
  SocGen_GenerateRxChain(&m_param, list);

  auto sequencer = std::make_unique<CSocPatGen_Generator_V2>();
  sequencer->m_chipIndex = chip;
  sequencer->m_chipType = m_param.CHIPCONFIGINFO.ChipType;
  sequencer->m_clockMHz = m_clockMHz;
  sequencer->m_stepMHz = m_clockMHz / 131072.0;
  sequencer->m_groupCount = 0;
  // Multiplying by the step turns the word back into MHz: 62652416 * 50 / 131072 = 23900.
  sequencer->GenerateCalibration(w * sequencer->m_stepMHz, m_holdUS, m_sweepUS, m_returnUS, m_parkUS,
                                 m_calibrationSteps, list);

  RegGen_Add(list, 0x6000F160, SettleWord());
  RegGen_Add(list, 0x6000F100, 0x101);
  // Waits for the whole calibration plus a 10000 us margin. With the times from GenerateChip that
  // is 100 + 10000 + 200 + 10000 + 72000 = 92300 us.
  RegGen_AddDelay(list, static_cast<uint32_t>(
                            RegGen_Ceil(m_parkUS + 10000 + m_returnUS + m_holdUS + m_sweepUS, 0, 0xFFFFFFFFll)));
}

void CQuartzBRegisterGenerator::GenerateSequencerTiming(int chip, CPtrCtrl* list) const {
  SocGen_GenerateSequencerTiming(&m_param, m_clockMHz, chip, list);
}

// Sets up the output port, sample processing, channel paths, link clocks and sleep of one chip.
// The processing settings come from wave 0 alone, even when there are several waves.
void CQuartzBRegisterGenerator::GenerateDataOutput(int i, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  const int rate = w.RawSampleRate;  // 1..255 after the clamps

  uint32_t port = 0x1110000;
  if (c.SPIChannels[i] == 1) port += 0x1000;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI) port += 1;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) port += 8;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_MIPI) port += 2;
  RegGen_Add(list, 0x60009004, port);
  RegGen_Add(list, 0x60009014, 0x00020000);
  RegGen_Add(list, 0x60009028, static_cast<uint32_t>(i & 3));

  RegGen_Add(list, 0x60005040, SocGen_DecimationWord(&m_param));
  // The filter flag is inverted: bit 16 is set when the filter is off. The coefficient, held to
  // 3..8 by the constructor, fits its four bits.
  RegGen_Add(list, 0x60005080, (static_cast<uint32_t>(c.IIRCoef) & 0xF) | 0x20200u | (c.IIREnable ? 0 : 0x10000u));
  const uint32_t offset = static_cast<uint32_t>(w.RawSampleOffset / rate) & 0xFFF;
  // The offset is converted from clock cycles to samples and the size is stored less one: offset
  // 600 at rate 2 with 1024 samples gives 0x012C03FF. SocGen_AppendRangeRows writes the same
  // offset to 0x60005060, so the two must agree.
  RegGen_Add(list, 0x60005054, offset << 16 | (static_cast<uint32_t>(w.RawSampleSize - 1) & 0x1FFF));
  SocGen_AppendRangeRows(&m_param, list);
  // Same window codes as for the range FFT, but unshifted.
  uint32_t dopplerWindow = 3;
  if (w._2DFFTWindowType == RADAR_WINDOW_HAMMING) dopplerWindow = 1;
  if (w._2DFFTWindowType == RADAR_WINDOW_HANNING) dopplerWindow = 2;
  if (w._2DFFTWindowType == RADAR_WINDOW_BLACKMAN) dopplerWindow = 0;
  RegGen_Add(list, 0x600050C4, dopplerWindow);
  SocGen_AppendDopplerRows(&m_param, list);

  // The transmitter mask is used only for a single chip with a transmitter on; a cascade, or no
  // transmitter at all, takes 1. One chip with both transmitters and all four receivers gives
  // 0x30F before the data type bits.
  int t = 1;
  if (c.ChipCount <= 1 && (c.TxChannelBit[i] & 3) != 0) t = c.TxChannelBit[i];
  uint32_t path = (static_cast<uint32_t>(t & 3) << 8) | (static_cast<uint32_t>(c.RxChannelBit[i]) & 0xF);
  if (c.DataType == RADAR_DATA_IO_RAW || c.DataType == RADAR_DATA_DS_RAW) path |= c.IIREnable ? 1u << 17 : 1u << 16;
  if (c.DataType == RADAR_DATA_1DFFT) path |= 1u << 18;
  if (c.DataType == RADAR_DATA_2DFFT) path |= 1u << 19;
  RegGen_Add(list, 0x60001000, path);

  RegGen_Add(list, 0x60001108, SocGen_LvdsDivider(c.LVDSClockMHz[i]));
  SocGen_AppendSpiDivider(c.SPIClockMHz[i], list);

  // Sleep time in units of 8 us, so 15000 us becomes 1875. It is written only at levels 3 and 4;
  // if the level was lowered to 2 because the tail was too short, all four registers get 0.
  const uint32_t d = static_cast<uint32_t>(RegGen_Round(m_suspendUS / 8, -kBig, kBig));
  uint32_t power[4] = {0, 0, 0, 0};
  if (c.LowPowerLevel == 3) power[0] = 0x40, power[1] = d, power[2] = 9, power[3] = 0x33;
  if (c.LowPowerLevel == 4) power[0] = 0x40, power[1] = d, power[2] = 0xF, power[3] = 0;
  RegGen_Add(list, 0x60000600, power[0]);
  RegGen_Add(list, 0x60000608, power[1]);
  RegGen_Add(list, 0x60000630, power[2]);
  RegGen_Add(list, 0x60000840, power[3]);
  RegGen_Add(list, 0x6000084C, 0xFFFF);
}

// Lists the transmit slots of a frame, arranges them with the waves into repeated groups, and lets
// the sequencer generator turn the groups into register writes, returning its result. WaveCount
// must be at least 1, since the repeat counts divide by it.
int SocGen_GenerateV2ChirpProgram(const tagRADARPARAMETER* p, int i, double clockMHz, bool onyxV, CPtrCtrl* list,
                                  double* idleFreqHz, double* topFreqHz) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  // Onyx V: three transmitters, no cascade rule, a ninth of the radiated
  // frequency on a finer step, and no chirp calibration.
  const int txPerChip = onyxV ? 3 : 2;
  const double scale = onyxV ? 1.0 / 9.0 : 1.0;
  auto gen = std::make_unique<CSocPatGen_Generator_V2>();
  gen->m_chipIndex = i;
  gen->m_chipType = c.ChipType;
  gen->m_clockMHz = clockMHz;
  gen->m_stepMHz = onyxV ? clockMHz / 8388608.0 : clockMHz / 131072.0;
  gen->m_groupCount = 0;

  const int sawtooth = c.WaveType == RADAR_WAVE_SAW_CW ? 1 : 0;
  const int txChannels = RadarParameter_GetTxChannelCount(p);
  const int64_t txCount = std::max(txChannels, 1);
  int txOthers = 0, rxOthers = 0;
  for (int chip = 1; chip < c.ChipCount && !onyxV; ++chip) {
    txOthers += std::popcount(static_cast<unsigned>(c.TxChannelBit[chip] & 3));
    rxOthers += std::popcount(static_cast<unsigned>(c.RxChannelBit[chip] & 0xF));
  }
  // Only chip 0 takes this path, and only when another chip has a channel enabled.
  const bool cascade = i == 0 && (txOthers > 0 || rxOthers > 0);

  struct Candidate {
    int txMask;
  };
  std::vector<Candidate> candidates;
  bool fallbackUsed = false;
  // Slots are collected over all chips, so every chip runs the same number of chirps and stays in
  // step; a slot owned by another chip has mask 0 here. With two chips each using transmitter 0,
  // chip 0 gets masks 3 and 2 (bit 1 from the cascade rule) and chip 1 gets 0 and 1.
  for (int chip = 0; chip < c.ChipCount; ++chip)
    for (int t = 0; t < txPerChip; ++t) {
      const bool set = Bit(c.TxChannelBit[chip], t);
      // With no transmitter enabled anywhere, one slot with nothing of its own switched on is
      // still made, so the frame has a chirp to receive in.
      const bool fallback = chip == i && t == 0 && txChannels == 0 && !fallbackUsed;
      if (!set && !fallback) continue;
      fallbackUsed = fallbackUsed || fallback;
      int mask = chip == i && set ? 1 << t : 0;
      if (cascade) mask |= 2;
      candidates.push_back({mask});
    }

  auto addChirp = [&](tagSOCPATGEN_GROUP* g, int wave, const Candidate& cand) {
    // Chirps beyond the group's capacity are dropped without a message.
    if (g->ChirpCount >= SOCPATGEN_MAX_CHIRPS) return;
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[wave];
    tagSOCPATGEN_CHIRP& chirp = g->Chirps[g->ChirpCount++];
    chirp = tagSOCPATGEN_CHIRP();
    chirp.IdleFreqMHz = w.IdleFreq * scale * 1e-6;
    chirp.TopFreqMHz = w.TopFreq * scale * 1e-6;
    chirp.StartTimeUS = w.ChirpStartTimeUS;
    chirp.UpTimeUS = w.ChirpUpTimeUS;
    chirp.DownTimeUS = w.ChirpDownTimeUS;
    chirp.StopTimeUS = w.ChirpStopTimeUS;
    chirp.StepWidth = w.ChirpUpDownStepWidth;
    chirp.Sawtooth = sawtooth;
    chirp.LowPowerLevel = c.LowPowerLevel;
    chirp.TxMask = cand.txMask;
    // Transmitters and receive path are active only in phases the sampling window touches. In a
    // cascade the second transmitter entry of chip 0 stays on through all phases.
    const uint8_t u = static_cast<uint8_t>(GetAdcWindowChirpPhases(c.ChipType, &w));
    chirp.TxPhaseMask[0] = u;
    chirp.TxPhaseMask[1] = cascade ? 0xFF : u;
    if (onyxV) chirp.TxPhaseMask[2] = u;
    chirp.RfPhaseMask = u;
  };
  auto addGroup = [&](int wave, int64_t repeat) -> tagSOCPATGEN_GROUP* {
    if (gen->m_groupCount >= SOCPATGEN_MAX_GROUPS) return nullptr;
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[wave];
    tagSOCPATGEN_GROUP* g = &gen->m_groups[gen->m_groupCount++];
    g->ChirpCount = 0;
    // A frame with fewer chirps than one pass still runs that pass once.
    g->Repeat = static_cast<uint32_t>(std::clamp<int64_t>(repeat, 1, 0xFFFFFFFFll));
    g->PreFreqMHz = g->NopFreqMHz = w.IdleFreq * scale * 1e-6;
    g->PreTimeUS = w.FramePreTimeUS;
    // Tails over 2 us are made 1 us shorter on every chip but the first, so their frame is that
    // much shorter than chip 0's.
    g->NopTimeUS = i != 0 && w.FrameNOPTimeUS > 2 ? w.FrameNOPTimeUS - 1 : w.FrameNOPTimeUS;
    g->LowPowerLevel = c.LowPowerLevel;
    g->TxFlags = c.TxChannelBit[i] | (c.ChipCount > 1 && !onyxV ? 2 : 0);
    return g;
  };

  const int waves = mw.WaveCount;  // 1..4 after the clamps
  const int64_t perFrame = mw.WaveInfo[0].ChirpsPerFrame;
  switch (mw.WaveCombineMode) {
    case 0:
    case 1: {
      // One group holds every wave and slot. 256 chirps with 2 waves and 2 transmitters make 4
      // chirps repeated 64 times. Mode 0 runs all slots of a wave before the next wave; mode 1
      // runs all waves of a slot before the next slot.
      tagSOCPATGEN_GROUP* g = addGroup(0, perFrame / (waves * txCount));
      if (mw.WaveCombineMode == 0) {
        for (int w = 0; w < waves; ++w)
          for (const Candidate& cand : candidates) addChirp(g, w, cand);
      } else {
        for (const Candidate& cand : candidates)
          for (int w = 0; w < waves; ++w) addChirp(g, w, cand);
      }
      break;
    }
    case 2:
      for (const Candidate& cand : candidates) {
        tagSOCPATGEN_GROUP* g = addGroup(0, perFrame / waves);
        if (!g) break;
        // Each slot has its own group here, so the chip-wide flags set by addGroup are replaced by
        // that slot's mask.
        g->TxFlags = cand.txMask;
        for (int w = 0; w < waves; ++w) addChirp(g, w, cand);
      }
      break;
    case 3:
      for (int w = 0; w < waves; ++w) {
        // Each wave has its own group, with its own timing and chirp count: 128 chirps over 2
        // transmitters repeat 64 times.
        tagSOCPATGEN_GROUP* g = addGroup(w, mw.WaveInfo[w].ChirpsPerFrame / txCount);
        if (!g) break;
        for (const Candidate& cand : candidates) addChirp(g, w, cand);
      }
      break;
    default:
      // No frame layout for this mode: an empty program, never one made
      // from unset chirps.
      DbgOutputA(3, "%s: WaveCombineMode %d has no frame layout; the chirp program is empty\r\n",
                 onyxV ? "COnyxVRegisterGenerator" : "CQuartzBRegisterGenerator", mw.WaveCombineMode);
      break;
  }

  double idleMHz = 0, topMHz = 0;
  const int fits = gen->Generate(!onyxV && waves == 1, &idleMHz, &topMHz, list);
  // Undoes the division by nine and the change to MHz, so callers get radiated frequencies in Hz.
  // Either result pointer may be null.
  const double toHz = onyxV ? 9000000.0 : 1000000.0;
  if (idleFreqHz) *idleFreqHz = idleMHz * toHz;
  if (topFreqHz) *topFreqHz = topMHz * toHz;
  return fits;
}

int CQuartzBRegisterGenerator::GenerateChirpProgram(int i, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz) {
  return SocGen_GenerateV2ChirpProgram(&m_param, i, m_clockMHz, false, list, idleFreqHz, topFreqHz);
}

// A chip index out of range or a missing list returns before anything is written. The stop, config
// and start lists are appended to, so the caller decides what they hold beforehand.
void CQuartzBRegisterGenerator::GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                             CPtrCtrl* start, double* idleFreqHz, double* topFreqHz) {
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !modCalibration || !stop || !config || !start) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  // These must be set before GenerateModCalibration and SettleWord, which read them.
  m_calibrationSteps = 120;
  m_settleUS = 600;
  m_holdUS = 10000;
  m_sweepUS = 72000;
  m_returnUS = 200;
  m_parkUS = 100;

  GenerateModCalibration(chip, modCalibration);

  const uint32_t kStop[][2] = {{0x60000410, 3}, {0x60001080, 0}, {0x60000484, 0x10}, {0x60009004, 0},
                               {0x60005000, 0}, {0x6000F100, 0}, {0x6000F104, 0},    {0x6000F000, 0}};
  for (auto& item : kStop) RegGen_Add(stop, item[0], item[1]);

  GenerateSequencerTiming(chip, config);
  GenerateDataOutput(chip, config);
  GenerateChirpProgram(chip, config, idleFreqHz, topFreqHz);
  RegGen_Add(config, 0x6000F160, SettleWord());

  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) {
    // Bit 5 is added for any data type other than 0.
    RegGen_Add(start, 0x60001080, c.DataType != 0 ? 0x125 : 0x105);
    RegGen_Add(start, 0x60000484, 0x13);
  } else {
    RegGen_Add(start, 0x60001080, 0);
    RegGen_Add(start, 0x60000484, 0x10);
  }
  // A secondary chip writes 0 where the primary writes 0x33, but waits just as long, so the start
  // lists keep the same timing.
  const uint32_t s = IsSecondary(chip) ? 0 : 0x33;
  RegGen_Add(start, 0x60005000, 0x10110);
  RegGen_Add(start, 0x6000F000, s);
  RegGen_AddDelay(start, 1000);
  RegGen_Add(start, 0x6000F000, 0);
  // With the 1000 us waits around it, 2102000 us pass between the first write to 0x6000F000 and
  // the one to 0x6000F100 that follows.
  RegGen_AddDelay(start, 2100000);
  RegGen_Add(start, 0x6000F000, s);
  RegGen_AddDelay(start, 1000);
  RegGen_Add(start, 0x6000F100, 0x101);
  // Held for 1000 us and then cleared, which makes it a pulse; it comes after 0x6000F100 is set.
  RegGen_Add(start, 0x60002034, 0x10000);
  RegGen_AddDelay(start, 1000);
  RegGen_Add(start, 0x60002034, 0);
}
