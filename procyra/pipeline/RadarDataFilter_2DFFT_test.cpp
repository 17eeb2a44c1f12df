#include "procyra/pipeline/RadarDataFilter_2DFFT.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"
#include "procyra/pipeline/MapTestStream.h"
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace chirp_filter_test;
using namespace map_test;
using garnet_test::Append;
using garnet_test::Packet;
using pipeline_test::LogCapture;

namespace {

// Quartz B, one chip, transmitter 0 and receive channel 0 enabled, a map
// of 4 x 4 cells and a window of 2 rows x 3 columns from (1, 2).
void QuartzBRecord(tagRADARPARAMETER* p) {
  MapRecord(p, RADAR_CHIP_QUARTZ_B, 1, 1, 4);
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTOutputStartRow = 1;
  w._2DFFTOutputStartCol = 2;
  w._2DFFTOutputRows = 2;
  w._2DFFTOutputCols = 3;
}

// Garnet, one chip, receive channel 0, a map and window of 32 x 32.
void GarnetRecord(tagRADARPARAMETER* p, int newFormat) {
  MapRecord(p, RADAR_CHIP_GARNET_E, 1, 1, 32);
  p->CHIPCONFIGINFO.NewDataFormat = newFormat;
}

// The worked Quartz B packet: channel 0, mark 0x5A, cells (10i + j + 1, 100 + 10i + j).
const char* kWorkedPacket =
    "AA 05 A0 05"
    "0001 0064 0002 0065 0003 0066 000B 006E 000C 006F 000D 0070"
    "02A6 00 55";

// Map values of the worked packet at start (1, 2).
const std::vector<int16_t> kWorkedI = Values({0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 11, 12, 0, 0, 0, 0});
const std::vector<int16_t> kWorkedQ = Values({0, 0, 0, 0, 0, 0, 100, 101, 0, 0, 110, 111, 0, 0, 0, 0});

// The worked window cells plus offset, for packets of other fields.
Samples WorkedCells(int offset) {
  return Window(2, 3, [&](int i, int j) { return std::pair{10 * i + j + 1 + offset, 100 + 10 * i + j + offset}; });
}

class MapFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    gRadarParameter.ReplayFlag = 1;  // the queue waits instead of dropping
    QuartzBRecord(&param);
    Use(CRadarDataFilter_2DFFT::kQuartzB);
  }
  void TearDown() override {
    Stop();
    filter->RemoveAllOutput();
    gRadarParameter.ReplayFlag = 0;
  }
  // A fresh filter of a member, with a fresh sink.
  void Use(CRadarDataFilter_2DFFT::eMember member) {
    if (filter) {
      Stop();
      filter->RemoveAllOutput();
    }
    static const char* const names[] = {"RadarDataFilter_Garnet_2DFFT", "RadarDataFilter_QuartzB_2DFFT",
                                        "RadarDataFilter_QuartzC_2DFFT", "RadarDataFilter_OnyxV_2DFFT"};
    switch (member) {
      case CRadarDataFilter_2DFFT::kGarnet: filter = std::make_unique<CRadarDataFilter_Garnet_2DFFT>(); break;
      case CRadarDataFilter_2DFFT::kQuartzB: filter = std::make_unique<CRadarDataFilter_QuartzB_2DFFT>(); break;
      case CRadarDataFilter_2DFFT::kQuartzC: filter = std::make_unique<CRadarDataFilter_QuartzC_2DFFT>(); break;
      case CRadarDataFilter_2DFFT::kOnyxV: filter = std::make_unique<CRadarDataFilter_OnyxV_2DFFT>(); break;
    }
    filter->SetName(names[member]);
    filter->SetParameterRecord(&param);
    sink = std::make_unique<FrameSink>();
    filter->AddOutput(sink.get());
  }
  void Stop() {
    filter->PrepareStop();
    filter->FinishStop();
  }
  void Feed(const Bytes& bytes, int channel = -1) { FeedBlock(*filter, bytes, channel, ++block); }
  // The frame's items, after waiting for all of them.
  Frame FrameOf(uint64_t id, size_t items) {
    EXPECT_TRUE(sink->WaitForFrame(id, items));
    return sink->Frames()[id];
  }

  tagRADARPARAMETER param;
  std::unique_ptr<CRadarDataFilter_2DFFT> filter;
  std::unique_ptr<FrameSink> sink;
  uint64_t block = 0;
};

}  // namespace

TEST_F(MapFilterTest, WorkedQuartzBPacketFillsItsWindowInEveryTransmitRow) {
  LogCapture log;
  SkipListener listener;
  filter->AddDataParseResultListener(&listener, 0);
  filter->Start();
  ASSERT_TRUE(filter->IsRunnable());
  const Bytes packet = Hex(kWorkedPacket);
  ASSERT_EQ(packet.size(), 32u);
  Feed(packet);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  // Two transmitters (TX count 2) x 8 lanes (4 receive channels).
  Frame f = FrameOf(1, 16);
  ASSERT_EQ(f.size(), 16u);
  for (int row = 0; row < 2; ++row)
    for (int lane = 0; lane < 8; ++lane) {
      const Lane& l = f[static_cast<size_t>(row * 8 + lane)];
      SCOPED_TRACE("row " + std::to_string(row) + " lane " + std::to_string(lane));
      EXPECT_EQ(l.id, 1u);
      EXPECT_EQ(l.row, row);
      EXPECT_EQ(l.channel, lane);
      EXPECT_EQ(l.values, lane == 0 ? kWorkedI : lane == 1 ? kWorkedQ : std::vector<int16_t>(16, 0));
    }
  // Column 4 of the map does not exist: dropped, yet counted in the sum.
  EXPECT_EQ(log.Count("CRC INVALID"), 0);
  EXPECT_EQ(listener.rawBytes, 32);
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{1});
  filter->DelAllDataParseResultListener();
}

TEST_F(MapFilterTest, AnyByteSplitAndGarbageBetweenPacketsGiveTheSameFrames) {
  Bytes stream = {0x55, 0xAA, 0x13};  // a stray head byte
  Append(stream, Hex(kWorkedPacket));
  Append(stream, {0xAA, 0x05, 0xA0, 0x06, 0x00});  // a head whose count field is wrong
  Append(stream, Packet(QuartzBHeader(0, 1, 6), WorkedCells(1000), QuartzBTail(0, 0)));
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Use(CRadarDataFilter_2DFFT::kQuartzB);
    filter->Start();
    Feed(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    Feed(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
    ASSERT_EQ(filter->GetFrameCounter(), 2u);
    EXPECT_EQ(FrameOf(1, 16)[0].values, kWorkedI);
    Frame second = FrameOf(2, 16);
    EXPECT_EQ(second[0].values, Values({0, 0, 0, 0, 0, 0, 1001, 1002, 0, 0, 1011, 1012, 0, 0, 0, 0}));
    EXPECT_EQ(second[9].values, Values({0, 0, 0, 0, 0, 0, 1100, 1101, 0, 0, 1110, 1111, 0, 0, 0, 0}));
  }
}

// Starts that put the window partly or wholly off the map: only cells on
// the map are written (nothing before or after it), all are summed.
TEST_F(MapFilterTest, WindowCellsOffTheMapOnEitherSideAreDropped) {
  struct Case {
    int startRow, startCol;
    std::vector<int16_t> lane0;
  };
  const Case cases[] = {
      {1, -1, Values({0, 0, 0, 0, 2, 3, 0, 0, 12, 13, 0, 0, 0, 0, 0, 0})},
      {-1, 0, Values({11, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {3, 3, Values({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
      {-2, -3, std::vector<int16_t>(16, 0)},
      {4, 0, std::vector<int16_t>(16, 0)},
      {INT32_MIN, INT32_MAX, std::vector<int16_t>(16, 0)},
      {1, INT32_MAX, std::vector<int16_t>(16, 0)},
      {1, INT32_MIN, std::vector<int16_t>(16, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start (" + std::to_string(c.startRow) + ", " + std::to_string(c.startCol) + ")");
    LogCapture log;
    param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputStartRow = c.startRow;
    param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputStartCol = c.startCol;
    Use(CRadarDataFilter_2DFFT::kQuartzB);
    filter->Start();
    Feed(Hex(kWorkedPacket));
    EXPECT_EQ(FrameOf(1, 16)[0].values, c.lane0);
    EXPECT_EQ(log.Count("CRC INVALID"), 0);
  }
}

TEST_F(MapFilterTest, TwoTransmittersCompleteTogetherAndBothRowsCarryTheLastMap) {
  param.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  filter->Start();
  Feed(Hex(kWorkedPacket));  // transmitter 0
  EXPECT_EQ(filter->GetFrameCounter(), 0u);
  Feed(Packet(QuartzBHeader(0, 0x5A, 6), WorkedCells(1000), QuartzBTail(1, 0)));
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 16);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(f[static_cast<size_t>(8 * row)].values,
              Values({0, 0, 0, 0, 0, 0, 1001, 1002, 0, 0, 1011, 1012, 0, 0, 0, 0}))
        << "row " << row;
  // The completion starts over: transmitter 1 alone does not make frame 2.
  Feed(Packet(QuartzBHeader(0, 0x5B, 6), WorkedCells(2000), QuartzBTail(1, 0)));
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
}

// A transmitter's mark damaged to read as a later frame's completes its
// part of that frame before its turn. When the frame's first transmitter
// begins it, that part comes in doubt: the frame waits for its own last
// packet, whose map both rows carry.
TEST_F(MapFilterTest, APartCompletedBeforeItsTurnWaitsForItsOwnPacket) {
  param.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  filter->Start();
  const auto packet = [](int tx, int mark, int offset) {
    return Packet(QuartzBHeader(0, mark, 6), WorkedCells(offset), QuartzBTail(tx, 0));
  };
  // Frame 1's transmitter 1 and frame 2's transmitter 0 read as two
  // frames later: the stream going back to mark 2 shows only the newest.
  Feed(packet(0, 1, 100));
  Feed(packet(1, 3, 150));
  Feed(packet(0, 4, 200));
  Feed(packet(1, 2, 250));
  Feed(packet(0, 3, 300));
  EXPECT_EQ(filter->GetFrameCounter(), 0u);
  Feed(packet(1, 3, 350));
  Feed(packet(0, 4, 400));
  Feed(packet(1, 4, 450));
  EXPECT_EQ(filter->GetFrameCounter(), 2u);
  for (uint64_t id : {1u, 2u}) {
    const int v = id == 1 ? 350 : 450;
    Frame f = FrameOf(id, 16);
    for (size_t lane : {0u, 8u})
      EXPECT_EQ(f[lane].values, Values({0, 0, 0, 0, 0, 0, v + 1, v + 2, 0, 0, v + 11, v + 12, 0, 0, 0, 0}))
          << "frame " << id << " item " << lane;
  }
}

// Quartz C's marks have four bits. Frames 3 to 9 and frame 10's first
// packet lost in one place: frame 10's second packet (mark 9) reads seven
// frames ahead of the frame under way, frame 11's (mark 10) eight, half the
// marks, which reads as older. On one stream the order shows that the
// stream moved on: frame 11 goes out.
TEST_F(MapFilterTest, AFrameHalfTheMarksAfterALossInOneStreamGoesOut) {
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  param.CHIPCONFIGINFO.SPIChannels[0] = 1;
  Use(CRadarDataFilter_2DFFT::kQuartzC);
  filter->Start();
  const auto packet = [](int frame, int x) {
    return Packet(QuartzCHeader(0, 6), WorkedCells(100 * frame + 10 * x), QuartzCTail((frame - 1) & 0xF, x, 0));
  };
  for (int frame : {1, 2, 10, 11, 12})
    for (int x : {0, 1})
      if (frame != 10 || x != 0) Feed(packet(frame, x));
  EXPECT_EQ(filter->GetFrameCounter(), 4u);
  const int frames[] = {1, 2, 11, 12};
  for (uint64_t id = 1; id <= 4; ++id) {
    const int v = 100 * frames[id - 1];
    EXPECT_EQ(FrameOf(id, 16)[2].values, Values({0, 0, 0, 0, 0, 0, v + 11, v + 12, 0, 0, v + 21, v + 22, 0, 0, 0, 0}))
        << "frame " << id;
  }
}

// One channel, marks of eight bits: a mark damaged to read half the marks
// away (its top bit flipped), once or in two packets in a row, costs the
// damaged frames at most; every other frame comes out, in order.
TEST_F(MapFilterTest, AMarkReadHalfTheMarksAwayCostsItsOwnFrameAtMost) {
  for (int damaged : {1, 2}) {
    SCOPED_TRACE(std::to_string(damaged) + " damaged");
    Use(CRadarDataFilter_2DFFT::kQuartzB);
    filter->Start();
    for (int frame = 1; frame <= 6; ++frame) {
      const int mark = 20 + frame + (frame >= 3 && frame < 3 + damaged ? 128 : 0);
      Feed(Packet(QuartzBHeader(0, mark, 6), WorkedCells(100 * frame), QuartzBTail(0, 0)));
    }
    // A damaged frame may go out under its damaged mark, in its place.
    std::vector<int> sent;
    for (uint64_t id = 1; id <= filter->GetFrameCounter(); ++id) sent.push_back(FrameOf(id, 16)[0].values[6] / 100);
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_LT(sent[i - 1], sent[i]);
    for (int frame : {1, 2, 3 + damaged, 4 + damaged})
      EXPECT_NE(std::find(sent.begin(), sent.end(), frame), sent.end()) << "frame " << frame;
  }
}

// Fields naming a transmitter or receive channel the run does not have
// (Onyx V's two-bit channel field on a chip with two, a transmitter beyond
// the chip's, a remap entry beyond the channels) drop the packet, say so,
// and write nothing outside the maps; a sound packet still completes.
TEST_F(MapFilterTest, FieldsBeyondTheRunsChannelsDropThePacket) {
  struct Case {
    const char* name;
    CRadarDataFilter_2DFFT::eMember member;
    int chipType;
    int chips;
    Bytes bad;
    const char* line;
  };
  const Case cases[] = {
      {"Onyx V receive channel 2", CRadarDataFilter_2DFFT::kOnyxV, RADAR_CHIP_ONYX_V, 1,
       Packet(QuartzBHeader(2, 0, 6), WorkedCells(0), QuartzBTail(0, 0)),
       "RadarDataFilter_OnyxV_2DFFT: transmitter 0, receive channel 2 of chip 0 beyond 3 transmitters, 2 receive "
       "channels per chip, packet dropped\r\n"},
      {"Onyx V receive channel 3 of chip 3 clamped to chip 0", CRadarDataFilter_2DFFT::kOnyxV, RADAR_CHIP_ONYX_V, 1,
       Packet(QuartzBHeader(3, 0, 6), WorkedCells(0), QuartzBTail(0, 3)),
       "RadarDataFilter_OnyxV_2DFFT: transmitter 0, receive channel 3 of chip 0 beyond 3 transmitters, 2 receive "
       "channels per chip, packet dropped\r\n"},
      // Not chip 1's first channel.
      {"Onyx V receive channel 2 of chip 0 of two", CRadarDataFilter_2DFFT::kOnyxV, RADAR_CHIP_ONYX_V, 2,
       Packet(QuartzBHeader(2, 0, 6), WorkedCells(0), QuartzBTail(0, 0)),
       "RadarDataFilter_OnyxV_2DFFT: transmitter 0, receive channel 2 of chip 0 beyond 6 transmitters, 2 receive "
       "channels per chip, packet dropped\r\n"},
      {"Quartz B transmitter 2", CRadarDataFilter_2DFFT::kQuartzB, RADAR_CHIP_QUARTZ_B, 1,
       Packet(QuartzBHeader(0, 0, 6), WorkedCells(0), QuartzBTail(2, 0)),
       "RadarDataFilter_QuartzB_2DFFT: transmitter 2, receive channel 0 of chip 0 beyond 2 transmitters, 4 receive "
       "channels per chip, packet dropped\r\n"},
      {"Quartz C transmitter 3", CRadarDataFilter_2DFFT::kQuartzC, RADAR_CHIP_QUARTZ_C, 1,
       Packet(QuartzCHeader(3, 6), WorkedCells(0), QuartzCTail(0, 0, 0)),
       "RadarDataFilter_QuartzC_2DFFT: transmitter 3, receive channel 0 of chip 0 beyond 2 transmitters, 4 receive "
       "channels per chip, packet dropped\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    param.CHIPCONFIGINFO.ChipType = c.chipType;
    param.CHIPCONFIGINFO.ChipCount = c.chips;
    param.CHIPCONFIGINFO.TxChannelBit[1] = param.CHIPCONFIGINFO.RxChannelBit[1] = 0;
    Use(c.member);
    filter->Start();
    Feed(c.bad);
    EXPECT_EQ(filter->GetFrameCounter(), 0u);
    EXPECT_EQ(log.CountExact(c.line), 1);
    EXPECT_EQ(log.Find(c.line)[0].level, 4);
    const Bytes good = c.member == CRadarDataFilter_2DFFT::kQuartzC
                           ? Packet(QuartzCHeader(0, 6), WorkedCells(0), QuartzCTail(0, 0, 0))
                           : Packet(QuartzBHeader(0, 0, 6), WorkedCells(0), QuartzBTail(0, 0));
    Feed(good);
    EXPECT_EQ(filter->GetFrameCounter(), 1u);
    Frame f = FrameOf(1, c.member == CRadarDataFilter_2DFFT::kOnyxV ? 12 * c.chips * c.chips : 16);
    EXPECT_EQ(f[0].values, kWorkedI);
    if (c.chips == 2) {
      EXPECT_EQ(f[4].values, std::vector<int16_t>(16, 0));
    }
  }
}

TEST_F(MapFilterTest, RemapMovesTheMapAndAnEntryBeyondTheChannelsDropsThePacket) {
  struct Case {
    int remapTo;
    bool emitted;
  };
  for (Case c : {Case{3, true}, Case{-1, false}, Case{4, false}, Case{255, false}}) {
    SCOPED_TRACE("remap to " + std::to_string(c.remapTo));
    LogCapture log;
    param.CALIBRATIONINFO.RxNeedRemap = 1;
    param.CALIBRATIONINFO.RemapRxIndex[0] = c.remapTo;
    param.CHIPCONFIGINFO.RxChannelBit[0] = 8;  // receive channel 3 completes the frame
    Use(CRadarDataFilter_2DFFT::kQuartzB);
    filter->Start();
    Feed(Hex(kWorkedPacket));
    EXPECT_EQ(filter->GetFrameCounter(), c.emitted ? 1u : 0u);
    if (c.emitted) {
      Frame f = FrameOf(1, 16);
      EXPECT_EQ(f[6].values, kWorkedI);
      EXPECT_EQ(f[7].values, kWorkedQ);
      EXPECT_EQ(f[0].values, std::vector<int16_t>(16, 0));
    } else if (c.remapTo >= 0) {
      EXPECT_EQ(log.Count("RadarDataFilter_QuartzB_2DFFT: RemapRxIndex[0] = " + std::to_string(c.remapTo) +
                          " is beyond 4 receive channels, packet dropped\r\n"),
                1);
    }
  }
}

TEST_F(MapFilterTest, GarnetOldLayoutNeedsA32By32WindowAndTheTagNamesTheChannel) {
  GarnetRecord(&param, 0);
  Use(CRadarDataFilter_2DFFT::kGarnet);
  filter->Start();
  // Tag nibble 11 (tag 3), counter 0x0102; cell (2, 5) = (300, -7).
  Samples cells(1024, {0, 0});
  cells[2 * 32 + 5] = {300, -7};
  Bytes packet = Packet(GarnetHeaderOld(11, 0x0102), cells, 0x55);
  ASSERT_EQ(Bytes(packet.begin(), packet.begin() + 4), Hex("AA B0 01 02"));
  ASSERT_EQ(Bytes(packet.end() - 4, packet.end()), Hex("0125 55 55"));
  Feed(packet);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 4);
  ASSERT_EQ(f.size(), 4u);  // one transmitter, two receive channels
  std::vector<int16_t> i(1024, 0), q(1024, 0);
  i[69] = 300;
  q[69] = -7;
  EXPECT_EQ(f[0].values, i);
  EXPECT_EQ(f[1].values, q);

  // Without the second 0x55 the tail is bad.
  LogCapture log;
  packet[packet.size() - 2] = 0x00;
  Feed(packet);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  ASSERT_EQ(log.Find("tailer tag invalid\r\n").size(), 1u);
  EXPECT_EQ(log.Find("tailer tag invalid\r\n")[0].level, 2);

  // A 16 x 16 window never matches: the stream is skipped.
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTOutputRows = w._2DFFTOutputCols = 16;
  Use(CRadarDataFilter_2DFFT::kGarnet);
  filter->Start();
  Samples small(256, {1, 1});
  for (int n = 0; n < 5; ++n) Feed(Packet(GarnetHeaderOld(11, n), small, 0x55));
  EXPECT_EQ(filter->GetFrameCounter(), 0u);
}

TEST_F(MapFilterTest, GarnetNewLayoutTagsByChip) {
  struct Case {
    const char* name;
    int chips;
    int bit23, bit22, chip;
    int channel;  // -1: "nChannelTag invalid"
  };
  const Case cases[] = {
      {"bits 23 and 22", 1, 1, 1, 0, 1},  {"bit 22 alone", 1, 0, 1, 0, 0},
      {"bit 22 clear", 1, 0, 0, 0, -1},   {"bit 23 alone", 1, 1, 0, 0, -1},
      {"chip 1 tag 3", 2, 0, 1, 1, 2},    {"chip 1 tag 7", 2, 1, 1, 1, 3},
      {"chip 0 tag 3 of two", 2, 0, 1, 0, 0}, {"chip 3 clamped to 1", 2, 1, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    GarnetRecord(&param, 1);
    tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
    w._2DFFTCalcSize = w.SamplesPerChirp = w._2DFFTOutputRows = w._2DFFTOutputCols = 2;
    param.CHIPCONFIGINFO.ChipCount = c.chips;
    // Only the named channel completes a frame.
    for (int chip = 0; chip < 4; ++chip) param.CHIPCONFIGINFO.RxChannelBit[chip] = 0;
    if (c.channel >= 0) param.CHIPCONFIGINFO.RxChannelBit[c.channel / 2] = 1 << (c.channel % 2);
    Use(CRadarDataFilter_2DFFT::kGarnet);
    filter->Start();
    ChannelRecorder recorder;
    filter->SetChannelDataSaver(&recorder);
    Feed(Packet(GarnetHeaderNew(c.bit23, c.bit22, 0x1A5, 4), {{7, -7}, {0, 0}, {0, 0}, {1, 2}},
                static_cast<unsigned char>(0x50 | c.chip)));
    if (c.channel < 0) {
      EXPECT_EQ(filter->GetFrameCounter(), 0u);
      ASSERT_EQ(log.Find("nChannelTag invalid\r\n").size(), 1u);
      EXPECT_EQ(log.Find("nChannelTag invalid\r\n")[0].level, 2);
      EXPECT_TRUE(recorder.saved.empty());  // consumed without effect
    } else {
      EXPECT_EQ(filter->GetFrameCounter(), 1u);
      const size_t items = static_cast<size_t>(c.chips * 2 * 2 * c.chips);  // TX = chips, lanes = 4 x chips
      Frame f = FrameOf(1, items);
      ASSERT_EQ(f.size(), items);
      EXPECT_EQ(f[static_cast<size_t>(2 * c.channel)].values, Values({7, 0, 0, 1}));
      EXPECT_EQ(f[static_cast<size_t>(2 * c.channel + 1)].values, Values({-7, 0, 0, 2}));
      ASSERT_EQ(recorder.saved.size(), 1u);
      EXPECT_EQ(recorder.saved[0].first, c.channel);
      EXPECT_EQ(log.Count("tailer nCounter invalid"), 0);  // Garnet E has no tail counter
    }
    filter->SetChannelDataSaver(nullptr);
  }
}

TEST_F(MapFilterTest, GarnetDTailCounterMismatchIsLoggedAndThePacketStillCounts) {
  LogCapture log;
  GarnetRecord(&param, 1);
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_D;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTCalcSize = w.SamplesPerChirp = w._2DFFTOutputRows = w._2DFFTOutputCols = 1;
  Use(CRadarDataFilter_2DFFT::kGarnet);
  filter->Start();
  Feed(Packet(GarnetHeaderNew(0, 1, 0x1A5, 1), {{4, 5}}, 0x50));  // counter nibble 5: fine
  EXPECT_EQ(log.Count("tailer nCounter invalid"), 0);
  Feed(Packet(GarnetHeaderNew(0, 1, 0x1A6, 1), {{6, 7}}, 0x30));
  EXPECT_EQ(filter->GetFrameCounter(), 2u);
  EXPECT_EQ(FrameOf(2, 4)[0].values, Values({6}));
  auto lines = log.Find("tailer nCounter invalid");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
  EXPECT_EQ(lines[0].text, "tailer nCounter invalid, nChannel=3, Header nCounter = 422, Tailer nCounter = 3\r\n");
}

TEST_F(MapFilterTest, TwoGarnetChipsGiveTwoIdenticalRows) {
  GarnetRecord(&param, 1);
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTCalcSize = w.SamplesPerChirp = w._2DFFTOutputRows = w._2DFFTOutputCols = 1;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.RxChannelBit[0] = param.CHIPCONFIGINFO.RxChannelBit[1] = 3;
  Use(CRadarDataFilter_2DFFT::kGarnet);
  filter->Start();
  // TX 2 != RX 4: chip 0 tags 3, 7 are channels 0, 1; chip 1's are 2, 3.
  int value = 10;
  for (int chip = 0; chip < 2; ++chip)
    for (int bit23 = 0; bit23 < 2; ++bit23, value += 10) {
      EXPECT_EQ(filter->GetFrameCounter(), 0u);
      Feed(Packet(GarnetHeaderNew(bit23, 1, 0, 1), {{int16_t(value), int16_t(-value)}},
                  static_cast<unsigned char>(chip)));
    }
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 16);
  ASSERT_EQ(f.size(), 16u);
  for (int row = 0; row < 2; ++row)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(f[static_cast<size_t>(8 * row + 2 * x)].row, row);
      EXPECT_EQ(f[static_cast<size_t>(8 * row + 2 * x)].values, Values({10 * (x + 1)})) << row << " " << x;
      EXPECT_EQ(f[static_cast<size_t>(8 * row + 2 * x + 1)].values, Values({-10 * (x + 1)})) << row << " " << x;
    }
}

TEST_F(MapFilterTest, QuartzCTakesChannelAndMarkFromTheTailAndTransmitterFromTheHeader) {
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_C;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.TxChannelBit[0] = param.CHIPCONFIGINFO.TxChannelBit[1] = 0;
  param.CHIPCONFIGINFO.TxChannelBit[1] = 1;  // transmitter 2 (chip 1's first)
  param.CHIPCONFIGINFO.RxChannelBit[0] = 0;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 4;  // receive channel 6 (chip 1's third)
  param.CHIPCONFIGINFO.SPIChannels[1] = 1;
  Use(CRadarDataFilter_2DFFT::kQuartzC);
  filter->Start();
  // Chip 0 has no enabled receive channel and so no stream: item channel 0
  // is chip 1's first.
  Feed(Packet(QuartzCHeader(1, 6), WorkedCells(0), QuartzCTail(0xF, 2, 1)), 0);  // transmitter 1
  EXPECT_EQ(filter->GetFrameCounter(), 0u);
  Feed(Packet(QuartzCHeader(2, 6), WorkedCells(0), QuartzCTail(0xF, 2, 1)), 0);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 4 * 16);  // 4 transmitters x 16 lanes
  ASSERT_EQ(f.size(), 64u);
  EXPECT_EQ(f[12].values, kWorkedI);
  EXPECT_EQ(f[3 * 16 + 13].values, kWorkedQ);
}

TEST_F(MapFilterTest, TailerAndChecksumMessagesHaveTheirMembersLevels) {
  struct Case {
    CRadarDataFilter_2DFFT::eMember member;
    int chipType;
    int tailLevel;
  };
  for (Case c : {Case{CRadarDataFilter_2DFFT::kQuartzB, RADAR_CHIP_QUARTZ_B, 2},
                 Case{CRadarDataFilter_2DFFT::kQuartzC, RADAR_CHIP_QUARTZ_C, 2},
                 Case{CRadarDataFilter_2DFFT::kOnyxV, RADAR_CHIP_ONYX_V, 4}}) {
    SCOPED_TRACE(c.chipType);
    LogCapture log;
    param.CHIPCONFIGINFO.ChipType = c.chipType;
    Use(c.member);
    filter->Start();
    Bytes packet = c.member == CRadarDataFilter_2DFFT::kQuartzC
                       ? Packet(QuartzCHeader(0, 6), WorkedCells(0), QuartzCTail(0, 0, 0))
                       : Hex(kWorkedPacket);
    Bytes badTail = packet;
    badTail.back() = 0x56;
    Feed(badTail);
    EXPECT_EQ(filter->GetFrameCounter(), 0u);
    auto tail = log.Find("tailer tag invalid\r\n");
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0].level, c.tailLevel);
    // A checksum error keeps the data and still completes the frame.
    Use(c.member);
    filter->Start();
    packet[28] ^= 0x10;
    Feed(packet);
    EXPECT_EQ(filter->GetFrameCounter(), 1u);
    EXPECT_EQ(FrameOf(1, c.member == CRadarDataFilter_2DFFT::kOnyxV ? 12 : 16)[0].values, kWorkedI);
    auto crc = log.Find("CRC INVALID\r\n");
    ASSERT_EQ(crc.size(), 1u);
    EXPECT_EQ(crc[0].level, 3);
  }
}

TEST_F(MapFilterTest, GarbageIsLoggedAtMostOncePerSecond) {
  LogCapture log;
  filter->Start();
  Bytes stream;
  for (int n = 0; n < 20; ++n) {
    Append(stream, {0x00, 0x13, 0xAB});
    Append(stream, Packet(QuartzBHeader(0, n, 6), WorkedCells(n), QuartzBTail(0, 0)));
  }
  const size_t pieces[] = {17, 5, 40, 1, 64};
  for (size_t pos = 0, i = 0; pos < stream.size(); ++i) {
    const size_t n = std::min(pieces[i % 5], stream.size() - pos);
    Feed(Bytes(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + n)));
    pos += n;
  }
  EXPECT_EQ(filter->GetFrameCounter(), 20u);
  const int lines = log.Count("invalid DATA HEADER\r\n");
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 3);
  for (auto& l : log.Find("invalid DATA HEADER")) EXPECT_EQ(l.level, 4);
}

// A channel the frame does not wait for gives its map of the frame's mark,
// else zeros: a map that came with another frame never goes out with this
// one, also when it came after its own frame went out.
TEST_F(MapFilterTest, AChannelNotWaitedForGivesItsMapOfTheFrameElseZeros) {
  param.CHIPCONFIGINFO.RxChannelBit[0] = 2;  // channel 1 completes the frame
  filter->Start();
  const auto packet = [](int x, int mark, int offset) {
    return Packet(QuartzBHeader(x, mark, 6), WorkedCells(offset), QuartzBTail(0, 0));
  };
  Feed(packet(0, 0x59, 500));  // channel 0, not needed
  Feed(packet(1, 0x59, 0));
  Feed(packet(1, 0x5A, 0));
  Feed(packet(0, 0x5A, 600));  // after its frame went out
  Feed(packet(1, 0x5B, 7000));
  EXPECT_EQ(filter->GetFrameCounter(), 3u);
  EXPECT_EQ(FrameOf(1, 16)[0].values, Values({0, 0, 0, 0, 0, 0, 501, 502, 0, 0, 511, 512, 0, 0, 0, 0}));
  EXPECT_EQ(FrameOf(1, 16)[9].values, Values({0, 0, 0, 0, 0, 0, 600, 601, 0, 0, 610, 611, 0, 0, 0, 0}));
  for (uint64_t id : {2u, 3u}) {
    Frame f = FrameOf(id, 16);
    for (size_t lane : {0u, 1u, 8u, 9u}) EXPECT_EQ(f[lane].values, std::vector<int16_t>(16, 0)) << id << " " << lane;
  }
  EXPECT_EQ(FrameOf(2, 16)[2].values, kWorkedI);
  EXPECT_EQ(FrameOf(3, 16)[2].values, Values({0, 0, 0, 0, 0, 0, 7001, 7002, 0, 0, 7011, 7012, 0, 0, 0, 0}));
}

TEST_F(MapFilterTest, WithoutEnabledChannelsTheFallbackBitsDecideCompletion) {
  struct Case {
    CRadarDataFilter_2DFFT::eMember member;
    int chipType;
    int channels;  // receive channels the fallback waits for
  };
  for (Case c : {Case{CRadarDataFilter_2DFFT::kQuartzB, RADAR_CHIP_QUARTZ_B, 4},
                 Case{CRadarDataFilter_2DFFT::kOnyxV, RADAR_CHIP_ONYX_V, 2},
                 Case{CRadarDataFilter_2DFFT::kGarnet, RADAR_CHIP_GARNET_E, 2}}) {
    SCOPED_TRACE(c.chipType);
    param.CHIPCONFIGINFO.ChipType = c.chipType;
    param.CHIPCONFIGINFO.RxChannelBit[0] = 0;
    param.CHIPCONFIGINFO.NewDataFormat = 1;
    Use(c.member);
    filter->Start();
    for (int x = 0; x < c.channels; ++x) {
      EXPECT_EQ(filter->GetFrameCounter(), 0u) << x;
      if (c.member == CRadarDataFilter_2DFFT::kGarnet)
        Feed(Packet(GarnetHeaderNew(x, 1, 0, 6), WorkedCells(0), 0));
      else
        Feed(Packet(QuartzBHeader(x, 0, 6), WorkedCells(0), QuartzBTail(0, 0)));
    }
    EXPECT_EQ(filter->GetFrameCounter(), 1u);
  }
}

// With front-ends in use the transmit rows come from TourmalineCount; when
// TxChannelBit enables none of them the first row is waited for instead of
// a frame of nothing going out on every pass.
TEST_F(MapFilterTest, NoEnabledTransmitRowWaitsForTheFirst) {
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
  param.CHIPCONFIGINFO.TxChannelBit[0] = param.CHIPCONFIGINFO.TxChannelBit[1] = 0;
  filter->Start();
  Feed({0x00, 0x01});
  Feed(Packet(QuartzBHeader(0, 0, 6), WorkedCells(0), QuartzBTail(1, 0)));
  EXPECT_EQ(filter->GetFrameCounter(), 0u);
  Feed(Packet(QuartzBHeader(0, 0, 6), WorkedCells(0), QuartzBTail(0, 0)));
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  EXPECT_EQ(FrameOf(1, 4 * 8).size(), 32u);  // 4 front-end rows x 8 lanes
}

// A listener that skips frame 2: frames 1 and 3 go out and are paced, and
// the skipped frame still resets the completion.
TEST_F(MapFilterTest, SkippedFrameResetsCompletionAndIsNeitherEmittedNorPaced) {
  param.CHIPCONFIGINFO.TxChannelBit[0] = 3;
  SkipListener listener;
  listener.skip = [](uint64_t id) { return id == 2; };
  filter->AddDataParseResultListener(&listener, 0);
  CountingClock clock;
  CReplaySpeedController pacing;
  pacing.SetClock(&clock);
  pacing.SetFrameTimeUS(20000);
  pacing.Start();
  filter->SetReplaySpeedController(&pacing);
  filter->Start();
  auto packet = [](int tx, int frame) {
    return Packet(QuartzBHeader(0, frame, 6), WorkedCells(100 * frame), QuartzBTail(tx, 0));
  };
  for (int frame = 1; frame <= 2; ++frame) {
    Feed(packet(0, frame));
    Feed(packet(1, frame));
  }
  Feed(packet(0, 3));  // transmitter 1 of frame 3 still missing
  EXPECT_EQ(filter->GetFrameCounter(), 2u);
  Feed(packet(1, 3));
  EXPECT_EQ(filter->GetFrameCounter(), 3u);
  ASSERT_TRUE(sink->WaitForFrame(3, 16));
  auto frames = sink->Frames();
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames.count(2), 0u);
  EXPECT_EQ(frames[3][0].values[6], 301);
  EXPECT_EQ(clock.waits, 2);
  filter->SetReplaySpeedController(nullptr);
  filter->DelAllDataParseResultListener();
}

TEST_F(MapFilterTest, RecorderGetsWholePacketsWithTheChannelBeforeRemapOnlyWhenLive) {
  ChannelRecorder recorder;
  filter->SetChannelDataSaver(&recorder);
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[5] = 0;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.TxChannelBit[1] = 0;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 0;
  filter->Start();
  const Bytes packet = Packet(QuartzBHeader(1, 0, 6), WorkedCells(0), QuartzBTail(0, 1));  // chip 1 channel 1
  Feed(packet);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);  // remapped to receive channel 0
  ASSERT_EQ(recorder.saved.size(), 1u);
  EXPECT_EQ(recorder.saved[0].first, 5);
  EXPECT_EQ(recorder.saved[0].second, packet);
  Stop();

  param.ReplayFlag = 1;
  filter->Start();
  Feed(packet);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  EXPECT_EQ(recorder.saved.size(), 1u);
  filter->SetChannelDataSaver(nullptr);
}

TEST_F(MapFilterTest, SeparatorLayoutAndCacheLimitPerMember) {
  struct Case {
    const char* name;
    CRadarDataFilter_2DFFT::eMember member;
    std::function<void(tagRADARPARAMETER&)> setup;
    std::vector<std::vector<int>> lanes;  // per port, per channel
    int unitBytes;
    int cacheLimit;
  };
  auto chip = [](int type, int count) {
    return [=](tagRADARPARAMETER& p) {
      p.CHIPCONFIGINFO.ChipType = type;
      p.CHIPCONFIGINFO.ChipCount = count;
      for (int c = 0; c < 4; ++c) p.CHIPCONFIGINFO.RxChannelBit[c] = 3;
    };
  };
  const Case cases[] = {
      {"Quartz B per chip", CRadarDataFilter_2DFFT::kQuartzB, chip(RADAR_CHIP_QUARTZ_B, 2),
       {{1, 1, 1, 1}, {1, 1, 1, 1}}, 4, 16392},
      {"Quartz B adc_lvds", CRadarDataFilter_2DFFT::kQuartzB,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_QUARTZ_B, 2)(p);
         p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
       },
       {{4}}, 4, 16392},
      {"Onyx V adc_lvds stays per chip", CRadarDataFilter_2DFFT::kOnyxV,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_ONYX_V, 1)(p);
         p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
       },
       {{1, 1}}, 4, 81960},
      {"Quartz C dsp_spi", CRadarDataFilter_2DFFT::kQuartzC,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_QUARTZ_C, 3)(p);
         p.CHIPCONFIGINFO.RxChannelBit[1] = 0;
         p.CHIPCONFIGINFO.SPIChannels[0] = 2;
         p.CHIPCONFIGINFO.SPIChannels[2] = 4;
       },
       {{1, 1}, {}, {1, 1, 1, 1}}, 4, 81960},
      {"Quartz C adc_lvds", CRadarDataFilter_2DFFT::kQuartzC,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_QUARTZ_C, 1)(p);
         p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
         p.CHIPCONFIGINFO.LVDSChannels[0] = 3;
       },
       {{1, 1, 1}}, 4, 81960},
      {"Quartz C other output", CRadarDataFilter_2DFFT::kQuartzC,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_QUARTZ_C, 2)(p);
         p.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
       },
       {{1}, {1}}, 4, 81960},
      {"Garnet per chip", CRadarDataFilter_2DFFT::kGarnet, chip(RADAR_CHIP_GARNET_E, 2), {{1, 1}, {1, 1}}, 4, 20520},
      {"Garnet on the USB board", CRadarDataFilter_2DFFT::kGarnet,
       [&](tagRADARPARAMETER& p) {
         chip(RADAR_CHIP_GARNET_E, 2)(p);
         p.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
       },
       {{4}}, 1, 20520},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuartzBRecord(&param);
    c.setup(param);
    Use(c.member);
    filter->Start();
    ASSERT_TRUE(filter->IsRunnable());
    const CParallelDataSeperator& s = filter->GetSeparator();
    ASSERT_EQ(s.GetPortCount(), static_cast<int>(c.lanes.size()));
    for (int port = 0; port < s.GetPortCount(); ++port) {
      ASSERT_EQ(s.GetChannelCount(port), static_cast<int>(c.lanes[port].size())) << port;
      for (int ch = 0; ch < s.GetChannelCount(port); ++ch) {
        EXPECT_EQ(s.GetChannel(port, ch)->GetLaneCount(), c.lanes[port][ch]);
        EXPECT_EQ(s.GetChannel(port, ch)->GetUnitBytes(), c.unitBytes);
      }
    }
    EXPECT_EQ(s.GetCacheLimit(), c.cacheLimit);
    Stop();
  }
}

// The board interleaves the receive channels of "adc_lvds" in 4-byte units.
TEST_F(MapFilterTest, QuartzBLvdsLanesAreSplitBeforeParsing) {
  param.CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  filter->Start();
  const Bytes lane0 = Packet(QuartzBHeader(0, 0, 6), WorkedCells(0), QuartzBTail(0, 0));
  const Bytes lane1 = Packet(QuartzBHeader(1, 0, 6), WorkedCells(40), QuartzBTail(0, 0));
  Bytes stream;
  for (size_t k = 0; k < lane0.size(); k += 4) {
    stream.insert(stream.end(), lane0.begin() + static_cast<long>(k), lane0.begin() + static_cast<long>(k + 4));
    stream.insert(stream.end(), lane1.begin() + static_cast<long>(k), lane1.begin() + static_cast<long>(k + 4));
  }
  Feed(stream);
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 16);
  EXPECT_EQ(f[0].values, kWorkedI);
  EXPECT_EQ(f[2].values, Values({0, 0, 0, 0, 0, 0, 41, 42, 0, 0, 51, 52, 0, 0, 0, 0}));
}

TEST_F(MapFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  auto wave = [](auto change) {
    return [change](tagRADARPARAMETER& p) { change(p.MULTI_WAVE_INFO.WaveInfo[0]); };
  };
  std::vector<RecordSpoil> cases = ChipCountSpoils();
  cases.push_back(TourmalineCountSpoil(0));
  cases.push_back(TourmalineCountSpoil(3));
  cases.push_back({"2DFFTCalcSize", wave([](tagRADAR_WAVE_INFO& w) { w._2DFFTCalcSize = 0; })});
  cases.push_back({"SamplesPerChirp", wave([](tagRADAR_WAVE_INFO& w) { w.SamplesPerChirp = -4; })});
  cases.push_back({"2DFFTOutputRows", wave([](tagRADAR_WAVE_INFO& w) { w._2DFFTOutputRows = 0; })});
  cases.push_back({"2DFFTOutputCols", wave([](tagRADAR_WAVE_INFO& w) { w._2DFFTOutputCols = 0; })});
  cases.push_back({"2DFFTOutputCols x 2DFFTOutputRows",
                   wave([](tagRADAR_WAVE_INFO& w) { w._2DFFTOutputCols = w._2DFFTOutputRows = 1 << 16; })});
  cases.push_back({"2DFFTCalcSize x SamplesPerChirp",
                   wave([](tagRADAR_WAVE_INFO& w) { w._2DFFTCalcSize = w.SamplesPerChirp = 1 << 15; })});
  // Four maps per lane (8 lanes) and one frame's copies (2 rows) of
  // 22,369,622 cells: one cell more than 2 GiB holds.
  cases.push_back({"2DFFTCalcSize x SamplesPerChirp", wave([](tagRADAR_WAVE_INFO& w) {
                     w._2DFFTCalcSize = 2;
                     w.SamplesPerChirp = 11184811;
                   })});
  for (const RecordSpoil& c : cases) {
    SCOPED_TRACE(c.field);
    LogCapture log;
    QuartzBRecord(&param);
    c.spoil(param);
    Use(CRadarDataFilter_2DFFT::kQuartzB);
    filter->Start();
    EXPECT_FALSE(filter->IsRunnable());
    auto lines = log.Find(std::string("RadarDataFilter_QuartzB_2DFFT: cannot run this configuration, ") + c.field +
                          " = ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3);
    Feed(Hex(kWorkedPacket));
    EXPECT_EQ(filter->GetFrameCounter(), 0u);
  }
  // The next start with a sound record runs again.
  QuartzBRecord(&param);
  Use(CRadarDataFilter_2DFFT::kQuartzB);
  filter->Start();
  Feed(Hex(kWorkedPacket));
  EXPECT_EQ(filter->GetFrameCounter(), 1u);
}

// ------------------------------------------------------------------ lanes

namespace {

// Boards whose map packets travel interleaved, one lane per enabled receive
// channel: the USB board's byte lanes (Garnet, SourceType 3) and Quartz B's
// "adc_lvds" 4-byte lanes. Maps of 1 x 4 cells. Every cell of the packet of
// frame f, transmitter t and channel x names all three, so a map of another
// frame or channel never passes for the right one.
struct LaneBoard {
  const char* name;
  CRadarDataFilter_2DFFT::eMember member;
  int chipType;
  int chips;
  int rxBits;  // every chip's
  int txBits;  // chip 0's (Quartz B; Garnet has one transmitter per chip)
  int firstMark;

  bool Garnet() const { return member == CRadarDataFilter_2DFFT::kGarnet; }
  int RxPerChip() const { return Garnet() ? 2 : 4; }
  int Channels() const { return chips * RxPerChip(); }
  bool Enabled(int x) const { return (rxBits >> (x % RxPerChip()) & 1) != 0; }
  // A lane per enabled channel, in channel order.
  std::vector<int> LaneChannels() const {
    std::vector<int> out;
    for (int x = 0; x < Channels(); ++x)
      if (Enabled(x)) out.push_back(x);
    return out;
  }
  std::vector<int> Transmitters() const {
    if (Garnet()) return {0};
    std::vector<int> out;
    for (int t = 0; t < 2; ++t)
      if (txBits >> t & 1) out.push_back(t);
    return out;
  }
  int TxRows() const { return Garnet() ? chips : 2 * chips; }
  int Unit() const { return Garnet() ? 1 : 4; }
  int Range() const { return Garnet() ? 512 : 256; }
  int Mark(int f) const { return ((firstMark + f - 1) % Range() + Range()) % Range(); }

  void Record(tagRADARPARAMETER* p) const {
    MapRecord(p, chipType, txBits, rxBits, 1);
    tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
    c.ChipCount = chips;
    for (int k = 0; k < chips; ++k) c.RxChannelBit[k] = rxBits;
    if (Garnet()) {
      c.SourceType = RADAR_SOURCE_TALON2;
      c.NewDataFormat = 1;
    } else {
      c.DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
    }
    tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
    w.SamplesPerChirp = w._2DFFTOutputCols = 4;
  }
  // Cell k of the packet of frame f (any frame number, also before the
  // first), transmitter t, channel x: no byte reads as a head or tail.
  static int16_t Cell(int f, int t, int x, int k) { return static_cast<int16_t>((f + 16) << 8 | t << 6 | x << 4 | k); }
  Bytes PacketOf(int f, int t, int x) const {
    Samples cells;
    for (int k = 0; k < 4; ++k) cells.push_back({Cell(f, t, x, k), static_cast<int16_t>(-Cell(f, t, x, k))});
    const int mark = Mark(f);
    if (Garnet())
      return Packet(GarnetHeaderNew(x % 2, 1, mark, 4), cells, static_cast<unsigned char>((mark & 0xF) << 4 | x / 2));
    return Packet(QuartzBHeader(x % 4, mark, 4), cells, QuartzBTail(t, x / 4));
  }
};

void PrintTo(const LaneBoard& b, std::ostream* os) { *os << b.name; }

const LaneBoard kLaneBoards[] = {
    // The smallest: two byte lanes.
    {"GarnetE", CRadarDataFilter_2DFFT::kGarnet, RADAR_CHIP_GARNET_E, 1, 3, 1, 1},
    // Four byte lanes, two transmit rows; the 9-bit counter wraps.
    {"GarnetDTwoChips", CRadarDataFilter_2DFFT::kGarnet, RADAR_CHIP_GARNET_D, 2, 3, 1, 507},
    {"QuartzB", CRadarDataFilter_2DFFT::kQuartzB, RADAR_CHIP_QUARTZ_B, 1, 3, 1, 250},
    // Four 4-byte lanes, each a channel's packets of both transmitters.
    {"QuartzBTwoTransmitters", CRadarDataFilter_2DFFT::kQuartzB, RADAR_CHIP_QUARTZ_B, 1, 15, 3, 3},
};

// Lanes unit bytes at a time, lane 0 first; shorter lanes are filled up
// with zeros.
Bytes InterleaveUnits(std::vector<Bytes> lanes, size_t unit) {
  size_t longest = 0;
  for (const Bytes& l : lanes) longest = std::max(longest, (l.size() + unit - 1) / unit * unit);
  Bytes out;
  for (Bytes& l : lanes) l.resize(longest, 0);
  for (size_t at = 0; at < longest; at += unit)
    for (const Bytes& l : lanes) out.insert(out.end(), l.begin() + static_cast<long>(at), l.begin() + static_cast<long>(at + unit));
  return out;
}

enum class Harm { kNone, kLost, kZeroed, kHead, kRepeated };

// The stream of frames first..last: each lane sends its channel's packets
// frame by frame, transmitter by transmitter; harm(f, t, lane) damages one.
template <class HarmOf>
Bytes LaneStream(const LaneBoard& b, int first, int last, HarmOf harm) {
  const std::vector<int> channels = b.LaneChannels();
  std::vector<Bytes> lanes(channels.size());
  for (size_t l = 0; l < channels.size(); ++l)
    for (int f = first; f <= last; ++f)
      for (int t : b.Transmitters()) {
        Bytes packet = b.PacketOf(f, t, channels[l]);
        switch (harm(f, t, static_cast<int>(l))) {
          case Harm::kNone: break;
          case Harm::kLost: continue;
          case Harm::kZeroed: std::fill(packet.begin(), packet.end(), 0); break;
          case Harm::kHead: packet[0] = 0xAB; break;
          case Harm::kRepeated: Append(lanes[l], packet); break;
        }
        Append(lanes[l], packet);
      }
  return InterleaveUnits(std::move(lanes), static_cast<size_t>(b.Unit()));
}

// The items of radar frame f emitted as frame id: every transmit row
// carries each channel's map of the frame (the last transmitter's packet),
// zeros for the channels not enabled.
std::vector<split_test::Lane> LaneFrame(const LaneBoard& b, int f, uint64_t id) {
  std::vector<split_test::Lane> out;
  for (int row = 0; row < b.TxRows(); ++row)
    for (int x = 0; x < b.Channels(); ++x) {
      split_test::Lane i{id, row, 2 * x, std::vector<int16_t>(4, 0)};
      split_test::Lane q{id, row, 2 * x + 1, std::vector<int16_t>(4, 0)};
      if (b.Enabled(x))
        for (int k = 0; k < 4; ++k) {
          i.values[static_cast<size_t>(k)] = LaneBoard::Cell(f, b.Transmitters().back(), x, k);
          q.values[static_cast<size_t>(k)] = static_cast<int16_t>(-i.values[static_cast<size_t>(k)]);
        }
      out.push_back(std::move(i));
      out.push_back(std::move(q));
    }
  return out;
}

// Whether the run gave radar frames 1..frames as frames 1, 2, .., each
// exactly and once, in order, leaving out only frames in mayLose (each of
// which may also come out, exactly, in its place); "" when so, else what
// came out.
std::string CheckLaneFrames(const LaneBoard& b, const std::vector<split_test::Lane>& got, int frames,
                            const std::set<int>& mayLose) {
  const size_t items = static_cast<size_t>(b.TxRows() * 2 * b.Channels());
  const size_t first = static_cast<size_t>(2 * b.LaneChannels().front());
  std::string out;
  std::vector<int> came;
  bool fault = got.size() % items != 0;
  for (size_t at = 0; at + items <= got.size(); at += items) {
    const uint64_t id = at / items + 1;
    // The frame its first enabled channel names.
    const int f = (got[at + first].values.empty() ? 0 : got[at + first].values[0] >> 8) - 16;
    came.push_back(f);
    const std::vector<split_test::Lane> want = LaneFrame(b, f, id);
    fault |= !std::equal(want.begin(), want.end(), got.begin() + static_cast<long>(at));
    fault |= f < 1 || f > frames || (came.size() > 1 && f <= came[came.size() - 2]);
  }
  for (int f = 1; f <= frames; ++f)
    fault |= !mayLose.count(f) && std::find(came.begin(), came.end(), f) == came.end();
  if (!fault) return "";
  for (int f : came) out += std::to_string(f) + " ";
  return "frames out (not exactly as sent, or out of order, or missing one): " + out;
}

std::vector<split_test::Lane> RunLanes(const LaneBoard& b, const Bytes& stream, size_t item) {
  tagRADARPARAMETER param;
  b.Record(&param);
  std::unique_ptr<CRadarDataFilter_2DFFT> filter;
  if (b.Garnet())
    filter = std::make_unique<CRadarDataFilter_Garnet_2DFFT>();
  else
    filter = std::make_unique<CRadarDataFilter_QuartzB_2DFFT>();
  return split_test::Run(*filter, param, stream, split_test::Blocks(stream.size(), item ? item : stream.size()));
}

// Whole, in the board's 40,960-byte transfers and in small items.
constexpr size_t kLaneItems[] = {0, 40960, 64, 1};
constexpr int kLaneFrames = 12;

class MapLanesTest : public ::testing::TestWithParam<LaneBoard> {
protected:
  void SetUp() override { gRadarParameter.ReplayFlag = 1; }
  void TearDown() override { gRadarParameter.ReplayFlag = 0; }
};

}  // namespace

TEST_P(MapLanesTest, UndamagedLanesGiveEveryFrame) {
  const LaneBoard& b = GetParam();
  const Bytes stream = LaneStream(b, 1, kLaneFrames, [](int, int, int) { return Harm::kNone; });
  for (size_t item : kLaneItems)
    EXPECT_EQ(CheckLaneFrames(b, RunLanes(b, stream, item), kLaneFrames, {}), "") << "items of " << item;
}

// One packet of one lane lost, zeroed, with its head byte damaged or sent
// twice, in an early, a middle or a late frame: that lane runs a packet
// ahead of the others (or behind) to the end, and the damage costs its own
// frame only.
TEST_P(MapLanesTest, OneDamagedPacketOfALaneCostsItsOwnFrameOnly) {
  const LaneBoard& b = GetParam();
  const int lanes = static_cast<int>(b.LaneChannels().size());
  const int tx = b.Transmitters().front();
  for (Harm harm : {Harm::kLost, Harm::kZeroed, Harm::kHead, Harm::kRepeated})
    for (int frame : {1, 3, 7, 11})
      for (int lane : {0, lanes - 1}) {
        const Bytes stream = LaneStream(b, 1, kLaneFrames, [&](int f, int t, int l) {
          return f == frame && t == tx && l == lane ? harm : Harm::kNone;
        });
        for (size_t item : kLaneItems)
          EXPECT_EQ(CheckLaneFrames(b, RunLanes(b, stream, item), kLaneFrames, {frame}), "")
              << "harm " << static_cast<int>(harm) << " in frame " << frame << " of lane " << lane << ", items of "
              << item;
      }
}

// A lane that starts with packets of k frames before the others' first
// (behind them by k frames), or whose first k frames the others carry
// alone (ahead of them): the frames every lane carries all come out. A
// lane further off than three frames waits for the others.
TEST_P(MapLanesTest, ALaneOffByFramesFromTheStartKeepsEveryFrame) {
  const LaneBoard& b = GetParam();
  const int lanes = static_cast<int>(b.LaneChannels().size());
  for (int k : {1, 2, 3, 4, 5, 8})
    for (bool behind : {true, false})
      for (int lane : {0, lanes - 1}) {
        // Frames 1-k..0 in the lane that is behind (or in every other one).
        const Bytes stream = LaneStream(b, 1 - k, kLaneFrames, [&](int f, int, int l) {
          return f < 1 && (l == lane) != behind ? Harm::kLost : Harm::kNone;
        });
        for (size_t item : kLaneItems) {
          std::vector<split_test::Lane> got = RunLanes(b, stream, item);
          EXPECT_EQ(CheckLaneFrames(b, got, kLaneFrames, {}), "")
              << "lane " << lane << (behind ? " behind by " : " ahead by ") << k << ", items of " << item;
        }
      }
}

// A lane that loses k frames' packets in a row runs k frames ahead of the
// others to the end; one whose k frames' packets are each sent twice runs
// behind. Only those frames may be lost.
TEST_P(MapLanesTest, ALaneOffByFramesInMidStreamCostsOnlyTheFramesItDamaged) {
  const LaneBoard& b = GetParam();
  const int lanes = static_cast<int>(b.LaneChannels().size());
  for (int k : {1, 2, 3, 4, 5, 8})
    for (Harm harm : {Harm::kLost, Harm::kRepeated})
      for (int lane : {0, lanes - 1}) {
        const Bytes stream = LaneStream(b, 1, kLaneFrames + 8, [&](int f, int, int l) {
          return l == lane && f >= 3 && f < 3 + k ? harm : Harm::kNone;
        });
        std::set<int> damaged;
        for (int f = 3; f < 3 + k; ++f) damaged.insert(f);
        for (size_t item : kLaneItems)
          EXPECT_EQ(CheckLaneFrames(b, RunLanes(b, stream, item), kLaneFrames + 8, damaged), "")
              << "lane " << lane << (harm == Harm::kLost ? " loses " : " repeats ") << k << " frames, items of "
              << item;
      }
}

INSTANTIATE_TEST_SUITE_P(Boards, MapLanesTest, ::testing::ValuesIn(kLaneBoards),
                         [](const ::testing::TestParamInfo<LaneBoard>& info) { return info.param.name; });
