/*
 * Checks the target-list filter by pushing hand-built packets through it and comparing what its
 * listeners receive. The builders V0 to V5 produce the bytes of one packet, with parameters that
 * can spoil it, and the fixture runs the filter against a real parameter record with a
 * ListRecorder registered under context 42. A push delivers on the calling thread, so the tests
 * read the recorder straight after it. Many tests loop over cases with one filter, stopping and
 * starting it in between, and so also rely on OnStart clearing the previous run. Log lines, parse
 * results and replay pacing are observed through their own recorders.
 */
#include "procyra/pipeline/RadarDataFilter_ZTG.h"

#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using pipeline_test::LogCapture;

namespace {

using Bytes = std::vector<unsigned char>;
constexpr double kDeg = 57.29577951308232;

// Masking lets one helper write signed and unsigned fields: -3 goes out as FD FF and 65535 as FF
// FF.
void PutLe16(Bytes& b, int v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void PutBe16(Bytes& b, int v) {
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  b.push_back(static_cast<unsigned char>(v & 0xFF));
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The result is 20 bytes whatever the values, with the target at multiplier / divisor times (x,
// y). A divisor of 0 is written as given, to provoke a drop.
Bytes V0(int number, int x, int y, int multiplier, int divisor) {
  Bytes b = {0xAA, 0xFF, 0, 0};
  PutLe16(b, number);
  PutLe16(b, 0);
  PutLe16(b, x);
  PutLe16(b, y);
  PutLe16(b, multiplier);
  PutLe16(b, divisor);
  PutLe16(b, 0);
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

// The words go into the packet already encoded, so a case can choose the sign bit itself: 0x812C
// is +300, 0x012C is -300, and 0x8000 and 0 are the two zeros.
struct Words {
  int w0, w1, w2, w3;
};
Bytes V1(const std::vector<Words>& targets) {
  Bytes b = {0xAA, 0xFF};
  PutLe16(b, static_cast<int>(targets.size()));
  for (const Words& t : targets) {
    PutLe16(b, t.w0);
    PutLe16(b, t.w1);
    PutLe16(b, t.w2);
    PutLe16(b, t.w3);
  }
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

struct V2Target {
  int power, range, angle, velocity;
};
// extraPayload grows the length field and the data together, so the framing still holds while the
// length stops being a multiple of 11: one target and 3 extra bytes give 14.
Bytes V2(int control, int command, const std::vector<V2Target>& targets, int extraPayload = 0) {
  Bytes b = {'S', 'Y', static_cast<unsigned char>(control), static_cast<unsigned char>(command)};
  PutBe16(b, static_cast<int>(targets.size()) * 11 + extraPayload);
  for (const V2Target& t : targets) {
    // The bytes the filter does not use are non-zero, so that a field read from the wrong offset
    // shows up as a wrong value.
    b.push_back(0x11);
    b.push_back(static_cast<unsigned char>(t.power));
    b.push_back(0x22);
    PutBe16(b, t.range);
    PutBe16(b, t.angle);
    PutBe16(b, 0x3344);
    PutBe16(b, t.velocity);
  }
  for (int i = 0; i < extraPayload; ++i) b.push_back(0x77);
  b.push_back(0x99);
  b.push_back('T');
  b.push_back('C');
  return b;
}

// targets: id, range in 0.1 m, power per target. checksumDelta spoils the sum.
Bytes V3(const std::vector<std::array<int, 3>>& targets, int checksumDelta = 0) {
  Bytes b = {0xAA, 0xEE, static_cast<unsigned char>(3 + 3 * targets.size())};
  for (auto& t : targets)
    for (int v : t) b.push_back(static_cast<unsigned char>(v));
  // Summed when b holds just the header, the count and the targets, which are the bytes the
  // checksum covers.
  unsigned sum = 0;
  for (unsigned char c : b) sum += c;
  b.push_back(static_cast<unsigned char>(sum + checksumDelta));
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

struct CmTarget {
  int id, x, y, v;
};
// lengthDelta changes only the declared length; the bytes that follow stay those of a whole
// packet. One target declares 23048 when the delta is 0.
Bytes V4(const std::vector<CmTarget>& targets, int lengthDelta = 0) {
  const int n = static_cast<int>(targets.size());
  Bytes b = {0xAA, 0xFF};
  PutLe16(b, 7 * n + 23047 - 6 + lengthDelta);
  b.push_back(static_cast<unsigned char>(n));
  for (const CmTarget& t : targets) {
    b.push_back(static_cast<unsigned char>(t.id));
    PutLe16(b, t.x);
    PutLe16(b, t.y);
    PutLe16(b, t.v);
  }
  // Neighbouring bytes differ by 7, so a block copied from a shifted address does not compare
  // equal. The pattern also contains no AA FF or 55 CC pair, since AA is followed by B1 and 55 by
  // 5C.
  for (int i = 0; i < CRadarDataFilter_ZTG::kBlockBytes; ++i) b.push_back(static_cast<unsigned char>(i * 7));
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

// The ids of the targets are not written, because this version has no field for them and the
// filter numbers the targets from 0.
Bytes V5(int mask, int rv, int ah, int av, const std::vector<CmTarget>& targets) {
  Bytes b = {0xAA, 0xFF};
  PutLe16(b, mask);
  PutLe16(b, rv);
  PutLe16(b, ah);
  PutLe16(b, av);
  PutLe16(b, static_cast<int>(targets.size()));
  for (const CmTarget& t : targets) {
    PutLe16(b, t.x);
    PutLe16(b, t.y);
    PutLe16(b, t.v);
  }
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

struct Delivery {
  uint64_t frame = 0;
  uint64_t context = 0;
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> records;
  Bytes block;  // version 4: the bytes behind the marker's address, copied during the call
};

// Copies the records by value, since the pointers in the list are good only while the call runs.
class ListRecorder : public IRadarObjectDetectListener {
public:
  std::vector<Delivery> deliveries;
  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t context) override {
    Delivery d;
    d.frame = frame;
    d.context = context;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* r = static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      d.records.push_back(*r);
      // A version-3 target may also have id 255, but its kind is 0, so only a marker is followed
      // as an address.
      if (r->id == 255 && r->kind) {
        auto* block = reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(r->kind));
        d.block.assign(block, block + CRadarDataFilter_ZTG::kBlockBytes);
      }
    }
    deliveries.push_back(std::move(d));
  }
};

// Notes which packets the filter asks about and what it reports as consumed, and answers skip for
// a single chosen packet. Ids count from 1 here, which leaves 0 free to mean none.
class ParseRecorder : public IRadarDataParseResultListener {
public:
  std::vector<uint64_t> asked;
  uint64_t skipFrame = 0;  // 0: skip nothing
  std::vector<std::pair<int, int>> raw;  // bytes, packets
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    asked.push_back(frameId);
    *skip = frameId == skipFrame ? 1 : 0;
  }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frameCount, uint64_t) override {
    raw.push_back({length, frameCount});
  }
};

// Time stands still and a wait returns at once, so a test can count the paced packets without
// spending the time.
class CountingClock : public IReplayPacingClock {
public:
  uint32_t Now() override { return 0; }
  void WaitFor(CBaseEvent&, uint32_t) override { ++waits; }
  int waits = 0;
};

// Expected record: NaN in a field means "not a number expected".
struct Expect {
  int64_t id;
  double rangeIndex, range, velocity, horzAngle, vertAngle, power;
  uint64_t kind;
};

// NaN compares unequal to itself and needs its own branch. The tolerance has an absolute part for
// values near 0 and a relative one for large values such as 65445.
void ExpectField(double expected, double actual, const char* field, size_t index) {
  SCOPED_TRACE(std::string(field) + " of record " + std::to_string(index));
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << actual;
  else
    EXPECT_NEAR(expected, actual, 1e-9 + std::fabs(expected) * 1e-12);
}

// The size is asserted first, so the loop never indexes past the shorter vector. With
// kindIsAddress the marker's kind is not compared, as an address cannot be known beforehand.
void ExpectRecords(const std::vector<Expect>& expected, const std::vector<tagRADAR_OBJECT_DISPLAY_INFO>& actual,
                   bool kindIsAddress = false) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expect& e = expected[i];
    const tagRADAR_OBJECT_DISPLAY_INFO& a = actual[i];
    EXPECT_EQ(e.id, a.id) << "record " << i;
    ExpectField(e.rangeIndex, a.rangeIndex, "rangeIndex", i);
    ExpectField(e.range, a.range, "range", i);
    ExpectField(e.velocity, a.velocity, "velocity", i);
    ExpectField(e.horzAngle, a.horzAngle, "horzAngle", i);
    ExpectField(e.vertAngle, a.vertAngle, "vertAngle", i);
    ExpectField(e.power, a.power, "power", i);
    if (!(kindIsAddress && a.id == 255)) {
      EXPECT_EQ(e.kind, a.kind) << "record " << i;
    }
  }
}

// Holds one filter, its parameter record and a recording listener. Members are destroyed in
// reverse order, so the record outlives the filter that points to it, while the listener goes
// first; TearDown therefore stops the filter before that happens.
class ZtgFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The defaults are filled in before the filter gets the record; a test then changes only the
    // version.
    VRX_Interface_RadarParameter_Init(param.get());
    filter.SetName("RadarDataFilter_ZTG");
    filter.SetParameterRecord(param.get());
    filter.AddObjectDetectListener(&listener, 42);
  }
  // Also runs after tests that have stopped the filter themselves, so the stop calls are repeated
  // there.
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
  // The filter reads the version when a block arrives, so the record has to hold it before the
  // first push.
  void Start(int version) {
    param->OBJECTDETECT.ZTG_Version = version;
    filter.Start();
  }
  void Push(const Bytes& bytes) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, bytes.data(), static_cast<int>(bytes.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  // A null item carries no data; the tests use it to show that a flush neither completes nor
  // discards a waiting packet.
  void Flush() { filter.PushData(nullptr, 0); }

  std::unique_ptr<tagRADARPARAMETER> param = std::make_unique<tagRADARPARAMETER>();
  CRadarDataFilter_ZTG filter;
  ListRecorder listener;
};

// One packet with the records it must give; an empty vector means that a list is delivered but has
// nothing in it.
struct VersionCase {
  const char* name;
  int version;
  Bytes packet;
  std::vector<Expect> records;
};

const double kNaN = std::nan("");

std::vector<VersionCase> VersionCases() {
  // The coordinates are mostly 3-4-5 triangles, so 300 and 400 give a round distance and an angle
  // of 36.87 degrees.
  const double a3_4 = std::atan(0.75) * kDeg;
  // The expected numbers stand in the field order of Expect: id, range index, range, velocity,
  // horizontal angle, vertical angle, power, kind. In the first case (300, 400) / 100 is 5 m, and
  // 5 / 0.16 gives 31.25.
  return {
      {"v0 worked target", 0, V0(5, 300, 400, 1, 100), {{0, 31.25, 5.0, 0, a3_4, 0, 0, 0}}},
      {"v0 scale product", 0, V0(1, -3, 4, 500, 1000), {{0, 2.5 / 0.16, 2.5, 0, -a3_4, 0, 0, 0}}},
      {"v0 Y = 0 gives an empty list", 0, V0(5, 300, 0, 1, 100), {}},
      {"v0 Y < 0 gives an empty list", 0, V0(5, 300, -4, 1, 100), {}},
      {"v1 worked target", 1, V1({{0x812C, 0x8190, 0x0032, 100}}), {{0, 5, 0.5, -0.5, a3_4, 0, 0, 0}}},
      {"v1 ids and negative X", 1, V1({{0x812C, 0x8190, 0x8032, 100}, {0x012C, 0x8190, 0, 50}}),
       {{0, 5, 0.5, 0.5, a3_4, 0, 0, 0}, {1, 10, 0.5, 0, -a3_4, 0, 0, 0}}},
      {"v1 Y = 0x8000 with X > 0", 1, V1({{0x812C, 0x8000, 0, 100}}), {{0, -1, -1, 0, 90, 0, 0, 0}}},
      {"v1 Y = 0x0000 with X < 0", 1, V1({{0x012C, 0x0000, 0, 100}}), {{0, -1, -1, 0, -90, 0, 0, 0}}},
      {"v1 X = Y = 0", 1, V1({{0x8000, 0x0000, 0, 100}}), {{0, -1, -1, 0, kNaN, 0, 0, 0}}},
      {"v1 Y < 0 keeps its angle", 1, V1({{0x812C, 0x0190, 0, 100}}), {{0, -1, -1, 0, -a3_4, 0, 0, 0}}},
      {"v1 no target", 1, V1({}), {}},
      {"v2 angles 90, 0, 180", 2, V2(0x82, 0x02, {{7, 500, 90, -150}, {8, 32, 0, 20}, {255, 0, 180, 0}}),
       {{0, 15.625, 5.0, -1.5, 0, 0, 7, 0}, {1, 1.0, 0.32, 0.2, 90, 0, 8, 0}, {2, 0, 0, 0, -90, 0, 255, 0}}},
      {"v2 angle past 180 wraps", 2, V2(0x82, 0x02, {{0, 0, 181, 0}}), {{0, 0, 0, 0, 65445, 0, 0, 0}}},
      {"v2 empty payload", 2, V2(0x82, 0x02, {}), {}},
      {"v3 b = 3 gives an empty list", 3, V3({}), {}},
      {"v3 targets", 3, V3({{4, 25, 60}, {9, 0, 255}}),
       {{4, 1.0, 2.5, 0, 0, 0, 60, 0}, {9, 1.0, 0, 0, 0, 0, 255, 0}}},
      {"v3 bad checksum still delivers", 3, V3({{4, 25, 60}}, 1), {{4, 1.0, 2.5, 0, 0, 0, 60, 0}}},
      {"v4 n = 0: the marker only", 4, V4({}), {{255, 0, 0, 0, 0, 0, 0, 0}}},
      {"v4 targets and marker", 4, V4({{3, 300, 400, -25}, {4, 100, 0, 0}}),
       {{3, 5.0 / 0.16, 5.0, -0.25, a3_4, 0, 0, 0}, {4, -1, 1.0, 0, 90, 0, 0, 0}, {255, 0, 0, 0, 0, 0, 0, 0}}},
      {"v5 mask 0x0005 and n = 0", 5, V5(0x0005, 250, 300, 65535, {}),
       {{0, 1, 1, 1, 0, 0, 1, 1}, {2, 1, 1, 1, 0, 0, 1, 1}, {0, 2.5 / 0.16, 2.5, 1, 30, 6553.5, 1, 2}}},
      {"v5 targets", 5, V5(0, 0, 0, 0, {{0, -300, 400, 50}, {0, 300, -400, 0}, {0, 0, 0, 0}}),
       {{0, 0, 0, 1, 0, 0, 1, 2},
        {0, 5.0 / 0.16, 5.0, 0.5, -a3_4, 0, 0, 3},
        {1, -1, 5.0, 0, -a3_4, 0, 0, 3},
        {2, -1, 0, 0, kNaN, 0, 0, 3}}},
  };
}

// Runs the whole table through one filter. Because every case starts it anew, the expected frame 0
// also proves that the packet count begins again.
TEST_F(ZtgFilterTest, EveryVersionGivesItsRecords) {
  for (const VersionCase& c : VersionCases()) {
    SCOPED_TRACE(c.name);
    listener.deliveries.clear();
    Start(c.version);
    Push(c.packet);
    ASSERT_EQ(listener.deliveries.size(), 1u);
    const Delivery& d = listener.deliveries[0];
    EXPECT_EQ(d.frame, 0u);
    EXPECT_EQ(d.context, 42u);
    ExpectRecords(c.records, d.records, c.version == 4);
    if (c.version == 4) {
      // The marker's kind is the address of the opaque block, valid during the call.
      ASSERT_EQ(d.block.size(), static_cast<size_t>(CRadarDataFilter_ZTG::kBlockBytes));
      // The marker is one of the records but takes no target entry in the packet, hence the minus
      // 1: with two targets the block begins at byte 19.
      const size_t start = 5 + 7 * (d.records.size() - 1);
      EXPECT_TRUE(std::equal(d.block.begin(), d.block.end(), c.packet.begin() + static_cast<long>(start)));
    }
    EXPECT_EQ(filter.IsProcessing(), 0);
    EXPECT_EQ(filter.GetBufferedSize(), 0);
    filter.PrepareStop();
    filter.FinishStop();
  }
}

// Packet numbers of version 0 and the loss lines they give.
TEST_F(ZtgFilterTest, LostFramesOfVersionZeroAreLogged) {
  struct Case {
    std::vector<int> numbers;
    std::vector<std::string> lines;
  } cases[] = {
      {{5, 6, 9}, {"ZTG Result lost frame(7~8)\r\n"}},
      {{5, 6, 7}, {}},
      {{5, 0, 1}, {}},          // 0 never logs a loss
      {{9, 3}, {"ZTG Result lost frame(10~2)\r\n"}},
      {{65535, 0, 1}, {}},      // the number wraps through 0
      {{0, 2}, {"ZTG Result lost frame(1~1)\r\n"}},
  };
  // No case contains more than one gap, because a second one within 1000 ms would be swallowed by
  // the rate limiter.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.numbers));
    LogCapture log;
    listener.deliveries.clear();
    // The start also resets the limiter; without that, a case following closely on another could
    // lose its line.
    Start(0);
    // The numbers go in as separate blocks, so the last number has to survive from one pass to the
    // next.
    for (int n : c.numbers) Push(V0(n, 300, 400, 1, 100));
    // A gap is only reported: the packet behind it is delivered like the others.
    EXPECT_EQ(listener.deliveries.size(), c.numbers.size());
    EXPECT_EQ(log.Count("ZTG Result lost frame"), static_cast<int>(c.lines.size()));
    for (const std::string& line : c.lines) EXPECT_EQ(log.CountExact(line), 1) << line;
    filter.PrepareStop();
    filter.FinishStop();
  }
}

TEST_F(ZtgFilterTest, ARestartForgetsNumbersBytesAndCount) {
  Start(0);
  Push(V0(5, 300, 400, 1, 100));
  Bytes half = V0(6, 300, 400, 1, 100);
  // 11 of 20 bytes hold the header and the number but not the tail, so the packet has to wait in
  // the buffer.
  half.resize(11);
  Push(half);
  EXPECT_EQ(filter.GetBufferedSize(), 11);
  filter.PrepareStop();
  filter.FinishStop();

  LogCapture log;
  listener.deliveries.clear();
  Start(0);
  EXPECT_EQ(filter.GetBufferedSize(), 0);
  // Without the reset, a 9 after the 5 of the first run would log a loss, and the 11 old bytes
  // would still lie in front of this packet.
  Push(V0(9, 300, 400, 1, 100));
  ASSERT_EQ(listener.deliveries.size(), 1u);
  EXPECT_EQ(listener.deliveries[0].frame, 0u);
  EXPECT_EQ(log.Count("lost frame"), 0);
}

// Every whole packet of a pass is delivered in that pass, whether or not
// parse-result listeners exist and whatever they answer; the skip answer
// only keeps the replay pacing from counting the packet.
TEST_F(ZtgFilterTest, APassDeliversEveryWholePacket) {
  const Bytes a = V1({{0x812C, 0x8190, 0, 100}});
  const Bytes b = V1({{0x8064, 0x80C8, 0, 100}, {0x80C8, 0x8064, 0, 100}});
  const Bytes c = V1({});
  // The packets are 14, 22 and 6 bytes long and hold one, two and no targets, so the record counts
  // below tell them apart.
  const Bytes stream = Join({a, b, c});
  for (int withParseListener = 0; withParseListener < 2; ++withParseListener) {
    SCOPED_TRACE(withParseListener ? "with a parse-result listener skipping packet 2" : "without parse-result listeners");
    listener.deliveries.clear();
    ParseRecorder parse;
    // Parse-result ids start at 1 while delivered frames start at 0, so this names packet b, which
    // arrives as frame 1.
    parse.skipFrame = 2;
    CountingClock clock;
    CReplaySpeedController pacing;
    pacing.SetClock(&clock);
    pacing.SetFrameTimeUS(20000);
    pacing.Start();
    filter.SetReplaySpeedController(&pacing);
    if (withParseListener) filter.AddDataParseResultListener(&parse, 0);
    Start(1);
    Push(stream);
    ASSERT_EQ(listener.deliveries.size(), 3u);
    for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(listener.deliveries[i].frame, i);
    EXPECT_EQ(listener.deliveries[0].records.size(), 1u);
    EXPECT_EQ(listener.deliveries[1].records.size(), 2u);
    EXPECT_EQ(listener.deliveries[2].records.size(), 0u);
    EXPECT_EQ(filter.GetPacketCount(), 3u);
    if (withParseListener) {
      EXPECT_EQ(parse.asked, (std::vector<uint64_t>{1, 2, 3}));
      // The pass is reported once as a whole: 42 bytes and 3 packets, with the skipped one
      // included.
      ASSERT_EQ(parse.raw.size(), 1u);
      EXPECT_EQ(parse.raw[0], std::make_pair(static_cast<int>(stream.size()), 3));
      EXPECT_EQ(clock.waits, 2);  // packets 1 and 3
    } else {
      EXPECT_EQ(clock.waits, 3);
    }
    filter.PrepareStop();
    filter.FinishStop();
    // The parse listener, the clock and the pacing controller live inside the loop body, so the
    // filter must let go of them before the iteration ends.
    filter.DelAllDataParseResultListener();
    filter.SetReplaySpeedController(nullptr);
  }
}

// Packets cut at every position, with noise and false headers around them,
// arrive whole, once and in order.
TEST_F(ZtgFilterTest, PacketsSurviveAnyCutAndNoise) {
  const Bytes noise = {0x00, 0xAA, 0x12, 0xAA, 0xFF, 0x01};  // a header whose tail is wrong
  // 6 + 20 + 3 + 20 = 49 bytes, which makes 48 cuts. The stray AA stands directly before the AA FF
  // of the second packet, so a scan that moved two bytes after a mismatch would miss the header.
  const Bytes stream = Join({noise, V0(1, 300, 400, 1, 100), {0x55, 0xCC, 0xAA}, V0(2, -300, 400, 1, 100)});
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    listener.deliveries.clear();
    ParseRecorder parse;
    filter.AddDataParseResultListener(&parse, 0);
    Start(0);
    Push(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
    Push(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
    Flush();
    ASSERT_EQ(listener.deliveries.size(), 2u);
    // The two packets differ in the sign of X, so the signs of the angles prove the order.
    EXPECT_GT(listener.deliveries[0].records[0].horzAngle, 0);
    EXPECT_LT(listener.deliveries[1].records[0].horzAngle, 0);
    EXPECT_EQ(listener.deliveries[1].frame, 1u);
    // Every byte up to the end of the last packet is reported consumed, once.
    int consumed = 0, packets = 0;
    // The bytes may be reported in several pieces, depending on the cut; only the sum is fixed.
    for (auto& r : parse.raw) consumed += r.first, packets += r.second;
    EXPECT_EQ(consumed, static_cast<int>(stream.size()));
    EXPECT_EQ(packets, 2);
    EXPECT_EQ(filter.GetBufferedSize(), 0);
    filter.PrepareStop();
    filter.FinishStop();
    filter.DelAllDataParseResultListener();
  }
}

// A header whose framing does not hold is no packet: the scan moves one
// byte on and finds the packet that follows.
TEST_F(ZtgFilterTest, FalseHeadersAreSkipped) {
  Bytes v1BadTail = V1({{0x812C, 0x8190, 0, 100}});
  // Only the last byte changes, so header and length still look right and the tail alone gives the
  // packet away.
  v1BadTail.back() = 0xCD;
  Bytes v2BadTail = V2(0x82, 0x02, {});
  v2BadTail.back() = 'D';
  struct Case {
    const char* name;
    int version;
    Bytes bad;
    Bytes good;
    // For version 4 this includes the marker: a packet without targets counts 1 and one with a
    // single target counts 2.
    size_t records;
  } cases[] = {
      {"v4 length disagrees with the count", 4, V4({{1, 300, 400, 0}}, 1), V4({}), 1},
      {"v4 length short of the count", 4, V4({{1, 300, 400, 0}}, -7), V4({{1, 300, 400, 0}}), 2},
      {"v1 tail wrong", 1, v1BadTail, V1({}), 0},
      {"v2 tail wrong", 2, v2BadTail, V2(0x82, 0x02, {{0, 0, 0, 0}}), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener.deliveries.clear();
    Start(c.version);
    // Both packets arrive in one block, so the scan has to work through the body of the bad one to
    // reach the good one.
    Push(Join({c.bad, c.good}));
    ASSERT_EQ(listener.deliveries.size(), 1u);
    // A false header uses up no number, unlike a packet that is framed correctly and then dropped.
    EXPECT_EQ(listener.deliveries[0].frame, 0u);
    EXPECT_EQ(listener.deliveries[0].records.size(), c.records);
    EXPECT_EQ(filter.GetBufferedSize(), 0);
    filter.PrepareStop();
    filter.FinishStop();
  }
}

// A packet whose end has not arrived waits; nothing is pending meanwhile
// (no flush can complete it), and the rest arrives with the next block.
TEST_F(ZtgFilterTest, AnIncompletePacketWaitsForItsEnd) {
  const Bytes packet = V4({{1, 300, 400, 0}});
  Start(4);
  // 100 bytes include the target count, so the full size of 23054 is already known and the filter
  // waits for the rest.
  Push(Bytes(packet.begin(), packet.begin() + 100));
  Flush();
  EXPECT_TRUE(listener.deliveries.empty());
  EXPECT_EQ(filter.IsProcessing(), 0);
  EXPECT_EQ(filter.GetBufferedSize(), 100);
  // The scan continues from the 100 bytes it kept; the header is not sent again.
  Push(Bytes(packet.begin() + 100, packet.end()));
  ASSERT_EQ(listener.deliveries.size(), 1u);
  EXPECT_EQ(listener.deliveries[0].records.size(), 2u);
  EXPECT_EQ(filter.GetBufferedSize(), 0);
}

// Malformed packets: dropped with one rate-limited line per kind; the
// packet still uses up its number and nothing else is lost.
TEST_F(ZtgFilterTest, MalformedPacketsAreDroppedWithALimitedLine) {
  struct Case {
    const char* name;
    int version;
    Bytes bad;
    Bytes good;
    // Part of the message to look for; the version-2 cases give the whole line to pin its values
    // as well.
    const char* line;
    // Cases that do not name a resolution use the filter's own default value.
    double resolution = 0.16;
  } cases[] = {
      {"v0 scale divisor 0", 0, V0(1, 300, 400, 1, 0), V0(2, 300, 400, 1, 100), "scale divisor 0"},
      {"v1 range-bin size 0", 1, V1({{0x812C, 0x8190, 0, 100}, {0x812C, 0x8190, 0, 0}}),
       V1({{0x812C, 0x8190, 0, 100}}), "range-bin size 0"},
      {"v2 control", 2, V2(0x81, 0x02, {{0, 0, 0, 0}}), V2(0x82, 0x02, {{0, 0, 0, 0}}),
       "Process_ZTG_V03_Data bControl=81 bCommand=02 invalid\r\n"},
      {"v2 command", 2, V2(0x82, 0x03, {}), V2(0x82, 0x02, {}), "Process_ZTG_V03_Data bControl=82 bCommand=03 invalid\r\n"},
      {"v2 length", 2, V2(0x82, 0x02, {{0, 0, 0, 0}}, 3), V2(0x82, 0x02, {}), "Process_ZTG_V03_Data uLength=14 invalid\r\n"},
      {"v0 resolution 0", 0, V0(1, 300, 400, 1, 100), V0(2, 300, 400, 1, 100), "range resolution 0", 0.0},
      {"v4 resolution 0", 4, V4({{1, 0, 5, 0}}), V4({{1, 300, 400, 0}}), "range resolution 0", 0.0},
      {"v5 resolution -1", 5, V5(0, 1, 0, 0, {}), V5(1, 1, 0, 0, {}), "range resolution -1", -1.0},
      {"v5 resolution inf", 5, V5(0, 1, 0, 0, {}), V5(1, 1, 0, 0, {}), "range resolution inf", HUGE_VAL},
  };
  // Far more packets than the log may have lines, sent as one block so that they are handled in
  // quick succession.
  constexpr int kBurst = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    listener.deliveries.clear();
    filter.SetCustomRadarRangeResolution(0, c.resolution);
    Start(c.version);
    Bytes stream;
    for (int i = 0; i < kBurst; ++i) stream.insert(stream.end(), c.bad.begin(), c.bad.end());
    Push(stream);
    EXPECT_TRUE(listener.deliveries.empty());
    // Set while the filter runs, which works because the resolution is read per packet. Without it
    // the good packet of the resolution cases would be dropped too.
    filter.SetCustomRadarRangeResolution(0, 0.16);
    Push(c.good);
    // Only the good packet is delivered, numbered after the dropped ones.
    ASSERT_EQ(listener.deliveries.size(), 1u);
    // The dropped packets took the numbers 0 to 199.
    EXPECT_EQ(listener.deliveries[0].frame, static_cast<uint64_t>(kBurst));
    for (auto& r : listener.deliveries[0].records) {
      EXPECT_FALSE(std::isinf(r.rangeIndex));
      EXPECT_FALSE(std::isinf(r.range));
    }
    // Only the line of this case is counted. The repeated number in the version-0 bursts also logs
    // a lost frame, but that is another kind with its own limit.
    const int lines = log.Count(c.line);
    EXPECT_GE(lines, 1);
    // More than one line is allowed because a slow machine may need over a second for the burst.
    EXPECT_LE(lines, 3);  // at most one per second
    filter.PrepareStop();
    filter.FinishStop();
  }
}

TEST_F(ZtgFilterTest, UnknownVersionPassesBlocksThrough) {
  // Collects the bytes directly in PushData. The lock and the condition variable let the test wait
  // for them even if they arrive on another thread.
  struct Sink : CBaseDataFollowPushOutput {
    std::mutex lock;
    std::condition_variable changed;
    Bytes received;  // guarded by lock
    void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
      // The flush may be passed on as a null item, which has no data to read.
      if (!item) return;
      std::lock_guard<std::mutex> g(lock);
      const unsigned char* p = DataFollowBuffer_GetData(item);
      received.insert(received.end(), p, p + DataFollowBuffer_GetSize(item));
      changed.notify_all();
    }
    void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  } sink;
  sink.SetName("Sink");
  filter.AddOutput(&sink);
  // 9 lies past the last entry of the version table, so no layout is found, although the packet is
  // a well-formed one of version 0.
  Start(9);
  const Bytes packet = V0(1, 300, 400, 1, 100);
  Push(packet);
  Flush();
  EXPECT_EQ(filter.IsProcessing(), 0);
  EXPECT_EQ(filter.GetBufferedSize(), 0);
  {
    std::unique_lock<std::mutex> g(sink.lock);
    // The predicate is tested before waiting, so bytes that are already there are not missed; the
    // 30 seconds only bound a failing run.
    ASSERT_TRUE(sink.changed.wait_for(g, std::chrono::seconds(30), [&] { return sink.received.size() >= packet.size(); }));
    EXPECT_EQ(sink.received, packet);
  }
  EXPECT_TRUE(listener.deliveries.empty());
  filter.PrepareStop();
  filter.FinishStop();
  // The sink is a local that is gone before TearDown runs, so the filter has to drop its pointer
  // here.
  filter.RemoveAllOutput();
}

TEST_F(ZtgFilterTest, RangeResolutionGivenOrComputed) {
  filter.SetCustomRadarRangeResolution(0, 0.25);
  Start(0);
  Push(V0(1, 300, 400, 1, 100));
  ASSERT_EQ(listener.deliveries.size(), 1u);
  // 5 m at 0.25 m per bin.
  EXPECT_DOUBLE_EQ(listener.deliveries[0].records[0].rangeIndex, 20.0);
  filter.PrepareStop();
  filter.FinishStop();

  // A non-zero flag takes the selected wave's resolution at the start.
  const double computed = RadarParameter_GetRangeResolution(param.get(), RadarParameter_GetSelectWaveIndex(param.get()));
  ASSERT_GT(computed, 0);
  // If the computed value happened to be 0.25, the checks below could not tell whether the start
  // had replaced it.
  ASSERT_NE(computed, 0.25);
  filter.SetCustomRadarRangeResolution(1, 0.25);
  // Setting the flag alone changes nothing yet; the given value stays until the next start.
  EXPECT_DOUBLE_EQ(filter.GetRangeResolution(), 0.25);
  listener.deliveries.clear();
  Start(0);
  EXPECT_DOUBLE_EQ(filter.GetRangeResolution(), computed);
  Push(V0(1, 300, 400, 1, 100));
  ASSERT_EQ(listener.deliveries.size(), 1u);
  EXPECT_DOUBLE_EQ(listener.deliveries[0].records[0].rangeIndex, 5.0 / computed);
}

TEST_F(ZtgFilterTest, ListenersInOrderWithTheirContexts) {
  ListRecorder second;
  filter.AddObjectDetectListener(&second, 7);
  filter.AddObjectDetectListener(nullptr, 1);
  // The fixture's listener and the second one; the null was not added.
  EXPECT_EQ(filter.GetObjectDetectListenerCount(), 2);
  Start(3);
  Push(V3({{1, 2, 3}}));
  ASSERT_EQ(second.deliveries.size(), 1u);
  EXPECT_EQ(second.deliveries[0].context, 7u);
  filter.DelObjectDetectListener(&listener);
  Push(V3({}));
  // Still the one delivery from before its removal, while the second listener receives the next
  // packet as frame 1.
  EXPECT_EQ(listener.deliveries.size(), 1u);
  ASSERT_EQ(second.deliveries.size(), 2u);
  EXPECT_EQ(second.deliveries[1].frame, 1u);
  // The second recorder is a local, so it must be unregistered before the test returns.
  filter.DelAllObjectDetectListener();
  Push(V3({}));
  EXPECT_EQ(second.deliveries.size(), 2u);
  EXPECT_EQ(filter.GetPacketCount(), 3u);  // parsed all the same
}

}  // namespace
