/*
 * Checks the exported device functions through their C interface: null and wrong-kind arguments,
 * creating and freeing devices, default lookup, detection, and opening from a record. Serial cases
 * run against a board simulated on a pseudo-terminal; a path pattern turns its number into a port,
 * and a faked tty class decides what enumeration finds. GetDefault and detection take their
 * settings from the process-wide gRadarParameter, so those tests initialise it before setting
 * fields, while the OpenByKind tests pass a record of their own. The pattern, tty and log helpers
 * work by scope and have to stay alive across the call under test.
 */
#include "procyra/control/RadarDeviceExports.h"

#include "commora/DbgOutput.h"
#include "commora/SerialPortTestSupport.h"
#include "procyra/control/RadarControl.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace serial_board_test;

// Collects debug output for as long as it lives: the constructor installs its hook and keeps the
// one it replaced, and the destructor puts that one back. The hook holds a raw pointer to this
// object, so the object has to be a local that outlives the calls it observes.
class LogLines {
public:
  LogLines() { m_previous = DbgSetOutputHook(&LogLines::Hook, this); }
  ~LogLines() { DbgSetOutputHook(m_previous, nullptr); }
  // Matches whole entries, not substrings, so the expected text has to include the trailing "\r\n"
  // exactly as it was logged.
  bool Contains(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& l : m_lines)
      if (l == text) return true;
    return false;
  }

private:
  // Static because the hook is a plain function pointer; the object comes back through context.
  // The text is copied into a string, so nothing depends on the caller's buffer afterwards, and
  // the lock keeps an append from another thread from disturbing a search in Contains.
  static void Hook(int, const char* text, void* context) {
    auto* self = static_cast<LogLines*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.emplace_back(text);
  }
  DbgOutputHook m_previous = nullptr;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// A board on a pseudo-terminal whose number is not 0 (port 0 means "no
// port configured" to detection): the first pair is kept aside when it
// got number 0.
struct NumberedBoard {
  NumberedBoard() {
    board = std::make_unique<PtyBoard>();
    if (board->Number() == 0) {
      // Moving the first pair aside instead of destroying it keeps number 0 occupied, so the
      // second pair must get a different number.
      spare = std::move(board);
      board = std::make_unique<PtyBoard>();
    }
  }
  // Null unless the first pair got number 0; it is held only to stay open and is not used by the
  // tests.
  std::unique_ptr<PtyBoard> spare;
  std::unique_ptr<PtyBoard> board;
};

// ---------------------------------------------------------------- generic and typed

TEST(RadarDeviceExports, NullDeviceGivesTheFailureValues) {
  // The value 2 is a marker: the read calls below receive this item, and finding 2 afterwards
  // shows that they wrote nothing.
  tagRADAR_REGISTER_ITEM item = {1, 2};
  tagRADAR_DATA_BUFFER block = {};
  unsigned char byte = 0;
  // The calls run while the table is being initialised, so all of them have returned before the
  // first comparison; name only identifies the row in a failure message.
  struct Case {
    const char* name;
    int got;
    int expected;
  } cases[] = {
      {"IsConnected", VRX_Interface_RadarDevice_IsConnected(nullptr), 0},
      {"ReConnect", VRX_Interface_RadarDevice_ReConnect(nullptr), 0},
      {"StartCmdMode", VRX_Interface_RadarDevice_StartCmdMode(nullptr, 2, 10, 10), 0},
      {"StopCmdMode", VRX_Interface_RadarDevice_StopCmdMode(nullptr, 10), 0},
      {"IsInCmdMode", VRX_Interface_RadarDevice_IsInCmdMode(nullptr), 0},
      {"FetchDataBuffer", VRX_Interface_RadarDevice_FetchDataBuffer(nullptr, &block, 0), 0},
      {"ReadMaxCount", VRX_Interface_RadarDevice_GetRegisterItemReadMaxCount(nullptr, REGISTER_A8_D16, 1), 1},
      {"WriteMaxCount", VRX_Interface_RadarDevice_GetRegisterItemWriteMaxCount(nullptr, REGISTER_A8_D16, 1), 1},
      {"ReadList", VRX_Interface_RadarDevice_ReadRegisterItemList(nullptr, REGISTER_A8_D16, 1, 0x40, 1, &item), 0},
      {"WriteList", VRX_Interface_RadarDevice_WriteRegisterItemList(nullptr, REGISTER_A8_D16, 1, 0x40, 1, &item), 0},
      {"ReadFPGA", VRX_Interface_RadarDevice_ReadFPGARegisterItemList(nullptr, REGISTER_A8_D16, 0x3A, 1, &item), 0},
      {"SetSerialNumber", VRX_Interface_RadarDevice_SetSerialNumber(nullptr, &byte, 1), 0},
      {"ReadCmdData", VRX_Interface_RadarDevice_ReadCmdData(nullptr, &byte, 1, 0, 0), 0},
      {"WriteCmdData", VRX_Interface_RadarDevice_WriteCmdData(nullptr, &byte, 1, 0), 0},
      {"Talon2_Open", VRX_Interface_RadarDevice_Talon2_Open(nullptr, RADAR_CHIP_ONYX_IV), 0},
      {"Talon4_GetProtocolVersion", static_cast<int>(VRX_Interface_RadarDevice_Talon4_GetProtocolVersion(nullptr)),
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(item.value, 2u);  // nothing was read into it
  // GetVersion has no result to check, so a prefilled string shows that a null device leaves the
  // output untouched rather than clearing it.
  CBaseStringA text("kept");
  VRX_Interface_RadarDevice_GetVersion(nullptr, &text);
  EXPECT_STREQ(text.GetString(), "kept");
}

TEST(RadarDeviceExports, TypedFunctionsNeverActOnAnotherKind) {
  // A connected board is not needed here: the serial device is handed to the open functions of the
  // other kinds, and the Talon2 device to the serial one, so both directions of the kind check are
  // covered.
  IRadarDevice* serial = VRX_Interface_RadarDevice_Serial_GetDefault();
  EXPECT_EQ(VRX_Interface_RadarDevice_Talon2_Open(serial, RADAR_CHIP_ONYX_IV), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_USBAdapter_Open(serial, 0, 1, 1, 115200), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_LibUSB_Open(serial, -1, -1, 1, 2, 2, 0, 0, 0, 10, 10), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_Talon4_Open(serial, "127.0.0.1", 1, 2, nullptr, 2, 0, 0, 0, 10, 10), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_Serial_OpenByPortNum(VRX_Interface_RadarDevice_Talon2_GetDefault(), 1, 115200,
                                                           8, 0, 0, 2, 0, 0, 0, 10, 10),
            0);
  // Destroy of another family leaves the device alone (a wrong delete would
  // show under the address sanitizer).
  IRadarDevice* made = VRX_Interface_RadarDevice_Talon2_Create();
  VRX_Interface_RadarDevice_Serial_Destroy(made);
  VRX_Interface_RadarDevice_LibUSB_Destroy(made);
  // Reads the object after two foreign Destroy calls, so it must still exist here. The matching
  // Destroy comes last, and made must not be used after it.
  EXPECT_EQ(made->GetSourceType(), RADAR_SOURCE_TALON2);
  VRX_Interface_RadarDevice_Talon2_Destroy(made);

  CPtrListCtrl list;
  // The entry makes the list non-empty beforehand. A count of 0 afterwards shows that the list is
  // emptied even though the device is a serial one and no enumeration takes place.
  list.AddU64(7, -1);
  VRX_Interface_RadarDevice_LibUSB_GetDeviceCount(serial, 0x1234, 0x5678, &list);
  EXPECT_EQ(list.GetCount(), 0);
}

// A device made by its source kind is of that kind and is closed and freed
// by the generic functions; the close reaches its transport.
TEST(RadarDeviceExports, AnyKindIsMadeClosedAndFreedByItsSourceKind) {
  // Relies on the source kinds being consecutive, 1 to 7. Each device is closed without ever
  // having been opened, so Close has to cope with that state as well.
  for (int kind = RADAR_SOURCE_SERIAL; kind <= RADAR_SOURCE_SIMULATOR; ++kind) {
    IRadarDevice* made = VRX_Interface_RadarDevice_Create(kind);
    ASSERT_NE(made, nullptr) << kind;
    EXPECT_EQ(made->GetSourceType(), kind);
    VRX_Interface_RadarDevice_Close(made);
    VRX_Interface_RadarDevice_Destroy(made);
  }
  // 0 and 8 are the values just outside the valid range 1 to 7.
  for (int none : {-1, 0, 8}) EXPECT_EQ(VRX_Interface_RadarDevice_Create(none), nullptr) << none;
  VRX_Interface_RadarDevice_Close(nullptr);
  VRX_Interface_RadarDevice_Destroy(nullptr);

  PtyBoard board;
  ASSERT_FALSE(board.Path().empty());
  IRadarDevice* serial = VRX_Interface_RadarDevice_Create(RADAR_SOURCE_SERIAL);
  // Opens by path, so no port pattern is needed. The arguments after the line settings are
  // protocol version 1, no kept command mode, no version or serial read, a 500 ms time-out and 50
  // ms of cleaning.
  ASSERT_EQ(VRX_Interface_RadarDevice_Serial_OpenByPortName(serial, board.Path().c_str(), 115200, 8, 0, 0, 1, 0, 0, 0,
                                                            500, 50),
            1);
  EXPECT_NE(VRX_Interface_RadarDevice_IsConnected(serial), 0);
  VRX_Interface_RadarDevice_Close(serial);
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(serial), 0);
  VRX_Interface_RadarDevice_Destroy(serial);
}

TEST(RadarDeviceExports, Talon2ConfigInterfaceCodes) {
  auto* talon2 = gRadarControl.GetTalon2Device();
  struct Case {
    int configInterface;
    int boardCode;
  } cases[] = {{1, 2}, {2, 1}, {3, 0}, {1, 2}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) {
    VRX_Interface_RadarDevice_Talon2_SetRadarConfigInterface(talon2, c.configInterface);
    EXPECT_EQ(talon2->GetBoardInterface(), c.boardCode) << c.configInterface;
  }
}

TEST(RadarDeviceExports, DefaultsAreTheControllersDevices) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  struct Case {
    int sourceType;
    IRadarDevice* device;
  } cases[] = {
      {RADAR_SOURCE_SERIAL, gRadarControl.GetSerialDevice()},
      {RADAR_SOURCE_TALON4, gRadarControl.GetTalon4Device()},
      {RADAR_SOURCE_SIMULATOR, gRadarControl.GetSimulatorDevice()},
      {8, nullptr},
  };
  for (const Case& c : cases) {
    // GetDefault is asked again after each change, which shows that it follows the current record
    // instead of remembering an earlier choice.
    gRadarParameter.CHIPCONFIGINFO.SourceType = c.sourceType;
    EXPECT_EQ(VRX_Interface_RadarDevice_GetDefault(), c.device) << c.sourceType;
  }
  // SourceType is still 8 from the last row, which has no device, so getting the file device shows
  // that the replay flag takes precedence over the source kind. The flag is cleared again because
  // the record is shared with other tests.
  gRadarParameter.ReplayFlag = 1;
  EXPECT_EQ(VRX_Interface_RadarDevice_GetDefault(), VRX_Interface_RadarDevice_File_GetDefault());
  gRadarParameter.ReplayFlag = 0;
}

// ---------------------------------------------------------------- detection

TEST(RadarDeviceDetect, KindsWithoutProbe) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  struct Case {
    int sourceType;
    int result;
    const char* line;
  } cases[] = {
      {RADAR_SOURCE_SIMULATOR, RADAR_SOURCE_SIMULATOR, "Detect Enumator Device.\r\n"},
      {RADAR_SOURCE_NET_CLIENT, 0, "Detect Device Type INVALID!\r\n"},
      {0, 0, "Detect Device Type INVALID!\r\n"},
      {9, 0, "Detect Device Type INVALID!\r\n"},
  };
  for (const Case& c : cases) {
    gRadarParameter.CHIPCONFIGINFO.SourceType = c.sourceType;
    // A new log for each row, so a line from an earlier row cannot satisfy the checks; three rows
    // expect the same text.
    LogLines log;
    // -5 is neither a port nor the "none" value, so reading 0 shows that detection wrote the
    // output, even for the simulator, which is found but has no port.
    int port = -5;
    EXPECT_EQ(VRX_Interface_RadarDevice_DetectRadarDevice(nullptr, nullptr, &port), c.result) << c.sourceType;
    EXPECT_EQ(port, 0);
    EXPECT_TRUE(log.Contains(c.line)) << c.sourceType;
    EXPECT_TRUE(log.Contains("VRX_Interface_RadarDevice_DetectRadarDevice ---\r\n"));
  }
}

// Prepares the global record for serial detection. A comPort of 0 means no configured port, which
// leaves only enumeration. One chip keeps the command time-out at 1 x 500 ms, and clearing
// PROTOCOL first leaves just the protocol version and the version-read choice set.
void SerialDetectRecord(int comPort, int readVersion) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  gRadarParameter.CHIPCONFIGINFO.ChipCount = 1;
  gRadarParameter.PERIPHERALDEVICE.COMPort = comPort;
  gRadarParameter.PERIPHERALDEVICE.Baudrate = 256000;
  gRadarParameter.PERIPHERALDEVICE.ByteSize = 8;
  gRadarParameter.PROTOCOL = {};
  gRadarParameter.PROTOCOL.SupportVersion = 2;
  gRadarParameter.PROTOCOL.ReadVersionInfo = readVersion;
}

TEST(RadarDeviceDetect, SerialBoardOnTheConfiguredPort) {
  NumberedBoard numbered;
  PtyBoard& board = *numbered.board;
  // Port number n now opens /dev/pts/n, so the board's own terminal number serves as its COM port
  // number.
  CSerialPortPatternScope pattern("/dev/pts/%d");
  // With no ports to enumerate, the board can only be found through the configured port.
  CFakeTtyClass ttys({});
  SerialDetectRecord(board.Number(), 1);
  CBaseStringA version, serial;
  int port = -1;
  LogLines log;
  EXPECT_EQ(VRX_Interface_RadarDevice_DetectRadarDevice(&version, &serial, &port), RADAR_SOURCE_SERIAL);
  EXPECT_EQ(port, board.Number());
  EXPECT_STREQ(version.GetString(), "v1.2.3");
  EXPECT_TRUE(log.Contains("Detect TTY Device: Detected SerialPort=" + std::to_string(board.Number()) + ".\r\n"));
}

TEST(RadarDeviceDetect, SerialBoardFoundByEnumeration) {
  NumberedBoard numbered;
  PtyBoard& board = *numbered.board;
  CSerialPortPatternScope pattern("/dev/pts/%d");
  CFakeTtyClass ttys({board.Number()});
  // Port 0 forces the enumeration path, and with the version read off the board is accepted
  // without giving a version.
  SerialDetectRecord(0, 0);
  // Confirms the set-up first: the faked tty class must list exactly this board, or the detection
  // result below would prove little.
  EXPECT_EQ(EnumeratedSerialPorts(), std::vector<std::string>{"COM" + std::to_string(board.Number())});
  int port = -1;
  EXPECT_EQ(VRX_Interface_RadarDevice_DetectRadarDevice(nullptr, nullptr, &port), RADAR_SOURCE_SERIAL);
  EXPECT_EQ(port, board.Number());
}

TEST(RadarDeviceDetect, BoardThatLeavesTheVersionUnknownIsNotTaken) {
  NumberedBoard numbered;
  PtyBoard& board = *numbered.board;
  // The board still answers the handshake but not the version request, so the rejection comes from
  // the missing version rather than from a silent port.
  board.refuseVersion = true;
  CSerialPortPatternScope pattern("/dev/pts/%d");
  CFakeTtyClass ttys({board.Number()});
  SerialDetectRecord(board.Number(), 1);
  CBaseStringA version;
  int port = -1;
  EXPECT_EQ(VRX_Interface_RadarDevice_DetectRadarDevice(&version, nullptr, &port), 0);
  EXPECT_EQ(port, 0);
  // The version output is filled in even though detection returns 0, so callers have to judge by
  // the result and not by a non-empty string.
  EXPECT_STREQ(version.GetString(), "Unknown");
  // Probed twice: as the configured port and again by enumeration.
  int opens = 0;
  // The comparison adds 0 or 1, so this counts the commands with id 0xFF; one from each of the two
  // probes gives 2.
  for (const Command& c : board.Commands()) opens += c.id == 0xFF;
  EXPECT_EQ(opens, 2);
}

// ---------------------------------------------------------------- open by kind

// A serial record on port comPort whose own rate is not the one the tests
// ask for.
std::unique_ptr<tagRADARPARAMETER> SerialOpenRecord(int comPort) {
  auto r = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(r.get());
  r->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  r->CHIPCONFIGINFO.ChipCount = 1;
  r->PERIPHERALDEVICE.COMPort = comPort;
  // Deliberately different from the 230400 and 57600 the test asks for, so a device opened at the
  // record's rate would be noticed.
  r->PERIPHERALDEVICE.Baudrate = 9600;
  r->PERIPHERALDEVICE.ByteSize = 8;
  r->PROTOCOL = {};
  r->PROTOCOL.SupportVersion = 2;
  r->PROTOCOL.ReadVersionInfo = 1;
  return r;
}

// The output speed the terminal at path is set to.
speed_t PortSpeed(const std::string& path) {
  // Line settings belong to the terminal, not to a descriptor, so this second open sees the speed
  // the device set. O_NOCTTY keeps the terminal from becoming the test's controlling one. Failure
  // gives B0, which matches no expected rate.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return B0;
  termios t{};
  speed_t speed = tcgetattr(fd, &t) == 0 ? cfgetospeed(&t) : B0;
  close(fd);
  return speed;
}

TEST(RadarDeviceExports, OpenByKindOpensTheRecordsPortAtTheGivenRate) {
  NumberedBoard numbered;
  PtyBoard& board = *numbered.board;
  CSerialPortPatternScope pattern("/dev/pts/%d");
  auto record = SerialOpenRecord(board.Number());
  IRadarDevice* serial = VRX_Interface_RadarDevice_Create(RADAR_SOURCE_SERIAL);
  struct Case {
    int baud;
    speed_t speed;
    int keepCmdMode;
  } cases[] = {{230400, B230400, 1}, {57600, B57600, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(VRX_Interface_RadarDevice_OpenByKind(serial, record.get(), c.baud, c.keepCmdMode), 1) << c.baud;
    EXPECT_NE(VRX_Interface_RadarDevice_IsConnected(serial), 0);
    // Has to run before Close, while the device still holds the port with its settings applied.
    EXPECT_EQ(PortSpeed(board.Path()), c.speed) << c.baud;
    EXPECT_EQ(VRX_Interface_RadarDevice_IsInCmdMode(serial) != 0, c.keepCmdMode != 0) << c.baud;
    CBaseStringA version;
    VRX_Interface_RadarDevice_GetVersion(serial, &version);
    EXPECT_STREQ(version.GetString(), "v1.2.3");
    VRX_Interface_RadarDevice_Close(serial);
  }
  // The record is the caller's: its own rate is left as it was.
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 9600);
  VRX_Interface_RadarDevice_Destroy(serial);
}

TEST(RadarDeviceExports, OpenByKindRefusesWhatItCannotOpen) {
  CSerialPortPatternScope pattern("/dev/pts/%d");
  auto record = SerialOpenRecord(999999);  // no such terminal
  IRadarDevice* serial = VRX_Interface_RadarDevice_Create(RADAR_SOURCE_SERIAL);
  EXPECT_EQ(VRX_Interface_RadarDevice_OpenByKind(serial, record.get(), 115200, 1), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(serial), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_OpenByKind(nullptr, record.get(), 115200, 1), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_OpenByKind(serial, nullptr, 115200, 1), 0);
  // A device of another kind than the record's, kinds without an open step
  // and values without a kind.
  const int kinds[] = {RADAR_SOURCE_TALON4, RADAR_SOURCE_NET_CLIENT, RADAR_SOURCE_SIMULATOR, 0, 9};
  for (int kind : kinds) {
    record->CHIPCONFIGINFO.SourceType = kind;
    EXPECT_EQ(VRX_Interface_RadarDevice_OpenByKind(serial, record.get(), 115200, 1), 0) << kind;
  }
  for (int kind : {+RADAR_SOURCE_NET_CLIENT, +RADAR_SOURCE_SIMULATOR}) {
    // Here the device matches the record's kind, so the 0 comes from the kind having nothing to
    // open and not from a mismatch as in the loop above.
    IRadarDevice* own = VRX_Interface_RadarDevice_Create(kind);
    record->CHIPCONFIGINFO.SourceType = kind;
    EXPECT_EQ(VRX_Interface_RadarDevice_OpenByKind(own, record.get(), 115200, 1), 0) << kind;
    VRX_Interface_RadarDevice_Destroy(own);
  }
  VRX_Interface_RadarDevice_Destroy(serial);
}

}  // namespace
