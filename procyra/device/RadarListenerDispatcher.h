// A listener list held by value by its producer.
//
// Listeners are kept in the order they were added, each with the 64-bit
// context handed back as the last argument of every call. The producer
// calls its listeners through ForEach, which holds the dispatcher's lock
// for the whole walk, so a removal (which takes the same lock) waits for a
// running call and a listener removed from another thread is never called
// after DelListener has returned. A listener body must not add or remove
// listeners of the dispatcher that is calling it from another thread
// while the call runs (it would wait for itself); from the calling thread
// the lock is re-entrant, but the walk then sees the changed list.
//
// The dispatcher never calls or frees a listener on its own; destroying it
// just forgets them. Every operation may be called from any thread.
#pragma once

#include "commora/BaseLock.h"
#include "commora/PtrCtrl.h"

#include <cstdint>

template <typename Listener>
class CRadarListenerDispatcher {
public:
  CRadarListenerDispatcher() = default;
  CRadarListenerDispatcher(const CRadarListenerDispatcher&) = delete;
  CRadarListenerDispatcher& operator=(const CRadarListenerDispatcher&) = delete;
  virtual ~CRadarListenerDispatcher() { DelAllListener(); }

  // A null listener is ignored; a registered one gets its context replaced
  // in place (one entry per listener).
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

  // Removes a listener with its context, waiting for a running call; an
  // unregistered or null listener removes nothing.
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

  // Calls fn(listener, context) for each listener in order, holding the
  // lock from the first call to the end of the last. Returns the number of
  // listeners called.
  template <typename Fn>
  int ForEach(Fn&& fn) {
    if (GetCount() == 0) return 0;
    CAutoBaseLock guard(m_lock);
    int called = 0;
    // The count is read on every turn: a body on this thread that removes
    // a listener must not make the walk run past the end.
    for (int i = 0; i < m_listeners.GetCount(); ++i, ++called)
      fn(static_cast<Listener*>(m_listeners.GetAt(i)), m_contexts.GetU64(i));
    return called;
  }

  int GetCount() {
    CAutoBaseLock guard(m_lock);
    return m_listeners.GetCount();
  }
  // For producers that must hold the lock around more than one walk.
  CBaseLock& Lock() { return m_lock; }

private:
  CBaseLock m_lock;
  CPtrListCtrl m_listeners;  // guarded by m_lock; Listener*
  CPtrListCtrl m_contexts;   // guarded by m_lock; u64, same index as m_listeners
};
