/*
 * Turns a list of radar register items, each an address with its value, into a text report and
 * fields of a parameter record. The three public functions at the end each pick a parser class and
 * a pattern dump, then hand both to RunParser. That copies the items into an image, decodes it
 * into parser members, prints them, fills the record and lastly runs the dump on the same report.
 * Report and Fill read only what Decode stored, plus the gain tables, so Decode has to run first.
 * Member defaults stand in where a decoder finds no match or rejects a field.
 */
#include "procyra/registers/SocRegisterParser.h"

#include "commora/DbgOutput.h"
#include "commora/NumberText.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/SocPatGenDump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace {

// Codes without a case of their own, 2 included, read as dsp_spi.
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

// Takes the two-bit window field as it stands in the register; 3 lands in the default branch.
// WindowType maps the same codes to the record's constants, so the two must stay in step.
const char* WindowName(int code) {
  switch (code) {
    case 0: return "Blackman";
    case 1: return "Hamming";
    case 2: return "Hanning";
    default: return "Rectangle(No-window)";
  }
}

// Names the codes that HpfCode returns, 0 to 3. They are not raw register bits.
const char* HpfName(int code) {
  switch (code) {
    case 0: return "Bypass";
    case 1: return "75K";
    case 2: return "150K";
    case 3: return "300K";
    default: return "None";
  }
}

// The mask keeps the index inside the four entries whatever is passed in, and code 3 gives no
// window, as in WindowName.
int WindowType(int code) {
  static const int kTypes[] = {RADAR_WINDOW_BLACKMAN, RADAR_WINDOW_HAMMING, RADAR_WINDOW_HANNING, RADAR_WINDOW_NONE};
  return kTypes[code & 3];
}

// n has to be 0 to 31, since a wider shift of a 32-bit value is undefined.
int Bit(uint32_t value, int n) { return static_cast<int>((value >> n) & 1); }

// Raw data counts as raw only while the IIR filter is off. With the filter on, the decoders take
// the sample offset from another register and use the FFT length as sample size.
bool RawPath(int dataType, int iirEnable) {
  return (dataType == RADAR_DATA_IO_RAW || dataType == RADAR_DATA_DS_RAW || dataType == RADAR_DATA_HAS_RAW) &&
         iirEnable == 0;
}

// What the three parsers share: the register image, the diagnostics text
// and the gain tables of the chip.
class CSocRegisterImage {
 public:
  CSocRegisterImage(int chipType, int packageType) : m_chipType(chipType), m_packageType(packageType) {}

  // Builds a private copy of the items, so later lookups don't depend on the caller's list.
  void Load(CPtrCtrl* registers) {
    for (int i = 0; i < registers->GetCount(); ++i) {
      const uint64_t item = registers->GetU64(i);
      SetOrAddRegisterItem(&m_image, RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
    }
  }
  // Searches from the front and returns the first match. An address that is not in the image reads
  // as 0, so the decoders can't tell a missing register from one holding zero; a missing SPI
  // divider, for example, becomes 0 + 1 = 1.
  uint32_t V(uint32_t address) const {
    for (int i = 0; i < m_image.GetCount(); ++i) {
      const uint64_t item = m_image.GetU64(i);
      if (RadarRegister_ItemAddress(item) == address) return RadarRegister_ItemValue(item);
    }
    return 0;
  }
  // The attribute counts the hidden this pointer as argument 1, which makes the format number 2
  // and the values number 3. Text beyond 255 characters is cut off.
  void Diag(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_diag.Append(line);
    // The finished line goes through "%s" so that a percent sign in it isn't taken as a format
    // again.
    DbgOutputA(2, "%s", line);
  }
  eRADAR_CHIP_TYPE Chip() const { return static_cast<eRADAR_CHIP_TYPE>(m_chipType); }
  eRADAR_PACKAGE_TYPE Package() const { return static_cast<eRADAR_PACKAGE_TYPE>(m_packageType); }
  // Gives 0.0 for a row past the end of the table or one without an entry. Only the upper bound is
  // checked, so row must not be negative; the decoders start at 0 and store loop indexes.
  double TxRowPower(int row) const {
    const tagTXGAINCONFIG* r =
        row < GetTxGainConfigCount(Chip(), Package()) ? GetTxGainConfig(Chip(), Package(), row) : nullptr;
    return r ? r->POutdBm : 0.0;
  }
  double RxRowGain(int row) const {
    const tagRXGAINCONFIG* r =
        row < GetRxGainConfigCount(Chip(), Package()) ? GetRxGainConfig(Chip(), Package(), row) : nullptr;
    return r ? r->GaindB : 0.0;
  }
  const char* TxWord() const { return m_packageType == RADAR_PACKAGE_AIP ? "TxEirp" : "TxGain"; }

  int m_chipType, m_packageType;
  CPtrArrayCtrl m_image;
  CBaseStringA m_diag;
};

// ---- Shared decoding --------------------------------------------------------

struct tagLvds {
  double clockMHz = 0;
  bool defined = false;
};

// The divisor is a fixed-point number: bits 0 to 9 are 1024ths and bits 12 to 15 the whole part.
// For v = 0x2200 it is 512 / 1024 + 2 = 2.5, giving 3000 / 2.5 = 1200 MHz. A zero divisor leaves
// defined false, and the Fill methods then keep the clock already in the record.
tagLvds DecodeLvds(uint32_t v) {
  const double divisor = (v & 0x3FF) / 1024.0 + ((v >> 12) & 0xF);
  tagLvds l;
  if (divisor > 0) {
    l.clockMHz = 3000.0 / divisor;
    l.defined = true;
  }
  return l;
}

// Combines bits 4 and 6 into the codes of HpfName: neither set is 1, only bit 4 is 2, only bit 6
// is 3 and both are 0. So 0x40 gives 3, printed as 300K, and a register missing from the image
// gives 1, printed as 75K.
int HpfCode(uint32_t d05c) {
  const int b4 = Bit(d05c, 4), b6 = Bit(d05c, 6);
  if (!b4 && !b6) return 1;
  if (b4 && !b6) return 2;
  if (!b4 && b6) return 3;
  return 0;
}

// Quartz B and C: TX rows by codes 2 and 4, 3 and 5; RX rows per receiver.
struct tagQuartzGain {
  // Rows and values are kept side by side because they serve different outputs: Report prints
  // txPower and rxGain, while Fill looks the rows up again. Without a match the report shows 9.0
  // and 37.0, and the record gets the table values of row 0.
  int txRow[2] = {0, 0}, rxRow[4] = {0, 0, 0, 0};
  double txPower[2] = {9.0, 9.0}, rxGain[4] = {37.0, 37.0, 37.0, 37.0};
  int txChannelBit = 0, rxChannelBit = 0;
};

// Works backwards from register values to gain table rows by comparing them with the codes of each
// row. Neither search stops at a hit, so when several rows match, the last one wins.
tagQuartzGain DecodeQuartzGain(const CSocRegisterImage& img) {
  tagQuartzGain g;
  const uint32_t e014 = img.V(0x6000E014), e01c = img.V(0x6000E01C);
  // Bit 12 of each TX register is its channel switch; the first becomes bit 0 and the second bit
  // 1, so both on gives 3.
  g.txChannelBit = Bit(e014, 12) | (Bit(e01c, 12) << 1);
  g.rxChannelBit = static_cast<int>(img.V(0x60001000) & 0xF);
  const int txRows = GetTxGainConfigCount(img.Chip(), img.Package());
  for (int i = 0; i < txRows; ++i) {
    const tagTXGAINCONFIG* row = GetMeasuredTxGainConfig(img.Chip(), img.Package(), i);
    if (!row) continue;
    // Bit 12 is masked out on both sides because it carries the channel switch read above. Without
    // the mask, switching a channel could hide its gain row.
    if ((e014 & ~0x1000u) == (row->RegCode[1] & ~0x1000u) && img.V(0x6000E010) == row->RegCode[3]) {
      g.txRow[0] = i;
      g.txPower[0] = row->POutdBm;
    }
    if ((e01c & ~0x1000u) == (row->RegCode[2] & ~0x1000u) && img.V(0x6000E018) == row->RegCode[4]) {
      g.txRow[1] = i;
      g.txPower[1] = row->POutdBm;
    }
  }
  static const uint32_t kE[4] = {0x6000E024, 0x6000E030, 0x6000E03C, 0x6000E048};
  const int rxRows = GetRxGainConfigCount(img.Chip(), img.Package());
  for (int k = 0; k < 4; ++k) {
    // Receiver blocks lie 0x200 apart and each uses four codes of a row. For k = 2 the base is
    // 0x6000D454 and the codes are RegCode[8] to RegCode[11].
    const uint32_t b = 0x6000D054 + 0x200 * k;
    for (int i = 0; i < rxRows; ++i) {
      const tagRXGAINCONFIG* row = GetRxGainConfig(img.Chip(), img.Package(), i);
      if (!row) continue;
      const uint32_t* code = &row->RegCode[4 * k];
      // The 0x50 mask drops bits 4 and 6 of the second register, which for receiver 0 is
      // 0x6000D05C, where HpfCode finds the filter choice. The gain row is thus recognised under
      // each high-pass setting.
      if (img.V(b) == code[0] && (img.V(b + 8) & ~0x50u) == (code[1] & ~0x50u) &&
          (img.V(kE[k]) & ~0x4000u) == (code[2] & ~0x4000u) && (img.V(kE[k] + 4) & ~0x100u) == (code[3] & ~0x100u)) {
        g.rxRow[k] = i;
        g.rxGain[k] = row->GaindB;
      }
    }
  }
  return g;
}

// Indexes the record by chip without a check, so the caller must have tested ChipInRange first, as
// both Quartz Fill methods do.
void FillQuartzGain(const CSocRegisterImage& img, const tagQuartzGain& g, tagRADAR_CHIP_CONFIG_INFO* c, int chip) {
  c->TxChannelBit[chip] = g.txChannelBit;
  c->RxChannelBit[chip] = g.rxChannelBit;
  for (int t = 0; t < 2; ++t) c->TxPOutdBm[chip][t] = img.TxRowPower(g.txRow[t]);
  for (int k = 0; k < 4; ++k) c->RxGaindB[chip][k] = img.RxRowGain(g.rxRow[k]);
}

// The single-wave sample window and FFT settings of Quartz B and Onyx V.
struct tagSingleWave {
  // The 256 in fftCalcSize matters: the Onyx V decoder sets this field only on its non-raw path,
  // so raw data keeps the default.
  int rawSampleRate = 1, rawSampleOffset = 0, rawSampleSize = 0, fftCalcSize = 256;
  int win1D = 0, roiOff1D = 0, outStartCol1D = 0, outCols1D = 0, outStartRow1D = 0, outRows1D = 0;
  int win2D = 0, roiOff2D = 0, inRows2D = 0, inCols2D = 0, outStartCol2D = 0, outCols2D = 0, outStartRow2D = 0,
      outRows2D = 0;
};

// Leaves the sample rate, offset, size and FFT length alone, since the callers decode those
// differently. Counts are stored less one: e4 = 0x0010007F means start column 16 and 127 + 1 = 128
// columns, and a zero register still means one column.
void DecodeFftSettings(const CSocRegisterImage& img, tagSingleWave* w) {
  const uint32_t v94 = img.V(0x60005094);
  w->win1D = static_cast<int>((v94 >> 8) & 3);
  // A nonzero value here means the region of interest is off, hence the name and the swapped TRUE
  // and FALSE in the report.
  w->roiOff1D = static_cast<int>(img.V(0x600050E0));
  const uint32_t e4 = img.V(0x600050E4), e8 = img.V(0x600050E8);
  w->outStartCol1D = static_cast<int>((e4 >> 16) & 0x3FF);
  w->outCols1D = static_cast<int>(e4 & 0x3FF) + 1;
  w->outStartRow1D = static_cast<int>((e8 >> 16) & 0x3FF);
  w->outRows1D = static_cast<int>(e8 & 0x3FF) + 1;
  w->win2D = static_cast<int>(img.V(0x600050C4) & 3);
  const uint32_t c8 = img.V(0x600050C8);
  w->inRows2D = static_cast<int>(c8 & 0xFF) + 1;
  w->inCols2D = static_cast<int>((c8 >> 16) & 0xFF) + 1;
  w->roiOff2D = static_cast<int>(img.V(0x600050F0));
  const uint32_t f4 = img.V(0x600050F4), f8 = img.V(0x600050F8);
  w->outStartCol2D = static_cast<int>((f4 >> 16) & 0xFF);
  w->outCols2D = static_cast<int>(f4 & 0xFF) + 1;
  w->outStartRow2D = static_cast<int>((f8 >> 16) & 0xFF);
  w->outRows2D = static_cast<int>(f8 & 0xFF) + 1;
}

// Bit 8 forces rate 1. Otherwise the low three bits give a power of two starting at 2, so v = 2
// yields 1 << 3 = 8 and the largest rate is 256.
int RateOf5040(uint32_t v) { return Bit(v, 8) ? 1 : 1 << ((v & 7) + 1); }

// The onyx flag changes only the text: its 1D part has no output row count, and two of its 2D keys
// begin with m.
void ReportSampleAndFft(CBaseStringA* r, const tagSingleWave& w, bool onyx) {
  r->AppendFormat("RawSampleOffset = %d\r\nRawSampleRate = %d\r\nRawSampleSize = %d\r\n", w.rawSampleOffset,
                  w.rawSampleRate, w.rawSampleSize);
  const char* roi1D = w.roiOff1D ? "FALSE" : "TRUE";
  if (onyx)
    r->AppendFormat(
        "1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputStartCol = %d\r\n"
        "1DFFTOutputCols = %d\r\n",
        WindowName(w.win1D), w.fftCalcSize, roi1D, w.outStartCol1D, w.outCols1D);
  else
    r->AppendFormat(
        "1DFFTWinType = %s\r\n1DFFTCalcSize = %d\r\n1DFFTROIEnable = %s\r\n1DFFTOutputRows = %d\r\n"
        "1DFFTOutputStartCol = %d\r\n1DFFTOutputCols = %d\r\n",
        WindowName(w.win1D), w.fftCalcSize, roi1D, w.outRows1D, w.outStartCol1D, w.outCols1D);
  // Both formats share one argument list, so a field added to or moved in one must change in the
  // other too.
  r->AppendFormat(onyx ? "2DFFTWinType = %s\r\n2DFFTROIEnable = %s\r\nm2DFFTInputRows = %d\r\nm2DFFTInputCols = %d\r\n"
                         "2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n"
                         "2DFFTOutputRows = %d\r\n"
                       : "2DFFTWinType = %s\r\n2DFFTROIEnable = %s\r\n2DFFTInputRows = %d\r\n2DFFTInputCols = %d\r\n"
                         "2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n"
                         "2DFFTOutputRows = %d\r\n",
                  WindowName(w.win2D), w.roiOff2D ? "FALSE" : "TRUE", w.inRows2D, w.inCols2D, w.outStartCol2D,
                  w.outCols2D, w.outStartRow2D, w.outRows2D);
  r->Append("\r\n\r\n");
}

void FillSingleWave(const tagSingleWave& s, tagRADAR_WAVE_INFO* w) {
  w->RawSampleOffset = s.rawSampleOffset;
  w->RawSampleRate = s.rawSampleRate;
  w->RawSampleSize = s.rawSampleSize;
  w->_1DFFTWindowType = WindowType(s.win1D);
  w->_2DFFTWindowType = WindowType(s.win2D);
  w->_1DFFTCalcSize = s.fftCalcSize;
  w->_1DFFTOutputStartCol = s.outStartCol1D;
  w->_1DFFTOutputCols = s.outCols1D;
  w->_1DFFTOutputStartRow = s.outStartRow1D;
  w->_1DFFTOutputRows = s.outRows1D;
  // The 2D FFT runs over the input rows, so their count serves as its calculation size.
  w->_2DFFTCalcSize = s.inRows2D;
  w->_2DFFTOutputStartCol = s.outStartCol2D;
  w->_2DFFTOutputCols = s.outCols2D;
  w->_2DFFTOutputStartRow = s.outStartRow2D;
  w->_2DFFTOutputRows = s.outRows2D;
}

// Guards the record's per-chip arrays. Fill and RunParser both use it, so the fields and the dump
// accept the same chip numbers.
bool ChipInRange(int chip) { return chip >= 0 && chip < RADAR_MAX_CHIP_COUNT; }

// ---- Quartz C -----------------------------------------------------------------

constexpr int kQuartzCWaveSlots = 3;

// Holds up to three wave slots, each with its own sampling and 1D FFT settings, while the 1D
// output rows and the 2D settings are common to the waves.
class CQuartzCRegisterParser : public CSocRegisterImage {
 public:
  using CSocRegisterImage::CSocRegisterImage;
  virtual ~CQuartzCRegisterParser() = default;
  void Decode();
  void Report(CBaseStringA* r, int chip) const;
  void Fill(tagRADARPARAMETER* record, int chip) const;

 private:
  struct tagSlot {
    int rate = 1, offset = 0, size = 0, win = 0, coefStart = 0, coefSize = 0, calcSize = 0, outStartCol = 0,
        outCols = 0;
  };
  tagQuartzGain m_gain;
  int m_spiChannels = 0, m_spiDivider = 1, m_lvdsChannels = 0;
  tagLvds m_lvds;
  int m_iirEnable = 0, m_iirCoef = 0, m_hpf = 0, m_dataType = RADAR_DATA_DS_RAW,
      m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  // The wave count comes from a two-bit field and can reach 4, one more than there are slots, so
  // loops over m_slots have to clamp it.
  int m_waveCount = 1, m_repeat[3] = {}, m_patternLength = 1;
  uint32_t m_tx1Pattern = 0, m_tx2Pattern = 0;
  tagSlot m_slots[kQuartzCWaveSlots];
  int m_selEnable = 0, m_tx0Start = 0, m_tx1Start = 0, m_tx0Stride = 0, m_tx1Stride = 0;
  int m_outStartRow1D = 0, m_outRows1D = 0;
  int m_win2D = 0, m_roiOff2D = 0, m_inRows2D = 0, m_inCols2D = 0, m_outStartCol2D = 0, m_outCols2D = 0,
      m_outStartRow2D = 0, m_outRows2D = 0;
};

void CQuartzCRegisterParser::Decode() {
  const uint32_t port = V(0x60009000);
  // One register field supplies both channel counts.
  m_spiChannels = m_lvdsChannels = static_cast<int>((port >> 12) & 7);
  // Adding 1 keeps the divider at 1 or more, so the later 1000.0 / m_spiDivider can't divide by
  // zero. A field of 19 gives 20, which is 50 MHz.
  m_spiDivider = static_cast<int>(V(0x60002018) & 0x3FF) + 1;
  m_lvds = DecodeLvds(V(0x60001108));

  const uint32_t f = V(0x60001000);
  // Exactly one of the four format bits must be set. With none or several, the message is logged
  // and the type and output keep their defaults, raw data over SPI.
  if (GetOneBitCount((f >> 16) & 0xF) != 1) {
    Diag("Multi-Data format, 0x60001000=0x%08x!!\r\n", f);
  } else {
    // The test above has left a single bit, so the last branch can only mean bit 19.
    m_dataType = Bit(f, 16) || Bit(f, 17) ? RADAR_DATA_DS_RAW : Bit(f, 18) ? RADAR_DATA_1DFFT : RADAR_DATA_2DFFT;
    m_dspOutputType = Bit(port, 0)   ? RADAR_DSP_OUTPUT_DSP_SPI
                      : Bit(port, 1) ? RADAR_DSP_OUTPUT_ADC_LVDS
                                     : RADAR_DSP_OUTPUT_NONE;
  }

  const uint32_t filter = V(0x60005080);
  m_iirCoef = static_cast<int>(filter & 0xF);
  // Bit 16 switches the filter off, so a missing register reads as filter on.
  m_iirEnable = Bit(filter, 16) ? 0 : 1;
  // Needs the data type and filter state decoded above; the result also steers wave slots 1 and 2
  // below.
  const bool raw = RawPath(m_dataType, m_iirEnable);
  tagSlot& s0 = m_slots[0];
  // Bit 24 means no downsampling. Otherwise the field above it gives 2 to 256, so a field of 1 is
  // rate 4.
  s0.rate = Bit(filter, 24) ? 1 : 1 << (((filter >> 25) & 7) + 1);
  const uint32_t v94 = V(0x60005094);
  s0.calcSize = 64 << (v94 & 7);
  if (raw) {
    const uint32_t v54 = V(0x60005054);
    // The register counts in downsampled steps, and the product turns them into raw samples: 10
    // steps at rate 4 give offset 40. The rate must therefore be known first.
    s0.offset = static_cast<int>((v54 >> 15) & 0x1FFF) * s0.rate;
    s0.size = static_cast<int>(v54 & 0x1FFF) + 1;
  } else {
    s0.offset = static_cast<int>(V(0x60005060) & 0xFFF) * s0.rate;
    s0.size = s0.calcSize;
  }
  s0.win = static_cast<int>((v94 >> 4) & 3);
  s0.coefStart = static_cast<int>((v94 >> 12) & 0x3FF);
  // The top ten bits hold the last coefficient, itself included. Start 0 and end 255 make 255 - 0
  // + 1 = 256 coefficients.
  s0.coefSize = static_cast<int>(v94 >> 22) - s0.coefStart + 1;
  const uint32_t e4 = V(0x600050E4), e8 = V(0x600050E8);
  s0.outStartCol = static_cast<int>((e4 >> 16) & 0x3FF);
  s0.outCols = static_cast<int>(e4 & 0x3FF) + 1;
  m_outStartRow1D = static_cast<int>((e8 >> 16) & 0x3FF);
  m_outRows1D = static_cast<int>(e8 & 0x3FF) + 1;

  const uint32_t c4 = V(0x600050C4);
  m_win2D = static_cast<int>(c4 & 3);
  m_inRows2D = static_cast<int>((c4 >> 16) & 0xFF) + 1;
  m_inCols2D = static_cast<int>(c4 >> 24) + 1;
  const uint32_t f4 = V(0x600050F4), f8 = V(0x600050F8);
  m_outStartCol2D = static_cast<int>((f4 >> 16) & 0xFF);
  m_outCols2D = static_cast<int>(f4 & 0xFF) + 1;
  // The flag for the 2D region shares its register with the output rows, so only bit 31 is taken.
  m_roiOff2D = Bit(f8, 31);
  m_outStartRow2D = static_cast<int>((f8 >> 16) & 0xFF);
  m_outRows2D = static_cast<int>(f8 & 0xFF) + 1;

  // Wave count and repeats are two-bit fields stored less one, starting at bits 4, 6, 8 and 10.
  // For m = 0x60 the count is 2 + 1 = 3 and the repeats are 2, 1 and 1.
  const uint32_t m = V(0x60001220);
  m_waveCount = static_cast<int>((m >> 4) & 3) + 1;
  for (int k = 0; k < 3; ++k) m_repeat[k] = static_cast<int>((m >> (6 + 2 * k)) & 3) + 1;
  // The five-bit field gives a length of 1 to 32, enough to cover the 32-bit pattern words read
  // next.
  m_patternLength = static_cast<int>((V(0x60001200) >> 4) & 0x1F) + 1;
  m_tx1Pattern = V(0x60001204);
  m_tx2Pattern = V(0x60001208);
  const uint32_t sel = V(0x60005140);
  m_selEnable = Bit(sel, 0);
  m_tx0Start = static_cast<int>((sel >> 8) & 0xF);
  m_tx0Stride = static_cast<int>((sel >> 12) & 0xF);
  m_tx1Start = static_cast<int>((sel >> 16) & 0xF);
  m_tx1Stride = static_cast<int>((sel >> 20) & 0xF);
  for (int k = 1; k < kQuartzCWaveSlots; ++k) {
    // Slots 1 and 2 each have a block of four words: sampling, filtered-path offset, FFT and
    // window. Slot 0 was decoded from other registers above, with different bit positions.
    const uint32_t base = k == 1 ? 0x60005120 : 0x60005130;
    const uint32_t w = V(base);
    tagSlot& s = m_slots[k];
    // Bits 29 to 31 are the top of the word, so the shift needs no mask.
    s.rate = Bit(w, 28) ? 1 : 1 << ((w >> 29) + 1);
    s.size = static_cast<int>(w & 0x1FFF) + 1;
    // Raw data takes the offset from the sampling word; otherwise the second word of the block is
    // used whole. Both are scaled by this slot's own rate.
    s.offset = raw ? static_cast<int>((w >> 15) & 0x1FFF) * s.rate : static_cast<int>(V(base + 4) * s.rate);
    const uint32_t fft = V(base + 8), win = V(base + 0xC);
    s.calcSize = 64 << ((fft >> 28) & 7);
    s.outStartCol = static_cast<int>((fft >> 16) & 0x3FF);
    s.outCols = static_cast<int>(fft & 0x3FF) + 1;
    s.win = static_cast<int>((win >> 4) & 3);
    s.coefStart = static_cast<int>((win >> 12) & 0x3FF);
    s.coefSize = static_cast<int>(win >> 22) - s.coefStart + 1;
  }

  m_gain = DecodeQuartzGain(*this);
  m_hpf = HpfCode(V(0x6000D05C));
  // This bit overrides the high-pass code with bypass, so it must be tested after HpfCode.
  if (Bit(V(0x6000D048), 2)) m_hpf = 0;
}

// Appends to r without clearing it; RunParser empties the report beforehand. An undefined LVDS
// clock prints as 0.000M.
void CQuartzCRegisterParser::Report(CBaseStringA* r, int chip) const {
  const tagQuartzGain& g = m_gain;
  r->AppendFormat(
      "%s = %.1f, %.1f dBm\r\nRxGain = %.1f, %.1f, %.1f, %.1f dB\r\nTxChannelBit = 0x%08x\r\n"
      "RxChannelBit = 0x%08x\r\n",
      TxWord(), g.txPower[0], g.txPower[1], g.rxGain[0], g.rxGain[1], g.rxGain[2], g.rxGain[3],
      static_cast<unsigned>(g.txChannelBit), static_cast<unsigned>(g.rxChannelBit));
  r->AppendFormat("SPIChannels = %d\r\nSPIClock = %.3fM\r\nLVDSClock = %.3fM\r\nLVDSChannels = %d\r\n", m_spiChannels,
                  1000.0 / m_spiDivider, m_lvds.clockMHz, m_lvdsChannels);
  r->AppendFormat("DspOutputType = %s\r\nDataType = %s\r\nIIREnable = %d\r\nIIRCoef = %d\r\nHPFType = %s\r\n",
                  DspOutputName(m_dspOutputType), RadarParameter_GetDataTypeName(m_dataType), m_iirEnable, m_iirCoef,
                  HpfName(m_hpf));
  r->AppendFormat(
      "2DFFTWinType = %s\r\n2DFFTROIEnable = %s\r\n2DFFTInputRows = %d\r\n2DFFTInputCols = %d\r\n"
      "2DFFTOutputStartCol = %d\r\n2DFFTOutputCols = %d\r\n2DFFTOutputStartRow = %d\r\n"
      "2DFFTOutputRows = %d\r\n",
      WindowName(m_win2D), m_roiOff2D ? "FALSE" : "TRUE", m_inRows2D, m_inCols2D, m_outStartCol2D, m_outCols2D,
      m_outStartRow2D, m_outRows2D);
  r->AppendFormat("1DFFTOutputStartRow = %d\r\n1DFFTOutputRows = %d\r\n", m_outStartRow1D, m_outRows1D);

  // Writes the pattern in binary with as many digits as its length, then reverses it so that the
  // text reads in time order from bit 0. At length 4, the value 0x3 becomes 0011 and then 1100.
  auto pattern = [&](uint32_t bits) {
    char buffer[CONVERT_LONG_TO_CHAR_MAX_DIGITS + 1];
    ConvertLongToCharA(bits, buffer, m_patternLength, 2);
    CBaseStringA text(buffer);
    text.Revert();  // first character: bit 0
    return text;
  };
  const CBaseStringA tx1 = pattern(m_tx1Pattern), tx2 = pattern(m_tx2Pattern);
  r->AppendFormat(
      "\r\n[MultiWaveInfo]\r\nWaveCount = %d\r\nWaveRepeatCount = %d, %d, %d\r\nTx1 patten = %s\r\n"
      "Tx2 patten = %s\r\n",
      m_waveCount, m_repeat[0], m_repeat[1], m_repeat[2], tx1.GetString(), tx2.GetString());
  // The printed WaveCount is the decoded number, but at most three waves can be listed, as WaveA
  // to WaveC.
  const int waves = std::min(m_waveCount, kQuartzCWaveSlots);
  for (int w = 0; w < waves; ++w) {
    const tagSlot& s = m_slots[w];
    r->AppendFormat("Wave%c:\r\nRawSampleOffset = %d\r\nRawSampleRate = %d\r\nRawSampleSize = %d\r\n", 'A' + w,
                    s.offset, s.rate, s.size);
    r->AppendFormat(
        "1DFFTWinType = %s\r\n1DFFTWinCoefStart = %d\r\n1DFFTWinCoefSize = %d\r\n1DFFTCalcSize = %d\r\n"
        "1DFFTOutputStartCol = %d\r\n1DFFTOutputCols = %d\r\n",
        WindowName(s.win), s.coefStart, s.coefSize, s.calcSize, s.outStartCol, s.outCols);
  }
  r->AppendFormat("2DFFT TxWaveSel: Chip=%d, En=%d, Tx0[%d, %d], Tx1[%d, %d]\r\n", chip, m_selEnable, m_tx0Start,
                  m_tx0Stride, m_tx1Start, m_tx1Stride);
  r->Append("\r\n\r\n");
}

// Type, output and filter fields have no chip index, so filling a second chip into the same record
// overwrites them, while clocks, channels and gains are kept per chip.
void CQuartzCRegisterParser::Fill(tagRADARPARAMETER* record, int chip) const {
  if (!record || !ChipInRange(chip)) return;
  tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  FillQuartzGain(*this, m_gain, &c, chip);
  c.DataType = m_dataType;
  c.DspOutputType = m_dspOutputType;
  c.SPIClockMHz[chip] = 1000.0 / m_spiDivider;
  c.SPIChannels[chip] = m_spiChannels;
  // Leaves the record's clock untouched when the divisor was zero, rather than storing 0.
  if (m_lvds.defined) c.LVDSClockMHz[chip] = m_lvds.clockMHz;
  c.LVDSChannels[chip] = m_lvdsChannels;
  c.IIREnable = m_iirEnable;
  c.IIRCoef = m_iirCoef;
  c.HPFType = m_hpf;
  const int waves = std::min(m_waveCount, kQuartzCWaveSlots);
  // Entries past the decoded wave count keep what the record held before.
  for (int k = 0; k < waves; ++k) {
    const tagSlot& s = m_slots[k];
    tagRADAR_WAVE_INFO& w = record->MULTI_WAVE_INFO.WaveInfo[k];
    w.RawSampleOffset = s.offset;
    w.RawSampleRate = s.rate;
    w.RawSampleSize = s.size;
    w._1DFFTWinCoefStart = s.coefStart;
    w._1DFFTWinCoefSize = s.coefSize;
    w._1DFFTCalcSize = s.calcSize;
    w._1DFFTOutputStartCol = s.outStartCol;
    w._1DFFTOutputCols = s.outCols;
    w._1DFFTWindowType = WindowType(s.win);
    // The record stores 2D settings per wave but the chip has one set, so the same values are
    // copied into each wave; the same goes for the 1D output rows below.
    w._2DFFTWindowType = WindowType(m_win2D);
    w._1DFFTOutputStartRow = m_outStartRow1D;
    w._1DFFTOutputRows = m_outRows1D;
    w._2DFFTCalcSize = m_inRows2D;
    w._2DFFTOutputStartCol = m_outStartCol2D;
    w._2DFFTOutputCols = m_outCols2D;
    w._2DFFTOutputStartRow = m_outStartRow2D;
    w._2DFFTOutputRows = m_outRows2D;
  }
}

// ---- Quartz B -----------------------------------------------------------------

class CQuartzBRegisterParser : public CSocRegisterImage {
 public:
  using CSocRegisterImage::CSocRegisterImage;
  virtual ~CQuartzBRegisterParser() = default;
  void Decode();
  void Report(CBaseStringA* r) const;
  void Fill(tagRADARPARAMETER* record, int chip) const;

 private:
  tagQuartzGain m_gain;
  int m_spiMerged = 0, m_spiDivider = 1;
  tagLvds m_lvds;
  int m_iirEnable = 0, m_iirCoef = 0, m_hpf = 0, m_dataType = RADAR_DATA_DS_RAW,
      m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  tagSingleWave m_wave;
};

void CQuartzBRegisterParser::Decode() {
  const uint32_t port = V(0x60009004);
  // One bit says whether the SPI lines are merged; Fill turns it into 1 channel when set and 2
  // when clear.
  m_spiMerged = Bit(port, 12);
  m_spiDivider = static_cast<int>(V(0x60002018) & 0x3FF) + 1;
  m_lvds = DecodeLvds(V(0x60001108));

  const uint32_t f = V(0x60001000);
  // A format with none or several bits set also skips the checks for direct IO output and port
  // type below, so both defaults remain.
  if (GetOneBitCount((f >> 16) & 0xF) != 1) {
    Diag("Multi-Data format, 0x60001000=0x%08x!!\r\n", f);
  } else {
    m_dataType = Bit(f, 16) || Bit(f, 17) ? RADAR_DATA_DS_RAW : Bit(f, 18) ? RADAR_DATA_1DFFT : RADAR_DATA_2DFFT;
    // Bit 8 set with bit 5 clear overrides the format chosen above: 0x100 matches, 0x120 does not.
    // It must come before RawPath, which reads the final data type.
    if ((V(0x60001080) & 0x120) == 0x100) m_dataType = RADAR_DATA_IO_RAW;
    // The lowest set port bit decides, so SPI wins over the others when several are on.
    m_dspOutputType = Bit(port, 0)   ? RADAR_DSP_OUTPUT_DSP_SPI
                      : Bit(port, 1) ? RADAR_DSP_OUTPUT_ADC_MIPI
                      : Bit(port, 3) ? RADAR_DSP_OUTPUT_ADC_LVDS
                                     : RADAR_DSP_OUTPUT_NONE;
  }
  const uint32_t filter = V(0x60005080);
  m_iirCoef = static_cast<int>(filter & 0xF);
  m_iirEnable = Bit(filter, 16) ? 0 : 1;

  tagSingleWave& w = m_wave;
  // Comes first because both branches below scale the offset by it.
  w.rawSampleRate = RateOf5040(V(0x60005040));
  const uint32_t v94 = V(0x60005094);
  w.fftCalcSize = 64 << (v94 & 7);
  if (RawPath(m_dataType, m_iirEnable)) {
    const uint32_t v54 = V(0x60005054);
    w.rawSampleOffset = static_cast<int>((v54 >> 16) & 0xFFF) * w.rawSampleRate;
    w.rawSampleSize = static_cast<int>(v54 & 0x1FFF) + 1;
  } else {
    w.rawSampleOffset = static_cast<int>(V(0x60005060) & 0xFFF) * w.rawSampleRate;
    // Filtered or FFT data has no sample count of its own here, so one FFT length is taken,
    // between 64 and 8192.
    w.rawSampleSize = w.fftCalcSize;
  }
  DecodeFftSettings(*this, &w);
  m_gain = DecodeQuartzGain(*this);
  m_hpf = HpfCode(V(0x6000D05C));
  // Bypass wins over the code from the line above, as in the Quartz C decoder.
  if (Bit(V(0x6000D048), 2)) m_hpf = 0;
}

void CQuartzBRegisterParser::Report(CBaseStringA* r) const {
  const tagQuartzGain& g = m_gain;
  r->AppendFormat(
      "%s = %.1f, %.1f dBm\r\nRxGain = %.1f, %.1f, %.1f, %.1f dB\r\nTxChannelBit = 0x%08x\r\n"
      "RxChannelBit = 0x%08x\r\n",
      TxWord(), g.txPower[0], g.txPower[1], g.rxGain[0], g.rxGain[1], g.rxGain[2], g.rxGain[3],
      static_cast<unsigned>(g.txChannelBit), static_cast<unsigned>(g.rxChannelBit));
  r->AppendFormat("SPIMerged = %d\r\nSPIClock = %.3fM\r\nLVDSClock = %.3fM\r\n", m_spiMerged, 1000.0 / m_spiDivider,
                  m_lvds.clockMHz);
  r->AppendFormat("DspOutputType = %s\r\nDataType = %s\r\nIIREnable = %d\r\nIIRCoef = %d\r\nHPFType = %s\r\n",
                  DspOutputName(m_dspOutputType), RadarParameter_GetDataTypeName(m_dataType), m_iirEnable, m_iirCoef,
                  HpfName(m_hpf));
  ReportSampleAndFft(r, m_wave, false);
}

void CQuartzBRegisterParser::Fill(tagRADARPARAMETER* record, int chip) const {
  if (!record || !ChipInRange(chip)) return;
  tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  FillQuartzGain(*this, m_gain, &c, chip);
  c.DataType = m_dataType;
  c.DspOutputType = m_dspOutputType;
  c.SPIClockMHz[chip] = 1000.0 / m_spiDivider;
  c.SPIChannels[chip] = m_spiMerged ? 1 : 2;
  if (m_lvds.defined) c.LVDSClockMHz[chip] = m_lvds.clockMHz;
  c.IIREnable = m_iirEnable;
  c.IIRCoef = m_iirCoef;
  c.HPFType = m_hpf;
  // This chip has a single wave, so only the first entry of the record is written.
  FillSingleWave(m_wave, &record->MULTI_WAVE_INFO.WaveInfo[0]);
}

// ---- Onyx V -------------------------------------------------------------------

class COnyxVRegisterParser : public CSocRegisterImage {
 public:
  using CSocRegisterImage::CSocRegisterImage;
  virtual ~COnyxVRegisterParser() = default;
  void Decode();
  void Report(CBaseStringA* r) const;
  void Fill(tagRADARPARAMETER* record, int chip) const;

 private:
  // Starting values for when no table row matches: the report then prints 8.5 and 29.52, while
  // Fill uses row 0 of the tables.
  int m_txRow = 0, m_rxRow[2] = {0, 0};
  double m_txPower = 8.5, m_rxGain[2] = {29.52, 29.52};
  int m_spiMerged = 0, m_spiDivider = 1, m_uartInteger = 434, m_uartFraction = 28;
  int m_iirEnable = 0, m_iirCoef = 0, m_hpf = 0, m_dataType = RADAR_DATA_DS_RAW,
      m_dspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  tagSingleWave m_wave;
  int m_txChannelBit = 0, m_rxChannelBit = 0;
};

void COnyxVRegisterParser::Decode() {
  m_spiDivider = static_cast<int>(V(0x60002018) & 0x3FF) + 1;
  const uint32_t f = V(0x60001000);
  // Only warns and carries on, unlike the Quartz decoders. The lowest set bit then decides: f =
  // 0x6 logs the message and still selects DS_RAW. With no bit set both messages are logged and
  // the default type stays.
  if (GetOneBitCount(f & 0xF) != 1) Diag("Multi-Data format, 0x60001000=0x%08x!!\r\n", f);
  if (Bit(f, 0) || Bit(f, 1))
    m_dataType = RADAR_DATA_DS_RAW;
  else if (Bit(f, 2))
    m_dataType = RADAR_DATA_1DFFT;
  else if (Bit(f, 3))
    m_dataType = RADAR_DATA_2DFFT;
  else
    Diag("no valid data type, 0x60001000=0x%08x!!\r\n", f);
  m_dspOutputType = Bit(V(0x60001050), 0) ? RADAR_DSP_OUTPUT_ADC_IO : RADAR_DSP_OUTPUT_DSP_SPI;
  const uint32_t filter = V(0x60005080);
  m_iirCoef = static_cast<int>(filter & 7);
  m_iirEnable = Bit(filter, 16) ? 0 : 1;

  tagSingleWave& w = m_wave;
  w.rawSampleRate = RateOf5040(V(0x60005040));
  if (RawPath(m_dataType, m_iirEnable)) {
    const uint32_t v54 = V(0x60005054);
    w.rawSampleOffset = static_cast<int>((v54 >> 16) & 0xFFF) * w.rawSampleRate;
    w.rawSampleSize = static_cast<int>(v54 & 0xFFF) + 1;
  } else {
    w.rawSampleOffset = static_cast<int>(V(0x60005060) & 0xFFF) * w.rawSampleRate;
    // Sets both sizes at once; on the raw path the FFT length is not read from the chip.
    w.rawSampleSize = w.fftCalcSize = 64 << (V(0x60005094) & 7);
  }
  DecodeFftSettings(*this, &w);

  const uint32_t e010 = V(0x6000E010);
  // A channel counts as on only when both bits of its pair are set. So 0x330 gives 1 | 2 = 3,
  // while 0x10 alone gives 0.
  m_txChannelBit =
      ((e010 & 0x30) == 0x30 ? 1 : 0) | ((e010 & 0x300) == 0x300 ? 2 : 0) | ((e010 & 0x3000) == 0x3000 ? 4 : 0);
  m_rxChannelBit = static_cast<int>(V(0x60001004) & 3);
  // The eight addresses skip 0x6000E010, which holds the channel switches, so the remaining
  // registers can be compared whole and without masks.
  static const uint32_t kTx[8] = {0x6000E000, 0x6000E004, 0x6000E008, 0x6000E00C,
                                  0x6000E014, 0x6000E018, 0x6000E01C, 0x6000E020};
  const int txRows = GetTxGainConfigCount(Chip(), Package());
  for (int i = 0; i < txRows; ++i) {
    const tagTXGAINCONFIG* row = GetMeasuredTxGainConfig(Chip(), Package(), i);
    // A missing row starts as false, which ends the comparison before RegCode is touched.
    bool same = row != nullptr;
    for (int k = 0; k < 8 && same; ++k) same = V(kTx[k]) == row->RegCode[k];
    if (same) {
      m_txRow = i;
      m_txPower = row->POutdBm;
      // The first matching row is taken here, whereas the receiver search below keeps the last.
      break;
    }
  }
  // The masks leave out the bits the generator sets from RxChannelBit.
  static const uint32_t kRxMask[5] = {~1u, ~3u, ~1u, ~0x11u, ~0u};
  const int rxRows = GetRxGainConfigCount(Chip(), Package());
  for (int k = 0; k < 2; ++k) {
    // Each receiver has five consecutive registers, compared with five codes of the row. The
    // second starts at 0x6000E038 and uses RegCode[5] to RegCode[9].
    const uint32_t base = k == 0 ? 0x6000E024 : 0x6000E038;
    for (int i = 0; i < rxRows; ++i) {
      const tagRXGAINCONFIG* row = GetRxGainConfig(Chip(), Package(), i);
      bool same = row != nullptr;
      for (int j = 0; j < 5 && same; ++j)
        same = (V(base + 4 * j) & kRxMask[j]) == (row->RegCode[5 * k + j] & kRxMask[j]);
      if (same) {
        m_rxRow[k] = i;
        m_rxGain[k] = row->GaindB;
      }
    }
  }
  m_hpf = HpfCode(V(0x6000D05C));
}

void COnyxVRegisterParser::Report(CBaseStringA* r) const {
  r->AppendFormat("%s = %.1f dBm\r\nRxGain = %.1f dB, %.1f\r\n", TxWord(), m_txPower, m_rxGain[0], m_rxGain[1]);
  // The UART speed divides 50 by a whole part plus 1024ths. With 434 and 28 that is 50 / 434.027,
  // about 0.1152, printed as 0.12M.
  r->AppendFormat("SPIMerged = %d\r\nSPIClock = %.3fM\r\nUARTSpeed = %.2fM\r\n", m_spiMerged, 1000.0 / m_spiDivider,
                  50.0 / (m_uartInteger + m_uartFraction / 1024.0));
  r->AppendFormat("DspOutputType = %s\r\nDataType = %s\r\nIIREnable = %d\r\nIIRCoef = %d\r\nHPFType = %s\r\n",
                  DspOutputName(m_dspOutputType), RadarParameter_GetDataTypeName(m_dataType), m_iirEnable, m_iirCoef,
                  HpfName(m_hpf));
  ReportSampleAndFft(r, m_wave, true);
}

void COnyxVRegisterParser::Fill(tagRADARPARAMETER* record, int chip) const {
  if (!record || !ChipInRange(chip)) return;
  tagRADAR_CHIP_CONFIG_INFO& c = record->CHIPCONFIGINFO;
  c.TxChannelBit[chip] = m_txChannelBit;
  c.RxChannelBit[chip] = m_rxChannelBit;
  const double power = TxRowPower(m_txRow);
  // The chip has one power setting for its transmitters, so each TX entry of this chip gets the
  // same value.
  for (double& p : c.TxPOutdBm[chip]) p = power;
  // Only two receivers are decoded, so further RX entries of the record are left as they were.
  for (int k = 0; k < 2; ++k) c.RxGaindB[chip][k] = RxRowGain(m_rxRow[k]);
  c.DataType = m_dataType;
  c.DspOutputType = m_dspOutputType;
  c.SPIClockMHz[chip] = 1000.0 / m_spiDivider;
  c.SPIChannels[chip] = m_spiMerged ? 1 : 2;
  c.IIREnable = m_iirEnable;
  c.IIRCoef = m_iirCoef;
  c.HPFType = m_hpf;
  FillSingleWave(m_wave, &record->MULTI_WAVE_INFO.WaveInfo[0]);
}

// Runs one parser from start to end. A null or empty register list returns before the report is
// touched, so old text stays in it. Without a report nothing is decoded and the record isn't
// filled either.
template <class Parser, class Dump>
void RunParser(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers, CBaseStringA* report,
               tagRADARPARAMETER* record, int chip, Dump dump) {
  Parser parser(chipType, packageType);
  if (!registers || registers->GetCount() == 0) return;
  parser.Load(registers);
  if (!report) return;
  parser.Decode();
  // Clears the text before Report and the dump, which both get this same object; clearing later
  // would lose their output.
  report->Free();
  // Has to be decided at compile time, because only the Quartz C Report takes a chip number and
  // the other call would not compile for it.
  if constexpr (std::is_same_v<Parser, CQuartzCRegisterParser>)
    parser.Report(report, chip);
  else
    parser.Report(report);
  // Accepts a null record, in which case only the text is produced.
  parser.Fill(record, chip);
  // A chip number outside 0..3 fills nothing, the dump's timing included.
  dump(RegGen_ChipClockMHz(chipType), ChipInRange(chip) ? record : nullptr);
}

}  // namespace

void ParserRegister_QuartzC(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                            CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  RunParser<CQuartzCRegisterParser>(
      chipType, packageType, registers, report, record, chip, [&](double clock, tagRADARPARAMETER* target) {
        // The second time value is the clock divided by 2 to the power 17. The lambda captures by
        // reference, which is fine because RunParser calls it before returning.
        ParserRegister_SocPatGen_V3(chipType, registers, report, clock, clock / 131072.0, target, chip);
      });
}

void ParserRegister_QuartzB(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                            CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  RunParser<CQuartzBRegisterParser>(
      chipType, packageType, registers, report, record, chip, [&](double clock, tagRADARPARAMETER* target) {
        ParserRegister_SocPatGen_V2(chipType, registers, report, clock, clock / 131072.0, target, chip);
      });
}

void ParserRegister_OnyxV(eRADAR_CHIP_TYPE chipType, eRADAR_PACKAGE_TYPE packageType, CPtrCtrl* registers,
                          CBaseStringA* report, tagRADARPARAMETER* record, int chip) {
  RunParser<COnyxVRegisterParser>(
      chipType, packageType, registers, report, record, chip, [&](double clock, tagRADARPARAMETER* target) {
        // Divides by 2 to the power 23 rather than 17, a step 64 times finer than for the Quartz
        // chips, though the dump function is the one Quartz B uses.
        ParserRegister_SocPatGen_V2(chipType, registers, report, clock, clock / 8388608.0, target, chip);
      });
}
