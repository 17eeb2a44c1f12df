/*
 * Runs the chip operations of CRadarProtocolDevice against an in-memory command channel and
 * compares the bytes sent, the time-outs and the values handed back. A call under test writes a
 * frame; the channel takes it apart, records it, asks the replaceable `board` function for an
 * answer and queues those bytes, which the protocol then reads back as if a device had replied.
 * Tests change `board` to play refusing, short or data-carrying answers. The recorded commands
 * pile up within a test, so checks by index depend on the order of the calls before them.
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

// Builds expected payloads from {value, width in bytes} pairs, low byte first: {0x100, 4} becomes
// 00 01 00 00. Negative values are given by their bit pattern, such as 0xFFFFFFFF for -1.
Bytes Le(std::initializer_list<std::pair<uint32_t, int>> fields) {
  Bytes out;
  for (auto [v, width] : fields)
    for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return out;
}

struct Sent {
  uint16_t id;
  Bytes data;
  uint32_t readTimeoutMs;  // the time-out the answer was waited for with
};

// A command channel whose board answers through `board`; it records every
// command with the time-out of the first answer read that followed it.
class ChipOpsChannel : public CommandChannelBase {
public:
  // By default every command is accepted: the answer id is the command id plus 0x100 and the
  // payload is a zero status word.
  std::function<Bytes(const Sent&)> board = [](const Sent& s) { return Frame(s.id + 0x100, Le({{0, 2}})); };
  std::vector<Sent> sent;
  // Answer bytes that the protocol has not read yet.
  std::deque<unsigned char> pending;

  int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int) override {
    // Zero marks a command whose answer has not been read yet, so later reads for the same answer
    // do not overwrite the first time-out.
    if (!sent.empty() && sent.back().readTimeoutMs == 0) sent.back().readTimeoutMs = timeoutMs;
    int n = 0;
    // Gives out what is queued, up to the requested length, so an answer may be fetched in pieces.
    // An empty queue returns 0 at once instead of waiting.
    while (n < length && !pending.empty()) {
      buffer[n++] = pending.front();
      pending.pop_front();
    }
    return n;
  }
  int WriteCmdData(const unsigned char* data, int length, uint32_t) override {
    // The id sits in bytes 6 and 7, low byte first, and the payload lies between byte 8 and the
    // last four bytes. This relies on each write carrying one whole frame.
    Sent s{static_cast<uint16_t>(data[6] | (data[7] << 8)), Bytes(data + 8, data + length - 4), 0};
    // The command is stored with time-out 0 before its answer is queued, so the reads that follow
    // find it as sent.back().
    sent.push_back(s);
    Bytes answer = board(s);
    pending.insert(pending.end(), answer.begin(), answer.end());
    return length;
  }
  void CleanCmdBuffer(uint32_t) override { pending.clear(); }
};

// The channel is declared before the protocol because the protocol is constructed with its
// address. GoogleTest builds a new fixture for each test, so no commands or answers carry over.
class ChipOpsTest : public ::testing::Test {
protected:
  ChipOpsChannel channel;
  CRadarProtocolDevice protocol{&channel};
};

TEST_F(ChipOpsTest, LongChainWriteSendsPairWordsWithItsTimeOut) {
  std::vector<uint16_t> channelRegs(72), globalRegs = {0xA1A2, 0xB1B2, 0xC1C2, 0xD1D2};
  channelRegs[0] = 0x1122;
  channelRegs[1] = 0x3344;
  // Registers 70 and 71 form the last channel pair, at offset 4 + 35 x 4 = 144. With register 70
  // zero, the word 0x00007777 goes out as 77 77 00 00.
  channelRegs[71] = 0x7777;
  ASSERT_EQ(protocol.Tourmaline_WriteRegister_LongChainMode(1, channelRegs.data(), 72, globalRegs.data(), 4), 1);
  ASSERT_EQ(channel.sent.size(), 1u);
  const Sent& s = channel.sent[0];
  EXPECT_EQ(s.id, 0x30);
  ASSERT_EQ(s.data.size(), 156u);
  EXPECT_EQ(Bytes(s.data.begin(), s.data.begin() + 8), Bytes({0, 0, 1, 0, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(Bytes(s.data.begin() + 144, s.data.begin() + 148), Bytes({0x77, 0x77, 0, 0}));  // registers 70, 71
  EXPECT_EQ(Bytes(s.data.begin() + 148, s.data.end()), Bytes({0xB2, 0xB1, 0xA2, 0xA1, 0xD2, 0xD1, 0xC2, 0xC1}));
  // 76 registers x 1 unit x 50 ms, which is above the 2000 ms minimum.
  EXPECT_EQ(s.readTimeoutMs, 3800u);
}

TEST_F(ChipOpsTest, LongChainWrongCountsAreRefusedBeforeSending) {
  std::vector<uint16_t> regs(200);
  struct Case {
    uint16_t n;
    int channelCount, globalCount;
    // The second case has the right 144 channel registers for two units, so it gets past the first
    // check and fails on the global count, which would have to be 8.
    const char* log;
  } cases[] = {
      {1, 71, 4, "nChannelRegisterCount(71) invalid"},
      {2, 144, 4, "nGlobalRegisterCount(4) invalid"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the message of the previous case from satisfying this one.
    LogCapture log;
    EXPECT_EQ(protocol.Tourmaline_WriteRegister_LongChainMode(c.n, regs.data(), c.channelCount, regs.data(),
                                                              c.globalCount),
              0);
    EXPECT_EQ(protocol.Tourmaline_ReadRegister_LongChainMode(c.n, regs.data(), c.channelCount, regs.data(),
                                                             c.globalCount),
              0);
    EXPECT_TRUE(log.Contains(c.log)) << c.log;
  }
  EXPECT_TRUE(channel.sent.empty());
}

TEST_F(ChipOpsTest, LongChainReadTakesBigEndianRegistersAfterTwoSkippedBytes) {
  Bytes answer = {0xEE, 0xEE};  // two skipped bytes, whatever they hold
  // The running index is the high byte and 0x80 the low byte, so swapped bytes or a shifted start
  // would show. Channel register 71 becomes 0x4780, and global register 3 is entry 75, hence
  // 0x4B80.
  for (int i = 0; i < 76; ++i) {
    answer.push_back(static_cast<unsigned char>(i));
    answer.push_back(0x80);
  }
  // The answer is captured by reference, so the pop_back further down shortens the next reply
  // without a new board function.
  channel.board = [&](const Sent& s) { return Frame(s.id + 0x100, answer); };
  std::vector<uint16_t> channelRegs(72, 1), globalRegs(4, 1);
  ASSERT_EQ(protocol.Tourmaline_ReadRegister_LongChainMode(1, channelRegs.data(), 72, globalRegs.data(), 4), 1);
  EXPECT_EQ(channel.sent[0].data, Bytes({0, 0, 1, 0}));
  EXPECT_EQ(channelRegs[0], 0x0080);
  EXPECT_EQ(channelRegs[71], 0x4780);
  EXPECT_EQ(globalRegs[3], 0x4B80);

  // One byte short: 0xA005, logged, and the arrays keep their values.
  answer.pop_back();
  LogCapture log;
  std::vector<uint16_t> untouched(72, 9), untouchedGlobal(4, 9);
  EXPECT_EQ(protocol.Tourmaline_ReadRegister_LongChainMode(1, untouched.data(), 72, untouchedGlobal.data(), 4), 0);
  EXPECT_EQ(untouched, std::vector<uint16_t>(72, 9));
  EXPECT_TRUE(log.Contains("CMDID(0x0031) failed with:A005"));
}

// One operation call together with the command id and the exact payload it must produce.
struct FrameCase {
  const char* what;
  std::function<int(CRadarProtocolDevice&)> call;
  uint16_t id;
  Bytes data;
};

TEST_F(ChipOpsTest, CommandsAreByteExact) {
  // The -1 checks that negative values keep all 32 bits, and the three phase registers below give
  // the odd count.
  const int32_t values[2] = {5, -1};
  const uint16_t phase[3] = {0x1122, 0x3344, 0x5566};
  const FrameCase cases[] = {
      {"reset 2VA", [](CRadarProtocolDevice& p) { return p.Malachite_ChipReset(RADAR_CHIP_MALACHITE_2VA, 5, 6); }, 0x44,
       {0, 0, 5, 0}},
      {"reset Peridot", [](CRadarProtocolDevice& p) { return p.Malachite_ChipReset(RADAR_CHIP_PERIDOT, 5, 6); }, 0x44,
       {0, 0, 5, 0, 6, 0}},
      {"apply 2VB", [](CRadarProtocolDevice& p) { return p.Malachite_ApplyModify(RADAR_CHIP_MALACHITE_2VB, 5, 6); },
       0x44, {1, 0, 5, 0, 6, 0}},
      {"write check 2VA",
       [](CRadarProtocolDevice& p) { return p.Malachite_SetWriteCheckEnable(RADAR_CHIP_MALACHITE_2VA, 7); }, 0x44,
       Le({{2, 4}, {1, 4}})},
      {"write check 2VB",
       [](CRadarProtocolDevice& p) { return p.Malachite_SetWriteCheckEnable(RADAR_CHIP_MALACHITE_2VB, 0); }, 0x44,
       Le({{2, 4}, {0, 2}, {0, 4}})},
      {"default registers 2VA",
       [&](CRadarProtocolDevice& p) { return p.Malachite_SetDefRegister(RADAR_CHIP_MALACHITE_2VA, 2, values); }, 0x44,
       Le({{3, 4}, {2, 4}, {5, 4}, {0xFFFFFFFF, 4}})},
      {"default registers Peridot",
       [&](CRadarProtocolDevice& p) { return p.Malachite_SetDefRegister(RADAR_CHIP_PERIDOT, 1, values); }, 0x44,
       Le({{3, 4}, {0, 2}, {1, 4}, {5, 4}})},
      {"cache to chip (chip not used)",
       [](CRadarProtocolDevice& p) { return p.Malachite_SetCacheDirtyRegisterToChip(RADAR_CHIP_MALACHITE_2VA, 8, 9); },
       0x44, {4, 0, 8, 0, 9, 0}},
      {"cache from chip",
       [](CRadarProtocolDevice& p) {
         return p.Malachite_UpdateCacheDirtyRegisterFromChip(RADAR_CHIP_MALACHITE_2VA, 8, 9);
       },
       0x44, {5, 0, 8, 0, 9, 0}},
      {"ATT values", [&](CRadarProtocolDevice& p) { return p.Malachite_SetATTValue(2, values); }, 0x42,
       Le({{3, 2}, {2, 2}, {5, 4}, {0xFFFFFFFF, 4}})},
      {"chip count", [](CRadarProtocolDevice& p) { return p.Malachite_SetChipCount(3); }, 0x42,
       Le({{0, 2}, {1, 2}, {3, 4}})},
      {"vqqd", [](CRadarProtocolDevice& p) { return p.Malachite_EnableVqqd(1); }, 0x42, Le({{9, 2}, {1, 2}, {1, 4}})},
      {"phase-shift config",
       [](CRadarProtocolDevice& p) { return p.Tourmaline_SetPhaseShiftConfig(0x13, 5, 0x0102); }, 0x33,
       {0x13, 1, 2, 1}},
      {"phase-shift registers, odd count",
       [&](CRadarProtocolDevice& p) { return p.Tourmaline_SetPhaseShiftRegister(2, phase, 3); }, 0x34,
       {2, 0, 0x44, 0x33, 0x22, 0x11, 0, 0}},
      {"TX rotation",
       [](CRadarProtocolDevice& p) { return p.Tourmaline_SetTxRotation(3, 2, 64, 1, 2, 3, 4, 5, 6); }, 0x32,
       Le({{0, 2}, {3, 4}, {1, 2}, {2, 4}, {2, 2}, {64, 4}, {3, 2}, {1, 4}, {4, 2}, {2, 4}, {5, 2}, {3, 4},
           {6, 2}, {4, 4}, {7, 2}, {5, 4}, {8, 2}, {6, 4}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case so that sent[0] is the command of this case and a second, unexpected
    // command would be noticed.
    channel.sent.clear();
    EXPECT_EQ(c.call(protocol), 1);
    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(channel.sent[0].id, c.id);
    EXPECT_EQ(channel.sent[0].data, c.data);
  }
  // A refusing board (status 0x0003) and an absent one fail every command;
  // the absent one is never written to.
  channel.board = [](const Sent& s) { return Frame(s.id + 0x100, Le({{3, 2}})); };
  for (const auto& c : cases) EXPECT_EQ(c.call(protocol), 0) << c.what;
  channel.connected = 0;
  // Drops what the refusing round recorded, so the final check speaks for the disconnected round
  // alone.
  channel.sent.clear();
  for (const auto& c : cases) EXPECT_EQ(c.call(protocol), 0) << c.what;
  EXPECT_TRUE(channel.sent.empty());
}

TEST_F(ChipOpsTest, MalachiteListsCarryChipsAndReadBytesTwoAndThree) {
  const unsigned char chips[2] = {1, 2};
  tagRADAR_REGISTER_ITEM items[2] = {{0x100, 0xAABBCCDD}, {0x104, 7}};
  ASSERT_EQ(protocol.Malachite_WriteRegisterItemList(9, 10, 2, chips, 2, items), 1);
  EXPECT_EQ(channel.sent[0].id, 0x40);
  EXPECT_EQ(channel.sent[0].data, Le({{9, 2}, {10, 2}, {2, 2}, {1, 2}, {2, 2}, {0x100, 4}, {0xAABBCCDD, 4}, {0x104, 4},
                                      {7, 4}}));
  // Two items x 50 ms is 100 ms, so the minimum of 2000 ms applies.
  EXPECT_EQ(channel.sent[0].readTimeoutMs, 2000u);

  // A zero status, then two entries of four bytes. The leading FF FF and 09 09 must not show up in
  // the values.
  channel.board = [](const Sent& s) { return Frame(s.id + 0x100, Bytes({0, 0, 0xFF, 0xFF, 0x12, 0x34, 9, 9, 0, 1})); };
  ASSERT_EQ(protocol.Malachite_ReadRegisterItemList(9, 10, 2, chips, 2, items), 1);
  EXPECT_EQ(channel.sent[1].data, Le({{9, 2}, {10, 2}, {2, 2}, {1, 2}, {2, 2}, {0x100, 4}, {0x104, 4}}));
  EXPECT_EQ(items[0].value, 0x1234u);
  EXPECT_EQ(items[1].value, 0x0001u);

  // Cache reads use the same rule; an answer of the wrong count is 0xA004
  // and leaves the items alone.
  items[0].value = items[1].value = 0x55;
  LogCapture log;
  // The board still answers with two entries while one is requested, so 8 bytes arrive where 4 are
  // expected.
  EXPECT_EQ(protocol.Malachite_ReadCacheRegisterItemList(3, 1, items), 0);
  EXPECT_EQ(channel.sent.back().id, 0x51);
  EXPECT_EQ(channel.sent.back().data, Le({{3, 2}, {0x100, 4}}));
  EXPECT_EQ(items[0].value, 0x55u);
  EXPECT_TRUE(log.Contains("CMDID(0x0051) failed with:A004"));

  // Empty lists answer 1 without sending.
  size_t before = channel.sent.size();
  EXPECT_EQ(protocol.Malachite_WriteRegisterItemList(0, 0, 2, chips, 0, items), 1);
  EXPECT_EQ(protocol.Malachite_ReadCacheRegisterItemList(3, 0, items), 1);
  // A null list counts as empty even with a count of 2.
  EXPECT_EQ(protocol.Malachite_SetCacheRegisterItemListDirty(3, 2, nullptr), 1);
  EXPECT_EQ(channel.sent.size(), before);
}

TEST_F(ChipOpsTest, MalachiteCacheWritesAndGets) {
  tagRADAR_REGISTER_ITEM items[1] = {{0x20, 0x30}};
  ASSERT_EQ(protocol.Malachite_WriteCacheRegisterItemList(4, 1, items), 1);
  ASSERT_EQ(protocol.Malachite_SetCacheRegisterItemListDirty(4, 1, items), 1);
  EXPECT_EQ(channel.sent[0].id, 0x50);
  EXPECT_EQ(channel.sent[0].data, Le({{4, 2}, {0x20, 4}, {0x30, 4}}));
  EXPECT_EQ(channel.sent[1].id, 0x52);
  // Marking registers dirty sends the address without the 0x30 that the cache write above carries.
  EXPECT_EQ(channel.sent[1].data, Le({{4, 2}, {0x20, 4}}));

  // After the status come a u16 2 and two 32-bit values; 0xFFFFFFF6 is -10 as a signed number.
  channel.board = [](const Sent& s) { return Frame(s.id + 0x100, Le({{0, 2}, {2, 2}, {25, 4}, {0xFFFFFFF6, 4}})); };
  int32_t got[4] = {0, 0, 0, 0};
  ASSERT_EQ(protocol.Malachite_GetTSValue(4, got), 1);
  EXPECT_EQ(channel.sent.back().id, 0x43);
  EXPECT_EQ(channel.sent.back().data, Le({{6, 2}}));
  EXPECT_EQ(got[0], 25);
  EXPECT_EQ(got[1], -10);
  // The array has room for four but two values arrive, so the third element keeps its zero.
  EXPECT_EQ(got[2], 0);
}

}  // namespace
