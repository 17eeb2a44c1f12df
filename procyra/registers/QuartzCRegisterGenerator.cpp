/*
 * Builds the register lists of one Quartz C chip: calibration, stop, configuration and start
 * writes, and at low-power level 4 a copy of all four in always-on RAM. The constructor takes a
 * clamped copy of the record, and the Append methods rely on those limits for their divisions and
 * bit fields. GenerateChip sets the calibration times first, because the calibration and the
 * settle word read them, and then fills the lists in turn. The configuration is made up of
 * sequencer timing, data path, wave selection, chirp program and settle word, in that order. The
 * RAM copy has to come last since it reads the finished lists.
 */
#include "procyra/registers/QuartzCRegisterGenerator.h"

#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/QuartzBRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace {

// Limits for a rounding that is not meant to be cut off; 2^62 can be negated and still fits
// int64_t.
constexpr int64_t kBig = int64_t{1} << 62;

int Bit(int value, int bit) { return (value >> bit) & 1; }

// The code sits in bits 4 and 5 and leaves the low four bits free for the size code or cut bits
// that callers combine with it. A type not listed gets 0x30.
uint32_t WindowCode(int type) {
  switch (type) {
    case RADAR_WINDOW_HAMMING: return 0x10;
    case RADAR_WINDOW_HANNING: return 0x20;
    case RADAR_WINDOW_BLACKMAN: return 0x00;
    default: return 0x30;
  }
}

// Bits 22 and up hold the last coefficient index, bits 12 and up the first: start 16 and size 100
// give 115 << 22 | 16 << 12. When disabled, the range is the full 0..1023. Indices have to stay
// below 1024 or the last one loses its top bits in the shift.
uint32_t CoefficientWindow(const tagRADAR_WAVE_INFO& w) {
  if (!w._1DFFTWinCoefEnable) return 0xFFC00000u;
  const uint32_t start = static_cast<uint32_t>(w._1DFFTWinCoefStart);
  return ((start + static_cast<uint32_t>(w._1DFFTWinCoefSize) - 1) << 22) | (start << 12);
}

// log2 of the range FFT size in units of 64 points; below 64 points 0.
uint32_t FftSizeCode(const tagRADAR_WAVE_INFO& w) {
  // 256 points give 256 / 64 = 4 and code 2. The lower limit of 1 keeps the logarithm away from 0
  // for sizes below 64.
  return static_cast<uint32_t>(std::lround(std::log2(std::max(w._1DFFTCalcSize / 64, 1))));
}

// Needs a rate of at least 1, which the constructor ensures. Rates between powers of two go to the
// nearest exponent: 4 gives 2, and 3 gives 2 as well.
int RateLog(const tagRADAR_WAVE_INFO& w) { return static_cast<int>(std::lround(std::log2(w.RawSampleRate))); }

// The record counts the offset in raw samples, the register in samples after rate reduction:
// offset 60 at rate 4 becomes 15. It is cut to 13 bits.
uint32_t SampleOffset(const tagRADAR_WAVE_INFO& w) {
  return static_cast<uint32_t>(w.RawSampleOffset / w.RawSampleRate) & 0x1FFF;
}

// The size is stored less one in the low 13 bits and the offset from bit 15: 256 samples at offset
// 60 and rate 4 give 0xFF | 15 << 15 = 0x780FF.
uint32_t SampleWindow(const tagRADAR_WAVE_INFO& w) {
  return (static_cast<uint32_t>(w.RawSampleSize - 1) & 0x1FFF) | SampleOffset(w) << 15;
}

}  // namespace

CQuartzCRegisterGenerator::CQuartzCRegisterGenerator(const tagRADARPARAMETER* record) {
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = m_param.MULTI_WAVE_INFO;
  // Three is the limit because AppendWaveSelect has register banks for waves 1 and 2 besides wave
  // 0. The counts are clamped before the loop and the wave rules below, which use them.
  mw.WaveCount = std::clamp(mw.WaveCount, 1, 3);
  c.IIRCoef = std::clamp(c.IIRCoef, 3, 8);
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  for (int chip = 0; chip < c.ChipCount; ++chip) {
    c.SPIChannels[chip] = std::clamp(c.SPIChannels[chip], 1, 4);
    c.LVDSChannels[chip] = std::clamp(c.LVDSChannels[chip], 1, 4);
    // A chip has two transmitters and four receivers here; stray higher bits would otherwise spill
    // into neighbouring register fields.
    c.TxChannelBit[chip] &= 3;
    c.RxChannelBit[chip] &= 0xF;
  }
  // May shorten the frame tails and lower the power level, so it has to run before anything reads
  // either of them. The cut-bit limit of 15 keeps that value in the four bits below the window
  // code.
  m_nopReductionUS = SocGen_AdjustWaves(&m_param, 15);
  m_clockMHz = RegGen_ChipClockMHz(c.ChipType);
}

// Writes the analogue setup and calibration, then runs a calibration sweep unless the chip is at
// level 4. This list is emptied first, while the other Append methods add to what their list
// already holds.
void CQuartzCRegisterGenerator::AppendModCalibration(int chip, CPtrCtrl* list) {
  list->DeleteAll();
  RegGen_Add(list, 0x6000C03C, 0xF04);
  RegGen_Add(list, 0x6000C044, 0x3F);
  RegGen_Add(list, 0x6000C034, 0x4644);
  RegGen_Add(list, 0x6000C000, 0x101);
  RegGen_AddDelay(list, 1000);
  SocGen_GenerateRfGain(&m_param, chip, list);

  const uint32_t word = SocGen_CalibrationWord(&m_param, m_clockMHz);
  // The rows are a sequence and not a set: 0x6000F044 and 0x6000F020 occur twice, so the table
  // must not be sorted or stripped of repeats.
  const uint32_t table[][2] = {
      {0x6000F044, 0x00020010}, {0x6000F000, 0x80000000}, {0x6000F020, 0x7E88244F}, {0x6000F004, 0x00001999},
      {0x6000F008, 0x04770052}, {0x6000F00C, 0xF0001000}, {0x6000F010, 0xB3332CCC}, {0x6000F018, 0x0036A300},
      {0x6000F01C, 0x0000033F}, {0x6000F020, 0x7E88244F}, {0x6000F024, 0x0000640D}, {0x6000F028, 0x0006E555},
      {0x6000F02C, 0x0000D247}, {0x6000F030, 0x01902421}, {0x6000F034, 0x00022828}, {0x6000F038, 0x03451000},
      {0x6000F044, 0x00020010}, {0x6000F048, 0x00000001}, {0x6000F054, word & 0x0FFFFFFF},
      {0x6000F060, 0x01DE0000}, {0x6000F064, 0x000000C8}};
  for (auto& item : table) RegGen_Add(list, item[0], item[1]);
  // Sets and clears bit 31 twice while bit 0 stays set, with a delay of 1000 after each write.
  for (uint32_t v : {0x80000001u, 1u, 0x80000001u, 1u}) {
    RegGen_Add(list, 0x6000F000, v);
    RegGen_AddDelay(list, 1000);
  }
  RegGen_Add(list, 0x6000F100, 0);
  RegGen_Add(list, 0x6000F104, 0);
  SocGen_GenerateRxChain(&m_param, list);

  // Level 4 boots from the always-on copy: no calibration program there.
  if (m_param.CHIPCONFIGINFO.LowPowerLevel >= 4) return;
  auto sequencer = std::make_unique<CSocPatGen_Generator_V3>();
  sequencer->m_chipIndex = chip;
  sequencer->m_chipType = m_param.CHIPCONFIGINFO.ChipType;
  sequencer->m_clockMHz = m_clockMHz;
  // One frequency step is the clock divided by 2^17; a 100 MHz clock would give about 762.94 Hz.
  // The calibration word counts these steps, so multiplying by the step below turns it back into
  // MHz.
  sequencer->m_stepMHz = m_clockMHz / 131072.0;
  sequencer->m_groupCount = 0;
  sequencer->GenerateCalibration(word * sequencer->m_stepMHz, m_holdUS, m_sweepUS, m_returnUS, m_parkUS,
                                 m_calibrationSteps, list);
  RegGen_Add(list, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleFactor));
  RegGen_Add(list, 0x6000F100, 0x101);
  // Waits for the whole sweep plus a reserve of 10000: with the times set in GenerateChip, 10000 +
  // 72000 + 200 + 100 + 10000 = 92300. The sum is rounded up and limited to the 32 bits of a
  // value.
  RegGen_AddDelay(list, static_cast<uint32_t>(
                            RegGen_Ceil(m_holdUS + m_sweepUS + m_returnUS + m_parkUS + 10000, 0, 0xFFFFFFFFll)));
}

// Describes the data path for wave 0, from the output port and filter through both FFTs to the
// clocks and sleep registers. Waves 1 and 2 are added by AppendWaveSelect.
void CQuartzCRegisterGenerator::AppendDataPath(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  // At least 1, so that the row count of the 2D data types below does not drop to 0 when no
  // transmitter is enabled.
  const int64_t txCount = std::max(RadarParameter_GetTxChannelCount(&m_param), 1);
  const int r = RateLog(w);

  uint32_t port = 0x01110000;
  // The lane count goes from bit 12 and the port kind into the low bits: four SPI channels give
  // 0x01114001, four LVDS channels 0x01114002. Other output types keep the bare value.
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI) port |= static_cast<uint32_t>(c.SPIChannels[chip]) << 12 | 1;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) port |= static_cast<uint32_t>(c.LVDSChannels[chip]) << 12 | 2;
  RegGen_Add(list, 0x60009000, port);
  RegGen_Add(list, 0x60009014, 0x00020000);
  RegGen_Add(list, 0x60009008, static_cast<uint32_t>(chip & 3) << 20);
  RegGen_Add(list, 0x60005054, SampleWindow(w));
  RegGen_Add(list, 0x60005060, SampleOffset(w));
  uint32_t filter = (static_cast<uint32_t>(c.IIRCoef) & 0xF) | 0x00020200;
  if (!c.IIREnable) filter |= 0x00010000;
  // Rate 1 has exponent 0 and needs its own bit, because r - 1 would be negative. Rate 4 has
  // exponent 2 and writes 1 from bit 25.
  filter |= r == 0 ? 0x01000000u : (static_cast<uint32_t>(r - 1) & 7) << 25;
  if (c.ChirpHeaderAutoReset) filter |= 1u << 28;
  if (c.FrameHeaderAutoReset) filter |= 1u << 29;
  RegGen_Add(list, 0x60005080, filter);
  RegGen_Add(list, 0x60005094, WindowCode(w._1DFFTWindowType) | FftSizeCode(w) | CoefficientWindow(w));
  RegGen_Add(list, 0x600050B0, static_cast<uint32_t>(w._1DFFTOutputCutbitCount));
  // Packs a start and a count less one into the two halves of a word. The low half is a length and
  // not an end index: start 8 and count 64 give 0x0008003F.
  auto span = [](int64_t start, int64_t count, uint32_t mask) {
    return static_cast<uint32_t>(((start & mask) << 16) | ((count - 1) & mask));
  };
  RegGen_Add(list, 0x600050E4, span(w._1DFFTOutputStartCol, w._1DFFTOutputCols, 0x3FF));
  uint32_t rows = 32;
  // The row count follows what is sent: the frame's chirps for raw data, the configured row range
  // for range data, and one Doppler spectrum per transmitter for 2D data, so two transmitters with
  // 32 points give 63. Other types keep 32.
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
  uint32_t window2 = 3;
  if (w._2DFFTWindowType == RADAR_WINDOW_HAMMING) window2 = 1;
  if (w._2DFFTWindowType == RADAR_WINDOW_HANNING) window2 = 2;
  if (w._2DFFTWindowType == RADAR_WINDOW_BLACKMAN) window2 = 0;
  RegGen_Add(list, 0x600050C4,
             window2 | (static_cast<uint32_t>(w._2DFFTCalcSize - 1) & 0xFF) << 16 |
                 static_cast<uint32_t>(w._1DFFTOutputCols - 1) << 24);
  RegGen_Add(list, 0x600050F4, span(w._2DFFTOutputStartCol, w._2DFFTOutputCols, 0xFF));
  RegGen_Add(list, 0x600050F8, span(w._2DFFTOutputStartRow, w._2DFFTOutputRows, 0xFF));
  RegGen_Add(list, 0x60001108, SocGen_LvdsDivider(c.LVDSClockMHz[chip]));
  RegGen_Add(list, 0x60002008, static_cast<uint32_t>(c.RxChannelBit[chip]) << 28 | 0x01000004);
  SocGen_AppendSpiDivider(c.SPIClockMHz[chip], list);
  RegGen_Add(list, 0x60007000, 0x07000642);

  // The sleep time in units of 8 us, so 4000 us is written as 500.
  const uint32_t d = static_cast<uint32_t>(RegGen_Round(m_nopReductionUS * 0.125, -kBig, kBig));
  // Levels other than 3 and 4 write zeros, which includes a record whose level was lowered at
  // construction because its tail was too short.
  uint32_t power[3] = {0, 0, 0xFFFF0000};
  if (c.LowPowerLevel == 3) power[0] = 0x00090086, power[1] = d, power[2] = 0xFFFF0033;
  if (c.LowPowerLevel == 4) power[0] = 0x103F0086, power[1] = d;
  RegGen_Add(list, 0x60000600, power[0]);
  RegGen_Add(list, 0x60000608, power[1]);
  RegGen_Add(list, 0x60000840, power[2]);
}

// Writes the sampling and range FFT settings of waves 1 and 2, then tells the Doppler stage and
// the transmitters which chirps of the frame are theirs. The positions have to match the chirp
// order built in AppendSequencerProgram.
void CQuartzCRegisterGenerator::AppendWaveSelect(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_MULTI_WAVE_INFO& mw = m_param.MULTI_WAVE_INFO;
  const int waves = mw.WaveCount;  // 1..3
  for (int w = 1; w < waves; ++w) {
    const tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    const uint32_t base = w == 1 ? 0x60005120 : 0x60005130;
    const int r = RateLog(wave);
    // Rate 1 is marked by 0xF. Other rates give even codes, 2 for rate 4 and at most 14 for rate
    // 255, so they cannot be mistaken for the mark.
    const uint32_t code = r == 0 ? 0xFu : static_cast<uint32_t>(r - 1) << 1;
    RegGen_Add(list, base, SampleWindow(wave) | code << 28);
    RegGen_Add(list, base + 4, SampleOffset(wave));
    RegGen_Add(list, base + 8,
               (FftSizeCode(wave) & 7) << 28 | (static_cast<uint32_t>(wave._1DFFTOutputStartCol) & 0x3FF) << 16 |
                   (static_cast<uint32_t>(wave._1DFFTOutputCols - 1) & 0x3FF));
    // The fields do not overlap: cut bits in 0..3, window code in 4..5 and coefficient range from
    // bit 12.
    RegGen_Add(list, base + 12,
               WindowCode(wave._1DFFTWindowType) | static_cast<uint32_t>(wave._1DFFTOutputCutbitCount) |
                   CoefficientWindow(wave));
  }

  // Which chirps of the frame the on-chip 2D FFT takes for each transmitter.
  const int txCount = std::max(RadarParameter_GetTxChannelCount(&m_param), 1);
  const bool dopplerData = c.DataType == RADAR_DATA_2DFFT || c.DataType == RADAR_DATA_2DFFT_PEAK ||
                           c.DataType == RADAR_DATA_HAS_RDM;
  // A selection is needed when 2D data is produced and the frame mixes several waves or chips.
  const int enable = dopplerData && (waves > 1 || c.ChipCount > 1) ? 1 : 0;
  int before = 0;
  // Transmitters are numbered across the chips, so a chip's first position comes after those of
  // the chips before it; chip 0 starts at 0.
  for (int i = 0; i < chip && i < c.ChipCount; ++i) before += std::popcount(static_cast<unsigned>(c.TxChannelBit[i] & 3));
  const int tx0 = Bit(c.TxChannelBit[chip], 0), tx1 = Bit(c.TxChannelBit[chip], 1);
  const int64_t select0 = mw.TxWaveSelect[chip][0], select1 = mw.TxWaveSelect[chip][1];
  int64_t stride = 0, start0 = 0, start1 = 0;
  switch (mw.WaveCombineMode) {
    case 0:
      // Mode 0 sends a wave on all transmitters before the next wave. With two waves and both
      // transmitters of chip 0, TX1 selecting wave 1 starts at 0 + 1 + 2 * 1 = 3. The period of 4
      // chirps is written less one.
      stride = int64_t{waves} * txCount - 1;
      start0 = tx0 ? txCount * select0 + before : 0;
      start1 = tx1 ? before + 1 + txCount * select1 : 0;
      break;
    case 1:
      // Mode 1 keeps a transmitter's waves together, so a transmitter step is worth waves
      // positions: with two waves, TX1 selecting wave 1 starts at 1 + 2 + 0 = 3.
      stride = int64_t{waves} * txCount - 1;
      start0 = tx0 ? select0 + int64_t{before} * waves : 0;
      start1 = tx1 ? select1 + waves + int64_t{before} * waves : 0;
      break;
    case 3:
      // In mode 3 a wave has its own group, so the position depends on the transmitter alone and
      // the wave selection is not used.
      stride = txCount - 1;
      start0 = tx0 ? before : 0;
      start1 = tx1 ? before + 1 : 0;
      break;
    default: break;
  }
  DbgOutputA(2, "2DFFT TxWaveSel: Chip=%d, En=%d, Tx0[%d, %d], Tx1[%d, %d]\r\n", chip, enable,
             static_cast<int>(start0), static_cast<int>(stride), static_cast<int>(start1), static_cast<int>(stride));
  auto u = [](int64_t v) { return static_cast<uint32_t>(v); };
  RegGen_Add(list, 0x60005140, u(enable) | u(start0) << 8 | u(stride) << 12 | u(start1) << 16 | u(stride) << 20);

  // Which chirp positions each of this chip's transmitters owns.
  uint32_t m[2] = {0, 0};
  uint32_t k = 1, lanes = 1;
  const int mode = mw.WaveCombineMode;
  // Walks the enabled transmitters of all chips and hands out positions in order; p counts them
  // all, while bits are set for this chip alone. Two waves with TX0 and TX1 on one chip give masks
  // 0x3 and 0xC in mode 1 and k = 3 << 4 | 1 = 0x31; in mode 0 the masks are 1 and 2 and k is
  // 0x11.
  if (mode == 0 || mode == 1 || mode == 3) {
    const int positions = mode == 1 ? waves : 1;
    int p = 0;
    for (int i = 0; i < c.ChipCount; ++i)
      for (int t = 0; t < 2; ++t) {
        if (!Bit(c.TxChannelBit[i], t)) continue;
        for (int n = 0; n < positions; ++n, ++p)
          if (i == chip && p < 32) m[t] |= 1u << p;
      }
    // The lower limit covers a record without transmitters, where p stays 0 and p - 1 would wrap.
    k = (static_cast<uint32_t>(std::clamp(p, 1, 31) - 1) << 4) | 1;
    lanes = mode == 1 ? 1 : static_cast<uint32_t>(std::clamp(txCount, 1, 4));
  } else if (mode == 2) {
    // Mode 2 gives a transmitter its own group, so both masks name position 0.
    m[0] = m[1] = 1;
  }
  RegGen_Add(list, 0x60001200, k);
  RegGen_Add(list, 0x60001204, m[0]);
  RegGen_Add(list, 0x60001208, m[1]);
  // Lanes are limited to 1..4, so the value less one fits the two-bit fields. Two waves with two
  // lanes give 0x10 | 0x400 | 0x100 | 0x40 | 3 = 0x553.
  const uint32_t l = lanes - 1;
  RegGen_Add(list, 0x60001220,
             static_cast<uint32_t>(waves - 1) << 4 | l << 10 | l << 8 | l << 6 | (waves > 1 ? 3u : 0u));
}

// Lays out the frame as groups of chirps according to the combine mode, then lets the V3 sequencer
// turn them into register writes. Returns the sequencer's result; either out pointer may be null.
int CQuartzCRegisterGenerator::AppendSequencerProgram(int chip, CPtrCtrl* list, double* idleFreqHz,
                                                      double* topFreqHz) {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_MULTI_WAVE_INFO& mw = m_param.MULTI_WAVE_INFO;
  auto gen = std::make_unique<CSocPatGen_Generator_V3>();
  gen->m_chipIndex = chip;
  gen->m_chipType = c.ChipType;
  gen->m_clockMHz = m_clockMHz;
  gen->m_stepMHz = m_clockMHz / 131072.0;
  gen->m_groupCount = 0;

  const int waves = mw.WaveCount;  // 1..3
  // Kept beside the limited txCount because mode 2 has to recognise a record with no transmitter
  // at all, while the divisions need at least 1.
  const int txChannels = RadarParameter_GetTxChannelCount(&m_param);
  const int64_t txCount = std::max(txChannels, 1);
  // A single wave needs one chirp entry that repeats for the whole frame; with several waves there
  // is an entry per transmitter.
  const int64_t n = waves < 2 ? 1 : txCount;
  const eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  const eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);

  // Ignores a null group, which addGroup returns when the group table is full, and chirps beyond
  // the group's capacity.
  auto addChirp = [&](tagSOCPATGEN_GROUP* g, int wave, int txMask, int level) {
    if (!g || g->ChirpCount >= SOCPATGEN_MAX_CHIRPS) return;
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[wave];
    tagSOCPATGEN_CHIRP& chirp = g->Chirps[g->ChirpCount++];
    // Resets the slot so that fields not assigned below hold their defaults.
    chirp = tagSOCPATGEN_CHIRP();
    chirp.IdleFreqMHz = w.IdleFreq * 1e-6;
    chirp.TopFreqMHz = w.TopFreq * 1e-6;
    chirp.StartTimeUS = w.ChirpStartTimeUS;
    chirp.UpTimeUS = w.ChirpUpTimeUS;
    chirp.DownTimeUS = w.ChirpDownTimeUS;
    chirp.StopTimeUS = w.ChirpStopTimeUS;
    chirp.StepWidth = w.ChirpUpDownStepWidth;
    chirp.Sawtooth = c.WaveType == RADAR_WAVE_SAW_CW ? 1 : 0;
    chirp.LowPowerLevel = level;
    chirp.TxMask = txMask;
    for (int k = 0; k < SOCPATGEN_CHANNEL_SLOTS; ++k) chirp.TxAntiPhase[k] = w.TxAntiPhase[chip][k];
    // The chirp's gain codes come from the wave's own TX power.
    for (int k = 0; k < 2; ++k) chirp.TxGainIndex[k] = GetMatchTxGainConfigIndexByPOut(type, package, w.TxPOutdBm[chip][k]);
    // The transmitter and RF masks cover the phases that the sampling window touches. They are 0
    // when the window starts or ends at or after the chirp's end.
    const uint8_t u = static_cast<uint8_t>(GetAdcWindowChirpPhases(c.ChipType, &w));
    chirp.TxPhaseMask[0] = chirp.TxPhaseMask[1] = chirp.RfPhaseMask = u;
  };
  auto addGroup = [&](int wave, int64_t repeat, int level, int txFlags) -> tagSOCPATGEN_GROUP* {
    if (gen->m_groupCount >= SOCPATGEN_MAX_GROUPS) return nullptr;
    const tagRADAR_WAVE_INFO& w = mw.WaveInfo[wave];
    tagSOCPATGEN_GROUP* g = &gen->m_groups[gen->m_groupCount++];
    g->ChirpCount = 0;
    // At least one repeat, since the integer division in the callers can give 0: 2 chirps over 2
    // waves and 2 transmitters is 2 / 4 = 0.
    g->Repeat = static_cast<uint32_t>(std::clamp<int64_t>(repeat, 1, 0xFFFFFFFFll));
    g->PreFreqMHz = g->NopFreqMHz = w.IdleFreq * 1e-6;
    g->PreTimeUS = w.FramePreTimeUS;
    // Chips after the first get a tail 1 us shorter, 75 us for a configured 76. Tails of 2 us or
    // less stay as they are.
    g->NopTimeUS = chip != 0 && w.FrameNOPTimeUS > 2 ? w.FrameNOPTimeUS - 1 : w.FrameNOPTimeUS;
    g->LowPowerLevel = level;
    g->TxFlags = txFlags;
    return g;
  };

  const int level = c.LowPowerLevel;
  const int ownTx = c.TxChannelBit[chip];
  const int64_t perFrame = mw.WaveInfo[0].ChirpsPerFrame;
  switch (mw.WaveCombineMode) {
    case 0: {
      // With 64 chirps, two waves and two transmitters the group repeats 64 / 4 = 16 times over
      // four chirps, wave by wave. AppendWaveSelect counts its mode 0 positions in this order.
      tagSOCPATGEN_GROUP* g = addGroup(0, perFrame / (waves * n), level, ownTx);
      for (int w = 0; w < waves; ++w)
        for (int64_t k = 0; k < n; ++k) addChirp(g, w, ownTx, level);
      break;
    }
    case 1: {
      tagSOCPATGEN_GROUP* g = addGroup(0, perFrame / waves, level, ownTx);
      for (int w = 0; w < waves; ++w) addChirp(g, w, ownTx, level);
      break;
    }
    case 2: {
      // Tells whether a chip other than the first transmits or receives; chip 0 needs this for its
      // masks below.
      bool othersActive = false;
      for (int i = 1; i < c.ChipCount; ++i)
        othersActive = othersActive || (c.TxChannelBit[i] & 3) != 0 || (c.RxChannelBit[i] & 0xF) != 0;
      // Goes through the transmitters of all chips and not just this one's, so the chips get the
      // same number of groups. In a group of another chip's transmitter this chip's mask is 0,
      // apart from chip 0's case below.
      for (int i = 0; i < c.ChipCount; ++i)
        for (int t = 0; t < 2; ++t) {
          const bool enabled = Bit(c.TxChannelBit[i], t);
          // Without a transmitter anywhere, one group with mask 0 is still made so that the frame
          // is not empty.
          if (!enabled && !(i == chip && t == 0 && txChannels == 0)) continue;
          int mask = i == chip && enabled ? 1 << t : 0;
          int groupLevel = level;
          // While another chip is in use, chip 0 keeps mask bit 1 set and runs at level 0 in all
          // groups, including those of the other chips.
          if (chip == 0 && othersActive) {
            mask |= 2;
            groupLevel = 0;
          }
          tagSOCPATGEN_GROUP* g = addGroup(0, perFrame / waves, groupLevel, mask);
          for (int w = 0; w < waves; ++w) addChirp(g, w, mask, groupLevel);
        }
      break;
    }
    case 3:
      for (int w = 0; w < waves; ++w) {
        // The group takes its repeat, lead-in time and tail from its own wave, where the other
        // modes use wave 0.
        tagSOCPATGEN_GROUP* g = addGroup(w, mw.WaveInfo[w].ChirpsPerFrame, level, ownTx);
        for (int64_t k = 0; k < n; ++k) addChirp(g, w, ownTx, level);
      }
      break;
    default:
      DbgOutputA(3, "CQuartzCRegisterGenerator: WaveCombineMode %d has no frame layout; the chirp program is empty\r\n",
                 mw.WaveCombineMode);
      break;
  }

  // Start at 0 so that the out values are defined even when no group was added.
  double idleMHz = 0, topMHz = 0;
  const int fits = gen->Generate(waves <= 1 && level < 4, &idleMHz, &topMHz, list);
  if (idleFreqHz) *idleFreqHz = idleMHz * 1000000;
  if (topFreqHz) *topFreqHz = topMHz * 1000000;
  return fits;
}

void CQuartzCRegisterGenerator::AppendChipStart(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const bool lvds = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS;
  RegGen_Add(list, 0x60001080, lvds ? 0x1F20 : 0);
  RegGen_Add(list, 0x60001360, lvds ? 0x13 : 0x10);
  RegGen_Add(list, 0x60001088, 0x00555555);
  RegGen_Add(list, 0x6000900C, 0x100);
  RegGen_Add(list, 0x6000900C, 0);
  // The chip's own mask is used when it is alone and has a transmitter; otherwise the field is 1.
  int tx = 1;
  if (c.ChipCount <= 1 && (c.TxChannelBit[chip] & 3) != 0) tx = c.TxChannelBit[chip];
  uint32_t path = (c.SPISlaveMode[chip] ? 0x0F000000u : 0x0B000000u) | (static_cast<uint32_t>(c.RxChannelBit[chip]) & 0xF) |
                  (static_cast<uint32_t>(tx) & 3) << 8;
  // Bits 16 and 17 name the data kind, and at most one of these lines applies. Raw data, and DS
  // raw data without the IIR filter, leave them 0.
  if (c.DataType == RADAR_DATA_DS_RAW && c.IIREnable) path |= 0x00010000;
  if (c.DataType == RADAR_DATA_1DFFT) path |= 0x00020000;
  if (c.DataType == RADAR_DATA_2DFFT) path |= 0x00030000;
  RegGen_Add(list, 0x60001000, path);
  RegGen_Add(list, 0x60005000, 0x00010100);
  // Chips after the first in a multi-chip set start with bit 0 clear.
  RegGen_Add(list, 0x6000F000, chip == 0 || c.ChipCount == 1 ? 0x33 : 0x32);
  RegGen_AddDelay(list, 1000);
  RegGen_Add(list, 0x6000F100, 0x101);
  RegGen_Add(list, 0x60002034, 0x10000);
  RegGen_AddDelay(list, 1000);
  RegGen_Add(list, 0x60002034, 0);
}

// Stores the four lists as address and value pairs of 8 bytes each from 0x60008008 on, in the
// order in which they are to run.
void CQuartzCRegisterGenerator::AppendAonRam(CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                             CPtrCtrl* start, CPtrCtrl* aonRam) const {
  uint32_t slot = 0x60008008;
  uint32_t count = 0;
  for (const CPtrCtrl* list : {modCalibration, stop, config, start}) {
    for (int i = 0; i < list->GetCount(); ++i) {
      const uint64_t item = list->GetU64(i);
      uint32_t address = RadarRegister_ItemAddress(item);
      // Items whose upper half is 0xFFFF, such as the delays, are not real registers; the top byte
      // is dropped, so 0xFFFFFFFD is stored as 0x00FFFFFD.
      if ((address >> 16) == 0xFFFF) address &= 0x00FFFFFF;
      RegGen_Add(aonRam, slot, address);
      RegGen_Add(aonRam, slot + 4, RadarRegister_ItemValue(item));
      slot += 8;
      ++count;
    }
  }
  DbgOutputA(2, "Write Aon Ram Register Start!\r\n");
  // The number of pairs is known only after the loop, so the word ahead of the first slot is
  // written last.
  aonRam->AddU64(RadarRegister_MakeItem(0x60008000, count), 0);
}

void CQuartzCRegisterGenerator::GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                             CPtrCtrl* start, CPtrCtrl* aonRam, double* idleFreqHz,
                                             double* topFreqHz) {
  // Checked before anything is written, so a bad chip index or a missing list leaves the lists and
  // the out values untouched.
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !modCalibration || !stop || !config || !start || !aonRam) return;
  // Has to be set before the calibration is built. The settle factor is used again for the word
  // that closes the configuration.
  m_settleFactor = 600;
  m_calibrationSteps = 120;
  m_holdUS = 10000;
  m_sweepUS = 72000;
  m_returnUS = 200;
  m_parkUS = 100;

  AppendModCalibration(chip, modCalibration);

  const uint32_t kStop[][2] = {{0x60000410, 0}, {0x60001000, 0x0C000000}, {0x60005000, 0},
                               {0x6000F100, 0}, {0x6000F104, 0},          {0x6000F000, 0}};
  for (auto& item : kStop) RegGen_Add(stop, item[0], item[1]);

  SocGen_GenerateSequencerTiming(&m_param, m_clockMHz, chip, config);
  AppendDataPath(chip, config);
  AppendWaveSelect(chip, config);
  AppendSequencerProgram(chip, config, idleFreqHz, topFreqHz);
  // Repeats the settle word of the calibration list, which level 4 does not write there.
  RegGen_Add(config, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleFactor));

  AppendChipStart(chip, start);
  if (m_param.CHIPCONFIGINFO.LowPowerLevel == 4) AppendAonRam(modCalibration, stop, config, start, aonRam);
}
