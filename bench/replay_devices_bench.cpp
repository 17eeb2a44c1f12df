// Throughput of the replay and simulator devices: how fast a recording (plain
// or gzip) or a synthetic stream can be fetched when nothing paces it.
#include "commora/BaseString.h"
#include "commora/ZipFile.h"
#include "procyra/device/RadarDevice_File.h"
#include "procyra/device/RadarDevice_Simulator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder with one 16 MiB recording of chirp-like words, plain and gzip.
class Recording {
public:
  Recording() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
    // string that ends in them.
    std::string pattern = (fs::temp_directory_path() / "vrx_replay_bench_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::vector<unsigned char> bytes(16u << 20);
    // Keeps bits 13 to 20 of the product, which spreads neighbouring indices over the byte range
    // without a random generator: i = 0, 1, 2 give 0x00, 0xBB, 0x77. Every run therefore writes
    // the same recording.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    fs::create_directory(folder_ + "/plain");
    fs::create_directory(folder_ + "/gzip");
    // The temporary stream is closed at the end of this statement, so the plain file is complete
    // before anything reads it.
    std::ofstream(folder_ + "/plain/RadarData_1.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    CZipFile out;
    out.Open((folder_ + "/gzip/RadarData_1.gz").c_str(), "wb1");
    out.Write(bytes.data(), static_cast<int>(bytes.size()));
    out.Close();
  }
  // The error_code overload reports a failed removal through its argument, where the other
  // overload would throw out of the destructor.
  ~Recording() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::wstring Folder(const char* kind) const { return Utf8ToWide((folder_ + "/" + kind).c_str()); }

private:
  std::string folder_;
};

void BM_ReplayFetch(benchmark::State& state) {
  // Built on the first call and shared by the plain and gzip runs, as well as by the repeated
  // calls the library makes to settle its iteration count. The folder is removed at program exit.
  static Recording recording;
  const int compressed = static_cast<int>(state.range(0));
  CRadarDevice_File device;
  device.SetFolder(recording.Folder(compressed ? "gzip" : "plain").c_str());
  device.SetCompressData(compressed);
  // The library picks the number of fetches without regard to the recording's 16 MiB, hence the
  // looping.
  device.SetLoopReadFile(1);
  device.Start();
  int64_t bytes = 0;
  tagRADAR_DATA_BUFFER block{};
  for (auto _ : state) {
    // A fetch that returns zero costs time but adds no bytes.
    if (device.FetchDataBuffer(&block, 0)) bytes += block.length;
    benchmark::DoNotOptimize(block.data);
  }
  device.Stop();
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReplayFetch)->Arg(0)->Arg(1);

void BM_SimulatorFetch(benchmark::State& state) {
  tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  param.CHIPCONFIGINFO.MCUDataWrapper = static_cast<int>(state.range(0));
  param.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 0;  // unpaced
  // Declared after the record whose address it is given, so it is destroyed first.
  CRadarDevice_Simulator device;
  device.SetParameterRecord(&param);
  device.Start();
  int64_t bytes = 0;
  tagRADAR_DATA_BUFFER block{};
  for (auto _ : state) {
    device.FetchDataBuffer(&block, 0);
    bytes += block.length;
    benchmark::DoNotOptimize(block.data);
  }
  device.Stop();
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SimulatorFetch)->Arg(0)->Arg(1);

}  // namespace
