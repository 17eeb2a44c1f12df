#include "commora/DbgOutput.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

int InitialLevel() {
  const char* env = std::getenv("VRX_DEBUG_LEVEL");
  if (env && *env) return std::atoi(env);
  return 3;
}

// Constant-initialised, so messages logged while other globals are being
// constructed (the library's load hook) already see the right level; the
// environment is read on first use.
constexpr int kLevelUnset = -1000;
std::atomic<int> g_level{kLevelUnset};

int CurrentLevel() {
  int level = g_level.load(std::memory_order_relaxed);
  if (level != kLevelUnset) return level;
  int initial = InitialLevel();
  g_level.compare_exchange_strong(level, initial);
  return g_level.load(std::memory_order_relaxed);
}
std::mutex g_hookLock;  // guards g_hook and g_hookContext, serialises output
DbgOutputHook g_hook = nullptr;
void* g_hookContext = nullptr;
// Whether a hook is installed, read without the lock: a message nobody
// takes is not even formatted (trace lines sit on the data path).
std::atomic<bool> g_hookSet{false};

bool Unwanted(int level) { return level < CurrentLevel() && !g_hookSet.load(std::memory_order_relaxed); }

void Emit(int level, const std::string& text) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  if (g_hook) g_hook(level, text.c_str(), g_hookContext);
  if (level < CurrentLevel()) return;
  std::string line = text;
  // Messages carry Windows-style line ends; a terminal wants plain "\n".
  for (size_t pos = line.find("\r\n"); pos != std::string::npos; pos = line.find("\r\n", pos))
    line.erase(pos, 1);
  std::fputs(line.c_str(), stderr);
}

}  // namespace

void DbgOutputA(int level, const char* format, ...) {
  if (!format || Unwanted(level)) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (needed > 0) {
    text.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  Emit(level, text);
}

void DbgOutputW(int level, const wchar_t* format, ...) {
  if (!format || Unwanted(level)) return;
  va_list args;
  va_start(args, format);
  std::wstring text(256, L'\0');
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vswprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    if (n >= 0) {
      text.resize(static_cast<size_t>(n));
      break;
    }
    if (text.size() > (1u << 24)) {  // a format error, not a short buffer
      text.clear();
      break;
    }
    text.resize(text.size() * 2);
  }
  va_end(args);
  Emit(level, WideToUtf8(text.c_str()));
}

void DbgSetOutputLevel(int level) { g_level.store(level); }
int DbgGetOutputLevel() { return CurrentLevel(); }

DbgOutputHook DbgSetOutputHook(DbgOutputHook hook, void* context) {
  std::lock_guard<std::mutex> guard(g_hookLock);
  DbgOutputHook old = g_hook;
  g_hook = hook;
  g_hookContext = context;
  g_hookSet.store(hook != nullptr);
  return old;
}

bool CDbgRateLimiter::Allow(int kind) {
  uint32_t now = MS_GetTime();
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_last.find(kind);
  if (it != m_last.end() && static_cast<uint32_t>(now - it->second) < m_intervalMs) return false;
  m_last[kind] = now;
  return true;
}

void CDbgRateLimiter::Reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_last.clear();
}
