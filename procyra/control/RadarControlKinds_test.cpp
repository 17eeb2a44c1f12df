// The device-kind rows as the controller and the register access run them:
// what each kind's board receives.
#include "procyra/control/RadarControl.h"

#include "commora/SerialUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/device/RadarProtocol.h"
#include "procyra/device/Talon4BoardTestSupport.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using device_test::Bytes;
using device_test::Command;
using device_test::GoodAnswer;
using device_test::IdsOf;
using device_test::LoopbackBoard;
using device_test::U16s;
using serial_board_test::PtyBoard;

struct PortPattern {
  explicit PortPattern(const char* pattern) { CSerialUtil::SetPortPathPattern(pattern); }
  ~PortPattern() { CSerialUtil::SetPortPathPattern(nullptr); }
};

// A record of one Quartz B chip at 0x40 with one config register, asking
// for the driver, the system settings and the register lists.
void ConfiguringRecord(tagRADARPARAMETER& r, int kind) {
  VRX_Interface_RadarParameter_Init(&r);
  r.CHIPCONFIGINFO.SourceType = kind;
  r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
  r.CHIPCONFIGINFO.ChipCount = 1;
  r.CHIPCONFIGINFO.ChipAddr[0] = 0x40;
  r.CHIPCONFIGINFO.ChipAddrSupport = 1;
  r.CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  r.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  r.CHIPCONFIGINFO.ConfigInterface = 1;
  r.CHIPCONFIGINFO.DspOutputType = 2;
  r.CHIPCONFIGINFO.StartDelayTimeMS = 0;
  r.PERIPHERALDEVICE.Baudrate = 256000;
  r.PERIPHERALDEVICE.ByteSize = 8;
  r.PROTOCOL = {};
  r.PROTOCOL.SupportVersion = 2;
  r.PROTOCOL.SetDriverType = 1;
  r.PROTOCOL.ConfigSysParam = 1;
  r.PROTOCOL.WriteRegister = 1;
  r.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  for (auto& l : r.RegisterInfo.lists) l.DeleteAll();
  r.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->AddU64(RadarRegister_MakeItem(0x10, 0x1234), -1);
  std::strcpy(r.NETDATA.ServerAddr, "127.0.0.1");
}

// A board of one kind on its test transport: a pseudo-terminal for the
// serial kind, a loopback server for Talon4.
struct KindBoard {
  explicit KindBoard(int kind) : kind(kind) {
    if (kind == RADAR_SOURCE_TALON4) {
      talon4.answer = GoodAnswer;
      talon4.ServeCommands();
    }
  }
  // Points the record at the board (dataPort: Talon4's, or none with -1).
  void Aim(tagRADARPARAMETER& r, bool withData) {
    r.PERIPHERALDEVICE.COMPort = serial.Number();
    r.NETDATA.DataPort = withData ? talon4.dataPort : -1;
    r.NETDATA.CmdPort = talon4.cmdPort;
    if (kind == RADAR_SOURCE_TALON4 && withData) acceptor = std::thread([this] { talon4.AcceptData(); });
  }
  void Connected() {
    if (acceptor.joinable()) acceptor.join();
  }
  // The commands the board received once at least n came (or after 10 s),
  // and whatever followed within 100 ms.
  std::vector<Command> Received(size_t n) {
    for (uint32_t start = MS_GetTime(); Now().size() < n && MS_GetTime() - start < 10000;) HQ_Sleep(1);
    HQ_Sleep(100);
    return Now();
  }
  std::vector<Command> Now() { return kind == RADAR_SOURCE_TALON4 ? talon4.Commands() : serial.Commands(); }

  int kind;
  PtyBoard serial;
  LoopbackBoard talon4;
  std::thread acceptor;
};

// The configure step of each kind runs the steps the record asks in its
// board's order: Talon4 takes the interface type (record's chip,
// interface and DSP output) between the chip address and the cascade, the
// serial board takes none; both leave command mode at the end.
TEST(RadarControlKinds, EachKindsConfigurationReachesItsBoard) {
  PortPattern pattern("/dev/pts/%d");
  struct Case {
    int kind;
    std::vector<uint16_t> ids;
  } cases[] = {
      // Protocol 2: cascade, MCU rate, the register, command mode left.
      {RADAR_SOURCE_SERIAL, {0xFF, 0x14, 0x12, 0x01, 0xFE}},
      // Protocol 3: chip count and address, interface type, cascade, the
      // other system settings, receive channels, the segment, the register.
      {RADAR_SOURCE_TALON4,
       {0xFF, 0x12, 0x12, 0x16, 0x14, 0x12, 0x12, 0x12, 0x12, 0x12, 0x20, 0x12, 0x01, 0x12, 0xFE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    KindBoard board(c.kind);
    ConfiguringRecord(gRadarParameter, c.kind);
    board.Aim(gRadarParameter, true);
    CBaseStringA error;
    ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << error.GetString();
    board.Connected();
    std::vector<Command> sent = board.Received(c.ids.size());
    VRX_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(IdsOf(sent), c.ids);
    // DSP output 2 goes as code 0, Quartz B as 3, SPI as 1.
    for (const Command& command : sent) {
      if (command.id == 0x16) {
        EXPECT_EQ(command.data, U16s({0, 3, 1}));
      }
    }
    EXPECT_EQ(sent.back(), (Command{0xFE, {}}));
  }
}

// Register access as the Register Edit dialog opens it (protocol 2, the
// version read): the serial board stays in command mode for the register
// commands and leaves it when closed; Talon4 leaves it after the handshake
// and takes the UART rate; each then gets its set-up.
TEST(RadarControlKinds, RegisterAccessKeepsCommandModeByKind) {
  PortPattern pattern("/dev/pts/%d");
  struct Case {
    int kind;
    std::vector<uint16_t> opened;
    std::vector<uint16_t> closed;
  } cases[] = {
      {RADAR_SOURCE_SERIAL, {0xFF, 0x00, 0x16, 0x12, 0x14}, {0xFE}},
      {RADAR_SOURCE_TALON4, {0xFF, 0x00, 0xFE, 0x16, 0x12, 0x12, 0x14}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    KindBoard board(c.kind);
    auto record = std::make_unique<tagRADARPARAMETER>();
    ConfiguringRecord(*record, c.kind);
    record->PROTOCOL.ReadVersionInfo = 1;
    board.Aim(*record, false);
    std::unique_ptr<IRadarDevice, void (*)(IRadarDevice*)> device(VRX_Interface_RadarDevice_Create(c.kind),
                                                                  &VRX_Interface_RadarDevice_Destroy);
    CBaseStringA error;
    ASSERT_EQ(VRX_Interface_RadarDevice_OpenForRegisters(device.get(), record.get(), 256000, &error), 1);
    EXPECT_EQ(error.GetLength(), 0);
    std::vector<Command> opened = board.Received(c.opened.size());
    EXPECT_EQ(IdsOf(opened), c.opened);
    EXPECT_EQ(VRX_Interface_RadarDevice_IsInCmdMode(device.get()), c.closed.empty() ? 0 : 1);
    VRX_Interface_RadarDevice_CloseForRegisters(device.get());
    EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(device.get()), 0);
    std::vector<Command> all = board.Received(c.opened.size() + c.closed.size());
    EXPECT_EQ(IdsOf({all.begin() + static_cast<long>(opened.size()), all.end()}), c.closed);
  }
  // The kinds without register access open nothing.
  for (int kind : {int{RADAR_SOURCE_NET_CLIENT}, int{RADAR_SOURCE_SIMULATOR}}) {
    auto record = std::make_unique<tagRADARPARAMETER>();
    ConfiguringRecord(*record, kind);
    std::unique_ptr<IRadarDevice, void (*)(IRadarDevice*)> device(VRX_Interface_RadarDevice_Create(kind),
                                                                  &VRX_Interface_RadarDevice_Destroy);
    EXPECT_EQ(VRX_Interface_RadarDevice_OpenForRegisters(device.get(), record.get(), 256000, nullptr), 0) << kind;
  }
}

// A register access that does not open says why: the failed step with the
// system's reason, or what the board did not do.
TEST(RadarControlKinds, AFailedRegisterAccessSaysWhy) {
  PtyBoard silent;
  silent.silent = true;
  RadarProtocol_SetAckTimeoutCeiling(20);
  // A port that is a plain file.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("kinds-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "tty7") << "";
  const std::string notTty = (folder / "tty%d").string();
  struct Case {
    int kind;
    const char* pattern;
    int port;
    int cmdPort;
    std::string reason;
  } cases[] = {
      {RADAR_SOURCE_SERIAL, "/nonexistent/tty%d", 7, 0, "COM(7) Open Failed, Baudrate=256000: No such file or directory"},
      {RADAR_SOURCE_SERIAL, notTty.c_str(), 7, 0, "COM(7) Open Failed, Baudrate=256000: Inappropriate ioctl for device"},
      {RADAR_SOURCE_SERIAL, "/dev/pts/%d", silent.Number(), 0,
       "COM(" + std::to_string(silent.Number()) + ") Open Failed, Baudrate=256000: the board did not answer"},
      {RADAR_SOURCE_TALON4, "", 0, 1,
       "TALON4(ip=127.0.0.1, dataport=-1, cmdport=1) Open Failed: Connection refused"},
      {RADAR_SOURCE_NET_CLIENT, "", 0, 0, "No Register Access"},
      {RADAR_SOURCE_SIMULATOR, "", 0, 0, "No Register Access"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    PortPattern pattern(*c.pattern ? c.pattern : nullptr);
    auto record = std::make_unique<tagRADARPARAMETER>();
    ConfiguringRecord(*record, c.kind);
    record->PERIPHERALDEVICE.COMPort = c.port;
    record->NETDATA.DataPort = -1;
    record->NETDATA.CmdPort = c.cmdPort;
    std::unique_ptr<IRadarDevice, void (*)(IRadarDevice*)> device(VRX_Interface_RadarDevice_Create(c.kind),
                                                                  &VRX_Interface_RadarDevice_Destroy);
    CBaseStringA error;
    EXPECT_EQ(VRX_Interface_RadarDevice_OpenForRegisters(device.get(), record.get(), 256000, &error), 0);
    EXPECT_STREQ(error.GetString(), c.reason.c_str());
    // (The network client and the simulator have no connection to lose.)
    if (c.kind == RADAR_SOURCE_SERIAL || c.kind == RADAR_SOURCE_TALON4) {
      EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(device.get()), 0);
    }
  }
  // No device.
  auto record = std::make_unique<tagRADARPARAMETER>();
  ConfiguringRecord(*record, RADAR_SOURCE_SERIAL);
  CBaseStringA error;
  EXPECT_EQ(VRX_Interface_RadarDevice_OpenForRegisters(nullptr, record.get(), 256000, &error), 0);
  EXPECT_STREQ(error.GetString(), "No Device");
  RadarProtocol_SetAckTimeoutCeiling(0);
  std::filesystem::remove_all(folder);
}

}  // namespace
