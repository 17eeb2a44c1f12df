// The sector display's model without a widget: geometry, the record filter,
// tracks, areas and masks, monitor points, repaint requests and the locking
// between a list thread and the GUI thread.
#include "scoutra/ObjectSectorModel.h"
#include "scoutra/ObjectSectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

namespace {

// The fields stand in the order the brace lists use, so {1, 16, -90, 5, 6} is id 1, 16 gates,
// straight ahead, detection area 5 and monitor area 6. Left at -1, the two indexes leave the
// choice of area to the model.
struct Record {
  int64_t id;
  double range;
  double angle;
  int32_t detectArea = -1;
  int32_t monitorArea = -1;
};

// A model of a 200 x 100 top view with a clock the test sets and a count of
// repaint requests.
class SectorModelTest : public ::testing::Test {
protected:
  // The hooks go in before the first layout, so the model reads the test's clock from the start.
  // With 32 gates and 20 rings, 200 x 100 gives a radius of 100, 3.125 pixels a gate and a marker
  // half-size of 2, the numbers most tests below count on.
  void SetUp() override {
    model.SetClock([this] { return now; });
    model.SetRepaintHook([this] { ++repaints; });
    Layout(200, 100);
  }

  // The view mode has to be stored before UpdateLayout, since SetSettings leaves the geometry as
  // it was. Everything else in the settings is carried over, so an earlier Change survives a new
  // layout.
  void Layout(int width, int height, int topView = 1) {
    tagSECTOR_SETTINGS settings = model.GetSettings();
    settings.topViewMode = topView;
    model.SetSettings(settings);
    model.SetClientSize(width, height);
    model.UpdateLayout();
  }

  // Takes a plain function pointer, so the lambda passed in cannot capture. It does not lay out: a
  // test that changes something the geometry depends on, such as the ring count, must call
  // UpdateLayout afterwards.
  void Change(void (*edit)(tagSECTOR_SETTINGS&)) {
    tagSECTOR_SETTINGS settings = model.GetSettings();
    edit(settings);
    model.SetSettings(settings);
  }

  // Sends the records as one list, so they share one expiry pass and one time stamp. Smoothed
  // values and time stamp stay at zero here, as the model fills them. Feed({}) is an empty list
  // and can only expire points.
  void Feed(std::initializer_list<Record> records) {
    std::vector<tagSECTOR_OBJECT_INFO> infos;
    for (const Record& r : records) {
      tagSECTOR_OBJECT_INFO info;
      info.id = r.id;
      info.range = r.range;
      info.angle = r.angle;
      info.detectAreaIndex = r.detectArea;
      info.monitorAreaIndex = r.monitorArea;
      infos.push_back(info);
    }
    model.SetObjectList(infos);
  }

  // Copies the ids while the lock is held, so the result can be compared after it is released. The
  // order is the model's own, most recently updated first.
  std::vector<int64_t> TrackIds() {
    CAutoBaseLock lock(model.TargetLock());
    std::vector<int64_t> ids;
    for (const auto& track : model.Tracks()) ids.push_back(track->id);
    return ids;
  }

  // The track still belongs to the model. Expiry, ClearObjects or the limit of a hundred tracks
  // can end it, so the tests fetch it again after a Feed instead of keeping the pointer.
  const tagSECTOR_OBJECT_TRACK* Track(int64_t id) {
    CAutoBaseLock lock(model.TargetLock());
    for (const auto& track : model.Tracks())
      if (track->id == id) return track.get();
    return nullptr;
  }

  // A rectangle of rows top..bottom and columns left..right, relative to
  // the sector's top-left corner.
  static std::vector<tagPOLYGON_POINT> Box(int top, int left, int bottom, int right) {
    // Corners run round the outline, with the row in x and the column in y: Box(40, 90, 60, 110)
    // gives (40, 90), (40, 110), (60, 110), (60, 90). Swapping two neighbours would make the
    // outline cross itself.
    return {{top, left}, {top, right}, {bottom, right}, {bottom, left}};
  }

  CObjectSectorModel model;
  // Milliseconds. It moves only when a test moves it, so lists fed in a row carry equal time
  // stamps and nothing ages between them.
  uint32_t now = 1000;
  // Counts requests, not lists: after the first one the model stays silent until RepaintStarted is
  // called.
  int repaints = 0;
};

}  // namespace

TEST_F(SectorModelTest, GeometryOfTopAndBottomViews) {
  // The radius is the smaller of half the width and the height: 600 x 1000 is limited by 300, 201
  // x 50 by 50. The bottom view puts the sector at the lower edge and its origin on the last row,
  // hence 1079 and 49 rather than 1080 and 50.
  struct Case {
    int width, height, topView;
    double radius;
    RECT sector;
    int ox, oy;
  } cases[] = {
      {1920, 1080, 1, 960, {0, 0, 1920, 960}, 960, 0},
      {1920, 1080, 0, 960, {0, 120, 1920, 1080}, 960, 1079},
      {600, 1000, 1, 300, {0, 0, 600, 300}, 300, 0},
      {201, 50, 0, 50, {50, 0, 150, 50}, 100, 49},
  };
  for (const Case& c : cases) {
    Layout(c.width, c.height, c.topView);
    const tagSECTOR_GEOMETRY& g = model.Geometry();
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " view " << c.topView);
    EXPECT_DOUBLE_EQ(g.radius, c.radius);
    EXPECT_EQ(g.sector.left, c.sector.left);
    EXPECT_EQ(g.sector.top, c.sector.top);
    EXPECT_EQ(g.sector.right, c.sector.right);
    EXPECT_EQ(g.sector.bottom, c.sector.bottom);
    EXPECT_EQ(g.originX, c.ox);
    EXPECT_EQ(g.originY, c.oy);
  }
  // A radius of 960 over 32 gates is 30 pixels a gate. The marker half-size is half a ring: 960 /
  // 20 / 2 = 24, and 960 / 32 / 2 = 15 once the gate count stands in for the rings.
  Layout(1920, 1080);
  EXPECT_DOUBLE_EQ(model.Geometry().pixelsPerGate, 30.0);
  EXPECT_EQ(model.Geometry().markerHalf, 24);
  Change([](tagSECTOR_SETTINGS& s) { s.ringCount = 0; });  // rings follow the 32 gates
  model.UpdateLayout();
  EXPECT_EQ(model.Geometry().markerHalf, 15);
}

TEST_F(SectorModelTest, PositionsRoundHalvesAwayFromZeroAndPixelAnglesSpanTheHalfDisc) {
  // One gate straight ahead lands at y = 12.5, exactly on a half, which is what makes the rounding
  // visible: 13, not 12.
  ASSERT_TRUE(model.SetGateRange(0, 0, 8));  // 12.5 pixels a gate on a radius of 100
  int x, y;
  model.Geometry().Position(1, -90, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 13);
  // At -180 degrees the point lies 201 x 0.5 = 100.5 pixels left of the origin at 100, so x is
  // -0.5. Adding a half and rounding down would give 0 here; only rounding away from zero gives
  // -1.
  ASSERT_TRUE(model.SetGateRange(0, 0, 200));  // half a pixel a gate
  model.Geometry().Position(201, -180, &x, &y);
  EXPECT_EQ(x, -1) << "-0.5 rounds away from zero";
  EXPECT_EQ(y, 0);
  // The bottom view has its origin on row 99 and counts upward: 99 - 25 x 0.5 = 86.5.
  Layout(200, 100, 0);
  model.Geometry().Position(25, -90, &x, &y);
  EXPECT_EQ(y, 87) << "86.5 rounds up";

  for (int view : {1, 0}) {
    Layout(200, 100, view);
    const tagSECTOR_GEOMETRY& g = model.Geometry();
    // Straight ahead is down from row 0 in the top view and up from row 99 in the bottom view, so
    // a row on the proper side of the origin is picked for each.
    const int ahead = view ? 60 : 40;
    EXPECT_DOUBLE_EQ(g.PixelAngle(100, ahead), -90.0) << view;
    EXPECT_DOUBLE_EQ(g.PixelAngle(150, g.originY), 0.0) << view;
    EXPECT_DOUBLE_EQ(g.PixelAngle(50, g.originY), -180.0) << view;
    // Both pixels are 50 columns and 50 rows from the origin: row 50 against origin 0, row 49
    // against origin 99. The mirrored views must therefore agree on -45.
    EXPECT_NEAR(g.PixelAngle(150, view ? 50 : 49), -45.0, 1e-9) << view;
  }
}

TEST_F(SectorModelTest, GateRangeIsClampedAndAGateCountBelowOneIsRefused) {
  // A maximum of 0 stands for the last gate, so 64 gates give 63. In {40, 50, 32} the minimum
  // stops at 30, leaving room for a maximum of 31. With one gate the limits cross (1 at least, 0
  // at most) and the lower limit wins, giving 0 and 1.
  struct Case {
    double min, max;
    int count;
    double expectMin, expectMax;
  } cases[] = {
      {0, 0, 64, 0, 63}, {-5, 100, 32, 0, 31}, {3, 20, 32, 3, 20}, {40, 50, 32, 30, 31}, {0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(model.SetGateRange(c.min, c.max, c.count));
    EXPECT_EQ(model.GateMin(), c.expectMin) << c.min << ".." << c.max << " of " << c.count;
    EXPECT_EQ(model.GateMax(), c.expectMax) << c.min << ".." << c.max << " of " << c.count;
  }
  ASSERT_TRUE(model.SetGateRange(2, 9, 16));
  // Taken before the refused calls, to show that they leave the pixel scale alone as well as the
  // range.
  const double g = model.Geometry().pixelsPerGate;
  for (int count : {0, -3}) {
    EXPECT_FALSE(model.SetGateRange(1, 5, count));
    EXPECT_EQ(model.GateMin(), 2);
    EXPECT_EQ(model.GateMax(), 9);
    EXPECT_EQ(model.GateCount(), 16);
    EXPECT_EQ(model.Geometry().pixelsPerGate, g);
  }
}

TEST_F(SectorModelTest, FilterKeepsRecordsOnTheLimitsOfTheBandAndTheSpan) {
  ASSERT_TRUE(model.SetGateRange(2, 20, 32));
  Change([](tagSECTOR_SETTINGS& s) {
    s.angleStart = -150;
    s.angleStop = -30;
  });
  struct Case {
    double range, angle;
    bool kept;
  } cases[] = {
      {2, -90, true},       {20, -90, true},      {1.99, -90, false},  {20.01, -90, false},
      {10, -150, true},     {10, -30, true},      {10, -150.01, false}, {10, -29.99, false},
  };
  for (const Case& c : cases) {
    // The clock stands still, so a track kept by the previous case would still be alive and make a
    // rejected record look accepted.
    model.ClearObjects();
    Feed({{1, c.range, c.angle}});
    EXPECT_EQ(TrackIds().size(), c.kept ? 1u : 0u) << c.range << " gates at " << c.angle;
  }
}

TEST_F(SectorModelTest, WithADetectionAreaOnlyRecordsInsideItPass) {
  // Range 16 straight ahead is (100, 50); range 16 at -60 degrees is (125, 43).
  const auto box = Box(40, 90, 60, 110);
  // Column 125 of the second record is right of the box's last column 110. Its index stays -1, and
  // with a detection area in use that drops it.
  ASSERT_EQ(model.AddAlgorithmArea(box.data(), 4, 0xFFFF00, 0x54DC), 0);
  // Adding the area only marks the hit mask. Without this rebuild the lookup would still read the
  // previous mask, in which no pixel belongs to slot 0.
  model.RebuildMarkedMasks();
  Feed({{1, 16, -90}, {2, 16, -60}});
  EXPECT_EQ(TrackIds(), std::vector<int64_t>{1});
  EXPECT_EQ(Track(1)->detectAreaIndex, 0);
}

TEST_F(SectorModelTest, PointsExpireAtTheDisplayTime) {
  Feed({{1, 10, -90}});
  // The age has to be below the display time of 2000 ms: 1999 keeps the point, 2000 removes it.
  // The empty lists trigger the expiry without adding a point that would keep the track alive.
  now += 1999;
  model.SetObjectList({});
  EXPECT_EQ(TrackIds().size(), 1u) << "1999 ms old";
  now += 1;
  model.SetObjectList({});
  EXPECT_TRUE(TrackIds().empty()) << "2000 ms old";

  // With a display time of 0 a point of age 0 is already due. The list that brings it must still
  // leave it in place for one paint, and the next list removes it although the clock has not
  // moved.
  Change([](tagSECTOR_SETTINGS& s) { s.displayTime = 0; });
  Feed({{2, 10, -90}});
  EXPECT_EQ(TrackIds(), std::vector<int64_t>{2}) << "a track lives for one list";
  Feed({});
  EXPECT_TRUE(TrackIds().empty());
}

TEST_F(SectorModelTest, TheClockWrapsWithoutExpiringFreshPoints) {
  // The age comes out of unsigned 32-bit subtraction: 0x100 - 0xFFFFFF00 wraps to 0x200, or 512
  // ms, below the limit of 2000. Comparing the two stamps directly would put the point in the
  // future.
  now = 0xFFFFFF00u;
  Feed({{1, 10, -90}});
  now = 0x100;  // 512 ms later, past the wrap
  model.SetObjectList({});
  EXPECT_EQ(TrackIds().size(), 1u);
}

TEST_F(SectorModelTest, SmoothedPositionIsTheMeanOfTheNewestPoints) {
  // The window may be larger than the trail. With three points the mean is over three: (10 + 11 +
  // 15) / 3 = 12 gates and (-90 - 80 - 70) / 3 = -80 degrees.
  Change([](tagSECTOR_SETTINGS& s) { s.smoothCount = 5; });
  Feed({{1, 10, -90}});
  Feed({{1, 11, -80}});
  Feed({{1, 15, -70}});
  const tagSECTOR_OBJECT_INFO& newest = Track(1)->points.front();
  EXPECT_DOUBLE_EQ(newest.smoothRange, 12.0);
  EXPECT_DOUBLE_EQ(newest.smoothAngle, -80.0);
  EXPECT_EQ(newest.timeStamp, now);

  Change([](tagSECTOR_SETTINGS& s) { s.smoothCount = 1; });
  // A window of 1 makes the smoothed values equal to the record's own. The trail still grows to
  // four points, so the smoothing count does not limit its length.
  Feed({{1, 13, -60}});
  EXPECT_DOUBLE_EQ(Track(1)->points.front().smoothRange, 13.0);
  EXPECT_DOUBLE_EQ(Track(1)->points.front().smoothAngle, -60.0);
  EXPECT_EQ(Track(1)->points.size(), 4u);
}

TEST_F(SectorModelTest, TracksAreKeptMostRecentFirstAndAtMostAHundred) {
  // One list per id fixes the order of updates, leaving 99 in front and 0 at the back. Updating 0
  // moves it to the front, so the hundred-and-first track pushes out 1, and the order becomes 100,
  // 0, 99 down to 2.
  for (int id = 0; id < 100; ++id) Feed({{id, 10, -90}});
  Feed({{0, 11, -90}});  // id 1 is now the least recently updated
  Feed({{100, 12, -90}});
  const std::vector<int64_t> ids = TrackIds();
  ASSERT_EQ(ids.size(), 100u);
  EXPECT_EQ(ids[0], 100);
  EXPECT_EQ(ids[1], 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 0);
  EXPECT_EQ(ids.back(), 2);

  // Id 7 already has one point from the first loop, so two more make three.
  Feed({{7, 10, -90}, {7, 11, -90}});
  EXPECT_EQ(Track(7)->points.size(), 3u) << "two records with one id add two points";
  EXPECT_EQ(TrackIds().front(), 7);
}

TEST_F(SectorModelTest, ANullListOnlyExpires) {
  Feed({{1, 10, -90}});
  now += 1000;
  Feed({{2, 10, -90}});
  now += 1500;  // the first is 2500 ms old, the second 1500 ms
  model.SetObjectList({});
  EXPECT_EQ(TrackIds(), std::vector<int64_t>{2});
  // The track stays at one point: an empty list ages what is there and adds nothing.
  EXPECT_EQ(Track(2)->points.size(), 1u);
}

TEST_F(SectorModelTest, TrackKeepsTheAreaItEnteredWhileInsideIt) {
  // Slot 0 spans columns 40..110, slot 1 columns 90..160 (rows 20..80);
  // range 16 straight ahead is (100, 50), in both.
  for (eSECTOR_AREA_TABLE table : {SECTOR_DETECTION_AREAS, SECTOR_MONITOR_AREAS}) {
    SCOPED_TRACE(table);
    model.ClearObjects();
    // Both tables are emptied on each pass. Detection areas left from the first pass would filter
    // the records of the second, which is about monitor areas.
    model.ClearAlgorithmAreas();
    model.ClearMonitorAreas();
    const auto left = Box(20, 40, 80, 110), right = Box(20, 90, 80, 160);
    for (const auto* box : {&left, &right}) {
      const int slot = table == SECTOR_DETECTION_AREAS ? model.AddAlgorithmArea(box->data(), 4, 0, 0)
                                                        : model.AddMonitorArea(box->data(), 4, nullptr, 0, 0, 0);
      ASSERT_GE(slot, 0);
    }
    model.RebuildMarkedMasks();
    // Looks the track up on each call, since the list fed in between may have replaced it.
    auto index = [&] {
      const tagSECTOR_OBJECT_TRACK* t = Track(1);
      return table == SECTOR_DETECTION_AREAS ? t->detectAreaIndex : t->monitorAreaIndex;
    };
    Feed({{1, 16, -55}});  // (128, 41): only in slot 1
    EXPECT_EQ(index(), 1);
    // The lower slot 0 also covers this pixel, so a plain search from slot 0 would switch the
    // track. Staying in 1 shows that the track's current area is tried first, and the mirrored
    // steps below show the same for slot 0.
    Feed({{1, 16, -90}});  // in both: stays in 1
    EXPECT_EQ(index(), 1);
    Feed({{1, 16, -125}});  // (72, 41): only in slot 0
    EXPECT_EQ(index(), 0);
    Feed({{1, 16, -90}});
    EXPECT_EQ(index(), 0);
    Feed({{1, 16, -90, 5, 6}});  // the record's own indexes win
    EXPECT_EQ(index(), table == SECTOR_DETECTION_AREAS ? 5 : 6);
  }
  // The track still carries index 6 from the last record of the loop, and a position outside the
  // areas has to reset it to -1. The record gets through because the second pass left the
  // detection table empty; with a detection area in use it would be dropped.
  Feed({{1, 16, -20}});  // (150, 34): in no monitor area
  EXPECT_EQ(Track(1)->monitorAreaIndex, -1);
}

TEST_F(SectorModelTest, MonitorPointIsHitByATargetCloserThanHalfTheSizes) {
  auto add = [&](double range) {
    auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
    point->range = range;
    point->angle = -90;
    point->sizeScale = 1.0;
    model.AddMonitorPoint(std::move(point), L"1", 0xFFFF00, 0x54DC);
  };
  // At 3.125 pixels a gate the two points lie 2.8 and 3.1 pixels from the target at 10 gates.
  // Rounded to pixels both fall on row 34, so telling them apart needs the unrounded positions.
  add(10.9);
  add(11.0);
  Feed({{1, 10, -90}});
  {
    // Held in its own block so that it is released before the next Feed. SetObjectList takes the
    // target lock, and taking that while holding the monitor-point lock would reverse the lock
    // order.
    CAutoBaseLock lock(model.MonitorPointLock());
    EXPECT_EQ(model.MonitorPoints()[0]->hit, 1);
    EXPECT_EQ(model.MonitorPoints()[1]->hit, 0);
  }
  Feed({});
  CAutoBaseLock lock(model.MonitorPointLock());
  EXPECT_EQ(model.MonitorPoints()[0]->hit, 0) << "each list starts without hits";
}

TEST_F(SectorModelTest, AreasTakeTheLowestFreeSlotInClientCoordinates) {
  const auto box = Box(1, 2, 11, 12);
  const tagPOLYGON_POINT triangle[] = {{0, 0}, {0, 5}, {5, 0}};
  Layout(200, 150, 0);  // sector 200 x 100 at (0, 50)
  EXPECT_EQ(model.AddAlgorithmArea(box.data(), 4, 0x0054DC, 0xFFFF00), 0);
  const tagSECTOR_AREA* area = model.AlgorithmArea(0);
  ASSERT_TRUE(area && area->used);
  EXPECT_EQ(area->hitPolygon[0].x, 51) << "row + sector top";
  EXPECT_EQ(area->hitPolygon[0].y, 2);
  EXPECT_EQ(area->displayPolygon.size(), 4u);
  // COLORREF keeps red in the lowest byte, the stored colour keeps it in the third: 0x0054DC
  // becomes 0xDC5400.
  EXPECT_EQ(area->inactiveColour, 0xDC5400u);
  EXPECT_EQ(area->activeColour, 0x00FFFFu);
  // Slot 0 stays taken across the new layout, so the next area gets slot 1. Its column 2 becomes 2
  // + 50 = 52, while its row stays at 1 because the sector now starts at the top.
  Layout(300, 100);  // sector 200 x 100 at (50, 0)
  EXPECT_EQ(model.AddAlgorithmArea(box.data(), 4, 0, 0), 1);
  EXPECT_EQ(model.AlgorithmArea(1)->hitPolygon[0].x, 1);
  EXPECT_EQ(model.AlgorithmArea(1)->hitPolygon[0].y, 52) << "column + sector left";

  EXPECT_EQ(model.AddMonitorArea(box.data(), 4, triangle, 3, 0, 0), 0);
  EXPECT_EQ(model.MonitorArea(0)->displayPolygon.size(), 3u);
  EXPECT_EQ(model.MonitorArea(0)->hitPolygon.size(), 4u);
  // Two points cannot form a polygon, so the display outline falls back to the four corners of the
  // hit box. A null pointer does the same, whatever count comes with it.
  EXPECT_EQ(model.AddMonitorArea(box.data(), 4, triangle, 2, 0, 0), 1) << "too few display points";
  EXPECT_EQ(model.MonitorArea(1)->displayPolygon.size(), 4u);
  EXPECT_EQ(model.AddMonitorArea(box.data(), 4, nullptr, 3, 0, 0), 2);
  EXPECT_EQ(model.MonitorArea(2)->displayPolygon.size(), 4u);

  EXPECT_EQ(model.AddAlgorithmArea(nullptr, 4, 0, 0), -1);
  EXPECT_EQ(model.AddAlgorithmArea(triangle, 2, 0, 0), -1);
  EXPECT_EQ(model.AddMonitorArea(nullptr, 3, triangle, 3, 0, 0), -1);
  // Starts at 2: the two areas added above hold 0 and 1, and the refused calls must not have used
  // up a slot.
  for (int slot = 2; slot < kSectorAreaSlots; ++slot) ASSERT_EQ(model.AddAlgorithmArea(triangle, 3, 0, 0), slot);
  EXPECT_EQ(model.AddAlgorithmArea(triangle, 3, 0, 0), -1) << "all 32 used";
  EXPECT_EQ(model.UsedSlots(SECTOR_DETECTION_AREAS), 0xFFFFFFFFu);

  model.ClearAlgorithmAreas();
  EXPECT_EQ(model.UsedSlots(SECTOR_DETECTION_AREAS), 0u);
  EXPECT_FALSE(model.AlgorithmArea(5)->used);
  EXPECT_TRUE(model.AlgorithmArea(5)->hitPolygon.empty());
  // 0x7 is slots 0, 1 and 2 of the monitor table, untouched by clearing the detection table.
  EXPECT_EQ(model.UsedSlots(SECTOR_MONITOR_AREAS), 0x7u);
  EXPECT_EQ(model.AlgorithmArea(32), nullptr);
}

TEST_F(SectorModelTest, HitMasksFollowAreaChangesAtTheNextRebuild) {
  const auto box = Box(40, 90, 60, 110);
  model.AddMonitorArea(box.data(), 4, nullptr, 0, 0, 0);
  // The mask is indexed row x width + column, so this is row 50, column 100. A value of 1 after
  // the rebuild is bit 0, for slot 0.
  EXPECT_EQ(model.HitMask(SECTOR_MONITOR_AREAS)[50 * 200 + 100], 0u) << "the previous mask until a paint";
  model.RebuildMarkedMasks();
  EXPECT_EQ(model.HitMask(SECTOR_MONITOR_AREAS)[50 * 200 + 100], 1u);
  EXPECT_EQ(model.HitMask(SECTOR_MONITOR_AREAS)[40 * 200 + 90], 1u) << "a corner is inside";
  EXPECT_EQ(model.HitMask(SECTOR_MONITOR_AREAS)[39 * 200 + 100], 0u);
  model.ClearMonitorAreas();
  // The mask is deliberately not rebuilt after the clear, so its bit for this pixel is still set.
  // The record gets no area because the used slots are consulted as well.
  Feed({{1, 16, -90}});
  EXPECT_EQ(Track(1)->monitorAreaIndex, -1) << "a cleared slot no longer counts, even in the old mask";
}

TEST(SectorHitMask, EqualsThePerPixelPolygonTest) {
  // A fresh seed for each run covers new shapes over time. It is printed and repeated in the
  // failure message, so a failing run can be replayed by putting the number in here.
  const unsigned seed = std::random_device{}();
  std::printf("seed %u\n", seed);
  std::mt19937 random(seed);
  const int width = 61, height = 47;
  // Corners reach from -15 to 75 while the mask is 61 x 47, so many polygons stick out on several
  // sides and the clipping of spans is exercised too.
  std::uniform_int_distribution<int> coordinate(-15, 75), corners(3, 9), shape(0, 3);
  for (int round = 0; round < 12; ++round) {
    tagSECTOR_AREA areas[kSectorAreaSlots];
    for (tagSECTOR_AREA& slot : areas) {
      if (shape(random) == 0) continue;  // a free slot now and then
      slot.used = true;
      const int n = corners(random);
      for (int i = 0; i < n; ++i) {
        // Repeat a corner or share a row or column now and then: horizontal
        // and vertical sides, sides of one point.
        tagPOLYGON_POINT p{coordinate(random), coordinate(random)};
        // x is the row, so repeating it makes a horizontal side, and repeating y a vertical one.
        // When both happen (one corner in sixteen) the side shrinks to a single point.
        if (i > 0 && shape(random) == 0) p.x = slot.hitPolygon.back().x;
        if (i > 0 && shape(random) == 0) p.y = slot.hitPolygon.back().y;
        slot.hitPolygon.push_back(p);
      }
    }
    CLargeBuffer<uint32_t> mask;
    // Sizes the buffer itself. The assertion on the size comes first because the loops below index
    // every pixel.
    BuildSectorHitMask(areas, width, height, &mask);
    ASSERT_EQ(mask.size(), size_t(width * height));
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        uint32_t expected = 0;
        for (int j = 0; j < kSectorAreaSlots; ++j)
          if (areas[j].used &&
              IsPointInPolygonSides(row, column, areas[j].hitPolygon.data(), int(areas[j].hitPolygon.size())) >= 0)
            expected |= 1u << j;
        ASSERT_EQ(mask[row * width + column], expected) << "seed " << seed << " round " << round << " row " << row
                                                        << " column " << column;
      }
  }
}

TEST_F(SectorModelTest, ImagesAreRenderedAgainAtTheSizesOfANewLayout) {
  std::vector<std::wstring> labels;
  model.SetLabelPainter([&](uint32_t* pixels, int, const std::wstring& label) {
    labels.push_back(label);
    // Pixel 0 is the image's corner, outside the disc and otherwise transparent. Finding it as
    // 0xFFFFFFFF later shows that alpha is completed after the painter has run.
    pixels[0] = 0x00FFFFFF;  // a pixel the painter gave no alpha
  });
  auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
  point->range = 5;
  point->angle = -90;
  // Doubles the half-size before it is truncated: 100 / 20 / 2 = 2.5, times 2 is 5, so the side is
  // 2 x 5 + 1 = 11. Truncating first would give 4 and a side of 9.
  point->sizeScale = 2.0;
  model.AddMonitorPoint(std::move(point), L"3", 0x0000FF, 0x00FF00);
  Feed({{1, 10, -90}});
  EXPECT_EQ(Track(1)->marker.side, 5);  // s = 2
  {
    // Scoped so that the lock is gone before Layout, which takes the target lock while it changes
    // the geometry.
    CAutoBaseLock lock(model.MonitorPointLock());
    const tagSECTOR_MONITOR_POINT& p = *model.MonitorPoints()[0];
    EXPECT_EQ(p.normalImage.side, 11);  // s' = trunc(2.5 x 2)
    EXPECT_EQ(p.normalImage.pixels[5 * 11 + 5], 0xFFFF0000u) << "inactive colour, opaque";
    EXPECT_EQ(p.normalImage.pixels[0], 0xFFFFFFFFu) << "colour without alpha made opaque";
    EXPECT_EQ(p.hitImage.pixels[5 * 11 + 5], 0xFF00FF00u);
    EXPECT_EQ(p.hitImage.pixels[0], 0u);
  }
  EXPECT_EQ(labels, std::vector<std::wstring>{L"3"}) << "only the normal image has the label";

  // Doubling the radius to 200 gives half-sizes of 5 and 10, hence sides of 11 and 21. The second
  // label call shows that the label was kept for rendering the image again.
  Layout(400, 200);
  EXPECT_EQ(Track(1)->marker.side, 11);
  EXPECT_EQ(Track(1)->marker.pixels.size(), 121u);
  CAutoBaseLock lock(model.MonitorPointLock());
  EXPECT_EQ(model.MonitorPoints()[0]->normalImage.side, 21);
  EXPECT_EQ(model.MonitorPoints()[0]->hitImage.side, 21);
  EXPECT_EQ(labels.size(), 2u);
}

TEST(SectorDisc, PixelsNearerThanHalfTheSidePlusAFifth) {
  const tagSECTOR_IMAGE five = RenderSectorDisc(5, 0x123456);
  int opaque = 0;
  for (uint32_t p : five.pixels) opaque += p == 0xFF123456u;
  // Squared distances below 4.84 count: 1 pixel at 0 and 4 each at 1, 2 and 4 make 13. The next
  // ones, at 5, are out.
  EXPECT_EQ(opaque, 13) << "distance below 2.2 from the centre";
  EXPECT_EQ(five.pixels[0 * 5 + 2], 0xFF123456u);
  EXPECT_EQ(five.pixels[1 * 5 + 0], 0u) << "distance 2.24";
  const tagSECTOR_IMAGE one = RenderSectorDisc(1, 0xFFFFFFFF);
  EXPECT_EQ(one.pixels, std::vector<uint32_t>{0xFFFFFFFFu});
  EXPECT_TRUE(RenderSectorDisc(0, 0xFFFFFF).pixels.empty());
}

TEST_F(SectorModelTest, WhichOperationsAskForARepaint) {
  const auto box = Box(40, 90, 60, 110);
  struct Case {
    const char* name;
    std::function<void()> operation;
    bool repaints;
  } cases[] = {
      {"SetGateRange", [&] { model.SetGateRange(0, 20, 32); }, true},
      {"refused SetGateRange", [&] { model.SetGateRange(0, 20, 0); }, false},
      {"AddAlgorithmArea", [&] { model.AddAlgorithmArea(box.data(), 4, 0, 0); }, true},
      {"refused AddAlgorithmArea", [&] { model.AddAlgorithmArea(box.data(), 2, 0, 0); }, false},
      {"AddMonitorArea", [&] { model.AddMonitorArea(box.data(), 4, nullptr, 0, 0, 0); }, true},
      {"ClearAlgorithmAreas", [&] { model.ClearAlgorithmAreas(); }, true},
      {"ClearMonitorAreas", [&] { model.ClearMonitorAreas(); }, true},
      {"SetObjectList", [&] { Feed({{1, 10, -90}}); }, true},
      {"null SetObjectList", [&] { model.SetObjectList({}); }, true},
      {"UpdateLayout", [&] { model.UpdateLayout(); }, false},
      {"ClearObjects", [&] { model.ClearObjects(); }, false},
      {"ClearMonitorPoints", [&] { model.ClearMonitorPoints(); }, false},
      {"AddMonitorPoint", [&] { model.AddMonitorPoint(std::make_unique<tagSECTOR_MONITOR_POINT>(), L"", 0, 0); },
       false},
  };
  for (const Case& c : cases) {
    // Clears the pending flag. Without it, a request from the previous case would silence this one
    // and the count would stay 0.
    model.RepaintStarted();
    repaints = 0;
    c.operation();
    EXPECT_EQ(repaints, c.repaints ? 1 : 0) << c.name;
  }
  model.RepaintStarted();
  repaints = 0;
  // The first list raises the pending flag and the other 49 find it raised. RepaintStarted lowers
  // it, so the list after that asks a second time.
  for (int i = 0; i < 50; ++i) Feed({{1, 10, -90}});
  EXPECT_EQ(repaints, 1) << "one request until the paint starts";
  model.RepaintStarted();
  Feed({{1, 10, -90}});
  EXPECT_EQ(repaints, 2);
}

TEST_F(SectorModelTest, OnSizeStoresANewSizeOnlyOnceASizeWasStored) {
  CObjectSectorModel fresh;
  EXPECT_FALSE(fresh.OnSize(300, 200)) << "inert before the owner stored a size";
  EXPECT_FALSE(fresh.Geometry().Valid());
  // Uses up the mark that the layout in SetUp left, so the check after the unchanged size sees
  // only what OnSize did.
  model.TakeBackgroundMark();
  EXPECT_FALSE(model.OnSize(200, 100));
  EXPECT_FALSE(model.TakeBackgroundMark());
  EXPECT_TRUE(model.OnSize(400, 300));
  EXPECT_EQ(model.ClientWidth(), 400);
  EXPECT_EQ(model.Geometry().width, 200) << "the caller lays out";
  model.UpdateLayout();
  EXPECT_EQ(model.GateMask().size(), 400u * 300u);
  EXPECT_TRUE(model.TakeBackgroundMark());
  EXPECT_FALSE(model.TakeBackgroundMark());
}

TEST_F(SectorModelTest, GateMaskMarksTheBandInsideTheSpan) {
  // The band runs from the inner edge of gate 4 to the outer edge of gate 11: 4 x 3.125 = 12.5 and
  // 12 x 3.125 = 37.5.
  ASSERT_TRUE(model.SetGateRange(4, 11, 32));  // 12.5 < d < 37.5
  Change([](tagSECTOR_SETTINGS& s) {
    s.angleStart = -135;
    s.angleStop = -45;
  });
  // The span was changed after the gate range marked the mask, so the rebuild has to come last to
  // pick up both.
  model.RebuildMarkedMasks();
  auto at = [&](int x, int y) { return model.GateMask()[y * 200 + x]; };
  EXPECT_EQ(at(100, 13), 1);
  EXPECT_EQ(at(100, 12), 0) << "d = 12 is inside the first gate";
  EXPECT_EQ(at(100, 37), 1);
  EXPECT_EQ(at(100, 38), 0);
  EXPECT_EQ(at(120, 20), 1) << "-45 degrees is in the span";
  // One column further the angle is about -43.6 degrees, above the stop angle of -45.
  EXPECT_EQ(at(121, 20), 0) << "just outside it";
}

// The mask as a pixel test with the exact angle of every pixel; the model
// finds each row's span by bisection instead.
std::vector<uint8_t> GateMaskPixelByPixel(const CObjectSectorModel& model) {
  const tagSECTOR_GEOMETRY& g = model.Geometry();
  const tagSECTOR_SETTINGS& s = model.Settings();
  std::vector<uint8_t> mask(size_t(g.width) * g.height, 0);
  // The maximum gate is counted whole, hence the + 1. Both edges are exclusive, so with a minimum
  // of 0 the origin itself (distance 0) stays unmarked.
  const double inner = g.pixelsPerGate * model.GateMin(), outer = (model.GateMax() + 1.0) * g.pixelsPerGate;
  for (int y = std::max<int>(g.sector.top, 0); y < std::min<int>(g.sector.bottom, g.height); ++y)
    for (int x = std::max<int>(g.sector.left, 0); x < std::min<int>(g.sector.right, g.width); ++x) {
      const double dx = x - g.originX, dy = y - g.originY, d = std::sqrt(dx * dx + dy * dy);
      if (d > g.radius) continue;
      const double theta = g.PixelAngle(x, y);
      // Written as two rejections because comparisons with NaN are false: a NaN bound then rejects
      // nothing. A test for being inside the span would reject every pixel instead.
      if (theta < s.angleStart || theta > s.angleStop) continue;
      mask[size_t(y) * g.width + x] = inner < d && d < outer ? 1 : 0;
    }
  return mask;
}

TEST_F(SectorModelTest, GateMaskEqualsThePixelTestForEverySpanAndView) {
  struct Case {
    int width, height, topView;
    double start, stop, gateMin, gateMax;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {200, 100, 1, -135, -45, 4, 11},      {200, 100, 0, -135, -45, 4, 11},
      {301, 157, 1, -170, -10, 0, 31},      {301, 157, 0, -179.5, -0.5, 2, 20},
      {640, 360, 1, -90, -90, 1, 30},       {640, 360, 0, -100, -200, 1, 30},  // no span
      {97, 211, 1, -180, -1e-9, 3, 9},      {97, 211, 0, -200, 10, 3, 9},      // the whole disc
      {333, 120, 1, nan, -60, 0, 31},       {333, 120, 0, -120, nan, 5, 25},   // a NaN bound excludes nothing
      {1920, 1080, 1, -150, -30, 2, 28},
  };
  for (const Case& c : cases) {
    // Span, view, gate range and size are all stored before the one UpdateLayout, which builds the
    // gate mask from them.
    tagSECTOR_SETTINGS settings = model.GetSettings();
    settings.topViewMode = c.topView;
    settings.angleStart = c.start;
    settings.angleStop = c.stop;
    model.SetSettings(settings);
    ASSERT_TRUE(model.SetGateRange(c.gateMin, c.gateMax, 32));
    model.SetClientSize(c.width, c.height);
    model.UpdateLayout();
    const std::vector<uint8_t> expected = GateMaskPixelByPixel(model);
    // Has to hold before std::mismatch, which reads as many elements from the model's mask as the
    // expected one has.
    ASSERT_EQ(model.GateMask().size(), expected.size());
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), model.GateMask().begin());
    EXPECT_TRUE(mismatch.first == expected.end())
        << c.width << "x" << c.height << " view " << c.topView << " span " << c.start << ".." << c.stop
        << ": first difference at pixel " << (mismatch.first - expected.begin());
  }
}

TEST_F(SectorModelTest, QuickPixelAngleStaysWithinItsBoundOfTheExactOne) {
  for (int view : {0, 1}) {
    Layout(1920, 1080, view);
    const tagSECTOR_GEOMETRY& g = model.Geometry();
    double worst = 0.0;
    // The strides of 7 rows and 3 columns leave about 88,000 of the 1.8 million pixels in each
    // view, spread over the whole sector.
    for (int y = g.sector.top; y < g.sector.bottom; y += 7)
      for (int x = g.sector.left; x < g.sector.right; x += 3) {
        const double exact = g.PixelAngle(x, y);
        // Just below 0 the quick angle may land on the other side and come out near -360, a
        // difference that says nothing about its precision.
        if (exact > -1e-4) continue;  // the wrap at 0
        worst = std::max(worst, std::fabs(g.ApproxPixelAngle(x, y) - exact));
      }
    EXPECT_LT(worst, 2e-6) << view;
  }
}

// A list thread feeds while the GUI thread lays out, edits areas, changes
// the gate range and settings and reads the tracks as a paint does. The
// sanitizers (and ThreadSanitizer, by hand) watch the shared state.
TEST(SectorModelThreads, ListsFromAnotherThreadWhileTheGuiThreadChangesTheModel) {
  CObjectSectorModel model;
  // Atomic because the hook runs on whichever thread makes the request: the list thread for lists,
  // this one for areas and the gate range.
  std::atomic<int> requests{0};
  model.SetRepaintHook([&] { ++requests; });
  model.SetClientSize(160, 90);
  model.UpdateLayout();
  auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
  point->range = 10;
  point->angle = -90;
  model.AddMonitorPoint(std::move(point), L"1", 0, 0);

  // Declared after the model its callback refers to, so it is destroyed first.
  CSectorListThread lists([&](std::span<const tagSECTOR_OBJECT_INFO> list) { model.SetObjectList(list); });
  const tagPOLYGON_POINT area[] = {{10, 10}, {10, 150}, {80, 80}};
  for (int i = 0; i < 30; ++i) {
    // Widths of 160, 180 and 200 against heights of 90 and 100 change the geometry and mask sizes
    // on each pass, while lists may be looking pixels up in them.
    model.SetClientSize(160 + i % 3 * 20, 90 + i % 2 * 10);
    model.UpdateLayout();
    model.AddAlgorithmArea(area, 3, 0, 0);
    // Never cleared in this loop: 30 passes fill 30 of the 32 slots, so no add is refused.
    model.AddMonitorArea(area, 3, nullptr, 0, 0, 0);
    model.SetGateRange(i % 4, 0, 32 + i % 8);
    tagSECTOR_SETTINGS settings = model.GetSettings();
    settings.smoothCount = 1 + i % 4;
    settings.angleStart = -170.0 + i % 10;
    model.SetSettings(settings);
    // Comes before the model is read, as in a paint: a list that arrives from here on asks for a
    // repaint of its own.
    model.RepaintStarted();
    model.RebuildMarkedMasks();
    {
      // The list thread may add, move or drop tracks at any moment, so the walk needs the lock.
      // Under it, a marker's side and pixel count must agree even though layouts keep rendering
      // markers at new sizes.
      CAutoBaseLock lock(model.TargetLock());
      for (const auto& track : model.Tracks())
        EXPECT_EQ(track->marker.pixels.size(), size_t(track->marker.side * track->marker.side));
    }
    if (i % 7 == 0) {
      model.ClearAlgorithmAreas();
      model.ClearObjects();
    }
  }
  EXPECT_GT(requests.load(), 0);
}
