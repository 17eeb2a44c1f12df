#include "procyra/pipeline/PipelineReplayFlag.h"

#include <atomic>

namespace {
std::atomic<const int*> g_replayFlag{nullptr};  // the bound flag; the flag itself is written only while stopped
}

void Pipeline_SetReplayFlag(const int* flag) { g_replayFlag.store(flag, std::memory_order_release); }

int Pipeline_IsReplaying() {
  const int* flag = g_replayFlag.load(std::memory_order_acquire);
  return flag && *flag ? 1 : 0;
}
