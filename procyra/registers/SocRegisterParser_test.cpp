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

void ParseAs(eRADAR_CHIP_TYPE type, CPtrCtrl* list, CBaseStringA* report, tagRADARPARAMETER* record, int chip = 0,
             eRADAR_PACKAGE_TYPE package = RADAR_PACKAGE_NORMAL) {
  switch (type) {
    case RADAR_CHIP_QUARTZ_B: ParserRegister_QuartzB(type, package, list, report, record, chip); break;
    case RADAR_CHIP_ONYX_V: ParserRegister_OnyxV(type, package, list, report, record, chip); break;
    default: ParserRegister_QuartzC(type, package, list, report, record, chip); break;
  }
}

struct Parsed {
  std::string report;
  std::unique_ptr<tagRADARPARAMETER> record;  // an Init record the parser filled
};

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
  Fields f = {{"TxChannelBit", c.TxChannelBit[0]}, {"RxChannelBit", c.RxChannelBit[0]},
              {"DataType", c.DataType},            {"DspOutputType", c.DspOutputType},
              {"SPIClockMHz", c.SPIClockMHz[0]},   {"SPIChannels", c.SPIChannels[0]},
              {"IIREnable", c.IIREnable},          {"IIRCoef", c.IIRCoef},
              {"HPFType", c.HPFType}};
  for (int k = 0; k < 16; ++k) f.push_back({"TxPOutdBm" + std::to_string(k), c.TxPOutdBm[0][k]});
  for (int k = 0; k < 4; ++k) f.push_back({"RxGaindB" + std::to_string(k), c.RxGaindB[0][k]});
  if (c.ChipType == RADAR_CHIP_QUARTZ_C || c.ChipType == RADAR_CHIP_QUARTZ_B)
    f.push_back({"LVDSClockMHz", c.LVDSClockMHz[0]});
  if (c.ChipType == RADAR_CHIP_QUARTZ_C) f.push_back({"LVDSChannels", c.LVDSChannels[0]});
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
  const tagRADAR_WAVE_INFO& w = r.MULTI_WAVE_INFO.WaveInfo[0];
  const Fields timing = {{"ChirpsPerFrame", w.ChirpsPerFrame},     {"ChirpStartTimeUS", w.ChirpStartTimeUS},
                         {"ChirpUpTimeUS", w.ChirpUpTimeUS},       {"ChirpDownTimeUS", w.ChirpDownTimeUS},
                         {"ChirpStopTimeUS", w.ChirpStopTimeUS},   {"FramePreTimeUS", w.FramePreTimeUS},
                         {"FrameNOPTimeUS", w.FrameNOPTimeUS}};
  f.insert(f.end(), timing.begin(), timing.end());
  return f;
}

void ExpectStoredAsConfigured(const tagRADARPARAMETER& parsed, const tagRADARPARAMETER& configured, int waves,
                              const std::map<std::string, double>& losses) {
  const Fields got = Stored(parsed, waves), want = Stored(configured, waves);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    auto loss = losses.find(got[i].first);
    const double expected = loss == losses.end() ? want[i].second : loss->second;
    EXPECT_NEAR(got[i].second, expected, 1e-3) << got[i].first << " configured " << want[i].second;
  }
}

TEST(SocParser, QuartzCListReadsBackItsRecord) {
  auto p = regtest::QuartzCRecord();
  Parsed r = RoundTrip(p.get());
  const std::string& t = r.report;
  EXPECT_EQ(t.rfind("TxGain = 12.0, 12.0 dBm\r\nRxGain = 28.0, 28.0, 28.0, 28.0 dB\r\nTxChannelBit = 0x00000003\r\n"
                    "RxChannelBit = 0x0000000f\r\nSPIChannels = 2\r\nSPIClock = 16.667M\r\nLVDSClock = 600.000M\r\n"
                    "LVDSChannels = 2\r\n", 0),
            0u)
      << t;
  EXPECT_NE(t.find("\r\n\r\n[MultiWaveInfo]\r\nWaveCount = 1\r\nWaveRepeatCount = 2, 2, 2\r\nTx1 patten = 10\r\n"
                   "Tx2 patten = 01\r\nWaveA:\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("\r\n2DFFT TxWaveSel: Chip=0, En=0, Tx0[0, 1], Tx1[1, 1]\r\n\r\n\r\nItem/content description info:\r\n"),
            std::string::npos);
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
  for (int w = 1; w < 3; ++w) {
    p->MULTI_WAVE_INFO.WaveInfo[w] = p->MULTI_WAVE_INFO.WaveInfo[0];
    p->MULTI_WAVE_INFO.WaveInfo[w].TopFreq -= 1e8 * w;
  }
  p->MULTI_WAVE_INFO.WaveInfo[2].RawSampleRate = 2;
  p->MULTI_WAVE_INFO.WaveInfo[2].RawSampleOffset = 32;
  Parsed r = RoundTrip(p.get());
  EXPECT_NE(r.report.find("\r\nWaveCount = 3\r\n"), std::string::npos);
  EXPECT_NE(r.report.find("\r\nWaveC:\r\nRawSampleOffset = 32\r\nRawSampleRate = 2\r\n"), std::string::npos) << r.report;
  ExpectStoredAsConfigured(*r.record, *p, 3,
                           {{"DataType", RADAR_DATA_DS_RAW},
                            {"LVDSChannels", 2},
                            {"0.1DFFTWinCoefSize", 1024},
                            {"1.1DFFTWinCoefSize", 1024},
                            {"2.1DFFTWinCoefSize", 1024},
                            {"ChirpsPerFrame", r.record->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame}});
}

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
                           "UARTSpeed = 0.12M\r\n", 0),
            0u)
      << r.report;
  EXPECT_NE(r.report.find("\r\nm2DFFTInputRows = 32\r\nm2DFFTInputCols = 64\r\n"), std::string::npos);
  std::map<std::string, double> losses;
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
  b->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  r = RoundTrip(b.get());
  EXPECT_EQ(r.record->CHIPCONFIGINFO.DataType, RADAR_DATA_DS_RAW);

  // Cascade: chip 0 carries the second transmitter line for the others.
  for (auto make : {regtest::QuartzBRecord, regtest::QuartzCRecord}) {
    auto p = make();
    p->CHIPCONFIGINFO.ChipCount = 2;
    p->CHIPCONFIGINFO.ChipAddr[1] = 0x41;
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

}  // namespace
