/*
 * Exercises the Garnet register parsers from two sides. RoundTrip lets the generator turn a whole
 * record into register lists and parses chip 0's list into a fresh record, which
 * ExpectStoredAsConfigured then compares field by field with the configured one. Report parses
 * short lists written as hexadecimal address:value items, so that whatever a list leaves out comes
 * from the reset values. The tests share no state: each builds its own records and lists.
 */
#include "procyra/registers/GarnetRegisterParser.h"
#include "procyra/registers/RegisterParserTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using regtest::AddItems;
using regtest::AllSegments;
using regtest::Parse;

// The report and the record come from the parser, while idle and top come from the generator. The
// realised frequencies can therefore serve as the expected read-back in place of the configured
// ones.
struct Parsed {
  std::string report;
  std::unique_ptr<tagRADARPARAMETER> record;  // an Init record the parser filled
  double idle = 0, top = 0;                   // what the generator realised
};

// Generates the record's lists and parses chip 0's back into an Init record
// of the same chip type.
Parsed RoundTrip(tagRADARPARAMETER* p) {
  Parsed out;
  // This has to run before AllSegments, which collects chip 0's lists out of the record that this
  // call fills.
  VRX_Interface_RadarParameter_UpdateRegister(p, &out.idle, &out.top);
  CPtrArrayCtrl list;
  AllSegments(p, 0, &list);
  const auto type = static_cast<eRADAR_CHIP_TYPE>(p->CHIPCONFIGINFO.ChipType);
  const auto package = static_cast<eRADAR_PACKAGE_TYPE>(p->CHIPCONFIGINFO.PackageType);
  // The parser fills a new Init record and not p itself. A field it fails to store keeps its Init
  // value and shows up in the comparison wherever the configured value differs.
  out.record = regtest::InitRecord(type);
  CBaseStringA report;
  // Each family has its own export. Whatever is not Garnet D goes to the Garnet E parser, which
  // also serves Garnet EH and is told the type.
  if (type == RADAR_CHIP_GARNET_D)
    ParserRegister_GarnetD(type, package, &list, &report, out.record.get(), 0);
  else
    ParserRegister_GarnetE(type, package, &list, &report, out.record.get(), 0);
  out.report = report.GetString();
  return out;
}

// The fields a Garnet parser stores for chip 0, by name.
std::vector<std::pair<std::string, double>> Stored(const tagRADARPARAMETER& r, bool garnetE) {
  // Values are read at index 0 throughout: chip 0, its first transmitter and receiver, and the
  // first wave. They are widened to double so that one comparison serves integer and floating
  // fields alike.
  const tagRADAR_CHIP_CONFIG_INFO& c = r.CHIPCONFIGINFO;
  const tagRADAR_WAVE_INFO& w = r.MULTI_WAVE_INFO.WaveInfo[0];
  std::vector<std::pair<std::string, double>> f = {
      {"TxPOutdBm", c.TxPOutdBm[0][0]},
      {"RxGaindB", c.RxGaindB[0][0]},
      {"SPIClockMHz", c.SPIClockMHz[0]},
      {"SPIChannels", c.SPIChannels[0]},
      {"DataType", c.DataType},
      {"DspOutputType", c.DspOutputType},
      {"LowPowerLevel", c.LowPowerLevel},
      {"IdleFreq", w.IdleFreq},
      {"TopFreq", w.TopFreq},
      {"RawSampleOffset", w.RawSampleOffset},
      {"RawSampleRate", w.RawSampleRate},
      {"RawSampleSize", w.RawSampleSize},
      {"1DFFTCalcSize", w._1DFFTCalcSize},
      {"ChirpsPerFrame", w.ChirpsPerFrame},
      {"FramePreTimeUS", w.FramePreTimeUS},
      {"FrameNOPTimeUS", w.FrameNOPTimeUS},
      {"Frame2PDTimeUS", w.Frame2PDTimeUS},
      {"ChirpStartTimeUS", w.ChirpStartTimeUS},
      {"ChirpUpTimeUS", w.ChirpUpTimeUS},
      {"ChirpDownTimeUS", w.ChirpDownTimeUS},
      {"ChirpStopTimeUS", w.ChirpStopTimeUS},
      {"1DFFTOutputStartCol", w._1DFFTOutputStartCol},
      {"1DFFTOutputCols", w._1DFFTOutputCols},
      {"2DFFTCalcSize", w._2DFFTCalcSize},
      {"2DFFTOutputCols", w._2DFFTOutputCols},
  };
  // The UART rate is compared for Garnet D alone; the Garnet E branch below compares its own extra
  // fields and leaves the rate out.
  if (!garnetE) {
    f.push_back({"UARTBaudrate", c.UARTBaudrate[0]});
    return f;
  }
  const std::vector<std::pair<std::string, double>> e = {
      {"DMAThreshold", c.DMAThreshold[0]},
      {"SPISlaveMode", c.SPISlaveMode[0]},
      {"IIREnable", c.IIREnable},
      {"IIRCoef", c.IIRCoef},
      {"NewDataFormat", c.NewDataFormat},
      {"1DFFTWindowType", w._1DFFTWindowType},
      {"2DFFTWindowType", w._2DFFTWindowType},
      {"1DFFTOutputStartRow", w._1DFFTOutputStartRow},
      {"1DFFTOutputRows", w._1DFFTOutputRows},
      {"2DFFTOutputStartCol", w._2DFFTOutputStartCol},
      {"2DFFTOutputStartRow", w._2DFFTOutputStartRow},
      {"2DFFTOutputRows", w._2DFFTOutputRows},
  };
  f.insert(f.end(), e.begin(), e.end());
  return f;
}

// Every stored field equals the configured one, but for the given losses.
void ExpectStoredAsConfigured(const tagRADARPARAMETER& parsed, const tagRADARPARAMETER& configured, bool garnetE,
                              const std::map<std::string, double>& losses) {
  // Both lists come from the same function with the same flag, so equal indexes name the same
  // field. Passing different flags here would pair unrelated fields.
  const auto got = Stored(parsed, garnetE), want = Stored(configured, garnetE);
  for (size_t i = 0; i < got.size(); ++i) {
    auto loss = losses.find(got[i].first);
    // A loss is the exact value expected back, not a tolerance: it replaces the configured value,
    // and the limit of 1e-3 still applies to it. For the frequencies, held in Hz, that is a
    // thousandth of a hertz.
    const double expected = loss == losses.end() ? want[i].second : loss->second;
    EXPECT_NEAR(got[i].second, expected, 1e-3) << got[i].first << " configured " << want[i].second;
  }
}

TEST(GarnetParser, GarnetDListReadsBackItsRecord) {
  auto p = regtest::GarnetDRecord();
  Parsed r = RoundTrip(p.get());
  // rfind with position 0 can match only at the start, so a result of 0 means that the report
  // opens with these lines. The same idiom is used for the other prefix checks below.
  EXPECT_EQ(r.report.rfind("TxGain = 12.0 dBm\r\nRxGain = 29.5 dB\r\nTxChannelBit = 0x00000001\r\n"
                           "RxChannelBit = 0x00000003\r\n",
                           0),
            0u)
      << r.report;
  EXPECT_NE(r.report.find("FreqStart = 23500.0MHz\r\nFreqStop = 27489.4MHz\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("\r\n2DFFTPeakThreshold = 0, 0, 0, 12000, 10992, 10000, 8992, 8000, 6992, 6000, 6000, "
                          "6000, 6000, 6000, 6000, 6000, \r\n\r\n"),
            std::string::npos);
  // The first blank line must also be the end of the text: its position plus its four characters
  // equals the report's size. An empty line anywhere earlier would fail here.
  EXPECT_EQ(r.report.size(), r.report.find("\r\n\r\n") + 4);
  // The report prints the gain with one decimal as 29.5, but the record must receive the table's
  // 29.52; the tolerance of 1e-3 would reject the rounded figure.
  ExpectStoredAsConfigured(*r.record, *p, false,
                           {{"RxGaindB", 29.52},
                            {"IdleFreq", r.idle},
                            {"TopFreq", r.top},
                            {"2DFFTCalcSize", 32}});
}

TEST(GarnetParser, GarnetEListReadsBackItsRecord) {
  auto p = regtest::GarnetERecord();
  Parsed r = RoundTrip(p.get());
  EXPECT_EQ(r.report.rfind("TxGain = 11.0 dBm\r\n", 0), 0u) << r.report;
  // These lines belong to Garnet E's report. Its UART rate is printed in millions with two
  // decimals, unlike the whole number that Garnet D prints as UARTBaudrate.
  for (const char* line : {"\r\nDMAThreshold = 66\r\n", "\r\nUARTSpeed = 0.12M\r\n", "\r\nIIRCoef = 2^5\r\n",
                           "\r\nIIRPosition = 1dfft\r\n"})
    EXPECT_NE(r.report.find(line), std::string::npos) << line;
  // The gain table's nearest row to the configured 29.52 dB is 28.5 dB.
  ExpectStoredAsConfigured(*r.record, *p, true,
                           {{"RxGaindB", 28.5}, {"IdleFreq", r.idle}, {"TopFreq", r.top}, {"DMAThreshold", 66}});
  // Importing and generating again keeps the threshold register.
  VRX_Interface_RadarParameter_UpdateRegister(r.record.get(), nullptr, nullptr);
  const regtest::Items config = regtest::ItemsOf(r.record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0));
  // The low twelve bits of 0x1041 are 0x041 = 65, which the parser reads as 65 + 1 = 66.
  // Generating from 66 has to write 65 again; if only one side applied the offset, each import
  // would move the threshold by one.
  EXPECT_EQ(regtest::ValueAt(config, 0x3E), 0x1041);
}

// The record is null unless a caller passes one, so most cases also show that the text is produced
// without a record to fill.
std::string Report(eRADAR_CHIP_TYPE type, const std::string& items, tagRADARPARAMETER* record = nullptr) {
  CPtrArrayCtrl list;
  AddItems(&list, Parse(items));
  CBaseStringA report;
  if (type == RADAR_CHIP_GARNET_D)
    ParserRegister_GarnetD(type, RADAR_PACKAGE_NORMAL, &list, &report, record, 0);
  else
    ParserRegister_GarnetE(type, RADAR_PACKAGE_NORMAL, &list, &report, record, 0);
  return report.GetString();
}

// The peak threshold case shows the packing: the low eleven bits are a mantissa and the upper five
// a left shift. 0x0FFF is 2047 << 1 = 4094 and 0x1801 is 1 << 3 = 8, while 0xFFFF asks for 2047 <<
// 31 and saturates. The refused raw-size code 5 on Garnet D leaves 256, the size that the first
// case reports from the reset values.
TEST(GarnetParser, ReportLinesOfSingleRegisters) {
  const struct {
    eRADAR_CHIP_TYPE type;
    const char* items;
    std::vector<const char*> lines;
  } cases[] = {
      // Only the chirp count written: everything else from the reset values.
      {RADAR_CHIP_GARNET_D,
       "44:0040",
       {"\r\nChirpsPerFrame = 64\r\n", "\r\nFreqStart = 22800.0MHz\r\n", "TxGain = 8.5 dBm\r\nRxGain = 29.5 dB\r\n",
        "\r\nDataType = 1dfft\r\n", "\r\nRawSampleSize = 256\r\n", "\r\n1DFFTCalcSize = 256\r\n"}},
      {RADAR_CHIP_GARNET_D, "44:0040 44:0021", {"\r\nChirpsPerFrame = 33\r\n"}},
      {RADAR_CHIP_GARNET_E, "44:7C00", {"\r\nChirpsPerFrame = 1024\r\n"}},
      // Raw sizes: codes 5-7 are 8, 16 and 32 samples on Garnet E only.
      {RADAR_CHIP_GARNET_E, "04:050C", {"\r\nRawSampleSize = 8\r\n"}},
      {RADAR_CHIP_GARNET_EH, "04:070C", {"\r\nRawSampleSize = 32\r\n"}},
      {RADAR_CHIP_GARNET_D, "04:050C", {"\r\nRawSampleSize = 256\r\n"}},
      {RADAR_CHIP_GARNET_D, "04:040C", {"\r\nRawSampleSize = 1024\r\n"}},
      // No UART divisor: a rate of 0, no division by zero.
      {RADAR_CHIP_GARNET_D, "07:0000 08:0000", {"\r\nUARTBaudrate = 0\r\n"}},
      {RADAR_CHIP_GARNET_E, "07:0000 08:0000", {"\r\nUARTSpeed = 0.00M\r\n"}},
      // A threshold shift past 31 bits saturates.
      {RADAR_CHIP_GARNET_D, "20:FFFF 21:0FFF 22:1801", {"2DFFTPeakThreshold = 2147483647, 4094, 8, 12000, "}},
      // Several data formats keep the start values.
      {RADAR_CHIP_GARNET_D, "01:1024", {"\r\nDspOutputType = dsp_spi\r\nDataType = 1dfft\r\n"}},
      {RADAR_CHIP_GARNET_D, "01:0023", {"\r\nDspOutputType = dsp_uart\r\nDataType = ds_raw\r\n"}},
      {RADAR_CHIP_GARNET_D, "01:1020", {"\r\nDspOutputType = dsp_spi\r\nDataType = 2dfft\r\n"}},
      {RADAR_CHIP_GARNET_E, "01:0062", {"\r\nDspOutputType = dsp_spi\r\nDataType = ds_raw\r\n"}},
      {RADAR_CHIP_GARNET_E, "01:0012 3A:0040", {"\r\nDataType = 1dfft\r\n"}},
      {RADAR_CHIP_GARNET_E,
       "01:0030 3A:0020",
       {"\r\nDspOutputType = adc_io\r\nDataType = 2dfft_peak\r\n", "\r\nRawSampleRate = 8\r\n"}},
      {RADAR_CHIP_GARNET_E, "01:01A2", {"\r\nRxChannelBit = 0x00000003\r\n"}},
      {RADAR_CHIP_GARNET_EH, "01:01A2 67:0000", {"\r\nRxChannelBit = 0x00000000\r\n"}},
      {RADAR_CHIP_GARNET_E, "3E:0FFF", {"\r\nDMAThreshold = 4096\r\n"}},
  };
  for (auto& c : cases) {
    const std::string text = Report(c.type, c.items);
    // The line breaks around an expected text pin it to a whole line; without the last one,
    // "ChirpsPerFrame = 64" would also accept 640. TxGain has no leading break because it opens
    // the report, and the threshold text stops after its fourth value.
    for (const char* line : c.lines)
      EXPECT_NE(text.find(line), std::string::npos) << c.items << " " << line << "\n" << text;
  }
}

TEST(GarnetParser, InvalidRegistersChangeNothingAndAreLogged) {
  // The capture has to exist before the first parse, since diagnostics are logged while the list
  // is being decoded.
  regtest::LogCapture log;
  // Comparing two complete reports covers every line at once: neither the unknown address 0x30 nor
  // 0xFFFFFFFD may alter anything that 44:0040 alone produces.
  EXPECT_EQ(Report(RADAR_CHIP_GARNET_D, "44:0040 30:1234 FFFFFFFD:3E8"), Report(RADAR_CHIP_GARNET_D, "44:0040"));
  bool logged = false;
  // The loop looks for one line among all that were captured, because the second unknown address
  // is logged as well.
  for (auto& [level, text] : log.Lines())
    logged = logged || (level == 2 && text == "Invalid Register [0x00000030]\r\n");
  EXPECT_TRUE(logged);
  // 0x30 is a Garnet E register.
  EXPECT_NE(Report(RADAR_CHIP_GARNET_E, "30:1234"), "");
}

TEST(GarnetParser, EmptyListNullReportAndOtherChipsLeaveEverythingAlone) {
  auto record = regtest::GarnetDRecord();
  // An identical record that no parser is given; it is the reference for the comparisons below.
  auto copy = regtest::GarnetDRecord();
  CPtrArrayCtrl empty, list;
  AddItems(&list, Parse("44:0040 07:0000 08:0000"));
  // The marker text tells an early return from a decode: any report that gets written drops it.
  CBaseStringA report("kept");
  ParserRegister_GarnetD(RADAR_CHIP_GARNET_D, RADAR_PACKAGE_NORMAL, &empty, &report, record.get(), 0);
  ParserRegister_GarnetE(RADAR_CHIP_GARNET_E, RADAR_PACKAGE_NORMAL, nullptr, &report, record.get(), 0);
  EXPECT_STREQ(report.GetString(), "kept");
  ParserRegister_GarnetD(RADAR_CHIP_GARNET_D, RADAR_PACKAGE_NORMAL, &list, nullptr, record.get(), 0);
  // Chip 4 is one past the last valid number. The report is still written, which the TxGain check
  // below confirms, but no field of the record may change.
  ParserRegister_GarnetD(RADAR_CHIP_GARNET_D, RADAR_PACKAGE_NORMAL, &list, &report, record.get(), 4);
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0], copy->MULTI_WAVE_INFO.WaveInfo[0]);
  EXPECT_EQ(record->CHIPCONFIGINFO, copy->CHIPCONFIGINFO);
  EXPECT_EQ(std::string(report.GetString()).rfind("TxGain = ", 0), 0u);
  // A UART divisor of 0 keeps the record's baud rate.
  ParserRegister_GarnetD(RADAR_CHIP_GARNET_D, RADAR_PACKAGE_AIP, &list, &report, record.get(), 0);
  EXPECT_EQ(record->CHIPCONFIGINFO.UARTBaudrate[0], copy->CHIPCONFIGINFO.UARTBaudrate[0]);
  // Chip 0 does fill the record: 0x40 is 64 chirps, from the same list that left the record alone
  // with a null report and with chip 4.
  EXPECT_EQ(record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 64);
  // The package type chooses the label of the power line: TxEirp for RADAR_PACKAGE_AIP, TxGain for
  // RADAR_PACKAGE_NORMAL.
  EXPECT_EQ(std::string(report.GetString()).rfind("TxEirp = ", 0), 0u);
}

TEST(GarnetParser, RowsThatShareCodesReadBackAsTheStepTheyWereMeasuredFor) {
  // 11.0 dBm has no codes of its own: the generator writes those of 5.0 dBm,
  // which rows 11.8 to 5.0 all carry; they read back as 5.0 dBm.
  auto p = regtest::GarnetDRecord();
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 11.0;
  Parsed r = RoundTrip(p.get());
  EXPECT_EQ(r.report.rfind("TxGain = 5.0 dBm\r\n", 0), 0u) << r.report;
  // The record receives the step that was matched, so generating from it again starts from 5.0 dBm
  // and not from the configured 11.0.
  EXPECT_EQ(r.record->CHIPCONFIGINFO.TxPOutdBm[0][0], 5.0);
}

TEST(GarnetParser, LowPowerLevelsAboveOneReadBackAsOne) {
  const struct {
    int type, level, back;
  } cases[] = {{RADAR_CHIP_GARNET_D, 0, 0}, {RADAR_CHIP_GARNET_D, 1, 1}, {RADAR_CHIP_GARNET_D, 3, 1},
               {RADAR_CHIP_GARNET_E, 0, 0}, {RADAR_CHIP_GARNET_E, 4, 1}};
  // Levels 3 and 4 come back as 1, so an import keeps only whether the level was zero. The two
  // round-trip tests above list no loss for LowPowerLevel, which works only while their records
  // use level 0 or 1.
  for (auto& c : cases) {
    auto p = c.type == RADAR_CHIP_GARNET_D ? regtest::GarnetDRecord() : regtest::GarnetERecord();
    p->CHIPCONFIGINFO.LowPowerLevel = c.level;
    Parsed r = RoundTrip(p.get());
    EXPECT_EQ(r.record->CHIPCONFIGINFO.LowPowerLevel, c.back) << c.type << " level " << c.level;
    EXPECT_NE(r.report.find("\r\nLowPowerLevel = " + std::to_string(c.back) + "\r\n"), std::string::npos);
  }
}

}  // namespace
