// Test helpers: register lists as (address, value) pairs and a compact text
// form for expected lists ("40:4207 61-64:02B5 FFFFFFFD:3E8", hexadecimal;
// "a-b:v" expands to every address from a to b with the value v).
#pragma once

#include "commora/DbgOutput.h"
#include "commora/PtrCtrl.h"
#include "procyra/parameter/RadarRegisterInfo.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace regtest {

using Items = std::vector<std::pair<uint32_t, uint32_t>>;

inline Items ItemsOf(const CPtrCtrl* list) {
  Items out;
  for (int i = 0; i < list->GetCount(); ++i) {
    uint64_t item = list->GetU64(i);
    out.emplace_back(RadarRegister_ItemAddress(item), RadarRegister_ItemValue(item));
  }
  return out;
}

inline Items Parse(const std::string& text) {
  Items out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    size_t colon = token.find(':');
    if (colon == std::string::npos) std::abort();
    std::string addr = token.substr(0, colon);
    uint32_t value = static_cast<uint32_t>(std::stoul(token.substr(colon + 1), nullptr, 16));
    size_t dash = addr.find('-');
    uint32_t first = static_cast<uint32_t>(std::stoul(addr.substr(0, dash), nullptr, 16));
    uint32_t last = dash == std::string::npos ? first : static_cast<uint32_t>(std::stoul(addr.substr(dash + 1), nullptr, 16));
    for (uint64_t a = first; a <= last; ++a) out.emplace_back(static_cast<uint32_t>(a), value);
  }
  return out;
}

inline std::string Text(const Items& items) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  for (auto [a, v] : items) out << a << ":" << v << " ";
  return out.str();
}

// The value of the first item with the address, or -1 when there is none.
inline int64_t ValueAt(const Items& items, uint32_t address) {
  for (auto [a, v] : items)
    if (a == address) return v;
  return -1;
}

// Index of the first occurrence of the consecutive run sub in items, -1 when absent.
inline int Find(const Items& items, const Items& sub) {
  if (sub.empty() || sub.size() > items.size()) return -1;
  for (size_t i = 0; i + sub.size() <= items.size(); ++i) {
    bool same = true;
    for (size_t k = 0; k < sub.size() && same; ++k) same = items[i + k] == sub[k];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

// Collects the log lines written while it lives.
class LogCapture {
public:
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  std::vector<std::pair<int, std::string>> Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }
  int Count(int level) {
    int n = 0;
    for (auto& [l, t] : Lines()) n += l == level;
    return n;
  }

private:
  static void Hook(int level, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.emplace_back(level, text ? text : "");
  }
  DbgOutputHook m_previous = nullptr;
  std::mutex m_lock;
  std::vector<std::pair<int, std::string>> m_lines;
};

}  // namespace regtest
