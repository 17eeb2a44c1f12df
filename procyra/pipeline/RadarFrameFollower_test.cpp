#include "procyra/pipeline/RadarFrameFollower.h"

#include "procyra/pipeline/CaseNameTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int L = 16;  // packet bytes

// A packet as the filter hands it over: channel, chirp index and (lanes)
// the packet's place in its lane in packets, -1 for the one stream.
struct Event {
  int channel, chirp, packet;
  bool doubt = false;  // the packet contradicts its chirp index
  int bytes = 0;       // lanes: bytes the lane gained before it
};

struct Case {
  const char* name;
  int chirps, txRows;
  bool lanes;
  std::vector<Event> events;
  std::vector<int64_t> frames;  // expected per event
  // Per event where some are unconfirmed: '.' stands at once, 'u' is
  // settled by its channel's next packet (its frame as settled, -1:
  // withdrawn, belongs to no frame).
  const char* placements = "";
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
     {0, 0, 0, 1, 1, 1, 1}, "...u..."},
    // x loses f4c1 and f5c0, so its chirps run on 0, 1: y's f5c0 shows
    // where frame 5 begins.
    {"one stream, a frame's worth lost in one channel", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 0, -1}},
     {0, 0, 0, 1, 1, 1, 2}, "...u..u"},
    {"one stream, three chirps, a frame's worth lost in one channel", 3, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {1, 2, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 2, -1}, {1, 2, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1, 1}, "....u...."},
    // Frame 2 keeps only y's chirp 1: frame 3's x c0 comes after it. Frames
    // begin with x: y's packet is held and, with nothing of its frame after
    // it, belongs to none.
    {"one stream, a frame cut to one packet", 2, 1, false,
     {{0, 1, -1}, {1, 1, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, -1, 2, 2, 2, 2}, "..u...."},
    // A damaged chirp index costs the frames it touches; the channels keep
    // sharing the numbers.
    {"one stream, a chirp index damaged", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 0, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 1, 1, 2, 2, 2, 2}},
    // y's f0c1 reads chirp 0, which its tail contradicts: no new frame.
    {"one stream, a chirp index in doubt", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 0, -1, true}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // The board's order within a chirp is its own: y first here.
    {"one stream, channel 1 first", 2, 1, false,
     {{1, 0, -1}, {0, 0, -1}, {1, 1, -1}, {0, 1, -1}, {1, 0, -1}, {0, 0, -1}, {1, 1, -1}, {0, 1, -1}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // A board sending channel by channel (f0: x0 x1 y0 y1) lost x's f0c1
    // and f1c0: the chirps run on, but chirp 1's channels come in the
    // other order than chirp 0's, so x's f1c1 is not frame 0's.
    {"one stream sent channel by channel, a packet of two frames lost", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {1, 1, -1}, {0, 1, -1}, {1, 0, -1}, {1, 1, -1}},
     {0, 0, 0, 1, 2, 2}, "....u."},
    // y's f1c1 reads chirp 0: it begins a frame where x begins them, held.
    // x's f2c0 after it begins frame 2 with y's f2c0, which shows the held
    // packet out of place (it belongs to no frame).
    {"one stream, the last chirp's index read as the first", 2, 1, false,
     {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 0, -1}, {0, 0, -1},
      {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, 0, 1, 1, 1, -1, 2, 2, 2, 2}, ".......u...."},
    // y's f0c0 reads chirp 1, its f0c1 chirp 0: the board's order is not
    // known yet. y's f0c1 is held; y's next packet, f1c0, shows it out of
    // place.
    {"one stream, a channel's chirp indices of the first frame read turned", 2, 1, false,
     {{0, 0, -1}, {1, 1, -1}, {0, 1, -1}, {1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {1, 1, -1}},
     {0, 0, 0, -1, 1, 1, 1, 1}, "...u...."},
    // The same packets as far as x's f1c0, from a board sending y first
    // that lost y's f0c0: y's next packet goes on with the frame y began.
    {"one stream, channel 1 first, its first packet lost", 2, 1, false,
     {{0, 0, -1}, {1, 1, -1}, {0, 1, -1}, {1, 0, -1}, {0, 0, -1}, {1, 1, -1}, {0, 1, -1}},
     {0, 0, 0, 1, 1, 1, 1}, "...u..."},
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
     {0, 0, 1, 0, 1, 1, 2, 1, 2}, "u........"},
    // x's lane loses f1c1 mid-run: f2c0 sits where f1c1 would have.
    {"lanes, a packet lost mid-run", 2, 1, true,
     {{0, 0, 2}, {0, 0, 3}, {0, 1, 4}, {0, 0, 5}, {0, 1, 6}},
     {1, 2, 2, 3, 3}, ".u..."},
    // x's lane loses three of four packets of a frame: still less than a
    // frame. f2c0 is unconfirmed until f2c1 lies where it says.
    {"lanes, most of a frame lost", 4, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 0, 4}, {0, 0, 5}, {0, 1, 6}, {0, 2, 7}, {0, 3, 8}},
     {0, 0, 0, 0, 1, 2, 2, 2, 2}, ".....u..."},
    // The same first six events: f1c1 carries chirp 0 by damage, which no
    // tail flags. f1c2 lies where the old offset puts it: f1c1 belongs to
    // no frame, and the numbers that stand never go back.
    {"lanes, a chirp index damaged mid-frame", 4, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 0, 4}, {0, 0, 5}, {0, 2, 6}, {0, 3, 7}, {0, 0, 8}},
     {0, 0, 0, 0, 1, -1, 1, 1, 2}, ".....u..."},
    // f1c1 and f2c0 zeroed (their bytes kept): x's next packet lies in frame 2.
    {"lanes, a frame's worth zeroed", 2, 1, true, {{0, 0, 2}, {0, 1, 5}, {0, 0, 6}}, {1, 2, 3}},
    // f1c1 carries chirp 0 by damage: its place asks for another offset,
    // the next packet agrees with the old one, which stays.
    {"lanes, a chirp index damaged", 2, 1, true, {{0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 1, 5}, {0, 0, 6}},
     {1, -1, 2, 2, 3}, ".u..."},
    // One byte in front of x's f0c1, a packet's length and one in front of
    // y's: the chirp indices run on, so the lanes gained the bytes.
    {"lanes, bytes added in front of a packet", 2, 1, true,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 1, false, 1}, {1, 1, 2, false, 1}, {0, 0, 2, false, 1}, {1, 0, 3, false, 1},
      {0, 1, 3, false, 1}, {1, 1, 4, false, 1}},
     {0, 0, 0, 0, 1, 1, 1, 1}},
    // Five bytes in front of x's first packet: its lane starts late, not a
    // frame early.
    {"lanes, bytes in front of the run's first packet", 2, 1, true,
     {{0, 0, 0, false, 5}, {1, 0, 0}, {0, 1, 1, false, 5}, {1, 1, 1}, {0, 0, 2, false, 5}}, {0, 0, 0, 0, 1}},
    // Two frames' bytes and five in front of f1c0: more than a frame, still
    // gained; whole frames alone read as zeroed packets (above).
    {"lanes, more than a frame's bytes added", 2, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 0, 6, false, 5}, {0, 1, 7, false, 5}}, {0, 0, 1, 1}},
    // Frame 1 cut short after its chirp 0 in both lanes (the rest of its
    // bytes gone), x's f1c0 damaged: x finds f2c0 a packet later than the
    // f1c0 it expects, which alone reads as gained bytes; y's f2c0 beside
    // it shows that the lanes lost the rest of frame 1.
    {"lanes, a frame cut short in every lane, one lane's packet of it damaged", 4, 1, true,
     {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 2, 2}, {1, 2, 2}, {0, 3, 3}, {1, 3, 3}, {1, 0, 4}, {0, 0, 5},
      {1, 0, 5}, {0, 1, 6}, {1, 1, 6}},
     {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2}, ".........uu.."},
    // Two packets in a row whose chirp indices read one too high, as a lane
    // that lost a packet would show them: their tails contradict them.
    {"lanes, chirp indices in doubt in a row", 4, 1, true,
     {{0, 0, 0}, {0, 1, 1}, {0, 3, 2, true}, {0, 1, 4, true}, {0, 1, 5}, {0, 2, 6}, {0, 3, 7}, {0, 0, 8}},
     {0, 0, 0, 1, 1, 1, 1, 2}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The lanes side by side as a case's events show them: every packet of
// another channel that lies at the place asked for (the separator hands a
// lane's packet over once every lane holds the bytes beside it).
class EventLanes : public CRadarFrameFollower::LanesBeside {
public:
  explicit EventLanes(const std::vector<Event>& events) : m_events(events) {}
  int PacketsAt(int channel, int64_t position, CRadarFrameFollower::BesidePacket* out, int max) override {
    int n = 0;
    for (const Event& e : m_events)
      if (e.channel != channel && int64_t{e.packet} * L + e.bytes == position && n < max)
        out[n++] = {e.channel, e.chirp};
    return n;
  }

private:
  const std::vector<Event>& m_events;
};

class RadarFrameFollowerTest : public ::testing::TestWithParam<Case> {};

TEST_P(RadarFrameFollowerTest, PlacesEveryPacketInItsRadarFrame) {
  const Case& c = GetParam();
  CRadarFrameFollower follower;
  EventLanes beside(c.events);
  follower.Start(2, c.chirps, c.txRows, c.txRows, L, c.lanes, &beside);
  // A placement its channel's next packet settles shows the frame it took.
  std::vector<int64_t> frames;
  std::string placements;
  std::map<int, size_t> unconfirmed;  // per channel: its unconfirmed event
  for (const Event& e : c.events) {
    const CRadarFrameFollower::Placement p =
        follower.Place(e.channel, e.chirp, int64_t{e.packet} * L + e.bytes, e.doubt);
    if (auto it = unconfirmed.find(e.channel); it != unconfirmed.end()) {
      frames[it->second] = p.settled;
      unconfirmed.erase(it);
    } else {
      EXPECT_EQ(p.settled, -1) << "event " << frames.size();
    }
    if (p.unconfirmed) unconfirmed[e.channel] = frames.size();
    frames.push_back(p.frame);
    placements += p.unconfirmed ? 'u' : '.';
  }
  EXPECT_EQ(frames, c.frames);
  EXPECT_EQ(placements, *c.placements ? c.placements : std::string(c.events.size(), '.'));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return CamelCaseName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Sequences, RadarFrameFollowerTest, ::testing::ValuesIn(kCases), CaseName);

TEST(RadarFrameFollower, ADownsampledFrameHasOnePacketPerGroupAndRow) {
  CRadarFrameFollower follower;
  // 8 chirps, 2 rows, DS rate 2: groups of 4 chirps, packets at 0, 1, 4, 5.
  follower.Start(1, 8, 2, 4, L, true);
  EXPECT_EQ(follower.PacketsPerFrame(), 4);
  const Event lane[] = {{0, 0, 0}, {0, 1, 1}, {0, 4, 2}, {0, 5, 3}, {0, 0, 4}, {0, 5, 7}};
  std::vector<int64_t> frames;
  for (const Event& e : lane) frames.push_back(follower.Place(e.channel, e.chirp, int64_t{e.packet} * L).frame);
  EXPECT_EQ(frames, (std::vector<int64_t>{0, 0, 0, 0, 1, 1}));
}

// A board that sends another chirp than the first of each window (here
// the last of four): a lane that gains a few bytes before its next packet
// still finds it as the packet it expects, in the same frame, and goes on
// into the next frame; as if it lost nearly a frame it would run one
// ahead of the lanes beside it.
TEST(RadarFrameFollower, ALaneOfALaterChirpOfEachWindowGainsBytesInItsFrame) {
  for (int rows : {1, 2}) {
    CRadarFrameFollower follower;
    follower.Start(1, 8 * rows, rows, 4 * rows, L, true);
    // Rows 0 and 1 send chirps 3 and 7 of a window of 8 (3 of 4 with one row).
    std::vector<int> chirps;
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < rows; ++r) chirps.push_back(g * 4 * rows + 3 * rows + r);
    std::vector<int64_t> frames;
    int64_t at = 0;
    for (int f = 0; f < 3; ++f)
      for (size_t k = 0; k < chirps.size(); ++k) {
        if (f == 1 && k == chirps.size() - 1) at += 9;  // gained before frame 1's last packet
        frames.push_back(follower.Place(0, chirps[k], at).frame);
        at += L;
      }
    std::vector<int64_t> want;
    for (int f = 0; f < 3; ++f) want.insert(want.end(), chirps.size(), f);
    EXPECT_EQ(frames, want) << rows << " rows";
  }
}

// Chirp indices damaged alike in a row (one header bit of two frames'
// packets) agree pair by pair and make wrong offsets stand for a while:
// the packets after them, where they lie, take the lane back to the offset
// that stood for frames before, not a frame off.
TEST(RadarFrameFollower, ChirpIndicesDamagedInARowLeaveTheLaneWhereItWas) {
  CRadarFrameFollower follower;
  follower.Start(1, 8, 1, 1, L, true);
  std::vector<int64_t> after;
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 8; ++k) {
      const bool damaged = f == 1 || f == 2;
      const CRadarFrameFollower::Placement p = follower.Place(0, damaged ? k ^ 6 : k, int64_t{f * 8 + k} * L);
      if (f >= 4) after.push_back(p.unconfirmed ? -2 : p.frame);
    }
  std::vector<int64_t> want(8, 4);
  want.insert(want.end(), 8, 5);
  EXPECT_EQ(after, want);
}

// A longer run of chirp indices read one packet early (four to six
// frames' packets) stands as the lane's offset and places the run's last
// packets in the frame after theirs. Where the run ends the lane goes back
// and numbers that frame again: the move gives it up, and the frames after
// the run are their own.
TEST(RadarFrameFollower, ALaneBackFromALongRunGivesUpTheFrameItNumbersAgain) {
  for (int run : {4, 5, 6}) {
    CRadarFrameFollower follower;
    follower.Start(1, 8, 1, 1, L, true);
    int64_t runLast = -1;
    int64_t from = 0;
    int64_t to = -1;
    int moves = 0;
    std::vector<int64_t> after;
    for (int f = 0; f < run + 3; ++f)
      for (int k = 0; k < 8; ++k) {
        const bool damaged = f >= 1 && f <= run;
        const CRadarFrameFollower::Placement p = follower.Place(0, damaged ? (k + 7) % 8 : k, int64_t{f * 8 + k} * L);
        if (damaged && !p.unconfirmed) runLast = p.frame;
        if (!damaged && p.moved) {
          ++moves;
          follower.GivenUp(0, &from, &to);
        }
        if (f == run + 2) after.push_back(p.frame);
      }
    EXPECT_EQ(runLast, run + 1) << run;
    EXPECT_EQ(moves, 1) << run;
    EXPECT_LE(from, runLast) << run;
    EXPECT_GE(to, runLast) << run;
    EXPECT_EQ(after, std::vector<int64_t>(8, run + 2)) << run;
  }
}

TEST(RadarFrameFollower, AChannelOrChirpOutOfRangeHasNoFrame) {
  CRadarFrameFollower follower;
  follower.Start(2, 4, 1, 1, L, false);
  EXPECT_EQ(follower.Place(2, 0, 0).frame, -1);
  EXPECT_EQ(follower.Place(-1, 0, 0).frame, -1);
  EXPECT_EQ(follower.Place(0, 4, 0).frame, -1);
  EXPECT_EQ(follower.Place(0, 0, 0).frame, 0);
}

}  // namespace
