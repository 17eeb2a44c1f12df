#include "commora/BaseTime.h"

#include <chrono>
#include <thread>
#include <time.h>

#ifdef VRX_FUZZ_BUILD
// Fuzz builds: each thread's time moves one millisecond per reading, so
// what a run covers (its rate-limited logs among it) is the same on every
// machine and at every speed.
uint32_t MS_GetTime() {
  thread_local uint32_t ms = 0;
  return ++ms;
}
#else
uint32_t MS_GetTime() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}
#endif

void HQ_Sleep(uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
