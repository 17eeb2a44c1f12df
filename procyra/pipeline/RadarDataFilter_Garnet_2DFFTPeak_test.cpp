/*
 * Feeds hand-written and helper-built peak lists to a running filter and compares the lane maps
 * that reach the sink, along with frame counts, log lines and separator settings. The fixture
 * prepares a one-chip record without starting the filter, so a test can change fields first and
 * then call Start or Restart. Expected maps are flat arrays indexed by row times width plus
 * column. Peaks are given in packet columns, so the start column has to be added before comparing.
 */
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"
#include "procyra/pipeline/MapTestStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace chirp_filter_test;
using namespace map_test;
using garnet_test::Append;
using pipeline_test::LogCapture;

namespace {

// Garnet E, one chip, maps of 4 rows by 6 columns (start column 2 plus 4).
void PeakRecord(tagRADARPARAMETER* p, int chipType = RADAR_CHIP_GARNET_E) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = chipType;
  c.DataType = RADAR_DATA_2DFFT_PEAK;
  c.ChipCount = 1;
  c.SourceType = RADAR_SOURCE_SERIAL;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTCalcSize = 4;
  // With this start, packet column 1 lands in map column 3, so a peak in row 1 is found at index 1
  // * 6 + 3 = 9.
  w._2DFFTOutputStartCol = 2;
  w._2DFFTOutputCols = 4;
}

// A map of 4 x 6 cells with the given (index, value) cells set.
std::vector<int16_t> Map(std::initializer_list<std::pair<int, int>> cells) {
  // An index is 6 * row + column: (2, 5) is 17.
  std::vector<int16_t> m(24, 0);
  for (auto [index, value] : cells) m[static_cast<size_t>(index)] = static_cast<int16_t>(value);
  return m;
}

class PeakFilterTest : public ChirpFilterHarness<CRadarDataFilter_Garnet_2DFFTPeak> {
protected:
  void SetUp() override {
    PeakRecord(&param);
    Attach("RadarDataFilter_Garnet_2DFFTPeak");
  }
  Frame FrameOf(uint64_t id, size_t items) {
    // A timeout is recorded as a failure but does not end the test.
    EXPECT_TRUE(sink.WaitForFrame(id, items));
    return sink.Frames()[id];
  }
};

// Entries (row, column, value) (1, 1, 200), (3, 3, 2), (4, 0, 50).
const char* kGarnetEList =
    "AA 000007"
    "00 01 00 01 000000C8"
    "00 03 00 03 00000002"
    "00 04 00 00 00000032"
    "0108 00 55";

// Entries (1, 1, 2, 2, 200, 18), (0, 0, 9, 0, 50, 8).
const char* kGarnetDList =
    "AA 000007"
    "01 01 02 02 000000C8 00000012"
    "00 00 09 00 00000032 00000008"
    "0D17 00 55";

}  // namespace

TEST_F(PeakFilterTest, GarnetEPeakLandsInBothReceiveChannelsOfItsChip) {
  LogCapture log;
  filter.Start();
  ASSERT_TRUE(filter.IsRunnable());
  // Header 7 is 2 * 3 + 1, three entries, so the list is 3 * 8 + 8 = 32 bytes long.
  const Bytes list = Hex(kGarnetEList);
  ASSERT_EQ(list.size(), 32u);
  ASSERT_EQ(list, ShortPeakPacket({{1, 1, 200}, {3, 3, 2}, {4, 0, 50}}));
  Feed(list);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 4);
  // Stops here when the frame did not arrive whole, since the loop below indexes four lanes.
  ASSERT_EQ(f.size(), 4u);
  for (int lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(f[lane].row, 0);
    EXPECT_EQ(f[lane].channel, lane);
    // sqrt(200 / 2) = 10 at (1, 1 + 2); sqrt(1) at (3, 5); row 4 is off the map.
    EXPECT_EQ(f[lane].values, Map({{9, 10}, {23, 1}})) << "lane " << lane;
  }
  // Also shows that the dropped entry is summed: without its 54 the sum would be 210 instead of
  // the 264 the list carries.
  EXPECT_EQ(log.Count("CRC INVALID"), 0);
}

TEST_F(PeakFilterTest, GarnetDEntryCarriesTwoPeaksAndIsDroppedWholeWhenOneIsOffTheMap) {
  LogCapture log;
  PeakRecord(&param, RADAR_CHIP_GARNET_D);
  filter.Start();
  const Bytes list = Hex(kGarnetDList);
  // The same header 7 is 3 * 2 + 1 here, two entries, and 2 * 12 + 8 is again 32 bytes.
  ASSERT_EQ(list, LongPeakPacket({{1, 1, 2, 2, 200, 18}, {0, 0, 9, 0, 50, 8}}));
  Feed(list);
  Frame f = FrameOf(1, 4);
  ASSERT_EQ(f.size(), 4u);
  // The second entry's first peak would fit the map, as sqrt(50 / 2) = 5 at index 2. It is absent
  // because row 9 of its partner is off the map.
  EXPECT_EQ(f[0].values, Map({{9, 10}}));
  EXPECT_EQ(f[1].values, Map({{9, 10}}));
  EXPECT_EQ(f[2].values, Map({{16, 3}}));  // sqrt(9) at (2, 4)
  EXPECT_EQ(f[3].values, Map({{16, 3}}));
  EXPECT_EQ(log.Count("CRC INVALID"), 0);

  // A spoilt checksum is logged and the peaks are kept.
  FrameSink& out = Restart();
  Feed(LongPeakPacket({{1, 1, 2, 2, 200, 18}}, 0, 1));
  // Frames after a restart are read from the sink Restart returns, and their ids begin at 1 again.
  ASSERT_TRUE(out.WaitForFrame(1, 4));
  EXPECT_EQ(out.Frames()[1][2].values, Map({{16, 3}}));
  auto crc = log.Find("CRC INVALID\r\n");
  ASSERT_EQ(crc.size(), 1u);
  EXPECT_EQ(crc[0].level, 3);
}

// The column shift is 8-bit: (column + start) mod 256, also for a
// negative start, which narrows the map.
TEST_F(PeakFilterTest, ColumnShiftWrapsAt256) {
  struct Case {
    int start, cols, column;
    int expectColumn;  // -1: off the map
  };
  // Start 250 with 4 columns makes a map 254 wide, so of the wrapped columns just 254 and 255 are
  // off it: column 5 gives 255. Start -2 with 6 columns leaves a width of 4, where column 3
  // becomes 1 and column 1 becomes 255.
  for (Case c : {Case{250, 4, 10, 4}, Case{250, 4, 6, 0}, Case{250, 4, 5, -1}, Case{-2, 6, 3, 1}, Case{-2, 6, 1, -1},
                 Case{2, 4, 253, -1}}) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " column " + std::to_string(c.column));
    param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputStartCol = c.start;
    param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputCols = c.cols;
    const int width = c.start + c.cols;
    FrameSink& out = Restart();
    Feed(ShortPeakPacket({{1, c.column, 8}}));
    // A frame is due even when the peak is off the map, because a list marks its chip whatever its
    // entries hold.
    ASSERT_TRUE(out.WaitForFrame(1, 4));
    std::vector<int16_t> expect(static_cast<size_t>(4 * width), 0);
    // Index width is the start of row 1, and the value 8 becomes sqrt(8 / 2) = 2.
    if (c.expectColumn >= 0) expect[static_cast<size_t>(width + c.expectColumn)] = 2;
    EXPECT_EQ(out.Frames()[1][0].values, expect);
  }
}

TEST_F(PeakFilterTest, AnyByteSplitAndGarbageBetweenListsGiveTheSameFrames) {
  Bytes stream = {0x00, 0x13, 0x55};
  Append(stream, Hex(kGarnetEList));
  Append(stream, {0xAA, 0x00, 0x00, 0x00, 0x01});  // count field 0: no list
  Append(stream, ShortPeakPacket({}));              // an empty list clears the maps
  Append(stream, {0x13});
  Append(stream, ShortPeakPacket({{0, 0, 8}, {2, 3, 32}}));
  // Three frames are due: the garbage and the header with count field 0 add none, while the empty
  // list counts as a delivery.
  ForEveryCut(stream, 3, 4, [](const std::map<uint64_t, Frame>& frames) {
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames.at(1)[0].values, Map({{9, 10}, {23, 1}}));
    EXPECT_EQ(frames.at(2)[0].values, Map({}));
    // Value 8 becomes 2 at (0, 2), index 2; value 32 becomes 4 at (2, 5), index 17.
    EXPECT_EQ(frames.at(3)[3].values, Map({{2, 2}, {17, 4}}));
  });
}

// The longest Garnet E list a header can name does not fit the old 580-byte
// cache: a list of 200 entries arriving in 100-byte blocks still makes its frame.
TEST_F(PeakFilterTest, LongListArrivingInSmallBlocksMakesItsFrame) {
  EXPECT_EQ(CRadarDataFilter_Garnet_2DFFTPeak::CacheLimit(RADAR_CHIP_GARNET_E), 2 * 8192);
  EXPECT_EQ(CRadarDataFilter_Garnet_2DFFTPeak::CacheLimit(RADAR_CHIP_GARNET_EH), 2 * 8192);
  EXPECT_EQ(CRadarDataFilter_Garnet_2DFFTPeak::CacheLimit(RADAR_CHIP_GARNET_D), 580);
  // The entries below reach row 31 and column 48, so the fixture's 4 by 6 map would drop many of
  // them.
  param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize = 32;
  param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputStartCol = 0;
  param.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputCols = 64;
  filter.Start();
  EXPECT_EQ(filter.GetSeparator().GetCacheLimit(), 2 * 8192);
  std::vector<ShortEntry> entries;
  // Each n has a cell of its own and a value of 2n², whose halved root is exactly n. For n = 33
  // that is row 1, column 8, value 2178, found again as 33 at index 72.
  for (int n = 0; n < 200; ++n) entries.push_back({n % 32, n / 32 * 8, 2u * uint32_t(n) * uint32_t(n)});
  const Bytes list = ShortPeakPacket(entries);
  ASSERT_EQ(list.size(), 1608u);
  // The list stays incomplete until the last piece, so the cache must hold it from its first byte
  // on.
  FeedInPieces(list, {100});
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  Frame f = FrameOf(1, 4);
  std::vector<int16_t> expect(32 * 64, 0);
  for (int n = 0; n < 200; ++n) expect[static_cast<size_t>(n % 32 * 64 + n / 32 * 8)] = static_cast<int16_t>(n);
  EXPECT_EQ(f[1].values, expect);
}

TEST_F(PeakFilterTest, FrameWaitsForEveryChipsListAndHasOneRowPerChip) {
  struct Case {
    int chipType;
    std::function<Bytes(int chip, int column)> list;
  };
  const Case cases[] = {
      {RADAR_CHIP_GARNET_E, [](int chip, int column) { return ShortPeakPacket({{0, column, 2}}, chip); }},
      {RADAR_CHIP_GARNET_EH, [](int chip, int column) { return ShortPeakPacket({{0, column, 2}}, chip); }},
      // Other chips name theirs in the header (byte 1 bits 1..0).
      {RADAR_CHIP_GARNET_D,
       [](int chip, int column) { return LongPeakPacket({{0, column, 0, column, 2, 2}}, chip); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chipType);
    PeakRecord(&param, c.chipType);
    param.CHIPCONFIGINFO.ChipCount = 2;
    FrameSink& out = Restart();
    // Chip 1 is sent first so that a frame let go after one list, whichever chip it came from,
    // would show in the counter.
    Feed(c.list(1, 0));
    Feed(c.list(1, 1));  // chip 1 again: still waiting for chip 0
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    Feed(c.list(3, 2));  // chip 3 is clamped to chip 1
    Feed(c.list(0, 3));
    EXPECT_EQ(filter.GetFrameCounter(), 1u);
    ASSERT_TRUE(out.WaitForFrame(1, 16));
    Frame f = out.Frames()[1];
    ASSERT_EQ(f.size(), 16u);  // 2 chips x 8 lanes
    for (int row = 0; row < 2; ++row)
      for (int lane = 0; lane < 8; ++lane) {
        // Items are ordered row by row, eight lanes to a row. The expected map depends on the lane
        // alone, since both rows carry the same maps.
        const Lane& l = f[static_cast<size_t>(8 * row + lane)];
        EXPECT_EQ(l.row, row);
        EXPECT_EQ(l.channel, lane);
        // Chip 0 sent column 3, which becomes 5 in lanes 0 to 3. Chip 1's lanes hold its third
        // list alone, the one sent as chip 3: column 2 becomes 4. Value 2 gives sqrt(1) = 1.
        EXPECT_EQ(l.values, Map({{lane < 4 ? 5 : 4, 1}})) << "row " << row << " lane " << lane;
      }
  }
}

TEST_F(PeakFilterTest, RemapEntriesChooseTheChannelsAndOnesBeyondTheChipsDropTheList) {
  struct Case {
    int remap0, remap1;
    int chips;
    int firstLane, secondLane;  // -1: the list is dropped
  };
  // A receive channel's lanes start at twice its number, so an entry of 1 for the first peak means
  // lanes 2 and 3. In the last two cases one entry is within the two channels of a single chip and
  // the other is not, and the good one does not save the list.
  const Case cases[] = {
      {1, 0, 1, 2, 0},     // swapped
      {-1, -1, 1, 0, 2},   // negative entries keep the channels
      {1, 0, 2, 2, 0},     // two chips
      {2, 1, 1, -1, -1},   // receive channel 2 of one chip
      {0, 255, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.remap0) + ", " + std::to_string(c.remap1));
    LogCapture log;
    PeakRecord(&param, RADAR_CHIP_GARNET_D);
    param.CHIPCONFIGINFO.ChipCount = c.chips;
    param.CALIBRATIONINFO.RxNeedRemap = 1;
    param.CALIBRATIONINFO.RemapRxIndex[0] = c.remap0;
    param.CALIBRATIONINFO.RemapRxIndex[1] = c.remap1;
    FrameSink& out = Restart();
    Feed(LongPeakPacket({{1, 0, 2, 0, 8, 32}}));
    // An empty list from chip 1 completes the frame and leaves that chip's lanes at zero.
    if (c.chips == 2) Feed(LongPeakPacket({}, 1));
    if (c.firstLane < 0) {
      EXPECT_EQ(filter.GetFrameCounter(), 0u);
      EXPECT_EQ(log.Count("RadarDataFilter_Garnet_2DFFTPeak: RemapRxIndex["), 1);
    } else {
      ASSERT_EQ(filter.GetFrameCounter(), 1u);
      const size_t lanes = static_cast<size_t>(4 * c.chips);
      ASSERT_TRUE(out.WaitForFrame(1, lanes * static_cast<size_t>(c.chips)));
      Frame f = out.Frames()[1];
      for (size_t lane = 0; lane < lanes; ++lane) {
        const int l = static_cast<int>(lane);
        std::vector<int16_t> expect(24, 0);
        if (l / 2 * 2 == c.firstLane) expect[6 + 2] = 2;
        if (l / 2 * 2 == c.secondLane) expect[12 + 2] = 4;
        EXPECT_EQ(f[lane].values, expect) << "lane " << lane;
      }
    }
  }
}

TEST_F(PeakFilterTest, ValuesBeyondTheSixteenBitRangeStayAtItsTop) {
  filter.Start();
  // The second value is the largest whose root fits exactly, 32767. The third would give 32768,
  // one too many, and the first about 46340, so both are capped.
  Feed(ShortPeakPacket({{0, 0, 0xFFFFFFFFu}, {0, 1, 2u * 32767u * 32767u}, {0, 2, 2u * 32768u * 32768u}, {0, 3, 1}}));
  Frame f = FrameOf(1, 4);
  EXPECT_EQ(f[0].values[2], 32767);
  EXPECT_EQ(f[0].values[3], 32767);
  EXPECT_EQ(f[0].values[4], 32767);
  EXPECT_EQ(f[0].values[5], 0);  // sqrt(0.5) truncated
}

TEST_F(PeakFilterTest, BadTailMovesOnByOneByteAndIsLogged) {
  LogCapture log;
  filter.Start();
  Bytes bad = Hex(kGarnetEList);
  // No other byte of this list is 0xAA, so the search that starts one byte on reaches no head
  // before the good list, and one tail message is due.
  bad.back() = 0x54;
  Bytes stream = bad;
  Append(stream, Hex(kGarnetEList));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  auto lines = log.Find("tailer tag invalid\r\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, 2);
}

// One list is taken per call and the call asks for another after every
// list: a shorter list behind a longer one goes out with the same block,
// without a pass after it.
TEST_F(PeakFilterTest, ShorterListBehindALongerOneGoesOutWithTheSameBlock) {
  filter.Start();
  // Pushes a block as a single item, without the Feed helper, so that nothing but this one push
  // can bring out the second list.
  auto push = [&](const Bytes& block) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(0, 0, -1, block.data(), static_cast<int>(block.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  };
  Bytes first = ShortPeakPacket({{0, 0, 2}, {1, 0, 2}, {2, 0, 2}});
  Append(first, ShortPeakPacket({{3, 0, 2}}));
  push(first);
  // The first list is 32 bytes and the second 16. Both are already counted when PushData returns,
  // so no wait is needed.
  EXPECT_EQ(filter.GetFrameCounter(), 2u);
  push(ShortPeakPacket({{3, 1, 2}}));
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
}

TEST_F(PeakFilterTest, RecorderGetsWholeListsAsReceiverZeroOnlyWhenLive) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  filter.Start();
  const Bytes list = Hex(kGarnetEList);
  Feed(list);
  ASSERT_EQ(recorder.saved.size(), 1u);
  EXPECT_EQ(recorder.saved[0].first, 0);
  EXPECT_EQ(recorder.saved[0].second, list);
  // The flag is read when the filter starts, hence the restart; the saved count then stays at 1
  // although the list is parsed again.
  param.ReplayFlag = 1;
  Restart();
  Feed(list);
  EXPECT_EQ(recorder.saved.size(), 1u);
  // The recorder is a local and is destroyed before the fixture's filter, so the filter must let
  // go of its pointer here.
  filter.SetChannelDataSaver(nullptr);
}

TEST_F(PeakFilterTest, UsbBoardStreamIsOneLaneOfBytes) {
  param.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
  param.CHIPCONFIGINFO.ChipCount = 2;
  filter.Start();
  // A reference to the filter's own separator, so the checks after the second start see the new
  // layout through it.
  const CParallelDataSeperator& s = filter.GetSeparator();
  ASSERT_EQ(s.GetPortCount(), 1);
  ASSERT_EQ(s.GetChannelCount(0), 1);
  EXPECT_EQ(s.GetChannel(0, 0)->GetLaneCount(), 1);
  EXPECT_EQ(s.GetChannel(0, 0)->GetUnitBytes(), 1);
  Stop();
  param.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  filter.Start();
  ASSERT_EQ(s.GetPortCount(), 2);
  EXPECT_EQ(s.GetChannelCount(1), 1);
  EXPECT_EQ(s.GetChannel(1, 0)->GetUnitBytes(), 4);
  EXPECT_EQ(s.GetCacheLimit(), 2 * 8192);
}

TEST_F(PeakFilterTest, RecordThatCannotRunIsNamedAndNothingIsParsed) {
  const Bytes list = Hex(kGarnetEList);
  std::vector<RecordSpoil> cases = ChipCountSpoils();
  cases.push_back({"2DFFTCalcSize", [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize = 0; }});
  cases.push_back({"2DFFTOutputStartCol + 2DFFTOutputCols",
                   [](tagRADARPARAMETER& p) { p.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputStartCol = -4; }});
  // Rows and columns each pass alone; it is their product, 1048576 x 1026 cells, that is refused.
  // At two bytes a cell, one lane would take 2151677952 bytes.
  cases.push_back({"2DFFTCalcSize x map columns", [](tagRADARPARAMETER& p) {
                     p.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize = 1 << 20;
                     p.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTOutputCols = 1 << 10;
                   }});
  for (const RecordSpoil& c : cases) {
    // Rebuilt for each case so that the spoilt field is the one reason for the refusal.
    PeakRecord(&param);
    c.spoil(param);
    ExpectRefused(c.field, list);
  }
  // The same filter must run again on a good record, so a refusal may not leave anything behind
  // that blocks a later start.
  PeakRecord(&param);
  Restart();
  Feed(list);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}
