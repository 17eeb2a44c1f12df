#include "scoutra/ScoutraApp.h"

#include "dialvex/controls/DialvexInterface.h"
#include "scoutra/ScoutraDlg.h"
#include "scoutra/ScoutraStrings.h"

#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/SingleInstance.h"
#include "ui/UiModule.h"
#include "ui/UiPreTranslate.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>

const wchar_t* const kScoutraInstanceName = L"Global\\{45E6BC09-A05F-4A0F-94B5-A961DD65781B}";

namespace {

constexpr char kRaiseRequest[] = "raise\n";
constexpr int kRaiseTimeoutMs = 2000;

QString RaiseSocketPath() { return QString::fromStdString(GetRuntimeFilePathA(kScoutraInstanceName, ".raise")); }

}  // namespace

CScoutraApp::CScoutraApp() = default;
CScoutraApp::~CScoutraApp() = default;

int ScoutraAskFirstInstanceToRaise() {
  QLocalSocket socket;
  socket.connectToServer(RaiseSocketPath());
  if (!socket.waitForConnected(kRaiseTimeoutMs)) return 0;
  socket.write(kRaiseRequest);
  bool sent = socket.waitForBytesWritten(kRaiseTimeoutMs);
  socket.disconnectFromServer();
  return sent ? 1 : 0;
}

void CScoutraApp::ListenForRaiseRequests(QWidget* window) {
  m_server = new QLocalServer(window);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket file left there is a crashed run's.
  QLocalServer::removeServer(RaiseSocketPath());
  if (!m_server->listen(RaiseSocketPath())) {
    DbgOutputA(3, "CScoutraApp: no raise socket: %s\r\n", m_server->errorString().toUtf8().constData());
    return;
  }
  QObject::connect(m_server, &QLocalServer::newConnection, window, [this, window] {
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

  if (!CheckSingleInstanceW(kScoutraInstanceName)) {
    DbgOutputA(2, "CScoutraApp: another instance runs, asking it to raise its window\r\n");
    ScoutraAskFirstInstanceToRaise();
    return 0;
  }

  std::string locale = ScoutraLocaleName(m_settings.parser.GetSettingsNode().GetAttribute("Language"));
  UiSetPreferredLanguage(QString::fromStdString(locale));

  CUiPreTranslateFilter filter({&DllPreTranslateMessage, &UiPreTranslateMessage});
  qApp->installEventFilter(&filter);

  int result = 0;
  {
    auto window = std::make_unique<CScoutraDlg>(m_settings.parser, folder);
    ListenForRaiseRequests(window.get());
    if (demoSeconds >= 0) {
      QTimer::singleShot(demoSeconds * 1000, window.get(), [&, w = window.get()] {
        std::string png = folder + "scoutra_demo.png";
        if (!w->grab().save(QString::fromStdString(png), "PNG")) {
          DbgOutputA(3, "CScoutraApp: cannot save %s\r\n", png.c_str());
          result = 1;
        }
        w->close();
      });
    }
    if (window->DoModal() < 0) result = 1;
  }
  qApp->removeEventFilter(&filter);
  ReleaseSingleInstanceW(kScoutraInstanceName);
  SaveSettingsFile(m_settings);
  return result;
}

int ScoutraMain(int argc, char** argv) {
  int demoSeconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0 && i + 1 < argc) {
      char* end = nullptr;
      long seconds = std::strtol(argv[++i], &end, 10);
      if (*end || seconds < 0 || seconds > 86400) {
        std::fprintf(stderr, "scoutra: --demo takes a number of seconds (0 to 86400)\n");
        return 2;
      }
      demoSeconds = static_cast<int>(seconds);
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Scoutra");
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  UiInitModule("scoutra", strings, count);
  CScoutraApp scoutra;
  return scoutra.InitInstance(demoSeconds);
}
