#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"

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

// The worked configuration: Quartz B, one chip, 1dfft, TX channels 0 and
// 1, receive channel 0, one wave, mode 0, 4 chirps of 2 samples, output
// rows 0..3.
void WorkedRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_B;
  c.DataType = RADAR_DATA_1DFFT;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.ChipCount = 1;
  c.TxChannelBit[0] = 3;
  c.RxChannelBit[0] = 1;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.MCUDSRate = 1;
  c.LowPowerLevel = 0;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->CALIBRATIONINFO.RxNeedRemap = 0;
  p->BGREMOVE.BGAccRemoveEnable = 0;
  tagRADAR_MULTI_WAVE_INFO& mw = p->MULTI_WAVE_INFO;
  mw.WaveCount = 1;
  mw.WaveCombineMode = 0;
  RadarParameter_SetSelectWaveIndex(p, -1);
  for (tagRADAR_WAVE_INFO& w : mw.WaveInfo) {
    w.ChirpsPerFrame = 4;
    w.SamplesPerChirp = 2;
    w._1DFFTOutputStartRow = 0;
    w._1DFFTOutputRows = 4;
  }
}

// Packet K of the worked stream: samples (10K + k + 1, 100 + 10K + k).
Bytes WorkedPacket(int K, int fc = 0, int rx = 0, int samples = 2, int crcDelta = 0, int kind = 2) {
  Samples s;
  for (int k = 0; k < samples; ++k) s.push_back({int16_t(10 * K + k + 1), int16_t(100 + 10 * K + k)});
  return Packet(HeaderQuartzB(rx, kind, K, samples), s, static_cast<unsigned char>(fc << 4), crcDelta);
}

Bytes WorkedFrame(int packets, int fc = 0, int rx = 0) {
  Bytes out;
  for (int K = 0; K < packets; ++K) Append(out, WorkedPacket(K, fc, rx));
  return out;
}

// The first value of a packet K in its I lane.
int16_t FirstI(int K) { return static_cast<int16_t>(10 * K + 1); }

class QuartzBFilterTest : public ChirpFilterHarness<CRadarDataFilter_QuartzB_1DFFT> {
protected:
  void SetUp() override {
    WorkedRecord(&param);
    Attach("RadarDataFilter_QuartzB_1DFFT");
  }
};

class OnyxVFilterTest : public ChirpFilterHarness<CRadarDataFilter_OnyxV_1DFFT> {
protected:
  void SetUp() override {
    WorkedRecord(&param);
    param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
    Attach("RadarDataFilter_OnyxV_1DFFT");
  }
};

// Values of one row and lane: a row of 2 samples in a frame of 4 rows.
std::vector<int16_t> RowsOf(std::initializer_list<std::pair<int, int>> rowAndK, bool q = false, int samples = 2,
                            int rows = 4) {
  std::vector<int16_t> v(static_cast<size_t>(samples * rows), 0);
  for (auto [row, K] : rowAndK)
    for (int k = 0; k < samples; ++k)
      v[static_cast<size_t>(row * samples + k)] = static_cast<int16_t>(q ? 100 + 10 * K + k : 10 * K + k + 1);
  return v;
}

}  // namespace

TEST_F(QuartzBFilterTest, WorkedFrameFillsBothTransmitRowsAndEmitsEveryLane) {
  EXPECT_EQ(WorkedPacket(0), Hex("AA 20 00 01 0001 0064 0002 0065 00CC 00 55"));
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  Feed(WorkedFrame(4));
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 16u);  // 2 TX rows x 8 lanes
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(f[i].id, 1u);
    EXPECT_EQ(f[i].row, static_cast<int>(i / 8));
    EXPECT_EQ(f[i].channel, static_cast<int>(i % 8));
    std::vector<int16_t> expect(8, 0);
    if (i == 0) expect = Values({1, 2, 21, 22, 0, 0, 0, 0});
    if (i == 1) expect = Values({100, 101, 120, 121, 0, 0, 0, 0});
    if (i == 8) expect = Values({11, 12, 31, 32, 0, 0, 0, 0});
    if (i == 9) expect = Values({110, 111, 130, 131, 0, 0, 0, 0});
    EXPECT_EQ(f[i].values, expect) << "item " << i;
  }
}

TEST_F(QuartzBFilterTest, StreamSplitAtEveryByteBoundaryGivesTheSameFrames) {
  Bytes stream;
  for (int fc = 0; fc < 3; ++fc) Append(stream, WorkedFrame(4, fc));
  ForEveryCut(stream, 3, 16, [](const std::map<uint64_t, Frame>& frames) {
    ASSERT_EQ(frames.size(), 3u);
    for (auto& [id, f] : frames) {
      EXPECT_EQ(f[0].values, Values({1, 2, 21, 22, 0, 0, 0, 0})) << id;
      EXPECT_EQ(f[9].values, Values({110, 111, 130, 131, 0, 0, 0, 0})) << id;
    }
  });
}

TEST_F(QuartzBFilterTest, BadChecksumIsLoggedOnceAtLevelThreeAndTheSamplesStay) {
  LogCapture log;
  filter.Start();
  Bytes stream;
  for (int K = 0; K < 4; ++K) Append(stream, WorkedPacket(K, 0, 0, 2, K == 1 ? 1 : 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[8].values, Values({11, 12, 31, 32, 0, 0, 0, 0}));
  auto lines = log.Find("CRC INVALID");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].text,
            "CRC INVALID: ChipIndex=0, RxIndex=0, TxIndex=1, ChirpCounter=1, GlobalChirpIndex=1, ChirpIndex=0, "
            "WaveIndex=0, FrameCounter=0\r\n");
}

TEST_F(QuartzBFilterTest, GarbageBetweenPacketsLosesNoPacket) {
  LogCapture log;
  filter.Start();
  Bytes stream;
  const Bytes junk = {0x00, 0x55, 0x13, 0xAB, 0xAA, 0x01, 0xAA, 0x20};  // stray head bytes among them
  for (int fc = 0; fc < 20; ++fc) {
    Append(stream, junk);
    Append(stream, WorkedFrame(4, fc % 16));
  }
  FeedInPieces(stream, {17, 5, 40, 1, 64});
  ASSERT_TRUE(sink.WaitForFrame(20, 16));
  auto frames = sink.Frames();
  ASSERT_EQ(frames.size(), 20u);
  for (auto& [id, f] : frames) {
    EXPECT_EQ(f[0].values, Values({1, 2, 21, 22, 0, 0, 0, 0})) << id;
    EXPECT_EQ(f[8].values, Values({11, 12, 31, 32, 0, 0, 0, 0})) << id;
  }
  const int header = log.Count("invalid DATA HEADER\r\n");
  EXPECT_GE(header, 1);
  EXPECT_LE(header, 3);  // one a second
}

// Where each position of a receive channel goes under each combine mode:
// the transmit row and the row of the I lane that carries its values.
TEST_F(QuartzBFilterTest, CombineModesPlaceEachPositionInItsTransmitRowAndRow) {
  struct Placed {
    int K, tx, row;
  };
  struct Case {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> setup;
    std::vector<int> counters;  // frame counters, ChirpsPerFrame packets each
    uint64_t frame;             // the frame checked
    std::vector<Placed> placed;
    int rows;
  };
  const Case cases[] = {
      {"mode 1, two waves, 8 chirps and rows",
       [](tagRADARPARAMETER& p) {
         p.MULTI_WAVE_INFO.WaveCount = 2;
         p.MULTI_WAVE_INFO.WaveCombineMode = 1;
         p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 8;
         p.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = 8;
       },
       {0},
       1,
       {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 0, 2}, {5, 0, 3}, {6, 1, 2}, {7, 1, 3}},
       8},
      {"mode 2, two waves: the frame counter picks the TX",
       [](tagRADARPARAMETER& p) {
         p.MULTI_WAVE_INFO.WaveCount = 2;
         p.MULTI_WAVE_INFO.WaveCombineMode = 2;
       },
       {0},
       1,
       {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}},
       4},
      {"mode 2, the next counter fills the other TX",
       [](tagRADARPARAMETER& p) {
         p.MULTI_WAVE_INFO.WaveCount = 2;
         p.MULTI_WAVE_INFO.WaveCombineMode = 2;
       },
       {0, 1},
       2,
       {{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}},
       4},
      {"mode 0, two waves, one TX, wave 1 selected",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.TxChannelBit[0] = 1;
         p.MULTI_WAVE_INFO.WaveCount = 2;
         RadarParameter_SetSelectWaveIndex(&p, 1);
       },
       {0},
       1,
       {{1, 0, 0}, {3, 0, 1}},
       4},
      {"mode 3, two waves, one TX, wave 1 selected: the frame counter picks the wave",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.TxChannelBit[0] = 1;
         p.MULTI_WAVE_INFO.WaveCount = 2;
         p.MULTI_WAVE_INFO.WaveCombineMode = 3;
         RadarParameter_SetSelectWaveIndex(&p, 1);
       },
       {0, 1},
       1,
       {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkedRecord(&param);
    c.setup(param);
    FrameSink& out = Restart();
    const int chirps = param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame;
    for (int fc : c.counters) Feed(WorkedFrame(chirps, fc));
    EXPECT_EQ(filter.GetFrameCounter(), c.frame);
    ASSERT_TRUE(out.WaitForFrame(c.frame, 16));
    const Frame f = out.Frames().at(c.frame);
    std::vector<int16_t> expect[2] = {std::vector<int16_t>(static_cast<size_t>(2 * c.rows), 0),
                                      std::vector<int16_t>(static_cast<size_t>(2 * c.rows), 0)};
    for (const Placed& p : c.placed) {
      expect[p.tx][static_cast<size_t>(2 * p.row)] = FirstI(p.K);
      expect[p.tx][static_cast<size_t>(2 * p.row + 1)] = static_cast<int16_t>(FirstI(p.K) + 1);
    }
    EXPECT_EQ(f[0].values, expect[0]);
    EXPECT_EQ(f[8].values, expect[1]);
  }
}

TEST_F(QuartzBFilterTest, RawKindsCarryTwoByteSamplesAndLeaveTheQLanesZero) {
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_DS_RAW;
  for (tagRADAR_WAVE_INFO& w : param.MULTI_WAVE_INFO.WaveInfo) w.SamplesPerChirp = 4;
  filter.Start();
  // Raw output rows: every chirp of the frame, 4 / 2 TX = 2 rows per TX.
  Bytes stream;
  for (int K = 0; K < 4; ++K)
    Append(stream, PacketValues(HeaderQuartzB(0, K % 2, K, 2), {int16_t(K), int16_t(K + 1), int16_t(K + 2), -1}, 0));
  EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), Hex("AA 00 00 01"));  // length field 1 for 4 samples
  ASSERT_EQ(stream.size(), 4u * 16);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({0, 1, 2, -1, 2, 3, 4, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(f[8].values, Values({1, 2, 3, -1, 3, 4, 5, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (const Lane& lane : f)
    if (lane.channel % 2 == 1) {
      EXPECT_EQ(lane.values, std::vector<int16_t>(16, 0)) << lane.row << "/" << lane.channel;
    }
}

TEST_F(QuartzBFilterTest, PacketKindOfAnotherDataTypeIsSkippedWithoutAMessage) {
  LogCapture log;
  filter.Start();
  Bytes stream = WorkedPacket(5, 0, 0, 2, 0, 3);  // 2-D data under 1dfft
  Append(stream, WorkedFrame(4));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({1, 2, 21, 22, 0, 0, 0, 0}));
  EXPECT_EQ(log.Count("sample count"), 0);
  EXPECT_EQ(log.Count("tailer"), 0);
  EXPECT_EQ(log.Count("counter expect"), 0);
}

// With output rows starting at row 2, the first two packets of a counter
// fill rows 2 and 3 and complete; the surplus two have no row left.
TEST_F(QuartzBFilterTest, SurplusPacketsPastTheLastRowAreDropped) {
  LogCapture log;
  param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartRow = 2;
  filter.Start();
  for (int fc = 0; fc < 3; ++fc) Feed(WorkedFrame(4, fc));
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 16));
  for (auto& [id, f] : sink.Frames()) EXPECT_EQ(f[0].values, Values({0, 0, 0, 0, 1, 2, 11, 12})) << id;
  EXPECT_GE(log.CountExact("RadarDataFilter_QuartzB_1DFFT: row 4 beyond 4 rows, packet dropped\r\n"), 1);
}

TEST_F(QuartzBFilterTest, PositionsBeyondTheFrameAreDroppedUnlessLowPowerLevelFourRestartsThem) {
  for (int level : {0, 4}) {
    SCOPED_TRACE("LowPowerLevel " + std::to_string(level));
    LogCapture log;
    WorkedRecord(&param);
    param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
    param.CHIPCONFIGINFO.LowPowerLevel = level;
    FrameSink& out = Restart();
    Bytes stream = WorkedFrame(4);
    for (int K = 4; K < 8; ++K) Append(stream, WorkedPacket(K));  // one counter, eight packets
    Feed(stream);
    EXPECT_EQ(filter.GetFrameCounter(), level == 4 ? 2u : 1u);
    if (level == 4) {
      ASSERT_TRUE(out.WaitForFrame(2, 16));
      EXPECT_EQ(out.Frames().at(2)[0].values, Values({41, 42, 51, 52, 61, 62, 71, 72}));
    }
    EXPECT_EQ(log.Count("packet dropped"), 0);  // dropped silently
    EXPECT_EQ(log.Count("counter expect"), 0);
  }
}

// A new frame counter restarts the position: the packet passes as
// position 0 and the interrupted frame is named.
// With one receive channel nothing else shows whether the packet that
// changed the counter was the lost end of the last frame, read as the next
// one's: the frame it begins goes out once the channel's next packet shows
// a new counter (one more under the same counter would drop it).
TEST_F(QuartzBFilterTest, FrameCounterChangeMidFrameRestartsThePosition) {
  LogCapture log;
  filter.Start();
  Bytes stream = WorkedFrame(2, 0);
  Append(stream, WorkedFrame(4, 1));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  Feed(WorkedFrame(1, 2));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({1, 2, 21, 22, 0, 0, 0, 0}));
  EXPECT_EQ(log.CountExact("Last Frame[0] Chirp NOT complete[1]\r\n"), 1);
  EXPECT_EQ(log.Count("frame index jump"), 0);  // 0 -> 1 is the next counter
}

// Two receive channels chirp by chirp; channel 1's last packet of frames 1
// and 3 reads the next frame's counter. Each such frame is lost (and only
// it), and the run says once why frames are missing; a new run says it again.
TEST_F(QuartzBFilterTest, ACounterReadAsTheNextFramesCostsItsFrameAndIsToldOncePerRun) {
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  // Sample values name the radar frame: 1000 x frame + the worked values.
  Bytes stream;
  for (int frame = 0; frame < 5; ++frame)
    for (int K = 0; K < 4; ++K)
      for (int rx = 0; rx < 2; ++rx) {
        const int fc = frame + (rx == 1 && K == 3 && frame % 2 == 1);
        Append(stream, Packet(HeaderQuartzB(rx, 2, K, 2), {{1000 * frame + 10 * K + 1, 0}, {1000 * frame + 10 * K + 2, 0}},
                              static_cast<unsigned char>(fc << 4)));
      }
  for (int run = 0; run < 2; ++run) {
    LogCapture log;
    FrameSink& out = Restart();
    Feed(stream);
    EXPECT_EQ(filter.GetFrameCounter(), 3u);
    ASSERT_TRUE(out.WaitForFrame(3, 16));
    int frame = 0;
    for (auto& [id, f] : out.Frames()) {
      const int16_t v = static_cast<int16_t>(1000 * frame);
      // Rows 0 and 1 of transmit row 0 hold chirps 0 and 2 of both channels.
      for (int lane : {0, 2})
        EXPECT_EQ(f[static_cast<size_t>(lane)].values, Values({v + 1, v + 2, v + 21, v + 22, 0, 0, 0, 0})) << id;
      frame += 2;
    }
    EXPECT_EQ(log.Count("discontinuous stream data"), 1) << "run " << run;
  }
}

// The MCU wrapper hands every receive channel's packets over in a stream of
// its own: a packet in channel 1's stream whose channel field reads 0 is
// dropped (its frame is lost), where taken it would sit among channel 0's
// chirps.
TEST_F(QuartzBFilterTest, APacketInAnotherChannelsStreamIsDropped) {
  LogCapture log;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  filter.Start();
  for (int frame = 0; frame < 2; ++frame)
    for (int K = 0; K < 4; ++K)
      for (int rx = 0; rx < 2; ++rx) {
        const int named = frame == 0 && K == 1 && rx == 1 ? 0 : rx;
        Feed(Packet(HeaderQuartzB(named, 2, K, 2), {{1000 * frame + 100 * rx + 10 * K + 1, 0}, {0, 0}},
                    static_cast<unsigned char>(frame << 4)),
             rx);
      }
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  const Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({1001, 0, 1021, 0, 0, 0, 0, 0}));
  EXPECT_EQ(f[2].values, Values({1101, 0, 1121, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log.Count("came in the stream of channel 1, dropped"), 1);
}

TEST_F(QuartzBFilterTest, RecorderGetsWholePacketsWithTheReceiverBeforeRemapOnlyWhenLive) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[0] = 1;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 2;
  param.ReplayFlag = 0;
  filter.Start();
  const Bytes stream = WorkedFrame(4);
  Feed(stream);
  ASSERT_EQ(recorder.saved.size(), 4u);
  EXPECT_EQ(recorder.saved[0].first, 0);
  EXPECT_EQ(recorder.saved[3].second, Bytes(stream.end() - 16, stream.end()));
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  EXPECT_EQ(sink.Frames().at(1)[2].values, Values({1, 2, 21, 22, 0, 0, 0, 0}));  // remapped to receive channel 1

  param.ReplayFlag = 1;
  Restart();
  Feed(stream);
  EXPECT_EQ(recorder.saved.size(), 4u);
  filter.SetChannelDataSaver(nullptr);
}

// Indexes the record names beyond the frame's tables drop the packet with
// a line instead of writing outside.
TEST_F(QuartzBFilterTest, RemapOrTransmitWalkBeyondTheTablesDropsThePacket) {
  struct Case {
    const char* name;
    std::function<void(tagRADARPARAMETER&)> setup;
    const char* line;
  };
  const Case cases[] = {
      {"remap beyond the receive channels",
       [](tagRADARPARAMETER& p) {
         p.CALIBRATIONINFO.RxNeedRemap = 1;
         p.CALIBRATIONINFO.RemapRxIndex[0] = 4;
       },
       "RadarDataFilter_QuartzB_1DFFT: RemapRxIndex[0] = 4 is beyond 4 receive channels, packet dropped\r\n"},
      // Front-end channels count 4 TX rows, but the chips' walk finds the
      // enabled TX of chip 3 at physical indexes 6 and 7.
      {"physical TX beyond the TX rows",
       [](tagRADARPARAMETER& p) {
         p.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
         p.TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
         p.CHIPCONFIGINFO.ChipCount = 4;
         for (int c = 0; c < 3; ++c) p.CHIPCONFIGINFO.TxChannelBit[c] = 0;
         p.CHIPCONFIGINFO.TxChannelBit[3] = 3;
       },
       "RadarDataFilter_QuartzB_1DFFT: transmit channel 6 beyond 4 transmit rows, packet dropped\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    WorkedRecord(&param);
    c.setup(param);
    Restart();
    for (int fc = 0; fc < 3; ++fc) Feed(WorkedFrame(4, fc));
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    EXPECT_GE(log.CountExact(c.line), 1);
  }
}

// Front-end TX rows with no chip TX bit set name no row the frame could
// wait for: the first row is waited for (as when no TX is enabled)
// instead of a frame of nothing going out on every pass.
TEST_F(QuartzBFilterTest, FrontEndRowsWithoutChipTxBitsWaitForTheFirstRow) {
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
  for (int& bits : param.CHIPCONFIGINFO.TxChannelBit) bits = 0;
  filter.Start();
  filter.PushData(nullptr, 0);
  Feed({});
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  Feed(WorkedFrame(4));  // four TX rows of one row each
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 32));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 32u);  // 4 TX rows x 8 lanes
  EXPECT_EQ(f[0].values, RowsOf({{0, 0}}));  // out as soon as row 0 completed
}

TEST_F(QuartzBFilterTest, BackgroundRemovalOnRawSamplesUsesTheILaneOnly) {
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_IO_RAW;
  param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
  param.BGREMOVE.BGAccRemoveEnable = 1;
  param.BGREMOVE.BGAccAvgCount = 16;
  filter.Start();
  Bytes stream;
  for (int fc = 0; fc < 2; ++fc)
    for (int K = 0; K < 4; ++K) Append(stream, PacketValues(HeaderQuartzB(0, 0, K, 1), {160, -160}, fc << 4));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(2, 16));
  auto frames = sink.Frames();
  // Background after n packets: 10, 19, 27, ... (truncated toward zero).
  EXPECT_EQ(frames[1][0].values, Values({150, -150, 141, -141, 133, -133, 125, -125}));
  EXPECT_EQ(frames[1][1].values, std::vector<int16_t>(8, 0));
}

// "adc_lvds" off the simulator: the receive channels arrive interleaved
// in 4-byte units in one stream; on the simulator, per-chip streams.
TEST_F(QuartzBFilterTest, LvdsOutputInterleavesTheReceiveChannelsExceptOnTheSimulator) {
  param.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  filter.Start();
  const CParalleChannelData* stream = filter.GetSeparator().GetChannel(0, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(filter.GetSeparator().GetChannelCount(0), 1);
  EXPECT_EQ(stream->GetLaneCount(), 2);
  EXPECT_EQ(stream->GetUnitBytes(), 4);
  const Bytes lanes[2] = {WorkedFrame(4, 0, 0), WorkedFrame(4, 0, 1)};
  Bytes interleaved;
  for (size_t at = 0; at < lanes[0].size(); at += 4)
    for (const Bytes& lane : lanes) interleaved.insert(interleaved.end(), lane.begin() + static_cast<long>(at),
                         lane.begin() + static_cast<long>(at + 4));
  Feed(interleaved);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({1, 2, 21, 22, 0, 0, 0, 0}));
  EXPECT_EQ(f[2].values, Values({1, 2, 21, 22, 0, 0, 0, 0}));

  param.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  Restart();
  EXPECT_EQ(filter.GetSeparator().GetChannelCount(0), 4);
  EXPECT_EQ(filter.GetSeparator().GetChannel(0, 0)->GetLaneCount(), 1);
}

TEST_F(QuartzBFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  struct Case {
    const char* field;
    std::function<void(tagRADARPARAMETER&)> spoil;
  };
  const Case cases[] = {
      {"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 0; }},
      {"TourmalineCount",
       [](tagRADARPARAMETER& p) {
         p.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
         p.TOURMALINE_CONFIG_INFO.TourmalineCount = 0;
       }},
      {"WaveCount", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveCount = 0; }},
      {"WaveCount", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveCount = 5; }},
      {"ChirpsPerFrame", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 0; }},
      {"SamplesPerChirp", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = -1; }},
      {"ChirpsPerFrame x SamplesPerChirp",
       [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1 << 30; }},
  };
  for (const Case& c : cases) {
    WorkedRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, WorkedFrame(4));
  }
  WorkedRecord(&param);
  Restart();
  Feed(WorkedFrame(4));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}

// Onyx V divides rows by enabled TX x MCUDSRate: with a rate of 2 a frame
// needs two packets per counter where Quartz B needs four.
TEST_F(OnyxVFilterTest, DownsamplingRateHalvesThePacketsOfAFrame) {
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.MCUDSRate = 2;
  filter.Start();
  for (int fc = 0; fc < 3; ++fc) Feed(WorkedFrame(2, fc));
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 12));
  Frame f = sink.Frames().at(3);
  ASSERT_EQ(f.size(), 12u);  // 3 TX rows x 4 lanes (two receive channels)
  EXPECT_EQ(f[0].values, Values({1, 2, 11, 12, 0, 0, 0, 0}));

  // The same stream into Quartz B.
  CRadarDataFilter_QuartzB_1DFFT quartzB;
  quartzB.SetName("RadarDataFilter_QuartzB_1DFFT");
  WorkedRecord(&param);
  param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.MCUDSRate = 2;
  quartzB.SetParameterRecord(&param);
  quartzB.Start();
  for (int fc = 0; fc < 3; ++fc) {
    Bytes bytes = WorkedFrame(2, fc);
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, bytes.data(), static_cast<int>(bytes.size()));
    quartzB.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  EXPECT_EQ(quartzB.GetFrameCounter(), 0u);
  quartzB.PrepareStop();
  quartzB.FinishStop();
}

TEST_F(OnyxVFilterTest, LvdsOutputKeepsPerChipStreams) {
  param.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  filter.Start();
  EXPECT_EQ(filter.GetSeparator().GetChannelCount(0), 2);
  EXPECT_EQ(filter.GetSeparator().GetChannel(0, 0)->GetLaneCount(), 1);
}

TEST_F(OnyxVFilterTest, ReceiveChannelBeyondTheChipIsRefusedBeforeAnyTable) {
  LogCapture log;
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.ReplayFlag = 0;
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  param.CHIPCONFIGINFO.TxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.MCUDSRate = 0;  // taken as 1
  filter.Start();
  Bytes stream;
  for (int K = 0; K < 4; ++K) Append(stream, WorkedPacket(K, 0, 2));  // receive channel 2 of a two-channel chip
  Append(stream, WorkedFrame(4, 1));
  Feed(stream);
  auto lines = log.Find("rxchannel index");
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "rxchannel index 2 invalid\r\n");
  EXPECT_EQ(lines[0].level, 4);
  EXPECT_EQ(recorder.saved.size(), 4u);  // only the packets of channel 0
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 12));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({1, 2, 11, 12, 21, 22, 31, 32}));
  filter.SetChannelDataSaver(nullptr);
}

// Onyx V takes the wave from the position in every mode but 3, Quartz B
// in mode 0 from the position divided by the enabled TX: the checksum
// line of position 1 with two TX and two waves names wave 1 and wave 0.
TEST_F(OnyxVFilterTest, WaveIsThePositionModuloTheWaves) {
  LogCapture log;
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  param.MULTI_WAVE_INFO.WaveCount = 2;
  filter.Start();
  Bytes stream = WorkedPacket(0);
  Append(stream, WorkedPacket(1, 0, 0, 2, 1));
  Feed(stream);
  auto lines = log.Find("CRC INVALID");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text,
            "CRC INVALID: ChipIndex=0, RxIndex=0, TxIndex=1, ChirpCounter=1, GlobalChirpIndex=1, ChirpIndex=0, "
            "WaveIndex=1, FrameCounter=0\r\n");

  LogCapture quartzLog;
  CRadarDataFilter_QuartzB_1DFFT quartzB;
  quartzB.SetName("RadarDataFilter_QuartzB_1DFFT");
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  quartzB.SetParameterRecord(&param);
  quartzB.Start();
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, stream.data(), static_cast<int>(stream.size()));
  quartzB.PushData(item, 0);
  DataFollowBuffer_Release(item);
  quartzB.PrepareStop();
  quartzB.FinishStop();
  lines = quartzLog.Find("CRC INVALID");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("WaveIndex=0,"), std::string::npos) << lines[0].text;
}
