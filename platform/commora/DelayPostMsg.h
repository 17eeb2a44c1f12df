// Delayed window messages: a message handed to a poster after a delay, on
// the engine's own thread.
//
// The engine knows no windows. Owner and target are opaque keys of the
// caller (the UI layer passes its window objects); the poster is a function
// that turns (target, msg, wParam, lParam) into a real posted message. A
// null poster means the default one, which the UI layer installs with
// SetDefaultPoster once its event loop exists; without any poster a due
// message is dropped (logged at level 3).
//
// Threads: every function may be called from any thread. Posters run on the
// thread "DelayPostMsg" while the engine's lock is held, so once
// RemoveDelayPostMsg has returned nothing it removed is posted any more;
// posters must not call the engine. The thread starts with the first
// message and ends when the engine is destroyed (at library unload).
#pragma once

#include "commora/CommoraExport.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "commora/BaseThread.h"

// Posts one message; 1 when it was posted.
using DelayPostMsgFunc = int (*)(void* target, uint32_t msg, uint64_t wParam, int64_t lParam, uint64_t user);

class COMMORA_API CDelayPostMsgEngine : private IThreadFuncInterface {
public:
  CDelayPostMsgEngine();
  ~CDelayPostMsgEngine() override;
  CDelayPostMsgEngine(const CDelayPostMsgEngine&) = delete;
  CDelayPostMsgEngine& operator=(const CDelayPostMsgEngine&) = delete;

  // Hands (target, msg, wParam, lParam, user) to poster (null: the default
  // poster) delayMs milliseconds from now. Messages with the same due time
  // go out in the order they were given. Returns 1 (0 for a null target).
  int DelayPostMsg(uint32_t delayMs, void* owner, void* target, uint32_t msg, uint64_t wParam, int64_t lParam,
                   DelayPostMsgFunc poster, uint64_t user);
  // Nonzero while a message of exactly these values waits.
  int HasDelayPostMsg(void* owner, void* target, uint32_t msg, uint64_t wParam, int64_t lParam);
  // Cancels every waiting message of owner; a non-null target and a nonzero
  // msg narrow it to that target and message. Returns how many were removed.
  int RemoveDelayPostMsg(void* owner, void* target = nullptr, uint32_t msg = 0);
  // The number of waiting messages.
  int GetPendingCount();
  // The poster for messages given without one (null: none). Returns the
  // previous one.
  DelayPostMsgFunc SetDefaultPoster(DelayPostMsgFunc poster, uint64_t user);

private:
  struct Item {
    uint64_t dueUs;
    void* owner;
    void* target;
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
    DelayPostMsgFunc poster;
    uint64_t user;
  };
  unsigned int ThreadProc(uint64_t parameter) override;

  std::mutex m_lock;               // guards everything below; held while posting
  std::condition_variable m_wake;  // a new first item, or the end
  std::list<Item> m_items;         // by due time
  DelayPostMsgFunc m_defaultPoster = nullptr;
  uint64_t m_defaultUser = 0;
  bool m_stop = false;
  bool m_started = false;
  CBaseThread m_thread;
};

COMMORA_API extern CDelayPostMsgEngine gDelayPostMsgEngine;
