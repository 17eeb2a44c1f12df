// Re-entrant lock and its scope guard. A thread that holds a CBaseLock may
// take it again; it is free once every Lock has its Unlock.
#pragma once

#include <mutex>

class CBaseLock {
public:
  CBaseLock() = default;
  CBaseLock(const CBaseLock&) = delete;
  CBaseLock& operator=(const CBaseLock&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }
  std::recursive_mutex& Native() { return m_mutex; }

private:
  std::recursive_mutex m_mutex;
};

class CAutoBaseLock {
public:
  explicit CAutoBaseLock(CBaseLock& lock) : m_lock(&lock) { m_lock->Lock(); }
  explicit CAutoBaseLock(CBaseLock* lock) : m_lock(lock) {
    if (m_lock) m_lock->Lock();
  }
  ~CAutoBaseLock() {
    if (m_lock) m_lock->Unlock();
  }
  CAutoBaseLock(const CAutoBaseLock&) = delete;
  CAutoBaseLock& operator=(const CAutoBaseLock&) = delete;

private:
  CBaseLock* m_lock;
};
