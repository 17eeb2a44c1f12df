/*
 * Drives the controller of a register setting window without a real window, and checks its working
 * record, the calls it makes and the files it leaves on disk. The fixture supplies a recording
 * view, three recording panes and a scripted chooser, and its helpers bind a controller to them
 * and show it once. A controller starts from a file path or from a caller's record, works on its
 * own copy, and hands the result back in Save. Tests queue the answers first, then act as the user
 * or a pane would, then read the recorded questions, refreshes and shown texts. The recorders
 * belong to the fixture and not to a controller, so tests that look for a change take a count or
 * clear a list just before the step.
 */
#include "dialvex/regconfig/RegSettingController.h"

#include "dialvex/regconfig/RegSettingTestSupport.h"

#include "commora/DbgOutputTestSupport.h"
#include "procyra/registers/RegisterGenerate.h"
#include "ui/UiChooserTestSupport.h"
#include "ui/UiStrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

// A typed null, so that it can stand in one braced list with path.c_str() in the loops below. A
// bare nullptr has a type of its own, and the list's element type could not be deduced.
const wchar_t* const kNoPath = nullptr;

// A file a test makes or names, and the reason the user is told.
struct tagFILE_CASE {
  // Relative to the test's own folder: the tests put it through m_dir.filePath before use.
  const char* path;
  // Compared as part of the whole message text, so it must match the system's or the loader's
  // wording to the letter.
  const char* reason;
};

// The shared set-up for a controller under test. A window opened by a test is a local of that test
// and is destroyed before these members are, so the pointers it holds to the view and panes stay
// valid for its whole life.
class RegSettingControllerTest : public CRegSettingFolderTest {
protected:
  // The view passes its questions on through this pointer. Whoever replaces the view by a fresh
  // one must set the pointer again, as the typed-text test does.
  RegSettingControllerTest() { view.chooser = &chooser; }

  // A controller bound to the recording view and panes, shown once.
  std::unique_ptr<CRegSettingController> Open(std::unique_ptr<CRegSettingController> controller) {
    // The view and all three panes go in before RefreshAll, because that call is what shows the
    // record in them.
    controller->SetView(&view);
    controller->SetPane(REGSET_PANE_SIGNAL, &signal);
    controller->SetPane(REGSET_PANE_DATA, &data);
    controller->SetPane(REGSET_PANE_FIRMWARE, &firmware);
    // Makes the first entry of view.shownTexts for a new view. Tests that expect a further showing
    // therefore take the size after opening and compare with size + 1.
    controller->RefreshAll();
    return controller;
  }
  // The second constructor argument is the read-only flag, which stays 0 in both helpers. The
  // hidden-click test below builds its controller by hand to set it.
  std::unique_ptr<CRegSettingController> OpenFile(const wchar_t* path) {
    return Open(std::make_unique<CRegSettingController>(1, 0, path));
  }
  // The record must outlive the window, because Save copies the result back through this pointer.
  // Null is allowed: the window then opens on the defaults and a save has no record to fill.
  std::unique_ptr<CRegSettingController> OpenRecord(tagRADARPARAMETER* record) {
    return Open(std::make_unique<CRegSettingController>(1, 0, record));
  }

  // Shared by all windows a test opens, one after the other or side by side, so its counters add
  // up over them.
  CRecordingView view;
  // Each pane keeps its refreshes as chip index, wave index and validate flag. {-1, 1, 1} means
  // all chips, the second wave, with values checked against their bounds.
  CRecordingPane signal, data, firmware;
  // Takes its answers from pathAnswers and boxAnswers in order and logs each question. An empty
  // path, or no path left in the queue, counts as cancelled.
  CUiTestChooser chooser;
};

// ---- Modes, saving and the listener ------------------------------------

TEST_F(RegSettingControllerTest, WithoutAPathTheFolderFileLoadsAndEverySaveAsksForItsFile) {
  // This is the name the window looks for in the test's folder when it is given no path.
  std::wstring folderFile = PathOf("Radar_Config.ini");
  WriteConfig(folderFile, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 9; });
  auto window = OpenFile(kNoPath);
  CCountingListener listener;
  // The value needs 40 bits, so a listener call that passed the user data through a 32-bit type
  // would fail the comparison further down.
  window->SetListener(&listener, 0xABCDEF0123ull);
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 9);
  // Load path and save path are separate: the folder's file was read, yet it is not taken as the
  // place to write to.
  EXPECT_EQ(window->LoadPath(), folderFile);
  EXPECT_TRUE(window->SavePath().empty());

  window->Record().PERIPHERALDEVICE.COMPort = 11;
  // The first answer has no extension, the second has one, and the empty third cancels.
  chooser.pathAnswers = {m_dir.filePath("first"), m_dir.filePath("second.ini"), ""};
  ASSERT_TRUE(window->Save());
  ASSERT_TRUE(window->Save());
  EXPECT_FALSE(window->Save()) << "the chooser cancelled";

  ASSERT_EQ(chooser.questions.size(), 3u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::SAVE_FILE);
  EXPECT_EQ(chooser.questions[0].text.toStdWString(), folderFile) << "the first save starts at the loaded file";
  // The default extension turns the answer "first" into first.ini, which is the name the second
  // question starts from and the file read back below.
  EXPECT_EQ(chooser.questions[0].defaultExt, "ini");
  EXPECT_EQ(chooser.questions[1].text, m_dir.filePath("first.ini")) << "then at the file chosen last";
  EXPECT_EQ(chooser.questions[2].text, m_dir.filePath("second.ini"));
  tagRADARPARAMETER saved;
  EXPECT_EQ(LoadConfig(PathOf("first.ini"), &saved)->PERIPHERALDEVICE.COMPort, 11);
  EXPECT_EQ(LoadConfig(PathOf("second.ini"), &saved)->PERIPHERALDEVICE.COMPort, 11);
  EXPECT_EQ(LoadConfig(folderFile, &saved)->PERIPHERALDEVICE.COMPort, 9) << "never written unasked";
  // Two of the three saves succeeded. Closing the window and calling the listener belong to a
  // successful save only, so both counts are 2.
  EXPECT_EQ(view.closes, 2);
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(listener.userData, 0xABCDEF0123ull);
  // The count is 3 and not 2 because the firmware pane stores its fields before the path is asked
  // for, so the cancelled save is counted too.
  EXPECT_EQ(firmware.stores, 3) << "the firmware pane's fields go in before each save";
}

TEST_F(RegSettingControllerTest, WithAPathSavesGoThereUnasked) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 4; });
  auto window = OpenFile(path.c_str());
  EXPECT_EQ(window->LoadPath(), path);
  EXPECT_EQ(window->SavePath(), path);
  // Two rounds show that the first save does not use up or change the target path.
  for (int port : {5, 6}) {
    window->Record().PERIPHERALDEVICE.COMPort = port;
    ASSERT_TRUE(window->Save());
    tagRADARPARAMETER saved;
    EXPECT_EQ(LoadConfig(path, &saved)->PERIPHERALDEVICE.COMPort, port);
  }
  EXPECT_TRUE(chooser.questions.empty());
  // The folder holds the one file and nothing else, so no temporary or backup file is left beside
  // it.
  EXPECT_EQ(Files(), QStringList{"board.ini"});
}

// The caller's record is both source and target here. It is read once at opening and written once
// in Save, and edits between the two stay invisible to the caller.
TEST_F(RegSettingControllerTest, RecordModeCopiesIntoTheCallersRecordAndWritesNoFile) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.PERIPHERALDEVICE.COMPort = 3;
  auto window = OpenRecord(&caller);
  CCountingListener listener;
  window->SetListener(&listener, 7);
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 3);
  window->Record().PERIPHERALDEVICE.COMPort = 12;
  EXPECT_EQ(caller.PERIPHERALDEVICE.COMPort, 3) << "the window works on a copy";
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(caller.PERIPHERALDEVICE.COMPort, 12);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.userData, 7u);

  // With a null record the save still succeeds, though there is nothing to copy into and no file
  // to write. It must not fall back to asking for a path.
  auto detached = OpenRecord(nullptr);
  tagRADARPARAMETER defaults;
  VRX_Interface_RadarParameter_Init(&defaults);
  EXPECT_EQ(detached->Record().PERIPHERALDEVICE, defaults.PERIPHERALDEVICE) << "no record: the defaults";
  ASSERT_TRUE(detached->Save());
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(chooser.questions.empty());
}

TEST_F(RegSettingControllerTest, ACancelledApplicationSettingSavesNothing) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 4; });
  // Runs once without a path and once with one, since the two take different ways to their save
  // target. In the first round the folder has no Radar_Config.ini, so that window opens on the
  // defaults.
  for (const wchar_t* opened : {kNoPath, path.c_str()}) {
    auto window = OpenFile(opened);
    CCountingListener listener;
    window->SetListener(&listener, 1);
    window->Record().PERIPHERALDEVICE.COMPort = 8;
    // The application setting dialog runs inside Save, ahead of the question for a path. Its
    // cancel must end the save there, which is why the chooser is expected to have no question at
    // all.
    view.applicationSetting = IDCANCEL;
    EXPECT_FALSE(window->Save());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 8) << "the edit stays";
  }
  EXPECT_TRUE(chooser.questions.empty());
  tagRADARPARAMETER saved;
  EXPECT_EQ(LoadConfig(path, &saved)->PERIPHERALDEVICE.COMPort, 4);
  EXPECT_EQ(Files(), QStringList{"board.ini"});
  EXPECT_EQ(view.closes, 0);
}

TEST_F(RegSettingControllerTest, AFailedSaveSaysWhereAndWhyAndKeepsTheWindowAndItsEdits) {
  // Chosen in the save dialog, so that no file of the window's own is at stake.
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.ini"));
  // An ordinary file used as a folder. A path through it fails with "Not a directory", while a
  // folder that does not exist gives "No such file or directory".
  QFile plain(m_dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // Three targets that cannot be opened for writing, each for another reason: the name is a
  // folder, its folder is absent, or its folder is a file.
  const tagFILE_CASE cases[] = {
      {"taken.ini", "Is a directory"},
      {"gone/board.ini", "No such file or directory"},
      {"plain/board.ini", "Not a directory"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that index 0 is this save's file question and index 1 its message
    // box.
    chooser.questions.clear();
    auto window = OpenFile(kNoPath);
    CCountingListener listener;
    window->SetListener(&listener, 1);
    window->Record().PERIPHERALDEVICE.COMPort = 13;
    view.closes = 0;
    chooser.pathAnswers = {m_dir.filePath(c.path)};
    chooser.boxAnswers = {IDOK};
    EXPECT_FALSE(window->Save()) << c.path;
    ASSERT_EQ(chooser.questions.size(), 2u);
    EXPECT_EQ(chooser.questions[1].kind, CUiTestChooser::Question::MESSAGE_BOX);
    EXPECT_EQ(chooser.questions[1].text, "Save Failed\n" + m_dir.filePath(c.path) + "\n" + c.reason);
    EXPECT_EQ(chooser.questions[1].caption, "Error");
    // The mask 0xF0 selects the icon bits of a message box type. The button bits are left out of
    // the comparison.
    EXPECT_EQ(chooser.questions[1].type & 0xF0, MB_ICONERROR);
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 13);
  }
  // The list also shows that the absent folder "gone" was not created in order to make the save
  // work.
  EXPECT_EQ(Files(), (QStringList{"plain", "taken.ini"})) << "nothing made on the way";
  EXPECT_EQ(UiLoadString(IDS_REGSET_SAVE_FAILED, UI_LANG_CHINESE), "保存失败");
}

// The text set for a chip is what counts at the save. The window opens with generated text for
// chip 0, the test replaces it by a single section, and the file must then hold that section
// alone.
TEST_F(RegSettingControllerTest, ASaveWritesTheTextsTheUserAppliedNotTheGeneratedLists) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path);
  auto window = OpenFile(path.c_str());
  ASSERT_FALSE(window->RegisterText(0).empty());
  window->SetRegisterText(0, "[CHIPCONFIGREGISTER0]\r\n0A=1234\r\n\r\n");
  ASSERT_TRUE(window->Save());
  tagRADARPARAMETER saved;
  LoadConfig(path, &saved);
  EXPECT_EQ(Items(saved.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)),
            std::vector<uint64_t>{RadarRegister_MakeItem(0x0A, 0x1234)});
  EXPECT_TRUE(saved.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0)->IsEmpty())
      << "the chip's other lists went with its old text";
}

// Gives an empty array when the file cannot be opened. Two unreadable files would compare as
// equal, so the caller checks first that the saved bytes are not empty.
QByteArray FileBytes(const std::wstring& path) {
  QFile file(QString::fromStdWString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a save wrote before it used the lists as they stand: every chip's
// lists and the FPGA list parsed again from the window's texts.
QByteArray BytesOfTheTextRound(CRegSettingController& window, const std::wstring& path) {
  // Works on a copy, because the lists are emptied and filled again below and the window's own
  // must stay as they are.
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Copy(&record, &window.Record());
  tagRADAR_REGISTER_INFO& lists = record.RegisterInfo;
  // Cleared once, ahead of the chip loop, because a chip's text may hold an FPGA section as well.
  // Clearing it inside the loop or after it would drop those items.
  lists.GetFPGAList()->DeleteAll();
  // The count comes from the record and may be out of range. A negative one gives no round, and
  // one above the maximum stops at the last chip that has lists.
  for (int i = 0; i < std::clamp(record.CHIPCONFIGINFO.ChipCount, 0, RADAR_MAX_CHIP_COUNT); ++i) {
    // The lists are emptied even when the chip has no text, so such a chip ends up with empty
    // sections in the reference file.
    for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment) lists.GetList(segment, i)->DeleteAll();
    const std::string& text = window.RegisterText(i);
    if (!text.empty()) RadarParameter_Parse_RegisterInfo(text.c_str(), static_cast<int>(text.size()), &lists);
  }
  RadarParameter_Parse_RegisterInfo(window.FpgaText().c_str(), static_cast<int>(window.FpgaText().size()), &lists);
  // A successful write returns 1. This is EXPECT and not ASSERT because a fatal gtest assertion
  // returns without a value, which a function with a result does not allow.
  EXPECT_EQ(VRX_Interface_RadarParameter_SaveToFile(path.c_str(), &record), 1);
  return FileBytes(path);
}

TEST_F(RegSettingControllerTest, ASaveWritesTheBytesOfTheTextRound) {
  // Each case may change the file before the window opens and the window's record or texts
  // afterwards. A null function leaves that step out.
  const struct {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> file;
    std::function<void(CRegSettingController&)> edit;  // after the window opened
  } cases[] = {
      {"the defaults", nullptr, nullptr},
      {"four chips, 32-bit items, FPGA items",
       [](tagRADARPARAMETER& r) {
         r.CHIPCONFIGINFO.ChipCount = 4;
         r.CHIPCONFIGINFO.RegisterBitType = REGISTER_A32_D32;
       },
       [](CRegSettingController& w) {
         // The item goes into the list first and the texts are made afterwards, so list and text
         // agree in this case.
         w.Record().RegisterInfo.GetFPGAList()->AddU64(RadarRegister_MakeItem(0x10, 0xABCD0001));
         w.GenerateRegisterTexts();
       }},
      {"an applied text",
       nullptr,
       [](CRegSettingController& w) {
         // The chip's text carries an FPGA section too, which tests that such a section is taken
         // from there and not only from the window's FPGA text.
         w.SetRegisterText(0, "[CHIPCONFIGREGISTER0]\r\n0A=1234\r\n\r\n[FPGACONFIGREGISTER]\r\n10=2\r\n\r\n");
       }},
      {"lists changed after their texts",
       nullptr,
       [](CRegSettingController& w) {
         // Changes the list but not the text. The reference is built from the texts, so the item
         // at 7E must not appear in the saved file.
         w.Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->AddU64(RadarRegister_MakeItem(0x7E, 1));
       }},
      {"more chips than the texts cover",
       nullptr,
       [](CRegSettingController& w) {
         // The texts are made while the record still has one chip, and the count rises to 2 only
         // afterwards. Chip 1 then has a list entry that no text covers, and the save must write
         // what the texts say.
         w.Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->AddU64(RadarRegister_MakeItem(0x7E, 2));
         w.GenerateRegisterTexts();
         w.Record().CHIPCONFIGINFO.ChipCount = 2;
       }},
  };
  for (const auto& c : cases) {
    const std::wstring path = PathOf("round.ini");
    WriteConfig(path, c.file);
    auto window = OpenFile(path.c_str());
    if (c.edit) c.edit(*window);
    ASSERT_TRUE(window->Save()) << c.name;
    // Read before the reference is built. The reference goes into a second file, so neither write
    // can disturb the other.
    const QByteArray saved = FileBytes(path);
    EXPECT_FALSE(saved.isEmpty()) << c.name;
    // The window is still usable after the save, and its texts and record are the source of the
    // reference bytes.
    EXPECT_TRUE(saved == BytesOfTheTextRound(*window, PathOf("text-round.ini"))) << c.name;
  }
}

// ---- The save's range-gate clamp ---------------------------------------

TEST_F(RegSettingControllerTest, TheSaveClampsTheRangeGatesToTheWavesColumns) {
  // With 64 columns the count is held to 1..64, the maximum to 0..63, and the minimum below the
  // maximum but not below 0. In the first row 100 becomes 64, 70 becomes 63, and the minimum 63
  // becomes 62. In the third row a maximum of 20 stands beside a count of 10, so the columns bound
  // it and not the count.
  const struct {
    int count, max, min;
    int wantCount, wantMax, wantMin;
  } cases[] = {
      {100, 70, 63, 64, 63, 62},
      {0, 0, 0, 1, 0, 0},  // the minimum never goes below the first gate
      {10, 20, 5, 10, 20, 5},
      {-3, -2, -9, 1, 0, 0},
  };
  for (const auto& c : cases) {
    tagRADARPARAMETER caller;
    VRX_Interface_RadarParameter_Init(&caller);
    auto window = OpenRecord(&caller);
    window->Record().MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols = 64;
    tagRADAR_OBJECT_DETECT_INFO& gates = window->Record().OBJECTDETECT;
    gates.RangeGateCount = c.count;
    gates.RangeGateMax = c.max;
    gates.RangeGateMin = c.min;
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(caller.OBJECTDETECT.RangeGateCount, c.wantCount) << c.count;
    EXPECT_EQ(caller.OBJECTDETECT.RangeGateMax, c.wantMax) << c.max;
    EXPECT_EQ(caller.OBJECTDETECT.RangeGateMin, c.wantMin) << c.min;
  }
}

// ---- Chip count --------------------------------------------------------

TEST_F(RegSettingControllerTest, MoreQuartzBChipsTakeChipZerosSettingsThenChipZeroGivesUpItsSecondTx) {
  // The changed settings are put on chip 0, while one DMA threshold and one SPI mode are put on
  // chips 2 and 3. Copying chip 0 to the new chips must spread the first group and leave the
  // second alone.
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  tagRADAR_CHIP_CONFIG_INFO& chips = caller.CHIPCONFIGINFO;
  chips.ChipType = RADAR_CHIP_QUARTZ_B;
  // Two bits set, so two TX channels on chip 0.
  chips.TxChannelBit[0] = 0x3;
  chips.RxChannelBit[0] = 0xF;
  chips.SPIClockMHz[0] = 25.0;
  chips.TxPOutdBm[0][3] = 7.5;
  chips.DMAThreshold[2] = 512;
  chips.SPISlaveMode[3] = 1;
  caller.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 32;
  auto window = OpenRecord(&caller);
  ASSERT_EQ(window->Record().MULTI_WAVE_INFO.WaveCount, 1);
  // Taken after opening, to show that the whole change of chip count shows the texts once and not
  // once per step.
  size_t shown = view.shownTexts.size();

  // The argument is a row of the chip count list, counted from 0, so row 3 means four chips.
  window->OnChipCountSelected(3);
  // A reference into the live record, so the last check of this test reads the state after the
  // second call as well.
  const tagRADAR_CHIP_CONFIG_INFO& c = window->Record().CHIPCONFIGINFO;
  EXPECT_EQ(c.ChipCount, 4);
  // The order matters: the other chips copy 0x3 first, and only then does chip 0 drop its second
  // channel. The other way round, all four would end up with 0x1.
  EXPECT_EQ(c.TxChannelBit[0], 0x1);
  for (int chip = 1; chip < 4; ++chip) {
    EXPECT_EQ(c.TxChannelBit[chip], 0x3) << chip;
    EXPECT_EQ(c.RxChannelBit[chip], 0xF) << chip;
    EXPECT_EQ(c.SPIClockMHz[chip], 25.0) << chip;
    EXPECT_EQ(c.TxPOutdBm[chip][3], 7.5) << chip;
  }
  EXPECT_EQ(c.DMAThreshold[2], 512) << "stays the chip's own";
  EXPECT_EQ(c.SPISlaveMode[3], 1) << "stays the chip's own";
  const tagRADAR_WAVE_INFO& wave = window->Record().MULTI_WAVE_INFO.WaveInfo[0];
  // There are 7 TX channels and one wave, so the chirps must be a multiple of 7. 32 rounds up to 5
  // * 7 = 35.
  EXPECT_EQ(wave.ChirpsPerFrame, 35) << "a multiple of 1 + 2 + 2 + 2 TX channels";
  EXPECT_EQ(wave._1DFFTOutputRows, 35);
  // The chirps per frame divided by that multiple: 35 / 7 = 5.
  EXPECT_EQ(wave._2DFFTCalcSize, 5);
  EXPECT_EQ(wave._2DFFTOutputRows, 5);

  EXPECT_EQ(view.chipNumbers, (std::vector<QString>{"All", "0", "1", "2", "3"}));
  EXPECT_EQ(view.chipNumbersEnabled, 1);
  // Index -1 stands for "All", the first row of the list. The selection falls back to it when the
  // number of chips changes.
  EXPECT_EQ(window->ChipIndex(), -1);
  EXPECT_EQ(signal.refreshes.back(), (CRecordingPane::Refresh{-1, 0, 1}));
  EXPECT_EQ(data.refreshes.back(), (CRecordingPane::Refresh{-1, 0, 1}));
  ASSERT_EQ(view.shownTexts.size(), shown + 1);
  EXPECT_NE(view.shownTexts.back().find("[CHIPCONFIGREGISTER0]"), std::string::npos);
  EXPECT_FALSE(window->RegisterText(3).empty()) << "the lists of the new chips were generated";

  window->OnChipCountSelected(-1);
  EXPECT_EQ(c.ChipCount, 4) << "no selection changes nothing";
}

// Three waves with different chirp counts, so that one call shows both a wave that must be rounded
// and waves that already fit.
TEST_F(RegSettingControllerTest, ChirpsPerFrameRoundUpToTxChannelsTimesWaves) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  caller.CHIPCONFIGINFO.ChipCount = 2;
  caller.CHIPCONFIGINFO.TxChannelBit[0] = 0x3;
  caller.CHIPCONFIGINFO.TxChannelBit[1] = 0x3;
  caller.MULTI_WAVE_INFO.WaveCount = 3;
  tagRADAR_WAVE_INFO* waves = caller.MULTI_WAVE_INFO.WaveInfo;
  waves[0].ChirpsPerFrame = 64;
  waves[1].ChirpsPerFrame = 60;
  waves[2].ChirpsPerFrame = 66;
  // The seeded values fit none of the chirp counts, so a field that was recomputed can be told
  // from one that was kept.
  for (int w = 0; w < 3; ++w) {
    waves[w]._1DFFTOutputStartRow = 4;
    waves[w]._1DFFTOutputRows = 20;
    waves[w]._2DFFTCalcSize = 16;
    waves[w]._2DFFTOutputStartRow = 2;
    waves[w]._2DFFTOutputRows = 8;
  }
  auto window = OpenRecord(&caller);
  // Row 0 selects a single chip. Chip 0 keeps both TX channels here, which is why the multiple
  // below is built from 2.
  window->OnChipCountSelected(0);
  const tagRADAR_WAVE_INFO* got = window->Record().MULTI_WAVE_INFO.WaveInfo;
  // 64 is no multiple of 6 and goes up to 66. 60 and 66 are multiples already, so the other two
  // waves are left alone.
  EXPECT_EQ(got[0].ChirpsPerFrame, 66) << "L = lcm(2, 3) = 6";
  EXPECT_EQ(got[0]._1DFFTOutputStartRow, 0);
  EXPECT_EQ(got[0]._1DFFTOutputRows, 66);
  // 66 / 6 = 11, the same division as for the four-chip case above.
  EXPECT_EQ(got[0]._2DFFTCalcSize, 11);
  EXPECT_EQ(got[0]._2DFFTOutputStartRow, 0);
  EXPECT_EQ(got[0]._2DFFTOutputRows, 11);
  for (int w : {1, 2}) {
    EXPECT_EQ(got[w].ChirpsPerFrame, waves[w].ChirpsPerFrame) << w;
    EXPECT_EQ(got[w]._1DFFTOutputStartRow, 4) << "a wave on a multiple keeps every field";
    EXPECT_EQ(got[w]._1DFFTOutputRows, 20);
    EXPECT_EQ(got[w]._2DFFTCalcSize, 16);
    EXPECT_EQ(got[w]._2DFFTOutputStartRow, 2);
    EXPECT_EQ(got[w]._2DFFTOutputRows, 8);
  }
  EXPECT_EQ(view.chipNumbers, (std::vector<QString>{"All", "0"}));
  // With one chip there is nothing to choose between, so the list of chip numbers is disabled.
  EXPECT_EQ(view.chipNumbersEnabled, 0);
}

// ---- Loading -----------------------------------------------------------

// A file at LowPowerLevel level whose only register is chip 0's 0A=1234.
void WriteLevelFile(const std::wstring& path, int level) {
  WriteConfig(
      path,
      [level](tagRADARPARAMETER& r) {
        r.CHIPCONFIGINFO.LowPowerLevel = level;
        // The length -1 has the parser read up to the terminating zero, as the text is a literal.
        RadarParameter_Parse_RegisterInfo("[CHIPCONFIGREGISTER0]\r\n0A=1234\r\n\r\n", -1, &r.RegisterInfo);
      },
      false);
}

// Level 0 in a file is a special case of loading: it is raised to 1, and the register sections of
// the file are replaced by generated ones.
TEST_F(RegSettingControllerTest, AFileAtLowPowerLevelZeroGetsLevelOneAndFreshRegisters) {
  std::wstring path = PathOf("level0.ini");
  WriteLevelFile(path, 0);
  auto window = OpenRecord(nullptr);
  int clears = view.clears;
  ASSERT_TRUE(window->LoadFile(path));
  EXPECT_EQ(window->Record().CHIPCONFIGINFO.LowPowerLevel, 1);
  // The expected lists are generated from a copy of the record as loaded, so they follow its level
  // 1 and its other settings without touching the window.
  tagRADARPARAMETER expected;
  VRX_Interface_RadarParameter_Copy(&expected, &window->Record());
  VRX_Interface_RadarParameter_UpdateRegister(&expected, nullptr, nullptr);
  EXPECT_TRUE(SameLists(window->Record().RegisterInfo, expected.RegisterInfo));
  // The file's one register must be gone from the text as well as from the lists.
  EXPECT_EQ(window->RegisterText(0).find("0A=1234"), std::string::npos);
  EXPECT_EQ(view.clears, clears + 1) << "a load shows its registers as new";
  EXPECT_EQ(window->LoadPath(), path);
}

// The counterpart to the test above: at level 2 neither the level nor the registers are touched,
// and the lists, the text kept for the chip and the text shown all carry the file's item.
TEST_F(RegSettingControllerTest, AFileAtAnotherLevelKeepsItsOwnRegisterSections) {
  std::wstring path = PathOf("level2.ini");
  WriteLevelFile(path, 2);
  auto window = OpenRecord(nullptr);
  ASSERT_TRUE(window->LoadFile(path));
  EXPECT_EQ(window->Record().CHIPCONFIGINFO.LowPowerLevel, 2);
  EXPECT_EQ(Items(window->Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)),
            std::vector<uint64_t>{RadarRegister_MakeItem(0x0A, 0x1234)});
  EXPECT_NE(window->RegisterText(0).find("[CHIPCONFIGREGISTER0]\r\n0A=1234\r\n"), std::string::npos);
  EXPECT_NE(view.shownTexts.back().find("0A=1234"), std::string::npos);
}

// A refused load must leave no trace in the window: not in the record, the load path or the shown
// text. The edit 21 and the chip count serve as markers.
TEST_F(RegSettingControllerTest, AFileThatDoesNotLoadKeepsTheEdits) {
  QFile broken(m_dir.filePath("broken.ini"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("[CHIPCONFIGINFO]\r\nChipCount = 2\r\n");  // no [VERSION]
  broken.close();
  std::wstring good = PathOf("good.ini");
  WriteConfig(good);
  auto window = OpenFile(good.c_str());
  window->Record().PERIPHERALDEVICE.COMPort = 21;
  size_t shown = view.shownTexts.size();
  // The temporary file object is destroyed at the end of the statement, which closes the file and
  // leaves it on disk with no content.
  ASSERT_TRUE(QFile(m_dir.filePath("empty.ini")).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.ini"));
  CDbgLogCapture log;
  const tagFILE_CASE cases[] = {
      {"broken.ini", "It has no [VERSION] block, so it is no parameter file."},
      {"missing.ini", "No such file or directory"},
      {"empty.ini", "The file is empty."},
      {"folder.ini", "Is a directory"},
  };
  for (const auto& c : cases) {
    chooser.questions.clear();
    const QString path = m_dir.filePath(c.path);
    EXPECT_FALSE(window->LoadFile(path.toStdWString())) << c.path;
    EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 21);
    // broken.ini names two chips. A loader that filled the live record before it found the missing
    // block would leave 2 here.
    EXPECT_EQ(window->Record().CHIPCONFIGINFO.ChipCount, 1);
    std::string line = "CRadarRegisterSettingDlg: " + path.toStdString() + " not loaded, the settings stay\r\n";
    // The path is part of the line, so one log capture serves all cases and each line is still
    // counted on its own.
    EXPECT_EQ(log.Count(line), 1) << "each refusal is logged";
    ASSERT_EQ(chooser.questions.size(), 1u) << c.path;
    EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::MESSAGE_BOX);
    EXPECT_EQ(chooser.questions[0].text,
              "The configuration file did not load:\n" + path + "\n" + c.reason + "\nThe window keeps its settings.");
    EXPECT_EQ(chooser.questions[0].caption, "Error");
  }
  EXPECT_EQ(window->LoadPath(), good);
  EXPECT_EQ(view.shownTexts.size(), shown) << "nothing shown again";

  // "Load App ini" and a drop go the same way.
  chooser.questions.clear();
  // One answer is enough, because only the load command asks for a path. The drop brings its own.
  chooser.pathAnswers = {m_dir.filePath("broken.ini")};
  window->LoadWithChooser();
  window->OnDrop({m_dir.filePath("empty.ini")});
  // Three questions: the open dialog and the message box for broken.ini, then the box for
  // empty.ini from the drop.
  ASSERT_EQ(chooser.questions.size(), 3u);
  EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::OPEN_FILE);
  EXPECT_EQ(chooser.questions[0].text.toStdWString(), good);
  EXPECT_TRUE(chooser.questions[1].text.contains(m_dir.filePath("broken.ini")));
  EXPECT_TRUE(chooser.questions[2].text.contains(m_dir.filePath("empty.ini")));
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 21);
}

TEST_F(RegSettingControllerTest, AnOwnFileThatDoesNotLoadIsReportedShownAndNeverOverwrittenUnasked) {
  // Chip type and chip count are set so that a record filled in part from these bytes would differ
  // from the defaults checked below.
  const QByteArray quartzB = "[CHIPCONFIGINFO]\nChipType = Sensor_QuartzB\nChipCount = 2\n";  // no [VERSION]
  const struct {
    const char* name;
    bool folder;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"noversion.ini", false, quartzB, "It has no [VERSION] block, so it is no parameter file."},
      {"empty.ini", false, QByteArray(), "The file is empty."},
      {"folder.ini", true, QByteArray(), "Is a directory"},
  };
  tagRADARPARAMETER defaults;
  VRX_Interface_RadarParameter_Init(&defaults);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooser.questions.clear();
    const QString path = m_dir.filePath(c.name);
    if (c.folder) {
      ASSERT_TRUE(QDir(m_dir.path()).mkdir(c.name));
    } else {
      // The file object ends with this block, which writes out and closes the file before the
      // window tries to read it.
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.bytes);
    }
    const std::wstring wide = path.toStdWString();
    auto window = OpenFile(wide.c_str());
    EXPECT_EQ(window->Record().CHIPCONFIGINFO, defaults.CHIPCONFIGINFO) << "opened on the defaults";
    // The window remembers which file it could not read. That is what makes a later save ask,
    // although the window was opened with a path.
    EXPECT_EQ(window->UnloadedPath(), wide);
    EXPECT_EQ(window->NotLoadedNote(), QStringLiteral("[%1 did not load]").arg(c.name));

    // The failure is held back until this call, so that the window can be on screen first. The
    // second call must stay silent, because the report is given once.
    window->ReportOpenFailure();
    window->ReportOpenFailure();
    ASSERT_EQ(chooser.questions.size(), 1u) << "one message box";
    EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::MESSAGE_BOX);
    EXPECT_EQ(chooser.questions[0].text, "The configuration file did not load:\n" + path + "\n" + c.reason +
                                             "\nThe window shows the defaults; a save asks where to write them.");
    EXPECT_EQ(chooser.questions[0].caption, "Error");
    EXPECT_EQ(chooser.questions[0].type & 0xF0, MB_ICONERROR);

    // The save asks, starting at the file; cancelled, the file stays as it was.
    chooser.questions.clear();
    // An empty answer cancels the save question, so the file on disk must still hold the bytes
    // written above.
    chooser.pathAnswers = {""};
    EXPECT_FALSE(window->Save());
    ASSERT_EQ(chooser.questions.size(), 1u);
    EXPECT_EQ(chooser.questions[0].kind, CUiTestChooser::Question::SAVE_FILE);
    EXPECT_EQ(chooser.questions[0].text, path);
    if (!c.folder) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), c.bytes) << "never written unasked";
    }
    EXPECT_EQ(view.closes, 0);
  }
}

// The user's choice of the same file lifts the protection: the file is written, the remembered
// failure is dropped, and from then on the path behaves like any other the caller gave.
TEST_F(RegSettingControllerTest, AfterTheUsersChoiceTheFileThatDidNotLoadIsWrittenAndSavesGoThereUnasked) {
  const QString path = m_dir.filePath("noversion.ini");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[CHIPCONFIGINFO]\r\nChipCount = 2\r\n");
  file.close();
  const std::wstring wide = path.toStdWString();
  auto window = OpenFile(wide.c_str());
  window->Record().PERIPHERALDEVICE.COMPort = 23;
  chooser.pathAnswers = {path};  // the chooser confirmed the overwrite
  ASSERT_TRUE(window->Save());
  tagRADARPARAMETER saved;
  // The file now loads, so the save wrote a complete parameter file and did not add to the broken
  // text.
  EXPECT_EQ(LoadConfig(wide, &saved)->PERIPHERALDEVICE.COMPort, 23);
  EXPECT_TRUE(window->UnloadedPath().empty());
  EXPECT_TRUE(view.notLoadedNote.isEmpty()) << "the title shows the file again";

  window->Record().PERIPHERALDEVICE.COMPort = 24;
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(LoadConfig(wide, &saved)->PERIPHERALDEVICE.COMPort, 24);
  // One question for two saves: the first had to ask because the file had not loaded, the second
  // no longer had to.
  EXPECT_EQ(chooser.questions.size(), 1u) << "the caller's file again, unasked";
}

TEST_F(RegSettingControllerTest, AMissingFileStillOpensTheWindowOnTheDefaults) {
  const std::wstring named = PathOf("new.ini");
  // Neither file exists, as the folder of this test is empty. A path that leads nowhere counts as
  // a new file and not as a failed load.
  for (const wchar_t* path : {kNoPath, named.c_str()}) {
    auto window = OpenFile(path);
    tagRADARPARAMETER defaults;
    VRX_Interface_RadarParameter_Init(&defaults);
    EXPECT_EQ(window->Record().CHIPCONFIGINFO, defaults.CHIPCONFIGINFO);
    EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0], defaults.MULTI_WAVE_INFO.WaveInfo[0]);
    // A new file: nothing to report and nothing of the user's to protect.
    window->ReportOpenFailure();
    // An empty path here means that a save would not ask. For a file that exists but does not load
    // it holds the path.
    EXPECT_TRUE(window->UnloadedPath().empty());
    EXPECT_TRUE(window->NotLoadedNote().isEmpty());
  }
  EXPECT_TRUE(chooser.questions.empty());
}

TEST_F(RegSettingControllerTest, ADropIsTakenForAnIniFileAndLoadsTheFirstFile) {
  auto window = OpenRecord(nullptr);
  // The test is on the extension, whatever its case. One matching name in the list is enough, and
  // a file called just "ini" has no extension and is refused.
  EXPECT_TRUE(window->AcceptsDrop({"/x/A.INI"}));
  EXPECT_TRUE(window->AcceptsDrop({"/x/notes.txt", "/x/b.Ini"}));
  EXPECT_FALSE(window->AcceptsDrop({"/x/notes.txt"}));
  EXPECT_FALSE(window->AcceptsDrop({"/x/ini"}));
  EXPECT_FALSE(window->AcceptsDrop({}));

  std::wstring dropped = PathOf("A.INI");
  WriteConfig(dropped, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 17; });
  WriteConfig(PathOf("b.ini"), [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 18; });
  // Both files would load. The value 17 shows that the first one in the list was taken and the
  // second left alone.
  window->OnDrop({m_dir.filePath("A.INI"), m_dir.filePath("b.ini")});
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 17);
  EXPECT_EQ(window->LoadPath(), dropped);
  // An empty list must be tolerated here, as nothing forces a caller to ask AcceptsDrop first.
  window->OnDrop({});
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 17);
}

// Covers the three sources a window can have. In each the edit is set to 30 and must be lost,
// since a reload starts again from the source and does not merge.
TEST_F(RegSettingControllerTest, ReloadRebuildsTheCopyFromItsSource) {
  std::wstring path = PathOf("board.ini");
  WriteConfig(path, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 4; });
  auto window = OpenFile(path.c_str());
  window->Record().PERIPHERALDEVICE.COMPort = 30;
  window->Reload();
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 4);

  // The folder holds only board.ini, so this window opened on the defaults and has no file to read
  // again.
  auto unsaved = OpenFile(kNoPath);  // no save path yet: the defaults
  unsaved->Record().PERIPHERALDEVICE.COMPort = 30;
  unsaved->Reload();
  tagRADARPARAMETER defaults;
  VRX_Interface_RadarParameter_Init(&defaults);
  EXPECT_EQ(unsaved->Record().PERIPHERALDEVICE.COMPort, defaults.PERIPHERALDEVICE.COMPort);

  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.PERIPHERALDEVICE.COMPort = 6;
  auto recordWindow = OpenRecord(&caller);
  recordWindow->Record().PERIPHERALDEVICE.COMPort = 30;
  // Taken after the third window has been shown, because all three windows here share the view.
  int clears = view.clears;
  recordWindow->Reload();
  EXPECT_EQ(recordWindow->Record().PERIPHERALDEVICE.COMPort, 6);
  EXPECT_EQ(view.clears, clears + 1);
  EXPECT_EQ(recordWindow->ChipIndex(), -1);
}

// ---- Messages ------------------------------------------------------------

TEST_F(RegSettingControllerTest, AParameterChangeRegeneratesOnlyWhenAsked) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  // Gives the caller's record its generated lists, which later serve as the expected result of a
  // regeneration.
  VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
  auto window = OpenRecord(&caller);
  tagRADAR_REGISTER_INFO& lists = window->Record().RegisterInfo;
  // Emptying one list by hand makes it visible whether a note generated the registers again.
  lists.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->DeleteAll();
  int stores = firmware.stores;
  int statistics = view.statistics;

  // Without the flag the texts are still made afresh from the lists, so the section now appears
  // with its header and no items.
  window->OnNote(RegSetNote::ParamChanged{false});
  EXPECT_TRUE(lists.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->IsEmpty());
  EXPECT_NE(view.shownTexts.back().find("[CHIPCONFIGREGISTER0]\r\n\r\n"), std::string::npos)
      << "the texts follow the lists: " << view.shownTexts.back();
  window->OnNote(RegSetNote::ParamChanged{true});
  EXPECT_TRUE(SameLists(lists, caller.RegisterInfo));
  // Both notes store the firmware pane's fields and update the statistics, whether or not
  // registers are generated.
  EXPECT_EQ(firmware.stores, stores + 2);
  EXPECT_EQ(view.statistics, statistics + 2);
}

TEST_F(RegSettingControllerTest, PaneMessagesRefreshThePanesTheTableNames) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.MULTI_WAVE_INFO.WaveCount = 2;
  auto window = OpenRecord(&caller);
  using R = CRecordingPane::Refresh;
  // The rows share one window and depend on their order: the first selects wave 1, and that is why
  // each later row expects wave index 1 in its refreshes.
  const struct {
    tagREGSET_NOTE note;
    std::vector<R> signal, data, firmware;
    // A showing adds exactly one entry to the shown texts, and the other notes must add none.
    bool shows;  // regenerated and shown
  } cases[] = {
      {RegSetNote::WaveSelected{1}, {}, {{-1, 1, 1}}, {}, true},
      {RegSetNote::WaveTypeChanged{}, {}, {{-1, 1, 1}}, {}, true},
      {RegSetNote::FreqChanged{}, {}, {{-1, 1, 1}}, {}, true},
      {RegSetNote::SourceChanged{}, {}, {{-1, 1, 1}}, {}, false},
      {RegSetNote::InterfaceChanged{}, {{-1, 1, 1}}, {}, {}, false},
      {RegSetNote::DspInterfaceChanged{}, {{-1, 1, 1}}, {}, {}, false},
      {RegSetNote::FreqFix{}, {{-1, 1, 1}}, {}, {}, true},
      {RegSetNote::ChipsChanged{}, {{-1, 1, 1}}, {{-1, 1, 1}}, {{-1, 1, 1}}, false},
      {RegSetNote::TxChanged{}, {}, {{-1, 1, 1}}, {}, false},
      {RegSetNote::ClockChanged{}, {}, {{-1, 1, 1}}, {}, false},
      {RegSetNote::RefreshPanes{}, {{-1, 1, 1}}, {{-1, 1, 1}}, {}, false},
  };
  for (const auto& c : cases) {
    signal.refreshes.clear();
    data.refreshes.clear();
    firmware.refreshes.clear();
    size_t shown = view.shownTexts.size();
    window->OnNote(c.note);
    EXPECT_EQ(signal.refreshes, c.signal) << c.note.index();
    EXPECT_EQ(data.refreshes, c.data) << c.note.index();
    EXPECT_EQ(firmware.refreshes, c.firmware) << c.note.index();
    EXPECT_EQ(view.shownTexts.size(), shown + (c.shows ? 1 : 0)) << c.note.index();
  }
  EXPECT_EQ(window->WaveIndex(), 1);
  // The index is held to the number of wave records and not to the wave count of 2. An unchecked
  // 99 would reach past the end of the array.
  window->OnNote(RegSetNote::WaveSelected{99});
  EXPECT_EQ(window->WaveIndex(), RADAR_MAX_WAVE_COUNT - 1) << "only the four wave records exist";
}

TEST_F(RegSettingControllerTest, FixingTheFrequenciesWritesTheRealisedOnesIntoTheCurrentWave) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.MULTI_WAVE_INFO.WaveCount = 2;
  // A frequency that is not met exactly, so the realised value differs from the one entered.
  caller.MULTI_WAVE_INFO.WaveInfo[1].IdleFreq = 24.0001e9;
  auto window = OpenRecord(&caller);
  window->OnNote(RegSetNote::WaveSelected{1});
  tagRADARPARAMETER expected;
  VRX_Interface_RadarParameter_Copy(&expected, &window->Record());
  // Filled by the update call with the frequencies that the registers really give. They are worked
  // out on a copy beforehand, because the note changes the record.
  double idle = 0, top = 0;
  VRX_Interface_RadarParameter_UpdateRegister(&expected, &idle, &top);
  window->OnNote(RegSetNote::FreqFix{});
  EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[1].IdleFreq, idle);
  EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[1].TopFreq, top);
  // Wave 0 was not selected and must keep its entered frequency.
  EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0].IdleFreq, caller.MULTI_WAVE_INFO.WaveInfo[0].IdleFreq);
}

TEST_F(RegSettingControllerTest, TheChipSelectorShowsThatChipsTextWithoutRegenerating) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  caller.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  caller.CHIPCONFIGINFO.ChipCount = 2;
  caller.CHIPCONFIGINFO.ChipAddr[1] = 0x41;
  caller.CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  VRX_Interface_RadarParameter_UpdateRegister(&caller, nullptr, nullptr);
  auto window = OpenRecord(&caller);
  EXPECT_EQ(view.shownTexts.back().find("[MODCALIBRATIONREGISTER0]"), 0u) << "\"All\" shows chip 0";
  // Put straight into the list after the window opened. It appears below as 01=0002, which shows
  // that the text is made from the lists while the registers are not computed again.
  window->Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 1)->AddU64(RadarRegister_MakeItem(1, 2));
  // Row 0 is "All", so row 2 is chip 1.
  window->OnChipNumberSelected(2);
  EXPECT_EQ(window->ChipIndex(), 1);
  // A find result of 0 means that the shown text begins with this section, so no other chip's text
  // comes before it.
  EXPECT_EQ(view.shownTexts.back().find("[MODCALIBRATIONREGISTER1]"), 0u);
  EXPECT_NE(view.shownTexts.back().find("[FPGACONFIGREGISTER]"), std::string::npos);
  EXPECT_NE(view.shownTexts.back().find("01=0002"), std::string::npos) << "not regenerated";
  EXPECT_EQ(signal.refreshes.back(), (CRecordingPane::Refresh{1, 0, 1}));
  window->OnChipNumberSelected(0);
  EXPECT_EQ(window->ChipIndex(), -1);
  EXPECT_EQ(view.shownTexts.back().find("[MODCALIBRATIONREGISTER0]"), 0u);
}

// ---- Register texts ------------------------------------------------------

TEST_F(RegSettingControllerTest, TheItemFormatFollowsTheRegisterBitTypeAlsoForTheFpgaText) {
  // The same item in four formats. The number 7 is none of the three named bit types, and it falls
  // back to two address digits and four value digits.
  const struct {
    int bitType;
    const char* item;
  } cases[] = {{REGISTER_A8_D16, "0A=1234\r\n"}, {REGISTER_A16_D16, "000A=1234\r\n"},
               {REGISTER_A32_D32, "0000000A=00001234\r\n"}, {7, "0A=1234\r\n"}};
  for (const auto& c : cases) {
    tagRADARPARAMETER caller;
    VRX_Interface_RadarParameter_Init(&caller);
    caller.CHIPCONFIGINFO.RegisterBitType = c.bitType;
    // Set to the widest format for all rows, so that an FPGA text following this field instead of
    // the chip's bit type would fail in the other rows.
    caller.CHIPCONFIGINFO.FpgaRegisterBitType = REGISTER_A32_D32;
    RadarParameter_Parse_RegisterInfo("[AONRAMREGISTER0]\r\n0A=1234\r\n\r\n[FPGACONFIGREGISTER]\r\n0A=1234\r\n\r\n", -1,
                                      &caller.RegisterInfo);
    auto window = OpenRecord(&caller);
    EXPECT_NE(window->RegisterText(0).find(std::string("[AONRAMREGISTER0]\r\n") + c.item), std::string::npos)
        << c.bitType;
    EXPECT_EQ(window->FpgaText(), std::string("[FPGACONFIGREGISTER]\r\n") + c.item + "\r\n") << c.bitType;
  }
}

TEST_F(RegSettingControllerTest, EditRegisterTakesTheDialogsListsAndDecodesTheChip) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  auto window = OpenRecord(&caller);
  ASSERT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 32);

  // The dialog ends with the lists of a 40-chirp frame.
  tagRADARPARAMETER edited;
  // Stands for what the user did in the dialog: register lists that belong to other settings than
  // the window has.
  VRX_Interface_RadarParameter_Init(&edited);
  edited.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 40;
  VRX_Interface_RadarParameter_UpdateRegister(&edited, nullptr, nullptr);
  // A register that no setting produces. If the window generated its registers after the dialog,
  // this item would be lost.
  edited.RegisterInfo.GetFPGAList()->AddU64(RadarRegister_MakeItem(0x77, 0x1));
  // Runs while the dialog is open, on the lists the dialog was given. It fills them for the
  // cancelled run too, so that run shows that the dialog does not work on the window's own lists.
  view.inRegisterEdit = [&](tagRADAR_REGISTER_INFO* lists) {
    RadarParameter_CopyRegisterInfo(lists, &edited.RegisterInfo);
  };
  view.registerEdit = IDCANCEL;
  window->OnEditRegister();
  EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 32) << "cancelled";
  EXPECT_TRUE(window->Record().RegisterInfo.GetFPGAList()->IsEmpty());

  view.registerEdit = IDOK;
  size_t shown = view.shownTexts.size();
  window->OnEditRegister();
  EXPECT_TRUE(SameLists(window->Record().RegisterInfo, edited.RegisterInfo)) << "taken as they are, not regenerated";
  // The lists are the source here and the record follows: the chirps per frame are read back out
  // of chip 0's registers and go from 32 to 40.
  EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 40) << "chip 0 decoded";
  ASSERT_EQ(view.shownTexts.size(), shown + 1);
  EXPECT_NE(view.shownTexts.back().find("[FPGACONFIGREGISTER]\r\n77=0001\r\n"), std::string::npos);
  EXPECT_EQ(signal.refreshes.back(), (CRecordingPane::Refresh{-1, 0, 1}));
  EXPECT_EQ(data.refreshes.back(), (CRecordingPane::Refresh{-1, 0, 1}));
  EXPECT_FALSE(firmware.refreshes.empty());
}

// ---- A record without registers, and registers applied in part ----------

// The operator program's simulator configuration: its register sections
// are empty.
std::wstring CopyShippedConfig(const std::wstring& path) {
  // QFile::copy does not overwrite an existing file, so an older copy has to go first.
  QFile::remove(QString::fromStdWString(path));
  EXPECT_TRUE(QFile::copy(QStringLiteral(VRX_SHIPPED_CONFIG), QString::fromStdWString(path)));
  return path;
}

// Looks through the whole array of lists, and a single item in one of them makes the answer false.
bool NoRegisters(const tagRADARPARAMETER& record) {
  for (const CPtrListCtrl& list : record.RegisterInfo.lists)
    if (!list.IsEmpty()) return false;
  return true;
}

// The record's chip text and FPGA text as the generators make them.
std::string GeneratedText(const tagRADARPARAMETER& record, int chip) {
  // The record is const and the update writes its registers into the record it is given, so a copy
  // takes them.
  tagRADARPARAMETER copy;
  VRX_Interface_RadarParameter_Copy(&copy, &record);
  VRX_Interface_RadarParameter_UpdateRegister(&copy, nullptr, nullptr);
  CBaseStringA text, fpga;
  // The format is fixed to two address and four value digits, so the result matches the window
  // only for records with that register bit type.
  RadarParameter_GenerateChipRegisterInfo(chip, &copy.RegisterInfo, "%02X=%04X\r\n", &text);
  RadarParameter_GenerateFPGARegisterInfo(&copy.RegisterInfo, "%02X=%04X\r\n", &fpga);
  return std::string(text.Str()) + fpga.Str();
}

// Follows one window through opening, a cancelled Register Edit, a save and a change. The
// generated registers are for display until a change asks for them, so the lists must be empty at
// each step before that.
TEST_F(RegSettingControllerTest, AFileWithoutRegistersShowsTheGeneratedOnesUnmarkedAndSavesAsBefore) {
  const std::wstring path = CopyShippedConfig(PathOf("Radar_Config.ini"));
  auto window = OpenFile(path.c_str());
  ASSERT_TRUE(NoRegisters(window->Record()));
  ASSERT_EQ(view.shownTexts.size(), 1u);
  const std::string shown = view.shownTexts.back();
  EXPECT_EQ(shown, GeneratedText(window->Record(), 0));
  const size_t config = shown.find("[CHIPCONFIGREGISTER0]\r\n");
  ASSERT_NE(config, std::string::npos) << shown;
  // The header with its line end is 23 characters long, so this is the first character after it.
  // An empty section would go on with the blank line's carriage return.
  EXPECT_NE(shown[config + 23], '\r') << "the section holds registers";
  EXPECT_TRUE(NoRegisters(window->Record())) << "shown, not taken into the lists";

  // Register Edit starts from the registers shown; cancelled, it leaves the
  // lists empty.
  window->OnEditRegister();
  tagRADARPARAMETER generated;
  VRX_Interface_RadarParameter_Copy(&generated, &window->Record());
  VRX_Interface_RadarParameter_UpdateRegister(&generated, nullptr, nullptr);
  // The dialog was handed a full set of lists although the window's own are empty. They are
  // compared one by one with freshly generated ones.
  ASSERT_EQ(view.registerEditStart.size(), static_cast<size_t>(RADAR_REGISTER_LIST_COUNT));
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i)
    EXPECT_EQ(view.registerEditStart[i], Items(&generated.RegisterInfo.lists[i])) << "list " << i;
  EXPECT_TRUE(NoRegisters(window->Record()));

  // A save without a change writes the empty sections it always wrote.
  ASSERT_TRUE(window->Save());
  tagRADARPARAMETER saved;
  EXPECT_TRUE(NoRegisters(*LoadConfig(path, &saved)));

  // A change generates the lists; the registers it did not change stay
  // unmarked, because the view showed them already.
  window->OnNote(RegSetNote::ParamChanged{true});
  // From here on the generated registers are in the lists, yet the shown text is the same as at
  // opening.
  EXPECT_FALSE(NoRegisters(window->Record()));
  EXPECT_EQ(view.shownTexts.back(), shown);
}

// The value Garnet D's generators give register address of chip 0.
uint32_t GeneratedValue(const tagRADARPARAMETER& record, uint32_t address) {
  // Returns the first match over the chip's segments. The work is done on a copy, so the window's
  // record passed in stays without registers.
  tagRADARPARAMETER copy;
  VRX_Interface_RadarParameter_Copy(&copy, &record);
  VRX_Interface_RadarParameter_UpdateRegister(&copy, nullptr, nullptr);
  for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment)
    for (uint64_t item : Items(copy.RegisterInfo.GetList(segment, 0)))
      if (RadarRegister_ItemAddress(item) == address) return RadarRegister_ItemValue(item);
  // Marks the test as failed and still returns a number, so the caller can go on building its
  // text.
  ADD_FAILURE() << "no register " << address;
  return 0;
}

// Applied texts and Register Edit imports that hold only some registers:
// a field changes only when a register that carries it is there (r40 is
// none of Garnet D's decoded registers; r44 holds the chirps per frame),
// and the lists stay as applied through a save.
TEST_F(RegSettingControllerTest, RegistersAppliedInPartChangeOnlyTheFieldsTheyCarryAndAreSavedAsApplied) {
  // A file with its full registers, beside the shipped one whose sections are empty. The two
  // starting points, two ways to apply and two chirp values give eight runs.
  const std::wstring generatedFile = PathOf("generated.ini");
  WriteConfig(generatedFile);
  tagRADARPARAMETER shipped;
  LoadConfig(CopyShippedConfig(PathOf("probe.ini")), &shipped);
  enum Way { APPLY, REGISTER_EDIT };
  for (bool withRegisters : {false, true})
    for (Way way : {APPLY, REGISTER_EDIT})
      for (int chirps : {0, 64}) {
        SCOPED_TRACE(testing::Message() << (withRegisters ? "generated file" : "shipped file")
                                        << (way == APPLY ? ", Apply Reg." : ", Register Edit") << ", chirps " << chirps);
        const std::wstring path = PathOf("board.ini");
        // The path is used again in each run, and the copy below would fail on the file left from
        // the run before.
        QFile::remove(QString::fromStdWString(path));
        if (withRegisters) ASSERT_TRUE(QFile::copy(QString::fromStdWString(generatedFile), QString::fromStdWString(path)));
        else CopyShippedConfig(path);
        auto window = OpenFile(path.c_str());
        tagRADARPARAMETER before;
        // The state before anything is applied. Both the expected fields and the expected lists
        // are derived from it.
        VRX_Interface_RadarParameter_Copy(&before, &window->Record());

        std::vector<uint64_t> stop{RadarRegister_MakeItem(0x40, 0x1234)};
        // With chirps set, register 44 keeps its generated upper bits and only its low ten are
        // replaced. For 64 that is (value & ~0x3FF) | 0x40, so the chirps per frame are the one
        // field meant to change.
        std::vector<uint64_t> config;
        if (chirps)
          config.push_back(RadarRegister_MakeItem(0x44, (GeneratedValue(before, 0x44) & ~0x3FFu) | chirps));
        if (way == APPLY) {
          // The same button enters the edit mode and, at the second click, applies the text that
          // then stands in the view.
          window->OnRegisterEditModeClicked();
          view.registerText = "[CHIPSTOPREGISTER0]\r\n40=1234\r\n\r\n";
          if (chirps) view.registerText += QString::asprintf("[CHIPCONFIGREGISTER0]\r\n%02X=%04X\r\n\r\n", 0x44,
                                                             RadarRegister_ItemValue(config[0])).toStdString();
          window->OnRegisterEditModeClicked();
        } else {
          // A file of four lines: a file replaces every list.
          stop.clear();
          // Without chirps none of these registers carries a field of the record, so the settings
          // must come through unchanged even though all lists were replaced.
          config = {RadarRegister_MakeItem(0x40, 0x1234), RadarRegister_MakeItem(0x3F, 0x1),
                    RadarRegister_MakeItem(0x7E, 0x2), RadarRegister_MakeItem(0x7F, 0x3)};
          if (chirps) config.push_back(RadarRegister_MakeItem(0x44, (GeneratedValue(before, 0x44) & ~0x3FFu) | chirps));
          view.registerEdit = IDOK;
          view.inRegisterEdit = [&](tagRADAR_REGISTER_INFO* lists) {
            for (CPtrListCtrl& list : lists->lists) list.DeleteAll();
            for (uint64_t item : config) lists->GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->AddU64(item);
          };
          window->OnEditRegister();
        }

        tagRADARPARAMETER expected;
        // Starts from the old record and changes one field at most. Fields whose registers are
        // absent from the applied lists must keep their values and not fall to zero.
        VRX_Interface_RadarParameter_Copy(&expected, &before);
        if (chirps) expected.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = chirps;
        EXPECT_TRUE(window->Record().CHIPCONFIGINFO == expected.CHIPCONFIGINFO);
        for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w)
          EXPECT_TRUE(window->Record().MULTI_WAVE_INFO.WaveInfo[w] == expected.MULTI_WAVE_INFO.WaveInfo[w]) << "wave " << w;
        EXPECT_EQ(window->Record().MULTI_WAVE_INFO.WaveInfo[0].Frame2PDTimeUS, before.MULTI_WAVE_INFO.WaveInfo[0].Frame2PDTimeUS);

        // The lists as applied: the sections named replaced theirs, the
        // others stay as they were (a Register Edit file replaced all).
        auto expectLists = [&](const tagRADARPARAMETER& r, const char* where) {
          for (int segment = 0; segment < RADAR_REGISTER_SEGMENT_COUNT; ++segment) {
            // The order of the steps is the rule: take the old list, empty it if a file replaced
            // everything, then put in the sections that were named.
            std::vector<uint64_t> want = Items(before.RegisterInfo.GetList(segment, 0));
            if (way == REGISTER_EDIT) want.clear();
            if (segment == RADAR_REGISTER_SEGMENT_CHIPSTOP && way == APPLY) want = stop;
            if (segment == RADAR_REGISTER_SEGMENT_CHIPCONFIG && (way == REGISTER_EDIT || chirps)) want = config;
            EXPECT_EQ(Items(r.RegisterInfo.GetList(segment, 0)), want) << where << ", segment " << segment;
          }
        };
        expectLists(window->Record(), "in the window");
        ASSERT_TRUE(window->Save());
        tagRADARPARAMETER saved;
        // Read back from disk, so a save that generated the registers again would show up here.
        expectLists(*LoadConfig(path, &saved), "saved");
        EXPECT_EQ(saved.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, chirps ? chirps : before.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame);
      }
}

TEST_F(RegSettingControllerTest, DefaultProfileShowsTheRecordAfreshOnOk) {
  auto window = OpenRecord(nullptr);
  // Changes the record while the dialog is open. This happens in the cancelled run too, where only
  // the missing refresh is checked.
  view.inDefaultProfile = [&] { window->Record().CHIPCONFIGINFO.ChipCount = 3; };
  int clears = view.clears;
  window->OnDefaultProfile();
  EXPECT_EQ(view.clears, clears) << "cancelled: nothing shown again";
  view.defaultProfile = IDOK;
  window->OnDefaultProfile();
  EXPECT_EQ(view.clears, clears + 1);
  // The list counts from 0, so three chips are row 2. The chip numbers then have four rows: "All",
  // 0, 1 and 2.
  EXPECT_EQ(view.chipCountSelection, 2);
  EXPECT_EQ(view.chipNumbers.size(), 4u);
}

// ---- Hidden Developer Setting access -------------------------------------

TEST_F(RegSettingControllerTest, ThreeQuickCtrlClicksOnTheChipLabelOpenDeveloperSetting) {
  // The default values describe a click that counts: the button is released inside the label with
  // Ctrl held. A case names only what differs from that.
  struct Click {
    uint32_t at;
    bool ctrl = true;
    bool inside = true;
    bool release = true;
  };
  // A late click is not thrown away but begins a new run, so 700, 900 and 1100 open the dialog.
  // Five clicks open it once, because the count starts again after the third. In the wrapping case
  // 0xFFFFFF00 to 0x50 is 336 ms and 0x50 to 0x100 is 176 ms, which comes out right when the times
  // are subtracted as unsigned 32-bit numbers.
  const struct {
    const char* name;
    std::vector<Click> clicks;
    int opened;
    int readOnly = 0;
  } cases[] = {
      {"0, 200, 400 ms", {{0}, {200}, {400}}, 1},
      {"0, 200, 700 ms", {{0}, {200}, {700}}, 0},
      {"a late click starts again", {{0}, {200}, {700}, {900}, {1100}}, 1},
      {"without Ctrl nothing counts", {{0}, {100, false}, {200}, {300, false}}, 0},
      {"presses inside do not count", {{0}, {100, true, true, false}, {200}}, 0},
      {"a Ctrl click elsewhere starts again", {{0}, {100}, {150, true, false}, {200}}, 0},
      {"five clicks open it once", {{0}, {100}, {200}, {300}, {400}}, 1},
      {"the clock wraps", {{0xFFFFFF00u}, {0x50}, {0x100}}, 1},
      {"a read-only window opens nothing", {{0}, {100}, {200}}, 0, 1},
  };
  for (const auto& c : cases) {
    // The cast picks the constructor that takes a record, since a bare nullptr would fit the one
    // for a path just as well.
    auto window = Open(std::make_unique<CRegSettingController>(1, c.readOnly, static_cast<tagRADARPARAMETER*>(nullptr)));
    view.developerSettingRuns = 0;
    uint32_t now = 0;
    // The clock reads the variable by reference, so the test moves time by assigning to it.
    window->SetClock([&] { return now; });
    for (const Click& click : c.clicks) {
      now = click.at;
      window->OnChipLabelMouse(click.release, click.inside, click.ctrl);
    }
    EXPECT_EQ(view.developerSettingRuns, c.opened) << c.name;
  }
}

TEST_F(RegSettingControllerTest, DeveloperSettingOkRefreshesTheDataPaneAndRegenerates) {
  tagRADARPARAMETER caller;
  VRX_Interface_RadarParameter_Init(&caller);
  auto window = OpenRecord(&caller);
  // Emptied so that the last check can tell a regeneration from lists that were there all along.
  window->Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->DeleteAll();
  view.developerSetting = IDOK;
  data.refreshes.clear();
  uint32_t now = 1000;
  window->SetClock([&] { return now; });
  // The clicks come at 1000, 1010 and 1020 ms, close enough to count as one run.
  for (int i = 0; i < 3; ++i, now += 10) window->OnChipLabelMouse(true, true, true);
  EXPECT_EQ(view.developerSettingRuns, 1);
  EXPECT_EQ(data.refreshes, (std::vector<CRecordingPane::Refresh>{{-1, 0, 1}}));
  EXPECT_FALSE(window->Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->IsEmpty());
}

// ---- Register edit mode and the firmware text -----------------------------

TEST_F(RegSettingControllerTest, ApplyingTheEditedViewParsesItIntoTheListsWithoutRegenerating) {
  // Applying goes from text to lists to fields. The registers must not be generated again
  // afterwards, since that would replace what the user typed.
  auto window = OpenFile(kNoPath);
  const size_t shown = view.shownTexts.size();
  window->OnRegisterEditModeClicked();
  EXPECT_EQ(window->RegisterEditMode(), 1);
  EXPECT_EQ(view.lastEditMode, 1);
  // The section is written as braced pairs with a comma, the other form of line that the parser
  // accepts beside address=value.
  view.registerText =
      "Addr(0x)=Value(0x)\r\n\r\n[CHIPCONFIGREGISTER0]\r\n{0x6000F100, 0x00000101},\r\n{0x6000F104, 0x2},\r\n\r\n";
  const size_t signalRefreshes = signal.refreshes.size();
  window->OnRegisterEditModeClicked();
  EXPECT_EQ(window->RegisterEditMode(), 0);
  EXPECT_EQ(view.lastEditMode, 0);
  const CPtrListCtrl* list = window->Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetU64(0), RadarRegister_MakeItem(0x6000F100, 0x101));
  // The stored text is put into address=value form but keeps the digits as typed: 0x00000101 and
  // 0x2 stay as they are, while the list holds plain numbers.
  EXPECT_EQ(window->RegisterText(0), "Addr(0x)=Value(0x)\r\n\r\n[CHIPCONFIGREGISTER0]\r\n0x6000F100=0x00000101\r\n"
                                     "0x6000F104=0x2\r\n\r\n");
  EXPECT_EQ(view.shownTexts.size(), shown) << "the view keeps the edited text";
  ASSERT_GT(signal.refreshes.size(), signalRefreshes);
  // After an apply the values come from registers, so the panes check them against their bounds.
  EXPECT_EQ(signal.refreshes.back().validate, 1);
}

// ---- Registers typed into the view ---------------------------------------

// Equal in everything the window edits, register lists included.
bool SameRecord(const tagRADARPARAMETER& a, const tagRADARPARAMETER& b) {
  // The groups are compared first and the lists last. The wave count is compared by itself, as the
  // loop below goes over all wave records whether they are in use or not.
  if (!(a.CHIPCONFIGINFO == b.CHIPCONFIGINFO) || !(a.PERIPHERALDEVICE == b.PERIPHERALDEVICE) ||
      !(a.OBJECTDETECT == b.OBJECTDETECT) || a.MULTI_WAVE_INFO.WaveCount != b.MULTI_WAVE_INFO.WaveCount)
    return false;
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w)
    if (!(a.MULTI_WAVE_INFO.WaveInfo[w] == b.MULTI_WAVE_INFO.WaveInfo[w])) return false;
  return SameLists(a.RegisterInfo, b.RegisterInfo);
}

// Adds a window already in the register edit mode, with or without typed text. Typed text is what
// a fresh showing would destroy, and that makes the window ask.
class RegSettingTypedTextTest : public RegSettingControllerTest {
protected:
  // Two Garnet E chips and two waves, registers generated; the window in
  // the register edit mode, typed is whether the user typed into the view.
  std::unique_ptr<CRegSettingController> OpenEditing(bool typed,
                                                     const std::function<void(tagRADARPARAMETER&)>& setUp = nullptr) {
    InitGarnetE(&m_caller, 2);
    m_caller.MULTI_WAVE_INFO.WaveCount = 2;
    // Runs before the registers are generated, so that a case's own settings are already in them
    // and the window opens consistent.
    if (setUp) setUp(m_caller);
    VRX_Interface_RadarParameter_UpdateRegister(&m_caller, nullptr, nullptr);
    auto window = OpenRecord(&m_caller);
    window->OnRegisterEditModeClicked();
    // A line added to a block: what the view showed differs.
    const std::string block = "[CHIPSTOPREGISTER0]\r\n";
    // The line goes right behind the section header, as if typed there. Values are hex, so 40=4209
    // is the register that the Edit Register case also uses.
    if (typed) view.registerText.insert(view.registerText.find(block) + block.size(), "40=4209\r\n");
    return window;
  }
  // The message boxes asked, with their captions and buttons.
  std::vector<CUiTestChooser::Question> Boxes() const {
    std::vector<CUiTestChooser::Question> boxes;
    for (const auto& q : chooser.questions)
      if (q.kind == CUiTestChooser::Question::MESSAGE_BOX) boxes.push_back(q);
    return boxes;
  }
  void ClearRefreshes() {
    // Clears the refreshes only. The counts of stores go on.
    for (CRecordingPane* pane : {&signal, &data, &firmware}) pane->refreshes.clear();
  }

  // A member and not a local of OpenEditing, because the returned window keeps working with this
  // record.
  tagRADARPARAMETER m_caller;
};

// Every way the view would be shown afresh, as the user takes it: a pane
// that wrote its change into the record and says so, a command of the
// window, a dialog over the record that ends with OK.
struct tagTYPED_CASE {
  const char* what;
  // The caller's record before the window opens (optional).
  std::function<void(tagRADARPARAMETER&)> setUp;
  // What the user does.
  std::function<void(CRegSettingController&)> change;
  // Whether the window took it.
  std::function<bool(CRegSettingController&)> taken;
  // After a "No": what shows it the control is as before; null: every pane
  // refreshed from the record put back.
  std::function<void()> putBack = nullptr;
};

// Runs each case three times. Untouched text asks nothing, "Yes" takes the change and shows it,
// and "No" must undo it wherever it was already made: in the record, the selection or the control.
TEST_F(RegSettingTypedTextTest, EveryWayToShowTheViewAfreshAsksFirstAndNoKeepsTextRecordAndControls) {
  const std::wstring file = PathOf("other.ini");
  WriteConfig(file, [](tagRADARPARAMETER& r) { r.PERIPHERALDEVICE.COMPort = 9; });
  const uint64_t edited = RadarRegister_MakeItem(0x40, 0x4209);
  // Kept outside the cases and only ever raised, so the click times also go forward from one
  // window to the next.
  uint32_t now = 0;
  const tagTYPED_CASE cases[] = {
      {"Tx power (a slider notch)", nullptr,
       [](CRegSettingController& w) {
         // A pane writes into the record before it sends its note. By the time the user says "No"
         // the value is already there, so the window has to put back a kept copy and cannot simply
         // ignore the note.
         w.Record().CHIPCONFIGINFO.TxPOutdBm[0][0] = -1.5;
         w.OnNote(RegSetNote::ParamChanged{true});
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.TxPOutdBm[0][0] == -1.5; }},
      {"Rx channels (sent, then posted)", nullptr,
       [](CRegSettingController& w) {
         // One user action that sends two notes. It may ask only once, which the check for a
         // single message box covers.
         w.Record().CHIPCONFIGINFO.RxChannelBit[0] = 0x1;
         w.OnNote(RegSetNote::TxChanged{});
         w.OnNote(RegSetNote::ParamChanged{true});
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.RxChannelBit[0] == 0x1; }},
      {"start delay (no regeneration)", nullptr,
       [](CRegSettingController& w) {
         w.Record().CHIPCONFIGINFO.StartDelayTimeMS = 1234;
         w.OnNote(RegSetNote::ParamChanged{false});
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.StartDelayTimeMS == 1234; }},
      {"wave picked", nullptr, [](CRegSettingController& w) { w.OnNote(RegSetNote::WaveSelected{1}); },
       [](CRegSettingController& w) { return w.WaveIndex() == 1; }},
      {"wave type", [](tagRADARPARAMETER& r) { r.CHIPCONFIGINFO.WaveType = RADAR_WAVE_SAW_CW; },
       [](CRegSettingController& w) {
         // The set-up gives the record another wave type, so that this assignment is a real
         // change.
         w.Record().CHIPCONFIGINFO.WaveType = RADAR_WAVE_TRI_CW;
         w.OnNote(RegSetNote::WaveTypeChanged{});
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.WaveType == RADAR_WAVE_TRI_CW; }},
      {"start frequency", nullptr,
       [](CRegSettingController& w) {
         w.Record().MULTI_WAVE_INFO.WaveInfo[0].IdleFreq = 24.1e9;
         w.OnNote(RegSetNote::FreqChanged{});
       },
       [](CRegSettingController& w) { return w.Record().MULTI_WAVE_INFO.WaveInfo[0].IdleFreq == 24.1e9; }},
      {"Fix", [](tagRADARPARAMETER& r) { r.MULTI_WAVE_INFO.WaveInfo[0].IdleFreq = 24.0001e9; },
       [](CRegSettingController& w) { w.OnNote(RegSetNote::FreqFix{}); },
       [](CRegSettingController& w) { return w.Record().MULTI_WAVE_INFO.WaveInfo[0].IdleFreq != 24.0001e9; }},
      {"chip count", nullptr,
       [&](CRegSettingController& w) {
         // The control has moved to its new row before the handler runs, as a real list would
         // have. After a "No" the window must therefore set the row back itself.
         view.chipCountSelection = 0;
         w.OnChipCountSelected(0);
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.ChipCount == 1; },
       [&] { EXPECT_EQ(view.chipCountSelection, 1) << "the list shows two chips again"; }},
      {"chip shown", nullptr,
       [&](CRegSettingController& w) {
         view.chipNumberSelection = 2;
         w.OnChipNumberSelected(2);
       },
       [](CRegSettingController& w) { return w.ChipIndex() == 1; },
       [&] { EXPECT_EQ(view.chipNumberSelection, 0) << "the list shows \"All\" again"; }},
      {"Def. Profile",
       nullptr,
       [&](CRegSettingController& w) {
         view.defaultProfile = IDOK;
         // The dialog edits the window's record directly, so refusing afterwards has to undo the
         // whole dialog and not only its showing.
         view.inDefaultProfile = [&] { w.Record().CHIPCONFIGINFO.ChipCount = 3; };
         w.OnDefaultProfile();
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.ChipCount == 3; }},
      {"Load App ini", nullptr,
       [&](CRegSettingController& w) {
         // The last member of this case is an empty function and not null, so no refresh of the
         // panes is expected after a "No".
         chooser.pathAnswers = {QString::fromStdWString(file)};
         w.LoadWithChooser();
       },
       [](CRegSettingController& w) { return w.Record().PERIPHERALDEVICE.COMPort == 9; }, [] {}},
      {"a dropped file", nullptr, [&](CRegSettingController& w) { w.OnDrop({QString::fromStdWString(file)}); },
       [](CRegSettingController& w) { return w.Record().PERIPHERALDEVICE.COMPort == 9; }, [] {}},
      {"Edit Register...", nullptr,
       [&](CRegSettingController& w) {
         view.registerEdit = IDOK;
         view.inRegisterEdit = [&](tagRADAR_REGISTER_INFO* lists) {
           lists->GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 0)->DeleteAll();
           lists->GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 0)->AddU64(edited);
         };
         w.OnEditRegister();
       },
       [&](CRegSettingController& w) {
         return Items(w.Record().RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTOP, 0)) ==
                std::vector<uint64_t>{edited};
       },
       [] {}},
      {"Developer Setting", nullptr,
       [&](CRegSettingController& w) {
         view.developerSetting = IDOK;
         view.inDeveloperSetting = [&] { w.Record().CHIPCONFIGINFO.LowPowerLevel = 3; };
         // Each reading of the clock moves it on by 10 ms, which keeps the hidden clicks close
         // together.
         w.SetClock([&] { return now += 10; });
         for (int i = 0; i < REGSET_HIDDEN_CLICK_COUNT; ++i) w.OnChipLabelMouse(true, true, true);
       },
       [](CRegSettingController& w) { return w.Record().CHIPCONFIGINFO.LowPowerLevel == 3; }},
  };
  enum { UNTYPED, NO, YES };
  for (const tagTYPED_CASE& c : cases)
    for (int way : {UNTYPED, NO, YES}) {
      SCOPED_TRACE(testing::Message() << c.what << (way == UNTYPED ? ", nothing typed" : way == NO ? ", No" : ", Yes"));
      chooser.questions.clear();
      // A fresh view drops the counters, callbacks and answers of the run before. The assignment
      // also wipes the pointer to the chooser, so that is set again before the window opens.
      view = CRecordingView();
      view.chooser = &chooser;
      auto window = OpenEditing(way != UNTYPED, c.setUp);
      const std::string typed = view.registerText;
      const size_t shown = view.shownTexts.size();
      tagRADARPARAMETER before;
      VRX_Interface_RadarParameter_Copy(&before, &window->Record());
      // Proves that the case starts from the other state. Without it a change that does nothing
      // would pass as refused.
      ASSERT_FALSE(c.taken(*window)) << "the case changes nothing";
      chooser.boxAnswers = {way == NO ? IDNO : IDYES};
      // Removes the refreshes from opening, so that those found after a "No" come from putting the
      // record back.
      ClearRefreshes();
      c.change(*window);

      const std::vector<CUiTestChooser::Question> boxes = Boxes();
      if (way == UNTYPED) {
        EXPECT_TRUE(boxes.empty()) << "unchanged text asks nothing";
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, UiLoadString(IDS_REGSET_REPLACE_TYPED));
        EXPECT_EQ(boxes[0].caption, "Prompt");
        EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
      }
      if (way != NO) {
        EXPECT_TRUE(c.taken(*window));
        EXPECT_GT(view.shownTexts.size(), shown) << "shown afresh";
        if (way == YES) {
          EXPECT_NE(view.registerText, typed);
        }
        continue;
      }
      EXPECT_FALSE(c.taken(*window));
      EXPECT_TRUE(SameRecord(window->Record(), before)) << "the record as it was";
      EXPECT_EQ(window->WaveIndex(), 0);
      EXPECT_EQ(window->ChipIndex(), -1);
      EXPECT_EQ(view.shownTexts.size(), shown) << "the view is not shown afresh";
      EXPECT_EQ(view.registerText, typed);
      EXPECT_EQ(window->RegisterEditMode(), 1);
      EXPECT_EQ(view.lastEditMode, 1);
      if (c.putBack) {
        c.putBack();
        continue;
      }
      // Every control shown again from the record as it was, without
      // checking values against their bounds.
      for (CRecordingPane* pane : {&signal, &data, &firmware}) {
        ASSERT_FALSE(pane->refreshes.empty());
        // The validate flag is 0 because the old record is shown exactly as it was. Checking
        // bounds here could alter values the user had not touched.
        EXPECT_EQ(pane->refreshes.back(), (CRecordingPane::Refresh{-1, 0, 0}));
      }
    }
}

// The record a declined change goes back to is the one the view stood
// for, with what the user accepted since: a save, or a change taken after
// the text was typed again.
TEST_F(RegSettingTypedTextTest, NoGoesBackToWhatTheUserAcceptedLast) {
  // The copy that a "No" goes back to must move on with each accepted step. If it stayed at the
  // state of opening, a refused change would also undo an earlier save or an earlier "Yes".
  auto window = OpenEditing(true);
  const std::string typed = view.registerText;
  // Both callbacks change the record in the middle of the save, one from the dialog and one from
  // the firmware pane, so the kept copy must be taken after them.
  view.inApplicationSetting = [&] { window->Record().OBJECTDETECT.RangeGateCount = 7; };
  firmware.onStore = [&] { window->Record().PERIPHERALDEVICE.COMPort = 5; };
  ASSERT_TRUE(window->Save());
  EXPECT_EQ(view.closes, 1);
  // A parameter note stores the firmware fields as well. With the callback still in place it would
  // write the 5 again and hide a value that was lost.
  firmware.onStore = nullptr;

  // One answer for each of the three changes below: refused, taken, refused.
  chooser.boxAnswers = {IDNO, IDYES, IDNO};
  window->Record().CHIPCONFIGINFO.TxPOutdBm[0][0] = -1.5;
  window->OnNote(RegSetNote::ParamChanged{true});
  EXPECT_EQ(window->Record().OBJECTDETECT.RangeGateCount, 7) << "what the save took stays";
  EXPECT_EQ(window->Record().PERIPHERALDEVICE.COMPort, 5);
  EXPECT_NE(window->Record().CHIPCONFIGINFO.TxPOutdBm[0][0], -1.5);

  window->Record().CHIPCONFIGINFO.RxChannelBit[0] = 0x1;
  window->OnNote(RegSetNote::ParamChanged{true});
  EXPECT_EQ(window->RegisterEditMode(), 0) << "Yes: the view shows the new registers";
  window->OnRegisterEditModeClicked();
  // "Yes" replaced the text, so the edit mode is entered again and the typed text put back to make
  // the window ask a third time.
  view.registerText = typed;
  window->Record().CHIPCONFIGINFO.TxPOutdBm[0][0] = -1.5;
  window->OnNote(RegSetNote::ParamChanged{true});
  EXPECT_EQ(window->Record().CHIPCONFIGINFO.RxChannelBit[0], 0x1) << "taken before the text was typed again";
  EXPECT_NE(window->Record().CHIPCONFIGINFO.TxPOutdBm[0][0], -1.5);
  EXPECT_EQ(Boxes().size(), 3u);
}

// A reload is the caller's, not the user's: it asks nothing.
TEST_F(RegSettingTypedTextTest, AReloadTheCallerAsksForAsksNothing) {
  auto window = OpenEditing(true);
  // The typed text is dropped without a question, and the window leaves the edit mode as it does
  // after a "Yes".
  window->Reload();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(window->RegisterEditMode(), 0);
}

TEST_F(RegSettingControllerTest, FirmwareTextGoesToTheChosenFileOfTheSelectedChip) {
  auto window = OpenFile(kNoPath);
  tagRADAR_REGISTER_INFO& info = window->Record().RegisterInfo;
  window->Record().CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  // Emptied so that the file can be compared as a whole with a single expected line.
  for (auto& list : info.lists) list.DeleteAll();
  info.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->AddU64(RadarRegister_MakeItem(0x0A, 0x1234));
  // An FPGA item with an address of its own. The firmware text holds the chip's registers only, so
  // it must not turn up in the file.
  info.GetFPGAList()->AddU64(RadarRegister_MakeItem(0x99, 0x0099));

  chooser.pathAnswers = {QString::fromStdWString(PathOf("fw.txt"))};
  window->OnFirmwareText();
  ASSERT_EQ(chooser.questions.size(), 1u);
  EXPECT_TRUE(chooser.questions[0].text.endsWith("RegisterConfig.txt")) << chooser.questions[0].text.toStdString();
  EXPECT_EQ(chooser.questions[0].defaultExt, "txt");
  QFile file(QString::fromStdWString(PathOf("fw.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Just the item line in the chip's format, with no section header and no blank line.
  EXPECT_EQ(file.readAll().toStdString(), "0A=1234\r\n");

  // Cancelled: nothing written, nothing said.
  window->OnFirmwareText();
  // The one queued answer is used up, so this question comes back as cancelled.
  EXPECT_EQ(chooser.questions.size(), 2u);
  EXPECT_EQ(Files(), QStringList{"fw.txt"});
}

// A file without registers shows the generated ones: the firmware text of
// each chip is those, byte for byte what it is once "Modify Reg." and
// "Apply Reg." on the unchanged view have put them into the lists.
TEST_F(RegSettingControllerTest, TheFirmwareTextOfAFileWithoutRegistersIsTheRegistersTheViewShows) {
  tagRADARPARAMETER threeChips;
  LoadConfig(CopyShippedConfig(PathOf("shipped.ini")), &threeChips);
  // The shipped configuration with its chip count raised to 3, which gives a file without
  // registers for more than one chip.
  threeChips.CHIPCONFIGINFO.ChipCount = 3;
  ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(PathOf("three.ini").c_str(), &threeChips), 1);
  auto read = [&](const QString& name) {
    QFile file(m_dir.filePath(name));
    // The fallback text has no line ends, so if both files were missing the count of lines below
    // would fail even though the two texts are equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("unreadable");
  };
  const struct {
    const char* file;
    int chips;
  } files[] = {{"shipped.ini", 1}, {"three.ini", 3}};
  for (const auto& f : files)
    for (int chip = 0; chip < f.chips; ++chip) {
      SCOPED_TRACE(testing::Message() << f.file << ", chip " << chip);
      const std::wstring path = PathOf(f.file);
      auto window = OpenFile(path.c_str());
      ASSERT_TRUE(NoRegisters(window->Record()));
      // With several chips row 0 is "All", so chip 0 is row 1. For the one-chip file "All" is
      // selected, which shows chip 0.
      window->OnChipNumberSelected(f.chips > 1 ? chip + 1 : 0);
      chooser.pathAnswers = {m_dir.filePath("shown.txt")};
      window->OnFirmwareText();
      EXPECT_TRUE(NoRegisters(window->Record())) << "writing the text changes no list";
      // The chip's text as shown, without its headers and blank lines.
      std::string items;
      // Split at the line ends, with the section headers and blank lines left out. What remains is
      // the form the firmware text has.
      for (const QString& line : QString::fromStdString(window->RegisterText(chip)).split("\r\n"))
        if (!line.isEmpty() && !line.startsWith('[')) items += line.toStdString() + "\r\n";

      window->OnRegisterEditModeClicked();
      // The text goes back into the view exactly as shown, so applying it moves the displayed
      // registers into the lists without changing a value.
      view.registerText = view.shownTexts.back();
      window->OnRegisterEditModeClicked();
      ASSERT_FALSE(NoRegisters(window->Record()));
      chooser.pathAnswers = {m_dir.filePath("applied.txt")};
      window->OnFirmwareText();

      const std::string shown = read("shown.txt"), applied = read("applied.txt");
      EXPECT_EQ(shown, applied);
      // A lower limit on the number of lines, since two empty texts would also be equal.
      EXPECT_GE(std::count(shown.begin(), shown.end(), '\n'), 40) << shown;
      EXPECT_EQ(shown, items);
    }
}

TEST_F(RegSettingControllerTest, AFirmwareTextThatCannotBeWrittenSaysWhereAndWhy) {
  auto window = OpenFile(kNoPath);
  ASSERT_TRUE(QDir(m_dir.path()).mkdir("fw.txt"));
  // The first target lies in a folder that does not exist, the second is itself a folder. Both get
  // the same heading and layout of message as a failed save of the settings.
  const tagFILE_CASE cases[] = {{"missing/fw.txt", "No such file or directory"}, {"fw.txt", "Is a directory"}};
  for (const auto& c : cases) {
    chooser.questions.clear();
    chooser.pathAnswers = {m_dir.filePath(c.path)};
    window->OnFirmwareText();
    // The file question comes first and the message box second, as the failure is only found when
    // the chosen file is opened.
    ASSERT_EQ(chooser.questions.size(), 2u) << c.path;
    EXPECT_EQ(chooser.questions[1].kind, CUiTestChooser::Question::MESSAGE_BOX);
    EXPECT_EQ(chooser.questions[1].text, "Save Failed\n" + m_dir.filePath(c.path) + "\n" + c.reason);
    EXPECT_EQ(chooser.questions[1].caption, "Error");
  }
  EXPECT_EQ(Files(), QStringList{"fw.txt"});
}

}  // namespace
