// What the two host vital-sign filters share: the wave a run is sized for,
// the frame elements they take (receive channels 0 .. n - 1 of transmit row
// 0: lanes 0 .. 2n - 1), the start of a run's set-up and the stop.
//
// A derived filter sizes its own run in OnStart after BeginRun, frees it in
// FreeRun, and does one frame in ProcessVitalFrame (process thread, filter
// lock held). Threads and locks: as CQueuedProcessFilter.
#pragma once

#include "commora/BaseLock.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarVitalSignFilter.h"
#include "procyra/processing/ProcessFrameQueue.h"

class CVitalProcessFilter : public CQueuedProcessFilter<IRadarVitalSignFilter> {
public:
  void OnStop() override {
    const bool ran = Queue().IsThreadRunning();
    Queue().Stop();
    CAutoBaseLock guard(FilterLock());
    // The count belongs to the process thread: read once it has ended.
    if (ran)
      DbgOutputA(2, "%s: Processed Count=%lld, time=%.3fs\r\n", GetName(), static_cast<long long>(m_vitalFrames),
                 Queue().GetProcessSeconds());
    FreeRun();
  }

protected:
  explicit CVitalProcessFilter(int receiveChannels) : m_receiveChannels(receiveChannels) {
    gRadarParameter.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_wave);
  }

  // Filter lock held: frees the last run, takes the wave, the range
  // resolution and the angle coefficient from the record, counts from 0.
  void BeginRun() {
    FreeRun();
    const tagRADARPARAMETER& p = gRadarParameter;
    p.MULTI_WAVE_INFO.GetMaxSamplesWaveInfo(&m_wave);
    m_rangeResolution = RadarParameter_GetRangeResolution(&p, RadarParameter_GetSelectWaveIndex(&p));
    m_angleCoef = p.OBJECTDETECT.HorzAngleInfo[0].Coefficient;
    ResetFrames();
  }
  // Starts the process thread for the lanes of a ready run.
  void StartQueue() { Queue().Start(GetName(), m_ready ? FrameLanes() : 0); }

  virtual void FreeRun() = 0;
  virtual void ProcessVitalFrame(tagDATA_FOLLOW_BUFFER** items) = 0;

  tagRADAR_WAVE_INFO m_wave;  // the wave the run is sized for; set while stopped, read by every thread
  // Run state (filter lock).
  bool m_ready = false;
  double m_angleCoef = 0.0;
  double m_rangeResolution = 0.0;
  int m_vitalFrames = 0;

private:
  int ExpectedElementBytes() const override {
    return ProcessFrame_ElementBytes(gRadarParameter.CHIPCONFIGINFO.DataType, m_wave);
  }
  int LaneOf(const tagDATA_FOLLOW_BUFFER* item) override { return ProcessFrame_Lane(item, 1, m_receiveChannels); }
  int FrameLanes() const override { return m_ready ? 2 * m_receiveChannels : 0; }
  void ProcessQueuedFrame(tagDATA_FOLLOW_BUFFER** items, int) override { ProcessVitalFrame(items); }

  const int m_receiveChannels;
};
