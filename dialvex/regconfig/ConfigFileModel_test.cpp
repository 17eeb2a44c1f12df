/*
 * Exercises CConfigFileModel without a window: a test prepares a record, opens a model on it,
 * plays the user by setting texts, checks and selections, and compares the record after Save or
 * after the model is dropped. Together the tests pin the display formats, the enabling rules, the
 * parsing of typed text and the path limit. Whether the record stayed untouched is judged by
 * comparing copies of the groups the form writes to.
 */
#include "dialvex/regconfig/ConfigFileModel.h"

#include "commora/BaseString.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

namespace {

// Each test gets its own record, but a test may open several models on it in turn, which is how
// showing the dialog again is imitated.
class ConfigFileModelTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    std::wcscpy(record.DATASAVE.DataPath, L"/data/radar");
  }
  // What the user sees after the dialog opens on the record.
  CConfigFileModel& Open() {
    // Replaces the previous model, so a reference returned by an earlier call must not be used
    // afterwards.
    model = std::make_unique<CConfigFileModel>(&record);
    model->Load();
    return *model;
  }
  // The record's groups the dialog touches, copied for comparison.
  struct Snapshot {
    // Copies by value, so later writes to the record do not reach the snapshot. The chip
    // configuration is left out because the model only reads it.
    explicit Snapshot(const tagRADARPARAMETER& p)
        : protocol(p.PROTOCOL), peripheral(p.PERIPHERALDEVICE), datasave(p.DATASAVE), bgremove(p.BGREMOVE),
          detect(p.OBJECTDETECT) {}
    // The defaulted comparison goes member by member and needs each group to be comparable itself.
    bool operator==(const Snapshot&) const = default;
    tagRADAR_PROTOCOL_INFO protocol;
    tagRADAR_PERIPHERAL_DEVICE_INFO peripheral;
    tagRADAR_DATASAVE_INFO datasave;
    tagRADAR_BGREMOVE_INFO bgremove;
    tagRADAR_OBJECT_DETECT_INFO detect;
  };

  // Declared before the model, so it is destroyed after the model that points to it.
  tagRADARPARAMETER record;
  std::unique_ptr<CConfigFileModel> model;
};

TEST_F(ConfigFileModelTest, ShowsTheRecordInEachFieldsFormat) {
  record.OBJECTDETECT.HorzAngleInfo[0].Spacing = 6.25;
  record.OBJECTDETECT.VertAngleInfo[0].Spacing = 5;
  record.OBJECTDETECT.VertAngleInfo[0].PhaseInvert = 1;
  record.BGREMOVE.NoiseCoef = 1.5;
  record.BGREMOVE.BGAccAvgCount = 32;
  // Has one decimal more than the field shows and is rounded up to "12.35".
  record.OBJECTDETECT.ObjectMinEnergy = 12.346;
  record.OBJECTDETECT.ZMR_Threshold = 0.5;
  record.OBJECTDETECT.RangeGateMin = -3;
  record.DATASAVE.CompressData = 1;
  record.PERIPHERALDEVICE.QPN_COMPort = 7;
  record.PROTOCOL.SupportVersion = 2;
  CConfigFileModel& m = Open();
  EXPECT_EQ(m.Text(IDC_CFG_HORZ_SPACING), "6.25");
  EXPECT_EQ(m.Text(IDC_CFG_VERT_SPACING), "5.00");
  EXPECT_EQ(m.Text(IDC_CFG_NOISE_COEF), "1.500");
  EXPECT_EQ(m.Text(IDC_CFG_MIN_ENERGY), "12.35");
  EXPECT_EQ(m.Text(IDC_CFG_ZMR_THRESHOLD), "0.5000");
  EXPECT_EQ(m.Text(IDC_CFG_BG_ACC_COUNT), "32");
  EXPECT_EQ(m.Text(IDC_CFG_GATE_MIN), "-3");
  EXPECT_EQ(m.Text(IDC_CFG_QPN_PORT), "7");
  EXPECT_EQ(m.Text(IDC_CFG_DATA_PATH), "/data/radar");
  EXPECT_EQ(m.Check(IDC_CFG_VERT_ANTIPHASE), 1);
  EXPECT_EQ(m.Check(IDC_CFG_HORZ_ANTIPHASE), 0);
  EXPECT_EQ(m.Check(IDC_CFG_COMPRESS), 1);
  EXPECT_EQ(m.Selection(IDC_CFG_PROTOCOL_VERSION), 2);
}

TEST_F(ConfigFileModelTest, ProtocolChecksEnabledBySource) {
  // Three kinds of source: boards get all four boxes, the USB adapter and the simulator none, and
  // the remaining ones the three steps without the FPGA box.
  const struct {
    int source;
    bool threeEnabled;
    bool fpgaEnabled;
  } cases[] = {
      {RADAR_SOURCE_TALON2, true, true},        {RADAR_SOURCE_TALON4, true, true},
      {RADAR_SOURCE_USB_ADAPTER, false, false}, {RADAR_SOURCE_SIMULATOR, false, false},
      {RADAR_SOURCE_SERIAL, true, false},       {RADAR_SOURCE_LIBUSB, true, false},
      {RADAR_SOURCE_NET_CLIENT, true, false},
  };
  for (const auto& c : cases) {
    // Load is what reads the source, so each case needs a newly opened model.
    record.CHIPCONFIGINFO.SourceType = c.source;
    CConfigFileModel& m = Open();
    for (int id : {IDC_CFG_READ_VERSION, IDC_CFG_SET_DRIVER_TYPE, IDC_CFG_CONFIG_SYS_PARAM})
      EXPECT_EQ(m.IsEnabled(id), c.threeEnabled) << "source " << c.source << " control " << id;
    EXPECT_EQ(m.IsEnabled(IDC_CFG_WRITE_FPGA_REGISTER), c.fpgaEnabled) << "source " << c.source;
    // This box does not depend on the source.
    EXPECT_TRUE(m.IsEnabled(IDC_CFG_WRITE_REGISTER));
  }
}

TEST_F(ConfigFileModelTest, GreyedProtocolChecksKeepTheirStatesOnSave) {
  record.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_USB_ADAPTER;
  record.PROTOCOL.ReadVersionInfo = 1;
  // A 0 between two 1s, so a save that forced the greyed boxes to one common value would be
  // noticed.
  record.PROTOCOL.SetDriverType = 0;
  record.PROTOCOL.ConfigSysParam = 1;
  record.PROTOCOL.WriteFPGARegister = 1;
  CConfigFileModel& m = Open();
  // A real edit next to the greyed boxes, which shows that Save did write.
  m.SetCheck(IDC_CFG_SAVE_DATA, 1);
  m.Save();
  EXPECT_EQ(record.PROTOCOL.ReadVersionInfo, 1);
  EXPECT_EQ(record.PROTOCOL.SetDriverType, 0);
  EXPECT_EQ(record.PROTOCOL.ConfigSysParam, 1);
  EXPECT_EQ(record.PROTOCOL.WriteFPGARegister, 1);
  EXPECT_EQ(record.DATASAVE.SaveData, 1);
}

TEST_F(ConfigFileModelTest, DetectionRadiosEnableTheirFields) {
  CConfigFileModel& m = Open();
  const int fields[] = {IDC_CFG_MOD_RADIUS, IDC_CFG_MOD_JITTER, IDC_CFG_ZMR_THRESHOLD};
  // No radio has been clicked yet, and Load enables the three fields whatever the type.
  for (int id : fields) EXPECT_TRUE(m.IsEnabled(id)) << "before a click " << id;
  const struct {
    int radio;
    bool radius, jitter, threshold;
  } cases[] = {
      {IDC_CFG_DETECT_MOD, true, true, false},
      {IDC_CFG_DETECT_PEAK, false, false, false},
      {IDC_CFG_DETECT_ZMR, false, false, true},
  };
  // One model goes through all the clicks, so each must also undo the one before: radius is
  // enabled by MOD and greyed again by peak.
  for (const auto& c : cases) {
    m.SelectDetectType(c.radio);
    EXPECT_EQ(m.IsEnabled(IDC_CFG_MOD_RADIUS), c.radius) << c.radio;
    EXPECT_EQ(m.IsEnabled(IDC_CFG_MOD_JITTER), c.jitter) << c.radio;
    EXPECT_EQ(m.IsEnabled(IDC_CFG_ZMR_THRESHOLD), c.threshold) << c.radio;
    // These two ZMR fields stay enabled whichever radio is chosen.
    EXPECT_TRUE(m.IsEnabled(IDC_CFG_ZMR_FRAME_RATE));
    EXPECT_TRUE(m.IsEnabled(IDC_CFG_ZMR_DISAPPEAR));
    for (int radio : {IDC_CFG_DETECT_PEAK, IDC_CFG_DETECT_MOD, IDC_CFG_DETECT_ZMR})
      EXPECT_EQ(m.Check(radio), radio == c.radio);
  }
}

TEST_F(ConfigFileModelTest, DetectionTypeStoredAndShownAgain) {
  // The types are written as numbers, so a renumbering of the constants would fail here. Peak
  // comes last, when the record holds 1, so the expected 0 must really have been written.
  const struct {
    int radio;
    int type;
  } cases[] = {{IDC_CFG_DETECT_ZMR, 2}, {IDC_CFG_DETECT_MOD, 1}, {IDC_CFG_DETECT_PEAK, 0}};
  for (const auto& c : cases) {
    Open().SelectDetectType(c.radio);
    model->Save();
    EXPECT_EQ(record.OBJECTDETECT.ObjectDetectType, c.type);
    // Opened from the saved record, which closes the circle from radio to stored type and back to
    // radio.
    CConfigFileModel& again = Open();
    for (int radio : {IDC_CFG_DETECT_PEAK, IDC_CFG_DETECT_MOD, IDC_CFG_DETECT_ZMR})
      EXPECT_EQ(again.Check(radio), radio == c.radio) << "type " << c.type;
  }
  record.OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_ZTG;  // not offered: shows "Peak det."
  EXPECT_EQ(Open().Check(IDC_CFG_DETECT_PEAK), 1);
}

TEST_F(ConfigFileModelTest, SaveReadsTypedTexts) {
  CConfigFileModel& m = Open();
  m.SetText(IDC_CFG_GATE_COUNT, "abc");
  // Blanks around a number are accepted, so this gives 48.
  m.SetText(IDC_CFG_GATE_MAX, " 48 ");
  // Letters after the digits spoil the whole number: the result is 0, not 12.
  m.SetText(IDC_CFG_COUNT_LIMIT, "12abc");
  m.SetText(IDC_CFG_NOISE_COEF, "2.75");
  // Text that is no number gives 0.0 in a floating-point field too.
  m.SetText(IDC_CFG_HORZ_SPACING, "xyz");
  m.SetText(IDC_CFG_ZMR_THRESHOLD, "0.0125");
  m.SetText(IDC_CFG_BG_ACC_COUNT, "64");
  m.SetText(IDC_CFG_DATA_PATH, "/srv/recordings");
  m.SetCheck(IDC_CFG_CLUTTER_REMOVE, 1);
  m.SetSelection(IDC_CFG_PROTOCOL_VERSION, 1);
  m.Save();
  EXPECT_EQ(record.OBJECTDETECT.RangeGateCount, 0);
  EXPECT_EQ(record.OBJECTDETECT.RangeGateMax, 48);
  EXPECT_EQ(record.DATASAVE.DataCountLimit, 0);
  EXPECT_DOUBLE_EQ(record.BGREMOVE.NoiseCoef, 2.75);
  EXPECT_DOUBLE_EQ(record.OBJECTDETECT.HorzAngleInfo[0].Spacing, 0.0);
  EXPECT_DOUBLE_EQ(record.OBJECTDETECT.ZMR_Threshold, 0.0125);
  EXPECT_EQ(record.BGREMOVE.BGAccAvgCount, 64);
  EXPECT_STREQ(record.DATASAVE.DataPath, L"/srv/recordings");
  EXPECT_EQ(record.BGREMOVE.BGClusterRemoveEnable, 1);
  EXPECT_EQ(record.PROTOCOL.SupportVersion, 1);
}

TEST_F(ConfigFileModelTest, SaveWithoutEditsKeepsTheRecord) {
  // Two decimals hold 6.25 exactly, and 0.75 below as well, so formatting and parsing return the
  // same value.
  record.OBJECTDETECT.HorzAngleInfo[0].Spacing = 6.25;
  record.OBJECTDETECT.MOD_ObjectAreaRadius = 0.75;
  record.OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_MOD;
  record.PROTOCOL.SupportVersion = 1;
  // Taken after the assignments above, so it holds the values Save is expected to reproduce.
  const Snapshot before(record);
  Open().Save();
  EXPECT_TRUE(Snapshot(record) == before);
}

TEST_F(ConfigFileModelTest, CancelChangesNothing) {
  const Snapshot before(record);
  CConfigFileModel& m = Open();
  m.SetText(IDC_CFG_GATE_COUNT, "99");
  m.SetText(IDC_CFG_DATA_PATH, "/elsewhere");
  // Flipped and not set to a fixed value, so the control differs from the record whatever the init
  // stored.
  m.SetCheck(IDC_CFG_SAVE_DATA, !m.Check(IDC_CFG_SAVE_DATA));
  m.SelectDetectType(IDC_CFG_DETECT_ZMR);
  // True means the folder was accepted into the path text; the record is not involved.
  EXPECT_TRUE(m.SetChosenFolder("/chosen"));
  model.reset();  // closed without Save
  EXPECT_TRUE(Snapshot(record) == before);
}

TEST_F(ConfigFileModelTest, ChosenFolderMustFitDataPath) {
  CConfigFileModel& m = Open();
  EXPECT_EQ(m.BrowseStart(), "/data/radar");
  // 1 + 258 = 259 characters, the longest path accepted.
  const std::string fits = "/" + std::string(258, 'a');
  EXPECT_TRUE(m.SetChosenFolder(fits));
  EXPECT_EQ(m.Text(IDC_CFG_DATA_PATH), fits);
  // With 260 characters the folder is refused and the text keeps the earlier choice.
  EXPECT_FALSE(m.SetChosenFolder(fits + "b"));
  EXPECT_EQ(m.Text(IDC_CFG_DATA_PATH), fits);
  EXPECT_EQ(m.BrowseStart(), "/data/radar");  // the record changes on Save only

  // Characters, not bytes: 259 two-byte letters still fit.
  std::string wide;
  // Two bytes of UTF-8 for one character, so the text grows to 518 bytes but only 259 characters.
  for (int i = 0; i < 259; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(m.SetChosenFolder(wide));
  m.Save();
  EXPECT_EQ(std::wcslen(record.DATASAVE.DataPath), 259u);
  // Index 258 is the last of 259 characters, so the path arrived whole and was decoded properly.
  EXPECT_EQ(record.DATASAVE.DataPath[258], L'\u00E9');
}

TEST_F(ConfigFileModelTest, OverlongPathTextIsNeverCut) {
  CConfigFileModel& m = Open();
  EXPECT_TRUE(m.DataPathFits());
  m.SetText(IDC_CFG_DATA_PATH, std::string(300, 'x'));
  EXPECT_FALSE(m.DataPathFits());
  // Called although the text does not fit; Save then leaves the stored path alone and does not
  // shorten the new one.
  m.Save();
  EXPECT_STREQ(record.DATASAVE.DataPath, L"/data/radar");
}

}  // namespace
