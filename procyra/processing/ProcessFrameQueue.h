// The frame queues and the process thread of the host process filters.
//
// A process filter receives a frame as elements (one per transmit row and
// I/Q lane, all carrying the frame's id) on the upstream delivery thread
// and hands each to Add with its lane. The "<name>_Process" thread waits
// until every lane of the run holds an element, aligns the lanes by frame
// id (an element older than the newest head can no longer complete its
// frame and is released), takes the first element of every lane and calls
// the filter's frame step with them in lane order.
//
// Back-pressure, one rule for every process filter:
//  - live: when the lane an element goes to holds more than 3 elements
//    whose time stamps span more than 500 ms, or already kMaxFrames
//    elements, every queued element of every lane is released before the
//    new one is queued, and "<name>: Process timeout, buffer count = <n>"
//    is logged (level 2) at most once per 1000 ms;
//  - replay: Add waits until the lane has room (the process thread took a
//    frame), so no element of a complete frame is lost. Only the head of a
//    full lane whose frame can never complete (another lane is empty while
//    it is full: elements come frame by frame) is released instead of
//    waiting. Abort, and every stop, ends the wait.
// The memory a run can hold is thus bounded by kMaxFrames frames.
//
// Ownership: Add keeps a share of the element's payload; the elements
// handed to the frame step belong to the queue and are released after it.
//
// Threads and locks. Add runs on the upstream delivery thread, Start,
// Abort and Stop on the thread that starts and stops the chain, the frame
// step on the process thread. The queue lock guards the lanes and the log
// tick; it is never held while the frame step runs or while Add waits.
// An owner that takes its own lock around Start or Stop takes it before
// the queue lock (Stop waits for the thread first, outside every lock).
#pragma once

#include "commora/BaseEvent.h"
#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "commora/BaseThread.h"
#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/flow/FollowQueue.h"
#include "procyra/parameter/RadarChipTraits.h"
#include "procyra/parameter/RadarParameter.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Chirps of a frame per transmitter are ChirpsPerFrame divided by this:
// the enabled transmitters (at least 1) times MCUDSRate (at least 1).
int ProcessFrame_ChirpDivisor(const tagRADARPARAMETER& record);
// The wave the frame step reads: the record's selected wave, or reference
// (the wave the run was sized for) while none is selected (-1).
const tagRADAR_WAVE_INFO& ProcessFrame_WorkingWave(const tagRADARPARAMETER& record,
                                                    const tagRADAR_WAVE_INFO& reference);

// The divisor of the range spectra when 1DFFTScaleEnable asks for scaling:
// the Garnet chips 1DFFTCalcSize / 16 of wave 0 (from 16 points on), the
// real-sample chips (Quartz B, Quartz C, Onyx V) 2^(cut bits mod 32) of
// firstWave, times its 1DFFTCalcSize / 256 above 256 points; 0 (no
// scaling) for any other chip.
double ProcessFrame_RangeScaleDivisor(const tagRADARPARAMETER& record, const tagRADAR_WAVE_INFO& firstWave);

// The payload of a frame element as signed 16-bit samples.
inline const short* ProcessFrame_Samples(const tagDATA_FOLLOW_BUFFER* item) {
  return reinterpret_cast<const short*>(DataFollowBuffer_GetData(item));
}

// Bytes of one frame element of a data kind: rows x SamplesPerChirp x 2,
// with ChirpsPerFrame rows for raw samples and range spectra and
// 2DFFTCalcSize rows for maps; -1 for another kind or a size outside
// 1 .. INT32_MAX.
int ProcessFrame_ElementBytes(int dataType, const tagRADAR_WAVE_INFO& wave);
// The lane of a frame element in a layout of txCount rows and rxCount
// receive channels (row x 2 x rxCount + channel); -1 for a row or channel
// outside it.
int ProcessFrame_Lane(const tagDATA_FOLLOW_BUFFER* item, int txCount, int rxCount);

// The frame step a process filter runs on its process thread.
class IProcessFrameSink {
public:
  virtual ~IProcessFrameSink() = default;
  // count elements, one per lane in lane order, all of one frame id. They
  // belong to the queue and are valid during the call.
  virtual void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int count) = 0;
};

class CProcessFrameQueue : private IThreadFuncInterface {
public:
  static constexpr int kMaxLanes = 512;
  // Elements one lane may hold: frames queued ahead of the frame step.
  static constexpr int kMaxFrames = 8;

  explicit CProcessFrameQueue(IProcessFrameSink* sink);
  // Stops a running thread and releases what is queued.
  ~CProcessFrameQueue() override;
  CProcessFrameQueue(const CProcessFrameQueue&) = delete;
  CProcessFrameQueue& operator=(const CProcessFrameQueue&) = delete;

  // Starts a run of laneCount lanes (clamped to 0 .. kMaxLanes) and the
  // "<name>_Process" thread; counters and the log tick restart. A running
  // thread is stopped first.
  void Start(const char* name, int laneCount);
  // Refuses further elements and ends a waiting Add (the stop's first pass).
  void Abort();
  // Abort, then waits for the process thread and releases every element.
  void Stop();

  // Queues a share of item in lane. 1 when queued; 0 when item is null,
  // the lane lies outside the run, or the queue is not running (also when
  // a stop ended the wait for room).
  int Add(const tagDATA_FOLLOW_BUFFER* item, int lane);

  // Whether the process thread of a run is alive.
  bool IsThreadRunning() const { return m_thread.IsThreadExit() == 0; }
  // 1 from a queued element until the thread finds no complete frame.
  int IsProcessing() const { return m_dataAvailable.load(); }
  // Elements waiting in the lanes now.
  int GetQueuedCount();
  // Elements accepted by Add since Start.
  int64_t GetAcceptedCount() const { return m_accepted.load(); }
  // Seconds of this run spent aligning lanes and in frame steps.
  double GetWaitSeconds() const { return m_waitSeconds.load(); }
  double GetProcessSeconds() const { return m_processSeconds.load(); }

private:
  unsigned int ThreadProc(uint64_t) override;
  // Queue lock held. Takes the first element of every lane when a whole
  // frame is there.
  bool TakeAlignedFrame(tagDATA_FOLLOW_BUFFER** items);

  IProcessFrameSink* m_sink;  // not owned
  CBaseStringA m_name;        // set by Start while the thread is stopped
  CBaseThread m_thread;
  std::atomic<int> m_stop{1};     // ends the process loop
  // The lanes, one per element of a frame, under the queue lock. Add
  // accepts while the queue is not stopped; its data event wakes the
  // process thread, its space event a waiting Add (a frame was taken).
  CFollowQueue m_queue;
  std::atomic<int> m_dataAvailable{0};
  std::atomic<int64_t> m_accepted{0};
  std::atomic<double> m_waitSeconds{0.0};
  std::atomic<double> m_processSeconds{0.0};
};

// The queueing half of a host process filter; Base is the filter's place in
// the pipeline (a push output, or a data filter such as the vital-sign
// filters). An element pushed in goes on to the filter's own outputs, then,
// when it has the size of the current data kind, into the lane LaneOf
// names (-1: dropped); the process thread hands whole frames to
// ProcessQueuedFrame. The filter starts the queue in OnStart
// (Queue().Start) and stops it in OnStop; its destructor calls OnStop so
// the thread ends before the filter's members go. The filter lock is the
// filter's: OnStart, OnStop and every frame step take it (before the
// queue's own lock).
template <class Base>
class CQueuedProcessFilter : public Base, protected IProcessFrameSink {
public:
  int IsProcessing() override { return m_queue.IsProcessing(); }
  // Ends a wait of the upstream thread for room, then the base's stop pass.
  void PrepareStop() override {
    m_queue.Abort();
    Base::PrepareStop();
  }
  // Queues one frame element (null, the end-of-batch flush, is ignored).
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int /*reset*/) override {
    if (!item) return;
    this->PushOutputBuffer(item);
    const int expected = ExpectedElementBytes();
    if (expected < 0 || DataFollowBuffer_GetSize(item) != expected) return;
    const int lane = LaneOf(item);
    if (lane >= 0) m_queue.Add(item, lane);
  }
  // One frame step on the calling thread with the elements of one frame in
  // lane order (benchmarks and tools that drive the filter without its
  // queue). 0 when the filter is not set up for a run, count is not the
  // run's lane count or an element has another size; the items stay the
  // caller's. Serialised with the process thread by the filter lock.
  int RunFrameStep(tagDATA_FOLLOW_BUFFER** items, int count) {
    CAutoBaseLock guard(m_filterLock);
    if (!items || count <= 0 || count != FrameLanes()) return 0;
    const int expected = ExpectedElementBytes();
    for (int i = 0; i < count; ++i)
      if (!items[i] || DataFollowBuffer_GetSize(items[i]) != expected) return 0;
    ProcessQueuedFrame(items, count);
    return 1;
  }
  // "Frames=<n>, Time=<s>s": the frames of this run and the seconds of
  // their steps on the process thread.
  void GetStatusText(CBaseStringA* out) override {
    if (out) out->Format("Frames=%lld, Time=%.3fs", static_cast<long long>(m_frames.load()), m_queue.GetProcessSeconds());
  }
  // Elements the queue accepted in this run.
  int64_t GetAcceptedElements() const { return m_queue.GetAcceptedCount(); }
  // Frames stepped in this run (those of only counted data kinds too).
  int64_t GetProcessedFrames() const { return m_frames.load(); }

protected:
  // Counts one more frame of the run and returns its number (from 1).
  int64_t CountFrame() { return ++m_frames; }
  void ResetFrames() { m_frames = 0; }
  // Bytes of one element of the current data kind; -1 for a kind not taken.
  virtual int ExpectedElementBytes() const = 0;
  // The lane of an element of the right size, -1 to drop it; runs on the
  // upstream delivery thread.
  virtual int LaneOf(const tagDATA_FOLLOW_BUFFER* item) = 0;
  // Lanes of one frame in this run, 0 when the filter is not set up; the
  // filter lock is held.
  virtual int FrameLanes() const = 0;
  CBaseLock& FilterLock() { return m_filterLock; }
  CProcessFrameQueue& Queue() { return m_queue; }
  const CProcessFrameQueue& Queue() const { return m_queue; }

private:
  CBaseLock m_filterLock;
  std::atomic<int64_t> m_frames{0};
  CProcessFrameQueue m_queue{this};
};
