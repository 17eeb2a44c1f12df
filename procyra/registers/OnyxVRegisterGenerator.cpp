/*
 * Turns a radar record into the ordered register writes of one chip. The constructor copies and
 * clamps the record, then keeps the sleep time and the clock that the later steps read.
 * GenerateChip is the entry: it fills the stop list, appends data output, chirp program and RF
 * gain to the config list in that order, and fills the start list. The methods only append, and
 * some registers are written more than once, so the order of the calls and of the writes within
 * them is part of the result.
 */
#include "procyra/registers/OnyxVRegisterGenerator.h"

#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/QuartzBRegisterGenerator.h"
#include "procyra/registers/RegisterGenerate.h"

#include <algorithm>

namespace {

// Rounding limits of 2^62 either way: far beyond a real sleep count, yet still inside int64_t.
constexpr int64_t kBig = int64_t{1} << 62;

int Bit(int value, int bit) { return (value >> bit) & 1; }

// Touches only the given bits and keeps the rest of a table code: 0x3471 with bit 0 switched off
// becomes 0x3470.
uint32_t SetBits(uint32_t value, uint32_t bits, bool on) { return on ? value | bits : value & ~bits; }

}  // namespace

COnyxVRegisterGenerator::COnyxVRegisterGenerator(const tagRADARPARAMETER* record) {
  // The copy comes first, so the clamping below never reaches the caller's record.
  VRX_Interface_RadarParameter_Copy(&m_param, record);
  tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  tagRADAR_MULTI_WAVE_INFO& mw = m_param.MULTI_WAVE_INFO;
  // The program walks one wave record per wave and divides by the wave
  // count: both counts are held to what the record holds.
  c.ChipCount = std::clamp(c.ChipCount, 1, RADAR_MAX_CHIP_COUNT);
  mw.WaveCount = std::clamp(mw.WaveCount, 1, RADAR_MAX_WAVE_COUNT);
  // The range 3 to 6 also fits the three-bit field that GenerateDataOutput writes.
  c.IIRCoef = std::clamp(c.IIRCoef, 3, 6);
  // The loop relies on ChipCount having been clamped, or it could index past the per-chip arrays.
  // Chips from ChipCount on keep their raw bits, so the masks in GenerateDataOutput still count
  // for them.
  for (int chip = 0; chip < c.ChipCount; ++chip) {
    c.TxChannelBit[chip] &= 7;
    c.RxChannelBit[chip] &= 3;
  }
  // The adjustment works on the clamped copy and may change it, so it has to stay after the clamps
  // and before any list is generated.
  m_suspendUS = SocGen_AdjustWaves(&m_param, 8);
  m_clockMHz = RegGen_ChipClockMHz(c.ChipType);
}

void COnyxVRegisterGenerator::GenerateDataOutput(int i, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = m_param.MULTI_WAVE_INFO.WaveInfo[0];
  // A single chip selects its configured transmitters; with several chips, or with no transmitter
  // bit set, the selection is 1. TX bits 5 and RX bits 3 on one chip give 5 << 4 | 3 = 0x53.
  int t = 1;
  if (c.ChipCount <= 1 && (c.TxChannelBit[i] & 7) != 0) t = c.TxChannelBit[i];
  RegGen_Add(list, 0x60001004, (static_cast<uint32_t>(t & 7) << 4) | (static_cast<uint32_t>(c.RxChannelBit[i]) & 3));
  RegGen_Add(list, 0x60005040, SocGen_DecimationWord(&m_param));
  // Bit 16 is inverted: it is set when the IIR is off. Coefficient 5 with the IIR off gives
  // 0x10205.
  RegGen_Add(list, 0x60005080, (static_cast<uint32_t>(c.IIRCoef) & 7) | 0x200u | (c.IIREnable ? 0 : 0x10000u));
  // The upper half holds the offset divided by the sample rate, cut to a whole number, and the
  // lower half the size less one. An offset of 15 with 256 samples gives 0x000F00FF.
  const uint32_t offset = static_cast<uint32_t>(w.RawSampleOffset / w.RawSampleRate) & 0xFFF;
  RegGen_Add(list, 0x60005054, offset << 16 | (static_cast<uint32_t>(w.RawSampleSize - 1) & 0xFFF));
  SocGen_AppendRangeRows(&m_param, list);
  uint32_t window = 0x10003;
  if (w._2DFFTWindowType == RADAR_WINDOW_HAMMING) window = 0x10001;
  if (w._2DFFTWindowType == RADAR_WINDOW_HANNING) window = 0x10002;
  if (w._2DFFTWindowType == RADAR_WINDOW_BLACKMAN) window = 0x10000;
  RegGen_Add(list, 0x600050C4, window);
  SocGen_AppendDopplerRows(&m_param, list);

  const bool adcIo = c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO;
  // The adc_io output decides the path whatever the data type is. Otherwise raw data takes path 1,
  // or 2 when the IIR is on, and data types not listed keep 0.
  uint32_t path = 0;
  if (adcIo) {
    path = 1;
  } else {
    switch (c.DataType) {
      case RADAR_DATA_DS_RAW: path = c.IIREnable ? 2 : 1; break;
      case RADAR_DATA_1DFFT: path = 4; break;
      case RADAR_DATA_2DFFT: path = 8; break;
      default: break;
    }
  }
  RegGen_Add(list, 0x60001000, path);
  RegGen_Add(list, 0x60001050, adcIo ? 0x0F000101 : 0x0F000000);
  RegGen_Add(list, 0x60001018, static_cast<uint32_t>(i & 3));
  RegGen_Add(list, 0x60002004, 0x40030009);
  RegGen_Add(list, 0x60002008, 0x01010009);
  SocGen_AppendSpiDivider(c.SPIClockMHz[i], list);

  // The sleep time is counted in steps of 8 microseconds, so 800 microseconds give 100.
  const uint32_t d = static_cast<uint32_t>(RegGen_Round(m_suspendUS / 8, -kBig, kBig));
  // Levels other than 3 and 4 still write all four registers, as zeros, so values from an earlier
  // configuration do not stay behind.
  uint32_t power[4] = {0, 0, 0, 0};
  if (c.LowPowerLevel == 3) power[0] = 0x40, power[1] = d, power[2] = 9, power[3] = 0xC000;
  if (c.LowPowerLevel == 4) power[0] = 0x40, power[1] = d, power[2] = 0xF, power[3] = 0;
  RegGen_Add(list, 0x60000600, power[0]);
  RegGen_Add(list, 0x60000608, power[1]);
  RegGen_Add(list, 0x60000630, power[2]);
  RegGen_Add(list, 0x60000840, power[3]);
}

// Not const, because the shared routine takes the record through a mutable pointer. GenerateChip
// ignores the returned number.
int COnyxVRegisterGenerator::GenerateChirpProgram(int i, CPtrCtrl* list, double* idleFreqHz, double* topFreqHz) {
  return SocGen_GenerateV2ChirpProgram(&m_param, i, m_clockMHz, true, list, idleFreqHz, topFreqHz);
}

void COnyxVRegisterGenerator::GenerateRfGain(int i, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  const eRADAR_CHIP_TYPE type = RadarChipType(c.ChipType);
  const eRADAR_PACKAGE_TYPE package = RadarPackageType(c.PackageType);
  const int tx = c.TxChannelBit[i];
  // Bit 0 of the word is set whatever the transmitters are; each enabled one adds its own pair of
  // bits. TX bits 5 give 0x31 | 0x3000 = 0x3031.
  RegGen_Add(list, 0x6000E010, (Bit(tx, 0) ? 0x31u : 1u) | (Bit(tx, 1) ? 0x300u : 0u) | (Bit(tx, 2) ? 0x3000u : 0u));

  // The power of the first transmitter alone picks the row, and its eight codes serve the whole
  // chip. The address list skips 0x6000E010, which holds the enables written above.
  const tagTXGAINCONFIG* row = GetTxGainConfig(type, package, GetMatchTxGainConfigIndexByPOut(type, package, c.TxPOutdBm[i][0]));
  static const uint32_t kTxRegs[8] = {0x6000E000, 0x6000E004, 0x6000E008, 0x6000E00C,
                                      0x6000E014, 0x6000E018, 0x6000E01C, 0x6000E020};
  for (int n = 0; n < 8; ++n) RegGen_Add(list, kTxRegs[n], row ? row->RegCode[n] : 0);

  for (int k = 0; k < 2; ++k) {
    const tagRXGAINCONFIG* rx = GetRxGainConfig(type, package, GetMatchRxGainConfigIndexByGain(type, package, c.RxGaindB[i][k]));
    uint32_t g[5] = {};
    // A row carries ten codes, five per receiver: receiver 0 uses 0 to 4 and receiver 1 uses 5 to
    // 9. Each receiver looks up its own gain, so the two may use different rows. Without a row the
    // codes are zero.
    for (int n = 0; n < 5; ++n) g[n] = rx ? rx->RegCode[5 * k + n] : 0;
    const bool on = Bit(c.RxChannelBit[i], k);
    const uint32_t base = 0x6000E024 + 0x14u * static_cast<uint32_t>(k);
    // The enable bits are forced on or off whatever the table code holds, so the channel selection
    // wins over the gain row. The fifth code has no such bits and passes unchanged.
    RegGen_Add(list, base, SetBits(g[0], 0x1, on));
    RegGen_Add(list, base + 4, SetBits(g[1], 0x3, on));
    RegGen_Add(list, base + 8, SetBits(g[2], 0x1, on));
    RegGen_Add(list, base + 12, SetBits(g[3], 0x11, on));
    RegGen_Add(list, base + 16, g[4]);
  }

  RegGen_Add(list, 0x6000E04C, 0x9807);
  RegGen_Add(list, 0x6000E050, 0x521F);
  RegGen_Add(list, 0x6000E054, 0x5000);
  RegGen_Add(list, 0x6000E060, 0xEE48);
  RegGen_Add(list, 0x60000A04, 0xB6C1);
  RegGen_Add(list, 0x6000D054, 0x781);
  RegGen_Add(list, 0x6000D048, 0x38);
  RegGen_Add(list, 0x6000D04C, 0x1006);
  // Filter types other than 150K and 300K use 0x06.
  uint32_t filter = 0x06;
  if (c.HPFType == RADAR_HPF_150K) filter = 0x16;
  if (c.HPFType == RADAR_HPF_300K) filter = 0x46;
  RegGen_Add(list, 0x6000D05C, filter);
  RegGen_Add(list, 0x6000D038, 0);
  RegGen_Add(list, 0x6000D044, c.BistData ? 0x7321 : 0x7021);
}

void COnyxVRegisterGenerator::GenerateStart(int i, CPtrCtrl* list) const {
  const tagRADAR_CHIP_CONFIG_INFO& c = m_param.CHIPCONFIGINFO;
  // Outputs other than dsp_spi and adc_io add no lane writes and get only the common sequence
  // below.
  if (c.DspOutputType == RADAR_DSP_OUTPUT_DSP_SPI) {
    const uint32_t spi[][2] = {{0x60000430, 1}, {0x60000440, 1}, {0x60000444, 1},
                               {0x60000448, 1}, {0x6000044C, 8}, {0x60000450, 1}};
    for (auto& item : spi) RegGen_Add(list, item[0], item[1]);
  } else if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
    for (uint32_t reg : {0x60000430u, 0x60000434u, 0x60000440u, 0x60000444u, 0x60000448u, 0x6000044Cu, 0x60000450u,
                         0x60000454u, 0x60000460u, 0x60000464u, 0x60000468u, 0x6000046Cu})
      RegGen_Add(list, reg, 0x20);
  }
  RegGen_Add(list, 0x6000084C, 0xFFFF);
  RegGen_Add(list, 0x60005100, 6);
  RegGen_Add(list, 0x60002040, 0);
  RegGen_Add(list, 0x60001008, 0x11100);
  // The second write to this register must follow the first, since the last value is the one that
  // remains. Exactly one SPI channel adds bit 4.
  RegGen_Add(list, 0x60001008, c.SPIChannels[i] == 1 ? 0x10011 : 0x10001);
  RegGen_Add(list, 0x60005000, 0x10110);
  RegGen_Add(list, 0x6000F008, 0x8314);
  RegGen_Add(list, 0x6000F100, 0x101);
}

void COnyxVRegisterGenerator::GenerateChip(int chip, CPtrCtrl* modCalibration, CPtrCtrl* stop, CPtrCtrl* config,
                                           CPtrCtrl* start, double* idleFreqHz, double* topFreqHz) {
  // A chip number outside the array or a null list appends nothing and leaves the out values
  // untouched. modCalibration is checked too, although nothing is added to it.
  if (chip < 0 || chip >= RADAR_MAX_CHIP_COUNT || !modCalibration || !stop || !config || !start) return;
  const uint32_t kStop[][2] = {{0x60001008, 0}, {0x60005000, 0}, {0x6000F100, 0}, {0x6000F104, 0}};
  for (auto& item : kStop) RegGen_Add(stop, item[0], item[1]);
  GenerateDataOutput(chip, config);
  GenerateChirpProgram(chip, config, idleFreqHz, topFreqHz);
  GenerateRfGain(chip, config);
  GenerateStart(chip, start);
}
