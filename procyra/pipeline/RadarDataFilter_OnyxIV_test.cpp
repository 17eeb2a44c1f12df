#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"

#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/ChirpFilterTestSupport.h"

using namespace chirp_filter_test;
using garnet_test::Append;
using chip_test::OnyxIVEntry;
using chip_test::OnyxIVHead;
using chip_test::OnyxIVMapPacket;
using chip_test::OnyxIVRawPacket;
using pipeline_test::LogCapture;

namespace {

// Onyx IV, one chip (one TX row, three receive channels), DS rate 1.
void OnyxRecord(tagRADARPARAMETER* p, int dataType, int chirps, int samples) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_ONYX_IV;
  c.DataType = dataType;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 7;
  // With one chip, D is 1 x 1 = 1, so the chirp-count byte grows by 1 per packet and the chirp
  // index is also the chirp group. Tests that set ChipCount to 2 get D = 2 and must step their
  // counts by 2 within each row.
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = chirps;
  w.SamplesPerChirp = samples;
  w._1DFFTOutputStartCol = 0;
  w._2DFFTOutputStartRow = 0;
  w._2DFFTOutputStartCol = 0;
}

// A raw chirp whose sample n of receive channel k is base + 10k + n.
chip_test::Bytes RawChirp(int count, int frame, int index, int samples, int base) {
  std::vector<std::vector<int>> s;
  // The outer index is the sample and the inner one the receive channel, as in the payload. Two
  // samples from base 100 give {100, 110, 120}, {101, 111, 121}, so a swapped order would show in
  // the lanes.
  for (int n = 0; n < samples; ++n) s.push_back({base + n, base + 10 + n, base + 20 + n});
  return OnyxIVRawPacket(count, frame, index, s);
}

// Fixture whose default record is raw data with 2 chirps of 2 samples, which makes a whole raw
// packet 12 + 6 x 2 = 24 bytes. It does not start the filter, so a test can still replace the
// record or attach a log capture, recorder or listener beforehand.
class OnyxIVFilterTest : public ChirpFilterHarness<CRadarDataFilter_OnyxIV> {
protected:
  void SetUp() override {
    OnyxRecord(&param, RADAR_DATA_HAS_RAW, 2, 2);
    Attach("RadarDataFilter_OnyxIV");
  }
};

}  // namespace

// The map's rows come out FFT-shifted: with 5 chirps rows 3, 4, 0, 1, 2.
TEST_F(OnyxIVFilterTest, RangeDopplerPacketGivesAShiftedMapAndCountsBadEntries) {
  OnyxRecord(&param, RADAR_DATA_HAS_RDM, 5, 2);
  LogCapture log;
  filter.Start();
  // Velocity v goes to row (v + 2) mod 5. Velocity 0 at range 1 lands in row 2, value 2 x 2 + 1 =
  // 5, and velocity 4 at range 0 in row 1, value 2. Velocity 5 is one past the last row, so that
  // entry is skipped and counted while the other two are kept.
  chip_test::Bytes stream = OnyxIVMapPacket(1, 1, 0,
                                            {{{100, -100, 200, -200, 300, -300}, 0, 1},
                                             {{7, -7, 8, -8, 9, -9}, 4, 0},
                                             {{1, 1, 1, 1, 1, 1}, 5, 0}});
  Append(stream, OnyxIVHead(2, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 6u);
  for (int j = 0; j < 3; ++j) {
    const int near = 7 + j, far = 100 * (j + 1);
    EXPECT_EQ(f[2 * j].channel, 2 * j);
    EXPECT_EQ(f[2 * j].values, Values({0, 0, near, 0, 0, far, 0, 0, 0, 0})) << "channel " << j;
    EXPECT_EQ(f[2 * j + 1].values, Values({0, 0, -near, 0, 0, -far, 0, 0, 0, 0})) << "channel " << j;
  }
  auto velocity = log.Find("Invalid Velocity Index=");
  ASSERT_EQ(velocity.size(), 1u);
  EXPECT_EQ(velocity[0].level, 2);
  EXPECT_EQ(velocity[0].text, "Invalid Velocity Index=5, >= 5\r\n");
  EXPECT_EQ(log.CountExact("2DFFT: Invalid Data Count=1\r\n"), 1);
  // The closing head stays held because no sync follows it, so its counters are not examined here.
  EXPECT_EQ(log.Count("ChirpCount Invalid"), 0);
}

TEST_F(OnyxIVFilterTest, EvenChirpCountSwapsTheHalves) {
  OnyxRecord(&param, RADAR_DATA_HAS_RDM, 4, 1);
  filter.Start();
  std::vector<OnyxIVEntry> entries;
  // Each value is its velocity plus 1, so the output shows the order of the rows directly:
  // velocities 2, 3, 0, 1 read as 3, 4, 1, 2.
  for (int v = 0; v < 4; ++v) entries.push_back({{v + 1, 0, 0, 0, 0, 0}, v, 0});
  chip_test::Bytes stream = OnyxIVMapPacket(1, 1, 0, entries);
  Append(stream, OnyxIVHead(2, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({3, 4, 1, 2}));
}

// A map longer than the old cache limit, (S + 2) x 20 bytes, arriving in
// blocks must survive until the next packet's sync.
TEST_F(OnyxIVFilterTest, RangeDopplerPacketSpanningManyBlocksGivesItsFrame) {
  OnyxRecord(&param, RADAR_DATA_HAS_RDM, 32, 64);
  filter.Start();
  std::vector<OnyxIVEntry> entries;
  // Two hundred entries make a packet of 12 + 4 + 200 x 16 = 3216 bytes, against a limit of 66 x
  // 20 = 1320. The last entry, 199, has velocity 3 and range 7, so it is expected in row 19 at
  // value 19 x 64 + 7 = 1223.
  for (int e = 0; e < 200; ++e) entries.push_back({{e, -e, 0, 0, 0, 0}, e / 64, e % 64});
  chip_test::Bytes stream = OnyxIVMapPacket(1, 1, 0, entries);
  ASSERT_GT(stream.size(), (64u + 2) * 20);
  Append(stream, OnyxIVHead(2, 2, 0));
  FeedInPieces(stream, {1000});
  // The frame is counted on the pushing thread, so the count can be read as soon as feeding
  // returns. The frame itself leaves on the write thread and has to be waited for.
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  const std::vector<int16_t> i = sink.Frames().at(1)[0].values;
  ASSERT_EQ(i.size(), 32u * 64);
  // Velocity v lands in row (v + 16) mod 32 after the shift.
  for (int e = 0; e < 200; ++e) EXPECT_EQ(i[static_cast<size_t>(((e / 64 + 16) % 32) * 64 + e % 64)], e) << e;
}

// Two chips give two transmit rows: each map packet fills, shifts and
// completes the lanes of its own row.
TEST_F(OnyxIVFilterTest, RangeDopplerMapsOfSeveralRowsStayInTheirRows) {
  OnyxRecord(&param, RADAR_DATA_HAS_RDM, 2, 1);
  param.CHIPCONFIGINFO.ChipCount = 2;
  filter.Start();
  // Both map packets carry chirp count 2, since the count is followed per transmit row and each
  // row sees its first packet here. Chirp indexes 0 and 1 select rows 0 and 1 through the
  // remainder by 2.
  chip_test::Bytes stream = OnyxIVMapPacket(2, 1, 0, {{{10, 0, 0, 0, 0, 0}, 0, 0}});
  Append(stream, OnyxIVMapPacket(2, 1, 1, {{{20, 0, 0, 0, 0, 0}, 1, 0}}));
  Append(stream, OnyxIVHead(4, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 24));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({0, 10}));   // row 0, velocity 0 shifted to the middle
  EXPECT_EQ(f[12].values, Values({20, 0}));  // row 1, velocity 1 shifted to the front
}

TEST_F(OnyxIVFilterTest, RawPacketsFillTheILanesByChirpGroup) {
  filter.Start();
  chip_test::Bytes stream = RawChirp(1, 1, 0, 2, 100);
  Append(stream, RawChirp(2, 1, 1, 2, 200));
  Append(stream, OnyxIVHead(3, 2, 0));
  // The first cut, after 7 bytes, falls inside the 12-byte head, so the filter has to join a
  // packet from several blocks before it can parse it.
  FeedInPieces(stream, {7, 13});
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(f[2 * k].values, Values({100 + 10 * k, 101 + 10 * k, 200 + 10 * k, 201 + 10 * k})) << k;
    // Raw packets carry no Q values, yet the Q lanes are still sent, filled with zeros.
    EXPECT_EQ(f[2 * k + 1].values, Values({0, 0, 0, 0})) << k;
  }
}

TEST_F(OnyxIVFilterTest, RangeFFTEntriesLandAtTheirRangeAndBadOnesAreCounted) {
  OnyxRecord(&param, RADAR_DATA_HAS_FFT, 2, 4);
  param.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputStartCol = 2;
  LogCapture log;
  filter.Start();
  // The start column 2 is subtracted from each range index: 2 and 5 become 0 and 3, 6 becomes 4
  // and is out of range, and 1 becomes 65535 in 16-bit unsigned arithmetic, so the same upper
  // bound rejects it.
  chip_test::Bytes stream = OnyxIVMapPacket(1, 1, 0,
                                            {{{1, 2, 3, 4, 5, 6}, 0, 2},
                                             {{7, 8, 9, 10, 11, 12}, 0, 5},
                                             {{9, 9, 9, 9, 9, 9}, 0, 6},    // range 4 >= 4
                                             {{9, 9, 9, 9, 9, 9}, 0, 1}});  // below the start: wraps
  // Chirp index 1 is group 1, whose values begin at 4. Range 3 less the start column 2 gives 1, so
  // this entry lands at value 5.
  Append(stream, OnyxIVMapPacket(2, 1, 1, {{{-1, -2, -3, -4, -5, -6}, 0, 3}}));
  Append(stream, OnyxIVHead(3, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[0].values, Values({1, 0, 0, 7, 0, -1, 0, 0}));
  EXPECT_EQ(f[1].values, Values({2, 0, 0, 8, 0, -2, 0, 0}));
  EXPECT_EQ(f[5].values, Values({6, 0, 0, 12, 0, -6, 0, 0}));
  EXPECT_EQ(log.CountExact("Invalid Range Index=4, >= 4\r\n"), 1);
  // The count covers both rejected entries of the first packet, although the message for a single
  // range index is limited to one per second.
  EXPECT_EQ(log.CountExact("Chirp 0: Invalid Data Count=2\r\n"), 1);
}

TEST_F(OnyxIVFilterTest, RangeFFTPacketWithoutMarkerIsIgnoredSilently) {
  OnyxRecord(&param, RADAR_DATA_HAS_FFT, 1, 2);
  LogCapture log;
  filter.Start();
  chip_test::Bytes bad = OnyxIVMapPacket(1, 1, 0, {{{5, 5, 5, 5, 5, 5}, 0, 0}});
  // The marker follows the 12-byte head, so byte 13 is its second byte, 99 in a valid packet.
  bad[13] = 0x98;
  chip_test::Bytes stream = bad;
  Append(stream, OnyxIVMapPacket(2, 2, 0, {{{4, 0, 0, 0, 0, 0}, 0, 1}}));
  Append(stream, OnyxIVHead(3, 3, 0));
  Feed(stream);
  // The packet without marker passed the counters and completed nothing.
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({0, 4}));
  EXPECT_EQ(log.Count("Invalid"), 0);
}

// Follows one stream through each counter rule. Frame counter bytes 1, 3 and 6 complete, while 4
// and 5 do not, so the sink sees three frames numbered 1 to 3 by completion and not by their
// counter byte.
TEST_F(OnyxIVFilterTest, CountersJumpRestartAndChirpCountMismatchesAreLogged) {
  LogCapture log;
  filter.Start();
  chip_test::Bytes stream;
  Append(stream, RawChirp(1, 1, 0, 2, 100));
  Append(stream, RawChirp(2, 1, 1, 2, 110));
  // Frame 1 then frame 3: a frame jump, still accepted (chirp index 0 < D).
  Append(stream, RawChirp(9, 3, 0, 2, 200));  // chirp count 9: expected 3
  Append(stream, RawChirp(4, 3, 1, 2, 210));  // expected 10
  // A new frame starting at chirp 1 is refused.
  Append(stream, RawChirp(5, 4, 1, 2, 300));
  // A chirp jump inside frame 5 drops the packet and restarts the rows.
  Append(stream, RawChirp(6, 5, 0, 2, 400));
  Append(stream, RawChirp(7, 5, 3, 2, 410));
  Append(stream, RawChirp(8, 6, 0, 2, 500));
  Append(stream, RawChirp(9, 6, 1, 2, 510));
  // This head is only 12 of the 24 bytes of a raw packet and has no sync after it, so it is held
  // and its frame counter 13 causes no jump message.
  Append(stream, OnyxIVHead(10, 13, 0));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 3u);
  ASSERT_TRUE(sink.WaitForFrame(3, 6));
  auto frames = sink.Frames();
  EXPECT_EQ(frames[1][0].values, Values({100, 101, 110, 111}));
  EXPECT_EQ(frames[2][0].values, Values({200, 201, 210, 211}));
  EXPECT_EQ(frames[3][0].values, Values({500, 501, 510, 511}));
  EXPECT_EQ(log.CountExact("Channel[T0]: frame index jump[1->3]\r\n"), 1);
  EXPECT_EQ(log.CountExact("Channel[T0]: new frame chirp index should be 0~1\r\n"), 1);
  // Written every time, not once a second.
  EXPECT_EQ(log.CountExact("ChirpCount Invalid: except=3, actual=9\r\n"), 1);
  // The expected count is the last received byte plus D, here 9 + 1, even though 9 was itself
  // unexpected. A wrong chirp count is only reported: both packets still supply the samples of the
  // second frame.
  EXPECT_EQ(log.CountExact("ChirpCount Invalid: except=10, actual=4\r\n"), 1);
  for (auto& l : log.Find("Channel[")) EXPECT_EQ(l.level, 2);
}

TEST_F(OnyxIVFilterTest, EmptyRawPacketStillCompletesItsLastGroup) {
  filter.Start();
  chip_test::Bytes stream = RawChirp(1, 1, 0, 2, 100);
  // Shorter than 24 bytes, this packet ends only when the next head's sync arrives. Chirp index 1
  // is the last group, so the row completes and the second chirp's samples stay zero.
  Append(stream, OnyxIVHead(2, 1, 1));  // 12 bytes: no samples
  Append(stream, OnyxIVHead(3, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  EXPECT_EQ(sink.Frames().at(1)[0].values, Values({100, 101, 0, 0}));
}

// Two chips: two transmit rows and six receive channels. A frame needs
// both rows completed with the same frame counter byte.
TEST_F(OnyxIVFilterTest, FrameWaitsForEveryRowWithTheSameFrameCounter) {
  // Four chirps shared by two rows leave groups 0 and 1 for each row, but a lane still has room
  // for all four chirps. That is why the last two values of every lane checked below are zero.
  OnyxRecord(&param, RADAR_DATA_HAS_RAW, 4, 1);
  param.CHIPCONFIGINFO.ChipCount = 2;
  filter.Start();
  // Each packet ends in zero samples, which cannot be the beginning of a sync, so it is parsed at
  // 18 bytes without a following head. The checks of the frame count between the feeds depend on
  // this.
  auto chirp = [](int count, int frame, int index, int v) { return OnyxIVRawPacket(count, frame, index, {{v, 0, 0}}); };
  chip_test::Bytes stream;
  // D = 2: chirps 0 and 2 are row 0, 1 and 3 row 1; groups complete at 1.
  Append(stream, chirp(2, 1, 0, 10));
  Append(stream, chirp(2, 1, 1, 11));
  Append(stream, chirp(4, 1, 2, 12));
  Feed(stream);
  EXPECT_EQ(filter.GetFrameCounter(), 0u);  // row 0 complete, row 1 not
  Feed(chirp(4, 1, 3, 13));
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
  ASSERT_TRUE(sink.WaitForFrame(1, 24));
  Frame f = sink.Frames().at(1);
  ASSERT_EQ(f.size(), 24u);  // 2 rows x 12 lanes
  EXPECT_EQ(f[0].values, Values({10, 12, 0, 0}));
  EXPECT_EQ(f[12].row, 1);
  EXPECT_EQ(f[12].values, Values({11, 13, 0, 0}));
}

TEST_F(OnyxIVFilterTest, RemapMovesChannelsAndAChannelBeyondTheChannelsIsDroppedAlone) {
  param.CALIBRATIONINFO.RxNeedRemap = 1;
  param.CALIBRATIONINFO.RemapRxIndex[0] = 2;
  param.CALIBRATIONINFO.RemapRxIndex[1] = 9;
  param.CALIBRATIONINFO.RemapRxIndex[2] = 0;
  LogCapture log;
  filter.Start();
  // The remap table is examined at start, so the capture has to exist before Start for this line
  // to be seen.
  EXPECT_EQ(log.CountExact("RadarDataFilter_OnyxIV: RemapRxIndex[1] = 9 is beyond 3 receive channels, its data is "
                           "dropped\r\n"),
            1);
  chip_test::Bytes stream = RawChirp(1, 1, 0, 2, 100);
  Append(stream, RawChirp(2, 1, 1, 2, 200));
  Append(stream, OnyxIVHead(3, 2, 0));
  Feed(stream);
  ASSERT_TRUE(sink.WaitForFrame(1, 6));
  Frame f = sink.Frames().at(1);
  EXPECT_EQ(f[4].values, Values({100, 101, 200, 201}));  // channel 0 in the lanes of 2
  EXPECT_EQ(f[0].values, Values({120, 121, 220, 221}));  // channel 2 in the lanes of 0
  EXPECT_EQ(f[2].values, Values({0, 0, 0, 0}));          // channel 1 dropped
}

TEST_F(OnyxIVFilterTest, RecorderGetsWholePacketsOnlyWhenLive) {
  ChannelRecorder recorder;
  filter.SetChannelDataSaver(&recorder);
  filter.Start();
  chip_test::Bytes first = RawChirp(1, 1, 0, 2, 100);
  chip_test::Bytes stream = first;
  Append(stream, OnyxIVHead(2, 1, 1));
  Feed(stream);
  // Only the whole 24-byte packet is saved; the closing head is still held and does not reach the
  // recorder.
  ASSERT_EQ(recorder.saved.size(), 1u);
  EXPECT_EQ(recorder.saved[0].first, 0);
  EXPECT_EQ(recorder.saved[0].second, first);
  Stop();
  // The recorder stays attached and the same bytes are fed again, so the unchanged size shows that
  // a replay saves nothing.
  param.ReplayFlag = 1;
  filter.Start();
  Feed(stream);
  EXPECT_EQ(recorder.saved.size(), 1u);
  // The recorder is local to this test while the filter belongs to the fixture, so it is detached
  // before it goes out of scope.
  filter.SetChannelDataSaver(nullptr);
}

TEST_F(OnyxIVFilterTest, OtherDataKindsPassThroughAndBadRecordsAreRefused) {
  param.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  SkipListener listener;
  filter.AddDataParseResultListener(&listener, 0);
  FrameSink& passed = Restart();
  chip_test::Bytes bytes = RawChirp(1, 1, 0, 2, 100);
  Feed(bytes);
  ASSERT_TRUE(passed.WaitForFrame(block, 1));
  // The block comes out unparsed as 16-bit values: 24 bytes give 12 values, head included.
  EXPECT_EQ(passed.Frames().at(block)[0].values.size(), bytes.size() / 2);
  EXPECT_TRUE(listener.rawFrameCounts.empty());

  param.CHIPCONFIGINFO.DataType = RADAR_DATA_HAS_RAW;
  // With zero samples per chirp the record cannot be parsed, and the field named here is the one
  // the start message has to mention.
  param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = 0;
  ExpectRefused("SamplesPerChirp", bytes);
  filter.DelAllDataParseResultListener();
}
