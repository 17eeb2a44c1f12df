/*
 * Drives CRadarProcessFilter_ZMR with synthetic frames and checks what its listeners receive, its
 * counters, its mask and its tracks. Frames go in by two paths: Run hands whole frames to
 * RunFrameStep on the test thread, so results can be read at once, while Push sends single
 * elements through the queue to the process thread, and the test then waits on the Recorder.
 * Settings come from the global gRadarParameter, which the tests mostly change before Start. A
 * filter made inside a test is stopped there, before its recorder goes out of scope.
 */
#include "procyra/processing/RadarProcessFilter_ZMR.h"

#include "commora/BaseTime.h"
#include "procyra/dsp/WindowFunctions.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/processing/ObjectDetect.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using pipeline_test::LogCapture;

// Every listener call in the order made, with what it carried.
class Recorder : public IRadarObjectDetectListener, public IRadarDataProcessListener {
public:
  struct Call {
    char kind = 0;  // 'R' raw, 'F' FFT, 'O' targets, 'E' energy
    uint64_t frame = 0;
    int tx = 0, rx = 0;
    std::vector<tagRADAR_OBJECT_DISPLAY_INFO> targets;
    int areas = -1;
    tagComplex rawSample{};   // raw matrix 0 at (0, 1)
    CComplexMat doppler;      // FFT: map of channel 0
  };

  void OnRadarDataRawInfo(uint64_t frame, int tx, int rx, const CComplexMat* raw, uint64_t) override {
    Call c;
    c.kind = 'R';
    c.frame = frame;
    c.tx = tx;
    c.rx = rx;
    c.rawSample = raw[0].GetOneValue(0, 1);
    Add(std::move(c));
  }
  void OnRadarDataFFTInfo(uint64_t frame, int tx, int rx, const CComplexMat*, const CComplexMat* doppler,
                          const CComplexMat*, uint64_t) override {
    Call c;
    c.kind = 'F';
    c.frame = frame;
    c.tx = tx;
    c.rx = rx;
    // Kept as a copy because the test reads the map long after this call has returned.
    c.doppler = doppler[0].Copy();
    Add(std::move(c));
  }
  void OnRadarDataEnergyInfo(uint64_t frame, int tx, int rx, const CComplexMat*, CPtrCtrl* areas, uint64_t) override {
    Call c;
    c.kind = 'E';
    c.frame = frame;
    c.tx = tx;
    c.rx = rx;
    // A missing list is recorded as -1, so that a test can tell it from an empty one, which gives
    // 0.
    c.areas = areas ? areas->GetCount() : -1;
    Add(std::move(c));
  }
  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t) override {
    Call c;
    c.kind = 'O';
    c.frame = frame;
    for (int i = 0; list && i < list->GetCount(); ++i)
      c.targets.push_back(*static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i)));
    Add(std::move(c));
  }

  // Kind 0 selects all calls. The result is copied under the lock, so it stays fixed while the
  // process thread goes on recording.
  std::vector<Call> Calls(char kind = 0) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Call> out;
    for (const Call& c : m_calls)
      if (!kind || c.kind == kind) out.push_back(c);
    return out;
  }
  // The letters of one frame's calls in order. Both listener interfaces write to the same list, so
  // "RFOE" also proves the order between them. The frame is the number the filter passes, which
  // need not be the one the test gave its data.
  std::string Kinds(uint64_t frame) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string out;
    for (const Call& c : m_calls)
      if (c.frame == frame) out += c.kind;
    return out;
  }
  // True as soon as n calls of the kind are recorded, including those made before the wait began.
  // After 20 seconds it gives up with false, so a stuck filter fails the test instead of hanging
  // it.
  bool WaitFor(char kind, size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(20), [&] {
      return size_t(std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.kind == kind; })) >= n;
    });
  }
  // Holds every raw-info call until Open (a slow frame step).
  void Hold() { m_open = false; }
  // Changes the flag under the lock: otherwise the notification could fall between a waiting
  // call's check of the flag and its sleep, and be lost.
  void Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

private:
  void Add(Call c) {
    std::unique_lock<std::mutex> guard(m_lock);
    // Only raw-info calls wait. They come first in a frame, so holding one stalls the whole frame
    // step. The wait gives up the lock, which leaves Calls, WaitFor and Open usable meanwhile.
    if (c.kind == 'R') m_changed.wait(guard, [&] { return m_open.load(); });
    m_calls.push_back(std::move(c));
    m_changed.notify_all();
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::atomic<bool> m_open{true};
  std::vector<Call> m_calls;
};

// One named filter and one recorder for each test. SetUp prepares the record ahead of the test's
// own settings; TearDown stops whatever run is still going.
class ZmrFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    ZmrTestRecord();
    filter.SetName("RadarProcessFilter_ZMR");
  }
  void TearDown() override {
    // Comes before the stop: a raw-info call still held would keep the process thread inside its
    // frame step.
    recorder.Open();
    filter.PrepareStop();
    filter.FinishStop();
  }
  // Adds the recorder to both listener lists each time, so a test that starts a second run calls
  // filter.Start itself to avoid getting each call twice.
  void Start(bool listeners = true) {
    if (listeners) {
      filter.ObjectDetectListeners().AddListener(&recorder, 1);
      filter.DataProcessListeners().AddListener(&recorder, 2);
    }
    filter.Start();
  }
  // Runs frames first .. last on the test thread.
  void Run(uint64_t first, uint64_t last, const ZmrTestSamples& fn = ZmrTestTone) {
    for (uint64_t id = first; id <= last; ++id) {
      std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(id, fn);
      // Skips the queue: the listeners are called on this thread and have returned by the next
      // line. A result of 1 means that the frame was taken.
      ASSERT_EQ(filter.RunFrameStep(items.data(), int(items.size())), 1) << id;
      ZmrTestRelease(items);
    }
  }
  // Uses up the items: they are released right after the push, while the process thread may not
  // have reached the frame yet.
  void Push(std::vector<tagDATA_FOLLOW_BUFFER*> items) {
    for (auto* item : items) filter.PushData(item, 0);
    ZmrTestRelease(items);
  }

  DefaultRecord record;
  Recorder recorder;
  CRadarProcessFilter_ZMR filter;
};

TEST_F(ZmrFilterTest, GridGeometryOfTheRun) {
  Start();
  const tagZMR_GRID_BOUNDS b = filter.GetGridBounds();
  // x1 is one past the last lateral cell: 29 - (-28) = 57 columns, cells -28 to 28. Cell 0,
  // straight ahead, is therefore column 28 of a mask row.
  EXPECT_EQ(b.x0, -28);
  EXPECT_EQ(b.x1, 29);
  EXPECT_EQ(b.Width(), 57);
  EXPECT_EQ(b.Height(), 32);
  EXPECT_NEAR(filter.GetGridResolution(), 0.63, 0.01);
  // Without bounds every one of the 32 x 57 cells is open to detection.
  EXPECT_EQ(filter.GetDetectMask(), std::vector<uint8_t>(32 * 57, 1));
}

TEST_F(ZmrFilterTest, OnlyEightChannelLayoutsTakeData) {
  struct Case {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> layout;
    int tx, rx;
  } cases[] = {
      {"Quartz B: 2 x 4", [](tagRADARPARAMETER&) {}, 2, 4},
      {"one Tourmaline: 4 x 2",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.ChipType = 0x000;
         p.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
         p.TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
       },
       4, 2},
      {"Garnet: 1 x 2", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipType = 0x000; }, 1, 2},
      {"two Quartz A: 2 x 8",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.ChipType = 0x102;
         p.CHIPCONFIGINFO.ChipCount = 2;
       },
       2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins from the test record again, so one layout's changes do not reach the next.
    ZmrTestRecord();
    c.layout(gRadarParameter);
    CRadarProcessFilter_ZMR zmr;
    Recorder got;
    zmr.SetName("RadarProcessFilter_ZMR");
    zmr.DataProcessListeners().AddListener(&got, 0);
    zmr.Start();
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    ASSERT_EQ(tx, c.tx);
    ASSERT_EQ(rx, c.rx);
    std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(1);
    for (auto* item : items) zmr.PushData(item, 0);
    // Each transmit row has two elements per receive channel. Both 2 x 4 and 4 x 2 thus give 16
    // elements a frame, while 1 x 2 has only 2 channels and 2 x 8 has 16, and nothing of those is
    // accepted.
    const bool eight = c.tx * c.rx == 8;
    EXPECT_EQ(zmr.GetAcceptedElements(), eight ? 16 : 0);
    EXPECT_EQ(zmr.RunFrameStep(items.data(), int(items.size())), eight ? 1 : 0);
    ZmrTestRelease(items);
    if (eight) {
      ASSERT_TRUE(got.WaitFor('R', 2));  // the queued frame and the one run here
      // The two calls come from different threads and may arrive in either order, so only the
      // layout, which they share, is compared.
      EXPECT_EQ(got.Calls('R')[0].tx, c.tx);
      EXPECT_EQ(got.Calls('R')[0].rx, c.rx);
    }
    zmr.PrepareStop();
    zmr.FinishStop();
    // Looked at only after the stop, when the process thread can no longer add a call.
    if (!eight) {
      EXPECT_TRUE(got.Calls().empty());
    }
  }
}

TEST_F(ZmrFilterTest, ElementsOfAnotherShapeOrPlaceAreIgnored) {
  Start();
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  // One element holds one 16-bit value per sample of every chirp, hence the factor 2; a size of
  // bytes - 2 is exactly one sample short.
  const int bytes = w.ChirpsPerFrame * w.SamplesPerChirp * 2;
  std::vector<int16_t> data(size_t(bytes), 0);
  struct Case {
    const char* name;
    int row, channel, size;
  } cases[] = {
      {"one sample short", 0, 0, bytes - 2}, {"channel 2 x RX", 0, 8, bytes}, {"negative channel", 0, -1, bytes},
      {"row at the TX count", 2, 0, bytes},  {"negative row", -1, 0, bytes},
  };
  for (const Case& c : cases) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, c.row, c.channel, data.data(), c.size);
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    // The count runs on over the cases, so it must still be 0 after each of them.
    EXPECT_EQ(filter.GetAcceptedElements(), 0) << c.name;
  }
  filter.PushData(nullptr, 0);  // the end-of-batch flush
  // Changed while the filter runs: both the push and the frame step have to look at the data type
  // then, not only at Start.
  gRadarParameter.CHIPCONFIGINFO.DataType = 8;
  std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(1);
  for (auto* item : items) filter.PushData(item, 0);
  EXPECT_EQ(filter.GetAcceptedElements(), 0);
  EXPECT_EQ(filter.RunFrameStep(items.data(), int(items.size())), 0);
  ZmrTestRelease(items);
  EXPECT_EQ(filter.GetProcessedFrames(), 0);
}

TEST_F(ZmrFilterTest, AnIncompleteFrameGivesWayToTheNextWholeOne) {
  Start();
  // Frame 1 lacks its last element; frame 2 comes whole.
  auto marked = [](uint64_t frame, int, int, int, int) { return std::complex<double>(double(frame), 0.0); };
  // Each sample carries its frame number as the real part, so the recorded raw sample tells which
  // frame's data was processed, whatever number the listener call bears.
  std::vector<tagDATA_FOLLOW_BUFFER*> first = ZmrTestFrame(1, marked);
  DataFollowBuffer_Release(first.back());
  first.pop_back();
  Push(first);
  Push(ZmrTestFrame(2, marked));
  ASSERT_TRUE(recorder.WaitFor('R', 1));
  Push(ZmrTestFrame(3, marked));
  ASSERT_TRUE(recorder.WaitFor('R', 2));
  const auto raw = recorder.Calls('R');
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0].frame, 1u);  // the first frame processed ...
  EXPECT_EQ(raw[0].rawSample.re, 2.0);  // ... is frame 2
  // The second call must carry frame 3: the leftover elements of frame 1 may neither mix with
  // later frames nor hold them up.
  EXPECT_EQ(raw[1].rawSample.re, 3.0);
  EXPECT_EQ(filter.GetProcessedFrames(), 2);
}

TEST_F(ZmrFilterTest, RangeSpectraFramesAreCountedButNotProcessed) {
  gRadarParameter.CHIPCONFIGINFO.DataType = 2;  // "1dfft"
  Start();
  Run(1, 8);
  EXPECT_EQ(filter.GetProcessedFrames(), 8);
  EXPECT_TRUE(recorder.Calls().empty());
  CBaseStringA status;
  filter.GetStatusText(&status);
  // rfind from position 0 tests the beginning only, since the time that follows differs from run
  // to run.
  EXPECT_EQ(status.Str().rfind("Frames=8, Time=", 0), 0u) << status.GetString();
}

TEST_F(ZmrFilterTest, AMovingTargetIsTrackedStraightAheadEveryDetectionCycle) {
  struct Case {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> setting;
  } cases[] = {
      {"defaults", [](tagRADARPARAMETER&) {}},
      {"two-stage clutter filter", [](tagRADARPARAMETER& p) { p.OBJECTDETECT.ZMR_MTIFuncType = 1; }},
      {"interpolation rate 0 counts as 1", [](tagRADARPARAMETER& p) { p.OBJECTDETECT.ZMR_InterpolationRate = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZmrTestRecord();
    c.setting(gRadarParameter);
    CRadarProcessFilter_ZMR zmr;
    Recorder got;
    zmr.SetName("RadarProcessFilter_ZMR");
    zmr.ObjectDetectListeners().AddListener(&got, 0);
    zmr.DataProcessListeners().AddListener(&got, 0);
    zmr.Start();
    EXPECT_NEAR(zmr.GetGridResolution(), RadarParameter_GetRangeResolution(&gRadarParameter, -1), 1e-12);
    // Twelve frames make three detection cycles, the fewest that show a candidate, its first
    // report and a repeated one.
    for (uint64_t id = 1; id <= 12; ++id) {
      std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(id);
      ASSERT_EQ(zmr.RunFrameStep(items.data(), int(items.size())), 1);
      ZmrTestRelease(items);
    }
    // Targets and energy areas close every fourth frame, after the maps.
    EXPECT_EQ(got.Kinds(3), "RF");
    // Frame 4 ends a cycle and adds the target list and then the energy areas; frame 3 above stops
    // at the Doppler maps.
    EXPECT_EQ(got.Kinds(4), "RFOE");
    EXPECT_EQ(got.Kinds(8), "RFOE");
    const auto lists = got.Calls('O');
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_TRUE(lists[0].targets.empty());  // the first cycle only makes a candidate
    for (size_t i = 1; i < lists.size(); ++i) {
      ASSERT_EQ(lists[i].targets.size(), 1u) << lists[i].frame;
      const tagRADAR_OBJECT_DISPLAY_INFO& t = lists[i].targets[0];
      EXPECT_EQ(t.id, 0);
      // The target lies at range bin 12. With a grid cell of about 0.63 that is a range of about
      // 7.56, and the next check ties the two fields together.
      EXPECT_NEAR(t.rangeIndex, 12.0, 0.5);
      EXPECT_NEAR(t.range, t.rangeIndex * zmr.GetGridResolution(), 1e-9);
      EXPECT_NEAR(t.horzAngle, 0.0, 1.0);
      EXPECT_EQ(t.velocity, 0.0);
      EXPECT_GT(t.power, 0.0);
    }
    // At least 1 also rules out the -1 that stands for a missing list.
    for (const auto& e : got.Calls('E')) EXPECT_GE(e.areas, 1) << e.frame;
    // The Doppler map shows the target 4 bins above zero speed.
    const CComplexMat doppler = got.Calls('F').back().doppler;
    // Finds the strongest Doppler row in range column 12. Zero speed is at row 16 after the shift,
    // so the target has to peak at row 20.
    int bestRow = 0;
    for (int r = 0; r < doppler.GetRows(); ++r)
      if (std::abs(std::complex<double>(doppler.GetOneValue(r, 12).re, doppler.GetOneValue(r, 12).im)) >
          std::abs(std::complex<double>(doppler.GetOneValue(bestRow, 12).re, doppler.GetOneValue(bestRow, 12).im)))
        bestRow = r;
    EXPECT_EQ(bestRow, 16 + 4);
    zmr.PrepareStop();
    zmr.FinishStop();
  }
}

// Checks every channel's Doppler maps against a direct DFT of the block the
// listener gets: windowed, fftshifted, the filtered map with the previous
// frame's block mean taken off.
class DopplerChecker : public IRadarDataProcessListener {
public:
  void OnRadarDataRawInfo(uint64_t, int, int, const CComplexMat*, uint64_t) override {}
  void OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, CPtrCtrl*, uint64_t) override {}
  void OnRadarDataFFTInfo(uint64_t frame, int tx, int rx, const CComplexMat* block, const CComplexMat* doppler,
                          const CComplexMat* mtiDoppler, uint64_t) override {
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    const int n = w._2DFFTCalcSize, cols = block[0].GetCols(), rows = block[0].GetRows();
    double* window = nullptr;
    CreateWinByType(w._2DFFTWindowType, n, &window);
    ASSERT_NE(window, nullptr);
    for (int k = 0; k < tx * rx; ++k) {
      // The mean of each range column over all rows of the block. It serves the next frame, not
      // this one.
      std::vector<std::complex<double>> mean(static_cast<size_t>(cols));
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
          mean[size_t(c)] += std::complex<double>(block[k].GetOneValue(r, c).re, block[k].GetOneValue(r, c).im);
      for (auto& m : mean) m /= double(rows);
      // The first frame has no earlier mean to take off, so only its plain map is checked.
      const bool mti = m_mean.size() == size_t(tx * rx);
      for (int c = 0; c < cols; ++c)
        for (int m = 0; m < n; ++m) {
          std::complex<double> plain, filtered;
          for (int r = 0; r < n; ++r) {
            const std::complex<double> x(block[k].GetOneValue(r, c).re, block[k].GetOneValue(r, c).im);
            // Output row m holds frequency (m + n / 2) % n. With n = 32, row 0 is frequency 16,
            // row 16 is frequency 0 and row 20 is frequency 4. The magnitude of the factor is the
            // window's weight for row r.
            const std::complex<double> e = std::polar(window[r], -2.0 * M_PI * double(((m + n / 2) % n) * r) / n);
            plain += x * e;
            if (mti) filtered += (x - m_mean[size_t(k)][size_t(c)]) * e;
          }
          const tagComplex got = doppler[k].GetOneValue(m, c);
          ASSERT_LT(std::abs(std::complex<double>(got.re, got.im) - plain), 1e-3)
              << "frame " << frame << " channel " << k << " bin " << m << " column " << c;
          if (!mti) continue;
          const tagComplex gotMti = mtiDoppler[k].GetOneValue(m, c);
          ASSERT_LT(std::abs(std::complex<double>(gotMti.re, gotMti.im) - filtered), 1e-3)
              << "frame " << frame << " channel " << k << " bin " << m << " column " << c;
        }
      // The first frame appends its means and later ones overwrite them. m_mean itself changes
      // only after the loop, so every channel is compared using the previous frame's values.
      if (k < int(m_next.size())) m_next[size_t(k)] = mean;
      else m_next.push_back(mean);
    }
    FreeWin(window);
    m_mean = m_next;
    // Not reached when an assertion above fails, so the count covers only frames that passed in
    // full.
    ++checked;
  }
  int checked = 0;

private:
  std::vector<std::vector<std::complex<double>>> m_mean, m_next;
};

TEST_F(ZmrFilterTest, DopplerMapsOfEveryChannelAreTheWindowedTransformsOfTheBlock) {
  DopplerChecker checker;
  filter.DataProcessListeners().AddListener(&checker, 0);
  filter.Start();
  // A moving target (frames 1 and 2) and one at another range (frame 3).
  Run(1, 2);
  // The added tone changes the scene, so taking off frame 3's own mean instead of frame 2's would
  // show. Its phase row + 2 * rx is 0, 2, 4, 6 for row 0 and 1, 3, 5, 7 for row 1: a different one
  // for each channel, which exposes mixed-up channels.
  Run(3, 3, [](uint64_t frame, int row, int rx, int chirp, int sample) {
    return ZmrTestTone(frame, row, rx, chirp, sample) + std::polar(300.0, 0.7 * sample + 0.3 * chirp + row + 2 * rx);
  });
  EXPECT_EQ(checker.checked, 3);
}

TEST_F(ZmrFilterTest, TargetsOutsideTheGatesAreTrackedButNotReported) {
  // At rate 2 a grid cell is half a range bin: the target at bin 12 lies
  // 24 cells ahead, beyond the gate of 20 that still admits bin 12 to the CFAR.
  gRadarParameter.OBJECTDETECT.ZMR_InterpolationRate = 2;
  gRadarParameter.OBJECTDETECT.RangeGateMax = 20;
  Start();
  Run(1, 8);
  // The track must exist; otherwise the empty list below could simply mean that nothing was
  // detected.
  ASSERT_EQ(filter.Tracker().Tracks().size(), 1u);
  EXPECT_NEAR(filter.Tracker().Tracks()[0].row, 24.0, 1.0);
  const auto lists = recorder.Calls('O');
  // Eight frames give two cycles. The second is the first that could report the target, so that is
  // the list to check.
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[1].targets.empty());
}

TEST_F(ZmrFilterTest, DetectionBoundsKeepOutTargetsAndEnergyAreasForOneRun) {
  // Lateral cells 10 .. 20 right of the centre: the target straight ahead lies outside.
  const int32_t side[] = {0, 10, 31, 10, 31, 20, 0, 20};
  filter.AddDetectBound(side, 4);
  const int32_t two[] = {0, 0, 10, 10};
  filter.AddDetectBound(two, 2);
  // Two points enclose no area, so the second bound is not counted.
  EXPECT_EQ(filter.GetDetectBoundCount(), 1);
  Start();
  // Row 12, column 28 is the cell of the target, index 712, and is shut. Fifteen cells to the
  // right, index 727, lies within 10 to 20 and stays open.
  EXPECT_EQ(filter.GetDetectMask()[size_t(12 * 57 + 28)], 0);
  EXPECT_EQ(filter.GetDetectMask()[size_t(12 * 57 + 28 + 15)], 1);
  Run(1, 12);
  for (const auto& list : recorder.Calls('O')) EXPECT_TRUE(list.targets.empty()) << list.frame;
  for (const auto& e : recorder.Calls('E')) EXPECT_EQ(e.areas, 0) << e.frame;
  filter.PrepareStop();
  filter.FinishStop();
  // Bounds last for one run: the stop clears them, and a later run needs them added again.
  EXPECT_EQ(filter.GetDetectBoundCount(), 0);

  // The next run without bounds sees the target again.
  filter.Start();
  EXPECT_EQ(filter.GetDetectMask(), std::vector<uint8_t>(32 * 57, 1));
  Run(1, 8);
  // The recorder still holds the first run's lists, so only the last one, from the second cycle of
  // the new run, is examined.
  const auto lists = recorder.Calls('O');
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back().targets.size(), 1u);
}

TEST_F(ZmrFilterTest, ReplayProcessesEveryFrame) {
  gRadarParameter.ReplayFlag = 1;
  LogCapture log;
  Start();
  // A slow frame step: the lanes fill up and the pushes below wait for room.
  recorder.Hold();
  // Opening needs a thread of its own, because the test thread is itself blocked in a push once
  // the lanes are full.
  std::thread release([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With 8 frames to a lane this waits for 16 x 9 = 144 elements: one frame held in the frame
    // step and eight queued behind it. The deadline opens the recorder in any case, so the test
    // can end.
    while (filter.GetAcceptedElements() < 16 * (CProcessFrameQueue::kMaxFrames + 1) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    recorder.Open();
  });
  // Three times the lane's capacity, 24 frames, so pushing goes on well after the first wait for
  // room.
  constexpr uint64_t kFrames = 3 * CProcessFrameQueue::kMaxFrames;
  for (uint64_t id = 1; id <= kFrames; ++id) Push(ZmrTestFrame(id));
  release.join();
  ASSERT_TRUE(recorder.WaitFor('F', kFrames));
  EXPECT_EQ(filter.GetProcessedFrames(), int64_t(kFrames));
  EXPECT_EQ(log.Count("Process timeout"), 0);
}

TEST_F(ZmrFilterTest, LiveBacklogIsDropped) {
  LogCapture log;
  Start();
  // The first element of frames 1 .. 8 fills its lane; frame 9 drops them.
  // One time stamp for all: only the lane's size decides.
  const uint32_t now = MS_GetTime();
  for (uint64_t id = 1; id <= CProcessFrameQueue::kMaxFrames + 1; ++id) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items = ZmrTestFrame(id);
    // Equal time stamps take age out of the decision.
    items[0]->time = now;
    filter.PushData(items[0], 0);
    ZmrTestRelease(items);
  }
  EXPECT_EQ(log.Count("RadarProcessFilter_ZMR: Process timeout, buffer count = 8"), 1);
  std::vector<tagDATA_FOLLOW_BUFFER*> rest = ZmrTestFrame(CProcessFrameQueue::kMaxFrames + 1);
  // This element of frame 9 is already in its lane from the loop. The other 15 complete the frame,
  // which shows that the drop spared the newest element.
  DataFollowBuffer_Release(rest.front());
  rest.erase(rest.begin());
  Push(rest);
  ASSERT_TRUE(recorder.WaitFor('R', 1));
  EXPECT_EQ(filter.GetProcessedFrames(), 1);
}

}  // namespace
