// Parsing speed of the Quartz A, Onyx IV, raw ADC and self-test data
// filters on recorded streams held in memory, each about 8 MiB, in bytes
// per second on one core, beside the Garnet chirp filter and a plain copy
// of as many bytes in the same run:
//   Garnet: 64 chirps x 256 range bins, one receive channel;
//   Quartz A and Onyx IV "has_fft": 128 chirps x 256 range bins, two
//   (Quartz A) or three (Onyx IV) receive channels;
//   raw filter: Garnet D, two receive channels, 256 samples, 64 chirps;
//   self-test: Quartz B, two receive channels, 64 chirps x 256 samples.
#include "bench/ChirpStreamBench.h"
#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarDataFilter_Bist.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"
#include "procyra/pipeline/RadarDataFilter_QuartzA.h"
#include "procyra/pipeline/RadarDataFilter_Raw.h"

#include <benchmark/benchmark.h>

using garnet_test::Bytes;

namespace {

// Size floor for each recording. A recording is built on its first use, before the benchmark's
// timed loop starts, and then serves every later run, so building the data does not count in the
// rates.
constexpr size_t kStreamBytes = size_t{8} << 20;

// A stream of whole frames of at least kStreamBytes; frames counts them.
template <class FrameOf>
Bytes Repeat(FrameOf frameOf, uint64_t* frames) {
  Bytes stream;
  // The counter is both the index given to frameOf, from 0, and the final count. The last frame is
  // kept whole, so the stream may pass the floor: Garnet frames of 64 x 1032 = 66048 bytes stop at
  // 128 frames, 8454144 bytes. A frameOf that returned no bytes would never end the loop.
  for (*frames = 0; stream.size() < kStreamBytes; ++*frames) chip_test::Append(stream, frameOf(*frames));
  return stream;
}

void BaseRecord(tagRADARPARAMETER* p, int chip, int dataType, int chirps, int samples) {
  // Init comes first so that it cannot overwrite the fields set below; for the same reason the
  // recordings make their own changes only after calling BaseRecord.
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = chip;
  c.DataType = dataType;
  c.ChipCount = 1;
  // Bits 0 and 1 select two receive channels; Garnet narrows this to 1 and OnyxIV widens it to 7.
  c.RxChannelBit[0] = 3;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.SPIChannels[0] = 2;
  c.MCUDSRate = 1;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = chirps;
  p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = samples;
}

// A filter's parameters together with the stream made to match them. The two must change together,
// or the filter would be set up for other frames than it gets.
struct Recording {
  template <class Build>
  explicit Recording(Build build) {
    // The members already exist here, so build can fill them in place, and the finished object can
    // be a const static.
    build(*this);
  }
  tagRADARPARAMETER param;
  Bytes stream;
  // Frames in one pass of the stream, the count the benchmark checks for losses.
  uint64_t frames = 0;
};

const Recording& Garnet() {
  static const Recording r([](Recording& g) {
    BaseRecord(&g.param, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, 64, 256);
    g.param.CHIPCONFIGINFO.RxChannelBit[0] = 1;
    g.param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartRow = 0;
    // Rows 0 to 63 match the 64 chirps in each generated frame.
    g.param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = 64;
    g.stream = Repeat([](uint64_t f) { return garnet_test::OldFormatFrame(static_cast<int>(f), 64, 256); }, &g.frames);
  });
  return r;
}

const Recording& QuartzA() {
  static const Recording r([](Recording& q) {
    BaseRecord(&q.param, RADAR_CHIP_QUARTZ_A, RADAR_DATA_HAS_FFT, 128, 256);
    q.stream = Repeat(
        [](uint64_t f) {
          Bytes frame;
          std::vector<std::pair<int, int>> words;
          // Values depend on the bin and the frame but not on the chirp or channel, so one list
          // serves all 256 packets of a frame.
          for (int k = 0; k < 256; ++k) words.push_back({k * 3, static_cast<int>(f) - k});
          for (int c = 0; c < 128; ++c)
            for (int rx = 0; rx < 2; ++rx)
              chip_test::Append(frame, chip_test::QuartzAPacket(rx, 0, c, static_cast<int>(f + 1), words));
          return frame;
        },
        &q.frames);
  });
  return r;
}

const Recording& OnyxIV() {
  static const Recording r([](Recording& o) {
    BaseRecord(&o.param, RADAR_CHIP_ONYX_IV, RADAR_DATA_HAS_FFT, 128, 256);
    o.param.CHIPCONFIGINFO.RxChannelBit[0] = 7;
    o.param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartCol = 0;
    o.stream = Repeat(
        [](uint64_t f) {
          Bytes frame;
          std::vector<chip_test::OnyxIVEntry> entries;
          // Six values per bin serve the three channels of mask 7, so each chirp needs one packet
          // where QuartzA needs one per channel.
          for (int k = 0; k < 256; ++k) entries.push_back({{k, -k, 2 * k, 7, 3 * k, static_cast<int>(f)}, 0, k});
          for (int c = 0; c < 128; ++c)
            chip_test::Append(frame, chip_test::OnyxIVMapPacket((f * 128 + c + 1) & 0xFF, static_cast<int>(f + 1), c,
                                                                entries));
          return frame;
        },
        &o.frames);
  });
  return r;
}

const Recording& Raw() {
  static const Recording r([](Recording& w) {
    BaseRecord(&w.param, RADAR_CHIP_GARNET_D, RADAR_DATA_IO_RAW, 64, 256);
    tagRADAR_WAVE_INFO& wave = w.param.MULTI_WAVE_INFO.WaveInfo[0];
    wave.RawSampleRate = 1;
    wave.RawSampleOffset = 0;
    wave.RawSampleSize = 256;
    // 100 us chirps: a lower stride of 1800 bytes before blocks of 2088.
    wave.ChirpStartTimeUS = wave.ChirpUpTimeUS = wave.ChirpDownTimeUS = wave.ChirpStopTimeUS = 25;
    wave.FramePreTimeUS = wave.FrameNOPTimeUS = 0;
    w.stream = Repeat(
        [](uint64_t f) {
          Bytes frame;
          for (int c = 0; c < 64; ++c)
            chip_test::Append(frame, chip_test::RawChirpBlock(c, 256, 4, [&](int t, int word) {
                                // A ramp over the 256 x 4 words of a chirp, raised by one each
                                // frame: frame 0 runs from 0 to 1023. The mask keeps values within
                                // 11 bits.
                                return static_cast<int>((t * 4 + word + f) & 0x7FF);
                              }));
          return frame;
        },
        &w.frames);
  });
  return r;
}

const Recording& Bist() {
  static const Recording r([](Recording& b) {
    BaseRecord(&b.param, RADAR_CHIP_QUARTZ_B, RADAR_DATA_IO_RAW, 64, 256);
    b.param.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
    b.param.CHIPCONFIGINFO.BistData = 1;
    b.param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 256;
    b.stream = Repeat(
        [](uint64_t f) {
          std::vector<int> words(2 * 64 * 256 * 2);
          // The ramp wraps every 4096 words, 16 times in a frame of 65536. Each frame starts one
          // higher, so frame 0 ends on 4095 and frame 1 begins with 1.
          for (size_t k = 0; k < words.size(); ++k) words[k] = static_cast<int>((k + f) & 0xFFF);
          return chip_test::Le16Words(words);
        },
        &b.frames);
  });
  return r;
}

}  // namespace

static void BM_Memcpy(benchmark::State& state) { BenchCopyInBlocks(state, Garnet().stream); }

static void BM_Garnet(benchmark::State& state) {
  const Recording& r = Garnet();
  // The recording's own count sets the loss limit: at 128 frames a pass, ten passes must yield at
  // least 1279.
  BenchParseInBlocks<CRadarDataFilter_Garnet_1DFFT>(state, r.param, r.stream, r.frames);
}

static void BM_QuartzA_FFT(benchmark::State& state) {
  const Recording& r = QuartzA();
  BenchParseInBlocks<CRadarDataFilter_QuartzA>(state, r.param, r.stream, r.frames);
}

static void BM_OnyxIV_FFT(benchmark::State& state) {
  const Recording& r = OnyxIV();
  BenchParseInBlocks<CRadarDataFilter_OnyxIV>(state, r.param, r.stream, r.frames);
}

static void BM_Raw(benchmark::State& state) {
  const Recording& r = Raw();
  BenchParseInBlocks<CRadarDataFilter_Raw>(state, r.param, r.stream, r.frames);
}

static void BM_Bist(benchmark::State& state) {
  const Recording& r = Bist();
  BenchParseInBlocks<CRadarDataFilter_Bist>(state, r.param, r.stream, r.frames);
}

// Arg becomes state.range(0), the block size, and must be above zero for the block loops to
// advance. Blocks of 65536 bytes do not line up with Garnet's 66048-byte frames, so its filter
// must join frames across blocks.
BENCHMARK(BM_Memcpy)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Garnet)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuartzA_FFT)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnyxIV_FFT)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bist)->Arg(65536)->Unit(benchmark::kMillisecond);
