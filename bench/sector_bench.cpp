// The sector display at 1920 x 1080 on one core: one paint of a busy scene
// (100 tracks of 40 trail points, 4 detection and 4 monitor areas, 8
// monitor points, background built), the same paint after each list, a
// paint of the empty scene, a background rebuild, a layout (gate mask and
// hit masks) and a rebuild of the hit mask of 32 areas, each reported as a
// ratio to an empty paint (the background copied into the whole frame,
// nothing else) measured in the same run, in processor time. Run it on one
// core (taskset -c N).
// Goals: a paint at most 6 x (median), the mask at most 10 x the empty paint.
// The busy scene painted again unchanged leaves the frame as it is; the
// paint after a list that moves every target is the one to watch.
#include "scoutra/ObjectSectorDraw.h"

#include "commora/DrawBuffer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <span>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "sector_bench";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);  // lives for the whole run
  }
}

// The model and pixels of one window, laid out and with its background built.
struct Sector {
  std::vector<tagSECTOR_OBJECT_INFO> records = std::vector<tagSECTOR_OBJECT_INFO>(100);
  CObjectSectorModel model;
  CObjectSectorDraw draw;
  uint32_t now = 100000;

  Sector() {
    EnsureGuiApplication();
    model.SetClock([this] { return now; });
    model.SetLabelPainter([this](uint32_t* p, int side, const std::wstring& label) { draw.DrawLabel(p, side, label); });
    model.SetClientSize(kWidth, kHeight);
    draw.Resize(kWidth, kHeight, model.Settings().radiusScale);
    model.UpdateLayout();
    draw.RebuildBackground(model);
  }

  // Lists at 20 Hz: every track gets 40 points, 0 to 1950 ms old.
  void AddTracks() {
    for (int step = 0; step < 40; ++step) AddList(step);
  }

  // One list of the walk; steps past 39 start it again.
  void AddList(int step) {
    step %= 40;
    for (int i = 0; i < 100; ++i) {
      tagSECTOR_OBJECT_INFO& r = records[i];
      r.id = i;
      // Each target walks 0.12 gates and 0.25 degrees a list, some
      // outward, some inward, spread over the sector.
      const double direction = i % 2 ? 1.0 : -1.0;
      r.range = 4.0 + (i * 7) % 22 + direction * 0.12 * step;
      r.angle = -170.0 + (i * 37) % 160 + direction * 0.25 * step;
    }
    model.SetObjectList(records);
    now += 50;
  }

  // wholeFirst: the first detection area covers the whole sector, so that
  // no target of a list is left out.
  void AddAreasAndPoints(bool wholeFirst = false) {
    for (int k = 0; k < 4; ++k) {
      const int row = 100 + 180 * k, column = 150 + 420 * k;
      const RECT r = model.SectorRect();
      const int rows = r.bottom - r.top, columns = r.right - r.left;
      const tagPOLYGON_POINT whole[] = {{0, 0}, {0, columns}, {rows, columns}, {rows, 0}};
      const tagPOLYGON_POINT detect[] = {
          {row, column}, {row, column + 260}, {row + 170, column + 300}, {row + 190, column - 20}};
      const tagPOLYGON_POINT monitor[] = {{row + 40, column + 120},
                                          {row + 30, column + 330},
                                          {row + 200, column + 380},
                                          {row + 230, column + 160},
                                          {row + 120, column + 90}};
      model.AddAlgorithmArea(wholeFirst && k == 0 ? whole : detect, 4, 0xFFFF00, 0x54DC);
      model.AddMonitorArea(monitor, 5, nullptr, 0, 0x00FF00, 0x0000FF);
    }
    model.RebuildMarkedMasks();
    CAutoBaseLock lock(model.MonitorPointLock());
    for (int k = 0; k < 8; ++k) {
      auto point = std::make_unique<tagSECTOR_MONITOR_POINT>();
      point->range = 6 + 3 * k;
      point->angle = -160 + 20 * k;
      point->sizeScale = 1.0 + (k % 3) * 0.5;
      model.AddMonitorPoint(std::move(point), std::to_wstring(k + 1), 0xFFFF00, 0x54DC);
    }
  }
};

// Processor time of this process (Qt fills large spans on helper threads,
// which count too); other work on the machine does not.
double ProcessSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Time of one call, the best of five rounds of n calls.
template <class F>
double SecondsPerCall(F&& call, int n) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const double start = ProcessSeconds();
    for (int i = 0; i < n; ++i) call();
    best = std::min(best, (ProcessSeconds() - start) / n);
  }
  return best;
}

// The anchor: the background copied into a frame of the client size, as a
// paint of nothing but the background does it.
double EmptyPaintSeconds() {
  static const double seconds = [] {
    std::vector<uint32_t> background(size_t{kWidth} * kHeight, kSectorBackgroundColour), frame(background.size());
    return SecondsPerCall(
        [&] {
          DrawBufferOnBuffer(frame.data(), kWidth, kHeight, 0, 0, background.data(), kWidth, kHeight, 4);
          benchmark::DoNotOptimize(frame.data());
          benchmark::ClobberMemory();
        },
        50);
  }();
  return seconds;
}

// Runs call as the benchmark's body and reports its time over the empty
// paint; prepare runs before each call, untimed.
template <class F, class P>
void RunAgainstEmptyPaint(benchmark::State& state, F&& call, P&& prepare) {
  const double empty = EmptyPaintSeconds();
  int64_t calls = 0;
  double spent = 0.0;
  for (auto _ : state) {
    prepare();
    const double start = ProcessSeconds();
    call();
    spent += ProcessSeconds() - start;
    ++calls;
  }
  const double each = spent / double(calls);
  state.counters["x_empty_paint"] = each / empty;
  state.counters["empty_paint_ms"] = empty * 1e3;
}

template <class F>
void RunAgainstEmptyPaint(benchmark::State& state, F&& call) {
  RunAgainstEmptyPaint(state, call, [] {});
}

void BM_SectorEmptyPaint(benchmark::State& state) {
  Sector sector;
  RunAgainstEmptyPaint(state, [&] { sector.draw.ComposeFrame(sector.model); });
}
BENCHMARK(BM_SectorEmptyPaint)->Unit(benchmark::kMillisecond);

// The busy scene painted again after a list that changes nothing on
// screen (no targets, no time gone by: nothing expires, nothing fades).
void BM_SectorPaint(benchmark::State& state) {
  Sector sector;
  sector.AddTracks();
  sector.AddAreasAndPoints();
  RunAgainstEmptyPaint(
      state,
      [&] {
        sector.model.RebuildMarkedMasks();
        sector.draw.ComposeFrame(sector.model);
      },
      [&] { sector.model.SetObjectList({}); });
}
BENCHMARK(BM_SectorPaint)->Unit(benchmark::kMillisecond);

// The busy scene painted after every list that moves each of the 100
// targets one step on (the first detection area covers the sector, so no
// target is left out).
void BM_SectorPaintAfterListEveryTarget(benchmark::State& state) {
  Sector sector;
  sector.AddAreasAndPoints(true);
  sector.model.RebuildMarkedMasks();
  sector.AddTracks();
  sector.draw.ComposeFrame(sector.model);
  int step = 40;
  RunAgainstEmptyPaint(
      state, [&] { sector.draw.ComposeFrame(sector.model); }, [&] { sector.AddList(step++); });
}
BENCHMARK(BM_SectorPaintAfterListEveryTarget)->Unit(benchmark::kMillisecond);

// The same after every list, with the areas of the busy scene: only the
// targets inside a detection area stay (about a fifth of them).
void BM_SectorPaintAfterList(benchmark::State& state) {
  Sector sector;
  sector.AddTracks();
  sector.AddAreasAndPoints();
  sector.model.RebuildMarkedMasks();
  sector.draw.ComposeFrame(sector.model);
  // The walk goes on (starting again every 40 lists), so the scene stays as busy.
  int step = 40;
  RunAgainstEmptyPaint(
      state, [&] { sector.draw.ComposeFrame(sector.model); }, [&] { sector.AddList(step++); });
}
BENCHMARK(BM_SectorPaintAfterList)->Unit(benchmark::kMillisecond);

// One target moving over the busy background, the simulator's case.
void BM_SectorPaintOneTarget(benchmark::State& state) {
  Sector sector;
  sector.AddAreasAndPoints(true);  // the target stays in a detection area
  sector.model.RebuildMarkedMasks();
  tagSECTOR_OBJECT_INFO record;
  record.id = 1;
  int step = 0;
  RunAgainstEmptyPaint(
      state, [&] { sector.draw.ComposeFrame(sector.model); },
      [&] {
        record.range = 10.0 + (step++ % 40) * 0.1;
        record.angle = -90.0;
        sector.model.SetObjectList(std::span<const tagSECTOR_OBJECT_INFO>(&record, 1));
        sector.now += 32;
      });
}
BENCHMARK(BM_SectorPaintOneTarget)->Unit(benchmark::kMillisecond);

void BM_SectorBackgroundRebuild(benchmark::State& state) {
  Sector sector;
  RunAgainstEmptyPaint(state, [&] { sector.draw.RebuildBackground(sector.model); });
}
BENCHMARK(BM_SectorBackgroundRebuild)->Unit(benchmark::kMillisecond);

// A layout at start-up: geometry, gate mask and hit masks; the whole span
// and a narrower one, whose mask needs the angle.
void BM_SectorLayout(benchmark::State& state) {
  Sector sector;
  tagSECTOR_SETTINGS settings = sector.model.GetSettings();
  if (state.range(0)) {
    settings.angleStart = -150.0;
    settings.angleStop = -30.0;
  }
  sector.model.SetSettings(settings);
  RunAgainstEmptyPaint(state, [&] { sector.model.UpdateLayout(); });
}
BENCHMARK(BM_SectorLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SectorHitMask32Areas(benchmark::State& state) {
  Sector sector;
  std::vector<tagSECTOR_AREA> areas(kSectorAreaSlots);
  for (int j = 0; j < kSectorAreaSlots; ++j) {
    // Pentagons of about 300 x 200 pixels over the sector, some overlapping.
    const double cx = 160 + (j % 8) * 230, cy = 130 + (j / 8) * 210;
    areas[j].used = true;
    for (int k = 0; k < 5; ++k) {
      const double a = k * 2 * 3.141592653589793 / 5 + j;
      areas[j].hitPolygon.push_back({int(cy + 110 * std::sin(a)), int(cx + 160 * std::cos(a))});
    }
  }
  CLargeBuffer<uint32_t> mask;
  RunAgainstEmptyPaint(state, [&] { BuildSectorHitMask(areas.data(), kWidth, kHeight, &mask); });
}
BENCHMARK(BM_SectorHitMask32Areas)->Unit(benchmark::kMillisecond);

}  // namespace
