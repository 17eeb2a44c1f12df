// Parameter model: table lookups (a scan of at most 69 rows, no
// allocation), front-end register words, the derived sizes the pipeline
// asks for, and a configuration file round trip.
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarGainTable.h"
#include "procyra/parameter/TourmalineTable.h"

#include <benchmark/benchmark.h>

#include <memory>

static void BM_NearestTxStep(benchmark::State& state) {
  double dBm = -1.6;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetMatchTxGainConfigIndexByPOut(RADAR_CHIP_GARNET_EH, RADAR_PACKAGE_NORMAL, dBm));
    // Sweeps the request upward in steps of 0.1 from -1.6 until it has passed 12, then starts
    // again, so the timing averages over about 137 requests instead of one table position.
    dBm = dBm > 12 ? -1.6 : dBm + 0.1;
  }
}
BENCHMARK(BM_NearestTxStep);

static void BM_FrontEndWords(benchmark::State& state) {
  const int enable[4] = {1, 1, 0, 1};
  const double gain[4] = {21, 0, -9, 5}, phase[4] = {0, 90, -180, 45};
  uint16_t blocks[4][18], global[4];
  for (auto _ : state) {
    TourmalineTable_GetRegisterInfo(2, 1, 1, enable, gain, phase, blocks, global);
    benchmark::DoNotOptimize(blocks[3][13]);
  }
}
BENCHMARK(BM_FrontEndWords);

static void BM_FrameBytes(benchmark::State& state) {
  // The record is filled once before the loop, so neither its allocation nor its initialisation is
  // timed.
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  for (auto _ : state) benchmark::DoNotOptimize(VRX_Interface_RadarParameter_CalcChipTotalBytesPerFrame(p.get(), 0));
}
BENCHMARK(BM_FrameBytes);

static void BM_ConfigRoundTrip(benchmark::State& state) {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  // Each pass saves into a new string and loads the text back into the same record, so from the
  // second pass on the input is the outcome of the previous load. Creating and freeing the string
  // is part of the measured time.
  for (auto _ : state) {
    CBaseStringA text;
    VRX_Interface_RadarParameter_SaveToBuffer(&text, p.get());
    benchmark::DoNotOptimize(VRX_Interface_RadarParameter_LoadFromBuffer(text.GetString(), text.GetLength(), p.get()));
  }
}
BENCHMARK(BM_ConfigRoundTrip);
