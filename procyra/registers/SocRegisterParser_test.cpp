/*
 * Checks the Quartz C, Quartz B and Onyx V register parsers from two sides. RoundTrip generates
 * the registers of a configured record, parses chip 0's list into a fresh record and hands back
 * report and record; ExpectStoredAsConfigured then compares both records through the field lists
 * Stored builds, with the expected losses named in a map. Report instead feeds a few hand-written
 * items, so that the decoding of single registers shows in a report line or a record field.
 * Further tests pin what has to stay untouched when the list is empty or null, the report is null
 * or the chip number is out of range.
 */
#include "procyra/registers/SocRegisterParser.h"
#include "procyra/registers/RegisterParserTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using regtest::AddItems;
using regtest::AllSegments;
using regtest::Parse;

using Fields = std::vector<std::pair<std::string, double>>;

// Chip types other than Quartz B and Onyx V reach the Quartz C parser through the default branch,
// so a further family needs a case of its own here. The type that selects the parser is also
// passed on to it.
void ParseAs(eRADAR_CHIP_TYPE type, CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip = 0,
             eRADAR_PACKAGE_TYPE package = RADAR_PACKAGE_NORMAL) {
  switch (type) {
    case RADAR_CHIP_QUARTZ_B: ParserRegister_QuartzB(type, package, list, report, record, chip); break;
    case RADAR_CHIP_ONYX_V: ParserRegister_OnyxV(type, package, list, report, record, chip); break;
    default: ParserRegister_QuartzC(type, package, list, report, record, chip); break;
  }
}

// Both members come from the same parse call. The struct owns the record, so assigning a new
// RoundTrip result to an existing Parsed frees the earlier record and ends references into it.
struct Parsed {
  std::string report;
  std::unique_ptr<tagRADARPARAMETER> record;  // an Init record the parser filled
};

// UpdateRegister has to run before AllSegments, which collects the lists generation left in p. The
// parser gets a separate initialised record of the same chip type instead of p: a field it fails
// to store then keeps its initial value and can show up as a difference, where p would hide it
// behind the configured value.
Parsed RoundTrip(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_UpdateRegister(p, nullptr, nullptr);
  CPtrArrayCtrl list;
  AllSegments(p, 0, &list);
  const auto type = static_cast<eRADAR_CHIP_TYPE>(p->CHIPCONFIGINFO.ChipType);
  Parsed out;
  out.record = regtest::InitRecord(type);
  CBaseStringA report;
  ParseAs(type, &list, &report, out.record.get());
  out.report = report.GetString();
  return out;
}

// The fields a parser (and its dump) stores for chip 0.
Fields Stored(const tagRADARPARAMETER& r, int waves) {
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  // Enums, integers and fractions all go in as doubles under their field name, so one comparison
  // loop and one map of losses serve them all.
  Fields f = {{"TxChannelBit", c.TxChannelBit[0]},
              {"RxChannelBit", c.RxChannelBit[0]},
              {"DataType", c.DataType},
              {"DspOutputType", c.DspOutputType},
              {"SPIClockMHz", c.SPIClockMHz[0]},
              {"SPIChannels", c.SPIChannels[0]},
              {"IIREnable", c.IIREnable},
              {"IIRCoef", c.IIRCoef},
              {"HPFType", c.HPFType}};
  for (int k = 0; k < 16; ++k) f.push_back({"TxPOutdBm" + std::to_string(k), c.TxPOutdBm[0][k]});
  for (int k = 0; k < 4; ++k) f.push_back({"RxGaindB" + std::to_string(k), c.RxGaindB[0][k]});
  // The set of fields depends on the chip type: Quartz C and B add the LVDS clock, Quartz C alone
  // the LVDS lanes and the window coefficients. Records of different families can therefore give
  // lists of different length.
  if (c.ChipType == RADAR_CHIP_QUARTZ_C || c.ChipType == RADAR_CHIP_QUARTZ_B)
    f.push_back({"LVDSClockMHz", c.LVDSClockMHz[0]});
  if (c.ChipType == RADAR_CHIP_QUARTZ_C) f.push_back({"LVDSChannels", c.LVDSChannels[0]});
  // Wave fields carry the wave index in their name, so "2.RawSampleRate" is the rate of the third
  // wave. Waves from index waves upward are left out of the comparison.
  for (int k = 0; k < waves; ++k) {
    const tagRADAR_WAVE_INFO& w = r.MULTI_WAVE_INFO.WaveInfo[k];
    const std::string n = std::to_string(k) + ".";
    const Fields wf = {{n + "RawSampleOffset", w.RawSampleOffset},
                       {n + "RawSampleRate", w.RawSampleRate},
                       {n + "RawSampleSize", w.RawSampleSize},
                       {n + "1DFFTCalcSize", w._1DFFTCalcSize},
                       {n + "1DFFTOutputStartCol", w._1DFFTOutputStartCol},
                       {n + "1DFFTOutputCols", w._1DFFTOutputCols},
                       {n + "1DFFTWindowType", w._1DFFTWindowType},
                       {n + "2DFFTWindowType", w._2DFFTWindowType},
                       {n + "1DFFTOutputStartRow", w._1DFFTOutputStartRow},
                       {n + "1DFFTOutputRows", w._1DFFTOutputRows},
                       {n + "2DFFTCalcSize", w._2DFFTCalcSize},
                       {n + "2DFFTOutputStartCol", w._2DFFTOutputStartCol},
                       {n + "2DFFTOutputCols", w._2DFFTOutputCols},
                       {n + "2DFFTOutputStartRow", w._2DFFTOutputStartRow},
                       {n + "2DFFTOutputRows", w._2DFFTOutputRows}};
    f.insert(f.end(), wf.begin(), wf.end());
    if (c.ChipType == RADAR_CHIP_QUARTZ_C) {
      f.push_back({n + "1DFFTWinCoefStart", w._1DFFTWinCoefStart});
      f.push_back({n + "1DFFTWinCoefSize", w._1DFFTWinCoefSize});
    }
  }
  // Timing is taken from wave 0 alone, however many waves are compared, and its names have no
  // index.
  const tagRADAR_WAVE_INFO& w = r.MULTI_WAVE_INFO.WaveInfo[0];
  const Fields timing = {{"ChirpsPerFrame", w.ChirpsPerFrame},   {"ChirpStartTimeUS", w.ChirpStartTimeUS},
                         {"ChirpUpTimeUS", w.ChirpUpTimeUS},     {"ChirpDownTimeUS", w.ChirpDownTimeUS},
                         {"ChirpStopTimeUS", w.ChirpStopTimeUS}, {"FramePreTimeUS", w.FramePreTimeUS},
                         {"FrameNOPTimeUS", w.FrameNOPTimeUS}};
  f.insert(f.end(), timing.begin(), timing.end());
  return f;
}

// A field named in losses has to come back with the value given there, so a loss is pinned rather
// than skipped; other fields have to equal the configured record. The names must be spelled as
// Stored builds them, index included, since a name that matches no field has no effect.
void ExpectStoredAsConfigured(const tagRADARPARAMETER& parsed, const tagRADARPARAMETER& configured, int waves,
                              const std::map<std::string, double>& losses) {
  const Fields got = Stored(parsed, waves), want = Stored(configured, waves);
  // Both lists are walked with one index. The assertion leaves this helper when the lengths
  // differ, before want could be read past its end.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    auto loss = losses.find(got[i].first);
    const double expected = loss == losses.end() ? want[i].second : loss->second;
    // The tolerance of 0.001 leaves room for rounding in fractional values such as a clock of
    // 16.667, while a whole-number field that is off by one still fails.
    EXPECT_NEAR(got[i].second, expected, 1e-3) << got[i].first << " configured " << want[i].second;
  }
}

// The form rfind(text, 0) can match only at position 0, so it pins the opening lines of the
// report, their order and their line ends. The texts looked up with find may stand anywhere.
TEST(SocParser, QuartzCListReadsBackItsRecord) {
  auto p = regtest::QuartzCRecord();
  Parsed r = RoundTrip(p.get());
  const std::string& t = r.report;
  EXPECT_EQ(t.rfind("TxGain = 12.0, 12.0 dBm\r\nRxGain = 28.0, 28.0, 28.0, 28.0 dB\r\nTxChannelBit = 0x00000003\r\n"
                    "RxChannelBit = 0x0000000f\r\nSPIChannels = 2\r\nSPIClock = 16.667M\r\nLVDSClock = 600.000M\r\n"
                    "LVDSChannels = 2\r\n",
                    0),
            0u)
      << t;
  EXPECT_NE(t.find("\r\n\r\n[MultiWaveInfo]\r\nWaveCount = 1\r\nWaveRepeatCount = 2, 2, 2\r\nTx1 patten = 10\r\n"
                   "Tx2 patten = 01\r\nWaveA:\r\n"),
            std::string::npos);
  // Ties the end of the parser's own text to the heading of the dump, with nothing but blank lines
  // between them.
  EXPECT_NE(
      t.find("\r\n2DFFT TxWaveSel: Chip=0, En=0, Tx0[0, 1], Tx1[1, 1]\r\n\r\n\r\nItem/content description info:\r\n"),
      std::string::npos);
  // One wave is configured, so no block for a second one may appear.
  EXPECT_EQ(t.find("WaveB:"), std::string::npos);
  // The generator's 1dfft code reads back as ds_raw; the output lanes give
  // the LVDS lanes too; with the window off the coefficients span 1024.
  ExpectStoredAsConfigured(*r.record, *p, 1,
                           {{"DataType", RADAR_DATA_DS_RAW},
                            {"LVDSChannels", p->CHIPCONFIGINFO.SPIChannels[0]},
                            {"0.1DFFTWinCoefSize", 1024}});
}

TEST(SocParser, QuartzCThreeWavesFillThreeWaves) {
  auto p = regtest::QuartzCRecord();
  p->MULTI_WAVE_INFO.WaveCount = 3;
  // Waves 1 and 2 start as copies of wave 0 with TopFreq lower by 1e8 and 2e8. Wave 2 then gets a
  // rate of 2 and an offset of 32, which the report has to show directly under the WaveC heading
  // and not just somewhere.
  for (int w = 1; w < 3; ++w) {
    p->MULTI_WAVE_INFO.WaveInfo[w] = p->MULTI_WAVE_INFO.WaveInfo[0];
    p->MULTI_WAVE_INFO.WaveInfo[w].TopFreq -= 1e8 * w;
  }
  p->MULTI_WAVE_INFO.WaveInfo[2].RawSampleRate = 2;
  p->MULTI_WAVE_INFO.WaveInfo[2].RawSampleOffset = 32;
  Parsed r = RoundTrip(p.get());
  EXPECT_NE(r.report.find("\r\nWaveCount = 3\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("\r\nWaveC:\r\nRawSampleOffset = 32\r\nRawSampleRate = 2\r\n"), std::string::npos)
      << r.report;
  // Each wave needs its own coefficient entry because the names are indexed. ChirpsPerFrame is
  // given the parsed value as its expectation, which takes that one field out of the comparison.
  ExpectStoredAsConfigured(*r.record, *p, 3,
                           {{"DataType", RADAR_DATA_DS_RAW},
                            {"LVDSChannels", 2},
                            {"0.1DFFTWinCoefSize", 1024},
                            {"1.1DFFTWinCoefSize", 1024},
                            {"2.1DFFTWinCoefSize", 1024},
                            {"ChirpsPerFrame", r.record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame}});
}

// No loss is named, so each field Stored lists for this chip has to return as configured, the LVDS
// clock included. The dump heading follows right after the last wave line here; the TxWaveSel line
// that Quartz C puts between them is absent.
TEST(SocParser, QuartzBListReadsBackItsRecord) {
  auto p = regtest::QuartzBRecord();
  Parsed r = RoundTrip(p.get());
  EXPECT_EQ(r.report.rfind("TxGain = 12.0, 12.0 dBm\r\nRxGain = 31.0, 31.0, 31.0, 31.0 dB\r\n", 0), 0u) << r.report;
  EXPECT_NE(r.report.find("\r\n2DFFTOutputRows = 32\r\n\r\n\r\nItem/content description info:\r\n"), std::string::npos);
  ExpectStoredAsConfigured(*r.record, *p, 1, {});
}

TEST(SocParser, OnyxVListReadsBackItsRecord) {
  auto p = regtest::OnyxVRecord();
  Parsed r = RoundTrip(p.get());
  EXPECT_EQ(r.report.rfind("TxGain = 4.0 dBm\r\nRxGain = 39.0 dB, 39.0\r\nSPIMerged = 0\r\nSPIClock = 16.667M\r\n"
                           "UARTSpeed = 0.12M\r\n",
                           0),
            0u)
      << r.report;
  EXPECT_NE(r.report.find("\r\nm2DFFTInputRows = 32\r\nm2DFFTInputCols = 64\r\n"), std::string::npos);
  std::map<std::string, double> losses;
  // The report shows a single TX power for this chip, and it lands in all 16 entries of the
  // record, whatever each entry was configured to.
  for (int k = 0; k < 16; ++k) losses["TxPOutdBm" + std::to_string(k)] = 4.0;  // one power for every entry
  ExpectStoredAsConfigured(*r.record, *p, 1, losses);
}

TEST(SocParser, RoundTripLossesOfOtherSettings) {
  // Quartz B: io_raw reads back only on the LVDS output.
  auto b = regtest::QuartzBRecord();
  b->CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
  b->CHIPCONFIGINFO.IIREnable = 0;
  b->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  Parsed r = RoundTrip(b.get());
  EXPECT_EQ(r.record->CHIPCONFIGINFO.DataType, RADAR_DATA_IO_RAW) << r.report;
  EXPECT_EQ(r.record->CHIPCONFIGINFO.DspOutputType, RADAR_DSP_OUTPUT_ADC_LVDS);
  // Only the output changes against the run before. The same io_raw setting now returns as ds_raw,
  // so on the SPI output the parsed data type does not tell the two apart.
  b->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  r = RoundTrip(b.get());
  EXPECT_EQ(r.record->CHIPCONFIGINFO.DataType, RADAR_DATA_DS_RAW);

  // Quartz B ds_raw without the IIR filter: the sample window register.
  b = regtest::QuartzBRecord();
  b->CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
  b->CHIPCONFIGINFO.IIREnable = 0;
  // The offset of 40 and the size of 200 both have to come back unchanged; a mix-up of the two
  // fields would fail both checks.
  b->MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset = 40;
  b->MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 200;
  r = RoundTrip(b.get());
  EXPECT_EQ(r.record->CHIPCONFIGINFO.DataType, RADAR_DATA_DS_RAW);
  EXPECT_EQ(r.record->MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset, 40) << r.report;
  EXPECT_EQ(r.record->MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize, 200);

  // Cascade: chip 0 carries the second transmitter line for the others.
  for (auto make : {regtest::QuartzBRecord, regtest::QuartzCRecord}) {
    auto p = make();
    p->CHIPCONFIGINFO.ChipCount = 2;
    p->CHIPCONFIGINFO.ChipAddr[1] = 0x41;
    // Each of the two chips has only bit 0 set in its own mask, yet chip 0 reads back as 3, binary
    // 11. In a cascade the parsed mask is therefore not the configured one.
    p->CHIPCONFIGINFO.TxChannelBit[0] = 1;
    p->CHIPCONFIGINFO.TxChannelBit[1] = 1;
    r = RoundTrip(p.get());
    EXPECT_EQ(r.record->CHIPCONFIGINFO.TxChannelBit[0], 3) << p->CHIPCONFIGINFO.ChipType;
  }

  // Onyx V: a bypassed high-pass filter reads back as 75K.
  auto v = regtest::OnyxVRecord();
  v->CHIPCONFIGINFO.HPFType = RADAR_HPF_BYPASS;
  r = RoundTrip(v.get());
  EXPECT_EQ(r.record->CHIPCONFIGINFO.HPFType, RADAR_HPF_75K);
  EXPECT_EQ(r.record->CHIPCONFIGINFO.SPIChannels[0], 2);
}

// Items are written as address:value in hexadecimal without a prefix, separated by spaces.
// Registers that are not named read as 0 and still produce their report lines, which is why the
// first row of the table below can expect RxChannelBit = 0x00000000.
std::string Report(eRADAR_CHIP_TYPE type, const std::string& items, tagRADARPARAMETER* record = nullptr) {
  CPtrArrayCtrl list;
  AddItems(&list, Parse(items));
  CBaseStringA report;
  ParseAs(type, &list, &report, record);
  return report.GetString();
}

// Some expected lines can be traced from the bits. 00004001 at 60009000 has 4 in bits 12-14, hence
// 4 lanes for SPI and LVDS alike. 00A35B01 at 60005140 has bit 0 set for En=1, and its hex digits
// from bit 8 upward are B, 5, 3, A, printed as [11, 5] and [3, 10]. 000280FF at 60005054 gives
// 0xFF + 1 = 256 samples and, from bit 15 upward, an offset of 5; 00050FFF gives 4096 and 10 in
// the same way.
TEST(SocParser, ReportLinesOfSingleRegisters) {
  const eRADAR_CHIP_TYPE C = RADAR_CHIP_QUARTZ_C, B = RADAR_CHIP_QUARTZ_B, V = RADAR_CHIP_ONYX_V;
  const struct {
    eRADAR_CHIP_TYPE type;
    // An address may appear twice to test the order of writes. In the SPI clock row the second
    // value ends in 0x27, which is 39, and 25.000 fits 1000 / (39 + 1); the 0x31 of the first
    // write would fit 20.000 instead.
    const char* items;
    // May be empty: the Onyx V row for 6000E010 names no line, so only the WaveD check applies to
    // it. The record fields of that item are tested separately below.
    std::vector<const char*> lines;
  } cases[] = {
      // Two format bits: start values whatever the port says.
      {C,
       "60001000:00030000 60009000:2",
       {"\r\nRxChannelBit = 0x00000000\r\n", "\r\nDspOutputType = dsp_spi\r\nDataType = ds_raw\r\n"}},
      {C, "60001000:00040000 60009000:2", {"\r\nDspOutputType = adc_lvds\r\nDataType = 1dfft\r\n"}},
      {C, "60001000:00080000 60009000:0", {"\r\nDspOutputType = none\r\nDataType = 2dfft\r\n"}},
      // The later write counts.
      {C, "60002018:00020031 60002018:01030027", {"\r\nSPIClock = 25.000M\r\n"}},
      {C, "60001108:00215000", {"\r\nLVDSClock = 600.000M\r\n"}},
      // No LVDS divisor: a clock of 0, no division by zero.
      {C, "60001108:0", {"\r\nLVDSClock = 0.000M\r\n"}},
      {C, "60009000:00004001", {"\r\nSPIChannels = 4\r\n", "\r\nLVDSChannels = 4\r\n"}},
      {C, "60001220:20", {"\r\nWaveCount = 3\r\n", "\r\nWaveA:\r\n", "\r\nWaveB:\r\n", "\r\nWaveC:\r\n"}},
      {C, "60001200:30 60001204:1", {"\r\nTx1 patten = 1000\r\nTx2 patten = 0000\r\n"}},
      {C,
       "60001000:00010000 60005080:01010003 60005054:000280FF",
       {"\r\nIIREnable = 0\r\nIIRCoef = 3\r\n",
        "\r\nRawSampleOffset = 5\r\nRawSampleRate = 1\r\nRawSampleSize = 256\r\n"}},
      {C,
       "600050F8:8000001F",
       {"\r\n2DFFTROIEnable = FALSE\r\n", "\r\n2DFFTOutputStartRow = 0\r\n2DFFTOutputRows = 32\r\n"}},
      {C, "6000D05C:10", {"\r\nHPFType = 150K\r\n"}},
      {C, "6000D05C:40 6000D048:4", {"\r\nHPFType = Bypass\r\n"}},
      {C, "60005140:00A35B01", {"\r\n2DFFT TxWaveSel: Chip=0, En=1, Tx0[11, 5], Tx1[3, 10]\r\n"}},
      {B, "60009004:01111001 60001000:00040000", {"\r\nSPIMerged = 1\r\n", "\r\nDspOutputType = dsp_spi\r\n"}},
      {B, "60001000:00040000 60001080:105", {"\r\nDataType = io_raw\r\n"}},
      {B, "60001000:00040000 60001080:125", {"\r\nDataType = 1dfft\r\n"}},
      {B, "60001000:00040000 60009004:2", {"\r\nDspOutputType = adc_mipi\r\n"}},
      {B, "60001000:00040000 60009004:8", {"\r\nDspOutputType = adc_lvds\r\n"}},
      {B, "60001000:00050000 60009004:8", {"\r\nDspOutputType = dsp_spi\r\nDataType = ds_raw\r\n"}},
      {B, "60005040:100", {"\r\nRawSampleRate = 1\r\n"}},
      {B, "60005040:1", {"\r\nRawSampleRate = 4\r\n"}},
      {B, "600050E0:1", {"\r\n1DFFTROIEnable = FALSE\r\n"}},
      {B, "60002018:0", {"\r\nSPIClock = 1000.000M\r\n"}},
      {V, "6000E010:3031", {}},
      {V, "60001000:5", {"\r\nDataType = ds_raw\r\n"}},
      {V, "60001000:0", {"\r\nDataType = ds_raw\r\n"}},
      {V, "60001000:C", {"\r\nDataType = 1dfft\r\n"}},
      {V, "60001050:0F000101", {"\r\nDspOutputType = adc_io\r\n"}},
      {V, "60001050:0F000000", {"\r\nDspOutputType = dsp_spi\r\n"}},
      // Raw path: the calculation size keeps its start value.
      {V,
       "60001000:1 60005080:10000 60005094:3 60005054:00050FFF",
       {"\r\nRawSampleOffset = 10\r\nRawSampleRate = 2\r\nRawSampleSize = 4096\r\n1DFFTWinType = Blackman\r\n"
        "1DFFTCalcSize = 256\r\n"}},
      {V, "60001000:4 60005094:3", {"\r\nRawSampleSize = 512\r\n", "\r\n1DFFTCalcSize = 512\r\n"}},
      {V, "6000D05C:50 6000D048:4", {"\r\nHPFType = Bypass\r\n"}},
      {V, "6000D05C:0 6000D048:4", {"\r\nHPFType = 75K\r\n"}},
  };
  for (auto& c : cases) {
    const std::string text = Report(c.type, c.items);
    // The expected texts begin and end with a line break, so a match covers whole lines:
    // "RawSampleRate = 1" cannot be satisfied by a report that says 16.
    for (const char* line : c.lines)
      EXPECT_NE(text.find(line), std::string::npos) << c.items << " " << line << "\n" << text;
    // Runs for each row, also for those that name no line.
    EXPECT_EQ(text.find("WaveD:"), std::string::npos);
  }
}

TEST(SocParser, RecordFieldsOfSingleRegisters) {
  auto r = regtest::InitRecord(RADAR_CHIP_ONYX_V);
  // Items from the table above appear again here with a record, because a field and its report
  // line can differ in value or form.
  Report(RADAR_CHIP_ONYX_V, "6000E010:3031 60001004:7", r.get());
  EXPECT_EQ(r->CHIPCONFIGINFO.TxChannelBit[0], 5);
  EXPECT_EQ(r->CHIPCONFIGINFO.RxChannelBit[0], 3);
  EXPECT_EQ(r->CHIPCONFIGINFO.SPIChannels[0], 2);
  // Nothing matched: row 0's power in the record, the start value in the report.
  for (double power : r->CHIPCONFIGINFO.TxPOutdBm[0]) EXPECT_EQ(power, 4.0);
  // The same gain item without a record: the text opens with the start values 8.5 and 29.5,
  // although the record above took 4.0 as its TX power. Neither output can stand in for the other
  // when no table row matches.
  EXPECT_EQ(Report(RADAR_CHIP_ONYX_V, "6000E010:3031").rfind("TxGain = 8.5 dBm\r\nRxGain = 29.5 dB, 29.5\r\n", 0), 0u);

  auto b = regtest::InitRecord(RADAR_CHIP_QUARTZ_B);
  // In the table above these two items print SPIMerged = 1; in the record the same setting is
  // stored as one SPI channel.
  Report(RADAR_CHIP_QUARTZ_B, "60009004:01111001 60001000:00040000", b.get());
  EXPECT_EQ(b->CHIPCONFIGINFO.SPIChannels[0], 1);
  EXPECT_EQ(b->CHIPCONFIGINFO.DspOutputType, RADAR_DSP_OUTPUT_DSP_SPI);

  // Quartz C: a zero LVDS divisor keeps the record's clock; a WaveCount of
  // 4 fills the three waves the chip has.
  auto c = regtest::InitRecord(RADAR_CHIP_QUARTZ_C);
  // 123.0 here and 77 in the next line are markers set before parsing. A marker that is still
  // there afterwards shows that the parser did not write the field.
  c->CHIPCONFIGINFO.LVDSClockMHz[0] = 123.0;
  c->MULTI_WAVE_INFO.WaveInfo[3].RawSampleRate = 77;
  // The value 30 at 60001220 gives a count of 4, as 20 gave 3 in the table above, which fits the
  // field from bit 4 upward plus one.
  const std::string text = Report(RADAR_CHIP_QUARTZ_C, "60001108:0 60001220:30 60005130:10000000", c.get());
  EXPECT_EQ(c->CHIPCONFIGINFO.LVDSClockMHz[0], 123.0);
  EXPECT_NE(text.find("\r\nWaveCount = 4\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nWaveC:\r\nRawSampleOffset = 0\r\nRawSampleRate = 1\r\nRawSampleSize = 1\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("WaveD:"), std::string::npos);
  // Wave slot 2 is the last one written. The record has a slot 3 as well, and its marker has to
  // survive the count of 4.
  EXPECT_EQ(c->MULTI_WAVE_INFO.WaveInfo[2].RawSampleRate, 1);
  EXPECT_EQ(c->MULTI_WAVE_INFO.WaveInfo[3].RawSampleRate, 77);
  // The count goes to the report only: the record's own WaveCount has to equal that of a fresh
  // record, not the 4 that was read.
  EXPECT_EQ(c->MULTI_WAVE_INFO.WaveCount, regtest::InitRecord(RADAR_CHIP_QUARTZ_C)->MULTI_WAVE_INFO.WaveCount);
}

// Wording, number and order of the diagnostics are pinned. In these rows two format bits at once
// count as several formats, and for Quartz B and Onyx V so does a register of 0; Onyx V adds a
// second line for 0 but not for 5.
TEST(SocParser, DiagnosticsAreLogged) {
  const struct {
    eRADAR_CHIP_TYPE type;
    const char* items;
    std::vector<const char*> lines;
  } cases[] = {
      {RADAR_CHIP_QUARTZ_C, "60001000:00030000", {"Multi-Data format, 0x60001000=0x00030000!!\r\n"}},
      {RADAR_CHIP_QUARTZ_B, "60001000:0", {"Multi-Data format, 0x60001000=0x00000000!!\r\n"}},
      {RADAR_CHIP_ONYX_V, "60001000:5", {"Multi-Data format, 0x60001000=0x00000005!!\r\n"}},
      {RADAR_CHIP_ONYX_V,
       "60001000:0",
       {"Multi-Data format, 0x60001000=0x00000000!!\r\n", "no valid data type, 0x60001000=0x00000000!!\r\n"}},
  };
  for (auto& c : cases) {
    // The capture lives for one pass of the loop, so a case never sees the lines of the case
    // before it.
    regtest::LogCapture log;
    const std::string text = Report(c.type, c.items);
    std::vector<std::string> level2;
    // Level 2 also carries lines that start with Item[ or Content[. They are dropped here, as the
    // comparison below would otherwise take them for diagnostics.
    for (auto& [level, line] : log.Lines())
      if (level == 2 && line.rfind("Item[", 0) != 0 && line.rfind("Content[", 0) != 0) level2.push_back(line);
    // Whole lists are compared, so an unexpected extra line fails as well as a missing one.
    EXPECT_EQ(level2, std::vector<std::string>(c.lines.begin(), c.lines.end())) << c.items;
    for (const char* line : c.lines) EXPECT_EQ(text.find(line), std::string::npos);
  }
}

TEST(SocParser, EmptyListAndNullReportLeaveEverythingAlone) {
  for (eRADAR_CHIP_TYPE type : {RADAR_CHIP_QUARTZ_C, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_V}) {
    auto record = regtest::InitRecord(type);
    // This second record is never handed to a parser. It is the yardstick for the first one after
    // five calls that must not fill it.
    auto copy = regtest::InitRecord(type);
    CPtrArrayCtrl empty, list;
    AddItems(&list, Parse("60001000:00040000 60009000:1 6000E010:3031"));
    CBaseStringA report("kept");
    // These two calls have to come before the others, while the report still holds its first text;
    // the calls with chip 4 and chip -1 further down replace it.
    ParseAs(type, &empty, &report, record.get());
    ParseAs(type, nullptr, &report, record.get());
    EXPECT_STREQ(report.GetString(), "kept");
    ParseAs(type, &list, nullptr, record.get());
    // A chip number out of range blocks the record only. The report is still written, and the text
    // checks below rely on that.
    ParseAs(type, &list, &report, record.get(), 4);
    ParseAs(type, &list, &report, record.get(), -1);
    EXPECT_EQ(record->CHIPCONFIGINFO, copy->CHIPCONFIGINFO) << type;
    EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0], copy->MULTI_WAVE_INFO.WaveInfo[0]);
    // The parser's image of the list has to stay separate from the caller's list, which still
    // holds the three items added above.
    EXPECT_EQ(list.GetCount(), 3);
    // The report is replaced and ends with the dump.
    const std::string text = report.GetString();
    EXPECT_EQ(text.find("kept"), std::string::npos);
    const std::string tail = "\r\n\r\nItem/content description info:\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The package type changes the label of the first line: TxEirp here, TxGain with
    // RADAR_PACKAGE_NORMAL as in the round trips.
    ParseAs(type, &list, &report, record.get(), 0, RADAR_PACKAGE_AIP);
    EXPECT_EQ(std::string(report.GetString()).rfind("TxEirp = ", 0), 0u);
  }
}

TEST(SocParser, AChipOutsideTheRecordFillsNoTimingEither) {
  auto p = regtest::QuartzBRecord();
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  CPtrArrayCtrl list;
  AllSegments(p.get(), 0, &list);
  auto record = regtest::InitRecord(RADAR_CHIP_QUARTZ_B);
  // A marker that differs from the 64 the list decodes to, so that a write by the first call would
  // show.
  record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 5;
  CBaseStringA report;
  ParserRegister_QuartzB(RADAR_CHIP_QUARTZ_B, RADAR_PACKAGE_NORMAL, &list, &report, record.get(), 4);
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 5);
  // The dump did decode the program: it prints the repeat of 32. The marker was therefore kept
  // although timing was available.
  EXPECT_NE(std::string(report.GetString()).find("Item[2], rpt=32,"), std::string::npos) << report.GetString();
  // The counter-check with the same list and record: chip 0 stores 64, twice the printed repeat of
  // 32, so it was the chip number alone that kept the first call from writing.
  ParserRegister_QuartzB(RADAR_CHIP_QUARTZ_B, RADAR_PACKAGE_NORMAL, &list, &report, record.get(), 0);
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 64);
}

TEST(SocParser, RowsThatShareCodesReadBackAsTheStepTheyWereMeasuredFor) {
  // 11.0 dBm has no codes of its own: the generator writes those of 9.0 dBm,
  // which rows 11.8 to 9.0 all carry; they read back as 9.0 dBm.
  auto p = regtest::QuartzCRecord();
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = p->CHIPCONFIGINFO.TxPOutdBm[0][1] = 11.0;
  Parsed r = RoundTrip(p.get());
  EXPECT_EQ(r.report.rfind("TxGain = 9.0, 9.0 dBm\r\n", 0), 0u) << r.report;
  EXPECT_EQ(r.record->CHIPCONFIGINFO.TxPOutdBm[0][0], 9.0);
  auto b = regtest::QuartzBRecord();
  // Only transmitter 0 is changed, so the report shows 8.0 next to the 12.0 of transmitter 1. The
  // answer here is the highest row of the shared run, while the 9.0 of Quartz C is the lowest of
  // its run: the measured row decides, not its position.
  b->CHIPCONFIGINFO.TxPOutdBm[0][0] = 7.0;  // rows 8.0 down to 0.5 carry the codes of 8.0
  r = RoundTrip(b.get());
  EXPECT_EQ(r.report.rfind("TxGain = 8.0, 12.0 dBm\r\n", 0), 0u) << r.report;
  EXPECT_EQ(r.record->CHIPCONFIGINFO.TxPOutdBm[0][0], 8.0);
}

}  // namespace
