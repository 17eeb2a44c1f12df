// Helpers shared by the pipeline's tests (test tree only).
#pragma once

#include "commora/DbgOutput.h"
#include "commora/FileOps.h"
#include "commora/ZipFile.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pipeline_test {

// Captures every log line (level and text) while alive. The hook is called
// under the log's own lock; the capture's lock lives on the heap so that a
// thread checker never confuses it with an earlier lock at the same stack
// address.
class LogCapture {
public:
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  // Lines of at least minLevel containing part.
  int Count(const std::string& part, int minLevel = 0) {
    std::lock_guard<std::mutex> guard(*m_lock);
    int n = 0;
    for (auto& l : m_lines) n += l.first >= minLevel && l.second.find(part) != std::string::npos;
    return n;
  }
  int CountExact(const std::string& line) {
    std::lock_guard<std::mutex> guard(*m_lock);
    int n = 0;
    for (auto& l : m_lines) n += l.second == line;
    return n;
  }
  struct Line {
    int level;
    std::string text;
  };
  // Lines containing part, in order.
  std::vector<Line> Find(const std::string& part) {
    std::lock_guard<std::mutex> guard(*m_lock);
    std::vector<Line> out;
    for (auto& l : m_lines)
      if (l.second.find(part) != std::string::npos) out.push_back({l.first, l.second});
    return out;
  }

private:
  static void Hook(int level, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(*self->m_lock);
    self->m_lines.emplace_back(level, text);
  }
  DbgOutputHook m_previous;
  std::unique_ptr<std::mutex> m_lock = std::make_unique<std::mutex>();
  std::vector<std::pair<int, std::string>> m_lines;
};

// A fresh folder under /tmp, removed with its content afterwards.
class TempFolder {
public:
  TempFolder() {
    char pattern[] = "/tmp/vrx_pipeline_XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~TempFolder() { RemoveFileA(m_path.c_str()); }
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::vector<unsigned char> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  fclose(f);
  return out;
}

inline std::vector<unsigned char> GunzipBytes(const std::string& path) {
  std::vector<unsigned char> out;
  CZipFile zip;
  if (!zip.Open(path.c_str(), "rb")) return out;
  unsigned char buffer[65536];
  int n;
  while ((n = zip.Read(buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  return out;
}

// Names of the entries of a folder, sorted.
inline std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Deterministic bytes.
inline std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> bytes(n);
  unsigned x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

}  // namespace pipeline_test
