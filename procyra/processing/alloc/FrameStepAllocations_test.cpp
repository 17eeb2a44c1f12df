// The frame steps allocate nothing once a run is set up, however busy the
// scene: their buffers live in the filters, sized for the most a frame may
// hold, and are reused every frame; no FFT plan they run takes scratch
// memory when executed; a trace line the output level hides is never
// formatted. This program replaces malloc and its kin (calloc, realloc,
// the aligned allocations) and the global operator new, forwarding to the
// allocator beneath (the sanitizer's, where there is one), and counts every
// call made while counting is on, on any thread or on one; FFTW allocates
// through memalign, so its scratch buffers are counted too. A program of
// its own, so no other test runs under the replacement.
#include "commora/DbgOutputTestSupport.h"
#include "commora/PtrCtrl.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/processing/LineManager.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_ABD.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"
#include "procyra/processing/RadarProcessFilter_VS0A.h"
#include "procyra/processing/RadarProcessFilter_VS0B.h"
#include "procyra/processing/RadarProcessFilter_ZMR.h"
#include "procyra/processing/RadarEnergyArea.h"
#include "procyra/processing/alloc/SceneFrames.h"

#include <dlfcn.h>
#include <fftw3.h>
#include <malloc.h>
#include <pthread.h>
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
#include <optional>
#include <ostream>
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
// While set, only the allocations of gCountedThread count.
bool gOneThread = false;
pthread_t gCountedThread;

VRX_BENEATH_SANITIZERS void Note() {
  if (!__atomic_load_n(&gCounting, __ATOMIC_RELAXED)) return;
  if (__atomic_load_n(&gOneThread, __ATOMIC_RELAXED) && !pthread_equal(pthread_self(), gCountedThread)) return;
  __atomic_fetch_add(&gAllocations, 1, __ATOMIC_RELAXED);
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
  if (Ready()) gBeneath.free(p);
}

VRX_REPLACEMENT void* memalign(size_t align, size_t size) {
  if (!Ready()) return FromArena(size);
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

// Allocations while the object lives: on any thread, or on one thread only.
class AllocationCount {
public:
  AllocationCount() { Begin(); }
  explicit AllocationCount(pthread_t thread) {
    gCountedThread = thread;
    __atomic_store_n(&gOneThread, true, __ATOMIC_SEQ_CST);
    Begin();
  }
  ~AllocationCount() {
    __atomic_store_n(&gCounting, false, __ATOMIC_SEQ_CST);
    __atomic_store_n(&gOneThread, false, __ATOMIC_SEQ_CST);
  }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  long Count() const { return __atomic_load_n(&gAllocations, __ATOMIC_SEQ_CST); }

private:
  static void Begin() {
    __atomic_store_n(&gAllocations, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&gCounting, true, __ATOMIC_SEQ_CST);
  }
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
constexpr double kDegree = kTwoPi / 360.0;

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
  // A thread that is already running allocates while another counts: all
  // threads see it, counting the main thread only does not.
  for (bool mainOnly : {false, true}) {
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
      std::optional<AllocationCount> count;
      if (mainOnly)
        count.emplace(pthread_self());
      else
        count.emplace();
      stage = 2;
      while (stage.load() != 3) std::this_thread::yield();
      gKeep = mainOnly ? malloc(24) : nullptr;
      free(gKeep);
      allocations = count->Count();
    }
    other.join();
    EXPECT_EQ(allocations, 1) << (mainOnly ? "malloc on the counted thread only" : "malloc on another thread");
  }
}

// FFTW's planner may pick a plan that takes scratch memory from the heap on
// every execution (buffered loops, a direct loop copying more than 64 KiB,
// the prime-size algorithms). Measured planning does so for some map shapes
// on some runs, as trial timings fall; estimated planning does so every time
// for transforms in place whose length is no power of two, which makes the
// case repeatable. Rows and columns, both plan kinds, and the transform is
// still the DFT.
TEST(FftPlans, NoneAllocatesWhenExecutedWhereFftwPicksOneThatDoes) {
  struct Case {
    bool columns;
    int rows, cols;
  };
  const Case cases[] = {{true, 21, 64}, {true, 36, 256}, {true, 30, 8}, {false, 64, 21}, {false, 8, 45}};
  int forced = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.columns ? "columns, " : "rows, ") << c.rows << " x " << c.cols);
    const int n = c.columns ? c.rows : c.cols, howmany = c.columns ? c.cols : c.rows;
    const int stride = c.columns ? c.cols : 1, dist = c.columns ? 1 : c.cols;
    CComplexMat m(c.rows, c.cols, 1);
    auto* data = reinterpret_cast<fftw_complex*>(m.GetData());
    fftw_forget_wisdom();
    fftw_plan own = fftw_plan_many_dft(1, &n, howmany, data, nullptr, stride, dist, data, nullptr, stride, dist,
                                       FFTW_FORWARD, FFTW_ESTIMATE);
    ASSERT_NE(own, nullptr);
    long ownAllocations;
    {
      AllocationCount count;
      fftw_execute(own);
      ownAllocations = count.Count();
    }
    fftw_destroy_plan(own);
    if (ownAllocations == 0) continue;
    ++forced;

    CFFTW3Matrix plan;
    if (c.columns)
      plan.InitColPlan(m, m, -1, FFTW_ESTIMATE);
    else
      plan.InitRowPlan(m, m, -1, FFTW_ESTIMATE);
    ASSERT_TRUE(plan.HasPlan());
    for (int i = 0; i < c.rows * c.cols; ++i) m.GetData()[i] = tagComplex{std::sin(0.1 * i), 1.0};
    const std::vector<tagComplex> input(m.GetData(), m.GetData() + c.rows * c.cols);
    long allocations;
    {
      AllocationCount count;
      plan.ExecutePlan();
      allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0) << "FFTW's own plan took memory " << ownAllocations << " times";
    // Transform 5 (column 5, or row 5) holds the DFT of its input.
    auto at = [&](int transform, int k) { return size_t(c.columns ? k * c.cols + transform : transform * c.cols + k); };
    for (int k : {0, 1, 7}) {
      std::complex<double> sum;
      for (int j = 0; j < n; ++j) {
        const tagComplex& v = input[at(5, j)];
        sum += std::complex<double>(v.re, v.im) * std::polar(1.0, -kTwoPi * k * j / n);
      }
      const tagComplex& got = m.GetData()[at(5, k)];
      EXPECT_NEAR(got.re, sum.real(), 1e-9) << "bin " << k;
      EXPECT_NEAR(got.im, sum.imag(), 1e-9) << "bin " << k;
    }
  }
  EXPECT_GT(forced, 0) << "FFTW's estimated plans took no heap memory for any shape: nothing was replaced";
  fftw_forget_wisdom();
}

// A container given room up front keeps it: appends up to that room, also
// after emptying, take nothing from the heap.
TEST(PtrCtrlReserve, AppendsWithinTheRoomAllocateNothingAlsoAfterDeleteAll) {
  CPtrArrayCtrl list;
  list.AddU64(1);
  list.Reserve(20);
  long allocations;
  {
    AllocationCount count;
    for (int round = 0; round < 3; ++round) {
      list.DeleteAll();
      for (uint64_t i = 0; i < 20; ++i) list.AddU64(i);
    }
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
  ASSERT_EQ(list.GetCount(), 20);
  EXPECT_EQ(list.GetU64(19), 19u);
}

// One frame's energy areas for the track lines: n areas of one point each,
// on a grid two range bins apart (at one metre per bin no line reaches a
// neighbour's area), made before counting starts.
class TrackLineAreas {
public:
  explicit TrackLineAreas(int n) : m_areas(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      tagRADAR_ENERGY_AREA& area = m_areas[static_cast<size_t>(i)];
      area.x = 10.0 + 2.0 * (i % 32);
      area.y = 2.0 * (i / 32);
      area.z = 0.0;
      area.energy = 40.0;
      area.points.AddData(&m_point);
      list.AddData(&area);
    }
  }
  // The areas of a new frame: none used yet.
  CPtrCtrl* Fresh() {
    for (tagRADAR_ENERGY_AREA& area : m_areas) area.assigned = 0;
    return &list;
  }
  CPtrCtrl list;

private:
  tagRADAR_ENERGY_POINT m_point{};
  std::vector<tagRADAR_ENERGY_AREA> m_areas;
};

// Track lines kept for later births: a burst of births past the most lines
// ever alive makes each new line (two blocks: the line and its point
// history), while the two lists that hold the lines grow their room
// geometrically, so that they move O(log N) times in a burst of N, not once
// per birth. Every later frame of that size, the lines going on, ending
// and being born again, in this run or the next, takes nothing from the
// heap.
TEST(TrackLines, ABurstPastTheMostLinesSeenMovesTheListsLogarithmicallyOftenAndLaterFramesAllocateNothing) {
  constexpr int kBurst = 1024;
  constexpr long kNewLines = kBurst - CLineManager::kTypicalLines;
  CLineManager lines;
  // One-second frames: a gap limit of 8 frames, an expiry of 5.
  lines.Setup(1000000, 1, 0.5);
  TrackLineAreas areas(kBurst);
  std::vector<tagRADAR_TRACK_TARGET> out;
  out.reserve(CLineManager::kMaxTargets);
  uint64_t frame = 0;
  long burst;
  {
    AllocationCount count;
    lines.Update(++frame, areas.Fresh(), 25.0, &out);
    burst = count.Count();
  }
  ASSERT_EQ(lines.GetLineCount(), kBurst);
  const long listMoves = burst - 2 * kNewLines;
  EXPECT_GE(listMoves, 0) << burst << " allocations for " << kNewLines << " new lines";
  EXPECT_LE(listMoves, 2 * std::lround(std::log2(kBurst)) + 4)
      << burst << " allocations for " << kNewLines << " new lines";

  // The lines go on, then end (no areas for longer than the expiry), and
  // a burst of the same size is born again; then a new run does the same.
  long later;
  {
    AllocationCount count;
    for (int f = 0; f < 3; ++f) lines.Update(++frame, areas.Fresh(), 25.0, &out);
    for (int f = 0; f < 7; ++f) lines.Update(++frame, nullptr, 25.0, &out);
    const int endedLines = lines.GetLineCount();
    lines.Update(++frame, areas.Fresh(), 25.0, &out);
    const int reborn = lines.GetLineCount();
    lines.Setup(1000000, 1, 0.5);
    lines.Update(++frame, areas.Fresh(), 25.0, &out);
    later = count.Count();
    EXPECT_EQ(endedLines, 0);
    EXPECT_EQ(reborn, kBurst);
  }
  EXPECT_EQ(later, 0);
  ASSERT_EQ(lines.GetLineCount(), kBurst);
  EXPECT_TRUE(lines.HasLine(1));
  EXPECT_TRUE(lines.HasLine(kBurst));
  EXPECT_FALSE(lines.HasLine(kBurst + 1));  // ids restart with the run
}

// A message the output level hides is not formatted (no heap, whatever its
// arguments) unless a hook is there to receive it.
TEST(DebugOutput, HiddenMessagesAllocateNothingUnlessAHookTakesThem) {
  const int level = DbgGetOutputLevel();
  DbgSetOutputLevel(3);
  const std::string wide(4000, 'x');
  long allocations;
  {
    AllocationCount count;
    for (int i = 0; i < 3; ++i) {
      DbgOutputA(2, "mDetectSeconds=%d, gate=%d, breath:%.2f, heart_lowhigh:%.2f %s\r\n", i, 12, 15.0, 70.0,
                 wide.c_str());
      DbgOutputW(2, L"trace %d %ls\r\n", i, L"wide");
    }
    allocations = count.Count();
  }
  EXPECT_EQ(allocations, 0);
  {
    CDbgLogCapture capture;
    DbgOutputA(2, "mDetectSeconds=%d, gate=%d\r\n", 15, 12);
    DbgOutputW(2, L"trace %ls\r\n", L"wide");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"mDetectSeconds=15, gate=12\r\n", "trace wide\r\n"}));
  }
  DbgSetOutputLevel(level);
}

}  // namespace

namespace {

// ---- Boards, scenes and listeners of the frame-step tests ----

enum class Filter { kMod, kAbd, kVs0a, kVs0b, kZmr };
enum class Scene {
  kBusy,     // grows to the energy-area limits after the warm-up
  kQuiet,    // noise only
  kVital,    // one breathing target
  kZmrTone,  // the target of the ZMR tests
};

struct Board {
  const char* name;
  Filter filter;
  std::function<void()> configure;
  int warmUp;   // frames before counting (detection and estimate cycles set up)
  int counted;  // frames counted
  Scene scene = Scene::kBusy;
  bool dataListener = true;  // a data-process listener sees the matrices and energy areas
};

void PrintTo(const Board& board, std::ostream* os) { *os << board.name; }

// dataType 1 "ds_raw" (raw samples) or 2 "1dfft" (range spectra from the
// chip, the default); detectType -1 keeps the default (the strongest cell).
void ModBoard(int dataType, bool large, int detectType = -1) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  tagRADARPARAMETER& p = gRadarParameter;
  tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
  if (dataType == 1) {
    p.CHIPCONFIGINFO.DataType = 1;
    w.SamplesPerChirp = w.RawSampleSize;
  }
  if (detectType >= 0) p.OBJECTDETECT.ObjectDetectType = detectType;
  if (large) {  // four receive channels, 128 chirps of 256 raw samples
    p.CHIPCONFIGINFO.ChipType = 0x102;
    p.CHIPCONFIGINFO.RxChannelBit[0] = 0xF;
    w.ChirpsPerFrame = w._1DFFTOutputRows = w._2DFFTCalcSize = 128;
    w.RawSampleSize = w._1DFFTCalcSize = w.SamplesPerChirp = 256;
    w._1DFFTOutputCols = 128;
  }
  VRX_Interface_RadarParameter_OnRadarParamChanged(&p);
  // Areas 13 range bins wide, as on the default board (the large board's
  // bins are 0.77 m: the default radius would keep every area to one bin).
  p.OBJECTDETECT.MOD_ObjectAreaRadius = 13 * RadarParameter_GetRangeResolution(&p, -1);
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

// One target moving slightly while the filter warms up. Then, every 200
// frames: nine more targets far apart (over 13 range bins) appear one by
// one, a target 21 bins deep grows from its middle, all of them stay a
// while, and the scene empties to the first target again. The full scene
// has as many energy areas as a frame may have (11), and the deep target
// as many points as an area may take (20). Raw samples: a lone tone
// loses half its height to the range window, the deep target's tones
// (alternating in sign) add up.
std::vector<tagSCENE_TONE> BusyScene(int frame, int warmUp, bool raw) {
  const double lone = raw ? 900.0 : 450.0;
  std::vector<tagSCENE_TONE> tones{{57.0 + 0.5 * std::sin(kTwoPi * frame / 80.0), 12 * kDegree, lone, 0.0}};
  if (frame < warmUp) return tones;
  const int t = (frame - warmUp) % 200;
  if (t >= 170) return tones;
  // {range bin, angle in degrees}: two rings around the deep target.
  static const double kOthers[9][2] = {{48, -60}, {51, -36}, {54, -12}, {60, 36}, {63, 60},
                                       {30, -60}, {33, -30}, {36, 30},  {39, 60}};
  for (int i = 0; i < 9 && t >= 6 * i; ++i) tones.push_back({kOthers[i][0], kOthers[i][1] * kDegree, lone, 0.0});
  for (int k = -std::min((t - 60) / 3, 10); t >= 60 && k <= std::min((t - 60) / 3, 10); ++k)
    tones.push_back({18.0 + k, 0.0, 500.0 * (1.0 - 0.01 * std::abs(k)), kTwoPi / 2 * k});
  return tones;
}

// The frames of a board, made one at a time into the same elements.
class BoardFrames {
public:
  explicit BoardFrames(const Board& board)
      : m_board(board),
        m_raw(RadarDataKind_IsRaw(gRadarParameter.CHIPCONFIGINFO.DataType)),
        // Every target at Doppler bin 4 of 32 (the ZMR tests' target: range
        // bin 12, straight ahead, no noise).
        m_scene(8, board.scene == Scene::kZmrTone ? 0 : 7,
                board.filter == Filter::kVs0b                                 ? 4
                : board.filter == Filter::kAbd || board.filter == Filter::kVs0a ? 2
                                                                                 : 1 << 30) {}
  std::vector<tagDATA_FOLLOW_BUFFER*>& Make(int frame) {
    const uint64_t id = uint64_t(frame + 1);
    switch (m_board.scene) {
      case Scene::kZmrTone:
        return m_scene.Make(id, {{12.0, 0.0, 1000.0, 0.0}});
      case Scene::kVital:
        return m_scene.Make(id, {{25.6 + 0.01 * frame, 5 * kDegree, 800.0, VitalTestPhase(id)}});
      case Scene::kQuiet:
        return m_scene.Make(id, {});
      case Scene::kBusy:
        break;
    }
    return m_scene.Make(id, BusyScene(frame, m_board.warmUp, m_raw));
  }

private:
  const Board& m_board;
  bool m_raw;
  CSceneFrames m_scene;
};

// What the listeners saw while the filter warmed up and while it was counted.
struct ListenerStage {
  long calls = 0;
  long targets = 0;
  long estimates = 0;  // vital-sign values of a full estimate (progress 100)
  int mostAreas = 0;   // energy areas of one frame
  int mostPoints = 0;  // points of one area
};

class Listeners : public IRadarObjectDetectListener,
                  public IRadarDataProcessListener,
                  public IRadarVitalSignListener,
                  public IRadarABDResultListener {
public:
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override { Stage().targets += list->GetCount(); }
  void OnRadarDataRawInfo(uint64_t, int, int, const CComplexMat*, uint64_t) override { Stage(); }
  void OnRadarDataFFTInfo(uint64_t, int, int, const CComplexMat*, const CComplexMat*, const CComplexMat*,
                          uint64_t) override {
    Stage();
  }
  void OnRadarDataEnergyInfo(uint64_t, int, int, const CComplexMat*, CPtrCtrl* areas, uint64_t) override {
    ListenerStage& s = Stage();
    s.mostAreas = std::max(s.mostAreas, areas->GetCount());
    for (int i = 0; i < areas->GetCount(); ++i)
      s.mostPoints = std::max(s.mostPoints, static_cast<tagRADAR_ENERGY_AREA*>(areas->GetAt(i))->points.GetCount());
  }
  void OnRadarVitalSignResultTargetInfo(double, double, double, uint64_t) override { Stage(); }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int progress, uint64_t) override {
    if (progress == 100) ++Stage().estimates;
  }
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override { Stage(); }
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    Stage();
  }

  // The thread the frame steps call the listeners on.
  bool KnowsStepThread() const { return m_knowsThread.load(); }
  pthread_t StepThread() const { return m_thread.load(); }

  std::atomic<bool> counting{false};
  ListenerStage warmUp, counted;

private:
  ListenerStage& Stage() {
    m_thread = pthread_self();
    m_knowsThread = true;
    ListenerStage& s = counting ? counted : warmUp;
    ++s.calls;
    return s;
  }
  std::atomic<pthread_t> m_thread{};
  std::atomic<bool> m_knowsThread{false};
};

struct FrameAllocations {
  int64_t frame;  // from 1 after the start
  long count;
};

std::string Describe(const std::vector<FrameAllocations>& frames, int counted) {
  std::string text = std::to_string(frames.size()) + " of " + std::to_string(counted) + " steady frames allocated:";
  long total = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    total += frames[i].count;
    if (i < 12) text += " frame " + std::to_string(frames[i].frame) + ": " + std::to_string(frames[i].count) + ";";
  }
  if (frames.size() > 12) text += " ...;";
  return text + " " + std::to_string(total) + " allocations in all";
}

// Runs the board's frames through filter, counting the allocations of
// every counted frame: of every thread while the frame step runs on this
// one (direct), or of the process thread from the frame's hand-over to
// ProcessData until its step has ended (queued; between steps the process
// thread only releases the elements and waits, and the element records
// ProcessData makes are the upstream thread's). The frames that
// allocated, in order.
template <class F>
std::vector<FrameAllocations> RunFrames(F& filter, const Board& board, Listeners& listeners, bool queued) {
  BoardFrames frames(board);
  std::vector<FrameAllocations> allocating;
  filter.Start();
  for (int f = 0; f < board.warmUp + board.counted; ++f) {
    std::vector<tagDATA_FOLLOW_BUFFER*>& items = frames.Make(f);
    const bool counted = f >= board.warmUp;
    if (f == board.warmUp) {
      if (!queued) WaitForIdleThreads();
      if (queued && !listeners.KnowsStepThread()) {
        ADD_FAILURE() << "no listener call in the warm-up: the process thread is not known";
        break;
      }
      listeners.counting = true;
    }
    long count = 0;
    bool stepped;
    if (!queued) {
      std::optional<AllocationCount> allocations;
      if (counted) allocations.emplace();
      stepped = filter.RunFrameStep(items.data(), int(items.size())) == 1;
      if (allocations) count = allocations->Count();
    } else {
      std::optional<AllocationCount> allocations;
      if (counted) allocations.emplace(listeners.StepThread());
      for (tagDATA_FOLLOW_BUFFER* item : items) filter.ProcessData(item, 0);
      stepped = Eventually([&] { return filter.GetProcessedFrames() == f + 1 && filter.IsProcessing() == 0; });
      if (allocations) count = allocations->Count();
    }
    if (!stepped) {
      ADD_FAILURE() << "frame " << f + 1 << " was not stepped";
      break;
    }
    if (count > 0) allocating.push_back({f + 1, count});
  }
  filter.PrepareStop();
  filter.FinishStop();
  return allocating;
}

std::vector<FrameAllocations> RunBoard(const Board& board, Listeners& listeners, bool queued) {
  switch (board.filter) {
    case Filter::kMod: {
      CRadarProcessFilter_MOD filter;
      filter.SetName("RadarProcessFilter_MOD");
      filter.Detector().ObjectDetectListeners().AddListener(&listeners, 0);
      if (board.dataListener) {
        filter.DataProcessListeners().AddListener(&listeners, 0);
        filter.Detector().DataProcessListeners().AddListener(&listeners, 0);
      }
      return RunFrames(filter, board, listeners, queued);
    }
    case Filter::kAbd: {
      CRadarProcessFilter_ABD filter;
      filter.SetName("RadarProcessFilter_ABD");
      filter.ABDListeners().AddListener(&listeners, 0);
      return RunFrames(filter, board, listeners, queued);
    }
    case Filter::kVs0a: {
      CRadarProcessFilter_VS0A filter;
      filter.SetName("RadarProcessFilter_VS0A");
      filter.AddVitalSignListener(&listeners, 0);
      return RunFrames(filter, board, listeners, queued);
    }
    case Filter::kVs0b: {
      CRadarProcessFilter_VS0B filter;
      filter.SetName("RadarProcessFilter_VS0B");
      filter.AddVitalSignListener(&listeners, 0);
      return RunFrames(filter, board, listeners, queued);
    }
    case Filter::kZmr: {
      CRadarProcessFilter_ZMR filter;
      filter.SetName("RadarProcessFilter_ZMR");
      filter.ObjectDetectListeners().AddListener(&listeners, 0);
      if (board.dataListener) filter.DataProcessListeners().AddListener(&listeners, 0);
      return RunFrames(filter, board, listeners, queued);
    }
  }
  return {};
}

// Each filter on each board the benchmarks run, and the MOD filter's modes
// on the default board, for at least 400 steady frames: by direct frame
// steps, and through the queue and the process thread.
class FrameSteps : public ::testing::TestWithParam<Board> {
protected:
  void SetUp() override {
    sse_envinit();
    // Trace lines are hidden, as in a run without a debug level.
    m_level = DbgGetOutputLevel();
    DbgSetOutputLevel(3);
    GetParam().configure();
  }
  void TearDown() override { DbgSetOutputLevel(m_level); }

  void Check(bool queued) {
    const Board& board = GetParam();
    Listeners listeners;
    const std::vector<FrameAllocations> allocating = RunBoard(board, listeners, queued);
    EXPECT_TRUE(allocating.empty()) << Describe(allocating, board.counted);
    EXPECT_GT(listeners.counted.calls, 0) << "the counted frames reached the listeners";
    const bool energyAreas = board.dataListener && (board.filter == Filter::kMod || board.filter == Filter::kZmr);
    if (board.scene == Scene::kBusy && energyAreas) {
      // The limits were first reached while counting.
      EXPECT_LT(listeners.warmUp.mostAreas, CRadarEnergyAreaInfo::kAreaLimit + 1);
      EXPECT_LT(listeners.warmUp.mostPoints, CRadarEnergyAreaInfo::kPointLimit);
      EXPECT_EQ(listeners.counted.mostAreas, CRadarEnergyAreaInfo::kAreaLimit + 1);
      EXPECT_EQ(listeners.counted.mostPoints, CRadarEnergyAreaInfo::kPointLimit);
    }
    if (board.scene == Scene::kBusy || board.scene == Scene::kZmrTone) {
      EXPECT_GT(listeners.counted.targets, 0) << "the frames have targets to report";
    }
    if (board.filter == Filter::kVs0b) {
      EXPECT_GE(listeners.counted.estimates, 5) << "rate estimates while counting";
    }
  }

private:
  int m_level = 3;
};

TEST_P(FrameSteps, AllocateNothingWhenSteppedDirectly) { Check(false); }

TEST_P(FrameSteps, AllocateNothingOnTheProcessThread) { Check(true); }

// The MOD filter's modes on the default board: raw samples or range
// spectra, tracked targets or the strongest cell.
INSTANTIATE_TEST_SUITE_P(
    ModModes, FrameSteps,
    ::testing::Values(Board{"RawNoTarget", Filter::kMod, [] { ModBoard(1, false, 1); }, 24, 400, Scene::kQuiet, false},
                      Board{"RawTrackedTarget", Filter::kMod, [] { ModBoard(1, false, 1); }, 24, 400, Scene::kBusy, false},
                      Board{"RawStrongestCell", Filter::kMod, [] { ModBoard(1, false, 0); }, 24, 400, Scene::kBusy, false},
                      Board{"SpectraTrackedTarget", Filter::kMod, [] { ModBoard(2, false, 1); }, 24, 400, Scene::kBusy,
                            false},
                      Board{"RawTrackedTargetWithDataListener", Filter::kMod, [] { ModBoard(1, false, 1); }, 24, 400}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Benchmarked, FrameSteps,
    ::testing::Values(Board{"ModDefault", Filter::kMod, [] { ModBoard(2, false); }, 24, 400},
                      Board{"ModDefaultRaw", Filter::kMod, [] { ModBoard(1, false); }, 24, 400},
                      Board{"ModLarge", Filter::kMod, [] { ModBoard(1, true); }, 24, 400},
                      Board{"Abd", Filter::kAbd, VitalBoard, 8, 400, Scene::kVital},
                      Board{"Vs0a", Filter::kVs0a, VitalBoard, 40, 400, Scene::kVital},
                      // Estimates from the 15th period of 20 frames on; every
                      // period ends with a trace line.
                      Board{"Vs0b", Filter::kVs0b, VitalBoard, 24, 420, Scene::kVital},
                      Board{"ZmrLvds", Filter::kZmr, [] { ZmrBoard(true); }, 12, 400},
                      Board{"ZmrLvdsObjectListenerOnly", Filter::kZmr, [] { ZmrBoard(true); }, 12, 400, Scene::kBusy,
                            false},
                      Board{"ZmrTest", Filter::kZmr, [] { ZmrBoard(false); }, 12, 400, Scene::kZmrTone}),
    [](const ::testing::TestParamInfo<Board>& info) { return std::string(info.param.name); });

}  // namespace
