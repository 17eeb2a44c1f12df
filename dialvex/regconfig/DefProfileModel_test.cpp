/*
 * Checks the table model by driving it as a dialog would: find a row by board name, choose items,
 * generate, then look at the record. The record to compare with comes from Expected, which calls
 * the preset directly and then runs the same follow-up steps as Generate. The comparisons
 * therefore show which preset and arguments a row uses, not whether the library's values are
 * right. Where leftovers matter, the target record is filled with foreign values first.
 */
#include "dialvex/regconfig/DefProfileModel.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/registers/RegisterGenerate.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>

namespace {

using Items = std::vector<std::string>;

// Searching by name keeps the tests independent of the table order. A hidden or misspelled board
// gives -1, for which CellText returns an empty text and Generate does nothing, so a test has to
// check the row or something that depends on it.
int RowOf(const CDefProfileModel& model, const std::string& board) {
  for (int row = 0; row < model.RowCount(); ++row)
    if (model.CellText(row, PROFILE_COL_BOARD) == board) return row;
  return -1;
}

// Flattens a list into a vector, so that two lists compare by content and order and a failure
// prints the entries.
std::vector<uint64_t> Items64(const CPtrListCtrl& list) {
  std::vector<uint64_t> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetU64(i));
  return items;
}

// A record full of values no preset writes, with register lists.
void FillWithOtherValues(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  p->CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  p->CHIPCONFIGINFO.ChipCount = 4;
  p->OBJECTDETECT.ObjectDetectType = RADAR_OBJECT_DETECT_ZMR;
  p->MULTI_WAVE_INFO.WaveCount = 3;
  std::wcscpy(p->DATASAVE.DataPath, L"/somewhere/else");
  // One entry in each list exposes a copy that appends instead of replacing, and a list the preset
  // leaves empty: ExpectSameRecord would find an extra item.
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i) p->RegisterInfo.lists[i].AddU64(0x1234567800000001ull);
}

// The record the preset gives, with its timing and registers.
std::unique_ptr<tagRADARPARAMETER> Expected(const std::function<void(tagRADARPARAMETER*)>& preset) {
  // Starts from a fresh record, not from the foreign values, so whatever Generate leaves behind
  // shows as a difference. The steps mirror Generate; one added there has to be added here as
  // well.
  auto p = std::make_unique<tagRADARPARAMETER>();
  preset(p.get());
  VRX_Interface_RadarParameter_UpdateSampleSpeedInfo(p.get());
  VRX_Interface_RadarParameter_UpdateRegister(p.get(), nullptr, nullptr);
  DefProfileSetSaveFolder(p.get());
  return p;
}

// Compares chosen groups, not the whole record. A further group that presets write needs a line
// here before the tests can notice a difference in it.
void ExpectSameRecord(const tagRADARPARAMETER& got, const tagRADARPARAMETER& want) {
  EXPECT_TRUE(got.CHIPCONFIGINFO == want.CHIPCONFIGINFO);
  EXPECT_TRUE(got.DATASAVE == want.DATASAVE);
  EXPECT_TRUE(got.OBJECTDETECT == want.OBJECTDETECT);
  EXPECT_TRUE(got.PROTOCOL == want.PROTOCOL);
  EXPECT_EQ(got.MULTI_WAVE_INFO.WaveCount, want.MULTI_WAVE_INFO.WaveCount);
  // Runs over the full array instead of stopping at WaveCount, so stale waves behind the used ones
  // are found too.
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w)
    EXPECT_TRUE(got.MULTI_WAVE_INFO.WaveInfo[w] == want.MULTI_WAVE_INFO.WaveInfo[w]) << "wave " << w;
  EXPECT_EQ(got.TOURMALINE_CONFIG_INFO.UseTourmaline, want.TOURMALINE_CONFIG_INFO.UseTourmaline);
  EXPECT_EQ(got.TOURMALINE_CONFIG_INFO.TourmalineCount, want.TOURMALINE_CONFIG_INFO.TourmalineCount);
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i)
    EXPECT_EQ(Items64(got.RegisterInfo.lists[i]), Items64(want.RegisterInfo.lists[i])) << "register list " << i;
}

// The boundary rows are checked by name: 25 is the last visible row and 26 the first hidden one,
// so a board inserted on the wrong side of the limit fails here.
TEST(DefProfileModel, TwentySixRowsUntilTheBlankHeaderIsDoubleClicked) {
  tagRADARPARAMETER record;
  CDefProfileModel model(&record);
  EXPECT_EQ(model.RowCount(), 26);
  EXPECT_EQ(model.CellText(0, PROFILE_COL_BOARD), "GarnetD KTA2207");
  EXPECT_EQ(model.CellText(25, PROFILE_COL_BOARD), "QuartzB Talon LVDS");
  EXPECT_EQ(RowOf(model, "Peridot 1CHIP"), -1);
  EXPECT_FALSE(model.OnHeaderDoubleClick(2));
  EXPECT_EQ(model.RowCount(), 26);
  EXPECT_TRUE(model.OnHeaderDoubleClick(PROFILE_COL_GENERATE));
  EXPECT_EQ(model.RowCount(), 30);
  EXPECT_EQ(model.CellText(26, PROFILE_COL_BOARD), "OnyxIV TALON RAW");
  EXPECT_EQ(model.CellText(29, PROFILE_COL_BOARD), "Peridot 1CHIP");
  // The second double click must report false and leave 30 rows, not 34.
  EXPECT_FALSE(model.OnHeaderDoubleClick(PROFILE_COL_GENERATE));
  EXPECT_EQ(model.RowCount(), 30);
}

// Goes through three combinations of fixed cells: both fixed (GarnetEH HXD482C), both open
// (GarnetEH Talon) and only the chip count open (GarnetE Talon).
TEST(DefProfileModel, CellsAndDropDowns) {
  tagRADARPARAMETER record;
  CDefProfileModel model(&record);
  const int hxd = RowOf(model, "GarnetEH HXD482C");
  EXPECT_EQ(model.CellText(hxd, PROFILE_COL_PACKAGE), "AIP");
  EXPECT_EQ(model.CellText(hxd, PROFILE_COL_TR_MODE), "1T1R");
  EXPECT_EQ(model.CellText(hxd, PROFILE_COL_CHIP_COUNT), "1");
  EXPECT_EQ(model.Descriptor(hxd).scenarioId, IDS_PROFILE_RANGE_VELOCITY);
  EXPECT_EQ(model.Descriptor(hxd).categoryId, IDS_PROFILE_CUSTOMIZED);
  Items items;
  // Begins with a value that is no list position, so the 0 expected further down must have been
  // written by DropDown.
  int selected = -2;
  EXPECT_FALSE(model.DropDown(hxd, PROFILE_COL_PACKAGE, &items, &selected));  // fixed
  EXPECT_FALSE(model.DropDown(hxd, PROFILE_COL_CHIP_COUNT, &items, &selected));

  const int zmr = RowOf(model, "ZMR");
  EXPECT_EQ(model.CellText(zmr, PROFILE_COL_CHIP_COUNT), "2");
  EXPECT_EQ(model.Descriptor(zmr).categoryId, IDS_PROFILE_MULTI_HUMAN);

  const int talon = RowOf(model, "GarnetEH Talon");
  ASSERT_TRUE(model.IsDropDown(talon, PROFILE_COL_PACKAGE));
  ASSERT_TRUE(model.DropDown(talon, PROFILE_COL_PACKAGE, &items, &selected));
  // The first text comes from the string table, so this line expects the English strings to be in
  // use.
  EXPECT_EQ(items, (Items{"Normal", "AIP", "ECO_QFN"}));
  EXPECT_EQ(selected, 0);
  model.ChooseItem(talon, PROFILE_COL_PACKAGE, 2);
  EXPECT_EQ(model.CellText(talon, PROFILE_COL_PACKAGE), "ECO_QFN");
  // Asking again shows that the selection is worked out from the cell's text: "ECO_QFN" leads back
  // to index 2.
  model.DropDown(talon, PROFILE_COL_PACKAGE, &items, &selected);
  EXPECT_EQ(selected, 2);
  ASSERT_TRUE(model.DropDown(talon, PROFILE_COL_CHIP_COUNT, &items, &selected));
  EXPECT_EQ(items, (Items{"1", "2", "3", "4"}));
  EXPECT_EQ(selected, 0);
  model.ChooseItem(talon, PROFILE_COL_CHIP_COUNT, 3);
  EXPECT_EQ(model.CellText(talon, PROFILE_COL_CHIP_COUNT), "4");
  model.ChooseItem(talon, PROFILE_COL_CHIP_COUNT, 4);  // no fifth item
  EXPECT_EQ(model.CellText(talon, PROFILE_COL_CHIP_COUNT), "4");

  const int garnetETalon = RowOf(model, "GarnetE Talon");
  EXPECT_FALSE(model.IsDropDown(garnetETalon, PROFILE_COL_PACKAGE));
  EXPECT_TRUE(model.IsDropDown(garnetETalon, PROFILE_COL_CHIP_COUNT));
  EXPECT_EQ(CDefProfileModel::PackageOfText("aip"), 0);  // compared exactly
}

TEST(DefProfileModel, GenerateReplacesTheWholeRecord) {
  tagRADARPARAMETER record;
  FillWithOtherValues(&record);
  CDefProfileModel model(&record);
  const int row = RowOf(model, "GarnetEH Talon");
  // The same index means different things in the two lists: 2 is ECO_QFN for the package but "3"
  // for the chip count, so the preset must receive three chips.
  model.ChooseItem(row, PROFILE_COL_PACKAGE, 2);
  model.ChooseItem(row, PROFILE_COL_CHIP_COUNT, 2);
  model.Generate(row);
  EXPECT_EQ(record.CHIPCONFIGINFO.ChipType, 0x200);
  EXPECT_EQ(record.CHIPCONFIGINFO.PackageType, RADAR_PACKAGE_ECO_QFN);
  EXPECT_EQ(record.CHIPCONFIGINFO.ChipCount, 3);
  // Registers must exist for chips 0, 1 and 2, which shows that the chosen count reached the
  // register generation and not just the record's field.
  for (int chip = 0; chip < 3; ++chip)
    EXPECT_GT(record.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip)->GetCount(), 0) << chip;
  // This also catches leftovers: the foreign waves, path and list entries set at the start would
  // differ from a record built afresh.
  ExpectSameRecord(record, *Expected([](tagRADARPARAMETER* p) {
    VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_TALON(p, RADAR_CHIP_GARNET_EH, RADAR_PACKAGE_ECO_QFN, 24000,
                                                                 25000, 3);
  }));
}

// A case names a board and the library call its row should end in, with the chip count the row
// starts with. A board is covered only when it is listed here, so a new row needs its own case.
TEST(DefProfileModel, EveryRowBuildsItsPreset) {
  using Preset = std::function<void(tagRADARPARAMETER*)>;
  const struct {
    const char* board;
    Preset preset;
  } cases[] = {
      {"GarnetD KTA2207", [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_KTA2207(p, 24000, 25000); }},
      {"GarnetD PLW0412", [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_PLW0412(p, 23500, 27500); }},
      {"GarnetD ZORA_414MAX", [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_ZORA_414Max(p); }},
      {"GarnetD TALON", [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_TALON(p, 23500, 27500, 1); }},
      {"ZMR", [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetD_ZMR(p); }},
      {"GarnetE JNRT68",
       [](auto p) {
         VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_JNRT68(p, RADAR_CHIP_GARNET_E, RADAR_PACKAGE_NORMAL,
                                                                       24000, 25000);
       }},
      {"GarnetEH HXD482C",
       [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_GarnetE_HXD482C(p, 24010, 24240); }},
      {"Quartz HASFFT 1CHIP",
       [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzA_FFT(p, 24000, 24250, 1); }},
      {"OnyxV UART FFT",
       [](auto p) {
         VRX_Interface_RadarParameter_SetDefaultProfile_ONYXV_DaughterBoard(p, 58500, 63000, 5, 1500000);
       }},
      {"QuartzB Talon LVDS",
       [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(p, 24100, 24950, 1); }},
      {"QuartzC Talon SPI",
       [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_QuartzC_TALON_Test(p, 24100, 24250, 1); }},
      {"Peridot 1CHIP",
       [](auto p) { VRX_Interface_RadarParameter_SetDefaultProfile_Peridot_TALON_Raw(p, 57000, 59700); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.board);
    // A new record and model for each board keep one case from passing on what an earlier one
    // left.
    tagRADARPARAMETER record;
    FillWithOtherValues(&record);
    CDefProfileModel model(&record);
    // QuartzC Talon SPI and Peridot 1CHIP are hidden rows, so they have to be added before the
    // search can find them.
    model.OnHeaderDoubleClick(PROFILE_COL_GENERATE);
    const int row = RowOf(model, c.board);
    // Generate ignores row -1, so without this stop a wrong name would show up as a puzzling
    // record difference.
    ASSERT_GE(row, 0);
    model.Generate(row);
    ExpectSameRecord(record, *Expected(c.preset));
  }
}

// The presets' own folder is a drive path that means nothing here.
TEST(DefProfileModel, AGeneratedRecordRecordsIntoTheProgramFoldersSaveData) {
  tagRADARPARAMETER record;
  CDefProfileModel model(&record);
  for (int row : {0, RowOf(model, "QuartzB Talon LVDS")}) {
    model.Generate(row);
    const std::wstring path = record.DATASAVE.DataPath;
    EXPECT_EQ(path, Utf8ToWide((GetProgramFolder() + "SaveData").c_str())) << row;
    // A path without backslashes that begins with a slash is absolute on this system; a drive path
    // would fail both checks.
    EXPECT_EQ(path.find(L'\\'), std::wstring::npos) << row;
    EXPECT_EQ(path.front(), L'/') << row;
  }
}

// The two presets take the cell's count in different places: "2Q+T" passes (2, n) and "2Q+2T"
// passes (n, 2). With n = 2 both come to (2, 2), so changing either row's count would break the
// match.
TEST(DefProfileModel, BothTwoQuartzRowsBuildTwoChipsWithTwoFrontEnds) {
  for (const char* board : {"2Q+T", "2Q+2T"}) {
    tagRADARPARAMETER record;
    CDefProfileModel model(&record);
    const int row = RowOf(model, board);
    EXPECT_EQ(model.CellText(row, PROFILE_COL_CHIP_COUNT), "2");
    model.Generate(row);
    EXPECT_EQ(record.CHIPCONFIGINFO.ChipType, RADAR_CHIP_QUARTZ_A) << board;
    EXPECT_EQ(record.CHIPCONFIGINFO.ChipCount, 2) << board;
    EXPECT_EQ(record.TOURMALINE_CONFIG_INFO.UseTourmaline, 1) << board;
    EXPECT_EQ(record.TOURMALINE_CONFIG_INFO.TourmalineCount, 2) << board;
  }
}

}  // namespace
