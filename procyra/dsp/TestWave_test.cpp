/*
 * Holds the wave generator and the phase unwrapper to tables of hand-worked results. The wave
 * tests go through a helper that returns the samples and checks that nothing is written behind
 * them; refused arguments are checked on a prefilled array instead. The unwrapping test runs each
 * case twice, into a separate array and in place, and expects equal results.
 */
#include "procyra/dsp/TestWave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Allocates one sample more than the wave needs as a sentinel and drops it before returning, so
// callers compare only real samples.
std::vector<short> Wave(int type, int period, int low, int high, int height, int width = 1) {
  std::vector<short> out(static_cast<size_t>(width) * height + 1, 0x7777);
  MakeWaveData(type, period, low, high, out.data(), width, height);
  EXPECT_EQ(out.back(), 0x7777);  // nothing past the array
  out.pop_back();
  return out;
}

TEST(MakeWaveData, KnownWaves) {
  struct Case {
    const char* name;
    int type, period, low, high, height;
    std::vector<short> expected;
  };
  const std::vector<Case> cases = {
      {"sine", 0, 8, 0xC000, 0x4000, 8, {0, 11585, 16384, 11585, 0, -11585, -16384, -11585}},
      {"cosine", 1, 4, -100, 100, 4, {100, 0, -100, 0}},
      {"triangle", 2, 8, -100, 100, 8, {0, 50, 100, 50, 0, -50, -100, -50}},
      {"square", 3, 4, 0, 100, 4, {0, 0, 100, 100}},
      {"rising", 4, 4, -100, 100, 4, {-100, -50, 0, 50}},
      {"falling", 5, 4, -100, 100, 4, {50, 0, -50, -100}},
      {"swapped levels", 0, 8, 0x4000, 0xC000, 8, {0, 11585, 16384, 11585, 0, -11585, -16384, -11585}},
      {"repeats its period", 3, 2, 0, 10, 5, {0, 10, 0, 10, 0}},
      {"odd sawtooth overshoots", 4, 3, -100, 100, 3, {-150, -50, 50}},
      {"wraps to 16 bits", 3, 2, 0x8000, 0x7FFF, 2, {-32768, 32767}},
  };
  for (const auto& c : cases) EXPECT_EQ(Wave(c.type, c.period, c.low, c.high, c.height), c.expected) << c.name;
}

// With width 3 each value fills a row of three, which shows that the wave advances by row and not
// by column.
TEST(MakeWaveData, EveryRowRepeatsItsValue) {
  const std::vector<short> w = Wave(4, 4, -100, 100, 4, 3);
  EXPECT_EQ(w, (std::vector<short>{-100, -100, -100, -50, -50, -50, 0, 0, 0, 50, 50, 50}));
}

TEST(MakeWaveData, BadArgumentsWriteNothing) {
  struct Case {
    const char* name;
    int type, period, width, height;
  };
  const std::vector<Case> cases = {
      {"type 6", 6, 8, 1, 8},      {"type -1", -1, 8, 1, 8},     {"period 0", 0, 0, 1, 8},
      {"period -3", 2, -3, 1, 8},  {"rising period 1", 4, 1, 1, 8}, {"falling period 1", 5, 1, 1, 8},
      {"width 0", 0, 8, 0, 8},     {"height 0", 0, 8, 1, 0},
  };
  for (const auto& c : cases) {
    // Eight samples are enough for the sizes in the table, even if a bad call did write.
    std::vector<short> out(8, 0x7777);
    MakeWaveData(c.type, c.period, -100, 100, out.data(), c.width, c.height);
    EXPECT_EQ(out, std::vector<short>(8, 0x7777)) << c.name;
  }
  MakeWaveData(0, 8, 0, 1, nullptr, 1, 8);
  // Half of period 1 is 0 in whole numbers, so index 0 already counts as the upper half and gives
  // the high level.
  EXPECT_EQ(Wave(3, 1, 0, 100, 2), (std::vector<short>{100, 100}));  // period 1 is fine for the square
}

TEST(PhaseUnwrap, ForwardBackwardAndInPlace) {
  struct Case {
    const char* name;
    std::vector<double> in;
    bool reverse;
    std::vector<double> out;
    int result;
  };
  const double t = 6.283185307179586;
  const std::vector<Case> cases = {
      {"forward", {3.0, -3.0}, false, {3.0, -3.0 + t}, 1},
      {"backward", {3.0, -3.0}, true, {3.0 - t, -3.0}, 1},
      {"up and back", {3.0, -3.0, -2.9, 3.0, 2.0}, false, {3.0, -3.0 + t, -2.9 + t, 3.0, 2.0}, 1},
      {"no jump", {0.0, 1.0, 2.0}, false, {0.0, 1.0, 2.0}, 0},
      {"exactly pi is no jump", {0.0, M_PI}, false, {0.0, M_PI}, 0},
      {"two turns", {3.0, -3.0, 3.0 - 2 * M_PI - 0.5 - 2 * M_PI}, false, {}, 2},
  };
  for (const auto& c : cases) {
    std::vector<double> out(c.in.size(), 99.0);
    EXPECT_EQ(PhaseUnwrap(c.in.data(), out.data(), static_cast<int>(c.in.size()), c.reverse), c.result) << c.name;
    // The "two turns" case lists no outputs, so only its result is checked: its last step, from
    // -3.0 to about -10.07, drops by more than pi a second time.
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-12) << c.name << " " << i;
    std::vector<double> same = c.in;  // src and dst may be one array
    PhaseUnwrap(same.data(), same.data(), static_cast<int>(same.size()), c.reverse);
    // Exact equality is right here, as both runs do the same arithmetic on the same inputs.
    EXPECT_EQ(same, out) << c.name;
  }
  double one[1] = {5.0}, dst[1] = {7.0};
  EXPECT_EQ(PhaseUnwrap(one, dst, 1, false), 0);
  // A single phase is not even copied; dst keeps its old value.
  EXPECT_EQ(dst[0], 7.0);
  EXPECT_EQ(PhaseUnwrap(one, dst, 0, true), 0);
}

}  // namespace
