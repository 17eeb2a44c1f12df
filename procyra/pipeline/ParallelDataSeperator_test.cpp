#include "procyra/pipeline/ParallelDataSeperator.h"

#include "commora/DbgOutput.h"
#include "procyra/dsp/SimdHelpers.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<unsigned char> Iota(int n, int first = 0) {
  std::vector<unsigned char> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(first + i);
  return v;
}

std::vector<unsigned char> Content(const CBaseBuffer* b) {
  if (!b) return {};
  return std::vector<unsigned char>(b->GetBuffer(), b->GetBuffer() + b->GetAvailSize());
}

tagDATA_FOLLOW_BUFFER* Item(int channel, const std::vector<unsigned char>& bytes) {
  return DataFollowBuffer_Create(1, 0, channel, bytes.data(), static_cast<int>(bytes.size()));
}

struct LogLines {
  LogLines() { m_previous = DbgSetOutputHook(&LogLines::Hook, this); }
  ~LogLines() { DbgSetOutputHook(m_previous, nullptr); }
  int Count(const std::string& prefix) {
    std::lock_guard<std::mutex> g(m_lock);
    int n = 0;
    for (auto& l : m_lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  static void Hook(int, const char* text, void* ctx) {
    auto* self = static_cast<LogLines*>(ctx);
    std::lock_guard<std::mutex> g(self->m_lock);
    self->m_lines.emplace_back(text);
  }
  DbgOutputHook m_previous;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// A parser that takes `take` bytes per call while there are that many and
// records every call in order.
struct Recorder : IParalleDataChannelDataCallback {
  struct Call {
    int port, channel, lane, index;
  };
  int take = 0;
  int endResult = 0;
  int passes = 0;
  std::vector<Call> calls;
  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache, int) override {
    calls.push_back({port, channel, lane, index});
    if (!cache || take <= 0) return 0;
    if (cache->GetAvailSize() - *consumed < take) return 0;
    *consumed += take;
    return 1;
  }
  int OnChannelDataEnd(int) override {
    ++passes;
    return endResult;
  }
};

}  // namespace

TEST(ParallelChannelData, ThreeLanesOfTwoByteUnitsKeepAnIncompleteGroupStaged) {
  CParalleChannelData stream(3, 2);
  auto bytes = Iota(12);
  stream.Append(bytes.data(), 10);
  EXPECT_EQ(Content(stream.GetLaneCache(0)), (std::vector<unsigned char>{0, 1}));
  EXPECT_EQ(Content(stream.GetLaneCache(1)), (std::vector<unsigned char>{2, 3}));
  EXPECT_EQ(Content(stream.GetLaneCache(2)), (std::vector<unsigned char>{4, 5}));
  EXPECT_EQ(stream.GetStagedBytes(), 4);

  stream.Append(bytes.data() + 10, 2);
  EXPECT_EQ(Content(stream.GetLaneCache(0)), (std::vector<unsigned char>{0, 1, 6, 7}));
  EXPECT_EQ(Content(stream.GetLaneCache(1)), (std::vector<unsigned char>{2, 3, 8, 9}));
  EXPECT_EQ(Content(stream.GetLaneCache(2)), (std::vector<unsigned char>{4, 5, 10, 11}));
  EXPECT_EQ(stream.GetStagedBytes(), 0);
}

// Every lane count and unit size, on the vector path where the processor
// has it and on the plain loops, splits sample k of lane i from byte
// offset (k * lanes + i) * unit; bytes arrive in uneven pieces.
TEST(ParallelChannelData, SplitMatchesTheInterleaveRuleForEveryShape) {
  sse_envinit();
  const std::vector<std::pair<int, int>> shapes = {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 3}, {2, 4},
                                                   {4, 2}, {4, 3}, {4, 4}, {4, 8}, {1, 16}, {4, 1}};
  for (auto [unit, lanes] : shapes) {
    SCOPED_TRACE("unit " + std::to_string(unit) + " lanes " + std::to_string(lanes));
    CParalleChannelData stream(lanes, unit);
    const int groups = 37;
    auto bytes = Iota(groups * lanes * unit + unit, 7);
    size_t pos = 0;
    for (size_t piece = 1; pos < bytes.size(); piece = piece % 13 + 2) {
      size_t n = std::min(piece, bytes.size() - pos);
      stream.Append(bytes.data() + pos, static_cast<int>(n));
      pos += n;
    }
    for (int i = 0; i < lanes; ++i) {
      std::vector<unsigned char> expect;
      for (int k = 0; k < groups; ++k)
        for (int b = 0; b < unit; ++b) expect.push_back(bytes[static_cast<size_t>((k * lanes + i) * unit + b)]);
      if (lanes == 1)  // one lane takes every byte as it comes
        for (int b = 0; b < unit; ++b) expect.push_back(bytes[static_cast<size_t>(groups * unit + b)]);
      EXPECT_EQ(Content(stream.GetLaneCache(i)), expect) << "lane " << i;
    }
    EXPECT_EQ(stream.GetStagedBytes(), lanes == 1 ? 0 : unit);
  }
}

TEST(ParallelDataSeperator, SetupClampsCountsAndWritesBackLaneCounts) {
  CParallelDataSeperator sep;
  int channels[4] = {20, 2, 0, 1};
  int lanes[4][16] = {};
  lanes[0][0] = 20;
  lanes[0][15] = -3;
  lanes[1][1] = 2;
  lanes[3][0] = 1;
  sep.SetupChannels(5, channels, lanes, 2, 100);
  EXPECT_EQ(sep.GetPortCount(), 4);
  EXPECT_EQ(sep.GetChannelCount(0), 16);
  EXPECT_EQ(channels[0], 20);  // the caller's channel counts stay as given
  EXPECT_EQ(lanes[0][0], 16);  // lane counts are written back clamped
  EXPECT_EQ(lanes[0][15], 0);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCount(), 16);
  EXPECT_EQ(sep.GetChannel(1, 1)->GetLaneCount(), 2);
  EXPECT_EQ(sep.GetChannel(1, 1)->GetUnitBytes(), 2);
  EXPECT_EQ(sep.GetChannelCount(2), 0);

  sep.SetupChannels(-1, channels, lanes, 4, 100);
  EXPECT_EQ(sep.GetPortCount(), 0);
  Recorder r;
  tagDATA_FOLLOW_BUFFER* item = Item(-1, Iota(8));
  int consumed[64];
  EXPECT_EQ(sep.SeparateData(item, consumed, &r), 0);
  EXPECT_EQ(r.passes, 1);
  DataFollowBuffer_Release(item);
}

TEST(ParallelDataSeperator, ItemChannelSelectsPortAndChannel) {
  // Ports of 2, 0 and 3 channels, one lane each: the empty port is skipped;
  // without port 0's channels, whole-stream items go to port 2's first.
  struct Case {
    int itemChannel;
    int port, channel;  // -1: not stored anywhere
    int port0Channels = 2;
  };
  const Case cases[] = {{0, 0, 0},   {1, 0, 1},    {2, 2, 0},         {3, 2, 1},        {4, 2, 2},
                        {5, -1, -1}, {-1, 0, 0},   {300, 0, 0},       {-1, 2, 0, 0},    {300, 2, 0, 0},
                        {0, 2, 0, 0}, {3, -1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("item channel " + std::to_string(c.itemChannel) + ", port 0 channels " +
                 std::to_string(c.port0Channels));
    CParallelDataSeperator sep;
    int channels[4] = {c.port0Channels, 0, 3, 0};
    int lanes[4][16] = {{1, 1}, {}, {1, 1, 1}, {}};
    sep.SetupChannels(3, channels, lanes, 4, 1000);
    Recorder r;
    tagDATA_FOLLOW_BUFFER* item = Item(c.itemChannel, Iota(5));
    int consumed[64];
    sep.SeparateData(item, consumed, &r);
    DataFollowBuffer_Release(item);
    for (int p = 0; p < 3; ++p)
      for (int ch = 0; ch < sep.GetChannelCount(p); ++ch) {
        int expect = p == c.port && ch == c.channel ? 5 : 0;
        EXPECT_EQ(sep.GetChannel(p, ch)->GetLaneCache(0)->GetAvailSize(), expect) << p << "/" << ch;
      }
  }
}

TEST(ParallelDataSeperator, PassesVisitLanesInOrderUntilNoProgressAndCountFrames) {
  CParallelDataSeperator sep;
  int channels[4] = {1, 2};
  int lanes[4][16] = {{2}, {1, 1}};
  sep.SetupChannels(2, channels, lanes, 1, 1000);
  Recorder r;
  r.take = 2;
  r.endResult = 1;
  tagDATA_FOLLOW_BUFFER* item = Item(0, Iota(12));  // port 0, two lanes of 6 bytes
  int consumed[64];
  std::fill(consumed, consumed + 64, 77);
  EXPECT_EQ(sep.SeparateData(item, consumed, &r), 4);  // 3 passes with progress, then one without
  DataFollowBuffer_Release(item);
  ASSERT_GE(r.calls.size(), 4u);
  const std::tuple<int, int, int, int> order[] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {1, 0, 0, 2}, {1, 1, 0, 3}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(std::make_tuple(r.calls[i].port, r.calls[i].channel, r.calls[i].lane, r.calls[i].index), order[i]);
  EXPECT_EQ(consumed[0], 6);
  EXPECT_EQ(consumed[1], 6);
  EXPECT_EQ(consumed[2], 0);
  EXPECT_EQ(consumed[63], 0);
  // Caches keep their bytes until trimmed.
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(0)->GetAvailSize(), 6);
  sep.TrimCache(consumed);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(0)->GetAvailSize(), 0);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(1)->GetAvailSize(), 0);
}

// The end-of-batch flush brings no bytes but runs the passes over what the
// caches hold: bytes a parser left for later are parsed without waiting
// for the next item.
TEST(ParallelDataSeperator, NullItemRunsThePassesOverTheBufferedBytes) {
  CParallelDataSeperator sep;
  int channels[4] = {1};
  int lanes[4][16] = {{1}};
  sep.SetupChannels(1, channels, lanes, 4, 1000);
  Recorder r;
  r.endResult = 1;
  tagDATA_FOLLOW_BUFFER* item = Item(-1, Iota(6));
  int consumed[64];
  EXPECT_EQ(sep.SeparateData(item, consumed, &r), 1);  // nothing taken yet
  DataFollowBuffer_Release(item);
  sep.TrimCache(consumed);
  r.take = 3;
  EXPECT_EQ(sep.SeparateData(nullptr, consumed, &r), 3);  // two passes with progress, one without
  EXPECT_EQ(consumed[0], 6);
  sep.TrimCache(consumed);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(0)->GetAvailSize(), 0);
}

TEST(ParallelDataSeperator, TrimRemovesConsumedBytesAndEmptiesAnOverfullCacheLoggingOnce) {
  LogLines log;
  CParallelDataSeperator sep;
  int channels[4] = {1};
  int lanes[4][16] = {{1}};
  sep.SetupChannels(1, channels, lanes, 4, 10);
  Recorder r;
  int consumed[64];

  tagDATA_FOLLOW_BUFFER* item = Item(0, Iota(13));
  sep.SeparateData(item, consumed, &r);
  DataFollowBuffer_Release(item);
  consumed[0] = 3;  // 10 bytes left: at the limit, kept
  sep.TrimCache(consumed);
  EXPECT_EQ(Content(sep.GetChannel(0, 0)->GetLaneCache(0)), Iota(10, 3));
  EXPECT_EQ(log.Count("Cache Buffer["), 0);

  item = Item(0, Iota(1));  // limit + 1: emptied
  sep.SeparateData(item, consumed, &r);
  DataFollowBuffer_Release(item);
  sep.TrimCache(consumed);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(0)->GetAvailSize(), 0);
  EXPECT_EQ(log.Count("Cache Buffer[Channel:0, Parallel:0] Size too large 11"), 1);

  item = Item(0, Iota(20));  // a second overflow right after: emptied, not logged again
  sep.SeparateData(item, consumed, &r);
  DataFollowBuffer_Release(item);
  sep.TrimCache(consumed);
  EXPECT_EQ(sep.GetChannel(0, 0)->GetLaneCache(0)->GetAvailSize(), 0);
  EXPECT_EQ(log.Count("Cache Buffer["), 1);
}

namespace {

// A parser of 3-byte packets (0xAA, an id, any byte) that finds them
// without taking them; bytes before a head byte are skipped. Writes "T<lane>:<id>"
// for a packet taken and "|" for the end of a pass.
struct Finder : IParalleDataChannelDataCallback {
  std::string events;
  int FindChannelPacket(int, int, int, int, int* consumed, CBaseBuffer* cache) override {
    const unsigned char* b = cache->GetBuffer();
    const int length = cache->GetAvailSize();
    while (*consumed < length && b[*consumed] != 0xAA) ++*consumed;
    return *consumed + 3 <= length ? *consumed + 2 : -1;
  }
  int OnChannelData(int, int, int lane, int, int* consumed, CBaseBuffer* cache, int) override {
    events += "T" + std::to_string(lane) + ":" + std::to_string(cache->GetBuffer()[*consumed + 1]) + " ";
    *consumed += 3;
    return 1;
  }
  int OnChannelDataEnd(int) override {
    if (!events.empty() && events.back() != '|') events += "|";
    return 0;
  }
};

// Two byte-interleaved lanes fed as stream[0..ends[0]), [ends[0]..ends[1]),
// .., each item followed by a null flush and trimmed as a data filter does.
std::string SeparateInBlocks(const std::vector<unsigned char>& stream, const std::vector<size_t>& ends) {
  CParallelDataSeperator sep;
  int channels[4] = {1};
  int lanes[4][16] = {{2}};
  sep.SetupChannels(1, channels, lanes, 1, 1000);
  Finder finder;
  int consumed[64];
  size_t from = 0;
  for (size_t end : ends) {
    tagDATA_FOLLOW_BUFFER* item = Item(-1, std::vector<unsigned char>(stream.begin() + from, stream.begin() + end));
    for (tagDATA_FOLLOW_BUFFER* delivery : {item, static_cast<tagDATA_FOLLOW_BUFFER*>(nullptr)}) {
      sep.SeparateData(delivery, consumed, &finder);
      sep.TrimCache(consumed);
    }
    DataFollowBuffer_Release(item);
    from = end;
  }
  return finder.events;
}

}  // namespace

// Lane 1 runs a byte behind lane 0 (a stray byte before its first packet)
// until lane 0 has one too: packets are taken in the order in which they
// end in the stream, and a pass takes those ending side by side, whether
// the stream comes whole, in two pieces cut anywhere or byte by byte.
TEST(ParallelDataSeperator, InterleavedLanesGiveTheirPacketsInStreamOrderHoweverTheStreamIsCut) {
  const std::vector<unsigned char> lane0 = {0xAA, 1, 0, 0xAA, 2, 0, 0x00, 0xAA, 3, 0};
  const std::vector<unsigned char> lane1 = {0x00, 0xAA, 11, 0, 0xAA, 12, 0, 0xAA, 13, 0};
  std::vector<unsigned char> stream;
  for (size_t k = 0; k < lane0.size(); ++k) stream.insert(stream.end(), {lane0[k], lane1[k]});
  const std::string expected = "T0:1 |T1:11 |T0:2 |T1:12 |T0:3 T1:13 |";
  EXPECT_EQ(SeparateInBlocks(stream, {stream.size()}), expected);
  for (size_t cut = 1; cut < stream.size(); ++cut)
    EXPECT_EQ(SeparateInBlocks(stream, {cut, stream.size()}), expected) << "cut at " << cut;
  std::vector<size_t> bytes;
  for (size_t end = 1; end <= stream.size(); ++end) bytes.push_back(end);
  EXPECT_EQ(SeparateInBlocks(stream, bytes), expected) << "byte by byte";
}
