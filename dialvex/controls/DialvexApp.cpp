// The library's load and unload hooks: the application object of the
// library, constructed when the library loads and destroyed when it
// unloads.
#include "dialvex/controls/DialvexStrings.h"

#include "commora/DbgOutput.h"
#include "ui/UiStrings.h"

#include <dlfcn.h>
#include <string>

namespace {

// The path this library was loaded from.
std::string LibraryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryPath), &info) && info.dli_fname) return info.dli_fname;
  return std::string();
}

class CDialvexApp {
public:
  CDialvexApp() { InitInstance(); }
  ~CDialvexApp() { ExitInstance(); }
  CDialvexApp(const CDialvexApp&) = delete;
  CDialvexApp& operator=(const CDialvexApp&) = delete;

  int InitInstance() {
    m_path = LibraryPath();
    DbgOutputA(2, "InitInstance: file=%s\r\n", m_path.c_str());
    int count = 0;
    const tagUI_STRING* strings = DialvexStrings(&count);
    UiInitModule("dialvex", strings, count);
    return 1;
  }
  int ExitInstance() {
    DbgOutputA(2, "ExitInstance: file=%s\r\n", m_path.c_str());
    return 0;
  }

private:
  std::string m_path;
};

CDialvexApp theApp;

}  // namespace
