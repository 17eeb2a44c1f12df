/*
 * Blocks threads on a flag guarded by a mutex. Both waits test the flag itself, so spurious
 * wake-ups are ignored, and in auto-reset mode they clear it before returning.
 */
#include "commora/BaseEvent.h"

#include <chrono>

CBaseEvent::CBaseEvent(CBaseLock* /*lock*/, int manualReset) : m_manual(manualReset != 0) {}

void CBaseEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signalled = true;
  }
  // An auto-reset signal satisfies one waiter, so waking more is pointless.
  if (m_manual)
    m_cond.notify_all();
  else
    m_cond.notify_one();
}

void CBaseEvent::Reset() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_signalled = false;
}

int CBaseEvent::Wait() {
  std::unique_lock<std::mutex> guard(m_mutex);
  m_cond.wait(guard, [this] { return m_signalled; });
  if (!m_manual) m_signalled = false;
  return 1;
}

int CBaseEvent::Wait(uint32_t ms) {
  std::unique_lock<std::mutex> guard(m_mutex);
  if (!m_cond.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_signalled; })) return 0;
  if (!m_manual) m_signalled = false;
  return 1;
}

bool CBaseEvent::IsSet() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_signalled;
}
