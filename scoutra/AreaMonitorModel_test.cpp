// Stored areas between the settings document and a 1000 x 500 sector:
// scaling, skipped and refused areas, the angular sectors of MonitorArea2,
// monitor points, what drawing and deleting write, and the detection
// polygon as the host detector gets it.
#include "scoutra/AreaMonitorModel.h"

#include "commora/DbgOutputTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;  // (row, column)

// Gives each test a new document and a model laid out as a 1000 x 500 sector in the top view.
// Tests of stored areas go through Load; the others fill the document themselves and call the
// loader they are about. A test that wants another view must call Layout before loading, because
// polygons are computed for the rectangle of that moment.
class AreaMonitorModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    document.EnsureSettingsNode();  // as the program's start-up makes sure
    Layout(1);
  }

  void Layout(int topView) {
    // Changes the view in a copy of the current settings, so the others keep their values.
    tagSECTOR_SETTINGS settings = sector.GetSettings();
    settings.topViewMode = topView;
    sector.SetSettings(settings);
    sector.SetClientSize(1000, 500);
    // Comes after the view and the size, since the layout is worked out from both.
    sector.UpdateLayout();
  }

  void Load(const std::string& children) {
    const std::string text = "<AppConfig>" + children + "</AppConfig>";
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // with its own checks.
    ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
    LoadStoredAreas(document, sector);
  }

  // A slot's polygon relative to the sector rectangle, as it was given.
  static Points Relative(const std::vector<tagPOLYGON_POINT>& polygon, const RECT& sector) {
    Points out;
    // The model's points include the corner of the sector rectangle. Taking it off again leaves
    // numbers that compare directly with the Points attribute; x is the row and y the column.
    for (const tagPOLYGON_POINT& p : polygon) out.emplace_back(p.x - sector.top, p.y - sector.left);
    return out;
  }
  Points Hit(eSECTOR_AREA_TABLE table, int slot) {
    const tagSECTOR_AREA* area = sector.Area(table, slot);
    // A missing or unused slot gives an empty list, so the comparison fails with a readable
    // message instead of reading through a null pointer.
    return area && area->used ? Relative(area->hitPolygon, sector.SectorRect()) : Points();
  }
  Points Display(int slot) {
    const tagSECTOR_AREA* area = sector.MonitorArea(slot);
    return area && area->used ? Relative(area->displayPolygon, sector.SectorRect()) : Points();
  }
  // UsedSlots has one bit for each slot, so the number of set bits is the number of areas held.
  int Used(eSECTOR_AREA_TABLE table) { return __builtin_popcount(sector.UsedSlots(table)); }

  CObjectSectorModel sector;
  XMLParser document;
};

// -7 x 3 / 2 is -10.5 and must give -10, where rounding down would give -11. 2000000000 x 1000 /
// 800 is 2.5 thousand million, beyond 32 bits, so it ends at the limit on either side.
TEST(ScaleAreaCoordinate, ScalesIn64BitsTruncatingTowardZero) {
  const struct {
    int32_t value, size, bound, scaled;
  } cases[] = {
      {100, 500, 400, 125},
      {200, 1000, 800, 250},
      {-7, 3, 2, -10},
      {2000000000, 500, 1000, 1000000000},  // the product needs 64 bits
      {2000000000, 1000, 800, std::numeric_limits<int32_t>::max()},
      {-2000000000, 1000, 800, std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaleAreaCoordinate(c.value, c.size, c.bound), c.scaled) << c.value << " x " << c.size << " / " << c.bound;
}

TEST_F(AreaMonitorModelTest, AStoredAreaKeepsItsPlaceOnALargerSector) {
  Load("<MonitorArea BoundSize='800, 400' Points='100,200;100,400;300,300' InactiveColor='255' ActiveColor='65280'/>"
       "<AlgorithmArea Points='10,20;10,40;30,30'/>");
  // Both sides grow by 1.25, from 800 x 400 to 1000 x 500. Pairing the sides wrongly would show at
  // once: row 100 would become 100 x 500 / 800 = 62 instead of 125.
  EXPECT_EQ(Hit(SECTOR_MONITOR_AREAS, 0), (Points{{125, 250}, {125, 500}, {375, 375}}));
  // The slot holds red in the high byte while a COLORREF holds it in the low one, so expected
  // values here have red and blue exchanged. Green, as in 65280, looks the same either way.
  EXPECT_EQ(sector.MonitorArea(0)->inactiveColour, 0xFF0000u) << "COLORREF 255 is red";
  EXPECT_EQ(sector.MonitorArea(0)->activeColour, 0x00FF00u);
  // Without BoundSize the points are taken at the sector's size.
  EXPECT_EQ(Hit(SECTOR_DETECTION_AREAS, 0), (Points{{10, 20}, {10, 40}, {30, 30}}));
  EXPECT_EQ(sector.AlgorithmArea(0)->inactiveColour, 0x00FFFFu) << "default 0xFFFF00";
}

TEST_F(AreaMonitorModelTest, AreasWithoutThreeGroupsOrWithAZeroBoundAreNotLoaded) {
  // Set up before loading, so that the message about the skipped area is caught.
  CDbgLogCapture log;
  Load("<MonitorArea Points='1,2;3,4;5'/>"                        // two valid groups
       "<MonitorArea BoundSize='0,400' Points='1,2;3,4;5,6'/>"    // nothing to scale from
       "<MonitorArea BoundSize='800,400' Points='8,8;8,16;16,8'/>");
  EXPECT_EQ(Used(SECTOR_MONITOR_AREAS), 1);
  // The only usable element is the third, yet it lands in slot 0: skipped elements take up no
  // slot. Its points grow by 1.25, so 8 becomes 10 and 16 becomes 20.
  EXPECT_EQ(Hit(SECTOR_MONITOR_AREAS, 0), (Points{{10, 10}, {10, 20}, {20, 10}}));
  EXPECT_EQ(log.Count("LoadMonitorAreas: MonitorArea with BoundSize 0,400 skipped\r\n"), 1);
}

TEST_F(AreaMonitorModelTest, LoadingReplacesWhatTheSectorHeld) {
  Load("<MonitorArea Points='1,2;3,4;5,6'/><AlgorithmArea Points='1,2;3,4;5,6'/>");
  // The second document has no AlgorithmArea at all, which must still empty the detection table.
  Load("<MonitorArea Points='1,2;3,4;5,6'/>");
  EXPECT_EQ(Used(SECTOR_MONITOR_AREAS), 1);
  EXPECT_EQ(Used(SECTOR_DETECTION_AREAS), 0);
}

TEST_F(AreaMonitorModelTest, MonitorArea2GivesEqualSectorsWiderByTheToleranceOnEachSide) {
  const std::string text =
      "<AppConfig><MonitorArea2 AreaCount='3' ToleranceAngle='-5' InactiveColor='255, 65280'/>"
      "<MonitorArea2 AreaCount='5'/></AppConfig>";
  ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
  LoadMonitorArea2(document, sector, -150, -30, 1);
  EXPECT_EQ(Used(SECTOR_MONITOR_AREAS), 3) << "only the first MonitorArea2 counts";
  // Three sectors over 120 degrees are 40 wide, so slot 1 runs from -110 to -70. Its corners lie
  // at row 500 x sin 70 = 469.8 and columns 500 -/+ 171.01, cut to 328 and 671. The middle column
  // is 499 because the cosine comes out a hair below zero and truncation does the rest.
  EXPECT_EQ(Display(1), (Points{{0, 500}, {469, 328}, {500, 499}, {469, 671}}));
  // The tolerance of -5 counts as 5, so the hit polygon runs from -115 to -65: row 500 x sin 65 =
  // 453.15, columns 500 -/+ 211.3.
  EXPECT_EQ(Hit(SECTOR_MONITOR_AREAS, 1), (Points{{0, 500}, {453, 288}, {500, 499}, {453, 711}}));
  // Colours given override the presets in order; the rest keep them.
  EXPECT_EQ(sector.MonitorArea(0)->inactiveColour, 0xFF0000u);
  // The blank after the comma in the attribute must not spoil the second colour.
  EXPECT_EQ(sector.MonitorArea(1)->inactiveColour, 0x00FF00u);
  EXPECT_EQ(sector.MonitorArea(2)->inactiveColour, 0x00FFFFu);
  EXPECT_EQ(sector.MonitorArea(2)->activeColour, 0xDC5400u);
}

TEST_F(AreaMonitorModelTest, MonitorArea2InTheBottomViewOpensUpward) {
  const std::string text = "<AppConfig><MonitorArea2 AreaCount='2'/></AppConfig>";
  ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
  // Before the load, so the rectangle and the topView argument below describe the same view.
  Layout(0);
  LoadMonitorArea2(document, sector, -180, 0, 0);
  // Apex on the last row, radius the height: -90 degrees reaches the row
  // above the first (truncation turns 499 - 1e-13 into 498).
  EXPECT_EQ(Display(0), (Points{{499, 500}, {498, 0}, {145, 146}, {-1, 500}}));
}

TEST_F(AreaMonitorModelTest, AnyAreaCountAddsAtMostTheThirtyTwoSlotsWithItsOwnStep) {
  // The first two counts are below the minimum of 2 and add nothing. The largest int must not lead
  // to a huge allocation. 40 has to stay last, because the check after the loop reads the polygons
  // that this round leaves in the model.
  for (const char* count : {"1", "-4", "2147483647", "40"}) {
    SCOPED_TRACE(count);
    // LoadMonitorArea2 adds to what is there, so without this the areas of an earlier round would
    // be counted again.
    sector.ClearMonitorAreas();
    const std::string text = std::string("<AppConfig><MonitorArea2 AreaCount='") + count + "'/></AppConfig>";
    ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
    LoadMonitorArea2(document, sector, -150, -30, 1);
    const int expected = std::string(count) == "40" || std::string(count) == "2147483647" ? 32 : 0;
    EXPECT_EQ(Used(SECTOR_MONITOR_AREAS), expected);
  }
  // Slot 31 of 40 sectors: 3 degrees each from -150.
  const std::vector<tagAREA_WEDGE> wedges = MonitorAreaWedges(40, 32, 0.0, -150, -30, 1000, 500, 1);
  ASSERT_EQ(wedges.size(), 32u);
  const tagPOLYGON_POINT expected = SectorRimPoint(-150 + 31 * 3.0, 1000, 500, 1);
  // Point 0 is the apex and point 1 the first rim corner, here at -57 degrees. Dividing the range
  // by 32 instead of 40 would put it elsewhere.
  EXPECT_EQ(Display(31)[1], std::make_pair(expected.x, expected.y));
}

TEST_F(AreaMonitorModelTest, EnabledMonitorPointsAreNumberedPerElement) {
  const std::string text =
      "<AppConfig><MonitorPoint Enable='1' RadiusScale='2.5' Position='10, -90;20,-45.5;x'/>"
      "<MonitorPoint Enable='0' Position='1,-90'/><MonitorPoint Position='2,-90'/>"
      "<MonitorPoint Enable='1' Position='30,-120'/></AppConfig>";
  ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
  LoadMonitorPoints(document, sector);
  LoadMonitorPoints(document, sector);  // again: replaces, never adds
  // Taken only after both loads, which take the same lock themselves.
  CAutoBaseLock lock(sector.MonitorPointLock());
  const auto& points = sector.MonitorPoints();
  // Two points come from the first element, whose third group "x" is no pair, and one from the
  // last. The elements with Enable 0 and without Enable give none.
  ASSERT_EQ(points.size(), 3u);
  const struct {
    double range, angle, scale;
    const wchar_t* label;
  } expected[] = {{10, -90, 2.5, L"1"}, {20, -45.5, 2.5, L"2"}, {30, -120, 1.0, L"1"}};
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i]->range, expected[i].range) << i;
    EXPECT_EQ(points[i]->angle, expected[i].angle) << i;
    EXPECT_EQ(points[i]->sizeScale, expected[i].scale) << i;
    EXPECT_EQ(points[i]->label, expected[i].label) << i;
    EXPECT_EQ(points[i]->hit, 0) << i;
  }
  EXPECT_EQ(points[0]->inactiveColour, 0x00FFFFu);
}

TEST_F(AreaMonitorModelTest, AHugeRadiusScaleGivesAPointNoLargerThanTheSector) {
  const std::string text = "<AppConfig><MonitorPoint Enable='1' RadiusScale='1e9' Position='10,-90'/></AppConfig>";
  ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
  LoadMonitorPoints(document, sector);
  CAutoBaseLock lock(sector.MonitorPointLock());
  ASSERT_EQ(sector.MonitorPoints().size(), 1u);
  // 1000 x 500: the sector's radius is 500 pixels, a ring 25; the scale is
  // held to 20, a disc of 20 x 25 / 2 pixels on each side of its centre.
  EXPECT_EQ(sector.MonitorPoints()[0]->normalImage.side, 501);
  EXPECT_EQ(sector.MonitorPoints()[0]->hitImage.side, 501);
}

TEST_F(AreaMonitorModelTest, ADrawnAreaIsStoredAndComesBackWhereItWasDrawn) {
  SaveDrawnArea(document, SECTOR_MONITOR_AREAS, {{10, 20}, {-30, 40}, {50, 60}}, kAreaInactiveColour,
                kAreaActiveColour, 1000, 500);
  // A colour above the loader's limit is stored unchanged, as the text 4294967295 below shows.
  SaveDrawnArea(document, SECTOR_DETECTION_AREAS, {{1, 2}, {3, 4}, {5, 6}}, 0x123456, 0xFFFFFFFF, 1000, 500);
  EXPECT_EQ(document.IsModified(), 1);
  std::vector<XMLNode> areas = document.GetSettingsNode().GetChildren("MonitorArea");
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_STREQ(areas[0].GetAttribute("InactiveColor"), "16776960");
  EXPECT_STREQ(areas[0].GetAttribute("ActiveColor"), "21724");
  EXPECT_STREQ(areas[0].GetAttribute("BoundSize"), "1000,500");
  EXPECT_STREQ(areas[0].GetAttribute("Points"), "10,20;-30,40;50,60");
  // Attributes in the order written.
  pugi::xml_attribute first = areas[0].Node().first_attribute();
  EXPECT_STREQ(first.name(), "InactiveColor");
  EXPECT_STREQ(first.next_attribute().next_attribute().name(), "BoundSize");
  std::vector<XMLNode> detection = document.GetSettingsNode().GetChildren("AlgorithmArea");
  ASSERT_EQ(detection.size(), 1u);
  EXPECT_STREQ(detection[0].GetAttribute("ActiveColor"), "4294967295");

  LoadStoredAreas(document, sector);
  // Drawn and loaded on the same 1000 x 500 sector, so nothing is rounded, and the row of -30
  // outside the rectangle survives too.
  EXPECT_EQ(Hit(SECTOR_MONITOR_AREAS, 0), (Points{{10, 20}, {-30, 40}, {50, 60}}));
  EXPECT_EQ(Hit(SECTOR_DETECTION_AREAS, 0), (Points{{1, 2}, {3, 4}, {5, 6}}));
}

TEST_F(AreaMonitorModelTest, DeletingRemovesOnlyItsOwnKind) {
  const std::string text =
      "<AppConfig><MonitorArea/><algorithmarea/><MONITORAREA/><MonitorArea2 AreaCount='2'/></AppConfig>";
  ASSERT_EQ(document.LoadFromBuffer(text.data(), text.size()), 1);
  // Upper and lower case do not matter, so MONITORAREA goes as well, but the whole name must
  // match: MonitorArea2 stays.
  EXPECT_EQ(DeleteStoredAreas(document, SECTOR_MONITOR_AREAS), 2);
  XMLNode settings = document.GetSettingsNode();
  EXPECT_TRUE(settings.GetChildren("MonitorArea").empty());
  EXPECT_EQ(settings.GetChildren("AlgorithmArea").size(), 1u);
  EXPECT_EQ(settings.GetChildren("MonitorArea2").size(), 1u);
  EXPECT_EQ(DeleteStoredAreas(document, SECTOR_DETECTION_AREAS), 1);
  EXPECT_TRUE(settings.GetChildren("AlgorithmArea").empty());
  EXPECT_EQ(settings.GetChildren("MonitorArea2").size(), 1u);
}

TEST_F(AreaMonitorModelTest, TheGateRangeIsWrittenWithOneDecimal) {
  SaveGateRange(document, 3, 20);
  EXPECT_STREQ(document.GetSettingsNode().GetAttribute("ObjectWnd_GateMin"), "3.0");
  EXPECT_STREQ(document.GetSettingsNode().GetAttribute("ObjectWnd_GateMax"), "20.0");
}

// With 64 gates but 32 columns the left edge gives -64, held to -32, and the far corner 64 for
// both numbers, held to 31. For the halves, 5 x 50 / 500 is 0.5 and 495 x 100 / 1000 - 50 is -0.5.
TEST(DetectionPolygonGates, PixelsBecomeGatesAndLateralIndexesWithinTheColumns) {
  const struct {
    const char* name;
    int gates, columns, topView;
    tagPOLYGON_POINT point;
    int32_t gate, lateral;
  } cases[] = {
      {"top view", 32, 64, 1, {250, 750}, 16, 16},
      {"bottom view", 32, 64, 0, {250, 750}, 48, 16},
      {"top-left corner, top view", 32, 64, 1, {0, 0}, 0, -32},
      {"top-left corner, bottom view", 32, 64, 0, {0, 0}, 63, -32},
      {"lateral kept within the columns", 64, 32, 1, {0, 0}, 0, -32},
      {"far corner", 64, 32, 1, {500, 1000}, 31, 31},
      {"halves round away from zero", 50, 64, 1, {5, 495}, 1, -1},  // 0.5 -> 1, -0.5 -> -1
  };
  for (const auto& c : cases) {
    std::vector<int32_t> got = DetectionPolygonGates({c.point}, c.gates, c.columns, 1000, 500, c.topView);
    EXPECT_EQ(got, (std::vector<int32_t>{c.gate, c.lateral})) << c.name;
  }
  // Three points give three pairs, in click order.
  EXPECT_EQ(DetectionPolygonGates({{0, 500}, {250, 750}, {500, 500}}, 32, 64, 1000, 500, 1),
            (std::vector<int32_t>{0, 0, 16, 16, 32, 0}));
}

}  // namespace
