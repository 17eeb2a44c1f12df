// Speed of the on-board vital-sign, gesture and presence result filters on
// one core, with a listener registered: a stream held in memory, handed
// over in 4 KiB blocks (as the source hands device blocks to the filter),
// in bytes and packets per second, next to a plain copy of the same
// blocks. Streams: packets of one kind with 8 header-free bytes between
// them, and pure noise (where a packet header appears only by chance).
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/pipeline/RadarDataFilter_ABD.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/processing/RadarDataFilter_GR.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kBlock = 4096;
// A minimum for packet streams, which end on a whole packet and its garbage, and the exact size of
// the noise.
constexpr size_t kStreamBytes = 1 << 20;

// The values serve as benchmark arguments and as indices into kKindNames, so both lists must keep
// the same order and kKindCount must stay last.
enum Kind { kVS10, kVS0A, kVS0B, kGR, kABD, kKindCount };
const char* const kKindNames[kKindCount] = {"VS10", "VS0A", "VS0B", "GR", "ABD"};

// Builds packet number n. Its low and high bytes are stored in all kinds but GR, so n = 300 gives
// lo = 44 and hi = 1, and the numbering repeats after 65536 packets. GR varies only its third
// byte, which cycles through 1 to 4.
Bytes Packet(Kind kind, int n) {
  const unsigned char lo = static_cast<unsigned char>(n), hi = static_cast<unsigned char>(n >> 8);
  switch (kind) {
    case kVS10: return {0xAA, 0x55, 0x96, 0x00, lo, hi, 0, 0, 16, 0, 72, 0, 12, 0, 0x78, 0x56, 0x34, 0x12};
    case kVS0A:
    case kVS0B: return {0xAA, 0x55, 0x96, 0x00, lo, hi, 0, 0, 16, 0, 72, 0};
    case kGR: return {0xAA, 0xFF, static_cast<unsigned char>(1 + n % 4), 0x00, 0, 0, 0xC0, 0x3F, 0, 0, 0x88, 0xCC};
    default: {
      Bytes b(304, lo);
      b[0] = 0xAA;
      b[300] = hi;
      b[303] = 0x55;
      return b;
    }
  }
}

// Packets of one kind with garbage between them; the packet count in *packets.
Bytes PacketStream(Kind kind, int* packets) {
  Bytes garbage = pipeline_test::Pattern(8, 3);
  // Every packet kind starts with 0xAA, so that value is replaced to keep a garbage byte from
  // looking like the start of a packet.
  for (unsigned char& c : garbage)
    if (c == 0xAA) c = 0xAB;
  Bytes stream;
  *packets = 0;
  // The size is tested before a packet is added, so the stream runs slightly over. A VS10 packet
  // takes 18 + 8 = 26 bytes, which makes 40330 packets and 1048580 bytes.
  while (stream.size() < kStreamBytes) {
    const Bytes p = Packet(kind, *packets);
    stream.insert(stream.end(), p.begin(), p.end());
    stream.insert(stream.end(), garbage.begin(), garbage.end());
    ++*packets;
  }
  return stream;
}

// One listener serves all kinds. Each callback adds some of its arguments to sum, which Run reads
// after the loop, so the delivered values are really used.
struct Sink : IRadarVitalSignListener, IRadarGestureRecognizeListener, IRadarABDResultListener {
  void OnRadarVitalSignResultTargetInfo(double gate, double, double angle, uint64_t) override { sum += gate + angle; }
  void OnRadarVitalSignResultUpdateValue(double, double breath, double, int, int progress, uint64_t) override {
    sum += breath + progress;
  }
  void OnRadarVitalSignResultUpdateWave(int count, void* w1, void* w2, uint64_t) override {
    // Reads the last sample of both waves, so count has to be at least 1 and the untyped pointers
    // have to address doubles.
    sum += static_cast<double*>(w1)[count - 1] + static_cast<double*>(w2)[count - 1];
  }
  void OnRadarGestureRecognizeResult(int gesture, int combination, double, double, double, double v,
                                     uint64_t) override {
    sum += gesture + combination + v;
  }
  void OnRadarABDResultHumanState(int a, int b, unsigned char state, uint64_t) override { sum += a + b + state; }
  double sum = 0;
};

// The caller owns the returned filter, while the filter is handed only a plain pointer to the
// sink. The sink must therefore outlive it.
std::unique_ptr<CRadarDataFilter> MakeFilter(Kind kind, Sink* sink) {
  switch (kind) {
    case kVS10:
    case kVS0A:
    case kVS0B: {
      // The branches create unrelated pointer types, so the casts give the conditional expression
      // one common type.
      IRadarVitalSignFilter* f = kind == kVS10   ? static_cast<IRadarVitalSignFilter*>(new CRadarDataFilter_VS10)
                                 : kind == kVS0A ? static_cast<IRadarVitalSignFilter*>(new CRadarDataFilter_VS0A)
                                                 : new CRadarDataFilter_VS0B;
      f->AddVitalSignListener(sink, 0);
      return std::unique_ptr<CRadarDataFilter>(f);
    }
    case kGR: {
      auto* f = new CRadarDataFilter_GR;
      f->AddGestureRecognizeListener(sink, 0);
      return std::unique_ptr<CRadarDataFilter>(f);
    }
    default: {
      auto* f = new CRadarDataFilter_ABD;
      f->AddABDResultListener(sink, 0);
      return std::unique_ptr<CRadarDataFilter>(f);
    }
  }
}

// Cuts the stream without regard to packet borders, so a packet may be split over two items. The
// last item holds the rest: 1048580 bytes become 256 full blocks and one of 4 bytes. The caller
// has to release every item.
std::vector<tagDATA_FOLLOW_BUFFER*> Blocks(const Bytes& stream) {
  std::vector<tagDATA_FOLLOW_BUFFER*> items;
  for (size_t pos = 0; pos < stream.size(); pos += kBlock) {
    const size_t n = std::min(kBlock, stream.size() - pos);
    items.push_back(DataFollowBuffer_Create(items.size(), 0, -1, stream.data() + pos, static_cast<int>(n)));
  }
  return items;
}

void Run(benchmark::State& state, Kind kind, const Bytes& stream, int packets) {
  tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  param.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 50000;
  // Declared before the filter, so it is destroyed after the filter that reports to it.
  Sink sink;
  std::unique_ptr<CRadarDataFilter> filter = MakeFilter(kind, &sink);
  filter->SetName(kKindNames[kind]);
  filter->SetParameterRecord(&param);
  filter->Start();
  // The items are created once and pushed again in every pass, which keeps their creation out of
  // the measurement. This function holds its own reference to each until the release after the
  // loop.
  std::vector<tagDATA_FOLLOW_BUFFER*> items = Blocks(stream);
  for (auto _ : state) {
    for (tagDATA_FOLLOW_BUFFER* item : items) filter->PushData(item, 0);
    // Every pass ends with a null item, whose handling is included in the time.
    filter->PushData(nullptr, 0);
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
  // Counts the packets offered, not those the filter recognised. As a rate it is divided by the
  // elapsed time: 40330 packets over 10 passes in 2 s give 201650.
  state.counters["packets/s"] =
      benchmark::Counter(static_cast<double>(packets) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  for (tagDATA_FOLLOW_BUFFER* item : items) DataFollowBuffer_Release(item);
  filter->PrepareStop();
  filter->FinishStop();
}

}  // namespace

static void BM_ResultFilterPackets(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  int packets = 0;
  // Depends on the kind, so unlike the noise it is built anew on each call, before timing starts.
  const Bytes stream = PacketStream(kind, &packets);
  state.SetLabel(kKindNames[kind]);
  Run(state, kind, stream, packets);
}
// DenseRange includes both ends, hence the - 1: the arguments run from 0 to 4.
BENCHMARK(BM_ResultFilterPackets)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond);

static void BM_ResultFilterNoise(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  static const Bytes noise = pipeline_test::Pattern(kStreamBytes, 11);
  state.SetLabel(kKindNames[kind]);
  // Noise has no known packet count, so packets/s reads 0 here and only the byte rate is
  // meaningful.
  Run(state, kind, noise, 0);
}
BENCHMARK(BM_ResultFilterNoise)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond);

// The same bytes copied block by block into one buffer.
static void BM_ResultStreamMemcpy(benchmark::State& state) {
  static const Bytes noise = pipeline_test::Pattern(kStreamBytes, 11);
  // The vector zeroes its memory here, so the first touch of the target pages falls outside the
  // timed loop.
  Bytes target(noise.size());
  for (auto _ : state) {
    for (size_t pos = 0; pos < noise.size(); pos += kBlock)
      std::memcpy(target.data() + pos, noise.data() + pos, std::min(kBlock, noise.size() - pos));
    benchmark::DoNotOptimize(target.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the copies as dead
    // writes.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(noise.size()));
}
BENCHMARK(BM_ResultStreamMemcpy)->Unit(benchmark::kMillisecond);
