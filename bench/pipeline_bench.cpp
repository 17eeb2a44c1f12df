// Throughput of the push pipeline: blocks handed through a chain of
// filters, each stage on its own delivery thread, sharing one payload.
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/parameter/RadarParameter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Passes every item on; the last stage counts what arrives.
class PassStage : public CBaseDataFollowPushOutput {
public:
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    if (GetOutputCount() > 0) {
      PushOutputBuffer(item);
      return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_arrived;
    m_changed.notify_all();
  }
  void WaitFor(int64_t count) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return m_arrived >= count; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int64_t m_arrived = 0;  // guarded by m_lock
};

}  // namespace

// Arguments: stages in the chain, block size in bytes. Runs as a replay,
// so a stage that falls behind holds the producer back instead of
// dropping, and every block arrives.
static void BM_PushChain(benchmark::State& state) {
  gRadarParameter.ReplayFlag = 1;
  const int stages = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PassStage>> chain;
  for (int i = 0; i < stages; ++i) {
    chain.push_back(std::make_unique<PassStage>());
    chain.back()->SetName(("Stage" + std::to_string(i)).c_str());
    if (i > 0) chain[i - 1]->AddOutput(chain[i].get());
  }
  chain.front()->Start();
  std::vector<unsigned char> block(static_cast<size_t>(state.range(1)), 0x5A);
  int64_t pushed = 0;
  for (auto _ : state) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(static_cast<uint64_t>(pushed), 0, -1, block.data(),
                                                          static_cast<int>(block.size()));
    chain.front()->PushData(item, 0);
    DataFollowBuffer_Release(item);
    ++pushed;
  }
  chain.back()->WaitFor(pushed);
  chain.front()->PrepareStop();
  chain.front()->FinishStop();
  gRadarParameter.ReplayFlag = 0;
  state.SetItemsProcessed(pushed);
  state.SetBytesProcessed(pushed * state.range(1));
}
BENCHMARK(BM_PushChain)->Args({2, 4096})->Args({4, 4096})->Args({4, 262144})->UseRealTime();
