/*
 * Exercises the radar command protocol end to end against an in-memory channel, with no hardware
 * and no real waiting. A test installs a function as the board; a command written through the
 * protocol object is decoded, handed to that function, and its reply is queued for the protocol's
 * next read. Assertions then look at three sides: the returned code, the bytes recorded on the
 * channel, and the state or log text left behind. Since replies depend on the agreed version and
 * buffer size, tests that need certain values run a handshake before installing the board they
 * want to examine.
 */
#include "procyra/device/RadarProtocol.h"
#include "procyra/device/DeviceTestSupport.h"

#include "commora/DbgOutput.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace device_test;

// A command channel whose board is a function from a command to the bytes
// it answers. Reads never wait: what the board has not sent is missing.
class FakeChannel : public CommandChannelBase {
public:
  // Left empty, the board stays silent: writes still succeed and are recorded, but no reply is
  // queued, so the protocol sees a missing acknowledgement.
  std::function<Bytes(const Command&)> board;
  std::vector<Bytes> written;  // every frame written, in order
  std::deque<unsigned char> pending;
  int writeLimit = -1;  // bytes a write takes; -1 all
  int cleanCount = 0;

  // Undoes the framing: 4 magic bytes and a 2-byte length come first, so the little-endian id sits
  // at offsets 6 and 7, the data starts at 8, and the last 4 bytes are the tail. Needs complete
  // frames of at least 12 bytes in `written`; a frame cut by `writeLimit` can't be decoded here.
  std::vector<Command> Commands() const {
    std::vector<Command> out;
    for (const auto& f : written) {
      Command c;
      c.id = static_cast<uint16_t>(f[6] | (f[7] << 8));
      c.data.assign(f.begin() + 8, f.end() - 4);
      out.push_back(c);
    }
    return out;
  }

  // Hands out what is queued and returns the count, which may be below `length` or 0. The timeout
  // is ignored, so tests of missing data finish at once instead of waiting it out.
  int ReadCmdData(unsigned char* buffer, int length, uint32_t, int) override {
    int n = 0;
    while (n < length && !pending.empty()) {
      buffer[n++] = pending.front();
      pending.pop_front();
    }
    return n;
  }
  // Records the bytes taken, even for a partial write. The board is called only when the whole
  // frame got through, and its answer is queued before the write returns, so a following read
  // finds it already there.
  int WriteCmdData(const unsigned char* data, int length, uint32_t) override {
    int taken = writeLimit >= 0 && writeLimit < length ? writeLimit : length;
    written.emplace_back(data, data + taken);
    if (taken == length && board) {
      Command c{static_cast<uint16_t>(data[6] | (data[7] << 8)), Bytes(data + 8, data + length - 4)};
      Bytes answer = board(c);
      pending.insert(pending.end(), answer.begin(), answer.end());
    }
    return taken;
  }
  // Drops unread answers as well as counting the call; the tests on leftover bytes rely on both
  // effects.
  void CleanCmdBuffer(uint32_t) override {
    ++cleanCount;
    pending.clear();
  }
};

// A board that acknowledges every command with status 0 (protocol >= 1).
Bytes AckOk(const Command& c) { return Frame(c.id + 0x100, U16s({0})); }

// `channel` is declared before `protocol` because the protocol object keeps working through its
// address: members are built in this order and destroyed in reverse, so the channel outlives its
// user.
class ProtocolTest : public ::testing::Test {
protected:
  FakeChannel channel;
  CRadarProtocolDevice protocol{&channel};

  // Makes the board agree on a version and buffer size.
  void Handshake(uint16_t version, uint16_t bufferSize) {
    // The handshake needs its own board, so the one a test may already have set is put aside and
    // restored afterwards. Clearing `written` lets tests index their own first frame as 0;
    // `cleanCount` is not reset, so compare it against a snapshot.
    auto saved = channel.board;
    channel.board = [&](const Command& c) { return Frame(c.id + 0x100, U16s({0, version, bufferSize})); };
    ASSERT_EQ(protocol.OpenCmdMode(0, version == 0 ? 1 : version, 100), 1);
    channel.board = saved;
    channel.written.clear();
  }
};

TEST_F(ProtocolTest, CommandModeFramesAreByteExact) {
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 2, 256})); };
  ASSERT_EQ(protocol.OpenCmdMode(0, 2, 100), 1);
  ASSERT_EQ(protocol.CloseCmdMode(100), 1);
  ASSERT_EQ(channel.written.size(), 2u);
  // The length field counts id and data, not magic, itself or tail: opening carries a 2-byte id
  // and a 2-byte version, hence 4, while closing below carries the id alone, hence 2.
  EXPECT_EQ(channel.written[0], (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(channel.written[1], (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(protocol.IsInCmdMode(), 0);
  EXPECT_EQ(protocol.GetProtocolVersion(), 2);
  EXPECT_EQ(protocol.GetWriteBufferMaxSize(), 256);
}

// Maps each way a transaction can go wrong to its code: 0xA001 when the answer is absent or
// incomplete, 0xA002 when its bytes are malformed, 0xA004 when it is well formed but carries no
// status, 0xA005 when the command could not be sent. Other values are the board's own status.
TEST_F(ProtocolTest, TransactionResultCodes) {
  struct Case {
    const char* what;
    std::function<Bytes(const Command&)> board;
    int writeLimit;
    int connected;
    uint16_t expected;
  } cases[] = {
      {"good", AckOk, -1, 1, 0},
      {"board status passed through", [](const Command& c) { return Frame(c.id + 0x100, U16s({7})); }, -1, 1, 7},
      {"no answer", [](const Command&) { return Bytes{}; }, -1, 1, 0xA001},
      {"header cut short", [](const Command& c) { Bytes f = Frame(c.id + 0x100, U16s({0})); f.resize(5); return f; }, -1, 1, 0xA001},
      {"tail missing", [](const Command& c) { Bytes f = Frame(c.id + 0x100, U16s({0})); f.resize(f.size() - 2); return f; }, -1, 1, 0xA001},
      {"wrong magic", [](const Command& c) { Bytes f = Frame(c.id + 0x100, U16s({0})); f[0] = 0xFE; return f; }, -1, 1, 0xA002},
      {"wrong tail", [](const Command& c) { Bytes f = Frame(c.id + 0x100, U16s({0})); f.back() = 0x09; return f; }, -1, 1, 0xA002},
      {"id not plus 0x100", [](const Command& c) { return Frame(c.id, U16s({0})); }, -1, 1, 0xA002},
      {"length 0", [](const Command&) { return Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}; }, -1, 1, 0xA002},
      {"length 1", [](const Command&) { return Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x01, 0x00, 0x33, 0x04, 0x03, 0x02, 0x01}; }, -1, 1, 0xA002},
      {"length beyond any answer", [](const Command&) { return Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0xF0, 0xFF, 0x33, 0x01}; }, -1, 1, 0xA002},
      {"empty acknowledgement", [](const Command& c) { return Frame(c.id + 0x100, {}); }, -1, 1, 0xA004},
      {"short write", AckOk, 5, 1, 0xA005},
      {"not connected", AckOk, -1, 0, 0xA005},
  };
  // A fresh channel and protocol object per case keep leftover bytes, write limits and connection
  // state from leaking into the next one.
  for (const auto& c : cases) {
    FakeChannel ch;
    ch.board = c.board;
    ch.writeLimit = c.writeLimit;
    ch.connected = c.connected;
    CRadarProtocolDevice p(&ch);
    const unsigned char data[] = {0x11, 0x22};
    // Two data bytes make a 14-byte frame (6 + 2 + 2 + 4), so the limit of 5 in the short-write
    // case does cut it. In the case with length 0xFFF0 the answer is 0xA002 rather than 0xA001: an
    // impossible length is rejected as malformed, not treated as data still to come.
    EXPECT_EQ(p.SendCommand(0x33, data, 2, CheckCmdAckData_RetCode, 0, 100), c.expected) << c.what;
    if (!c.connected) {
      EXPECT_TRUE(ch.written.empty()) << c.what;
    }
  }
  // Without a channel the send fails with the same code as a disconnected one, and neither null
  // data nor a null check function matters on that path.
  CRadarProtocolDevice orphan(nullptr);
  EXPECT_EQ(orphan.SendCommand(0x33, nullptr, 0, nullptr, 0, 100), 0xA005);
}

TEST_F(ProtocolTest, ABadFrameLeavesTheRestForTheNextTransactionToClean) {
  // After a malformed length the remaining bytes stay unread; the next
  // transaction cleans them away and is answered properly.
  int round = 0;
  // Only the first answer is broken: it announces 0xFFF0 bytes and supplies three. Later rounds
  // acknowledge normally, so a second failure could come only from the leftovers.
  channel.board = [&](const Command& c) {
    if (round++ == 0) return Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0xF0, 0xFF, 0xAA, 0xBB, 0xCC};
    return AckOk(c);
  };
  EXPECT_EQ(protocol.SendCommand(0x33, nullptr, 0, CheckCmdAckData_RetCode, 0, 100), 0xA002);
  // These leftovers sit at the front of the queue. If the next transaction did not clean before
  // writing, it would read them as the start of its own answer and fail on the magic bytes.
  EXPECT_FALSE(channel.pending.empty());
  EXPECT_EQ(protocol.SendCommand(0x33, nullptr, 0, CheckCmdAckData_RetCode, 0, 100), 0);
}

// Version 0 reports success as 1 and has no detailed status, so both 0 and 2 become 0xA005. From
// version 1 on, 0 is success and other values pass through unchanged, as 7 and 0x1234 do; words
// after the status are ignored. Fewer than 2 bytes give 0xA004 in either scheme.
TEST(CheckCmdAckData, DependsOnTheProtocolVersion) {
  struct Case {
    eRADAR_PROTOCOL_VERSION version;
    Bytes data;
    uint16_t expected;
  } cases[] = {
      {RADAR_PROTOCOL_VERSION_0, U16s({1}), 0},       {RADAR_PROTOCOL_VERSION_0, U16s({0}), 0xA005},
      {RADAR_PROTOCOL_VERSION_0, U16s({2}), 0xA005},  {RADAR_PROTOCOL_VERSION_1, U16s({0}), 0},
      {RADAR_PROTOCOL_VERSION_1, U16s({7}), 7},       {RADAR_PROTOCOL_VERSION_3, U16s({0, 9}), 0},
      {RADAR_PROTOCOL_VERSION_2, U16s({0x1234}), 0x1234}, {RADAR_PROTOCOL_VERSION_1, Bytes{0}, 0xA004},
      {RADAR_PROTOCOL_VERSION_0, Bytes{}, 0xA004},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckCmdAckData_RetCode(c.version, c.data.data(), static_cast<int>(c.data.size()), 0), c.expected)
        << c.version;
}

// The answer's shape decides the version: a lone word 1 means version 0 with a 64-byte buffer,
// while status, version and size are taken as given. Sizes are held within 32 to 1024, but the log
// shows what the board reported: 16 is logged and 32 is used. A refused handshake leaves the
// defaults, version 1 and 64 bytes.
TEST_F(ProtocolTest, HandshakeAnswersSetVersionAndClampedBufferSize) {
  struct Case {
    Bytes answer;
    int ok, version, buffer;
    const char* log;
  } cases[] = {
      {U16s({1}), 1, 0, 64, "protocol version = 0, send_recv buffer size = 64"},
      {U16s({0, 2, 16}), 1, 2, 32, "protocol version = 2, send_recv buffer size = 16"},
      {U16s({0, 3, 4000}), 1, 3, 1024, "send_recv buffer size = 4000"},
      {U16s({0, 1, 200}), 1, 1, 200, nullptr},
      {U16s({0}), 0, 1, 64, nullptr},          // neither shape
      {U16s({3, 2, 100}), 0, 1, 64, nullptr},  // status refuses
      {U16s({2}), 0, 1, 64, nullptr},  // version-0 refusal
  };
  for (const auto& c : cases) {
    FakeChannel ch;
    ch.board = [&](const Command& cmd) { return Frame(cmd.id + 0x100, c.answer); };
    CRadarProtocolDevice p(&ch);
    // The capture has to exist before the handshake runs, as the message under test is logged
    // during that call.
    LogCapture log;
    EXPECT_EQ(p.OpenCmdMode(0, 2, 100), c.ok);
    EXPECT_EQ(p.GetProtocolVersion(), c.version);
    EXPECT_EQ(p.GetWriteBufferMaxSize(), c.buffer);
    EXPECT_EQ(p.IsInCmdMode(), c.ok);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
  }
}

// With the first argument set, a refused version is followed by the others from 3 downwards,
// leaving out the one already tried. Starting at 2 therefore gives 2, 3, 1, and the search stops
// at the first acceptance, so version 0 is not reached.
TEST_F(ProtocolTest, RetryTriesTheOtherVersionsInOrder) {
  // The board knows version 1 only.
  channel.board = [](const Command& c) {
    bool v1 = c.data == U16s({1});
    // Status 5 refuses in the three-word shape, so the failure comes from the status and not from
    // an unrecognised layout.
    return Frame(c.id + 0x100, v1 ? U16s({0, 1, 128}) : U16s({5, 0, 0}));
  };
  EXPECT_EQ(protocol.OpenCmdMode(1, 2, 100), 1);
  auto cmds = channel.Commands();
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].data, U16s({2}));
  EXPECT_EQ(cmds[1].data, U16s({3}));
  EXPECT_EQ(cmds[2].data, U16s({1}));
  EXPECT_EQ(protocol.GetProtocolVersion(), 1);

  // Nobody answers: the first attempt and four retries, version 0 without data.
  FakeChannel silent;
  CRadarProtocolDevice p(&silent);
  EXPECT_EQ(p.OpenCmdMode(1, 1, 10), 0);
  auto tried = silent.Commands();
  // Four frames in total: the requested version 1, then 3, 2 and 0. The last has empty data,
  // because version 0 is asked for by sending the command without a version word.
  ASSERT_EQ(tried.size(), 4u);
  EXPECT_EQ(tried[0].data, U16s({1}));
  EXPECT_EQ(tried[1].data, U16s({3}));
  EXPECT_EQ(tried[2].data, U16s({2}));
  EXPECT_TRUE(tried[3].data.empty());
  // An unknown version sends nothing without retry.
  FakeChannel other;
  CRadarProtocolDevice q(&other);
  EXPECT_EQ(q.OpenCmdMode(0, 7, 10), 0);
  EXPECT_TRUE(other.written.empty());
}

// Records how long each read of an acknowledgement was allowed to wait.
class WaitRecordingChannel : public FakeChannel {
public:
  std::vector<uint32_t> waits;
  // Notes the timeout the protocol passes down, then leaves the reading to the base class, so
  // answers behave as with the plain fake.
  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) override {
    waits.push_back(timeoutMs);
    return FakeChannel::ReadCmdData(buffer, length, timeoutMs, readAll);
  }
};

// The ceiling acts as a minimum of two values: 2000 ms is cut to 30, while a request for 10 stays
// 10. Setting 0 lifts the limit, and the same register write then asks for its full 2000 again.
TEST(ProtocolAckCeiling, BoundsEveryWaitWhileSet) {
  WaitRecordingChannel channel;
  channel.board = AckOk;
  CRadarProtocolDevice protocol(&channel);
  tagRADAR_REGISTER_ITEM item = {0x0A, 0x1234};
  RadarProtocol_SetAckTimeoutCeiling(30);
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 0, 0, 1, &item), 1);  // asks for 2000 ms
  EXPECT_EQ(protocol.SendCommand(0x33, nullptr, 0, CheckCmdAckData_RetCode, 0, 10), 0);
  // Needed for more than the next check: the setter takes no device, so a ceiling left in place
  // could also shorten waits in tests that run later.
  RadarProtocol_SetAckTimeoutCeiling(0);
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 0, 0, 1, &item), 1);
  // Two reads per acknowledgement: its head, then the rest.
  EXPECT_EQ(channel.waits, (std::vector<uint32_t>{30, 30, 10, 10, 2000, 2000}));
}

// A close that gets no acknowledgement, or can't be sent, reports 0 and marks the device as being
// in command mode, even though it was not marked so before. Callers can't read a failed close as
// having left the mode.
TEST_F(ProtocolTest, CloseWithoutAnswerStaysInCommandMode) {
  EXPECT_EQ(protocol.IsInCmdMode(), 0);
  EXPECT_EQ(protocol.CloseCmdMode(10), 0);
  EXPECT_EQ(protocol.IsInCmdMode(), 1);
  channel.connected = 0;
  channel.board = AckOk;
  EXPECT_EQ(protocol.CloseCmdMode(10), 0);
  EXPECT_EQ(protocol.IsInCmdMode(), 1);
}

// How an answer is read depends on its size as well as on the version. Version 2 expects status,
// text length and text; when the length disagrees, as 7 does with the 8 bytes that follow, the
// words are read as status, two numbers and three version parts. Three bare words are the parts
// themselves, so their leading 1 is no error status. Too few words still succeed, with empty text.
TEST_F(ProtocolTest, VersionAnswersByProtocolVersion) {
  struct Case {
    uint16_t version;
    Bytes answer;
    int ok;
    const char* text;
    uint32_t n1, n2;
  } cases[] = {
      {2, [] { Bytes b = U16s({0, 6}); for (char ch : std::string("v1.2.3")) b.push_back(ch); return b; }(), 1, "v1.2.3", 0, 0},
      {2, U16s({0, 7, 8, 1, 2, 3}), 1, "v1.2.3", 7, 8},  // length disagrees: read as version 1
      {2, U16s({4, 0}), 0, "Unknown", 0, 0},
      {1, U16s({0, 7, 8, 1, 2, 3}), 1, "v1.2.3", 7, 8},
      {1, U16s({9, 7, 8, 1, 2, 3}), 0, "Unknown", 0, 0},
      {1, U16s({1, 2, 3}), 1, "v1.2.3", 0, 0},
      {1, U16s({1}), 1, "", 0, 0},
      {0, U16s({1, 2, 3}), 1, "v1.2.3", 0, 0},
      {0, U16s({1, 2}), 1, "", 0, 0},
  };
  for (const auto& c : cases) {
    FakeChannel ch;
    CRadarProtocolDevice p(&ch);
    ch.board = [&](const Command& cmd) {
      // Version 0 is agreed by the single word 1, the later ones by status, version and size, so
      // each case reaches the intended parsing path before its real answer is installed.
      return Frame(cmd.id + 0x100, c.version == 0 ? U16s({1}) : U16s({0, c.version, 64}));
    };
    ASSERT_EQ(p.OpenCmdMode(0, c.version, 10), 1);
    ch.board = [&](const Command& cmd) { return Frame(cmd.id + 0x100, c.answer); };
    EXPECT_EQ(p.ReadVersion(), c.ok) << c.text;
    CBaseStringA text;
    p.GetVersionText(&text);
    EXPECT_STREQ(text.GetString(), c.text);
    EXPECT_EQ(p.GetVersionNumber(0), c.n1);
    EXPECT_EQ(p.GetVersionNumber(1), c.n2);
  }
}

// A serial answer is status, length and bytes, and the length must match exactly: 9 announced with
// 5 present is malformed (A002), as is a status of 0 with nothing after it. A nonzero status is
// logged as it came.
TEST_F(ProtocolTest, SerialNumberAnswers) {
  Bytes good = U16s({0, 5});
  for (char ch : std::string("SN123")) good.push_back(ch);
  Bytes wrongLength = U16s({0, 9});
  for (char ch : std::string("SN123")) wrongLength.push_back(ch);
  struct Case {
    Bytes answer;
    int ok;
    const char* text;
    const char* log;
  } cases[] = {
      {good, 1, "SN123", nullptr},
      {wrongLength, 0, "", "failed with:A002"},
      {U16s({5}), 0, "", "failed with:0005"},
      {U16s({0}), 0, "", "failed with:A002"},
  };
  for (const auto& c : cases) {
    channel.board = [&](const Command& cmd) { return Frame(cmd.id + 0x100, c.answer); };
    LogCapture log;
    EXPECT_EQ(protocol.ReadSerialNumber(), c.ok);
    // Starting from a non-empty string proves the getter overwrites its argument. As the cases
    // share one protocol object, the empty results also show that the earlier "SN123" does not
    // survive a failed read.
    CBaseStringA text("stale");
    protocol.GetSerialText(&text);
    EXPECT_STREQ(text.GetString(), c.text);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << c.log;
    }
  }
  // Writing sends {u16 length, bytes}.
  channel.written.clear();
  channel.board = AckOk;
  EXPECT_EQ(protocol.WriteSerialNumber(reinterpret_cast<const unsigned char*>("AB"), 2), 1);
  EXPECT_EQ(channel.Commands()[0].data, (Bytes{0x02, 0x00, 'A', 'B'}));
  EXPECT_EQ(channel.Commands()[0].id, 0x10);
}

// Packet capacity is the clamped buffer minus 12 bytes of framing, minus 2 if a chip address is
// sent, divided by the bytes per register. For 64 bytes with a chip address that leaves 50: 25
// addresses of 2 bytes for reading, but 12 address and value pairs of 4 bytes for writing. For 32
// bytes, 18 remain, giving 4 reads or 2 writes at 32-bit width.
TEST_F(ProtocolTest, RegisterListsGoOutInPacketsSizedFromTheBoardBuffer) {
  struct Case {
    uint16_t buffer;
    eREGISTER_BITTYPE type;
    int withChip;
    int count;
    std::vector<int> readPackets, writePackets;
  } cases[] = {
      {64, REGISTER_A8_D16, 1, 30, {25, 5}, {12, 12, 6}},
      {64, REGISTER_A16_D16, 0, 13, {13}, {13}},
      {1024, REGISTER_A32_D32, 0, 300, {253, 47}, {126, 126, 48}},
      {16, REGISTER_A32_D32, 1, 5, {4, 1}, {2, 2, 1}},  // buffer clamped to 32
  };
  for (const auto& c : cases) {
    FakeChannel ch;
    CRadarProtocolDevice p(&ch);
    ch.board = [&](const Command& cmd) { return Frame(cmd.id + 0x100, U16s({0, 1, c.buffer})); };
    ASSERT_EQ(p.OpenCmdMode(0, 1, 10), 1);
    std::vector<tagRADAR_REGISTER_ITEM> items(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) items[static_cast<size_t>(i)] = {static_cast<uint32_t>(0x100 + i), static_cast<uint32_t>(i)};
    // Addresses and values share one width on the wire; even the 8-bit address type sends its
    // address as 2 bytes.
    int width = c.type == REGISTER_A32_D32 ? 4 : 2;
    int head = c.withChip ? 2 : 0;

    ch.written.clear();
    ch.board = AckOk;
    EXPECT_EQ(p.WriteRegisterItemList(c.type, c.withChip, 0x40, c.count, items.data()), 1);
    auto cmds = ch.Commands();
    ASSERT_EQ(cmds.size(), c.writePackets.size());
    for (size_t i = 0; i < cmds.size(); ++i) {
      EXPECT_EQ(cmds[i].id, 0x01);
      EXPECT_EQ(static_cast<int>(cmds[i].data.size()), head + c.writePackets[i] * 2 * width);
      EXPECT_LE(static_cast<int>(ch.written[i].size()), std::max<int>(c.buffer, 32) + 2) << "packet fits";
    }

    ch.written.clear();
    ch.board = [&](const Command& cmd) {
      // The board works out the number of registers from the request size, since a read request
      // holds just the optional chip address and the register addresses. Answering with exactly
      // that many values matters, as a wrong count makes the read fail.
      int n = (static_cast<int>(cmd.data.size()) - head) / width;
      Bytes answer = U16s({0});
      for (int i = 0; i < n; ++i)
        for (int b = 0; b < width; ++b) answer.push_back(b == 0 ? static_cast<unsigned char>(0xA0 + i) : (b == 1 ? 0x80 : 0));
      return Frame(cmd.id + 0x100, answer);
    };
    EXPECT_EQ(p.ReadRegisterItemList(c.type, c.withChip, 0x40, c.count, items.data()), 1);
    cmds = ch.Commands();
    ASSERT_EQ(cmds.size(), c.readPackets.size());
    for (size_t i = 0; i < cmds.size(); ++i)
      EXPECT_EQ(static_cast<int>(cmds[i].data.size()), head + c.readPackets[i] * width);
    // The first value arrives as A0 80 with its top bit set, so going through a signed 16-bit type
    // would produce 0xFFFF80A0 here.
    EXPECT_EQ(items[0].value, 0x80A0u);  // 2-byte values widen without sign
  }
}

TEST_F(ProtocolTest, RegisterWriteFrameAndFailuresStopTheList) {
  Handshake(1, 64);
  tagRADAR_REGISTER_ITEM item = {0x1234, 0xABCD};
  channel.board = AckOk;
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x61, 1, &item), 1);
  EXPECT_EQ(channel.written[0], (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x01, 0x00, 0x61, 0x00, 0x34, 0x12, 0xCD,
                                       0xAB, 0x04, 0x03, 0x02, 0x01}));
  // The second packet fails: the third is never sent.
  std::vector<tagRADAR_REGISTER_ITEM> items(30, item);
  int round = 0;
  // Thirty registers need three packets of 12, 12 and 6; the counter makes only the second answer
  // carry status 3. The write then returns 0 with two frames sent, so registers from the first
  // packet are already on the board when the caller sees the failure.
  channel.board = [&](const Command& c) { return Frame(c.id + 0x100, U16s({round++ == 1 ? uint16_t(3) : uint16_t(0)})); };
  channel.written.clear();
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x61, 30, items.data()), 0);
  EXPECT_EQ(channel.written.size(), 2u);
  // A read answer of the wrong count fills nothing.
  tagRADAR_REGISTER_ITEM reads[2] = {{1, 111}, {2, 222}};
  // One value is returned for two requested registers. The count is checked before anything is
  // stored, so the caller's array keeps its old contents.
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 5})); };
  EXPECT_EQ(protocol.ReadRegisterItemList(REGISTER_A8_D16, 1, 0x61, 2, reads), 0);
  EXPECT_EQ(reads[0].value, 111u);
  // Nothing to send answers 1 and sends nothing.
  channel.written.clear();
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x61, 0, &item), 1);
  EXPECT_EQ(protocol.ReadRegisterItemList(REGISTER_A8_D16, 1, 0x61, 5, nullptr), 1);
  EXPECT_TRUE(channel.written.empty());
}

TEST_F(ProtocolTest, NoCheckAckWritesWithoutReadingAndLeavesAnswersForTheNextClean) {
  Handshake(1, 64);
  channel.board = AckOk;
  std::vector<tagRADAR_REGISTER_ITEM> items(30, tagRADAR_REGISTER_ITEM{1, 2});
  // The handshake has already cleaned the buffer, so the test compares with this snapshot rather
  // than with 0.
  int cleans = channel.cleanCount;
  EXPECT_EQ(protocol.WriteRegisterItemList_NoCheckAck(REGISTER_A8_D16, 1, 0x61, 30, items.data()), 1);
  EXPECT_EQ(channel.written.size(), 3u);
  EXPECT_EQ(channel.cleanCount, cleans);
  // The three packets leave three unread acknowledgements of 14 bytes each, 42 in all. The checked
  // command that follows must discard them, or it would take the first, with id 0x101, for its own
  // answer.
  EXPECT_EQ(channel.pending.size(), 3 * Frame(0x101, U16s({0})).size());
  EXPECT_EQ(protocol.SendCommand(0x33, nullptr, 0, CheckCmdAckData_RetCode, 0, 10), 0);
  EXPECT_TRUE(channel.pending.empty());
  channel.writeLimit = 3;
  EXPECT_EQ(protocol.SendCommand_NoCheckAck(0x33, nullptr, 0), 0xA005);
}

// Pins the exact payload of each setter. Most under id 0x12 send a 16-bit parameter number and a
// 32-bit little-endian value: 256000 is 0x0003E800, sent as 00 E8 03 00. Argument order is not
// always wire order: the cascading call takes 2, 8, 6 and sends 2, 6, 8.
TEST_F(ProtocolTest, SystemParameterPayloads) {
  Handshake(1, 64);
  channel.board = AckOk;
  const unsigned char addrs[4] = {0x40, 0x41, 0x42, 0x43};
  // Channel bits are packed without gaps across chips: 24 set bits followed by bit 24 from the
  // second chip give 0x01FFFFFF. The 48 bits need two 32-bit words, each preceded by its index, so
  // the second word goes out as 0.
  const int32_t twoChips[2] = {0xFFFFFF, 0x000001};
  const int32_t oneChip[1] = {0x5};
  struct Case {
    const char* what;
    std::function<int()> call;
    uint16_t id;
    Bytes data;
  } cases[] = {
      {"cascading", [&] { return protocol.SetCascadingMode(2, 8, 6); }, 0x14, Bytes{0x02, 0x00, 0x06, 0x00, 0x08, 0x00}},
      {"chip address", [&] { return protocol.SetChipAddress(addrs); }, 0x12, Bytes{0x06, 0x00, 0x40, 0x41, 0x42, 0x43}},
      {"ztg mode", [&] { return protocol.SetZTGMode(); }, 0x12, Bytes{0, 0, 1, 0, 0, 0}},
      {"abd mode", [&] { return protocol.SetABDMode(); }, 0x12, Bytes{0, 0, 4, 0, 0, 0}},
      {"prepare 0", [&] { return protocol.PrepareDataTransfer(0); }, 0x12, Bytes{4, 0, 4, 0, 0, 0}},
      {"prepare 3", [&] { return protocol.PrepareDataTransfer(3); }, 0x12, Bytes{4, 0, 1, 0, 0, 0}},
      {"prepare other", [&] { return protocol.PrepareDataTransfer(9); }, 0x12, Bytes{4, 0, 0, 0, 0, 0}},
      {"uart baud", [&] { return protocol.SetUartBaudrate(256000); }, 0x12, Bytes{8, 0, 0x00, 0xE8, 0x03, 0x00}},
      {"segment", [&] { return protocol.SetRegisterSegmentInfo(2, 7); }, 0x12, Bytes{0x00, 0x01, 2, 0, 7, 0}},
      {"rx 2x24", [&] { return protocol.SetRxChannelBit(2, 24, twoChips); }, 0x20,
       Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0x01, 1, 0, 0, 0, 0, 0}},
      {"rx 1x4", [&] { return protocol.SetRxChannelBit(1, 4, oneChip); }, 0x20, Bytes{0, 0, 5, 0, 0, 0}},
      {"mcu function", [&] { return protocol.SetMCUFunction(3, -1); }, 0x17, Bytes{3, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"interface onyx iv", [&] { return protocol.SetInterfaceType(RADAR_CHIP_ONYX_IV, 1, 3); }, 0x16, Bytes{1, 0, 1, 0, 1, 0}},
      {"interface none", [&] { return protocol.SetInterfaceType(RADAR_CHIP_GARNET_E, 0, 0); }, 0x16, Bytes{0xFF, 0xFF, 0, 0, 0, 0}},
      {"factory result", [&] { return protocol.UpdateFactoryResult(0x01020304); }, 0x25, Bytes{4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    channel.written.clear();
    EXPECT_EQ(c.call(), 1) << c.what;
    // Must be fatal, because the checks below index the first command and would read past an empty
    // vector.
    ASSERT_EQ(channel.written.size(), 1u) << c.what;
    EXPECT_EQ(channel.Commands()[0].id, c.id) << c.what;
    EXPECT_EQ(channel.Commands()[0].data, c.data) << c.what;
  }
}

TEST_F(ProtocolTest, NopConfigSendsListEntriesOneByOne) {
  Handshake(1, 64);
  channel.board = AckOk;
  CPtrListCtrl list3, list4;
  // Each entry packs two numbers, one per 32-bit half, and just the low 16 bits of each are sent,
  // upper half first: 0x12345678 and 0xAABBCCDD become 78 56 DD CC.
  list3.AddU64((uint64_t{0x12345678} << 32) | 0xAABBCCDD);
  list4.AddU64((uint64_t{0x1} << 32) | 0x2);
  EXPECT_EQ(protocol.SetNOPConfig(1, 5, 6, &list3, &list4), 1);
  auto cmds = channel.Commands();
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].data, (Bytes{0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 0, 2, 0, 6, 0, 0, 0}));
  EXPECT_EQ(cmds[1].data, (Bytes{3, 0, 0x78, 0x56, 0xDD, 0xCC}));
  EXPECT_EQ(cmds[2].data, (Bytes{4, 0, 0x01, 0x00, 0x02, 0x00}));
  channel.written.clear();
  // With the first argument 0 the list is not sent although it has an entry, and a null list is
  // accepted; the single frame is the one with the three leading settings.
  EXPECT_EQ(protocol.SetNOPConfig(0, 0, 0, &list3, nullptr), 1);
  EXPECT_EQ(channel.written.size(), 1u);
}

TEST_F(ProtocolTest, GetParameterChecksTheCount) {
  Handshake(1, 64);
  const uint16_t ids[3] = {1, 2, 3};
  int32_t values[3] = {-1, -1, -1};
  // Three values need six words after the status, but this answer has four, enough for two. The
  // call fails as a whole and stores nothing, not even the two values that are present.
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 10, 0, 20, 0})); };
  EXPECT_EQ(protocol.GetParameter(0x30, 3, ids, values, 10), 0);
  EXPECT_EQ(values[0], -1);
  EXPECT_EQ(channel.Commands()[0].data, (Bytes{1, 0, 2, 0, 3, 0}));
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 10, 0, 20, 0, 30, 0})); };
  EXPECT_EQ(protocol.GetParameter(0x30, 3, ids, values, 10), 1);
  EXPECT_EQ(values[2], 30);

  // Multi-value: never more than the room nor than the answer holds.
  int32_t room[2] = {-1, -1};
  // After the status comes one 16-bit word, then the 32-bit values 7, 8 and 9. The word 5 limits
  // nothing: the number stored is the smaller of the caller's room and what the bytes hold, so
  // room for 2 gets 7 and 8, and room for 4 gets three values with the last slot untouched.
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 5, 7, 0, 8, 0, 9, 0})); };
  EXPECT_EQ(protocol.GetParameter_MultiValue(0x43, 2, 2, room, 10), 1);
  EXPECT_EQ(room[0], 7);
  EXPECT_EQ(room[1], 8);
  int32_t more[4] = {-1, -1, -1, -1};
  EXPECT_EQ(protocol.GetParameter_MultiValue(0x43, 2, 4, more, 10), 1);
  EXPECT_EQ(more[2], 9);
  EXPECT_EQ(more[3], -1);
  channel.written.clear();
  channel.board = AckOk;
  const int32_t set[2] = {1, -2};
  EXPECT_EQ(protocol.SetParameter_MultiValue(0x42, 3, 2, set, 10), 1);
  EXPECT_EQ(channel.Commands()[0].data, (Bytes{3, 0, 2, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ProtocolTest, FactoryConfigMapsTheDataType) {
  Handshake(1, 64);
  int o[7] = {-1, -1, -1, -1, -1, -1, -1};
  // The outputs do not follow the order of the words: the first one receives 2, the second word
  // after the status, and not 11. An answer that is too short, as further down, fails without
  // touching the first output.
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 11, 2, 4, 3, 5, 6, 7})); };
  EXPECT_EQ(protocol.ReadFactoryConfig(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]), 1);
  EXPECT_EQ(o[0], 2);  // chip count
  EXPECT_EQ(o[2], 4);
  EXPECT_EQ(o[3], 1);  // 3 maps to 1
  EXPECT_EQ(o[6], 7);
  o[0] = -1;
  channel.board = [](const Command& c) { return Frame(c.id + 0x100, U16s({0, 11, 2})); };
  EXPECT_EQ(protocol.ReadFactoryConfig(&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6]), 0);
  EXPECT_EQ(o[0], -1);
}

TEST_F(ProtocolTest, DisconnectedDeviceSendsNothing) {
  channel.connected = 0;
  channel.board = AckOk;
  tagRADAR_REGISTER_ITEM item = {1, 2};
  EXPECT_EQ(protocol.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x61, 1, &item), 0);
  EXPECT_EQ(protocol.SetChipCount(2), 0);
  EXPECT_EQ(protocol.ReadVersion(), 0);
  // Even with retry on, no version is put on the wire, so a lost connection costs no chain of
  // timeouts.
  EXPECT_EQ(protocol.OpenCmdMode(1, 2, 10), 0);
  EXPECT_TRUE(channel.written.empty());
}

TEST(RadarProtocolCompose, PayloadsAndFrames) {
  CBaseBuffer buffer;
  tagRADAR_REGISTER_ITEM item = {0x1234, 0xABCD};
  // The second argument selects the direction: 0 composes a write with address and value, 1 a read
  // with the address alone. The buffer is reused throughout, and each call replaces the previous
  // contents instead of appending.
  RadarProtocol_ComposeCmdData_ReadWriteRegister(&buffer, 0, REGISTER_A8_D16, 1, 0x61, 1, &item);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{0x61, 0x00, 0x34, 0x12, 0xCD, 0xAB}));
  RadarProtocol_ComposeCmdData_ReadWriteRegister(&buffer, 1, REGISTER_A32_D32, 0, 0, 1, &item);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{0x34, 0x12, 0, 0}));

  const unsigned char payload[] = {0xFE, 0x00};
  // The payload must already begin with the command id; framing adds only magic, length and tail,
  // so 2 bytes become 12.
  RadarProtocol_ComposeCmdFrame(&buffer, payload, 2);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()),
            (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(buffer.GetBufferSize(), 12);

  const unsigned char data[] = {9};
  RadarProtocol_ComposeCmdData_WithBuffer(&buffer, 0x1234, data, 1);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{0x34, 0x12, 9}));

  const unsigned char chips[2] = {1, 2};
  // Here chip numbers are widened to 16 bits and preceded by their count, while address and value
  // take 32 bits each.
  RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(&buffer, 0, 7, 8, 2, chips, 1, &item);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()),
            (Bytes{7, 0, 8, 0, 2, 0, 1, 0, 2, 0, 0x34, 0x12, 0, 0, 0xCD, 0xAB, 0, 0}));
  // Only the low byte of 0x1A5 survives, sent as a 16-bit word, A5 00.
  RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&buffer, 1, 0x1A5, 1, &item);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{0xA5, 0, 0x34, 0x12, 0, 0}));

  const uint16_t ids[2] = {1, 0x100};
  const int32_t values[2] = {-1, 2};
  // Ids and values are interleaved, 2 bytes then 4 for each pair; the matching read request
  // further down sends the ids alone.
  RadarProtocol_ComposeCmdData_SetParameter(&buffer, 2, ids, values);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()),
            (Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2, 0, 0, 0}));
  RadarProtocol_ComposeCmdData_GetParameter(&buffer, 2, ids);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{1, 0, 0, 1}));
  RadarProtocol_ComposeCmdData_SetParameter_MultiValue(&buffer, 5, 1, values);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{5, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  RadarProtocol_ComposeCmdData_GetParameter_MultiValue(&buffer, 5);
  EXPECT_EQ(Bytes(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()), (Bytes{5, 0}));
  EXPECT_EQ(RadarProtocol_ComposeCmdFrame(nullptr, payload, 2), nullptr);
}

TEST(RadarProtocolCompose, FreeStandingInterfaceOverAnyDevice) {
  FakeChannel ch;
  ch.board = AckOk;
  IRadarProtocol* p = RadarProtocol_CreateInterface(&ch);
  // Before any handshake the object assumes version 1 and a 64-byte buffer, so commands can be
  // sent without opening command mode first.
  EXPECT_EQ(p->GetProtocolVersion(), 1);
  EXPECT_EQ(p->GetWriteBufferMaxSize(), 64);
  EXPECT_EQ(p->SetChipCount(2), 1);
  EXPECT_EQ(ch.Commands()[0].data, (Bytes{5, 0, 2, 0, 0, 0}));
  RadarProtocol_DeleteInterface(p);
  RadarProtocol_DeleteInterface(nullptr);
  // Creation succeeds without a device and the failure shows up per command as 0. The result still
  // has to be deleted like any other.
  IRadarProtocol* none = RadarProtocol_CreateInterface(nullptr);
  EXPECT_EQ(none->SetChipCount(2), 0);
  RadarProtocol_DeleteInterface(none);
}

TEST_F(ProtocolTest, DumpLogsFramesAsHex) {
  protocol.EnableDumpProtocolBuffer(1);
  EXPECT_EQ(protocol.IsDumpProtocolBufferEnable(), 1);
  channel.board = AckOk;
  LogCapture log;
  EXPECT_EQ(protocol.CloseCmdMode(10), 1);
  EXPECT_TRUE(log.Contains("Call: CRadarProtocolDevice::CloseCmdMode"));
  // Dumped lines are prefixed with the calling method and direction. The received id reads FE 01,
  // which is 0x00FE plus the 0x100 that marks an acknowledgement, followed by status 0.
  EXPECT_TRUE(log.Contains("CRadarProtocolDevice::CloseCmdMode_Send:\r\nFD FC FB FA 02 00 FE 00 04 03 02 01\r\n"));
  EXPECT_TRUE(log.Contains("CRadarProtocolDevice::CloseCmdMode_Recv:\r\nFD FC FB FA 04 00 FE 01 00 00 04 03 02 01\r\n"));
}

}  // namespace
