#include "procyra/pipeline/RadarFrameCompletion.h"

#include "procyra/pipeline/CaseNameTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Events, as the filters give them:
//   "c<e>:<m>"       entry e completes a frame with mark m
//   "c<e>:<m>@<o>"   ... sent at order o
//   "s<e>:<m>"       entry e's mark set to m (-1: dropped) without the hold
//   "d:<m>"          every completion of mark m dropped
//   "d:<m>><o>"      those of mark m sent after order o dropped
//   "b<e>:<m>"       entry e begins frame m (DropLeftBehind)
//   "t<e>"           entry e's next frame needs its held data (TakeHeld)
// After every event the frame is taken as the filters take it: tested
// while something changed, held completions moved in after each test. An
// event marked "&" is followed by the next one before the test, as when
// one delivery of a stream completes several frames.
struct Case {
  const char* name;
  int entries;
  std::vector<int> required;
  int range;
  std::vector<const char*> events;
  std::vector<int> frames;  // the marks of the frames taken, in order
  const char* waiting;      // then: each entry's mark and held mark ("3/4", "-" for none)
};

const Case kCases[] = {
    {"whole frames", 2, {0, 1}, 16, {"c0:3", "c1:3", "c1:4", "c0:4"}, {3, 4}, "- -"},
    {"counters that wrap", 2, {0, 1}, 16, {"c0:15", "c1:15", "c0:0", "c1:0", "c0:1", "c1:1"}, {15, 0, 1}, "- -"},
    // Entry 1 lost its frame 3: entry 0 holds 4 behind its 3, which the
    // others' 4 makes stale; 4 goes out.
    {"a lost packet costs its frame", 2, {0, 1}, 16, {"c0:3", "c0:4", "c1:4"}, {4}, "- -"},
    {"a loss across the wrap", 2, {0, 1}, 16, {"c0:15", "c0:0", "c1:0", "c1:1", "c0:1"}, {0, 1}, "- -"},
    // A mark of one entry alone may be a damaged counter: it waits and
    // drops nothing, and the same entry's real completion replaces it.
    {"a counter read as the next frame's", 2, {0, 1}, 16, {"c0:4", "c1:3", "c0:4", "c1:4"}, {4}, "- -"},
    {"a counter read as the next frame's across the wrap", 3, {0, 1, 2}, 16,
     {"c0:0", "c1:15", "c2:15", "c0:0", "c1:0", "c2:0"}, {0}, "- - -"},
    // Three frames far apart on the range: none is newer than all others,
    // so nothing goes and nothing is dropped until two entries agree.
    {"counters spread over the range", 3, {0, 1, 2}, 16, {"c0:0", "c1:5", "c2:10", "c1:10"}, {}, "0 10 10"},
    // ... until the entry alone with its frame moves on to its next one.
    {"counters spread over the range settle", 3, {0, 1, 2}, 16, {"c0:0", "c1:5", "c2:10", "c1:10", "c0:10", "t0"},
     {10}, "- - -"},
    {"one required entry", 2, {0}, 16, {"c1:3", "c0:3", "c0:9", "c1:4"}, {3, 9}, "- 4"},
    {"an entry not required does not hold a frame back", 3, {0, 2}, 16, {"c0:2", "c2:2"}, {2}, "- - -"},
    // An entry ahead holds its next completions, the newest held.
    {"holds", 2, {0, 1}, 16, {"c0:3", "c0:4", "c0:5", "c1:3"}, {3}, "5 -"},
    {"a held completion taken before its frame", 2, {0, 1}, 16, {"c0:3", "c0:4", "t0", "c1:4"}, {4}, "- -"},
    {"a frame two or more past the waiting one leaves it behind", 2, {0, 1}, 16, {"c0:3", "b0:5", "c1:3"}, {},
     "- 3"},
    {"the frame just after the waiting one keeps it", 2, {0, 1}, 16, {"c0:3", "b0:4", "c1:3"}, {3}, "- -"},
    // Entries that hold the next frame before the test do not make a frame
    // every entry completed stale.
    {"a whole frame goes out though entries already hold the next", 3, {0, 1, 2}, 16,
     {"c0:3", "c1:3", "&c2:3", "&c0:4", "c1:4"}, {3}, "4 4 -"},
    {"a dropped mark", 2, {0, 1}, 16, {"c0:3", "c0:4", "d:3", "c1:4"}, {4}, "- -"},
    {"completions sent later than a frame's start dropped", 3, {0, 1, 2}, 16,
     {"c2:5@2", "c1:5@1", "d:5>0", "c0:5@0", "c1:5@1", "c2:5@2"}, {5}, "- - -"},
    {"a wide range", 2, {0, 1}, 1 << 30, {"c0:1000", "c1:999", "c1:1000"}, {1000}, "- -"},
    {"nothing required takes a frame at every change", 2, {}, 16, {"c0:1", "c1:2"}, {-1, -1}, "- -"},
};

class RadarFrameCompletionTest : public ::testing::TestWithParam<Case> {};

std::string Waiting(const CRadarFrameCompletion& c) {
  std::string out;
  for (size_t e = 0; e < c.Size(); ++e) {
    if (e) out += " ";
    out += c.Mark(e) == CRadarFrameCompletion::kNone ? "-" : std::to_string(c.Mark(e));
    if (c.HeldMark(e) != CRadarFrameCompletion::kNone) out += "/" + std::to_string(c.HeldMark(e));
  }
  return out;
}

TEST_P(RadarFrameCompletionTest, TakesFramesAsTheEventsComplete) {
  const Case& k = GetParam();
  CRadarFrameCompletion c;
  c.Start(static_cast<size_t>(k.entries), k.range);
  for (int e : k.required) c.SetRequired(static_cast<size_t>(e), true);
  std::vector<int> frames;
  for (const char* event : k.events) {
    const bool more = event[0] == '&';
    if (more) ++event;
    std::istringstream in(event + 1);
    char op = event[0];
    int entry = 0;
    int mark = 0;
    int64_t order = -1;
    char sep = 0;
    if (op == 'd') {
      in >> sep >> mark;
      if (in >> sep >> order)
        c.DropMarkIf(mark, [&](int64_t sent) { return sent > order; });
      else
        c.DropMark(mark);
    } else if (op == 't') {
      in >> entry;
      c.TakeHeld(static_cast<size_t>(entry), [](size_t) {});
    } else {
      in >> entry >> sep >> mark;
      if (op == 'c') {
        in >> sep >> order;
        c.Complete(static_cast<size_t>(entry), mark, order);
      } else if (op == 's') {
        c.Set(static_cast<size_t>(entry), mark);
      } else {
        c.DropLeftBehind(static_cast<size_t>(entry), mark);
      }
    }
    while (!more && c.Changed()) {
      int taking = CRadarFrameCompletion::kNone;
      for (size_t e = 0; e < c.Size(); ++e)
        if (c.Required(e)) taking = c.Mark(e);
      if (c.TakeFrame()) frames.push_back(taking);
      c.ReleaseHeld([](size_t) {});
    }
  }
  EXPECT_EQ(frames, k.frames);
  EXPECT_EQ(Waiting(c), k.waiting);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return CamelCaseName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Sequences, RadarFrameCompletionTest, ::testing::ValuesIn(kCases), CaseName);

// entries entries over marks 0..15, the first two required.
void StartTwoRequired(CRadarFrameCompletion& c, size_t entries) {
  c.Start(entries, 16);
  c.SetRequired(0, true);
  c.SetRequired(1, true);
}

TEST(RadarFrameCompletion, NothingChangedAnswersAsBefore) {
  CRadarFrameCompletion c;
  StartTwoRequired(c, 2);
  c.Complete(0, 3);
  ASSERT_TRUE(c.Changed());
  EXPECT_FALSE(c.TakeFrame());
  EXPECT_FALSE(c.Changed());
  c.Complete(1, 3);
  EXPECT_TRUE(c.Changed());
  EXPECT_TRUE(c.TakeFrame());
  EXPECT_FALSE(c.Changed());
}

TEST(RadarFrameCompletion, AnEntryThatWentOutInAFrameIsToldSo) {
  CRadarFrameCompletion c;
  StartTwoRequired(c, 3);
  c.Complete(0, 3);
  c.Complete(1, 3);
  ASSERT_TRUE(c.TakeFrame());
  // Entry 2, which the frame does not wait for, had not completed it.
  EXPECT_TRUE(c.WentOut(0, 3));
  EXPECT_TRUE(c.WentOut(1, 3));
  EXPECT_FALSE(c.WentOut(2, 3));
  EXPECT_FALSE(c.WentOut(0, 4));
  c.Complete(0, 4);
  c.Complete(1, 4);
  ASSERT_TRUE(c.TakeFrame());
  EXPECT_FALSE(c.WentOut(0, 3));
  // The stream went back to frame 3: frame 4 may have gone out under a
  // damaged counter, and its own packets may complete it again.
  c.ForgetTakenAfter(3);
  EXPECT_FALSE(c.WentOut(0, 4));
}

}  // namespace
