// The program: start-up, the main window's run and the settings file.
//
// Start-up, in order: read "appConfig.xml" of the program folder; take the
// single-instance lock of the program folder (a second instance asks the
// first, through a local socket beside the lock, to raise its window and
// ends, writing nothing; a second --demo says why and ends with 1);
// choose the user-interface language from the settings' Language; run the
// main window until it ends, with every input event offered first to the dialog
// library (DllPreTranslateMessage), then to the program's own windows;
// after it, write the settings when they changed.
//
// With --demo SECONDS the run is the same, except that Detect and Start are
// pressed, SECONDS after the start the window's picture is saved as
// "scoutra_demo.png" in the program folder, Stop is pressed and the window
// closes by its own close path (see ScoutraMain for a run without a
// display).
//
// Threads: GUI thread; a QApplication must exist.
#pragma once

#include "scoutra/ScoutraSettings.h"

#include <string>
#include <vector>

class QLocalServer;
class QWidget;

// The base of the single-instance lock's name and of the raise socket's.
extern const wchar_t* const kScoutraInstanceName;
// The lock's name for a program folder: the base and a hash of the folder,
// so programs in two folders (two checkouts) never stop each other, while
// a second start in the same folder raises the first.
std::wstring ScoutraInstanceName(const std::string& programFolder);

class CScoutraApp {
public:
  CScoutraApp();
  ~CScoutraApp();
  CScoutraApp(const CScoutraApp&) = delete;
  CScoutraApp& operator=(const CScoutraApp&) = delete;

  // The whole run. demoSeconds < 0: a normal run. Returns the exit code:
  // 0, or nonzero when start-up failed (or the demo picture was not saved).
  int InitInstance(int demoSeconds);

private:
  void ListenForRaiseRequests(QWidget* window, const std::wstring& instance);

  tagSETTINGS_FILE m_settings;
  QLocalServer* m_server = nullptr;
};

// Asks the running first instance of that lock name to raise its window.
// 1 when it was asked.
int ScoutraAskFirstInstanceToRaise(const std::wstring& instance);

// Names of this process's threads that belong to a run (device and
// pipeline threads end in "_Read", "_Write", "_Process" or "_Send") or to
// the detection dialog ("DetectDeviceDlg").
std::vector<std::string> ScoutraRunThreads();
// Parses the arguments and runs the program (main()). "--demo" needs a
// number of seconds (else a usage line, exit code 2). Without a display
// (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset) a demo runs
// offscreen; anything else says it needs a display and ends with 1.
int ScoutraMain(int argc, char** argv);
