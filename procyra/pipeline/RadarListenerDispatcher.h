// A listener list held by value by its owner.
//
// Listeners are kept in the order they were added, each with the 64-bit
// context handed back on every call. The owner takes Lock() while it walks
// the list and calls the listeners, so a removal (which takes the same
// lock) waits for a running call. The dispatcher never calls or frees a
// listener on its own; destroying it just forgets them.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"

#include <cstdint>

template <typename Listener>
class CRadarListenerDispatcher {
public:
  // A null listener is ignored; a registered one gets its context replaced.
  void AddListener(Listener* listener, uint64_t context) {
    if (!listener) return;
    CAutoBaseLock guard(m_lock);
    int index = m_listeners.FindFirst(listener);
    if (index >= 0) {
      m_contexts.Set(index, PtrFromU64(context));
      return;
    }
    m_listeners.AddData(listener);
    m_contexts.AddU64(context);
  }

  // Removes a listener with its context; an unregistered one removes nothing.
  void DelListener(Listener* listener) {
    if (!listener) return;
    CAutoBaseLock guard(m_lock);
    int index = m_listeners.FindFirst(listener);
    if (index < 0) return;
    m_listeners.DeleteAt(index, 1);
    m_contexts.DeleteAt(index, 1);
  }

  void DelAllListener() {
    CAutoBaseLock guard(m_lock);
    m_listeners.DeleteAll();
    m_contexts.DeleteAll();
  }

  // Calls fn(listener, context) for each listener under the lock.
  template <typename Fn>
  void ForEach(Fn&& fn) {
    CAutoBaseLock guard(m_lock);
    for (int i = 0; i < m_listeners.GetCount(); ++i)
      fn(static_cast<Listener*>(m_listeners.GetAt(i)), m_contexts.GetU64(i));
  }

  int GetCount() {
    CAutoBaseLock guard(m_lock);
    return m_listeners.GetCount();
  }
  CBaseLock& Lock() { return m_lock; }

private:
  CBaseLock m_lock;
  CPtrListCtrl m_listeners;  // guarded by m_lock; Listener*
  CPtrListCtrl m_contexts;   // guarded by m_lock; u64, same index as m_listeners
};
