// The frame steps allocate nothing once a run is set up: their buffers
// live in the filters and are reused every frame, and no FFT plan they run
// takes scratch memory when executed. This program replaces malloc and its
// kin (calloc, realloc, the aligned allocations) and the global operator
// new, forwarding to the allocator beneath (the sanitizer's, where there is
// one), and counts every call made on any thread while counting is on; FFTW
// allocates through memalign, so its scratch buffers are counted too. A
// program of its own, so no other test runs under the replacement.
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_ABD.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"
#include "procyra/processing/RadarProcessFilter_VS0A.h"
#include "procyra/processing/RadarProcessFilter_VS0B.h"
#include "procyra/processing/RadarProcessFilter_ZMR.h"

#include <dlfcn.h>
#include <fftw3.h>
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

// The replacements run before the sanitizers are set up (the loader and
// the sanitizer's own start allocate): no instrumented code, no library
// calls but dlsym, plain words read and written with atomic builtins.
#define VRX_BENEATH_SANITIZERS __attribute__((no_sanitize("address", "undefined")))
// Exported, so the shared libraries' calls come here too (the build hides
// symbols by default).
#define VRX_REPLACEMENT __attribute__((visibility("default"))) VRX_BENEATH_SANITIZERS

namespace {

bool gCounting = false;
long gAllocations = 0;

VRX_BENEATH_SANITIZERS void Note() {
  if (__atomic_load_n(&gCounting, __ATOMIC_RELAXED)) __atomic_fetch_add(&gAllocations, 1, __ATOMIC_RELAXED);
}

// The allocator beneath, found on first use. dlsym may allocate while it
// looks: those requests come from a static arena that is never freed.
struct Beneath {
  void* (*malloc)(size_t);
  void* (*calloc)(size_t, size_t);
  void* (*realloc)(void*, size_t);
  void (*free)(void*);
  void* (*memalign)(size_t, size_t);
  int (*posix_memalign)(void**, size_t, size_t);
  void* (*aligned_alloc)(size_t, size_t);
  void* (*valloc)(size_t);
  void* (*pvalloc)(size_t);
};
Beneath gBeneath;
bool gFound = false, gFinding = false;

alignas(64) char gArena[65536];
size_t gArenaUsed = 0;

VRX_BENEATH_SANITIZERS bool InArena(const void* p) {
  return static_cast<const char*>(p) >= gArena && static_cast<const char*>(p) < gArena + sizeof(gArena);
}

VRX_BENEATH_SANITIZERS void* FromArena(size_t size) {
  const size_t rounded = ((size ? size : 1) + 63) / 64 * 64;
  const size_t at = __atomic_fetch_add(&gArenaUsed, rounded, __ATOMIC_RELAXED);
  if (at + rounded > sizeof(gArena)) __builtin_trap();
  return gArena + at;
}

// False while dlsym runs (the caller takes the arena).
VRX_BENEATH_SANITIZERS bool Ready() {
  if (__atomic_load_n(&gFound, __ATOMIC_ACQUIRE)) return true;
  if (__atomic_exchange_n(&gFinding, true, __ATOMIC_ACQ_REL)) return false;
#define VRX_FIND(name) gBeneath.name = reinterpret_cast<decltype(gBeneath.name)>(dlsym(RTLD_NEXT, #name))
  VRX_FIND(malloc);
  VRX_FIND(calloc);
  VRX_FIND(realloc);
  VRX_FIND(free);
  VRX_FIND(memalign);
  VRX_FIND(posix_memalign);
  VRX_FIND(aligned_alloc);
  VRX_FIND(valloc);
  VRX_FIND(pvalloc);
#undef VRX_FIND
  __atomic_store_n(&gFound, true, __ATOMIC_RELEASE);
  return true;
}

// Native mode: memalign and free of its blocks go to the C library's own
// allocator, beneath any sanitizer, so that FFTW's trial runs time their
// scratch buffers as they would in a build without one.
struct Native {
  void* (*memalign)(size_t, size_t);
  void (*free)(void*);
};
Native gNative;
bool gNativeMode = false;
constexpr size_t kNativeSlots = 1 << 16;
void* gNativeBlocks[kNativeSlots];  // open addressing; null: free slot
void* const kRemoved = gArena;      // a slot whose block was freed

VRX_BENEATH_SANITIZERS size_t NativeSlot(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) % kNativeSlots; }

VRX_BENEATH_SANITIZERS void KeepNative(void* p) {
  for (size_t i = NativeSlot(p), n = 0; n < kNativeSlots; i = (i + 1) % kNativeSlots, ++n)
    if (!gNativeBlocks[i] || gNativeBlocks[i] == kRemoved) {
      gNativeBlocks[i] = p;
      return;
    }
  __builtin_trap();
}

VRX_BENEATH_SANITIZERS bool ForgetNative(void* p) {
  for (size_t i = NativeSlot(p), n = 0; n < kNativeSlots && gNativeBlocks[i]; i = (i + 1) % kNativeSlots, ++n)
    if (gNativeBlocks[i] == p) {
      gNativeBlocks[i] = kRemoved;
      return true;
    }
  return false;
}

}  // namespace

extern "C" {

VRX_REPLACEMENT void* malloc(size_t size) {
  if (!Ready()) return FromArena(size);
  Note();
  return gBeneath.malloc(size);
}

VRX_REPLACEMENT void* calloc(size_t count, size_t size) {
  if (!Ready()) return FromArena(count * size);  // the arena is zero and never reused
  Note();
  return gBeneath.calloc(count, size);
}

VRX_REPLACEMENT void* realloc(void* p, size_t size) {
  if (p && InArena(p)) {
    char* q = static_cast<char*>(malloc(size));
    const char* from = static_cast<const char*>(p);
    for (size_t i = 0; q && i < size && from + i < gArena + sizeof(gArena); ++i) q[i] = from[i];
    return q;
  }
  if (!Ready()) return FromArena(size);
  Note();
  return gBeneath.realloc(p, size);
}

VRX_REPLACEMENT void free(void* p) {
  if (!p || InArena(p)) return;
  if (gNative.free && ForgetNative(p)) return gNative.free(p);
  if (Ready()) gBeneath.free(p);
}

VRX_REPLACEMENT void* memalign(size_t align, size_t size) {
  if (!Ready()) return FromArena(size);
  if (gNativeMode) {
    void* p = gNative.memalign(align, size);
    if (p) KeepNative(p);
    return p;
  }
  Note();
  return gBeneath.memalign(align, size);
}

VRX_REPLACEMENT int posix_memalign(void** p, size_t align, size_t size) {
  if (!Ready()) {
    *p = FromArena(size);
    return 0;
  }
  Note();
  return gBeneath.posix_memalign(p, align, size);
}

VRX_REPLACEMENT void* aligned_alloc(size_t align, size_t size) {
  if (!Ready()) return FromArena(size);
  Note();
  return gBeneath.aligned_alloc(align, size);
}

VRX_REPLACEMENT void* valloc(size_t size) {
  if (!Ready()) return FromArena(size);
  Note();
  return gBeneath.valloc(size);
}

VRX_REPLACEMENT void* pvalloc(size_t size) {
  if (!Ready()) return FromArena(size);
  Note();
  return gBeneath.pvalloc(size);
}

}  // extern "C"

namespace {

// Allocations on any thread while the object lives.
class AllocationCount {
public:
  AllocationCount() {
    __atomic_store_n(&gAllocations, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&gCounting, true, __ATOMIC_SEQ_CST);
  }
  ~AllocationCount() { __atomic_store_n(&gCounting, false, __ATOMIC_SEQ_CST); }
  long Count() const { return __atomic_load_n(&gAllocations, __ATOMIC_SEQ_CST); }
};

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

// Native mode while the object lives (one thread only).
class NativeAllocations {
public:
  NativeAllocations() {
    if (!gNative.memalign) {
      // The loader keeps a few bytes for the handle for good.
      if (__lsan_disable) __lsan_disable();
      void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
      if (__lsan_enable) __lsan_enable();
      gNative.memalign = reinterpret_cast<void* (*)(size_t, size_t)>(dlsym(libc, "memalign"));
      gNative.free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
    }
    gNativeMode = gNative.memalign != nullptr;
  }
  ~NativeAllocations() { gNativeMode = false; }
};

void* Allocate(std::size_t size, std::size_t align = 0) {
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? aligned_alloc(align, (size + align - 1) / align * align) : malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, std::size_t(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Waits (a few seconds at most) until every other thread of this process
// sleeps: a filter's own thread, started with the filter, allocates as it
// starts, which is no part of a step.
void WaitForIdleThreads() {
  const std::string self = std::to_string(gettid());
  for (int tries = 0; tries < 500; ++tries) {
    bool idle = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      if (task.path().filename() == self) continue;
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S') idle = false;
    }
    if (idle) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

class TargetCount : public IRadarObjectDetectListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override { targets += list->GetCount(); }
  long targets = 0;
};

class QuietProcessListener : public IRadarDataProcessListener {};

struct AllocationCase {
  const char* name;
  bool raw;           // raw samples (both transforms) or range spectra from the chip
  int detectType;     // ObjectDetectType: 0 the strongest cell, 1 tracked targets
  double amplitude;   // of the moving target; 0: noise only
  bool dataListener;  // a data-process listener sees the matrices
};

class FrameStepAllocations : public ::testing::TestWithParam<AllocationCase> {
protected:
  void SetUp() override { sse_envinit(); }
  void TearDown() override {
    for (auto& frame : frames)
      for (auto* item : frame) DataFollowBuffer_Release(item);
  }

  // Frames of one target walking slowly through range, plus a little noise.
  void MakeFrames(const AllocationCase& c, int count) {
    int tx, rx;
    RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
    const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
    const int n = w.SamplesPerChirp, chirps = w.ChirpsPerFrame;
    std::vector<int16_t> data(size_t(n) * chirps);
    uint32_t seed = 7;
    for (int f = 0; f < count; ++f) {
      std::vector<tagDATA_FOLLOW_BUFFER*> items;
      for (int row = 0; row < tx; ++row)
        for (int lane = 0; lane < 2 * rx; ++lane) {
          for (int chirp = 0; chirp < chirps; ++chirp)
            for (int s = 0; s < n; ++s) {
              seed = seed * 1664525u + 1013904223u;
              const double bin = 20.0 + 0.02 * f;
              double phase = kTwoPi * 3 * chirp / chirps - 0.4 * (lane / 2);
              std::complex<double> z;
              if (c.raw)
                z = std::polar(c.amplitude, phase + kTwoPi * bin * s / (2 * n));
              else if (s == int(bin))
                z = std::polar(c.amplitude, phase);
              const double v = (lane % 2 ? z.imag() : z.real()) + double(seed >> 28);
              data[size_t(chirp) * n + s] = int16_t(std::lround(v));
            }
          items.push_back(DataFollowBuffer_Create(uint64_t(f + 1), row, lane, data.data(), int(data.size() * 2)));
        }
      frames.push_back(items);
    }
  }

  DefaultRecord record;
  std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> frames;
};

TEST_P(FrameStepAllocations, NoneInTheSteadyState) {
  const AllocationCase& c = GetParam();
  tagRADARPARAMETER& p = gRadarParameter;
  tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (c.raw) {
    p.CHIPCONFIGINFO.DataType = 1;
    w.SamplesPerChirp = w.RawSampleSize;
  }
  p.OBJECTDETECT.ObjectDetectType = c.detectType;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&p);
  MakeFrames(c, 36);

  CRadarProcessFilter_MOD filter;
  TargetCount sink;
  QuietProcessListener process;
  filter.SetName("RadarProcessFilter_MOD");
  filter.Detector().ObjectDetectListeners().AddListener(&sink, 0);
  if (c.dataListener) filter.DataProcessListeners().AddListener(&process, 0);
  filter.Start();
  // The first frames grow what a run keeps (a track reports from its 16th point on).
  for (int f = 0; f < 24; ++f) ASSERT_TRUE(filter.RunFrameStep(frames[size_t(f)].data(), int(frames[size_t(f)].size())));
  const long before = sink.targets;
  WaitForIdleThreads();
  long allocations;
  {
    AllocationCount count;
    for (int f = 24; f < 36; ++f) filter.RunFrameStep(frames[size_t(f)].data(), int(frames[size_t(f)].size()));
    allocations = count.Count();
  }
  filter.PrepareStop();
  filter.FinishStop();
  EXPECT_EQ(allocations, 0) << "over 12 frames";
  if (c.amplitude > 0.0) {
    EXPECT_GT(sink.targets, before) << "the frames have a target to report";
  }
}

INSTANTIATE_TEST_SUITE_P(
    ModFilter, FrameStepAllocations,
    ::testing::Values(AllocationCase{"RawNoTarget", true, 1, 0.0, false},
                      AllocationCase{"RawTrackedTarget", true, 1, 800.0, false},
                      AllocationCase{"RawStrongestCell", true, 0, 800.0, false},
                      AllocationCase{"SpectraTrackedTarget", false, 1, 800.0, false},
                      AllocationCase{"RawTrackedTargetWithDataListener", true, 1, 800.0, true}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The counter sees every way a library may take heap memory, on any thread.
void* volatile gKeep;

TEST(AllocationCounter, SeesEveryKindOfAllocationOnAnyThread) {
  struct Kind {
    const char* name;
    std::function<void()> run;
  };
  const Kind kinds[] = {
      {"malloc", [] { gKeep = malloc(24); free(gKeep); }},
      {"calloc", [] { gKeep = calloc(3, 8); free(gKeep); }},
      {"realloc", [] { gKeep = realloc(nullptr, 24); free(gKeep); }},
      {"memalign", [] { gKeep = memalign(64, 24); free(gKeep); }},
      {"posix_memalign", [] { void* p = nullptr; ASSERT_EQ(posix_memalign(&p, 64, 24), 0); gKeep = p; free(p); }},
      {"aligned_alloc", [] { gKeep = aligned_alloc(64, 64); free(gKeep); }},
      {"operator new", [] { auto* p = new int(3); gKeep = p; delete p; }},
      {"fftw_malloc", [] { gKeep = fftw_malloc(274432); fftw_free(gKeep); }},
  };
  for (const Kind& kind : kinds) {
    AllocationCount count;
    kind.run();
    EXPECT_EQ(count.Count(), 1) << kind.name;
  }
  // A thread that is already running allocates while another counts.
  std::atomic<int> stage{0};
  std::thread other([&] {
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    gKeep = malloc(24);
    free(gKeep);
    stage = 3;
  });
  while (stage.load() != 1) std::this_thread::yield();
  long allocations;
  {
    AllocationCount count;
    stage = 2;
    while (stage.load() != 3) std::this_thread::yield();
    allocations = count.Count();
  }
  other.join();
  EXPECT_EQ(allocations, 1) << "malloc on another thread";
}

// Each filter on each board the benchmarks run, its own thread included.
enum class Filter { kMod, kAbd, kVs0a, kVs0b, kZmr };

struct Board {
  const char* name;
  Filter filter;
  std::function<void()> configure;
  int warmUp;   // frames before counting (detection and estimate cycles set up)
  int counted;  // frames counted
  bool dataListener = true;  // ZMR: a data-process listener too
  bool zmrTone = false;      // the ZMR tests' target in place of the moving tone
};

void ModBoard(int dataType, bool large) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  if (dataType == 1) {
    gRadarParameter.CHIPCONFIGINFO.DataType = 1;
    w.SamplesPerChirp = w.RawSampleSize;
  }
  if (large) {  // four receive channels, 128 chirps of 256 raw samples
    gRadarParameter.CHIPCONFIGINFO.ChipType = 0x102;
    gRadarParameter.CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
    w.ChirpsPerFrame = w._1DFFTOutputRows = w._2DFFTCalcSize = 128;
    w.RawSampleSize = w._1DFFTCalcSize = w.SamplesPerChirp = 256;
    w._1DFFTOutputCols = 128;
  }
  VRX_Interface_RadarParameter_OnRadarParamChanged(&gRadarParameter);
}

void VitalBoard() {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.DataType = 1;
  tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  w.SamplesPerChirp = w.RawSampleSize;
}

// The ZMR filter's LVDS board (1024-point range transform, 256 bins, 32
// Doppler rows) or the small board of its tests.
void ZmrBoard(bool lvds) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  if (!lvds) return ZmrTestRecord();
  tagRADARPARAMETER& p = gRadarParameter;
  VRX_Interface_RadarParameter_SetDefaultProfile_QuartzB_TALON_LVDS(&p, 60000, 64000, 1);
  p.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  p.CHIPCONFIGINFO.RxChannelBit[0] = 15;
  p.OBJECTDETECT.RangeGateMax = p.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols - 1;
}

// Frames of every lane the record has (at most `lanes`): a tone that moves
// a little from frame to frame, plus a few counts of noise.
std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> BoardFrames(int count, int lanes) {
  int tx, rx;
  RadarProcess_GetChannelSlots(&gRadarParameter, &tx, &rx);
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  const int n = w.SamplesPerChirp, chirps = w.ChirpsPerFrame;
  std::vector<int16_t> data(size_t(n) * chirps);
  std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>> frames;
  uint32_t seed = 11;
  for (int f = 0; f < count; ++f) {
    std::vector<tagDATA_FOLLOW_BUFFER*> items;
    const double phase = VitalTestPhase(uint64_t(f + 1));
    for (int row = 0; row < tx; ++row)
      for (int lane = 0; lane < std::min(2 * rx, lanes); ++lane) {
        for (int c = 0; c < chirps; ++c)
          for (int s = 0; s < n; ++s) {
            seed = seed * 1664525u + 1013904223u;
            const double a = kTwoPi * (0.1 + 0.0005 * f) * s + 0.2 * c + phase + 0.3 * (lane / 2);
            data[size_t(c) * n + s] = int16_t(std::lround(800 * (lane % 2 ? std::sin(a) : std::cos(a)))) + int16_t(seed >> 29);
          }
        items.push_back(DataFollowBuffer_Create(uint64_t(f + 1), row, lane, data.data(), int(data.size() * 2)));
      }
    frames.push_back(items);
  }
  return frames;
}

class Listeners : public IRadarObjectDetectListener,
                  public IRadarDataProcessListener,
                  public IRadarVitalSignListener,
                  public IRadarABDResultListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override {
    ++calls;
    targets += list->GetCount();
  }
  void OnRadarVitalSignResultTargetInfo(double, double, double, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override { ++calls; }
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    ++calls;
  }
  long calls = 0, targets = 0;
};

template <class F>
long CountSteps(F& filter, std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>>& frames, const Board& board) {
  filter.Start();
  for (int f = 0; f < board.warmUp; ++f) filter.RunFrameStep(frames[size_t(f)].data(), int(frames[size_t(f)].size()));
  WaitForIdleThreads();
  long allocations;
  {
    AllocationCount count;
    for (int f = board.warmUp; f < board.warmUp + board.counted; ++f)
      filter.RunFrameStep(frames[size_t(f)].data(), int(frames[size_t(f)].size()));
    allocations = count.Count();
  }
  filter.PrepareStop();
  filter.FinishStop();
  return allocations;
}

// The allocations of the counted frames, in this process.
long StepAllocations(const Board& board, std::vector<std::vector<tagDATA_FOLLOW_BUFFER*>>& frames) {
  Listeners listeners;
  switch (board.filter) {
    case Filter::kMod: {
      CRadarProcessFilter_MOD filter;
      filter.SetName("RadarProcessFilter_MOD");
      filter.Detector().ObjectDetectListeners().AddListener(&listeners, 0);
      filter.DataProcessListeners().AddListener(&listeners, 0);
      return CountSteps(filter, frames, board);
    }
    case Filter::kAbd: {
      CRadarProcessFilter_ABD filter;
      filter.SetName("RadarProcessFilter_ABD");
      filter.ABDListeners().AddListener(&listeners, 0);
      return CountSteps(filter, frames, board);
    }
    case Filter::kVs0a: {
      CRadarProcessFilter_VS0A filter;
      filter.SetName("RadarProcessFilter_VS0A");
      filter.AddVitalSignListener(&listeners, 0);
      return CountSteps(filter, frames, board);
    }
    case Filter::kVs0b: {
      CRadarProcessFilter_VS0B filter;
      filter.SetName("RadarProcessFilter_VS0B");
      filter.AddVitalSignListener(&listeners, 0);
      return CountSteps(filter, frames, board);
    }
    case Filter::kZmr: {
      CRadarProcessFilter_ZMR filter;
      filter.SetName("RadarProcessFilter_ZMR");
      filter.ObjectDetectListeners().AddListener(&listeners, 0);
      if (board.dataListener) filter.DataProcessListeners().AddListener(&listeners, 0);
      const long allocations = CountSteps(filter, frames, board);
      // Detection cycles closed and reported targets (the tracker's path runs).
      EXPECT_GT(listeners.targets, 0);
      return allocations;
    }
  }
  return -1;
}

// The Doppler transform of the LVDS board (32 rows, 256 range bins, down
// the columns) is one for which FFTW's measured planning picks a plan that
// takes scratch memory from the heap on every execution, when its trial
// runs time as without a sanitizer: planned so here, FFTW keeps that
// choice as wisdom and hands it to the next planning of the same problem.
TEST(FftPlans, NoneAllocatesWhenExecutedEvenWhereFftwWouldPickOneThatDoes) {
  CComplexMat in(32, 256, 1), out(32, 256, 1);
  // Trial runs time differently on a busy machine: plan again until FFTW
  // keeps a plan that allocates.
  long forced = 0;
  for (int tries = 0; tries < 20 && forced == 0; ++tries) {
    fftw_forget_wisdom();
    fftw_plan plan;
    {
      NativeAllocations native;
      int n = 32;
      plan = fftw_plan_many_dft(1, &n, 256, reinterpret_cast<fftw_complex*>(in.GetData()), nullptr, 256, 1,
                                reinterpret_cast<fftw_complex*>(out.GetData()), nullptr, 256, 1, FFTW_FORWARD, 0);
    }
    ASSERT_NE(plan, nullptr);
    AllocationCount count;
    fftw_execute(plan);
    forced = count.Count();
    fftw_destroy_plan(plan);
  }
  ASSERT_GT(forced, 0) << "FFTW picked a plan without heap scratch: nothing to replace on this machine";

  CFFTW3Matrix plan;
  plan.InitColPlan(in, out, -1, 0);
  ASSERT_TRUE(plan.HasPlan());
  for (int i = 0; i < 32 * 256; ++i) in.GetData()[i] = tagComplex{std::sin(0.1 * i), 1.0};
  long allocations;
  {
    AllocationCount count;
    for (int k = 0; k < 3; ++k) plan.ExecutePlan();
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0) << "in three executions";
  // Still the transform: column 5 holds the 32-point DFT of its input.
  for (int k : {0, 1, 7}) {
    std::complex<double> sum;
    for (int r = 0; r < 32; ++r) {
      const tagComplex& v = in.GetData()[r * 256 + 5];
      sum += std::complex<double>(v.re, v.im) * std::polar(1.0, -kTwoPi * k * r / 32);
    }
    const tagComplex& got = out.GetData()[k * 256 + 5];
    EXPECT_NEAR(got.re, sum.real(), 1e-9);
    EXPECT_NEAR(got.im, sum.imag(), 1e-9);
  }
  fftw_forget_wisdom();
}

class BoardSteps : public ::testing::TestWithParam<Board> {};

TEST_P(BoardSteps, NoneInTheSteadyState) {
  const Board& board = GetParam();
  sse_envinit();
  DefaultRecord record;
  board.configure();
  const int lanes = board.filter == Filter::kMod || board.filter == Filter::kZmr ? 64
                    : board.filter == Filter::kVs0b                                ? 4
                                                                                   : 2;
  auto frames = BoardFrames(board.zmrTone ? 0 : board.warmUp + board.counted, lanes);
  for (int f = 0; board.zmrTone && f < board.warmUp + board.counted; ++f) frames.push_back(ZmrTestFrame(uint64_t(f + 1)));
  const long allocations = StepAllocations(board, frames);
  for (auto& items : frames)
    for (auto* item : items) DataFollowBuffer_Release(item);
  EXPECT_EQ(allocations, 0) << "over " << board.counted << " frames";
}

INSTANTIATE_TEST_SUITE_P(
    Benchmarked, BoardSteps,
    ::testing::Values(Board{"ModDefault", Filter::kMod, [] { ModBoard(0, false); }, 24, 6},
                      Board{"ModDefaultRaw", Filter::kMod, [] { ModBoard(1, false); }, 24, 6},
                      Board{"ModLarge", Filter::kMod, [] { ModBoard(1, true); }, 24, 6},
                      Board{"Abd", Filter::kAbd, VitalBoard, 8, 8},
                      Board{"Vs0a", Filter::kVs0a, VitalBoard, 40, 40},
                      // Past the first rate estimate (the 15th period of 20 frames), the
                      // frames up to the next one: an estimate's trace line is formatted
                      // on the heap by the base library's debug output.
                      Board{"Vs0b", Filter::kVs0b, VitalBoard, 320, 19},
                      Board{"ZmrLvds", Filter::kZmr, [] { ZmrBoard(true); }, 12, 12},
                      Board{"ZmrLvdsObjectListenerOnly", Filter::kZmr, [] { ZmrBoard(true); }, 12, 12, false},
                      Board{"ZmrTest", Filter::kZmr, [] { ZmrBoard(false); }, 12, 12, true, true}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

}  // namespace
