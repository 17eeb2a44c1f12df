/*
 * Checks the settings code against real files and XML texts, then the locale names, the string
 * table and the simulator's configuration file. The fixture gives each of its tests a temporary
 * program folder and a settings document. Tests of the values hand text straight to the parser
 * through Load; tests of the file go through LoadSettingsFile and SaveSettingsFile, because saving
 * needs the path that loading stores. Results are read from the members, the captured log lines or
 * the bytes on disk.
 */
#include "scoutra/ScoutraSettings.h"
#include "scoutra/ScoutraStrings.h"

#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"

#include "commora/BaseString.h"
#include "commora/DbgOutputTestSupport.h"
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "commora/PathUtil.h"
#include "scoutra/ScoutraTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// A program folder of its own ("/tmp/.../").
class ScoutraSettingsTest : public ::testing::Test {
protected:
  // mkdtemp writes the final name into pattern, so that has to be a writable array. The slash is
  // added because ReadAppConfig appends "SaveData" directly to the folder.
  void SetUp() override {
    char pattern[] = "/tmp/vrx_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = std::string(pattern) + "/";
    // Lines are counted below: what earlier tests logged must not hide them.
    ForgetLoggedSettings();
  }
  void TearDown() override { RemoveFileA(m_folder.c_str()); }
  // Skips LoadSettingsFile, so no settings element is added to a text without one. The returned
  // parser is the fixture's own: the next Load replaces the document behind earlier references
  // too.
  XMLParser& Load(const std::string& text) {
    m_file.parser.LoadFromBuffer(text.data(), text.size());
    return m_file.parser;
  }
  std::string m_folder;
  // Its path stays empty unless a test calls LoadSettingsFile.
  tagSETTINGS_FILE m_file;
};

TEST_F(ScoutraSettingsTest, DefaultsStandWithoutASettingsElementAndTheFolderIsMade) {
  // A range other than the constructor's 0..31 shows that the values passed in are the ones that
  // stand.
  CScoutraSettings settings(2.0, 40.0);
  // "Other" is not the settings element, so its SaveData='1' must not be read.
  settings.LoadAppConfig(Load("<Other SaveData='1'/>"), m_folder);
  EXPECT_EQ(settings.saveData, 0);
  EXPECT_EQ(settings.saveFolder, m_folder + "SaveData");
  EXPECT_TRUE(IsDirExistA(settings.saveFolder.c_str()));
  EXPECT_EQ(settings.objectCountType, 1);
  EXPECT_EQ(settings.angleStart, -150);
  EXPECT_EQ(settings.angleStop, -30);
  EXPECT_EQ(settings.gateMin, 2.0);
  EXPECT_EQ(settings.gateMax, 40.0);
  EXPECT_EQ(settings.radiusScale, 1.0);
  EXPECT_EQ(settings.locusRadiusScale, 0.5);
  EXPECT_EQ(settings.displayTimeMs, 2000);
  EXPECT_EQ(settings.smoothCount, 3);
  EXPECT_EQ(settings.switchAppRetryCount, 10);
}

TEST_F(ScoutraSettingsTest, PresentValuesReplaceTheDefaults) {
  CScoutraSettings settings;
  // The element and one attribute are in lower case to show that names match in any case. The path
  // has two levels, so the missing parent "rec" must be created as well.
  settings.LoadAppConfig(Load(R"(<appconfig SaveData="1" SaveDataPath="rec/today" objectwnd_anglestart="-170"
      ObjectWnd_AngleStop="" ObjectWnd_GateMin="1.5" ObjectWnd_GateMax="x" ObjectWnd_SmoothCount="9"
      SwitchAppModeOnStart="1" AlgorithmAreaEnable="1" ObjectWnd_TopViewMode="0"/>)"),
                         m_folder);
  EXPECT_EQ(settings.saveData, 1);
  EXPECT_EQ(settings.saveFolder, m_folder + "rec/today");
  EXPECT_TRUE(IsDirExistA((m_folder + "rec/today").c_str()));
  EXPECT_EQ(settings.angleStart, -170);
  EXPECT_EQ(settings.angleStop, -30) << "empty: default";
  EXPECT_EQ(settings.gateMin, 1.5);
  EXPECT_EQ(settings.gateMax, 31.0) << "unreadable: default";
  EXPECT_EQ(settings.smoothCount, 9);
  EXPECT_EQ(settings.switchAppModeOnStart, 1);
  EXPECT_EQ(settings.algorithmAreaEnable, 1);
  EXPECT_EQ(settings.topViewMode, 0);
}

// Every number of AppConfig with 0, a negative, a huge and no number: the
// value the program uses, one log line for each value it could not take,
// and nothing written back.
TEST_F(ScoutraSettingsTest, EveryNumberIsHeldToAUsableRangeAndLoggedOnce) {
  using S = CScoutraSettings;
  // One row per attribute, with the value expected for each of the four texts. For
  // ObjectWnd_RadiusScale, "0" and "-7" rise to 0.1, "1e12" falls to 20 and "many" leaves the
  // default 1.
  const struct {
    const char* name;
    double (*get)(const S&);
    double zero, negative, huge, text;  // used for "0", "-7", "1e12", "many"
    // Keeps a second attribute from disturbing the one under test. Without a stop of 360, a start
    // of 0 would lie above the default stop of -30 and come back swapped, as -30.
    const char* with = "";              // attributes beside it
  } cases[] = {
      {"SaveData", [](const S& s) { return double(s.saveData); }, 0, -7, INT_MAX, 0},
      {"SwitchAppModeOnStart", [](const S& s) { return double(s.switchAppModeOnStart); }, 0, -7, INT_MAX, 0},
      {"SwitchAppRetryCount", [](const S& s) { return double(s.switchAppRetryCount); }, 0, 0, 100, 10},
      {"ObjectCountType", [](const S& s) { return double(s.objectCountType); }, 1, 1, 1, 1},
      {"ObjectWnd_TopViewMode", [](const S& s) { return double(s.topViewMode); }, 0, -7, INT_MAX, 1},
      {"ObjectWnd_DrawLocus", [](const S& s) { return double(s.drawLocus); }, 0, -7, INT_MAX, 1},
      {"ObjectWnd_AngleStart", [](const S& s) { return double(s.angleStart); }, 0, -7, 360, -150,
       " ObjectWnd_AngleStop='360'"},  // a start past the stop is swapped with it
      {"ObjectWnd_AngleStop", [](const S& s) { return double(s.angleStop); }, 0, -7, 360, -30,
       " ObjectWnd_AngleStart='-360'"},
      {"ObjectWnd_AngleStep", [](const S& s) { return double(s.angleStep); }, 0, 0, 180, 10},
      {"ObjectWnd_SectorCount", [](const S& s) { return double(s.sectorCount); }, 0, 0, 100, 20},
      {"ObjectWnd_GateMin", [](const S& s) { return s.gateMin; }, 0, 0, 31, 0},  // not past the last gate
      {"ObjectWnd_GateMax", [](const S& s) { return s.gateMax; }, 0, 0, 65535, 31},
      {"ObjectWnd_RadiusScale", [](const S& s) { return s.radiusScale; }, 0.1, 0.1, 20, 1},
      {"ObjectWnd_LocusRadiusScale", [](const S& s) { return s.locusRadiusScale; }, 0, 0, 20, 0.5},
      {"ObjectWnd_DisplayTime", [](const S& s) { return double(s.displayTimeMs); }, 100, 100, 60000, 2000},
      {"ObjectWnd_SmoothCount", [](const S& s) { return double(s.smoothCount); }, 1, 1, 255, 3},
      {"AlgorithmAreaEnable", [](const S& s) { return double(s.algorithmAreaEnable); }, 0, -7, INT_MAX, 0},
  };
  // "1e12" is a valid number but too large for an int, so it tests the clamp and not the parsing.
  const char* texts[] = {"0", "-7", "1e12", "many"};
  for (const auto& c : cases) {
    const double expected[] = {c.zero, c.negative, c.huge, c.text};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.name) + "=" + texts[i]);
      // Each pair of name and text occurs once in the test, so the log-once memory cannot swallow
      // the first line of a later case.
      XMLParser& parser = Load(std::string("<AppConfig ") + c.name + "='" + texts[i] + "'" + c.with + "/>");
      CDbgLogCapture log;
      CScoutraSettings settings(0.0, 31.0);
      auto linesOfIt = [&] {
        int lines = 0;
        // The comparison adds 1 for a line that names the attribute and 0 for others.
        for (const std::string& line : log.Lines()) lines += line.find(c.name) != std::string::npos;
        return lines;
      };
      settings.ReadAppConfig(parser, m_folder);
      const int lines = linesOfIt();
      // Read a second time into the same object: the value must come out the same and no further
      // line may appear.
      settings.ReadAppConfig(parser, m_folder);
      EXPECT_EQ(c.get(settings), expected[i]);
      // True when the program uses the number as written, so SaveData "-7" counts as taken and
      // ObjectWnd_RadiusScale "0" does not. i < 3 comes first because std::stod throws on "many".
      const bool taken = i < 3 && expected[i] == std::stod(texts[i]);
      // Asks for at least one line, not exactly one: ObjectWnd_GateMin "1e12" gives two, first
      // when it is held to 65535 and then when it is lowered to the last gate, 31.
      EXPECT_EQ(lines > 0, !taken) << (lines ? log.Lines().front() : "no line");
      EXPECT_EQ(linesOfIt(), lines) << "once, however often it is read";
      EXPECT_FALSE(parser.IsModified());
      // The document still holds the operator's own text although another value is in use.
      EXPECT_STREQ(parser.GetSettingsNode().GetAttribute(c.name), texts[i]);
    }
  }
}

TEST_F(ScoutraSettingsTest, ObjectCountTypeTakesOneOrThreeOnly) {
  const struct {
    const char* value;
    int mode;
  } cases[] = {{"2", 1}, {"3", 3}, {"1", 1}, {"0", 1}, {"-3", 1}};
  // "2" is the telling case: it lies between the two accepted values and must give the default,
  // not a neighbour. Fresh settings in each round keep an accepted 3 from staying on as the next
  // default.
  for (const auto& c : cases) {
    CScoutraSettings settings;
    settings.LoadAppConfig(Load(std::string("<AppConfig ObjectCountType='") + c.value + "'/>"), m_folder);
    EXPECT_EQ(settings.objectCountType, c.mode) << c.value;
  }
}

TEST_F(ScoutraSettingsTest, ATooLongSaveFolderIsRefusedNotCut) {
  // Sized so that folder and name together make 300 characters, past the limit of 259.
  std::string longName(300 - m_folder.size(), 'd');
  CScoutraSettings settings;
  settings.LoadAppConfig(Load("<AppConfig SaveDataPath='" + longName + "'/>"), m_folder);
  EXPECT_EQ(settings.saveFolder, m_folder + "SaveData");
  EXPECT_FALSE(IsDirExistA((m_folder + longName.substr(0, 100)).c_str())) << "nothing cut was made";
  // The longest accepted folder, in characters (a Chinese name counts one a
  // character, not three bytes).
  std::string fits;
  while (Utf8ToWide((m_folder + fits).c_str()).size() < static_cast<size_t>(kMaxSaveFolderLength)) fits += "数";
  CScoutraSettings wide;
  wide.LoadAppConfig(Load("<AppConfig SaveDataPath='" + fits + "'/>"), m_folder);
  // Only the member is compared. The name is over 200 characters of three bytes each, more than
  // the 255 bytes Linux file systems usually allow for one name, and LoadAppConfig keeps
  // saveFolder even when creating it fails.
  EXPECT_EQ(wide.saveFolder, m_folder + fits);
}

TEST_F(ScoutraSettingsTest, ASaveFolderThatIsNoUtf8IsRefusedAndItsBytesSurvive) {
  const std::string path = m_folder + "appConfig.xml";
  // The bytes FF and FE occur nowhere in valid UTF-8.
  const std::string stored = "rec\xff\xfe/x";
  WriteAll(path, "<AppConfig SaveData='0' SaveDataPath='" + stored + "'/>");
  // Loaded from a real file because the test must see the stored bytes come through a save.
  LoadSettingsFile(m_file, path);
  CDbgLogCapture log;
  CScoutraSettings settings;
  settings.LoadAppConfig(m_file.parser, m_folder);
  EXPECT_EQ(settings.saveFolder, m_folder + "SaveData") << "the default folder is used";
  EXPECT_EQ(log.Count("LoadAppConfig: SaveDataPath is not UTF-8 text, refused; " + m_folder +
                      "SaveData used, the stored path kept\r\n"),
            1);
  // Without this change the document could stay unmodified, and SaveSettingsFile would return 1
  // without writing.
  settings.saveData = 1;  // the operator changed something else
  settings.SaveAppConfig(m_file.parser, m_folder);
  ASSERT_EQ(SaveSettingsFile(m_file), 1);
  // The file was written with single quotes; finding double quotes proves that it was written anew
  // with the old bytes inside.
  EXPECT_NE(ReadAll(path).find("SaveDataPath=\"" + stored + "\""), std::string::npos) << ReadAll(path);

  // A folder the operator chooses replaces it.
  settings.saveFolder = m_folder + "chosen";
  // saveFolder now differs from refusedSaveFolder, so the early return in SaveAppConfig no longer
  // applies.
  settings.SaveAppConfig(m_file.parser, m_folder);
  EXPECT_STREQ(m_file.parser.GetSettingsNode().GetAttribute("SaveDataPath"), "chosen");
}

TEST_F(ScoutraSettingsTest, SavingWritesTheFolderRelativeAndMarksChangesOnly) {
  XMLParser& parser = Load(R"(<AppConfig SaveData="0" SaveDataPath="SAVEDATA"/>)");
  CScoutraSettings settings;
  settings.LoadAppConfig(parser, m_folder);
  // Saving straight after loading must count as no change, or each exit would rewrite the file.
  settings.SaveAppConfig(parser, m_folder);
  EXPECT_EQ(parser.IsModified(), 0) << "only the case differs";

  settings.saveData = 1;
  settings.saveFolder = "/elsewhere/rec";
  settings.SaveAppConfig(parser, m_folder);
  EXPECT_EQ(parser.IsModified(), 1);
  XMLNode node = parser.GetSettingsNode();
  EXPECT_STREQ(node.GetAttribute("SaveData"), "1");
  // The exact relative text is left open. It is resolved against the program folder again and
  // normalised, so that any ".." steps drop out before the comparison.
  std::string relative = node.GetAttribute("SaveDataPath");
  CBaseStringA back;
  GetFileAbsolutePathA(&back, relative.c_str(), m_folder.c_str());
  EXPECT_EQ(std::filesystem::path(back.GetString()).lexically_normal(), "/elsewhere/rec") << relative;
}

TEST_F(ScoutraSettingsTest, AFirstRunWritesTheDefaultsAtExit) {
  LoadSettingsFile(m_file, m_folder + "appConfig.xml");
  // There is no file yet; adding the settings element is what marks the document as modified and
  // lets the save below write it.
  EXPECT_EQ(m_file.parser.IsModified(), 1);
  CScoutraSettings settings;
  settings.LoadAppConfig(m_file.parser, m_folder);
  settings.SaveAppConfig(m_file.parser, m_folder);
  ASSERT_EQ(SaveSettingsFile(m_file), 1);
  std::string text = ReadAll(m_folder + "appConfig.xml");
  EXPECT_NE(text.find(R"(<AppConfig SaveData="0" SaveDataPath="SaveData" />)"), std::string::npos) << text;
  // The rename must have moved the temporary file onto the real name.
  EXPECT_FALSE(IsFileExistA((m_folder + "appConfig.xml.tmp").c_str()));
}

TEST_F(ScoutraSettingsTest, AnUnmodifiedDocumentIsNotWritten) {
  // Single quotes make a rewrite visible: the document is saved with double quotes, so equal bytes
  // mean that nothing was written.
  std::string original = "<AppConfig SaveData='0' SaveDataPath='SaveData'/>";
  WriteAll(m_folder + "appConfig.xml", original);
  LoadSettingsFile(m_file, m_folder + "appConfig.xml");
  CScoutraSettings settings;
  settings.LoadAppConfig(m_file.parser, m_folder);
  settings.SaveAppConfig(m_file.parser, m_folder);
  EXPECT_EQ(SaveSettingsFile(m_file), 1);
  EXPECT_EQ(ReadAll(m_folder + "appConfig.xml"), original);
}

TEST_F(ScoutraSettingsTest, AFailedWriteLeavesTheOldFileAsItWas) {
  std::string original = "<AppConfig SaveData='1'/>";
  WriteAll(m_folder + "appConfig.xml", original);
  // A folder under the temporary name makes the write fail even for root, which file permissions
  // would not.
  ASSERT_EQ(mkdir((m_folder + "appConfig.xml.tmp").c_str(), 0755), 0);
  LoadSettingsFile(m_file, m_folder + "appConfig.xml");
  // Marks the document as modified; otherwise the save would report success before trying to
  // write.
  m_file.parser.GetSettingsNode().SetAttribute("SaveData", "0");
  EXPECT_EQ(SaveSettingsFile(m_file), 0);
  EXPECT_EQ(ReadAll(m_folder + "appConfig.xml"), original);
}

TEST_F(ScoutraSettingsTest, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string original = "<AppConfig SaveData='1'/>";
  WriteAll(m_folder + "appConfig.xml", original);
  LoadSettingsFile(m_file, m_folder + "appConfig.xml");
  // Areas enough to need more than the disk has.
  for (int i = 0; i < 400; ++i)
    m_file.parser.GetSettingsNode().AddChild("MonitorArea").SetAttribute("Points", "100,200;300,400;500,600");
  // Declared outside the block below, so it is already capturing when the save fails.
  CDbgLogCapture log;
  {
    // The points alone take 400 times 23 bytes, 9200 in all, and so cannot fit in 8192. The areas
    // are added before the disk is set up, as they exist only in memory.
    CScoutraSmallDisk disk(m_folder, 8192);
    // The old file lives outside the small disk where it is a tmpfs.
    WriteAll(m_folder + "appConfig.xml", original);
    EXPECT_EQ(SaveSettingsFile(m_file), 0);
    EXPECT_EQ(ReadAll(m_folder + "appConfig.xml"), original);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "appConfig.xml.tmp"));
    // The reason must be that of the failed write, which holds only if errno is saved before the
    // temporary file is removed.
    EXPECT_EQ(log.Count("SaveSettingsFile: cannot write " + m_folder + "appConfig.xml.tmp: " + disk.Reason() + "; " +
                        m_folder + "appConfig.xml left as it is\r\n"),
              1);
  }
}

TEST_F(ScoutraSettingsTest, AnUnparsableFileIsKeptAsBadBeforeItIsReplaced) {
  // Broken twice: MonitorArea is never closed and the last tag lacks its ">".
  std::string broken = "<AppConfig SaveData=\"1\"><MonitorArea Points=\"1,2\"></AppConfig";
  WriteAll(m_folder + "appConfig.xml", broken);
  LoadSettingsFile(m_file, m_folder + "appConfig.xml");
  EXPECT_TRUE(m_file.unparsable);
  // The element comes from EnsureSettingsNode, since the text itself gave no usable document.
  ASSERT_FALSE(m_file.parser.GetSettingsNode().IsEmpty());
  CScoutraSettings settings;
  settings.LoadAppConfig(m_file.parser, m_folder);
  settings.SaveAppConfig(m_file.parser, m_folder);
  // Forces the write, so the test does not depend on whether the calls above changed anything.
  m_file.parser.SetModified();
  ASSERT_EQ(SaveSettingsFile(m_file), 1);
  EXPECT_EQ(ReadAll(m_folder + "appConfig.xml.bad"), broken);
  XMLParser reread;
  std::string text = ReadAll(m_folder + "appConfig.xml");
  // The replacement must parse, or the next start would find a broken file again.
  ASSERT_EQ(reread.LoadFromBuffer(text.data(), text.size()), 1) << text;
  EXPECT_FALSE(reread.GetSettingsNode().IsEmpty());
}

TEST(ScoutraLanguage, TheSettingNamesTheLocale) {
  // The last row has 36 characters and is cut to 31: 26 letters and five digits. The null row
  // stands for a missing attribute.
  const struct {
    const char* language;
    const char* locale;
  } cases[] = {{"ENG", "en-US"}, {"chs", "zh-cn"}, {"CHS", "zh-cn"}, {"CHT", "zh-tw"}, {"cht", "zh-tw"},
               {"de-DE", "de-DE"}, {"", ""},     {nullptr, ""},     {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"}};
  for (const auto& c : cases) EXPECT_EQ(ScoutraLocaleName(c.language), c.locale) << (c.language ? c.language : "null");
}

TEST(ScoutraStrings, EveryStringHasBothLanguages) {
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  // Stops an empty table from passing as complete.
  ASSERT_GT(count, 0);
  EXPECT_TRUE(UiStringTableIsComplete(strings, count));
}

// The configuration ./build.sh run hands the program: the simulator, Garnet
// D, one chip, the new data format, host detection type 0, the rest default.
TEST(ScoutraSimulatorConfig, LoadsAsTheSimulatorWithDefaultsElsewhere) {
  std::wstring path = Utf8ToWide(VRX_SCOUTRA_SOURCE_DIR "/Radar_Config.ini");
  tagRADARPARAMETER loaded;
  ASSERT_NE(VRX_Interface_RadarParameter_LoadFromFile(path.c_str(), &loaded), 0);
  // These five values are checked directly so that a wrong one is named; the file comparison below
  // would only show two differing texts.
  EXPECT_EQ(loaded.CHIPCONFIGINFO.SourceType, 7);
  EXPECT_EQ(loaded.CHIPCONFIGINFO.ChipType, 0);
  EXPECT_EQ(loaded.CHIPCONFIGINFO.ChipCount, 1);
  EXPECT_EQ(loaded.CHIPCONFIGINFO.NewDataFormat, 1);
  EXPECT_EQ(loaded.OBJECTDETECT.ObjectDetectType, 0);

  tagRADARPARAMETER expected;
  // Starts from the library's defaults, so the five lines after it are the only differences
  // allowed.
  VRX_Interface_RadarParameter_Init(&expected);
  expected.CHIPCONFIGINFO.SourceType = 7;
  expected.CHIPCONFIGINFO.ChipType = 0;
  expected.CHIPCONFIGINFO.ChipCount = 1;
  expected.CHIPCONFIGINFO.NewDataFormat = 1;
  expected.OBJECTDETECT.ObjectDetectType = 0;
  // This test does not use the fixture and makes a folder of its own.
  char pattern[] = "/tmp/vrx_simconfig_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string folder = pattern;
  std::wstring a = Utf8ToWide((folder + "/loaded.ini").c_str());
  std::wstring b = Utf8ToWide((folder + "/expected.ini").c_str());
  // Both structures go through the same writer, so comparing the two texts covers each value it
  // writes without listing the fields here.
  VRX_Interface_RadarParameter_SaveToFile(a.c_str(), &loaded);
  VRX_Interface_RadarParameter_SaveToFile(b.c_str(), &expected);
  EXPECT_EQ(ReadAll(folder + "/loaded.ini"), ReadAll(folder + "/expected.ini"));
  RemoveFileA(folder.c_str());
}

}  // namespace
