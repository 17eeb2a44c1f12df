/*
 * Holds items in one or more lanes between a producer and a consumer and decides what happens when
 * the consumer falls behind. MakeRoomLocked applies the policy's live or replay action to a lane:
 * drop, wait or let the item pass. AddLocked counts an item in flight, and it stays counted after
 * TakeAllLocked until Forget is called on the list holding it. Methods ending in Locked expect the
 * caller to hold m_lock.
 */
#include "procyra/flow/FollowQueue.h"

#include "commora/DbgOutput.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum BehindRuleKind { kNotBehind = 0, kItemsBehind = 1, kBytesBehind = 2 };

}  // namespace

// The lane array is sized from m_maxLanes, so that member must be declared before m_lanes: members
// are initialised in declaration order.
CFollowQueue::CFollowQueue(const tagFOLLOW_QUEUE_POLICY& policy, int maxLanes)
    : m_policy(policy),
      m_maxLanes(std::max(maxLanes, 1)),
      m_lanes(new CDataFollowBufferList[m_maxLanes]),
      m_overflowLog(policy.logIntervalMs) {}

CFollowQueue::~CFollowQueue() = default;

// Clears flags and events only; queued items and the in-flight count are left as they are.
void CFollowQueue::Open() {
  m_overflowLog.Reset();
  m_resetPending = 0;
  m_dataEvent.Reset();
  m_spaceEvent.Reset();
  m_stopped = 0;
}

void CFollowQueue::Stop() {
  // The flag goes first, so a thread woken by either event already sees the stop.
  m_stopped = 1;
  m_spaceEvent.Set();
  m_dataEvent.Set();
}

void CFollowQueue::SetLaneCount(int count) { m_laneCount = std::clamp(count, 0, m_maxLanes); }

int CFollowQueue::BehindRule(const CDataFollowBufferList& list) const {
  const int count = list.GetCount();
  // Too many items alone is not behind; they must also span too much time. With maxItems 10 and
  // maxSpanMs 500, 11 items over 500 pass this test and over 501 fail it. A negative maxItems
  // turns the test off.
  if (m_policy.maxItems >= 0 && count > m_policy.maxItems) {
    const int span = list.GetTimeSpan();
    if ((m_policy.spanEitherOrder ? std::abs(span) : span) > m_policy.maxSpanMs) return kItemsBehind;
  }
  if (IsFull(list)) return kItemsBehind;
  if (m_policy.maxBytes > 0 && list.GetTotalSize() > m_policy.maxBytes) return kBytesBehind;
  return kNotBehind;
}

bool CFollowQueue::IsFull(const CDataFollowBufferList& list) const {
  return m_policy.capItems > 0 && list.GetCount() >= m_policy.capItems;
}

bool CFollowQueue::IsBehind(const CDataFollowBufferList& list) const { return BehindRule(list) != kNotBehind; }

void CFollowQueue::LogOverflow(const char* ownerName, const CDataFollowBufferList& list, int rule) {
  if (!m_overflowLog.Allow(0)) return;
  // The byte rule logs the configured limit, the item rule the current count. The overflow text
  // must therefore take a name and an unsigned long long.
  const unsigned long long value =
      rule == kBytesBehind ? m_policy.maxBytes : static_cast<unsigned long long>(list.GetCount());
  DbgOutputA(2, m_policy.overflowText, ownerName, value);
}

// The waiting actions release m_lock while they sleep and take it back before returning, so
// whatever the caller read from the queue earlier may be out of date.
int CFollowQueue::MakeRoomLocked(const char* ownerName, bool replaying, int lane) {
  CDataFollowBufferList& list = m_lanes[lane];
  switch (replaying ? m_policy.replayAction : m_policy.liveAction) {
    case FOLLOW_QUEUE_DROP: {
      const int rule = BehindRule(list);
      if (rule == kNotBehind) return FOLLOW_ROOM_OK;
      LogOverflow(ownerName, list, rule);
      // Empties every lane, not just the one that is behind.
      DropAllLocked();
      return FOLLOW_ROOM_DROPPED;
    }
    case FOLLOW_QUEUE_WAIT:
      for (;;) {
        if (m_stopped.load()) return FOLLOW_ROOM_STOPPED;
        const int rule = BehindRule(list);
        if (rule == kNotBehind) return FOLLOW_ROOM_OK;
        if (!replaying) LogOverflow(ownerName, list, rule);
        m_lock.Unlock();
        // A non-zero step bounds each sleep, so the rule is tested again even without a signal;
        // with 0 only a signal ends the sleep.
        if (m_policy.waitStepMs)
          m_spaceEvent.Wait(m_policy.waitStepMs);
        else
          m_spaceEvent.Wait();
        m_lock.Lock();
      }
    case FOLLOW_QUEUE_WAIT_TURN:
      if (!IsBehind(list)) return FOLLOW_ROOM_OK;
      // Forget a signal left from an earlier batch; reset before the stop
      // test so a stop in between is not missed.
      m_spaceEvent.Reset();
      if (m_stopped.load()) return FOLLOW_ROOM_STOPPED;
      m_lock.Unlock();
      // One signal is enough here: the rule is not tested again, so the lane may still be behind
      // on return.
      m_spaceEvent.Wait();
      m_lock.Lock();
      return m_stopped.load() ? FOLLOW_ROOM_STOPPED : FOLLOW_ROOM_OK;
    case FOLLOW_QUEUE_WAIT_FULL:
      while (IsFull(list)) {
        if (m_stopped.load()) return FOLLOW_ROOM_STOPPED;
        // Sleeps only when every active lane holds something. With a cap of 4, a full lane 0
        // beside an empty lane 1 loses its oldest item and goes on with 3.
        if (AnyLaneEmptyLocked()) {
          DropHeadLocked(lane);
          continue;
        }
        m_lock.Unlock();
        m_spaceEvent.Wait();
        m_lock.Lock();
      }
      return m_stopped.load() ? FOLLOW_ROOM_STOPPED : FOLLOW_ROOM_OK;
    default:
      return FOLLOW_ROOM_OK;
  }
}

void CFollowQueue::AddLocked(tagDATA_FOLLOW_BUFFER* item, int lane) {
  m_lanes[lane].AddTail(item);
  m_inFlight.fetch_add(1);
}

void CFollowQueue::TakeAllLocked(CDataFollowBufferList& batch, int lane) { batch.TakeAll(m_lanes[lane]); }

void CFollowQueue::DropHeadLocked(int lane) {
  if (tagDATA_FOLLOW_BUFFER* item = m_lanes[lane].RemoveHead()) {
    DataFollowBuffer_Release(item);
    m_inFlight.fetch_sub(1);
  }
}

void CFollowQueue::DropAllLocked() {
  // Runs over all allocated lanes, so items in a lane beyond the current lane count go too.
  for (int i = 0; i < m_maxLanes; ++i) Forget(m_lanes[i]);
}

int CFollowQueue::GetQueuedCountLocked() const {
  int count = 0;
  for (int i = 0; i < m_laneCount.load(); ++i) count += m_lanes[i].GetCount();
  return count;
}

bool CFollowQueue::AnyLaneEmptyLocked() const {
  for (int i = 0; i < m_laneCount.load(); ++i)
    if (m_lanes[i].IsEmpty()) return true;
  return false;
}

void CFollowQueue::Forget(CDataFollowBufferList& list) {
  // Subtract before Clear, because afterwards the list's count is 0 and the items would stay in
  // flight for good.
  m_inFlight.fetch_sub(list.GetCount());
  list.Clear();
}
