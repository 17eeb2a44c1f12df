// The run control's board exchanges against a serial board on a
// pseudo-terminal, and the firmware's answer to the application query.
#include "scoutra/RunControl.h"

#include "procyra/control/RadarDeviceExports.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

#include "commora/SerialUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace serial_board_test;

// A refused length shows twice: in the result 0xA005 and in a value still at its starting -1. Both
// numbers are read low byte first: {3, 1, 0xFE, 0xFF, 0xFF, 0xFF} gives the result 3 + 1 * 256 =
// 0x103 and the value 0xFFFFFFFE, which is -2 when signed. That case also pins that a nonzero
// result still stores its value.
TEST(CheckSwitchModeAck, SixBytesGiveTheResultAndTheApplicationValue) {
  const struct {
    Bytes payload;
    uint16_t result;
    int32_t value;  // -1: left as it was
  } cases[] = {
      {{0, 0, 8, 0, 0, 0}, 0, 8},
      {{0, 0, 9, 0, 0, 0}, 0, 9},
      {{0, 0, 4, 0, 0, 0}, 0, 4},
      {{3, 1, 0xFE, 0xFF, 0xFF, 0xFF}, 0x103, -2},
      {{0, 0, 8, 0, 0}, 0xA005, -1},
      {{0, 0, 8, 0, 0, 0, 0}, 0xA005, -1},
  };
  for (const auto& c : cases) {
    int32_t value = -1;
    EXPECT_EQ(CheckSwitchModeAck(RADAR_PROTOCOL_VERSION_2, c.payload.data(), static_cast<int>(c.payload.size()),
                                 reinterpret_cast<uint64_t>(&value)),
              c.result)
        << c.payload.size() << " bytes";
    EXPECT_EQ(value, c.value) << c.payload.size() << " bytes";
  }
  const unsigned char answer[6] = {0, 0, 8, 0, 0, 0};
  // A user value of 0 is a null place: the answer must still be judged, with nothing stored.
  EXPECT_EQ(CheckSwitchModeAck(RADAR_PROTOCOL_VERSION_2, answer, 6, 0), 0) << "no place for the value";
}

// The library's serial device of gRadarParameter, on a board whose
// pseudo-terminal is numbered (0 means no port).
class FirmwareSwitchTest : public ::testing::Test {
protected:
  void SetUp() override {
    CSerialUtil::SetPortPathPattern("/dev/pts/%d");
    board = std::make_unique<PtyBoard>();
    // Number 0 cannot serve as COMPort. Such a board moves to spare instead of being destroyed, so
    // its number stays taken and the second board gets another.
    if (board->Number() == 0) {
      spare = std::move(board);
      board = std::make_unique<PtyBoard>();
    }
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
    gRadarParameter.PERIPHERALDEVICE.COMPort = board->Number();
  }
  void TearDown() override {
    // The device, gRadarParameter and the path pattern outlive a test, so they are put back here;
    // the device closes while its pseudo-terminal still exists.
    VRX_Interface_RadarDevice_Serial_Close(VRX_Interface_RadarDevice_GetDefault());
    board.reset();
    spare.reset();
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    CSerialUtil::SetPortPathPattern(nullptr);
  }

  std::vector<Command> Sent(uint16_t id) {
    std::vector<Command> out;
    for (const Command& c : board->Commands())
      if (c.id == id) out.push_back(c);
    return out;
  }
  bool Switch(int retries) {
    // The pause records the requested time instead of spending it, so the length of pauses also
    // counts the polls.
    return SwitchFirmwareToTargetMode(gRadarParameter, retries, [this](uint32_t ms) {
      pauses.push_back(ms);
      // The real pause lets the switch leave the port before it is opened
      // again (an open flushes what the board has not read yet).
      for (int wait = 0; wait < 3000 && !SwitchSeen(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  bool SwitchSeen() {
    // Bytes 0 to 3 are the frame's head, 4 and 5 its length, 6 and 7 the command, low byte first;
    // the size test keeps the index inside short frames.
    for (const Bytes& frame : board->Frames())
      if (frame.size() > 7 && frame[6] == kCmdSwitchApp) return true;
    return false;
  }

  std::unique_ptr<PtyBoard> spare, board;
  std::vector<uint32_t> pauses;
};

TEST_F(FirmwareSwitchTest, WithoutRetriesOnlyTheSwitchIsSentAndItFails) {
  EXPECT_FALSE(Switch(0));
  // The port closes right after the write: the board may read it later.
  std::vector<Bytes> switches;
  // With 0 retries no pause runs, so the test itself waits for the frame, up to about 3000 * 10 ms
  // = 30 s.
  for (int wait = 0; wait < 3000 && switches.empty(); ++wait) {
    for (const Bytes& frame : board->Frames())
      if (frame.size() > 7 && frame[6] == kCmdSwitchApp) switches.push_back(frame);
    if (switches.empty()) HQ_Sleep(10);
  }
  EXPECT_TRUE(Sent(kCmdQueryApp).empty());
  ASSERT_EQ(switches.size(), 1u);
  // The length 06 00 counts what lies between it and the closing 04 03 02 01: two bytes of command
  // (0x66) and four of value (4).
  EXPECT_EQ(switches[0], (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x66, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x03,
                                0x02, 0x01}));
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(VRX_Interface_RadarDevice_GetDefault()), 0);
}

TEST_F(FirmwareSwitchTest, TheSecondConfirmingAnswerEndsThePolling) {
  int queries = 0;
  board->answer = [&queries](const Command& c) {
    if (c.id != kCmdQueryApp) return Bytes();
    // First the old application (value 2), then the target-list one.
    const uint16_t value = ++queries == 1 ? 2 : 8;
    // The answer's id is the command's plus 0x100, here 0x160. The three words are the result and
    // the value's low and high halves, so 8 travels as 0, 0, 8, 0, 0, 0.
    return Frame(0x100 + kCmdQueryApp, U16s({0, value, 0}));
  };
  EXPECT_TRUE(Switch(3));
  EXPECT_EQ(Sent(kCmdSwitchApp).size(), 1u);
  EXPECT_EQ(Sent(kCmdQueryApp).size(), 2u);
  EXPECT_EQ(pauses, (std::vector<uint32_t>{200, 200}));
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(VRX_Interface_RadarDevice_GetDefault()), 0);
}

// The value 4 names the application in the switch command, but in an answer it does not confirm
// it, even with a result of 0.
TEST_F(FirmwareSwitchTest, AnAnswerThatNeverConfirmsUsesEveryRetry) {
  board->answer = [](const Command& c) {
    return c.id == kCmdQueryApp ? Frame(0x100 + kCmdQueryApp, U16s({0, 4, 0})) : Bytes();
  };
  EXPECT_FALSE(Switch(2));
  EXPECT_EQ(Sent(kCmdQueryApp).size(), 2u);
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(VRX_Interface_RadarDevice_GetDefault()), 0);
}

TEST_F(FirmwareSwitchTest, APortThatDoesNotOpenSendsNothing) {
  gRadarParameter.PERIPHERALDEVICE.COMPort = 99999;
  EXPECT_FALSE(Switch(3));
  EXPECT_TRUE(board->Commands().empty());
  EXPECT_TRUE(pauses.empty());
  // Another source kind has no serial device to switch.
  gRadarParameter.PERIPHERALDEVICE.COMPort = board->Number();
  // The port is valid again, so the source kind alone must stop the switch.
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  EXPECT_FALSE(Switch(3));
  EXPECT_TRUE(board->Commands().empty());
}

TEST_F(FirmwareSwitchTest, TheTargetCountGoesToTheOpenBoardInCommandMode) {
  IRadarDevice* device = VRX_Interface_RadarDevice_GetDefault();
  const tagRADAR_PERIPHERAL_DEVICE_INFO& port = gRadarParameter.PERIPHERALDEVICE;
  ASSERT_NE(VRX_Interface_RadarDevice_Serial_OpenByPortNum(device, port.COMPort, static_cast<uint32_t>(port.Baudrate),
                                                           port.ByteSize, port.ParityMode, port.StopBits, 2, 0, 0,
                                                           0, 500, 150),
            0);
  SetBoardTargetCount(gRadarParameter, 1);
  EXPECT_EQ(Sent(kCmdOneTarget).size(), 1u);
  EXPECT_TRUE(Sent(kCmdThreeTargets).empty());
  SetBoardTargetCount(gRadarParameter, 3);
  // Sent counts from the board's start, so a count still at 1 shows that mode 3 did not repeat the
  // one-target command.
  EXPECT_EQ(Sent(kCmdOneTarget).size(), 1u);
  EXPECT_EQ(Sent(kCmdThreeTargets).size(), 1u);
  for (uint16_t id : {kCmdOneTarget, kCmdThreeTargets}) EXPECT_TRUE(Sent(id)[0].data.empty()) << id;
}

}  // namespace
