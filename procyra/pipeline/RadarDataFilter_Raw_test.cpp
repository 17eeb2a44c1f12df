/*
 * Runs both raw filters on byte streams built in memory and checks the frames, log lines and byte
 * counts that come out. Each fixture fills a parameter record and attaches the filter; a test then
 * alters the record, starts the filter, feeds chirp blocks and waits for the frame in the sink.
 * Changes to the record must come before the start, because the filter reads its layout and
 * strides there. Sample values encode chirp, sample time and word, so an expected number shows
 * which stream position a lane was read from.
 */
#include "procyra/pipeline/RadarDataFilter_Raw.h"

#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"

using namespace chirp_filter_test;
using garnet_test::Append;
using chip_test::RawChirpBlock;
using pipeline_test::LogCapture;

namespace {

// Word w of sample time t of chirp c.
int Word(int c, int t, int w) { return 1000 * c + 10 * t + w; }

// The chirp index goes into the block header and into the values, so 1032 can only be word 2 of
// sample time 3 in chirp 1. Positions stay distinct while words are below 10 and sample times
// below 100.
chip_test::Bytes GarnetBlock(int chirp, int sampleTimes, int words) {
  return RawChirpBlock(chirp, sampleTimes, words, [&](int t, int w) { return Word(chirp, t, w); });
}

class RawFilterTest : public ChirpFilterHarness<CRadarDataFilter_Raw> {
protected:
  void SetUp() override {
    chip_test::GarnetRawRecord(&param);
    Attach("RadarDataFilter_Raw");
  }
  // Feeds chirps 0 and 1 back to back and returns the frame they complete
  // (items items), empty when it did not come.
  Frame FirstFrame(int sampleTimes, int words, size_t items = 4) {
    chip_test::Bytes stream = GarnetBlock(0, sampleTimes, words);
    Append(stream, GarnetBlock(1, sampleTimes, words));
    // The second block ends with the stream's last byte, which is enough for it to be parsed. The
    // wait is needed because frames reach the sink from the filter's write thread.
    Feed(stream);
    return sink.WaitForFrame(1, items) ? sink.Frames().at(1) : Frame{};
  }
};

}  // namespace

TEST_F(RawFilterTest, DecimatedSamplesOfBothChannelsFillEveryLane) {
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  // The stride is 10 x 0.9 x 8 bytes = 72, and a block is 40 bytes of header plus 5 x 4 x 2 bytes
  // of values = 80.
  EXPECT_EQ(filter.GetLowerStride(), 72);
  EXPECT_EQ(filter.GetBlockLength(), 80);
  Frame f = FirstFrame(5, 4);
  ASSERT_EQ(f.size(), 4u);
  // Five sample times are rate 2 x size 2 + offset 1, so times 1 and 3 are kept. Lane 0 holds 10
  // and 30 from chirp 0, then 1010 and 1030 from chirp 1.
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(f[j].channel, j);
    EXPECT_EQ(f[j].values, Values({10 + j, 30 + j, 1010 + j, 1030 + j})) << "lane " << j;
  }
}

// Channel 1 alone: its values are the first two words of a sample time.
TEST_F(RawFilterTest, LaneReadsTheWordsOfItsRankAmongTheChannelsInTheStream) {
  param.CHIPCONFIGINFO.RxChannelBit[0] = 2;
  // Rate 1 and offset 0 keep sample times 0 and 1. With two words a time the block is 40 + 2 x 2 x
  // 2 = 48 bytes, and the stride is half that of the two-channel stream.
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 1;
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset = 0;
  filter.Start();
  EXPECT_EQ(filter.GetLowerStride(), 36);
  EXPECT_EQ(filter.GetBlockLength(), 48);
  Frame f = FirstFrame(2, 2);
  ASSERT_EQ(f.size(), 4u);
  // Channel 0 has no values in this stream, yet its lanes are still emitted, with the zeros they
  // began with.
  EXPECT_EQ(f[0].values, Values({0, 0, 0, 0}));
  EXPECT_EQ(f[2].values, Values({0, 10, 1000, 1010}));
  EXPECT_EQ(f[3].values, Values({1, 11, 1001, 1011}));
}

// A Garnet chip on one SPI channel streams both receive channels whatever
// is enabled: channel 1's values stay the second pair of words.
TEST_F(RawFilterTest, GarnetOnOneSpiChannelKeepsBothChannelsInTheStream) {
  param.CHIPCONFIGINFO.RxChannelBit[0] = 2;
  param.CHIPCONFIGINFO.SPIChannels[0] = 1;
  filter.Start();
  // 40 + 5 x 4 x 2 = 80 shows four words a sample time. Were only the enabled channel in the
  // stream, the length would be 60.
  EXPECT_EQ(filter.GetBlockLength(), 80);
  Frame f = FirstFrame(5, 4);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].values, Values({0, 0, 0, 0}));
  EXPECT_EQ(f[2].values, Values({12, 32, 1012, 1032}));
  EXPECT_EQ(f[3].values, Values({13, 33, 1013, 1033}));
}

TEST_F(RawFilterTest, EveryFrameACallCompletesGoesOutInThatCall) {
  SkipListener listener;
  filter.AddDataParseResultListener(&listener, 0);
  filter.Start();
  chip_test::Bytes stream;
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 2; ++c) Append(stream, GarnetBlock(c, 5, 4));
  // The blocks start at 0, 80, 160 and 240. After the last one the scan moves a stride of 72 on to
  // 312, so 8 of the 320 bytes are left over.
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 2u);
  ASSERT_TRUE(sink.WaitForFrame(2, 4));
  // Both frames are reported to the listener together, as one count of 2.
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{2});
  // The last block's tail beyond the stride stays for the next call.
  EXPECT_EQ(listener.rawBytes + filter.GetCachedBytes(), static_cast<int>(stream.size()));
  EXPECT_EQ(filter.GetBytesConsumed(), static_cast<uint64_t>(listener.rawBytes));
  // The listener lives on this test's stack and ends before the fixture's filter does, so the
  // filter must let go of it here.
  filter.DelAllDataParseResultListener();
}

TEST_F(RawFilterTest, ChirpsOutOfSequenceAreLoggedAndNoFrameCompletesUntilChirpZero) {
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 4;
  LogCapture log;
  filter.Start();
  auto feed = [&](std::initializer_list<int> chirps) {
    for (int c : chirps) Feed(GarnetBlock(c, 5, 4));
  };
  // Chirp 2 comes before any chirp 0. After 0, 1 the jump to 3 breaks the frame, so the following
  // 1, 2, 3 reaches the last index without completing one, and 5 is beyond the four chirps.
  feed({2, 0, 1, 3, 1, 2, 3, 5});
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  // Chirp 0 starts a fresh frame whatever came before, and 3 completes it. The closing 0 only
  // opens another.
  feed({0, 1, 2, 3, 0});
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  // The filter has one message group with a limit of one line per 1000 ms, so the first mismatch
  // is the line that is sure to appear.
  EXPECT_EQ(log.CountExact("start index NOT match, index: 2\r\n"), 1);
  for (auto& l : log.Find("start index")) EXPECT_EQ(l.level, 2);
}

TEST_F(RawFilterTest, EachOutOfSequenceMessageNamesItsChirps) {
  struct Case {
    std::vector<int> chirps;
    const char* line;
  };
  // Index 3 after 0, 1 is reported against the expected 2. Chirp 5 is both out of sequence and
  // beyond the frame, and the range message is the one expected.
  const Case cases[] = {
      {{0, 1, 3}, "ChirpIndex changed:2 -> 3\r\n"},
      {{0, 5}, "ChirpIndex(5) >= nChirpsPerFrame(4)\r\n"},
      {{1}, "start index NOT match, index: 1\r\n"},
  };
  param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    // Each case needs its own start: it must begin without a chirp 0 seen, and its line must not
    // be held back by the time limit on messages.
    Restart();
    chip_test::Bytes stream;
    for (int chirp : c.chirps) Append(stream, GarnetBlock(chirp, 5, 4));
    Append(stream, GarnetBlock(0, 5, 4));  // a block behind the last lets it be parsed
    Feed(stream);
    EXPECT_EQ(log.CountExact(c.line), 1);
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
  }
}

// Quartz B streams one value per enabled channel; rate and offset are
// forced to 1 and 0, values are 12-bit, Q lanes stay 0, and its two TX
// rows take alternate chirps.
TEST_F(RawFilterTest, OneValueChipsUseRankAndSignAndIgnoreTheRecordsRateAndOffset) {
  tagRADAR_CHIP_CONFIG_INFO& c = param.CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_B;
  c.RxChannelBit[0] = 0xA;  // channels 1 and 3
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  // The record's 3 and 5 have no part in placing samples, but the 3 still divides the stride.
  w.RawSampleRate = 3;
  w.RawSampleOffset = 5;
  // 0.4 us x 50 / 3 x 0.9 x 4 bytes: a stride of 24 bytes.
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 0.1;
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  EXPECT_EQ(filter.GetBlockLength(), 40 + 2 * 2 * 2);
  EXPECT_EQ(filter.GetLowerStride(), 24);
  auto block = [](int chirp, int a0, int b0, int a1, int b1) {
    const int v[2][2] = {{a0, b0}, {a1, b1}};
    return RawChirpBlock(chirp, 2, 2, [&](int t, int word) { return v[t][word]; });
  };
  // Bit 11 is the sign: 0x0800 becomes -2048 and 0x0FFF becomes -1, while 0x07FF stays 2047. Word
  // 0 belongs to channel 1 (lane 2) and word 1 to channel 3 (lane 6).
  chip_test::Bytes stream = block(0, 0x0800, 0x07FF, 0x0FFF, 1);
  Append(stream, block(1, 2, 3, 4, 5));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 16));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 16u);  // 2 rows x 8 lanes
  EXPECT_EQ(f[2].values, Values({-2048, -1, 0, 0}));
  EXPECT_EQ(f[6].values, Values({2047, 1, 0, 0}));
  EXPECT_EQ(f[3].values, Values({0, 0, 0, 0}));
  // Lanes of row 1 follow the 8 of row 0. Chirp 1 is that row's first chirp, so its values stand
  // at positions 0 and 1 and the rest stay 0.
  EXPECT_EQ(f[8 + 2].row, 1);
  EXPECT_EQ(f[8 + 2].values, Values({2, 4, 0, 0}));
  EXPECT_EQ(f[8 + 6].values, Values({3, 5, 0, 0}));
}

TEST_F(RawFilterTest, GarnetEDividesTheOffsetByTheRate) {
  param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 2;
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset = 3;  // offset 1 at rate 1
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  // 3 / 2 is 1 in whole numbers, so a block holds 1 x 2 + 1 = 3 sample times, of which times 1 and
  // 2 are kept.
  EXPECT_EQ(filter.GetBlockLength(), 40 + 3 * 4 * 2);
  // Strides divide by the record's rate: 10 / 2 x 0.9 x 8 bytes.
  EXPECT_EQ(filter.GetLowerStride(), 36);
  Frame f = FirstFrame(3, 4);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[1].values, Values({11, 21, 1011, 1021}));
}

TEST_F(RawFilterTest, MoreRawSamplesThanSamplesPerChirpAreCutToTheRow) {
  // The row has room for two values per chirp, so the third sample time (20 and 1020 in lane 0) is
  // dropped. Written out, it would run into the next chirp's positions.
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 3;
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 1;
  param.MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset = 0;
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  // Blocks of 64 bytes, 80 apart (the stride is 72).
  chip_test::Bytes stream = GarnetBlock(0, 3, 4);
  // The zero padding matters: a second block directly at 64 would start before 72, where the
  // search resumes, and its marker would be missed.
  stream.resize(80, 0);
  Append(stream, GarnetBlock(1, 3, 4));
  stream.resize(160, 0);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 4));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({0, 10, 1000, 1010}));
}

TEST_F(RawFilterTest, ItemsCarryTheRemappedChannelAndAChannelRemappedBeyondIsLeftOut) {
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[0] = 1;
  param.CALIBRATIONINFO.RemapRxIndex[1] = 7;
  LogCapture log;
  filter.Start();
  EXPECT_EQ(log.CountExact("RadarDataFilter_Raw: RemapRxIndex[1] = 7 is beyond 2 receive channels, its lanes are "
                           "left out\r\n"),
            1);
  // Two items are awaited instead of four. The values are still those of channel 0's words, since
  // remapping changes the label and not the source.
  Frame f = FirstFrame(5, 4, 2);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].channel, 2);
  EXPECT_EQ(f[0].values, Values({10, 30, 1010, 1030}));
  EXPECT_EQ(f[1].channel, 3);
  EXPECT_EQ(f[1].values, Values({11, 31, 1011, 1031}));
}

// The background is kept per frame position, so each chirp has its own.
TEST_F(RawFilterTest, BackgroundIsKeptPerFramePosition) {
  param.BGREMOVE.BGAccRemoveEnable = 1;
  param.BGREMOVE.BGAccAvgCount = 16;
  filter.Start();
  auto block = [](int chirp) { return RawChirpBlock(chirp, 5, 4, [](int, int) { return 160; }); };
  chip_test::Bytes stream;
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 2; ++c) Append(stream, block(c));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(2, 4));
  auto frames = sink.Frames();
  // The background starts at 0 and moves a sixteenth of the way: 160 / 16 = 10 leaves 150. In the
  // second frame it gains 150 / 16 = 9 and leaves 141. Shared between chirps, it would give 141
  // within the first frame already.
  EXPECT_EQ(frames[1][0].values, Values({150, 150, 150, 150}));
  EXPECT_EQ(frames[2][0].values, Values({141, 141, 141, 141}));
}

TEST_F(RawFilterTest, FrameTheOutputsRefuseKeepsItsBlockInTheCache) {
  filter.Start();
  Feed(GarnetBlock(0, 5, 4));
  filter.PrepareStop();  // the outputs now refuse frames
  chip_test::Bytes rest = GarnetBlock(1, 5, 4);
  Append(rest, GarnetBlock(0, 5, 4));
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(99, 0, -1, rest.data(), static_cast<int>(rest.size()));
  filter.ProcessData(item, 0);
  DataFollowBuffer_Release(item);
  // A completed frame is counted even though the outputs then refuse it.
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  // Chirp 0 went at the first call; the refused frame's last block (at 80) stays.
  EXPECT_EQ(filter.GetCachedBytes(), 160);
}

TEST_F(RawFilterTest, RecordsThatWouldNeverAdvanceAreRefused) {
  struct Case {
    const char* field;
    std::function<void(tagRADARPARAMETER&)> spoil;
  };
  const Case cases[] = {
      {"chirp stride",
       [](tagRADARPARAMETER& p) {
         tagRADAR_WAVE_INFO& w = p.MULTI_WAVE_INFO.WaveInfo[0];
         w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 0;
       }},
      {"RxChannelBit", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.RxChannelBit[0] = 0; }},
      {"RawSampleSize", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 0; }},
      {"RawSampleRate", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 0; }},
      {"RawSampleOffset", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleOffset = -1; }},
      {"RawSampleRate",
       [](tagRADARPARAMETER& p) {
         p.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;  // rate forced to 1, but the strides divide by it
         p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleRate = 0;
       }},
  };
  chip_test::Bytes stream;
  // These are two complete frames for the unspoiled record, so a filter that parsed despite the
  // refusal would have something to emit.
  for (int k = 0; k < 4; ++k) Append(stream, GarnetBlock(k % 2, 5, 4));
  for (const Case& c : cases) {
    // The record is filled anew so that one case's spoiled field does not carry over into the
    // next.
    chip_test::GarnetRawRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, stream);
  }
}

// ------------------------------------------------------------------ Onyx V raw

namespace {

// Onyx V, one chip (three TX rows, two receive channels), 3 chirps of 2
// samples, rate 1, offset 0, size 2, chirp times summing to 2 us.
void OnyxVRawRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_ONYX_V;
  c.DataType = RADAR_DATA_IO_RAW;
  c.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 3;
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  // With three TX rows each chirp lands in its own row, and all three belong to chirp group 0.
  w.ChirpsPerFrame = 3;
  w.SamplesPerChirp = 2;
  w.RawSampleRate = 1;
  w.RawSampleOffset = 0;
  w.RawSampleSize = 2;
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 0.5;
  w.FramePreTimeUS = w.FrameNOPTimeUS = 0;
}

// Bytes of filler that hold no marker.
chip_test::Bytes Filler(size_t n) { return chip_test::Bytes(n, 0x11); }

class OnyxVRawFilterTest : public ChirpFilterHarness<CRadarDataFilter_OnyxV_Raw> {
protected:
  void SetUp() override {
    OnyxVRawRecord(&param);
    Attach("RadarDataFilter_OnyxV_Raw");
  }
  // The worked stream: a chirp marker before the frame marker at 100, and
  // chirp blocks at 104, 204 and 304.
  chip_test::Bytes WorkedStream() {
    using chip_test::Le16Words;
    chip_test::Bytes s = chip_test::OnyxVRawChirpMarker();
    // 4 marker bytes and 96 of filler put the frame marker at 100. The chirp marker at 0 precedes
    // it and must be ignored.
    Append(s, Filler(96));
    Append(s, chip_test::OnyxVRawFrameMarker());
    const std::vector<int> words[3] = {{0x0800, 0x1005, 0x07FF, 0x0FFF}, {1, 2, 3, 4}, {5, 6, 7, 8}};
    for (int c = 0; c < 3; ++c) {
      Append(s, chip_test::OnyxVRawChirpMarker());
      Append(s, Le16Words(words[c]));
      // Marker, 8 value bytes and 88 of filler space the blocks 100 apart, beyond the stride of
      // 90. The last block has no filler, so it must be parsed at the very end of the stream.
      if (c < 2) Append(s, Filler(88));
    }
    return s;
  }
};

}  // namespace

TEST_F(OnyxVRawFilterTest, CountedChirpsFillTheILanesOfEachRowWithTwelveBitValues) {
  LogCapture log;
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  EXPECT_EQ(filter.GetLowerStride(), 90);
  EXPECT_EQ(filter.GetBlockLength(), 12);
  chip_test::Bytes stream = WorkedStream();
  ASSERT_EQ(stream.size(), 316u);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 12));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 12u);  // 3 rows x 4 lanes
  // Words alternate between the two channels. Unlike a plain sign extension, a clear bit 11 also
  // clears the bits above it, so 0x1005 reads as 5. A row has room for three chirp groups, and
  // only the first is written.
  const std::vector<int16_t> expect[3][2] = {{Values({-2048, 2047, 0, 0, 0, 0}), Values({5, -1, 0, 0, 0, 0})},
                                             {Values({1, 3, 0, 0, 0, 0}), Values({2, 4, 0, 0, 0, 0})},
                                             {Values({5, 7, 0, 0, 0, 0}), Values({6, 8, 0, 0, 0, 0})}};
  for (int r = 0; r < 3; ++r) {
    for (int x = 0; x < 2; ++x) {
      const Lane& i = f[static_cast<size_t>(r * 4 + 2 * x)];
      EXPECT_EQ(i.row, r);
      EXPECT_EQ(i.values, expect[r][x]) << "row " << r << " channel " << x;
      EXPECT_EQ(f[static_cast<size_t>(r * 4 + 2 * x + 1)].values, Values({0, 0, 0, 0, 0, 0}));
    }
  }
  EXPECT_EQ(log.Count("ChirpIndex"), 0);
  // The stride from 304 leads to 394, past the end at 316, so the cache is emptied and 78 bytes
  // remain to be passed over later.
  EXPECT_EQ(filter.GetCachedBytes(), 0);
}

TEST_F(OnyxVRawFilterTest, ExtraChirpsAreLoggedAtLevelFourUntilTheNextFrameMarker) {
  LogCapture log;
  filter.Start();
  chip_test::Bytes stream = WorkedStream();
  Append(stream, Filler(88));
  // This marker at 404 would be chirp 3 of a three-chirp frame.
  Append(stream, chip_test::OnyxVRawChirpMarker());
  Append(stream, chip_test::Le16Words({9, 9, 9, 9}));
  Append(stream, Filler(88));
  // The frame marker sets the count back, so the next block is chirp 0 and causes no second range
  // message.
  Append(stream, chip_test::OnyxVRawFrameMarker());
  Append(stream, chip_test::OnyxVRawChirpMarker());
  Append(stream, chip_test::Le16Words({11, 12, 13, 14}));
  Append(stream, Filler(20));
  Feed(stream);
  auto lines = log.Find("ChirpIndex(3) >= nChirpsPerFrame(3)");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 4);
  ASSERT_TRUE(sink.WaitForFrame(1, 12));
  // Neither the extra chirp nor the single chirp of the new frame completes another one.
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}

TEST_F(OnyxVRawFilterTest, ZeroChirpTimeIsRefused) {
  tagRADAR_WAVE_INFO& w = param.MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 0;
  // The same stream yields a frame with a valid record, so silence here comes from the refusal.
  ExpectRefused("chirp stride", WorkedStream());
}
