// The pipeline source bound to a radar device.
//
// CRadarSourceFilter reads the blocks of the bound IRadarDevice (the
// device's Start and Stop run on the source's read thread, each fetch waits
// at most 50 ms) and keeps transfer statistics of the run: total megabytes
// and the speed over the last full window of more than a second. The
// controller owns the one instance, named "RadarSourceFilter".
//
// With no device bound, or when a device answers an empty fetch at once
// (a board that vanished), the read thread waits up to 50 ms before it
// tries again (Stop ends the wait), so it never spins a core.
//
// Threads: SetRadarDevice only while stopped; the statistics are written
// by the read thread (restarted by Start and Resume) under their own lock
// and may be read from any thread.
#pragma once

#include "procyra/flow/BaseDataFollowPushSource.h"

#include "commora/BaseLock.h"

#include <atomic>

class CRadarSourceFilter : public CBaseDataFollowPushSource {
public:
  CRadarSourceFilter();
  ~CRadarSourceFilter() override;  // stops the source

  // The device read from; null unbinds. Call while stopped; the device
  // must outlive the run.
  void SetRadarDevice(IRadarDevice* device);
  IRadarDevice* GetRadarDevice() const { return m_device.load(); }

  // Bytes per second of the last full window (0 at start).
  uint64_t GetTransferSpeed();
  // Megabytes read in this run.
  double GetTotalMB();
  // "total=<n>B, speed=<n>B/s".
  void GetStatusText(CBaseStringA* out) override;

  void OnStart() override;
  void OnStop() override;
  void OnResume() override;
  void OnReadThreadStart() override;
  void OnReadThreadStop() override;
  int ReadData(tagRADAR_DATA_BUFFER* block) override;
  void ReleaseData(tagRADAR_DATA_BUFFER* block) override;
  void CancelRead() override;

private:
  // Takes the counter lock.
  void ResetCounters();
  // Counts a read of count bytes that ended at now.
  void CountRead(uint64_t count, uint32_t now);
  // Waits up to 50 ms unless CancelRead came.
  void IdleWait();

  std::atomic<IRadarDevice*> m_device{nullptr};  // written while stopped
  CBaseLock m_counterLock;        // guards the counters below; never held while the device is called
  double m_totalMB = 0.0;
  uint32_t m_startTick = 0;
  uint32_t m_lastReadTick = 0;
  uint64_t m_windowBytes = 0;
  uint64_t m_speed = 0;
  uint32_t m_windowStart = 0;
  CBaseEvent m_wake{nullptr, 0};                  // auto: CancelRead ends an idle wait
};
