// The main window's radar commands and areas as an operator uses them: a
// program folder with the simulator's "Radar_Config.ini", boxes and
// choosers answered by the test, offscreen.
#include "scoutra/ScoutraDlg.h"

#include "dialvex/controls/DigitalEdit.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarFilterExports.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "scoutra/ASkinButton.h"
#include "scoutra/ObjectSectorWnd.h"
#include "scoutra/RunControl.h"
#include "scoutra/ScoutraApp.h"
#include "scoutra/ScoutraDlgTestSupport.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/XMLParser.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "commora/SerialUtil.h"
#include "ui/UiInhibit.h"
#include "ui/UiPreTranslate.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using serial_board_test::Bytes;
using serial_board_test::Command;
using serial_board_test::PtyBoard;
using serial_board_test::U16s;

// Sets "Key = value" lines of a configuration file, keeping the others.
void SetConfigValues(const std::string& path, const std::map<std::string, std::string>& values) {
  std::istringstream in(ReadAll(path));
  std::string out, line;
  while (std::getline(in, line)) {
    // The key ends at the first blank, equals sign or carriage return. With COMPort set to 7, the
    // line "COMPort = 3\r" becomes "COMPort = 7\r". A key that the file lacks is not added.
    const std::string key = line.substr(0, line.find_first_of(" =\r"));
    if (auto it = values.find(key); it != values.end() && line.find('=') != std::string::npos)
      line = key + " = " + it->second + (line.back() == '\r' ? "\r" : "");
    // Each line is written with a newline, so a file whose last line had none gains one.
    out += line + "\n";
  }
  WriteAll(path, out);
}

// Opens the window on a temporary program folder and presses its buttons as an operator would.
// Every request to hold or release the idle sleep lands in m_inhibitCalls, in order: a run that
// started and ended leaves true, false, and an empty list means that no run got as far as
// StartRun.
class RunCommandsTest : public CScoutraWindowTest {
protected:
  RunCommandsTest() : CScoutraWindowTest("runctl") {}

  void SetUp() override {
    CScoutraWindowTest::SetUp();
    UiSetInhibitHook([this](bool inhibit, const QString&) {
      m_inhibitCalls.push_back(inhibit);
      return true;
    });
  }
  void TearDown() override {
    // The window goes first: closing it during a run still releases the idle hold, and that call
    // has to reach the hook. The hook captures this fixture, so it is removed before the fixture
    // ends.
    m_window.reset();
    UiSetInhibitHook(nullptr);
    CScoutraWindowTest::TearDown();
  }
  bool Enabled(int id) const { return m_window->GetDlgItem(id)->isEnabled(); }
  // Gates 20 to 3 applied in the area dialog; the balloon the first gate's
  // edit raised (none without exactly one).
  std::optional<tagBALLOON_MESSAGE> ApplyAFirstGatePastTheLast(CAreaMonitorDlg& dialog) {
    dialog.show();
    SetDlgItemDouble(&dialog, IDC_AREA_GATE_MIN, 20);
    SetDlgItemDouble(&dialog, IDC_AREA_GATE_MAX, 3);
    // The child named 2003 is the Apply button; the numbers typed above take effect only through
    // it.
    QTest::mouseClick(dialog.findChild<QAbstractButton*>("2003"), Qt::LeftButton);
    auto* edit = dynamic_cast<CDigitalEdit*>(dialog.GetDlgItem(IDC_AREA_GATE_MIN));
    if (!edit->GetBalloonWnd() || edit->GetBalloonWnd()->GetMessageCount() != 1) return std::nullopt;
    return edit->GetBalloonWnd()->GetMessage(0);
  }
  // The boxes asked so far as "caption: text".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    // Folder and colour choosers are recorded in the same list and are left out here, so the
    // result can be compared with a complete list of expected messages.
    for (const auto& q : m_chooser.questions)
      if (q.kind == CUiTestChooser::Question::MESSAGE_BOX)
        boxes.push_back((q.caption + ": " + q.text).toStdString());
    return boxes;
  }
  void Detect() {
    m_window->PressButton(IDC_DETECT_DEVICE);
    // Detection may leave threads winding down, and a start right after it should not meet them. A
    // failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(UiProcessUntil([] { return ScoutraRunThreads().empty(); }));
  }
  // Clicks in main-window coordinates, as the captured mouse delivers them.
  void Click(Qt::MouseButton button, QPoint at) {
    // Sent straight to the main window, with no search for the child under the pointer, since a
    // captured mouse delivers every click there. As in real events, the press reports its button
    // as held and the release reports none.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), m_window->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), m_window->mapToGlobal(QPointF(at)), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &release);
  }
  // A point of the sector rectangle (row, column from its top-left) in
  // main-window coordinates.
  QPoint SectorPoint(int row, int column) const {
    const RECT r = m_window->Sector()->SectorRect();
    // Rows run down and columns across, so the column is added to x and the row to y. Stored area
    // points use the same row-first order.
    return m_window->Sector()->mapTo(m_window.get(), QPoint(r.left + column, r.top + row));
  }

  // A simulator run with Save data into save; the folder it recorded.
  void Record(const CScoutraTempFolder& save, std::string* recording) {
    // The window is left open after the recording, so a caller can replay in it or reset it. The
    // out value stays empty if no recorded folder is found, which the last assertion reports.
    const std::string settings = "<AppConfig SaveData='1' SaveDataPath='" + save.Path() + "'/>";
    CScoutraDlg* window = Open(settings.c_str());
    Detect();
    window->PressButton(IDC_START);
    ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
    ASSERT_TRUE(UiProcessUntil([&] {
      // The tracks are filled outside the GUI thread, so they are read under the target lock.
      CAutoBaseLock lock(window->Sector()->Model().TargetLock());
      return window->Sector()->Model().Tracks().size() > 0;
    }));
    // Stops the run before the folder is searched, so that the recording is finished. Its folder
    // is recognised by the copy of the configuration inside it.
    window->PressButton(IDC_START);
    for (const auto& entry : std::filesystem::directory_iterator(save.Path()))
      if (std::filesystem::exists(entry.path() / "FILE_Radar_Config.ini")) *recording = entry.path().string();
    ASSERT_FALSE(recording->empty()) << "Save data records the run";
  }

  std::vector<bool> m_inhibitCalls;
};

// The file is removed after the window has opened, which shows that the press on detect reads it
// and not the set-up. Comparing the whole list of boxes also proves that no second message follows
// the first.
TEST_F(RunCommandsTest, DetectWithoutAConfigurationFileSaysSoAndLeavesStartDisabled) {
  Open();
  RemoveFileA((m_folder.Path() + "Radar_Config.ini").c_str());
  m_window->PressButton(IDC_DETECT_DEVICE);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: Fail to Load Config. File"});
  EXPECT_EQ(m_chooser.questions[0].type, static_cast<UINT>(MB_ICONERROR | MB_TOPMOST));
  EXPECT_FALSE(Enabled(IDC_START));
}

// The same port is detected twice. The first time it differs from the file, which has to be
// rewritten; the second time it matches, and the file must stay identical byte for byte. A third
// detection finds nothing and has to disable start again, although the ones before it succeeded.
TEST_F(RunCommandsTest, ASerialBoardOnAnotherPortIsWrittenIntoTheConfigurationFile) {
  const std::string path = m_folder.Path() + "Radar_Config.ini";
  CScoutraDlg* window = Open();
  struct Case {
    int port;
    bool rewritten;
  };
  for (const Case& c : {Case{7, true}, Case{7, false}}) {
    SCOPED_TRACE(c.rewritten ? "another port" : "the same port");
    // Stands in for the detection dialog: whatever it writes into source and port is what the
    // controller takes as the device found.
    window->Run().SetDetectFunction([&](eRADAR_SOURCE_TYPE& source, CBaseStringA&, CBaseStringA&, int& port) {
      source = RADAR_SOURCE_SERIAL;
      port = c.port;
    });
    const std::string before = ReadAll(path);
    window->PressButton(IDC_DETECT_DEVICE);
    EXPECT_EQ(Boxes().back(), "Prompt: COM Device Detected");
    EXPECT_EQ(gRadarParameter.PERIPHERALDEVICE.COMPort, 7);
    EXPECT_EQ(window->Run().PrivateParameter().CHIPCONFIGINFO.SourceType, RADAR_SOURCE_SERIAL);
    // The file is loaded into a record of its own, because the global one would show only what is
    // in memory and not what was written.
    auto file = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(file.get());
    ASSERT_TRUE(VRX_Interface_RadarParameter_LoadFromFile(Utf8ToWide(path.c_str()).c_str(), file.get()));
    EXPECT_EQ(file->PERIPHERALDEVICE.COMPort, 7);
    if (!c.rewritten) EXPECT_EQ(ReadAll(path), before) << "the same port writes nothing";
    else EXPECT_NE(ReadAll(path), before);
  }
  window->Run().SetDetectFunction([](eRADAR_SOURCE_TYPE& source, CBaseStringA&, CBaseStringA&, int&) {
    source = RADAR_SOURCE_NET_CLIENT;
  });
  window->PressButton(IDC_DETECT_DEVICE);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text and leaves the list of places looked in open.
  EXPECT_EQ(Boxes().back().rfind("Error: No Device Detected\r\nLooked for: ", 0), 0u) << Boxes().back();
  EXPECT_FALSE(Enabled(IDC_START));
}

// Follows one run through both presses of the start button. While it runs, replay, save data and
// save folder are locked and pause is free; after the stop this is reversed, and exactly one idle
// hold has been taken and released.
TEST_F(RunCommandsTest, ASimulatorRunStartsShowsTargetsAndStopsClean) {
  CScoutraDlg* window = Open();
  EXPECT_FALSE(Enabled(IDC_START));
  Detect();
  ASSERT_EQ(Boxes(), std::vector<std::string>{"Prompt: Radar Simulator Detected"});
  EXPECT_TRUE(Enabled(IDC_START));
  EXPECT_TRUE(Enabled(IDC_MODE_SWITCH));

  window->PressButton(IDC_START);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(Button(IDC_START)->GetCheck(), 1);
  EXPECT_FALSE(Enabled(IDC_REPLAY));
  EXPECT_FALSE(Enabled(IDC_SAVE_DATA));
  EXPECT_FALSE(Enabled(IDC_SAVE_PATH));
  EXPECT_TRUE(Enabled(IDC_PAUSE));
  EXPECT_EQ(m_inhibitCalls, std::vector<bool>{true});
  EXPECT_FALSE(window->Run().Results().ResultLogPath().empty());
  ASSERT_TRUE(UiProcessUntil([&] {
    CAutoBaseLock lock(window->Sector()->Model().TargetLock());
    return !window->Sector()->Model().Tracks().empty();
  })) << "the simulator's target reaches the sector";

  window->PressButton(IDC_START);
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(Button(IDC_START)->GetCheck(), 0);
  EXPECT_TRUE(Enabled(IDC_START));
  EXPECT_TRUE(Enabled(IDC_REPLAY));
  EXPECT_TRUE(Enabled(IDC_SAVE_DATA));
  EXPECT_FALSE(Enabled(IDC_PAUSE));
  EXPECT_EQ(m_inhibitCalls, (std::vector<bool>{true, false}));
  // Checked without processing events first, so the stop itself has to have waited for the
  // threads.
  EXPECT_EQ(ScoutraRunThreads(), std::vector<std::string>{});
  // A run works on the global record; after it the source and the save flag must again agree with
  // the controller's own record.
  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.SourceType, window->Run().PrivateParameter().CHIPCONFIGINFO.SourceType);
  EXPECT_EQ(gRadarParameter.DATASAVE.SaveData, window->Run().PrivateParameter().DATASAVE.SaveData);
}

TEST_F(RunCommandsTest, TheResultLogIsOnDiskWholeRightAfterStop) {
  CScoutraDlg* window = Open();
  Detect();
  window->PressButton(IDC_START);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  ASSERT_TRUE(UiProcessUntil([&] {
    CAutoBaseLock lock(window->Sector()->Model().TargetLock());
    return !window->Sector()->Model().Tracks().empty();
  }));
  window->PressButton(IDC_START);
  // Read directly after the stop, with no event handled in between, so the stop alone has to have
  // put the lines on disk.
  const std::string bytes = ReadAll(window->Run().Results().ResultLogPath());
  ASSERT_FALSE(bytes.empty()) << "the lines of the run are on disk";
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    long long id = 0;
    double range = 0, angle = 0, velocity = 0;
    char end = 0;
    // The four starred numbers of the time are read but not counted, which leaves five results:
    // id, three values and the closing character. A line such as "[12:05:07.123], 4, 1.50, -3.00,
    // 0.25" followed by a carriage return gives 5. getline has removed the newline, so the last
    // character has to be the carriage return.
    const char* format = "[%*2d:%*2d:%*2d.%*3d], %lld, %lf, %lf, %lf%c";
    EXPECT_EQ(std::sscanf(line.c_str(), format, &id, &range, &angle, &velocity, &end), 5) << line;
    EXPECT_EQ(end, '\r') << line;
  }
}

TEST_F(RunCommandsTest, ARecordingOnAFullDiskIsShownOnceWithTheFileAndTheReason) {
  CScoutraTempFolder save("fullsave");
  // The disk holds 262144 bytes, little enough for a recording to fill during the test. It is
  // declared after the folder it lies on and is therefore destroyed before it.
  CScoutraSmallDisk disk(save.Path(), 256 * 1024);
  const std::string settings = "<AppConfig SaveData='1' SaveDataPath='" + save.Path() + "'/>";
  CScoutraDlg* window = Open(settings.c_str());
  Detect();
  window->PressButton(IDC_START);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  auto failures = [&] {
    std::vector<std::string> shown;
    for (const std::string& box : Boxes())
      if (box.find("Error: Saving data failed") == 0) shown.push_back(box);
    return shown;
  };
  ASSERT_TRUE(UiProcessUntil([&] { return !failures().empty(); })) << "the window says so";
  // Two more refreshes show nothing new.
  QElapsedTimer clock;
  clock.start();
  // The condition is merely a clock: the call keeps handling events for two and a half seconds,
  // time in which a repeated message would appear.
  UiProcessUntil([&] { return clock.elapsed() > 2500; });
  const std::vector<std::string> shown = failures();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("the recording is incomplete:\r\n" + save.Path()), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find("/RadarData_1.dat: " + std::string(disk.Reason())), std::string::npos) << shown[0];
  // A full disk costs the recording but not the run, so the radar has to be stopped by hand below.
  EXPECT_TRUE(VRX_Interface_RadarCtrl_IsStarted()) << "the run goes on";
  window->PressButton(IDC_START);
}

// With a retry count of 0 the switch is given up at once. The failure has to leave no trace of a
// run: the start button is unchecked and usable again, no result log exists, and the idle sleep
// was never held.
TEST_F(RunCommandsTest, AFirmwareSwitchThatFailsStartsNothing) {
  // The simulator is no serial board: the switch cannot open it.
  CScoutraDlg* window = Open("<AppConfig SwitchAppModeOnStart='1' SwitchAppRetryCount='0'/>");
  Detect();
  window->PressButton(IDC_START);
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Prompt: Radar Simulator Detected",
                                               "Error: Switch firmware mode failed"}));
  EXPECT_EQ(Button(IDC_START)->GetCheck(), 0);
  EXPECT_TRUE(Enabled(IDC_START));
  EXPECT_TRUE(window->Run().Results().ResultLogPath().empty()) << "no run, no result log";
  EXPECT_EQ(m_inhibitCalls, std::vector<bool>{});
}

// The mode switch is pressed while nothing runs and has to start the radar in the new mode, 3, for
// which the button is unchecked.
TEST_F(RunCommandsTest, TheModeSwitchStartsAStoppedRadarAndClosingMidRunLeavesNoThread) {
  CScoutraDlg* window = Open();
  Detect();
  window->PressButton(IDC_MODE_SWITCH);
  EXPECT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(window->Run().Settings().objectCountType, 3);
  EXPECT_EQ(Button(IDC_MODE_SWITCH)->GetCheck(), 0);
  // Deletes the window during the run. Its destructor has to stop the radar, end the threads and
  // release the idle hold, so the hold's list closes with false.
  m_window.reset();
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(ScoutraRunThreads(), std::vector<std::string>{});
  EXPECT_EQ(m_inhibitCalls, (std::vector<bool>{true, false}));
}

// A real click checks the replay button before the command runs, so each way out without a replay
// has to uncheck it again. Both are tried: a folder without a configuration, and a chooser closed
// without an answer.
TEST_F(RunCommandsTest, AReplayFolderWithoutItsConfigurationSaysSoStartsNothingAndUnchecksReplay) {
  CScoutraDlg* window = Open();
  CScoutraTempFolder empty{"replay"};
  m_chooser.pathAnswers = {QString::fromStdString(empty.Path())};
  QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(Button(IDC_REPLAY)->GetCheck(), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: Cannot replay\r\n" + empty.Path() +
                                              "FILE_Radar_Config.ini:\r\nNo such file or directory"});
  EXPECT_EQ(gRadarParameter.ReplayFlag, 0);
  EXPECT_EQ(m_inhibitCalls, std::vector<bool>{});

  // The one path answer was used up by the first click.
  QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);  // chooser cancelled
  EXPECT_EQ(Button(IDC_REPLAY)->GetCheck(), 0);
  (void)window;
}

TEST_F(RunCommandsTest, ARecordingReplaysWithStartDisabledAndStopsByItself) {
  CScoutraTempFolder save{"recordings"};
  std::string recording;
  // An assertion that fails inside Record leaves only Record; the wrapper ends this test too,
  // which would otherwise replay an empty path.
  ASSERT_NO_FATAL_FAILURE(Record(save, &recording));
  CScoutraDlg* window = m_window.get();
  // Drops what the recorded run left on the sector in the window that is used again here.
  window->Sector()->ClearObjects();
  m_chooser.pathAnswers = {QString::fromStdString(recording)};
  QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(gRadarParameter.ReplayFlag, 1);
  EXPECT_EQ(Button(IDC_REPLAY)->GetCheck(), 1);
  EXPECT_FALSE(Enabled(IDC_START));
  EXPECT_FALSE(Enabled(IDC_MODE_SWITCH));
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("DataFilePath"), recording.c_str());

  // Waiting has to handle events, since the end of the file reaches the window as a delayed
  // message and only its handling stops the replay.
  ASSERT_TRUE(UiProcessUntil([] { return !VRX_Interface_RadarCtrl_IsStarted(); })) << "the end stops the replay";
  EXPECT_EQ(gRadarParameter.ReplayFlag, 0);
  EXPECT_EQ(Button(IDC_REPLAY)->GetCheck(), 0);
  EXPECT_TRUE(Enabled(IDC_START));
  EXPECT_EQ(ScoutraRunThreads(), std::vector<std::string>{});
  // The one box comes from the detection inside Record; the replay ends without telling the
  // operator anything.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Prompt: Radar Simulator Detected"});
}

// A pseudo terminal plays the serial board and records every command sent to it. The recording and
// the program folder both name that board as source, so only the replay flag keeps a replay from
// writing to it. The second half then starts live and expects one firmware switch and one target
// count command.
TEST_F(RunCommandsTest, ADriverTypeTenReplayLeavesTheSerialBoardAloneALiveStartSetsItsTargetCount) {
  CScoutraTempFolder save{"recordings"};
  std::string recording;
  ASSERT_NO_FATAL_FAILURE(Record(save, &recording));

  // From now on the configured source is a board reporting its own targets,
  // switched to that mode at every start.
  struct PtyPorts {
    // Port numbers become pseudo terminal paths, so port 5 opens /dev/pts/5. The destructor
    // restores the normal pattern even when an assertion ends the test early.
    PtyPorts() { CSerialUtil::SetPortPathPattern("/dev/pts/%d"); }
    ~PtyPorts() { CSerialUtil::SetPortPathPattern(nullptr); }
  } ports;
  std::unique_ptr<PtyBoard> spare, board = std::make_unique<PtyBoard>();
  if (board->Number() == 0) {  // 0 is no port
    // The board numbered 0 is kept open in spare, so the next one cannot receive the same number.
    spare = std::move(board);
    board = std::make_unique<PtyBoard>();
  }
  const std::map<std::string, std::string> boardConfig = {{"SourceType", "radar_tty"},
                                                          {"DriverType", "algorithm_ztg"},
                                                          {"COMPort", std::to_string(board->Number())},
                                                          {"QPN_COMPort", "99999"}};  // no light on a real port
  // A replay reads the configuration beside the recording and a live run the one in the program
  // folder, so both have to name the board.
  SetConfigValues(recording + "/FILE_Radar_Config.ini", boardConfig);
  SetConfigValues(m_folder.Path() + "Radar_Config.ini", boardConfig);
  // Only the question which application runs gets an answer, under the command's id plus 0x100;
  // every other command is recorded and left unanswered.
  board->answer = [](const Command& c) {  // the target-list application runs
    return c.id == kCmdQueryApp ? serial_board_test::Frame(0x100 + kCmdQueryApp, U16s({0, 8, 0})) : Bytes();
  };
  m_window.reset();
  CScoutraDlg* window = Open("<AppConfig SwitchAppModeOnStart='1' SwitchAppRetryCount='1'/>");
  auto switches = [&] {
    int n = 0;
    // The comparison adds 1 for each switch command and 0 for any other.
    for (const auto& c : board->Commands()) n += c.id == kCmdSwitchApp;
    return n;
  };
  // As the real pause, let the switch leave the port before it is opened
  // again (an open flushes what the board has not read yet).
  window->Run().SetSwitchPause([&](uint32_t) {
    // Polls in steps of one millisecond, up to 3000 times, and goes on as soon as the board has
    // seen the switch. If it never does, the expectations below fail instead of the test hanging.
    for (int wait = 0; wait < 3000 && switches() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });

  m_chooser.pathAnswers = {QString::fromStdString(recording)};
  QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.DriverType, RADAR_DRIVER_ALGORITHM_ZTG);
  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.SourceType, RADAR_SOURCE_SERIAL);
  EXPECT_EQ(gRadarParameter.PERIPHERALDEVICE.COMPort, board->Number());
  ASSERT_TRUE(UiProcessUntil([] { return !VRX_Interface_RadarCtrl_IsStarted(); })) << "the replay ends by itself";
  // Frames holds whatever arrived, so this also rules out commands that the test does not know by
  // name.
  EXPECT_EQ(board->Frames().size(), 0u) << "a replay writes nothing to the board";

  window->Run().SetDetectFunction([&](eRADAR_SOURCE_TYPE& source, CBaseStringA&, CBaseStringA&, int& port) {
    source = RADAR_SOURCE_SERIAL;
    port = board->Number();
  });
  Detect();
  window->PressButton(IDC_START);
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(switches(), 1);
  // The command depends on the mode the window was opened with, so the test does not rely on the
  // default.
  const uint16_t countCommand = window->Run().Settings().objectCountType == 3 ? kCmdThreeTargets : kCmdOneTarget;
  auto countCommands = [&] {
    int n = 0;
    for (const auto& c : board->Commands()) n += c.id == countCommand;
    return n;
  };
  EXPECT_TRUE(UiProcessUntil([&] { return countCommands() > 0; })) << "a live start sets the target count";
  window->PressButton(IDC_START);
  // Counted again after the stop, since the wait above ends at the first command and would miss a
  // second one.
  EXPECT_EQ(countCommands(), 1);
  // The functions given to the window refer to local variables of this test, so the window has to
  // go before they do.
  m_window.reset();
}

TEST_F(RunCommandsTest, StartHandsTheStoredDetectionAreasToTheDetector) {
  // The simulator's target sits at gate 12 of 64, straight ahead; in the
  // top view gate 0 is the top row of the 1000 x 500 bound, the middle
  // column straight ahead. The far area is at the target's range, well off
  // to the side.
  struct Case {
    const char* name;
    const char* points;  // row,column;...
    // The areas each frame should report. Gate 12 of 64 falls near row 94 of 500 (12 / 64 * 500),
    // column 500. The first area covers rows 50 to 150 and columns 400 to 600 and contains that
    // point, giving 1; the second starts at column 700 and gives 0.
    int areas;
  } cases[] = {
      {"around the target", "50,400;50,600;150,600;150,400", 1},
      {"far from the target", "50,700;50,900;150,900;150,700", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string settings =
        std::string("<AppConfig AlgorithmAreaEnable='1' ObjectWnd_TopViewMode='1'><AlgorithmArea BoundSize='1000,500' "
                    "Points='") +
        c.points + "'/></AppConfig>";
    // The areas are read from the settings when a window opens, so each case needs a new one.
    m_window.reset();
    CScoutraDlg* window = Open(settings.c_str());
    Detect();
    EnergyAreaCounts energy;
    VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(&energy, 0);
    window->PressButton(IDC_START);
    // The outcomes are only noted here. An assertion at this point would leave the function while
    // the library still held a pointer to the local listener, so they are checked after the stop
    // and the removal.
    const bool started = VRX_Interface_RadarCtrl_IsStarted();
    const bool reached = started && UiProcessUntil([&] { return energy.Counts().size() >= 4; });
    window->PressButton(IDC_START);  // no listener call follows
    VRX_Interface_RadarProcessFilter_MOD_Del_DataProcessListener(&energy);
    ASSERT_TRUE(started);
    ASSERT_TRUE(reached) << "frames: " << energy.Counts().size();
    // Compares every frame received, however many there were, with the same expected count.
    EXPECT_EQ(energy.Counts(), std::vector<int>(energy.Counts().size(), c.areas));
  }
}

// The end of the file is reported from a thread, as during a replay, and the window is deleted
// before the delayed message is due. Handling events for another 300 ms gives a message left
// behind the time to arrive at the deleted window.
TEST_F(RunCommandsTest, AReplayEndJustBeforeTheWindowGoesIsNeverHandled) {
  CScoutraDlg* window = Open();
  std::thread reader([window] { window->Run().OnFileRadarReadEnd(0); });  // the replay's read thread
  reader.join();
  m_window.reset();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
}

// Each round of the loop adds 61 characters, so a start of 40 ends at 284, past the limit of 259,
// while no single folder name exceeds 60. The configuration is copied in so that length is the
// only reason left for a refusal.
TEST_F(RunCommandsTest, AFolderTooLongForTheRecordIsRefused) {
  CScoutraDlg* window = Open();
  // A recording folder of more than 259 characters, with its configuration.
  std::string longFolder = m_folder.Path() + "recordings";
  while (longFolder.size() <= 259) longFolder += "/" + std::string(60, 'r');
  std::filesystem::create_directories(longFolder);
  std::filesystem::copy_file(m_folder.Path() + "Radar_Config.ini", longFolder + "/FILE_Radar_Config.ini");
  m_chooser.pathAnswers = {QString::fromStdString(longFolder)};
  QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted()) << "a cut path would replay another folder";
  EXPECT_EQ(Button(IDC_REPLAY)->GetCheck(), 0);
  EXPECT_EQ(gRadarParameter.ReplayFlag, 0);

  // Taken before the refusal for comparison. The short folder chosen afterwards is accepted, which
  // shows that the refusal came from the length and not from the command.
  const std::string saveFolder = window->Run().Settings().saveFolder;
  m_chooser.pathAnswers = {QString::fromStdString(longFolder)};
  window->PressButton(IDC_SAVE_PATH);
  EXPECT_EQ(window->Run().Settings().saveFolder, saveFolder) << "the old save folder stays";
  const std::string shortFolder = m_folder.Path() + "recordings";
  m_chooser.pathAnswers = {QString::fromStdString(shortFolder)};
  window->PressButton(IDC_SAVE_PATH);
  EXPECT_EQ(window->Run().Settings().saveFolder, shortFolder);
}

// Draws a triangle through the main window and follows it into the settings and into the sector's
// slot. The button named 2006 starts the drawing, left clicks add points and a right click closes
// the polygon.
TEST_F(RunCommandsTest, ThreeClicksAndARightClickStoreAMonitorArea) {
  CScoutraDlg* window = Open();
  const RECT r = window->Sector()->SectorRect();
  const int width = r.right - r.left, height = r.bottom - r.top;
  window->AreaDialog().show();
  QTest::mouseClick(window->AreaDialog().findChild<QAbstractButton*>("2006"), Qt::LeftButton);
  EXPECT_EQ(window->Areas().DrawMode(), 1);
  Click(Qt::LeftButton, SectorPoint(height / 2, width / 2));
  Click(Qt::LeftButton, SectorPoint(height / 2, width / 2 + 20));
  // Lies above and to the left of the sector, so its mapped coordinates are negative; the count
  // below stays at three.
  Click(Qt::LeftButton, QPoint(1, 1));  // outside the sector: ignored
  Click(Qt::LeftButton, SectorPoint(height / 2 + 20, width / 2));
  ASSERT_EQ(window->Areas().DrawnPoints().size(), 3u);
  // The clicks are marked in red while the polygon is drawn.
  const QImage shot = window->grab().toImage();
  // The mark is a filled circle centred on the click, so the pixel at the click itself has to be
  // red.
  EXPECT_EQ(shot.pixelColor(SectorPoint(height / 2, width / 2)), QColor(0xFF, 0, 0));

  const QPoint before = window->pos();
  // The right click only ends the drawing: its own position does not become a fourth point, as the
  // stored text below shows.
  Click(Qt::RightButton, SectorPoint(10, 10));
  EXPECT_EQ(window->Areas().DrawMode(), 0);
  EXPECT_EQ(window->pos(), before);
  const auto areas = m_document.GetSettingsNode().GetChildren("MonitorArea");
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(std::string(areas[0].GetAttribute("BoundSize")),
            std::to_string(width) + "," + std::to_string(height));
  // Points are stored as row,column. A sector of 400 by 200 pixels gives "100,200;100,220;120,200"
  // with the bound size "400,200".
  const std::string points = std::to_string(height / 2) + "," + std::to_string(width / 2) + ";" +
                             std::to_string(height / 2) + "," + std::to_string(width / 2 + 20) + ";" +
                             std::to_string(height / 2 + 20) + "," + std::to_string(width / 2);
  EXPECT_EQ(std::string(areas[0].GetAttribute("Points")), points);
  const tagSECTOR_AREA* slot = window->Sector()->Model().MonitorArea(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->used);

  // Two points make no area.
  QTest::mouseClick(window->AreaDialog().findChild<QAbstractButton*>("2006"), Qt::LeftButton);
  Click(Qt::LeftButton, SectorPoint(5, width / 2));
  Click(Qt::LeftButton, SectorPoint(6, width / 2 + 5));
  Click(Qt::RightButton, SectorPoint(10, 10));
  EXPECT_EQ(m_document.GetSettingsNode().GetChildren("MonitorArea").size(), 1u);
  // The slot after the stored area has to stay free, so the abandoned drawing reached neither the
  // settings nor the sector.
  EXPECT_FALSE(window->Sector()->Model().MonitorArea(1)->used);
}

// One area of each kind is stored, so a delete that took too much would show in the other kind.
// Each delete is checked in the settings and in the sector's slots, which have to change together.
TEST_F(RunCommandsTest, ApplyWritesTheGateRangeAndEachDeleteRemovesOnlyItsKind) {
  CScoutraDlg* window = Open(
      "<AppConfig AlgorithmAreaEnable='1'>"
      "<MonitorArea BoundSize='100,50' Points='1,1;1,20;20,1'/>"
      "<AlgorithmArea BoundSize='100,50' Points='1,1;1,20;20,1'/>"
      "</AppConfig>");
  CAreaMonitorDlg& dialog = window->AreaDialog();
  // The dialog has not been shown, so plain isVisible would be false for each child; isVisibleTo
  // tells whether the button would appear with the dialog.
  EXPECT_TRUE(dialog.findChild<QWidget*>("2008")->isVisibleTo(&dialog));
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MIN, 3);
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MAX, 20);
  QTest::mouseClick(dialog.findChild<QAbstractButton*>("2003"), Qt::LeftButton);
  // Gates are stored with one decimal, so a typed 3 is saved as "3.0".
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMin"), "3.0");
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMax"), "20.0");

  QTest::mouseClick(dialog.findChild<QAbstractButton*>("2007"), Qt::LeftButton);
  EXPECT_EQ(m_document.GetSettingsNode().GetChildren("MonitorArea").size(), 0u);
  EXPECT_EQ(m_document.GetSettingsNode().GetChildren("AlgorithmArea").size(), 1u);
  EXPECT_FALSE(window->Sector()->Model().MonitorArea(0)->used);
  EXPECT_TRUE(window->Sector()->Model().AlgorithmArea(0)->used);
  QTest::mouseClick(dialog.findChild<QAbstractButton*>("2009"), Qt::LeftButton);
  EXPECT_EQ(m_document.GetSettingsNode().GetChildren("AlgorithmArea").size(), 0u);
  EXPECT_FALSE(window->Sector()->Model().AlgorithmArea(0)->used);
}

// The helper applies 20 to 3 over a stored range of 2 to 9. The refusal has to leave both the
// settings and the sector at the old range, not only show its balloon.
TEST_F(RunCommandsTest, AFirstGatePastTheLastIsRefusedWithTheBalloon) {
  CScoutraDlg* window = Open("<AppConfig ObjectWnd_GateMin='2.0' ObjectWnd_GateMax='9.0'/>");
  CAreaMonitorDlg& dialog = window->AreaDialog();
  const std::optional<tagBALLOON_MESSAGE> balloon = ApplyAFirstGatePastTheLast(dialog);
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMin"), "2.0") << "nothing applied";
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMax"), "9.0");
  EXPECT_EQ(window->Sector()->Model().GateMin(), 2.0);
  EXPECT_EQ(window->Sector()->Model().GateMax(), 9.0);
  ASSERT_TRUE(balloon.has_value());
  // The limit named is the last gate just typed, 3, and not the 9 still in use.
  EXPECT_EQ(balloon->text.toStdString(), "MinValue Must <= 3");

  // Equal gates are one gate, taken.
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MIN, 3);
  QTest::mouseClick(dialog.findChild<QAbstractButton*>("2003"), Qt::LeftButton);
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMin"), "3.0");
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMax"), "3.0");
}

TEST_F(RunCommandsTest, TheDetectionButtonsNeedTheSettingAndASwatchTakesTheChosenColour) {
  CScoutraDlg* window = Open();
  CAreaMonitorDlg& dialog = window->AreaDialog();
  EXPECT_FALSE(dialog.findChild<QWidget*>("2008")->isVisibleTo(&dialog));
  EXPECT_FALSE(dialog.findChild<QWidget*>("2009")->isVisibleTo(&dialog));
  dialog.show();
  // One answer for each chooser: the first picks a colour and -1 cancels the second. A COLORREF
  // keeps red in its lowest byte, so 0x0000FF is pure red, as the pixel check below confirms.
  m_chooser.colourAnswers = {0x0000FF, -1};
  QWidget* swatch = dialog.findChild<QWidget*>("2004");
  QTest::mouseDClick(swatch, Qt::LeftButton);
  EXPECT_EQ(m_chooser.questions.back().kind, CUiTestChooser::Question::COLOUR);
  // For a colour question the type field carries the starting colour; 0xFFFF00 is blue and green
  // without red.
  EXPECT_EQ(m_chooser.questions.back().type, 0xFFFF00u) << "the chooser starts from the swatch's colour";
  EXPECT_EQ(dialog.InactiveColour(), 0x0000FFu);
  const QImage shot = swatch->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0xFF, 0, 0));
  QTest::mouseDClick(dialog.findChild<QWidget*>("2005"), Qt::LeftButton);
  // Read as a COLORREF this is red 0xDC, green 0x54 and no blue.
  EXPECT_EQ(dialog.ActiveColour(), 0x54DCu) << "a cancelled chooser keeps the colour";
}

TEST_F(RunCommandsTest, TheAreaDialogShowsTheAppliedRangeAndNamesWhatEachDeleteRemoves) {
  CScoutraDlg* window = Open("<AppConfig AlgorithmAreaEnable='1' ObjectWnd_GateMin='2.0' ObjectWnd_GateMax='9.0'/>");
  CAreaMonitorDlg& dialog = window->AreaDialog();
  EXPECT_EQ(dialog.findChild<QAbstractButton*>("2007")->text().toStdString(), "Delete Monitor Areas");
  EXPECT_EQ(dialog.findChild<QAbstractButton*>("2009")->text().toStdString(), "Delete Detect Areas");
  const int withDetection = dialog.height();
  // The distance between the bottoms of the two delete buttons is the height of one row with its
  // gap. A dialog 200 high with rows 24 apart has to shrink to 176 without the detection row.
  const int rowStep = dialog.GetDlgItem(IDC_AREA_DEL_DETECT)->geometry().bottom() -
                      dialog.GetDlgItem(IDC_AREA_DEL_MONITOR)->geometry().bottom();

  // Typed, closed without Apply, opened again: the range in use.
  QTest::mouseClick(Button(IDC_AREA_MONITOR), Qt::LeftButton);
  ASSERT_TRUE(dialog.isVisible());
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MIN, 5);
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MAX, 7);
  // Closing discards the typed 5 and 7, because only Apply hands a range over; the next opening
  // has to fill the fields from the range in use.
  dialog.close();
  ASSERT_FALSE(dialog.isVisible());
  QTest::mouseClick(Button(IDC_AREA_MONITOR), Qt::LeftButton);
  // The field shows the gate without decimals although the setting reads "2.0".
  EXPECT_EQ(dialog.GetDlgItemText(IDC_AREA_GATE_MIN).toStdString(), "2");
  EXPECT_EQ(dialog.GetDlgItemText(IDC_AREA_GATE_MAX).toStdString(), "9");
  // Applied, it stays.
  SetDlgItemDouble(&dialog, IDC_AREA_GATE_MIN, 3);
  QTest::mouseClick(dialog.findChild<QAbstractButton*>("2003"), Qt::LeftButton);
  dialog.close();
  QTest::mouseClick(Button(IDC_AREA_MONITOR), Qt::LeftButton);
  EXPECT_EQ(dialog.GetDlgItemText(IDC_AREA_GATE_MIN).toStdString(), "3");
  dialog.close();

  // Without the detection buttons their row goes, margin and all.
  m_window.reset();
  window = Open();
  EXPECT_EQ(window->AreaDialog().height(), withDetection - rowStep);
  const QImage shot = window->AreaDialog().grab().toImage();
  // The picture is compared as well, since drawing the dialog can bring a pending layout into
  // effect and change its height.
  EXPECT_EQ(shot.height(), withDetection - rowStep);
}

// In Chinese the area dialog's balloon and the folder choosers' captions
// are Chinese as well; each caption says what is chosen.
TEST_F(RunCommandsTest, InChineseTheGateBalloonAndTheFolderCaptionsAreChinese) {
  const struct {
    const char* locale;
    const char* title;
    const char* balloon;
    const char* replayCaption;
    const char* saveCaption;
  } cases[] = {{"zh-cn", "数据无效", "最小值 必须 <= 3", "选择要回放的记录文件夹", "选择保存记录数据的文件夹"},
               {"en-US", "Data Invalid", "MinValue Must <= 3", "Choose Recording Folder to Replay",
                "Choose Folder for Recorded Data"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // Set before the window opens, so that the texts loaded during set-up are in this language
    // too. The loop ends with English set.
    UiSetPreferredLanguage(c.locale);
    CScoutraDlg* window = Open("<AppConfig ObjectWnd_GateMin='2.0' ObjectWnd_GateMax='9.0'/>");
    CAreaMonitorDlg& dialog = window->AreaDialog();
    const std::optional<tagBALLOON_MESSAGE> balloon = ApplyAFirstGatePastTheLast(dialog);
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->title.toStdString(), c.title);
    EXPECT_EQ(balloon->text.toStdString(), c.balloon);
    dialog.hide();

    // Forgets earlier questions, so that entries 0 and 1 are exactly the two choosers opened next.
    m_chooser.questions.clear();
    QTest::mouseClick(Button(IDC_REPLAY), Qt::LeftButton);  // choosers cancelled
    QTest::mouseClick(Button(IDC_SAVE_PATH), Qt::LeftButton);
    ASSERT_EQ(m_chooser.questions.size(), 2u);
    EXPECT_EQ(m_chooser.questions[0].kind, CUiTestChooser::Question::FOLDER);
    EXPECT_EQ(m_chooser.questions[0].caption.toStdString(), c.replayCaption);
    EXPECT_EQ(m_chooser.questions[1].kind, CUiTestChooser::Question::FOLDER);
    EXPECT_EQ(m_chooser.questions[1].caption.toStdString(), c.saveCaption);
    // Closes the window before the next round changes the language.
    m_window.reset();
  }
}

}  // namespace
