// Log capture for tests of any deliverable: collects every line of
// DbgOutputA/W while it lives. Header only; for tests.
#pragma once

#include "commora/DbgOutput.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDbgLogCapture {
public:
  CDbgLogCapture() { m_previous = DbgSetOutputHook(&CDbgLogCapture::Hook, this); }
  ~CDbgLogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  CDbgLogCapture(const CDbgLogCapture&) = delete;
  CDbgLogCapture& operator=(const CDbgLogCapture&) = delete;

  // Every line as written, line end included.
  std::vector<std::string> Lines() const {
    std::lock_guard<std::mutex> guard(*m_lock);
    return m_lines;
  }
  // Lines equal to line (line end included).
  int Count(const std::string& line) const {
    std::lock_guard<std::mutex> guard(*m_lock);
    return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(*m_lock);
    m_lines.clear();
  }

private:
  // Called from any thread that logs.
  static void Hook(int, const char* text, void* context) {
    auto* self = static_cast<CDbgLogCapture*>(context);
    std::lock_guard<std::mutex> guard(*self->m_lock);
    self->m_lines.emplace_back(text ? text : "");
  }

  DbgOutputHook m_previous = nullptr;
  std::unique_ptr<std::mutex> m_lock = std::make_unique<std::mutex>();  // guards m_lines
  std::vector<std::string> m_lines;
};
