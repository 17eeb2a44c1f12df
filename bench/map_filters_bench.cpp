// Parsing speed of the map data filters on recorded streams held in
// memory, on one core, beside a plain copy and the Garnet chirp filter on
// as many bytes in the same run:
//   Quartz B, one chip, 2 transmitters x 4 receive channels, 64 x 64 maps;
//   Garnet, old layout, 2 receive channels, 32 x 32 maps;
//   Garnet E peak lists of 32 entries into 32 x 64 maps (lists per second:
//   clearing and copying the maps dominates).
#include "bench/ChirpStreamBench.h"
#include "procyra/pipeline/MapTestStream.h"
#include "procyra/pipeline/RadarDataFilter_2DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"

using namespace map_test;

namespace {

constexpr int kQuartzFrames = 32;   // 32 x 8 packets of 16392 bytes
constexpr int kGarnetFrames = 512;  // 512 x 2 packets of 4104 bytes, as many bytes
constexpr int kLists = 4096;

Samples MapCells(int size, int seed) {
  return Window(size, size, [&](int i, int j) { return std::pair{i * 64 + j - seed, seed * 3 - j}; });
}

const Bytes& QuartzBStream() {
  static const Bytes stream = [] {
    Bytes s;
    for (int f = 0; f < kQuartzFrames; ++f)
      for (int t = 0; t < 2; ++t)
        for (int x = 0; x < 4; ++x)
          garnet_test::Append(s, garnet_test::Packet(QuartzBHeader(x, f, 64 * 64), MapCells(64, f + x),
                                                     QuartzBTail(t, 0)));
    return s;
  }();
  return stream;
}

const Bytes& GarnetMapStream() {
  static const Bytes stream = [] {
    Bytes s;
    for (int f = 0; f < kGarnetFrames; ++f)
      for (int nibble : {11, 15})  // receive channels 0 and 1
        garnet_test::Append(s, garnet_test::Packet(GarnetHeaderOld(nibble, f), MapCells(32, f), 0x55));
    return s;
  }();
  return stream;
}

const Bytes& PeakStream() {
  static const Bytes stream = [] {
    Bytes s;
    for (int n = 0; n < kLists; ++n) {
      std::vector<ShortEntry> entries;
      for (int e = 0; e < 32; ++e) entries.push_back({e, (e * 7 + n) % 64, uint32_t(2 * (e + n) * (e + n))});
      garnet_test::Append(s, ShortPeakPacket(entries));
    }
    return s;
  }();
  return stream;
}

}  // namespace

static void BM_QuartzBMapParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  MapRecord(&param, RADAR_CHIP_QUARTZ_B, 3, 15, 64);
  BenchParseInBlocks<CRadarDataFilter_QuartzB_2DFFT>(state, param, QuartzBStream(), kQuartzFrames);
}
BENCHMARK(BM_QuartzBMapParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_GarnetMapParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  MapRecord(&param, RADAR_CHIP_GARNET_D, 1, 3, 32);
  BenchParseInBlocks<CRadarDataFilter_Garnet_2DFFT>(state, param, GarnetMapStream(), kGarnetFrames);
}
BENCHMARK(BM_GarnetMapParse)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

static void BM_GarnetEPeakListParse(benchmark::State& state) {
  tagRADARPARAMETER param;
  MapRecord(&param, RADAR_CHIP_GARNET_E, 1, 3, 32);
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT_PEAK;
  param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputCols = 64;
  BenchParseInBlocks<CRadarDataFilter_Garnet_2DFFTPeak>(state, param, PeakStream(), kLists);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLists);
}
BENCHMARK(BM_GarnetEPeakListParse)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The Garnet chirp filter on as many bytes as the Quartz B stream.
static void BM_GarnetChirpParseSameBytes(benchmark::State& state) {
  BenchGarnetChirpBeside(state, QuartzBStream().size(), 256);
}
BENCHMARK(BM_GarnetChirpParseSameBytes)->Arg(65536)->Unit(benchmark::kMillisecond);

static void BM_QuartzBStreamMemcpy(benchmark::State& state) { BenchCopyInBlocks(state, QuartzBStream()); }
BENCHMARK(BM_QuartzBStreamMemcpy)->Arg(65536)->Unit(benchmark::kMillisecond);
