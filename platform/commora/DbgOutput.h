// Debug output of the base library.
//
// Every message carries its own line end ("\r\n" by convention) and a level:
//   2 trace, 3 failed operation or misuse, 4 malformed or discontinuous stream data.
// Messages at or above the output level go to standard error (the "\r" of a
// "\r\n" line end is dropped there). The level starts at 3 and can be set
// with the environment variable VRX_DEBUG_LEVEL or DbgSetOutputLevel.
// A hook, when set, receives every message of every level as it was
// formatted (tests use it to see the trace lines). A message below the
// level while no hook is set is dropped unformatted: it costs no memory,
// whatever its arguments.
//
// All functions may be called from any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

COMMORA_API void DbgOutputA(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
COMMORA_API void DbgOutputW(int level, const wchar_t* format, ...);

COMMORA_API void DbgSetOutputLevel(int level);
COMMORA_API int DbgGetOutputLevel();

using DbgOutputHook = void (*)(int level, const char* text, void* context);
// Installs (or with nullptr removes) the hook; returns the previous one.
COMMORA_API DbgOutputHook DbgSetOutputHook(DbgOutputHook hook, void* context);

// Limits a repeated condition on the data path to one message per 1000 ms
// per object and kind: an object holds one limiter and asks Allow(kind)
// before it logs.
class COMMORA_API CDbgRateLimiter {
public:
  explicit CDbgRateLimiter(uint32_t intervalMs = 1000) : m_intervalMs(intervalMs) {}
  // True when no message of this kind was allowed in the last interval.
  bool Allow(int kind);
  void Reset();

private:
  uint32_t m_intervalMs;
  std::mutex m_lock;                             // guards m_last
  std::unordered_map<int, uint32_t> m_last;      // kind -> tick of last message
};
