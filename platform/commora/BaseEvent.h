// Events: a signalled flag that threads wait on.
//
// CBaseEvent(nullptr, 0) is auto-reset: one Wait consumes one Set (a Set
// with nobody waiting stays until the next Wait). CBaseEvent(nullptr, 1)
// is manual-reset: it stays signalled until Reset. Events start
// unsignalled. The lock argument is accepted for callers that pass one;
// the event keeps its own synchronisation either way.
//
// Callers reset before they wait and re-check their own state after a
// wake: a Set may come from an earlier round.
#pragma once

#include "commora/CommoraExport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CBaseLock;

class COMMORA_API CBaseEvent {
public:
  explicit CBaseEvent(CBaseLock* lock = nullptr, int manualReset = 0);
  CBaseEvent(const CBaseEvent&) = delete;
  CBaseEvent& operator=(const CBaseEvent&) = delete;

  void Set();
  void Reset();
  // Waits until signalled. Returns 1.
  int Wait();
  // Waits at most ms milliseconds. Returns 1 when signalled, 0 on time-out.
  int Wait(uint32_t ms);
  bool IsManualReset() const { return m_manual; }
  // Whether the event is signalled now (does not consume it).
  bool IsSet();

private:
  std::mutex m_mutex;              // guards m_signalled
  std::condition_variable m_cond;
  bool m_signalled = false;
  bool m_manual;
};
