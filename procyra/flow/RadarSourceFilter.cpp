/*
 * Feeds the pipeline from the bound radar device and measures the transfer. On the read thread
 * ReadData fetches a block and counts it through CountRead before returning; ReleaseData later
 * hands the block back to the device. Start and Resume restart the counters, and OnStop logs the
 * total and average since then. Statistics are copied out under m_counterLock and formatted or
 * logged after it is released.
 */
#include "procyra/flow/RadarSourceFilter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileOps.h"

namespace {
constexpr uint32_t kFetchTimeoutMs = 50;
constexpr uint32_t kIdleWaitMs = 50;
// A fetch that comes back empty faster than this did not wait at all.
constexpr uint32_t kInstantFetchMs = 2;
constexpr uint32_t kSpeedWindowMs = 1000;
constexpr double kBytesPerMB = 1048576.0;
}  // namespace

CRadarSourceFilter::CRadarSourceFilter() { SetName("RadarSourceFilter"); }

CRadarSourceFilter::~CRadarSourceFilter() {
  // Stops here, while this class's overrides still exist: from the base destructor, virtual calls
  // no longer reach them.
  if (GetState() != 0) Stop();
}

void CRadarSourceFilter::SetRadarDevice(IRadarDevice* device) { m_device = device; }

void CRadarSourceFilter::ResetCounters() {
  uint32_t now = MS_GetTime();
  CAutoBaseLock guard(m_counterLock);
  m_totalMB = 0.0;
  m_startTick = now;
  m_lastReadTick = now;
  m_windowBytes = 0;
  m_speed = 0;
  // Back-dated, so the first read after the reset closes the window: 5 ms later elapsed is 1005
  // and a speed is published at once.
  m_windowStart = now - kSpeedWindowMs;
}

uint64_t CRadarSourceFilter::GetTransferSpeed() {
  CAutoBaseLock guard(m_counterLock);
  return m_speed;
}

double CRadarSourceFilter::GetTotalMB() {
  CAutoBaseLock guard(m_counterLock);
  return m_totalMB;
}

void CRadarSourceFilter::OnStart() {
  // A CancelRead that found nobody waiting leaves the event set, which would cut this run's first
  // idle wait short.
  m_wake.Reset();
  ResetCounters();
}

void CRadarSourceFilter::OnResume() { ResetCounters(); }

void CRadarSourceFilter::OnStop() {
  double total, perSecond;
  {
    CAutoBaseLock guard(m_counterLock);
    uint32_t elapsed = MS_GetTime() - m_startTick;
    total = m_totalMB;
    perSecond = total * kBytesPerMB / (elapsed ? elapsed : 1) * 1000;
  }
  DbgOutputA(2, "total=%.3fMB, avgSpeed=%sB/s\r\n", total,
             FormatFileSizeA(static_cast<double>(static_cast<int64_t>(perSecond))).GetString());
}

void CRadarSourceFilter::GetStatusText(CBaseStringA* out) {
  if (!out) return;
  double total;
  uint64_t speed;
  {
    CAutoBaseLock guard(m_counterLock);
    total = m_totalMB;
    speed = m_speed;
  }
  out->Format("total=%sB, speed=%sB/s", FormatFileSizeA(total * kBytesPerMB).GetString(),
              FormatFileSizeA(static_cast<double>(speed)).GetString());
}

void CRadarSourceFilter::OnReadThreadStart() {
  if (IRadarDevice* device = m_device.load()) device->Start();
}

void CRadarSourceFilter::OnReadThreadStop() {
  if (IRadarDevice* device = m_device.load()) device->Stop();
}

void CRadarSourceFilter::IdleWait() { m_wake.Wait(kIdleWaitMs); }

void CRadarSourceFilter::CountRead(uint64_t count, uint32_t now) {
  CAutoBaseLock guard(m_counterLock);
  m_lastReadTick = now;
  m_windowBytes += count;
  m_totalMB += count / kBytesPerMB;
  uint32_t elapsed = now - m_windowStart;
  // Empty reads come here with count 0, so the speed falls once data stops. 2000000 bytes in 1250
  // ms give 1600000 B/s.
  if (elapsed > kSpeedWindowMs) {
    m_speed = m_windowBytes * 1000 / elapsed;
    m_windowBytes = 0;
    m_windowStart = now;
  }
}

int CRadarSourceFilter::ReadData(tagRADAR_DATA_BUFFER* block) {
  IRadarDevice* device = m_device.load();
  if (!device) {
    IdleWait();
    return 0;
  }
  uint32_t start = MS_GetTime();
  int result = device->FetchDataBuffer(block, kFetchTimeoutMs);
  uint32_t now = MS_GetTime();
  uint64_t count = 0;
  if (result) {
    // One byte already adds about 9.5e-7 MB, so this holds only until a nonempty block has been
    // counted since the last reset.
    if (GetTotalMB() < 1e-16) DbgOutputA(2, "Read First Data, %d bytes\r\n", block->length);
    count = block->length > 0 ? static_cast<uint64_t>(block->length) : 0;
  } else if (now - start < kInstantFetchMs) {
    IdleWait();
  }
  CountRead(count, now);
  return result;
}

void CRadarSourceFilter::ReleaseData(tagRADAR_DATA_BUFFER* block) {
  if (IRadarDevice* device = m_device.load()) device->CommitDataBuffer(block);
}

void CRadarSourceFilter::CancelRead() {
  if (IRadarDevice* device = m_device.load()) device->CancelRead();
  m_wake.Set();
}
