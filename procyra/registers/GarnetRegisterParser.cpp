/*
 * Turns a list of Garnet radar register values into a text report and into the fields of a
 * tagRADARPARAMETER record. The two entry points at the end share Parse, which overlays the
 * caller's values on a reset image of the chip, decodes that image into member variables, then
 * writes the report and the record from those members. Decode has to come after Load and before
 * Report and Fill, since the last two read decoded members and not the registers. One flag
 * separates Garnet D from the E family, whose registers reuse some addresses with different
 * layouts.
 */
#include "procyra/registers/GarnetRegisterParser.h"

#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarGainTable.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Reset values, "address=value" in hexadecimal.
const char kResetGarnetD[] =
    "01=8E02 02=2005 03=101F 04=020C 05=0100 06=0134 07=01B2 08=001C 09=6901 0A=0200 0B=C005 0D=2000 0E=2000 "
    "10=1001 11=0003 14=1E03 15=1708 16=0300 17=035A 20=0000 21=0000 22=0000 23=22EE 24=22AF 25=2271 26=2232 "
    "27=21F4 28=21B5 29=2177 2A=2177 2B=2177 2C=2177 2D=2177 2E=2177 2F=2177 40=0207 41=C804 42=0001 43=3880 "
    "44=0020 45=1000 46=C800 47=0000 48=2710 49=0000 4A=2710 4B=0000 4C=2260 4D=0000 4E=0000 4F=0029 50=8100 "
    "51=0029 52=8100 53=0980 54=0000 55=0000 56=0748 57=0000 58=0000 59=0000 5A=0748 5B=0000 5C=0000 5D=0000 "
    "5E=0000 5F=1005 61=01EF 62=01EF 63=01EF 64=01EF 65=0000 66=0F00 67=1E40 68=0000 69=0000 6A=3C41 6B=6D00 "
    "6C=9990 6D=99C0 6E=C3FC 6F=5500 70=32A0 71=20A1 72=0653 74=0001 75=0004 76=0001";
// The addresses listed in a reset table also form the set that Load accepts, so a register missing
// here is rejected even when the caller supplies it. Each string piece but the last needs its
// trailing space, because the pieces are joined and two pairs would otherwise run together.
const char kResetGarnetE[] =
    "00=0000 01=0000 02=2005 03=101F 04=0208 05=0100 06=0134 07=01B2 08=001C 09=6901 0A=0200 0B=C005 0D=4020 "
    "0E=0000 10=1001 11=0003 20=0800 21=1009 22=2820 23=3830 24=0800 25=1009 26=2820 27=3830 28=03C8 29=3150 "
    "2A=9C40 2B=1388 2C=000A 2D=000A 2F=4400 30=0400 31=0400 32=0000 33=1F00 34=1F00 35=0000 36=00A3 37=0406 "
    "3A=0000 3B=0001 3C=0004 3D=0000 3E=0000 3F=0500 40=0207 41=C804 42=0001 43=3880 44=0020 45=1000 46=C800 "
    "47=0000 48=2710 49=0000 4A=2710 4B=0000 4C=2260 4D=0000 4E=0000 4F=0029 50=8100 51=0029 52=8100 53=0980 "
    "54=0000 55=0000 56=0748 57=0000 58=0000 59=0000 5A=0748 5B=0000 5C=0000 5D=0000 5E=0000 5F=1005 61=01EF "
    "62=01EF 63=01EF 64=01EF 65=0000 66=0F00 67=1E40 68=0000 69=0000 6A=3C41 6B=6D00 6C=9990 6D=99C0 6E=C3FC "
    "6F=5500 70=32A0 71=20A1 72=0653 74=0001 75=0004 76=0001 77=3CF0 79=0000";

// Value 2 has no case of its own, so it reports as "dsp_spi" like other unlisted values.
const char* DspOutputName(int type) {
  switch (type) {
    case 0: return "none";
    case 1: return "adc_io";
    case 3: return "dsp_uart";
    case 4: return "adc_mipi";
    case 5: return "adc_lvds";
    default: return "dsp_spi";
  }
}

// The mask keeps the index within the four names, so a code wider than two bits cannot read past
// the array.
const char* WindowName(int code) {
  static const char* const kNames[] = {"Blackman", "Hamming", "Hanning", "Rectangle(No-window)"};
  return kNames[code & 3];
}
// Window code of the registers to the record's window type.
int WindowType(int code) {
  // The order must match kNames in WindowName, because both are indexed by the same two-bit
  // register code.
  static const int kTypes[] = {RADAR_WINDOW_BLACKMAN, RADAR_WINDOW_HAMMING, RADAR_WINDOW_HANNING, RADAR_WINDOW_NONE};
  return kTypes[code & 3];
}

// Returns 0 or 1, which lets callers add several flags to count them. n must lie in 0 to 31.
int Bit(uint32_t value, int n) { return static_cast<int>((value >> n) & 1); }

class CGarnetRegisterParser {
public:
  // Builds the starting image from the reset table of the chosen family, so registers the caller
  // does not supply still decode to their reset values. Addresses absent from the table stay 0 and
  // invalid.
  CGarnetRegisterParser(int chipType, int packageType, bool garnetE)
      : m_chipType(chipType), m_packageType(packageType), m_garnetE(garnetE) {
    const char* p = garnetE ? kResetGarnetE : kResetGarnetD;
    unsigned address = 0, value = 0;
    int used = 0;
    // The format's leading space skips the separator between pairs. %n stores the characters
    // consumed and is not counted in the result, so a full pair returns 2 and the end of the
    // string stops the loop.
    while (std::sscanf(p, " %x=%x%n", &address, &value, &used) == 2) {
      m_image[address & 0xFF] = static_cast<uint16_t>(value);
      m_valid[address & 0xFF] = true;
      p += used;
    }
    // These E family settings stay in force when DecodeDataFormatE returns early, before it reads
    // the registers behind them.
    if (garnetE) {
      m_newDataFormat = 1;
      m_iirEnable = 1;
      m_iirCoef = 5;
      m_iirPosition = 0;
      m_rawSampleRate = 1;
    }
  }
  virtual ~CGarnetRegisterParser() = default;

  // Each item carries the address in its upper 32 bits and the value in its low 16 bits:
  // 0x0000004400000020 sets register 0x44 to 0x0020. A repeated address overwrites the earlier
  // value. Unknown addresses are logged and skipped, and loading goes on. The pointer must not be
  // null, which Parse checks.
  void Load(CPtrCtrl* registers) {
    for (int i = 0; i < registers->GetCount(); ++i) {
      const uint64_t item = registers->GetU64(i);
      const uint32_t address = static_cast<uint32_t>(item >> 32);
      // The range test has to come first, since it guards the index into m_valid.
      if (address < 256 && m_valid[address])
        m_image[address] = static_cast<uint16_t>(item);
      else
        Diag("Invalid Register [0x%08x]\r\n", address);
    }
  }

  void Decode();
  void Report(CBaseStringA* report) const;
  void Fill(tagRADARPARAMETER* record, int chip) const;

private:
  uint32_t R(int address) const { return m_image[address & 0xFF]; }
  // Tick counts written as a high word (12 or 14 bits) and a low word.
  uint32_t Ticks(int high, int low, uint32_t mask = 0xFFF) const { return ((R(high) & mask) << 16) | R(low); }
  // The attribute lets the compiler check arguments against the format. The positions are 2 and 3
  // because the hidden this pointer counts as argument 1.
  void Diag(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void DecodeDataFormatD();
  void DecodeDataFormatE();
  void MatchGainD();
  void MatchGainE();
  // Fill takes its power from here, by row index, while Report prints m_txPower, which comes from
  // the measured table. The two figures can therefore differ for the same match. A missing row
  // gives 0.
  double TxRowPower() const {
    const tagTXGAINCONFIG* row = GetTxGainConfig(static_cast<eRADAR_CHIP_TYPE>(m_chipType),
                                                 static_cast<eRADAR_PACKAGE_TYPE>(m_packageType), m_txRow);
    return row ? row->POutdBm : 0.0;
  }
  double RxRowGain() const {
    const tagRXGAINCONFIG* row = GetRxGainConfig(static_cast<eRADAR_CHIP_TYPE>(m_chipType),
                                                 static_cast<eRADAR_PACKAGE_TYPE>(m_packageType), m_rxRow);
    return row ? row->GaindB : 0.0;
  }
  int SampleOffset() const;
  int SampleRate() const;

  // Current register words, indexed by address: reset values first, then the caller's values on
  // top.
  uint16_t m_image[256] = {};
  bool m_valid[256] = {};
  int m_chipType, m_packageType;
  bool m_garnetE;
  CBaseStringA m_diag;

  // Reported when no row of the gain tables matches the registers.
  double m_txPower = 8.5, m_rxGain = 29.52;
  // Rows found by the gain match. They stay 0 without a match, so Fill then uses the first row of
  // each table.
  int m_txRow = 0, m_rxRow = 0;
  // Also the result when the data format bits are switched off or contradict each other, because
  // the decoders then return without touching these two.
  int m_dataType = RADAR_DATA_1DFFT, m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  int m_rawSampleSize = 256, m_fftCalcSize = 256;
  int m_newDataFormat = 0, m_iirEnable = 0, m_iirCoef = 0, m_iirPosition = 0, m_rawSampleRate = 1;
  int m_spiMerged = 0, m_spiDivider = 1, m_spiSlaveMode = 0, m_dma = 0;
  int64_t m_uartRate = 0;
  double m_uartMBaud = 0;
  int m_rawOffset = 0, m_fftRate = 1, m_fftOffset = 0;
  int m_fftOutputCols = 0, m_calc2D = 0, m_inStartCol2D = 0, m_inCols2D = 0;
  int m_gateMin = 0, m_gateMax = 0, m_velMin = 0, m_velMax = 0, m_active = 0, m_inactive = 0;
  int m_thresholds[16] = {};
  int m_lowPower = 0;
  // Durations in register clock ticks. Report and Fill multiply them by RegParser_TickTimeUS to
  // get microseconds.
  uint32_t m_start = 0, m_up = 0, m_down = 0, m_stop = 0, m_period = 0, m_pre = 0, m_nop = 0;
  // m_pdCount is not in clock ticks: one count is 0.64 microseconds, and the result is rounded up
  // to a whole microsecond.
  int m_pdCount = 0, m_chirpsPerFrame = 0;
  double m_freqStart = 0, m_freqStop = 0;
  int m_txChannelBit = 0, m_rxChannelBit = 0;
  int m_win1D = 0, m_roi1D = 0, m_outStartCol1D = 0, m_outStartRow1D = 0, m_outRows1D = 0;
  int m_win2D = 0, m_roi2D = 0, m_outStartCol2D = 0, m_outCols2D = 0, m_outStartRow2D = 0, m_outRows2D = 0;
};

void CGarnetRegisterParser::Diag(const char* format, ...) {
  // vsnprintf cuts a longer message to fit and still terminates it.
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  m_diag.Append(line);
  // The finished line goes through "%s" so that a percent sign in it is not read as a format
  // again.
  DbgOutputA(2, "%s", line);
}

void CGarnetRegisterParser::DecodeDataFormatD() {
  const uint32_t r01 = R(0x01);
  // Bit 5 gates the whole field. While it is clear the other bits are ignored and the member
  // defaults remain, as with the reset value 0x8E02.
  if (!Bit(r01, 5)) return;
  const int bits[5] = {Bit(r01, 12), Bit(r01, 4), Bit(r01, 3), Bit(r01, 2), Bit(r01, 1)};
  // The selection bits exclude each other, so a sum above 1 means a contradictory setup. It is
  // logged and the defaults are kept.
  if (bits[0] + bits[1] + bits[2] + bits[3] + bits[4] > 1) {
    Diag("Multi data type: nDplOn(%d), nCfgDplRptOn(%d), nCfgRptOn(%d), nCfgFftOn(%d), nCfgRawOn(%d)\r\n", bits[0],
         bits[1], bits[2], bits[3], bits[4]);
    return;
  }
  // Raw data over the ADC pins is the starting point. The branches below replace it, except the 1D
  // FFT peak and the empty selection, which log a message and leave it in place.
  m_dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  m_dataType = RADAR_DATA_IO_RAW;
  if (bits[0]) {
    m_dataType = RADAR_DATA_2DFFT;
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  } else if (bits[1]) {
    m_dataType = RADAR_DATA_2DFFT_PEAK;
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  } else if (bits[2]) {
    Diag("1dfft peak is not suggest on this chip\r\n");
  } else if (bits[3]) {
    m_dataType = RADAR_DATA_1DFFT;
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
    if (!(Bit(r01, 10) && Bit(r01, 11))) Diag("1dfft need enable fft channel\r\n");
  } else if (bits[4]) {
    m_dataType = RADAR_DATA_DS_RAW;
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  } else {
    Diag("no data format configed\r\n");
  }
  // Has to follow the branches, because UART output overrides whichever output they chose.
  if (Bit(r01, 0)) m_dspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
}

void CGarnetRegisterParser::DecodeDataFormatE() {
  const uint32_t r01 = R(0x01);
  // Returning here or at the conflict check below also skips the data format, IIR and sample rate
  // fields, which then keep the constructor's values.
  if (!Bit(r01, 5)) return;
  const int bits[4] = {Bit(r01, 12), Bit(r01, 4), Bit(r01, 2), Bit(r01, 1)};
  if (bits[0] + bits[1] + bits[2] + bits[3] > 1) {
    Diag("Multi data type: nDplOn(%d), nCfgDplRptOn(%d), nCfgFftOn(%d), nCfgRawOn(%d)\r\n", bits[0], bits[1],
         bits[2], bits[3]);
    return;
  }
  // With no bit set, the data type stays at its 1D FFT default, whereas the Garnet D decoder falls
  // back to raw data over the ADC pins.
  if (bits[0]) {
    m_dataType = RADAR_DATA_2DFFT;
  } else if (bits[1]) {
    m_dataType = RADAR_DATA_2DFFT_PEAK;
  } else if (bits[2]) {
    m_dataType = RADAR_DATA_1DFFT;
    if (!(Bit(r01, 10) && Bit(r01, 11))) Diag("1dfft need enable fft channel\r\n");
  } else if (bits[3]) {
    m_dataType = RADAR_DATA_DS_RAW;
  } else {
    Diag("no data format configed\r\n");
  }
  // Here the output path depends on bits 0 and 6 and not on the data type. UART wins when both are
  // set, and neither means the ADC pins.
  m_dspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  if (Bit(r01, 0))
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
  else if (Bit(r01, 6))
    m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  // Bit 10 of r31 and bit 9 of r3A are inverted: a set bit turns the feature off.
  m_newDataFormat = Bit(R(0x31), 10) ? 0 : 1;
  const uint32_t r3a = R(0x3A);
  m_iirEnable = Bit(r3a, 9) ? 0 : 1;
  m_iirCoef = static_cast<int>((R(0x3F) >> 8) & 7);
  m_iirPosition = Bit(r3a, 10);
  // Bit 6 forces rate 1. Otherwise bits 4 and 5 select it, so r3A = 0x0010 gives code 1 and rate
  // 4, while codes 2 and 3 both give 8.
  if (Bit(r3a, 6)) {
    m_rawSampleRate = 1;
  } else {
    static const int kRates[4] = {2, 4, 8, 8};
    m_rawSampleRate = kRates[(r3a >> 4) & 3];
  }
}

// Finds the table rows whose register codes equal the loaded words and takes power and gain from
// them. The first matching row wins. Without a match the members keep their defaults and nothing
// is logged.
void CGarnetRegisterParser::MatchGainD() {
  const auto chip = static_cast<eRADAR_CHIP_TYPE>(m_chipType);
  const auto package = static_cast<eRADAR_PACKAGE_TYPE>(m_packageType);
  const int txRows = GetTxGainConfigCount(chip, package);
  for (int i = 0; i < txRows; ++i) {
    const tagTXGAINCONFIG* row = GetMeasuredTxGainConfig(chip, package, i);
    if (row && row->RegCode[0] == R(0x6D) && row->RegCode[1] == R(0x70)) {
      m_txRow = i;
      m_txPower = row->POutdBm;
      break;
    }
  }
  const int rxRows = GetRxGainConfigCount(chip, package);
  for (int i = 0; i < rxRows; ++i) {
    const tagRXGAINCONFIG* row = GetRxGainConfig(chip, package, i);
    // Of r6E just the low 14 bits are compared, so the top two bits may differ without spoiling
    // the match.
    if (row && row->RegCode[0] == R(0x61) && row->RegCode[1] == R(0x62) && row->RegCode[2] == R(0x63) &&
        row->RegCode[3] == R(0x64) && (row->RegCode[4] & 0x3FFF) == (R(0x6E) & 0x3FFF)) {
      m_rxRow = i;
      m_rxGain = row->GaindB;
      break;
    }
  }
}

// Same search as MatchGainD, but it compares selected bits, and the registers holding them differ
// between Garnet E and EH.
void CGarnetRegisterParser::MatchGainE() {
  // These writes change the image itself, so R() no longer returns the loaded words for the three
  // registers afterwards.
  m_image[0x77] &= 0xFE0F;
  m_image[0x70] &= 0xFEFF;
  m_image[0x6D] &= 0xEEFF;
  const auto chip = static_cast<eRADAR_CHIP_TYPE>(m_chipType);
  const auto package = static_cast<eRADAR_PACKAGE_TYPE>(m_packageType);
  const bool eh = m_chipType == RADAR_CHIP_GARNET_EH;
  // Entry k of a mask list belongs to RegCode[k] of the table row, so the order of entries
  // matters.
  struct tagMaskedWord {
    int address;
    uint32_t mask;
  };
  // TX words 1-4 and RX words 1-2 against the registers, in these bits.
  const tagMaskedWord txE[4] = {{0x6C, 0xE0E0}, {0x6D, 0x0EC0}, {0x70, 0x3C00}, {0x77, 0x3800}};
  const tagMaskedWord txEH[4] = {{0x6D, 0x00C0}, {0x70, 0x1C00}, {0x77, 0x3800}, {0x79, 0x0003}};
  const tagMaskedWord rxE[2] = {{0x65, 0xFFFF}, {0x6E, 0x00FC}};
  const tagMaskedWord rxEH[2] = {{0x65, 0xFFFF}, {0x77, 0x000F}};
  const tagMaskedWord* tx = eh ? txEH : txE;
  const tagMaskedWord* rx = eh ? rxEH : rxE;
  const int txRows = GetTxGainConfigCount(chip, package);
  for (int i = 0; i < txRows; ++i) {
    const tagTXGAINCONFIG* row = GetMeasuredTxGainConfig(chip, package, i);
    bool same = row != nullptr;
    // Both sides are masked, so bits outside the mask may differ: with mask 0x3800, a register
    // value of 0x3CF0 is compared as 0x3800. Testing same in the loop condition also keeps a null
    // row from being read.
    for (int k = 0; k < 4 && same; ++k) same = (row->RegCode[k] & tx[k].mask) == (R(tx[k].address) & tx[k].mask);
    if (same) {
      m_txRow = i;
      m_txPower = row->POutdBm;
      break;
    }
  }
  const int rxRows = GetRxGainConfigCount(chip, package);
  for (int i = 0; i < rxRows; ++i) {
    const tagRXGAINCONFIG* row = GetRxGainConfig(chip, package, i);
    bool same = row != nullptr;
    for (int k = 0; k < 2 && same; ++k) same = (row->RegCode[k] & rx[k].mask) == (R(rx[k].address) & rx[k].mask);
    if (same) {
      m_rxRow = i;
      m_rxGain = row->GaindB;
      break;
    }
  }
}

// Translates the image into members, and some steps rely on earlier ones: the 1D output rows need
// the data type and the corrected chirp count, and the stop frequency needs the ramp length.
void CGarnetRegisterParser::Decode() {
  const uint32_t r06 = R(0x06);
  m_spiMerged = Bit(r06, 13);
  if (m_garnetE) {
    m_dma = static_cast<int>(R(0x3E) & 0xFFF) + 1;
    m_spiSlaveMode = Bit(R(0x3B), 0) ? 0 : 1;
    // The low four bits hold the divider less one, and r31 adds multiples of 16, giving 1 to 128.
    // Reset values r06 = 0x0134 and r31 = 0x0400 give 5, so a 10 MHz SPI clock.
    m_spiDivider = static_cast<int>((r06 & 0x0F) + 1 + (R(0x31) & 0x70));
  } else {
    // Bit 12 of r06 is moved down to weight 16, which extends the four-bit divider to the range 1
    // to 32.
    m_spiDivider = static_cast<int>(((r06 >> 8) & 0x10) + (r06 & 0x0F) + 1);
  }
  // r07 is the whole part and r08 the fraction in 1/1024 steps. The reset values 434 and 28 give
  // about 434.027, which divides 50 MHz to 115200 baud after truncation. A zero divisor yields
  // rate 0 instead of a division by zero.
  const double uartDivisor = R(0x07) + R(0x08) / 1024.0;
  m_uartRate = uartDivisor > 0 ? static_cast<int64_t>(50000000.0 / uartDivisor) : 0;
  m_uartMBaud = uartDivisor > 0 ? 50.0 / uartDivisor : 0.0;

  if (m_garnetE)
    DecodeDataFormatE();
  else
    DecodeDataFormatD();

  m_rawOffset = static_cast<int>(R(0x02) & 0x3FF);
  // Garnet E sets its rate in DecodeDataFormatE, so it must not be overwritten here. For Garnet D,
  // r02 = 0x2005 gives offset 5 and rate 1 << 2 = 4.
  if (!m_garnetE) m_rawSampleRate = 1 << ((R(0x02) >> 12) & 3);
  // Codes 0 to 4 give 64 to 1024 samples; r04 = 0x020C holds code 2, so 256. On Garnet D a higher
  // code is logged and the default of 256 stays.
  const int sizeCode = static_cast<int>((R(0x04) >> 8) & 7);
  if (sizeCode <= 4)
    m_rawSampleSize = 64 << sizeCode;
  else if (m_garnetE)
    m_rawSampleSize = 1 << sizeCode >> 2;  // 5, 6, 7: 8, 16, 32 samples
  else
    Diag("invalid raw sample size\r\n");
  m_fftOutputCols = static_cast<int>(R(0x05) & 0x1FF);
  if (m_fftOutputCols > 256) Diag("invalid fft output size: %d > 256\r\n", m_fftOutputCols);
  // Codes 0 to 2 give 64, 128 and 256 points. Code 3 is logged and leaves the default of 256.
  const int calcCode = static_cast<int>((R(0x09) >> 10) & 3);
  if (calcCode <= 2)
    m_fftCalcSize = 64 << calcCode;
  else
    Diag("invalid fft calc size: %d\r\n", calcCode);
  m_win1D = static_cast<int>((R(0x09) >> 8) & 3);
  m_fftRate = static_cast<int>((R(0x0A) >> 14) & 3) + 1;
  m_fftOffset = static_cast<int>(R(0x0B) & 0x3FF);

  m_gateMin = static_cast<int>(R(0x14) & 0xFF);
  m_gateMax = static_cast<int>(R(0x14) >> 8);
  m_velMin = static_cast<int>(R(0x15) & 0xFF);
  m_velMax = static_cast<int>(R(0x15) >> 8);
  m_active = static_cast<int>(R(0x17) >> 8);
  m_inactive = static_cast<int>(R(0x17) & 0xFF);
  for (int i = 0; i < 16; ++i) {
    // Each threshold is a small floating format: an 11-bit mantissa and a 5-bit left shift. 0x22EE
    // splits into 750 and 4, giving 750 << 4 = 12000. Results too large for an int are clamped.
    // Report prints them for Garnet D alone.
    const uint32_t word = R(0x20 + i);
    const int64_t value = static_cast<int64_t>(word & 0x7FF) << (word >> 11);  // shift 0..31 in 64 bits
    m_thresholds[i] = value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
  }
  m_lowPower = Bit(R(0x41), 4) ? 0 : 1;

  // In both reset tables the four chirp phases add up to the period: 51200 + 10000 + 10000 + 8800
  // = 80000 ticks.
  m_start = Ticks(0x45, 0x46);
  m_up = Ticks(0x47, 0x48);
  m_down = Ticks(0x49, 0x4A);
  m_stop = Ticks(0x4B, 0x4C);
  m_period = (R(0x42) << 16) | R(0x43);
  m_pre = Ticks(0x4F, 0x50, 0x3FFF);
  m_nop = Ticks(0x51, 0x52, 0x3FFF);
  m_pdCount = static_cast<int>(R(0x5B));
  m_chirpsPerFrame = static_cast<int>(R(0x44) & 0x3FF);

  uint32_t w = 0, s = 0;
  double unit = 2400.0;
  if (m_garnetE) {
    // The field has ten bits and cannot hold 1024, so on the E family 0 stands for it. This must
    // precede the use of the count for the 1D output rows.
    if (m_chirpsPerFrame == 0) m_chirpsPerFrame = 1024;
    w = (R(0x53) << 16) | R(0x54);
    s = (R(0x55) << 16) | R(0x56);
    unit = 300.0;
  } else {
    w = Ticks(0x53, 0x54);
    s = Ticks(0x55, 0x56);
  }
  // The word is a fraction of 2^24 scaled by the unit in MHz. Garnet D's reset word 0x09800000 is
  // 9.5 * 2^24, and 9.5 * 2400 gives 22800 MHz.
  m_freqStart = w * unit / 16777216.0;
  // The first tick runs at the start frequency, so a ramp of m_up ticks has m_up - 1 steps.
  // Working in double keeps the product from overflowing 32 bits and a zero m_up from wrapping
  // around.
  m_freqStop = (w + static_cast<double>(s) * (static_cast<double>(m_up) - 1.0)) * unit / 16777216.0;

  if (m_garnetE) {
    // The ROI bits in r31 and r32 are inverted too: a clear bit means the region is enabled.
    m_roi1D = Bit(R(0x31), 13) ? 0 : 1;
    m_outStartCol1D = static_cast<int>(R(0x0E) >> 8);
    m_outStartRow1D = static_cast<int>(R(0x0E) & 0xFF);
    m_outRows1D = m_dataType == RADAR_DATA_1DFFT || m_dataType == RADAR_DATA_HAS_FFT
                      ? m_chirpsPerFrame
                      : static_cast<int>(R(0x0D) & 0x1FF);
    // The low nine bits of r0D serve twice: as the 2D FFT size here and, for data types without a
    // 1D FFT output, as the row count above.
    m_calc2D = static_cast<int>(R(0x0D) & 0x1FF);
    m_win2D = static_cast<int>((R(0x0D) >> 14) & 3);
    m_roi2D = Bit(R(0x32), 13) ? 0 : 1;
    m_outStartCol2D = static_cast<int>(R(0x34) & 0xFF);
    // Column and row counts are stored less one: r34 = 0x1F00 means start column 0 and 32 columns.
    m_outCols2D = static_cast<int>(R(0x34) >> 8) + 1;
    m_outStartRow2D = static_cast<int>(R(0x33) & 0xFF);
    m_outRows2D = static_cast<int>(R(0x33) >> 8) + 1;
  } else {
    m_calc2D = static_cast<int>(R(0x0E) >> 8);
    m_inStartCol2D = static_cast<int>(R(0x0D) & 0xFF);
    m_inCols2D = static_cast<int>(R(0x0D) >> 8);
  }

  // The transmitter counts as on when bits 9 and 13 are both set; one alone gives 0.
  m_txChannelBit = (R(0x70) & 0x2200) == 0x2200 ? 1 : 0;
  // Each receiver needs both bits of its pair. The reset value 0x1E40 has both pairs set, giving
  // 3.
  const int fromR67 = ((R(0x67) & 0x1800) == 0x1800 ? 1 : 0) | ((R(0x67) & 0x0600) == 0x0600 ? 2 : 0);
  m_rxChannelBit = fromR67;
  // On Garnet E, but not EH, a set bit 8 of r01 overrides the result from r67, and bit 7 then
  // chooses between both receivers and the first one.
  if (m_chipType == RADAR_CHIP_GARNET_E && Bit(R(0x01), 8)) m_rxChannelBit = Bit(R(0x01), 7) ? 3 : 1;

  if (m_garnetE)
    MatchGainE();
  else
    MatchGainD();
}

// On the E family the register counts in units of the sample rate, so the offset is multiplied
// out: 5 at rate 4 becomes 20. Garnet D's field is returned unscaled.
int CGarnetRegisterParser::SampleOffset() const {
  const bool raw = m_dataType == RADAR_DATA_IO_RAW || m_dataType == RADAR_DATA_DS_RAW ||
                   m_dataType == RADAR_DATA_HAS_RAW;
  const int offset = raw ? m_rawOffset : m_fftOffset;
  return m_garnetE ? offset * m_rawSampleRate : offset;
}

int CGarnetRegisterParser::SampleRate() const {
  // Garnet E and EH count both offsets in units of their one ADC rate (the
  // FFT rate field of r0A is Garnet D's; their generator never writes it).
  if (m_garnetE) return m_rawSampleRate;
  const bool raw = m_dataType == RADAR_DATA_IO_RAW || m_dataType == RADAR_DATA_DS_RAW ||
                   m_dataType == RADAR_DATA_HAS_RAW;
  return raw ? m_rawSampleRate : m_fftRate;
}

void CGarnetRegisterParser::Report(CBaseStringA* report) const {
  const double a = RegParser_TickTimeUS(m_chipType);
  const double pdTime = std::ceil(m_pdCount * 0.64);
  // The E family adds seven ticks to the programmed value. Fill repeats this formula and the one
  // for pdTime, so a change has to be made in both places.
  const double nopTime = (m_garnetE ? m_nop + 7.0 : m_nop) * a;
  report->Free();
  report->AppendFormat("%s = %.1f dBm\r\nRxGain = %.1f dB\r\nTxChannelBit = 0x%08x\r\nRxChannelBit = 0x%08x\r\n",
                       m_packageType == RADAR_PACKAGE_AIP ? "TxEirp" : "TxGain", m_txPower, m_rxGain,
                       static_cast<unsigned>(m_txChannelBit), static_cast<unsigned>(m_rxChannelBit));
  if (!m_garnetE) {
    report->AppendFormat(
        "SPIMerged = %d\r\nSPIClock = %.2fM\r\nUARTBaudrate = %d\r\nFreqStart = %.1fMHz\r\nFreqStop = %.1fMHz\r\n"
        "LowPowerLevel = %d\r\nDspOutputType = %s\r\nDataType = %s\r\nChirpsPerFrame = %d\r\n",
        m_spiMerged, 50.0 / m_spiDivider, static_cast<int>(m_uartRate), m_freqStart, m_freqStop, m_lowPower,
        DspOutputName(m_dspOutputType), RadarParameter_GetDataTypeName(m_dataType), m_chirpsPerFrame);
  } else {
    report->AppendFormat(
        "DMAThreshold = %d\r\nSPISlaveMode = %d\r\nSPIMerged = %d\r\nSPIClock = %.3fM\r\nUARTSpeed = %.2fM\r\n"
        "IIREnable = %d\r\nIIRCoef = 2^%d\r\nIIRPosition = %s\r\n",
        m_dma, m_spiSlaveMode, m_spiMerged, 50.0 / m_spiDivider, m_uartMBaud, m_iirEnable, m_iirCoef,
        m_iirPosition ? "1dfft" : "2dfft");
    report->AppendFormat(
        "DspOutputType = %s\r\nDataType = %s\r\nNewDataFormat = %d\r\nFreqStart = %.1fMHz\r\nFreqStop = %.1fMHz\r\n"
        "LowPowerLevel = %d\r\nChirpsPerFrame = %d\r\n",
        DspOutputName(m_dspOutputType), RadarParameter_GetDataTypeName(m_dataType), m_newDataFormat, m_freqStart,
        m_freqStop, m_lowPower, m_chirpsPerFrame);
  }
  report->AppendFormat(
      "T_PreTimeUS = %.2f\r\nT_NopTimeUS = %.2f\r\nT_2pdTimeUS = %.2f\r\nChirpsTimeUS = %.2f\r\n"
      "ChirpStartTimeUS = %.2f\r\nChirpUpTimeUS = %.2f\r\nChirpDownTimeUS = %.2f\r\nChirpStopTimeUS = %.2f\r\n",
      m_pre * a, nopTime, pdTime, m_period * a, m_start * a, m_up * a, m_down * a, m_stop * a);
  report->AppendFormat("RawSampleOffset = %d\r\nRawSampleRate = %d\r\nRawSampleSize = %d\r\n", SampleOffset(),
                       SampleRate(), m_rawSampleSize);
  if (!m_garnetE) {
    report->AppendFormat(
        "1DFFTCalcSize = %d\r\n1DFFTOutputCols = %d\r\n2DFFTCalcSize = %d\r\n2DFFTInputStartCol = %d\r\n"
        "2DFFTInputCols = %d\r\n2DFFTPeakDetectGateMin = %d\r\n2DFFTPeakDetectGateMax = %d\r\n"
        "2DFFTPeakDetectVelocityMin = %d\r\n2DFFTPeakDetectVelocityMax = %d\r\n2DFFTPeakActiveFrameCount = %d\r\n"
        "2DFFTPeakInactiveFrameCount = %d\r\n",
        m_fftCalcSize, m_fftOutputCols, m_calc2D, m_inStartCol2D, m_inCols2D, m_gateMin, m_gateMax, m_velMin,
        m_velMax, m_active, m_inactive);
    report->Append("2DFFTPeakThreshold = ");
    for (int t : m_thresholds) report->AppendFormat("%d, ", t);
    report->Append("\r\n\r\n");
    // The sections below use members that Decode sets for the E family alone, apart from the 1D
    // window, FFT size and output columns.
    return;
  }
  report->AppendFormat(
      "1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputStartCol = %d\r\n"
      "1DFFTOutputCols = %d\r\n1DFFTOutputStartRow = %d\r\n1DFFTOutputRows = %d\r\n",
      WindowName(m_win1D), m_fftCalcSize, m_roi1D ? "TRUE" : "FALSE", m_outStartCol1D, m_fftOutputCols,
      m_outStartRow1D, m_outRows1D);
  report->AppendFormat(
      "2DFFTWinType = %s\r\n2DFFTCalcSize = %d\r\n2DFFTROIEnable = %s\r\n2DFFTOutputStartCol = %d\r\n"
      "2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n2DFFTOutputRows = %d\r\n",
      WindowName(m_win2D), m_calc2D, m_roi2D ? "TRUE" : "FALSE", m_outStartCol2D, m_outCols2D, m_outStartRow2D,
      m_outRows2D);
  report->Append("\r\n\r\n");
}

// Copies the decoded members into the record. Arrays indexed by chip keep one value per chip, but
// the data type, output type and wave fields are shared, so with several chips the last call
// decides them. A null record or a chip index out of range leaves everything untouched.
void CGarnetRegisterParser::Fill(tagRADARPARAMETER* record, int chip) const {
  if (!record || chip < 0 || chip >= RADAR_MAX_CHIP_COUNT) return;
  const double a = RegParser_TickTimeUS(m_chipType);
  tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  tagRADAR_WAVE_INFO& w = record->MULTI_WAVE_INFO.WaveInfo[0];
  // One power and one gain program every transmitter and receiver.
  for (double& power : c.TxPOutdBm[chip]) power = TxRowPower();
  for (double& gain : c.RxGaindB[chip]) gain = RxRowGain();
  c.SPIClockMHz[chip] = 50.0 / m_spiDivider;
  c.SPIChannels[chip] = m_spiMerged ? 1 : 2;
  c.DataType = m_dataType;
  c.DspOutputType = m_dspOutputType;
  c.LowPowerLevel = m_lowPower;
  // The members hold MHz and the record takes Hz.
  w.IdleFreq = m_freqStart * 1e6;
  w.TopFreq = m_freqStop * 1e6;
  w.RawSampleOffset = SampleOffset();
  w.RawSampleRate = SampleRate();
  w.RawSampleSize = m_rawSampleSize;
  w._1DFFTCalcSize = m_fftCalcSize;
  w.ChirpsPerFrame = m_chirpsPerFrame;
  w.FramePreTimeUS = m_pre * a;
  w.FrameNOPTimeUS = (m_garnetE ? m_nop + 7.0 : m_nop) * a;
  w.Frame2PDTimeUS = std::ceil(m_pdCount * 0.64);
  w.ChirpStartTimeUS = m_start * a;
  w.ChirpUpTimeUS = m_up * a;
  w.ChirpDownTimeUS = m_down * a;
  w.ChirpStopTimeUS = m_stop * a;
  if (!m_garnetE) {
    // A rate of 0 means the divisor was zero, and the record then keeps the baud rate it had.
    if (m_uartRate > 0) c.UARTBaudrate[chip] = static_cast<int32_t>(m_uartRate);
    w._1DFFTWindowType = WindowType(m_win1D);
    w._1DFFTOutputStartCol = m_inStartCol2D;
    w._1DFFTOutputCols = m_fftOutputCols;
    // r0E holds the Doppler size only for the data kinds with a Doppler
    // step (else the chirp count); r0D's columns are the range-FFT output
    // the Doppler step reads, not its own output columns.
    if (m_dataType == RADAR_DATA_2DFFT || m_dataType == RADAR_DATA_2DFFT_PEAK || m_dataType == RADAR_DATA_HAS_RDM)
      w._2DFFTCalcSize = m_calc2D;
    // Fields that Garnet D does not supply, such as the 2D window and the IIR settings, keep
    // whatever the record held before.
    return;
  }
  c.DMAThreshold[chip] = m_dma;
  c.SPISlaveMode[chip] = m_spiSlaveMode;
  c.IIREnable = m_iirEnable;
  c.IIRCoef = m_iirCoef;
  c.NewDataFormat = m_newDataFormat;
  w._1DFFTWindowType = WindowType(m_win1D);
  w._2DFFTWindowType = WindowType(m_win2D);
  w._1DFFTOutputStartCol = m_outStartCol1D;
  w._1DFFTOutputCols = m_fftOutputCols;
  w._1DFFTOutputStartRow = m_outStartRow1D;
  w._1DFFTOutputRows = m_outRows1D;
  w._2DFFTCalcSize = m_calc2D;
  w._2DFFTOutputStartCol = m_outStartCol2D;
  w._2DFFTOutputCols = m_outCols2D;
  w._2DFFTOutputStartRow = m_outStartRow2D;
  w._2DFFTOutputRows = m_outRows2D;
}

// Runs the steps in their required order. With a null or empty register list neither the report
// nor the record is changed. A null report ends the work after Load, so the record is not filled
// either; a null record is allowed and skips just the last step.
void Parse(bool garnetE, eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
           CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  CGarnetRegisterParser parser(chipType, packageType, garnetE);
  if (!registers || registers->GetCount() == 0) return;
  parser.Load(registers);
  if (!report) return;
  parser.Decode();
  parser.Report(report);
  parser.Fill(record, chip);
}

}  // namespace

// The reciprocal of a clock in MHz is a tick length in microseconds: a 50 MHz clock would give
// 0.02, and 80000 ticks would last 1600 microseconds.
double RegParser_TickTimeUS(int chipType) { return 1.0 / RadarChipTraits(chipType).registerClockMHz; }

void ParserRegister_GarnetD(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                            CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  Parse(false, chipType, packageType, registers, report, record, chip);
}

// Serves Garnet EH as well: the flag selects the shared E layout, and chipType still separates the
// two where their gain and receiver bits differ.
void ParserRegister_GarnetE(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                            CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  Parse(true, chipType, packageType, registers, report, record, chip);
}
