// Speed of the main window's handling of one target list on one core: 10
// targets a list with the result log open (slots and log lines), next to
// the 10 log lines alone. The goal: at least 1000 times the frame rate of
// 32 ms frames (31250 lists/s); "x_frame_rate" reports the multiple.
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

struct Lists {
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> entries;
  CPtrListCtrl list;
  Lists() {
    for (int i = 0; i < 10; ++i)
      entries.push_back({100 + i, 20.0 + i, 2.0 + i * 0.1, 0.5 - i * 0.1, -40.0 + 8 * i, 0.0, 35.0, 0});
    for (auto& e : entries) list.AddData(&e);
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

void BM_ObjectList10_SlotsAndLog(benchmark::State& state) {
  Lists lists;
  LogFolder folder;
  CObjectResults results;
  folder.Reopen(results);
  int64_t n = 0;
  for (auto _ : state) {
    results.OnObjectList(&lists.list);
    if (++n % kListsPerLog == 0) {
      state.PauseTiming();
      folder.Reopen(results);
      state.ResumeTiming();
    }
  }
  Report(state);
}
BENCHMARK(BM_ObjectList10_SlotsAndLog);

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
