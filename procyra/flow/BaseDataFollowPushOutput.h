// The base of every pipeline stage below the source.
//
// Data flows one way. An upstream thread calls PushData, which runs this
// filter's ProcessData on that same thread; ProcessData queues its results
// with PushOutputBuffer or PushOutputBufferList; this filter's own delivery
// thread "<name>_Write" takes the whole queue and calls PushData on every
// output in list order, then ends each batch with PushData(null, reset) on
// every output (the end-of-batch flush).
//
// Back-pressure (checked each time something is queued): when the queue
// holds more than 3 items whose time stamps span more than 500 ms, a live
// pipeline drops the queued backlog (not the new data) and logs
// "<name>:Stream Cache OOM, Buffer Count = <n>" at most once per 1000 ms;
// a replaying pipeline makes the producer wait until the delivery thread
// has made room (a stop frees it too), so replay loses nothing.
//
// Reset: PushData(any, 1) does not process anything; it makes the delivery
// loop drop its next batch and pass PushData(null, 1) to every output. The
// reset stays pending until it has been passed on, so a later
// PushData(item, 0) does not cancel it.
//
// Start and stop run on the thread that builds the pipeline and recurse
// down the chain. Stopping is two passes so every thread of the chain is
// told to stop before any is waited for: PrepareStop on the whole chain,
// then FinishStop on the whole chain (FinishStop on a filter that was not
// prepared prepares it first).
//
// Data in flight: an item counts from the moment it is queued until it
// has been pushed into every output (or dropped), so HasIncompleteData
// never answers 0 while a batch taken from the queue is being delivered.
//
// Locks: the queue lock guards the queue, its byte total and the overflow
// log tick, and is never held while another filter is called. The output
// list is changed only while stopped (under its own lock) and read without
// a lock by the threads of the running pipeline. Flags are atomics written
// by one thread and polled by others.
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "commora/PtrCtrl.h"
#include "procyra/flow/BaseDataFollowFilter.h"
#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/flow/FollowQueue.h"

#include <atomic>
#include <cstdint>

class CBaseDataFollowPushOutput;

// The ordered output list of a filter or source. Outputs must be push
// outputs (the pipeline calls their push operations); anything else is
// refused. Owned by value; not owning the outputs.
class CDataFollowOutputList {
public:
  // started: the owner's state is not stopped (changes are refused then).
  // Results and log lines as AddOutput/RemoveOutput of a filter.
  int Add(const char* ownerName, bool started, IBaseDataFollowFilter* output);
  int Remove(const char* ownerName, bool started, IBaseDataFollowFilter* output);
  // Empties the list from the last output to the first, each output first
  // emptying its own list. Refused (logged) while started.
  void RemoveAll(const char* ownerName, bool started);

  // Read by the running pipeline without the lock (the list changes only while stopped).
  int GetCount() const { return m_outputs.GetCount(); }
  CBaseDataFollowPushOutput* GetAt(int index) const;

private:
  CBaseLock m_lock;        // guards changes of m_outputs
  CPtrListCtrl m_outputs;  // CBaseDataFollowPushOutput*, in the order added; guarded by m_lock for writes
};

class CBaseDataFollowPushOutput : public IThreadFuncInterface, public IBaseDataFollowFilter {
public:
  CBaseDataFollowPushOutput();
  // Does not stop the chain; when this filter's delivery thread still runs
  // it is stopped and waited for (outputs are not touched).
  ~CBaseDataFollowPushOutput() override;
  CBaseDataFollowPushOutput(const CBaseDataFollowPushOutput&) = delete;
  CBaseDataFollowPushOutput& operator=(const CBaseDataFollowPushOutput&) = delete;

  // The delivery loop of "<name>_Write" (the parameter is unused).
  unsigned int ThreadProc(uint64_t param) override;

  // Starts this filter (OnStart, then the delivery thread when there are
  // outputs) and then every output in list order. Starting a started
  // filter only logs "<name> Already Start!".
  virtual void Start();
  // Marks this filter stopped, wakes its delivery thread and a waiting
  // producer, then prepares every output. On a stopped filter only logs.
  virtual void PrepareStop();
  // Waits for the delivery thread, finishes every output, calls OnStop and
  // releases what is still queued. Runs in any state.
  virtual void FinishStop();
  // Called by the upstream thread. item belongs to the caller and is only
  // read during the call. Ignored while stopped.
  virtual void PushData(tagDATA_FOLLOW_BUFFER* item, int reset);
  // 1 while a worker of the filter's own is busy (0 here).
  virtual int IsProcessing();
  // Per-run set-up and tear-down hooks (empty here).
  virtual void OnStart();
  virtual void OnStop();
  // Consumes one item on the upstream thread; null is the end-of-batch
  // flush. The item belongs to the caller; keep a share through
  // PushOutputBuffer or DataFollowBuffer_Share.
  virtual void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) = 0;

  void SetName(const char* name) override;
  const char* GetName() override;
  int GetState() override;
  int AddOutput(IBaseDataFollowFilter* output) override;
  int RemoveOutput(IBaseDataFollowFilter* output) override;
  void RemoveAllOutput() override;
  void GetStatusText(CBaseStringA* out) override;
  int HasIncompleteData() override;

  // Queues a share of item (time = now, other fields copied) for the
  // outputs. Nothing happens for a null item, an empty payload, a stopped
  // filter or one without outputs. May wait for room when replaying.
  void PushOutputBuffer(const tagDATA_FOLLOW_BUFFER* item);
  // Moves the items of one frame into the queue (they keep their time
  // stamps; items with an empty payload are released). Logs "Receive
  // First Frame" for frameId 1 in any state. 0 when stopped (frame
  // untouched); 1 otherwise, also when there is nothing to do (an empty
  // frame, or no outputs: the frame is untouched). May wait for room when
  // replaying. frame stays the caller's and is left empty.
  int PushOutputBufferList(uint64_t frameId, CDataFollowBufferList* frame);

  // The push output behind a filter pointer, null when it is another kind.
  static CBaseDataFollowPushOutput* FromFilter(IBaseDataFollowFilter* filter);

protected:
  int GetOutputCount() const { return m_outputs.GetCount(); }
  CBaseDataFollowPushOutput* GetOutput(int index) const { return m_outputs.GetAt(index); }

  // Whether the delivery thread exists (for tests of the start rules).
  bool IsDeliveryThreadRunning() const { return m_deliveryThread.IsThreadExit() == 0; }

private:
  // Queue lock held. Applies the back-pressure rule before new data is queued.
  void CheckQueueSpace();
  // Calls PushData(item, reset) on every output while the filter runs.
  void DeliverToOutputs(tagDATA_FOLLOW_BUFFER* item, int reset);
#ifdef VRX_FUZZ_BUILD
  void DeliverNow(CDataFollowBufferList& batch);
#endif

  CBaseStringA m_name;                 // set while stopped; read by every thread of the filter
  std::atomic<int> m_started{0};       // GetState: 0 stopped, 1 started
  CDataFollowOutputList m_outputs;     // its own lock; read unlocked while running
  CBaseThread m_deliveryThread;        // "<name>_Write"; started/stopped on the controlling thread
  // The queue to the delivery thread: its stop flag ends the delivery loop
  // and a waiting producer; its reset token holds the resets not yet
  // passed on; an item counts in flight until it has reached every output.
  CFollowQueue m_queue;
  std::atomic<int> m_pushing{0};       // PushData calls running
};
