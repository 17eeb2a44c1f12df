// The sector display as a user sees it: the frame and the grabbed window
// of a small window, with a clock the test sets.
#include "scoutra/ObjectSectorWnd.h"
#include "scoutra/ObjectSectorTestSupport.h"
#include "ui/UiDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb RgbOf(QRgb p) { return {qRed(p), qGreen(p), qBlue(p)}; }

// Equals (42, 50, 60), the colour of a pixel that neither shading, grid nor target has touched.
// The grid and span tests compare against it exactly, so any trace of a line or shade counts as
// drawn.
constexpr Rgb kBackground{0x2A, 0x32, 0x3C};

// A 200 x 100 top view with the defaults, grid and trails off, white
// targets, laid out as the main window does.
class SectorWndTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda reads the member at each call, so a test moves time simply by adding to now.
    // Nothing fades or expires between two lines of a test unless it does so.
    wnd.Model().SetClock([this] { return now; });
    wnd.resize(200, 100);
    Apply([](tagSECTOR_SETTINGS& s) {
      s.drawGrid = 0;
      s.drawLocus = 0;
      s.trackColour = 0xFFFFFFFF;
    });
  }

  // New settings, then a layout of the window's size.
  void Apply(const std::function<void(tagSECTOR_SETTINGS&)>& edit) {
    // Starts from the current settings, so the edits of successive calls add up. The size is
    // passed by hand because a hidden window has not had its resize event yet, and UpdateLayout
    // comes last so that it sees both the new settings and the new size.
    tagSECTOR_SETTINGS settings = wnd.GetSettings();
    edit(settings);
    wnd.SetSettings(settings);
    wnd.SetClientSize(wnd.width(), wnd.height());
    wnd.UpdateLayout();
  }

  void Feed(std::initializer_list<std::pair<double, double>> targets, int64_t firstId = 1) {
    std::vector<tagSECTOR_OBJECT_INFO> infos;
    int64_t id = firstId;
    for (const auto& [range, angle] : targets) {
      tagSECTOR_OBJECT_INFO info;
      // Ids follow the position in the list, so the n-th target of one call and the n-th of the
      // next are the same track. That is how the tests build trails.
      info.id = id++;
      info.range = range;
      info.angle = angle;
      infos.push_back(info);
    }
    wnd.SetObjectList(infos);
  }

  // What the window shows now.
  QImage Shown() { return wnd.grab().toImage(); }
  Rgb At(const QImage& image, int x, int y) { return RgbOf(image.pixel(x, y)); }
  // Reads the frame as it was last composed, alpha included, and paints nothing itself. Call Shown
  // first when the scene has changed.
  uint32_t FramePixel(int x, int y) { return wnd.Drawing().Frame().pixel(x, y); }

  CObjectSectorWnd wnd;
  uint32_t now = 50000;
};

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the time, so one that already holds returns true without
  // processing an event. The loop has to run the event queue itself, since the queued updates and
  // paints that the tests wait for are delivered on this thread.
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The regions of the paint events a widget gets while installed.
struct PaintRegions : QObject {
  std::vector<QRegion> regions;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
    // Returning false passes the event on, so the watched window still paints.
    return false;
  }
};

}  // namespace

TEST(SectorWndTemplate, ATemplateItemMakesTheWindow) {
  const tagUI_DLG_ITEM items[] = {{1200, UI_CUSTOM, nullptr, nullptr, 10, 10, 120, 60, 0, &CObjectSectorWnd::Create}};
  const tagUI_DLG_TEMPLATE tpl{59100, "Sector", "Sector", 140, 80, "黑体", 9, 0, items, 1};
  CUiDialog dialog(&tpl, nullptr);
  dialog.Create();
  // The control's object name is its item id as text, which is how item 1200 is found here.
  auto* wnd = dialog.findChild<CObjectSectorWnd*>("1200");
  ASSERT_NE(wnd, nullptr);
  EXPECT_GT(wnd->width(), 0);
}

TEST_F(SectorWndTest, NothingIsDrawnBeforeTheFirstLayout) {
  CObjectSectorWnd fresh;
  fresh.resize(120, 60);
  EXPECT_FALSE(fresh.Drawing().HasFrame());
  EXPECT_FALSE(fresh.Model().Geometry().Valid()) << "a resize before the owner's layout is ignored";
  // The grab forces a paint on a window without a layout. It has to come through without making a
  // frame.
  fresh.grab();
  EXPECT_FALSE(fresh.Drawing().HasFrame());
}

TEST_F(SectorWndTest, GateShadingAndAMarkerThatFadesUntilTheNextList) {
  QImage shown = Shown();
  EXPECT_EQ(At(shown, 100, 50), (Rgb{69, 97, 116}));
  // The pixel is 50 of 100 pixels out at -90 degrees, so the angular term is 0 and the distance
  // term 127, which halves to 63. The alpha is then 63 - 31 + 128 = 160, or 0xA0.
  EXPECT_EQ(FramePixel(100, 50), 0xA0456174u) << "the layer's alpha stays in the frame";

  // A gate is 100 / 32 = 3.125 pixels, so range 16 lies 50 pixels straight below the origin at the
  // top centre, at (100, 50).
  Feed({{16, -90}});
  EXPECT_EQ(At(Shown(), 100, 50), (Rgb{239, 241, 243}));
  now += 1000;
  EXPECT_EQ(At(Shown(), 100, 50), (Rgb{170, 183, 192}));
  now += 1500;  // past the display time, no list since
  EXPECT_EQ(At(Shown(), 100, 50), (Rgb{239, 241, 243}));
  wnd.SetObjectList({});
  EXPECT_EQ(At(Shown(), 100, 50), (Rgb{69, 97, 116})) << "the next list expires it";

  Apply([](tagSECTOR_SETTINGS& s) { s.topViewMode = 0; });
  // Grabbed after the switch to the bottom view, so that the comparison below differs only by the
  // target.
  const QImage before = Shown();
  Feed({{16, -90}});
  shown = Shown();
  EXPECT_EQ(At(shown, 100, 49), (Rgb{239, 241, 243})) << "bottom view";
  EXPECT_EQ(At(shown, 100, 46), At(before, 100, 46)) << "outside the marker";
}

TEST_F(SectorWndTest, MarkerIsClippedToTheGateBand) {
  // Gates 0 to 15 end at 16 * 3.125 = 50 pixels. The marker around row 47 would reach row 57 with
  // its half size of 10, so rows past 50 show whether the band cuts it.
  ASSERT_TRUE(wnd.SetGateRange(0, 15, 32));
  Apply([](tagSECTOR_SETTINGS& s) { s.radiusScale = 4; });
  ASSERT_EQ(wnd.Model().Geometry().markerHalf, 10);
  Feed({{15, -90}});  // centred at (100, 47)
  const QImage shown = Shown();
  EXPECT_EQ(At(shown, 100, 49), (Rgb{239, 241, 243}));
  EXPECT_EQ(At(shown, 100, 51), (Rgb{114, 64, 83})) << "outside shading, no marker";
  EXPECT_GT(At(shown, 100, 37).r, 230) << "ten pixels up, inside the disc";
  EXPECT_EQ(At(shown, 100, 36), (Rgb{76, 107, 129})) << "eleven pixels up, outside it";
}

TEST_F(SectorWndTest, ShadingWithEqualStartAndStopFadesOnlyWithDistance) {
  Apply([](tagSECTOR_SETTINGS& s) {
    // Equal angles make the half span 0, which the angular term would be divided by. The term
    // counts as 0 instead, and only pixels at exactly -90 degrees, those of column 100, are
    // shaded.
    s.angleStart = -90;
    s.angleStop = -90;
  });
  const QImage shown = Shown();
  EXPECT_EQ(At(shown, 100, 50), (Rgb{69, 97, 116})) << "the one angle of the span";
  EXPECT_EQ(At(shown, 101, 50), kBackground) << "outside the span";
}

namespace {

// Runs of pixels that differ from the background along a path.
int GridRuns(const QImage& image, const std::vector<QPoint>& path) {
  int runs = 0;
  bool inRun = false;
  for (const QPoint& p : path) {
    // Shading counts as a line too, so a caller has to keep it off the path. Neighbouring line
    // pixels and repeated points extend the same run, and two lines count apart only if the path
    // touches a background pixel between them.
    const bool line = !(RgbOf(image.pixel(p)) == kBackground);
    if (line && !inRun) ++runs;
    inRun = line;
  }
  return runs;
}

}  // namespace

TEST_F(SectorWndTest, GridHasHalfRingsAndRadialLines) {
  wnd.resize(400, 200);
  wnd.SetGateRange(0, 0, 8);
  // Rings are spaced evenly over 200 pixels. Four put 50, 100 and 150 on the path, twenty put 40
  // to 190 on it, which is 16, and a count of 0 gives the rings of the 8 gates, 50 to 175, which
  // is 6. A step of 15 gives the 11 lines from -165 to -15 and 45 gives 3, while 0 and 180 give
  // none.
  struct Case {
    int topView;
    int ringCount;
    double step;
    int rings;  // crossed straight ahead from 33 to 194 pixels away
    int radials;
  } cases[] = {
      {1, 4, 15, 3, 11}, {0, 4, 15, 3, 11}, {1, 0, 0, 6, 0}, {0, 20, 180, 16, 0}, {1, 20, 45, 16, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.topView << " rings " << c.ringCount << " step " << c.step);
    Apply([&](tagSECTOR_SETTINGS& s) {
      s.drawGrid = 1;
      s.topViewMode = c.topView;
      s.ringCount = c.ringCount;
      s.angleStep = c.step;
      s.angleStart = -180;  // shading only in a sliver at the left
      s.angleStop = -179.5;
    });
    const QImage shown = Shown();
    const tagSECTOR_GEOMETRY& g = wnd.Model().Geometry();
    const int ahead = c.topView ? 1 : -1;
    std::vector<QPoint> straight, arc;
    // Beside the radial line straight ahead, past where the lines at -75
    // and -105 degrees cross it, short of the outer ring.
    for (int d = 33; d <= 194; ++d) straight.push_back({g.originX + 3, g.originY + ahead * d});
    // At 155 pixels the arc runs between rings, the nearest being at 150 and 160, so only radial
    // lines cut it. A step of 0.05 degrees moves about 0.14 pixels, which skips no pixel, and the
    // ends at -178 and -2 stay clear of the shaded sliver and the base line.
    for (double a = -178; a <= -2; a += 0.05) {
      // Turns a sector angle into a screen angle with y growing downwards. In the top view -90
      // becomes -270, whose sine is 1, so it points down; in the bottom view it stays -90 and
      // points up. The cosine is the same in both, so left and right do not swap.
      const double phi = (c.topView ? -360 - a : a) * 0.017453292519943295;
      arc.push_back(
          {int(std::lround(g.originX + std::cos(phi) * 155)), int(std::lround(g.originY + std::sin(phi) * 155))});
    }
    EXPECT_EQ(GridRuns(shown, straight), c.rings);
    EXPECT_EQ(GridRuns(shown, arc), c.radials);
    EXPECT_FALSE(RgbOf(shown.pixel(g.originX + 100, g.originY)) == kBackground) << "base line";
  }
}

TEST_F(SectorWndTest, RadialLinesAtFifteenDegreesLieAtMinus165ToMinus15) {
  wnd.resize(400, 200);
  Apply([](tagSECTOR_SETTINGS& s) {
    s.drawGrid = 1;
    s.ringCount = 1;
    s.angleStart = -180;
    s.angleStop = -179.5;
  });
  const QImage shown = Shown();
  for (int i = 1; i <= 11; ++i) {
    const double a = -180 + 15 * i;
    const double phi = (-360 - a) * 0.017453292519943295;
    const QPoint on(int(std::lround(200 + std::cos(phi) * 120)), int(std::lround(std::sin(phi) * 120)));
    EXPECT_FALSE(RgbOf(shown.pixel(on)) == kBackground) << a;
    // Halfway back to the previous line, for example -172.5 when i is 1. At 120 pixels the single
    // ring at 200 is far away, so a pixel that is not background here means a stray or shifted
    // line.
    const double between = (-360 - (a - 7.5)) * 0.017453292519943295;
    EXPECT_TRUE(RgbOf(shown.pixel(int(std::lround(200 + std::cos(between) * 120)),
                                  int(std::lround(std::sin(between) * 120)))) == kBackground)
        << a - 7.5;
  }
}

TEST_F(SectorWndTest, GridPensAreDashedByTheDashPattern) {
  auto runsAhead = [&](double dash, double gap) {
    Apply([&](tagSECTOR_SETTINGS& s) {
      s.drawGrid = 1;
      s.ringCount = 1;
      s.angleStep = 90;  // one radial line, straight ahead
      s.gridPenWidth = 2;
      s.dashLength = dash;
      s.gapLength = gap;
      s.angleStart = -180;
      s.angleStop = -179.5;
    });
    const QImage shown = Shown();
    std::vector<QPoint> path;
    // Column 100 follows the radial line itself and stops short of the ring at 100 pixels, so each
    // run is one dash.
    for (int y = 5; y <= 90; ++y) path.push_back({100, y});
    return GridRuns(shown, path);
  };
  EXPECT_EQ(runsAhead(1.0, 0.0), 1) << "no gap: solid";
  // Dash and gap are multiples of the pen width, so 2.0 with a pen of 2 makes 4 pixels. A period
  // of 8 over the 86 rows gives ten or eleven dashes, and the bound of 8 does not depend on where
  // the pattern starts.
  EXPECT_GE(runsAhead(2.0, 2.0), 8) << "4-pixel dashes and gaps";
}

TEST_F(SectorWndTest, PlotBackgroundIsStretchedOverTheWholeWindow) {
  QImage picture(2, 1, QImage::Format_ARGB32);
  picture.setPixel(0, 0, 0xFF800000);
  picture.setPixel(1, 0, 0xFF000080);
  wnd.SetPlotBackground(std::make_unique<Gdiplus::Bitmap>(picture));
  wnd.resize(300, 100);  // sector from column 50 to 250
  // The edit is empty, but the call still lays the window out at its new size, which resizing a
  // hidden window does not do by itself.
  Apply([](tagSECTOR_SETTINGS&) {});
  const QImage shown = Shown();
  // Columns 5 and 295 lie outside the sector and far from the middle, where stretching two pixels
  // may mix them, so each shows one pure colour.
  EXPECT_EQ(At(shown, 5, 50), (Rgb{0x80, 0, 0}));
  EXPECT_EQ(At(shown, 295, 50), (Rgb{0, 0, 0x80}));
}

TEST_F(SectorWndTest, TrailPointsWithinFourPixelsOfTheNewestAreLeftOut) {
  Apply([](tagSECTOR_SETTINGS& s) {
    s.drawLocus = 1;
    s.locusRadiusScale = 3;  // a 6-pixel trail around 5-pixel markers
  });
  const QImage plain = Shown();
  // 16 gates is row 50 (the marker covers rows 48 to 52), 17 gates 3.1
  // pixels further, 18 gates 6.25.
  Feed({{17, -90}});
  // The older point is within the limit, so the trail shrinks to a dot of radius 3 that covers
  // rows 47 to 53. If the older point were drawn, the line would run on past row 54.
  Feed({{16, -90}});
  QImage shown = Shown();
  EXPECT_NE(At(shown, 100, 53), At(plain, 100, 53)) << "one point: a dot of radius 3";
  EXPECT_NE(At(shown, 100, 47), At(plain, 100, 47));
  EXPECT_EQ(At(shown, 100, 54), At(plain, 100, 54));
  EXPECT_EQ(At(shown, 100, 46), At(plain, 100, 46));

  // Without this the points of the first half would still belong to the trail of target 1 and the
  // next list would extend it.
  wnd.ClearObjects();
  Feed({{18, -90}});
  Feed({{16, -90}});
  shown = Shown();
  EXPECT_GT(At(shown, 100, 54).r, At(plain, 100, 54).r) << "the line reaches the older point";
  EXPECT_EQ(At(shown, 100, 46), At(plain, 100, 46));
}

// Two targets each walk two gates inward: each trail lies along its own
// target's path.
TEST_F(SectorWndTest, EachTargetDrawsItsOwnTrail) {
  Apply([](tagSECTOR_SETTINGS& s) {
    s.drawLocus = 1;
    s.locusRadiusScale = 3;
  });
  const QImage plain = Shown();
  Feed({{18, -90}, {18, -60}});
  Feed({{16, -90}, {16, -60}});
  const QImage shown = Shown();
  // Past each marker (radius 2.5 around (100, 50) and (125, 43)), on the
  // way to the older point 6.25 pixels further out.
  EXPECT_GT(At(shown, 100, 54).r, At(plain, 100, 54).r) << "the trail at -90 degrees";
  // Range 18 at -60 degrees is 56.25 pixels out, near (128, 48.7), so this pixel is beside the
  // older point and clear of the marker at (125, 43).
  EXPECT_GT(At(shown, 128, 48).r, At(plain, 128, 48).r) << "the trail at -60 degrees";
}

TEST_F(SectorWndTest, AreasLightUpWhileATrackIsInThem) {
  // Rows 40..60, columns 120..160; range 16 at -60 degrees is (125, 43).
  const tagPOLYGON_POINT box[] = {{40, 120}, {40, 160}, {60, 160}, {60, 120}};
  // Points are given as row, then column. Colours carry red in the low byte, so 0x0000FF is the
  // red idle colour and 0x00FF00 the green active one.
  ASSERT_EQ(wnd.AddMonitorArea(box, 4, nullptr, 0, 0x0000FF, 0x00FF00), 0);
  // This pixel is about 97 pixels from the origin, still within the sector but to the right of the
  // box, so a fill that spills over would change it.
  const Rgb plain = At(Shown(), 180, 55);
  Rgb inside = At(Shown(), 150, 55);
  EXPECT_GT(inside.r, inside.g) << inside << " red while idle";

  Feed({{16, -60}});
  inside = At(Shown(), 150, 55);
  EXPECT_GT(inside.g, inside.r) << inside << " green while a track is in it";
  EXPECT_EQ(At(Shown(), 180, 55), plain) << "outside the area";

  // Both steps are needed: the time makes the track old enough, and the empty list is what removes
  // it.
  now += 2000;
  wnd.SetObjectList({});
  inside = At(Shown(), 150, 55);
  EXPECT_GT(inside.r, inside.g) << inside << " red again once the track expired";
  wnd.ClearMonitorAreas();
  EXPECT_LT(At(Shown(), 150, 55).r, 150) << "gone with its slot";
}

TEST_F(SectorWndTest, AreasFillAlternateWithoutOutline) {
  // A five-pointed star drawn in one stroke: its inner pentagon is crossed
  // twice and stays unfilled.
  const tagPOLYGON_POINT star[] = {{10, 100}, {82, 124}, {38, 62}, {38, 138}, {82, 77}};
  const QImage plain = Shown();
  ASSERT_EQ(wnd.AddAlgorithmArea(star, 5, 0x0000FF, 0x00FF00), 0);
  const QImage shown = Shown();
  // A line from here to the outside crosses the star's edges an even number of times, so alternate
  // filling leaves a hole. A winding fill would colour it.
  EXPECT_EQ(At(shown, 100, 50), At(plain, 100, 50)) << "the inner pentagon";
  EXPECT_GT(At(shown, 100, 20).r, At(plain, 100, 20).r) << "a point of the star";
  // The tip is at row 10, so a pen drawn along the edges would be the likeliest thing to show up
  // here.
  EXPECT_EQ(At(shown, 100, 8), At(plain, 100, 8)) << "beyond the tip";
}

TEST_F(SectorWndTest, MonitorPointsReplaceThePixelsAndShowTheirNumber) {
  auto add = [&](double range, double angle, double size, const wchar_t* label) {
    auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
    point->range = range;
    point->angle = angle;
    point->sizeScale = size;
    // AddMonitorPoint is called with the point lock held by the caller. The lock ends with the
    // lambda, before the next grab.
    CAutoBaseLock lock(wnd.MonitorPointLock());
    wnd.AddMonitorPoint(std::move(point), label, 0x0000FF, 0x00FF00);
  };
  add(10, -90, 1, L"");       // (100, 31)
  add(16, -30, 1, L"");       // (143, 25)
  // A scale of 8 makes the radius 8 * 2.5 = 20, so the disc spans rows 11 to 51 and leaves room
  // for the label.
  add(20, -150, 8, L"8");     // (46, 31), 41 pixels wide
  QImage shown = Shown();
  EXPECT_EQ(At(shown, 100, 31), (Rgb{255, 0, 0}));
  EXPECT_EQ(FramePixel(100, 31), 0xFFFF0000u) << "replaced, not blended";
  EXPECT_EQ(At(shown, 143, 25), (Rgb{255, 0, 0}));
  int white = 0;
  // The disc is pure red with a green of 0, so a green above 200 can only come from the white
  // label.
  for (int y = 21; y <= 41; ++y)
    for (int x = 36; x <= 56; ++x) white += At(shown, x, y).g > 200;
  EXPECT_GT(white, 3) << "the label is drawn in white on the disc";
  EXPECT_EQ(At(shown, 46, 31 - 19), (Rgb{255, 0, 0})) << "the disc's rim";

  Feed({{10, -90}});
  shown = Shown();
  // Range 10 is row 31 and the disc's radius is 2.5, so row 29 is still inside it. Only the point
  // that the target touches changes colour.
  EXPECT_EQ(At(shown, 100, 29), (Rgb{0, 255, 0})) << "hit: the active colour over the marker";
  EXPECT_EQ(At(shown, 143, 25), (Rgb{255, 0, 0}));
}

TEST_F(SectorWndTest, ResizeLaysOutAgain) {
  Feed({{16, -90}});
  wnd.resize(400, 300);
  wnd.show();  // a hidden window gets its resize when shown
  EXPECT_EQ(wnd.Model().Geometry().width, 400);
  // Half the width, 200, fits into the 300 rows, so the width decides and the rows below 200 stay
  // empty. The target fed at the old size moves from row 50 to 16 * 200 / 32 = 100.
  EXPECT_EQ(wnd.Model().Geometry().radius, 200);
  EXPECT_EQ(wnd.SectorRect().right, 400);
  const QImage shown = Shown();
  ASSERT_EQ(shown.width(), 400);
  EXPECT_EQ(At(shown, 200, 100), (Rgb{239, 241, 243})) << "the target at its new place";
  EXPECT_EQ(At(shown, 200, 250), kBackground) << "below the sector";
}

TEST_F(SectorWndTest, ABackgroundRebuildIsFollowedByASecondPaintAndThenNone) {
  wnd.show();
  ASSERT_TRUE(WaitFor([&] { return wnd.PaintCount() >= 2 && !wnd.Model().RepaintPending(); }));
  const int paints = wnd.PaintCount();
  // Two rounds, because an event handled in the first may post another that only the second would
  // deliver.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd.PaintCount(), paints);

  wnd.SetGateRange(2, 10, 32);  // marks the background
  // The count is never reset, so the rebuild has to add two paints to the number taken above.
  ASSERT_TRUE(WaitFor([&] { return wnd.PaintCount() >= paints + 2 && !wnd.Model().RepaintPending(); }));
}

TEST_F(SectorWndTest, ABurstOfListsFromAnotherThreadGivesOnePaint) {
  wnd.show();
  ASSERT_TRUE(WaitFor([&] { return wnd.PaintCount() >= 2 && !wnd.Model().RepaintPending(); }));
  const int before = wnd.PaintCount();
  // The whole burst arrives before the GUI thread looks at its queue.
  std::thread lists([&] {
    for (int i = 0; i < 1000; ++i) {
      tagSECTOR_OBJECT_INFO info;
      info.id = 1;
      info.range = 5 + i % 20;
      info.angle = -90;
      wnd.SetObjectList({&info, 1});
    }
  });
  // Joining before any event is processed leaves the whole burst waiting for the GUI thread. If
  // events ran in between, more than one paint would be legitimate.
  lists.join();
  ASSERT_TRUE(WaitFor([&] { return !wnd.Model().RepaintPending(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd.PaintCount() - before, 1);
  // Tracks are read under the target lock. Each list reuses id 1 and the clock stands still, so
  // all points gather in one track and none expires.
  CAutoBaseLock lock(wnd.Model().TargetLock());
  EXPECT_EQ(wnd.Model().Tracks().front()->points.size(), 1000u) << "every list was applied";
}

TEST_F(SectorWndTest, ListsFromAnotherThreadWhileTheGuiThreadChangesAreasAndLayout) {
  wnd.show();
  CSectorListThread lists([&](std::span<const tagSECTOR_OBJECT_INFO> list) { wnd.SetObjectList(list); });
  const tagPOLYGON_POINT area[] = {{5, 5}, {5, 150}, {90, 90}};
  for (int i = 0; i < 12; ++i) {
    // The width cycles through 200, 230 and 260, so each step has another size than the one before
    // and every Apply lays out anew while lists arrive.
    wnd.resize(200 + i % 3 * 30, 100 + i % 2 * 20);
    wnd.AddAlgorithmArea(area, 3, 0xFF, 0xFF00);
    wnd.AddMonitorArea(area, 3, nullptr, 0, 0xFF, 0xFF00);
    wnd.SetGateRange(i % 3, 25, 32);
    Apply([&](tagSECTOR_SETTINGS& s) {
      s.drawLocus = 1;
      s.smoothCount = 1 + i % 3;
    });
    wnd.grab();
    QCoreApplication::processEvents();
    // Steps 4 and 9 clear areas and tracks that have built up, and the following steps fill them
    // again.
    if (i % 5 == 4) {
      wnd.ClearAlgorithmAreas();
      wnd.ClearObjects();
    }
  }
  // The last step, 11, asks for a width of 260. A frame left at an earlier size would show here.
  EXPECT_EQ(wnd.Drawing().Frame().width(), wnd.width());
}

namespace {

// The band shading with the exact angle of every pixel, as a plain pixel
// loop; the drawing takes each row's span by bisection and a quick angle
// checked near every step of the angular term.
void ShadePixelByPixel(uint32_t* pixels, const tagSECTOR_GEOMETRY& g, const tagSECTOR_SETTINGS& s, double gateMin,
                       double gateMax) {
  const double radius = g.radius;
  // gateMax belongs to the band, so the outer edge is the far side of that gate: gate 15 at 3.125
  // pixels each ends at 50. Both limits are exclusive in the test below.
  const double inner = g.pixelsPerGate * gateMin, outer = (gateMax + 1.0) * g.pixelsPerGate;
  const double halfSpan = std::fabs((s.angleStop - s.angleStart) * 0.5);
  for (int y = std::max<int>(g.sector.top, 0); y < std::min<int>(g.sector.bottom, g.height); ++y)
    for (int x = std::max<int>(g.sector.left, 0); x < std::min<int>(g.sector.right, g.width); ++x) {
      const double dx = x - g.originX, dy = y - g.originY, d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      const double theta = g.PixelAngle(x, y);
      if (theta < s.angleStart || theta > s.angleStop) continue;
      const uint32_t h = inner < d && d < outer ? kSectorInsideShade : kSectorOutsideShade;
      // The cap keeps the conversion to an integer defined when the half span is tiny. A large
      // value does no harm, since a is limited to 255 further down.
      const int64_t t1 =
          halfSpan > 0.0 ? static_cast<int64_t>(std::min(std::fabs(theta + 90.0) * 255.0 / halfSpan, 1e12)) : 0;
      // Zero or negative, because pixels beyond the radius were skipped, so subtracting it adds
      // the distance term and a cannot drop below 0.
      const int64_t t2 = static_cast<int64_t>((radius - d) * -255.0 / radius);
      int64_t a = (t1 - t2) / 2;
      a = std::min<int64_t>(a * (h >> 24) / 255, 255);
      // The alpha of a shade of alpha a laid over a layer of alpha 128. It runs from 128 at a = 0
      // to 255 at a = 255, so the division by k below never meets 0.
      const int64_t k = a - (a * 128) / 255 + 128;
      uint32_t& p = pixels[size_t(y) * g.width + x];
      uint32_t out = static_cast<uint32_t>(std::clamp<int64_t>(k, 0, 255)) << 24;
      for (int shift : {16, 8, 0}) {
        const int64_t pc = (p >> shift) & 0xFFu, hc = (h >> shift) & 0xFFu;
        // The shade has the weight a / k: at a = 0 the channel stays as it was, at 255 it becomes
        // the shade's own value.
        out |= static_cast<uint32_t>(std::clamp<int64_t>(pc + (hc - pc) * a / k, 0, 255)) << shift;
      }
      p = out;
    }
}

}  // namespace

TEST(SectorShading, EqualsThePixelByPixelShadingForEverySpanAndView) {
  struct Case {
    int width, height, topView;
    double start, stop, gateMin, gateMax;
  };
  // The spans include the limits: a single angle, one of 0.002 degrees, one wider than the half
  // circle, and -100 to -200, where the start lies past the stop, no angle fits and both versions
  // have to leave every pixel alone.
  const Case cases[] = {
      {200, 100, 1, -180, 0, 0, 31},       {200, 100, 0, -180, 0, 4, 11},     {301, 157, 1, -135, -45, 2, 20},
      {301, 157, 0, -170, -10, 2, 20},     {640, 360, 1, -90, -90, 1, 30},    {640, 360, 0, -90.001, -89.999, 1, 30},
      {97, 211, 1, -200, 10, 3, 9},        {333, 120, 0, -100, -200, 0, 31},  {1920, 1080, 1, -180, 0, 0, 31},
      {1920, 1080, 0, -150.5, -29.25, 5, 25},
  };
  for (const Case& c : cases) {
    CObjectSectorModel model;
    tagSECTOR_SETTINGS s = model.GetSettings();
    s.topViewMode = c.topView;
    s.angleStart = c.start;
    s.angleStop = c.stop;
    model.SetSettings(s);
    model.SetClientSize(c.width, c.height);
    model.UpdateLayout();
    // A background that varies, so every channel's blend is seen.
    std::vector<uint32_t> expected(size_t(c.width) * c.height);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    // Copied before either shading runs, so both start from the same pixels.
    std::vector<uint32_t> shaded = expected;
    ShadePixelByPixel(expected.data(), model.Geometry(), s, c.gateMin, c.gateMax);
    ShadeSectorGateBand(shaded.data(), model.Geometry(), s, c.gateMin, c.gateMax);
    // The index counts row by row, so dividing it by the width gives the row and the remainder
    // gives the column.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), shaded.begin());
    EXPECT_TRUE(mismatch.first == expected.end())
        << c.width << "x" << c.height << " view " << c.topView << " span " << c.start << ".." << c.stop
        << ": first difference at pixel " << (mismatch.first - expected.begin());
  }
}

// A small sector with its background drawn, on a clock the test moves.
class SectorIncrementalPaint : public ::testing::Test {
protected:
  static constexpr int kW = 320, kH = 180;
  void SetUp() override {
    model.SetClock([this] { return now; });
    model.SetLabelPainter([this](uint32_t* p, int side, const std::wstring& label) { draw.DrawLabel(p, side, label); });
    s = model.GetSettings();
    s.radiusScale = 2.0;
    s.displayTime = 600;
    model.SetSettings(s);
    model.SetClientSize(kW, kH);
    draw.Resize(kW, kH, s.radiusScale);
    model.UpdateLayout();
    // The result is dropped because the background is rebuilt right below in any case.
    model.TakeBackgroundMark();
    draw.RebuildBackground(model);
  }
  CObjectSectorModel model;
  CObjectSectorDraw draw;
  uint32_t now = 10000;
  tagSECTOR_SETTINGS s;
};

// Paints that restore only what the last one drew give the frame a paint
// from scratch gives, and name every pixel they changed.
TEST_F(SectorIncrementalPaint, EveryFrameEqualsAFullComposeAndItsChangesAreNamed) {
  const tagPOLYGON_POINT detect[] = {{10, 60}, {10, 260}, {170, 260}, {170, 60}};
  const tagPOLYGON_POINT monitor[] = {{60, 140}, {60, 200}, {110, 200}, {110, 140}};
  model.AddAlgorithmArea(detect, 4, 0xFF0000, 0x00FF00);
  model.AddMonitorArea(monitor, 4, nullptr, 0, 0x0000FF, 0x00FFFF);
  {
    auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
    point->range = 14;
    point->angle = -80;
    CAutoBaseLock lock(model.MonitorPointLock());
    model.AddMonitorPoint(std::move(point), L"1", 0xFFFF00, 0x54DC);
  }
  model.RebuildMarkedMasks();

  QImage previous;
  std::vector<tagSECTOR_OBJECT_INFO> records(3);
  for (int step = 0; step < 40; ++step) {
    std::vector<tagSECTOR_OBJECT_INFO> list;
    // Two targets walk through the areas and past the monitor point; a
    // third comes and goes, so tracks expire.
    for (int i = 0; i < 3; ++i) {
      records[i].id = i + 1;
      records[i].range = 6.0 + i * 5 + step * 0.4;
      records[i].angle = -150.0 + i * 40 + step * 2.0;
      // The third target is missing for eight steps at a time, for example 4 to 11. That is 800 ms
      // against a display time of 600, so its track expires before it returns.
      if (i < 2 || step % 12 < 4) list.push_back(records[i]);
    }
    if (step % 7 == 6) list.clear();  // a list without targets: expiry only
    model.SetObjectList(list);
    if (step == 20) model.ClearMonitorAreas();
    if (step == 30) model.AddMonitorArea(monitor, 4, nullptr, 0, 0x0000FF, 0x00FFFF);
    model.RebuildMarkedMasks();
    // Time moves after the list, so the markers are already 100 ms old when painted and fading is
    // part of every comparison.
    now += 100;
    draw.ComposeFrame(model);

    // A new drawing has no earlier paint to restore from, so it composes everything. It has to use
    // the same model at the same time, or the two frames would differ for that reason alone.
    CObjectSectorDraw fresh;
    fresh.Resize(kW, kH, s.radiusScale);
    fresh.RebuildBackground(model);
    fresh.ComposeFrame(model);
    // A copy of its own, because the next ComposeFrame writes into the drawing's frame and
    // previous would otherwise change with it.
    const QImage frame = draw.Frame().copy();
    ASSERT_EQ(frame, fresh.Frame()) << "step " << step;

    if (!previous.isNull()) {
      QRegion changed;
      // The check goes one way: the rectangles may cover pixels that stayed the same, but a
      // changed pixel outside them fails, since a window repainting only those rectangles would
      // keep showing the old one.
      for (const QRect& r : draw.ChangedRects()) changed += r;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          if (frame.pixel(x, y) != previous.pixel(x, y)) {
            ASSERT_TRUE(changed.contains(QPoint(x, y))) << "step " << step << " pixel " << x << ", " << y;
          }
    }
    previous = frame;
  }
}

// A paint of the scene the frame already shows changes nothing; every
// change a user would see (fading, a target, a monitor point's hit, the
// look) paints the frame a paint from scratch gives.
TEST_F(SectorIncrementalPaint, AnUnchangedSceneLeavesTheFrameAndEveryChangePaints) {
  {
    auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
    point->range = 14;
    point->angle = -80;
    CAutoBaseLock lock(model.MonitorPointLock());
    model.AddMonitorPoint(std::move(point), L"1", 0xFFFF00, 0x54DC);
  }
  auto list = [&](double range, double angle) {
    tagSECTOR_OBJECT_INFO record;
    record.id = 1;
    record.range = range;
    record.angle = angle;
    model.SetObjectList(std::span<const tagSECTOR_OBJECT_INFO>(&record, 1));
  };
  list(8, -120);
  list(9, -118);
  model.RebuildMarkedMasks();
  // Brings the frame up to the starting scene, so that the first step really has nothing to paint.
  draw.ComposeFrame(model);

  struct Step {
    const char* what;
    std::function<void()> change;
    bool paints;
  };
  // The steps run in order on one scene, and each relies on what the last one left. The empty list
  // after the hit shows that a hit follows the latest list, while the track itself stays until its
  // display time is over.
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"a list without targets, no time gone by", [&] { model.SetObjectList({}); }, false},
      {"time goes by: the track fades", [&] { now += 100; }, true},
      {"nothing again", [] {}, false},
      {"the target moves", [&] { list(10, -116); }, true},
      {"the target reaches the monitor point", [&] { list(14, -80); }, true},
      {"it stands still: a new point under the marker", [&] { list(14, -80); }, false},
      {"a list without targets: the hit goes", [&] { model.SetObjectList({}); }, true},
      {"nothing once more", [] {}, false},
      {"wider trails",
       [&] {
         s.locusRadiusScale = 1.0;
         model.SetSettings(s);
       },
       true},
      {"the monitor point gone", [&] { model.ClearMonitorPoints(); }, true},
      {"the track expires", [&] { now += 1000, model.SetObjectList({}); }, true},
      {"nothing at last", [] {}, false},
  };
  for (const Step& step : steps) {
    const QImage before = draw.Frame().copy();
    step.change();
    model.RebuildMarkedMasks();
    draw.ComposeFrame(model);
    // An empty list of rectangles is how ComposeFrame tells that it left the frame alone.
    EXPECT_EQ(!draw.ChangedRects().empty(), step.paints) << step.what;
    CObjectSectorDraw fresh;
    fresh.Resize(kW, kH, s.radiusScale);
    fresh.RebuildBackground(model);
    fresh.ComposeFrame(model);
    ASSERT_EQ(draw.Frame(), fresh.Frame()) << step.what;
    if (step.paints) {
      // Guards the other side: a step that reports a paint must have altered at least one pixel.
      EXPECT_NE(draw.Frame(), before) << step.what;
    }
  }
}

TEST_F(SectorWndTest, AListThatMovesOneTargetRepaintsOnlyAroundIt) {
  wnd.resize(400, 200);
  Apply([](tagSECTOR_SETTINGS& s) { s.drawLocus = 1; });
  wnd.show();
  ASSERT_TRUE(WaitFor([&] { return wnd.PaintCount() >= 2 && !wnd.Model().RepaintPending(); }));
  QCoreApplication::processEvents();

  PaintRegions paints;
  wnd.installEventFilter(&paints);
  for (int step = 0; step < 10; ++step) {
    // Cleared before the list is fed, so the first region recorded belongs to this step.
    paints.regions.clear();
    now += 32;
    Feed({{10 + step * 0.5, -90}});
    ASSERT_TRUE(WaitFor([&] { return !paints.regions.empty() && !wnd.Model().RepaintPending(); }));
    const QRect box = paints.regions.front().boundingRect();
    // The limit is 80000 / 20 = 4000 square pixels, a twentieth of the window. Half a gate moves
    // the target only 200 / 32 / 2, about 3 pixels.
    EXPECT_LT(box.width() * box.height(), 400 * 200 / 20) << "step " << step << ": " << box.width() << "x"
                                                           << box.height();
    int x, y;
    wnd.Model().Geometry().Position(10 + step * 0.5, -90, &x, &y);
    EXPECT_TRUE(box.contains(x, y)) << "step " << step;
  }
  wnd.removeEventFilter(&paints);
  // What the screen shows, pieced together from the small paints, is the frame.
  const QImage screen = wnd.screen()->grabWindow(wnd.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage& frame = wnd.Drawing().Frame();
  ASSERT_EQ(screen.size(), frame.size());
  // Only the low 24 bits are compared, since the frame keeps the shading's alpha and the screen
  // image has none.
  int differing = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      differing += (screen.pixel(x, y) & 0xFFFFFFu) != (frame.pixel(x, y) & 0xFFFFFFu);
  EXPECT_EQ(differing, 0);
}

// A target standing still adds a point under its marker at every list:
// nothing on screen changes, so no paint; the list that moves it paints.
TEST_F(SectorWndTest, AListThatChangesNothingOnScreenGivesNoPaint) {
  wnd.resize(400, 200);
  Apply([](tagSECTOR_SETTINGS& s) { s.drawLocus = 1; });
  wnd.show();
  Feed({{10, -90}});
  ASSERT_TRUE(WaitFor([&] { return wnd.PaintCount() >= 2 && !wnd.Model().RepaintPending(); }));
  QCoreApplication::processEvents();

  PaintRegions paints;
  wnd.installEventFilter(&paints);
  // The clock moves too, but each list renews the target, so its marker does not fade from one
  // list to the next.
  for (int step = 0; step < 5; ++step) {
    now += 32;
    Feed({{10, -90}});
    ASSERT_TRUE(WaitFor([&] { return !wnd.Model().RepaintPending(); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(paints.regions.size(), 0u) << "lists that change nothing on screen";
  {
    CAutoBaseLock lock(wnd.Model().TargetLock());
    // One point from the list before the loop and five from within it.
    EXPECT_EQ(wnd.Model().Tracks().front()->points.size(), 6u) << "every list was applied";
  }

  paints.regions.clear();
  now += 32;
  // Two gates further is 12.5 pixels, well clear of the old marker. It proves that the filter does
  // record paints and that the silence above was real.
  Feed({{12, -90}});
  ASSERT_TRUE(WaitFor([&] { return !paints.regions.empty() && !wnd.Model().RepaintPending(); }));
  int x, y;
  wnd.Model().Geometry().Position(12, -90, &x, &y);
  EXPECT_TRUE(paints.regions.front().boundingRect().contains(x, y));
  wnd.removeEventFilter(&paints);
}
