// The radar run without widgets: a program folder with the simulator's
// "Radar_Config.ini", a view that records what the controller asks of the
// window, a sector model of the window's size.
#include "scoutra/ScoutraRunController.h"

#include "procyra/control/RadarCtrlExports.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"
#include "scoutra/ObjectSectorModel.h"
#include "scoutra/RunControl.h"
#include "scoutra/ScoutraStrings.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/XMLParser.h"

#include "commora/BaseString.h"
#include "commora/FileUtil.h"
#include "commora/SerialUtil.h"
#include "ui/UiStrings.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the calls as text, in order: "message <caption>: <text>",
// "enable <id> <0|1>", "check <id> <n>", "choose <caption> <start>", ...
// Texts are "#<id>".
class CFakeRunView : public IScoutraRunView {
public:
  // Ids in place of wording let most tests compare which string was chosen, whatever the language:
  // id 60100 reads "#60100". Tests of the wording itself set realTexts and must then load the
  // string table first.
  QString Text(UINT id) const override { return realTexts ? UiLoadString(id) : "#" + QString::number(id); }
  void ShowWaiting(const QString& text) override { Note("waiting " + text); }
  void HideWaiting() override { Note("waiting hidden"); }
  // The box type goes to a list of its own, not into the noted text. Clearing calls therefore
  // leaves messageTypes as it was: a test with several boxes either clears both or looks at
  // back().
  void ShowMessage(const QString& text, const QString& caption, UINT type) override {
    Note("message " + caption + ": " + text);
    messageTypes.push_back(type);
  }
  // Besides the note, the last state of each button is kept in a map that survives calls.clear(),
  // so Enabled() still answers for changes made before the clear.
  void EnableButton(int id, bool enable) override {
    Note(QString("enable %1 %2").arg(id).arg(enable ? 1 : 0));
    enabled[id] = enable;
  }
  void CheckButton(int id, int check) override { Note(QString("check %1 %2").arg(id).arg(check)); }
  // Each call uses up one queued answer, and the note is made before the answer is known, so a
  // cancelled chooser is visible too. With no answer left it returns false and leaves *folder
  // untouched.
  bool ChooseFolder(const QString& caption, const QString& start, QString* folder) override {
    Note("choose " + caption + " " + start);
    if (folders.empty()) return false;
    *folder = folders.front();
    folders.erase(folders.begin());
    return true;
  }
  // The port is written on every detection, also when it is 0, while the two strings stay as the
  // caller passed them.
  void DetectDevice(eRADAR_SOURCE_TYPE& source, CBaseStringA&, CBaseStringA&, int& port) override {
    Note("detect");
    source = static_cast<eRADAR_SOURCE_TYPE>(detectedSource);
    port = detectedPort;
  }
  void ApplySectorSettings() override { Note("sector settings"); }
  void RepaintSector() override { Note("sector repaint"); }
  void ShowObjectInfo(const ObjectInfoSlots& shown) override {
    Note("labels");
    labels = shown;
  }
  void ShowTargetMode() override { Note("target mode"); }
  void StartRun() override { Note("run started"); }
  void EndRun() override { Note("run ended"); }
  // This runs on the thread that delivers the lists, and Note() appends to a vector without a
  // lock, so the call is only counted. Tests wait on the counter.
  void PostObjectInfoRefresh() override { ++refreshPosts; }
  // Called from the replay's read thread, so it counts instead of noting. Nothing is delivered
  // after the delay: a test has to call OnReplayEnd itself for each post, as the window's message
  // loop would.
  void PostReplayEnd(uint32_t delayMs) override {
    EXPECT_EQ(delayMs, kReplayEndCheckMs);
    ++replayEndPosts;
  }
  void CancelReplayEnd() override { Note("replay end cancelled"); }
  void DropRunMessages() override { Note("messages dropped"); }

  // The calls that contain part, in order.
  std::vector<std::string> Calls(const std::string& part = "") const {
    // The match is a plain substring search over the whole noted text, and an empty part finds
    // every call. "message" also matches "messages dropped", which a stop notes, so box checks
    // must look before the stop or clear the calls after it.
    std::vector<std::string> found;
    for (const std::string& call : calls)
      if (call.find(part) != std::string::npos) found.push_back(call);
    return found;
  }
  // A button that was never switched counts as disabled. An EXPECT_FALSE on this alone does not
  // prove that the controller disabled it.
  bool Enabled(int id) const {
    auto it = enabled.find(id);
    return it != enabled.end() && it->second;
  }

  bool realTexts = false;  // the program's string table in place of "#<id>"
  // Kept as an int so that a test can also set 0, which stands for nothing found; DetectDevice
  // casts it.
  int detectedSource = RADAR_SOURCE_SIMULATOR;
  int detectedPort = 0;
  std::vector<QString> folders;  // the chooser's answers; none: cancelled
  std::vector<std::string> calls;
  std::vector<UINT> messageTypes;
  std::map<int, bool> enabled;
  ObjectInfoSlots labels{};
  // From the delivering and read threads.
  std::atomic<int> refreshPosts{0};
  // Atomic because the test's thread polls these counters while the radar's threads raise them.
  // The other members belong to the test's thread alone.
  std::atomic<int> replayEndPosts{0};

private:
  // Takes no lock, so only view calls made on the test's own thread may come through here.
  void Note(const QString& call) { calls.push_back(call.toStdString()); }
};

// Polls every 5 ms on the calling thread, so the condition may itself do work, as the replay
// test's does. The condition is tested before the clock: one that comes true during the last sleep
// still counts as met, and even a limit of 0 tests it at least once.
bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Gives each test a temporary program folder, a fake view and a sector model, but no controller: a
// test calls Open() once its files are as it wants them, because construction already reads the
// configuration.
class RunControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // With an empty path the copy below would land in the working directory, so the test ends here
    // instead.
    ASSERT_FALSE(m_folder.Path().empty());
    std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini",
                               m_folder.Path() + "Radar_Config.ini");
    m_sector.SetClientSize(352, 178);
    m_sector.UpdateLayout();
  }
  void TearDown() override {
    // Detach removes the listeners before the object goes away, so no radar thread can call into a
    // destroyed controller. Tests that detach in their own loop come through here a second time,
    // so Detach must bear being repeated. A test that never opened a controller has none to
    // detach.
    if (m_run) m_run->Detach();
    m_run.reset();
    // The record is a global that every test in the process shares, so what this test detected or
    // loaded must not reach the next one.
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }
  // The controller on settings text, registered as the window does it.
  CScoutraRunController& Open(const char* settings = "<AppConfig/>") {
    std::string text = settings;
    m_document.LoadFromBuffer(text.data(), text.size());
    // The new controller is built before the assignment destroys the old one, so for a moment two
    // would exist. Tests that open more than once therefore reset m_run first. The settings and
    // the sector must be in place before Attach, after which lists can arrive.
    m_run = std::make_unique<CScoutraRunController>(&m_view, m_document, m_folder.Path());
    m_run->Settings().LoadAppConfig(m_document, m_folder.Path());
    m_run->SetSector(&m_sector);
    m_run->Attach();
    return *m_run;
  }
  size_t Tracks() {
    // While a radar runs, the delivering thread changes the tracks, so even reading their number
    // needs the lock.
    CAutoBaseLock lock(m_sector.TargetLock());
    return m_sector.Tracks().size();
  }
  // Starts the detected simulator and waits for n target lists.
  void RunFor(int lists) {
    // The counter is never reset, so lists are counted from its value before the start. With 3
    // lists already seen and 5 wanted, the wait ends at 8.
    const int before = m_view.refreshPosts.load();
    // A failed ASSERT only leaves this helper, not the test, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. A run whose wait fails is not stopped here but by TearDown's
    // Detach. Detect must have come first, or there is no source to start.
    ASSERT_TRUE(m_run->Start()) << ::testing::PrintToString(m_view.Calls("message"));
    ASSERT_TRUE(WaitFor([&] { return m_view.refreshPosts.load() >= before + lists; })) << "lists of the run";
    m_run->Stop();
  }
  // The recording folders below save.
  static std::vector<std::string> Recordings(const std::string& save) {
    // A recording is recognised by the configuration snapshot inside it. Only direct subfolders of
    // save are looked at, and other entries there are passed over.
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(save))
      if (std::filesystem::exists(entry.path() / "FILE_Radar_Config.ini")) found.push_back(entry.path().string());
    return found;
  }

  CScoutraTempFolder m_folder{"runcontroller"};
  XMLParser m_document;
  CFakeRunView m_view;
  CObjectSectorModel m_sector;
  std::unique_ptr<CScoutraRunController> m_run;
};

TEST_F(RunControllerTest, DetectWithAndWithoutABoard) {
  struct Case {
    const char* name;
    bool configFile;
    int source;
    std::vector<std::string> messages;
    bool startEnabled;
  } cases[] = {
      {"no configuration file", false, RADAR_SOURCE_SIMULATOR, {"message #60000: #60100"}, false},
      {"nothing found", true, 0, {"message #60000: #60109\r\n#60110\r\n#60118"}, false},
      {"a network client runs no radar here", true, RADAR_SOURCE_NET_CLIENT,
       {"message #60000: #60109\r\n#60110\r\n#60118"}, false},
      {"the simulator", true, RADAR_SOURCE_SIMULATOR, {"message #60002: #60108"}, true},
      {"a serial board", true, RADAR_SOURCE_SERIAL, {"message #60002: #60103"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's controller goes before the file is restored and a new one is opened, so
    // each case starts with no device detected.
    m_run.reset();
    m_view.calls.clear();
    std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini",
                               m_folder.Path() + "Radar_Config.ini",
                               std::filesystem::copy_options::overwrite_existing);
    CScoutraRunController& run = Open();
    // The file is removed only after Open, since the constructor has to load it. The case thus
    // shows that Detect looks at the file again and does not rely on what was loaded earlier.
    if (!c.configFile) RemoveFileA((m_folder.Path() + "Radar_Config.ini").c_str());
    m_view.detectedSource = c.source;
    run.Detect();
    EXPECT_EQ(m_view.Calls("message"), c.messages);
    EXPECT_EQ(m_view.Enabled(IDC_RUN_START), c.startEnabled);
    EXPECT_EQ(m_view.Calls("detect").size(), c.configFile ? 1u : 0u) << "no detection without a configuration";
    // A failed detection leaves the private record at source 0. The network client is the telling
    // case: the view does report a source, yet the record must not take it over.
    EXPECT_EQ(run.PrivateParameter().CHIPCONFIGINFO.SourceType, c.startEnabled ? c.source : 0);
    EXPECT_EQ(m_view.Calls("sector settings").size(), c.startEnabled ? 1u : 0u);
    const UINT boxType = c.startEnabled ? MB_ICONINFORMATION : MB_ICONERROR | MB_TOPMOST;
    EXPECT_EQ(m_view.messageTypes, std::vector<UINT>{boxType});
    run.Detach();
    // The comparison above expects exactly one box type, and clearing calls at the top of the loop
    // does not empty this list.
    m_view.messageTypes.clear();
  }
}

TEST_F(RunControllerTest, ASerialBoardOnAnotherPortIsWrittenIntoTheConfigurationFile) {
  CScoutraRunController& run = Open();
  const std::string path = m_folder.Path() + "Radar_Config.ini";
  m_view.detectedSource = RADAR_SOURCE_SERIAL;
  m_view.detectedPort = 7;
  run.Detect();
  auto file = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(file.get());
  // The file is read into a fresh record, so the port is checked as it was saved and not as the
  // controller holds it in memory.
  ASSERT_TRUE(VRX_Interface_RadarParameter_LoadFromFile(Utf8ToWide(path.c_str()).c_str(), file.get()));
  EXPECT_EQ(file->PERIPHERALDEVICE.COMPort, 7);
  EXPECT_EQ(run.PrivateParameter().PERIPHERALDEVICE.COMPort, 7);
  // Taken after the first detection has written port 7. The second one finds the same port, and
  // comparing the full text would reveal even a rewrite that changed only the layout.
  const std::string before = ReadAll(path);
  run.Detect();
  EXPECT_EQ(ReadAll(path), before) << "the same port writes nothing";
}

TEST_F(RunControllerTest, StartShowsTheTargetsAndStopRestoresTheRecord) {
  CScoutraRunController& run = Open();
  run.Detect();
  // Drops the calls of the detection, so that the exact lists below hold those of the start alone.
  m_view.calls.clear();
  ASSERT_TRUE(run.Start());
  EXPECT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  // The order matters: the waiting text must be taken down again once the device is open, or it
  // would stay over the running display.
  EXPECT_EQ(m_view.Calls("waiting"), (std::vector<std::string>{"waiting #60200", "waiting hidden"}));
  EXPECT_EQ(m_view.Calls("run "), std::vector<std::string>{"run started"});
  EXPECT_FALSE(m_view.Enabled(IDC_RUN_REPLAY));
  EXPECT_FALSE(m_view.Enabled(IDC_RUN_SAVE_DATA));
  EXPECT_TRUE(m_view.Enabled(IDC_RUN_PAUSE));
  EXPECT_FALSE(run.Results().ResultLogPath().empty());
  // Lists come from another thread some time after Start has returned, so the track count is
  // awaited, not checked at once.
  ASSERT_TRUE(WaitFor([&] { return Tracks() > 0; })) << "the simulator's target reaches the sector";
  // The list reaches the sector just before its refresh is posted.
  EXPECT_TRUE(WaitFor([&] { return m_view.refreshPosts.load() > 0; }));

  m_view.calls.clear();
  run.Stop();
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  // Stop empties the sector as well, so no target of the ended run stays on the display.
  EXPECT_EQ(Tracks(), 0u);
  EXPECT_EQ(m_view.Calls("run "), std::vector<std::string>{"run ended"});
  EXPECT_EQ(m_view.Calls("sector repaint").size(), 1u);
  EXPECT_EQ(m_view.Calls("messages dropped").size(), 1u);
  EXPECT_TRUE(m_view.Enabled(IDC_RUN_START));
  EXPECT_TRUE(m_view.Enabled(IDC_RUN_REPLAY));
  EXPECT_FALSE(m_view.Enabled(IDC_RUN_PAUSE));
  // The record goes back to its state after detection, with the simulator as source, and not to
  // the source 0 of construction. Otherwise a second start would need a new detection.
  EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.SourceType, RADAR_SOURCE_SIMULATOR);
  EXPECT_EQ(gRadarParameter.DATASAVE.SaveData, run.PrivateParameter().DATASAVE.SaveData);
  // The log is read after Stop and before any Detach, so Stop itself must have brought the lines
  // to disk, and the path must stay known after the run.
  const std::string log = ReadAll(run.Results().ResultLogPath());
  EXPECT_FALSE(log.empty()) << "the run's lines are on disk";
}

TEST_F(RunControllerTest, EachTargetListPostsOneRefreshAndReachesTheSectorAsItIs) {
  CScoutraRunController& run = Open();
  // The list is handed straight to the listener with no radar running, so the counts and positions
  // below are exact and need no waiting.
  CTargetList list;
  list.Add(Target(5, 1.5, -12.5, 0.3)).Add(Target(6, 2.5, 30, -1.25));
  run.OnRadarObjectDisplayInfoList(1, list.List(), 0);
  EXPECT_EQ(m_view.refreshPosts.load(), 1);
  run.OnRadarObjectDisplayInfoList(2, list.List(), 0);
  EXPECT_EQ(m_view.refreshPosts.load(), 2);
  CAutoBaseLock lock(m_sector.TargetLock());
  ASSERT_EQ(m_sector.Tracks().size(), 2u);
  // The newest point stands at the front of a trail. The target at range 1.5 lies at gate 15, ten
  // gates per unit of range with this configuration, and its angle of -12.5 becomes -102.5.
  const tagSECTOR_TRAIL_POINT& newest = m_sector.Tracks().back()->points.front();
  EXPECT_EQ(m_sector.Tracks().back()->id, 5);
  EXPECT_EQ(newest.range, 15.0) << "gates";
  EXPECT_EQ(newest.angle, -12.5 - 90.0) << "the display's angle";
  EXPECT_EQ(newest.spare, 40.0) << "the power";
  // Both lists held the same ids, so the second one lengthened the two trails and added no tracks.
  EXPECT_EQ(m_sector.Tracks().back()->points.size(), 2u);
}

TEST_F(RunControllerTest, SaveDataOnRecordsTheRunOffRecordsNothing) {
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save on" : "save off");
    // Each pass saves into a folder of its own, so the recording of the first pass cannot be
    // counted in the second, which expects none.
    CScoutraTempFolder folder{"runsave"};
    const std::string settings =
        std::string("<AppConfig SaveData='") + (save ? "1" : "0") + "' SaveDataPath='" + folder.Path() + "'/>";
    m_run.reset();
    CScoutraRunController& run = Open(settings.c_str());
    run.Detect();
    ASSERT_NO_FATAL_FAILURE(RunFor(3));
    EXPECT_EQ(Recordings(folder.Path()).size(), save ? 1u : 0u);
    EXPECT_EQ(gRadarParameter.DATASAVE.SaveData, run.PrivateParameter().DATASAVE.SaveData)
        << "the record is as it was outside the run";
    // The controller is detached while this pass's save folder still exists, since the folder
    // object goes out of scope at the end of the loop body.
    run.Detach();
  }
}

TEST_F(RunControllerTest, AReplayRunsToItsEndAndStopsByItself) {
  CScoutraTempFolder save{"runreplay"};
  const std::string settings = "<AppConfig SaveData='1' SaveDataPath='" + save.Path() + "'/>";
  CScoutraRunController& run = Open(settings.c_str());
  run.Detect();
  // The replay needs real files, so a live run of at least five lists is recorded first.
  ASSERT_NO_FATAL_FAILURE(RunFor(5));
  const std::vector<std::string> recordings = Recordings(save.Path());
  ASSERT_EQ(recordings.size(), 1u);

  // A cancelled chooser starts nothing.
  m_view.calls.clear();
  // No answer is queued, so the chooser reports a cancel. The replay button must then be unchecked
  // again, although nothing was started.
  run.Replay();
  EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(m_view.Calls("choose"), std::vector<std::string>{"choose #60702 " + save.Path()});
  EXPECT_EQ(m_view.Calls("check"), std::vector<std::string>{"check 1101 0"});

  m_sector.ClearObjects();
  m_view.calls.clear();
  // The recorded run has already raised the counter, so only a rise above this value proves that
  // the replay delivered targets.
  const int listsBefore = m_view.refreshPosts.load();
  m_view.folders = {QString::fromStdString(recordings[0])};
  run.Replay();
  ASSERT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_EQ(gRadarParameter.ReplayFlag, 1);
  EXPECT_FALSE(m_view.Enabled(IDC_RUN_START));
  // The chosen folder is also written into the settings document, not only used for this replay.
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("DataFilePath"), recordings[0].c_str());
  EXPECT_TRUE(m_view.Calls("message").empty());

  // The window's message loop: each posted end is handled on this thread.
  int handled = 0;
  // The condition plays the message loop: the read thread only raises the counter, and each post
  // is handled once, here, on the thread that owns the controller. OnReplayEnd stops the run only
  // when no data is left, so the wait is for the radar to be stopped and not for the first post.
  ASSERT_TRUE(WaitFor([&] {
    while (handled < m_view.replayEndPosts.load()) {
      ++handled;
      run.OnReplayEnd();
    }
    return !VRX_Interface_RadarCtrl_IsStarted();
  })) << "the end of the files stops the replay";
  EXPECT_GT(m_view.refreshPosts.load(), listsBefore) << "the recording's targets";
  EXPECT_EQ(gRadarParameter.ReplayFlag, 0);
  // One start and one end: a further post handled after the stop must not end the run twice.
  EXPECT_EQ(m_view.Calls("run "), (std::vector<std::string>{"run started", "run ended"}));
  EXPECT_TRUE(m_view.Enabled(IDC_RUN_START));
}

// A folder the recorder cannot take, and folders that cannot be replayed:
// each is shown with what was kept or which file and why, never only logged.
TEST_F(RunControllerTest, AFolderThatCannotBeUsedIsShownWithTheReason) {
  ScoutraUseEnglishStrings();
  m_view.realTexts = true;
  CScoutraRunController& run = Open();
  // The folder in use before the refused choice. It must survive in the settings, and the box
  // names it so that the operator knows where recordings still go.
  const std::string kept = run.Settings().saveFolder;
  // 262 Chinese characters: 786 bytes, over the recorder's 259 characters.
  QString tooLong = QString::fromStdString(m_folder.Path());
  while (tooLong.size() < 262) tooLong += QString::fromUtf8("长");
  m_view.folders = {tooLong};
  run.ChooseSaveFolder();
  EXPECT_EQ(run.Settings().saveFolder, kept);
  ASSERT_EQ(m_view.Calls("message").size(), 1u);
  EXPECT_EQ(m_view.Calls("message")[0],
            "message Error: This folder is too long for the recorder (at most 259 characters):\r\n" +
                tooLong.toStdString() + "\r\nRecordings still go to:\r\n" + kept);
  EXPECT_EQ(m_view.messageTypes.back(), UINT(MB_ICONERROR | MB_TOPMOST));

  const std::string replays = m_folder.Path() + "replays/";
  std::filesystem::create_directories(replays + "empty");
  std::filesystem::create_directories(replays + "notini");
  WriteAll(replays + "notini/FILE_Radar_Config.ini", "a text, no configuration\n");
  // A folder bearing the configuration file's name: a mere test for existence would accept it, and
  // only reading it fails.
  std::filesystem::create_directories(replays + "folder/FILE_Radar_Config.ini");
  // The first three cases name the configuration file inside the chosen folder, as that is what
  // could not be read. The overlong path is refused for itself, so there the folder is named.
  const struct {
    QString folder;
    std::string says;
  } cases[] = {
      {QString::fromStdString(replays + "empty"),
       replays + "empty/FILE_Radar_Config.ini:\r\nNo such file or directory"},
      {QString::fromStdString(replays + "notini"),
       replays + "notini/FILE_Radar_Config.ini:\r\nit holds no radar configuration (no [VERSION] section)"},
      {QString::fromStdString(replays + "folder"), replays + "folder/FILE_Radar_Config.ini:\r\nIs a directory"},
      {tooLong, tooLong.toStdString() + ":\r\nits path is longer than 259 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // No detection was made in this test, so these refusals also show that a replay gets as far as
    // checking its folder without a detected device.
    m_view.calls.clear();
    m_view.folders = {c.folder};
    run.Replay();
    EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
    EXPECT_EQ(gRadarParameter.ReplayFlag, 0) << "the record is restored";
    EXPECT_EQ(m_view.Calls("message"), std::vector<std::string>{"message Error: Cannot replay\r\n" + c.says});
    EXPECT_EQ(m_view.Calls("check"), std::vector<std::string>{"check 1101 0"});
  }
}

// A folder with a configuration snapshot but no recording (only files of
// other kinds, and a folder named like a recording) starts nothing, opens
// no result log, and says so in the box: the folder and what was looked
// for. A recording's name is taken in any case.
TEST_F(RunControllerTest, AReplayFolderWithoutRecordedDataSaysSoAndStartsNothing) {
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  UiInitModule("scoutra", strings, count);
  m_view.realTexts = true;
  const std::string folder = m_folder.Path() + "snapshot only";
  std::filesystem::create_directories(folder + "/RadarData_1.dat");
  // A valid snapshot, so the refusal can only come from the missing data and not from the
  // configuration check, which the folder passes.
  std::filesystem::copy_file(m_folder.Path() + "Radar_Config.ini", folder + "/FILE_Radar_Config.ini");
  // This file has a recording's name but another ending, and the next one has ".dat" in the middle
  // only: the end of the name decides.
  WriteAll(folder + "/RadarData_1.txt", "notes, no recording");
  WriteAll(folder + "/RadarData_1.dat.bak", "an old copy");
  CScoutraRunController& run = Open();
  // Makes the simulator startable, so that the check on the start button below can tell whether a
  // refused replay leaves that state alone.
  run.Detect();
  const struct {
    const char* locale;
    std::string says;
  } cases[] = {
      {"en-US", "message Error: Cannot replay\r\n" + folder + ":\r\nit holds no recorded data (no \".dat\" or \".gz\" file)"},
      {"zh-cn", "message 错误: 无法回放\r\n" + folder + "：\r\n其中没有记录的数据（没有 \".dat\" 或 \".gz\" 文件）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // One controller serves both languages, so the text must be looked up when the box is shown
    // and not kept from an earlier time.
    UiSetPreferredLanguage(c.locale);
    m_view.calls.clear();
    m_view.folders = {QString::fromStdString(folder)};
    run.Replay();
    EXPECT_FALSE(VRX_Interface_RadarCtrl_IsStarted());
    EXPECT_EQ(gRadarParameter.ReplayFlag, 0) << "the record is restored";
    EXPECT_EQ(m_view.Calls("message"), std::vector<std::string>{c.says});
    EXPECT_EQ(m_view.messageTypes.back(), UINT(MB_ICONERROR | MB_TOPMOST));
    EXPECT_TRUE(m_view.Calls("waiting").empty()) << "no device was opened";
    EXPECT_EQ(m_view.Calls("check"), std::vector<std::string>{"check 1101 0"});
    EXPECT_TRUE(m_view.Enabled(IDC_RUN_START)) << "the detected simulator can still start";
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "Log")) << "no result log";
  }

  // A recording named in capitals is a recording.
  WriteAll(folder + "/RADARDATA_2.DAT", std::string(64, '\0'));
  m_view.calls.clear();
  m_view.folders = {QString::fromStdString(folder)};
  run.Replay();
  EXPECT_TRUE(VRX_Interface_RadarCtrl_IsStarted());
  EXPECT_TRUE(m_view.Calls("message").empty()) << ::testing::PrintToString(m_view.Calls("message"));
  // Stopped by hand, without waiting for the end of the file; this part only shows that the replay
  // was accepted.
  run.Stop();
  // The language holds for the whole process, so it is set back for the tests that follow.
  UiSetPreferredLanguage("en-US");
  m_view.realTexts = false;
}

// Nothing found: the box says what was looked for, from the configuration's
// source kind, and what to check.
TEST_F(RunControllerTest, NoDeviceDetectedSaysWhatWasLookedForAndWhatToCheck) {
  ScoutraUseEnglishStrings();
  m_view.realTexts = true;
  m_view.detectedSource = 0;
  const std::string path = m_folder.Path() + "Radar_Config.ini";
  const std::string ports = m_folder.Path() + "tty";
  // The pattern turns a port number into a path in the test's folder: port 7 becomes "tty7" there.
  // A result of 1 means the pattern was taken.
  ASSERT_EQ(CSerialUtil::SetPortPathPattern((ports + "%d").c_str()), 1);
  // Neither root exists, so serial ports of the machine that runs the test cannot turn up in the
  // box.
  SetSerialPortEnumRoots("/nonexistent/class/tty", "/nonexistent/dev");
  // An empty file is enough to make port 7 present. Port 3 has no such file, and with nothing to
  // enumerate its case reads "none present".
  WriteAll(ports + "7", "");
  const struct {
    int source;
    int port;
    std::string lookedFor;
  } cases[] = {
      {RADAR_SOURCE_SERIAL, 7, "a serial board on COM7 (" + ports + "7)"},
      {RADAR_SOURCE_SERIAL, 3, "a serial board on no serial port (none present)"},
      {RADAR_SOURCE_LIBUSB, 0, "a USB board with vendor id 0483 and product id 5740"},
      {RADAR_SOURCE_TALON2, 0, "a Talon2 USB board (vendor id 04b4, product id 00f1)"},
      {RADAR_SOURCE_TALON4, 0, "an Ethernet board at 192.168.1.50, command port 6001"},
      {RADAR_SOURCE_USB_ADAPTER, 0, "a USB adapter through its maker's library"},
      {RADAR_SOURCE_NET_CLIENT, 0,
       "nothing: SourceType 6 in Radar_Config.ini names no board that can be looked for"},
  };
  CScoutraRunController& run = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lookedFor);
    // The file is loaded, changed in a few fields and saved again, so the rest stays a complete
    // configuration. The controller opened above is kept, which works because Detect reads the
    // file afresh each time.
    auto file = std::make_unique<tagRADARPARAMETER>();
    VRX_Interface_RadarParameter_Init(file.get());
    ASSERT_TRUE(VRX_Interface_RadarParameter_LoadFromFile(Utf8ToWide(path.c_str()).c_str(), file.get()));
    file->CHIPCONFIGINFO.SourceType = c.source;
    file->PERIPHERALDEVICE.COMPort = c.port;
    // Set in every case, but used only by the USB board's text, which shows them as four hex
    // digits with the leading zero. The Talon2 text has other ids, so it does not take them from
    // the record.
    file->PERIPHERALDEVICE.USBVID = 0x0483;
    file->PERIPHERALDEVICE.USBPID = 0x5740;
    std::snprintf(file->NETDATA.ServerAddr, sizeof file->NETDATA.ServerAddr, "192.168.1.50");
    file->NETDATA.CmdPort = 6001;
    ASSERT_TRUE(VRX_Interface_RadarParameter_SaveToFile(Utf8ToWide(path.c_str()).c_str(), file.get()));
    m_view.calls.clear();
    run.Detect();
    EXPECT_EQ(m_view.Calls("message"),
              std::vector<std::string>{"message Error: No Device Detected\r\nLooked for: " + c.lookedFor +
                                       "\r\nCheck that the board is plugged in and powered, that this user may "
                                       "open it (groups dialout and plugdev, see the README), and SourceType and "
                                       "the port settings in Radar_Config.ini."});
  }
  // The port pattern and these roots are not tied to any object and would outlast the test, so
  // both are handed null at its end.
  SetSerialPortEnumRoots(nullptr, nullptr);
  CSerialUtil::SetPortPathPattern(nullptr);
}

// The radar library explains a failed start in English: under the Chinese
// caption a Chinese first line says what failed, the library's text below.
TEST_F(RunControllerTest, ALibraryErrorUnderAChineseCaptionStartsWithAChineseLine) {
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  UiInitModule("scoutra", strings, count);
  // A default-constructed QLocale is a copy of the current default locale, kept so that it can be
  // put back at the end.
  const QLocale saved;
  m_view.realTexts = true;
  // The simulator produces no board results: the start fails in the library.
  const std::string path = m_folder.Path() + "Radar_Config.ini";
  std::string config;
  {
    // The inner scope closes the file before it is written again below. Binary mode keeps its line
    // ends, so nothing but the replaced setting changes.
    std::ifstream in(path, std::ios::binary);
    config.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The leading line break ties the match to the start of a line, so a longer key that merely ends
  // in the same words is not hit.
  const std::string transfer = "\nDriverType = transfer";
  const size_t at = config.find(transfer);
  ASSERT_NE(at, std::string::npos);
  config.replace(at, transfer.size(), "\nDriverType = algorithm_ztg");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before Open
  // reads the file.
  std::ofstream(path, std::ios::binary) << config;
  const struct {
    const char* locale;
    const char* caption;
    const char* firstLine;  // null: the library's text alone
  } cases[] = {{"zh-cn", "启动设备失败", "雷达设备未能打开并完成配置，雷达库报告："},
               {"en-US", "Fail to Start Device", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    UiSetPreferredLanguage(c.locale);
    // In the second pass this destroys a controller that is still attached, so the destructor is
    // exercised without a Detach before it.
    m_run.reset();
    CScoutraRunController& run = Open();
    // Detection still succeeds, since the view simply reports the simulator. The failure therefore
    // comes from Start and not from a missing device.
    run.Detect();
    m_view.calls.clear();
    EXPECT_FALSE(run.Start());
    const std::vector<std::string> messages = m_view.Calls("message");
    ASSERT_EQ(messages.size(), 1u);
    const QString shown = QString::fromStdString(messages[0]);
    const QString prefix = QString("message %1: ").arg(QString::fromUtf8(c.caption));
    ASSERT_TRUE(shown.startsWith(prefix)) << messages[0];
    const QStringList lines = shown.mid(prefix.size()).split("\r\n");
    // In Chinese the library's text is the second line, in English the only one. value() gives an
    // empty string for a line that is not there, so a missing line fails the check below and does
    // not crash the test.
    const QString library = c.firstLine ? lines.value(1) : lines.value(0);
    if (c.firstLine) {
      EXPECT_EQ(lines.value(0).toStdString(), c.firstLine);
    }
    EXPECT_TRUE(library.startsWith("Simulator cannot produce")) << messages[0];
    // The exact number of lines makes sure that the English box has no extra introduction and the
    // Chinese one has just one.
    EXPECT_EQ(lines.size(), c.firstLine ? 2 : 1);
  }
  QLocale::setDefault(saved);
  m_view.realTexts = false;
}

}  // namespace
