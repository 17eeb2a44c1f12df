/*
 * Checks the statistics, the chip label, the register comparison and the firmware text against
 * literal expected strings. Each test starts from a freshly initialised record, changes the few
 * fields it is about and calls the functions directly, without a window. The register tests feed
 * generated or handwritten text through the comparison, and the last one also writes to a
 * temporary folder.
 */
#include "dialvex/regconfig/RegSettingInfo.h"

#include "dialvex/regconfig/RegEditText.h"
#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "commora/BaseString.h"
#include "commora/DbgOutputTestSupport.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarRegisterInfo.h"
#include "procyra/registers/RegisterGenerate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// GoogleTest builds a new fixture for each test, so changes to the record do not carry over. The
// expected strings are English, which is why the english member exists for the whole test.
class RegSettingInfoTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }
  tagRADAR_WAVE_INFO& Wave(int w) { return record->MULTI_WAVE_INFO.WaveInfo[w]; }
  // Chip 0's text and the FPGA text, as the window shows them.
  std::string RegisterText() {
    // Generates the registers again from the record's current fields, so a field changed by a test
    // shows up in the next text.
    VRX_Interface_RadarParameter_UpdateRegister(record.get(), nullptr, nullptr);
    const char* format = RegSettingItemFormat(Chip().RegisterBitType);
    CBaseStringA chip;
    CBaseStringA fpga;
    RadarParameter_GenerateChipRegisterInfo(0, &record->RegisterInfo, format, &chip);
    RadarParameter_GenerateFPGARegisterInfo(&record->RegisterInfo, format, &fpga);
    return chip.Str() + fpga.Str();
  }
  static std::vector<std::string> RedLines(const tagREG_VIEW_TEXT& view) {
    std::vector<std::string> red;
    for (const auto& line : view.lines)
      if (line.red) red.push_back(line.text);
    return red;
  }

  CEnglishTexts english;
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
};

// ---- Statistics. ----

TEST_F(RegSettingInfoTest, StatisticsOfTheInitRecord) {
  // Chip -1 is clamped to index 0.
  const tagREG_STATISTICS s = RegStatistics(record.get(), 0, -1);
  EXPECT_EQ(s.radio, "Sample freq.:2.50MHz\r\nUsed Bandwidth:3.90G\r\nSpeed:2.95m/s, S_res.:0.18m/s\r\n"
                     "Range:2.46m, R_res.:0.04m\r\n");
  // The figures hang together: at 2.5 MHz, 1024 samples take 409.6 us, and 32 chirps in a 32 ms
  // frame make 1000 per second. T1 is the ramp length in clocks.
  EXPECT_EQ(s.timing, "Chirps # per sec.:1000\r\nTotal chirp time:997.0 us\r\nSampling time:409.6 us\r\n"
                      "Frame period:32.000 ms\r\nT1-1050, Used-1024\r\n");
  EXPECT_EQ(s.linkSpeed, "SPI max speed:2.02Mb/s\r\n");
  EXPECT_EQ(s.linkTime, "SPI trans time:126.7us\r\n");
  EXPECT_FALSE(s.linkOverload);
  // The peak is slightly higher because 32 chirps of 997 us fill 31904 us of the 32000 us frame.
  EXPECT_EQ(s.pc, "PC max speed:517.18KB/s\r\nPC avg speed:515.62KB/s\r\n");
}

TEST_F(RegSettingInfoTest, StatisticsNameTheLinkByTheOutputType) {
  Chip().DspOutputType = RADAR_DSP_OUTPUT_DSP_UART;
  // Slow enough that the record's data rate exceeds the link's capacity, which sets the overload
  // flag.
  Chip().UARTBaudrate[0] = 9600;
  tagREG_STATISTICS s = RegStatistics(record.get(), 0, -1);
  EXPECT_TRUE(s.linkSpeed.startsWith("UART max speed:")) << s.linkSpeed.toStdString();
  EXPECT_TRUE(s.linkTime.startsWith("UART trans time:")) << s.linkTime.toStdString();
  EXPECT_TRUE(s.linkOverload);
  EXPECT_TRUE(s.pc.startsWith("PC max speed:"));

  // Raw data over the I/O port: no link lines, the mean rate twice.
  Chip().DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  s = RegStatistics(record.get(), 0, -1);
  EXPECT_TRUE(s.linkSpeed.isEmpty());
  EXPECT_TRUE(s.linkTime.isEmpty());
  // Two lines that each end in "\r\n" split into three parts, the last one empty.
  const QStringList pc = s.pc.split("\r\n");
  ASSERT_EQ(pc.size(), 3);
  // The labels before the colon differ, so only the values after it are compared.
  EXPECT_EQ(pc[0].mid(pc[0].indexOf(':')), pc[1].mid(pc[1].indexOf(':')));

  Chip().DspOutputType = RADAR_DSP_OUTPUT_NONE;
  s = RegStatistics(record.get(), 0, -1);
  EXPECT_TRUE(s.pc.isEmpty());
  EXPECT_FALSE(s.linkOverload);
}

// Zero times make the divisions non-finite, and the texts must show 0 instead of "inf" or "nan".
TEST_F(RegSettingInfoTest, StatisticsShowZeroForRatesOfZeroTimes) {
  for (auto& wave : record->MULTI_WAVE_INFO.WaveInfo) {
    wave.ChirpStartTimeUS = wave.ChirpUpTimeUS = wave.ChirpDownTimeUS = wave.ChirpStopTimeUS = 0;
    // The frame's extra times are cleared as well, because the update would otherwise compute a
    // frame time above zero.
    wave.FrameNOPTimeUS = wave.FramePreTimeUS = 0;
  }
  const tagREG_STATISTICS s = RegStatistics(record.get(), 0, -1);
  EXPECT_TRUE(s.timing.startsWith("Chirps # per sec.:0\r\n")) << s.timing.toStdString();
  EXPECT_EQ(s.pc, "PC max speed:0B/s\r\nPC avg speed:0B/s\r\n");
}

TEST_F(RegSettingInfoTest, ChipLabelAddsPackageAndFrontEnd) {
  Chip().ChipType = RADAR_CHIP_GARNET_EH;
  Chip().PackageType = RADAR_PACKAGE_ECO_QFN;
  record->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  EXPECT_EQ(RegChipLabel(record.get()), "Sensor_GarnetEH + ECO_QFN + Tourmaline");
  Chip().ChipType = RADAR_CHIP_ONYX_V;
  Chip().PackageType = RADAR_PACKAGE_AIP;
  record->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  EXPECT_EQ(RegChipLabel(record.get()), "Sensor_OnyxV + AIP");
  // A value with no row in the name table; with the normal package nothing is appended to the
  // fallback text.
  Chip().ChipType = 0x7777;
  Chip().PackageType = RADAR_PACKAGE_NORMAL;
  EXPECT_EQ(RegChipLabel(record.get()), "Unknown");
}

// ---- The register view. ----

TEST_F(RegSettingInfoTest, FirstDisplayMarksNothing) {
  const tagREG_VIEW_TEXT view = RegCompareRegisterText("", RegisterText());
  EXPECT_TRUE(RedLines(view).empty());
  EXPECT_EQ(view.firstChange, 0);
  ASSERT_GT(view.lines.size(), 3u);
  EXPECT_EQ(view.lines[0].text, "Addr(0x)=Value(0x)");
  // Index 2, since the heading and an empty line come first.
  EXPECT_EQ(view.lines[2].text, "[MODCALIBRATIONREGISTER0]");
}

TEST_F(RegSettingInfoTest, OneChangedRegisterIsTheOnlyRedLineAndTakesTheCaret) {
  const std::string before = RegisterText();
  // The old text is the plain text of an earlier view, heading included, so this also checks that
  // a view's output can be fed back as input.
  const std::string shown = RegViewPlainText(RegCompareRegisterText("", before));
  Chip().SPIClockMHz[0] = 10.0;
  const tagREG_VIEW_TEXT view = RegCompareRegisterText(shown, RegisterText());
  // The SPI clock change alters a single register value, so any other red line would mean the
  // blocks or line positions were paired wrongly.
  EXPECT_EQ(RedLines(view), (std::vector<std::string>{"06=0134"}));
  EXPECT_EQ(view.lines[static_cast<size_t>(view.firstChange)].text, "06=0134");
}

TEST_F(RegSettingInfoTest, BlocksAreMatchedByKindAcrossChipsAndCommentsAreDropped) {
  const std::string oldText = "[CHIPCONFIGREGISTER0]\r\n01=0001\r\n02=0002\r\n\r\n[AONRAMREGISTER0]\r\n09=0009\r\n\r\n";
  const std::string newText =
      "[CHIPCONFIGREGISTER1]\r\n# note\r\n01=0001\r\n02=00FF\r\n03=0003\r\n\r\n[AONRAMREGISTER1]\r\n09=0009\r\n\r\n"
      "[FPGACONFIGREGISTER]\r\n10=0010\r\n\r\n";
  const tagREG_VIEW_TEXT view = RegCompareRegisterText(oldText, newText);
  // Without the comment, 01=0001 keeps index 1 and matches. 02=00FF differs at index 2, 03=0003
  // lies beyond the old block's end, and 10=0010 belongs to a block with no old counterpart.
  EXPECT_EQ(RedLines(view), (std::vector<std::string>{"02=00FF", "03=0003", "10=0010"}));
  EXPECT_EQ(view.lines[static_cast<size_t>(view.firstChange)].text, "02=00FF");
  EXPECT_EQ(RegViewPlainText(view),
            "Addr(0x)=Value(0x)\r\n\r\n[CHIPCONFIGREGISTER1]\r\n01=0001\r\n02=00FF\r\n03=0003\r\n\r\n"
            "[AONRAMREGISTER1]\r\n09=0009\r\n\r\n[FPGACONFIGREGISTER]\r\n10=0010\r\n\r\n");
  // Case is no change; the same text again marks nothing.
  std::string lower = newText;
  // The cast to unsigned char is needed because tolower is undefined for negative values. Headers
  // become lower case too, so their matching must ignore case as well.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(RedLines(RegCompareRegisterText(RegViewPlainText(view), lower)).empty());
}

TEST_F(RegSettingInfoTest, AppliedBraceListsBecomeItemsOfTheirSection) {
  const std::string typed =
      "Addr(0x)=Value(0x)\r\n\r\n[CHIPCONFIGREGISTER0]\r\n{0x6000F100, 0x00000101},\r\n{0x6000F104,\t0x2},\r\n\r\n";
  // Typed text goes through the preparation before the parser. The heading line stays in the
  // input, and the two brace entries, one with a tab after the comma, must end up as the only
  // items of their section.
  const std::string prepared = RegEditPrepareText(typed);
  EXPECT_NE(RadarParameter_Parse_RegisterInfo(prepared.c_str(), static_cast<int>(prepared.size()),
                                              &record->RegisterInfo),
            0);
  const CPtrListCtrl* list = record->RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetU64(0), RadarRegister_MakeItem(0x6000F100, 0x101));
  EXPECT_EQ(list->GetU64(1), RadarRegister_MakeItem(0x6000F104, 0x2));
}

// ---- The firmware text. ----

TEST_F(RegSettingInfoTest, FirmwareTextHasTheChipsItemsWithoutHeadersAndKeepsDelays) {
  Chip().RegisterBitType = REGISTER_A8_D16;
  tagRADAR_REGISTER_INFO& info = record->RegisterInfo;
  // Empties the lists so that the output holds only the items added below.
  for (auto& list : info.lists) list.DeleteAll();
  info.GetList(RADAR_REGISTER_SEGMENT_MODCALIBRATION, 0)->AddU64(RadarRegister_MakeItem(0x0A, 0x1234));
  // Added before the CHIPCONFIG item but expected after it, since the output follows the segment
  // order and not the order of insertion. The value 1000 is printed as 03E8.
  info.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0)->AddU64(RadarRegister_MakeItem(RADAR_REGISTER_DELAY_ADDRESS, 1000));
  info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->AddU64(RadarRegister_MakeItem(0x01, 0x0002));
  info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 2)->AddU64(RadarRegister_MakeItem(0x22, 0x0022));
  // The FPGA list belongs to no chip, so this item must appear in neither text.
  info.GetFPGAList()->AddU64(RadarRegister_MakeItem(0x99, 0x0099));
  // The delay address keeps its eight digits although the format is for 8-bit addresses: a printf
  // width is a minimum and does not cut.
  EXPECT_EQ(RegFirmwareText(record.get(), -1), "0A=1234\r\n01=0002\r\nFFFFFFFD=03E8\r\n");
  EXPECT_EQ(RegFirmwareText(record.get(), 2), "22=0022\r\n");
  Chip().RegisterBitType = REGISTER_A16_D16;
  EXPECT_EQ(RegFirmwareText(record.get(), 2), "0022=0022\r\n");

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string path = QDir(folder.path()).filePath("RegisterConfig.txt").toStdString();
  EXPECT_TRUE(RegWriteFirmwareFile(path, RegFirmwareText(record.get(), 0)));
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file is opened without the Text flag, so the "\r\n" line ends are compared as written.
  EXPECT_EQ(file.readAll().toStdString(), "000A=1234\r\n0001=0002\r\nFFFFFFFD=03E8\r\n");

  // The capture must exist before the failing write in order to see its log line.
  CDbgLogCapture log;
  // The parent folder does not exist, so the write fails. The error pointer is left at its null
  // default, which the function must accept.
  EXPECT_FALSE(RegWriteFirmwareFile(QDir(folder.path()).filePath("missing/x.txt").toStdString(), "0A=1234\r\n"));
  EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
