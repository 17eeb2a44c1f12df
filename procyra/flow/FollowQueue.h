// The queue between two threads of the pipeline, shared by the source, the
// push outputs, the network output and the process filters.
//
// A queue has one or more lanes (lists of items under one lock), a data
// event (auto-reset: the consumer has work), a space event (auto-reset: a
// waiting producer may go on), a stop flag that ends every wait, a count
// of items in flight (queued and not yet delivered or dropped), a reset
// token (resets asked for and not yet passed on) and a rate-limited
// overflow log line. What the queue does when a lane is behind is data: a
// policy record the owner passes once.
//
// A lane is behind when it holds more than maxItems items whose time
// stamps span more than maxSpanMs, or capItems items, or more than
// maxBytes bytes. Then, live or replaying, the policy's action runs:
//  - KEEP: nothing happens;
//  - DROP: every item of every lane is released (not the item about to be
//    queued) and the overflow line is logged;
//  - WAIT: the producer waits until the lane is no longer behind, looking
//    again after every space signal or waitStepMs; a live wait logs the
//    overflow line each time it looks;
//  - WAIT_TURN: the producer waits for the consumer's next space signal,
//    once (the consumer paces the producer);
//  - WAIT_FULL: only the cap counts: the producer waits while the lane
//    holds capItems items. An item at the head of a full lane is released
//    instead when another lane is empty, since a consumer taking one item
//    of every lane can then never make room.
// The overflow line (level 2) is logged at most once per logIntervalMs;
// its text is a format of the owner's name and an unsigned long long: the
// byte limit when the byte limit was passed, the items in the lane else.
//
// Threads and locks: producers and the consumer call the *Locked members
// with the queue lock held (Lock/Unlock or CAutoBaseLock on GetLock()); a
// wait for room releases the lock while it waits. The counters and flags
// are atomics any thread may read.
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/DbgOutput.h"
#include "procyra/flow/DataFollowBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

enum FOLLOW_QUEUE_ACTION {
  FOLLOW_QUEUE_KEEP = 0,
  FOLLOW_QUEUE_DROP,
  FOLLOW_QUEUE_WAIT,
  FOLLOW_QUEUE_WAIT_TURN,
  FOLLOW_QUEUE_WAIT_FULL,
};

struct tagFOLLOW_QUEUE_POLICY {
  int maxItems;            // behind: more items than this ...
  int maxSpanMs;           // ... spanning more than this (maxItems < 0: no such rule)
  int spanEitherOrder;     // 1: a span counts whichever stamp is older
  int capItems;            // behind: this many items (0: no cap)
  uint64_t maxBytes;       // behind: more bytes than this (0: no limit)
  int liveAction;          // FOLLOW_QUEUE_ACTION
  int replayAction;        // FOLLOW_QUEUE_ACTION
  uint32_t waitStepMs;     // WAIT looks again after this long (0: only when signalled)
  uint32_t logIntervalMs;  // at least this long between two overflow lines
  const char* overflowText;  // printf format: owner name, unsigned long long (see above)
};

// What MakeRoomLocked did.
enum FOLLOW_QUEUE_ROOM {
  FOLLOW_ROOM_STOPPED = 0,  // the queue stopped (before or during a wait)
  FOLLOW_ROOM_OK = 1,       // the lane may take the item
  FOLLOW_ROOM_DROPPED = 2,  // the lanes were dropped; they may take the item
};

class CFollowQueue {
public:
  // The policy is copied; its text must outlive the queue. maxLanes lanes
  // are made (at least 1); one is in use until SetLaneCount.
  explicit CFollowQueue(const tagFOLLOW_QUEUE_POLICY& policy, int maxLanes = 1);
  ~CFollowQueue();  // releases what is queued
  CFollowQueue(const CFollowQueue&) = delete;
  CFollowQueue& operator=(const CFollowQueue&) = delete;

  const tagFOLLOW_QUEUE_POLICY& GetPolicy() const { return m_policy; }

  // A new run: clears the stop flag and the reset token, resets both
  // events and the overflow log. Queued items and the in-flight count stay.
  void Open();
  // Sets the stop flag and wakes the consumer and every waiting producer.
  void Stop();
  bool IsStopped() const { return m_stopped.load() != 0; }

  // Lanes in use (clamped to 0 .. maxLanes); the caller holds the lock or
  // no other thread uses the queue.
  void SetLaneCount(int count);
  int GetLaneCount() const { return m_laneCount.load(); }
  int GetMaxLanes() const { return m_maxLanes; }

  CBaseLock& GetLock() { return m_lock; }
  void Lock() { m_lock.Lock(); }
  void Unlock() { m_lock.Unlock(); }

  // Lock held. Applies the policy to lane before an item is queued there
  // (the lane as it is: an owner that checks after queueing drops the new
  // item too). May release the lock while it waits.
  int MakeRoomLocked(const char* ownerName, bool replaying, int lane = 0);
  // Lock held. Queues item (taking the caller's reference) and counts it in flight.
  void AddLocked(tagDATA_FOLLOW_BUFFER* item, int lane = 0);
  // Lock held. The list of a lane, for a consumer's own taking rules.
  CDataFollowBufferList& LaneLocked(int lane = 0) { return m_lanes[lane]; }
  // Lock held. Moves every item of lane to the end of batch (still in flight).
  void TakeAllLocked(CDataFollowBufferList& batch, int lane = 0);
  // Lock held. Takes the head of lane (null when empty; still in flight).
  tagDATA_FOLLOW_BUFFER* RemoveHeadLocked(int lane = 0) { return m_lanes[lane].RemoveHead(); }
  // Lock held. Releases the head of lane, counting it out.
  void DropHeadLocked(int lane = 0);
  // Lock held. Releases every item of every lane, counting them out.
  void DropAllLocked();
  // Lock held. Items in the lanes in use.
  int GetQueuedCountLocked() const;
  bool AnyLaneEmptyLocked() const;

  // Whether list would be behind under the policy (either mode).
  bool IsBehind(const CDataFollowBufferList& list) const;

  // Releases the items of list (a batch taken out), counting them out.
  void Forget(CDataFollowBufferList& list);
  // count items have reached every output.
  void Delivered(int64_t count = 1) { m_inFlight.fetch_sub(count); }
  int64_t GetInFlight() const { return m_inFlight.load(); }

  void SignalData() { m_dataEvent.Set(); }
  void WaitData() { m_dataEvent.Wait(); }
  void SignalSpace() { m_spaceEvent.Set(); }

  // The reset token: RequestReset adds one, the consumer reads the resets
  // pending and hands back the ones it passed on.
  void RequestReset() { m_resetPending.fetch_add(1); }
  int GetPendingResets() const { return m_resetPending.load(); }
  void ResetsPassedOn(int count) { m_resetPending.fetch_sub(count); }

private:
  // Lock held. The rule that tripped: 0 none, 1 items/span/cap, 2 bytes.
  int BehindRule(const CDataFollowBufferList& list) const;
  bool IsFull(const CDataFollowBufferList& list) const;
  // Lock held. The overflow line, at most once per interval.
  void LogOverflow(const char* ownerName, const CDataFollowBufferList& list, int rule);

  const tagFOLLOW_QUEUE_POLICY m_policy;
  const int m_maxLanes;
  std::atomic<int> m_laneCount{1};
  CBaseLock m_lock;
  std::unique_ptr<CDataFollowBufferList[]> m_lanes;  // m_maxLanes; guarded by m_lock
  std::atomic<int> m_stopped{0};
  std::atomic<int64_t> m_inFlight{0};
  std::atomic<int> m_resetPending{0};
  CBaseEvent m_dataEvent{nullptr, 0};
  CBaseEvent m_spaceEvent{nullptr, 0};
  CDbgRateLimiter m_overflowLog;  // one overflow line per logIntervalMs
};
