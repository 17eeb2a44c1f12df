// Serial port helpers for tests of any deliverable: the port path pattern
// for the life of a scope, a fake tty class folder for the enumeration,
// and the enumerated names as plain strings. Header only; for tests.
#pragma once

#include "commora/BaseString.h"
#include "commora/SerialUtil.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

// Sets the process-wide port path pattern ("/dev/pts/%d") while it lives.
struct CSerialPortPatternScope {
  explicit CSerialPortPatternScope(const char* pattern) { CSerialUtil::SetPortPathPattern(pattern); }
  ~CSerialPortPatternScope() { CSerialUtil::SetPortPathPattern(nullptr); }
  CSerialPortPatternScope(const CSerialPortPatternScope&) = delete;
  CSerialPortPatternScope& operator=(const CSerialPortPatternScope&) = delete;
};

// A tty class folder in the temporary folder: one entry per port number,
// each with a "device" entry as real ports have, plus a virtual console
// without one. The enumeration looks there, and in devRoot for the device
// paths, while it lives.
class CFakeTtyClass {
public:
  CFakeTtyClass(std::initializer_list<int> ports, const char* devRoot = "/dev/pts") {
    m_root = std::filesystem::temp_directory_path() / ("ttyclass-" + std::to_string(getpid()));
    std::filesystem::remove_all(m_root);
    for (int n : ports) std::filesystem::create_directories(m_root / std::to_string(n) / "device");
    std::filesystem::create_directories(m_root / "tty1");
    SetSerialPortEnumRoots(m_root.c_str(), devRoot);
  }
  ~CFakeTtyClass() {
    SetSerialPortEnumRoots(nullptr, nullptr);
    std::filesystem::remove_all(m_root);
  }
  CFakeTtyClass(const CFakeTtyClass&) = delete;
  CFakeTtyClass& operator=(const CFakeTtyClass&) = delete;

private:
  std::filesystem::path m_root;
};

// What EnumSerialPortNameW lists now.
inline std::vector<std::string> EnumeratedSerialPorts() {
  wchar_t** names = nullptr;
  int count = EnumSerialPortNameW(&names);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(WideToUtf8(names[i]));
  FreeSerialPortNameA(names);
  return out;
}
