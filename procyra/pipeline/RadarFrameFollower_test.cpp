#include "procyra/pipeline/RadarFrameFollower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int L = 16;  // packet bytes

// A packet as the filter hands it over: channel, chirp index and (lanes)
// the packet's place in its lane in packets, -1 for the one stream.
struct Event {
  int channel, chirp, packet;
  bool doubt = false;  // the packet contradicts its chirp index
};

struct Case {
  const char* name;
  int chirps, txRows;
  bool lanes;
  std::vector<Event> events;
  std::vector<int64_t> frames;  // expected per event
};

// Two receive channels, chirp by chirp, channel 0 first: x = channel 0,
// y = channel 1; "fNcK" in the comments is radar frame N's chirp K.
const Case kCases[] = {
    {"one stream, whole frames", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // x's f0c0 lost: its f0c1 tells it was in frame 0, so its f1c0 begins
    // frame 1 (not a late start of frame 0).
    {"one stream, the run's first packet of a channel lost", 2, 1, false,
     {{1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, 1, 1, 1, 1}},
    // x loses f4c1 and f5c0, so its chirps run on 0, 1: y's f5c0 shows
    // where frame 5 begins.
    {"one stream, a frame's worth lost in one channel", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 0, -1}},
     {0, 0, 0, 1, 1, 1, 2}},
    {"one stream, three chirps, a frame's worth lost in one channel", 3, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {1, 2, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 2, -1}, {1, 2, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1, 1}},
    // Frame 2 keeps only y's chirp 1: frame 3's x c0 comes after it.
    {"one stream, a frame cut to one packet", 2, 1, false,
     {{0, 1, -1}, {1, 1, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 1, 2, 2, 2, 2}},
    // A damaged chirp index costs the frames it touches; the channels keep
    // sharing the numbers.
    {"one stream, a chirp index damaged", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 0, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 1, 1, 2, 2, 2, 2}},
    // y's f0c1 reads chirp 0, which its tail contradicts: no new frame.
    {"one stream, a chirp index in doubt", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 0, -1, true}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // Two transmit rows: chirps 0..3 are rows 0, 1, 0, 1.
    {"one stream, two rows", 4, 2, false,
     {{0, 0, -1}, {0, 1, -1}, {0, 2, -1}, {0, 3, -1}, {0, 1, -1}, {0, 2, -1}, {0, 0, -1}},
     {0, 0, 0, 0, 1, 1, 2}},

    // Lanes: packet = the packet's place in its lane.
    {"lanes, whole frames", 2, 1, true,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 2}, {1, 0, 2}, {0, 1, 3}, {1, 1, 3}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // x's lane lost its first packet: it runs half a frame ahead, and its
    // first chirp 0 begins frame 1 where y's does.
    {"lanes, a lane that lost the run's first packet", 2, 1, true,
     {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1, 2}, {1, 0, 2}, {0, 0, 3}, {1, 1, 3}, {1, 0, 4}},
     {0, 0, 1, 0, 1, 1, 2, 1, 2}},
    // x's lane loses f1c1 mid-run: f2c0 sits where f1c1 would have.
    {"lanes, a packet lost mid-run", 2, 1, true,
     {{0, 0, 2}, {0, 0, 3}, {0, 1, 4}, {0, 0, 5}, {0, 1, 6}},
     {1, 2, 2, 3, 3}},
    // x's lane loses three of four packets of a frame: still less than a frame.
    {"lanes, most of a frame lost", 4, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 0, 4}, {0, 0, 5}, {0, 1, 6}, {0, 2, 7}, {0, 3, 8}},
     {0, 0, 0, 0, 1, 2, 2, 2, 2}},
    // f1c1 and f2c0 zeroed (their bytes kept): x's next packet lies in frame 2.
    {"lanes, a frame's worth zeroed", 2, 1, true, {{0, 0, 2}, {0, 1, 5}, {0, 0, 6}}, {1, 2, 3}},
    // f1c1 carries chirp 0 by damage: its place says frame 2 for a moment,
    // the next packet agrees with the old count, which stays.
    {"lanes, a chirp index damaged", 2, 1, true, {{0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 1, 5}, {0, 0, 6}},
     {1, 2, 2, 2, 3}},
    // Two packets in a row whose chirp indices read one too high, as a lane
    // that lost a packet would show them: their tails contradict them.
    {"lanes, chirp indices in doubt in a row", 4, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 3, 2, true}, {0, 1, 4, true}, {0, 1, 5}, {0, 2, 6}, {0, 3, 7}, {0, 0, 8}},
     {0, 0, 0, 1, 1, 1, 1, 2}},
};

class RadarFrameFollowerTest : public ::testing::TestWithParam<Case> {};

TEST_P(RadarFrameFollowerTest, PlacesEveryPacketInItsRadarFrame) {
  const Case& c = GetParam();
  CRadarFrameFollower follower;
  follower.Start(2, c.chirps, c.txRows, c.txRows, L, c.lanes);
  std::vector<int64_t> frames;
  for (const Event& e : c.events) frames.push_back(follower.Place(e.channel, e.chirp, int64_t{e.packet} * L, e.doubt));
  EXPECT_EQ(frames, c.frames);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sequences, RadarFrameFollowerTest, ::testing::ValuesIn(kCases), CaseName);

TEST(RadarFrameFollower, ADownsampledFrameHasOnePacketPerGroupAndRow) {
  CRadarFrameFollower follower;
  // 8 chirps, 2 rows, DS rate 2: groups of 4 chirps, packets at 0, 1, 4, 5.
  follower.Start(1, 8, 2, 4, L, true);
  EXPECT_EQ(follower.PacketsPerFrame(), 4);
  const Event lane[] = {{0, 0, 0}, {0, 1, 1}, {0, 4, 2}, {0, 5, 3}, {0, 0, 4}, {0, 5, 7}};
  std::vector<int64_t> frames;
  for (const Event& e : lane) frames.push_back(follower.Place(e.channel, e.chirp, int64_t{e.packet} * L));
  EXPECT_EQ(frames, (std::vector<int64_t>{0, 0, 0, 0, 1, 1}));
}

TEST(RadarFrameFollower, AChannelOrChirpOutOfRangeHasNoFrame) {
  CRadarFrameFollower follower;
  follower.Start(2, 4, 1, 1, L, false);
  EXPECT_EQ(follower.Place(2, 0, 0), -1);
  EXPECT_EQ(follower.Place(-1, 0, 0), -1);
  EXPECT_EQ(follower.Place(0, 4, 0), -1);
  EXPECT_EQ(follower.Place(0, 0, 0), 0);
}

}  // namespace
