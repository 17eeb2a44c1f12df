/*
 * Keeps messages in a list sorted by due time and hands each to its poster from one worker thread
 * once that time has come. DelayPostMsg inserts an item and wakes the worker if it became the
 * first; ThreadProc sleeps until the front item is due, takes it off and calls the poster. One
 * mutex covers the list, the default poster and the stop flag, and the worker releases it only
 * while it waits.
 */
#include "commora/DelayPostMsg.h"

#include "commora/DbgOutput.h"

#include <chrono>

namespace {

// A steady clock, so setting the system time neither hastens nor holds up a waiting message.
uint64_t NowUs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CDelayPostMsgEngine gDelayPostMsgEngine;

CDelayPostMsgEngine::CDelayPostMsgEngine() = default;

CDelayPostMsgEngine::~CDelayPostMsgEngine() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Set under the lock, so the worker cannot test the flag, miss the change and then sleep
    // through the notification.
    m_stop = true;
    m_items.clear();
  }
  m_wake.notify_all();
  m_thread.StopThread();
}

int CDelayPostMsgEngine::DelayPostMsg(uint32_t delayMs, void* owner, void* target, uint32_t msg, uint64_t wParam,
                                      int64_t lParam, DelayPostMsgFunc poster, uint64_t user) {
  if (!target) return 0;
  // Widened before multiplying: 5000000 ms is 5000000000 us, more than 32 bits hold.
  Item item{NowUs() + uint64_t{delayMs} * 1000u, owner, target, msg, wParam, lParam, poster, user};
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_stop) return 0;
  // Passes items with an equal due time: with 10, 20, 20 waiting, a new 20 goes last.
  auto at = m_items.begin();
  while (at != m_items.end() && at->dueUs <= item.dueUs) ++at;
  bool first = at == m_items.begin();
  m_items.insert(at, item);
  // A failed start leaves the flag false, so the next message tries again.
  if (!m_started) m_started = m_thread.StartThread("DelayPostMsg", this, 0, 0, 0, 0) != 0;
  // Behind an earlier item no wake is needed: the worker is up in time anyway.
  if (first) m_wake.notify_all();
  return 1;
}

int CDelayPostMsgEngine::HasDelayPostMsg(void* owner, void* target, uint32_t msg, uint64_t wParam, int64_t lParam) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const Item& i : m_items)
    if (i.owner == owner && i.target == target && i.msg == msg && i.wParam == wParam && i.lParam == lParam) return 1;
  return 0;
}

int CDelayPostMsgEngine::RemoveDelayPostMsg(void* owner, void* target, uint32_t msg) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t before = m_items.size();
  m_items.remove_if([&](const Item& i) {
    return i.owner == owner && (!target || i.target == target) && (msg == 0 || i.msg == msg);
  });
  return static_cast<int>(before - m_items.size());
}

int CDelayPostMsgEngine::GetPendingCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_items.size());
}

DelayPostMsgFunc CDelayPostMsgEngine::SetDefaultPoster(DelayPostMsgFunc poster, uint64_t user) {
  std::lock_guard<std::mutex> guard(m_lock);
  DelayPostMsgFunc old = m_defaultPoster;
  m_defaultPoster = poster;
  m_defaultUser = user;
  return old;
}

unsigned int CDelayPostMsgEngine::ThreadProc(uint64_t) {
  std::unique_lock<std::mutex> guard(m_lock);
  while (!m_stop) {
    if (m_items.empty()) {
      m_wake.wait(guard);
      continue;
    }
    uint64_t now = NowUs();
    if (m_items.front().dueUs > now) {
      // The front may have changed during the wait, so the loop looks at it afresh.
      m_wake.wait_for(guard, std::chrono::microseconds(m_items.front().dueUs - now));
      continue;
    }
    Item item = m_items.front();
    m_items.pop_front();
    DelayPostMsgFunc poster = item.poster ? item.poster : m_defaultPoster;
    // The user value goes with its poster; an item without a poster has its own user ignored.
    uint64_t user = item.poster ? item.user : m_defaultUser;
    if (!poster || !poster(item.target, item.msg, item.wParam, item.lParam, user))
      DbgOutputA(3, "DelayPostMsg: message 0x%X for %p not posted\r\n", item.msg, item.target);
  }
  return 0;
}
