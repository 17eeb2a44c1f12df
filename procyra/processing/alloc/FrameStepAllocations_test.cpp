// The MOD filter's frame step allocates nothing once a run is set up: its
// buffers live in the filter and the detector and are reused every frame.
// This program replaces the global operator new to count the calls made on
// the calling thread while counting is on (a program of its own, so no
// other test runs under the replacement).
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void* Allocate(std::size_t size, std::size_t align = 0) {
  if (tCounting) ++tAllocations;
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

// Allocations on this thread while the object lives.
class AllocationCount {
public:
  AllocationCount() {
    tAllocations = 0;
    tCounting = true;
  }
  ~AllocationCount() { tCounting = false; }
  long Count() const { return tAllocations; }
};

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
