/*
 * Takes the program from its arguments to its exit code and keeps one running copy per program
 * folder. ScoutraMain settles arguments and display before the QApplication exists, then
 * InitInstance loads the settings, takes the lock and runs the window. The lock's name also gives
 * the raise socket's path, so a second start reaches the copy that holds the lock. A demo is the
 * same run driven by timers on the window; what they find is kept in locals of InitInstance and
 * judged once the window is gone.
 */
#include "scoutra/ScoutraApp.h"

#include "dialvex/controls/DialvexInterface.h"
#include "procyra/control/RadarCtrlExports.h"
#include "scoutra/ScoutraDlg.h"
#include "scoutra/ScoutraStrings.h"

#include "commora/BaseLock.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/SingleInstance.h"
#include "scoutra/ObjectSectorWnd.h"
#include "ui/UiChooser.h"
#include "ui/UiModule.h"
#include "ui/UiPreTranslate.h"

#include <dirent.h>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

const wchar_t* const kScoutraInstanceName = L"Global\\{45E6BC09-A05F-4A0F-94B5-A961DD65781B}";

std::wstring ScoutraInstanceName(const std::string& programFolder) {
  // FNV-1a of the folder's bytes: short enough for a socket path, and two
  // checkouts never share a lock.
  uint64_t hash = 0xcbf29ce484222325ULL;
  // The bytes are taken unsigned: a signed char of 0x80 or more would extend its sign into the
  // upper bits and change the hash. The product wraps modulo 2^64, as FNV-1a intends. The path
  // counts byte for byte, so "/a" and "/a/" give different names.
  for (unsigned char c : programFolder) hash = (hash ^ c) * 0x100000001b3ULL;
  // A dash, 16 digits padded with zeros and the terminator need 18 of the 24 places.
  wchar_t suffix[24];
  std::swprintf(suffix, std::size(suffix), L"-%016llx", static_cast<unsigned long long>(hash));
  return std::wstring(kScoutraInstanceName) + suffix;
}

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr int kRaiseTimeoutMs = 2000;

// Listener and asker both take the path from here; they meet only when given the same instance
// name.
QString RaiseSocketPath(const std::wstring& instance) {
  return QString::fromStdString(GetRuntimeFilePathA(instance.c_str(), ".raise"));
}

// The demo answers every box with OK and cancels every chooser.
class CDemoChooser : public IUiChooser {
public:
  // Nobody is there to close a box in a demo, so it is logged and answered at once.
  int MessageBox(QWidget*, const QString& text, const QString& caption, UINT) override {
    DbgOutputA(2, "Demo: box \"%s\": \"%s\"\r\n", caption.toUtf8().constData(), text.toUtf8().constData());
    return IDOK;
  }
  bool ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&, QString*) override { return false; }
  bool ChooseSaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&, QString*) override {
    return false;
  }
  bool ChooseFolder(QWidget*, const QString&, const QString&, QString*) override { return false; }
  bool OpenUrl(QWidget*, const QString&) override { return false; }
  bool ChooseColour(QWidget*, COLORREF, COLORREF*) override { return false; }
};

// A file that cannot be opened gives an empty line. ScoutraRunThreads relies on this when a thread
// ends between the directory read and the open: an empty name matches none of its endings.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool EndsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  // The size is tested first because text.size() - n is unsigned and would wrap for a shorter
  // text.
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

}  // namespace

std::vector<std::string> ScoutraRunThreads() {
  std::vector<std::string> left;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return left;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // Linux keeps at most 15 characters of a thread's name. "DetectDeviceDlg" has exactly 15; a
    // longer name would lose its end, and with it the suffix looked for below.
    const std::string name = ReadFirstLine(std::string("/proc/self/task/") + e->d_name + "/comm");
    if (EndsWith(name, "_Read") || EndsWith(name, "_Write") || EndsWith(name, "_Process") ||
        EndsWith(name, "_Send") || name == "DetectDeviceDlg")
      left.push_back(name);
  }
  closedir(dir);
  return left;
}

namespace {

// A result log line with a range of 0 or more: "[time], id, range, ...".
bool LogHasTarget(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    long long id = 0;
    double range = -1.0;
    const size_t bracket = line.find("], ");
    // Parsing starts after the three characters of "], ". A line "[t], 5, 2.5" gives id 5 and
    // range 2.5 and counts; "[t], 5" converts one number only and is passed over.
    if (bracket != std::string::npos && std::sscanf(line.c_str() + bracket + 3, "%lld, %lf", &id, &range) == 2 &&
        range >= 0.0)
      return true;
  }
  return false;
}

int TrackCount(CObjectSectorWnd* sector) {
  CObjectSectorModel& model = sector->Model();
  // The lock lasts until the return, so the size is read under it.
  CAutoBaseLock lock(model.TargetLock());
  return static_cast<int>(model.Tracks().size());
}

}  // namespace

CScoutraApp::CScoutraApp() = default;
CScoutraApp::~CScoutraApp() = default;

int ScoutraAskFirstInstanceToRaise(const std::wstring& instance) {
  QLocalSocket socket;
  socket.connectToServer(RaiseSocketPath(instance));
  // No event loop runs here, so the socket is driven by blocking waits: up to 2 s to connect and 2
  // s to write. A result of 1 means the request was written, not that a window came up.
  if (!socket.waitForConnected(kRaiseTimeoutMs)) return 0;
  socket.write(kRaiseRequest);
  bool sent = socket.waitForBytesWritten(kRaiseTimeoutMs);
  socket.disconnectFromServer();
  return sent ? 1 : 0;
}

void CScoutraApp::ListenForRaiseRequests(QWidget* window, const std::wstring& instance) {
  m_server = new QLocalServer(window);
  // The access option takes effect in listen(), so it must be set before it; it limits the socket
  // to the same user.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file left there is a crashed run's.
  QLocalServer::removeServer(RaiseSocketPath(instance));
  // Failing to listen does not end the program; only the raising by a second start is lost.
  if (!m_server->listen(RaiseSocketPath(instance))) {
    DbgOutputA(3, "CScoutraApp: no raise socket: %s\r\n", m_server->errorString().toUtf8().constData());
    return;
  }
  QObject::connect(m_server, &QLocalServer::newConnection, window, [this, window] {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, window, [peer, window] {
        // Only the one request is known; anything else is dropped.
        QByteArray request = peer->read(sizeof kRaiseRequest);
        if (request != kRaiseRequest) return;
        DbgOutputA(2, "CScoutraApp: raise request from a second instance\r\n");
        window->showNormal();
        window->raise();
        window->activateWindow();
      });
    }
  });
}

int CScoutraApp::InitInstance(int demoSeconds) {
  const std::string folder = GetProgramFolder();
  LoadSettingsFile(m_settings, folder + "appConfig.xml");

  const std::wstring instance = ScoutraInstanceName(folder);
  // Both returns in this branch come before SaveSettingsFile and before any window, so a second
  // start leaves the folder's files alone.
  if (!CheckSingleInstanceW(instance.c_str())) {
    if (demoSeconds >= 0) {
      // A demo that shows nothing must not pass for one that ran.
      std::fprintf(stderr,
                   "scoutra: another scoutra of this program folder runs (%s); the demo cannot run beside it\n",
                   folder.c_str());
      return 1;
    }
    DbgOutputA(2, "CScoutraApp: another instance runs, asking it to raise its window\r\n");
    ScoutraAskFirstInstanceToRaise(instance);
    return 0;
  }

  std::string locale = ScoutraLocaleName(m_settings.parser.GetSettingsNode().GetAttribute("Language"));
  UiSetPreferredLanguage(QString::fromStdString(locale));

  CUiPreTranslateFilter filter({&DllPreTranslateMessage, &UiPreTranslateMessage});
  qApp->installEventFilter(&filter);

  int result = 0;
  {
    // The window, and the raise server it owns, are gone at the end of this block, before the lock
    // is released: the next holder of the lock removes and recreates the same socket path.
    auto window = std::make_unique<CScoutraDlg>(m_settings.parser, folder);
    ListenForRaiseRequests(window.get(), instance);
    CDemoChooser demoChooser;
    IUiChooser* previousChooser = nullptr;
    std::string logPath;
    bool sawTrack = false;
    if (demoSeconds >= 0) {
      // A whole run as an operator makes it: detect, start, look, stop, close.
      previousChooser = UiSetChooser(&demoChooser);
      // Fires once RunMainWindow processes events. The locals captured by reference outlive that
      // call, and the window as context cancels the timer if it is destroyed first.
      QTimer::singleShot(0, window.get(), [&, w = window.get()] {
        w->PressButton(IDC_DETECT_DEVICE);
        w->PressButton(IDC_START);
        logPath = w->Run().Results().ResultLogPath();
        if (!VRX_Interface_RadarCtrl_IsStarted()) {
          DbgOutputA(3, "CScoutraApp: the demo run did not start\r\n");
          result = 1;
        }
        // The seconds count from the start: a slow start (a loaded
        // machine, heavy drawing settings) still gets its whole run.
        QTimer::singleShot(demoSeconds * 1000, w, [&, w] {
          sawTrack = TrackCount(w->Sector()) > 0;
          std::string png = folder + "scoutra_demo.png";
          if (!w->grab().save(QString::fromStdString(png), "PNG")) {
            DbgOutputA(3, "CScoutraApp: cannot save %s\r\n", png.c_str());
            result = 1;
          }
          // The same button starts and stops, so it is pressed only while a run is on; otherwise
          // it would start a new one.
          if (VRX_Interface_RadarCtrl_IsStarted()) w->PressButton(IDC_START);
          for (const std::string& name : ScoutraRunThreads()) {
            DbgOutputA(3, "CScoutraApp: thread %s left after Stop\r\n", name.c_str());
            result = 1;
          }
          w->close();
        });
      });
    }
    if (window->RunMainWindow() < 0) result = 1;
    if (demoSeconds >= 0) {
      // demoChooser is local to this block, so the previous chooser must be back before it goes.
      UiSetChooser(previousChooser);
      window.reset();  // closes the result log
      if (!sawTrack || logPath.empty() || !LogHasTarget(logPath)) {
        DbgOutputA(3, "CScoutraApp: no target reached the sector and the log (%s)\r\n", logPath.c_str());
        result = 1;
      }
    }
  }
  // The filter lives on this stack frame and must leave the application before the return.
  qApp->removeEventFilter(&filter);
  ReleaseSingleInstanceW(instance.c_str());
  SaveSettingsFile(m_settings);
  return result;
}

namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as not set.
  return value && *value;
}

}  // namespace

int ScoutraMain(int argc, char** argv) {
  int demoSeconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") != 0) continue;
    char* end = nullptr;
    // Stepping i keeps the number from being read as an option. With no number after "--demo", end
    // stays null and the test below refuses it.
    const long seconds = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : -1;
    // "ten" stops at its first character, "3s" leaves a rest, and a number too large for a long is
    // clamped by strtol and exceeds 86400.
    if (!end || end == argv[i] || *end || seconds < 0 || seconds > 86400) {
      std::fprintf(stderr, "usage: scoutra [--demo SECONDS]   (SECONDS from 0 to 86400)\n");
      return 2;
    }
    demoSeconds = static_cast<int>(seconds);
  }
  // Without a display the window system would abort the program.
  if (!EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY") && !EnvironmentSet("QT_QPA_PLATFORM")) {
    if (demoSeconds < 0) {
      std::fprintf(stderr, "scoutra: needs a display (DISPLAY or WAYLAND_DISPLAY); without one run it headless: "
                           "scoutra --demo SECONDS\n");
      return 1;
    }
    // Must precede the QApplication, which chooses its platform when constructed. The 1 also
    // replaces a variable that is present but empty.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Scoutra");
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  UiInitModule("scoutra", strings, count);
  CScoutraApp scoutra;
  return scoutra.InitInstance(demoSeconds);
}
