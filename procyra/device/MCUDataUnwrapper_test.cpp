/*
 * Checks the deframer against streams whose payloads are known in advance. Frame builds the wire
 * bytes, Unwrap pushes them through a fresh unwrapper in blocks of chosen sizes, and Collector
 * records what is delivered for comparison with the expected list. Tests that depend on an exact
 * call boundary, a reset, a copy or the log drive the unwrapper directly.
 */
#include "procyra/device/MCUDataUnwrapper.h"

#include "commora/DbgOutput.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct Payload {
  int type;
  int subType;
  std::string bytes;
  bool operator==(const Payload&) const = default;
};

// Copies the bytes out during the callback, because the unwrapper lets go of its buffer right
// after it. The copy takes an explicit size, so payloads with zero bytes compare in full. Context
// 77 must come back unchanged.
struct Collector : IMCUDataUnwrapListener {
  std::vector<Payload> got;
  std::vector<CSmartPtr<CBaseBuffer>> kept;
  void OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload, uint64_t context) override {
    EXPECT_EQ(context, 77u);
    got.push_back({type, subType, std::string(reinterpret_cast<char*>(payload->GetBuffer()), payload->GetAvailSize())});
    kept.push_back(payload);
  }
};

// The length counts the payload alone, low byte first: 300 bytes give 2C 01. Payloads above 65535
// bytes would not fit the field.
std::string Frame(int type, int subType, const std::string& payload) {
  std::string f = "VRXH";
  f += static_cast<char>(payload.size() & 0xFF);
  f += static_cast<char>(payload.size() >> 8);
  f += static_cast<char>(type);
  f += static_cast<char>(subType);
  return f + payload + "VRXT";
}

// Feeds the stream cut into blocks at the given sizes (cycled).
std::vector<Payload> Unwrap(const std::string& stream, const std::vector<int>& blocks) {
  // One unwrapper lives across all blocks, so its state has to survive each cut. Sizes {5, 1, 7}
  // cut at 5, 6, 13, 18 and so on. The list must not be empty, and sizes that are all 0 would
  // never advance.
  CMCUDataUnwrapper unwrapper;
  Collector c;
  size_t pos = 0, b = 0;
  while (pos < stream.size()) {
    size_t n = std::min(stream.size() - pos, static_cast<size_t>(blocks[b++ % blocks.size()]));
    unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(stream.data() + pos), static_cast<int>(n), &c, 77);
    pos += n;
  }
  unwrapper.UnwrapData(nullptr, 0, &c, 77);  // lets a trailing empty frame through
  return c.got;
}

// The first entry exceeds the streams used here, so they arrive whole; {1} puts a cut between any
// two bytes; 4 and 8 are the lengths of one tag and of the trailer-header pair.
const std::vector<std::vector<int>> kSplits = {{1 << 20}, {1}, {2}, {3}, {5, 1, 7}, {4}, {8}, {9, 2}};

TEST(MCUDataUnwrapper, DeliversPayloadsHoweverTheStreamIsCut) {
  // The explicit size 7 is needed because the length's high byte is zero and would end a plain
  // literal. The 300-byte frame makes that high byte count.
  std::string stream = "VRXH" + std::string("\x03\x00\x07\x02\xAA\xBB\xCC", 7) + "VRXT" +
                       Frame(1, 9, std::string(300, '\x5A')) + Frame(4, 0, "xyz");
  std::vector<Payload> want = {{7, 2, "\xAA\xBB\xCC"}, {1, 9, std::string(300, '\x5A')}, {4, 0, "xyz"}};
  for (const auto& split : kSplits) {
    SCOPED_TRACE(split[0]);
    EXPECT_EQ(Unwrap(stream, split), want);
  }
}

TEST(MCUDataUnwrapper, GarbageBeforeTheFirstFrameAndStrayTagBytesLoseNothing) {
  // Right before the first header stands VRXV: the partial match fails on a V that may itself open
  // a tag, and that V fails in turn on the header's V. Dropping either byte without trying it
  // again could lose the frame.
  std::string stream = "garbage V VR VRX" + std::string("V") + Frame(7, 2, "abc") + Frame(8, 3, "de");
  for (const auto& split : kSplits) {
    SCOPED_TRACE(split[0]);
    EXPECT_EQ(Unwrap(stream, split), (std::vector<Payload>{{7, 2, "abc"}, {8, 3, "de"}}));
  }
}

TEST(MCUDataUnwrapper, FramesAfterTheFirstNeedTheTrailerBeforeTheirHeader) {
  // A bare header after a frame is not a frame start; bytes between a
  // trailer and the next header cost that frame, and the stream resumes at
  // the following trailer-and-header.
  std::string first = Frame(1, 1, "a");
  // After the first payload the search wants VRXTVRXH, so this header matches VRX and fails at H,
  // where T is due.
  std::string bare = first.substr(0, first.size() - 4) + "VRXH" + std::string("\x01\x00\x02\x02", 4) + "b";
  EXPECT_EQ(Unwrap(bare, {1 << 20}), (std::vector<Payload>{{1, 1, "a"}}));

  // The first trailer matches four of the eight bytes, then j breaks the match. The next complete
  // match is the trailer of "lost" with the header of "found".
  std::string gap = Frame(1, 1, "a") + "junk" + Frame(2, 2, "lost") + Frame(3, 3, "found");
  for (const auto& split : kSplits) {
    SCOPED_TRACE(split[0]);
    EXPECT_EQ(Unwrap(gap, split), (std::vector<Payload>{{1, 1, "a"}, {3, 3, "found"}}));
  }
}

TEST(MCUDataUnwrapper, TagCarriedOverABlockEdgeRestartsOnTheBytesOfTheNewBlock) {
  // The previous block ends inside "VRXTVRXH"; the new block begins with a
  // whole tag. Nothing of the new block may be skipped.
  std::string stream = Frame(1, 1, "a") + "VRXT" + "VRXTVRXH" + std::string("\x01\x00\x05\x06", 4) + "z";
  // 13 bytes of frame plus 4 make the cut 17, leaving VRXT half matched. The new block then
  // matches VRX and fails at T, so the search must restart at its first byte; starting one later
  // would miss the V and lose "z".
  size_t cut = Frame(1, 1, "a").size() + 4;
  CMCUDataUnwrapper unwrapper;
  Collector c;
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(stream.data()), static_cast<int>(cut), &c, 77);
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(stream.data() + cut),
                       static_cast<int>(stream.size() - cut), &c, 77);
  EXPECT_EQ(c.got, (std::vector<Payload>{{1, 1, "a"}, {5, 6, "z"}}));
}

TEST(MCUDataUnwrapper, EmptyPayloadIsDelivered) {
  std::string stream = Frame(9, 1, "") + Frame(9, 2, "");
  EXPECT_EQ(Unwrap(stream, {1 << 20}), (std::vector<Payload>{{9, 1, ""}, {9, 2, ""}}));
  // Nothing follows the sub-type byte here, so delivery waits for the empty call that ends Unwrap.
  // In the stream above, trailer bytes follow and both frames are delivered at once.
  EXPECT_EQ(Unwrap("VRXH" + std::string("\x00\x00\x09\x01", 4), {1 << 20}), (std::vector<Payload>{{9, 1, ""}}));
}

TEST(MCUDataUnwrapper, ResetMakesTheNextCallLookForAHeaderAgain) {
  CMCUDataUnwrapper unwrapper;
  Collector c;
  std::string first = Frame(1, 1, "abcdef");
  // Ten bytes are the 8-byte header and "ab". Without the reset, the next four bytes, VRXH, would
  // be taken as the rest of this payload.
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(first.data()), 10, &c, 77);  // mid-payload
  unwrapper.Reset();
  std::string next = Frame(2, 2, "x");  // a header alone is enough after a reset
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(next.data()), static_cast<int>(next.size()), &c, 77);
  EXPECT_EQ(c.got, (std::vector<Payload>{{2, 2, "x"}}));
}

TEST(MCUDataUnwrapper, CopiesShareThePayloadInProgress) {
  CMCUDataUnwrapper a;
  Collector c;
  std::string f = Frame(3, 4, "hello");
  // Leaves "he" in the buffer with three bytes due. The copy takes over that count and the same
  // buffer, so feeding both objects afterwards would append to it twice.
  a.UnwrapData(reinterpret_cast<const unsigned char*>(f.data()), 10, &c, 77);
  CMCUDataUnwrapper b(a);
  b.UnwrapData(reinterpret_cast<const unsigned char*>(f.data() + 10), static_cast<int>(f.size() - 10), &c, 77);
  EXPECT_EQ(c.got, (std::vector<Payload>{{3, 4, "hello"}}));
}

struct LogCounter {
  int tagErrors = 0;
  static void Hook(int level, const char* text, void* ctx) {
    if (level == 3 && std::string(text) == "Wrap Data Tag Invalid\r\n") ++static_cast<LogCounter*>(ctx)->tagErrors;
  }
};

TEST(MCUDataUnwrapper, GarbageIsLoggedOncePerSecondAndOnlyWhileTheFullTagIsSought) {
  LogCounter log;
  DbgSetOutputHook(&LogCounter::Hook, &log);
  CMCUDataUnwrapper unwrapper;
  Collector c;
  std::string junk(500, 'q');
  // The throttle is not what keeps this silent: a mismatch is logged only when all eight tag bytes
  // are sought.
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(junk.data()), 500, &c, 77);
  EXPECT_EQ(log.tagErrors, 0);  // only the header is sought yet
  std::string f = Frame(1, 1, "a");
  unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(f.data()), static_cast<int>(f.size()), &c, 77);
  // Expecting one line relies on the twenty calls finishing within the one-second log interval.
  for (int i = 0; i < 20; ++i) unwrapper.UnwrapData(reinterpret_cast<const unsigned char*>(junk.data()), 500, &c, 77);
  // Unhooked before log goes out of scope, since the hook holds its address.
  DbgSetOutputHook(nullptr, nullptr);
  EXPECT_EQ(log.tagErrors, 1);
}

TEST(MCUDataUnwrapper, RandomSplitsOfRandomFramesMatchOneBlock) {
  unsigned seed = std::random_device{}();
  // Prints the seed on failure, so that the run can be repeated.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::string stream = "noise";
  std::vector<Payload> want;
  for (int f = 0; f < 50; ++f) {
    std::string payload(rng() % 70, '\0');
    // Extra V bytes imitate tag starts inside payloads, which must be consumed by length and not
    // searched. Sizes run from 0 to 69, so empty frames can occur too.
    for (auto& ch : payload) ch = static_cast<char>(rng() % 4 == 0 ? 'V' : rng());
    want.push_back({static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), payload});
    std::string frame = Frame(want.back().type, want.back().subType, payload);
    stream += frame;
  }
  std::vector<int> split;
  // Sizes run from 1 to 20; the added 1 rules out empty blocks.
  for (int i = 0; i < 16; ++i) split.push_back(1 + static_cast<int>(rng() % 20));
  EXPECT_EQ(Unwrap(stream, split), want);
}

}  // namespace
