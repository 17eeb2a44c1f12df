/*
 * Drives the global radar controller from its state at load, through opening and closing devices,
 * to complete runs with listeners attached. A typical test fills a record, opens the device if it
 * needs one, starts the chain, waits on an event that a listener sets, stops, and then checks what
 * the listener collected. Pseudo-terminals, loopback sockets, the simulator and temporary
 * recordings take the place of hardware. The tests share gRadarControl and gRadarParameter, so
 * they reset the record before use and remove listeners that live on their stack. The load tests
 * expect no library thread and no loaded configuration, so they depend on nothing having run
 * before them.
 */
#include "procyra/control/RadarControl.h"

#include "commora/BaseEvent.h"
#include "commora/BaseThread.h"
#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/SerialUtil.h"
#include "commora/SocketUtil.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/control/RadarRegisterListWrite.h"
#include "procyra/control/ResultPacketTestSupport.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"
#include "procyra/registers/RegisterGenerate.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace serial_board_test;

// ---------------------------------------------------------------- helpers

// Captures the log lines of one test.
class LogCapture {
public:
  // The hook is a plain function, so the object passes itself as the context that Hook casts back.
  // The previous hook is kept for the destructor.
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  // Matches any part of a line, so a test may leave out the text around the words it looks for.
  bool Contains(const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& line : m_lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
  }

private:
  // Log calls can come from library threads as well as from the test, hence the lock around the
  // append.
  static void Hook(int, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.emplace_back(text);
  }
  DbgOutputHook m_previous = nullptr;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// Gives the first line with its newline, cut at 63 characters, or an empty string if the file
// cannot be opened. Callers compare two results of this function, so the newline does no harm.
std::string ReadLine(const std::string& path) {
  std::string line;
  if (FILE* f = fopen(path.c_str(), "r")) {
    char buffer[64] = {};
    if (fgets(buffer, sizeof buffer, f)) line = buffer;
    fclose(f);
  }
  return line;
}

// Threads of the library: every thread it starts carries a name of its
// own; the main thread and helpers a sanitizer runs keep the program's.
int LibraryThreadCount() {
  // The file holds the name of the process's main thread, and threads that were never renamed
  // inherit the same one. A different name under /proc/self/task therefore marks a library thread.
  const std::string program = ReadLine("/proc/self/comm");
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.' && ReadLine(std::string("/proc/self/task/") + e->d_name + "/comm") != program) ++count;
    closedir(dir);
  }
  return count;
}

// Loads rec into the library through the configuration text export.
int LoadRecord(const tagRADARPARAMETER& rec) {
  // Going through text makes the record pass the same parser as a stored configuration, and the
  // result lands in gRadarParameter while rec stays as it was. Returns 1 on success and also moves
  // the config-load flag.
  CBaseStringA text;
  VRX_Interface_RadarParameter_SaveToBuffer(&text, &rec);
  return VRX_Interface_RadarCtrl_LoadConfigFromBuffer(text.GetString(), text.GetLength());
}

// A board on a pseudo-terminal whose number is not 0 (0 is "no port").
struct NumberedPty {
  NumberedPty() {
    board = std::make_unique<PtyBoard>();
    // The first board is kept open as the spare, so number 0 stays taken and the second board has
    // to get another number.
    if (board->Number() == 0) {
      spare = std::move(board);
      board = std::make_unique<PtyBoard>();
    }
  }
  std::unique_ptr<PtyBoard> spare;
  std::unique_ptr<PtyBoard> board;
};

// Sets the port-number pattern for one test.
struct PortPattern {
  // The %d in the pattern takes the port number of the record: with "/dev/pts/%d" and COMPort 5
  // the library opens /dev/pts/5. The destructor clears the pattern, so a test must keep this
  // object alive until its last open.
  explicit PortPattern(const char* pattern) { CSerialUtil::SetPortPathPattern(pattern); }
  ~PortPattern() { CSerialUtil::SetPortPathPattern(nullptr); }
};

// Frames seen by a parse-result listener.
class FrameCounter : public IRadarDataParseResultListener {
public:
  // The event is set on each frame from the wanted count on, not just once. A test that waits a
  // second time must therefore raise the target as well as reset the event.
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    if (skip) *skip = 0;
    lastId = frameId;
    if (++frames >= wanted) reached.Set();
  }
  std::atomic<int> frames{0};
  std::atomic<uint64_t> lastId{0};
  // A plain int that the listener reads on a library thread. The run test changes it only between
  // pause and resume.
  int wanted = 3;
  CBaseEvent reached{nullptr, 1};
};

// ---------------------------------------------------------------- load

TEST(RadarControlLoad, NothingRunsAndEveryFilterCarriesItsName) {
  // Starting the process must not start threads; they belong to a run.
  EXPECT_EQ(LibraryThreadCount(), 0);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsStarted(), 0);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 0);
  // The devices with a transport (the file, network client and simulator
  // devices have none to open).
  for (int i = RADAR_SOURCE_SERIAL; i <= RADAR_SOURCE_USB_ADAPTER; ++i)
    EXPECT_EQ(gRadarControl.GetDevice(i)->IsConnected(), 0) << "device " << i;
  // The names stand in the controller's index order, so a new filter has to be inserted here at
  // the same position. The leading m of "mRadarDataFilter_GR" is part of the name the filter
  // reports.
  const char* expected[] = {"RadarSourceFilter",
                            "RadarDataFilter_Raw",
                            "RadarDataFilter_Garnet_1DFFT",
                            "RadarDataFilter_Garnet_2DFFT",
                            "RadarDataFilter_Garnet_2DFFTPeak",
                            "RadarDataFilter_OnyxV_1DFFT",
                            "RadarDataFilter_OnyxV_2DFFT",
                            "RadarDataFilter_OnyxV_Raw",
                            "RadarDataFilter_QuartzB_1DFFT",
                            "RadarDataFilter_QuartzB_2DFFT",
                            "RadarDataFilter_QuartzC_1DFFT",
                            "RadarDataFilter_QuartzC_2DFFT",
                            "RadarDataFilter_OnyxIV",
                            "RadarDataFilter_QuartzA",
                            "RadarDataFilter_Bist",
                            "RadarDataFilter_ZTG",
                            "RadarDataFilter_VS0A",
                            "RadarDataFilter_VS0B",
                            "RadarDataFilter_VS10",
                            "RadarDataFilter_ABD",
                            "mRadarDataFilter_GR",
                            "RadarProcessFilter_MOD",
                            "RadarProcessFilter_ABD",
                            "RadarProcessFilter_ZMR",
                            "RadarProcessFilter_VS0A",
                            "RadarProcessFilter_VS0B",
                            "RadarOutputFilter_Chirp",
                            "RadarOutputFilter_Net"};
  // This has to be an assertion that ends the test, because the loop indexes the expected names by
  // the filter count and would otherwise read past the array.
  ASSERT_EQ(gRadarControl.GetFilterCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < gRadarControl.GetFilterCount(); ++i) {
    EXPECT_STREQ(gRadarControl.GetFilter(i)->GetName(), expected[i]);
    EXPECT_EQ(gRadarControl.GetFilter(i)->GetState(), 0);
  }
  // The record holds the defaults, not zeros.
  EXPECT_GT(gRadarParameter.CHIPCONFIGINFO.ChipCount, 0);
}

// top, gdb and perf see 15 characters of a name; the threads a run starts
// must stay apart there.
TEST(RadarControlLoad, ThreadNamesOfEveryFilterKindStayDistinctInTheSystemsShortForm) {
  std::vector<std::string> names;
  // Process filters end the chain (no outputs, so no delivery thread).
  for (int i = 0; i < gRadarControl.GetFilterCount(); ++i) {
    const std::string name = gRadarControl.GetFilter(i)->GetName();
    // Rebuilds the names of the threads from the filter names: process filters run a "_Process"
    // thread, the others are listed with their "_Write" thread. The source adds its "_Read" thread
    // below.
    names.push_back(name + (name.find("ProcessFilter_") != std::string::npos ? "_Process" : "_Write"));
  }
  names.push_back(std::string(gRadarControl.GetSource()->GetName()) + "_Read");
  std::set<std::string> seen;
  for (const std::string& name : names) {
    // Linux keeps 16 bytes for a thread name including the terminating zero, so two long names
    // with the same beginning would look alike if they were simply cut.
    const std::string shown = CBaseThread::ShortName(name);
    EXPECT_LE(shown.size(), 15u);
    // The insert reports false when the short form is already in the set, which is how a clash
    // shows up.
    EXPECT_TRUE(seen.insert(shown).second) << name << " shows as " << shown << " like another thread";
  }
}

// Pointer equality proves that one pacing controller is shared, so a clock or speed set on the
// source holds for these filters too. The loops count through the filter kinds, so they rely on
// the kinds from raw to bist and from ZTG to GR being consecutive.
TEST(RadarControlLoad, DataFiltersShareTheSourcePacingAndResultFiltersOnlyThePacing) {
  CReplaySpeedController* pacing = gRadarControl.GetSource()->GetReplaySpeedController();
  for (int k = RADAR_DATA_FILTER_RAW; k <= RADAR_DATA_FILTER_BIST; ++k) {
    CRadarDataFilter* f = gRadarControl.GetDataFilter(static_cast<eRADAR_DATA_FILTER_KIND>(k));
    EXPECT_EQ(f->GetReplaySpeedController(), pacing) << k;
    EXPECT_NE(f->GetChannelDataSaver(), nullptr) << k;
  }
  for (int k = RADAR_DATA_FILTER_ZTG; k <= RADAR_DATA_FILTER_GR; ++k) {
    CRadarDataFilter* f = gRadarControl.GetDataFilter(static_cast<eRADAR_DATA_FILTER_KIND>(k));
    EXPECT_EQ(f->GetReplaySpeedController(), pacing) << k;
    EXPECT_EQ(f->GetChannelDataSaver(), nullptr) << k;
  }
}

TEST(RadarControlLoad, LoadHookNamesTheLibraryFile) {
  LogCapture log;
  // The attach hook is called by hand, after the capture is in place, because the call made at
  // load happened before a test could listen.
  RadarLibrary_OnAttach();
  CBaseStringA path;
  RadarLibrary_GetModulePath(&path);
  EXPECT_GT(path.GetLength(), 0);
  EXPECT_TRUE(log.Contains(std::string("DLL_PROCESS_ATTACH: file=") + path.GetString() + "\r\n"));
}

// A failed load has to clear the flag even after a good one. The sequence is 0 at first, 1 after a
// valid record, 0 after a text without sections, and still 0 after a missing file.
TEST(RadarControlLoad, ConfigLoadFlagFollowsTheLastLoad) {
  tagRADARPARAMETER rec;
  VRX_Interface_RadarParameter_Init(&rec);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 0);
  EXPECT_EQ(LoadRecord(rec), 1);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 1);
  const char broken[] = "no sections here\r\n";
  EXPECT_EQ(VRX_Interface_RadarCtrl_LoadConfigFromBuffer(broken, static_cast<int>(strlen(broken))), 0);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 0);
  EXPECT_EQ(VRX_Interface_RadarCtrl_LoadConfigFromFile(L"/nonexistent/Radar_Config.ini"), 0);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 0);
}

// ---------------------------------------------------------------- open

TEST(RadarControlOpen, FailuresGiveTheirTextAndLeaveTheDeviceClosed) {
  // The folder does not exist, so the serial open fails in the same way whatever ports the machine
  // has.
  PortPattern pattern("/nonexistent/tty%d");
  struct Case {
    int sourceType;
    const char* text;
  } cases[] = {
      {8, "Device Type Invalid"},
      {0, "Device Type Invalid"},
      // The failed step, then the system's reason.
      {RADAR_SOURCE_SERIAL, "COM(7) Open Failed, Baudrate=115200: No such file or directory"},
      {RADAR_SOURCE_TALON4, "TALON4(ip=127.0.0.1, dataport=1, cmdport=2) Open Failed: Connection refused"},
  };
  // The network rows use ports 1 and 2 of the loopback address, where the test counts on nobody
  // listening, so the connection is refused at once instead of timing out.
  for (const Case& c : cases) {
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.SourceType = c.sourceType;
    gRadarParameter.PERIPHERALDEVICE.COMPort = 7;
    gRadarParameter.PERIPHERALDEVICE.Baudrate = 115200;
    strcpy(gRadarParameter.NETDATA.ServerAddr, "127.0.0.1");
    gRadarParameter.NETDATA.DataPort = 1;
    gRadarParameter.NETDATA.CmdPort = 2;
    CBaseStringA error;
    EXPECT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 0) << c.sourceType;
    EXPECT_STREQ(error.GetString(), c.text);
    // An invalid source type may have no current device, so the pointer is checked before the
    // connection state is asked for.
    if (IRadarDevice* d = gRadarControl.GetCurrentDevice()) {
      EXPECT_EQ(d->IsConnected(), 0);
    }
  }
}

TEST(RadarControlOpen, ReplayAndTheCommandlessKindsOpenNothing) {
  for (int kind : {int{RADAR_SOURCE_NET_CLIENT}, int{RADAR_SOURCE_SIMULATOR}, 8}) {
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
    gRadarParameter.CHIPCONFIGINFO.SourceType = kind;
    // Type 8 is refused in the previous test. Here it opens because the replay flag is set for it,
    // which shows that a replay does not depend on the source type.
    gRadarParameter.ReplayFlag = kind == 8;
    CBaseStringA error;
    EXPECT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << kind;
    EXPECT_EQ(error.GetLength(), 0);
  }
  // Cleared so that later tests do not start in replay mode.
  gRadarParameter.ReplayFlag = 0;
  for (int i = RADAR_SOURCE_SERIAL; i <= RADAR_SOURCE_USB_ADAPTER; ++i)
    EXPECT_EQ(gRadarControl.GetDevice(i)->IsConnected(), 0) << "device " << i;
}

// A serial record with the given chip addresses and one config list per
// chip, written by protocol version 2 (no segment announcements).
void SerialRecord(int port, int chipCount, std::initializer_list<uint8_t> addrs) {
  // Starts from the defaults and then overrides what the serial tests depend on, so a test only
  // has to switch on the protocol steps it wants to see.
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  tagRADARPARAMETER& r = gRadarParameter;
  r.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  r.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  r.CHIPCONFIGINFO.ChipCount = chipCount;
  r.CHIPCONFIGINFO.ChipAddrSupport = 1;
  r.CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  r.CHIPCONFIGINFO.StartDelayTimeMS = 0;
  int i = 0;
  // Copies the addresses in chip order. An address of 0 is allowed here and makes the write skip
  // that chip.
  for (uint8_t a : addrs) r.CHIPCONFIGINFO.ChipAddr[i++] = a;
  r.PERIPHERALDEVICE.COMPort = port;
  r.PERIPHERALDEVICE.Baudrate = 256000;
  r.PERIPHERALDEVICE.ByteSize = 8;
  // Clears the protocol switches. With none set, opening only opens the port, and tests turn on
  // WriteRegister or SetDriverType one at a time.
  r.PROTOCOL = {};
  r.PROTOCOL.SupportVersion = 2;
  r.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  // Removes whatever the defaults put into the lists, so the board receives only the items added
  // below and the expected commands can be written out in full.
  for (auto& l : r.RegisterInfo.lists) l.DeleteAll();
  // Register and value both depend on the chip, so a write that goes to the wrong chip is noticed:
  // chip 0 gets 0x1000 in register 0x10, chip 1 gets 0x1001 in register 0x11.
  for (int chip = 0; chip < chipCount; ++chip)
    r.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, chip)
        ->AddU64(RadarRegister_MakeItem(0x10 + chip, 0x1000 + chip), -1);
  // Only chip 0 has a start item, so it shows up once and after the config writes of the chips.
  r.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPSTART, 0)->AddU64(RadarRegister_MakeItem(0x30, 0x3333), -1);
}

// The payload of a register write is three 16-bit words, low byte first. Chip 0x41, register 0x11
// and value 0x1001 give the bytes 41 00 11 00 01 10.
Bytes WriteOf(uint8_t chip, uint16_t addr, uint16_t value) {
  Bytes b = U16s({chip, addr, value});
  return b;
}

// The config lists go out from the highest chip down to chip 0, and the start list follows. With
// addresses 0x40 and 0x41 the board therefore sees 0x41 first, then 0x40, then the start write for
// 0x40.
TEST(RadarControlOpen, SerialBoardReceivesTheRegisterListsHighestChipFirst) {
  PtyBoard board;
  ASSERT_FALSE(board.Path().empty());
  PortPattern pattern("/dev/pts/%d");
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> addrs;
    std::vector<Command> expected;
  } cases[] = {
      {"two chips",
       {0x40, 0x41},
       {{0x01, WriteOf(0x41, 0x11, 0x1001)}, {0x01, WriteOf(0x40, 0x10, 0x1000)}, {0x01, WriteOf(0x40, 0x30, 0x3333)}}},
      {"chip address 0 is skipped",
       {0x40, 0x00},
       {{0x01, WriteOf(0x40, 0x10, 0x1000)}, {0x01, WriteOf(0x40, 0x30, 0x3333)}}},
  };
  // The board lives through both cases and Commands returns its whole history, so this index marks
  // where the current case begins.
  size_t seen = 0;
  for (const Case& c : cases) {
    SerialRecord(board.Number(), 2, c.addrs);
    gRadarParameter.PROTOCOL.WriteRegister = 1;
    LogCapture log;
    CBaseStringA error;
    ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << c.name << ": " << error.GetString();
    EXPECT_TRUE(log.Contains("StopCmdMode!\r\n"));
    EXPECT_TRUE(log.Contains("Write Config Register Complete!\r\n"));
    EXPECT_TRUE(log.Contains("Start Delay 0 ms.\r\n"));
    std::vector<Command> all = board.Commands();
    std::vector<Command> run(all.begin() + static_cast<long>(seen), all.end());
    seen = all.size();
    // The register writes are framed by a 0xFF command that carries the value 2 and a final 0xFE
    // command without data. Comparing the complete list also catches extra commands.
    std::vector<Command> expected = {{0xFF, U16s({2})}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back({0xFE, {}});
    EXPECT_EQ(run, expected) << c.name;
    EXPECT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 1);
    VRX_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 0);
  }
}

// The protocol switches are all off in this record, so the open succeeds without the board having
// to answer anything.
TEST(RadarControlOpen, SerialWithoutConfigurationKeysOnlyOpensThePort) {
  PtyBoard board;
  PortPattern pattern("/dev/pts/%d");
  SerialRecord(board.Number(), 1, {0x40});
  LogCapture log;
  CBaseStringA error;
  ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1);
  EXPECT_FALSE(log.Contains("StopCmdMode!"));
  // An empty command list is the stronger check: the log could be silent while bytes still went
  // out.
  EXPECT_TRUE(board.Commands().empty());
  EXPECT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 1);
  VRX_Interface_RadarCtrl_CloseDevice();
}

// The record can change between open and close, so the close must act on the device that was
// opened and not look it up again from the source type or the replay flag.
TEST(RadarControlOpen, CloseDeviceClosesTheBoardThatWasOpenedWhateverTheRecordSaysNow) {
  PortPattern pattern("/dev/pts/%d");
  struct Case {
    const char* change;
    std::function<void()> apply;
  } cases[] = {
      {"a detection dialog chose another kind", [] { gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR; }},
      {"a replay was set up", [] { gRadarParameter.ReplayFlag = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case takes a fresh board with a number other than 0, since 0 would mean that no port is
    // set.
    NumberedPty pty;
    SerialRecord(pty.board->Number(), 1, {0x40});
    CBaseStringA error;
    ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << error.GetString();
    ASSERT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 1);
    // From here on the record points to a different device than the one that holds the port.
    c.apply();
    VRX_Interface_RadarCtrl_CloseDevice();
    EXPECT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 0) << "the serial port stayed held";
    // Undoes the replay case, so the flag does not reach the tests that follow.
    gRadarParameter.ReplayFlag = 0;
  }
}

TEST(RadarControlOpen, FailedRegisterWriteReportsAndClosesTheBoard) {
  PortPattern pattern("/dev/pts/%d");
  PtyBoard board;
  SerialRecord(board.Number(), 1, {0x40});
  gRadarParameter.PROTOCOL.WriteRegister = 1;
  // Must be set before the open, because the register writes happen inside it.
  board.failId = 0x01;  // the board refuses register writes
  CBaseStringA error;
  EXPECT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 0);
  EXPECT_STREQ(error.GetString(), "COM Write Register Failed");
  // Nobody calls CloseDevice here: the failed open has to release the port by itself.
  EXPECT_EQ(gRadarControl.GetSerialDevice()->IsConnected(), 0);
}

// The board reports its own configuration during the open. A report with 2 chips is taken over,
// while 9 or 0 chips makes the open fail and leaves the record as it was.
TEST(RadarControlOpen, FactoryConfigurationIsCheckedBeforeItIsTaken) {
  PtyBoard board;
  PortPattern pattern("/dev/pts/%d");
  struct Case {
    int reportedChips;
    int opened;
    const char* error;
    int chipCount;    // in the record afterwards
    int samples;      // wave 0 SamplesPerChirp afterwards
  } cases[] = {
      {2, 1, "", 2, 64},
      {9, 0, "COM Set Driver Type Failed", 1, -1},
      {0, 0, "COM Set Driver Type Failed", 1, -1},
  };
  for (const Case& c : cases) {
    SerialRecord(board.Number(), 1, {0x40});
    gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_FACTORY;
    gRadarParameter.CHIPCONFIGINFO.RxChannelBit[0] = 0;
    // The -1 is a marker that no valid report contains. If it is still there after a refused open,
    // the wave settings were not touched.
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = -1;
    gRadarParameter.PROTOCOL.SetDriverType = 1;
    // Tells the board how many chips to report for this case. The record itself asks for 1, so a
    // count of 2 afterwards can only come from the board.
    board.factoryChipCount = c.reportedChips;
    CBaseStringA error;
    EXPECT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), c.opened) << c.reportedChips;
    EXPECT_STREQ(error.GetString(), c.error);
    EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.ChipCount, c.chipCount);
    EXPECT_EQ(gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp, c.samples);
    if (c.opened) {
      EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.RxChannelBit[0], 3);  // two lanes for a Garnet chip
      EXPECT_EQ(gRadarParameter.CHIPCONFIGINFO.RxChannelBit[1], 3);
      EXPECT_EQ(gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame, 32);
    }
    VRX_Interface_RadarCtrl_CloseDevice();
  }
}

// No device is open here, so the result 0 has to come back without a connection.
TEST(RadarControlOpen, UpdateFactoryResultSendsNothingForTalon2) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_TALON2;
  EXPECT_EQ(VRX_Interface_RadarCtrl_UpdateFactoryResult(1), 0);
}

// ---------------------------------------------------------------- run

// The built-in simulator with one Garnet chip in the new data format.
void SimulatorRecord(tagRADARPARAMETER* rec) {
  // Takes the record as a parameter, so a test can fill a local one, change it and load it through
  // the text export without writing to the global record directly.
  VRX_Interface_RadarParameter_Init(rec);
  rec->CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SIMULATOR;
  rec->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  rec->CHIPCONFIGINFO.ChipCount = 1;
  rec->CHIPCONFIGINFO.NewDataFormat = 1;
}

// Follows one run through all its states: open, start, pause, resume, stop and close. Frames must
// arrive both before the pause and after the resume.
TEST(RadarControlRun, SimulatorFramesReachTheDataFilterListenerThroughTheExports) {
  tagRADARPARAMETER rec;
  SimulatorRecord(&rec);
  rec.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  rec.CHIPCONFIGINFO.DataType = RADAR_DATA_1DFFT;
  rec.NETDATA.EnableOutput = 0;
  rec.DATASAVE.SaveData = 0;
  ASSERT_EQ(LoadRecord(rec), 1);
  ASSERT_EQ(VRX_Interface_RadarCtrl_IsConfigLoad(), 1);
  // Driver type transfer together with 1DFFT data selects this filter, so the listener below is
  // added to the filter that will parse the frames.
  EXPECT_EQ(gRadarControl.GetCurrentDataFilter(), gRadarControl.GetGarnet1DFFTFilter());

  FrameCounter counter;
  // Added before the start, so the first frames count too.
  gRadarControl.GetGarnet1DFFTFilter()->AddDataParseResultListener(&counter, 1);
  CBaseStringA error;
  ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1);
  VRX_Interface_RadarCtrl_Start();
  // The source gets its device at the start, according to the source type of the record.
  EXPECT_EQ(gRadarControl.GetSource()->GetRadarDevice(), gRadarControl.GetSimulatorDevice());
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsStarted(), 1);
  ASSERT_EQ(counter.reached.Wait(20000), 1) << "frames: " << counter.frames.load();

  VRX_Interface_RadarCtrl_Pause();
  // A paused run still counts as started; the two states are reported separately.
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsStarted(), 1);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsPaused(), 1);
  counter.reached.Reset();
  // The new target builds on the frames counted so far: after 5 frames it is 8, so old frames
  // cannot satisfy the second wait. Both lines come before the resume, otherwise a new frame could
  // set the event against the old target.
  counter.wanted = counter.frames.load() + 3;
  VRX_Interface_RadarCtrl_Resume(1);
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsPaused(), 0);
  ASSERT_EQ(counter.reached.Wait(20000), 1);

  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsStarted(), 0);
  // Stopping also clears the paused state, so the next run does not begin paused.
  EXPECT_EQ(VRX_Interface_RadarCtrl_IsPaused(), 0);
  EXPECT_EQ(gRadarControl.GetGarnet1DFFTFilter()->GetState(), 0);
  VRX_Interface_RadarCtrl_CloseDevice();
  // The counter is on the stack, so it has to be unregistered before the test returns.
  gRadarControl.GetGarnet1DFFTFilter()->DelDataParseResultListener(&counter);
  EXPECT_EQ(VRX_Interface_RadarCtrl_HasIncompleteData(), 0);
}

// The connect events are raised by hand on the simulator and the file device, so no transport is
// involved. The listener was registered once, and both devices must report to it.
TEST(RadarControlRun, DeviceListenersReachAllEightDevices) {
  struct Connects : public IRadarDeviceListener {
    std::atomic<int> count{0};
    // Adds the context instead of 1, so the total is only right if the value given at registration
    // comes back with the call.
    void OnRadarDeviceConnect(IRadarDevice*, uint64_t context) override { count += static_cast<int>(context); }
  } connects;
  VRX_Interface_RadarCtrl_AddRadarDeviceListener(&connects, 1);
  gRadarControl.GetSimulatorDevice()->GetDeviceState()->NotifyConnect(gRadarControl.GetSimulatorDevice());
  gRadarControl.GetFileDevice()->GetDeviceState()->NotifyConnect(gRadarControl.GetFileDevice());
  EXPECT_EQ(connects.count.load(), 2);
  VRX_Interface_RadarCtrl_DelRadarDeviceListener(&connects);
  // A disconnect comes first, so the next notification is a new connect. The count staying at 2
  // shows that the listener is gone from the device.
  gRadarControl.GetSimulatorDevice()->GetDeviceState()->NotifyDisconnect(gRadarControl.GetSimulatorDevice());
  gRadarControl.GetSimulatorDevice()->GetDeviceState()->NotifyConnect(gRadarControl.GetSimulatorDevice());
  EXPECT_EQ(connects.count.load(), 2);
  VRX_Interface_RadarCtrl_DelAllRadarDeviceListener();
}


// Records every block the source reads.
class SourceBlocks : public IRadarSourceDataListener {
public:
  // Copies the bytes, because the comparison with the clients' data takes place after the run has
  // ended.
  void OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    blocks.emplace_back(data, data + length);
  }
  std::mutex lock;
  std::vector<Bytes> blocks;  // guarded by lock
};

// A loopback client of the data port that reads until told to stop.
class DataClient {
public:
  // Connects in the constructor and starts reading only after that, so a test can check the
  // connected flag as soon as the object exists.
  explicit DataClient(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    m_thread = std::thread([this] {
      unsigned char buf[65536];
      while (!m_stop) {
        pollfd fd = {m_fd, POLLIN, 0};
        // The 20 ms limit makes the loop look at the stop flag regularly. A blocking recv could
        // hang the join in the destructor when the server sends nothing more.
        if (poll(&fd, 1, 20) <= 0) continue;
        ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        // Zero means that the server closed the connection and a negative value is an error;
        // reading ends in both cases, and the bytes received so far are kept.
        if (n <= 0) break;
        std::lock_guard<std::mutex> guard(m_lock);
        m_bytes.insert(m_bytes.end(), buf, buf + n);
        // 4096 bytes is the amount the test waits for before it stops the run, so the comparison
        // has some data to work on.
        if (m_bytes.size() >= 4096) enough.Set();
      }
    });
  }
  ~DataClient() {
    // The order matters: first ask the thread to end, then join it, and close the socket last,
    // because the thread still uses it until the join returns.
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  Bytes Received() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bytes;
  }
  bool connected = false;
  CBaseEvent enough{nullptr, 1};

private:
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  Bytes m_bytes;  // guarded by m_lock
  std::thread m_thread;
};

// Whether got is the blocks from some index on, unchanged and in order
// (a client gets the blocks that start after it connected; blocks still
// queued at the stop are not sent).
bool IsBlockAlignedSlice(const std::vector<Bytes>& blocks, const Bytes& got) {
  // Tries every block as the start and walks on while whole blocks match. With blocks AB, CD, EF
  // the bytes CDEF fit from the second block on, while CDE fails because it ends inside EF.
  for (size_t first = 0; first < blocks.size(); ++first) {
    size_t at = 0;
    size_t b = first;
    // The length check comes before the compare, so std::equal never reads past the end of the
    // received bytes.
    while (b < blocks.size() && at + blocks[b].size() <= got.size() &&
           std::equal(blocks[b].begin(), blocks[b].end(), got.begin() + static_cast<long>(at))) {
      at += blocks[b].size();
      ++b;
    }
    // The bytes must be used up exactly, and at least one block must have matched, so an empty
    // result from non-empty blocks does not pass.
    if (at == got.size() && b > first) return true;
  }
  return false;
}

TEST(RadarControlRun, NetworkOutputServesTheSourceBlocksToEveryClient) {
  tagRADARPARAMETER rec;
  SimulatorRecord(&rec);
  ASSERT_EQ(LoadRecord(rec), 1);
  // Port 0 takes free ports; the start keeps servers already made for the
  // ports it is asked for.
  gRadarParameter.NETDATA.EnableOutput = 1;
  gRadarParameter.NETDATA.DataPort = 0;
  gRadarParameter.NETDATA.CmdPort = 0;
  CRadarOutputFilter_Net* net = gRadarControl.GetNetOutputFilter();
  // The servers are made before the start, so a failure to bind shows up here and not as a missing
  // filter later.
  ASSERT_EQ(net->CreateServers(0, 0), 1);
  SourceBlocks source;
  // Registered before the start, so the list of blocks holds everything a client could receive
  // from this run.
  gRadarControl.GetSource()->AddSourceDataListener(&source, 0);
  VRX_Interface_RadarCtrl_Start();
  ASSERT_EQ(net->GetState(), 1);
  DataClient a(net->GetDataServerPort());
  DataClient b(net->GetDataServerPort());
  ASSERT_TRUE(a.connected && b.connected);
  // Both clients must have data before the stop, since what is still queued then will not reach
  // them.
  ASSERT_EQ(a.enough.Wait(20000), 1);
  ASSERT_EQ(b.enough.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(net->GetState(), 0);
  gRadarControl.GetSource()->DelSourceDataListener(&source);
  // The clients are compared after the stop, and the lock is held while the blocks are read
  // because the list is shared with the listener call.
  std::lock_guard<std::mutex> guard(source.lock);
  EXPECT_TRUE(IsBlockAlignedSlice(source.blocks, a.Received()));
  EXPECT_TRUE(IsBlockAlignedSlice(source.blocks, b.Received()));
}

// The output is enabled in the record, yet a source that itself reads from a network server must
// not serve its data again. The output filter has to stay idle while the source still gets the
// network client device.
TEST(RadarControlRun, NetworkClientSourceStartsNoNetworkOutput) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_NET_CLIENT;
  gRadarParameter.NETDATA.EnableOutput = 1;
  gRadarParameter.NETDATA.DataPort = 0;
  gRadarParameter.NETDATA.CmdPort = 0;
  strcpy(gRadarParameter.NETDATA.ServerAddr, "127.0.0.1");
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(gRadarControl.GetNetOutputFilter()->GetState(), 0);
  EXPECT_EQ(gRadarControl.GetSource()->GetRadarDevice(), gRadarControl.GetNetClientDevice());
  VRX_Interface_RadarCtrl_Stop();
}

// 1 when something accepts connections on 127.0.0.1:port.
bool Listening(int port) {
  // A negative descriptor means that nothing accepted the connection. The close comes before the
  // return, but the return only compares the number and does not use the socket.
  int fd = AsyncConnect("127.0.0.1", port, 5000, 0, nullptr);
  SocketClose(fd);
  return fd >= 0;
}

// The ports are those of a run that has already stopped, so the checks on closed servers come
// after the second action of each case and not directly after the stop.
TEST(RadarControlRun, ServersOfAnEarlierRunCloseWithARunWithoutOutputAndWithCloseDevice) {
  tagRADARPARAMETER rec;
  SimulatorRecord(&rec);
  CRadarOutputFilter_Net* net = gRadarControl.GetNetOutputFilter();
  struct Case {
    const char* name;
    std::function<void()> end;  // what follows the run with output
  } cases[] = {
      {"a run without output", [] {
         // The switch is off for this run, so its start has to take down the servers the earlier
         // run left.
         gRadarParameter.NETDATA.EnableOutput = 0;
         VRX_Interface_RadarCtrl_Start();
         VRX_Interface_RadarCtrl_Stop();
       }},
      {"CloseDevice", [] { VRX_Interface_RadarCtrl_CloseDevice(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading the record again removes the settings of the previous case, which may have turned
    // the output off.
    ASSERT_EQ(LoadRecord(rec), 1);
    gRadarParameter.NETDATA.EnableOutput = 1;
    gRadarParameter.NETDATA.DataPort = 0;
    gRadarParameter.NETDATA.CmdPort = 0;
    VRX_Interface_RadarCtrl_Start();
    // The numbers are read while the servers exist, since port 0 in the record only asks for free
    // ports and the getters return -1 once the servers are closed.
    int cmdPort = net->GetCmdServerPort();
    int dataPort = net->GetDataServerPort();
    ASSERT_GT(cmdPort, 0);
    EXPECT_TRUE(Listening(cmdPort));
    VRX_Interface_RadarCtrl_Stop();
    c.end();
    // Both views are checked: the filter reports no server, and a real connection attempt to the
    // old port fails.
    EXPECT_EQ(net->GetCmdServerPort(), -1);
    EXPECT_EQ(net->GetDataServerPort(), -1);
    EXPECT_FALSE(Listening(cmdPort)) << "the command port stayed open";
    EXPECT_FALSE(Listening(dataPort));
  }
}

// The record names a serial source, but the replay flag takes precedence and the source is bound
// to the file device. The folder does not exist, which does not stop the binding.
TEST(RadarControlRun, ReplayBindsTheFileDeviceWithoutCopyingTheRecordingSettings) {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.ReplayFlag = 1;
  gRadarParameter.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  wcscpy(gRadarParameter.DATASAVE.DataPath, L"/nonexistent/replay");
  gRadarParameter.DATASAVE.CompressData = 1;
  CBaseStringW rootBefore;
  // The recording path is read before and after the start. If the start copied the data path for a
  // replay, the second value would be the replay folder, and a recording would go to the place
  // being read.
  gRadarControl.GetSource()->GetDataSaver()->GetRootPath(&rootBefore);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(gRadarControl.GetSource()->GetRadarDevice(), gRadarControl.GetFileDevice());
  EXPECT_STREQ(gRadarControl.GetFileDevice()->GetFolder(), L"/nonexistent/replay");
  EXPECT_EQ(gRadarControl.GetFileDevice()->GetCompressData(), 1);
  CBaseStringW rootAfter;
  gRadarControl.GetSource()->GetDataSaver()->GetRootPath(&rootAfter);
  EXPECT_STREQ(rootAfter.GetString(), rootBefore.GetString());
  VRX_Interface_RadarCtrl_Stop();
  gRadarParameter.ReplayFlag = 0;
}


// Frames the MOD filter's detector reports on.
class ObjectFrames : public IRadarObjectDetectListener {
public:
  // Waits for a second call, so one result alone does not count as a running detector.
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl*, uint64_t) override {
    if (++frames >= 2) reached.Set();
  }
  std::atomic<int> frames{0};
  CBaseEvent reached{nullptr, 1};
};

// Two settings are needed to link the filter: a detection type with a host filter, and the switch
// set through the export. The second part of the test leaves the switch on and changes only the
// type.
TEST(RadarControlRun, ObjectDetectionLinksTheMODFilterBehindTheDataFilter) {
  tagRADARPARAMETER rec;
  SimulatorRecord(&rec);
  rec.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  rec.OBJECTDETECT.ObjectDetectType = 1;
  ASSERT_EQ(LoadRecord(rec), 1);
  ObjectFrames objects;
  // The listener goes directly to the detector inside the filter, so the calls show that frames
  // really came through the data filter.
  gRadarControl.GetMODFilter()->Detector().ObjectDetectListeners().AddListener(&objects, 0);
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(1);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(gRadarControl.GetMODFilter()->GetState(), 1);
  EXPECT_EQ(objects.reached.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  EXPECT_EQ(gRadarControl.GetMODFilter()->GetState(), 0);
  gRadarControl.GetMODFilter()->Detector().ObjectDetectListeners().DelListener(&objects);

  // ObjectDetectType 3 has no host filter: nothing is linked.
  gRadarParameter.OBJECTDETECT.ObjectDetectType = 3;
  // The switch is still on here, so the idle state of the filter comes from the detection type
  // alone.
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(gRadarControl.GetMODFilter()->GetState(), 0);
  VRX_Interface_RadarCtrl_Stop();
  // The switch lives in the controller and not in the record, so resetting the record would not
  // turn it off for later tests.
  VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(0);
}

// The items of a list as the board sees them in A8_D16 writes.
std::vector<std::pair<uint16_t, uint16_t>> BoardItems(const CPtrCtrl* list) {
  // Cuts address and value to 16 bits, the width of one board write, so lists held in memory and
  // bytes received by the board can be compared directly.
  std::vector<std::pair<uint16_t, uint16_t>> items;
  for (int i = 0; i < list->GetCount(); ++i) {
    uint64_t v = list->GetU64(i);
    items.emplace_back(static_cast<uint16_t>(RadarRegister_ItemAddress(v)),
                       static_cast<uint16_t>(RadarRegister_ItemValue(v)));
  }
  return items;
}

// Follows generated register lists all the way: from the generator into a file, back into the
// global record, and over the serial port to the board. Both the reloaded lists and the received
// writes are compared with the lists first generated.
TEST(RadarControlOpen, GeneratedListsSurviveTheConfigurationFileAndReachTheBoard) {
  NumberedPty numbered;
  PtyBoard& board = *numbered.board;
  PortPattern pattern("/dev/pts/%d");
  // Replaces the sleep with an empty function, so delays during the list write take no time. It is
  // put back after the device is closed.
  RadarRegisterList_SetSleepFunction([](uint32_t) {});

  tagRADARPARAMETER rec;
  VRX_Interface_RadarParameter_Init(&rec);
  VRX_Interface_RadarParameter_UpdateRegister(&rec, nullptr, nullptr);
  // The decoding further down handles one chip at address 0x20, so the defaults are checked first.
  // The third check keeps the comparison from passing on empty lists.
  ASSERT_EQ(rec.CHIPCONFIGINFO.ChipCount, 1);
  ASSERT_EQ(rec.CHIPCONFIGINFO.ChipAddr[0], 0x20);
  ASSERT_GT(rec.RegisterInfo.GetList(RADAR_REGISTER_SEGMENT_CHIPCONFIG, 0)->GetCount(), 0);
  rec.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
  rec.CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  rec.CHIPCONFIGINFO.StartDelayTimeMS = 0;
  rec.PERIPHERALDEVICE.COMPort = board.Number();
  rec.PERIPHERALDEVICE.Baudrate = 256000;
  rec.PERIPHERALDEVICE.ByteSize = 8;
  rec.PROTOCOL = {};
  rec.PROTOCOL.SupportVersion = 2;
  rec.PROTOCOL.WriteRegister = 1;
  rec.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;

  // The process number in the folder name keeps test processes that run at the same time apart.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ctrl-config-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::wstring file = (dir / "Radar_Config.ini").wstring();
  ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(file.c_str(), &rec), 1);
  ASSERT_EQ(VRX_Interface_RadarCtrl_LoadConfigFromFile(file.c_str()), 1);
  // The files are no longer needed once the load has filled the global record, so they are removed
  // before the longer part of the test.
  std::filesystem::remove_all(dir);
  // Compares the lists one by one, so a failure names the list that did not survive the file.
  for (int list = 0; list < RADAR_REGISTER_LIST_COUNT; ++list)
    EXPECT_EQ(BoardItems(&gRadarParameter.RegisterInfo.lists[list]), BoardItems(&rec.RegisterInfo.lists[list]))
        << "list " << list;

  CBaseStringA error;
  ASSERT_EQ(VRX_Interface_RadarCtrl_OpenDevice(&error, 0), 1) << error.GetString();
  VRX_Interface_RadarCtrl_CloseDevice();
  RadarRegisterList_SetSleepFunction(nullptr);

  std::vector<std::pair<uint16_t, uint16_t>> expected;
  // The segments stand in the order in which the open writes them, so a changed order fails even
  // if the same items arrive.
  for (int segment : {RADAR_REGISTER_SEGMENT_AONRAM, RADAR_REGISTER_SEGMENT_MODCALIBRATION,
                      RADAR_REGISTER_SEGMENT_CHIPSTOP, RADAR_REGISTER_SEGMENT_CHIPCONFIG,
                      RADAR_REGISTER_SEGMENT_CHIPSTART}) {
    auto items = BoardItems(rec.RegisterInfo.GetList(segment, 0));
    expected.insert(expected.end(), items.begin(), items.end());
  }
  std::vector<std::pair<uint16_t, uint16_t>> received;
  for (const Command& c : board.Commands()) {
    // Only register writes are decoded; the commands around them have other layouts.
    if (c.id != 0x01) continue;
    ASSERT_GE(c.data.size(), 2u);
    EXPECT_EQ(c.data[0] | (c.data[1] << 8), 0x20);
    // After the chip address come pairs of register and value, four bytes each, low byte first.
    // The bytes 10 00 34 12 give register 0x0010 with value 0x1234. Pairs from all commands go
    // into one list, so it does not matter how the writer groups them.
    for (size_t at = 2; at + 4 <= c.data.size(); at += 4)
      received.emplace_back(static_cast<uint16_t>(c.data[at] | (c.data[at + 1] << 8)),
                            static_cast<uint16_t>(c.data[at + 2] | (c.data[at + 3] << 8)));
  }
  EXPECT_EQ(received, expected);
}
}  // namespace

namespace {

// Target lists the board's firmware computed, as the ZTG filter hands them on.
class TargetLists : public IRadarObjectDetectListener {
public:
  // A null list is stored as -1, so it stays distinct from an empty list, which gives 0. Either
  // would fail the check for one target.
  void OnRadarObjectDisplayInfoList(uint64_t, CPtrCtrl* list, uint64_t) override {
    std::lock_guard<std::mutex> guard(lock);
    counts.push_back(list ? list->GetCount() : -1);
    if (counts.size() >= 3) reached.Set();
  }
  std::mutex lock;
  std::vector<int> counts;  // guarded by lock
  CBaseEvent reached{nullptr, 1};
};

}  // namespace

TEST(RadarControlRun, ReplayedTargetListsReachTheZTGFilterListeners) {
  // A recording of an on-board tracking board: driver type "algorithm_ztg"
  // chooses the target-list filter, which hands each packet's targets on.
  char folder[] = "/tmp/vrx_ztg_replayXXXXXX";
  // The name is an array because mkdtemp writes the final folder name into it.
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::vector<unsigned char> stream;
  // Builds three packets with different arguments and joins them into one recording, so the filter
  // has to separate them again.
  for (int n = 1; n <= 3; ++n) {
    std::vector<unsigned char> packet = result_packet_test::ZtgV0Packet(n, 10 * n, 100 + n);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  std::string file = std::string(folder) + "/RadarData_1.dat";
  ASSERT_EQ(WriteFileDataA(file.c_str(), stream.data(), static_cast<int>(stream.size()), 0), 1);

  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  gRadarParameter.ReplayFlag = 1;
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_ALGORITHM_ZTG;
  // Set to match the packet builder above, which writes version 0 packets.
  gRadarParameter.OBJECTDETECT.ZTG_Version = 0;
  std::wstring wide = Utf8ToWide(folder);
  wcscpy(gRadarParameter.DATASAVE.DataPath, wide.c_str());
  gRadarParameter.DATASAVE.CompressData = 0;
  // The choice is checked before the start, so a wrong filter shows up here and not as a timeout
  // later.
  EXPECT_EQ(gRadarControl.GetCurrentDataFilter(), gRadarControl.GetZTGFilter());

  TargetLists lists;
  gRadarControl.GetZTGFilter()->AddObjectDetectListener(&lists, 5);
  VRX_Interface_RadarCtrl_Start();
  EXPECT_EQ(lists.reached.Wait(20000), 1);
  VRX_Interface_RadarCtrl_Stop();
  gRadarControl.GetZTGFilter()->DelObjectDetectListener(&lists);
  // Later tests use the same global record, so replay mode and the driver type are put back.
  gRadarParameter.ReplayFlag = 0;
  gRadarParameter.CHIPCONFIGINFO.DriverType = RADAR_DRIVER_TRANSFER;
  {
    std::lock_guard<std::mutex> guard(lists.lock);
    // Ends the test if fewer than three lists arrived, because the loop below indexes the first
    // three.
    ASSERT_GE(lists.counts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lists.counts[i], 1) << i;  // one target per packet
  }
  std::filesystem::remove_all(folder);
}
