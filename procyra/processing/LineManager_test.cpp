/*
 * Drives CLineManager and CObjectLine with hand-built frames of energy areas and checks the lines
 * and targets that come out. The fixture sets up one manager, and its Step builds a frame,
 * advances the frame counter and returns that frame's targets, so a test is a sequence of Step
 * calls whose order and number matter. Most expected counts follow from the 50 ms frame time, the
 * 25 dB threshold and the 0.1 m range scale. The plain tests build their own manager or lines
 * where other settings are needed.
 */
#include "procyra/processing/LineManager.h"

#include "procyra/processing/RadarEnergyArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct AreaSpec {
  double x, y, energy;
  int points = 1;
};

// Builds one frame's area list; the areas live as long as the frame.
class Frame {
public:
  // The list holds bare pointers while m_areas owns the areas; moving a unique_ptr leaves the area
  // at its address, so the list stays valid.
  explicit Frame(std::initializer_list<AreaSpec> specs) {
    for (const AreaSpec& s : specs) {
      auto area = std::make_unique<tagRADAR_ENERGY_AREA>();
      area->x = s.x;
      area->y = s.y;
      area->z = 0.0;
      area->rangeIndex = std::sqrt(s.x * s.x + s.y * s.y);
      area->energy = s.energy;
      // The same dummy address is added s.points times, which gives the area a point count without
      // real points.
      for (int i = 0; i < s.points; ++i) area->points.AddData(&m_dummy);
      list.AddData(area.get());
      m_areas.push_back(std::move(area));
    }
  }
  CPtrCtrl list;

private:
  // Areas point at this member, so a Frame has to stay where it was built.
  tagRADAR_ENERGY_POINT m_dummy{};
  std::vector<std::unique_ptr<tagRADAR_ENERGY_AREA>> m_areas;
};

// 50 ms frames: a gap limit of 10 frames and an expiry of 100 frames.
class LineManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    lines.Setup(50000, 1, 0.5);
    // At 0.1 m per bin the association distance of 0.5 m spans 5 bins.
    lines.SetRangeScale(0.1);
  }
  std::vector<tagRADAR_TRACK_TARGET> Step(std::initializer_list<AreaSpec> specs) {
    Frame f(specs);
    std::vector<tagRADAR_TRACK_TARGET> out;
    // The counter rises first, so the first frame of a test is 1.
    lines.Update(++frame, &f.list, 25.0, &out);
    return out;
  }

  CLineManager lines;
  uint64_t frame = 0;
};

TEST(LineManagerSetup, WindowAndExpiryFromTheFrameTime) {
  struct Case {
    double frameTimeUS;
    int gap;
    int64_t expiry;
    double frameMs;
  } cases[] = {
      {50000, 10, 100, 50.0},
      {32000, 16, 156, 32.0},
      {100000, 8, 50, 100.0},  // half a second is 5 frames: at least 8
      {0, 16, 100, 32.0},      // no frame time: no division, the defaults stay
      {-5, 16, 100, 32.0},
  };
  // For 32000 us, 500000 / 32000 = 15.6 rounds to 16 and 5000000 / 32000 = 156.25 rounds to 156.
  for (const Case& c : cases) {
    CLineManager m;
    m.Setup(c.frameTimeUS, 1, 0.5);
    EXPECT_EQ(m.GetGapLimit(), c.gap) << c.frameTimeUS;
    EXPECT_EQ(m.GetExpiry(), c.expiry) << c.frameTimeUS;
    EXPECT_DOUBLE_EQ(m.GetFrameTimeMs(), c.frameMs) << c.frameTimeUS;
  }
}

TEST_F(LineManagerTest, ANewLineIsReportedAfterTheGapLimitOfPoints) {
  for (int f = 1; f <= 9; ++f) EXPECT_TRUE(Step({{20, 0, 40}}).empty()) << f;
  auto out = Step({{20, 0, 40}});
  ASSERT_EQ(out.size(), 1u);
  // The first line carries id 1 although the id counter starts at 0.
  EXPECT_EQ(out[0].lineId, 1);
  EXPECT_NEAR(out[0].rangeIndex, 20.0, 0.01);
  EXPECT_NEAR(out[0].azimuth, 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(out[0].energy, 40.0);
  EXPECT_GT(out[0].weight, 0.0);
}

TEST_F(LineManagerTest, WeakLinesAreNeverConfirmed) {
  for (int f = 1; f <= 15; ++f) EXPECT_TRUE(Step({{20, 0, 20}}).empty()) << f;  // below 25 dB
  // The weak area still starts and feeds a line; it is only withheld from the report.
  EXPECT_EQ(lines.GetLineCount(), 1);
}

TEST_F(LineManagerTest, TwoSeparatedTargetsKeepTheirIds) {
  std::vector<tagRADAR_TRACK_TARGET> out;
  for (int f = 1; f <= 20; ++f) {
    out = Step({{10, 0, 40}, {30, 5, 45}});
    if (f < 10) continue;
    ASSERT_EQ(out.size(), 2u) << f;
    EXPECT_EQ(out[0].lineId, 2) << f;  // the stronger area: heavier line first
    EXPECT_NEAR(out[0].rangeIndex, std::sqrt(30.0 * 30 + 25), 0.01);
    EXPECT_EQ(out[1].lineId, 1) << f;
    EXPECT_NEAR(out[1].rangeIndex, 10.0, 0.01);
  }
}

TEST_F(LineManagerTest, MovingTargetSpeed) {
  // 0.2 bins per 50 ms frame at 0.1 m per bin: 0.4 m/s.
  std::vector<tagRADAR_TRACK_TARGET> out;
  for (int f = 1; f <= 40; ++f) {
    Frame frame_({{10 + 0.2 * f, 0, 40}});
    out.clear();
    lines.Update(++frame, &frame_.list, 25.0, &out);
  }
  ASSERT_EQ(out.size(), 1u);
  // The bounds are wide because the speed comes from a smoothed velocity estimate.
  EXPECT_GT(out[0].speed, 0.0);
  EXPECT_LT(out[0].speed, 1.0);
}

TEST_F(LineManagerTest, DuplicatesCollapseIntoTheHeavierLine) {
  // The areas differ by 0.5 bins in x and in y, within the 1 bin of IsSimilar, yet both lines
  // survive until they hold three points.
  Step({{10, 0, 40}, {10.5, 0.5, 35}});
  EXPECT_EQ(lines.GetLineCount(), 2);
  Step({{10, 0, 40}, {10.5, 0.5, 35}});
  EXPECT_EQ(lines.GetLineCount(), 2);
  Step({{10, 0, 40}, {10.5, 0.5, 35}});
  ASSERT_EQ(lines.GetLineCount(), 1);
  EXPECT_EQ(lines.GetLine(0)->id, 1);
}

TEST_F(LineManagerTest, SingleTrackModeEmitsOnlyTheStrongest) {
  lines.Setup(50000, 0, 0.5);
  std::vector<tagRADAR_TRACK_TARGET> out;
  for (int f = 1; f <= 12; ++f) out = Step({{10, 0, 40}, {30, 5, 45}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].rangeIndex, std::sqrt(30.0 * 30 + 25), 0.01);
}

TEST_F(LineManagerTest, AtMostNineTargets) {
  std::vector<tagRADAR_TRACK_TARGET> out;
  for (int f = 1; f <= 12; ++f)
    out = Step({{5, 0, 40}, {10, 0, 41}, {15, 0, 42}, {20, 0, 43}, {25, 0, 44}, {30, 0, 45}, {35, 0, 46},
                {40, 0, 47}, {45, 0, 48}, {50, 0, 49}, {55, 0, 50}});
  // All eleven lines are kept; the limit of nine applies to the report alone.
  EXPECT_EQ(lines.GetLineCount(), 11);
  EXPECT_EQ(out.size(), 9u);
}

TEST_F(LineManagerTest, VanishedTargetIsNotReportedAndExpires) {
  for (int f = 1; f <= 12; ++f) Step({{20, 0, 40}});
  const uint64_t last = frame;
  EXPECT_EQ(Step({}).size(), 1u);  // the two newest points are still 1 frame apart
  EXPECT_TRUE(Step({}).empty());   // now 3 frames behind
  while (frame < last + 100) Step({});
  // At frame 112 the line has gone exactly 100 frames without a point and is still kept; frame 113
  // removes it.
  EXPECT_EQ(lines.GetLineCount(), 1);
  Step({});
  EXPECT_EQ(lines.GetLineCount(), 0);
}

TEST_F(LineManagerTest, ClearRestartsIds) {
  Step({{20, 0, 40}});
  lines.Clear();
  EXPECT_EQ(lines.GetLineCount(), 0);
  Step({{20, 0, 40}});
  ASSERT_EQ(lines.GetLineCount(), 1);
  EXPECT_EQ(lines.GetLine(0)->id, 1);
  EXPECT_TRUE(lines.HasLine(1));
  EXPECT_FALSE(lines.HasLine(2));
}

TEST(LineManagerSetup, FrameTimesBelowOneMillisecondGiveSpeedZero) {
  CLineManager m;
  m.Setup(500, 1, 0.5);  // 0.5 ms frames: the step of one frame truncates to 0 ms
  m.SetRangeScale(0.1);
  std::vector<tagRADAR_TRACK_TARGET> out;
  // The gap limit is 500000 / 500 = 1000 frames, so the loop runs 1002 frames to get past it.
  for (uint64_t f = 1; f <= uint64_t(m.GetGapLimit()) + 2; ++f) {
    Frame frame({{10 + 0.01 * double(f), 0, 40}});
    out.clear();
    m.Update(f, &frame.list, 25.0, &out);
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].speed, 0.0);
}

TEST(ObjectLine, SimilarityComparesTheNewestRawPoints) {
  CObjectLine a, b;
  for (int f = 1; f <= 3; ++f) {
    a.AddPoint(f, 40, 25, 10.0 + f, 0.0, 0.0, 40);
    b.AddPoint(f, 40, 25, 10.5 + f, 1.0, 0.0, 40);
  }
  // Each pair differs by 0.5 in x and exactly 1 in y, so the limit of 1 is inclusive.
  EXPECT_TRUE(a.IsSimilar(b, 3));
  EXPECT_FALSE(a.IsSimilar(b, 4));  // fewer points than asked
  b.AddPoint(4, 40, 25, 20.0, 0.0, 0.0, 40);
  a.AddPoint(4, 40, 25, 14.0, 0.0, 0.0, 40);
  // The newest points are 6 bins apart, which is enough to fail although the pair before them
  // matches.
  EXPECT_FALSE(a.IsSimilar(b, 2));
}

TEST(ObjectLine, HistoryIsBoundedAndVelocityFollowsSteps) {
  CObjectLine line;
  line.history = 4;
  for (int f = 1; f <= 6; ++f) line.AddPoint(f, 40, 25, double(f), 0.0, 0.0, 40);
  EXPECT_EQ(line.points.size(), 4u);
  // Six points with room for four leave frames 3 to 6.
  EXPECT_EQ(line.points.front().frame, 3u);
  EXPECT_GT(line.vx, 0.0);
  EXPECT_EQ(line.confirmed, 1);
  // A point after a gap of the history length resets the velocity.
  line.AddPoint(10, 40, 25, 10.0, 0.0, 0.0, 40);
  // Frame 10 follows frame 6, a gap of 4 that equals the history; without the reset the steady 1
  // bin per frame would keep vx above zero.
  EXPECT_DOUBLE_EQ(line.vx, 0.0);
}

}  // namespace
