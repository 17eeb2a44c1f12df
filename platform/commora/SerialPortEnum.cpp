/*
 * Lists serial ports by scanning the tty class folder and keeping entries whose device path fits
 * the port path pattern. The pattern is applied in reverse to get a number from each path, and the
 * sorted numbers become "COM" names. The two root folders are process-wide and can be replaced
 * through SetSerialPortEnumRoots. The caller owns the returned list and gives it back to
 * FreeSerialPortNameA.
 */
#include "commora/SerialUtil.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <cwchar>

namespace {

std::mutex g_rootLock;
std::string g_classRoot = "/sys/class/tty";  // guarded by g_rootLock
std::string g_devRoot = "/dev";              // guarded by g_rootLock

// The port number n whose pattern path is path, -1 when there is none.
int PortNumberOfPath(const std::string& pattern, const std::string& path) {
  size_t at = pattern.find("%d");
  if (at == std::string::npos) return -1;
  std::string head = pattern.substr(0, at);
  std::string tail = pattern.substr(at + 2);
  // The path must be longer than head and tail together, so that they cannot overlap and at least
  // one character is left for the number.
  if (path.size() <= head.size() + tail.size() || path.compare(0, head.size(), head) != 0 ||
      path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return -1;
  std::string digits = path.substr(head.size(), path.size() - head.size() - tail.size());
  // At most 6 digits keeps the value well within an int for atoi.
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return -1;
  return atoi(digits.c_str());
}

}  // namespace

void SetSerialPortEnumRoots(const char* classRoot, const char* devRoot) {
  std::lock_guard<std::mutex> guard(g_rootLock);
  g_classRoot = classRoot ? classRoot : "/sys/class/tty";
  g_devRoot = devRoot ? devRoot : "/dev";
}

int EnumSerialPortNameW(wchar_t*** names) {
  if (names) *names = nullptr;
  std::string classRoot, devRoot;
  {
    // Copies the roots so that the lock is not held during the folder scan.
    std::lock_guard<std::mutex> guard(g_rootLock);
    classRoot = g_classRoot;
    devRoot = g_devRoot;
  }
  const std::string pattern = CSerialUtil::GetPortPathPattern();
  std::vector<int> numbers;
  if (DIR* dir = opendir(classRoot.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      // Real ports carry a "device" link; the virtual consoles do not.
      struct stat st;
      if (stat((classRoot + "/" + e->d_name + "/device").c_str(), &st) != 0) continue;
      // With the pattern "/dev/pts/%d" and the device root "/dev/pts", the entry "12" gives
      // "/dev/pts/12" and so 12.
      int n = PortNumberOfPath(pattern, devRoot + "/" + e->d_name);
      if (n >= 0) numbers.push_back(n);
    }
    closedir(dir);
  }
  // Sorting numbers rather than names puts COM3 before COM12.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  if (!names || numbers.empty()) return static_cast<int>(numbers.size());
  // The extra slot holds the null that FreeSerialPortNameA stops at.
  auto** list = new wchar_t*[numbers.size() + 1];
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::wstring name = L"COM" + std::to_wstring(numbers[i]);
    list[i] = new wchar_t[name.size() + 1];
    wcscpy(list[i], name.c_str());
  }
  list[numbers.size()] = nullptr;
  *names = list;
  return static_cast<int>(numbers.size());
}

void FreeSerialPortNameA(wchar_t** names) {
  if (!names) return;
  for (wchar_t** p = names; *p; ++p) delete[] *p;
  delete[] names;
}
