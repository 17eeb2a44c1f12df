// The sector display at 1920 x 1080 on one core: one paint of a busy scene
// (100 tracks of 40 trail points, 4 detection and 4 monitor areas, 8
// monitor points, background built), a background rebuild and a rebuild of
// the hit mask of 32 areas, each reported as a ratio to an empty paint (the
// background copied into the frame, nothing else) measured in the same run,
// in processor time. Run it on one core (taskset -c N).
// Goals: a paint at most 8 x, the mask at most 10 x the empty paint.
#include "scoutra/ObjectSectorDraw.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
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
    std::vector<tagSECTOR_OBJECT_INFO> records(100);
    for (int step = 0; step < 40; ++step) {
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
  }

  void AddAreasAndPoints() {
    for (int k = 0; k < 4; ++k) {
      const int row = 100 + 180 * k, column = 150 + 420 * k;
      const tagPOLYGON_POINT detect[] = {
          {row, column}, {row, column + 260}, {row + 170, column + 300}, {row + 190, column - 20}};
      const tagPOLYGON_POINT monitor[] = {{row + 40, column + 120},
                                          {row + 30, column + 330},
                                          {row + 200, column + 380},
                                          {row + 230, column + 160},
                                          {row + 120, column + 90}};
      model.AddAlgorithmArea(detect, 4, 0xFFFF00, 0x54DC);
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

double EmptyPaintSeconds() {
  static const double seconds = [] {
    Sector empty;
    return SecondsPerCall([&] { empty.draw.ComposeFrame(empty.model); }, 50);
  }();
  return seconds;
}

// Runs call as the benchmark's body and reports its time over the empty paint.
template <class F>
void RunAgainstEmptyPaint(benchmark::State& state, F&& call) {
  const double empty = EmptyPaintSeconds();
  int64_t calls = 0;
  const double start = ProcessSeconds();
  for (auto _ : state) {
    call();
    ++calls;
  }
  const double each = (ProcessSeconds() - start) / double(calls);
  state.counters["x_empty_paint"] = each / empty;
  state.counters["empty_paint_ms"] = empty * 1e3;
}

void BM_SectorEmptyPaint(benchmark::State& state) {
  Sector sector;
  RunAgainstEmptyPaint(state, [&] { sector.draw.ComposeFrame(sector.model); });
}
BENCHMARK(BM_SectorEmptyPaint)->Unit(benchmark::kMillisecond);

void BM_SectorPaint(benchmark::State& state) {
  Sector sector;
  sector.AddTracks();
  sector.AddAreasAndPoints();
  RunAgainstEmptyPaint(state, [&] {
    sector.model.RebuildMarkedMasks();
    sector.draw.ComposeFrame(sector.model);
  });
}
BENCHMARK(BM_SectorPaint)->Unit(benchmark::kMillisecond);

void BM_SectorBackgroundRebuild(benchmark::State& state) {
  Sector sector;
  RunAgainstEmptyPaint(state, [&] { sector.draw.RebuildBackground(sector.model); });
}
BENCHMARK(BM_SectorBackgroundRebuild)->Unit(benchmark::kMillisecond);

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
  std::vector<uint32_t> mask;
  RunAgainstEmptyPaint(state, [&] { BuildSectorHitMask(areas.data(), kWidth, kHeight, &mask); });
}
BENCHMARK(BM_SectorHitMask32Areas)->Unit(benchmark::kMillisecond);

}  // namespace
