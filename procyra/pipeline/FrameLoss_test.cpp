// The loss streams of every data filter that puts frames together from
// packets (FrameLossTestStream.h): every board gives every frame
// undamaged, over the record fields a filter reads that change how it
// gathers frames and the send orders too; values name what they must, and
// the judge finds what a filter can do wrong, inside its documented limits
// too. Then the damage table: one packet's frame counter (or completion
// mark) read as the next, a later or the previous frame's, on every
// filter, whole and in items of 1, 10 and 64 bytes and as the MCU
// wrapper's per-channel streams, judged.
#include "procyra/pipeline/FrameLossTestStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace frame_loss;

namespace {

// A replaying queue waits for its output instead of dropping frames.
class FrameLoss : public ::testing::Test {
protected:
  void SetUp() override { gRadarParameter.ReplayFlag = 1; }
  void TearDown() override { gRadarParameter.ReplayFlag = 0; }
};

// The frames the board's filter makes of the bytes sent, in items of at
// most item bytes (0: whole; the MCU wrapper's items as they are).
std::vector<Lane> RunOnce(const Sent& sent, size_t item) {
  tagRADARPARAMETER param;
  BoardRecord(sent.board, &param);
  std::unique_ptr<CRadarDataFilter> filter = MakeFilter(sent.board.filter);
  return split_test::Run(*filter, param, sent.stream, ItemEnds(sent, item), 0, sent.itemChannels);
}

std::vector<int> FramesUpTo(int frames) {
  std::vector<int> out;
  for (int f = 1; f <= frames; ++f) out.push_back(f);
  return out;
}

// ------------------------------------------------------------ the boards

// The receive channel sets of a board: every set of one chip; with two,
// a few of each chip (none, the first, two inner ones, all) side by side.
std::vector<std::pair<int, int>> RxSets(const Board& b) {
  const int all = (1 << b.RxPerChip()) - 1;
  std::vector<std::pair<int, int>> out;
  if (b.chips == 1) {
    for (int rx0 = 1; rx0 <= all; ++rx0) out.push_back({rx0, 0});
    return out;
  }
  for (int rx0 : std::set<int>{0, 1, all & 6, all})
    for (int rx1 : std::set<int>{0, 1, all & 6, all})
      if (rx0 | rx1) out.push_back({rx0, rx1});
  return out;
}

// The transmitter sets: every set of chip 0 (one chip), chip 0's first
// beside each of chip 1's (two chips); one set where the bits do not choose.
std::vector<std::pair<int, int>> TxSets(const Board& b) {
  if (!b.TxByBits()) return {{1, 0}};
  const int all = (1 << b.TxPerChip()) - 1;
  std::vector<std::pair<int, int>> out;
  if (b.chips == 1)
    for (int tx = 1; tx <= all; ++tx) out.push_back({tx, 0});
  else
    for (int tx = 0; tx <= all; ++tx) out.push_back({1, tx});
  return out;
}

Board BoardOf(Filter f) {
  Board b;
  b.filter = f;
  b.frames = 4;
  return b;
}

// Every board the loss fuzz targets build, undamaged: every frame
// exactly, whole and in small items, on each feed the filter has and in
// both send orders, with and without the disabled channels' packets.
class FrameLossBoardShapeTest : public FrameLoss, public ::testing::WithParamInterface<Filter> {};

TEST_P(FrameLossBoardShapeTest, EveryBoardGivesEveryFrameUndamaged) {
  const Filter filter = GetParam();
  const bool garnet = filter == Filter::kGarnet || filter == Filter::kGarnetMap;
  const bool isMap = BoardOf(filter).IsMap();
  int run = 0;
  for (int chips = 1; chips <= (filter == Filter::kOnyxVMap ? 1 : 2); ++chips) {
    Board base = BoardOf(filter);
    base.chips = chips;
    for (const auto& [rx0, rx1] : RxSets(base))
      for (const auto& [tx0, tx1] : TxSets(base))
        for (int chirpsPerRow = 1; chirpsPerRow <= (isMap ? 1 : 4); ++chirpsPerRow, ++run) {
          Board b = base;
          b.rxBits[0] = rx0;
          b.rxBits[1] = rx1;
          b.txBits[0] = tx0;
          b.txBits[1] = tx1;
          b.chirpsPerRow = chirpsPerRow;
          // The rest turns with the run: kinds, layouts, sizes, counters, feeds, orders.
          b.newFormat = run % 2;
          b.garnetE = run / 2 % 2;
          b.kind = static_cast<Kind>(run % 3);
          b.samples = b.IsRaw() ? 2 + 2 * (run / 3 % 2) : 2 + run % 3;
          b.firstCounter = b.CounterRange() ? (b.CounterRange() - 2 + run) % b.CounterRange() : 0;
          // Quartz A loses a first frame counted 0 (allowed, but here every frame must come).
          if (b.filter == Filter::kQuartzA && b.firstCounter == 0) b.firstCounter = 1;
          b.byChannel = run / 4 % 2;
          b.sendsDisabled = run / 8 % 2;
          const int feed = run / 3 % (garnet ? 3 : 2);
          b.wrapped = feed == 1;
          b.usb = feed == 2;
          // Where the filter cannot read the send order at all (documented).
          const Sent sent = Send(b, {});
          if (Limit(sent)) b.byChannel = false;
          const Sent fed = Send(b, {});
          for (size_t item : {size_t{0}, size_t{7}}) {
            if (b.wrapped && item) continue;
            EXPECT_EQ(Exactly(fed, RunOnce(fed, item), FramesUpTo(b.frames)), "")
                << Describe(b) << (item ? ", items of 7" : ", whole");
          }
        }
  }
}

// The boards of the record fields a filter reads that change how it
// gathers frames, and of the send orders, each over a few chip, channel
// and transmitter sets (the sizes, kinds, counters and feeds turning).
std::vector<Board> FieldBoards(Filter filter) {
  std::vector<Board> bases;
  for (int chips = 1; chips <= (filter == Filter::kOnyxVMap ? 1 : 2); ++chips) {
    Board base = BoardOf(filter);
    base.chips = chips;
    const std::vector<std::pair<int, int>> rx = RxSets(base);
    const std::vector<std::pair<int, int>> tx = TxSets(base);
    // The first and the last sets (one channel; all of them), and one between.
    for (size_t i : std::set<size_t>{0, rx.size() / 2, rx.size() - 1}) {
      Board b = base;
      b.rxBits[0] = rx[i].first;
      b.rxBits[1] = rx[i].second;
      b.txBits[0] = tx[(i + chips) % tx.size()].first;
      b.txBits[1] = tx[(i + chips) % tx.size()].second;
      bases.push_back(b);
    }
  }
  std::vector<Board> out;
  for (const Board& base : bases) {
    const auto add = [&](auto&& set) {
      Board b = base;
      set(b);
      out.push_back(b);
    };
    for (int order = 1; order < 8; ++order)
      add([&](Board& b) {
        b.lastFirst = order & 1;
        b.chip1First = order >> 1 & 1;
        b.byChannel = order >> 2 & 1;
      });
    for (int remap = 1; remap <= 3; ++remap) add([&](Board& b) { b.remap = remap; });
    if (base.ReadsBackground()) add([&](Board& b) { b.background = true; });
    if (base.ReadsLvds()) add([&](Board& b) { b.lvds = true; });
    if (base.ReadsDsRate())
      for (int rate = 2; rate <= 4; ++rate)
        add([&](Board& b) {
          b.dsRate = rate;
          b.dsPhase = rate - 1;
        });
    if (base.ReadsLowPower())
      for (int n = 1; n <= 4; ++n)
        add([&](Board& b) {
          b.lowPower4 = true;
          b.framesPerCounter = n;
          b.frames = 8;
        });
    if (base.ReadsWaves())
      for (int waves = 1; waves <= 4; ++waves)
        for (int mode = 0; mode <= 3; ++mode)
          for (int selected : std::set<int>{-1, 0, waves - 1}) {
            Board b = base;
            b.waves = waves;
            b.waveMode = mode;
            b.selectedWave = selected;
            b.frames = mode == 3 ? 2 * waves + 1 : 4;
            // The MCU's rate with the waves, where the filter reads both.
            if (base.ReadsDsRate()) {
              b.dsRate = 1 + (waves + mode) % 4;
              b.dsPhase = b.dsRate - 1;
            }
            if (Gathers(b)) out.push_back(b);
          }
  }
  return out;
}

// The record fields and send orders, undamaged: where the filter reads the
// order every frame it takes comes out exactly, whole, in small items and
// as the MCU wrapper's streams; where it does not (documented), nothing
// else is wrong with what comes out.
TEST_P(FrameLossBoardShapeTest, EveryRecordFieldAndOrderGivesEveryFrameUndamaged) {
  const Filter filter = GetParam();
  const bool garnet = filter == Filter::kGarnet || filter == Filter::kGarnetMap;
  int run = 0;
  for (Board b : FieldBoards(filter)) {
    ++run;
    b.chirpsPerRow = b.IsMap() ? 1 : 1 + run % 4;
    b.newFormat = run / 2 % 2;
    b.garnetE = run / 3 % 2;
    b.kind = static_cast<Kind>(run % 3);
    b.samples = b.IsRaw() ? 2 + 2 * (run / 3 % 2) : 2 + run % 3;
    b.firstCounter = b.CounterRange() ? (b.CounterRange() - 3 + run) % b.CounterRange() : 0;
    if (b.filter == Filter::kQuartzA && b.firstCounter == 0) b.firstCounter = 1;
    b.sendsDisabled = run / 5 % 2;
    const int feed = b.lvds ? 0 : run / 7 % (garnet ? 3 : 2);
    b.wrapped = feed == 1;
    b.usb = feed == 2;
    Fit(&b);
    const Sent sent = Send(b, {});
    for (size_t item : {size_t{0}, size_t{7}}) {
      if (b.wrapped && item) continue;
      const std::vector<Lane> out = RunOnce(sent, item);
      if (UnreadOrder(b))
        EXPECT_EQ(Judge(sent, out), "") << (item ? "items of 7" : "whole");
      else
        EXPECT_EQ(Exactly(sent, out, EmittedFrames(b)), "") << Describe(b) << (item ? ", items of 7" : ", whole");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, FrameLossBoardShapeTest,
                         ::testing::Values(Filter::kGarnet, Filter::kQuartzB, Filter::kOnyxV, Filter::kQuartzC,
                                           Filter::kQuartzA, Filter::kGarnetMap, Filter::kQuartzBMap,
                                           Filter::kQuartzCMap, Filter::kOnyxVMap),
                         [](const ::testing::TestParamInfo<Filter>& info) {
                           std::string name;
                           for (const char* c = FilterName(info.param); *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// ------------------------------------------------------------ the values

// The judge reads a value only where its I and Q words are tied: a word
// with one byte of I changed, or with a run of its bytes zeroed, names no
// other sample (names below 4 belong to no frame). Quartz A's words use
// another alphabet (its head byte is 0xFF, which no word byte may be).
TEST(FrameLossWords, ADamagedOrZeroedWordNamesNoOtherSample) {
  for (Filter filter : {Filter::kGarnet, Filter::kQuartzA}) {
    SCOPED_TRACE(FilterName(filter));
    Board a;
    a.filter = filter;
    const auto tiedName = [&](const unsigned char w[4]) {
      const int name = ValueCode(a, static_cast<int16_t>(w[0] << 8 | w[1]));
      const int code = ValueCode(a, static_cast<int16_t>(w[2] << 8 | w[3]));
      for (int salt = 0; salt < kSalts && name >= 0 && code >= 0; ++salt)
        if (QCode(name, salt) == code) return name;
      return -1;
    };
    for (int name = 0; name < kNames; ++name)
      for (int salt = 0; salt < (filter == Filter::kQuartzA ? 1 : kSalts); ++salt) {
        const int16_t i = CodeValue(a, name);
        const int16_t q = CodeValue(a, QCode(name, salt));
        const unsigned char word[4] = {static_cast<unsigned char>(static_cast<uint16_t>(i) >> 8),
                                       static_cast<unsigned char>(i),
                                       static_cast<unsigned char>(static_cast<uint16_t>(q) >> 8),
                                       static_cast<unsigned char>(q)};
        if (filter == Filter::kQuartzA) {
          for (unsigned char byte : word) ASSERT_TRUE(byte != 0xFF && byte != 0xAA) << "name " << name;
        }
        ASSERT_EQ(tiedName(word), name);
        for (int from = 0; from < 4; ++from)
          for (int to = from + 1; to <= 4; ++to) {
            unsigned char zeroed[4] = {word[0], word[1], word[2], word[3]};
            std::fill(zeroed + from, zeroed + to, 0);
            const int got = tiedName(zeroed);
            ASSERT_TRUE(got < 4 || got == name) << "name " << name << " salt " << salt << " bytes " << from << ".."
                                                << to;
          }
        if (name % 97 == 0)
          for (int at = 0; at < 2; ++at)
            for (int v = 0; v < 256; ++v) {
              unsigned char changed[4] = {word[0], word[1], word[2], word[3]};
              if (changed[at] == v) continue;
              changed[at] = static_cast<unsigned char>(v);
              ASSERT_EQ(tiedName(changed), -1) << "name " << name << " salt " << salt << " byte " << at << " = " << v;
            }
      }
  }
}

// A raw packet's values are read together: with any one byte changed they
// name no packet at all (Quartz B's 16-bit values and Quartz A's 12-bit
// samples, 2 and 4 to a packet).
TEST(FrameLossWords, ARawPacketWithAByteChangedNamesNoPacket) {
  for (Filter filter : {Filter::kQuartzB, Filter::kQuartzA})
    for (int samples : {2, 4}) {
      Board b;
      b.filter = filter;
      b.kind = Kind::kRaw;
      b.chips = 2;
      b.rxBits[1] = 15;
      b.txBits[1] = 3;
      b.samples = samples;
      b.frames = 3;
      for (int f = 1; f <= b.frames; ++f)
        for (int c = 0; c < b.Chirps(); ++c)
          for (int x = 0; x < b.Channels(); ++x) {
            std::vector<int16_t> values = RawValues(b, f, c, x);
            const std::optional<Name> n = DecodeRaw(b, values.data());
            ASSERT_TRUE(n && n->frame == f && n->chirp == c && n->channel == x) << Describe(b);
            for (size_t k = 0; k < values.size(); ++k)
              for (int shift : {0, 8})
                for (int v = 0; v < 256; ++v) {
                  std::vector<int16_t> changed = values;
                  const uint16_t was = static_cast<uint16_t>(changed[k]);
                  const uint16_t now = static_cast<uint16_t>((was & ~(0xFF << shift)) | v << shift);
                  if (now == was) continue;
                  changed[k] = static_cast<int16_t>(now);
                  // Quartz A reads 12 bits: a change above them reads as none.
                  if (filter == Filter::kQuartzA && (now & 0xFFF) == (was & 0xFFF)) continue;
                  ASSERT_FALSE(DecodeRaw(b, changed.data()))
                      << Describe(b) << ", frame " << f << " chirp " << c << " channel " << x << " value " << k;
                }
          }
    }
}

// ------------------------------------------------------------ the judge

// The judge finds what a filter could do wrong with a stream: fed frames
// as the filter should emit them, then each fault made by hand.
struct JudgeCase {
  const char* name;
  void (*spoil)(const Board& b, std::vector<Lane>& out);
  const char* finds;  // a part of the judge's line, "" when it must find nothing
};

// The items of emitted frame id (1, 2, ..) in out.
std::vector<Lane*> FrameItems(std::vector<Lane>& out, uint64_t id) {
  std::vector<Lane*> items;
  for (Lane& l : out)
    if (l.id == id) items.push_back(&l);
  return items;
}
void Drop(std::vector<Lane>& out, uint64_t id) {
  std::erase_if(out, [id](const Lane& l) { return l.id == id; });
}
// Channel x's two lanes in row 0 of frame id.
std::pair<Lane*, Lane*> ChannelLanes(std::vector<Lane>& out, uint64_t id, int x) {
  std::vector<Lane*> items = FrameItems(out, id);
  return {items[static_cast<size_t>(2 * x)], items[static_cast<size_t>(2 * x + 1)]};
}

const JudgeCase kJudgeCases[] = {
    {"AsSent", [](const Board&, std::vector<Lane>&) {}, ""},
    {"FrameLost", [](const Board&, std::vector<Lane>& out) { Drop(out, 3); }, "intact radar frame 3 lost"},
    {"ChannelOfTheNextFrame",
     [](const Board&, std::vector<Lane>& out) {
       auto [i2, q2] = ChannelLanes(out, 2, 1);
       auto [i3, q3] = ChannelLanes(out, 3, 1);
       i2->values = i3->values;
       q2->values = q3->values;
     },
     "a frame mixes radar frames (2|2,3|2)"},
    {"OneValueOfTheNextFrame",
     [](const Board&, std::vector<Lane>& out) {
       auto [i2, q2] = ChannelLanes(out, 2, 0);
       auto [i3, q3] = ChannelLanes(out, 3, 0);
       i2->values[1] = i3->values[1];
       q2->values[1] = q3->values[1];
     },
     "a frame mixes radar frames (2,3|2|2)"},
    {"ChannelInAnothersLanes",
     [](const Board&, std::vector<Lane>& out) {
       auto [i0, q0] = ChannelLanes(out, 2, 0);
       auto [i1, q1] = ChannelLanes(out, 2, 1);
       i1->values = i0->values;
       q1->values = q0->values;
     },
     "channel 0's frame 2 in channel 1's lanes"},
    {"ChannelInADisabledChannelsLanes",
     [](const Board&, std::vector<Lane>& out) {
       auto [i0, q0] = ChannelLanes(out, 4, 0);
       auto [i3, q3] = ChannelLanes(out, 4, 3);
       i3->values = i0->values;
       q3->values = q0->values;
     },
     "channel 0's frame 4 in channel 3's lanes"},
    {"ValueInAnotherTransmittersRow",
     [](const Board& b, std::vector<Lane>& out) {
       std::vector<Lane*> items = FrameItems(out, 5);
       const size_t rowItems = static_cast<size_t>(2 * b.Channels());
       items[rowItems]->values = items[0]->values;
       items[rowItems + 1]->values = items[1]->values;
     },
     "row 0's frame 5 chirp 0 in row 1"},
    {"FrameTwice",
     [](const Board&, std::vector<Lane>& out) {
       std::vector<Lane> again;
       for (Lane& l : out)
         if (l.id == 2) again.push_back(l);
       for (Lane& l : out) l.id += l.id > 2 ? 1 : 0;
       for (Lane& l : again) l.id = 3;
       out.insert(out.begin() + static_cast<std::ptrdiff_t>(2 * again.size()), again.begin(), again.end());
     },
     "radar frame 2 came out twice"},
    {"FramesSwapped",
     [](const Board&, std::vector<Lane>& out) {
       for (Lane& l : out) l.id = l.id == 2 ? 3 : l.id == 3 ? 2 : l.id;
       std::stable_sort(out.begin(), out.end(), [](const Lane& a, const Lane& b) { return a.id < b.id; });
     },
     "radar frame 2 came out after 3"},
    {"IdRepeated",
     [](const Board&, std::vector<Lane>& out) {
       for (Lane& l : out) l.id -= l.id >= 4 ? 1 : 0;
     },
     "frame id 3 after 3"},
    {"ValueZeroed", [](const Board&, std::vector<Lane>& out) { ChannelLanes(out, 4, 1).second->values[2] = 0; },
     "intact radar frame 4 came out with wrong values (row 0 channel 1 value 2 holds "},
};

class FrameLossJudgeTest : public ::testing::TestWithParam<JudgeCase> {};

// Quartz B chirps: two chips, channels 0, 1 and 4 enabled, both of chip
// 0's transmitters, 2 chirps per row.
TEST_P(FrameLossJudgeTest, FindsWhatTheFilterDidWrong) {
  Board b;
  b.filter = Filter::kQuartzB;
  b.chips = 2;
  b.rxBits[0] = 3;
  b.rxBits[1] = 1;
  b.txBits[0] = 3;
  b.frames = 6;
  const Sent sent = Send(b, {});
  std::vector<Lane> out;
  for (int f = 1; f <= b.frames; ++f) {
    const std::vector<Lane> frame = FrameLanes(b, f, static_cast<uint64_t>(f));
    out.insert(out.end(), frame.begin(), frame.end());
  }
  GetParam().spoil(b, out);
  const std::string line = Judge(sent, out);
  if (*GetParam().finds)
    EXPECT_NE(line.find(GetParam().finds), std::string::npos) << line;
  else
    EXPECT_EQ(line, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, FrameLossJudgeTest, ::testing::ValuesIn(kJudgeCases),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return info.param.name; });

// What the judge allows: the frames the damage touched, and beside them
// only those its allowances name.
TEST(FrameLossJudge, AllowsTheLossesItNamesOnly) {
  Board b;
  b.filter = Filter::kQuartzB;
  b.frames = 6;
  b.chirpsPerRow = 1;
  const auto lostAllowed = [](const Sent& sent) {
    std::vector<int> out;
    for (const auto& [f, why] : MayBeLost(sent)) out.push_back(f);
    return out;
  };
  // Two channels on one stream in the board's order: frame 2 alone.
  EXPECT_EQ(lostAllowed(Send(b, Damage::Packets(b, 0, 2, 0, 1, Harm::kCounterNext))), (std::vector<int>{2}));
  // The previous frame's counter: its own frame alone.
  EXPECT_EQ(lostAllowed(Send(b, Damage::Packets(b, 1, 2, 0, 1, Harm::kCounterPrevious))), (std::vector<int>{2}));
  // One channel: the stream cannot show which packet is damaged.
  Board alone = b;
  alone.rxBits[0] = 1;
  EXPECT_EQ(lostAllowed(Send(alone, Damage::Packets(alone, 0, 2, 0, 1, Harm::kCounterLater, 1))),
            (std::vector<int>{2, 3}));
  // One channel: a frame begun after one that lost its end waits for the
  // channel's next packet, which never comes after the last frame; so do
  // only Quartz B and Onyx V, which count the channel's packets.
  EXPECT_EQ(lostAllowed(Send(alone, Damage::Packets(alone, 0, 5, 0, 1, Harm::kRemove))), (std::vector<int>{5, 6}));
  EXPECT_EQ(lostAllowed(Send(b, Damage::Packets(b, 0, 5, 0, 1, Harm::kRemove))), (std::vector<int>{5}));
  Board quartzC = alone;
  quartzC.filter = Filter::kQuartzC;
  EXPECT_EQ(lostAllowed(Send(quartzC, Damage::Packets(quartzC, 0, 5, 0, 1, Harm::kRemove))), (std::vector<int>{5}));
  // Channel by channel, nor can it; but in the Garnet new layout with two
  // chirps per row, which reads any order, it can.
  Board byChannel = b;
  byChannel.byChannel = true;
  byChannel.chirpsPerRow = 2;
  EXPECT_EQ(lostAllowed(Send(byChannel, Damage::Packets(byChannel, 1, 2, 1, 1, Harm::kCounterNext))),
            (std::vector<int>{2, 3}));
  Board garnet = byChannel;
  garnet.filter = Filter::kGarnet;
  garnet.newFormat = 1;
  EXPECT_EQ(lostAllowed(Send(garnet, Damage::Packets(garnet, 1, 2, 1, 1, Harm::kCounterNext))), (std::vector<int>{2}));
  garnet.byChannel = false;
  garnet.lastFirst = true;
  EXPECT_EQ(lostAllowed(Send(garnet, Damage::Packets(garnet, 1, 2, 1, 1, Harm::kCounterNext))), (std::vector<int>{2}));
  // A repeated packet, or one naming another channel: its frame alone.
  EXPECT_EQ(lostAllowed(Send(b, Damage::Packets(b, 1, 3, 0, 1, Harm::kRepeat))), (std::vector<int>{3}));
  EXPECT_EQ(lostAllowed(Send(b, Damage::Packets(b, 1, 3, 0, 1, Harm::kChannel))), (std::vector<int>{3}));
  // Bytes added between frames 4 and 5: none.
  EXPECT_EQ(lostAllowed(Send(b, Damage::Insert(-1, 7, 3, Harm::kZero))), (std::vector<int>{}));
  // Quartz A: a first frame counted 0 and, with 2 chirps per row, the
  // frame after a damaged first packet.
  Board a;
  a.filter = Filter::kQuartzA;
  a.frames = 6;
  a.firstCounter = 0;
  EXPECT_EQ(lostAllowed(Send(a, Damage::Packets(a, 1, 3, 0, 1, Harm::kRemove))), (std::vector<int>{1, 3, 4}));
  // Its last packet: no frame after it.
  EXPECT_EQ(lostAllowed(Send(a, Damage::Packets(a, 1, 3, 1, 1, Harm::kRemove))), (std::vector<int>{1, 3}));
  // A record the filter refuses: nothing may come out.
  Board none = a;
  none.rxBits[0] = 0;
  const Sent refused = Send(none, {});
  EXPECT_EQ(Judge(refused, {}), "");
  EXPECT_NE(Judge(refused, FrameLanes(none, 1, 1)).find("a refused record gave frames"), std::string::npos);
}

// Where the judge skips its loss checks (the stream cannot show which
// radar frame a packet belongs to), and where it does not.
TEST(FrameLossJudge, KnowsItsLimits) {
  Board b;
  b.newFormat = 1;
  b.chirpsPerRow = 2;
  b.frames = 6;
  // Channel 1's whole frame 3 reads as frame 4's: on one stream in the
  // board's order the other channel's packets between show it; the new
  // layout with two chirps per row reads every order.
  const Damage frame3 = Damage::Packets(b, 1, 3, 0, b.Chirps(), Harm::kCounterNext);
  EXPECT_EQ(Limit(Send(b, frame3)), nullptr);
  Board lanes = b;
  lanes.usb = true;
  EXPECT_NE(Limit(Send(lanes, frame3)), nullptr);
  Board byChannel = b;
  byChannel.byChannel = true;
  EXPECT_EQ(Limit(Send(byChannel, frame3)), nullptr);
  Board quartzB = byChannel;
  quartzB.filter = Filter::kQuartzB;
  EXPECT_NE(Limit(Send(quartzB, Damage::Packets(quartzB, 1, 3, 0, quartzB.Chirps(), Harm::kCounterNext))), nullptr);
  // All but one of its packets: the one left shows it.
  EXPECT_EQ(Limit(Send(lanes, Damage::Packets(b, 1, 3, 1, b.Chirps() - 1, Harm::kCounterNext))), nullptr);
  // The Garnet old layout with one chirp group; sent channel by channel.
  Board old;
  old.chirpsPerRow = 1;
  EXPECT_NE(Limit(Send(old, {})), nullptr);
  old.chirpsPerRow = 2;
  EXPECT_EQ(Limit(Send(old, {})), nullptr);
  old.lastFirst = true;
  EXPECT_EQ(Limit(Send(old, {})), nullptr);
  old.lastFirst = false;
  old.byChannel = true;
  EXPECT_NE(Limit(Send(old, {})), nullptr);
  // The new layout with one chirp per row reads a chirp's channels in
  // their order only; the other filters (but in the order Garnet's new
  // layout reads anyway) too, and they lose frames for good.
  Board one = b;
  one.chirpsPerRow = 1;
  one.lastFirst = true;
  EXPECT_NE(LimitsOf(Send(one, {})).later, nullptr);
  Board reversed = b;
  reversed.lastFirst = true;
  EXPECT_EQ(Limit(Send(reversed, {})), nullptr);
  reversed.filter = Filter::kQuartzBMap;
  EXPECT_NE(LimitsOf(Send(reversed, {})).later, nullptr);
  // The old layout's lanes: whole frames of bytes added to one lane; a
  // lane behind the others by nearly a frame; a lane that lost a frame's
  // worth for good.
  Board oldLanes = old;
  oldLanes.byChannel = false;
  oldLanes.usb = true;
  const size_t frameBytes = static_cast<size_t>(oldLanes.Chirps() * oldLanes.PacketLength());
  EXPECT_NE(Limit(Send(oldLanes, Damage::Insert(1, 4, 2 * frameBytes, Harm::kZero))), nullptr);
  EXPECT_EQ(Limit(Send(oldLanes, Damage::Insert(1, 4, frameBytes - 1, Harm::kZero))), nullptr);
  EXPECT_EQ(Limit(Send(oldLanes, Damage::Insert(-1, 4, frameBytes, Harm::kZero))), nullptr);
  EXPECT_EQ(Limit(Send(oldLanes, Damage::Packets(oldLanes, 1, 2, 0, oldLanes.Chirps() - 1, Harm::kRepeat))), nullptr);
  // Copies put a lane behind: up to three frames cost nothing, more is a limit.
  EXPECT_EQ(Limit(Send(oldLanes, Damage::Packets(oldLanes, 1, 2, 0, 3 * oldLanes.Chirps(), Harm::kRepeat))), nullptr);
  EXPECT_NE(Limit(Send(oldLanes, Damage::Packets(oldLanes, 1, 2, 0, 3 * oldLanes.Chirps() + 1, Harm::kRepeat))),
            nullptr);
  EXPECT_NE(Limit(Send(oldLanes, Damage::Packets(oldLanes, 1, 2, 0, oldLanes.Chirps(), Harm::kRemove))), nullptr);
  // The new layout's lanes: behind or ahead by up to three frames is none;
  // more than three frames off for good, no frame of the lane meets the
  // others' again.
  const size_t L = static_cast<size_t>(lanes.PacketLength());
  const int Q = lanes.Chirps();
  EXPECT_EQ(Limit(Send(lanes, Damage::Insert(0, 4, L + 1, Harm::kZero))), nullptr);
  EXPECT_EQ(Limit(Send(lanes, Damage::Packets(lanes, 0, 2, 0, 3 * Q, Harm::kRepeat))), nullptr);
  EXPECT_EQ(Limit(Send(lanes, Damage::Packets(lanes, 0, 2, 0, 2 * Q, Harm::kRemove))), nullptr);
  EXPECT_NE(LimitsOf(Send(lanes, Damage::Packets(lanes, 0, 1, 0, 3 * Q + 1, Harm::kRepeat))).later, nullptr);
  EXPECT_NE(LimitsOf(Send(lanes, Damage::Range(1, 4, 3 * Q * L + 1, Harm::kRemove))).later, nullptr);
  EXPECT_EQ(Limit(Send(lanes, Damage::Range(-1, 4, 6 * Q * L, Harm::kRemove))), nullptr);
  // The map filters' lanes: a lane a packet off is none.
  Board maps;
  maps.filter = Filter::kGarnetMap;
  maps.usb = true;
  EXPECT_EQ(Limit(Send(maps, Damage::Packets(maps, 1, 3, 0, 1, Harm::kRemove))), nullptr);
  EXPECT_EQ(Limit(Send(maps, Damage::Packets(maps, 1, 3, 0, 1, Harm::kRepeat))), nullptr);
  // Quartz B with one channel: a packet too many; with two in the board's
  // order the other channel shows it.
  Board counted;
  counted.filter = Filter::kQuartzB;
  counted.rxBits[0] = 1;
  EXPECT_NE(Limit(Send(counted, Damage::Packets(counted, 0, 2, 0, 1, Harm::kRepeat))), nullptr);
  counted.rxBits[0] = 3;
  EXPECT_EQ(Limit(Send(counted, Damage::Packets(counted, 0, 2, 0, 1, Harm::kRepeat))), nullptr);
  // Frames under one counter (LowPowerLevel 4): a packet lost moves the
  // rest of the frames under its counter; one frame per counter does not.
  Board lowPower = counted;
  lowPower.lowPower4 = true;
  lowPower.framesPerCounter = 2;
  EXPECT_NE(Limit(Send(lowPower, Damage::Packets(lowPower, 0, 2, 0, 1, Harm::kRemove))), nullptr);
  EXPECT_EQ(Limit(Send(lowPower, Damage::Packets(lowPower, 0, 2, 0, 1, Harm::kSample))), nullptr);
  lowPower.framesPerCounter = 1;
  EXPECT_EQ(Limit(Send(lowPower, Damage::Packets(lowPower, 0, 2, 0, 1, Harm::kRemove))), nullptr);
  // Quartz C in WaveCombineMode 3 numbers a channel's frames by their
  // counters: one chirp 0 lost moves no later frame's wave.
  Board waves;
  waves.filter = Filter::kQuartzC;
  waves.waves = 2;
  waves.waveMode = 3;
  EXPECT_EQ(Limit(Send(waves, Damage::Packets(waves, 0, 2, 0, 1, Harm::kRemove))), nullptr);
}

// A Quartz B board with one channel, 2 chirps per row, frames 1..8; frame
// 2's first packet sent twice puts the stream inside a limit (one channel
// counted by its packets). Out: radar frames as the filter should emit
// them, as frames 1, 2, ...
Board OneChannelCounted() {
  Board b;
  b.filter = Filter::kQuartzB;
  b.rxBits[0] = 1;
  b.frames = 8;
  return b;
}
struct InsideALimit {
  Board b = OneChannelCounted();
  Sent sent = Send(b, Damage::Packets(b, 0, 2, 0, 1, Harm::kRepeat));
  size_t items = static_cast<size_t>(2 * b.Channels() * b.TxRows());
  std::vector<Lane> Out(const std::vector<int>& fs) const {
    std::vector<Lane> out;
    for (size_t i = 0; i < fs.size(); ++i) {
      const std::vector<Lane> frame = FrameLanes(b, fs[i], i + 1);
      out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
  }
};

// Inside a limit only the loss checks are skipped: frames held together
// from two radar frames, a frame twice or out of order are found; so is
// an intact frame lost four or more frames after the damage. The values
// the limit puts in doubt (frame 2's, whose rows may move) are not read.
TEST(FrameLossJudge, FindsWhatALimitDoesNotExcuse) {
  const InsideALimit in;
  ASSERT_NE(Limit(in.sent), nullptr);
  const auto finds = [&](const std::vector<Lane>& out, const std::string& what) {
    const std::string line = Judge(in.sent, out);
    if (what.empty())
      EXPECT_EQ(line, "");
    else
      EXPECT_NE(line.find(what), std::string::npos) << line;
  };
  finds(in.Out({1, 3, 4, 5, 6, 7, 8}), "");
  // Frames 3 to 5 lost: inside the limit.
  finds(in.Out({1, 6, 7, 8}), "");
  // Frame 6, four after the damage: not.
  finds(in.Out({1, 3, 4, 5, 7, 8}), "intact radar frame 6 lost, four or more frames after the damage");
  // Frame 2 with its rows moved (row 0's lanes in row 1): its values are in doubt.
  const size_t n = in.items;
  std::vector<Lane> moved = in.Out({1, 2, 3, 4, 5, 6, 7, 8});
  std::swap(moved[n].values, moved[n + n / 2].values);
  std::swap(moved[n + 1].values, moved[n + n / 2 + 1].values);
  finds(moved, "");
  // A frame of two radar frames, a frame twice, frames out of order.
  std::vector<Lane> paired = in.Out({1, 3, 4, 5, 6, 7, 8});
  paired[4 * n].values[1] = FrameLanes(in.b, 7, 5)[0].values[1];
  paired[4 * n + 1].values[1] = FrameLanes(in.b, 7, 5)[1].values[1];
  finds(paired, "a frame mixes radar frames (6,7)");
  finds(in.Out({1, 3, 4, 4, 5, 6, 7, 8}), "radar frame 4 came out twice");
  finds(in.Out({1, 3, 5, 4, 6, 7, 8}), "radar frame 4 came out after 5");
  // A limit whose frames are lost for good (a chirp's channels out of the
  // order Quartz B reads): frames lost anywhere, but nothing else.
  Board reversed = in.b;
  reversed.rxBits[0] = 3;
  reversed.lastFirst = true;
  const Sent order = Send(reversed, {});
  ASSERT_NE(LimitsOf(order).later, nullptr);
  std::vector<Lane> out;
  for (int f : {1, 2, 2}) {
    const std::vector<Lane> frame = FrameLanes(reversed, f, out.size() / n + 1);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  EXPECT_NE(Judge(order, out).find("radar frame 2 came out twice"), std::string::npos);
  out.resize(n);
  EXPECT_EQ(Judge(order, out), "");
}

// Without a frame counter (the Garnet old layout), a run of packets damaged
// to name another channel reads as a later frame of that channel whose
// other packets were lost: a frame of their values alone may go out on its
// own. With a counter it is the frame twice.
TEST(FrameLossJudge, AFrameOfPacketsNamingAnotherChannelStandsAloneOnlyWithoutACounter) {
  for (int newFormat : {0, 1}) {
    Board b;
    b.newFormat = newFormat;
    b.chips = 2;
    b.rxBits[0] = 1;
    b.rxBits[1] = 0;
    b.sendsDisabled = true;
    b.chirpsPerRow = 2;
    b.frames = 6;
    // Channel 3's frame 3 read as channel 0's.
    const Sent sent = Send(b, Damage::Packets(b, 3, 3, 0, b.Chirps(), Harm::kChannel, 0));
    std::vector<Lane> out;
    for (int f = 1; f <= b.frames; ++f) {
      std::vector<Lane> frame = FrameLanes(b, f, out.size() / FrameLanes(b, 1, 1).size() + 1);
      out.insert(out.end(), frame.begin(), frame.end());
      if (f != 3) continue;
      // Then a frame of channel 3's values of it in channel 0's lanes.
      Board both = b;
      both.rxBits[1] = 2;
      const std::vector<Lane> whole = FrameLanes(both, 3, frame[0].id + 1);
      const size_t lanes = static_cast<size_t>(2 * b.Channels());
      for (size_t i = 0; i < frame.size(); ++i) {
        frame[i].id += 1;
        if (i % lanes < 2) frame[i].values = whole[i + 6].values;
        else std::fill(frame[i].values.begin(), frame[i].values.end(), int16_t{0});
      }
      out.insert(out.end(), frame.begin(), frame.end());
    }
    const std::string line = Judge(sent, out);
    if (newFormat)
      EXPECT_NE(line.find("radar frame 3 came out twice"), std::string::npos) << line;
    else
      EXPECT_EQ(line, "");
  }
}

// The judge reads the frame the record makes: a channel's data in the
// lanes of the channel it is remapped to, only the selected wave's packets,
// in WaveCombineMode 2 the transmitter of the frame's counter.
TEST(FrameLossJudge, ReadsTheFrameTheRecordMakes) {
  const auto asSent = [](const Board& b) {
    std::vector<Lane> out;
    for (int f : EmittedFrames(b)) {
      const std::vector<Lane> frame = FrameLanes(b, f, out.size() / (2 * b.Channels() * b.TxRows()) + 1);
      out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
  };
  Board remapped;
  remapped.filter = Filter::kQuartzB;
  remapped.rxBits[0] = 7;
  remapped.remap = 1;
  remapped.frames = 4;
  EXPECT_EQ(Judge(Send(remapped, {}), asSent(remapped)), "");
  Board unmapped = remapped;
  unmapped.remap = 3;
  EXPECT_NE(Judge(Send(remapped, {}), asSent(unmapped)).find("channel 0's frame 1 in channel 0's lanes"),
            std::string::npos);
  // Two waves in mode 0, wave 1 selected: every other pair of packets.
  Board waves;
  waves.filter = Filter::kQuartzB;
  waves.waves = 2;
  waves.selectedWave = 1;
  waves.frames = 4;
  ASSERT_TRUE(Gathers(waves));
  EXPECT_EQ(Judge(Send(waves, {}), asSent(waves)), "");
  Board all = waves;
  all.selectedWave = -1;
  std::vector<Lane> other = asSent(waves);
  other[0].values = FrameLanes(all, 1, 1)[0].values;
  other[1].values = FrameLanes(all, 1, 1)[1].values;
  EXPECT_NE(Judge(Send(waves, {}), other).find("of a wave not selected"), std::string::npos);
  // WaveCombineMode 3, wave 1 of 2 selected: every other radar frame.
  Board byFrame = waves;
  byFrame.waveMode = 3;
  byFrame.firstCounter = 0;
  EXPECT_EQ(EmittedFrames(byFrame), (std::vector<int>{2, 4}));
  EXPECT_EQ(Judge(Send(byFrame, {}), asSent(byFrame)), "");
  EXPECT_NE(Judge(Send(byFrame, {}), FrameLanes(byFrame, 2, 1)).find("intact radar frame 4 lost"), std::string::npos);
  // WaveCombineMode 2, both transmitters: frame f in the row of counter f's.
  Board byCounter;
  byCounter.filter = Filter::kQuartzB;
  byCounter.txBits[0] = 3;
  byCounter.waveMode = 2;
  byCounter.frames = 4;
  byCounter.firstCounter = 0;
  EXPECT_EQ(Judge(Send(byCounter, {}), asSent(byCounter)), "");
  std::vector<Lane> swapped = asSent(byCounter);
  for (int lane = 0; lane < 8; ++lane) std::swap(swapped[static_cast<size_t>(lane)].values, swapped[static_cast<size_t>(8 + lane)].values);
  EXPECT_NE(Judge(Send(byCounter, {}), swapped).find("row 0's frame 1 chirp 0 in row 1"), std::string::npos);
}

// ------------------------------------------------------------ the table

// One frame counter (mark) damaged: the filter, its channels and
// transmitters, chirps, which packet, and whether it reads as the next
// (or a later) frame's or the previous one's.
struct LossCase {
  std::string name;
  Board board;
  Damage damage;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

Board TableBoard(Filter filter, Kind kind, int chips, int rx0, int rx1, int tx0, int tx1, int chirpsPerRow,
                 int firstCounter) {
  Board b;
  b.filter = filter;
  b.kind = kind;
  b.newFormat = 1;
  b.chips = chips;
  b.rxBits[0] = rx0;
  b.rxBits[1] = rx1;
  b.txBits[0] = tx0;
  b.txBits[1] = tx1;
  b.chirpsPerRow = chirpsPerRow;
  b.frames = 7;
  b.firstCounter = firstCounter;
  return b;
}

std::string HarmName(Harm h, int arg) {
  switch (h) {
    case Harm::kCounterNext: return "ReadsNext";
    case Harm::kCounterLater: return "ReadsPlus" + std::to_string(2 + arg % 4);
    default: return "ReadsPrevious";
  }
}

std::string KindName(const Board& b) {
  if (b.IsMap()) return "";
  if (b.filter == Filter::kGarnet) return b.newFormat ? "NewLayout" : "OldLayout";
  return b.IsRaw() ? "Raw" : b.kind == Kind::kHasFFT || b.filter == Filter::kQuartzA ? "HasFft" : "Fft";
}

std::string CaseName(const Board& b, const std::string& what) {
  std::string filter;
  for (const char* c = FilterName(b.filter); *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) filter += *c;
  std::string tx = b.TxByBits() ? "Tx" + std::to_string(b.txBits[0]) + (b.chips > 1 ? "_" + std::to_string(b.txBits[1]) : "")
                                : "";
  return filter + KindName(b) + std::to_string(b.chips) + "ChipRx" + std::to_string(b.rxBits[0]) +
         (b.chips > 1 ? "_" + std::to_string(b.rxBits[1]) : "") + tx +
         (b.IsMap() ? "" : std::to_string(b.chirpsPerRow) + "ChirpsPerRow") + what;
}

LossCase Counter(const Board& b, int x, int f, int c, Harm h, int arg = 0, const std::string& extra = "") {
  return {CaseName(b, "Channel" + std::to_string(x) + "Frame" + std::to_string(f) +
                          (b.IsMap() ? "Packet" : "Chirp") + std::to_string(c) + HarmName(h, arg) + extra),
          b, Damage::Packets(b, x, f, c, 1, h, arg)};
}

std::vector<LossCase> LossCases() {
  std::vector<LossCase> out;
  const Harm next = Harm::kCounterNext;
  const Harm previous = Harm::kCounterPrevious;
  // The smallest examples first. Quartz B, one chip, channels 0 and 1, one
  // transmitter, 1 chirp of 2 raw samples, counters from 3: frame 2's
  // channel 0 packet reads 5, frame 3's counter. With 2 chirps per row (the
  // last packet of channel 0), and with two alternating transmitters and
  // one channel. The same on Onyx V, and with range FFT.
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (Kind kind : {Kind::kRaw, Kind::kFFT}) {
      const Board one = TableBoard(filter, kind, 1, 3, 0, 1, 0, 1, 3);
      out.push_back(Counter(one, 0, 2, 0, next));
      const Board two = TableBoard(filter, kind, 1, 3, 0, 1, 0, 2, 3);
      out.push_back(Counter(two, 0, 2, 1, next));
      const Board alternating = TableBoard(filter, kind, 1, 1, 0, 3, 0, 1, 3);
      out.push_back(Counter(alternating, 0, 2, 1, next));
    }
  // Quartz C, one chirp per frame, two channels, one or two chips.
  out.push_back(Counter(TableBoard(Filter::kQuartzC, Kind::kFFT, 1, 3, 0, 1, 0, 1, 3), 0, 2, 0, next));
  out.push_back(Counter(TableBoard(Filter::kQuartzC, Kind::kFFT, 2, 1, 1, 1, 0, 1, 3), 4, 2, 0, next));
  // Quartz A, one chirp per row, two channels, one or two chips.
  out.push_back(Counter(TableBoard(Filter::kQuartzA, Kind::kFFT, 1, 3, 0, 1, 0, 1, 3), 0, 2, 0, next));
  out.push_back(Counter(TableBoard(Filter::kQuartzA, Kind::kFFT, 2, 1, 1, 1, 0, 1, 3), 0, 2, 1, next));
  // Each map filter, two channels: the mark read as the next frame's, also
  // by one flipped bit (frame 2's mark even); two transmitters, one channel.
  for (Filter filter : {Filter::kGarnetMap, Filter::kQuartzBMap, Filter::kQuartzCMap, Filter::kOnyxVMap}) {
    out.push_back(Counter(TableBoard(filter, Kind::kFFT, 1, 3, 0, 1, 0, 1, 4), 0, 2, 0, next));
    out.push_back(Counter(TableBoard(filter, Kind::kFFT, 1, 3, 0, 1, 0, 1, 3), 0, 2, 0, next, 0, "ByOneBit"));
    if (filter != Filter::kGarnetMap) {
      const Board alternating = TableBoard(filter, Kind::kFFT, 1, 1, 0, 3, 0, 1, 5);
      out.push_back(Counter(alternating, 0, 2, 0, next));
      out.push_back(Counter(alternating, 0, 2, 1, next));
    }
  }
  // Then per filter: the first or last channel, the first or last chirp of
  // the frame, read as the next frame's or the previous one's, with
  // counters about to wrap.
  struct Config {
    Filter filter;
    Kind kind;
    int chips, rx0, rx1, tx0, tx1, chirpsPerRow;
  };
  const Config configs[] = {
      {Filter::kGarnet, Kind::kFFT, 1, 3, 0, 1, 0, 2},       {Filter::kGarnet, Kind::kFFT, 2, 1, 2, 1, 1, 1},
      {Filter::kQuartzB, Kind::kHasFFT, 1, 9, 0, 3, 0, 2},   {Filter::kQuartzB, Kind::kRaw, 2, 1, 1, 1, 2, 1},
      {Filter::kOnyxV, Kind::kFFT, 1, 3, 0, 5, 0, 2},        {Filter::kQuartzC, Kind::kRaw, 1, 6, 0, 3, 0, 2},
      {Filter::kQuartzC, Kind::kFFT, 2, 1, 8, 1, 1, 1},      {Filter::kQuartzA, Kind::kRaw, 1, 5, 0, 1, 0, 1},
      {Filter::kQuartzA, Kind::kFFT, 2, 3, 0, 1, 0, 2},      {Filter::kGarnetMap, Kind::kFFT, 2, 2, 1, 1, 0, 1},
      {Filter::kQuartzBMap, Kind::kFFT, 2, 1, 4, 1, 2, 1},  {Filter::kQuartzCMap, Kind::kFFT, 1, 12, 0, 3, 0, 1},
      {Filter::kOnyxVMap, Kind::kFFT, 1, 3, 0, 6, 0, 1},
  };
  for (const Config& k : configs) {
    Board b = TableBoard(k.filter, k.kind, k.chips, k.rx0, k.rx1, k.tx0, k.tx1, k.chirpsPerRow, 0);
    b.firstCounter = b.CounterRange() - 3;
    std::vector<int> channels;
    for (int x = 0; x < b.Channels(); ++x)
      if (b.Enabled(x)) channels.push_back(x);
    for (int x : std::set<int>{channels.front(), channels.back()})
      for (int c : std::set<int>{0, b.Chirps() - 1})
        for (Harm h : {next, previous}) out.push_back(Counter(b, x, h == next ? 3 : 4, c, h));
  }
  // A counter read three frames ahead on Quartz C with two transmitters.
  out.push_back(Counter(TableBoard(Filter::kQuartzC, Kind::kFFT, 1, 3, 0, 3, 0, 1, 7), 1, 2, 1, Harm::kCounterLater, 1));
  // The record fields: a board that down-samples (one chirp of each window
  // of MCUDSRate sent), two waves in mode 1 with the second selected, the
  // transmitter by the counter (mode 2), channels remapped, the "adc_lvds"
  // lanes; the first channel's last chirp read as the next frame's, the
  // last channel's first as the previous one's.
  struct Field {
    const char* name;
    Board board;
    void (*set)(Board& b);
  };
  const Field fields[] = {
      {"DsRate2", TableBoard(Filter::kGarnet, Kind::kFFT, 2, 3, 1, 1, 1, 2, 5), [](Board& b) { b.dsRate = 2; b.dsPhase = 1; }},
      {"DsRate3", TableBoard(Filter::kQuartzA, Kind::kFFT, 1, 3, 0, 1, 0, 2, 5), [](Board& b) { b.dsRate = 3; b.dsPhase = 2; }},
      {"DsRate2", TableBoard(Filter::kOnyxV, Kind::kRaw, 1, 3, 0, 3, 0, 1, 5), [](Board& b) { b.dsRate = 2; }},
      {"Wave1Of2Mode1", TableBoard(Filter::kQuartzB, Kind::kFFT, 1, 3, 0, 3, 0, 1, 5),
       [](Board& b) { b.waves = 2; b.waveMode = 1; b.selectedWave = 1; }},
      {"Wave1Of2Mode0", TableBoard(Filter::kQuartzC, Kind::kFFT, 1, 5, 0, 3, 0, 1, 5),
       [](Board& b) { b.waves = 2; b.selectedWave = 1; }},
      {"TxByCounter", TableBoard(Filter::kOnyxV, Kind::kFFT, 1, 3, 0, 5, 0, 2, 5), [](Board& b) { b.waveMode = 2; }},
      {"RemappedInReverse", TableBoard(Filter::kQuartzC, Kind::kRaw, 1, 7, 0, 1, 0, 2, 5), [](Board& b) { b.remap = 2; }},
      {"RemappedOneOn", TableBoard(Filter::kGarnet, Kind::kFFT, 1, 3, 0, 1, 0, 2, 5), [](Board& b) { b.remap = 1; }},
      {"AdcLvds", TableBoard(Filter::kQuartzB, Kind::kRaw, 1, 5, 0, 1, 0, 2, 5), [](Board& b) { b.lvds = true; }},
      {"AdcLvds", TableBoard(Filter::kQuartzBMap, Kind::kFFT, 1, 9, 0, 3, 0, 1, 5), [](Board& b) { b.lvds = true; }},
  };
  for (const Field& field : fields) {
    Board b = field.board;
    field.set(b);
    std::vector<int> channels;
    for (int x = 0; x < b.Channels(); ++x)
      if (b.Enabled(x)) channels.push_back(x);
    out.push_back(Counter(b, channels.front(), 2, b.Chirps() - 1, next, 0, field.name));
    out.push_back(Counter(b, channels.back(), 3, 0, previous, 0, field.name));
  }
  // A map's mark read two and three frames later on the "adc_lvds" lanes:
  // the lane's own order shows it.
  Board lvdsMaps = TableBoard(Filter::kQuartzBMap, Kind::kFFT, 2, 5, 3, 1, 3, 1, 5);
  lvdsMaps.lvds = true;
  for (int arg : {0, 1}) out.push_back(Counter(lvdsMaps, 5, 3, 0, Harm::kCounterLater, arg, "AdcLvds"));
  return out;
}

class FrameLossTableTest : public FrameLoss, public ::testing::WithParamInterface<LossCase> {};

TEST_P(FrameLossTableTest, NoFrameHoldsTwoRadarFramesAndNoIntactFrameIsLost) {
  const LossCase& c = GetParam();
  for (bool wrapped : {false, true}) {
    // The "adc_lvds" lanes are one stream.
    if (wrapped && c.board.lvds) continue;
    Board b = c.board;
    b.wrapped = wrapped;
    const Sent sent = Send(b, c.damage);
    ASSERT_EQ(Limit(sent), nullptr);
    ASSERT_FALSE(sent.Intact(c.damage.first / b.Chirps() + 1)) << "the damage does nothing";
    if (c.name.ends_with("ByOneBit")) {
      // The damaged packet differs from the one sent in one bit.
      const int f = c.damage.first / b.Chirps() + 1;
      const Bytes was = PacketBytes(b, f, c.damage.first % b.Chirps(), c.damage.channel);
      Bytes now = was;
      HarmPacket(b, c.damage.harm, c.damage.arg, f, c.damage.first % b.Chirps(), c.damage.channel, now);
      int bits = 0;
      for (size_t i = 0; i < was.size(); ++i) bits += std::popcount(static_cast<unsigned>(was[i] ^ now[i]));
      ASSERT_EQ(bits, 1);
    }
    for (size_t item : {size_t{0}, size_t{1}, size_t{10}, size_t{64}}) {
      if (wrapped && item) continue;
      EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "")
          << (wrapped ? "as the MCU wrapper's channel streams" : item ? "items of " + std::to_string(item) : "whole");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counters, FrameLossTableTest, ::testing::ValuesIn(LossCases()),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return info.param.name; });

// Quartz C keeps a packet's frame counter and receive channel in one tail
// byte: one damaged byte can make a packet of one channel and frame read as
// another channel's of another frame. Every counter and channel the byte
// can name (its chip bits, on one chip, name that chip whatever they hold),
// on one packet of frame 2 of each channel sent, chirps and maps, one
// channel enabled (first, between, last) or two, the disabled channels'
// packets sent too or not, whole and in items of 10: no frame holds two
// radar frames or comes out twice, and no intact frame is lost but where
// the judge allows it.
TEST_F(FrameLoss, QuartzCTailByteDamagedToAnyValueNeverPairsNorSendsAFrameTwice) {
  for (Filter filter : {Filter::kQuartzC, Filter::kQuartzCMap})
    for (int rx0 : {1, 2, 8, 3})
      for (bool sendsDisabled : {false, true}) {
        Board b;
        b.filter = filter;
        b.rxBits[0] = rx0;
        b.txBits[0] = 2;
        b.chirpsPerRow = 1;
        b.sendsDisabled = sendsDisabled;
        b.frames = 5;
        b.firstCounter = 5;
        for (int x = 0; x < b.Channels(); ++x) {
          if (!b.Sends(x)) continue;
          for (int named = 0; named < 64; ++named) {
            const int value = named << 2 | (named & 3);
            Sent sent = Send(b, {});
            SentPacket& p = *const_cast<SentPacket*>(sent.At(2, 0, x));
            const Bytes was(sent.stream.begin() + static_cast<std::ptrdiff_t>(p.from),
                            sent.stream.begin() + static_cast<std::ptrdiff_t>(p.to));
            Bytes now = was;
            now[now.size() - 2] = static_cast<unsigned char>(value);
            if (now == was) continue;
            std::copy(now.begin(), now.end(), sent.stream.begin() + static_cast<std::ptrdiff_t>(p.from));
            p.touched = p.lost = true;
            ReadAsDamaged(b, was, now, &p);
            for (size_t item : {size_t{0}, size_t{10}})
              EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "")
                  << "channel " << x << "'s tail byte " << value << (item ? ", items of 10" : ", whole");
          }
        }
      }
}

}  // namespace

namespace {

// A Garnet new-layout board of two channels, two chirps per row and seven
// frames, sent in one of eight orders: bit 0 the last channel first, bit 1
// channel by channel, bit 2 as the MCU wrapper's streams.
Board GarnetTwoChannels(int order, int firstCounter) {
  Board b;
  b.filter = Filter::kGarnet;
  b.newFormat = 1;
  b.rxBits[0] = 3;
  b.chirpsPerRow = 2;
  b.frames = 7;
  b.firstCounter = firstCounter;
  b.lastFirst = order & 1;
  b.byChannel = order >> 1 & 1;
  b.wrapped = order >> 2 & 1;
  return b;
}

// The Garnet new layout with more than one packet per channel a frame
// reads any order of a chirp's channels, the board's own, which it keeps
// frame after frame. A channel's packets of two whole frames with their
// counter read as the frame before's or after's (each frame's chirps in
// sequence): on one stream and as the MCU wrapper's streams, chirp by
// chirp and channel by channel, in either order of channels, no frame
// pairs two radar frames and no intact frame is lost.
TEST_F(FrameLoss, GarnetWholeFramesReadAsAnothersNeverPairInAnyOrderOfChannels) {
  for (int order = 0; order < 8; ++order)
    for (Harm harm : {Harm::kCounterPrevious, Harm::kCounterNext})
      for (int x : {0, 1}) {
        const Board b = GarnetTwoChannels(order, 14);
        const Sent sent = Send(b, Damage::Packets(b, x, 3, 0, 2 * b.Chirps(), harm));
        for (size_t item : {size_t{0}, size_t{7}}) {
          if (b.wrapped && item) continue;
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << (item ? "items of 7" : "whole");
        }
      }
}

// The same from the stream's first frame on: until the stream shows the
// board's order, a channel whose first frames read the counters before or
// after theirs is a board that sends its channels in another order, begun
// mid-frame. A first frame in doubt goes out once its parts have completed
// the frames after it in its order, so none pairs two radar frames, and
// the frames the damaged ones showed in another order do not hold back
// the intact ones after them. With two chips a channel's rows interleave
// chirp by chirp: the channel, not its row, is the one in doubt. A row
// that completed its frame and reads that frame's counter again begins it
// again (from the first frame's last chirp on, the channel's next frame
// read as the first).
TEST_F(FrameLoss, GarnetFirstFramesReadAsAnothersNeverPair) {
  for (int chips : {1, 2})
    for (int order = 0; order < 8; ++order)
      for (auto [harm, frames] : {std::pair{Harm::kCounterPrevious, 1}, std::pair{Harm::kCounterPrevious, 2},
                                  std::pair{Harm::kCounterNext, 1}, std::pair{Harm::kCounterNext, 2}})
        for (int chirp : {0, 1, -1})
          for (int x : {0, 1}) {
            Board b = GarnetTwoChannels(order, 15);
            if (chips == 2) {
              b.chips = 2;
              b.rxBits[1] = 3;
              b.sendsDisabled = true;
              b.samples = 3;
            }
            const int from = chirp < 0 ? b.Chirps() - 1 : chirp;
            const Sent sent = Send(b, Damage::Packets(b, x, 1, from, frames * b.Chirps(), harm));
            for (size_t item : {size_t{0}, size_t{7}}) {
              if (b.wrapped && item) continue;
              EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << (item ? "items of 7" : "whole");
            }
          }
}

// One enabled channel has no other to pair with: a damaged first frame
// puts none after it in doubt, and a stream of three frames gives both
// intact ones (the channel's rows on two chips are not others).
TEST_F(FrameLoss, GarnetOneChannelFirstFrameDamagedCostsOnlyIt) {
  for (Harm harm : {Harm::kCount, Harm::kRemove, Harm::kCounterPrevious, Harm::kChirp})
    for (int chirp : {0, 2}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.chips = 2;
      b.rxBits[0] = 0;
      b.rxBits[1] = 1;
      b.chirpsPerRow = 4;
      b.frames = 3;
      b.firstCounter = 9;
      const Sent sent = Send(b, Damage::Packets(b, 2, 1, chirp, 1, harm));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << "chirp " << chirp;
    }
}

// One channel's begin of a frame damaged (its first chirp read as the
// next one, or its counter as the next frame's) is out of its place once:
// the frames after it keep the board's order and come out, whichever
// channel it was, enabled or not, on one stream and on the MCU wrapper's.
TEST_F(FrameLoss, GarnetOneDamagedBeginLosesNoLaterFrame) {
  for (Harm harm : {Harm::kChirp, Harm::kCounterNext})
    for (bool wrapped : {false, true})
      for (int x = 0; x < 4; ++x) {
        Board b;
        b.filter = Filter::kGarnet;
        b.newFormat = 1;
        b.chips = 2;
        b.rxBits[0] = 1;
        b.rxBits[1] = 3;
        b.sendsDisabled = true;
        b.byChannel = wrapped;
        b.wrapped = wrapped;
        b.chirpsPerRow = 4;
        b.samples = 2;
        b.frames = 8;
        b.firstCounter = 15;
        const Sent sent = Send(b, Damage::Packets(b, x, 1, 0, 1, harm));
        for (size_t item : {size_t{0}, size_t{7}}) {
          if (wrapped && item) continue;
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << (item ? "items of 7" : "whole");
        }
      }
}

// A row that began a frame from a damaged counter gives it up when its
// channel starts again; its next begin of that frame, in the board's
// order, is the one the order is learnt from, and the frames after it come
// out (one enabled channel sent channel by channel, its later chirps read
// as the next frame's).
TEST_F(FrameLoss, GarnetBeginGivenUpTeachesNoOrder) {
  for (int from : {1, 2})
    for (int count : {1, 2, 3}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.chips = 2;
      b.rxBits[0] = 0;
      b.rxBits[1] = 2;
      b.sendsDisabled = true;
      b.byChannel = true;
      b.chirpsPerRow = 2;
      b.samples = 2;
      b.frames = 8;
      b.firstCounter = 6;
      const Sent sent = Send(b, Damage::Packets(b, 3, from, 1, count, Harm::kCounterNext));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << "frame " << from << ", " << count << " packets";
    }
}

// Half the counter range of frames or more lost inside the stream's first
// frame, before any frame went out: the parts of the first frame left from
// before the gap, and the frames after it that sort before them by the
// first counter, must not cost the frames after the gap.
TEST_F(FrameLoss, GarnetGapBeforeTheFirstFrameOutLosesNoLaterFrame) {
  for (bool garnetE : {false, true})
    for (int frames : {7, 8, 10}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.garnetE = garnetE;
      b.chips = 2;
      b.rxBits[0] = 3;
      b.rxBits[1] = 3;
      b.sendsDisabled = true;
      b.byChannel = true;
      b.chirpsPerRow = 4;
      b.samples = 3;
      b.frames = frames + 5;
      b.firstCounter = 7;
      const size_t L = static_cast<size_t>(b.PacketLength());
      const size_t frame = static_cast<size_t>(b.Chirps() * b.Channels()) * L;
      const Sent sent = Send(b, Damage::Range(-1, 25 * L + 11, frames * frame, Harm::kZero));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// A zeroed run from inside the stream's first frame leaves parts of it
// before the run; the first frame whole after it is in doubt (its last
// channel began it after the others completed it) and waits for the two
// after it. The frames after it must not sort before it by the mark of a
// part left before the run: the intact frames after the run come out.
TEST_F(FrameLoss, GarnetPartLeftBeforeARunSortsNoFrameBeforeTheFirstWhole) {
  for (int first : {15, 7, 2})
    for (int leftPackets : {7, 20})
      for (int runFrames : {6, 7}) {
        Board b;
        b.filter = Filter::kGarnet;
        b.newFormat = 1;
        b.garnetE = true;
        b.byChannel = true;
        b.chips = 2;
        b.rxBits[0] = 3;
        b.rxBits[1] = 3;
        b.chirpsPerRow = 4;
        b.samples = 3;
        b.frames = 12;
        b.firstCounter = first;
        const size_t L = static_cast<size_t>(b.PacketLength());
        const size_t frame = static_cast<size_t>(b.Chirps() * b.Channels()) * L;
        const size_t from = static_cast<size_t>(leftPackets) * L + 11;
        const Sent sent = Send(b, Damage::Range(-1, from, static_cast<size_t>(runFrames) * frame + 152, Harm::kZero));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// The Garnet D old layout's tail repeats the chirp index: a packet whose
// header reads another index tells neither its row nor its place in the
// channel's frame. Sent channel by channel (read as no frame at all), such
// packets never complete a channel's frame with another frame's data.
TEST_F(FrameLoss, GarnetOldLayoutChirpIndexTheTailContradictsNeverPairs) {
  for (bool byChannel : {true, false})
    for (int dsRate : {1, 4})
      for (int count : {2, 3, 4}) {
        Board b;
        b.filter = Filter::kGarnet;
        b.rxBits[0] = 3;
        b.byChannel = byChannel;
        b.chirpsPerRow = 2;
        b.samples = 3;
        b.frames = 9;
        b.dsRate = dsRate;
        b.dsPhase = dsRate - 1;
        const Sent sent = Send(b, Damage::Packets(b, 1, 7, 1, count, Harm::kChirp, 0));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// Garnet new layout, one packet per channel and frame, read in send order
// with the channels remapped: the order of the packets is the board's
// channel order before remapping. A channel's counter read as a later
// frame's puts that frame in doubt when the stream goes back, and the
// channel sent first in the next frame takes its packet, whichever of the
// remapped channels it is.
TEST_F(FrameLoss, GarnetRemappedChannelsKeepTheSendOrder) {
  for (int remap : {1, 2})
    for (bool wrapped : {false, true})
      for (int channel : {0, 1})
        for (int count : {1, 2}) {
          Board b;
          b.filter = Filter::kGarnet;
          b.newFormat = 1;
          b.wrapped = b.byChannel = wrapped;
          b.rxBits[0] = 3;
          b.chirpsPerRow = 1;
          b.samples = 2;
          b.frames = 9;
          b.remap = remap;
          const Sent sent = Send(b, Damage::Packets(b, channel, 4, 0, count, Harm::kCounterLater, 3));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
}

// Garnet E's old layout on the USB board: a lane's packets whose chirp
// indices are damaged alike agree with one another, and move the lane's
// offset as bytes lost would, for up to three frames' packets. Where the
// run ends, the lane goes back to the offset before it (not on by bytes
// gained): the channel's frame under way, begun under the other offset,
// and what it completed under it never go out with the other channels'
// frames, and the frames after come out. A longer run (four to six
// frames' packets) stands as the lane's offset: where it ends, the frame
// the run's last packets filled is numbered again, and what the channel
// completed of it never goes out with the intact frame's packets.
TEST_F(FrameLoss, GarnetLaneBackFromDamagedChirpIndicesNeverPairs) {
  struct Case {
    int rxBits0, rxBits1, chirpsPerRow, dsRate, channel, frame, count, arg;
  };
  const Case cases[] = {
      {2, 3, 3, 1, 3, 9, 6, 1},   {2, 3, 3, 1, 3, 9, 9, 12},  {2, 3, 3, 1, 3, 9, 12, 14},
      {2, 3, 3, 2, 3, 9, 6, 1},   {2, 3, 3, 2, 3, 9, 12, 12}, {2, 3, 3, 2, 3, 9, 12, 14},
      {3, 2, 3, 4, 1, 4, 10, 0},  {3, 2, 3, 4, 1, 4, 16, 0},  {3, 2, 4, 4, 1, 4, 12, 0},
      {3, 2, 2, 4, 1, 4, 12, 8},
      {3, 2, 2, 2, 1, 4, 16, 12}, {3, 2, 2, 2, 1, 4, 24, 12}, {3, 2, 2, 4, 1, 4, 16, 8},
      {3, 2, 2, 4, 1, 4, 20, 8},  {3, 2, 2, 4, 1, 4, 24, 8},  {3, 2, 3, 2, 1, 4, 30, 12},
      {3, 2, 4, 2, 1, 4, 40, 12},
  };
  for (const Case& c : cases) {
    Board b;
    b.filter = Filter::kGarnet;
    b.garnetE = true;
    b.usb = true;
    b.chips = 2;
    b.rxBits[0] = c.rxBits0;
    b.rxBits[1] = c.rxBits1;
    b.chirpsPerRow = c.chirpsPerRow;
    b.samples = 4;
    b.frames = 11;
    b.dsRate = c.dsRate;
    b.dsPhase = c.dsRate - 1;
    const Sent sent = Send(b, Damage::Packets(b, c.channel, c.frame, 0, c.count, Harm::kChirp, c.arg));
    EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
  }
}

// The Garnet old layout on one stream: a channel's packet read with the
// chirp index that begins frames (its channel's last of frame 2, or all
// of its packets of frames 2 and 3, read as a wrapped index) begins a
// frame in the place of the channel that begins them. The next frame's
// packets of that chirp are its own frame's, not the damaged packet's:
// every intact frame after it comes out, whichever channel was damaged,
// in every send order, on one chip and two, serial and as the MCU
// wrapper's channel streams.
TEST_F(FrameLoss, GarnetOldLayoutChirpIndexReadAsTheFirstLosesNoLaterFrame) {
  struct Shape {
    int chips, rx0, rx1;
    bool sendsDisabled;
    int dsRate;
  };
  const Shape shapes[] = {{1, 3, 0, false, 1}, {2, 3, 3, false, 1}, {2, 2, 1, true, 1}, {1, 3, 0, false, 4}};
  for (const Shape& shape : shapes)
    for (bool wrapped : {false, true})
      for (int order = 0; order < 4; ++order)
        for (int frames : {1, 2}) {
          Board b;
          b.filter = Filter::kGarnet;
          b.garnetE = true;
          b.wrapped = wrapped;
          b.chips = shape.chips;
          b.rxBits[0] = shape.rx0;
          b.rxBits[1] = shape.rx1;
          b.sendsDisabled = shape.sendsDisabled;
          b.lastFirst = (order & 1) != 0;
          b.chip1First = (order & 2) != 0;
          if (b.chip1First && b.chips == 1) continue;
          b.chirpsPerRow = 2;
          b.samples = 2;
          b.frames = 6;
          b.dsRate = shape.dsRate;
          b.dsPhase = shape.dsRate - 1;
          const int last = b.Chirps() - 1;
          // The shift that makes the last chirp's index read the first's.
          const int arg = ((b.ChirpIndex(0) - b.ChirpIndex(last) - 1) % 16 + 16) % 16;
          for (int x = 0; x < b.Channels(); ++x) {
            if (!b.Sends(x)) continue;
            const Damage d = frames == 1 ? Damage::Packets(b, x, 2, last, 1, Harm::kChirp, arg)
                                         : Damage::Packets(b, x, 2, 0, 2 * b.Chirps(), Harm::kChirp, arg);
            const Sent sent = Send(b, d);
            EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
          }
        }
}

// One chirp per transmit row, so a frame's rows share one group: a frame's
// chirp indices read lower (into the other row) complete it with its rows
// turned. The next frame's first packet, of a row that completed the frame
// before, begins the next frame though its index rises under the new
// counter; the frames after come out, on every source.
TEST_F(FrameLoss, GarnetRowsSharingAGroupAfterIndicesReadLowerLoseNoLaterFrame) {
  for (int source = 0; source < 3; ++source)
    for (int dsRate : {1, 4}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.garnetE = true;
      b.usb = source == 1;
      b.wrapped = b.byChannel = source == 2;
      b.chips = 2;
      b.rxBits[0] = 2;
      b.rxBits[1] = 0;
      b.chirpsPerRow = 1;
      b.samples = 4;
      b.frames = 9;
      b.firstCounter = 8;
      b.dsRate = dsRate;
      b.dsPhase = dsRate - 1;
      const Sent sent = Send(b, Damage::Packets(b, 1, 4, 0, 2, Harm::kChirp, 12));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// A channel's rows begin its frames in the order of their chirps. Where
// damaged chirp indices made them read the other way round in the frame
// the order was learnt from, the frames after it still come out.
TEST_F(FrameLoss, GarnetRowsOfAChannelTeachNoOrderOfTheBoards) {
  for (bool wrapped : {false, true})
    for (int dsRate : {1, 4}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.wrapped = wrapped;
      b.byChannel = true;
      b.chips = 2;
      b.rxBits[0] = 0;
      b.rxBits[1] = 2;
      b.chirpsPerRow = 3;
      b.samples = 2;
      b.frames = 8;
      b.firstCounter = 0;
      b.dsRate = dsRate;
      const Sent sent = Send(b, Damage::Packets(b, 3, 1, 0, 4, Harm::kChirp, 0));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// Quartz C with one part per frame holds a completion that follows other
// channels' packets until the next packet: packets of the one enabled
// channel read as other channels' make its next frames wait, and the next
// frame's packet confirms them and lets them out; none is lost, chirps or
// maps, but the stream's last after them (it waits for a next packet).
TEST_F(FrameLoss, QuartzCPacketsReadAsAnotherChannelsCostOnlyTheirFrames) {
  for (Filter filter : {Filter::kQuartzC, Filter::kQuartzCMap})
    for (int from : {6, 7})
      for (int arg = 0; arg < 8; ++arg) {
        Board b;
        b.filter = filter;
        b.chips = 2;
        b.rxBits[0] = 1;
        b.rxBits[1] = 0;
        b.txBits[0] = 1;
        b.chirpsPerRow = 1;
        b.frames = 10;
        b.firstCounter = 7;
        const Sent sent = Send(b, Damage::Packets(b, 0, from, 0, 2, Harm::kChannel, arg));
        for (size_t item : {size_t{0}, size_t{10}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << "arg " << arg << (item ? ", items of 10" : ", whole");
      }
}

// One channel's packets of a frame and more read as a frame further on
// than the frames just out: the window goes back once the frames after
// where the stream went back complete in turn, and they come out.
TEST_F(FrameLoss, GarnetRunReadAsAFarLaterFrameLosesOnlyItsFrames) {
  for (bool garnetE : {false, true})
    for (int count : {8, 12})
      for (int arg : {1, 2, 3}) {
        Board b;
        b.filter = Filter::kGarnet;
        b.newFormat = 1;
        b.garnetE = garnetE;
        b.chips = 2;
        b.rxBits[0] = 1;
        b.rxBits[1] = 0;
        b.chirpsPerRow = 4;
        b.samples = 2;
        b.frames = 8;
        b.firstCounter = 15;
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, count, Harm::kCounterLater, arg));
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << (item ? "items of 7" : "whole");
      }
}

// Onyx V with MCUDSRate sends one packet of each window: a packet under
// a counter past the frame's last is surplus, never a value left in a row
// the board does not fill for the next frame to take along (with a wave
// selected or all).
TEST_F(FrameLoss, OnyxVDownsampledSurplusPacketNeverLandsInAnotherFrame) {
  for (Harm harm : {Harm::kCounterPrevious, Harm::kRepeat})
    for (int rate : {2, 4})
      for (int selected : {-1, 0}) {
        Board b;
        b.filter = Filter::kOnyxV;
        b.kind = Kind::kRaw;
        b.rxBits[0] = 1;
        b.txBits[0] = 6;
        b.waveMode = 1;
        b.selectedWave = selected;
        b.chirpsPerRow = 3;
        b.samples = 4;
        b.dsRate = rate;
        b.dsPhase = rate - 1;
        b.frames = 7;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 3, 0, 1, harm));
        for (size_t item : {size_t{0}, size_t{4}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << "rate " << rate << (item ? ", items of 4" : ", whole");
      }
}

// A channel counted by its packets: a frame's first packet read under the
// counter of the frame before is one too many there. That frame began
// after a whole one and completed before the surplus came (with two
// channels, the other's frame whole too): it comes out exactly, and so
// does every frame after the damaged one (a wave selected or all, several
// transmitters, down-sampled or not, whole or in items).
TEST_F(FrameLoss, FirstPacketReadAsTheFrameBeforesCostsOnlyItsOwnFrame) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int rx : {1, 3})
      for (int selected : {-1, 0})
        for (int rate : {1, 2}) {
          Board b;
          b.filter = filter;
          b.kind = Kind::kRaw;
          b.rxBits[0] = rx;
          b.txBits[0] = 6;
          b.waves = 3;
          b.waveMode = 1;
          b.selectedWave = selected;
          b.chirpsPerRow = 3;
          b.samples = 4;
          b.dsRate = filter == Filter::kOnyxV ? rate : 1;
          b.frames = 7;
          Fit(&b);
          for (int frame : {2, 4}) {
            const Sent sent = Send(b, Damage::Packets(b, 0, frame, 0, 1, Harm::kCounterPrevious));
            for (size_t item : {size_t{0}, size_t{5}})
              EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "")
                  << Describe(b, sent.damage) << (item ? ", items of 5" : ", whole");
          }
        }
}

// With a wave selected a frame of another wave writes no row: where its
// last packet reads the next frame's counter, that packet begins the next
// frame under its counter, and the frame it completed early is in doubt
// (it paired the two radar frames). Onyx V and Quartz B alike, one channel
// or two.
TEST_F(FrameLoss, FrameOfAWaveNotSelectedThatLostItsEndNeverPairs) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int rx : {1, 3})
      for (int mode : {0, 3}) {
        Board b;
        b.filter = filter;
        b.rxBits[0] = rx;
        b.txBits[0] = 2;
        b.waves = 2;
        b.waveMode = mode;
        b.selectedWave = 0;
        b.chirpsPerRow = 4;
        b.samples = 2;
        b.frames = 8;
        b.firstCounter = 14;
        Fit(&b);
        const int last = b.Chirps() - 1;
        const Sent sent = Send(b, Damage::Packets(b, 0, 2, last, 1, Harm::kCounterNext));
        for (size_t item : {size_t{0}, size_t{5}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << (item ? ", items of 5" : ", whole");
      }
}

// A run of one channel's packets whose chirp index reads as one row's
// first chirp begins that row's frame again and again, never completing
// it; one whose indices read one chirp back completes one row but not the
// other: such begins tell nothing of the board's order, and the frames
// after the run come out.
TEST_F(FrameLoss, GarnetChirpIndicesReadAsARowsFirstCostOnlyTheirFrames) {
  for (int count : {6, 14})
    for (int arg : {0, 1, 2, 3, 13, 14}) {
      Board b;
      b.filter = Filter::kGarnet;
      b.newFormat = 1;
      b.chips = 2;
      b.rxBits[0] = 3;
      b.rxBits[1] = 1;
      b.chirpsPerRow = 4;
      b.samples = 2;
      b.frames = 12;
      b.firstCounter = 5;
      const Sent sent = Send(b, Damage::Packets(b, 1, 1, 0, count, Harm::kChirp, arg));
      for (size_t item : {size_t{0}, size_t{7}})
        EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b, sent.damage) << (item ? ", items of 7" : "");
    }
}

// Where MCUDSRate leaves one packet per transmit row in a frame, a
// channel's chirp indices rise through the frame and a rise under a new
// counter puts that packet in doubt. A packet whose index falls under its
// counter is out of sequence itself: the next frame's first packet is read
// against the one before it, and comes out.
TEST_F(FrameLoss, GarnetChirpIndexFallingUnderItsCounterCostsNoLaterFrame) {
  for (bool usb : {false, true})
    for (int phase : {0, 3})
      for (int arg = 0; arg < 15; ++arg) {
        Board b;
        b.filter = Filter::kGarnet;
        b.garnetE = true;
        b.newFormat = 1;
        b.usb = usb;
        b.chips = 2;
        b.rxBits[0] = 2;
        b.chirpsPerRow = 1;
        b.samples = 4;
        b.frames = 5;
        b.firstCounter = 2;
        b.dsRate = 4;
        b.dsPhase = phase;
        const Sent sent = Send(b, Damage::Packets(b, 1, 1, 1, 1, Harm::kChirp, arg));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b, sent.damage);
      }
}

// A run of one channel's frames read as later ones goes out under those
// counters; where the stream then goes back to the true ones, the frames
// after the run come out. A disabled channel's packets sent between, with
// their true counters, show the stream going back too, and no completion
// of theirs may end the going back before the enabled channel's frames
// take the window back.
TEST_F(FrameLoss, RunReadAsLaterFramesBesideADisabledChannelCostsOnlyItsFrames) {
  for (Filter filter : {Filter::kOnyxV, Filter::kQuartzB, Filter::kQuartzC})
    for (bool disabled : {false, true})
      for (int count = 1; count <= 3; ++count)
        for (int arg = 0; arg < 4; ++arg) {
          Board b;
          b.filter = filter;
          b.rxBits[0] = 1;
          b.sendsDisabled = disabled;
          b.chirpsPerRow = 1;
          b.frames = 10;
          b.firstCounter = 0;
          const Sent sent = Send(b, Damage::Packets(b, 0, 5, 0, count, Harm::kCounterLater, arg));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b, sent.damage);
        }
}

// Quartz C in WaveCombineMode 2 numbers frames from their counters and
// the number picks the transmit row: a frame whose every packet reads the
// next frame's counter, where that frame never shows, goes out in that
// frame's row (nothing tells it from a stream that lost this frame and
// sent that one); the frames after it keep their rows.
TEST_F(FrameLoss, QuartzCFrameReadWholeAsTheNextTakesItsRow) {
  for (int frames : {3, 6}) {
    Board b;
    b.filter = Filter::kQuartzC;
    b.kind = Kind::kRaw;
    b.rxBits[0] = 1;
    b.txBits[0] = 3;
    b.chirpsPerRow = 1;
    b.waves = 2;
    b.waveMode = 2;
    b.frames = frames;
    b.firstCounter = 14;
    const Sent sent = Send(b, Damage::Packets(b, 0, 2, 2, 8, Harm::kCounterNext));
    for (size_t item : {size_t{0}, size_t{4}})
      EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b, sent.damage) << (item ? ", items of 4" : "");
  }
}

// Quartz C with a wave selected completes a channel's frame at the
// selected wave's rows, but holds it until the channel reaches the frame's
// last chirp under the same counter: a chirp 0 read under the counter of
// the frame before begins that frame anew and would complete it with this
// frame's data (paired with the other channels' frame before).
TEST_F(FrameLoss, QuartzCSelectedWaveFrameCompletesAtItsLastChirp) {
  for (bool byChannel : {false, true})
    for (bool lastFirst : {false, true})
      for (int channel : {0, 2})
        for (Harm harm : {Harm::kCounterPrevious, Harm::kCounterNext}) {
          Board b;
          b.filter = Filter::kQuartzC;
          b.rxBits[0] = 5;
          b.chirpsPerRow = 1;
          b.waves = 3;
          b.waveMode = 1;
          b.selectedWave = 0;
          b.byChannel = byChannel;
          b.lastFirst = lastFirst;
          b.remap = 2;
          b.frames = 8;
          const Sent sent = Send(b, Damage::Packets(b, channel, 3, 0, 1, harm));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b, sent.damage);
        }
}

// Quartz C holds a one-packet frame for the next packet only where the
// frame is one packet: the last enabled channel sent channel by channel
// after the disabled ones, with two chirps or more, gives every frame.
TEST_F(FrameLoss, QuartzCLastChannelOfSeveralChirpsGivesEveryFrame) {
  for (int chirps : {2, 3})
    for (bool byChannel : {false, true}) {
      Board b;
      b.filter = Filter::kQuartzC;
      b.kind = Kind::kHasFFT;
      b.rxBits[0] = 8;
      b.txBits[0] = 2;
      b.chirpsPerRow = chirps;
      b.byChannel = byChannel;
      b.sendsDisabled = true;
      b.frames = 3;
      const Sent sent = Send(b, {});
      for (size_t item : {size_t{0}, size_t{1}})
        EXPECT_EQ(Exactly(sent, RunOnce(sent, item), EmittedFrames(b)), "")
            << Describe(b) << (item ? ", items of 1" : ", whole");
    }
}

// LowPowerLevel 4 on side-by-side lanes: a lane that lost a packet's
// bytes is a packet off the others; the frames under one counter are told
// apart on each lane, so none stands in for another's.
TEST_F(FrameLoss, LowPowerFramesUnderOneCounterOnLanesNeverPair) {
  for (int perCounter : {2, 3, 4})
    for (int selected : {-1, 2})
      for (int x : {1, 3}) {
        Board b;
        b.filter = Filter::kQuartzB;
        b.kind = Kind::kFFT;
        b.lvds = true;
        b.chip1First = true;
        b.rxBits[0] = 10;
        b.txBits[0] = 2;
        b.waves = 3;
        b.waveMode = 2;
        b.selectedWave = selected;
        b.chirpsPerRow = 1;
        b.lowPower4 = true;
        b.framesPerCounter = perCounter;
        b.remap = 2;
        b.frames = 8;
        b.firstCounter = 10;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, x, 3, b.Chirps() - 1, 1, Harm::kRemove));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", channel " << x;
      }
}

// On "adc_lvds" lanes a channel whose frame begins after a run under a
// counter that lacked its end completes that frame where the other lanes
// complete theirs: the lanes show its start sound, and the stream's last
// frames come out (at LowPowerLevel 4, every frame under the last
// counter). One whose count began a packet early (the frame before's last
// packet read under the next counter) completes a packet before the
// others, and its frame never pairs.
TEST_F(FrameLoss, QuartzBLaneInDoubtIsConfirmedByTheOthersEnds) {
  const auto lanes = [](Kind kind, int rx, int tx, int chirpsPerRow, int frames, int firstCounter) {
    Board b;
    b.filter = Filter::kQuartzB;
    b.kind = kind;
    b.lvds = true;
    b.rxBits[0] = rx;
    b.txBits[0] = tx;
    b.chirpsPerRow = chirpsPerRow;
    b.frames = frames;
    b.firstCounter = firstCounter;
    return b;
  };
  for (bool lowPower : {false, true})
    for (Harm harm : {Harm::kCounterPrevious, Harm::kCounterNext, Harm::kRemove, Harm::kZero})
      for (int chirp : {1, 2}) {
        Board b = lanes(Kind::kFFT, lowPower ? 15 : 12, 1, 1, lowPower ? 8 : 4, 4);
        b.waves = 3;
        b.waveMode = 2;
        b.selectedWave = 0;
        b.lowPower4 = lowPower;
        b.framesPerCounter = 4;
        b.remap = 2;
        Fit(&b);
        const int frame = b.frames - (lowPower ? 4 : 1);
        const Sent sent = Send(b, Damage::Packets(b, 2, frame, chirp, 1, harm));
        for (size_t item : {size_t{0}, size_t{66}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "")
              << Describe(b, sent.damage) << (item ? ", items of 66" : ", whole");
      }
  // Two transmitters, one chirp each: every packet completes a row, and
  // only the packet that completes a channel's every row ends its frame
  // (a row completed where another lane completed a row of the frame
  // confirmed a count begun a packet early, and paired two radar frames).
  for (int chirp : {0, 1}) {
    Board b = lanes(Kind::kHasFFT, 10, 3, 1, 5, 0);
    b.remap = 1;
    Fit(&b);
    const Sent sent = Send(b, Damage::Packets(b, 1, 2, chirp, 1, Harm::kCounterNext));
    EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b, sent.damage);
  }
  // A lane zeroed from the stream's start into its third or fourth frame.
  for (int quarters : {9, 13}) {
    Board b = lanes(Kind::kHasFFT, 12, 1, 3, 8, 9);
    b.waves = 2;
    b.waveMode = 2;
    b.samples = 3;
    b.lowPower4 = true;
    b.framesPerCounter = 4;
    b.remap = 1;
    Fit(&b);
    const size_t frameBytes = static_cast<size_t>(b.Chirps() * b.PacketLength());
    const Sent sent = Send(b, Damage::Range(0, 0, frameBytes * static_cast<size_t>(quarters) / 4, Harm::kZero));
    EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b, sent.damage);
  }
}

// Quartz B's "adc_lvds" lanes are parsed in stream order: a lane whose
// bytes of several frames are zeroed holds no packet there, and must not
// run ahead of the others into frames they reach only later (its frames
// went before the others caught up), at any LowPowerLevel.
TEST_F(FrameLoss, QuartzBLaneOfZeroedFramesKeepsPaceWithTheOthers) {
  for (int perCounter : {0, 1, 4})
    for (int lane : {0, 1}) {
      Board b;
      b.filter = Filter::kQuartzB;
      b.kind = Kind::kHasFFT;
      b.lvds = true;
      b.rxBits[0] = 9;
      b.txBits[0] = 3;
      b.chirpsPerRow = 4;
      b.samples = 4;
      b.lowPower4 = perCounter > 0;
      b.framesPerCounter = std::max(perCounter, 1);
      b.frames = 11;
      b.firstCounter = 6;
      Fit(&b);
      const size_t frameBytes = static_cast<size_t>(b.Chirps() * b.PacketLength());
      const Sent sent = Send(b, Damage::Range(lane, frameBytes + 50, 5 * frameBytes, Harm::kZero));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", lane " << lane;
    }
}

// At LowPowerLevel 4 with one channel, a frame that lost a packet moves
// the rest of its counter's frames by one row; the frames under the next
// counter wait for the counter after it to confirm their start, and then
// all come out (only the last of them did).
TEST_F(FrameLoss, LowPowerFramesUnderTheCounterAfterALossAllComeOut) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int perCounter : {3, 4})
      for (Harm harm : {Harm::kRemove, Harm::kChannel}) {
        Board b;
        b.filter = filter;
        b.rxBits[0] = 2;
        b.txBits[0] = 2;
        b.waves = 2;
        b.waveMode = 1;
        b.selectedWave = 0;
        b.chirpsPerRow = 4;
        b.samples = 2;
        b.lowPower4 = true;
        b.framesPerCounter = perCounter;
        b.frames = 3 * perCounter;
        b.firstCounter = 14;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 1, 1, 4, 1, harm, 0));
        for (size_t item : {size_t{0}, size_t{9}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << (item ? ", items of 9" : ", whole");
      }
}

// At LowPowerLevel 4 a channel whose packet reads under another counter
// and then goes back under its own has lost its count there: the rest of
// its frames under that counter are dropped, not counted from 0 again over
// the frames it completed under it (an intact frame came out holding a
// later frame's chirps).
TEST_F(FrameLoss, LowPowerChannelBackUnderItsCounterKeepsItsCompletedFrames) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (bool chip1First : {false, true})
      for (Harm harm : {Harm::kCounterNext, Harm::kCounterLater, Harm::kCounterPrevious})
        for (int chirp : {3, 11}) {
          Board b;
          b.filter = filter;
          b.chips = 2;
          b.rxBits[0] = 4;
          b.rxBits[1] = 2;
          b.txBits[0] = 2;
          b.txBits[1] = 3;
          b.chip1First = chip1First;
          b.chirpsPerRow = 4;
          b.samples = 2;
          b.lowPower4 = true;
          b.framesPerCounter = 4;
          b.frames = 12;
          b.firstCounter = 14;
          Fit(&b);
          const Sent sent = Send(b, Damage::Packets(b, 5, 6, chirp, 1, harm, 0));
          for (size_t item : {size_t{0}, size_t{205}})
            EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b, sent.damage) << (item ? ", items of 205" : "");
        }
}

// On "adc_lvds" lanes each lane carries one enabled channel: a packet
// whose channel field names another enabled channel is dropped, not counted
// in that channel's frames (at LowPowerLevel 4 it moved every later frame
// under the counter by a packet and paired frames).
TEST_F(FrameLoss, QuartzBLanePacketNamingAnotherLanesChannelIsDropped) {
  for (int perCounter : {0, 4})
    for (int x : {0, 3}) {
      Board b;
      b.filter = Filter::kQuartzB;
      b.lvds = true;
      b.chip1First = b.lastFirst = true;
      b.sendsDisabled = true;
      b.rxBits[0] = 9;
      b.txBits[0] = 2;
      b.waves = 4;
      b.waveMode = 3;
      b.selectedWave = 2;
      b.chirpsPerRow = 4;
      b.lowPower4 = perCounter > 0;
      b.framesPerCounter = std::max(perCounter, 1);
      b.frames = 8;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, x, 1, 1, 1, Harm::kChannel, x == 0 ? 3 : 0));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", channel " << x;
    }
}

// Quartz C, four waves in WaveCombineMode 3 (each frame's wave from its
// number), receive channel 0: the boards of the stream-start tests.
Board QuartzCWaves(Kind kind, int tx, int chirpsPerRow, int selected, int frames, int firstCounter) {
  Board b;
  b.filter = Filter::kQuartzC;
  b.kind = kind;
  b.rxBits[0] = 1;
  b.txBits[0] = tx;
  b.waves = 4;
  b.waveMode = 3;
  b.selectedWave = selected;
  b.chirpsPerRow = chirpsPerRow;
  b.frames = frames;
  b.firstCounter = firstCounter;
  return b;
}

// The same with one packet per frame: a first or second packet read as a
// later frame's or another channel's, sent twice, lost or with its header
// damaged leaves every later wave in place; a first one read as the frame
// before's counts from that frame (frames lost between read alike).
TEST_F(FrameLoss, QuartzCFirstPacketOfOnePacketFramesKeepsTheWaves) {
  for (int selected : {0, 1, 2})
    for (Harm harm : {Harm::kCounterNext, Harm::kCounterLater, Harm::kCounterPrevious, Harm::kRepeat, Harm::kHeader,
                      Harm::kRemove, Harm::kChannel})
      for (int frame : {1, 2})
        for (int arg : {0, 3}) {
          Board b = QuartzCWaves(Kind::kRaw, 1, 1, selected, 8, 14);
          // The disabled channels' packets sent, last first: the stream
          // begins with channel 3's.
          b.sendsDisabled = b.lastFirst = harm == Harm::kChannel;
          Fit(&b);
          const Sent sent = Send(b, Damage::Packets(b, b.sendsDisabled ? 2 : 0, frame, 0, 1, harm, arg));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
  // Two channels: the second's packet read as the first's.
  for (int selected : {0, 1, 2})
    for (int frame : {1, 2}) {
      Board b = QuartzCWaves(Kind::kRaw, 1, 1, selected, 8, 14);
      b.rxBits[0] = 3;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 1, frame, 0, 1, Harm::kChannel, 2));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
  // The first two packets read as the next frame's or the frame before's:
  // the counters read never go back, as from a board that began with the
  // frame the first reads, sent one frame twice or lost one, and the waves
  // may count from either.
  for (int selected : {0, 2})
    for (Harm harm : {Harm::kCounterNext, Harm::kCounterPrevious})
      for (int tx : {1, 2}) {
        Board b = QuartzCWaves(Kind::kRaw, tx, 1, selected, 8, 14);
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, 2 * b.Chirps(), harm));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// Quartz C in WaveCombineMode 3 takes each frame's wave from its number:
// frames are numbered from the stream's first packet, so a first frame
// that lost its chirp 0 keeps the waves of the frames after it in place,
// and so does one whose chirp 0 or chirp 1 reads another frame's counter
// (the two packets after it show which packet was damaged), or whose last
// chirp and the next frame's first read the next frame's counters (the
// packet after them shows it).
TEST_F(FrameLoss, QuartzCFirstFrameWithoutItsFirstChirpKeepsTheWaves) {
  for (int selected : {-1, 1, 2})
    for (int chirp : {0, 1})
      for (Harm harm : {Harm::kRemove, Harm::kHeader, Harm::kCounterNext, Harm::kCounterPrevious, Harm::kCounterLater}) {
        Board b = QuartzCWaves(Kind::kRaw, 1, 2, selected, 6, 14);
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, chirp, 1, harm));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
  for (int selected : {-1, 1, 2}) {
    Board b = QuartzCWaves(Kind::kRaw, 1, 2, selected, 6, 14);
    Fit(&b);
    const Sent sent = Send(b, Damage::Packets(b, 0, 1, 1, 2, Harm::kCounterNext));
    EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
  }
}

// Channel 0 disabled and not sent: a packet whose tail byte (counter,
// chip and channel) was zeroed reads as channel 0's of the frame before
// (or of one before the stream's first). Channel 0 never began a frame:
// the board does not send it, and its packet puts no other channel's frame
// in doubt, by its begin or by its counter going back.
TEST_F(FrameLoss, QuartzCPacketOfAChannelNeverSentDoubtsNoOthersFrame) {
  for (bool byChannel : {false, true})
    for (int waves : {1, 3}) {
      Board b;
      b.filter = Filter::kQuartzC;
      b.kind = Kind::kRaw;
      b.byChannel = byChannel;
      b.rxBits[0] = 14;
      b.frames = 4;
      b.firstCounter = 0;
      b.waves = waves;
      b.waveMode = 2;
      b.selectedWave = waves > 1 ? 0 : -1;
      Fit(&b);
      // Frame 2's first packet's tail byte: counter 0, the first frame's
      // or (counted from 1) the one before the stream's first.
      for (int firstCounter : {0, 1}) {
        b.firstCounter = firstCounter;
        const size_t L = static_cast<size_t>(b.PacketLength());
        const size_t first = static_cast<size_t>(b.Chirps() * b.EnabledChannels()) * L;
        const Sent sent = Send(b, Damage::Range(-1, first + L - 2, 1, Harm::kZero));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
    }
}

// More than half the counter range of frames lost between two packets:
// the counters cannot tell how many went by, and the frames after count as
// the counters read (a board that lost sixteen fewer gives the same
// bytes); they come out, each in the wave or row of that count. Right
// after the stream's first frame, with one packet a frame, the packet
// after the gap does not fit the first, and the third shows the frames
// count from it: it is kept until then and comes out.
TEST_F(FrameLoss, QuartzCFramesAfterALongGapCountAsTheCountersRead) {
  for (int mode : {2, 3})
    for (int selected : {-1, 0, 2})
      for (auto [after, lost] : {std::pair{4, 9}, std::pair{4, 10}, std::pair{4, 12}, std::pair{2, 9}, std::pair{2, 12},
                                 std::pair{1, 8}, std::pair{1, 9}, std::pair{1, 12}}) {
        Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 7 : 1, 1, mode == 2 ? -1 : selected, 12 + lost, 5);
        b.waveMode = mode;
        b.waves = 3;
        Fit(&b);
        const size_t frame = static_cast<size_t>(b.Chirps() * b.EnabledChannels() * b.PacketLength());
        const Sent sent = Send(b, Damage::Range(-1, static_cast<size_t>(after) * frame, static_cast<size_t>(lost) * frame, Harm::kRemove));
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// The same gap inside the stream's first frame sent channel by channel,
// ending at another channel's chirp 0: read as a burst, that packet goes
// on with the frame the stream began, and the frames after come out each
// in the wave of that count or of the counters' reading.
TEST_F(FrameLoss, QuartzCLongGapEndingAtAnotherChannelsFirstChirpKeepsTheWaves) {
  for (int selected : {0, 1, 2})
    for (int lost : {8, 9}) {
      Board b = QuartzCWaves(Kind::kRaw, 7, 4, selected, lost + 3, 6);
      b.waves = 3;
      b.rxBits[0] = 6;
      b.byChannel = true;
      b.sendsDisabled = true;
      const size_t L = static_cast<size_t>(b.PacketLength());
      const size_t chirps = static_cast<size_t>(b.Chirps());
      const size_t frame = chirps * static_cast<size_t>(b.Channels()) * L;
      // From inside channel 0's chirps of the first frame to channel 1's
      // chirp 0 of a later one.
      const size_t from = 6 * L + 3;
      const size_t to = static_cast<size_t>(lost) * frame + chirps * L;
      const Sent sent = Send(b, Damage::Range(-1, from, to - from, Harm::kZero));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// Chirp indices damaged after the stream's first packet: those read beyond
// the frame tell nothing, and one read as its frame's next chirp follows
// the first less closely than the third packet follows it. The bytes are
// those of a stream whose first packet read an earlier frame's counter,
// with packets lost between, and the frames may count from the second's.
TEST_F(FrameLoss, QuartzCChirpIndicesDamagedAfterTheFirstPacketMayNumberFromTheSecond) {
  for (int selected : {1, 2}) {
    Board b = QuartzCWaves(Kind::kRaw, 3, 1, selected, 3, 8);
    Fit(&b);
    const Sent sent = Send(b, Damage::Packets(b, 0, 1, 1, 3, Harm::kChirp, 0));
    EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
  }
}

// Two channels, chirp by chirp: the first channel's first packets read a
// later frame's counter (the next one's, or up to five on), the second's
// as sent. Until one channel's counters change against the other's
// nothing tells which is damaged; once the first goes back, the frames
// count from the second's, and every frame after comes out in its wave.
TEST_F(FrameLoss, QuartzCFirstChannelReadingAheadAtTheStartKeepsTheWaves) {
  for (int selected : {-1, 0, 2})
    for (auto [harm, count, arg] : {std::tuple{Harm::kCounterNext, 2, 0}, std::tuple{Harm::kCounterNext, 3, 0},
                                    std::tuple{Harm::kCounterLater, 4, 0}, std::tuple{Harm::kCounterLater, 2, 1},
                                    std::tuple{Harm::kCounterLater, 2, 3}, std::tuple{Harm::kCounterLater, 3, 2}})
      for (auto [tx, chirpsPerRow] : {std::pair{1, 2}, std::pair{3, 1}, std::pair{1, 1}}) {
        Board b = QuartzCWaves(Kind::kRaw, tx, chirpsPerRow, selected, 6, 14);
        b.rxBits[0] = tx == 1 ? 3 : 5;
        b.waves = tx == 1 ? 4 : 3;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, count, harm, arg));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// WaveCombineMode 3 with a wave selected: only every W-th counter
// completes a frame. A frame's packets and more read as a frame further on
// than the frames just out take the window back once the stream went back
// (by up to its frames of that wave), and the frames after come out.
TEST_F(FrameLoss, QuartzCSelectedWaveRunReadAsALaterFrameLosesOnlyItsFrames) {
  for (int selected : {0, 1, 2, 3})
    for (int arg : {0, 1, 2, 3})
      for (int from : {5, 6}) {
        Board b = QuartzCWaves(Kind::kRaw, 1, 4, selected, 13, 12);
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, from, 0, 7, Harm::kCounterLater, arg));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// Two channels: the first one's packets from the stream's first on read a
// later frame's counter (a burst), the second's as sent. The second's
// first chirp goes back and the frames count from it; the first's next
// frame goes on from its own counter and seems to show the second's
// packets damaged, until a packet of that frame goes back to the second's
// counters where it stands in the board's order (the first's next chirp,
// or the second's first): the burst was the first's, and every frame after
// comes out in its wave (counted from the first's counters, they went off
// by the counters' distance). Bursts from later frames are read alike.
TEST_F(FrameLoss, QuartzCFirstChannelsBurstGoingBackAfterTheSecondsKeepsTheWaves) {
  for (int mode : {2, 3})
    for (int selected : {-1, 0, 1, 2})
      for (bool byChannel : {true, false})
        for (auto [tx, chirpsPerRow] : {std::pair{3, 1}, std::pair{1, 2}, std::pair{7, 1}})
          for (int frame : {1, 2, 3})
            for (int frames : {1, 2})
              for (int arg : {0, 3}) {
                Board b = QuartzCWaves(Kind::kRaw, tx, chirpsPerRow, selected, 7, 6);
                b.waveMode = mode;
                b.waves = mode == 2 ? 3 : 4;
                b.rxBits[0] = 5;
                b.byChannel = byChannel;
                Fit(&b);
                // Whole frames, from the first one into the next frame's chirp 0.
                const int count = frames * b.Chirps() + (frame == 1 ? 1 : 0);
                const Sent sent = Send(b, Damage::Packets(b, 0, frame, 0, count, Harm::kCounterLater, arg));
                for (size_t item : {size_t{0}, size_t{5}})
                  EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
              }
}

// Packets lost between the stream's first two read, where the third
// follows the second more closely than the first: the bytes are those of
// a first packet whose counter read as an earlier frame's, and the frames
// count from the second's; every frame after comes out in its wave.
TEST_F(FrameLoss, QuartzCPacketsLostAfterTheFirstNumberFramesFromTheSecond) {
  for (int selected : {-1, 1, 2})
    for (int count : {2, 3}) {
      Board b = QuartzCWaves(Kind::kFFT, 3, 1, selected, 8, 9);
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, 1, count, Harm::kRemove));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// The stream's first packets read a later frame's counter alike, into the
// second frame: where the counters go back, the packets go on in the
// board's order, so the frames count on in the order they came, and every
// later frame comes out in its row or wave (counted from the counters, the
// frames after the burst went one row or wave off, or more).
TEST_F(FrameLoss, QuartzCBurstOfLaterCountersAtTheStartKeepsTheRowsAndWaves) {
  for (int mode : {2, 3})
    for (int selected : {-1, 0, 2})
      for (Harm harm : {Harm::kCounterNext, Harm::kCounterLater})
        for (int count : {5, 7}) {
          Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 7 : 1, mode == 2 ? 2 : 4, selected, 7, 14);
          b.waveMode = mode;
          b.waves = mode == 2 ? 3 : 4;
          Fit(&b);
          const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, count, harm, 1));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
  // Counters read as the frame before's inside the first frame, from its
  // third packet on, go back as well: the counter read before, again
  // inside the frame or after it, shows them damaged. So does the next
  // counter after a next frame's first that read the counter from before.
  for (int mode : {2, 3})
    for (auto [chirp, count] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{2, 2}, std::pair{2, 3}}) {
      Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 7 : 1, mode == 2 ? 2 : 4, 0, 7, 14);
      b.waveMode = mode;
      b.waves = mode == 2 ? 3 : 4;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, chirp, count, Harm::kCounterPrevious));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
  // The first frame's packets and the next one's first read as the frame
  // before's: the counters only go on, as from a board that began with
  // that earlier frame and lost the packets between (the same bytes), and
  // the frames count from it.
  for (int mode : {2, 3})
    for (int waves : {2, 3}) {
      Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 3 : 1, 1, -1, 5, 14);
      b.waveMode = mode;
      b.waves = waves;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, b.Chirps() + 1, Harm::kCounterPrevious));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
  // The first frame's packets after its first, and the next frame's, read
  // as the frame before's: a stream whose first packet alone read the next
  // frame's counter, with a frame lost between, gives the same bytes, and
  // the frames may count from either.
  for (int mode : {2, 3})
    for (bool byChannel : {false, true}) {
      Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 3 : 1, 2, -1, 3, 14);
      b.waveMode = mode;
      b.waves = 2;
      b.byChannel = byChannel;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, 1, 2 * b.Chirps() - 1, Harm::kCounterPrevious));
      for (size_t item : {size_t{0}, size_t{4}})
        EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
  // A run of counters read as another frame's that begins or ends inside a
  // frame: the channel's next chirp reads the next counter, and the next
  // frame's first shows whether the chirps before it or the ones from it
  // on were damaged. Only where that numbers the frames as the stream's
  // first packet or the counters before a counter went back did: a run of
  // whole frames read as the frame before's, or a frame's worth of packets
  // lost between, numbers the frames after it on from the next counter. A
  // run that goes back after the stream's first two frames is the damaged
  // one, not the frames before it. Within them, the same bytes come from a
  // burst of later counters from the stream's first packet and a frame
  // lost after it: the frames after the run may count one more.
  for (int mode : {2, 3})
    for (auto [frame, chirp, count, harm] :
         {std::tuple{1, 2, 4, Harm::kCounterPrevious}, std::tuple{1, 1, 5, Harm::kCounterPrevious},
          std::tuple{1, 2, 2, Harm::kCounterNext},
          std::tuple{3, 0, -1, Harm::kCounterPrevious}, std::tuple{2, 2, -2, Harm::kRemove},
          std::tuple{5, 1, -1, Harm::kCounterPrevious}, std::tuple{2, 1, -1, Harm::kCounterPrevious}}) {
      Board b = QuartzCWaves(Kind::kRaw, mode == 2 ? 7 : 1, mode == 2 ? 2 : 4, -1, 9, 14);
      b.waveMode = mode;
      b.waves = mode == 2 ? 3 : 4;
      Fit(&b);
      // -1: into the next frame, all but its last chirp; -2: a frame's worth.
      const int packets = count > 0 ? count : count == -1 ? 2 * b.Chirps() - 1 : b.Chirps();
      const Sent sent = Send(b, Damage::Packets(b, 0, frame, chirp, packets, harm));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// The stream's first channel sent channel by channel, its first two frames
// read as a frame five on: the next channels' packets go back, and a third
// channel reading the counter they went back to shows the first channel's
// damaged, not theirs; the frames after keep their waves.
TEST_F(FrameLoss, QuartzCFirstChannelReadAheadIsShownByTheOthers) {
  for (int selected : {-1, 2})
    for (int rx : {7, 15}) {
      Board b = QuartzCWaves(Kind::kRaw, 1, 2, selected, 8, 6);
      b.rxBits[0] = rx;
      b.byChannel = true;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, 2 * b.Chirps(), Harm::kCounterLater, 3));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// One channel's first packets, into the second frame, read a later
// counter alike, where the other channel's come between them: the frames
// count from the first packet until a packet that follows the one before
// closely numbers a frame before it; then they count from the second.
TEST_F(FrameLoss, QuartzCFirstPacketsOfOneChannelReadLaterCountFromTheSecond) {
  for (int selected : {-1, 0, 2})
    for (int count : {2, 3})
      for (int later : {2, 5}) {
        Board b = QuartzCWaves(Kind::kRaw, 3, 1, selected, 6, 6);
        b.rxBits[0] = 5;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, count, Harm::kCounterLater, later));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// A first frame whose every packet reads the next frame's counter is, by
// its bytes, a stream that begins with the next frame sent twice: the
// frames count from that one, and every later frame comes out in its wave.
TEST_F(FrameLoss, QuartzCFirstFrameReadWholeAsTheNextCountsAsIt) {
  for (int selected : {-1, 1, 2})
    for (bool byChannel : {false, true}) {
      Board b = QuartzCWaves(Kind::kRaw, 3, 1, selected, 7, 14);
      b.byChannel = byChannel;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, b.Chirps(), Harm::kCounterNext));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// Bytes removed from the first packet on into a later one, leaving a
// packet's length: the joined packet reads its counter from the byte
// before its last, and the frames count from the frame of that byte.
TEST_F(FrameLoss, QuartzCPacketJoinedFromTwoAtTheStartNumbersTheFrames) {
  for (int selected : {1, 2})
    for (size_t packets : {1, 2})
      for (size_t head : {10, 15}) {
        Board b = QuartzCWaves(Kind::kFFT, 1, 1, selected, 6, 5);
        Fit(&b);
        const size_t L = static_cast<size_t>(b.PacketLength());
        const Sent sent = Send(b, Damage::Range(-1, head, packets * L, Harm::kRemove));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// The same from inside the stream's second packet, several frames on: the
// joined packet is the second one, read whole with the tail's last byte
// (or under the tail's counter where it holds the tail's last two), and
// the frames count as those packets read; the frames after the gap come
// out in their waves.
TEST_F(FrameLoss, QuartzCPacketJoinedFromTwoAfterTheFirstReadsAsItsHeadOrTail) {
  for (int selected : {0, 1, 2, 3})
    for (auto [tail, tailBytes] : {std::pair{16, 1}, std::pair{13, 1}, std::pair{16, 2}, std::pair{11, 2}}) {
      Board b = QuartzCWaves(Kind::kRaw, 1, 3, selected, 7, 6);
      b.samples = 4;
      Fit(&b);
      const size_t L = static_cast<size_t>(b.PacketLength());
      // From the second packet's last bytes to the tail's last ones.
      const size_t from = 2 * L - static_cast<size_t>(tailBytes);
      const Sent sent = Send(b, Damage::Range(-1, from, static_cast<size_t>(tail - 1) * L, Harm::kRemove));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// Quartz A keeps the board's order by the channels as sent and the
// frame by the channels remapped: every frame comes out, whichever way
// the record moves the channels.
TEST_F(FrameLoss, QuartzARemappedChannelsGiveEveryFrame) {
  for (int remap : {1, 2})
    for (int rx : {3, 5, 15})
      for (bool disabledSent : {false, true}) {
        Board b;
        b.filter = Filter::kQuartzA;
        b.kind = Kind::kHasFFT;
        b.rxBits[0] = rx;
        b.remap = remap;
        b.sendsDisabled = disabledSent;
        b.samples = 2;
        b.frames = 3;
        const Sent sent = Send(b, {});
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(Exactly(sent, RunOnce(sent, item), EmittedFrames(b)), "")
              << Describe(b) << (item ? ", items of 7" : ", whole");
      }
}

// A frame's last chirp and the next frame's first read later counters,
// one frame apart: the stream goes back at the packet after them, and
// every frame begun before it under a counter it passed is in doubt, not
// only the newest; the frame the first of them read never pairs with the
// packets sent under that counter.
TEST_F(FrameLoss, QuartzAFramesBegunBeforeTheStreamWentBackNeverPair) {
  for (int dsRate : {1, 4})
    for (int remap : {0, 2})
      for (auto [harm, arg] : {std::pair{Harm::kCounterLater, 0}, std::pair{Harm::kCounterLater, 1}}) {
        Board b;
        b.filter = Filter::kQuartzA;
        b.kind = Kind::kRaw;
        b.chips = 2;
        b.rxBits[0] = 1;
        b.rxBits[1] = 0;
        b.byChannel = true;
        b.dsRate = dsRate;
        b.remap = remap;
        b.chirpsPerRow = 1;
        b.samples = 2;
        b.frames = 6;
        b.firstCounter = 255;
        const Sent sent = Send(b, Damage::Packets(b, 0, 1, 1, 2, harm, arg));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// One enabled channel, counted by its packets: a run of them whose channel
// field names a disabled channel begins that channel's frame after one
// that lacked its end and completes it. Its next counter never comes, and
// the frames after the run must not wait for it.
TEST_F(FrameLoss, QuartzBPacketsReadAsADisabledChannelsHoldNoFrameBack) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int chirpsPerRow : {1, 3}) {
      Board b;
      b.filter = filter;
      b.kind = Kind::kFFT;
      b.rxBits[0] = 1;
      b.chirpsPerRow = chirpsPerRow;
      b.frames = 8;
      b.firstCounter = 15;
      // From frame 2's last chirp on, a frame's packets and one more read as channel 1's.
      const Sent sent = Send(b, Damage::Packets(b, 0, 2, b.Chirps() - 1, b.Chirps() + 1, Harm::kChannel, 0));
      for (size_t item : {size_t{0}, size_t{7}})
        EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << (item ? ", items of 7" : ", whole");
    }
}

// LowPowerLevel 4, several frames under one counter told apart by their
// packets' count, a chirp's channels sent last first: the last channel
// loses its place under the first counter it shows in the middle of, and
// a run of its packets then reads a later counter than the next. Back
// under the counter it left, it lost its count there: the rest of that
// counter's frames on it are lost, and none goes out with another frame's
// chirps in it.
TEST_F(FrameLoss, QuartzBRunUnderAnotherCounterAtLowPowerLevel4PairsNoFrames) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int count : {2, 3}) {
      Board b;
      b.filter = filter;
      b.kind = Kind::kFFT;
      b.rxBits[0] = 10;
      b.txBits[0] = 2;
      b.chirpsPerRow = 4;
      b.samples = 4;
      b.frames = 8;
      b.firstCounter = 11;
      b.lowPower4 = true;
      b.framesPerCounter = 4;
      b.lastFirst = true;
      Fit(&b);
      const Sent sent = Send(b, Damage::Packets(b, 3, 6, 0, count, Harm::kCounterLater, 1));
      for (size_t item : {size_t{0}, size_t{7}})
        EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// LowPowerLevel 4 with the disabled channels' packets sent: the board's
// order shows a packet of another channel whose channel field names an
// enabled one, as without frames under one counter. That channel has no
// place among the counter's frames after it; none of its chirps goes out
// in another chirp's row or wave.
TEST_F(FrameLoss, QuartzBLowPowerLevel4OrderShowsAPacketTooMany) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int perCounter : {1, 2})
      for (int x : {0, 3}) {
        Board b;
        b.filter = filter;
        b.kind = Kind::kFFT;
        b.rxBits[0] = 6;
        b.txBits[0] = 3;
        b.chirpsPerRow = 4;
        b.frames = 8;
        b.firstCounter = 11;
        b.lowPower4 = true;
        b.framesPerCounter = perCounter;
        b.sendsDisabled = true;
        b.waves = 3;
        b.waveMode = 1;
        b.selectedWave = 2;
        Fit(&b);
        // Channel 0's packet read as channel 2's, channel 3's as channel 1's.
        const Sent sent = Send(b, Damage::Packets(b, x, 3, b.Chirps() / 2, 1, Harm::kChannel, 1));
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// LowPowerLevel 4, the disabled channels' packets sent: the last channel's
// packet at the end of a chirp reads as channel 0's, so channel 0 counts
// one packet ahead and looks as if it began the next chirp early. Nothing
// shows it until channel 0's next packet, with the later channels two
// behind; at the frame's end its count runs on into the next frame under
// the counter. No chirp of channel 0 goes out in another transmitter's
// row, and the frames after the touched one come out.
TEST_F(FrameLoss, LowPowerLevel4LastChannelReadAsTheFirstNeverMovesItsRows) {
  struct Shape {
    Filter filter;
    int chips;
    int rxBits0, rxBits1;
    int txBits0, txBits1;
    int chirpsPerRow;
  };
  const Shape shapes[] = {
      {Filter::kOnyxV, 2, 1, 1, 7, 7, 4},  // the shape the finding had
      {Filter::kOnyxV, 2, 1, 1, 4, 1, 2},
      {Filter::kOnyxV, 2, 3, 1, 3, 1, 1},
      {Filter::kQuartzB, 1, 3, 0, 3, 0, 3},
      {Filter::kQuartzB, 2, 1, 2, 1, 2, 2},
  };
  for (const Shape& shape : shapes)
    for (int perCounter : {1, 2})
      for (int frame : {1, 2, 4}) {
        Board b;
        b.filter = shape.filter;
        b.kind = Kind::kHasFFT;
        b.chips = shape.chips;
        b.rxBits[0] = shape.rxBits0;
        b.rxBits[1] = shape.rxBits1;
        b.txBits[0] = shape.txBits0;
        b.txBits[1] = shape.txBits1;
        b.chirpsPerRow = shape.chirpsPerRow;
        b.frames = 8;
        b.firstCounter = 5;
        b.lowPower4 = true;
        b.framesPerCounter = perCounter;
        b.sendsDisabled = true;
        Fit(&b);
        const int last = b.Channels() - 1;
        const Sent sent = Send(b, Damage::Packets(b, last, frame, 0, 1, Harm::kChannel, 0));
        for (size_t item : {size_t{0}, size_t{7}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// LowPowerLevel 4: a burst of one channel's packets from a frame's last
// chirp on reads the next counter, and the channel comes back under the
// counter it left. Its count there is gone; an earlier frame under that
// counter still waiting for the channel (it lost its place, or a chip 1
// sent first put it out of the order checked) must not take the packets
// after the burst: no frame goes out with another radar frame's chirps.
TEST_F(FrameLoss, LowPowerLevel4BurstUnderTheNextCounterNeverFillsAnEarlierFrame) {
  struct Shape {
    int chips;
    int rxBits0, rxBits1;
    int txBits0, txBits1;
    bool chip1First;
    int channel;  // the channel damaged
  };
  const Shape shapes[] = {
      {2, 4, 2, 2, 3, true, 5},  // the shape the finding had
      {2, 4, 2, 2, 3, false, 5},
      {2, 1, 1, 1, 1, true, 4},
      {1, 3, 0, 3, 0, false, 1},
  };
  for (const Shape& shape : shapes)
    for (int perCounter : {1, 2, 3, 4})
      for (int count : {2, 5}) {
        Board b;
        b.filter = Filter::kQuartzB;
        b.kind = Kind::kFFT;
        b.chips = shape.chips;
        b.rxBits[0] = shape.rxBits0;
        b.rxBits[1] = shape.rxBits1;
        b.txBits[0] = shape.txBits0;
        b.txBits[1] = shape.txBits1;
        b.chip1First = shape.chip1First;
        b.chirpsPerRow = 4;
        b.samples = 2;
        b.frames = 8;
        b.firstCounter = 14;
        b.lowPower4 = true;
        b.framesPerCounter = perCounter;
        b.waves = 3;
        b.waveMode = 3;
        b.selectedWave = 0;
        b.remap = 3;
        b.background = true;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, shape.channel, 6, b.Chirps() - 1, count, Harm::kCounterNext));
        for (size_t item : {size_t{0}, size_t{205}})
          EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// Quartz B's "adc_lvds" lanes, LowPowerLevel 4, the stream cut at its
// start by an odd number of 4-byte units (each lane's bytes begin
// mid-packet): every channel begins a counter's frames in doubt, and
// none with a sound start confirms them. They go out at the channel's next
// counter; those under the stream's last counter wait for one that never
// comes. The frames of the counters between come out.
TEST_F(FrameLoss, QuartzBLvdsLanesAllCutAtTheStartLoseOnlyTheLastCountersFrames) {
  for (int frames : {8, 12})
    for (size_t units : {size_t{1}, size_t{97}}) {
      Board b;
      b.filter = Filter::kQuartzB;
      b.kind = Kind::kHasFFT;
      b.rxBits[0] = 12;
      b.chirpsPerRow = 3;
      b.samples = 3;
      b.frames = frames;
      b.firstCounter = 9;
      b.lvds = true;
      b.lowPower4 = true;
      b.framesPerCounter = 4;
      b.waves = 2;
      b.waveMode = 2;
      Fit(&b);
      const Sent sent = Send(b, Damage::Range(-1, 0, 4 * units, Harm::kRemove));
      EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
    }
}

// Garnet new layout, channels sent last first (an order of the board's
// own, learnt frame after frame), MCUDSRate 2: each window sends one of
// its chirps, so a channel's first chirp sent may be the window's second.
// A channel whose whole frames read the next frame's counter begins that
// frame out of the order learnt, and pairs with no other channel's frame.
TEST_F(FrameLoss, GarnetOwnOrderWithADsRateShowsAChannelReadAhead) {
  for (int phase : {0, 1})
    for (bool wrapped : {false, true})
      for (int frames : {1, 2}) {
        Board b;
        b.filter = Filter::kGarnet;
        b.newFormat = 1;
        b.chips = 2;
        b.rxBits[0] = 1;
        b.rxBits[1] = 3;
        b.chirpsPerRow = 4;
        b.frames = 8;
        b.firstCounter = 0;
        b.byChannel = true;
        b.lastFirst = true;
        b.wrapped = wrapped;
        b.dsRate = 2;
        b.dsPhase = phase;
        Fit(&b);
        const Sent sent = Send(b, Damage::Packets(b, 0, 5, 0, frames * b.Chirps(), Harm::kCounterNext));
        EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
      }
}

// Quartz B maps on the "adc_lvds" lanes: each lane carries one enabled
// channel. A changed header byte 1 makes a chip's last channel's packets
// read as another enabled channel's, with a mark well ahead: taken, they
// filled that channel's window, and their own lane then waited for its own
// channel to catch up, which only that lane could do. Every frame after
// the damage was lost. Such packets came in the wrong lane and go, as do
// packets whose channel field alone reads as another channel's.
TEST_F(FrameLoss, QuartzBMapLvdsPacketInAnotherChannelsLane) {
  struct Case {
    int chips;
    bool reversed;  // last channel first, chip 1 first, disabled ones sent, remap on without entries
    int channel, chirp, count;
    Harm harm;
    int arg;
  };
  const Case cases[] = {
      // From frame 5's packet 1 or 3 on: the last channel of chip 1 or chip 0.
      {2, true, 7, 3, 8, Harm::kHeader, 255},
      {2, false, 3, 1, 8, Harm::kHeader, 192},
      {1, true, 3, 1, 4, Harm::kHeader, 240},
      {1, false, 3, 1, 4, Harm::kHeader, 207},
      // The channel field alone: channel 7's two frames as channel 6's,
      // channel 0's as channel 1's.
      {2, true, 7, 0, 8, Harm::kChannel, 6},
      {2, false, 0, 0, 8, Harm::kChannel, 0},
  };
  for (const Case& k : cases) {
    Board b;
    b.filter = Filter::kQuartzBMap;
    b.lvds = true;
    b.chips = k.chips;
    b.rxBits[0] = 15;
    b.rxBits[1] = k.chips == 2 ? 15 : 0;
    b.txBits[0] = 3;
    b.txBits[1] = k.chips == 2 ? 3 : 0;
    b.samples = 3;
    b.frames = 11;
    b.firstCounter = 27;
    if (k.reversed) {
      b.lastFirst = true;
      b.chip1First = true;
      b.sendsDisabled = true;
      b.remap = 3;
    }
    Fit(&b);
    const Sent sent = Send(b, Damage::Packets(b, k.channel, 5, k.chirp, k.count, k.harm, k.arg));
    // Some packet reads as another enabled channel's (with a mark four
    // frames ahead or more where the header byte changed).
    bool does = false;
    for (const SentPacket& p : sent.packets)
      does |= p.touched && p.readOtherChannel && b.Enabled(p.readChannel) &&
              (k.harm == Harm::kChannel || p.readShift >= 4);
    ASSERT_TRUE(does) << "the damage does not do what it says: " << Describe(b) << ", " << Describe(b, sent.damage);
    for (size_t item : {size_t{0}, size_t{64}})
      EXPECT_EQ(Judge(sent, RunOnce(sent, item)), "") << Describe(b) << ", " << Describe(b, sent.damage);
  }
}

// A packet's tail byte zeroed at or just after the start of a frame that
// follows whole ones: its counter reads 0, before the frames the stream
// showed. Every channel those frames wait for completed them (Onyx V has
// one enabled channel here, Quartz B three), so the packet is the damaged
// one: the whole frames come out, only the packet's own frame may be lost.
TEST_F(FrameLoss, QuartzBCounterZeroedAfterWholeFramesKeepsThem) {
  for (Filter filter : {Filter::kQuartzB, Filter::kOnyxV})
    for (int waves : {1, 3})
      for (int frame : {2, 3})
        for (int packet : {0, 1}) {
          Board b;
          b.filter = filter;
          b.kind = Kind::kRaw;
          b.chips = 2;
          b.chip1First = true;
          b.rxBits[0] = 14;
          b.rxBits[1] = 0;
          b.samples = 2;
          b.frames = 4;
          b.firstCounter = 1;
          b.waves = waves;
          b.waveMode = 2;
          b.selectedWave = waves > 1 ? 0 : -1;
          b.remap = 3;
          Fit(&b);
          const size_t L = static_cast<size_t>(b.PacketLength());
          const size_t at = static_cast<size_t>((frame - 1) * b.Chirps() * b.EnabledChannels() + packet) * L;
          const Sent sent = Send(b, Damage::Range(-1, at + L - 2, 1, Harm::kZero));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
}

// Header byte 2 changed on a burst of one channel's packets flips the low
// bit of their chirp index (the sample count's high bits it may touch too
// are not compared for range-FFT data).
//
// Garnet old layout, one stream or the MCU wrapper's: two channels, the
// second's indices of two frames read 1 0 1 0. Its packet read as chirp 0
// after the first's chirp 1 begins a frame, and its next, read as chirp 1,
// made it the channel that begins frames; it began the next frame too and
// the intact frame after the damage, whose first channel's chirp 0 then
// went on with that frame, was lost. It reads chirp 0 again right after
// the first channel did: the first begins frames, and every intact frame
// comes out, whether the frames wait for the second channel or not.
TEST_F(FrameLoss, GarnetOldLayoutChannelMadeToBeginFramesByDamagedIndicesGivesWay) {
  for (int rx : {3, 1})
    for (bool wrapped : {true, false})
      for (int frames : {3, 6})
        for (int arg : {22, 28}) {
          Board b;
          b.filter = Filter::kGarnet;
          b.garnetE = true;
          b.rxBits[0] = rx;
          b.sendsDisabled = true;
          b.wrapped = wrapped;
          b.chirpsPerRow = 2;
          b.frames = frames;
          const Sent sent = Send(b, Damage::Packets(b, 1, 1, 0, 4, Harm::kHeader, arg));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
}

// Garnet new layout with two transmit rows (two chips): the flipped bit
// moves a channel's packets to the other row, each row's chirps still in
// sequence, so the channel completed the stream's first frame with its
// rows begun in turned order, and that order, kept, dropped its part of
// the next intact frames. A channel sends its chirps of a frame in order
// in every order of channels: an index not above its last one under the
// same counter shows the frame damaged, and its begins teach nothing. So
// does one of another chirp of its MCUDSRate window (the board sends the
// same chirp of each), as where each index of a burst reads one on, the
// rows of the first group begun turned and in sequence after.
TEST_F(FrameLoss, GarnetChirpIndicesReadAsTheOtherRowsTeachNoOrder) {
  for (bool wrapped : {true, false})
    for (int order : {0, 3})
      for (int dsRate : {1, 2, 4})
        for (auto [harm, arg] : {std::pair{Harm::kHeader, 46}, std::pair{Harm::kHeader, 64}, std::pair{Harm::kChirp, 0}}) {
          Board b;
          b.filter = Filter::kGarnet;
          b.garnetE = true;
          b.newFormat = 1;
          b.chips = 2;
          b.rxBits[0] = 3;
          b.rxBits[1] = 1;
          b.wrapped = wrapped;
          b.lastFirst = order & 1;
          b.chip1First = order >> 1 & 1;
          b.chirpsPerRow = 2;
          b.samples = 4;
          b.frames = 6;
          b.firstCounter = 3;
          b.dsRate = dsRate;
          b.dsPhase = dsRate > 1;
          b.remap = harm == Harm::kChirp ? 2 : 3;
          b.background = true;
          Fit(&b);
          const Sent sent = Send(b, Damage::Packets(b, 0, 1, 0, harm == Harm::kChirp ? 6 : 5, harm, arg));
          EXPECT_EQ(Judge(sent, RunOnce(sent, 0)), "") << Describe(b) << ", " << Describe(b, sent.damage);
        }
}

}  // namespace
