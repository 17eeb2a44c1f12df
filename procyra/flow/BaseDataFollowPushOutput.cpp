/*
 * Passes items from the thread that produces them to every output on a second thread, and starts
 * and stops the chain of filters below. Producers fill the queue under its lock; ThreadProc takes
 * it over in batches and delivers with the lock released. The output list is read without a lock
 * while running, which relies on the list refusing changes once the start flag is set. A stop
 * first marks the whole chain and only then waits for threads, and FinishStop releases what was
 * never delivered. With VRX_FUZZ_BUILD the queue and the thread are bypassed and delivery happens
 * inside the push call.
 */
#include "procyra/flow/BaseDataFollowPushOutput.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/flow/PipelineReplayFlag.h"

namespace {

// More than 3 items whose time stamps span more than 500 ms are behind: a
// live queue drops them, a replay producer waits for the delivery loop.
constexpr tagFOLLOW_QUEUE_POLICY kQueuePolicy = {
    3, 500, 0, 0, 0, FOLLOW_QUEUE_DROP, FOLLOW_QUEUE_WAIT_TURN, 0, 1000, "%s:Stream Cache OOM, Buffer Count = %llu\r\n"};

const char* NameOf(IBaseDataFollowFilter* filter) { return filter ? filter->GetName() : "(null)"; }

}  // namespace

// ---------------------------------------------------------------- output list

CBaseDataFollowPushOutput* CDataFollowOutputList::GetAt(int index) const {
  // The cast matches what Add stored: a CBaseDataFollowPushOutput pointer, not the interface
  // pointer. The class has two bases, so the two addresses can differ.
  return static_cast<CBaseDataFollowPushOutput*>(m_outputs.GetAt(index));
}

int CDataFollowOutputList::Add(const char* ownerName, bool started, IBaseDataFollowFilter* output) {
  CAutoBaseLock guard(m_lock);
  if (started) {
    DbgOutputA(3, "%s: Cannot add output when source started!\r\n", ownerName);
    return 0;
  }
  // Converted before the search, because FindFirst compares stored addresses. A null output and
  // one of another kind both come back as null.
  CBaseDataFollowPushOutput* push = CBaseDataFollowPushOutput::FromFilter(output);
  if (!push) {
    DbgOutputA(3, "%s: Output<%s> is not a push output!\r\n", ownerName, NameOf(output));
    return 0;
  }
  // A duplicate counts as success but is not stored again, so the output receives each item once.
  if (m_outputs.FindFirst(push) >= 0) {
    DbgOutputA(3, "%s: Output<%s> Already add!\r\n", ownerName, push->GetName());
    return 1;
  }
  DbgOutputA(2, "%s: Add Output <%s>!\r\n", ownerName, push->GetName());
  m_outputs.AddData(push);
  return 1;
}

int CDataFollowOutputList::Remove(const char* ownerName, bool started, IBaseDataFollowFilter* output) {
  CAutoBaseLock guard(m_lock);
  if (started) {
    DbgOutputA(3, "%s: Cannot remove output when source started!\r\n", ownerName);
    return 0;
  }
  CBaseDataFollowPushOutput* push = CBaseDataFollowPushOutput::FromFilter(output);
  // Null goes straight to -1, so a foreign filter and one that was never added share the refusal
  // below.
  int index = push ? m_outputs.FindFirst(push) : -1;
  if (index < 0) {
    DbgOutputA(3, "%s: Output<%s> Not found!\r\n", ownerName, NameOf(output));
    return 0;
  }
  DbgOutputA(2, "%s: Remove Output <%s>!\r\n", ownerName, push->GetName());
  m_outputs.DeleteAt(index, 1);
  return 1;
}

void CDataFollowOutputList::RemoveAll(const char* ownerName, bool started) {
  CAutoBaseLock guard(m_lock);
  if (started) {
    DbgOutputA(3, "%s: Cannot remove output when source started!\r\n", ownerName);
    return;
  }
  // Going backwards keeps the remaining indexes valid while entries are deleted.
  for (int i = m_outputs.GetCount() - 1; i >= 0; --i) {
    CBaseDataFollowPushOutput* push = GetAt(i);
    push->RemoveAllOutput();
    DbgOutputA(2, "%s: Remove Output <%s>!\r\n", ownerName, push->GetName());
    m_outputs.DeleteAt(i, 1);
  }
}

// ------------------------------------------------------------ filter basics

CBaseDataFollowPushOutput::CBaseDataFollowPushOutput() : m_queue(kQueuePolicy) { m_queue.Stop(); }

CBaseDataFollowPushOutput::~CBaseDataFollowPushOutput() {
  if (!m_deliveryThread.IsThreadExit()) {
    m_started = 0;
    // The delivery loop ends only on the queue's stop flag, so this must come before StopThread
    // waits for it.
    m_queue.Stop();
    m_deliveryThread.StopThread();
  }
}

CBaseDataFollowPushOutput* CBaseDataFollowPushOutput::FromFilter(IBaseDataFollowFilter* filter) {
  return dynamic_cast<CBaseDataFollowPushOutput*>(filter);
}

void CBaseDataFollowPushOutput::SetName(const char* name) { m_name.Set(name ? name : ""); }
const char* CBaseDataFollowPushOutput::GetName() { return m_name.GetString(); }
int CBaseDataFollowPushOutput::GetState() { return m_started.load(); }

int CBaseDataFollowPushOutput::AddOutput(IBaseDataFollowFilter* output) {
  return m_outputs.Add(GetName(), m_started.load() != 0, output);
}

int CBaseDataFollowPushOutput::RemoveOutput(IBaseDataFollowFilter* output) {
  return m_outputs.Remove(GetName(), m_started.load() != 0, output);
}

void CBaseDataFollowPushOutput::RemoveAllOutput() { m_outputs.RemoveAll(GetName(), m_started.load() != 0); }

void CBaseDataFollowPushOutput::GetStatusText(CBaseStringA*) {}

int CBaseDataFollowPushOutput::IsProcessing() { return 0; }
void CBaseDataFollowPushOutput::OnStart() {}
void CBaseDataFollowPushOutput::OnStop() {}

int CBaseDataFollowPushOutput::HasIncompleteData() {
  // The two counters overlap so that no item slips between them: m_pushing covers an item still
  // inside ProcessData, and the in-flight count covers its results from the moment they are
  // queued.
  if (m_pushing.load() || m_queue.GetInFlight() > 0) return 1;
  for (int i = 0; i < m_outputs.GetCount(); ++i) {
    CBaseDataFollowPushOutput* output = m_outputs.GetAt(i);
    // IsProcessing is asked of the outputs only; this filter's own worker is seen by whoever holds
    // this filter as an output.
    if (output->IsProcessing() || output->HasIncompleteData()) return 1;
  }
  return 0;
}

// ------------------------------------------------------------------ pushing

void CBaseDataFollowPushOutput::PushData(tagDATA_FOLLOW_BUFFER* item, int reset) {
  // Drops calls that still arrive from upstream after PrepareStop.
  if (!m_started.load()) return;
  m_pushing.fetch_add(1);
  if (reset) {
    // The request is recorded before the signal, so the woken delivery loop finds it. The item is
    // not looked at.
    m_queue.RequestReset();
    m_queue.SignalData();
  } else {
    ProcessData(item, 0);
  }
  m_pushing.fetch_sub(1);
}

// Judged before the new data is added: 4 queued items spanning 600 ms are behind, while 3 items
// spanning 2 s or 50 items spanning 400 ms are not.
void CBaseDataFollowPushOutput::CheckQueueSpace() {
  // A producer a stop let go queues its data all the same; FinishStop releases it.
  m_queue.MakeRoomLocked(GetName(), Pipeline_IsReplaying() != 0);
}

void CBaseDataFollowPushOutput::PushOutputBuffer(const tagDATA_FOLLOW_BUFFER* item) {
  // A null item is ignored, so a ProcessData that hands its flush straight on does no harm: the
  // delivery loop makes its own flush for each batch.
  if (!item || !m_started.load() || m_outputs.GetCount() == 0 || DataFollowBuffer_GetSize(item) <= 0) return;
#ifdef VRX_FUZZ_BUILD
  CDataFollowBufferList one;
  // DeliverNow releases what it takes from the list, so it gets a share and the caller's item
  // stays valid.
  one.AddTail(DataFollowBuffer_Share(item));
  DeliverNow(one);
#else
  m_queue.Lock();
  CheckQueueSpace();
  tagDATA_FOLLOW_BUFFER* share = DataFollowBuffer_Share(item);
  // Stamped after a possible wait for room, so the time is that of entering the queue. Only the
  // share is changed.
  share->time = MS_GetTime();
  m_queue.AddLocked(share);
  m_queue.Unlock();
  // Signalled after the unlock, so the woken thread does not run straight into a held lock.
  m_queue.SignalData();
#endif
}

int CBaseDataFollowPushOutput::PushOutputBufferList(uint64_t frameId, CDataFollowBufferList* frame) {
  if (frameId == 1) DbgOutputA(2, "Receive First Frame\r\n");
  if (!m_started.load()) return 0;
  if (!frame || frame->IsEmpty() || m_outputs.GetCount() == 0) return 1;
#ifdef VRX_FUZZ_BUILD
  DeliverNow(*frame);
#else
  m_queue.Lock();
  // Checked once for the whole frame, before its first item: a drop here removes older data and
  // does not cut this frame in two.
  CheckQueueSpace();
  // Ownership leaves the frame item by item; each one is either queued or released, so the frame
  // ends up empty.
  while (tagDATA_FOLLOW_BUFFER* item = frame->RemoveHead()) {
    if (DataFollowBuffer_GetSize(item) > 0)
      m_queue.AddLocked(item);
    else
      DataFollowBuffer_Release(item);
  }
  m_queue.Unlock();
  m_queue.SignalData();
#endif
  return 1;
}

// ---------------------------------------------------------------- delivery

void CBaseDataFollowPushOutput::DeliverToOutputs(tagDATA_FOLLOW_BUFFER* item, int reset) {
  for (int i = 0; i < m_outputs.GetCount(); ++i) {
    // Tested again for each output, so a stop takes effect between two outputs; the item may then
    // have reached only the first of them.
    if (m_queue.IsStopped() || !m_started.load()) return;
    m_outputs.GetAt(i)->PushData(item, reset);
  }
}

#ifdef VRX_FUZZ_BUILD
// Fuzz builds start no delivery thread and deliver on the producer's
// thread, as the delivery loop does a batch: what a fuzz run covers must
// not depend on the scheduler.
void CBaseDataFollowPushOutput::DeliverNow(CDataFollowBufferList& batch) {
  // RemoveHead gives null once the list is empty. That null is delivered too, as the flush, and
  // ends the loop; even an empty batch therefore produces one flush.
  for (;;) {
    tagDATA_FOLLOW_BUFFER* item = batch.RemoveHead();
    if (item && DataFollowBuffer_GetSize(item) <= 0) {
      DataFollowBuffer_Release(item);
      continue;
    }
    DeliverToOutputs(item, 0);
    if (!item) break;
    DataFollowBuffer_Release(item);
  }
}
#endif

// A batch of A and B with two outputs gives the calls A to 1, A to 2, B to 1, B to 2, null to 1,
// null to 2.
unsigned int CBaseDataFollowPushOutput::ThreadProc(uint64_t) {
  CDataFollowBufferList batch;
  while (!m_queue.IsStopped()) {
    m_queue.WaitData();
    // A stop also ends the wait, so the flag is tested again before anything is taken.
    if (m_queue.IsStopped()) break;
    {
      // The lock is held just long enough to take the batch; producers can go on queueing while
      // the outputs work.
      CAutoBaseLock guard(m_queue.GetLock());
      m_queue.TakeAllLocked(batch);
    }
    // A pending reset drops this batch and is passed on as the flush.
    int resets = m_queue.GetPendingResets();
    // With the batch emptied, the loop below runs once and sends only the null flush, with reset
    // 1.
    if (resets) m_queue.Forget(batch);
    // Decided before the loop, because the batch shrinks as it is delivered and would soon no
    // longer look behind.
    bool releaseEachItem = Pipeline_IsReplaying() && !m_queue.IsBehind(batch);
    for (;;) {
      tagDATA_FOLLOW_BUFFER* item = batch.RemoveHead();
      if (releaseEachItem) m_queue.SignalSpace();
      DeliverToOutputs(item, resets ? 1 : 0);
      if (!item) break;
      DataFollowBuffer_Release(item);
      // Counted out only now: the item has reached every output.
      m_queue.Delivered();
    }
    // Settles only the number read before delivery, so a reset requested meanwhile stays pending
    // for the next round.
    if (resets) m_queue.ResetsPassedOn(resets);
    // A producer that waited while this batch was too far behind to
    // release it item by item may go on now.
    if (Pipeline_IsReplaying()) m_queue.SignalSpace();
  }
  m_queue.Forget(batch);
  return 0;
}

// ------------------------------------------------------------ start / stop

void CBaseDataFollowPushOutput::Start() {
  if (m_started.load()) {
    DbgOutputA(2, "<%s> Already Start!\r\n", GetName());
    return;
  }
  DbgOutputA(2, "Filter<%s> Start +++\r\n", GetName());
  // A restart after PrepareStop without FinishStop: the old delivery loop
  // was told to stop; let it end before a new one starts.
  m_deliveryThread.StopThread();
  // Runs while PushData still ignores everything, so ProcessData is not entered from there before
  // the set-up is complete.
  OnStart();
  DbgOutputA(2, "Filter<%s> OnStart Over\r\n", GetName());
  // Opened before the start flag is set and before the thread exists: a delivery loop that finds
  // the queue stopped ends at once.
  m_queue.Open();
  m_started = 1;
  // Without outputs no thread is needed, as the push methods queue nothing then.
  if (m_outputs.GetCount() > 0) {
#ifndef VRX_FUZZ_BUILD
    CBaseStringA threadName;
    threadName.Format("%s_Write", GetName());
    m_deliveryThread.StartThread(threadName.GetString(), this, 1, 0, 0x400000, 0);
#endif
    for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->Start();
  }
  DbgOutputA(2, "Filter<%s> Start ---\r\n", GetName());
}

void CBaseDataFollowPushOutput::PrepareStop() {
  if (!m_started.load()) {
    DbgOutputA(2, "<%s> Has Stopped!\r\n", GetName());
    return;
  }
  DbgOutputA(2, "<%s> PrepareStop +++ !\r\n", GetName());
  m_started = 0;
  m_queue.Stop();
  // Nothing is waited for in this pass. A delivery thread may be inside an output's PushData,
  // waiting for room in that output's queue, and only stopping that output lets it return.
  for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->PrepareStop();
  DbgOutputA(2, "<%s> PrepareStop --- !\r\n", GetName());
}

void CBaseDataFollowPushOutput::FinishStop() {
  // Waiting for a delivery thread that was never told to stop would never return.
  if (m_started.load()) PrepareStop();
  DbgOutputA(2, "<%s> FinishStop +++ !\r\n", GetName());
  // Ended before the outputs are finished, so this filter no longer calls PushData on them when
  // their OnStop runs.
  m_deliveryThread.StopThread();
  for (int i = 0; i < m_outputs.GetCount(); ++i) m_outputs.GetAt(i)->FinishStop();
  OnStop();
  {
    CAutoBaseLock guard(m_queue.GetLock());
    // Comes last because a producer released by the stop may still have queued its data. When an
    // upstream filter makes this call, its own delivery thread has already ended.
    m_queue.DropAllLocked();
  }
  DbgOutputA(2, "<%s> FinishStop --- !\r\n", GetName());
}
