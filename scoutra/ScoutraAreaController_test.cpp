// The operator's areas without widgets: a view that records what the
// controller asks of the window, a sector model of the window's size, the
// settings document in memory.
#include "scoutra/ScoutraAreaController.h"

#include "procyra/parameter/RadarParameter.h"
#include "scoutra/AreaMonitorModel.h"
#include "scoutra/XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;  // (row, column)

// Records the calls as text, in order; the layout sizes the model as the
// window's sector does.
class CFakeAreaView : public IScoutraAreaView {
public:
  explicit CFakeAreaView(CObjectSectorModel& sector) : m_sector(sector) {}

  // Read on each call, so a test can change the scale before it applies the settings.
  double LayoutScale() const override { return scale; }
  // Stands in for the window's layout with a fixed client size of 352 by 178. The controller reads
  // SectorRect and loads the stored areas only after this call, so the model needs its rectangle
  // by the time it returns.
  void LayOutSector() override {
    calls.push_back("lay out");
    m_sector.SetClientSize(352, 178);
    m_sector.UpdateLayout();
  }
  void RepaintSector() override { calls.push_back("repaint"); }
  void BeginAreaDrawing() override { calls.push_back("begin"); }
  void EndAreaDrawing() override { calls.push_back("end"); }
  // Marks go to their own list, not to calls, so the expected call sequences stay the same however
  // many points are clicked.
  void MarkAreaPoint(const tagPOLYGON_POINT& point) override { marks.emplace_back(point.x, point.y); }
  COLORREF AreaInactiveColour() const override { return inactive; }
  COLORREF AreaActiveColour() const override { return active; }

  double scale = 1.0;
  COLORREF inactive = 0x102030;
  COLORREF active = 0x405060;
  std::vector<std::string> calls;
  Points marks;

private:
  CObjectSectorModel& m_sector;
};

class AreaControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The controller takes the gate count from this global record, not from the settings, so it is
    // set before any test applies them.
    gRadarParameter.OBJECTDETECT.RangeGateCount = 64;
    m_areas.SetSector(&m_sector);
  }
  // The record is global and outlives the fixture, so it is initialised again after each test
  // rather than passed on with this test's gate count.
  void TearDown() override { VRX_Interface_RadarParameter_Init(&gRadarParameter); }

  // The settings document and the settings read from it, applied.
  void Open(const std::string& settings) {
    // A failed ASSERT leaves only this helper; the test that called it runs on with the settings
    // it had before.
    ASSERT_EQ(m_document.LoadFromBuffer(settings.data(), settings.size()), 1);
    m_settings.ReadAppConfig(m_document, "/tmp/");
    m_areas.ApplySectorSettings();
    // Applying the settings has itself recorded a layout and a repaint. They are dropped here, so
    // a test sees only the calls its own steps cause.
    m_view.calls.clear();
    m_view.marks.clear();
  }
  // A click at (row, column) of the sector rectangle, in client coordinates.
  bool Click(int row, int column) {
    const RECT r = m_sector.SectorRect();
    // AddPoint wants x before y, so the column goes with left and the row with top. It takes the
    // same offsets off again, and Click(5, 7) is therefore stored as {5, 7}.
    return m_areas.AddPoint(r.left + column, r.top + row);
  }
  // Gives an area's polygon relative to the sector rectangle, in the same form as the clicked
  // points, so the two can be compared directly. A missing or unused slot gives an empty list,
  // which the tests read as no area.
  Points Polygon(eSECTOR_AREA_TABLE table, int slot) const {
    const tagSECTOR_AREA* area = m_sector.Area(table, slot);
    const RECT r = m_sector.SectorRect();
    Points out;
    if (area && area->used)
      for (const tagPOLYGON_POINT& p : area->hitPolygon) out.emplace_back(p.x - r.top, p.y - r.left);
    return out;
  }
  std::vector<XMLNode> Stored(const char* element) { return m_document.GetSettingsNode().GetChildren(element); }

  XMLParser m_document;
  CScoutraSettings m_settings{0.0, 63.0};
  CObjectSectorModel m_sector;
  // The order of these members matters: the view holds a reference to the sector, and the
  // controller uses the view, document and settings. Declared last, the controller is also
  // destroyed first.
  CFakeAreaView m_view{m_sector};
  CScoutraAreaController m_areas{&m_view, m_document, m_settings};
};

// The first case lies within the limits and passes unchanged. The second overshoots them: -200
// becomes -180, 20 becomes 0, a step of 250 becomes 180 and a count of 300 becomes 255. The third
// crosses the opposite ends, giving 0, -180, 0 and 1.
TEST(SectorSettingsFromTest, TheOperatorsSettingsAreHeldToTheDisplaysRange) {
  struct Case {
    int angleStart, angleStop, angleStep, smoothCount;
    double start, stop, step;
    int smooth;
  } cases[] = {
      {-150, -30, 10, 3, -150, -30, 10, 3},
      {-200, 20, 250, 300, -180, 0, 180, 255},
      {5, -190, -4, 0, 0, -180, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angleStart);
    CScoutraSettings settings;
    settings.angleStart = c.angleStart;
    settings.angleStop = c.angleStop;
    settings.angleStep = c.angleStep;
    settings.smoothCount = c.smoothCount;
    settings.topViewMode = 0;
    settings.sectorCount = 8;
    settings.drawLocus = 0;
    settings.displayTimeMs = 1500;
    settings.radiusScale = 1.5;
    settings.locusRadiusScale = 0.25;
    tagSECTOR_SETTINGS current;
    // These four start out different from what is expected below, so the checks pass only if the
    // function overwrites them.
    current.drawGrid = 0;
    current.drawObject = 0;
    current.gapLength = 0.0;
    current.trackColour = 0x80FF0000;
    const tagSECTOR_SETTINGS s = SectorSettingsFrom(settings, current, 1.25);
    EXPECT_EQ(s.angleStart, c.start);
    EXPECT_EQ(s.angleStop, c.stop);
    EXPECT_EQ(s.angleStep, c.step);
    EXPECT_EQ(s.smoothCount, c.smooth);
    EXPECT_EQ(s.topViewMode, 0);
    EXPECT_EQ(s.ringCount, 8);
    EXPECT_EQ(s.drawLocus, 0);
    EXPECT_EQ(s.displayTime, 1500u);
    EXPECT_EQ(s.radiusScale, 1.5);
    EXPECT_EQ(s.locusRadiusScale, 0.25);
    EXPECT_EQ(s.gridPenWidth, 1.25);
    // Twice the layout scale of 1.25. These values are exact in binary, so comparing doubles for
    // equality is sound.
    EXPECT_EQ(s.outerPenWidth, 2.5);
    EXPECT_EQ(s.drawGrid, 1);
    EXPECT_EQ(s.drawObject, 1);
    EXPECT_EQ(s.dashLength, 1.0);
    EXPECT_EQ(s.gapLength, 1.0);
    EXPECT_EQ(s.trackColour, 0xFFFFFFFFu);
  }
}

// The cases in turn: a range that fits, a last gate of 100 cut to 31 for 32 gates, a first gate
// past the last pulled back to 20, a negative range raised to 0, and a count of 0, where both ends
// become 0.
TEST(AreaDialogGateRangeTest, TheDialogsGatesLieWithinTheGateCount) {
  struct Case {
    double gateMin, gateMax;
    int count;
    double min, max;
  } cases[] = {
      {5, 63, 64, 5, 63}, {2, 100, 32, 2, 31}, {40, 20, 64, 20, 20}, {-3, -1, 64, 0, 0}, {4, 9, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.gateMin << ".." << c.gateMax << " of " << c.count);
    CScoutraSettings settings(c.gateMin, c.gateMax);
    const tagAREA_GATE_RANGE range = AreaDialogGateRange(settings, c.count);
    EXPECT_EQ(range.gateMin, c.min);
    EXPECT_EQ(range.gateMax, c.max);
    EXPECT_EQ(range.gateCount, c.count);
  }
}

// The steps of Open are written out here, because Open clears the recorded calls and this test
// checks them.
TEST_F(AreaControllerTest, ApplyingTheSettingsLaysTheSectorOutThenLoadsTheStoredAreas) {
  m_view.scale = 2.0;
  const std::string text =
      "<AppConfig ObjectWnd_SmoothCount='0' ObjectWnd_GateMin='2' ObjectWnd_GateMax='40'>"
      "<MonitorArea BoundSize='100,50' Points='10,10;10,40;40,10'/>"
      "<AlgorithmArea BoundSize='352,178' Points='1,1;1,20;20,1'/>"
      "</AppConfig>";
  ASSERT_EQ(m_document.LoadFromBuffer(text.data(), text.size()), 1);
  m_settings.ReadAppConfig(m_document, "/tmp/");
  m_areas.ApplySectorSettings();

  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"lay out", "repaint"}));
  const tagSECTOR_SETTINGS s = m_sector.GetSettings();
  // The stored count of 0 is raised to the minimum of 1, and the layout scale of 2.0 doubles the
  // outer pen to 4.0.
  EXPECT_EQ(s.smoothCount, 1);
  EXPECT_EQ(s.outerPenWidth, 4.0);
  EXPECT_EQ(m_sector.GateMin(), 2.0);
  EXPECT_EQ(m_sector.GateMax(), 40.0);
  EXPECT_EQ(m_sector.GateCount(), 64) << "the record's gate count";
  // Stored points are scaled to the sector rectangle as laid out.
  const RECT r = m_sector.SectorRect();
  const int width = r.right - r.left, height = r.bottom - r.top;
  // With an empty rectangle the scaled columns would all be 0 and the comparison below would show
  // nothing.
  ASSERT_GT(width, 0);
  // BoundSize gives width before height, while each point gives row before column. The point 10,40
  // stored for 100 by 50 thus lands in row 10 * height / 50 and column 40 * width / 100, in
  // integer division.
  EXPECT_EQ(Polygon(SECTOR_MONITOR_AREAS, 0),
            (Points{{10 * height / 50, 10 * width / 100},
                    {10 * height / 50, 40 * width / 100},
                    {40 * height / 50, 10 * width / 100}}));
  EXPECT_FALSE(Polygon(SECTOR_DETECTION_AREAS, 0).empty());
}

// Each kind runs through the same steps by way of a member function pointer. Only the command, the
// mode, the element name and the model's table differ.
TEST_F(AreaControllerTest, ThreeClicksAndTheEndStoreAnAreaOfTheKindAsked) {
  struct Case {
    const char* element;
    eSECTOR_AREA_TABLE table;
    void (CScoutraAreaController::*add)(COLORREF, COLORREF, uint64_t);
    int mode;
  } cases[] = {
      {"MonitorArea", SECTOR_MONITOR_AREAS, &CScoutraAreaController::OnAreaMonitorAddMonitorArea, AREA_DRAW_MONITOR},
      {"AlgorithmArea", SECTOR_DETECTION_AREAS, &CScoutraAreaController::OnAreaMonitorAddDetectArea,
       AREA_DRAW_DETECTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    Open("<AppConfig/>");
    const RECT r = m_sector.SectorRect();
    const int width = r.right - r.left, height = r.bottom - r.top;
    EXPECT_FALSE(Click(5, 5)) << "nothing is drawn yet";

    (m_areas.*c.add)(0x1, 0x2, 0);
    EXPECT_EQ(m_areas.DrawMode(), c.mode);
    EXPECT_TRUE(Click(height / 2, width / 2));
    EXPECT_TRUE(Click(height / 2, width / 2 + 20));
    // The rectangle is half open: left and top belong to it, right and bottom do not. So left - 1
    // is refused, and so is a y equal to bottom. Neither refused click leaves a mark or a point.
    EXPECT_FALSE(m_areas.AddPoint(r.left - 1, r.top)) << "left of the sector";
    EXPECT_FALSE(m_areas.AddPoint(r.left, r.bottom)) << "below it";
    EXPECT_TRUE(Click(height / 2 + 20, width / 2));
    const Points drawn{{height / 2, width / 2}, {height / 2, width / 2 + 20}, {height / 2 + 20, width / 2}};
    EXPECT_EQ(m_view.marks, drawn);
    ASSERT_EQ(m_areas.DrawnPoints().size(), 3u);

    // Changed after the Add command, which was given 0x1 and 0x2. The document must end up with
    // the view's colours in decimal, 255 and 65280.
    m_view.inactive = 0x0000FF;  // the dialog's colours at the end count
    m_view.active = 0x00FF00;
    m_areas.EndDrawing();
    EXPECT_EQ(m_areas.DrawMode(), AREA_DRAW_NONE);
    EXPECT_TRUE(m_areas.DrawnPoints().empty());
    // Begin comes from the Add command; repaint and end come from EndDrawing, which repaints only
    // when an area was added.
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"begin", "repaint", "end"}));
    const auto stored = Stored(c.element);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::string(stored[0].GetAttribute("BoundSize")), std::to_string(width) + "," + std::to_string(height));
    EXPECT_EQ(std::string(stored[0].GetAttribute("Points")),
              std::to_string(height / 2) + "," + std::to_string(width / 2) + ";" + std::to_string(height / 2) + "," +
                  std::to_string(width / 2 + 20) + ";" + std::to_string(height / 2 + 20) + "," +
                  std::to_string(width / 2));
    EXPECT_STREQ(stored[0].GetAttribute("InactiveColor"), "255");
    EXPECT_STREQ(stored[0].GetAttribute("ActiveColor"), "65280");
    EXPECT_EQ(Polygon(c.table, 0), drawn);

    // Two points make no area, and the drawing still ends.
    m_view.calls.clear();
    m_view.marks.clear();
    (m_areas.*c.add)(0x1, 0x2, 0);
    EXPECT_TRUE(Click(5, width / 2));
    EXPECT_TRUE(Click(6, width / 2 + 5));
    m_areas.EndDrawing();
    EXPECT_EQ(m_view.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(Stored(c.element).size(), 1u);
    // Slot 0 still holds the triangle drawn before, so a wrongly accepted second area would show
    // up in slot 1.
    EXPECT_TRUE(Polygon(c.table, 1).empty());
    EXPECT_FALSE(Click(5, 5)) << "the drawing has ended";
  }
}

TEST_F(AreaControllerTest, APolygonTakesAtMostItsPointLimit) {
  Open("<AppConfig/>");
  m_areas.OnAreaMonitorAddMonitorArea(0, 0, 0);
  // The remainders keep the clicks within rows 10 to 59 and columns 10 to 79, however high the
  // limit is. Points may repeat, since AddPoint does not look for duplicates.
  for (int i = 0; i < kMaxDrawnAreaPoints; ++i) ASSERT_TRUE(Click(10 + i % 50, 10 + i % 70)) << i;
  // This position lies within the range clicked above, so only the point limit can be the reason
  // for the refusal.
  EXPECT_FALSE(Click(20, 20));
  EXPECT_EQ(m_areas.DrawnPoints().size(), static_cast<size_t>(kMaxDrawnAreaPoints));
  EXPECT_EQ(m_view.marks.size(), static_cast<size_t>(kMaxDrawnAreaPoints));
}

TEST_F(AreaControllerTest, ApplyTakesTheGateRangeAndEachDeleteRemovesOnlyItsKind) {
  Open("<AppConfig><MonitorArea BoundSize='100,50' Points='1,1;1,20;20,1'/>"
       "<AlgorithmArea BoundSize='100,50' Points='1,1;1,20;20,1'/></AppConfig>");
  // The new range has to reach three places: the settings, which a later ApplySectorSettings
  // reads, the sector model, and the document's attributes.
  m_areas.OnAreaMonitorGateRangeApply(3, 20, 0);
  EXPECT_EQ(m_settings.gateMin, 3.0);
  EXPECT_EQ(m_settings.gateMax, 20.0);
  EXPECT_EQ(m_sector.GateMin(), 3.0);
  EXPECT_EQ(m_sector.GateMax(), 20.0);
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMin"), "3.0");
  EXPECT_STREQ(m_document.GetSettingsNode().GetAttribute("ObjectWnd_GateMax"), "20.0");
  EXPECT_EQ(m_view.calls, std::vector<std::string>{"repaint"});

  m_areas.OnAreaMonitorDelAllMonitorArea(0);
  EXPECT_EQ(Stored("MonitorArea").size(), 0u);
  // The model and the document are both checked after each delete, as the controller clears them
  // in separate steps.
  EXPECT_EQ(Stored("AlgorithmArea").size(), 1u);
  EXPECT_TRUE(Polygon(SECTOR_MONITOR_AREAS, 0).empty());
  EXPECT_FALSE(Polygon(SECTOR_DETECTION_AREAS, 0).empty());
  m_areas.OnAreaMonitorDelAllDetectArea(0);
  EXPECT_EQ(Stored("AlgorithmArea").size(), 0u);
  EXPECT_TRUE(Polygon(SECTOR_DETECTION_AREAS, 0).empty());
  // One repaint each for the gate range and the two deletes; none of these commands lays the
  // sector out again.
  EXPECT_EQ(m_view.calls, (std::vector<std::string>{"repaint", "repaint", "repaint"}));
}

}  // namespace
