// Every frame-building data filter against one property: a stream gives
// the same frames whether it arrives whole, cut at any byte or in small
// blocks, and with any number of flushes after it; the last frame comes
// out (except where the last packet cannot show its own end); a lost
// packet costs exactly the frame it belongs to.
#include "procyra/pipeline/FrameLossTestStream.h"
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include "procyra/flow/PipelineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>

using namespace split_test;

namespace {

constexpr int kFrames = 4;

// Frames as the loss-free stream gives them, frame lost left out and the
// later ids moved down by one.
std::vector<Lane> Without(std::vector<Lane> lanes, uint64_t lost) {
  std::vector<Lane> out;
  for (Lane& l : lanes) {
    if (l.id == lost) continue;
    if (l.id > lost) --l.id;
    out.push_back(std::move(l));
  }
  return out;
}

// The frame ids the lanes carry, in order.
std::vector<uint64_t> Ids(const std::vector<Lane>& lanes) {
  std::vector<uint64_t> ids;
  for (const Lane& l : lanes)
    if (ids.empty() || ids.back() != l.id) ids.push_back(l.id);
  return ids;
}

// A replaying queue waits for its output instead of dropping frames.
class ReplayingRun : public ::testing::Test {
protected:
  void SetUp() override { gRadarParameter.ReplayFlag = 1; }
  void TearDown() override { gRadarParameter.ReplayFlag = 0; }
};

class SplitStreamTest : public ReplayingRun, public ::testing::WithParamInterface<FilterCase> {
protected:
  void SetUp() override {
    ReplayingRun::SetUp();
    GetParam().record(&param);
  }

  std::vector<Lane> RunOnce(const Bytes& stream, const std::vector<size_t>& ends, int flushes = 0) {
    std::unique_ptr<CRadarDataFilter> filter = GetParam().make();
    return split_test::Run(*filter, param, stream, ends, flushes);
  }
  // Loses the packet the case names in frame 2, fed whole and in blocks of 5.
  void ExpectALostPacketCostsExactlyItsFrame() {
    const Bytes clean = Stream(GetParam(), kFrames);
    const std::vector<Lane> expected = Without(RunOnce(clean, {clean.size()}), 2);
    std::vector<uint64_t> ids{1, 2, 3};
    if (GetParam().lastHeld) ids.pop_back();
    ASSERT_EQ(Ids(expected), ids);
    const Bytes lossy = Stream(GetParam(), kFrames, 2);
    EXPECT_EQ(RunOnce(lossy, {lossy.size()}), expected);
    EXPECT_EQ(RunOnce(lossy, Blocks(lossy.size(), 5)), expected) << "in blocks of 5";
  }

  tagRADARPARAMETER param;
};

TEST_P(SplitStreamTest, EveryFrameOfAWholeStreamComesOutAlsoTheLast) {
  const Bytes stream = Stream(GetParam(), kFrames);
  const std::vector<Lane> frames = RunOnce(stream, {stream.size()});
  std::vector<uint64_t> ids = {1, 2, 3, 4};
  if (GetParam().lastHeld) ids.pop_back();
  EXPECT_EQ(Ids(frames), ids);
  // The last frame is frame 4's: the same as what the first four frames of
  // a longer stream give.
  const Bytes longer = Stream(GetParam(), kFrames + 1);
  std::vector<Lane> first = RunOnce(longer, {longer.size()});
  first.resize(frames.size());
  EXPECT_EQ(frames, first);
}

TEST_P(SplitStreamTest, CutAtAnyByteOrInSmallBlocksOrFlushedGivesTheSameFrames) {
  const Bytes stream = Stream(GetParam(), kFrames);
  const std::vector<Lane> whole = RunOnce(stream, {stream.size()});
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(RunOnce(stream, {stream.size()}, 3), whole) << "flushed three more times";
  for (size_t block : {1, 3, 7, 16}) EXPECT_EQ(RunOnce(stream, Blocks(stream.size(), block)), whole) << "blocks of " << block;
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    const std::vector<Lane> frames = RunOnce(stream, {cut, stream.size()});
    if (frames != whole) {
      ADD_FAILURE() << "cut at " << cut << ": " << Ids(frames).size() << " frames, whole: " << Ids(whole).size();
      break;
    }
  }
}

TEST_P(SplitStreamTest, ALostPacketCostsExactlyItsFrame) { ExpectALostPacketCostsExactlyItsFrame(); }

std::string CaseName(const ::testing::TestParamInfo<FilterCase>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Filters, SplitStreamTest, ::testing::ValuesIn(Cases()), CaseName);

// The Garnet chirp filter where a lost packet is hardest to place: a frame
// that one packet per channel starts and ends (one chirp, or one output
// row), and the last chirp of a channel, whose loss leaves the channel
// waiting when the next frame begins. Two receive channels, chirp by chirp,
// channel 0 first.
template <int NewFormat, int Chirps, int Rows>
void GarnetRecord(tagRADARPARAMETER* p) {
  ChirpRecord(p, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT);
  p->CHIPCONFIGINFO.NewDataFormat = NewFormat;
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = Chirps;
    w._1DFFTOutputRows = Rows;
  }
}

template <int NewFormat, int Chirps>
std::vector<Bytes> GarnetFrame(int f) {
  std::vector<Bytes> out;
  for (int c = 0; c < Chirps; ++c)
    for (int rx = 0; rx < 2; ++rx) {
      const uint32_t header =
          NewFormat ? garnet_test::HeaderNew(rx, 2, c, 2) : garnet_test::HeaderOld(rx ? 6 : 2, c, 2);
      const int tail = NewFormat ? (f & 0xF) << 4 : c & 0xF;
      out.push_back(garnet_test::Packet(header, ChirpSamples(f, c, rx), static_cast<unsigned char>(tail)));
    }
  return out;
}

class GarnetLostPacketTest : public SplitStreamTest {};

TEST_P(GarnetLostPacketTest, ALostPacketCostsExactlyItsFrame) { ExpectALostPacketCostsExactlyItsFrame(); }

using Garnet = CRadarDataFilter_Garnet_1DFFT;
// Packet index in a frame: 2 x chirp + receive channel. Not here: in the
// old layout, a one-group frame losing channel 0's packet (no frame
// counter and no order between channels tells those frames apart).
const FilterCase kGarnetLosses[] = {
    {"old layout, 1 chirp, channel 1 lost", Make<Garnet>, GarnetRecord<0, 1, 1>, GarnetFrame<0, 1>, 1},
    {"new layout, 1 chirp, channel 0 lost", Make<Garnet>, GarnetRecord<1, 1, 1>, GarnetFrame<1, 1>, 0},
    {"new layout, 1 chirp, channel 1 lost", Make<Garnet>, GarnetRecord<1, 1, 1>, GarnetFrame<1, 1>, 1},
    {"old layout, 1 output row, channel 1 lost", Make<Garnet>, GarnetRecord<0, 2, 1>, GarnetFrame<0, 2>, 1},
    {"new layout, 1 output row, channel 0 lost", Make<Garnet>, GarnetRecord<1, 2, 1>, GarnetFrame<1, 2>, 0},
    {"new layout, 1 output row, channel 1 lost", Make<Garnet>, GarnetRecord<1, 2, 1>, GarnetFrame<1, 2>, 1},
    {"old layout, 2 chirps, last of channel 0 lost", Make<Garnet>, GarnetRecord<0, 2, 2>, GarnetFrame<0, 2>, 2},
    {"old layout, 2 chirps, last of channel 1 lost", Make<Garnet>, GarnetRecord<0, 2, 2>, GarnetFrame<0, 2>, 3},
    {"new layout, 2 chirps, last of channel 0 lost", Make<Garnet>, GarnetRecord<1, 2, 2>, GarnetFrame<1, 2>, 2},
    {"new layout, 2 chirps, last of channel 1 lost", Make<Garnet>, GarnetRecord<1, 2, 2>, GarnetFrame<1, 2>, 3},
    {"old layout, 32 chirps, first lost", Make<Garnet>, GarnetRecord<0, 32, 32>, GarnetFrame<0, 32>, 0},
    {"old layout, 32 chirps, a middle one lost", Make<Garnet>, GarnetRecord<0, 32, 32>, GarnetFrame<0, 32>, 33},
    {"old layout, 32 chirps, last of channel 0 lost", Make<Garnet>, GarnetRecord<0, 32, 32>, GarnetFrame<0, 32>, 62},
    {"old layout, 32 chirps, last of channel 1 lost", Make<Garnet>, GarnetRecord<0, 32, 32>, GarnetFrame<0, 32>, 63},
    {"new layout, 32 chirps, last of channel 0 lost", Make<Garnet>, GarnetRecord<1, 32, 32>, GarnetFrame<1, 32>, 62},
    {"new layout, 32 chirps, last of channel 1 lost", Make<Garnet>, GarnetRecord<1, 32, 32>, GarnetFrame<1, 32>, 63},
    // The USB board's lanes: packet 4 x chirp + lane; the lane that lost
    // one runs a packet ahead of the others to the end.
    {"USB board, 2 chirps per row, lane 3 loses the last", Make<Garnet>, UsbBoardRecordOf<2, 2>, UsbBoardFrame<2, 2>,
     15, false, 4},
    {"USB board, 3 chirps per row, lane 0 loses the first", Make<Garnet>, UsbBoardRecordOf<3, 2>,
     UsbBoardFrame<3, 2>, 0, false, 4},
    {"USB board, 4 chirps per row, lane 2 loses a middle one", Make<Garnet>, UsbBoardRecordOf<4, 2>,
     UsbBoardFrame<4, 2>, 18, false, 4},
};

INSTANTIATE_TEST_SUITE_P(Garnet, GarnetLostPacketTest, ::testing::ValuesIn(kGarnetLosses), CaseName);

// Onyx IV raw packets end where the next sync begins. A packet k bytes
// short leaves the next sync straddling the point where a whole packet
// would end (k = 1 to 5) or wholly before it (k = 6): either way that sync
// ends the short packet and the next packet stays whole. Three chirps of
// 14 samples; frame 2's chirp 1 (mid-frame) or 2 (the frame's last) loses
// its last k bytes, so its last sample is not placed.
void OnyxIVRaw3Record(tagRADARPARAMETER* p) {
  OnyxIVRawRecord(p);
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 3;
}

class OnyxIVRawStreamTest : public ReplayingRun {
protected:
  void SetUp() override {
    ReplayingRun::SetUp();
    OnyxIVRaw3Record(&param);
  }
  // Frames 1..frames, each packet passed through edit (frame, chirp, packet) first.
  template <class Edit>
  static Bytes Frames(int frames, Edit edit) {
    Bytes out;
    for (int f = 1; f <= frames; ++f) {
      std::vector<Bytes> packets = OnyxIVRawChirps(f, 3);
      for (int c = 0; c < 3; ++c) {
        edit(f, c, packets[static_cast<size_t>(c)]);
        Append(out, packets[static_cast<size_t>(c)]);
      }
    }
    return out;
  }
  // The stream whole, then in blocks of 1, 5 and 24 bytes (a flush after
  // every block): each run must give expected.
  void ExpectFrames(const Bytes& stream, const std::vector<Lane>& expected) {
    EXPECT_EQ(RunOnce(stream, {stream.size()}, 3), expected) << "whole, flushed three more times";
    for (size_t block : {1, 5, 24})
      EXPECT_EQ(RunOnce(stream, Blocks(stream.size(), block)), expected) << "in blocks of " << block;
  }
  std::vector<Lane> RunOnce(const Bytes& stream, const std::vector<size_t>& ends, int flushes = 0) {
    CRadarDataFilter_OnyxIV filter;
    return split_test::Run(filter, param, stream, ends, flushes);
  }
  tagRADARPARAMETER param;
};

class OnyxIVShortRawPacketTest : public OnyxIVRawStreamTest,
                                 public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(OnyxIVShortRawPacketTest, OnlyTheShortPacketsFrameIsLost) {
  const auto [chirp, cut] = GetParam();
  const Bytes clean = Frames(4, [](int, int, Bytes&) {});
  std::vector<Lane> expected = RunOnce(clean, {clean.size()});
  ASSERT_EQ(Ids(expected), (std::vector<uint64_t>{1, 2, 3, 4}));
  // Frame 2 comes out without the sample its short packet lacks; every
  // other frame, the recording's last included, is exact.
  if (cut > 0)
    for (Lane& l : expected)
      if (l.id == 2 && l.channel % 2 == 0) l.values[static_cast<size_t>(chirp * 14 + 13)] = 0;
  const Bytes stream = Frames(4, [chirp = chirp, cut = cut](int f, int c, Bytes& packet) {
    if (f == 2 && c == chirp) packet.resize(packet.size() - static_cast<size_t>(cut));
  });
  ExpectFrames(stream, expected);
}

std::string ShortName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  return std::string(std::get<0>(info.param) == 2 ? "LastChirp" : "MidChirp") + "Short" +
         std::to_string(std::get<1>(info.param));
}

// Short by 0 is the control: nothing is lost.
INSTANTIATE_TEST_SUITE_P(OnyxIVRaw, OnyxIVShortRawPacketTest,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Range(0, 7)), ShortName);

// A raw packet whose last bytes could begin a sync (AA, AA 55, up to
// AA 55 BB 66 CC) waits for the bytes that tell. Inside a stream the next
// packet's sync tells at once; at the end of a recording nothing comes,
// so that packet and its frame stay held however often the stream is
// flushed, while any other byte after it lets it out.
TEST_F(OnyxIVRawStreamTest, LastPacketEndingLikeASyncIsHeldUntilAByteTells) {
  for (int tail : {0x01AA, 0xAA55}) {
    SCOPED_TRACE("last value " + std::to_string(tail));
    // Receive channel 2's last sample ends every packet.
    const auto ending = [tail](int, int, Bytes& packet) {
      packet[packet.size() - 2] = static_cast<unsigned char>(tail >> 8);
      packet.back() = static_cast<unsigned char>(tail & 0xFF);
    };
    const Bytes longer = Frames(5, ending);
    std::vector<Lane> all = RunOnce(longer, {longer.size()});
    ASSERT_EQ(Ids(all), (std::vector<uint64_t>{1, 2, 3, 4}));
    ASSERT_EQ(all[4].values[2 * 14 + 13], static_cast<int16_t>(tail)) << "frame 1, channel 2, last sample";

    Bytes stream = Frames(4, ending);
    std::vector<Lane> held = all;
    std::erase_if(held, [](const Lane& l) { return l.id == 4; });
    ExpectFrames(stream, held);

    stream.push_back(0x00);
    ExpectFrames(stream, all);
  }
}

// The USB board's lanes over long streams in the item sizes a run sees:
// the board's transfers (40,960 bytes, ending inside the stream), smaller
// blocks and the whole stream at once. One packet of frame 2 in one lane is
// damaged; a lane whose search skips a damaged packet takes the next one in
// the same pass and runs a packet ahead of the others to the end of the
// item, and one that lost a packet stays ahead to the end of the stream.
enum class Damage { kTag0, kHead, kZeros, kMissing };

struct LaneDamage {
  Damage damage;
  int lane;
  int chirpsPerRow;
};

constexpr int kLaneSamples = 4;
constexpr int kDamagedFrame = 2;

// The lanes' chirp that is damaged: the first, the last, row 1's first
// and a middle one.
int DamagedChirp(int lane, int chirps) {
  const int chirp[4] = {0, chirps - 1, 1, chirps / 2};
  return chirp[lane];
}

// The board's bytes of frames 1..frames, packet (frame f, chirp c, lane l)
// damaged as damageOf(f, c, l) says (nothing: sent whole). Every lane
// carries as many bytes as whole frames do, so a lane that lost packets
// ends with the first packets of the frame after.
template <class DamageOf>
Bytes UsbBoardStream(int chirpsPerRow, int frames, DamageOf damageOf) {
  const int perFrame = 2 * chirpsPerRow;
  const size_t laneBytes = static_cast<size_t>(frames) * perFrame * (4 * kLaneSamples + 8);
  std::vector<Bytes> lanes(4);
  for (int l = 0; l < 4; ++l) {
    for (int f = 1; f <= frames + 1; ++f)
      for (int c = 0; c < perFrame; ++c) {
        Bytes packet = UsbBoardPacket(f, c, l, kLaneSamples);
        if (const std::optional<Damage> damage = damageOf(f, c, l)) {
          switch (*damage) {
            case Damage::kTag0: packet[1] &= 0x0F; break;
            case Damage::kHead: packet[0] = 0xAB; break;
            case Damage::kZeros: std::fill(packet.begin(), packet.end(), 0); break;
            case Damage::kMissing: continue;
          }
        }
        Append(lanes[static_cast<size_t>(l)], packet);
      }
    lanes[static_cast<size_t>(l)].resize(laneBytes);
  }
  return Interleave(std::move(lanes));
}

// The packets of the given chirps of frame `frame` in lane `lane` damaged.
Bytes UsbBoardStream(int chirpsPerRow, int frames, Damage damage, int lane, int frame, const std::vector<int>& chirps) {
  return UsbBoardStream(chirpsPerRow, frames, [&](int f, int c, int l) -> std::optional<Damage> {
    if (f == frame && l == lane && std::find(chirps.begin(), chirps.end(), c) != chirps.end()) return damage;
    return std::nullopt;
  });
}

// What the filter must emit for frames 1..frames less frame lost: per frame
// both rows' eight lanes, chirp group g of row r (chirp 2g + r) at g x S.
std::vector<Lane> UsbBoardFrames(int chirpsPerRow, int frames, int lost) {
  const int chirps = 2 * chirpsPerRow;
  std::vector<Lane> out;
  uint64_t id = 0;
  for (int f = 1; f <= frames; ++f) {
    if (f == lost) continue;
    ++id;
    for (int row = 0; row < 2; ++row)
      for (int channel = 0; channel < 8; ++channel) {
        Lane lane{id, row, channel, std::vector<int16_t>(static_cast<size_t>(chirps * kLaneSamples))};
        const int rx = channel / 2;
        for (int g = 0; g < chirpsPerRow; ++g)
          for (int k = 0; k < kLaneSamples; ++k)
            lane.values[static_cast<size_t>(g * kLaneSamples + k)] =
                static_cast<int16_t>(channel % 2 ? (2 * g + row) << 8 | rx << 4 | k : f);
        out.push_back(std::move(lane));
      }
  }
  return out;
}

// Where got first differs from expected, in a few words ("" when equal).
std::string FirstDifference(const std::vector<Lane>& got, const std::vector<Lane>& expected) {
  if (got == expected) return "";
  std::ostringstream os;
  os << got.size() << " items, expected " << expected.size();
  for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
    if (!(got[i] == expected[i])) {
      os << "; item " << i << " is frame " << got[i].id << " row " << got[i].row << " channel " << got[i].channel
         << " starting " << got[i].values.at(0) << ", expected frame " << expected[i].id << " row " << expected[i].row
         << " channel " << expected[i].channel << " starting " << expected[i].values.at(0);
      break;
    }
  return os.str();
}

using UsbBoardLanes = ReplayingRun;

class UsbBoardLanesTest : public UsbBoardLanes, public ::testing::WithParamInterface<LaneDamage> {};

TEST_P(UsbBoardLanesTest, OneDamagedPacketCostsExactlyItsFrameInAnyItemSize) {
  const LaneDamage& d = GetParam();
  tagRADARPARAMETER param;
  UsbBoardRecord(&param, d.chirpsPerRow, kLaneSamples);
  // Long enough that a 40,960-byte item ends inside the stream.
  const int frameBytes = 4 * 2 * d.chirpsPerRow * (4 * kLaneSamples + 8);
  const int frames = std::max(80, 49152 / frameBytes + 1);
  const Bytes stream =
      UsbBoardStream(d.chirpsPerRow, frames, d.damage, d.lane, kDamagedFrame, {DamagedChirp(d.lane, 2 * d.chirpsPerRow)});
  const std::vector<Lane> expected = UsbBoardFrames(d.chirpsPerRow, frames, kDamagedFrame);
  for (size_t item : {stream.size(), size_t{40960}, size_t{2304}, size_t{64}, size_t{4}}) {
    CRadarDataFilter_Garnet_1DFFT filter;
    const std::vector<Lane> got = split_test::Run(filter, param, stream, Blocks(stream.size(), item));
    EXPECT_EQ(FirstDifference(got, expected), "") << "items of " << item << " bytes";
  }
}

std::vector<LaneDamage> LaneDamages() {
  std::vector<LaneDamage> out;
  for (Damage damage : {Damage::kTag0, Damage::kHead, Damage::kZeros, Damage::kMissing})
    for (int lane = 0; lane < 4; ++lane)
      for (int chirpsPerRow = 2; chirpsPerRow <= 4; ++chirpsPerRow) out.push_back({damage, lane, chirpsPerRow});
  return out;
}

std::string LaneDamageName(const ::testing::TestParamInfo<LaneDamage>& info) {
  const char* damage[] = {"Tag0", "HeadByte", "Zeros", "Missing"};
  return std::string(damage[static_cast<int>(info.param.damage)]) + "InLane" + std::to_string(info.param.lane) + "Of" +
         std::to_string(info.param.chirpsPerRow) + "ChirpsPerRow";
}

INSTANTIATE_TEST_SUITE_P(Damages, UsbBoardLanesTest, ::testing::ValuesIn(LaneDamages()), LaneDamageName);

// A lane that lost the first chirp group of the run (both rows' first
// chirps) begins in frame 2 and stays two packets ahead of the others: its
// frames must not be paired with their frames one earlier.
TEST_F(UsbBoardLanes, ALaneThatLostTheRunsFirstChirpsJoinsTheFrameItBegins) {
  tagRADARPARAMETER param;
  UsbBoardRecord(&param, 3, kLaneSamples);
  const int frames = 12;
  const std::vector<Lane> expected = UsbBoardFrames(3, frames, 1);
  for (int lane : {0, 3}) {
    const Bytes stream = UsbBoardStream(3, frames, Damage::kMissing, lane, 1, {0, 1});
    for (size_t item : {stream.size(), size_t{64}}) {
      CRadarDataFilter_Garnet_1DFFT filter;
      const std::vector<Lane> got = split_test::Run(filter, param, stream, Blocks(stream.size(), item));
      EXPECT_EQ(FirstDifference(got, expected), "") << "lane " << lane << ", items of " << item << " bytes";
    }
  }
}

// A frame the board cut short after its first chirp, whose first chirp is
// also damaged in some lanes: in one item a damaged lane's search reaches
// the next frame's first packet in the pass in which the other lanes take
// the short frame's, in small items only after them. Every lane set, in
// the run's first frame and a later one: however the stream is cut, the
// frames the board sent less the short one. (Damage that keeps the bytes:
// a lane without any packet of the short frame reads as one a frame ahead.)
TEST_F(UsbBoardLanes, AShortFrameDamagedInSomeLanesGivesTheSameFramesHoweverTheStreamIsCut) {
  tagRADARPARAMETER param;
  UsbBoardRecord(&param, 2, kLaneSamples);
  const int frames = 5;
  for (Damage damage : {Damage::kHead, Damage::kZeros})
    for (int lanes = 1; lanes < 16; ++lanes)
      for (int shortFrame : {1, 2}) {
        const Bytes stream = UsbBoardStream(2, frames, [&](int f, int c, int l) -> std::optional<Damage> {
          if (f != shortFrame) return std::nullopt;
          if (c > 0) return Damage::kMissing;
          if (lanes >> l & 1) return damage;
          return std::nullopt;
        });
        const std::vector<Lane> expected = UsbBoardFrames(2, frames, shortFrame);
        for (size_t item : {stream.size(), size_t{97}, size_t{24}, size_t{4}, size_t{1}}) {
          CRadarDataFilter_Garnet_1DFFT filter;
          const std::vector<Lane> got = split_test::Run(filter, param, stream, Blocks(stream.size(), item));
          EXPECT_EQ(FirstDifference(got, expected), "")
              << "damage " << static_cast<int>(damage) << " in lanes " << lanes << " (bits) of frame " << shortFrame
              << ", items of " << item << " bytes";
        }
      }
}

// ------------------------------------------------- Garnet streams, judged

using garnet_loss::Board;
using garnet_loss::Harm;
using GarnetLoss = ReplayingRun;

// The frames the chirp filter makes of a board's stream in items of at
// most item bytes (0: the whole stream as one item).
std::vector<Lane> RunGarnet(const garnet_loss::Sent& sent, size_t item) {
  tagRADARPARAMETER param;
  garnet_loss::BoardRecord(sent.board, &param);
  CRadarDataFilter_Garnet_1DFFT filter;
  return split_test::Run(filter, param, sent.stream, Blocks(sent.stream.size(), item ? item : sent.stream.size()));
}

std::vector<int> FramesUpTo(int frames) {
  std::vector<int> out;
  for (int f = 1; f <= frames; ++f) out.push_back(f);
  return out;
}

// Bytes the USB board's lanes carry between two packets (zeros, or garbage
// without a head byte), in one lane or in every lane alike. No packet is
// touched and the chirp indices run on across the bytes, so every frame
// comes out exactly; a lane read as a frame ahead pairs two radar frames
// in every later frame.
struct AddedBytesCase {
  std::string name;
  Board board;
  int lane;  // -1: every lane alike
  size_t length;
  bool zeros;
  int frame, chirp;  // the bytes go in front of this packet
};

void PrintTo(const AddedBytesCase& c, std::ostream* os) { *os << c.name; }

// The board's stream with the case's bytes added to its lanes.
garnet_loss::Sent WithBytesAdded(const AddedBytesCase& c) {
  garnet_loss::Sent sent = garnet_loss::Send(c.board, {});
  const size_t lanes = static_cast<size_t>(c.board.Channels());
  std::vector<Bytes> lane(lanes);
  for (size_t i = 0; i < sent.stream.size(); ++i) lane[i % lanes].push_back(sent.stream[i]);
  Bytes added(c.length, 0);
  if (!c.zeros)
    for (size_t i = 0; i < added.size(); ++i) {
      added[i] = static_cast<unsigned char>(0x13 + 29 * i);
      if (added[i] == 0xAA) added[i] = 0x5A;
    }
  const auto at = static_cast<std::ptrdiff_t>(garnet_loss::PacketOffset(c.board, c.frame, c.chirp, 0));
  for (size_t l = 0; l < lanes; ++l)
    if (c.lane < 0 || static_cast<size_t>(c.lane) == l)
      lane[l].insert(lane[l].begin() + at, added.begin(), added.end());
  sent.stream = split_test::Interleave(std::move(lane));
  return sent;
}

std::vector<AddedBytesCase> AddedBytesCases() {
  std::vector<AddedBytesCase> out;
  Board one;  // the smallest: one chip, both receive channels, 2 chirps of 4 samples
  one.usb = true;
  one.samples = 4;
  one.frames = 10;
  Board two;  // two chips (a transmit row each), 3 chirps per row
  two.usb = true;
  two.chips = 2;
  two.rxBits[1] = 3;
  two.chirpsPerRow = 3;
  two.frames = 8;
  Board single = one;  // receive channel 0 alone
  single.rxBits[0] = 1;
  struct Where {
    const Board& board;
    const char* name;
    int frame, chirp;
  };
  for (const Where& w : {Where{one, "OneChip", 3, 1}, Where{one, "OneChipBetweenFrames", 4, 0},
                         Where{single, "OneChannel", 3, 1}, Where{two, "TwoChips", 3, 1}}) {
    const size_t L = static_cast<size_t>(w.board.PacketLength());
    const int lanes = w.board.Channels();
    for (int lane : {0, lanes - 1, -1}) {
      if (lane > 0 && !w.board.Enabled(lane)) continue;
      for (const auto& [length, zeros, bytes] :
           {std::tuple{size_t{1}, true, "OneZeroByte"}, std::tuple{L - 1, false, "GarbageOfLMinus1"},
            std::tuple{L, false, "GarbageOfL"}, std::tuple{L + 1, false, "GarbageOfLPlus1"},
            std::tuple{2 * L + 5, false, "GarbageOf2LPlus5"}})
        out.push_back({std::string(w.name) + bytes + (lane < 0 ? "InEveryLane" : "InLane" + std::to_string(lane)),
                       w.board, lane, length, zeros, w.frame, w.chirp});
    }
  }
  return out;
}

class UsbBoardLanesAddedBytesTest : public GarnetLoss, public ::testing::WithParamInterface<AddedBytesCase> {};

TEST_P(UsbBoardLanesAddedBytesTest, EveryFrameComesOutExactly) {
  const AddedBytesCase& c = GetParam();
  const garnet_loss::Sent sent = WithBytesAdded(c);
  for (size_t item : {size_t{0}, size_t{1}, size_t{10}})
    EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnet(sent, item), FramesUpTo(c.board.frames)), "")
        << (item ? "items of " + std::to_string(item) + " bytes" : "whole");
}

INSTANTIATE_TEST_SUITE_P(Lanes, UsbBoardLanesAddedBytesTest, ::testing::ValuesIn(AddedBytesCases()),
                         [](const ::testing::TestParamInfo<AddedBytesCase>& info) { return info.param.name; });

// A lane's packets each sent twice, back to back, up to a frame's worth in
// a row: the copies are dropped and their bytes count for no place, so no
// frame is lost and the lane never reads as a frame ahead.
TEST_F(GarnetLoss, UsbLanePacketsSentTwiceCostNoFrameUpToAFramesWorth) {
  Board b;
  b.usb = true;
  b.chirpsPerRow = 3;
  b.frames = 10;
  for (int channel : {0, 1})
    for (int count = 1; count <= b.Chirps(); ++count) {
      const garnet_loss::Sent sent =
          garnet_loss::Send(b, garnet_loss::Damage::Packets(b, channel, 3, 2, count, garnet_loss::Harm::kRepeat));
      for (size_t item : {size_t{0}, size_t{1}, size_t{10}})
        EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnet(sent, item), FramesUpTo(b.frames)), "")
            << "channel " << channel << ", " << count << " packets sent twice, "
            << (item ? "items of " + std::to_string(item) + " bytes" : "whole");
    }
}

// The USB board: a lane behind the others by up to three frames, its
// packets of a frame or more each sent twice (and in the new layout bytes
// added), costs at most the frames whose packets were sent twice: each
// channel keeps four frames while it waits for the others.
TEST_F(GarnetLoss, LaneBehindByUpToThreeFramesCostsOnlyTheFramesItsCopiesTouch) {
  Board b;
  b.usb = true;
  b.chips = 2;
  b.rxBits[1] = 3;
  b.samples = 4;
  b.frames = 12;
  for (int layout = 0; layout <= 1; ++layout)
  for (int chirpsPerRow = 2; chirpsPerRow <= 4; ++chirpsPerRow)
    for (int frames = 1; frames <= 3; ++frames) {
      b.newFormat = layout;
      b.chirpsPerRow = chirpsPerRow;
      const size_t frameBytes = static_cast<size_t>(b.Chirps() * b.PacketLength());
      std::vector<garnet_loss::Damage> damages = {
          garnet_loss::Damage::Packets(b, 0, 3, 0, frames * b.Chirps(), garnet_loss::Harm::kRepeat)};
      // The old layout reads whole frames of bytes added as zeroed packets.
      if (layout) {
        damages.push_back(garnet_loss::Damage::Insert(0, 2 * b.Chirps() + 1, frames * frameBytes - 5, garnet_loss::Harm::kZero));
        damages.push_back(
            garnet_loss::Damage::Insert(0, 2 * b.Chirps() + 1, frames * frameBytes - 7, garnet_loss::Harm::kSample, 7));
      }
      for (const garnet_loss::Damage& d : damages) {
        const garnet_loss::Sent sent = garnet_loss::Send(b, d);
        ASSERT_EQ(garnet_loss::Limit(sent), nullptr) << garnet_loss::Describe(b) << ", " << garnet_loss::Describe(b, d);
        for (size_t item : {size_t{0}, size_t{40960}})
          EXPECT_EQ(garnet_loss::Judge(sent, RunGarnet(sent, item)), "")
              << (item ? ", items of " + std::to_string(item) + " bytes" : ", whole");
      }
    }
}

// New layout, one stream sent channel by channel, 3 chirps per row: a
// disabled channel that the damaged channel fields of two frames' packets
// name seems to send in every frame, but no later frame waits for it.
TEST_F(GarnetLoss, ADisabledChannelNamedByDamagedPacketsCostsNoLaterFrame) {
  Board b;
  b.garnetE = true;
  b.newFormat = 1;
  b.byChannel = true;
  b.chips = 2;
  b.rxBits[0] = 0;
  b.rxBits[1] = 2;
  b.chirpsPerRow = 3;
  b.samples = 4;
  b.frames = 10;
  b.firstCounter = 10;
  for (bool sendsDisabled : {false, true}) {
    b.sendsDisabled = sendsDisabled;
    // Channel 3's packets of frame 1 and all but the last of frame 2 name channel 2.
    const garnet_loss::Sent sent =
        garnet_loss::Send(b, garnet_loss::Damage::Packets(b, 3, 1, 0, 2 * b.Chirps() - 1, garnet_loss::Harm::kChannel, 2));
    ASSERT_EQ(garnet_loss::Limit(sent), nullptr);
    for (size_t item : {size_t{0}, size_t{1}, size_t{10}})
      EXPECT_EQ(garnet_loss::Judge(sent, RunGarnet(sent, item)), "")
          << (sendsDisabled ? "disabled channels sent, " : "") << (item ? "items of " + std::to_string(item) : "whole");
  }
}

// Every board the lost-packet fuzz target builds, undamaged: every frame
// exactly, whole and in small items. On the USB board the lanes are two
// per chip whatever the receive channels, so every mask can be read.
class GarnetBoardShapeTest : public GarnetLoss, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(GarnetBoardShapeTest, EveryBoardGivesEveryFrameUndamaged) {
  const auto [newFormat, usb] = GetParam();
  for (int chips : {1, 2})
    for (int masks = 1; masks < (chips == 1 ? 4 : 16); ++masks)
      for (int chirpsPerRow = 1; chirpsPerRow <= 4; ++chirpsPerRow) {
        Board b;
        b.newFormat = newFormat;
        b.usb = usb;
        b.chips = chips;
        b.rxBits[0] = masks & 3;
        b.rxBits[1] = masks >> 2;
        b.chirpsPerRow = chirpsPerRow;
        b.samples = 2 + (masks + chirpsPerRow) % 3;
        b.frames = 5;
        b.firstCounter = 14;
        const garnet_loss::Sent sent = garnet_loss::Send(b, {});
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnet(sent, item), FramesUpTo(b.frames)), "")
              << garnet_loss::Describe(b) << ", items of " << item;
      }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GarnetBoardShapeTest, ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return std::string(std::get<0>(info.param) ? "New" : "Old") +
                                  (std::get<1>(info.param) ? "UsbLanes" : "Serial");
                         });

// One chip, one transmit row, chirps chirps per frame of 2 samples, the
// receive channels of rxBits, in the old layout: frames enough that the
// stream runs past a 40,960-byte item.
Board OldBoard(int chirps, int rxBits, bool usb) {
  Board b;
  b.usb = usb;
  b.rxBits[0] = rxBits;
  b.chirpsPerRow = chirps;
  const int channels = usb ? 2 : (rxBits & 1) + (rxBits >> 1);
  b.frames = 45000 / (channels * chirps * b.PacketLength()) + 1;
  return b;
}

// A damaged stream of the old layout and what must come out of it.
struct GarnetLossCase {
  std::string name;
  Board board;
  garnet_loss::Damage damage;
  std::vector<int> lost;  // radar frames that may not come out; every other one exactly
  int exactFrom = 0;      // > 0: only radar frames from this one on must come out exactly
  std::vector<size_t> items = {0, 1, 10, 64, 40960};

  // The radar frames that must come out exactly.
  std::vector<int> Expected() const {
    std::vector<int> out;
    for (int f = 1; f <= board.frames; ++f)
      if (std::find(lost.begin(), lost.end(), f) == lost.end()) out.push_back(f);
    return out;
  }
};

void PrintTo(const GarnetLossCase& c, std::ostream* os) { *os << c.name; }

std::vector<GarnetLossCase> GarnetLossCases() {
  std::vector<GarnetLossCase> out;
  const std::vector<size_t> items = {0, 1, 2, 10, 64, 40960};
  // Two chirps per frame, both receive channels: a channel one packet
  // behind the other is exactly half a frame off.
  for (bool usb : {false, true}) {
    const Board b = OldBoard(2, 3, usb);
    const std::string source = usb ? "Lane" : "Channel";
    out.push_back({usb ? "UsbLanesUndamaged" : "SerialUndamaged", b, {}, {}, 0, items});
    for (int x = 0; x < 2; ++x) {
      const std::string first = source + std::to_string(x) + "First";
      const auto firstPacket = [&](Harm harm, int arg) { return garnet_loss::Damage::Packets(b, x, 1, 0, 1, harm, arg); };
      out.push_back({first + "PacketRemoved", b, firstPacket(Harm::kRemove, 0), {1}, 0, items});
      out.push_back({first + "HeadByteAB", b, firstPacket(Harm::kHead, 0xAB), {1}, 0, items});
      out.push_back({first + "PacketShortBy1", b, firstPacket(Harm::kShort, 0), {1}, 0, items});
      if (usb) {
        out.push_back({first + "PacketTag0", b, firstPacket(Harm::kTag, 0), {1}, 0, items});
        out.push_back({first + "PacketZeroed", b, firstPacket(Harm::kZero, 0), {1}, 0, items});
        out.push_back({first + "PacketShortBy15", b, firstPacket(Harm::kShort, 14), {1}, 0, items});
      } else {
        // 1 to 4 bytes among the first 4 of the packet lost.
        const size_t at = garnet_loss::PacketOffset(b, 1, 0, x);
        for (size_t from = 0; from < 4; ++from)
          for (size_t length = 1; from + length <= 4; ++length)
            out.push_back({first + "Bytes" + std::to_string(from) + "To" + std::to_string(from + length) + "Lost", b,
                           garnet_loss::Damage::Range(-1, at + from, length, Harm::kRemove), {1}, 0, items});
      }
      // Frame 4's chirp 1 and frame 5's chirp 0 (removed on the USB board
      // is a lane a frame ahead: not kept apart).
      for (Harm harm : {Harm::kZero, Harm::kRemove})
        if (!usb || harm == Harm::kZero)
          out.push_back({source + std::to_string(x) + "Frame4Chirp1AndFrame5Chirp0" +
                             (harm == Harm::kZero ? "Zeroed" : "Removed"),
                         b, garnet_loss::Damage::Packets(b, x, 4, 1, 2, harm), {4, 5}});
    }
  }
  // Inside frame 2 of 3: channel 0's and 1's chirp 0 and the first 9 bytes
  // of channel 0's chirp 1.
  Board three = OldBoard(2, 3, false);
  three.frames = 3;
  out.push_back({"Frame2Loses41Bytes", three,
                 garnet_loss::Damage::Range(-1, garnet_loss::PacketOffset(three, 2, 0, 0), 41, Harm::kRemove), {2}, 0,
                 {0, 2}});
  // One channel loses a frame's worth, frame 4's chirp 1 to frame 5's chirp
  // 0: where the other channel is enabled it shows where frame 5 begins;
  // alone its frames cannot be told apart until the next whole one.
  for (int chirps = 2; chirps <= 4; ++chirps) {
    const std::string perFrame = std::to_string(chirps) + "ChirpsPerFrame";
    for (int x = 0; x < 2; ++x)
      for (Harm harm : {Harm::kRemove, Harm::kZero}) {
        const Board both = OldBoard(chirps, 3, false);
        out.push_back({"Channel" + std::to_string(x) + "LosesAFrameOf" + perFrame +
                           (harm == Harm::kZero ? "Zeroed" : "Removed"),
                       both, garnet_loss::Damage::Packets(both, x, 4, 1, chirps, harm), {4, 5}});
        for (bool usb : {false, true}) {
          if (!usb && harm == Harm::kZero) continue;
          const Board alone = OldBoard(chirps, 1 << x, usb);
          out.push_back({(usb ? "OnlyLane" : "OnlyChannel") + std::to_string(x) + "LosesAFrameOf" + perFrame +
                             (harm == Harm::kZero ? "Zeroed" : "Removed"),
                         alone, garnet_loss::Damage::Packets(alone, x, 4, 1, chirps, harm), {4, 5}, 6});
        }
      }
  }
  return out;
}

class GarnetLossTest : public GarnetLoss, public ::testing::WithParamInterface<GarnetLossCase> {};

TEST_P(GarnetLossTest, EveryIntactFrameComesOutExactly) {
  const GarnetLossCase& c = GetParam();
  const garnet_loss::Sent sent = garnet_loss::Send(c.board, c.damage);
  ASSERT_EQ(garnet_loss::Limit(sent) != nullptr, c.exactFrom > 0) << "the documented limit";
  const std::vector<int> expected = c.Expected();
  ASSERT_EQ(sent.IntactFrames(), expected);
  for (size_t item : c.items) {
    const std::vector<Lane> got = RunGarnet(sent, item);
    EXPECT_EQ(c.exactFrom ? garnet_loss::ExactFrom(sent, got, c.exactFrom) : garnet_loss::Exactly(sent, got, expected),
              "")
        << (item ? "items of " + std::to_string(item) + " bytes" : "whole");
  }
}

INSTANTIATE_TEST_SUITE_P(OldLayout, GarnetLossTest, ::testing::ValuesIn(GarnetLossCases()),
                         [](const ::testing::TestParamInfo<GarnetLossCase>& info) { return info.param.name; });

// Two chips (a transmit row each): damage to a frame counter, a lane ahead
// where a row's one chirp both starts and completes it, a loss of more
// frames than half the 4-bit counter tells apart, a lane more than half a
// frame ahead.
std::vector<GarnetLossCase> TwoChipLossCases() {
  std::vector<GarnetLossCase> out;
  const auto board = [](int newFormat, bool usb, int rx0, int rx1, int chirpsPerRow, int frames, int firstCounter) {
    Board b;
    b.newFormat = newFormat;
    b.usb = usb;
    b.chips = 2;
    b.rxBits[0] = rx0;
    b.rxBits[1] = rx1;
    b.chirpsPerRow = chirpsPerRow;
    b.frames = frames;
    b.firstCounter = firstCounter;
    return b;
  };
  // Frame 3's chirp 1 of channel 1 reads frame counter 0.
  const Board counter = board(1, false, 2, 1, 1, 8, 7);
  out.push_back({"NewLayoutFrameCounterZeroed", counter,
                 garnet_loss::Damage::Range(-1, garnet_loss::PacketOffset(counter, 3, 1, 1) + 14, 1, Harm::kZero),
                 {3}});
  // A lane that lost the run's first packet runs half a frame ahead.
  const Board lanes = board(1, true, 3, 1, 1, 8, 2);
  out.push_back({"NewLayoutLane0FirstPacketRemoved", lanes, garnet_loss::Damage::Packets(lanes, 0, 1, 0, 1, Harm::kRemove),
                 {1}});
  // From frame 1's last chirp to frame 9's: row 0 completed frame 1 with
  // counter 10, frame 10 carries 3, which reads as older.
  for (Harm harm : {Harm::kRemove, Harm::kZero}) {
    const Board loss = board(1, false, 3, 1, 2, 14, 10);
    const size_t from = garnet_loss::PacketOffset(loss, 1, 3, 0);
    out.push_back({std::string("NewLayoutNineFrames") + (harm == Harm::kZero ? "Zeroed" : "Removed"), loss,
                   garnet_loss::Damage::Range(-1, from, garnet_loss::PacketOffset(loss, 9, 3, 0) - from, harm),
                   {1, 2, 3, 4, 5, 6, 7, 8, 9}});
  }
  // Lane 0 loses three of its four packets of frame 2: it runs more than
  // half a frame ahead.
  const Board ahead = board(0, true, 1, 1, 2, 8, 1);
  out.push_back({"OldLayoutLane0ThreeOfFourPacketsRemoved", ahead,
                 garnet_loss::Damage::Packets(ahead, 0, 2, 1, 3, Harm::kRemove), {2}});
  return out;
}

INSTANTIATE_TEST_SUITE_P(TwoChips, GarnetLossTest, ::testing::ValuesIn(TwoChipLossCases()),
                         [](const ::testing::TestParamInfo<GarnetLossCase>& info) { return info.param.name; });

// The new layout on one stream: the tail info byte of one channel's last
// packet of frame k zeroed, so that its frame counter reads as frame
// k + 1's. Where a row has one chirp that packet both starts and completes
// the channel's frame, and only the order of the channels on the stream
// shows it came too early.
std::vector<GarnetLossCase> CounterReadsNextCases() {
  std::vector<GarnetLossCase> out;
  for (int chips = 1; chips <= 2; ++chips)
    for (int chirpsPerRow = 1; chirpsPerRow <= 2; ++chirpsPerRow)
      for (int k : {1, 3})
        for (int x = 0; x < 2 * chips; ++x) {
          Board b;
          b.newFormat = 1;
          b.chips = chips;
          b.rxBits[0] = 3;
          b.rxBits[1] = chips == 2 ? 3 : 0;
          b.chirpsPerRow = chirpsPerRow;
          b.frames = 8;
          b.firstCounter = 16 - k;
          const size_t tail = garnet_loss::PacketOffset(b, k, b.Chirps() - 1, x) + b.PacketLength() - 2;
          out.push_back({std::to_string(chips) + "Chips" + std::to_string(chirpsPerRow) + "ChirpsPerRowChannel" +
                             std::to_string(x) + "Frame" + std::to_string(k) + "ReadsAsNext",
                         b, garnet_loss::Damage::Range(-1, tail, 1, Harm::kZero), {k}});
        }
  return out;
}

INSTANTIATE_TEST_SUITE_P(NewLayout, GarnetLossTest, ::testing::ValuesIn(CounterReadsNextCases()),
                         [](const ::testing::TestParamInfo<GarnetLossCase>& info) { return info.param.name; });

// The same streams as the MCU unwrapper hands them over: each packet an
// item of its receive channel, so that every channel has a stream of its
// own.
std::vector<Lane> RunGarnetWrapped(const garnet_loss::Sent& sent) {
  tagRADARPARAMETER param;
  garnet_loss::BoardRecord(sent.board, &param);
  const size_t length = static_cast<size_t>(sent.board.PacketLength());
  std::vector<size_t> ends;
  std::vector<int> channels;
  for (size_t i = 0; i < sent.packets.size(); ++i) {
    ends.push_back((i + 1) * length);
    channels.push_back(sent.packets[i].channel);
  }
  CRadarDataFilter_Garnet_1DFFT filter;
  return Run(filter, param, sent.stream, ends, 0, channels);
}

class GarnetWrappedLossTest : public GarnetLoss, public ::testing::WithParamInterface<GarnetLossCase> {};

TEST_P(GarnetWrappedLossTest, EveryIntactFrameComesOutExactly) {
  const GarnetLossCase& c = GetParam();
  const garnet_loss::Sent sent = garnet_loss::Send(c.board, c.damage);
  ASSERT_EQ(sent.stream.size(), sent.packets.size() * static_cast<size_t>(c.board.PacketLength()));
  EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnetWrapped(sent), c.Expected()), "");
}

INSTANTIATE_TEST_SUITE_P(NewLayout, GarnetWrappedLossTest, ::testing::ValuesIn(CounterReadsNextCases()),
                         [](const ::testing::TestParamInfo<GarnetLossCase>& info) { return info.param.name; });

// The new layout on one stream sent channel by channel: every chirp of a
// frame's channel 0, then channel 1's, and so on. With two chirps per
// transmit row or more, a channel's frame ends with a packet other than
// the one that begins it, and the frame counters keep frames apart in
// any send order: every frame comes out exactly, on one stream and as the
// MCU unwrapper's per-channel items.
// The new layout with two or more chirps per transmit row: the chirp
// indices and counters show every packet's place, so any order of a
// chirp's channels, and a frame sent channel by channel, gives every frame.
enum class SendOrder { kChannelByChannel, kLastChannelFirst, kSecondChipFirst };

class GarnetSendOrderTest : public GarnetLoss,
                            public ::testing::WithParamInterface<std::tuple<SendOrder, int, int>> {};

TEST_P(GarnetSendOrderTest, EveryFrameComesOutExactly) {
  const auto [order, chips, chirpsPerRow] = GetParam();
  Board b;
  b.newFormat = 1;
  b.chips = chips;
  b.rxBits[1] = chips == 2 ? 3 : 0;
  b.chirpsPerRow = chirpsPerRow;
  b.frames = 10;
  b.firstCounter = 11;
  garnet_loss::Sent sent = garnet_loss::Send(b, {});
  sent.stream.clear();
  sent.packets.clear();
  const auto send = [&](int f, int c, int x) {
    sent.slots[static_cast<size_t>(((f - 1) * b.Chirps() + c) * b.Channels() + x)] =
        static_cast<int>(sent.packets.size());
    sent.packets.push_back({f, c, x});
    Append(sent.stream, garnet_loss::PacketBytes(b, f, c, x));
  };
  // The channels of one chirp in the order sent.
  std::vector<int> channels;
  for (int x = 0; x < b.Channels(); ++x) channels.push_back(x);
  if (order == SendOrder::kLastChannelFirst) std::reverse(channels.begin(), channels.end());
  if (order == SendOrder::kSecondChipFirst) std::rotate(channels.begin(), channels.begin() + 2, channels.end());
  for (int f = 1; f <= b.frames; ++f)
    if (order == SendOrder::kChannelByChannel) {
      for (int x : channels)
        for (int c = 0; c < b.Chirps(); ++c) send(f, c, x);
    } else {
      for (int c = 0; c < b.Chirps(); ++c)
        for (int x : channels) send(f, c, x);
    }
  for (size_t item : {size_t{0}, size_t{1}, size_t{64}})
    EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnet(sent, item), FramesUpTo(b.frames)), "")
        << (item ? "items of " + std::to_string(item) + " bytes" : "whole");
  EXPECT_EQ(garnet_loss::Exactly(sent, RunGarnetWrapped(sent), FramesUpTo(b.frames)), "") << "per-channel items";
}

std::vector<std::tuple<SendOrder, int, int>> SendOrders() {
  std::vector<std::tuple<SendOrder, int, int>> out;
  for (SendOrder order : {SendOrder::kChannelByChannel, SendOrder::kLastChannelFirst, SendOrder::kSecondChipFirst})
    for (int chips = order == SendOrder::kSecondChipFirst ? 2 : 1; chips <= 2; ++chips)
      for (int chirpsPerRow = 2; chirpsPerRow <= 4; ++chirpsPerRow) out.push_back({order, chips, chirpsPerRow});
  return out;
}

std::string SendOrderName(const ::testing::TestParamInfo<std::tuple<SendOrder, int, int>>& info) {
  static const char* const orders[] = {"ChannelByChannel", "LastChannelFirst", "SecondChipFirst"};
  return std::string(orders[static_cast<int>(std::get<0>(info.param))]) + std::to_string(std::get<1>(info.param)) +
         "Chips" + std::to_string(std::get<2>(info.param)) + "ChirpsPerRow";
}

INSTANTIATE_TEST_SUITE_P(NewLayout, GarnetSendOrderTest, ::testing::ValuesIn(SendOrders()), SendOrderName);

}  // namespace
