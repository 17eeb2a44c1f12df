// The head of the push pipeline.
//
// A source owns two named threads. The read thread "<name>_Read" pulls
// blocks from a reader (ReadData), hands every live block to the recorder,
// shows it to the source-data listeners and queues it; the write thread
// "<name>_Write" takes the whole queue and pushes each block, in order,
// into the outputs with PushData(item, 0), so the data filters parse on
// that thread. When the parameter record's MCUDataWrapper is on, blocks are
// unwrapped first: payloads of type 0 go to the outputs as items (row 0),
// every other payload only to the listeners' OnRadarExtraDataAvailble.
//
// The source reads ahead by one block: after queueing, the read thread
// waits until the write thread has taken the queue, and the reader (the
// device) buffers the rest. A live queue past 128 MiB is dropped; a replay
// never drops.
//
// States: 0 stopped, 1 started, 2 paused. Pause returns once the read
// thread is parked (it may read one more block first), or after the pause
// wait bound (logged; the thread parks when its call returns); the write
// thread finishes its batch and then waits too. Resume goes on (also from 1, when
// it only runs OnResume). Threads exist only between Start and Stop.
//
// Reset: ResetData makes the write thread drop what is queued and the
// batch it is delivering, restart the unwrapper and pass PushData(null, 1)
// to every output; the reset stays pending until it has been passed on,
// and it re-marks the replay pacing. Data read after the reset flows on.
//
// HasIncompleteData: an item counts from the moment it is queued until the
// write thread has delivered it to every output (or dropped it), then the
// outputs answer for themselves; so an application that waits for 0 after
// the end of a replay sees every frame.
//
// Replay (gRadarParameter.ReplayFlag, read at Start and by the threads):
// nothing is recorded, the embedded pacing runs at the frame time, and
// when the reader has nothing while data is still on its way below, the
// write thread delivers end-of-batch flushes PushData(null, 0).
//
// Threads: Start, Stop, Pause, Resume, ResetData, output and listener
// changes and the settings come from one controlling thread (the GUI
// thread). Locks: the queue lock guards the queue and the unwrapper; the
// recorder and the listener dispatcher have their own; none is held while
// another filter is called, except that the unwrapper's callback appends
// to the queue under the queue lock the read thread holds.
//
// A class deriving from this one must call Stop in its own destructor:
// the threads call its ReadData and hooks.
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "procyra/device/MCUDataUnwrapper.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/device/ReplaySpeedController.h"
#include "procyra/flow/BaseDataFollowFilter.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/flow/FollowQueue.h"
#include "procyra/flow/RadarDataSaver.h"
#include "procyra/flow/RadarListeners.h"

#include <atomic>
#include <cstdint>

class CBaseDataFollowPushSource : public IThreadFuncInterface,
                                  public IBaseDataFollowFilter,
                                  public IMCUDataUnwrapListener {
public:
  CBaseDataFollowPushSource();
  // Ends threads a derived class left running (without calling its hooks).
  ~CBaseDataFollowPushSource() override;
  CBaseDataFollowPushSource(const CBaseDataFollowPushSource&) = delete;
  CBaseDataFollowPushSource& operator=(const CBaseDataFollowPushSource&) = delete;

  // Parameter 0 runs the read loop, 1 the write loop.
  unsigned int ThreadProc(uint64_t index) override;

  // Listener registration (any thread; a removal waits for a running call).
  virtual void AddSourceDataListener(IRadarSourceDataListener* listener, uint64_t context);
  virtual void DelSourceDataListener(IRadarSourceDataListener* listener);
  virtual void DelAllSourceDataListener();

  // Starts the outputs (recursively), a recording when the record asks for
  // one, and both threads. Starting a started source only logs.
  virtual void Start();
  // Ends both threads, stops the outputs (two passes), the recording and
  // releases what is queued. Stopping a stopped source only logs.
  virtual void Stop();
  virtual void Pause();
  virtual void Resume();
  virtual void ResetData();

  // Hooks on the controlling thread (empty here): OnStart before the
  // threads start, OnStop after they ended.
  virtual void OnStart();
  virtual void OnStop();
  virtual void OnPause();
  virtual void OnResume();
  // First and last call on the read thread.
  virtual void OnReadThreadStart() = 0;
  virtual void OnReadThreadStop() = 0;
  // Read thread: lends the next block (0 when there is none; the reader
  // waits a little rather than return at once when nothing comes).
  virtual int ReadData(tagRADAR_DATA_BUFFER* block) = 0;
  // Read thread: gives a block from ReadData back.
  virtual void ReleaseData(tagRADAR_DATA_BUFFER* block) = 0;
  // Any thread: makes a waiting ReadData return.
  virtual void CancelRead() = 0;

  void SetName(const char* name) override;
  const char* GetName() override;
  int GetState() override;
  int AddOutput(IBaseDataFollowFilter* output) override;
  int RemoveOutput(IBaseDataFollowFilter* output) override;
  void RemoveAllOutput() override;
  void GetStatusText(CBaseStringA* out) override;
  int HasIncompleteData() override;

  // Read thread, from inside the unwrapper (queue lock held).
  void OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload, uint64_t context) override;

  // The recorder inside the source (its settings are set through it).
  CRadarDataSaver* GetDataSaver() { return &m_saver; }
  // The replay pacing the data filters call once per frame.
  CReplaySpeedController* GetReplaySpeedController() { return &m_pacing; }
  // Replay frame time in microseconds for this run: set before Start it
  // replaces the record's frame time; set while replaying it changes the
  // pacing at once. Stop sets it back to -1 (the next Start takes the
  // record's value again).
  void SetReplayFrameTimeUS(double us);
  // How long Pause waits for the read thread to park (default
  // kDefaultPauseWaitMs).
  static constexpr uint32_t kDefaultPauseWaitMs = 1000;
  void SetPauseWaitMs(uint32_t ms) { m_pauseWaitMs = ms; }
  double GetReplayFrameTimeUS() const { return m_frameTimeUs.load(); }

protected:
  int GetOutputCount() const { return m_outputs.GetCount(); }
  CBaseDataFollowPushOutput* GetOutput(int index) const { return m_outputs.GetAt(index); }

private:
  unsigned int ReadLoop();
  unsigned int WriteLoop();
  // Read thread: queues one block (whole, or unwrapped), queue lock taken here.
  void QueueBlock(const tagRADAR_DATA_BUFFER& block, bool replaying);
  // Write thread: drops the batch and what is queued, restarts the unwrapper.
  void DropForReset(CDataFollowBufferList& batch);
  // Write thread: PushData(item, reset) on every output while running.
  void DeliverToOutputs(tagDATA_FOLLOW_BUFFER* item, int reset);
  // Ends the threads without calling hooks (Stop and the destructor).
  void StopThreads();

  CRadarDataSaver m_saver;             // its own lock
  CBaseStringA m_name;                 // set while stopped
  std::atomic<int> m_state{0};         // 0 stopped, 1 started, 2 paused; written by the controlling thread
  CBaseEvent m_resumeEvent{nullptr, 1};  // manual: the threads may leave a pause
  CDataFollowOutputList m_outputs;     // its own lock; read unlocked while running
  std::atomic<int> m_readStop{1};
  CBaseThread m_readThread;            // "<name>_Read"
  CBaseEvent m_readEvent{nullptr, 1};  // manual: the read thread may read (reset and set under the queue lock)
  CBaseEvent m_pauseAck{nullptr, 0};   // auto: the read thread is parked
  std::atomic<uint32_t> m_pauseWaitMs{kDefaultPauseWaitMs};
  CBaseThread m_writeThread;           // "<name>_Write"
  // The queue to the write thread: its stop flag ends the write loop, its
  // data event wakes it (data, a reset or a flush is due), its reset token
  // holds the resets not yet passed on; an item counts in flight from
  // being queued until the write thread delivered or dropped it.
  CFollowQueue m_queue;
  CMCUDataUnwrapper m_unwrapper;       // guarded by the queue lock
  uint64_t m_nextBlock = 0;            // id of the next queued item; read thread (reset by Start)
  CRadarListenerDispatcher<IRadarSourceDataListener> m_listeners;
  CReplaySpeedController m_pacing;
  std::atomic<double> m_frameTimeUs{-1.0};  // replay frame time of this run, -1 unset
};
