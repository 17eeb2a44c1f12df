/*
 * Feeds hand-made word streams through the filter and checks the frames that reach the sink, the
 * bytes left in the cache and what the parse listener is told. The fixture attaches a small
 * one-channel record; a test may change it, but the filter reads it only at start, so a restart
 * must follow. Streams mostly end in one extra byte, because a block is cut only when something
 * follows it.
 */
#include "procyra/pipeline/RadarDataFilter_Bist.h"

#include "commora/BaseTime.h"
#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"

using namespace chirp_filter_test;
using garnet_test::Append;
using chip_test::Le16Words;
using pipeline_test::LogCapture;

namespace {

// Quartz B self-test capture: 2 chirps of 2 raw samples, receive channel 1 only.
void BistRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_QUARTZ_B;
  c.DataType = RADAR_DATA_IO_RAW;
  c.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  c.BistData = 1;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 2;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 2;
  p->MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 2;
}

// Four I/Q pairs, exactly one block of the record above. They cover the 12-bit edges: 0x0FFF is
// -1, 0x0800 is -2048 and 0x07FF is 2047.
const std::vector<int> kWords = {0x0FFF, 0x0123, 0x0800, 0x07FF, 0x0001, 0x0002, 0x0ABC, 0x0003};

class BistFilterTest : public ChirpFilterHarness<CRadarDataFilter_Bist> {
protected:
  void SetUp() override {
    BistRecord(&param);
    Attach("RadarDataFilter_Bist");
  }
};

}  // namespace

TEST_F(BistFilterTest, BlockIsCutOnceMoreDataFollowsIt) {
  SkipListener listener;
  filter.AddDataParseResultListener(&listener, 0);
  filter.Start();
  // 2 chirps x 2 samples x 1 channel x 4 bytes.
  ASSERT_EQ(filter.GetBlockLength(), 16);
  Feed(Le16Words(kWords));
  EXPECT_EQ(filter.GetFrameCounter(), 0u);
  EXPECT_TRUE(listener.rawFrameCounts.empty());
  // The 17th byte makes the cache longer than a block, which releases the first 16 bytes.
  Feed({0x55});
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 8));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 8u);
  for (int l = 0; l < 8; ++l) {
    EXPECT_EQ(f[l].row, 0);
    EXPECT_EQ(f[l].channel, l);
    if (l == 2)
      EXPECT_EQ(f[l].values, Values({-1, -2048, 1, -1348}));
    else if (l == 3)
      EXPECT_EQ(f[l].values, Values({291, 2047, 2, 3}));
    else
      EXPECT_EQ(f[l].values, Values({0, 0, 0, 0})) << "lane " << l;
  }
  EXPECT_EQ(listener.rawFrameCounts, std::vector<int>{1});
  EXPECT_EQ(listener.rawBytes, 16);  // the block cut; the extra byte waits
  EXPECT_EQ(filter.GetCachedBytes(), 1);
  filter.DelAllDataParseResultListener();
}

TEST_F(BistFilterTest, EveryBlockOfACallGoesOutInThatCallWithTheCallsTick) {
  filter.Start();
  chip_test::Bytes stream;
  for (int b = 0; b < 3; ++b) {
    std::vector<int> words = kWords;
    words[0] = b;
    Append(stream, Le16Words(words));
  }
  stream.push_back(0);
  const uint32_t before = MS_GetTime();
  Feed(stream);
  const uint32_t after = MS_GetTime();
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 8));
  auto frames = sink.Frames();
  // The items of all three frames are compared with this single tick, since ProcessData reads the
  // clock once, before its loop.
  const uint64_t tick = frames[1][0].time;
  EXPECT_GE(tick, before);
  EXPECT_LE(tick, after);
  for (uint64_t id = 1; id <= 3; ++id) {
    EXPECT_EQ(frames[id][2].values[0], static_cast<int16_t>(id - 1));
    for (const Lane& lane : frames[id]) EXPECT_EQ(lane.time, tick);
  }
}

// Two enabled channels: the first need words are channel 0's, the next
// channel 2's. Onyx V with "adc_io" reads 2-byte words and fills no Q lane.
TEST_F(BistFilterTest, ChannelsTakeConsecutiveRunsOfWordsAndSingleModeHasNoQ) {
  struct Case {
    const char* name;
    int chip;
    int rxBits;
    std::vector<int> words;
    std::vector<std::vector<int16_t>> lanes;
  };
  // Both cases have need = 4. Two channels of 4-byte words make 32 bytes, and one channel of
  // 2-byte words makes 8. In the first case channel 2 starts at word pair 4, where 0x801 reads as
  // -2047.
  const Case cases[] = {
      {"Quartz B, channels 0 and 2", RADAR_CHIP_QUARTZ_B, 5,
       {1, 2, 3, 4, 5, 6, 7, 8, 0x801, 10, 11, 12, 13, 14, 15, 16},
       {Values({1, 3, 5, 7}), Values({2, 4, 6, 8}), Values({0, 0, 0, 0}), Values({0, 0, 0, 0}),
        Values({-2047, 11, 13, 15}), Values({10, 12, 14, 16}), Values({0, 0, 0, 0}), Values({0, 0, 0, 0})}},
      {"Onyx V single, channel 1", RADAR_CHIP_ONYX_V, 2, {1, 0xFFF, 3, 4},
       {Values({0, 0, 0, 0}), Values({0, 0, 0, 0}), Values({1, -1, 3, 4}), Values({0, 0, 0, 0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    param.CHIPCONFIGINFO.ChipType = c.chip;
    param.CHIPCONFIGINFO.RxChannelBit[0] = c.rxBits;
    // Chip type and channel bits take effect in OnStart, so each case needs a new run and waits on
    // the sink returned for it.
    FrameSink& local = Restart();
    // Every listed word is two bytes in the stream, whichever mode reads it.
    ASSERT_EQ(filter.GetBlockLength(), static_cast<int>(c.words.size()) * 2);
    chip_test::Bytes stream = Le16Words(c.words);
    stream.push_back(0);
    Feed(stream);
    ASSERT_TRUE(local.WaitForFrame(1, c.lanes.size()));
    Frame f = local.Frames().at(1);
    ASSERT_EQ(f.size(), c.lanes.size());
    for (size_t l = 0; l < f.size(); ++l) EXPECT_EQ(f[l].values, c.lanes[l]) << "lane " << l;
  }
}

TEST_F(BistFilterTest, SkippedFrameUsesItsBlockAndARefusedOneKeepsIt) {
  SkipListener listener;
  listener.skip = [](uint64_t id) { return id == 1; };
  filter.AddDataParseResultListener(&listener, 0);
  filter.Start();
  chip_test::Bytes stream;
  for (int b = 0; b < 2; ++b) Append(stream, Le16Words(kWords));
  stream.push_back(0);
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(2, 8));
  // Frame 1 was skipped, yet its id and its block are spent: the one frame delivered is number 2.
  EXPECT_EQ(sink.Frames().size(), 1u);
  EXPECT_EQ(filter.GetCachedBytes(), 1);

  filter.PrepareStop();  // the outputs now refuse frames
  chip_test::Bytes more = Le16Words(kWords);
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(99, 0, -1, more.data(), static_cast<int>(more.size()));
  filter.ProcessData(item, 0);
  DataFollowBuffer_Release(item);
  // The 1 byte left over plus a 16-byte block is enough to cut, but the refused frame leaves all
  // 17 bytes in place.
  EXPECT_EQ(filter.GetCachedBytes(), 17);
  filter.DelAllDataParseResultListener();
}

TEST_F(BistFilterTest, RecordsGivingEmptyBlocksAreRefused) {
  struct Case {
    const char* field;
    std::function<void(tagRADARPARAMETER&)> spoil;
  };
  const Case cases[] = {
      {"RawSampleSize", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].RawSampleSize = 0; }},
      {"ChirpsPerFrame", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 0; }},
      {"RxChannelBit", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.RxChannelBit[0] = 0; }},
  };
  for (const Case& c : cases) {
    // Starts from a good record each time, so that only the field named by the case is wrong and
    // the refusal can be traced to it.
    BistRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, Le16Words(kWords));
  }
}
