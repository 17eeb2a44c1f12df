#include "procyra/pipeline/RadarFrameWindow.h"

#include "procyra/pipeline/CaseNameTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Events, as the filters give them:
//   "c<e>:<m>"       entry e completes a frame with mark m
//   "c<e>:<m>@<o>"   ... sent at order o
//   "d<e>:<m>"       entry e's frame of mark m dropped
//   "d:<m>"          every part of the frame of mark m dropped
//   "d:<m>><o>"      those of mark m sent after order o dropped
//   "f:<m>"          the stream went back to mark m (ForgetTakenFrom)
// After every event the frames are taken as the filters take them: while
// something changed, each frame ready goes out. An event marked "&" is
// followed by the next one before the test, as when one delivery of a
// stream completes several frames.
struct Case {
  const char* name;
  int entries;
  std::vector<int> required;
  int range;
  std::vector<const char*> events;
  std::vector<int> frames;  // the marks of the frames taken, in order
  const char* held;         // then: the marks each entry holds ("3,4 -", "-" for none)
  const char* answers;      // what each completion answered: s stored, r refused, h held already
  int groups = 0;           // entries in row groups of this size; mark m requires row m mod rows
  bool marksRepeat = false;
};

const Case kCases[] = {
    {"whole frames", 2, {0, 1}, 16, {"c0:3", "c1:3", "c1:4", "c0:4"}, {3, 4}, "- -", "ssss"},
    {"counters that wrap", 2, {0, 1}, 16, {"c0:15", "c1:15", "c0:0", "c1:0", "c0:1", "c1:1"}, {15, 0, 1}, "- -",
     "ssssss"},
    // Entry 1 lost its frame 3: when 4 goes out, 3 goes too.
    {"a lost packet costs its frame", 2, {0, 1}, 16, {"c0:3", "c0:4", "c1:4"}, {4}, "- -", "sss"},
    {"a loss across the wrap", 2, {0, 1}, 16, {"c0:15", "c0:0", "c1:0", "c1:1", "c0:1"}, {0, 1}, "- -", "sssss"},
    // An entry three frames ahead keeps them all until the other catches up.
    {"an entry three frames ahead", 2, {0, 1}, 16,
     {"c0:3", "c0:4", "c0:5", "c0:6", "c1:3", "c1:4", "c1:5", "c1:6"}, {3, 4, 5, 6}, "- -", "ssssssss"},
    {"an entry three frames behind", 3, {0, 1, 2}, 16,
     {"c0:3", "c1:3", "c0:4", "c1:4", "c0:5", "c1:5", "c0:6", "c1:6", "c2:3", "c2:4", "c2:5", "c2:6"},
     {3, 4, 5, 6}, "- - -", "ssssssssssss"},
    // Beyond that its oldest goes, with that frame on every entry.
    {"an entry four frames ahead gives up its oldest", 2, {0, 1}, 16,
     {"c0:3", "c0:4", "c0:5", "c0:6", "c0:7", "c1:3", "c1:4", "c1:5", "c1:6", "c1:7"}, {4, 5, 6, 7}, "- -",
     "sssssrssss"},
    {"an entry five frames ahead", 2, {0, 1}, 16,
     {"c0:3", "c0:4", "c0:5", "c0:6", "c0:7", "c0:8", "c1:3", "c1:4", "c1:5", "c1:6", "c1:7", "c1:8"},
     {5, 6, 7, 8}, "- -", "ssssssrrssss"},
    // No frame went out while marks went round the range: the frames one
    // entry gives up move the frame under way with them.
    {"marks go round before a frame goes out", 2, {0, 1}, 16,
     {"c0:14", "c0:15", "c0:0", "c0:1", "c0:2", "c0:3", "c0:4", "c0:5", "c0:6", "c0:7", "c1:7"}, {7}, "- -",
     "sssssssssss"},
    // Before the first frame out, a gap of half the range or more: the
    // entry's own last completion orders what it holds. A frame left from
    // before the gap goes first; else the one furthest behind that last.
    {"a frame left before a gap goes before the first frame out", 2, {0, 1}, 16,
     {"c0:7", "c0:15", "c0:0", "c0:1", "c0:2", "c1:15", "c1:0", "c1:1", "c1:2"}, {15, 0, 1, 2}, "- -",
     "sssssssss"},
    {"marks past a gap sort from the entry's last before the first frame out", 3, {0, 1}, 16,
     {"c2:6", "c0:14", "c0:15", "c0:0", "c0:1", "c0:2", "c1:15", "c1:0", "c1:1", "c1:2"}, {15, 0, 1, 2}, "- - 6",
     "ssssssssss"},
    // Entry 0 holds frame 7, eight behind its last (15), when it completes
    // 0: 7 goes alone, and entry 1's 0 stays (the frame under way moved to 8
    // would read 0 as older).
    {"a frame half the range behind an entry's last goes alone before the first frame out", 2, {0, 1}, 16,
     {"&c0:7", "&c0:13", "&c0:14", "&c0:15", "&c1:0", "&c0:0", "&c1:13", "&c1:14", "c1:15"}, {13, 14, 15, 0}, "- -",
     "sssssssss"},
    // Entry 0's first completion is a part left of frame 15 whose rest was
    // lost: the first frame whole (7) goes before the one after it, though
    // 8 sorts first from 15.
    {"the first frame whole sorts before the next though a part left before it reads otherwise", 2, {0, 1}, 16,
     {"&c0:15", "&c1:7", "&c0:7", "&c1:8", "c0:8"}, {7, 8}, "15 -", "sssss"},
    // Frame 4 is under way: 11 is seven frames ahead of it, 12 half the range
    // (older): it goes when 11 shows the stream still there.
    {"a mark exactly half the range from the frame under way reads as older", 2, {0, 1}, 16,
     {"c0:3", "c1:3", "c0:12", "c0:11", "c1:11"}, {3, 11}, "- -", "sssss"},
    {"a completion without a mark is refused", 2, {0, 1}, 16, {"c0:-1", "c0:16", "c0:2"}, {}, "2 -", "rrs"},
    {"an entry holds a mark once", 2, {0, 1}, 16, {"c0:3", "c0:3", "c1:3"}, {3}, "- -", "shs"},
    {"a frame goes out once", 2, {0, 1}, 16, {"c0:3", "c1:3", "c0:3", "c1:3", "c0:2", "c0:0"}, {3}, "- -",
     "ssrrrr"},
    // Both entries past the frame under way by more than half the range:
    // the stream lost that much and goes on from the mark they agree on.
    // Both entries hold a frame that reads as older: the stream lost more
    // than half the range of frames, and goes on from there.
    {"a long gap", 2, {0, 1}, 16,
     {"c0:3", "c1:3", "c0:12", "c1:12", "c0:13", "c1:13", "c1:14", "c0:14"}, {3, 12, 13, 14}, "- -", "ssssssss"},
    {"a frame that reads as older held by one entry goes with the next frame out", 2, {0, 1}, 16,
     {"c0:3", "c1:3", "c0:13", "c0:14", "c1:4", "c0:4"}, {3, 4}, "- -", "ssssss"},
    // With one entry nothing tells a damaged counter from a long gap: the
    // frame goes out (it is the entry's own), and so do the ones after it.
    {"one entry's frame that reads as older", 1, {0}, 16, {"c0:7", "c0:0", "c0:9", "c0:10"}, {7, 0, 9, 10}, "-",
     "ssss"},
    {"an entry not required gives its part and holds no frame back", 3, {0, 2}, 16, {"c1:2", "c0:2", "c2:2"}, {2},
     "- - -", "sss"},
    {"one required entry", 2, {0}, 16, {"c1:3", "c0:3", "c0:9", "c1:7", "c1:4"}, {3, 9}, "- 4", "sssrs"},
    {"a dropped mark", 2, {0, 1}, 16, {"c0:3", "c0:4", "d:3", "c1:4"}, {4}, "- -", "sss"},
    {"an entry's dropped part", 2, {0, 1}, 16, {"c0:3", "&c1:3@0", "d1:3", "c1:4", "c0:4"}, {4}, "- -", "ssss"},
    {"parts sent later than a frame's start dropped", 3, {0, 1, 2}, 16,
     {"c2:5@2", "c1:5@1", "d:5>0", "c0:5@0", "c1:5@1", "c2:5@2"}, {5}, "- - -", "sssss"},
    {"a frame every entry holds goes out though entries already hold the next", 3, {0, 1, 2}, 16,
     {"c0:3", "c1:3", "&c2:3", "&c0:4", "c1:4"}, {3}, "4 4 -", "sssss"},
    {"two frames complete in one delivery go out in order", 2, {0, 1}, 16,
     {"c0:3", "c0:4", "&c1:4", "c1:3"}, {3, 4}, "- -", "ssss"},
    {"a wide range", 2, {0, 1}, 1 << 30, {"c0:1000", "c1:999", "c1:1000"}, {1000}, "- -", "sss"},
    {"the stream went back", 2, {0, 1}, 16, {"c0:3", "c1:3", "c0:4", "c1:4", "f:4", "c0:4", "c1:4"}, {3, 4, 4}, "- -",
     "ssssss"},
    {"a stream that goes back half the range went back on a damaged counter", 2, {0, 1}, 16,
     {"c0:3", "c1:3", "f:12", "c0:4", "c1:4"}, {3, 4}, "- -", "ssss"},
    {"nothing required takes a frame of nothing at every change", 2, {}, 16, {"c0:1", "c1:2"}, {-1, -1}, "- -", "ss"},
    // Two rows of two channels, mark m picks row m mod 2: frame 2 needs
    // entries 0 and 1, frame 3 entries 2 and 3.
    {"a mark picks the row it requires", 4, {0, 1, 2, 3}, 16, {"c0:2", "c1:2", "c3:3", "c2:3"}, {2, 3}, "- - - -",
     "ssss", 2},
    {"a part of another row goes out with its mark", 4, {0, 1, 2, 3}, 16, {"c2:2", "c0:2", "c3:4", "c1:2"}, {2},
     "- - - 4", "ssss", 2},
    {"marks that repeat", 2, {0, 1}, 16, {"c0:3", "c1:3", "c0:3", "c1:3"}, {3, 3}, "- -", "ssss", 0, true},
};

std::string Held(const CRadarFrameWindow& w) {
  std::string out;
  for (size_t e = 0; e < w.Size(); ++e) {
    std::vector<int> marks;
    for (int k = 0; k < CRadarFrameWindow::kFrames; ++k)
      if (w.MarkAt(e, k) != CRadarFrameWindow::kNone) marks.push_back(w.MarkAt(e, k));
    std::sort(marks.begin(), marks.end());
    if (e) out += " ";
    if (marks.empty()) out += "-";
    for (size_t i = 0; i < marks.size(); ++i) out += (i ? "," : "") + std::to_string(marks[i]);
  }
  return out;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RadarFrameWindowTest : public ::testing::TestWithParam<Case> {};

TEST_P(RadarFrameWindowTest, TakesFramesAsTheEventsComplete) {
  const Case& k = GetParam();
  CRadarFrameWindow w;
  w.Start(static_cast<size_t>(k.entries), k.range);
  for (int e : k.required) w.SetRequired(static_cast<size_t>(e), true);
  if (k.groups) {
    const int rows = k.entries / k.groups;
    for (int e = 0; e < k.entries; ++e) w.SetGroup(static_cast<size_t>(e), e / k.groups);
    w.SetMarkGroups([rows](int mark) { return mark % rows; });
  }
  w.SetMarksRepeat(k.marksRepeat);
  std::vector<int> frames;
  std::string answers;
  for (const char* event : k.events) {
    const bool more = event[0] == '&';
    if (more) ++event;
    std::istringstream in(event + 1);
    const char op = event[0];
    int entry = -1;
    int mark = 0;
    int64_t order = -1;
    char sep = 0;
    if (op == 'c') {
      in >> entry >> sep >> mark;
      in >> sep >> order;
      const int slot = w.Complete(static_cast<size_t>(entry), mark, order);
      answers += slot >= 0 ? 's' : slot == CRadarFrameWindow::kHoldsAlready ? 'h' : 'r';
    } else if (op == 'd') {
      if (in.peek() != ':') in >> entry;
      in >> sep >> mark;
      if (entry >= 0)
        w.Drop(static_cast<size_t>(entry), mark);
      else if (in >> sep >> order)
        w.DropMarkIf(mark, [&](int64_t sent) { return sent > order; });
      else
        w.DropMark(mark);
    } else {
      in >> sep >> mark;
      w.ForgetTakenFrom(mark);
    }
    int ready = 0;
    while (!more && w.Ready(&ready)) {
      frames.push_back(ready);
      w.Taken(ready);
    }
  }
  EXPECT_EQ(frames, k.frames);
  EXPECT_EQ(Held(w), k.held);
  EXPECT_EQ(answers, k.answers);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return CamelCaseName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Sequences, RadarFrameWindowTest, ::testing::ValuesIn(kCases), CaseName);

TEST(RadarFrameWindow, NothingChangedAnswersAsBeforeAndSlotsToldDirtyAfterADrop) {
  CRadarFrameWindow w;
  w.Start(2, 16);
  w.SetRequired(0, true);
  w.SetRequired(1, true);
  bool dirty = true;
  const int slot = w.Complete(0, 3, -1, &dirty);
  EXPECT_FALSE(dirty);
  int mark = 0;
  EXPECT_FALSE(w.Ready(&mark));
  EXPECT_FALSE(w.Changed());
  EXPECT_FALSE(w.Ready(&mark));
  // Dropped, the slot's data never went out: the next one to use it is told.
  w.Drop(0, 3);
  EXPECT_EQ(w.Complete(0, 4, -1, &dirty), slot);
  EXPECT_TRUE(dirty);
  w.Complete(1, 4);
  ASSERT_TRUE(w.Ready(&mark));
  EXPECT_EQ(mark, 4);
  EXPECT_EQ(w.SlotOf(0, 4), slot);
  w.Taken(4);
  // Taken out, it is clean.
  EXPECT_EQ(w.Complete(0, 5, -1, &dirty), slot);
  EXPECT_FALSE(dirty);
}

// A frame is whole where every entry it requires holds it; one that
// requires none (no entry required, or a group without a required one) is not.
TEST(RadarFrameWindow, WholeWhereEveryRequiredEntryHoldsTheFrame) {
  CRadarFrameWindow w;
  w.Start(3, 16);
  w.Complete(0, 3);
  EXPECT_FALSE(w.Whole(3));
  w.SetRequired(0, true);
  w.SetRequired(1, true);
  w.Complete(2, 3);
  EXPECT_FALSE(w.Whole(3));
  w.Complete(1, 3);
  EXPECT_TRUE(w.Whole(3));
  EXPECT_FALSE(w.Whole(4));
  EXPECT_FALSE(w.Whole(CRadarFrameWindow::kNone));
  EXPECT_FALSE(w.Whole(16));
  // Mark 5 requires group 1, whose one entry is not required.
  w.SetGroup(2, 1);
  w.SetMarkGroups([](int m) { return m == 5 ? 1 : 0; });
  w.Complete(2, 5);
  EXPECT_FALSE(w.Whole(5));
  EXPECT_TRUE(w.Whole(3));
}

// The board's entries complete the frames in order, each lagging the
// others by up to kFrames frames, each losing frames at random: exactly the
// frames no required entry lost come out, in order, once; whatever the
// window holds, a frame is taken only when every entry it requires holds
// its mark, and no entry holds one mark twice.
TEST(RadarFrameWindow, LaggingEntriesLoseOnlyTheFramesTheyLost) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int entries = 1 + static_cast<int>(rng() % 5);
    const int range = rng() % 2 ? 16 : 256;
    const int frames = 40 + static_cast<int>(rng() % 40);
    const int first = static_cast<int>(rng() % static_cast<unsigned>(range));
    CRadarFrameWindow w;
    w.Start(static_cast<size_t>(entries), range);
    std::vector<bool> required(static_cast<size_t>(entries));
    for (int e = 0; e < entries; ++e) {
      required[static_cast<size_t>(e)] = e == 0 || rng() % 4 != 0;
      w.SetRequired(static_cast<size_t>(e), required[static_cast<size_t>(e)]);
    }
    // lost[e][f]: entry e never completes frame f.
    std::vector<std::vector<bool>> lost(static_cast<size_t>(entries), std::vector<bool>(static_cast<size_t>(frames)));
    for (auto& l : lost)
      for (size_t f = 0; f < l.size(); ++f) l[f] = rng() % 8 == 0;
    std::vector<int> next(static_cast<size_t>(entries), 0);
    std::vector<int> out;
    for (;;) {
      const int slowest = *std::min_element(next.begin(), next.end());
      std::vector<int> movable;
      for (int e = 0; e < entries; ++e)
        if (next[static_cast<size_t>(e)] < frames && next[static_cast<size_t>(e)] + 1 - slowest <= CRadarFrameWindow::kFrames)
          movable.push_back(e);
      if (movable.empty()) break;
      const int e = movable[rng() % movable.size()];
      const int f = next[static_cast<size_t>(e)]++;
      if (!lost[static_cast<size_t>(e)][static_cast<size_t>(f)]) {
        const int slot = w.Complete(static_cast<size_t>(e), (first + f) % range);
        // An entry not required may come after its frame went out.
        if (required[static_cast<size_t>(e)]) {
          ASSERT_GE(slot, 0) << "entry " << e << " frame " << f << ", last out " << w.LastOut() << " first " << first << " out " << ::testing::PrintToString(out) << " next " << ::testing::PrintToString(next) << " entries " << entries;
        }
      }
      int mark = 0;
      while (w.Ready(&mark)) {
        for (int y = 0; y < entries; ++y)
          if (required[static_cast<size_t>(y)]) {
            ASSERT_TRUE(w.Holds(static_cast<size_t>(y), mark));
          }
        out.push_back(((mark - first) % range + range) % range);
        w.Taken(mark);
      }
      for (int y = 0; y < entries; ++y) {
        std::set<int> marks;
        for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) {
          const int held = w.MarkAt(static_cast<size_t>(y), k);
          if (held != CRadarFrameWindow::kNone) {
            ASSERT_TRUE(marks.insert(held).second) << "entry " << y << " holds " << held << " twice";
          }
        }
      }
    }
    std::vector<int> expected;
    for (int f = 0; f < frames; ++f) {
      bool whole = true;
      for (int e = 0; e < entries; ++e) whole &= !required[static_cast<size_t>(e)] || !lost[static_cast<size_t>(e)][static_cast<size_t>(f)];
      // Marks repeat every range frames: frames a range apart are told apart by order.
      if (whole) expected.push_back(f % range);
    }
    EXPECT_EQ(out, expected);
  }
}

// Completions with any mark at all, dropped parts, streams that go back:
// the rules hold whatever comes.
TEST(RadarFrameWindow, AnyEventsKeepTheRules) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const int entries = 1 + static_cast<int>(rng() % 6);
    const int range = rng() % 3 == 0 ? 512 : 16;
    CRadarFrameWindow w;
    w.Start(static_cast<size_t>(entries), range);
    std::vector<bool> required(static_cast<size_t>(entries));
    for (int e = 0; e < entries; ++e) {
      required[static_cast<size_t>(e)] = rng() % 3 != 0;
      w.SetRequired(static_cast<size_t>(e), required[static_cast<size_t>(e)]);
    }
    int truth = 0;
    for (int step = 0; step < 400; ++step) {
      const size_t e = rng() % static_cast<unsigned>(entries);
      switch (rng() % 10) {
        case 0: w.Drop(e, static_cast<int>(rng() % static_cast<unsigned>(range))); break;
        case 1: w.DropMark((truth + static_cast<int>(rng() % 3)) % range); break;
        case 2: w.ForgetTakenFrom((truth + range - static_cast<int>(rng() % 3)) % range); break;
        case 3: {
          // Any mark, none too.
          const int mark = static_cast<int>(rng() % static_cast<unsigned>(range + 2)) - 1;
          const int slot = w.Complete(e, mark);
          if (mark < 0 || mark >= range) {
            ASSERT_EQ(slot, CRadarFrameWindow::kRefused);
          }
          break;
        }
        default: {
          const int mark = (truth + static_cast<int>(rng() % 4)) % range;
          const bool older = w.ReadsOlder(mark);
          const bool held = w.Holds(e, mark);
          const int slot = w.Complete(e, mark);
          if (older) {
            ASSERT_EQ(slot, CRadarFrameWindow::kRefused);
          }
          if (!older && held) {
            ASSERT_EQ(slot, CRadarFrameWindow::kHoldsAlready);
          }
          if (slot >= 0) {
            ASSERT_EQ(w.SlotOf(e, mark), slot);
          }
          if (rng() % 3 == 0) truth = (truth + 1) % range;
        }
      }
      int mark = 0;
      while (w.Ready(&mark)) {
        bool any = false;
        for (int y = 0; y < entries; ++y)
          if (required[static_cast<size_t>(y)]) {
            any = true;
            ASSERT_TRUE(w.Holds(static_cast<size_t>(y), mark)) << "frame " << mark << " entry " << y;
          }
        ASSERT_EQ(mark == CRadarFrameWindow::kNone, !any);
        w.Taken(mark);
        // Nothing at or before it is held afterwards.
        for (int y = 0; y < entries && mark != CRadarFrameWindow::kNone; ++y)
          for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) {
            const int held = w.MarkAt(static_cast<size_t>(y), k);
            ASSERT_FALSE(w.ReadsOlder(held) && held != CRadarFrameWindow::kNone);
          }
        ASSERT_TRUE(mark == CRadarFrameWindow::kNone || w.ReadsOlder(mark));
      }
      for (int y = 0; y < entries; ++y) {
        std::set<int> marks;
        for (int k = 0; k < CRadarFrameWindow::kFrames; ++k) {
          const int held = w.MarkAt(static_cast<size_t>(y), k);
          if (held != CRadarFrameWindow::kNone) {
            ASSERT_TRUE(marks.insert(held).second) << "entry " << y << " holds " << held << " twice";
          }
        }
      }
    }
  }
}

}  // namespace
