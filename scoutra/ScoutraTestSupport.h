// Helpers of the program's tests: whole files as text, a program folder of
// the test's own, the program's strings in English, and target lists as
// the radar library hands them over. Header only.
#pragma once

#include "scoutra/ScoutraStrings.h"

#include "commora/FileOps.h"
#include "procyra/flow/RadarListeners.h"
#include "ui/UiStrings.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sstream>
#include <string>
#include <vector>

// The file's bytes ("" when it cannot be read).
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The program's module with its strings, in English (what the program's
// start-up sets up).
inline void ScoutraUseEnglishStrings() {
  int count = 0;
  const tagUI_STRING* strings = ScoutraStrings(&count);
  UiInitModule("scoutra", strings, count);
  UiSetPreferredLanguage("en-US");
}

// A fresh folder "/tmp/vrx_<name>_XXXXXX/" (with the slash), removed at the
// end.
class CScoutraTempFolder {
public:
  explicit CScoutraTempFolder(const char* name) {
    std::string pattern = std::string("/tmp/vrx_") + name + "_XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern + "/";
  }
  ~CScoutraTempFolder() {
    if (!m_path.empty()) RemoveFileA(m_path.c_str());
  }
  CScoutraTempFolder(const CScoutraTempFolder&) = delete;
  CScoutraTempFolder& operator=(const CScoutraTempFolder&) = delete;
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

// A target 10 range gates per metre away, of 40 dB.
inline tagRADAR_OBJECT_DISPLAY_INFO Target(int64_t id, double range, double angle, double velocity) {
  tagRADAR_OBJECT_DISPLAY_INFO entry{};
  entry.id = id;
  entry.rangeIndex = range * 10;
  entry.range = range;
  entry.velocity = velocity;
  entry.horzAngle = angle;
  entry.power = 40;
  return entry;
}

// A target list as the radar library hands it over; it owns its records.
class CTargetList {
public:
  CTargetList& Add(const tagRADAR_OBJECT_DISPLAY_INFO& entry) {
    m_entries.push_back(entry);
    m_list.DeleteAll();
    for (auto& e : m_entries) m_list.AddData(&e);
    return *this;
  }
  CPtrCtrl* List() { return &m_list; }

private:
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> m_entries;
  CPtrListCtrl m_list;
};

// A folder on a disk that runs full after about `bytes`: a tmpfs of that
// size where the test may mount one (in a mount namespace of the calling
// thread, so nothing outside the test sees it; threads it starts later
// inherit it), else every file of the process is limited to that size (the
// writes past it fail as on a full disk). Undone at the end.
class CScoutraSmallDisk {
public:
  CScoutraSmallDisk(const std::string& folder, size_t bytes) : m_folder(folder) {
    const std::string size = "size=" + std::to_string(bytes);
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0) {
      m_mounted = true;
      return;
    }
    getrlimit(RLIMIT_FSIZE, &m_limit);
    rlimit small = m_limit;
    small.rlim_cur = bytes;
    m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~CScoutraSmallDisk() {
    if (m_mounted) {
      umount2(m_folder.c_str(), MNT_DETACH);
    } else {
      setrlimit(RLIMIT_FSIZE, &m_limit);
      std::signal(SIGXFSZ, m_previousSignal);
    }
  }
  CScoutraSmallDisk(const CScoutraSmallDisk&) = delete;
  CScoutraSmallDisk& operator=(const CScoutraSmallDisk&) = delete;
  // What a failed write says.
  const char* Reason() const { return m_mounted ? "No space left on device" : "File too large"; }

private:
  std::string m_folder;
  bool m_mounted = false;
  rlimit m_limit{};
  void (*m_previousSignal)(int) = SIG_DFL;
};
