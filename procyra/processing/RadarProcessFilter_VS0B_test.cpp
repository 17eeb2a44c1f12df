/*
 * Checks the two-channel breathing and heart rate filter with synthetic frames whose phase carries
 * the vital signs. Run passes frames through RunFrameStep on the test thread, and the recorder
 * collects gates and waves per frame and rate values every 20 frames. The tests follow one
 * measurement from its starting values to its first estimate, interrupt one with a burst of phase,
 * and run scenes without signal or with out-of-range settings. Tests that change parameters or
 * repeat a measurement stop and start the filter first.
 */
#include "procyra/processing/RadarProcessFilter_VS0B.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/processing/ProcessingTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using pipeline_test::LogCapture;

class VS0BFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    VitalTestRecord();
    filter.SetName("RadarProcessFilter_VS0B");
    filter.AddVitalSignListener(&recorder, 3);
    filter.Start();
  }
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
  }
  // Frames first .. last on the test thread, the phase per frame.
  void Run(int first, int last, double amplitude = 2000,
           const std::function<double(int)>& phaseAt = [](int f) { return VitalTestPhase(uint64_t(f)); }) {
    for (int f = first; f <= last; ++f) {
      std::vector<tagDATA_FOLLOW_BUFFER*> items = VitalTestFrame(uint64_t(f), 2, 10, amplitude, phaseAt(f));
      ASSERT_EQ(filter.RunFrameStep(items.data(), int(items.size())), 1) << f;
      for (auto* item : items) DataFollowBuffer_Release(item);
    }
  }

  DefaultRecord record;
  VitalRecorder recorder;
  // Comes after the recorder so that it is destroyed first, as it has the recorder's address in
  // its listener list.
  CRadarProcessFilter_VS0B filter;
};

TEST_F(VS0BFilterTest, RatesEveryTwentyFramesFromTheFifteenthPeriod) {
  Run(1, 300);
  // The gate of the strongest reflector, averaged over the last 100 frames.
  ASSERT_EQ(recorder.gates.size(), 300u);
  // The average runs over 100 entries that start at 0: 94 x 10 / 100 = 9.4 still rounds to 9, and
  // one frame later 9.5 rounds to 10.
  EXPECT_EQ(recorder.gates[93], 9.0);  // frame 94
  for (int f = 95; f <= 300; ++f) EXPECT_EQ(recorder.gates[size_t(f - 1)], 10.0) << f;
  EXPECT_NEAR(filter.GetTrackedGate(), 10.0, 1e-9);
  ASSERT_EQ(recorder.waves.size(), 300u);
  EXPECT_EQ(recorder.waves[0].count, 300);

  ASSERT_EQ(recorder.values.size(), 15u);
  for (size_t i = 0; i < 14; ++i) {
    const VitalRecorder::Value& v = recorder.values[i];
    EXPECT_EQ(v.frame, int(20 * (i + 1)));
    EXPECT_EQ(v.breath, 15.0);
    EXPECT_EQ(v.heart, 70.0);
    // Whole periods of 15 in percent, rounded down: 100 / 15 = 6 for the first and 1400 / 15 = 93
    // for the fourteenth.
    EXPECT_EQ(v.progress, int(i + 1) * 100 / 15) << i;
  }
  EXPECT_EQ(recorder.values[0].progress, 6);
  EXPECT_EQ(recorder.values[13].progress, 93);
  const VitalRecorder::Value& at300 = recorder.values[14];
  EXPECT_EQ(at300.progress, 100);
  EXPECT_NEAR(at300.breath, 16.00, 0.05);
  EXPECT_NEAR(at300.heart, 72.12, 0.1);
  EXPECT_NEAR(at300.distance, 11 * RadarParameter_GetRangeResolution(&gRadarParameter, -1), 1e-12);
}

TEST_F(VS0BFilterTest, AMovementReportsZeroAndRestartsTheMeasurement) {
  struct Case {
    const char* name;
    bool burst;
  } cases[] = {{"phase rising 1.5 rad per frame over frames 381 .. 390", true}, {"no burst", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    VitalRecorder got;
    filter.DelAllVitalSignListener();
    filter.AddVitalSignListener(&got, 0);
    filter.PrepareStop();
    filter.FinishStop();
    filter.Start();
    auto phase = [&](int f) {
      const double base = VitalTestPhase(uint64_t(f));
      if (!c.burst || f < 381) return base;
      // Frame 381 adds 1.5 rad and frame 390 adds 15; later frames keep the 15, so the phase moves
      // on without a jump back.
      return base + 1.5 * std::min(f - 380, 10);
    };
    Run(1, 700, 4000, phase);
    filter.DelVitalSignListener(&got);
    const VitalRecorder::Value* at400 = got.ValueAt(400);
    const VitalRecorder::Value* at700 = got.ValueAt(700);
    ASSERT_TRUE(at400 && at700);
    // Both gates in the text are 10, so it is the breathing amplitude and not a gate jump that
    // triggers. One line is expected, as the movement check waits for 15 new periods.
    EXPECT_EQ(log.Count("mRangeIndexArray[99]=10 nPreIndex=10 fBreathSigMax="), c.burst ? 1 : 0);
    if (c.burst) {
      EXPECT_EQ(at400->breath, 0.0);
      EXPECT_EQ(at400->heart, 0.0);
      EXPECT_EQ(at400->progress, 0);
      // 15 periods later the estimates return.
      EXPECT_EQ(got.ValueAt(680)->progress, 93);
      // Still the zero set at frame 400: frame 680 ends period 14 of the new measurement, one
      // short of an estimate.
      EXPECT_EQ(got.ValueAt(680)->breath, 0.0);
    } else {
      EXPECT_NEAR(at400->breath, 16.0, 0.1);
      EXPECT_NEAR(at400->heart, 72.0, 0.3);
    }
    // Frame 700 ends period 15 after the restart. Its 300-frame history covers frames 401 .. 700
    // and so holds nothing of the burst.
    EXPECT_EQ(at700->progress, 100);
    EXPECT_NEAR(at700->breath, 16.0, 0.1);
    EXPECT_NEAR(at700->heart, 72.0, 0.3);
  }
}

TEST_F(VS0BFilterTest, AStillSceneKeepsTheStartingValues) {
  Run(1, 400, 0.0);
  // 400 frames make 20 periods, of which the last six try an estimate; without a centroid the
  // starting values remain.
  ASSERT_EQ(recorder.values.size(), 20u);
  for (const VitalRecorder::Value& v : recorder.values) {
    EXPECT_EQ(v.breath, 15.0) << v.frame;
    EXPECT_EQ(v.heart, 70.0) << v.frame;
  }
  for (const VitalRecorder::Wave& w : recorder.waves)
    for (double x : w.heart) ASSERT_TRUE(std::isfinite(x)) << w.frame;
  for (double a : recorder.angles) ASSERT_TRUE(std::isfinite(a));
}

TEST_F(VS0BFilterTest, GatesAndAnglesStayWithinTheirRanges) {
  // Gates past both ends of the 32 bins and an angle coefficient that puts
  // the sine beyond 1.
  gRadarParameter.OBJECTDETECT.RangeGateMin = -3;
  gRadarParameter.OBJECTDETECT.RangeGateMax = 99;
  gRadarParameter.OBJECTDETECT.HorzAngleInfo[0].Coefficient = 5.0;
  filter.PrepareStop();
  filter.FinishStop();
  filter.Start();
  // Goes past frame 300, so the range check also covers values from an estimate.
  Run(1, 320);
  ExpectVitalValuesWithinRange(recorder);
}

}  // namespace
