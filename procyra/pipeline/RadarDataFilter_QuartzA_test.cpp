#include "procyra/pipeline/RadarDataFilter_QuartzA.h"

#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"

using namespace chirp_filter_test;
using garnet_test::Append;
using chip_test::QuartzAPacket;
using pipeline_test::LogCapture;

namespace {

// Quartz A, one chip, "ds_raw", receive channel 0 only, 2 chirps of 2 samples.
void RawRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_A;
  c.DataType = RADAR_DATA_DS_RAW;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 1;
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 2;
  p->MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 2;
}

const char* kRawStream = "FF 00 00 01 00000FFF 12340800 000000AA"
                         "FF 00 01 01 000007FF 00000005 000000AA";
const char* kAdcIoStream = "FF 00 00 01 FF0F0000 00083412 000000AA"
                           "FF 00 01 01 FF070000 05000000 000000AA";

// One frame of raw samples for receive channel rx: sample k of chirp c is base + 10c + k.
chip_test::Bytes RawFrame(int frameCounter, int chirps, int samples, int base, int rx = 0, int chip = 0) {
  chip_test::Bytes out;
  for (int c = 0; c < chirps; ++c) {
    std::vector<std::pair<int, int>> words;
    for (int k = 0; k < samples; ++k) words.push_back({0, (base + 10 * c + k) & 0xFFF});
    Append(out, QuartzAPacket(rx, chip, c, frameCounter, words));
  }
  return out;
}

std::vector<int16_t> RawValues(int chirps, int samples, int base) {
  std::vector<int16_t> v;
  for (int c = 0; c < chirps; ++c)
    for (int k = 0; k < samples; ++k) v.push_back(static_cast<int16_t>(base + 10 * c + k));
  return v;
}

class QuartzAFilterTest : public ChirpFilterHarness<CRadarDataFilter_QuartzA> {
protected:
  void SetUp() override {
    RawRecord(&param);
    Attach("RadarDataFilter_QuartzA");
  }
};

}  // namespace

TEST_F(QuartzAFilterTest, RawPacketsInEitherByteOrderGiveOneFrameOfSignExtendedSamples) {
  struct Case {
    const char* name;
    int dspOutput;
    const char* stream;
  };
  for (const Case& c : {Case{"big-endian", RADAR_DSP_OUTPUT_DSP_SPI, kRawStream},
                        Case{"adc_io", RADAR_DSP_OUTPUT_ADC_IO, kAdcIoStream}}) {
    SCOPED_TRACE(c.name);
    param.CHIPCONFIGINFO.DspOutputType = c.dspOutput;
    SkipListener listener;
    filter.AddDataParseResultListener(&listener, 0);
    FrameSink& local = Restart();
    ASSERT_TRUE(filter.IsRunnable());
    // Garbage before, between and after the packets costs no packet.
    chip_test::Bytes stream = Hex("00 FF 13 AA");
    chip_test::Bytes packets = Hex(c.stream);
    stream.insert(stream.end(), packets.begin(), packets.begin() + 16);
    Append(stream, Hex("FF FF 00"));
    stream.insert(stream.end(), packets.begin() + 16, packets.end());
    Append(stream, Hex("AA 55"));
    FeedInPieces(stream, {5, 11, 3});
    ASSERT_TRUE(local.WaitForFrame(1, 8));
    Frame f = local.Frames().at(1);
    ASSERT_EQ(f.size(), 8u);
    for (int l = 0; l < 8; ++l) {
      EXPECT_EQ(f[l].id, 1u);
      EXPECT_EQ(f[l].row, 0);
      EXPECT_EQ(f[l].channel, l);
      EXPECT_EQ(f[l].values, l == 0 ? Values({-1, -2048, 2047, 5}) : Values({0, 0, 0, 0})) << "lane " << l;
    }
    EXPECT_EQ(filter.GetFrameCounter(), 1u);
    EXPECT_EQ(listener.rawBytes, static_cast<int>(stream.size()));
    filter.DelAllDataParseResultListener();
  }
}

TEST_F(QuartzAFilterTest, StreamSplitAtEveryByteBoundaryGivesTheSameFrames) {
  chip_test::Bytes stream;
  for (int f = 1; f <= 3; ++f) Append(stream, RawFrame(f, 2, 2, 100 * f));
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    FrameSink& local = Restart();
    Feed(chip_test::Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    Feed(chip_test::Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
    ASSERT_TRUE(local.WaitForFrame(3, 8));
    auto frames = local.Frames();
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(frames[f][0].values, RawValues(2, 2, 100 * f)) << f;
  }
}

// After a start the saved counter is 0, so a first frame numbered 0 looks
// like a jump inside frame 0 and is lost; the 8-bit counter then wraps
// into the extended one without a loss.
TEST_F(QuartzAFilterTest, FirstFrameNumberedZeroIsLostAndTheCounterWraps) {
  LogCapture log;
  filter.Start();
  Feed(RawFrame(0, 2, 2, 1));
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  auto lines = log.Find("Channel[");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_EQ(lines[0].text, "Channel[T0]: frame[0] chirp index jump[1->0]\r\n");

  const int counters[] = {254, 255, 0, 1};
  for (int i = 0; i < 4; ++i) Feed(RawFrame(counters[i], 2, 2, 100 * (i + 1)));
  EXPECT_EQ(filter.GetFrameCounter(), 4u);
  ASSERT_TRUE(sink.WaitForFrame(4, 8));
  auto frames = sink.Frames();
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(frames[i][0].values, RawValues(2, 2, 100 * i)) << i;
}

// A replay that starts over (or a board started again without a stop)
// shows its frame counters again from the first; a board that paused goes
// on more than half the counter's range further. Every frame comes out,
// the first after the jump too.
TEST_F(QuartzAFilterTest, StreamThatJumpsGivesEveryFrame) {
  struct Case {
    const char* name;
    int rxBits;
    std::vector<int> counters;  // per frame; receive channel 1's are the second list where given
    std::vector<int> counters1;
  };
  std::vector<int> passes;
  for (int n = 0; n < 3; ++n)
    for (int f = 1; f <= 40; ++f) passes.push_back(f);
  const Case cases[] = {
      {"a replay that starts over", 3, passes, {}},
      {"a pause of 140 frames", 3, {1, 2, 3, 4, 144, 145, 146}, {}},
      // Receive channel 1 is sent, not enabled: between the two frames of
      // channel 0 the stream goes on from its counter 0, and 1 follows.
      {"half the range on, then a frame next to another channel's counter", 1, {128, 1, 2}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param.CHIPCONFIGINFO.RxChannelBit[0] = c.rxBits;
    FrameSink& out = Restart();
    chip_test::Bytes stream;
    for (size_t i = 0; i < c.counters.size(); ++i) {
      const int base = 10 * static_cast<int>(i);
      Append(stream, RawFrame(c.counters[i], 2, 2, base));
      Append(stream, RawFrame(c.counters1.empty() ? c.counters[i] : c.counters1[i], 2, 2, base + 1, 1));
    }
    Feed(stream);
    ASSERT_EQ(filter.GetFrameCounter(), c.counters.size());
    ASSERT_TRUE(out.WaitForFrame(c.counters.size(), 8));
    const auto frames = out.Frames();
    for (uint64_t id = 1; id <= c.counters.size(); ++id) {
      const int base = 10 * static_cast<int>(id - 1);
      EXPECT_EQ(frames.at(id)[0].values, RawValues(2, 2, base)) << id;
      if (c.rxBits == 3) {
        EXPECT_EQ(frames.at(id)[2].values, RawValues(2, 2, base + 1)) << id;
      }
    }
  }
}

TEST_F(QuartzAFilterTest, OtherDataKindsPassThroughUnchangedWithoutParseResults) {
  for (int kind : {RADAR_DATA_HAS_RDM, RADAR_DATA_1DFFT, RADAR_DATA_IO_RAW}) {
    SCOPED_TRACE("data type " + std::to_string(kind));
    param.CHIPCONFIGINFO.DataType = kind;
    param.CHIPCONFIGINFO.ChipCount = 0;  // not read when passing through
    SkipListener listener;
    filter.AddDataParseResultListener(&listener, 0);
    FrameSink& local = Restart();
    chip_test::Bytes a = Hex(kRawStream);
    chip_test::Bytes b = Hex("01 02 03 04");
    const uint64_t first = block + 1;
    Feed(a, 3);
    Feed(b);
    ASSERT_TRUE(local.WaitForFrame(first + 1, 1));
    auto frames = local.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[first][0].channel, 3);
    std::vector<int16_t> expectA(a.size() / 2);
    std::memcpy(expectA.data(), a.data(), a.size());
    EXPECT_EQ(frames[first][0].values, expectA);
    EXPECT_EQ(frames[first + 1][0].values, Values({0x0201, 0x0403}));
    EXPECT_TRUE(listener.rawFrameCounts.empty());
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    filter.DelAllDataParseResultListener();
  }
}

// Two chips make two transmit rows and eight receive channels; with one
// TX per chip and DS rate 1, D = 2, chirp c goes to row c mod 2, group c / 2.
TEST_F(QuartzAFilterTest, RangeFFTFillsIAndQOfEveryRowAndChannel) {
  for (bool adcIo : {false, true}) {
    SCOPED_TRACE(adcIo ? "adc_io" : "big-endian");
    param.CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_FFT;
    param.CHIPCONFIGINFO.DspOutputType = adcIo ? RADAR_DSP_OUTPUT_ADC_IO : RADAR_DSP_OUTPUT_DSP_SPI;
    param.CHIPCONFIGINFO.ChipCount = 2;
    param.CHIPCONFIGINFO.RxChannelBit[0] = 0;
    param.CHIPCONFIGINFO.RxChannelBit[1] = 4;  // receive channel 2 of chip 1: rx 6
    param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 4;
    FrameSink& local = Restart();
    chip_test::Bytes stream;
    for (int c = 0; c < 4; ++c)
      Append(stream, QuartzAPacket(2, 1, c, 1, {{100 * c + 1, -(100 * c + 1)}, {100 * c + 2, 7}}, adcIo));
    Feed(stream);
    ASSERT_TRUE(local.WaitForFrame(1, 32));
    Frame f = local.Frames().at(1);
    ASSERT_EQ(f.size(), 32u);  // 2 rows x 16 lanes
    for (int r = 0; r < 2; ++r) {
      const Lane& i = f[static_cast<size_t>(r * 16 + 12)];
      const Lane& q = f[static_cast<size_t>(r * 16 + 13)];
      EXPECT_EQ(i.row, r);
      EXPECT_EQ(i.channel, 12);
      // Groups 0 and 1 of a payload sized for all four chirps.
      EXPECT_EQ(i.values, Values({r * 100 + 1, r * 100 + 2, r * 100 + 201, r * 100 + 202, 0, 0, 0, 0})) << r;
      EXPECT_EQ(q.values, Values({-(r * 100 + 1), 7, -(r * 100 + 201), 7, 0, 0, 0, 0})) << r;
      EXPECT_EQ(f[static_cast<size_t>(r * 16)].values, Values({0, 0, 0, 0, 0, 0, 0, 0}));
    }
  }
}

// Receive channel 1 is not enabled: it appears in every frame with the
// data of its last completed frame.
TEST_F(QuartzAFilterTest, DisabledChannelKeepsItsLastCompletedData) {
  filter.Start();
  chip_test::Bytes stream = RawFrame(1, 2, 2, 100);
  Append(stream, RawFrame(1, 2, 2, 300, 1));  // rx 1, same frame
  Append(stream, RawFrame(2, 2, 2, 200));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(2, 8));
  auto frames = sink.Frames();
  // rx 1 completed after frame 1 went out (rx 0 alone completes a frame).
  EXPECT_EQ(frames[1][2].values, Values({0, 0, 0, 0}));
  EXPECT_EQ(frames[2][0].values, RawValues(2, 2, 200));
  EXPECT_EQ(frames[2][2].values, RawValues(2, 2, 300));
  Feed(RawFrame(3, 2, 2, 400));
  ASSERT_TRUE(sink.WaitForFrame(3, 8));
  EXPECT_EQ(sink.Frames().at(3)[2].values, RawValues(2, 2, 300));
}

// Receive channel 1 is not enabled but sent. Its packet of frame 2 reads
// as frame 3's: when channel 0 begins frame 3 the send order shows it, and
// frame 3 carries zeros in its lanes, not frame 2's data; its own packet of
// frame 3 then completes it again.
TEST_F(QuartzAFilterTest, DisabledChannelNeverCarriesAFrameDroppedInDoubt) {
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1;
  filter.Start();
  auto packet = [](int rx, int frame, int counter) {
    return QuartzAPacket(rx, 0, 0, counter, {{0, 100 * frame + rx}, {0, 0}});
  };
  chip_test::Bytes stream;
  for (int f = 1; f <= 4; ++f) {
    Append(stream, packet(0, f, f));
    Append(stream, packet(1, f, f == 2 ? 3 : f));
  }
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(4, 8));
  const auto frames = sink.Frames();
  ASSERT_EQ(frames.size(), 4u);
  // By frame: what receive channel 1 completed last before it went out.
  const int rx1[] = {0, 0, 101, 0, 301};
  for (int f = 1; f <= 4; ++f) {
    EXPECT_EQ(frames.at(f)[0].values, Values({100 * f, 0})) << f;
    EXPECT_EQ(frames.at(f)[2].values, Values({rx1[f], 0})) << f;
  }
}

TEST_F(QuartzAFilterTest, ChirpGroupsOutOfOrderDropThePacketAndRestartTheChannel) {
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 4;
  LogCapture log;
  filter.Start();
  auto chirp = [](int c, int frame, int v) { return QuartzAPacket(0, 0, c, frame, {{0, v}, {0, v}}); };
  chip_test::Bytes stream;
  // Frame 1 loses chirp 2: chirp 3 is a jump, and the rest of the frame is lost.
  for (int c : {0, 1, 3}) Append(stream, chirp(c, 1, c));
  // Frame 2 is whole.
  for (int c = 0; c < 4; ++c) Append(stream, chirp(c, 2, 10 + c));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 8));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({10, 10, 11, 11, 12, 12, 13, 13}));
  EXPECT_EQ(log.Count("Channel[T0]: frame[1] chirp index jump[2->3]\r\n"), 1);
}

TEST_F(QuartzAFilterTest, RemapMovesTheChannelAndAnIndexBeyondTheChannelsDropsItsPackets) {
  struct Case {
    int remapTo;
    bool emitted;
  };
  for (Case c : {Case{1, true}, Case{4, false}, Case{200, false}}) {
    SCOPED_TRACE("remap to " + std::to_string(c.remapTo));
    LogCapture log;
    param.CALIBRATIONINFO.RxNeedRemap = 1;
    param.CALIBRATIONINFO.RemapRxIndex[0] = c.remapTo;
    param.CHIPCONFIGINFO.RxChannelBit[0] = 2;  // receive channel 1 completes the frame
    FrameSink& local = Restart();
    Feed(RawFrame(1, 2, 2, 100));
    EXPECT_EQ(filter.GetFrameCounter(), c.emitted ? 1u : 0u);
    if (c.emitted) {
      ASSERT_TRUE(local.WaitForFrame(1, 8));
      EXPECT_EQ(local.Frames().at(1)[2].values, RawValues(2, 2, 100));
      EXPECT_EQ(local.Frames().at(1)[0].values, Values({0, 0, 0, 0}));
    } else {
      EXPECT_EQ(log.Count("channel index " + std::to_string(c.remapTo) + " invalid\r\n"), 1);
    }
  }
}

// A record of three Garnet D chips (two receive channels and one
// transmitter each) fed Quartz A packets: the two-bit channel field of
// chip 2 can name channels 6 and 7, beyond the six the run has. Their
// packets are dropped with a line and nothing is recorded; the channels
// the run has still make frames.
TEST_F(QuartzAFilterTest, ReceiveChannelBeyondTheRecordsChannelsIsRefused) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_D;
  param.CHIPCONFIGINFO.ChipCount = 3;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.RxChannelBit[1] = param.CHIPCONFIGINFO.RxChannelBit[2] = 0;
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 3;  // one chirp per transmitter
  LogCapture log;
  FrameSink& local = Restart();
  ASSERT_TRUE(filter.IsRunnable());
  chip_test::Bytes stream = RawFrame(1, 3, 2, 100, 3, 2);  // channel 3 of chip 2: receive channel 7
  Append(stream, RawFrame(1, 3, 2, 500, 2, 2));             // channel 2 of chip 2: receive channel 6
  Append(stream, RawFrame(1, 3, 2, 200));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  EXPECT_EQ(log.Count("channel index 7 invalid\r\n"), 1);
  ASSERT_EQ(recorder.saved.size(), 3u);
  for (auto& [rx, packet] : recorder.saved) EXPECT_EQ(rx, 0);
  ASSERT_TRUE(local.WaitForFrame(1, 36));
  const Frame f = local.Frames().at(1);
  ASSERT_EQ(f.size(), 36u);  // three transmitters, six receive channels
  for (size_t i = 0; i < f.size(); ++i) {
    const int row = static_cast<int>(i / 12);
    const std::vector<int16_t> zero(6, 0);
    const std::vector<int16_t> own = Values({200 + 10 * row, 201 + 10 * row, 0, 0, 0, 0});
    EXPECT_EQ(f[i].values, i % 12 == 0 ? own : zero) << "row " << row << " lane " << i % 12;
  }
  filter.SetChannelDataSaver(nullptr);
}

TEST_F(QuartzAFilterTest, RecorderGetsWholePacketsWithTheReceiverBeforeRemapOnlyWhenLive) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[1] = 0;
  filter.Start();
  chip_test::Bytes stream = RawFrame(1, 2, 2, 100, 1);
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_EQ(recorder.saved.size(), 2u);
  EXPECT_EQ(recorder.saved[0].first, 1);
  EXPECT_EQ(recorder.saved[0].second, chip_test::Bytes(stream.begin(), stream.begin() + 16));
  EXPECT_EQ(recorder.saved[1].second, chip_test::Bytes(stream.begin() + 16, stream.end()));

  param.ReplayFlag = 1;
  Stop();
  filter.Start();
  Feed(stream);
  EXPECT_EQ(recorder.saved.size(), 2u);
  filter.SetChannelDataSaver(nullptr);
}

TEST_F(QuartzAFilterTest, BackgroundRemovalSubtractsTheRunningMeanOfTheRawSamples) {
  param.BGREMOVE.BGAccRemoveEnable = 1;
  param.BGREMOVE.BGAccAvgCount = 16;
  filter.Start();
  auto frame = [](int frameCounter, int v) {
    chip_test::Bytes s;
    for (int c = 0; c < 2; ++c) Append(s, QuartzAPacket(0, 0, c, frameCounter, {{0, v}, {0, 0}}));
    return s;
  };
  Feed(frame(1, 160));
  Feed(frame(2, 160));
  ASSERT_TRUE(sink.WaitForFrame(2, 8));
  auto frames = sink.Frames();
  // Background after one sample 160 / 16 = 10, after two (10 x 15 + 160) / 16 = 19,
  // after three 27, after four 35.
  EXPECT_EQ(frames[1][0].values, Values({150, 0, 141, 0}));
  EXPECT_EQ(frames[2][0].values, Values({160 - 27, 0, 160 - 35, 0}));
  EXPECT_EQ(frames[2][1].values, Values({0, 0, 0, 0}));
}

TEST_F(QuartzAFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  struct Case {
    const char* field;
    std::function<void(tagRADARPARAMETER&)> spoil;
  };
  const Case cases[] = {
      // No enabled receive channel among the chip's four: a frame every pass.
      {"RxChannelBit", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.RxChannelBit[0] = 0x10; }},
      {"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 0; }},
      {"ChirpsPerFrame", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 0; }},
      // Four frames kept per channel besides the one collected: 2.7 GB.
      {"ChirpsPerFrame x SamplesPerChirp",
       [](tagRADARPARAMETER& p) {
         p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1024;
         p.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 32768;
       }},
  };
  chip_test::Bytes stream = RawFrame(1, 2, 2, 100);
  Append(stream, RawFrame(2, 2, 2, 100));
  for (const Case& c : cases) {
    RawRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, stream);
  }
}

TEST_F(QuartzAFilterTest, SkippedFrameIsNotEmittedButCounted) {
  SkipListener listener;
  listener.skip = [](uint64_t id) { return id == 2; };
  filter.AddDataParseResultListener(&listener, 0);
  filter.Start();
  chip_test::Bytes stream;
  for (int f = 1; f <= 3; ++f) Append(stream, RawFrame(f, 2, 2, 100 * f));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(3, 8));
  auto frames = sink.Frames();
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[3][0].values, RawValues(2, 2, 300));
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{3});
  filter.DelAllDataParseResultListener();
}

namespace {

// Range-FFT boards fed as the MCU wrapper's per-channel streams: one item per
// packet, of its receive channel's stream. Every value names its frame,
// receive channel, chirp and sample.
struct StreamBoard {
  int chips = 1;
  int rxBits[2] = {7, 0};
  int chirps = 2;  // per frame, over all transmit rows
  int samples = 2;
  int frames = 10;
  int firstCounter = 1;

  int RxTotal() const { return 4 * chips; }
  bool Enabled(int rx) const { return (rxBits[rx / 4] >> (rx % 4) & 1) != 0; }
  std::vector<int> Channels() const {
    std::vector<int> out;
    for (int rx = 0; rx < RxTotal(); ++rx)
      if (Enabled(rx)) out.push_back(rx);
    return out;
  }
  static int Value(int frame, int rx, int chirp, int k) { return frame * 1000 + rx * 100 + chirp * 10 + k; }
  chip_test::Bytes Packet(int frame, int rx, int chirp) const {
    std::vector<std::pair<int, int>> words;
    for (int k = 0; k < samples; ++k) words.push_back({Value(frame, rx, chirp, k), -Value(frame, rx, chirp, k)});
    return QuartzAPacket(rx % 4, rx / 4, chirp, (firstCounter + frame - 1) & 0xFF, words);
  }
  // The I lane of receive channel rx in transmit row `row` of frame f: chirp
  // c sits in row c mod chips, group c / chips; the groups a row does not
  // have are zeros.
  std::vector<int16_t> Lane(int frame, int rx, int row, bool q) const {
    std::vector<int16_t> v(static_cast<size_t>(chirps * samples), 0);
    for (int c = row; c < chirps; c += chips)
      for (int k = 0; k < samples; ++k)
        v[static_cast<size_t>(c / chips * samples + k)] = static_cast<int16_t>((q ? -1 : 1) * Value(frame, rx, c, k));
    return v;
  }
};

struct Item {
  int channel;
  chip_test::Bytes bytes;
};

// The packets of channel rx, frame by frame, chirp by chirp, less the lost ones.
struct Lost {
  int rx = -1;
  int frame = 0;
  int chirp = 0;
};
std::vector<chip_test::Bytes> ChannelPackets(const StreamBoard& b, int rx, int fromFrame, int toFrame, Lost lost = {}) {
  std::vector<chip_test::Bytes> out;
  for (int f = fromFrame; f <= toFrame; ++f)
    for (int c = 0; c < b.chirps; ++c)
      if (!(rx == lost.rx && f == lost.frame && c == lost.chirp)) out.push_back(b.Packet(f, rx, c));
  return out;
}

// Every enabled channel's packets in send order, channel rx moved by
// shift[i] packets (the i-th enabled channel; negative: ahead of the others).
std::vector<Item> ShiftedItems(const StreamBoard& b, const std::vector<int>& shift, Lost lost = {}) {
  struct Timed {
    int at;
    int order;
    Item item;
  };
  std::vector<Timed> timed;
  const std::vector<int> channels = b.Channels();
  for (size_t i = 0; i < channels.size(); ++i) {
    const int rx = channels[i];
    // A lost packet keeps its place: the channel's others stay where they were.
    int j = 0;
    for (int f = 1; f <= b.frames; ++f)
      for (int c = 0; c < b.chirps; ++c, ++j)
        if (!(rx == lost.rx && f == lost.frame && c == lost.chirp))
          timed.push_back({j + shift[i], static_cast<int>(i), {rx, b.Packet(f, rx, c)}});
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Timed& x, const Timed& y) { return x.at != y.at ? x.at < y.at : x.order < y.order; });
  std::vector<Item> out;
  for (Timed& t : timed) out.push_back(std::move(t.item));
  return out;
}

// Frames fromFrame..toFrame of every enabled channel in send order, but
// channel `alone`'s, which come all before (ahead) or after the others'.
std::vector<Item> StalledItems(const StreamBoard& b, int alone, bool ahead, int fromFrame, int toFrame) {
  std::vector<Item> others;
  for (int f = fromFrame; f <= toFrame; ++f)
    for (int c = 0; c < b.chirps; ++c)
      for (int rx : b.Channels())
        if (rx != alone) others.push_back({rx, b.Packet(f, rx, c)});
  std::vector<Item> out;
  if (!ahead) out = others;
  for (const chip_test::Bytes& p : ChannelPackets(b, alone, fromFrame, toFrame)) out.push_back({alone, p});
  if (ahead) out.insert(out.end(), others.begin(), others.end());
  return out;
}

class QuartzAStreamsTest : public QuartzAFilterTest {
protected:
  void Use(const StreamBoard& b) {
    RawRecord(&param);
    param.CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_FFT;
    param.CHIPCONFIGINFO.ChipCount = b.chips;
    param.CHIPCONFIGINFO.RxChannelBit[0] = b.rxBits[0];
    param.CHIPCONFIGINFO.RxChannelBit[1] = b.rxBits[1];
    param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = b.chirps;
    param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = b.samples;
    board = b;
  }
  void FeedItems(const std::vector<Item>& items) {
    for (const Item& item : items) Feed(item.bytes, item.channel);
  }
  // Exactly the radar frames listed came out, as frames 1, 2, ..
  void ExpectFrames(FrameSink& out, const std::vector<int>& expected) {
    // Frames are counted as they are queued: wait for those only.
    const uint64_t queued = filter.GetFrameCounter();
    EXPECT_EQ(queued, expected.size());
    const size_t lanes = static_cast<size_t>(board.chips * 2 * board.RxTotal());
    if (queued > 0) {
      ASSERT_TRUE(out.WaitForFrame(queued, lanes));
    }
    const auto frames = out.Frames();
    std::vector<int> got;
    for (const auto& [id, frame] : frames) {
      // The radar frame its first enabled channel names.
      const int named = frame.at(static_cast<size_t>(2 * board.Channels()[0])).values.at(0) / 1000;
      got.push_back(named);
      const size_t at = got.size() - 1;
      if (at >= expected.size() || named != expected[at]) continue;
      ASSERT_EQ(frame.size(), lanes);
      for (const Lane& l : frame) {
        const int rx = l.channel / 2;
        const std::vector<int16_t> want = board.Enabled(rx) ? board.Lane(named, rx, l.row, l.channel % 2)
                                                            : std::vector<int16_t>(l.values.size(), 0);
        EXPECT_EQ(l.values, want) << "frame " << named << " row " << l.row << " lane " << l.channel;
        EXPECT_EQ(l.id, at + 1);
      }
    }
    EXPECT_EQ(got, expected);
  }
  StreamBoard board;
};

std::vector<int> FramesFrom(int first, int last, std::initializer_list<int> except = {}) {
  std::vector<int> out;
  for (int f = first; f <= last; ++f)
    if (std::find(except.begin(), except.end(), f) == except.end()) out.push_back(f);
  return out;
}

}  // namespace

// The MCU wrapper hands each receive channel's stream over by itself: one
// channel's packets may come frames before or after the others'.
TEST_F(QuartzAStreamsTest, AChannelUpToThreeFramesAheadOrBehindKeepsEveryFrame) {
  struct Case {
    const char* name;
    StreamBoard board;
    std::vector<int> shift;  // per enabled channel, in packets (2 per frame)
  };
  StreamBoard twoChips;
  twoChips.chips = 2;
  twoChips.rxBits[0] = 1;
  twoChips.rxBits[1] = 2;  // receive channels 0 and 5
  twoChips.chirps = 4;     // two per transmit row, 4 packets per frame
  StreamBoard wrapping;
  wrapping.firstCounter = 252;
  const Case cases[] = {
      {"in step", StreamBoard{}, {0, 0, 0}},
      {"half a frame ahead", StreamBoard{}, {0, -1, 0}},
      {"one frame ahead", StreamBoard{}, {0, -2, 0}},
      {"three frames ahead", StreamBoard{}, {0, -6, 0}},
      {"three frames behind", StreamBoard{}, {0, 6, 0}},
      {"two and a half frames behind", StreamBoard{}, {5, 0, 0}},
      {"one three ahead, one one and a half ahead", StreamBoard{}, {0, -6, -3}},
      {"counters that wrap, three frames ahead", wrapping, {-6, 0, 0}},
      {"two chips, three frames ahead", twoChips, {0, -12}},
      {"two chips, three frames behind", twoChips, {0, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.board);
    FrameSink& out = Restart();
    FeedItems(ShiftedItems(board, c.shift));
    ExpectFrames(out, FramesFrom(1, board.frames));
  }
}

TEST_F(QuartzAStreamsTest, ALostPacketCostsItsOwnFrameOnly) {
  struct Case {
    const char* name;
    std::vector<int> shift;
    Lost lost;
  };
  const Case cases[] = {
      {"in step, a frame's first packet", {0, 0, 0}, {1, 4, 0}},
      {"in step, a frame's last packet", {0, 0, 0}, {2, 4, 1}},
      {"of the channel two frames ahead, its first", {0, -4, 0}, {1, 4, 0}},
      {"of the channel two frames ahead, its last", {0, -4, 0}, {1, 4, 1}},
      {"of the channel three frames behind", {0, 6, 0}, {1, 4, 0}},
      {"of a channel the one ahead waits for", {0, -6, 0}, {0, 5, 0}},
      {"of the first frame", {0, -6, 0}, {1, 1, 1}},
      {"of the last frame", {0, -6, 0}, {2, 10, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(StreamBoard{});
    FrameSink& out = Restart();
    FeedItems(ShiftedItems(board, c.shift, c.lost));
    ExpectFrames(out, FramesFrom(1, board.frames, {c.lost.frame}));
  }
}

// A channel whose stream stalls for more frames than the others keep
// loses the frames they gave up; frames come out again from the oldest
// they still hold, four frames back.
TEST_F(QuartzAStreamsTest, FramesComeOutAgainWithinFourFramesOfAChannelFurtherOff) {
  struct Case {
    const char* name;
    int alone;  // receive channel
    bool ahead;
    int stalled;  // frames
  };
  const Case cases[] = {
      {"a channel five frames behind", 1, false, 5},
      {"a channel nine frames behind", 0, false, 9},
      {"a channel five frames ahead", 1, true, 5},
      {"a channel nine frames ahead", 2, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamBoard b;
    b.frames = 14;
    Use(b);
    FrameSink& out = Restart();
    std::vector<Item> items = StalledItems(board, c.alone, c.ahead, 1, c.stalled);
    const std::vector<Item> rest = ShiftedItems(board, {0, 0, 0});
    // The frames after the stall in step.
    items.insert(items.end(), rest.begin() + 3 * board.chirps * c.stalled, rest.end());
    FeedItems(items);
    ExpectFrames(out, FramesFrom(c.stalled - 3, board.frames));
  }
}
