/*
 * Turns a radar parameter record into lists of register writes that calibrate, stop, configure and
 * start the chips, plus short FPGA lists for development boards. Both generator classes clamp
 * their own copy of the record first, and later divisions and array indexes rely on that.
 * GenerateChip then sets the calibration timings and fills its four lists in a fixed order, since
 * list order is write order. The chirp program and the SPI link come from shared helpers, which
 * the two classes call with their own scales and lower limits. The start guard word is
 * process-wide state, read when a start list for a development board is built.
 */
#include "procyra/registers/QuartzARegisterGenerator.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/QuartzBRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// Limits wide enough that real frequencies pass RegGen_Ceil and RegGen_Trunc unclamped, while 2^62
// still fits an int64_t.
constexpr int64_t kBig = int64_t{1} << 62;

// Shared by all generators and threads. The word publishes no other data, so relaxed loads and
// stores are enough.
std::atomic<uint32_t> g_startGuardWord{REGGEN_DEFAULT_START_GUARD_WORD};

int Bit(int value, int bit) { return (value >> bit) & 1; }

// Decides whether a start list ends with the guard word and whether the Onyx IV FPGA list gets any
// content.
bool OnDevelopmentBoard(const tagRADARPARAMETER& p) {
  return p.CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON2 || p.CHIPCONFIGINFO.SourceType == RADAR_SOURCE_TALON4;
}

// Clamps both V1 families share: the chip and wave counts to what the
// record holds (the chirp program divides by the wave count), one TX per
// chip, a cascade never at full power, and the wave shapes.
void ClampV1Family(tagRADARPARAMETER* p, int rxMask) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  // The counts must be clamped before the loops below, which index the record's arrays with them.
  // A ChipCount of 0 becomes 1, so chip 0 still gets its channel masks.
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  mw.WaveCount = std::clamp(mw.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
  for (int chip = 0; chip < c.ChipCount; ++chip) {
    c.TxChannelBit[chip] &= 1;
    // rxMask is 0xF for Quartz A and 7 for Onyx IV, so a record asking for 0xF on Onyx IV ends up
    // with 7.
    c.RxChannelBit[chip] &= rxMask;
  }
  if (c.LowPowerLevel == 0 && c.ChipCount > 1) c.LowPowerLevel = 1;
  for (int w = 0; w < mw.WaveCount; ++w) {
    tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    // The data output methods divide RawSampleOffset by this rate, so it must not be 0. Quartz A
    // also writes it through an 8-bit mask, where 256 would turn into 0.
    wave.RawSampleRate = std::clamp(wave.RawSampleRate, 1, 255);
    // With top equal to idle the ramps have no frequency difference to cover, so the wave stays
    // flat whatever top the record asked for.
    if (c.WaveType == RADAR_WAVE_CW) wave.TopFreq = wave.IdleFreq;
    if (c.WaveType == RADAR_WAVE_TRI_CW) wave.ChirpDownTimeUS = wave.ChirpUpTimeUS;
  }
}

// Idle frequency (Hz) x scale less 100 MHz, rounded up to 12.5 MHz.
double CalibrationStart(const tagRADARPARAMETER& p, double scale) {
  // A scale of 8e-8 counts Hz in units of 12.5 MHz, and 8 such units are the 100 MHz taken off.
  // For 76 GHz: 6080 - 8 = 6072, times 12.5 is 75900 MHz.
  return 12.5 * static_cast<double>(RegGen_Ceil(p.MULTI_WAVE_INFO.WaveInfo[0].IdleFreq * scale - 8, -kBig, kBig));
}

uint32_t CalibrationWordOf(double startMHz, double clockMHz) {
  // The frequency in units of clock / 131072, cut to 28 bits. 75900 MHz at a 100 MHz clock gives
  // 99483648, which is 0x5EE0000.
  return static_cast<uint32_t>(RegGen_Trunc(startMHz * 131072.0 / clockMHz, -kBig, kBig)) & 0x0FFFFFFF;
}

// The SPI divider of the V1 families: 600 / clock within lo..1024; a clock
// that is not positive (NaN included) takes lo.
void AppendSpiLink(double spiClockMHz, int64_t lo, CPtrCtrl* list) {
  // A 50 MHz link asks for 600 / 50 = 12: Onyx IV (lo 12) keeps it, Quartz A (lo 20) raises it to
  // 20. lo must be at least 1, because s - 1 is written below and would wrap for 0.
  const uint32_t s =
      spiClockMHz > 0 ? static_cast<uint32_t>(RegGen_Round(600.0 / spiClockMHz, lo, 1024)) : static_cast<uint32_t>(lo);
  // The three writes go to one address, so their order must be kept. The cap of 1024 holds s - 1
  // within ten bits, clear of the constant bits it is combined with. For s = 36 the last two words
  // are 0x20023 and 0x1030023.
  RegGen_Add(list, 0x60000018, 0x00020031);
  RegGen_Add(list, 0x60000018, 0x20000u | (s - 1));
  RegGen_Add(list, 0x60000018, 0x1030000u | (s - 1));
}

// The chirp program both V1 families build from the waves: times and step
// width of wave 0, frequencies of each wave (times scale), one group per
// wave in modes 2 and 3, else one group of all waves.
int GenerateV1Program(const tagRADARPARAMETER& p, int chip, double clockMHz, double scale, double toHz, CPtrCtrl* list,
                      double* idleFreqHz, double* topFreqHz) {
  const tagRADAR_CHIP_CONFIG_INFO& c = p.CHIPCONFIGINFO;
  const tagRADAR_MULTI_WAVE_INFO& mw = p.MULTI_WAVE_INFO;
  const tagRADAR_WAVE_INFO& w0 = mw.WaveInfo[0];
  // A fresh generator for each call, so no groups from another chip's program can remain in it.
  auto gen = std::make_unique<CSocPatGen_Generator_V1>();
  gen->m_chipIndex = chip;
  gen->m_chipType = c.ChipType;
  gen->m_clockMHz = clockMHz;
  gen->m_groupCount = 0;

  const int waves = mw.WaveCount;  // 1..4 after the clamps
  // Chips other than chip 0 get a tail 1 us shorter, for example 75 us instead of 76. A tail of 2
  // us or less is left alone, so the subtraction never brings it to 1 us or below.
  const double nop = chip != 0 && w0.FrameNOPTimeUS > 2 ? w0.FrameNOPTimeUS - 1 : w0.FrameNOPTimeUS;
  // The frame's chirps are shared among the waves by integer division: 64 chirps over 3 waves give
  // 21 repeats, 63 chirps in all. Fewer chirps than waves still gives one repeat.
  const uint32_t repeat = static_cast<uint32_t>(std::max(w0.ChirpsPerFrame / waves, 1));
  auto chirpOf = [&](int w) {
    tagSOCPATGEN_CHIRP chirp;
    chirp.IdleFreqMHz = mw.WaveInfo[w].IdleFreq * scale;
    chirp.TopFreqMHz = mw.WaveInfo[w].TopFreq * scale;
    chirp.StartTimeUS = w0.ChirpStartTimeUS;
    chirp.UpTimeUS = w0.ChirpUpTimeUS;
    chirp.DownTimeUS = w0.ChirpDownTimeUS;
    chirp.StopTimeUS = w0.ChirpStopTimeUS;
    chirp.StepWidth = w0.ChirpUpDownStepWidth;
    chirp.Sawtooth = c.WaveType == RADAR_WAVE_SAW_CW ? 1 : 0;
    return chirp;
  };
  auto groupOf = [&](int w) -> tagSOCPATGEN_GROUP* {
    // Takes the next free slot and counts it. One group per wave is the most that is taken, so the
    // clamped WaveCount bounds the index.
    tagSOCPATGEN_GROUP* g = &gen->m_groups[gen->m_groupCount++];
    g->ChirpCount = 0;
    g->Repeat = repeat;
    // The frame head and tail both sit at the idle frequency of the group's first wave, so there
    // is no jump between them and that wave's idle level.
    g->PreFreqMHz = g->NopFreqMHz = mw.WaveInfo[w].IdleFreq * scale;
    g->PreTimeUS = w0.FramePreTimeUS;
    g->NopTimeUS = nop;
    return g;
  };
  // With waves A and B and 64 chirps, modes 2 and 3 play A 32 times and then B 32 times, as two
  // groups. Other modes play the pair A, B 32 times from one group.
  if (mw.WaveCombineMode == 2 || mw.WaveCombineMode == 3) {
    for (int w = 0; w < waves; ++w) {
      tagSOCPATGEN_GROUP* g = groupOf(w);
      g->Chirps[g->ChirpCount++] = chirpOf(w);
    }
  } else {
    tagSOCPATGEN_GROUP* g = groupOf(0);
    for (int w = 0; w < waves; ++w) g->Chirps[g->ChirpCount++] = chirpOf(w);
  }
  double idleMHz = 0, topMHz = 0;
  // The result is 0 when the program does not fit the sequencer. The list may then hold part of a
  // program, so a direct caller should check it.
  const int fits = gen->Generate(&idleMHz, &topMHz, list);
  // Reported frequencies are those the generator actually reached, scaled back to radiated Hz.
  // Either pointer may be null when the caller does not need it.
  if (idleFreqHz) *idleFreqHz = idleMHz * toHz;
  if (topFreqHz) *topFreqHz = topMHz * toHz;
  return fits;
}

void AppendStartGuard(const tagRADARPARAMETER& p, CPtrCtrl* list) {
  // Goes last in a start list, after the write of 0x101 to 0x6000F100. The word is read here, so a
  // later RegGen_SetStartGuardWord does not change lists already built.
  if (OnDevelopmentBoard(p)) RegGen_Add(list, 0x60000030, RegGen_GetStartGuardWord());
}

// Looks up the gain row for the power requested on TX channel 0 of this chip. The callers check
// for null and then write zero codes.
const tagTXGAINCONFIG* TxRow(const tagRADAR_CHIP_CONFIG_INFO& c, int chip) {
  const eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  const eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetTxGainConfig(type, package, GetMatchTxGainConfigIndexByPOut(type, package, c.TxPOutdBm[chip][0]));
}
// Only the gain of RX channel 0 is looked up, so one row serves all receivers of the chip.
const tagRXGAINCONFIG* RxRow(const tagRADAR_CHIP_CONFIG_INFO& c, int chip) {
  const eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  const eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  return GetRxGainConfig(type, package, GetMatchRxGainConfigIndexByGain(type, package, c.RxGaindB[chip][0]));
}

}  // namespace

uint32_t RegGen_GetStartGuardWord() { return g_startGuardWord.load(std::memory_order_relaxed); }
void RegGen_SetStartGuardWord(uint32_t word) { g_startGuardWord.store(word, std::memory_order_relaxed); }

void GenerateFPGARegister_Quartz(CPtrCtrl* list) {
  // A null list is ignored. Unlike the Onyx IV FPGA function this one does not look at SourceType,
  // so the caller decides whether the board needs the switch.
  if (!list) return;
  list->DeleteAll();
  RegGen_Add(list, 0x6000A008, 1);
}

// ---- Quartz A -------------------------------------------------------------

CQuartzARegisterGenerator::CQuartzARegisterGenerator(const tagRADARPARAMETER* record) {
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  // Must run before any Generate method, since those divide by the sample rate and use the channel
  // masks without checking them again.
  ClampV1Family(&m_param, 0xF);
  m_clockMHz = RegGen_ChipClockMHz(m_param.CHIPCONFIGINFO.ChipType);
}

double CQuartzARegisterGenerator::CalibrationStartMHz() const { return CalibrationStart(m_param, 8e-8); }
uint32_t CQuartzARegisterGenerator::CalibrationWord() const {
  return CalibrationWordOf(CalibrationStartMHz(), m_clockMHz);
}

void CQuartzARegisterGenerator::AppendSequencerBlock(CPtrCtrl* list, uint32_t reg44) const {
  // Calibration and stop both write this whole block and differ only in reg44: 0x10 for
  // calibration, 0xA011 for stop. 0x6000F100 and 0x6000F104 are zeroed at its end; the calibration
  // list writes 0x101 to 0x6000F100 only once its program is loaded.
  const uint32_t table[][2] = {
      {0x6000F000, 0x3550}, {0x6000F004, 0x1999}, {0x6000F008, 0x8280}, {0x6000F00C, 0x34FF}, {0x6000F010, 0xFFFF},
      {0x6000F014, 0},      {0x6000F018, 0xCCCC}, {0x6000F01C, 0x3333}, {0x6000F020, 0x7703}, {0x6000F024, 0x697F},
      {0x6000F028, 0xA44F}, {0x6000F02C, 0xEE85}, {0x6000F030, 0xDE00}, {0x6000F034, 0x584C}, {0x6000F038, 0x140A},
      {0x6000F03C, 0xEC55}, {0x6000F040, 1},      {0x6000F044, reg44},  {0x6000F050, CalibrationWord()},
      {0x6000F060, 0xA},    {0x6000F100, 0},      {0x6000F104, 0}};
  for (auto& item : table) RegGen_Add(list, item[0], item[1]);
}

void CQuartzARegisterGenerator::GenerateModCalibration(int chip, CPtrCtrl* list) {
  // Only this list is emptied. The stop, config and start lists are appended to, so a caller
  // reusing them must clear them first.
  list->DeleteAll();
  RegGen_Add(list, 0x6000EC00, 1);
  RegGen_Add(list, 0x6000F020, 0x7753);
  RegGen_Add(list, 0x6000F02C, 0xEE85);
  AppendSequencerBlock(list, 0x10);
  auto gen = std::make_unique<CSocPatGen_Generator_V1>();
  gen->m_chipIndex = chip;
  gen->m_chipType = m_param.CHIPCONFIGINFO.ChipType;
  gen->m_clockMHz = m_clockMHz;
  // The timings are members that GenerateChip sets. If this method is called on a new object, the
  // header's defaults apply, with a hold of 1000 us instead of 100000.
  gen->GenerateCalibration(CalibrationStartMHz(), m_holdUS, m_sweepUS, m_returnUS, m_parkUS, m_calibrationSteps, list);
  RegGen_Add(list, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleUS));
  RegGen_Add(list, 0x6000F100, 0x101);
  // Waits for the whole calibration plus 50 ms: 100 + 50000 + 200 + 100000 + 144000 = 294300 us. A
  // change to one of the timings carries over by itself.
  RegGen_AddDelay(list, static_cast<uint32_t>(
                            RegGen_Ceil(m_parkUS + 50000 + m_returnUS + m_holdUS + m_sweepUS, 0, 0xFFFFFFFFll)));
}

void CQuartzARegisterGenerator::GenerateStop(CPtrCtrl* list) const {
  AppendSequencerBlock(list, 0xA011);
  // The bit is set and then cleared, so the register ends at 0. The pair must stay in this order
  // and after the sequencer block.
  RegGen_Add(list, 0x60000034, 0x100);
  RegGen_Add(list, 0x60000034, 0);
}

void CQuartzARegisterGenerator::GenerateRawOutput(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  const int rate = w.RawSampleRate;  // 1..255 after the clamps
  const bool hasRaw = c.DataType == RADAR_DATA_HAS_RAW;
  if (hasRaw) {
    RegGen_Add(list, 0x60005000, static_cast<uint32_t>(rate) & 0xFF);
    // Here the offset counts output samples, so it is divided by the rate: 60 at rate 4 becomes
    // 15. In the other branch it stays in undivided samples. Both have a floor of 2.
    RegGen_Add(list, 0x60005020, static_cast<uint32_t>(std::max(w.RawSampleOffset / rate, 2)));
    RegGen_Add(list, 0x60005024, static_cast<uint32_t>(w.RawSampleSize));
  } else {
    RegGen_Add(list, 0x60005028, static_cast<uint32_t>(rate) & 0xFFFF);
    RegGen_Add(list, 0x60005020, static_cast<uint32_t>(std::max(w.RawSampleOffset, 2)));
    // At rate 1 one sample less is written, so 256 becomes 255; at other rates the size goes in
    // unchanged.
    RegGen_Add(list, 0x60005024, static_cast<uint32_t>(rate == 1 ? w.RawSampleSize - 1 : w.RawSampleSize));
  }
  RegGen_Add(list, 0x6000502C, hasRaw ? 0x10 : 0x12);
  RegGen_Add(list, 0x60009000, static_cast<uint32_t>(c.RxChannelBit[chip]) << 8 | 0x31);
  // Chirps sit in the upper half (12 bits) and samples in the lower (11 bits): 32 chirps of 256
  // samples give 0x00200100. Larger values are cut by the masks, not limited.
  RegGen_Add(list, 0x60009030,
             (static_cast<uint32_t>(w.ChirpsPerFrame) & 0xFFF) << 16 | (static_cast<uint32_t>(w.RawSampleSize) & 0x7FF));
}

void CQuartzARegisterGenerator::GenerateDataOutput(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  const int rate = w.RawSampleRate;
  // Data types outside these branches write no sample window at all, and their config list then
  // starts with the SPI link.
  if (c.DataType == RADAR_DATA_DS_RAW || c.DataType == RADAR_DATA_HAS_RAW) {
    GenerateRawOutput(chip, list);
  } else if (c.DataType == RADAR_DATA_HAS_FFT) {
    RegGen_Add(list, 0x60005000, static_cast<uint32_t>(rate) & 0xFF);
    const int64_t a = w.RawSampleOffset / rate;
    // The window's end is the offset in output samples plus the size. Offset 10 at rate 2 gives 5,
    // and with 256 samples the end is 261, so the word is 0x00050105. The sum is made in 64 bits
    // so that a large record value cannot overflow before the clamp.
    const int64_t size = std::clamp<int64_t>(int64_t{w.RawSampleSize} + a, 1, 0xFFFF);
    RegGen_Add(list, 0x60005004, static_cast<uint32_t>((a & 0xFFFF) << 16 | size));
    RegGen_Add(list, 0x6000500C, w._1DFFTCalcSize == 256 ? 1 : 0);
    const int64_t startCol = w._1DFFTOutputStartCol;
    // First column in the upper half, last column (inclusive) in the lower: start 0 with 32
    // columns gives 0x0000001F. Onyx IV packs the two the other way round.
    RegGen_Add(list, 0x60005080,
               static_cast<uint32_t>((startCol & 0xFFFF) << 16 | ((startCol + w._1DFFTOutputCols - 1) & 0xFFFF)));
    RegGen_Add(list, 0x6000502C, 0);
    RegGen_Add(list, 0x60009000, static_cast<uint32_t>(c.RxChannelBit[chip]) << 8 | 0x2031);
    RegGen_Add(list, 0x60009030,
               (static_cast<uint32_t>(w.ChirpsPerFrame) & 0xFFF) << 16 | (static_cast<uint32_t>(w._1DFFTCalcSize) & 0x7FF));
  }
  AppendSpiLink(c.SPIClockMHz[chip], 20, list);
}

int CQuartzARegisterGenerator::GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz) {
  // Quartz A's sequencer runs at the radiated frequency, so the scales only convert Hz to MHz and
  // back.
  return GenerateV1Program(m_param, chip, m_clockMHz, 1e-6, 1000000.0, list, idleFreqHz, topFreqHz);
}

void CQuartzARegisterGenerator::GenerateRfGain(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  for (uint32_t k = 0; k < 4; ++k) {
    // The four receiver blocks lie 0x200 apart, from 0x6000E244 to 0x6000E844.
    const uint32_t step = 0x200 * k;
    RegGen_Add(list, 0x6000E244 + step, c.BistData ? 0x305 : 5);
    RegGen_Add(list, 0x6000E248 + step, 0x13);
    RegGen_Add(list, 0x6000E24C + step, 0x1016);
    RegGen_Add(list, 0x6000E25C + step, 0x86);
  }
  // A single chip has its own pair of words. In a cascade chip 0 gets one pair and the other chips
  // share another, so the list depends on both ChipCount and chip.
  if (c.ChipCount <= 1) {
    RegGen_Add(list, 0x6000EA00, 0xA427);
    RegGen_Add(list, 0x6000EA04, 0x0A04);
  } else {
    RegGen_Add(list, 0x6000EA00, chip == 0 ? 0xCC24 : 0xC227);
    RegGen_Add(list, 0x6000EA04, chip == 0 ? 0x8904 : 0x8004);
  }
  RegGen_Add(list, 0x6000EA08, 0x208);
  const tagTXGAINCONFIG* tx = TxRow(c, chip);
  uint32_t c1 = tx ? tx->RegCode[0] : 0, c2 = tx ? tx->RegCode[1] : 0;
  // Only chip 0 may transmit, and only with its TX bit set. Otherwise bit 8 is cleared in both
  // codes and the rest of the gain setting stays, for example 0x104 becomes 0x004.
  if (!(Bit(c.TxChannelBit[chip], 0) && chip == 0)) {
    c1 &= ~0x100u;
    c2 &= ~0x100u;
  }
  RegGen_Add(list, 0x6000EA0C, c1);
  RegGen_Add(list, 0x6000EA10, c2);
  const tagRXGAINCONFIG* rx = RxRow(c, chip);
  const uint32_t g1 = rx ? rx->RegCode[0] : 0, g2 = rx ? rx->RegCode[1] : 0;
  for (uint32_t k = 0; k < 4; ++k) {
    // A receiver that is switched off loses one bit in each of its three words: 0x100 in the first
    // and third, 0x400 in the gain code, so 0x752 becomes 0x352. The fourth word is the same
    // either way.
    const bool e = Bit(c.RxChannelBit[chip], static_cast<int>(k));
    RegGen_Add(list, 0x6000EA14 + 12 * k, e ? 0x130 : 0x30);
    RegGen_Add(list, 0x6000EA18 + 12 * k, e ? g1 : g1 & ~0x400u);
    RegGen_Add(list, 0x6000EA1C + 12 * k, e ? 0x123 : 0x23);
    RegGen_Add(list, 0x6000E254 + 0x200 * k, g2);
  }
  RegGen_Add(list, 0x6000EA44, 0x14E);
}

void CQuartzARegisterGenerator::GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                             CPtrCtrl* start, double* idleFreqHz, double* topFreqHz) {
  // A bad chip index or a missing list returns before anything is written, leaving all lists and
  // both frequencies as they were.
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !modCalibration || !stop || !config || !start) return;
  // Set before the calls below because the calibration program, its delay and both settle words
  // read these members.
  m_settleUS = 600;
  m_calibrationSteps = 240;
  m_holdUS = 100000;
  m_sweepUS = 144000;
  m_returnUS = 200;
  m_parkUS = 100;
  GenerateModCalibration(chip, modCalibration);
  GenerateStop(stop);
  // The data path comes first, then the chirp program, the settle word and the RF gains. All of
  // them append to the same list, so moving a call changes the order of the writes.
  GenerateDataOutput(chip, config);
  GenerateChirpProgram(chip, config, idleFreqHz, topFreqHz);
  RegGen_Add(config, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleUS));
  GenerateRfGain(chip, config);
  RegGen_Add(start, 0x6000F100, 0x101);
  AppendStartGuard(m_param, start);
}

// ---- Onyx IV --------------------------------------------------------------

COnyxIVRegisterGenerator::COnyxIVRegisterGenerator(const tagRADARPARAMETER* record) {
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  // The mask of 7 leaves three receivers.
  ClampV1Family(&m_param, 7);
  m_clockMHz = RegGen_ChipClockMHz(m_param.CHIPCONFIGINFO.ChipType);
}

// A third of the Quartz A scale, as the sequencer runs at a third of the radiated frequency. For
// 76 GHz: 2026.67 - 8 rounds up to 2019, times 12.5 is 25237.5 MHz, and the word is 0x1F8C000.
double COnyxIVRegisterGenerator::CalibrationStartMHz() const { return CalibrationStart(m_param, 2.6666666666666667e-8); }
uint32_t COnyxIVRegisterGenerator::CalibrationWord() const {
  return CalibrationWordOf(CalibrationStartMHz(), m_clockMHz);
}

void COnyxIVRegisterGenerator::AppendSequencerBlock(CPtrCtrl* list, uint32_t reg08, uint32_t reg44) const {
  // reg08 and reg44 are what differs between the two uses: 0x4080 and 0x10 for calibration, 0x8080
  // and 0xA011 for stop.
  const uint32_t table[][2] = {
      {0x6000F000, 0x3550}, {0x6000F004, 0x1999}, {0x6000F008, reg08},  {0x6000F00C, 0x34FF}, {0x6000F010, 0xFFFF},
      {0x6000F014, 0},      {0x6000F018, 0xCCCC}, {0x6000F01C, 0x3333}, {0x6000F020, 0x7753}, {0x6000F024, 0x697F},
      {0x6000F028, 0xA44F}, {0x6000F02C, 0xEE85}, {0x6000F030, 0xD200}, {0x6000F034, 0x584C}, {0x6000F038, 0x140A},
      {0x6000F03C, 0xEC55}, {0x6000F040, 1},      {0x6000F044, reg44},  {0x6000F050, CalibrationWord()},
      {0x6000F060, 0xA},    {0x6000F100, 0},      {0x6000F104, 0}};
  for (auto& item : table) RegGen_Add(list, item[0], item[1]);
}

void COnyxIVRegisterGenerator::GenerateModCalibration(int chip, CPtrCtrl* list) {
  list->DeleteAll();
  const uint32_t head[][2] = {{0x6000E060, 0xEE48}, {0x60000814, 2},     {0x6000D144, 5},    {0x6000D148, 0x13},
                              {0x6000D14C, 0xE06},  {0x6000D154, 0x80}, {0x6000D15C, 0x81}, {0x6000E06C, 1}};
  // These eight writes precede the sequencer block and the program, so they are in place before
  // 0x101 reaches 0x6000F100.
  for (auto& item : head) RegGen_Add(list, item[0], item[1]);
  AppendSequencerBlock(list, 0x4080, 0x10);
  auto gen = std::make_unique<CSocPatGen_Generator_V1>();
  gen->m_chipIndex = chip;
  gen->m_chipType = m_param.CHIPCONFIGINFO.ChipType;
  gen->m_clockMHz = m_clockMHz;
  gen->GenerateCalibration(CalibrationStartMHz(), m_holdUS, m_sweepUS, m_returnUS, 100, m_calibrationSteps, list);
  RegGen_Add(list, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleUS));
  RegGen_Add(list, 0x6000F100, 0x101);
  // The wait is 144000 + 10000 + 200 + 50000 = 204200 us. The fixed park time of 100 us passed
  // above is not part of the sum.
  RegGen_AddDelay(list,
                  static_cast<uint32_t>(RegGen_Ceil(m_sweepUS + m_holdUS + m_returnUS + 50000, 0, 0xFFFFFFFFll)));
}

void COnyxIVRegisterGenerator::GenerateStop(CPtrCtrl* list) const {
  AppendSequencerBlock(list, 0x8080, 0xA011);
  RegGen_Add(list, 0x60000034, 0x100);
  RegGen_Add(list, 0x60000034, 0);
}

void COnyxIVRegisterGenerator::GenerateDataOutput(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  const int rate = w.RawSampleRate;  // 1..255 after the clamps
  // The register tells the three output forms apart: 2 for RDM, 1 for FFT, 0 for the remaining
  // data types.
  RegGen_Add(list, 0x60005030, c.DataType == RADAR_DATA_HAS_RDM ? 2 : (c.DataType == RADAR_DATA_HAS_FFT ? 1 : 0));
  // Size in the upper half, offset in output samples in the lower: 256 samples with offset 60 at
  // rate 4 give 0x0100000F. Both are held to 1..0xFFFF, so neither can spill into the other's
  // half.
  const int64_t size = std::clamp<int64_t>(w.RawSampleSize, 1, 0xFFFF);
  const int64_t offset = std::clamp<int64_t>(w.RawSampleOffset / rate, 1, 0xFFFF);
  RegGen_Add(list, 0x60005008, static_cast<uint32_t>(size << 16 | offset));
  RegGen_Add(list, 0x60005004, static_cast<uint32_t>(rate));
  RegGen_Add(list, 0x60005014, w._1DFFTCalcSize == 256 ? 0x10 : 0);
  // Last column (inclusive) in the upper half, first in the lower, ten bits each. Start 0 with 32
  // columns gives 0x001F0000.
  auto columns = [](int64_t start, int64_t count) {
    return static_cast<uint32_t>(((start + count - 1) & 0x3FF) << 16 | (start & 0x3FF));
  };
  if (c.DataType == RADAR_DATA_HAS_FFT) {
    RegGen_Add(list, 0x60005010, columns(w._1DFFTOutputStartCol, w._1DFFTOutputCols));
  } else if (c.DataType == RADAR_DATA_HAS_RDM) {
    // RDM takes its columns from the second FFT and adds a row range packed the same way with
    // eight bits. Types with neither FFT nor RDM output leave both range registers unwritten.
    RegGen_Add(list, 0x60005010, columns(w._2DFFTOutputStartCol, w._2DFFTOutputCols));
    const int64_t startRow = w._2DFFTOutputStartRow;
    RegGen_Add(list, 0x60005024,
               static_cast<uint32_t>(((startRow + w._2DFFTOutputRows - 1) & 0xFF) << 16 | (startRow & 0xFF)));
  }
  RegGen_Add(list, 0x6000501C, 0);
  RegGen_Add(list, 0x60005020, 0);
  AppendSpiLink(c.SPIClockMHz[chip], 12, list);
}

int COnyxIVRegisterGenerator::GenerateChirpProgram(int chip, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz) {
  // Frequencies go in divided by three and come back multiplied by three, so the caller gets
  // radiated Hz. The sequencer's rounding is tripled with them.
  return GenerateV1Program(m_param, chip, m_clockMHz, 3.3333333333333335e-7, 3000000.0, list, idleFreqHz, topFreqHz);
}

void COnyxIVRegisterGenerator::GenerateStart(int chip, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  for (uint32_t k = 0; k < 3; ++k) {
    // Three blocks, 0x100 apart.
    const uint32_t step = 0x100 * k;
    RegGen_Add(list, 0x6000D138 + step, 0);
    RegGen_Add(list, 0x6000D144 + step, c.BistData ? 0x305 : 0xD);
    RegGen_Add(list, 0x6000D148 + step, 0x13);
    RegGen_Add(list, 0x6000D14C + step, 0xE06);
    RegGen_Add(list, 0x6000D154 + step, 0x4781);
    RegGen_Add(list, 0x6000D15C + step, 0x86);
  }
  RegGen_Add(list, 0x6000E06C, 1);
  RegGen_Add(list, 0x6000E04C, 0xFEAE);
  RegGen_Add(list, 0x6000E078, 0xA);
  // Must follow the loop, whose second pass also writes 0x6000D254 and 0x6000D25C. The later write
  // leaves 0x8A in 0x6000D25C instead of the loop's 0x86.
  RegGen_Add(list, 0x6000D254, 0x4781);
  RegGen_Add(list, 0x6000D25C, 0x8A);

  const tagTXGAINCONFIG* tx = TxRow(c, chip);
  uint32_t code[5] = {};
  for (int n = 0; n < 5; ++n) code[n] = tx ? tx->RegCode[n] : 0;
  uint32_t t = 0x1111;
  // As on Quartz A, only chip 0 with its TX bit set may transmit. Here the enable bits are spread
  // over five codes and the word t, so all six must change together; 0x544F becomes 0x5441, for
  // example.
  if (!(Bit(c.TxChannelBit[chip], 0) && chip == 0)) {
    code[0] &= ~0xEu;
    code[1] &= ~1u;
    code[2] &= ~1u;
    code[3] &= ~0x100u;
    code[4] &= ~0x100u;
    t = 0x1100;
  }
  RegGen_Add(list, 0x6000E004, code[0]);
  RegGen_Add(list, 0x6000E008, code[1]);
  RegGen_Add(list, 0x6000E00C, code[2]);
  RegGen_Add(list, 0x6000E010, t);
  RegGen_Add(list, 0x6000E014, code[3]);
  RegGen_Add(list, 0x6000E018, code[4]);
  const tagRXGAINCONFIG* rx = RxRow(c, chip);
  const uint32_t g = rx ? rx->RegCode[0] : 0;
  for (uint32_t reg : {0x6000E028u, 0x6000E03Cu, 0x6000E050u}) RegGen_Add(list, reg, g);
  for (uint32_t k = 0; k < 3; ++k) {
    // Five registers of 4 bytes make a group, so the groups start 20 bytes apart.
    const uint32_t step = 20 * k;
    RegGen_Add(list, 0x6000E01C + step, 0xF13);
    RegGen_Add(list, 0x6000E020 + step, 0xA411);
    RegGen_Add(list, 0x6000E024 + step, 0x145);
    RegGen_Add(list, 0x6000E028 + step, 0x520);
    RegGen_Add(list, 0x6000E02C + step, 0x1A3);
  }
}

void COnyxIVRegisterGenerator::GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                            CPtrCtrl* start, double* idleFreqHz, double* topFreqHz) {
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !modCalibration || !stop || !config || !start) return;
  m_settleUS = 600;
  m_calibrationSteps = 240;
  // The hold is a tenth of the Quartz A one, which is why this chip's calibration delay is
  // shorter.
  m_holdUS = 10000;
  m_sweepUS = 144000;
  m_returnUS = 200;
  GenerateModCalibration(chip, modCalibration);
  GenerateStop(stop);
  GenerateDataOutput(chip, config);
  GenerateChirpProgram(chip, config, idleFreqHz, topFreqHz);
  RegGen_Add(config, 0x6000F160, SocGen_SettleWord(m_clockMHz, m_settleUS));
  // On Onyx IV the RF and gain writes go to the start list, not to config. They must come before
  // 0x101 is written to 0x6000F100, and the guard word, if there is one, stays last.
  GenerateStart(chip, start);
  RegGen_Add(start, 0x60000888, 0xC);
  RegGen_Add(start, 0x60000714, 1);
  RegGen_Add(start, 0x6000F100, 0x101);
  AppendStartGuard(m_param, start);
}

void OnyxIVRegGen_GenerateFPGA(const tagRADARPARAMETER* p, CPtrCtrl* list) {
  // Both pointers must be valid. The list is emptied even when the board needs no writes, so old
  // content never survives.
  list->DeleteAll();
  if (!OnDevelopmentBoard(*p)) return;
  const tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
    // The record is not clamped here, so this floor prevents a division by zero. The rate register
    // below still receives the record's own value, 0 included.
    const int rate = std::max(w.RawSampleRate, 1);
    RegGen_Add(list, 0x60006000, static_cast<uint32_t>(w.RawSampleOffset / rate));
    RegGen_Add(list, 0x60006004, static_cast<uint32_t>(w.RawSampleSize));
    RegGen_Add(list, 0x60006008, static_cast<uint32_t>(w.RawSampleRate));
    RegGen_Add(list, 0x6000600C, 0);
    const int rx = c.RxChannelBit[0];
    // Picks the lowest receiver that is switched on: bits 0 to 2 give 1 to 3, anything else gives
    // 4. With mask 3 the word is 0x110, with mask 4 it is 0x310.
    const uint32_t q = Bit(rx, 0) ? 1 : Bit(rx, 1) ? 2 : Bit(rx, 2) ? 3 : 4;
    RegGen_Add(list, 0x60006020, 0x10 | q << 8);
  }
  // Written for both board types and every output type, so switching away from dsp_spi also clears
  // the register.
  RegGen_Add(list, 0x6000A008, c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI ? 1 : 0);
}
