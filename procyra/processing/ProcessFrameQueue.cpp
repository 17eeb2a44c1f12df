/*
 * Gathers the elements of radar frames in one lane each and hands a set, one element per lane, to
 * a sink on a separate process thread. Add runs on the delivering thread, queues a share under the
 * queue lock and signals; ThreadProc wakes, takes a set under the same lock and runs the sink
 * without it. Start always goes through Stop first, so name, lane count and counters change only
 * while no process thread runs. The free functions work out element sizes, lane numbers and
 * divisors from the radar record.
 */
#include "procyra/processing/ProcessFrameQueue.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/flow/PipelineReplayFlag.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// A live lane holding more than 3 elements whose time stamps span more
// than 500 ms (in either order), or kMaxFrames elements, is dropped; a
// replay waits while a lane is full.
constexpr tagFOLLOW_QUEUE_POLICY kLanePolicy = {3,
                                                500,
                                                1,
                                                CProcessFrameQueue::kMaxFrames,
                                                0,
                                                FOLLOW_QUEUE_DROP,
                                                FOLLOW_QUEUE_WAIT_FULL,
                                                0,
                                                1000,
                                                "%s: Process timeout, buffer count = %llu\r\n"};

using Clock = std::chrono::steady_clock;

// Adds with a compare-exchange loop; on failure old is reloaded with the current total, so a
// concurrent change is not lost.
void AddSeconds(std::atomic<double>& total, Clock::time_point since) {
  const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
  double old = total.load();
  while (!total.compare_exchange_weak(old, old + seconds)) {
  }
}

}  // namespace

int ProcessFrame_ElementBytes(int dataType, const tagRADAR_WAVE_INFO& wave) {
  int64_t rows = -1;
  if (RadarDataKind_IsRaw(dataType) || RadarDataKind_IsRangeSpectrum(dataType))
    rows = wave.ChirpsPerFrame;
  else if (RadarDataKind_IsRangeDoppler(dataType))
    rows = wave._2DFFTCalcSize;
  const int64_t bytes = rows * wave.SamplesPerChirp * 2;
  // The size is formed in 64 bits before the range check: 65536 rows of 32768 samples give 2^32
  // bytes and thus -1. The test on rows is needed too, since rows of -1 times a negative sample
  // count would come out positive.
  return rows > 0 && bytes > 0 && bytes <= INT32_MAX ? static_cast<int>(bytes) : -1;
}

int ProcessFrame_ChirpDivisor(const tagRADARPARAMETER& record) {
  // Both factors are raised to at least 1, so a record with no transmitter or a rate of 0 cannot
  // lead to a division by zero.
  return std::max(RadarParameter_GetTxChannelCount(&record), 1) * std::max(record.CHIPCONFIGINFO.MCUDSRate, 1);
}

const tagRADAR_WAVE_INFO& ProcessFrame_WorkingWave(const tagRADARPARAMETER& record,
                                                    const tagRADAR_WAVE_INFO& reference) {
  const int index = RadarParameter_GetSelectWaveIndex(&record);
  // An index past the table falls back to its last wave. The result refers into record or is
  // reference itself, so it lives only as long as they do.
  return index < 0 ? reference : record.MULTI_WAVE_INFO.WaveInfo[std::min(index, RADAR_MAX_WAVE_COUNT - 1)];
}

double ProcessFrame_RangeScaleDivisor(const tagRADARPARAMETER& record, const tagRADAR_WAVE_INFO& firstWave) {
  const int chip = record.CHIPCONFIGINFO.ChipType;
  if (RadarChip_IsGarnet(chip)) {
    const int size0 = record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize;
    return size0 >= 16 ? size0 * 0.0625 : 0.0;
  }
  if (RadarChip_HasRealSamples(chip)) {
    // The second remainder is needed because % keeps the sign in C++: -1 becomes 31 and 35 becomes
    // 3. With 3 cut bits and 512 points the divisor is 8 x 2 = 16.
    double divisor = std::ldexp(1.0, ((firstWave._1DFFTOutputCutbitCount % 32) + 32) % 32);
    if (firstWave._1DFFTCalcSize > 256) divisor *= firstWave._1DFFTCalcSize / 256;
    return divisor;
  }
  return 0.0;
}

int ProcessFrame_Lane(const tagDATA_FOLLOW_BUFFER* item, int txCount, int rxCount) {
  if (!item || item->channel < 0 || item->channel >= 2 * rxCount || item->row < 0 || item->row >= txCount) return -1;
  // With 2 rows and 2 receive channels, row 1 and channel 3 give 1 x 4 + 3 = 7, the last of 8
  // lanes.
  return item->row * 2 * rxCount + item->channel;
}

CProcessFrameQueue::CProcessFrameQueue(IProcessFrameSink* sink) : m_sink(sink), m_queue(kLanePolicy, kMaxLanes) {
  // Without lanes and stopped, so Add returns 0 until Start.
  m_queue.SetLaneCount(0);
  m_queue.Stop();
}

CProcessFrameQueue::~CProcessFrameQueue() { Stop(); }

void CProcessFrameQueue::Start(const char* name, int laneCount) {
  Stop();
  m_name.Set(name ? name : "");
  {
    CAutoBaseLock guard(m_queue.GetLock());
    m_queue.SetLaneCount(laneCount);
  }
  m_accepted = 0;
  m_waitSeconds = 0.0;
  m_processSeconds = 0.0;
  m_dataAvailable = 0;
  // Cleared before the thread starts, since ThreadProc would otherwise leave its loop at once.
  m_stop = 0;
  m_queue.Open();
  CBaseStringA threadName;
  threadName.Format("%s_Process", m_name.GetString());
  m_thread.StartThread(threadName.GetString(), this, 0, 0x400000, 0, 0);
}

// Leaves m_stop alone, so the process loop itself goes on until Stop.
void CProcessFrameQueue::Abort() { m_queue.Stop(); }

void CProcessFrameQueue::Stop() {
  Abort();
  // Set before the signal, so that the woken thread sees it. The thread is waited for without the
  // queue lock, because it takes that lock to look for a frame; holding it here would deadlock.
  m_stop = 1;
  m_queue.SignalData();
  m_thread.StopThread();
  CAutoBaseLock guard(m_queue.GetLock());
  m_queue.DropAllLocked();
  m_dataAvailable = 0;
}

int CProcessFrameQueue::GetQueuedCount() {
  CAutoBaseLock guard(m_queue.GetLock());
  return m_queue.GetQueuedCountLocked();
}

int CProcessFrameQueue::Add(const tagDATA_FOLLOW_BUFFER* item, int lane) {
  if (!item || m_queue.IsStopped()) return 0;
  {
    CAutoBaseLock guard(m_queue.GetLock());
    if (lane < 0 || lane >= m_queue.GetLaneCount()) return 0;
    if (m_queue.MakeRoomLocked(m_name.GetString(), Pipeline_IsReplaying() != 0, lane) == FOLLOW_ROOM_STOPPED)
      return 0;
    m_queue.AddLocked(DataFollowBuffer_Share(item), lane);
    // Set under the lock, as is the reset in ThreadProc, so a reset cannot overwrite the mark of
    // an element queued after the lanes were looked at.
    m_dataAvailable = 1;
  }
  ++m_accepted;
  m_queue.SignalData();
  return 1;
}

bool CProcessFrameQueue::TakeAlignedFrame(tagDATA_FOLLOW_BUFFER** items) {
  const int lanes = m_queue.GetLaneCount();
  if (lanes <= 0) return false;
  uint64_t newest = 0;
  for (int i = 0; i < lanes; ++i) {
    const CDataFollowBufferList& q = m_queue.LaneLocked(i);
    // Leaves before anything is released; both passes run under one lock, so no lane can change
    // between them.
    if (q.IsEmpty()) return false;
    newest = std::max(newest, q.GetHead()->id);
  }
  bool dropped = false, ready = true;
  for (int i = 0; i < lanes; ++i) {
    const CDataFollowBufferList& q = m_queue.LaneLocked(i);
    while (!q.IsEmpty() && q.GetHead()->id < newest) {
      m_queue.DropHeadLocked(i);
      dropped = true;
    }
    if (q.IsEmpty()) ready = false;
  }
  if (ready)
    for (int i = 0; i < lanes; ++i) items[i] = m_queue.RemoveHeadLocked(i);
  // Also signalled when old elements were only released, because that makes room for a waiting Add
  // too.
  if (ready || dropped) m_queue.SignalSpace();
  return ready;
}

unsigned int CProcessFrameQueue::ThreadProc(uint64_t) {
  tagDATA_FOLLOW_BUFFER* items[kMaxLanes];
  while (!m_stop.load()) {
    bool ready;
    {
      CAutoBaseLock guard(m_queue.GetLock());
      // Started after the lock is held, so the total covers neither the wait for the lock nor
      // WaitData.
      const Clock::time_point start = Clock::now();
      ready = TakeAlignedFrame(items);
      AddSeconds(m_waitSeconds, start);
      if (!ready) m_dataAvailable = 0;
    }
    if (!ready) {
      m_queue.WaitData();
      continue;
    }
    // Read without the lock: the lane count changes only in Start, after Stop has ended this
    // thread.
    const int count = m_queue.GetLaneCount();
    const Clock::time_point start = Clock::now();
    m_sink->ProcessQueuedFrame(items, count);
    AddSeconds(m_processSeconds, start);
    for (int i = 0; i < count; ++i) DataFollowBuffer_Release(items[i]);
    m_queue.Delivered(count);
  }
  return 0;
}
