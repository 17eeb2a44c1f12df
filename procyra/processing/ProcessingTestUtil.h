// Shared helpers of the processing tests (and their benchmarks): listeners
// that keep what they receive, a waitable frame count, the default record
// and the board of the ZMR tests.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/pipeline/RadarListeners.h"

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <vector>

// Restores gRadarParameter to the defaults around each test.
struct DefaultRecord {
  DefaultRecord() { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
  ~DefaultRecord() { VRX_Interface_RadarParameter_Init(&gRadarParameter); }
};

// The eight-channel board of the ZMR tests in gRadarParameter: Quartz B on
// the LVDS board with one chip (2 transmitters x 4 receivers), raw I/Q
// samples, 64 chirps (32 per transmitter) of 64 samples, 32 range bins, 32
// Doppler rows, Hanning windows, range gates 5 .. 31 and the ZMR defaults
// (rate 1, frame-mean clutter filter, threshold 0.02, a detection cycle
// every 4 frames): a grid of 32 rows x 57 columns.
inline void ZmrTestRecord() {
  tagRADARPARAMETER& p = gRadarParameter;
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(&p, 60000, 64000, 1);
  p.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  p.CHIPCONFIGINFO.RxChannelBit[0] = 15;
  p.CHIPCONFIGINFO.DataType = 0;  // "io_raw"
  tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 64;
  w.SamplesPerChirp = w.RawSampleSize = w._1DFFTCalcSize = 64;
  w._1DFFTOutputCols = 32;
  w._1DFFTOutputRows = 64;
  w._2DFFTCalcSize = 32;
  w._1DFFTWindowType = w._2DFFTWindowType = 2;
  p.OBJECTDETECT.RangeGateMin = 5;
  p.OBJECTDETECT.RangeGateMax = 31;
}

// Keeps a copy of every target list; Wait blocks until n lists arrived.
class TargetCollector : public IRadarObjectDetectListener {
public:
  struct Frame {
    uint64_t frame;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> targets;
  };

  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t) override {
    Frame f{frame, {}};
    for (int i = 0; list && i < list->GetCount(); ++i)
      f.targets.push_back(*static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.push_back(f);
    m_changed.notify_all();
  }

  // False when fewer than n lists arrived within the (generous) limit.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_frames.size() >= n; });
  }
  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Frame> m_frames;
};
