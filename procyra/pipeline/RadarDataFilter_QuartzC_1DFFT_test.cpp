#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"
#include "procyra/pipeline/GarnetTestStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace chirp_filter_test;
using namespace garnet_test;
using pipeline_test::LogCapture;

namespace {

// The worked configuration: Quartz C, one chip, 1dfft, one TX, receive
// channel 0, two waves of 4 chirps (2 and 4 samples, all rows), mode 0.
void WorkedRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_C;
  c.DataType = RADAR_DATA_1DFFT;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.ChipCount = 1;
  c.SPIChannels[0] = 1;
  c.TxChannelBit[0] = 1;
  c.RxChannelBit[0] = 1;
  c.SourceType = RADAR_SOURCE_SERIAL;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->CALIBRATIONINFO.RxNeedRemap = 0;
  p->BGREMOVE.BGAccRemoveEnable = 0;
  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  mw.WaveCount = 2;
  mw.WaveCombineMode = 0;
  RadarParameter_SetSelectWaveIndex(p, -1);
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) {
    tagRADAR_WAVE_INFO& wave = mw.WaveInfo[w];
    wave.ChirpsPerFrame = 4;
    wave.SamplesPerChirp = w % 2 ? 4 : 2;
    wave._1DFFTOutputStartRow = 0;
    wave._1DFFTOutputRows = 4;
  }
}

unsigned char Tail(int fc, int rx = 0, int chip = 0) { return static_cast<unsigned char>(fc << 4 | rx << 2 | chip); }

// Chirp c: samples (10c + k + 1, 100 + 10c + k).
Bytes Chirp(int c, int samples, int fc = 0, int rx = 0, int crcDelta = 0, int chip = 0) {
  Samples s;
  for (int k = 0; k < samples; ++k) s.push_back({int16_t(10 * c + k + 1), int16_t(100 + 10 * c + k)});
  return Packet(HeaderQuartzC(2, c, samples), s, Tail(fc, rx, chip), crcDelta);
}

// Chirps 0..3 of the worked waves: 2 samples for even chirps, 4 for odd.
Bytes WorkedFrame(int fc = 0, int rx = 0, int chip = 0) {
  Bytes out;
  for (int c = 0; c < 4; ++c) Append(out, Chirp(c, c % 2 ? 4 : 2, fc, rx, 0, chip));
  return out;
}

const std::vector<int16_t> kWorkedLane0 = {1, 2, 0, 0, 11, 12, 13, 14, 21, 22, 0, 0, 31, 32, 33, 34};
// Chirps 0..3 of the wider wave alone.
const std::vector<int16_t> kWorkedLane0Wide = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};

class QuartzCFilterTest : public ChirpFilterHarness<CRadarDataFilter_QuartzC_1DFFT> {
protected:
  void SetUp() override {
    WorkedRecord(&param);
    Attach("RadarDataFilter_QuartzC_1DFFT");
  }
};

}  // namespace

TEST_F(QuartzCFilterTest, WavesOfDifferentLengthFillTheirRowsOfTheWidestWave) {
  const Bytes stream = WorkedFrame();
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), Hex("AA 80 00 01"));
  EXPECT_EQ(Bytes(stream.begin() + 16, stream.begin() + 20), Hex("AA 80 10 03"));
  ASSERT_EQ(stream.size(), 16u + 24 + 16 + 24);
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 16u);  // 2 TX rows x 8 lanes, 4 chirps x 4 samples each
  EXPECT_EQ(f[0].values, kWorkedLane0);
  EXPECT_EQ(f[1].values, Values({100, 101, 0, 0, 110, 111, 112, 113, 120, 121, 0, 0, 130, 131, 132, 133}));
  for (size_t i = 2; i < 16; ++i) {
    EXPECT_EQ(f[i].row, static_cast<int>(i / 8));
    EXPECT_EQ(f[i].channel, static_cast<int>(i % 8));
    EXPECT_EQ(f[i].values, std::vector<int16_t>(16, 0)) << i;
  }
}

TEST_F(QuartzCFilterTest, StreamSplitAtEveryByteBoundaryGivesTheSameFrames) {
  Bytes stream;
  for (int fc = 0; fc < 3; ++fc) Append(stream, WorkedFrame(fc));
  ForEveryCut(stream, 3, 16, [](const std::map<uint64_t, Frame>& frames) {
    ASSERT_EQ(frames.size(), 3u);
    for (auto& [id, f] : frames) EXPECT_EQ(f[0].values, kWorkedLane0) << id;
  });
}

// A short packet is parsed only once a packet of the widest wave would fit.
TEST_F(QuartzCFilterTest, ShortPacketWaitsUntilTheWidestPacketFits) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.ReplayFlag = 0;
  filter.Start();
  const Bytes stream = WorkedFrame();
  Feed(Bytes(stream.begin(), stream.begin() + 16));
  EXPECT_TRUE(recorder.saved.empty());
  Feed(Bytes(stream.begin() + 16, stream.end()));
  ASSERT_EQ(recorder.saved.size(), 4u);
  EXPECT_EQ(recorder.saved[0].second, Bytes(stream.begin(), stream.begin() + 16));
  EXPECT_EQ(recorder.saved[1].second.size(), 24u);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  filter.SetChannelDataSaver(nullptr);
}

// Chirp 1 with the sample count of the other wave is skipped whole; chirp
// 2 is then out of sequence and the channel waits for the next frame.
TEST_F(QuartzCFilterTest, PacketOfTheWrongLengthForItsWaveIsSkippedWhole) {
  LogCapture log;
  filter.Start();
  Bytes stream = Chirp(0, 2);
  Append(stream, Chirp(1, 2));
  Append(stream, Chirp(2, 2));
  Append(stream, Chirp(3, 4));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  EXPECT_EQ(log.CountExact("sample count invalid, actual 2, expect 4\r\n"), 1);
  EXPECT_EQ(log.CountExact("Frame0, Rx0 counter expect:1, actual:2, last counter:0\r\n"), 1);
  EXPECT_EQ(log.Count("invalid DATA HEADER"), 0);  // skipped whole, not byte by byte

  Feed(WorkedFrame(1));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[0].values, kWorkedLane0);
}

// Framed bytes whose sample count no wave has are no packet of the board's
// (the bytes of a broken one): the scan moves on byte by byte, and their
// counter numbers no frame (in mode 3 it would move every frame's wave).
TEST_F(QuartzCFilterTest, PacketOfACountNoWaveHasIsGarbageAndNumbersNoFrame) {
  LogCapture log;
  param.MULTI_WAVE_INFO.WaveCombineMode = 3;
  filter.Start();
  Bytes stream = Chirp(0, 3, 6);
  for (int c = 0; c < 4; ++c) Append(stream, Chirp(c, 2, 7));
  for (int c = 0; c < 4; ++c) Append(stream, Chirp(c, 4, 8));
  Feed(stream);
  EXPECT_EQ(log.CountExact("sample count invalid, actual 3, expect 2\r\n"), 1);
  EXPECT_GE(log.Count("invalid DATA HEADER"), 1);
  EXPECT_EQ(filter.GetFrameCounter(), 2u);
  ASSERT_TRUE(sink.WaitForFrame(2, 16));
  auto frames = sink.Frames();
  EXPECT_EQ(frames[1][0].values, Values({1, 2, 0, 0, 11, 12, 0, 0, 21, 22, 0, 0, 31, 32, 0, 0}));
  EXPECT_EQ(frames[2][0].values, kWorkedLane0Wide);
}

TEST_F(QuartzCFilterTest, PacketLongerThanTheWidestWaveIsGarbage) {
  LogCapture log;
  filter.Start();
  Bytes stream = Chirp(0, 5);  // 28 bytes
  Append(stream, WorkedFrame());
  Feed(stream);
  EXPECT_EQ(log.CountExact("sample count invalid, actual 5 > 4\r\n"), 1);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[0].values, kWorkedLane0);
}

// In mode 3 the frame's number picks the wave, and each wave completes at
// its own row count. The number follows the frame counter from the first
// frame's: a frame whose chirp 0 was lost moves no later frame to the other
// wave (counted by chirp 0 packets, every later frame would have gone to
// the wrong wave, its packets refused for their sample count), and chirp 0
// again under one counter begins that frame anew.
TEST_F(QuartzCFilterTest, TheFrameCounterPicksTheWaveAndAFrameThatLostItsChirpZeroMovesNoOther) {
  LogCapture log;
  param.MULTI_WAVE_INFO.WaveCombineMode = 3;
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = 2;
  filter.Start();
  // A stream starting mid-frame has no frame number yet: dropped unread.
  Bytes prefix = Chirp(1, 4);
  Append(prefix, Chirp(2, 2));
  Feed(prefix);
  EXPECT_EQ(log.Count("sample count"), 0);

  Bytes stream = Chirp(0, 2, 0);                                 // frame 0: wave 0
  Append(stream, Chirp(1, 2, 0));                                // wave 0 completes at its second row: frame 1
  // Frame 1 (wave 1) without its chirp 0: read as the frame before's wave.
  for (int c = 1; c < 4; ++c) Append(stream, Chirp(c, 4, 1));
  Append(stream, Chirp(0, 2, 2));                                // frame 2: wave 0
  Append(stream, Chirp(3, 2, 2));                                // a damaged chirp index: out of sequence
  Append(stream, Chirp(0, 2, 2));                                // chirp 0 again begins it anew
  Append(stream, Chirp(1, 2, 2));                                // frame 2
  for (int c = 0; c < 4; ++c) Append(stream, Chirp(c, 4, 3));    // frame 3: wave 1
  Feed(stream);
  EXPECT_EQ(log.CountExact("sample count invalid, actual 4, expect 2\r\n"), 1);
  EXPECT_EQ(log.CountExact("Frame2, Rx0 counter expect:1, actual:3, last counter:0\r\n"), 1);
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 16));
  auto frames = sink.Frames();
  EXPECT_EQ(frames[2][0].values, Values({1, 2, 0, 0, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frames[3][0].values, kWorkedLane0Wide);
}

TEST_F(QuartzCFilterTest, SelectedWaveKeepsItsPacketsInCompressedRows) {
  RadarParameter_SetSelectWaveIndex(&param, 1);
  filter.Start();
  Feed(WorkedFrame());
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({11, 12, 13, 14, 31, 32, 33, 34, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QuartzCFilterTest, SurplusPacketsPastTheLastRowAreDropped) {
  LogCapture log;
  param.MULTI_WAVE_INFO.WaveCount = 1;
  param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 4;
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartRow = 2;
  filter.Start();
  for (int fc = 0; fc < 3; ++fc)
    for (int c = 0; c < 4; ++c) Feed(Chirp(c, 4, fc));
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 16));
  for (auto& [id, f] : sink.Frames())
    EXPECT_EQ(f[0].values, Values({0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 11, 12, 13, 14})) << id;
  EXPECT_GE(log.CountExact("RadarDataFilter_QuartzC_1DFFT: row 4 beyond 4 rows, packet dropped\r\n"), 1);
}

TEST_F(QuartzCFilterTest, TailNamesTheReceiveChannelAndTheChecksumLineNamesEveryIndex) {
  LogCapture log;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 2;
  filter.Start();
  Bytes stream;
  for (int c = 0; c < 4; ++c) Append(stream, Chirp(c, c % 2 ? 4 : 2, 2, 1, c == 1 ? 1 : 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[2].values, kWorkedLane0);
  auto lines = log.Find("CRC INVALID");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].text,
            "CRC INVALID: ChipIndex=0, RxIndex=1, TxIndex=0, ChirpCounter=1, GlobalChirpIndex=1, ChirpIndex=1, "
            "WaveIndex=1, FrameCounter=2\r\n");
}

TEST_F(QuartzCFilterTest, RawWavesCarryTwoByteSamplesInTheILanes) {
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
  filter.Start();
  Bytes stream;
  for (int c = 0; c < 4; ++c) {
    std::vector<int16_t> v;
    for (int k = 0; k < (c % 2 ? 4 : 2); ++k) v.push_back(static_cast<int16_t>(10 * c + k + 1));
    Append(stream, PacketValues(HeaderQuartzC(c % 2, c, static_cast<int>(v.size()) / 2), v, Tail(0)));
  }
  ASSERT_EQ(stream.size(), 12u + 16 + 12 + 16);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, kWorkedLane0);
  EXPECT_EQ(f[1].values, std::vector<int16_t>(16, 0));
}

TEST_F(QuartzCFilterTest, SeparatorTakesSpiOrLvdsChannelsPerChipWithReceiveChannels) {
  struct Case {
    int output;
    int rxBits[2];
    int channels[2];
  };
  const Case cases[] = {
      {RADAR_DSP_OUTPUT_DSP_SPI, {1, 0}, {2, 0}},
      {RADAR_DSP_OUTPUT_ADC_LVDS, {1, 1}, {4, 1}},
      {RADAR_DSP_OUTPUT_ADC_IO, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("output type " + std::to_string(c.output));
    WorkedRecord(&param);
    param.CHIPCONFIGINFO.ChipCount = 2;
    param.CHIPCONFIGINFO.DspOutputType = c.output;
    param.CHIPCONFIGINFO.SPIChannels[0] = 2;
    param.CHIPCONFIGINFO.SPIChannels[1] = 3;
    param.CHIPCONFIGINFO.LVDSChannels[0] = 4;
    param.CHIPCONFIGINFO.LVDSChannels[1] = 1;
    param.CHIPCONFIGINFO.RxChannelBit[0] = c.rxBits[0];
    param.CHIPCONFIGINFO.RxChannelBit[1] = c.rxBits[1];
    param.CHIPCONFIGINFO.TxChannelBit[1] = 0;
    FrameSink& out = Restart();
    const CParallelDataSeperator& sep = filter.GetSeparator();
    ASSERT_EQ(sep.GetPortCount(), 2);
    EXPECT_EQ(sep.GetChannelCount(0), c.channels[0]);
    EXPECT_EQ(sep.GetChannelCount(1), c.channels[1]);
    // Each chip's packets arrive on the last channel of its port; the
    // frame waits for chip 1 only when it has a receive channel.
    Feed(WorkedFrame(0, 0, 0), c.channels[0] - 1);
    if (c.channels[1] > 0) Feed(WorkedFrame(0, 0, 1), c.channels[0] + c.channels[1] - 1);
    EXPECT_EQ(filter.GetFrameCounter(), 1u);
    ASSERT_TRUE(out.WaitForFrame(1, 64));
    Frame f = out.Frames().at(1);
    ASSERT_EQ(f.size(), 64u);  // 4 TX rows x 16 lanes
    EXPECT_EQ(f[0].values, kWorkedLane0);
    EXPECT_EQ(f[8].values, c.channels[1] > 0 ? kWorkedLane0 : std::vector<int16_t>(16, 0));
  }
}

TEST_F(QuartzCFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  struct Case {
    const char* field;
    std::function<void(tagRADARPARAMETER&)> spoil;
  };
  const Case cases[] = {
      {"WaveCount", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveCount = 5; }},
      {"ChirpsPerFrame", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[1].ChirpsPerFrame = 0; }},
      {"SamplesPerChirp",
       [](tagRADARPARAMETER& p) {
         for (tagRADAR_WAVE_INFO& w : p.MULTI_WAVE_INFO.WaveInfo) w.SamplesPerChirp = 0;
       }},
      {"ChirpsPerFrame x SamplesPerChirp",
       [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[1].SamplesPerChirp = 1 << 30; }},
      // No chip would get a stream: the data would go nowhere.
      {"RxChannelBit", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.RxChannelBit[0] = 0; }},
      {"SPIChannels", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.SPIChannels[0] = 0; }},
      {"LVDSChannels",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
         p.CHIPCONFIGINFO.LVDSChannels[0] = 0;
       }},
  };
  for (const Case& c : cases) {
    WorkedRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, WorkedFrame());
  }
}
