#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"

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

// The worked configuration: Garnet D, old layout, 1dfft, one chip,
// receive channel 0 only, 2 chirps of 4 samples, output rows 0..1.
void WorkedRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_GARNET_D;
  c.NewDataFormat = 0;
  c.DataType = RADAR_DATA_1DFFT;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 1;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 2;
  w._1DFFTOutputCols = 4;
  w._1DFFTOutputStartRow = 0;
  w._1DFFTOutputRows = 2;
  VRX_Interface_RadarParameter_OnRadarParamChanged(p);
}

const char* kWorkedStream =
    "AA 20 00 05 0001 0002 0003 0004 FFFF 0000 0000 0000 0009 00 55"
    "AA 20 08 05 0005 0006 0007 0008 0000 0000 0000 0000 001A 01 55";

class GarnetFilterTest : public ChirpFilterHarness<CRadarDataFilter_Garnet_1DFFT> {
protected:
  void SetUp() override {
    WorkedRecord(&param);
    Attach("RadarDataFilter_Garnet_1DFFT");
  }
};

// The values of receive channel 0 of an old-layout test frame.
std::vector<int16_t> LaneValues(int f, int chirps, int samples, int q) {
  std::vector<int16_t> v;
  for (int c = 0; c < chirps; ++c)
    for (int k = 0; k < samples; ++k) v.push_back(Value(f, c, k, q));
  return v;
}

}  // namespace

TEST_F(GarnetFilterTest, WorkedStreamGivesOneFrameWithEveryLane) {
  ASSERT_EQ(param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp, 4);
  SkipListener listener;
  filter.AddDataParseResultListener(&listener, 7);
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  Bytes stream = Hex(kWorkedStream);
  ASSERT_EQ(stream.size(), 48u);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 4));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 4u);
  const std::vector<int16_t> expect[4] = {Values({1, 3, -1, 0, 5, 7, 0, 0}), Values({2, 4, 0, 0, 6, 8, 0, 0}),
                                          Values({0, 0, 0, 0, 0, 0, 0, 0}), Values({0, 0, 0, 0, 0, 0, 0, 0})};
  for (int l = 0; l < 4; ++l) {
    EXPECT_EQ(f[l].id, 1u);
    EXPECT_EQ(f[l].row, 0);
    EXPECT_EQ(f[l].channel, l);
    EXPECT_EQ(f[l].values, expect[l]) << "lane " << l;
  }
  EXPECT_EQ(listener.rawBytes, 48);
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{1});
  filter.DelAllDataParseResultListener();
}

TEST_F(GarnetFilterTest, StreamSplitAtEveryByteBoundaryGivesTheSameFrames) {
  const int chirps = 2, samples = 4;
  Bytes stream = Hex(kWorkedStream);
  for (int f = 2; f <= 3; ++f) Append(stream, OldFormatFrame(f, chirps, samples));
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    FrameSink local;
    filter.RemoveAllOutput();
    filter.AddOutput(&local);
    filter.Start();
    Feed(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    Feed(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
    ASSERT_TRUE(local.WaitForFrame(3, 4));
    auto frames = local.Frames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1][0].values, Values({1, 3, -1, 0, 5, 7, 0, 0}));
    EXPECT_EQ(frames[1][1].values, Values({2, 4, 0, 0, 6, 8, 0, 0}));
    for (int f = 2; f <= 3; ++f) {
      EXPECT_EQ(frames[f][0].values, LaneValues(f, chirps, samples, 0));
      EXPECT_EQ(frames[f][1].values, LaneValues(f, chirps, samples, 1));
    }
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
}

TEST_F(GarnetFilterTest, CorruptChecksumIsLoggedOnceAndTheFrameStillCarriesTheSamples) {
  LogCapture log;
  filter.Start();
  Bytes stream = Hex(kWorkedStream);
  stream[44] ^= 0x01;  // checksum of the second packet
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 4));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({1, 3, -1, 0, 5, 7, 0, 0}));
  auto lines = log.Find("CRC INVALID: ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 3);
  EXPECT_EQ(lines[0].text,
            "CRC INVALID: nTxIndex=0, nRxIndex=0, nChirpIndex=1, nChannelTag=2, nCounter=1\r\n");
}

// A lost packet costs its frame and at most the next one; the channel
// restarts at a chirp index below D and every later frame is intact.
TEST_F(GarnetFilterTest, LostPacketCostsAtMostTwoFramesAndLaterFramesAreIntact) {
  const int chirps = 4, samples = 4;
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = chirps;
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = chirps;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  struct Case {
    int lostFrame, lostChirp;
  };
  for (Case c : {Case{2, 0}, Case{2, 1}, Case{2, 3}}) {
    SCOPED_TRACE("lost frame " + std::to_string(c.lostFrame) + " chirp " + std::to_string(c.lostChirp));
    FrameSink local;
    filter.RemoveAllOutput();
    filter.AddOutput(&local);
    filter.Start();
    Bytes stream;
    const int packet = 4 * samples + 8;
    for (int f = 1; f <= 7; ++f) {
      Bytes frame = OldFormatFrame(f, chirps, samples);
      if (f == c.lostFrame)
        frame.erase(frame.begin() + c.lostChirp * packet, frame.begin() + (c.lostChirp + 1) * packet);
      Append(stream, frame);
    }
    Feed(stream);
    // Frames 1 and 4..7 must come out whole; the count tells how many were lost.
    const uint64_t emitted = filter.GetFrameCounter();
    ASSERT_GE(emitted, 5u);
    ASSERT_TRUE(local.WaitForFrame(emitted, 4));
    auto frames = local.Frames();
    EXPECT_EQ(frames[1][0].values, LaneValues(1, chirps, samples, 0));
    for (int back = 0; back < 4; ++back) {
      int source = 7 - back;
      uint64_t id = emitted - static_cast<uint64_t>(back);
      EXPECT_EQ(frames[id][0].values, LaneValues(source, chirps, samples, 0)) << "frame " << source;
      EXPECT_EQ(frames[id][1].values, LaneValues(source, chirps, samples, 1)) << "frame " << source;
    }
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
}

TEST_F(GarnetFilterTest, GarbageIsSkippedAndLoggedRateLimited) {
  LogCapture log;
  filter.Start();
  Bytes stream;
  Bytes junk = {0x00, 0x55, 0x13, 0xAB, 0xAA, 0x01};  // includes a stray head byte
  for (int f = 1; f <= 20; ++f) {
    Append(stream, junk);
    Append(stream, OldFormatFrame(f, 2, 4));
  }
  FeedInPieces(stream, {17, 5, 40, 1, 64});
  ASSERT_TRUE(sink.WaitForFrame(20, 4));
  auto frames = sink.Frames();
  for (int f = 1; f <= 20; ++f) EXPECT_EQ(frames[f][0].values, LaneValues(f, 2, 4, 0)) << f;
  // 40 bad spots, one line a second.
  const int header = log.Count("invalid DATA HEADER\r\n");
  EXPECT_GE(header, 1);
  EXPECT_LE(header, 3);
  for (auto& l : log.Find("invalid DATA HEADER")) EXPECT_EQ(l.level, 4);
}

TEST_F(GarnetFilterTest, SampleCountComparesNineBitsExceptForRawKinds) {
  struct Case {
    int samples;
    int dataType;
    bool accepted;
  };
  const Case cases[] = {
      {256, RADAR_DATA_IO_RAW, true},  {256, RADAR_DATA_DS_RAW, true},  {256, RADAR_DATA_HAS_RAW, true},
      {256, RADAR_DATA_1DFFT, true},   {256, RADAR_DATA_2DFFT, true},   {256, RADAR_DATA_HAS_FFT, true},
      {512, RADAR_DATA_IO_RAW, true},  {512, RADAR_DATA_DS_RAW, true},  {512, RADAR_DATA_HAS_RAW, true},
      {512, RADAR_DATA_1DFFT, false},  {512, RADAR_DATA_2DFFT, false},  {512, RADAR_DATA_HAS_RDM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples, data type " + std::to_string(c.dataType));
    LogCapture log;
    param.CHIPCONFIGINFO.DataType = c.dataType;
    // Set after normalising: the normaliser ties 1dfft sizes to the output columns.
    param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = c.samples;
    FrameSink local;
    filter.RemoveAllOutput();
    filter.AddOutput(&local);
    filter.Start();
    Feed(OldFormatFrame(1, 2, c.samples));
    EXPECT_EQ(filter.GetFrameCounter(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      ASSERT_GE(log.Count("sample count invalid"), 1);
      EXPECT_EQ(log.Find("sample count invalid")[0].text, "sample count invalid, actual 0, expect 512\r\n");
    }
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
}

TEST_F(GarnetFilterTest, OldLayoutFrameMustStartBelowGroupSizeAndAdvanceByOneToGroupSize) {
  // Two TX rows through the front-end count: D = TX count x DS rate = 4 x 1.
  param.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
  param.TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
  param.CHIPCONFIGINFO.ChipCount = 2;  // TX 4 = RX 4: tags 2 and 4 are receive channels 0 and 1
  param.CHIPCONFIGINFO.RxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 0;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 8;
  w._1DFFTOutputRows = 8;
  w._1DFFTOutputCols = 2;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  ASSERT_EQ(w.SamplesPerChirp, 2);
  filter.Start();
  // Chirp c lands in TX row c mod 4, group c / 4. Row r completes at group 1.
  auto chirp = [](int c) { return Packet(HeaderOld(2, c, 2), {{int16_t(c), int16_t(-c)}, {0, 0}}, c & 0xF); };
  // A frame may not start at chirp 4 (not below D = 4): rows 0..3 refuse it.
  Feed(chirp(4));
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  for (int c = 0; c < 8; ++c) Feed(chirp(c));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 4 * 8));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 32u);  // 4 rows x 8 lanes
  for (int r = 0; r < 4; ++r) {
    const Lane& i = f[static_cast<size_t>(r * 8)];
    EXPECT_EQ(i.row, r);
    EXPECT_EQ(i.channel, 0);
    // Groups 0 and 1 of a payload sized for all 8 chirps.
    std::vector<int16_t> expect(16, 0);
    expect[0] = static_cast<int16_t>(r);
    expect[2] = static_cast<int16_t>(r + 4);
    EXPECT_EQ(i.values, expect) << "row " << r;
  }
}

TEST_F(GarnetFilterTest, OutputRowsSetWhereAChannelCompletes) {
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 8;
  w._1DFFTOutputStartRow = 2;
  w._1DFFTOutputRows = 4;
  w._2DFFTCalcSize = 4;
  filter.Start();
  Bytes stream = OldFormatFrame(1, 8, 4);
  const int packet = 4 * 4 + 8;
  Feed(Bytes(stream.begin(), stream.begin() + 5 * packet));  // chirps 0..4
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  Feed(Bytes(stream.begin() + 5 * packet, stream.begin() + 6 * packet));  // chirp 5 completes
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}

// A listener that skips frame 5: frames 4 and 6 go out, and replay pacing
// hears of every emitted frame but not of frame 5.
TEST_F(GarnetFilterTest, SkippedFrameIsNotEmittedNorPaced) {
  SkipListener listener;
  listener.skip = [](uint64_t id) { return id == 5; };
  filter.AddDataParseResultListener(&listener, 0);
  CountingClock clock;
  CReplaySpeedController pacing;
  pacing.SetClock(&clock);
  pacing.SetFrameTimeUS(20000);
  pacing.Start();
  filter.SetReplaySpeedController(&pacing);
  filter.Start();
  Bytes stream;
  for (int f = 1; f <= 6; ++f) Append(stream, OldFormatFrame(f, 2, 4));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(6, 4));
  auto frames = sink.Frames();
  std::vector<uint64_t> ids;
  for (auto& [id, frame] : frames) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3, 4, 6}));
  EXPECT_EQ(frames[6][0].values, LaneValues(6, 2, 4, 0));
  EXPECT_EQ(clock.waits, 5);
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{6});  // a skipped frame still counts as completed
  filter.SetReplaySpeedController(nullptr);
  filter.DelAllDataParseResultListener();
}

TEST_F(GarnetFilterTest, ListenerSkippingEveryFrameStopsAllItemsButTheCounterAdvances) {
  SkipListener listener;
  listener.skip = [](uint64_t id) { return id != 4; };  // frame 4 marks the end of the output
  filter.AddDataParseResultListener(&listener, 0);
  filter.Start();
  Bytes stream;
  for (int f = 1; f <= 4; ++f) Append(stream, OldFormatFrame(f, 2, 4));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 4u);
  ASSERT_TRUE(sink.WaitForFrame(4, 4));
  EXPECT_EQ(sink.Frames().size(), 1u);
  filter.DelAllDataParseResultListener();
}

TEST_F(GarnetFilterTest, NewLayoutUsesTailFrameCounterAndChipIndex) {
  param.CHIPCONFIGINFO.NewDataFormat = 1;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 0;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 1;  // only chip 1 receive channel 0 (rx 2) completes frames
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  filter.Start();
  // TX 2, RX 4: chip 1 brings tag 2 to 4, which is receive channel 2.
  auto packet = [](int frame, int c, int16_t v) {
    return Packet(HeaderNew(0, 2, c, 4), {{v, int16_t(v + 1)}, {0, 0}, {0, 0}, {0, 0}},
                  static_cast<unsigned char>((frame & 0xF) << 4 | 1));
  };
  // TX count 2: chirp 0 is row 0, chirp 1 row 1; both complete at group 0.
  Bytes stream;
  Append(stream, packet(3, 0, 10));
  Append(stream, packet(3, 1, 20));
  Append(stream, packet(4, 0, 30));
  Append(stream, packet(4, 1, 40));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 2u);
  ASSERT_TRUE(sink.WaitForFrame(2, 16));
  Frame f = sink.Frames().at(2);
  ASSERT_EQ(f.size(), 16u);  // 2 rows x 8 lanes
  EXPECT_EQ(f[4].row, 0);
  EXPECT_EQ(f[4].channel, 4);
  EXPECT_EQ(f[4].values[0], 30);
  EXPECT_EQ(f[5].values[0], 31);
  EXPECT_EQ(f[12].row, 1);
  EXPECT_EQ(f[12].values[0], 40);
}

TEST_F(GarnetFilterTest, UsbBoardLanesAreByteInterleavedAndNameTheChip) {
  param.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
  param.CHIPCONFIGINFO.ChipCount = 2;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 1;
  param.CHIPCONFIGINFO.RxChannelBit[1] = 1;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  filter.Start();
  ASSERT_EQ(filter.GetSeparator().GetChannel(0, 0)->GetLaneCount(), 4);
  // Two lanes per chip: lanes 2 and 3 are chip 1, where tag 2 is receive
  // channel 2 and tag 6 receive channel 3. TX 2: chirp c is row c.
  const int tags[4] = {2, 6, 2, 6};
  const int first[4] = {1, 5, 7, 9};
  Bytes lanes[4];
  for (int c = 0; c < 2; ++c)
    for (int l = 0; l < 4; ++l)
      Append(lanes[l], Packet(HeaderOld(tags[l], c, 4), {{int16_t(first[l] + c), 0}, {0, 0}, {0, 0}, {0, 0}}, c));
  Bytes stream;
  for (size_t k = 0; k < lanes[0].size(); ++k)
    for (auto& lane : lanes) stream.push_back(lane[k]);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 16u);  // 2 rows x 8 lanes
  for (int row = 0; row < 2; ++row)
    for (int rx = 0; rx < 4; ++rx) {
      const Lane& lane = f[static_cast<size_t>(row * 8 + 2 * rx)];
      EXPECT_EQ(lane.row, row);
      EXPECT_EQ(lane.channel, 2 * rx);
      EXPECT_EQ(lane.values[0], first[rx] + row) << "row " << row << " rx " << rx;
    }
}

TEST_F(GarnetFilterTest, RemappedReceiveChannelMovesDataAndAnIndexBeyondTheChannelsDropsThePacket) {
  struct Case {
    int remapTo;
    bool emitted;
  };
  for (Case c : {Case{1, true}, Case{2, false}, Case{255, false}}) {
    SCOPED_TRACE("remap to " + std::to_string(c.remapTo));
    LogCapture log;
    param.CALIBRATIONINFO.RxNeedRemap = 1;
    param.CALIBRATIONINFO.RemapRxIndex[0] = c.remapTo;
    param.CHIPCONFIGINFO.RxChannelBit[0] = 2;  // receive channel 1 completes the frame
    FrameSink local;
    filter.RemoveAllOutput();
    filter.AddOutput(&local);
    filter.Start();
    Feed(Hex(kWorkedStream));
    EXPECT_EQ(filter.GetFrameCounter(), c.emitted ? 1u : 0u);
    if (c.emitted) {
      ASSERT_TRUE(local.WaitForFrame(1, 4));
      EXPECT_EQ(local.Frames().at(1)[2].values, Values({1, 3, -1, 0, 5, 7, 0, 0}));
    } else {
      EXPECT_EQ(log.Count("RadarDataFilter_Garnet_1DFFT: RemapRxIndex[0] = " + std::to_string(c.remapTo)), 1);
    }
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
}

TEST_F(GarnetFilterTest, RecorderGetsWholePacketsWithTheReceiverBeforeRemapOnlyWhenLive) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[0] = 1;
  filter.Start();
  Bytes stream = Hex(kWorkedStream);
  Feed(stream);
  ASSERT_EQ(recorder.saved.size(), 2u);
  EXPECT_EQ(recorder.saved[0].first, 0);
  EXPECT_EQ(recorder.saved[0].second, Bytes(stream.begin(), stream.begin() + 24));
  EXPECT_EQ(recorder.saved[1].second, Bytes(stream.begin() + 24, stream.end()));
  filter.PrepareStop();
  filter.FinishStop();

  param.ReplayFlag = 1;
  filter.Start();
  Feed(stream);
  EXPECT_EQ(recorder.saved.size(), 2u);
  filter.SetChannelDataSaver(nullptr);
}

TEST_F(GarnetFilterTest, BackgroundRemovalSubtractsTheRunningMean) {
  param.BGREMOVE.BGAccRemoveEnable = 1;
  param.BGREMOVE.BGAccAvgCount = 16;
  filter.Start();
  auto frame = [](int16_t a) {
    Bytes s;
    for (int c = 0; c < 2; ++c) Append(s, Packet(HeaderOld(2, c, 4), {{a, int16_t(-a)}, {0, 0}, {0, 0}, {0, 0}}, c));
    return s;
  };
  Feed(frame(160));
  Feed(frame(160));
  ASSERT_TRUE(sink.WaitForFrame(2, 4));
  auto frames = sink.Frames();
  // Background after one packet 160 / 16 = 10, after two (10 x 15 + 160) / 16 = 19.
  EXPECT_EQ(frames[1][0].values[0], 150);
  EXPECT_EQ(frames[1][0].values[4], 160 - 19);
  EXPECT_EQ(frames[1][1].values[0], -150);
}

TEST_F(GarnetFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  std::vector<RecordSpoil> cases = ChipCountSpoils();
  cases.push_back(TourmalineCountSpoil(0));
  cases.push_back({"ChirpsPerFrame", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 0; }});
  cases.push_back(
      {"SamplesPerChirp", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 0; }});
  cases.push_back({"ChirpsPerFrame x SamplesPerChirp",
                   [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1 << 30; }});
  for (const RecordSpoil& c : cases) {
    SCOPED_TRACE(c.field);
    LogCapture log;
    WorkedRecord(&param);
    c.spoil(param);
    SkipListener listener;
    filter.AddDataParseResultListener(&listener, 0);
    filter.Start();
    EXPECT_FALSE(filter.IsRunnable());
    auto lines = log.Find(std::string("RadarDataFilter_Garnet_1DFFT: cannot run this configuration, ") + c.field +
                          " = ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3);
    Feed(Hex(kWorkedStream));
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    EXPECT_TRUE(listener.rawFrameCounts.empty());
    filter.PrepareStop();
    filter.FinishStop();
    filter.DelAllDataParseResultListener();
  }
  // The next start with a sound record runs again.
  WorkedRecord(&param);
  filter.Start();
  Feed(Hex(kWorkedStream));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}

TEST_F(GarnetFilterTest, PacketsWithBadFieldsAreDroppedOrKeptAsTheirFieldDemands) {
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, unsigned char>> edits;  // byte offset in the worked stream, new value
    int chipType;
    const char* log;
    uint64_t frames;
  };
  const Case cases[] = {
      {"unknown channel tag", {{25, 0x00}}, RADAR_CHIP_GARNET_D, "RxIndex invalid\r\n", 0},
      {"counter past the frame", {{25, 0x20}, {26, 0x28}}, RADAR_CHIP_GARNET_D,
       "Chirp Index(5) > nChirpsPerFrame(2)\r\n", 0},
      {"missing tail byte", {{47, 0x54}}, RADAR_CHIP_GARNET_D, "tailer tag invalid\r\n", 0},
      {"tail counter differs", {{46, 0x03}}, RADAR_CHIP_GARNET_D,
       "tailer nCounter invalid, nChannel=2, Header nCounter = 1, Tailer nCounter = 3\r\n", 1},
      {"tail counter not checked on Garnet E", {{46, 0x03}}, RADAR_CHIP_GARNET_E, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    param.CHIPCONFIGINFO.ChipType = c.chipType;
    filter.Start();
    Bytes stream = Hex(kWorkedStream);
    for (auto [offset, value] : c.edits) stream[offset] = value;
    Feed(stream);
    EXPECT_EQ(filter.GetFrameCounter(), c.frames);
    if (c.log) {
      auto lines = log.Find(c.log);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].level, 4);
    } else {
      EXPECT_EQ(log.Count("tailer nCounter invalid"), 0);
    }
    filter.PrepareStop();
    filter.FinishStop();
  }
}

// A run of bytes without a head byte is skipped in one step, and a packet
// whose head arrived among the last bytes of that run survives to be
// completed by the next block.
TEST_F(GarnetFilterTest, GarbageWithoutHeadByteKeepsAPacketStartingInTheLastBytes) {
  const size_t L = 24;
  for (size_t garbage : {size_t{1}, L - 1, L, 3 * L, size_t{200}}) {
    for (size_t head : {size_t{1}, size_t{10}, L - 1}) {
      SCOPED_TRACE("garbage " + std::to_string(garbage) + ", head bytes " + std::to_string(head));
      FrameSink local;
      filter.RemoveAllOutput();
      filter.AddOutput(&local);
      filter.Start();
      Bytes stream(garbage, 0x5A);
      Append(stream, Hex(kWorkedStream));
      Feed(Bytes(stream.begin(), stream.begin() + static_cast<long>(garbage + head)));
      Feed(Bytes(stream.begin() + static_cast<long>(garbage + head), stream.end()));
      ASSERT_TRUE(local.WaitForFrame(1, 4));
      EXPECT_EQ(local.Frames().at(1)[0].values, Values({1, 3, -1, 0, 5, 7, 0, 0}));
      filter.PrepareStop();
      filter.FinishStop();
      filter.RemoveAllOutput();
    }
  }
}

// With the new layout the 9-bit counter wraps inside frames longer than
// 512 chirps, and a new frame counter starts a new frame, naming the one
// left incomplete.
TEST_F(GarnetFilterTest, NewLayoutCounterWrapsPast512AndANewFrameCounterRestarts) {
  LogCapture log;
  param.CHIPCONFIGINFO.NewDataFormat = 1;
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 600;
  w._1DFFTOutputRows = 600;
  w._1DFFTOutputCols = 1;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  ASSERT_EQ(w.SamplesPerChirp, 1);
  filter.Start();
  auto chirp = [](int frame, int c) {
    return Packet(HeaderNew(0, 2, c % 512, 1), {{int16_t(c), int16_t(frame)}}, static_cast<unsigned char>(frame << 4));
  };
  Bytes stream;
  for (int c = 0; c < 600; ++c) Append(stream, chirp(0, c));
  for (int c = 0; c < 10; ++c) Append(stream, chirp(1, c));  // frame 1 breaks off after 10 chirps
  for (int c = 0; c < 600; ++c) Append(stream, chirp(2, c));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 2u);
  ASSERT_TRUE(sink.WaitForFrame(2, 4));
  auto frames = sink.Frames();
  for (uint64_t id : {1u, 2u}) {
    const Lane& i = frames[id][0];
    ASSERT_EQ(i.values.size(), 600u);
    for (int c = 0; c < 600; ++c) ASSERT_EQ(i.values[static_cast<size_t>(c)], c) << "frame " << id;
    EXPECT_EQ(frames[id][1].values[599], id == 1 ? 0 : 2);
  }
  EXPECT_EQ(log.Count("Channel["), 0);  // the frame counter advanced by one each time
  EXPECT_EQ(log.Count("Last Frame[1] Chirp NOT complete[9]\r\n"), 1);
}

// A chip whose receive channels all count (one SPI channel) but none is
// enabled: the frame waits for the default pair instead of going out
// empty on every pass.
TEST_F(GarnetFilterTest, NoEnabledReceiveChannelWaitsForTheDefaultPair) {
  param.CHIPCONFIGINFO.RxChannelBit[0] = 0;
  param.CHIPCONFIGINFO.SPIChannels[0] = 1;
  filter.Start();
  // Chirp by chirp as the board sends them; receive channel 1's last
  // packet is held back.
  const Bytes rx0 = Hex(kWorkedStream);
  const size_t packet = rx0.size() / 2;
  Bytes rx1[2];
  for (int c = 0; c < 2; ++c) rx1[c] = Packet(HeaderOld(6, c, 4), {{9, 9}, {0, 0}, {0, 0}, {0, 0}}, c);
  Bytes stream(rx0.begin(), rx0.begin() + packet);
  Append(stream, rx1[0]);
  stream.insert(stream.end(), rx0.begin() + packet, rx0.end());
  Feed(stream);  // receive channel 0 complete
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  Feed(rx1[1]);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 4));
  auto f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({1, 3, -1, 0, 5, 7, 0, 0}));
  EXPECT_EQ(f[2].values, Values({9, 0, 0, 0, 9, 0, 0, 0}));
}

namespace {

// Garnet E on the USB board: old layout, one chip, both receive channels
// in two lanes byte by byte, 4 chirps of 4 samples. Channel x's packet of
// frame f, chirp c carries (-1)^x x Value(f, c, k, q); chirps names the
// chirp indices each lane sends of each frame, in order.
class GarnetUsbLanesTest : public GarnetFilterTest {
protected:
  static constexpr int kChirps = 4;
  void SetUp() override {
    GarnetFilterTest::SetUp();
    tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
    c.ChipType = RADAR_CHIP_GARNET_E;
    c.SourceType = RADAR_SOURCE_TALON2;
    c.RxChannelBit[0] = 3;
    param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = kChirps;
    param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = kChirps;
    VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  }
  static int16_t Sample(int f, int c, int k, int q, int x) {
    return static_cast<int16_t>(x ? -Value(f, c, k, q) : Value(f, c, k, q));
  }
  static Bytes ChirpPacket(int f, int c, int x, int chirpRead) {
    Samples s;
    for (int k = 0; k < 4; ++k) s.push_back({Sample(f, c, k, 0, x), Sample(f, c, k, 1, x)});
    return Packet(HeaderOld(x ? 6 : 2, chirpRead, 4), s, static_cast<unsigned char>(c & 0xF));
  }
  // The same packet in the new layout, frame f's counter in the tail.
  static Bytes ChirpPacketNew(int f, int c, int x) {
    Samples s;
    for (int k = 0; k < 4; ++k) s.push_back({Sample(f, c, k, 0, x), Sample(f, c, k, 1, x)});
    return Packet(HeaderNew(x, 2, c, 4), s, static_cast<unsigned char>((f & 0xF) << 4));
  }
  static Bytes Interleave(const Bytes& lane0, const Bytes& lane1) {
    Bytes stream;
    for (size_t k = 0; k < lane0.size(); ++k) {
      stream.push_back(lane0[k]);
      stream.push_back(lane1[k]);
    }
    return stream;
  }
  // Frames 1..frames; skip(f, c, x) leaves a packet out, read(f, c, x) is
  // the chirp index it carries.
  template <class Skip, class Read>
  static Bytes Lanes(int frames, Skip skip, Read read) {
    Bytes lanes[2];
    for (int f = 1; f <= frames; ++f)
      for (int c = 0; c < kChirps; ++c)
        for (int x = 0; x < 2; ++x)
          if (!skip(f, c, x)) Append(lanes[x], ChirpPacket(f, c, x, read(f, c, x)));
    lanes[0].resize(std::max(lanes[0].size(), lanes[1].size()), 0);
    lanes[1].resize(lanes[0].size(), 0);
    Bytes stream;
    for (size_t k = 0; k < lanes[0].size(); ++k) {
      stream.push_back(lanes[0][k]);
      stream.push_back(lanes[1][k]);
    }
    return stream;
  }
  // The frames that came out, as the radar frames whose values they hold
  // exactly (0: values of no one radar frame).
  std::vector<int> RadarFrames(FrameSink& out) {
    std::vector<int> got;
    const uint64_t frames = filter.GetFrameCounter();
    if (frames > 0 && !out.WaitForFrame(frames, 4)) return got;
    for (auto& [id, frame] : out.Frames()) {
      int radar = frame[0].values[0] / 1000;
      for (const Lane& l : frame)
        for (int c = 0; c < kChirps; ++c)
          for (int k = 0; k < 4; ++k)
            if (l.values[static_cast<size_t>(c * 4 + k)] != Sample(radar, c, k, l.channel % 2, l.channel / 2))
              radar = 0;
      got.push_back(radar);
    }
    return got;
  }
};

}  // namespace

// Lane 0 lost the run's first two packets and runs two packets ahead, its
// completion of frame 2 waiting for lane 1's; then its frame 3 chirp 1
// reads chirp 0, which no tail flags on Garnet E. Where it lies reads as a
// lane that lost three packets, until lane 0's next packet shows it was
// not: frame 2 still goes out, and only frames 1 and 3 are lost.
TEST_F(GarnetUsbLanesTest, AChirpIndexDamagedInALaneAheadCostsOnlyItsFrame) {
  const Bytes stream = Lanes(
      6, [](int f, int c, int x) { return f == 1 && c < 2 && x == 0; },
      [](int f, int c, int x) { return f == 3 && c == 1 && x == 0 ? 0 : c; });
  for (size_t item : {stream.size(), size_t{7}}) {
    SCOPED_TRACE("items of " + std::to_string(item));
    FrameSink& out = Restart();
    FeedInPieces(stream, {item});
    EXPECT_EQ(RadarFrames(out), (std::vector<int>{2, 4, 5, 6}));
  }
}

// Drops a user can act on are named once per run, at level 4.
TEST_F(GarnetFilterTest, FramesDroppedForASendOrderOtherThanTheBoardsAreNamedOncePerRun) {
  // New layout, one chirp: each frame's channel 1 packet before channel 0's.
  param.CHIPCONFIGINFO.NewDataFormat = 1;
  param.CHIPCONFIGINFO.RxChannelBit[0] = 3;
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 1;
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputRows = 1;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  Bytes stream;
  for (int f = 1; f <= 5; ++f)
    for (int rx : {1, 0})
      Append(stream, Packet(HeaderNew(rx, 2, 0, 4), {{int16_t(f), int16_t(rx)}, {0, 0}, {0, 0}, {0, 0}},
                            static_cast<unsigned char>(f << 4)));
  const std::string line =
      "RadarDataFilter_Garnet_1DFFT: discontinuous stream data, packets arrive out of the board's send order";
  for (int run = 0; run < 2; ++run) {
    LogCapture log;
    Restart();
    Feed(stream);
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    const auto lines = log.Find(line);
    ASSERT_EQ(lines.size(), 1u) << "run " << run;
    EXPECT_EQ(lines[0].level, 4);
  }
}

// New layout on the USB board: lane 0 lost frames 2 to 4 for good and runs
// three frames ahead of lane 1; a channel keeps four frames while it waits,
// so every other frame comes out. Lost to frame 6 it runs five frames ahead:
// it gives up its oldest frames, which is said once per run, and meets lane
// 1's frames again only once its bytes end.
TEST_F(GarnetUsbLanesTest, ALaneAheadKeepsFourFramesAndDropsBeyondThemAreNamedOncePerRun) {
  param.CHIPCONFIGINFO.NewDataFormat = 1;
  VRX_Interface_RadarParameter_OnRadarParamChanged(&param);
  const std::string line =
      "RadarDataFilter_Garnet_1DFFT: discontinuous stream data, a lane runs more than three frames ahead of the "
      "others: its oldest frames are dropped";
  struct {
    int lostTo;
    std::vector<int> frames;
    size_t lines;
  } const kCases[] = {{4, {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0}, {6, {1, 11, 12, 13, 14}, 1}};
  for (const auto& k : kCases) {
    Bytes lanes[2];
    for (int f = 1; f <= 14; ++f)
      for (int c = 0; c < kChirps; ++c)
        for (int x = 0; x < 2; ++x)
          if (x == 1 || f < 2 || f > k.lostTo) Append(lanes[x], ChirpPacketNew(f, c, x));
    lanes[0].resize(lanes[1].size(), 0);
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE("lost to frame " + std::to_string(k.lostTo) + ", run " + std::to_string(run));
      LogCapture log;
      FrameSink& out = Restart();
      Feed(Interleave(lanes[0], lanes[1]));
      EXPECT_EQ(RadarFrames(out), k.frames);
      const auto lines = log.Find(line);
      ASSERT_EQ(lines.size(), k.lines);
      if (k.lines) {
        EXPECT_EQ(lines[0].level, 4);
      }
    }
  }
}
