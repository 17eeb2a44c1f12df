// Helpers of the program's tests: whole files as text, a program folder of
// the test's own, the program's strings in English, and target lists as
// the radar library hands them over. Header only.
#pragma once

#include "scoutra/ScoutraStrings.h"

#include "commora/FileOps.h"
#include "procyra/pipeline/RadarListeners.h"
#include "ui/UiModule.h"

#include <cstdlib>
#include <fstream>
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
