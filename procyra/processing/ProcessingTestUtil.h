// Shared helpers of the processing tests (and their benchmarks): listeners
// that keep what they receive, a waitable frame count, the default record,
// the board of the ZMR tests and the frames of the vital-sign tests.
#pragma once

#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarProfiles.h"
#include "procyra/processing/ObjectDetect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Waits (with a generous limit) until pred holds; false when it never did.
template <typename Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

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

// Sample l of chirp c of one receive lane of the ZMR board: a target at
// range bin 12, Doppler bin 4, the same in every channel (straight ahead).
using ZmrTestSamples = std::function<std::complex<double>(uint64_t frame, int row, int rx, int chirp, int sample)>;

inline std::complex<double> ZmrTestTone(uint64_t, int, int, int c, int l) {
  return std::polar(1000.0, 6.283185307179586 * (12.0 * l / 64 + 4.0 * c / 32));
}

// The 16 elements of one ZMR-board frame in lane order (row-major: row,
// then I and Q of each receive channel).
inline std::vector<tagDATA_FOLLOW_BUFFER*> ZmrTestFrame(uint64_t id, const ZmrTestSamples& fn = ZmrTestTone) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  const int chirpsPerTx = w.ChirpsPerFrame / std::max(RadarParameter_GetTxChannelCount(&gRadarParameter), 1);
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (int row = 0; row < tx; ++row)
    for (int lane = 0; lane < 2 * rx; ++lane) {
      std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * w.SamplesPerChirp, 0);
      for (int c = 0; c < chirpsPerTx; ++c)
        for (int l = 0; l < w.SamplesPerChirp; ++l) {
          const std::complex<double> z = fn(id, row, lane / 2, c, l);
          data[size_t(c) * w.SamplesPerChirp + l] = int16_t(std::lround(lane % 2 ? z.imag() : z.real()));
        }
      items.push_back(DataFollowBuffer_Create(id, row, lane, data.data(), int(data.size() * 2)));
    }
  return items;
}

inline void ZmrTestRelease(std::vector<tagDATA_FOLLOW_BUFFER*>& items) {
  for (auto* item : items) DataFollowBuffer_Release(item);
  items.clear();
}

// The phase of the vital-sign tests at frame f (20 frames per second):
// breathing 16 and heart 72 per minute, with the heart's harmonic.
inline double VitalTestPhase(uint64_t frame) {
  const double t = frame / 20.0, pi2 = 6.283185307179586;
  return 0.78 + 0.5 * std::sin(pi2 * (16.0 / 60.0) * t) + 0.05 * std::sin(pi2 * 1.2 * t) +
         0.02 * std::sin(pi2 * 2.4 * t + 0.5);
}

// One frame of the vital-sign tests in the range-spectrum layout of the
// record (ChirpsPerFrame x SamplesPerChirp values per lane): lanes I and Q
// of receive channels 0 .. channels - 1 of transmit row 0, every chirp
// holding only bin `bin` = amplitude e^{i (phase + 0.3 rx)}, rounded. The
// caller releases the items.
inline std::vector<tagDATA_FOLLOW_BUFFER*> VitalTestFrame(uint64_t id, int channels, int bin, double amplitude,
                                                          double phase) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (int lane = 0; lane < 2 * channels; ++lane) {
    std::vector<int16_t> data(size_t(w.ChirpsPerFrame) * w.SamplesPerChirp, 0);
    const double angle = phase + 0.3 * (lane / 2);
    const double value = amplitude * (lane % 2 ? std::sin(angle) : std::cos(angle));
    for (int c = 0; c < w.ChirpsPerFrame; ++c) data[size_t(c) * w.SamplesPerChirp + bin] = int16_t(std::lround(value));
    items.push_back(DataFollowBuffer_Create(id, 0, lane, data.data(), int(data.size() * 2)));
  }
  return items;
}

// The default record of the vital-sign and presence tests: range spectra
// from the chip, 4 chirps of 64 values, 32 range bins, gates 5 .. 20.
inline void VitalTestRecord() {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  w._1DFFTOutputCols = 32;
  w.ChirpsPerFrame = 4;
  gRadarParameter.OBJECTDETECT.RangeGateMin = 5;
  gRadarParameter.OBJECTDETECT.RangeGateMax = 20;
}

// The number of energy areas the detector reports, frame by frame.
class EnergyAreaCounts : public IRadarDataProcessListener {
public:
  void OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, CPtrCtrl* areas, uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_counts.push_back(areas ? areas->GetCount() : -1);
  }
  std::vector<int> Counts() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counts;
  }

private:
  std::mutex m_lock;
  std::vector<int> m_counts;  // guarded by m_lock
};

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

// Keeps every vital-sign listener call. Frames are counted by the target
// calls, which both vital-sign versions make once per processed frame.
class VitalRecorder : public IRadarVitalSignListener {
public:
  struct Value {
    int frame;
    double distance, breath, heart;
    int extra, progress;
  };
  struct Wave {
    int frame, count;
    std::vector<double> breath, heart;
  };
  void OnRadarVitalSignResultTargetInfo(double gate, double distance, double angle, uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    gates.push_back(gate);
    distances.push_back(distance);
    angles.push_back(angle);
    m_changed.notify_all();
  }
  void OnRadarVitalSignResultUpdateValue(double distance, double breath, double heart, int extra, int progress,
                                         uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    values.push_back(Value{int(gates.size()), distance, breath, heart, extra, progress});
  }
  void OnRadarVitalSignResultUpdateWave(int count, void* breath, void* heart, uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    const double* b = static_cast<const double*>(breath);
    const double* h = static_cast<const double*>(heart);
    waves.push_back(Wave{int(gates.size()), count, std::vector<double>(b, b + count), std::vector<double>(h, h + count)});
  }
  // False when fewer than n frames were reported within the (generous) limit.
  bool WaitForFrames(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return gates.size() >= n; });
  }
  // The value reported in frame f (null when none).
  const Value* ValueAt(int f) const {
    for (const Value& v : values)
      if (v.frame == f) return &v;
    return nullptr;
  }

  std::vector<double> gates, distances, angles;
  std::vector<Value> values;
  std::vector<Wave> waves;

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

// What a run with gates past both ends of the 32 range bins and an angle
// coefficient beyond the sine's range must still hand on: gates within the
// bins (the last one at bin 10), finite angles within +-135 degrees and
// finite values.
inline void ExpectVitalValuesWithinRange(const VitalRecorder& recorder) {
  for (double g : recorder.gates) ASSERT_TRUE(g >= 0 && g <= 31) << g;
  for (double a : recorder.angles) ASSERT_TRUE(std::isfinite(a) && std::fabs(a) <= 135.0 + 1e-9) << a;
  for (const VitalRecorder::Value& v : recorder.values) ASSERT_TRUE(std::isfinite(v.breath) && std::isfinite(v.heart));
  ASSERT_FALSE(recorder.gates.empty());
  EXPECT_EQ(recorder.gates.back(), 10.0);
}
