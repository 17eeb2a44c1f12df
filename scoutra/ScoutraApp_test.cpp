// The program end to end: copies of scoutra run in fresh program folders
// with their own runtime folder, headless, through --demo.
#include "scoutra/ScoutraApp.h"
#include "scoutra/ScoutraDlg.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/XMLParser.h"

#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "commora/SingleInstance.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

namespace {

class ScoutraRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrx_scoutra_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_program = m_root + "/program/";
    m_runtime = m_root + "/run";
    std::filesystem::create_directories(m_program);
    std::filesystem::create_directories(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    std::filesystem::copy_file(VRX_SCOUTRA_PATH, m_program + "scoutra");
    // The simulator: a target in every frame.
    std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini",
                               m_program + "Radar_Config.ini");
  }
  void TearDown() override { RemoveFileA(m_root.c_str()); }

  // A copy started with arguments and without a display; offscreen says
  // whether the test names the offscreen platform itself.
  void Start(QProcess& process, const QStringList& arguments, bool offscreen = true) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    if (offscreen) environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(m_root + "/config"));
    environment.insert("VRX_DEBUG_LEVEL", "2");
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(m_program + "scoutra"), arguments);
    ASSERT_TRUE(process.waitForStarted(30000));
  }
  void Start(QProcess& process, int demoSeconds) { Start(process, {"--demo", QString::number(demoSeconds)}); }
  // Runs a copy to its end; returns the exit code (-1: it did not end).
  int Run(int demoSeconds) { return Run({"--demo", QString::number(demoSeconds)}); }
  int Run(const QStringList& arguments, bool offscreen = true) {
    QProcess process;
    Start(process, arguments, offscreen);
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    m_log = process.readAllStandardError().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(m_program + name); }
  // Where the copy in m_program listens for a second start's request.
  std::string RaiseSocket() const {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = old ? old : "";
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    std::string socket = GetRuntimeFilePathA(ScoutraInstanceName(m_program).c_str(), ".raise");
    if (old) setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    return socket;
  }
  // True once socket exists; false when a minute passed or the program ended.
  // Waiting on the program notices its end and keeps what it says.
  static bool WaitForSocket(QProcess& program, const std::string& socket) {
    QElapsedTimer clock;
    clock.start();
    while (!std::filesystem::exists(socket) && clock.elapsed() < 60000 && program.state() == QProcess::Running)
      program.waitForFinished(20);
    return std::filesystem::exists(socket);
  }
  XMLNode SettingsOf(XMLParser& parser) {
    std::string text = ReadAll(m_program + "appConfig.xml");
    EXPECT_EQ(parser.LoadFromBuffer(text.data(), text.size()), 1) << text;
    return parser.GetSettingsNode();
  }

  std::string m_root, m_program, m_runtime, m_log;
};

TEST_F(ScoutraRunTest, ADemoWithoutATargetEndsNonzero) {
  // A serial board that is not there: nothing is detected, nothing runs.
  std::string config = ReadAll(m_program + "Radar_Config.ini");
  const std::string simulator = "SourceType = radar_simulator";
  config.replace(config.find(simulator), simulator.size(), "SourceType = radar_tty");
  WriteAll(m_program + "Radar_Config.ini", config);
  EXPECT_NE(Run(1), 0);
  EXPECT_NE(m_log.find("no target reached"), std::string::npos) << m_log;
}

TEST_F(ScoutraRunTest, AFirstStartWritesTheDefaultsTheFolderAndThePicture) {
  ASSERT_EQ(Run(3), 0) << m_log;
  XMLParser parser;
  XMLNode settings = SettingsOf(parser);
  ASSERT_FALSE(settings.IsEmpty());
  EXPECT_STREQ(settings.GetAttribute("SaveData"), "0");
  EXPECT_STREQ(settings.GetAttribute("SaveDataPath"), "SaveData");
  EXPECT_TRUE(std::filesystem::is_directory(m_program + "SaveData"));
  QImage picture(QString::fromStdString(m_program + "scoutra_demo.png"));
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QGuiApplication::primaryScreen()->size()) << "the main window covers the screen";
  const QRgb background = qRgb(0x2A, 0x32, 0x3C);
  EXPECT_EQ(picture.pixel(picture.width() - 2, picture.height() - 2), background);
  EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() - 2), background);
}

TEST_F(ScoutraRunTest, AnUnparsableFileIsKeptAsBadAndWrittenBackWithItsSettings) {
  std::string broken = "<AppConfig SaveData=\"1\" <<";
  WriteAll(m_program + "appConfig.xml", broken);
  ASSERT_EQ(Run(3), 0) << m_log;
  EXPECT_EQ(ReadAll(m_program + "appConfig.xml.bad"), broken);
  XMLParser parser;
  XMLNode settings = SettingsOf(parser);
  ASSERT_FALSE(settings.IsEmpty());
  EXPECT_NE(settings.GetAttribute("SaveDataPath"), nullptr);
}

TEST_F(ScoutraRunTest, AFailedWriteKeepsTheOldFileByteForByte) {
  std::string old = "<AppConfig SaveData='0'/>\n";  // lacks SaveDataPath: the run changes it
  WriteAll(m_program + "appConfig.xml", old);
  std::filesystem::create_directory(m_program + "appConfig.xml.tmp");
  ASSERT_EQ(Run(3), 0) << m_log;
  EXPECT_EQ(ReadAll(m_program + "appConfig.xml"), old);
  EXPECT_NE(m_log.find("appConfig.xml.tmp"), std::string::npos) << "the failure is logged: " << m_log;
}

TEST_F(ScoutraRunTest, ASecondInstanceAsksTheFirstToRaiseAndEndsWritingNothing) {
  QProcess first;
  Start(first, 600);
  // Ready once its raise socket listens.
  const std::string socket = RaiseSocket();
  ASSERT_EQ(socket.rfind(m_runtime + "/vrx-Global_{45E6BC09-A05F-4A0F-94B5-A961DD65781B}-", 0), 0u) << socket;
  ASSERT_TRUE(WaitForSocket(first, socket)) << first.readAllStandardError().toStdString();

  // A demo beside it would show nothing: it says so and fails.
  EXPECT_EQ(Run(3), 1) << m_log;
  EXPECT_NE(m_log.find("another scoutra of this program folder runs (" + m_program + ")"), std::string::npos)
      << m_log;
  EXPECT_FALSE(Exists("scoutra_demo.png"));

  // A plain second start asks the first to raise its window and ends.
  ASSERT_EQ(Run(QStringList{}), 0) << m_log;
  EXPECT_FALSE(Exists("appConfig.xml"));
  EXPECT_FALSE(Exists("scoutra_demo.png"));

  std::string firstLog;
  const std::string request = "raise request from a second instance";
  QElapsedTimer clock;
  clock.start();
  while (firstLog.find(request) == std::string::npos && clock.elapsed() < 60000) {
    first.waitForReadyRead(100);
    firstLog += first.readAllStandardError().toStdString();
  }
  first.kill();
  first.waitForFinished(30000);
  firstLog += first.readAllStandardError().toStdString();
  size_t at = firstLog.find(request);
  ASSERT_NE(at, std::string::npos) << firstLog;
  EXPECT_EQ(firstLog.find(request, at + 1), std::string::npos) << "one request only";
}

TEST_F(ScoutraRunTest, ProgramsInTwoFoldersRunTheirDemosSideBySide) {
  QProcess first;
  Start(first, 600);
  const std::string socket = RaiseSocket();
  ASSERT_TRUE(WaitForSocket(first, socket)) << first.readAllStandardError().toStdString();

  // A second checkout: its own program folder, the same user and runtime
  // folder.
  const std::string firstProgram = m_program;
  m_program = m_root + "/checkout2/";
  std::filesystem::create_directories(m_program);
  std::filesystem::copy_file(VRX_SCOUTRA_PATH, m_program + "scoutra");
  std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini",
                             m_program + "Radar_Config.ini");
  EXPECT_EQ(Run(3), 0) << m_log;
  EXPECT_TRUE(Exists("scoutra_demo.png"));
  EXPECT_EQ(first.state(), QProcess::Running) << "the first goes on";
  first.kill();
  first.waitForFinished(30000);
  m_program = firstProgram;
}

// The worst numbers a settings file can hold: the demo still shows its
// target and ends (a million rings used to hold the window for ever).
TEST_F(ScoutraRunTest, TheWorstSettingsStillStartAndPaint) {
  const std::string worst =
      "<AppConfig ObjectWnd_SectorCount='1000000' ObjectWnd_AngleStep='-5' ObjectWnd_AngleStart='99999999999'"
      " ObjectWnd_AngleStop='-1e300' ObjectWnd_DisplayTime='0' ObjectWnd_SmoothCount='1e12'"
      " ObjectWnd_RadiusScale='1e300' ObjectWnd_LocusRadiusScale='1e300' ObjectWnd_GateMin='-1e300'"
      " ObjectWnd_GateMax='1e300' SwitchAppRetryCount='2000000000'>"
      "<MonitorArea2 AreaCount='2147483647' ToleranceAngle='1e300' InactiveColor='-1,99999999999' ActiveColor='x'/>"
      "<MonitorPoint Enable='1' RadiusScale='1e300' InactiveColor='-5' ActiveColor='1e20'"
      " Position='1e300,1e300;3,-90'/>"
      "<MonitorArea InactiveColor='-1' ActiveColor='4294967296' BoundSize='-10,-10' Points='0,0;9,9;0,9'/>"
      "</AppConfig>";
  WriteAll(m_program + "appConfig.xml", worst);
  ASSERT_EQ(Run(3), 0) << m_log;
  EXPECT_TRUE(Exists("scoutra_demo.png"));
  EXPECT_NE(m_log.find("ObjectWnd_SectorCount=\"1000000\" is outside 0..100; 100 is used"), std::string::npos) << m_log;
  EXPECT_EQ(ReadAll(m_program + "appConfig.xml").find("SectorCount=\"100\""), std::string::npos) << "not written back";
}

TEST_F(ScoutraRunTest, WithoutADisplayOnlyADemoRunsAndBadArgumentsAreUsageErrors) {
  const struct {
    QStringList arguments;
    int code;
    const char* says;  // on standard error
  } cases[] = {
      {{}, 1, "needs a display (DISPLAY or WAYLAND_DISPLAY); without one run it headless: scoutra --demo SECONDS"},
      {{"--demo"}, 2, "usage: scoutra [--demo SECONDS]"},
      {{"--demo", "ten"}, 2, "usage: scoutra [--demo SECONDS]"},
      {{"--demo", "-1"}, 2, "usage: scoutra [--demo SECONDS]"},
      {{"--demo", "3"}, 0, "Demo: box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(Run(c.arguments, false), c.code) << m_log;
    EXPECT_NE(m_log.find(c.says), std::string::npos) << m_log;
    EXPECT_EQ(Exists("scoutra_demo.png"), c.code == 0) << "only the demo ran";
  }
}

TEST_F(ScoutraRunTest, APipeInPlaceOfAFileIsRefusedAsAnUnreadableFileIs) {
  // A folder stands for the unreadable file: root reads any mode.
  const struct {
    const char* name;
    const char* says;  // for both: "<says> <program folder><name> failed: <reason>"
  } files[] = {
      {"appConfig.xml", "LoadSettingsFile: reading "},
      {"Radar_Config.ini", "LoadFromFile: reading "},
  };
  for (const auto& file : files) {
    for (bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(file.name) + (pipe ? " as a pipe" : " as a folder"));
      const std::string path = m_program + file.name;
      std::filesystem::remove_all(path);
      if (pipe) ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      else std::filesystem::create_directory(path);
      Run(1);
      const std::string line =
          file.says + path + " failed: " + (pipe ? "not a regular file" : "Is a directory");
      EXPECT_NE(m_log.find(line), std::string::npos) << m_log;
      EXPECT_EQ(pipe, std::filesystem::is_fifo(path)) << "the pipe is left where it was";
      std::filesystem::remove_all(path);
      if (std::string(file.name) == "Radar_Config.ini")
        std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini", path);
    }
  }
}

// A private X server (Xvfb) for the tests that need a real window system,
// with or without a window manager (openbox). Both come with the packages
// build.sh installs; a machine without them skips. Their messages go to
// files in folder: a pipe nobody reads stalls its writer once full.
class CXServer {
public:
  CXServer(bool windowManager, const std::string& folder) {
    m_missing = !Found("Xvfb") || (windowManager && !Found("openbox")) || !Found("xdotool") || !Found("xwininfo") ||
                !Found("xprop") || !Found("import");
    if (m_missing) return;
    m_serverLog = QString::fromStdString(folder + "/xvfb.log");
    m_server.setStandardErrorFile(m_serverLog);
    // The server picks a free display and writes its number to fd 1.
    // Without -noreset it resets whenever its last client leaves and drops
    // a client that connects meanwhile: the tools polling below are such
    // clients, and a program dropped at its start never shows a window.
    m_server.start("Xvfb", {"-displayfd", "1", "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (!number.contains('\n') && clock.elapsed() < 30000 && m_server.state() != QProcess::NotRunning) {
      m_server.waitForReadyRead(100);
      number += m_server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
      m_problem = "Xvfb named no display within 30 s (" + m_server.errorString().toStdString() + "); its messages:\n" +
                  ReadAll(m_serverLog.toStdString());
      return;
    }
    m_display = ":" + QString::fromLatin1(number.trimmed());
    if (windowManager) {
      const QString log = QString::fromStdString(folder + "/openbox.log");
      m_manager.setProcessEnvironment(Environment());
      m_manager.setProcessChannelMode(QProcess::MergedChannels);
      m_manager.setStandardOutputFile(log);
      m_manager.start("openbox", {"--sm-disable"});
      // Managing once it names itself on the root window.
      clock.restart();
      while (!Command("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) {
        if (clock.elapsed() > 30000 || m_manager.waitForFinished(50) || m_manager.state() == QProcess::NotRunning) {
          m_problem = "openbox does not manage " + m_display.toStdString() + " (" +
                      m_manager.errorString().toStdString() + "); its messages:\n" + ReadAll(log.toStdString());
          return;
        }
      }
    }
    m_ready = true;
  }
  ~CXServer() {
    for (QProcess* p : {&m_manager, &m_server}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) p->kill();
      p->waitForFinished(5000);
    }
  }
  // Whether a tool is not installed (the test skips).
  bool Missing() const { return m_missing; }
  bool Ready() const { return m_ready; }
  // Why a server whose tools are there is not ready.
  const std::string& Problem() const { return m_problem; }
  const QString& Display() const { return m_display; }
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("DISPLAY", m_display);
    // The X keyboard library reads past a string's end under this check
    // (outside this project) and the program would abort at its start.
    QString asan = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS", asan.replace("strict_string_checks=1", "strict_string_checks=0"));
    return environment;
  }
  // A tool's standard output ("" when it failed).
  QString Command(const QString& program, const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessEnvironment(Environment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
  }
  // The first shown window of that title, 0 when none (the program's
  // group leader is an unmapped window of the program's title).
  unsigned long Window(const QString& title) const {
    return Command("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n').value(0).toULong();
  }
  unsigned long Focus() const { return Command("xdotool", {"getwindowfocus"}).trimmed().toULong(); }
  // The managed windows from the bottom of the stack to its top, as the
  // window manager states them.
  std::vector<unsigned long> Stacking() const {
    std::vector<unsigned long> windows;
    const QString list = Command("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).section('#', 1);
    for (const QString& id : list.split(',', Qt::SkipEmptyParts)) windows.push_back(id.trimmed().toULong(nullptr, 16));
    return windows;
  }
  // Whether window lies above other in the stack (false when either is
  // not managed).
  bool Above(unsigned long window, unsigned long other) const {
    const std::vector<unsigned long> stack = Stacking();
    const auto at = std::find(stack.begin(), stack.end(), window);
    const auto below = std::find(stack.begin(), stack.end(), other);
    return at != stack.end() && below != stack.end() && at > below;
  }
  void Click(QPoint at) const {
    Command("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  }
  // The window's place on the screen.
  QRect Geometry(unsigned long window) const {
    const QString info = Command("xwininfo", {"-id", QString::number(window)});
    auto value = [&](const char* label) {
      const qsizetype at = info.indexOf(label);
      return at < 0 ? -1 : info.mid(at + qsizetype(std::strlen(label))).section('\n', 0, 0).trimmed().toInt();
    };
    return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                 value("Height:"));
  }
  QImage Screen() const {
    QProcess grab;
    grab.setProcessEnvironment(Environment());
    grab.start("import", {"-window", "root", "png:-"});
    grab.waitForFinished(30000);
    return QImage::fromData(grab.readAllStandardOutput(), "PNG");
  }
  // The share of white on the screen in the agreement's text area (the
  // upper part of the dialog, inside its margins): above 0.5 when nothing
  // covers it.
  double AgreementTextShown(unsigned long agreement) const {
    const QRect frame = Geometry(agreement);
    const QRect text(frame.left() + frame.width() / 10, frame.top() + frame.height() / 5, frame.width() * 8 / 10,
                     frame.height() / 2);
    const QImage screen = Screen();
    int count = 0;
    for (int y = text.top(); y <= text.bottom(); y += 4)
      for (int x0 = text.left(); x0 <= text.right(); x0 += 4)
        if (screen.valid(x0, y) && screen.pixel(x0, y) == qRgb(255, 255, 255)) ++count;
    return double(count) / ((text.height() / 4 + 1) * (text.width() / 4 + 1));
  }

private:
  static bool Found(const char* program) { return !QStandardPaths::findExecutable(program).isEmpty(); }
  QProcess m_server, m_manager;
  QString m_display, m_serverLog;
  std::string m_problem;
  bool m_missing = false, m_ready = false;
};

// The tools that poll the display are short-lived clients; a program
// starting between two of them must find the display as the last one left
// it.
TEST_F(ScoutraRunTest, TheTestDisplayKeepsItsStateWhenItsLastClientLeaves) {
  CXServer x(false, m_root);
  if (x.Missing()) GTEST_SKIP() << "needs Xvfb, xdotool, xwininfo, xprop and import";
  ASSERT_TRUE(x.Ready()) << x.Problem();
  x.Command("xprop", {"-root", "-f", "VRX_MARK", "8s", "-set", "VRX_MARK", "kept"});
  EXPECT_EQ(x.Command("xprop", {"-root", "VRX_MARK"}).trimmed().toStdString(), "VRX_MARK(STRING) = \"kept\"");
}

// Starts the program without arguments on x's display, with its own
// runtime and configuration folders; what it says goes to log.
void StartOnDisplay(const CXServer& x, QProcess& process, const std::string& program, const std::string& runtime,
                    const std::string& config, const std::string& log) {
  QProcessEnvironment environment = x.Environment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
  environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
  environment.insert("VRX_DEBUG_LEVEL", "2");
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(QString::fromStdString(log));
  process.start(QString::fromStdString(program), QStringList{});
}

// Waits up to ms for program to end; false once it has ended. Without an
// event loop a QProcess learns of the end only while it waits.
bool StillRuns(QProcess& program, int ms) {
  program.waitForFinished(ms);
  return program.state() != QProcess::NotRunning;
}

// For a failure: whether the program still runs, what it said and which
// windows the display has.
std::string DisplayReport(const CXServer& x, QProcess& program, const std::string& log) {
  std::string text = "the program ";
  if (StillRuns(program, 0)) text += "runs";
  else if (program.exitStatus() == QProcess::NormalExit) text += "ended with " + std::to_string(program.exitCode());
  else text += "was ended by signal " + std::to_string(program.exitCode());
  text += "\n--- its messages:\n" + ReadAll(log);
  text += "--- the windows on " + x.Display().toStdString() + ":\n" +
          x.Command("xwininfo", {"-root", "-tree"}).toStdString();
  return text;
}

// The agreement of a first start is above the full-screen window and has
// the keyboard focus, with a window manager and without one.
TEST_F(ScoutraRunTest, TheAgreementOfAFirstStartIsInFrontWithTheFocus) {
  for (bool manager : {true, false}) {
    SCOPED_TRACE(manager ? "under openbox" : "without a window manager");
    CXServer x(manager, m_root);
    if (x.Missing()) GTEST_SKIP() << "needs Xvfb, openbox, xdotool, xwininfo, xprop and import";
    ASSERT_TRUE(x.Ready()) << x.Problem();
    // A fresh configuration folder: the agreement was never accepted.
    std::filesystem::remove_all(m_root + "/config");
    QProcess program;
    const std::string log = m_root + "/program.log";
    StartOnDisplay(x, program, m_program + "scoutra", m_runtime, m_root + "/config", log);
    ASSERT_TRUE(program.waitForStarted(30000));

    // What a user sees: the agreement's white text area is not covered by
    // the main window, and typing goes to the agreement.
    unsigned long agreement = 0, main = 0;
    double white = 0;
    unsigned long focus = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && StillRuns(program, 200)) {
      agreement = x.Window("End User License Agreement");
      main = x.Window("Scoutra");
      if (!agreement || !main) continue;
      white = x.AgreementTextShown(agreement);
      focus = x.Focus();
      if (white > 0.5 && focus == agreement) break;
    }
    const std::string report = agreement && main ? "" : DisplayReport(x, program, log);
    EXPECT_NE(main, 0ul) << "the main window is there; " << (agreement ? report : "");
    ASSERT_NE(agreement, 0ul) << report;
    EXPECT_GT(white, 0.5) << "the agreement's text is visible above the main window";
    EXPECT_EQ(focus, agreement) << "the keyboard focus is on the agreement";
    program.kill();
    program.waitForFinished(30000);
  }
}

// The agreement stays modeless above its main window: a click on the main
// window's background, then Detect (its notice closed) leave it in front.
TEST_F(ScoutraRunTest, TheAgreementStaysAboveTheMainWindowWhateverIsClicked) {
  CXServer x(true, m_root);
  if (x.Missing()) GTEST_SKIP() << "needs Xvfb, openbox, xdotool, xwininfo, xprop and import";
  ASSERT_TRUE(x.Ready()) << x.Problem();
  QProcess program;
  const std::string log = m_root + "/program.log";
  StartOnDisplay(x, program, m_program + "scoutra", m_runtime, m_root + "/config", log);
  ASSERT_TRUE(program.waitForStarted(30000));
  auto waitFor = [&](const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000 && StillRuns(program, 200)) {}
    return done();
  };
  unsigned long agreement = 0, main = 0;
  ASSERT_TRUE(waitFor([&] {
    agreement = x.Window("End User License Agreement");
    main = x.Window("Scoutra");
    return agreement && main && x.Focus() == agreement && x.AgreementTextShown(agreement) > 0.5;
  })) << "the first start shows the agreement in front: " << DisplayReport(x, program, log);
  // Places in the template's dialog units (423 x 240), on the screen.
  const QRect window = x.Geometry(main);
  auto place = [&](double dx, double dy) {
    return QPoint(window.left() + int(dx * window.width() / 423), window.top() + int(dy * window.height() / 240));
  };

  x.Click(place(10, 236));  // the background below the command buttons
  QThread::msleep(1000);
  EXPECT_TRUE(x.Above(agreement, main)) << "after a click on the background";
  EXPECT_GT(x.AgreementTextShown(agreement), 0.5) << "after a click on the background";

  x.Click(place(34, 30));  // Detect
  unsigned long notice = 0;
  ASSERT_TRUE(waitFor([&] { return (notice = x.Window("Prompt")) != 0; }))
      << "Detect finds the simulator: " << DisplayReport(x, program, log);
  x.Command("xdotool", {"windowactivate", "--sync", QString::number(notice), "key", "Return"});
  ASSERT_TRUE(waitFor([&] { return x.Window("Prompt") == 0; })) << "the notice closes";
  QThread::msleep(1000);
  EXPECT_TRUE(x.Above(agreement, main)) << "after Detect";
  EXPECT_GT(x.AgreementTextShown(agreement), 0.5) << "after Detect";
  EXPECT_TRUE(StillRuns(program, 0)) << DisplayReport(x, program, log);
  program.kill();
  program.waitForFinished(30000);
}

}  // namespace
