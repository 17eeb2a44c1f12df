/*
 * The tests run the recogniser on a hand-set millisecond clock, so each time limit can be met or
 * missed exactly. Combinations are checked by feeding gesture codes straight into
 * CheckGestureCombo; classification is checked by sending whole tracks through Update and reading
 * what a collecting listener received. The clock is one global shared by the tests, which the
 * fixture sets back to 1000 before each of them.
 */
#include "procyra/processing/GestureRecognize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

struct Result {
  int gesture, combo;
  double angle, distance, vx, vy;
};

// Keeps every report in call order, so a test can look at the count, a single frame or the latest
// one.
class GestureCollector : public IRadarGestureRecognizeListener {
public:
  void OnRadarGestureRecognizeResult(int gesture, int combo, double angle, double distance, double vx, double vy,
                                     uint64_t) override {
    results.push_back({gesture, combo, angle, distance, vx, vy});
  }
  std::vector<Result> results;
};

class GestureTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_now = 1000;
    gesture.SetClock(&TestClock);
    // A six-frame window and a least radial speed of 0.4 m/s; the tracks below are sized to fill
    // it exactly.
    gesture.Setup(6, 0.4);
  }
  CGestureRecognize gesture;
  GestureCollector listener;
};

// The limits are exclusive: a pause of exactly 1500 ms between swipes, or 1000 ms from towards to
// away, gives no combination. In the held case the first swipe ends at 1300, so the third at 2700
// is 1400 ms later and still completes.
TEST_F(GestureTest, Combinations) {
  struct Step {
    int gesture;
    uint32_t time;
    int combo;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"swipe back and forth and back", {{1, 1000, 0}, {2, 1500, 0}, {1, 2000, 1}}},
      {"the other way round", {{2, 1000, 0}, {1, 1500, 0}, {2, 2000, 1}}},
      {"too slow", {{1, 1000, 0}, {2, 1500, 0}, {1, 2500, 0}}},
      {"a held swipe counts once", {{1, 1000, 0}, {1, 1300, 0}, {2, 1500, 0}, {1, 2700, 1}}},
      {"no gesture changes nothing", {{1, 1000, 0}, {0, 1100, 0}, {2, 1500, 0}, {1, 2000, 1}}},
      {"towards then away", {{4, 1000, 0}, {3, 1500, 3}}},
      {"towards then away too slowly", {{4, 1000, 0}, {3, 2000, 0}}},
      {"towards, away, towards, away", {{4, 1000, 0}, {3, 1500, 3}, {4, 2000, 0}, {3, 2500, 4}}},
      {"unknown codes are ignored", {{7, 1000, 0}, {-1, 1100, 0}}},
  };
  for (const Case& c : cases) {
    // A new recogniser per case, so no record left by one sequence can complete the next. No Setup
    // is needed, as the registers do not use the history.
    CGestureRecognize g;
    g.SetClock(&TestClock);
    for (const Step& s : c.steps) {
      g_now = s.time;
      EXPECT_EQ(g.CheckGestureCombo(s.gesture), s.combo) << c.name << " at " << s.time;
    }
  }
}

TEST_F(GestureTest, NothingIsRecordedWithoutAListener) {
  for (int i = 0; i < 10; ++i) gesture.Update(uint64_t(i), 0.5, 0.0);
  EXPECT_EQ(gesture.GetEntryCount(), 0);
  gesture.Listeners().AddListener(&listener, 0);
  gesture.Update(11, 0.5, 0.0);
  EXPECT_EQ(gesture.GetEntryCount(), 1);
}

// Both zero and a negative distance count as no target, and the angle passed in, 0.3, is reported
// as 0.
TEST_F(GestureTest, FramesWithoutATargetReportMinusOne) {
  gesture.Listeners().AddListener(&listener, 0);
  gesture.Update(1, 0.0, 0.3);
  gesture.Update(2, -1.0, 0.3);
  ASSERT_EQ(listener.results.size(), 2u);
  for (const Result& r : listener.results) {
    EXPECT_EQ(r.gesture, 0);
    EXPECT_EQ(r.combo, 0);
    EXPECT_DOUBLE_EQ(r.angle, 0.0);
    EXPECT_DOUBLE_EQ(r.distance, -1.0);
  }
}

TEST_F(GestureTest, SameMillisecondGivesNoSpeed) {
  gesture.Listeners().AddListener(&listener, 0);
  // The clock stands still here, so from the third entry on the time step is 0 and the division
  // must be skipped.
  for (int i = 0; i < 4; ++i) gesture.Update(uint64_t(i), 0.5 + 0.01 * i, 0.1 * i);
  ASSERT_EQ(listener.results.size(), 4u);
  for (const Result& r : listener.results) {
    EXPECT_TRUE(std::isfinite(r.vx));
    EXPECT_DOUBLE_EQ(r.vy, 0.0);
  }
}

// Six frames 50 ms apart of one target; returns the gesture of each frame.
std::vector<int> Feed(CGestureRecognize& g, GestureCollector& l, const std::vector<std::pair<double, double>>& track) {
  std::vector<int> codes;
  for (size_t i = 0; i < track.size(); ++i) {
    // Advancing before each frame keeps the time step at 50 ms, also across the cases that share
    // the clock.
    g_now += 50;
    g.Update(i, track[i].first, track[i].second);
    // Needs the listener registered beforehand; without it Update reports nothing and there is no
    // last result to read.
    codes.push_back(l.results.back().gesture);
  }
  return codes;
}

// Approach moves 0.05 m per 50 ms, or 1 m/s; the mean over the window is 0.6, above 0.4. In the
// slow track the jump at the end belongs to the newest entry, which the mean leaves out, so it
// stays at 0.12.
TEST_F(GestureTest, ClassifiesSyntheticHistories) {
  const double deg = M_PI / 180;
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> track;  // distance m, horizontal angle rad
    int gesture;
  } cases[] = {
      {"approach", {{1.0, 0}, {0.95, 0}, {0.9, 0}, {0.85, 0}, {0.8, 0}, {0.75, 0}}, 4},
      {"leave", {{0.75, 0}, {0.8, 0}, {0.85, 0}, {0.9, 0}, {0.95, 0}, {1.0, 0}}, 3},
      {"angle falls", {{0.5, 40 * deg}, {0.5, 24 * deg}, {0.5, 8 * deg}, {0.5, -8 * deg}, {0.5, -24 * deg}, {0.5, -40 * deg}}, 1},
      {"angle rises", {{0.5, -40 * deg}, {0.5, -24 * deg}, {0.5, -8 * deg}, {0.5, 8 * deg}, {0.5, 24 * deg}, {0.5, 40 * deg}}, 2},
      {"too slow to be radial", {{1.0, 0}, {0.99, 0}, {0.98, 0}, {0.97, 0}, {0.96, 0}, {0.8, 0}}, 0},
      {"standing still", {{0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}}, 0},
  };
  for (const Case& c : cases) {
    CGestureRecognize g;
    GestureCollector l;
    g.SetClock(&TestClock);
    g.Setup(6, 0.4);
    g.Listeners().AddListener(&l, 0);
    std::vector<int> codes = Feed(g, l, c.track);
    // No code can appear before the sixth frame, because the window is not yet full.
    for (size_t i = 0; i + 1 < codes.size(); ++i) EXPECT_EQ(codes[i], 0) << c.name << " frame " << i;
    EXPECT_EQ(codes.back(), c.gesture) << c.name;
    if (c.gesture != 0) {
      EXPECT_EQ(g.GetEntryCount(), 0) << c.name;  // restarts after a gesture
    }
    EXPECT_DOUBLE_EQ(l.results.back().distance, c.track.back().first) << c.name;
    EXPECT_NEAR(l.results.back().angle, c.track.back().second * 57.29577951308232, 1e-9) << c.name;
  }
}

TEST_F(GestureTest, WindowOlderThanTwoSecondsIsNoGesture) {
  gesture.Listeners().AddListener(&listener, 0);
  g_now = 1000;
  std::vector<double> d = {1.0, 0.95, 0.9, 0.85, 0.8, 0.75};
  for (size_t i = 0; i < d.size(); ++i) {
    // The same distances as the approach track, but the span is 2000 + 4 * 50 = 2200 ms, over the
    // limit of 2000.
    g_now += i == 1 ? 2000 : 50;
    gesture.Update(i, d[i], 0.0);
  }
  EXPECT_EQ(listener.results.back().gesture, 0);
}

// The mean is 5 and the squared deviations add up to 32, divided by 8 - 1.
TEST(CalcStdDevValue, SampleDeviation) {
  const double v[] = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_NEAR(CalcStdDevValue(v, 8), std::sqrt(32.0 / 7), 1e-12);
  EXPECT_DOUBLE_EQ(CalcStdDevValue(v, 1), 2.0);
  EXPECT_DOUBLE_EQ(CalcStdDevValue(v, 0), 0.0);
}

}  // namespace
