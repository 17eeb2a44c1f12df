#include "procyra/processing/ZmrTracker.h"

#include "procyra/processing/ZmrGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The grid of a 64-column range block: u 56, W 113, y30 32, y40 46.
constexpr int kWidth = 113, kHeight = 64;

struct Cell {
  int x;  // column
  int y;  // row
};

std::vector<uint64_t> Clusters(const std::vector<Cell>& cells) {
  std::vector<uint64_t> keys;
  for (const Cell& c : cells) keys.push_back(ZmrKey(c.x, c.y));
  return keys;
}

bool Has(const std::vector<tagZMR_TRACK>& list, Cell c) {
  for (const tagZMR_TRACK& t : list)
    if (t.measCol == c.x && t.measRow == c.y) return true;
  return false;
}

class ZmrTrackerTest : public ::testing::Test {
protected:
  void SetUp() override { tracker.Reset(kWidth, kHeight); }
  void Cycle(const std::vector<Cell>& cells, int disappearCount = 15) {
    tracker.UpdateTracks(Clusters(cells), disappearCount);
  }
  CZmrTracker tracker;
};

TEST_F(ZmrTrackerTest, TheFirstCycleOnlyMakesCandidatesInsideSixtyDegrees) {
  // (0, 10) lies outside the -60 degree line.
  Cycle({{56, 10}, {0, 10}, {3, 50}});
  EXPECT_EQ(tracker.GetCycleCount(), 1);
  EXPECT_TRUE(tracker.Tracks().empty());
  ASSERT_EQ(tracker.Candidates().size(), 2u);
  EXPECT_TRUE(Has(tracker.Candidates(), {56, 10}));
  EXPECT_TRUE(Has(tracker.Candidates(), {3, 50}));
  EXPECT_EQ(tracker.Candidates()[0].id, -1);
}

TEST_F(ZmrTrackerTest, ClustersAreCandidatesDetectionsOrDroppedByWhereTheyLie) {
  // Each cluster is first a candidate (cycle 1, all inside +-60 degrees);
  // in cycle 2 the same cluster confirms it when it is a detection, is a
  // new candidate when it is one, and leaves nothing when it is dropped.
  enum Kind { kCandidate, kDetection, kDropped };
  struct Case {
    Cell cell;
    Kind kind;
  } cases[] = {
      {{3, 50}, kCandidate},   // beyond the 50 degree lines, far rows
      {{56, 50}, kDetection},  // far rows inside columns 6 .. 106
      {{56, 60}, kCandidate},  // row 59 or more
      {{56, 46}, kDropped},    // on row y40 itself
      {{56, 45}, kDetection},  // below y40, inside the 50 degree corridor
      {{56, 47}, kDetection},
      {{56, 3}, kCandidate},   // the first rows straight ahead
      {{56, 6}, kDetection},
      {{41, 10}, kCandidate},  // between the 60 and 50 degree lines, near rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
    tracker.Reset(kWidth, kHeight);
    Cycle({c.cell});
    ASSERT_EQ(tracker.Candidates().size(), 1u);
    Cycle({c.cell});
    EXPECT_EQ(tracker.Tracks().size(), c.kind == kDetection ? 1u : 0u);
    EXPECT_EQ(tracker.Candidates().size(), c.kind == kCandidate ? 1u : 0u);
    if (c.kind == kDetection) {
      EXPECT_EQ(tracker.Tracks()[0].id, 0);
      EXPECT_DOUBLE_EQ(tracker.Tracks()[0].row, c.cell.y);
      EXPECT_DOUBLE_EQ(tracker.Tracks()[0].col, c.cell.x);
    }
  }
}

TEST_F(ZmrTrackerTest, ADetectionNearACandidateBecomesATrackThatCoastsThenDies) {
  Cycle({{56, 10}}, 3);
  // 14 cells from the candidate: a track; 15 cells: a new candidate.
  Cycle({{56, 24}, {56, 25}}, 3);
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  EXPECT_EQ(tracker.Tracks()[0].id, 0);
  EXPECT_DOUBLE_EQ(tracker.Tracks()[0].row, 24.0);
  EXPECT_DOUBLE_EQ(tracker.Tracks()[0].col, 56.0);
  ASSERT_EQ(tracker.Candidates().size(), 1u);
  EXPECT_TRUE(Has(tracker.Candidates(), {56, 25}));

  // The same place again: the track keeps its id, smoothed near the cell.
  Cycle({{56, 24}}, 3);
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  EXPECT_EQ(tracker.Tracks()[0].id, 0);
  EXPECT_EQ(tracker.Tracks()[0].missCount, 0);
  EXPECT_NEAR(tracker.Tracks()[0].row, 24.0, 0.5);
  EXPECT_NEAR(tracker.Tracks()[0].col, 56.0, 0.5);
  EXPECT_TRUE(tracker.Candidates().empty());

  // No clusters: three cycles of coasting, gone in the fourth.
  for (int missed = 1; missed <= 3; ++missed) {
    Cycle({}, 3);
    ASSERT_EQ(tracker.Tracks().size(), 1u) << missed;
    EXPECT_EQ(tracker.Tracks()[0].missCount, missed);
    EXPECT_EQ(tracker.Tracks()[0].id, 0);
  }
  Cycle({}, 3);
  EXPECT_TRUE(tracker.Tracks().empty());
}

TEST_F(ZmrTrackerTest, TracksTakeTheirNearestDetectionWithinTenCells) {
  // Two tracks: 0 at (40, 20), 1 at (70, 20).
  Cycle({{40, 20}, {70, 20}});
  Cycle({{40, 20}, {70, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 2u);
  EXPECT_EQ(tracker.Tracks()[0].id, 0);
  EXPECT_EQ(tracker.Tracks()[1].id, 1);

  // One detection for two tracks: the nearer track takes it, the other coasts.
  Cycle({{62, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 2u);
  EXPECT_EQ(tracker.Tracks()[0].id, 1);  // matched detections come first
  EXPECT_DOUBLE_EQ(tracker.Tracks()[0].measCol, 62.0);
  EXPECT_EQ(tracker.Tracks()[0].missCount, 0);
  EXPECT_EQ(tracker.Tracks()[1].id, 0);
  EXPECT_EQ(tracker.Tracks()[1].missCount, 1);
}

TEST_F(ZmrTrackerTest, WithMoreDetectionsTheTrackTakesItsNearestFreeOne) {
  Cycle({{40, 20}});
  Cycle({{40, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  // (43, 20) is nearer than (45, 20); (45, 20) finds no candidate: a new one.
  Cycle({{45, 20}, {43, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  EXPECT_EQ(tracker.Tracks()[0].id, 0);
  EXPECT_DOUBLE_EQ(tracker.Tracks()[0].measCol, 43.0);
  ASSERT_EQ(tracker.Candidates().size(), 1u);
  EXPECT_TRUE(Has(tracker.Candidates(), {45, 20}));
}

TEST_F(ZmrTrackerTest, ADetectionTenCellsAwayLeavesTheTrackCoasting) {
  Cycle({{40, 20}});
  Cycle({{40, 20}});
  Cycle({{50, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  EXPECT_EQ(tracker.Tracks()[0].id, 0);
  EXPECT_EQ(tracker.Tracks()[0].missCount, 1);
  EXPECT_TRUE(Has(tracker.Candidates(), {50, 20}));
  // 9 cells away is near enough.
  Cycle({{49, 20}});
  ASSERT_EQ(tracker.Tracks().size(), 1u);
  EXPECT_EQ(tracker.Tracks()[0].missCount, 0);
  EXPECT_DOUBLE_EQ(tracker.Tracks()[0].measCol, 49.0);
}

}  // namespace
