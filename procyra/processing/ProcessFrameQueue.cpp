#include "procyra/processing/ProcessFrameQueue.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/pipeline/flow/PipelineReplayFlag.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// A lane holding more than this many elements ...
constexpr int kBacklogItems = 3;
// ... whose time stamps span more than this many milliseconds is behind.
constexpr int kBacklogSpanMs = 500;
constexpr uint32_t kLogIntervalMs = 1000;

using Clock = std::chrono::steady_clock;

void AddSeconds(std::atomic<double>& total, Clock::time_point since) {
  const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
  double old = total.load();
  while (!total.compare_exchange_weak(old, old + seconds)) {
  }
}

}  // namespace

int ProcessFrame_ElementBytes(int dataType, const tagRADAR_WAVE_INFO& wave) {
  int64_t rows = -1;
  if (ProcessFrame_IsRawKind(dataType) || ProcessFrame_IsSpectrumKind(dataType))
    rows = wave.ChirpsPerFrame;
  else if (ProcessFrame_IsMapKind(dataType))
    rows = wave._2DFFTCalcSize;
  const int64_t bytes = rows * wave.SamplesPerChirp * 2;
  return rows > 0 && bytes > 0 && bytes <= INT32_MAX ? static_cast<int>(bytes) : -1;
}

int ProcessFrame_ChirpDivisor(const tagRADARPARAMETER& record) {
  return std::max(RadarParameter_GetTxChannelCount(&record), 1) * std::max(record.CHIPCONFIGINFO.MCUDSRate, 1);
}

const tagRADAR_WAVE_INFO& ProcessFrame_WorkingWave(const tagRADARPARAMETER& record,
                                                    const tagRADAR_WAVE_INFO& reference) {
  const int index = RadarParameter_GetSelectWaveIndex(&record);
  return index < 0 ? reference : record.MULTI_WAVE_INFO.WaveInfo[std::min(index, RADAR_MAX_WAVE_COUNT - 1)];
}

double ProcessFrame_RangeScaleDivisor(const tagRADARPARAMETER& record, const tagRADAR_WAVE_INFO& firstWave) {
  const int chip = record.CHIPCONFIGINFO.ChipType;
  if (chip == 0x000 || chip == 0x100 || chip == 0x200) {
    const int size0 = record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTCalcSize;
    return size0 >= 16 ? size0 * 0.0625 : 0.0;
  }
  if (chip == 0x202 || chip == 0x302 || chip == 0x303) {
    double divisor = std::ldexp(1.0, ((firstWave._1DFFTOutputCutbitCount % 32) + 32) % 32);
    if (firstWave._1DFFTCalcSize > 256) divisor *= firstWave._1DFFTCalcSize / 256;
    return divisor;
  }
  return 0.0;
}

int ProcessFrame_Lane(const tagDATA_FOLLOW_BUFFER* item, int txCount, int rxCount) {
  if (!item || item->channel < 0 || item->channel >= 2 * rxCount || item->row < 0 || item->row >= txCount) return -1;
  return item->row * 2 * rxCount + item->channel;
}

CProcessFrameQueue::CProcessFrameQueue(IProcessFrameSink* sink)
    : m_sink(sink), m_lanes(new CDataFollowBufferList[kMaxLanes]) {}

CProcessFrameQueue::~CProcessFrameQueue() { Stop(); }

void CProcessFrameQueue::Start(const char* name, int laneCount) {
  Stop();
  m_name.Set(name ? name : "");
  {
    CAutoBaseLock guard(m_lock);
    m_lastTimeoutLog = 0;
    m_laneCount = std::clamp(laneCount, 0, kMaxLanes);
  }
  m_accepted = 0;
  m_waitSeconds = 0.0;
  m_processSeconds = 0.0;
  m_dataAvailable = 0;
  m_dataEvent.Reset();
  m_spaceEvent.Reset();
  m_stop = 0;
  m_running = 1;
  CBaseStringA threadName;
  threadName.Format("%s_Process", m_name.GetString());
  m_thread.StartThread(threadName.GetString(), this, 0, 0x400000, 0, 0);
}

void CProcessFrameQueue::Abort() {
  m_running = 0;
  m_spaceEvent.Set();
}

void CProcessFrameQueue::Stop() {
  Abort();
  m_stop = 1;
  m_dataEvent.Set();
  m_thread.StopThread();
  CAutoBaseLock guard(m_lock);
  ClearLanes();
  m_dataAvailable = 0;
}

void CProcessFrameQueue::ClearLanes() {
  for (int i = 0; i < kMaxLanes; ++i) m_lanes[i].Clear();
}

int CProcessFrameQueue::GetQueuedCount() {
  CAutoBaseLock guard(m_lock);
  int count = 0;
  for (int i = 0; i < m_laneCount.load(); ++i) count += m_lanes[i].GetCount();
  return count;
}

bool CProcessFrameQueue::AnyLaneEmpty() const {
  for (int i = 0; i < m_laneCount.load(); ++i)
    if (m_lanes[i].IsEmpty()) return true;
  return false;
}

bool CProcessFrameQueue::MakeRoom(int lane, int count, int spanMs) {
  CDataFollowBufferList& queue = m_lanes[lane];
  if (!Pipeline_IsReplaying()) {
    if (count < kMaxFrames && !(count > kBacklogItems && spanMs > kBacklogSpanMs)) return true;
    const uint32_t now = MS_GetTime();
    if (m_lastTimeoutLog == 0 || now - m_lastTimeoutLog > kLogIntervalMs) {
      DbgOutputA(2, "%s: Process timeout, buffer count = %d\r\n", m_name.GetString(), count);
      m_lastTimeoutLog = now ? now : 1;
    }
    ClearLanes();
    return true;
  }
  while (queue.GetCount() >= kMaxFrames) {
    if (!m_running.load()) return false;
    if (AnyLaneEmpty()) {
      DataFollowBuffer_Release(queue.RemoveHead());
      continue;
    }
    m_lock.Unlock();
    m_spaceEvent.Wait();
    m_lock.Lock();
  }
  return m_running.load() != 0;
}

int CProcessFrameQueue::Add(const tagDATA_FOLLOW_BUFFER* item, int lane) {
  if (!item || !m_running.load()) return 0;
  {
    CAutoBaseLock guard(m_lock);
    if (lane < 0 || lane >= m_laneCount.load()) return 0;
    const CDataFollowBufferList& queue = m_lanes[lane];
    if (!MakeRoom(lane, queue.GetCount(), std::abs(queue.GetTimeSpan()))) return 0;
    m_lanes[lane].AddTail(DataFollowBuffer_Share(item));
    m_dataAvailable = 1;
  }
  ++m_accepted;
  m_dataEvent.Set();
  return 1;
}

bool CProcessFrameQueue::TakeAlignedFrame(tagDATA_FOLLOW_BUFFER** items) {
  const int lanes = m_laneCount.load();
  if (lanes <= 0) return false;
  uint64_t newest = 0;
  for (int i = 0; i < lanes; ++i) {
    if (m_lanes[i].IsEmpty()) return false;
    newest = std::max(newest, m_lanes[i].GetHead()->id);
  }
  bool dropped = false, ready = true;
  for (int i = 0; i < lanes; ++i) {
    CDataFollowBufferList& q = m_lanes[i];
    while (!q.IsEmpty() && q.GetHead()->id < newest) {
      DataFollowBuffer_Release(q.RemoveHead());
      dropped = true;
    }
    if (q.IsEmpty()) ready = false;
  }
  if (ready)
    for (int i = 0; i < lanes; ++i) items[i] = m_lanes[i].RemoveHead();
  if (ready || dropped) m_spaceEvent.Set();
  return ready;
}

unsigned int CProcessFrameQueue::ThreadProc(uint64_t) {
  tagDATA_FOLLOW_BUFFER* items[kMaxLanes];
  while (!m_stop.load()) {
    bool ready;
    {
      CAutoBaseLock guard(m_lock);
      const Clock::time_point start = Clock::now();
      ready = TakeAlignedFrame(items);
      AddSeconds(m_waitSeconds, start);
      if (!ready) m_dataAvailable = 0;
    }
    if (!ready) {
      m_dataEvent.Wait();
      continue;
    }
    const int count = m_laneCount.load();
    const Clock::time_point start = Clock::now();
    m_sink->ProcessQueuedFrame(items, count);
    AddSeconds(m_processSeconds, start);
    for (int i = 0; i < count; ++i) DataFollowBuffer_Release(items[i]);
  }
  return 0;
}
