// Speed of the main window's handling of one target list on one core, as
// its listener does it: 10 targets a list, the result log open, the slots,
// and the records handed to a 1920 x 1080 sector display model with 4
// areas (lists 32 ms apart on the model's clock, so trails keep their
// length); next to it the 10 log lines alone. The goal: at least 1000 times
// the frame rate of 32 ms frames (31250 lists/s); "x_frame_rate" reports
// the multiple. Run it on one core (taskset -c N).
#include "scoutra/ObjectResults.h"

#include "commora/FileOps.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kFramesPerSecond = 1000.0 / 32.0;
// The log is started afresh now and then, so a long run does not fill the disk.
constexpr int64_t kListsPerLog = 20000;

// Ten targets spread over the sector, inside the visible range band.
struct Lists {
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> entries;
  CPtrListCtrl list;
  Lists() {
    for (int i = 0; i < 10; ++i)
      entries.push_back({100 + i, 6.0 + 2.5 * i, 0.6 + i * 0.25, 0.5 - i * 0.1, -45.0 + 10 * i, 0.0, 35.0, 0});
    for (auto& e : entries) list.AddData(&e);
  }
};

// The display's model as the main window lays it out: 1920 x 1080, 32
// gates, two detection areas over the targets' halves and two monitor areas.
struct Sector {
  CObjectSectorModel model;
  uint32_t now = 100000;
  Sector() {
    model.SetClock([this] { return now; });
    model.SetClientSize(1920, 1080);
    tagSECTOR_SETTINGS s = model.GetSettings();
    s.angleStart = -150;
    s.angleStop = -30;
    s.smoothCount = 3;
    model.SetSettings(s);
    model.SetGateRange(0, 31, 32);
    model.UpdateLayout();
    const tagPOLYGON_POINT left[] = {{0, 0}, {0, 1080}, {1080, 1080}, {1080, 0}};
    const tagPOLYGON_POINT right[] = {{0, 1080}, {0, 2160}, {1080, 2160}, {1080, 1080}};
    const tagPOLYGON_POINT near[] = {{0, 700}, {0, 1460}, {400, 1460}, {400, 700}};
    const tagPOLYGON_POINT far[] = {{500, 200}, {500, 1900}, {900, 1900}, {900, 200}};
    model.AddAlgorithmArea(left, 4, 0xFFFF00, 0x54DC);
    model.AddAlgorithmArea(right, 4, 0xFFFF00, 0x54DC);
    model.AddMonitorArea(near, 4, nullptr, 0, 0xFFFF00, 0x54DC);
    model.AddMonitorArea(far, 4, nullptr, 0, 0xFFFF00, 0x54DC);
    model.RebuildMarkedMasks();
  }
};

class LogFolder {
public:
  LogFolder() {
    char pattern[] = "/tmp/vrx_results_bench_XXXXXX";
    if (mkdtemp(pattern)) m_path = std::string(pattern) + "/";
  }
  ~LogFolder() { RemoveFileA(m_path.c_str()); }
  void Reopen(CObjectResults& results) {
    results.CloseResultLog();
    RemoveFileA((m_path + "Log").c_str());
    results.OpenResultLog(m_path);
  }

private:
  std::string m_path;
};

void Report(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations());
  state.counters["x_frame_rate"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / kFramesPerSecond, benchmark::Counter::kIsRate);
}

void BM_ObjectList10_SlotsSectorAndLog(benchmark::State& state) {
  Lists lists;
  Sector sector;
  LogFolder folder;
  CObjectResults results;
  folder.Reopen(results);
  int64_t n = 0;
  for (auto _ : state) {
    results.OnObjectList(&lists.list, &sector.model);
    sector.now += 32;
    if (++n % kListsPerLog == 0) {
      state.PauseTiming();
      folder.Reopen(results);
      state.ResumeTiming();
    }
  }
  Report(state);
  CAutoBaseLock lock(sector.model.TargetLock());
  state.counters["tracks"] = static_cast<double>(sector.model.Tracks().size());  // all 10 reach the display
}
BENCHMARK(BM_ObjectList10_SlotsSectorAndLog);

void BM_ObjectList10_LogLinesAlone(benchmark::State& state) {
  Lists lists;
  const tagLOG_TIME now = LocalLogTime();
  FILE* file = fopen("/dev/null", "wb");
  for (auto _ : state) {
    for (const auto& entry : lists.entries) {
      const std::string line = FormatResultLogLine(now, entry);
      WriteAll(file, line.data(), line.size());
    }
  }
  fclose(file);
  Report(state);
}
BENCHMARK(BM_ObjectList10_LogLinesAlone);

}  // namespace
