/*
 * Pulls blocks from a radar device and keeps throughput figures about them. ReadData fetches a
 * block, and ReleaseData commits it back to the device. The read thread hooks start and stop the
 * device, while CancelRead interrupts both a fetch and an idle wait. The counters ReadData updates
 * feed the status text and the average logged on stop.
 */
#include "procyra/pipeline/RadarSourceFilter.h"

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
  // Runs while m_device and m_wake still exist, since members are destroyed only after this body.
  if (GetState() != 0) Stop();
}

void CRadarSourceFilter::SetRadarDevice(IRadarDevice* device) { m_device = device; }

void CRadarSourceFilter::ResetCounters() {
  uint32_t now = MS_GetTime();
  m_totalMB = 0.0;
  m_startTick = now;
  m_lastReadTick = now;
  m_windowBytes = 0;
  m_speed = 0;
  // Backdating the window lets the first read at least 1 ms later publish a speed at once: 5100
  // bytes after 20 ms give 5100 * 1000 / 1020 = 5000 B/s.
  m_windowStart = now - kSpeedWindowMs;
}

void CRadarSourceFilter::OnStart() {
  // Clears a wake left set by an earlier CancelRead, which could otherwise cut short the new run's
  // waits.
  m_wake.Reset();
  ResetCounters();
}

void CRadarSourceFilter::OnResume() { ResetCounters(); }

void CRadarSourceFilter::OnStop() {
  uint32_t elapsed = MS_GetTime() - m_startTick.load();
  // Avoids dividing by zero when the stop falls in the same millisecond as the reset.
  if (elapsed == 0) elapsed = 1;
  double total = m_totalMB.load();
  DbgOutputA(2, "total=%.3fMB, avgSpeed=%sB/s\r\n", total,
             FormatFileSizeA(static_cast<double>(static_cast<int64_t>(total * kBytesPerMB / elapsed * 1000)))
                 .GetString());
}

void CRadarSourceFilter::GetStatusText(CBaseStringA* out) {
  if (!out) return;
  out->Format("total=%sB, speed=%sB/s", FormatFileSizeA(m_totalMB.load() * kBytesPerMB).GetString(),
              FormatFileSizeA(static_cast<double>(m_speed.load())).GetString());
}

void CRadarSourceFilter::OnReadThreadStart() {
  if (IRadarDevice* device = m_device.load()) device->Start();
}

void CRadarSourceFilter::OnReadThreadStop() {
  if (IRadarDevice* device = m_device.load()) device->Stop();
}

void CRadarSourceFilter::IdleWait() { m_wake.Wait(kIdleWaitMs); }

int CRadarSourceFilter::ReadData(tagRADAR_DATA_BUFFER* block) {
  IRadarDevice* device = m_device.load();
  if (!device) {
    IdleWait();
    return 0;
  }
  uint32_t start = MS_GetTime();
  int result = device->FetchDataBuffer(block, kFetchTimeoutMs);
  uint32_t now = MS_GetTime();
  m_lastReadTick = now;
  uint64_t count = 0;
  if (result) {
    if (m_totalMB.load() < 1e-16) DbgOutputA(2, "Read First Data, %d bytes\r\n", block->length);
    count = block->length > 0 ? static_cast<uint64_t>(block->length) : 0;
  } else if (now - start < kInstantFetchMs) {
    // Without this pause, a device that returns empty at once would make repeated reads spin.
    IdleWait();
  }
  uint64_t windowBytes = m_windowBytes.load() + count;
  m_totalMB = m_totalMB.load() + count / kBytesPerMB;
  uint32_t elapsed = now - m_windowStart.load();
  if (elapsed > kSpeedWindowMs) {
    m_speed = windowBytes * 1000 / elapsed;
    windowBytes = 0;
    m_windowStart = now;
  }
  m_windowBytes = windowBytes;
  return result;
}

void CRadarSourceFilter::ReleaseData(tagRADAR_DATA_BUFFER* block) {
  if (IRadarDevice* device = m_device.load()) device->CommitDataBuffer(block);
}

void CRadarSourceFilter::CancelRead() {
  if (IRadarDevice* device = m_device.load()) device->CancelRead();
  m_wake.Set();
}
