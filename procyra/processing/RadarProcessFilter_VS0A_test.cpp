/*
 * Feeds synthetic frames straight into a breathing and heart rate filter and checks what its
 * listener receives. The fixture starts the filter, and Run builds the frames, passes them through
 * RunFrameStep on the test thread and releases them, so the results are in the recorder when Run
 * returns. Gates and values arrive once per frame, which is why the tests index them by frame
 * number minus one. Tests that need other parameters or a fresh measurement stop and start the
 * filter themselves.
 */
#include "procyra/processing/RadarProcessFilter_VS0A.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using pipeline_test::LogCapture;

class VS0AFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    VitalTestRecord();
    filter.SetName("RadarProcessFilter_VS0A");
    filter.AddVitalSignListener(&recorder, 3);
    filter.Start();
  }
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
  }
  // Frames first .. last on the test thread; binAt and amplitude per frame.
  void Run(int first, int last, const std::function<int(int)>& binAt = [](int) { return 10; }, double amplitude = 2000) {
    for (int f = first; f <= last; ++f) {
      std::vector<tagDATA_FOLLOW_BUFFER*> items = VitalTestFrame(uint64_t(f), 1, binAt(f), amplitude, VitalTestPhase(f));
      ASSERT_EQ(filter.RunFrameStep(items.data(), int(items.size())), 1) << f;
      // Released after RunFrameStep has returned, because the filter reads the buffers through
      // these pointers during the step.
      for (auto* item : items) DataFollowBuffer_Release(item);
    }
  }

  DefaultRecord record;
  VitalRecorder recorder;
  // Declared after the recorder and therefore destroyed before it: the recorder is registered with
  // the filter by address.
  CRadarProcessFilter_VS0A filter;
};

TEST_F(VS0AFilterTest, BreathingAndHeartRatesOfOnePerson) {
  Run(1, 1200);
  ASSERT_EQ(recorder.gates.size(), 1200u);
  // The middle gate (5 + 20) / 2 until the first choice at frame 20.
  for (int f = 1; f <= 1200; ++f) EXPECT_EQ(recorder.gates[size_t(f - 1)], f <= 20 ? 12.0 : 10.0) << f;
  const double resolution = RadarParameter_GetRangeResolution(&gRadarParameter, -1);
  EXPECT_NEAR(resolution, 0.038452, 1e-6);
  // The distance counts gate + 1 steps: 13 for the middle gate 12, and 11 once gate 10 is chosen.
  EXPECT_NEAR(recorder.distances[0], 13 * resolution, 1e-12);
  EXPECT_NEAR(recorder.distances[100], 11 * resolution, 1e-12);

  ASSERT_EQ(recorder.values.size(), 1200u);
  for (int f = 1; f < 600; ++f) {
    const VitalRecorder::Value& v = recorder.values[size_t(f - 1)];
    ASSERT_EQ(v.breath, 0.0) << f;
    ASSERT_EQ(v.heart, 0.0) << f;
    // Whole percent of 600 frames, rounded down: frame 5 gives 0, frame 6 gives 1 and frame 599
    // gives 99.
    ASSERT_EQ(v.progress, f * 100 / 600) << f;
    ASSERT_EQ(v.extra, int(0xF0000000u));
  }
  // Waves of 299 samples from frame 300 on, one per frame.
  ASSERT_EQ(recorder.waves.size(), 901u);
  EXPECT_EQ(recorder.waves[0].frame, 300);
  EXPECT_EQ(recorder.waves[0].count, 299);
  const VitalRecorder::Value& at600 = recorder.values[599];
  EXPECT_EQ(at600.progress, 100);
  EXPECT_NEAR(at600.breath, 15.032, 0.002);  // trimmed means of mostly 15.0 and 70.0
  EXPECT_NEAR(at600.heart, 70.143, 0.002);
  const VitalRecorder::Value& at1200 = recorder.values[1199];
  EXPECT_NEAR(at1200.breath, 15.96, 0.05);
  EXPECT_NEAR(at1200.heart, 74.28, 0.1);
  CBaseStringA status;
  filter.GetStatusText(&status);
  EXPECT_EQ(status.Str().rfind("Frames=1200, Time=", 0), 0u) << status.GetString();
}

TEST_F(VS0AFilterTest, AMoveOfMoreThanFourGatesRestartsTheMeasurement) {
  // From bin 10 a move to 15 is five gates and restarts; a move to 14 is exactly four and must
  // not.
  struct Case {
    int bin;
    bool restarts;
  } cases[] = {{15, true}, {14, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("to bin " + std::to_string(c.bin));
    LogCapture log;
    VitalRecorder got;
    filter.DelAllVitalSignListener();
    filter.AddVitalSignListener(&got, 0);
    filter.PrepareStop();
    filter.FinishStop();
    filter.Start();
    Run(1, 500, [&](int f) { return f <= 400 ? 10 : c.bin; });
    // This recorder ends with the loop pass while the filter lives on, so it has to leave the
    // listener list first.
    filter.DelVitalSignListener(&got);
    EXPECT_EQ(log.Count("Human range change, from 10 to 15...\r\n"), c.restarts ? 1 : 0);
    // The move at frame 401 shows up at frame 480: progress is 79 at frame 479 in both cases, then
    // either falls to 0 or goes on to 80.
    const VitalRecorder::Value* before = got.ValueAt(479);
    const VitalRecorder::Value* at = got.ValueAt(480);
    ASSERT_TRUE(before && at);
    EXPECT_EQ(before->progress, 479 * 100 / 600);
    EXPECT_EQ(at->progress, c.restarts ? 0 : 80);
    // Frame 481: after a restart no gate is chosen yet.
    EXPECT_EQ(got.gates[480], c.restarts ? 12.0 : 14.0);
  }
}

TEST_F(VS0AFilterTest, AStillSceneGivesFiniteValues) {
  Run(1, 700, [](int) { return 10; }, 0.0);
  for (const VitalRecorder::Value& v : recorder.values) {
    ASSERT_TRUE(std::isfinite(v.breath) && std::isfinite(v.heart)) << v.frame;
    ASSERT_EQ(v.breath, 0.0);
  }
  for (const VitalRecorder::Wave& w : recorder.waves)
    for (double x : w.breath) ASSERT_TRUE(std::isfinite(x)) << w.frame;
  for (double a : recorder.angles) ASSERT_TRUE(std::isfinite(a));
  // The weak-signal check keeps restarting the measurement.
  EXPECT_LT(filter.GetVitalFrames(), 300);
}

TEST_F(VS0AFilterTest, GatesAndAnglesStayWithinTheirRanges) {
  // Gates past both ends of the 32 bins and an angle coefficient that puts
  // the sine beyond 1.
  gRadarParameter.OBJECTDETECT.RangeGateMin = -3;
  gRadarParameter.OBJECTDETECT.RangeGateMax = 99;
  gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient = 5.0;
  // SetUp has already started the filter, so the changed parameters are followed by a new start.
  filter.PrepareStop();
  filter.FinishStop();
  filter.Start();
  Run(1, 320);
  ExpectVitalValuesWithinRange(recorder);
}

}  // namespace
