/*
 * Runs CRadarDevice_Talon2 against scripted transports instead of USB hardware and compares what
 * reaches the board with literal strings. SetTransportFactory gives the device MakeFake and a
 * Board; when Open asks for a transport, the new FakeTransport takes its answers from that Board
 * and appends register accesses and bulk calls to its logs. Tests script the Board, open the
 * device, clear the log where opening traffic would get in the way, then make the call and check
 * its result and the log. The closing test installs no factory.
 */
#include "procyra/device/RadarDevice_Talon2.h"

#include "commora/DbgOutput.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

// Gives upper-case hex without prefix or leading zeros, the form the expected strings use: 0x0A5A
// becomes "A5A" and 0 becomes "0". Eight digits and the terminator fit well within the 16 bytes.
std::string Hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof(text), "%X", v);
  return text;
}

// What the fake transports of one test share: the board's answers and
// every register access, as "W type/chip/reg=value" or "R type/chip/reg".
struct Board {
  int opens[2] = {1, 1};       // Open result per generation (0: 1.0 set, 1: older)
  int majors[2] = {1, 0};      // firmware major per generation
  std::vector<std::string> ops;
  std::deque<uint32_t> statuses;  // successive window status words (last one repeats)
  uint32_t readData = 0;          // window read data / direct reads
  int failWrites = 0;             // refuse every register write
  // Creations are counted per generation but deletions together, so created[0] + created[1] -
  // deleted is the number of transports still alive.
  int created[2] = {0, 0}, deleted = 0;
  std::vector<std::string> bulk;  // "start n", "stop", "resubmit i"
  std::deque<int> slots;          // slots WaitBulkIn hands out, in order
  // Parentheses matter here: 64 bytes of 0xAB, where braces would make a list of just two
  // elements.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(64, 0xAB);
};

class FakeTransport : public ICyUSBInterface {
public:
  FakeTransport(Board* board, int generation) : m_board(board), m_generation(generation) {
    ++board->created[generation];
  }
  ~FakeTransport() override { ++m_board->deleted; }
  int Open(int vid, int pid) override {
    EXPECT_EQ(vid, 0x04B4);
    EXPECT_EQ(pid, 0x00F1);
    // The scripted result doubles as the open state, so a refused open (0) also makes IsOpen
    // answer 0.
    m_open = m_board->opens[m_generation];
    return m_open;
  }
  void Close() override { m_open = 0; }
  int IsOpen(int, int) override { return m_open; }
  void GetVersionString(CBaseStringA* out) override { out->Format("V%d.0.0", m_board->majors[m_generation]); }
  void GetVersionNumbers(int* major, int* minor, uint32_t* patch) override {
    if (major) *major = m_board->majors[m_generation];
    if (minor) *minor = 0;
    if (patch) *patch = 0;
  }
  void GetDeviceName(CBaseStringA* out) override { out->Set("Unknown"); }
  int StartBulkIn(int size) override {
    m_board->bulk.push_back("start " + std::to_string(size));
    return 1;
  }
  void StopBulkIn() override { m_board->bulk.push_back("stop"); }
  // Answers at once, whatever the timeout: an empty queue plays the part of a wait that ran out.
  // Each queued slot is handed out once, and all slots share the one buffer, so only the slot
  // number tells two blocks apart.
  unsigned char* WaitBulkIn(int* length, int* slot, uint32_t) override {
    if (m_board->slots.empty()) return nullptr;
    *slot = m_board->slots.front();
    m_board->slots.pop_front();
    *length = static_cast<int>(m_board->buffer.size());
    return m_board->buffer.data();
  }
  void ResubmitBulkIn(int slot) override { m_board->bulk.push_back("resubmit " + std::to_string(slot)); }
  int ReadRegister(int type, uint8_t chip, uint32_t reg, int* value) override {
    m_board->ops.push_back("R " + std::to_string(type) + "/" + Hex(chip) + "/" + Hex(reg));
    // Register 0 is treated as the status word for any type and chip. The front entry is dropped
    // only while another follows, so {0, 0x800} reads as 0, 0x800, 0x800 and so on. With no
    // statuses queued, register 0 answers readData like the rest.
    if (reg == 0 && !m_board->statuses.empty()) {
      *value = static_cast<int>(m_board->statuses.front());
      if (m_board->statuses.size() > 1) m_board->statuses.pop_front();
    } else {
      *value = static_cast<int>(m_board->readData);
    }
    return 1;
  }
  int WriteRegister(int type, uint8_t chip, uint32_t reg, uint32_t value) override {
    // Logged before the refusal is decided, so ops also holds writes that failWrites turns down.
    m_board->ops.push_back("W " + std::to_string(type) + "/" + Hex(chip) + "/" + Hex(reg) + "=" + Hex(value));
    return m_board->failWrites ? 0 : 1;
  }
  int ReadFirmwareVersion() override { return 1; }
  int ReadDeviceName() override { return 1; }

private:
  Board* m_board;
  int m_generation;
  int m_open = 0;
};

// The first argument picks the index into the Board's per-generation arrays (0 or 1), and context
// is the Board pointer given to SetTransportFactory. The caller owns the new transport; the
// deletion count in the open test checks that it is released.
ICyUSBInterface* MakeFake(int oldFirmware, void* context) {
  return new FakeTransport(static_cast<Board*>(context), oldFirmware);
}

struct Listener : IRadarDeviceListener {
  int connects = 0, disconnects = 0;
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { ++connects; }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override { ++disconnects; }
};

using Ops = std::vector<std::string>;

class Talon2Test : public ::testing::Test {
protected:
  void SetUp() override {
    device.SetTransportFactory(&MakeFake, &board);
    device.SetPauseMs(1);  // the board's settling pause; the tests check the writes, not the wait
    device.AddRadarDeviceListener(&listener, 0);
    // 0x800 is the status the tests treat as done without error, so a window command succeeds at
    // its first poll unless a test scripts something else.
    board.statuses = {0x800};
  }
  void TearDown() override { device.DelAllRadarDeviceListener(); }
  // Clearing the log here lets tests compare ops as a whole, without the accesses made while
  // opening. A failed ASSERT leaves only this helper, not the test that called it.
  void Open(eRADAR_CHIP_TYPE chip) {
    ASSERT_EQ(device.Open(chip), 1);
    board.ops.clear();
  }
  // Must stay declared before device: members are destroyed in reverse order, and the destructor
  // of a fake still held by the device writes to the board.
  Board board;
  Listener listener;
  CRadarDevice_Talon2 device;
};

// The four rows cover a first generation that is kept, one that opens but reports major 0, one
// that does not open, and neither opening. In row two the version comes from majors[1], which
// shows that the second transport is the one in use.
TEST_F(Talon2Test, OpenKeepsTheFirstGenerationOnlyForFirmwareOneOrLater) {
  struct Case {
    int opens0, major0, opens1;
    int result;
    int createdOld;
    const char* version;
  } cases[] = {
      {1, 1, 1, 1, 0, "V1.0.0"},
      {1, 0, 1, 1, 1, "V0.0.0"},  // major 0: the older request set
      {0, 1, 1, 1, 1, "V0.0.0"},
      {0, 1, 0, 0, 1, ""},
  };
  for (const auto& c : cases) {
    Board b;
    b.opens[0] = c.opens0;
    b.majors[0] = c.major0;
    b.opens[1] = c.opens1;
    CRadarDevice_Talon2 d;
    d.SetTransportFactory(&MakeFake, &b);
    Listener l;
    d.AddRadarDeviceListener(&l, 0);
    EXPECT_EQ(d.Open(RADAR_CHIP_GARNET_E), c.result);
    EXPECT_EQ(l.connects, c.result);
    EXPECT_EQ(b.created[1], c.createdOld);
    // Row two creates one transport per generation and keeps one, so 1 + 1 - 1 = 1 deletion. The
    // first row gives 1 + 0 - 1 = 0, and the last keeps none, 1 + 1 - 0 = 2.
    EXPECT_EQ(b.deleted, b.created[0] + b.created[1] - c.result);  // only the one in use lives
    CBaseStringA version;
    d.GetVersion(&version);
    EXPECT_STREQ(version.GetString(), c.version);
    EXPECT_EQ(d.IsConnected(), c.result);
    // l is declared after d and so is destroyed first; removing it here leaves d no pointer to a
    // dead listener.
    d.DelAllRadarDeviceListener();
  }
}

struct WordCase {
  const char* what;
  eRADAR_CHIP_TYPE chip;
  int configInterface;  // -1: not set
  std::function<int(CRadarDevice_Talon2&)> call;
  uint32_t word;
};

// Both Quartz A words over SPI share 0x150000; the list write adds 0x408000 (0x558000) and the
// read adds 0x4000 (0x154000). The two FPGA words over I2C follow the same pattern on 0x90000:
// 0x498000 and 0x94000.
TEST_F(Talon2Test, WindowCommandWordsCarryDeviceAndInterface) {
  const tagRADAR_REGISTER_ITEM item = {0x10, 0x20};
  tagRADAR_REGISTER_ITEM readItem = {0x10, 0};
  const WordCase cases[] = {
      {"Quartz A list write over SPI", RADAR_CHIP_QUARTZ_A, RADAR_CONFIG_SPI,
       [&](CRadarDevice_Talon2& d) { return d.WriteRegisterItemList(REGISTER_A32_D32, 1, 0x3A, 1, &item); }, 0x558000},
      {"Quartz A read over SPI", RADAR_CHIP_QUARTZ_A, RADAR_CONFIG_SPI,
       [&](CRadarDevice_Talon2& d) { return d.ReadRegisterItemList(REGISTER_A32_D32, 1, 0x3A, 1, &readItem); },
       0x154000},
      {"Peridot write after its open", RADAR_CHIP_PERIDOT, -1,
       [&](CRadarDevice_Talon2& d) { return d.WriteRegisterItemList(REGISTER_A32_D32, 1, 0x3A, 1, &item); }, 0x1D8000},
      {"FPGA list write over I2C", RADAR_CHIP_ONYX_IV, RADAR_CONFIG_IIC,
       [&](CRadarDevice_Talon2& d) { return d.WriteFPGARegisterItemList(REGISTER_A32_D32, 0x3A, 1, &item); }, 0x498000},
      {"FPGA write of a direct chip over UART", RADAR_CHIP_GARNET_E, RADAR_CONFIG_UART,
       [&](CRadarDevice_Talon2& d) { return d.WriteFPGARegisterItemList(REGISTER_A32_D32, 0x3A, 1, &item); }, 0xB8000},
      {"FPGA read", RADAR_CHIP_QUARTZ_A, RADAR_CONFIG_IIC,
       [&](CRadarDevice_Talon2& d) { return d.ReadFPGARegisterItemList(REGISTER_A32_D32, 0x3A, 1, &readItem); },
       0x94000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CRadarDevice_Talon2 d;
    Board b;
    b.statuses = {0x800};
    d.SetTransportFactory(&MakeFake, &b);
    ASSERT_EQ(d.Open(c.chip), 1);
    // Applied after Open; with -1 the setter is skipped, so the word shows the interface that Open
    // itself left selected.
    if (c.configInterface >= 0) d.SetRadarConfigInterface(c.configInterface);
    b.ops.clear();
    EXPECT_EQ(c.call(d), 1);
    std::string control = "W 2/3A/0=" + Hex(c.word);
    bool found = false;
    // Only the presence of the word is checked, since the surrounding accesses differ between list
    // writes, single writes and reads; other tests pin whole sequences.
    for (const auto& op : b.ops) found = found || op == control;
    EXPECT_TRUE(found) << control;
  }
}

// Pins the order of a list write: register 0 is cleared, the item count goes to 0x18 and the data
// type code to 0x14, the command word goes to 0, then each item follows as address (8) and value
// (C). The status is read once, after the last item. REGISTER_A16_D16 appears as transport type 1,
// where REGISTER_A32_D32 gives 2.
TEST_F(Talon2Test, ListWriteSequenceAndDataTypeCodes) {
  struct Case {
    eRADAR_DATA_TYPE type;
    uint32_t code;
  } cases[] = {{RADAR_DATA_HAS_RDM, 8}, {RADAR_DATA_HAS_FFT, 4}, {RADAR_DATA_1DFFT, 0}};
  Open(RADAR_CHIP_QUARTZ_A);
  const tagRADAR_REGISTER_ITEM items[2] = {{0x100, 0xAAAA}, {0x104, 0xBBBB}};
  for (const auto& c : cases) {
    board.ops.clear();
    device.SetDataType(c.type);
    ASSERT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x22, 2, items), 1);
    EXPECT_EQ(board.ops, Ops({"W 1/22/0=0", "W 1/22/18=2", "W 1/22/14=" + Hex(c.code), "W 1/22/0=518000",
                              "W 1/22/8=100", "W 1/22/C=AAAA", "W 1/22/8=104", "W 1/22/C=BBBB", "R 1/22/0"}));
  }
  // A done status with an error code fails the list and names the status.
  {
    std::vector<std::string> lines;
    // The lambda captures nothing and reaches the vector through ctx. The checks made while the
    // hook is set are EXPECTs, because a fatal ASSERT would return with the hook still pointing at
    // the local lines.
    DbgOutputHook old = DbgSetOutputHook(
        [](int, const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); }, &lines);
    // 0x801 is the done status 0x800 plus an error code of 1: being done is not enough for
    // success.
    board.statuses = {0x0801};
    EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x22, 2, items), 0);
    DbgSetOutputHook(old, nullptr);
    bool logged = false;
    for (const auto& l : lines) logged = logged || l == "Write Register List(devtype=2) Failed, reason=0x00000801\r\n";
    EXPECT_TRUE(logged);
  }
}

TEST_F(Talon2Test, WindowReadFailsOnAnErrorCodeOrWhenNeverDone) {
  Open(RADAR_CHIP_ONYX_IV);
  tagRADAR_REGISTER_ITEM item = {0x40, 0x1234};
  board.readData = 0xCAFE;
  ASSERT_EQ(device.ReadRegisterItemList(REGISTER_A32_D32, 0, 0x3A, 1, &item), 1);
  EXPECT_EQ(item.value, 0xCAFEu);
  // The address is written before the command word, and register 0 is cleared again before the
  // data is fetched from 0x10. That last read yields 0xCAFE because the fake diverts only register
  // 0 to the statuses.
  EXPECT_EQ(board.ops, Ops({"W 2/3A/0=0", "W 2/3A/8=40", "W 2/3A/0=14000", "R 2/3A/0", "W 2/3A/0=0", "R 2/3A/10"}));

  struct Case {
    uint32_t status;
    const char* log;
  } cases[] = {{0x804, "Read(devtype=0, 00000040) Failed, reason=0x00000804\r\n"},
               {0x004, "Read(devtype=0, 00000040) Failed, reason=0x00000004\r\n"}};
  for (const auto& c : cases) {
    // A single entry repeats for as long as the device polls. 0x804 is done with code 4, while
    // 0x004 never shows 0x800, so that call ends only because the device gives up.
    board.statuses = {c.status};
    std::vector<std::string> lines;
    DbgOutputHook old = DbgSetOutputHook(
        [](int, const char* text, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(text); }, &lines);
    // A marker value: a failed read must leave the caller's item as it was.
    item.value = 0x5555;
    EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A32_D32, 0, 0x3A, 1, &item), 0);
    DbgSetOutputHook(old, nullptr);
    EXPECT_EQ(item.value, 0x5555u);
    bool logged = false;
    for (const auto& l : lines) logged = logged || l == c.log;
    EXPECT_TRUE(logged) << c.log;
  }
}

// For these chips each item is one plain transport access, with no command word and no status
// poll. REGISTER_A8_D16 appears as transport type 0.
TEST_F(Talon2Test, DirectChipsUseTheTransportRegisters) {
  Open(RADAR_CHIP_GARNET_E);
  const tagRADAR_REGISTER_ITEM items[2] = {{0x71, 0x5021}, {0x72, 1}};
  ASSERT_EQ(device.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x40, 2, items), 1);
  tagRADAR_REGISTER_ITEM read = {0x73, 0};
  board.readData = 0x0A5A;
  ASSERT_EQ(device.ReadRegisterItemList(REGISTER_A8_D16, 1, 0x40, 1, &read), 1);
  EXPECT_EQ(read.value, 0x0A5Au);
  EXPECT_EQ(board.ops, Ops({"W 0/40/71=5021", "W 0/40/72=1", "R 0/40/73"}));
  board.failWrites = 1;
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x40, 2, items), 0);
}

TEST_F(Talon2Test, CommandModeAndSettingsWriteBoardRegisters) {
  struct Case {
    const char* what;
    eRADAR_CHIP_TYPE chip;
    std::function<int(CRadarDevice_Talon2&)> call;
    // The exact writes in order; an empty list means that none may happen. A cascade of two writes
    // 3 to register 0x100, while a cascade of eight must leave that register alone.
    Ops ops;
  } cases[] = {
      {"start, window chip", RADAR_CHIP_QUARTZ_A, [](CRadarDevice_Talon2& d) { return d.StartCmdMode(0, 0, 0); },
       {"W 2/3A/14=2"}},
      {"start, direct chip", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.StartCmdMode(0, 0, 0); },
       {"W 1/61/FF00=0"}},
      {"stop, Peridot", RADAR_CHIP_PERIDOT, [](CRadarDevice_Talon2& d) { return d.StopCmdMode(0); },
       {"W 2/3A/0=11C0000", "W 2/3A/14=1"}},
      {"stop, Onyx IV", RADAR_CHIP_ONYX_IV, [](CRadarDevice_Talon2& d) { return d.StopCmdMode(0); }, {"W 2/3A/14=1"}},
      {"stop, direct chip with ADC output", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.StopCmdMode(0); },
       {"W 1/61/108=31", "W 1/61/FF00=1"}},
      {"DSP output 2", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.SetDspOutputType(2); },
       {"W 1/61/104=32"}},
      {"DSP output 3 stores only", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.SetDspOutputType(3); },
       {}},
      {"cascade of two", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.SetCascadingMode(2, 2); },
       {"W 1/61/102=1", "W 1/61/100=3"}},
      {"cascade of eight", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.SetCascadingMode(2, 8); },
       {"W 1/61/102=1"}},
      {"single chip", RADAR_CHIP_GARNET_E, [](CRadarDevice_Talon2& d) { return d.SetCascadingMode(1, 1); },
       {"W 1/61/102=0", "W 1/61/100=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    CRadarDevice_Talon2 d;
    d.SetTransportFactory(&MakeFake, &b);
    d.SetPauseMs(1);
    ASSERT_EQ(d.Open(c.chip), 1);
    b.ops.clear();
    EXPECT_EQ(c.call(d), 1);
    EXPECT_EQ(b.ops, c.ops);
    b.failWrites = 1;
    // A call that writes nothing has nothing to be refused, so only rows with expected writes are
    // repeated with failWrites set.
    if (!c.ops.empty()) {
      EXPECT_EQ(c.call(d), 0) << "a refused write is reported";
    }
  }
}

TEST_F(Talon2Test, StreamingLendsTransferSlotsAndStopReturnsToCommandMode) {
  Open(RADAR_CHIP_GARNET_E);
  device.Start();
  // Two completions for three fetches: the third finds the queue empty and must answer 0 while the
  // device still counts as connected.
  board.slots = {0, 1};
  tagRADAR_DATA_BUFFER block;
  ASSERT_EQ(device.FetchDataBuffer(&block, 50), 1);
  EXPECT_EQ(block.length, 64);
  EXPECT_EQ(block.data[0], 0xAB);
  device.CommitDataBuffer(&block);
  ASSERT_EQ(device.FetchDataBuffer(&block, 50), 1);
  device.CommitDataBuffer(&block);
  EXPECT_EQ(device.FetchDataBuffer(&block, 50), 0);  // nothing completed in time
  EXPECT_EQ(device.IsConnected(), 1);
  device.Stop();
  EXPECT_EQ(board.bulk, Ops({"start 40960", "resubmit 0", "resubmit 1", "stop"}));
  // Start leaves the registers alone. The one write belongs to Stop and equals what StartCmdMode
  // sends for a direct chip.
  EXPECT_EQ(board.ops, Ops({"W 1/61/FF00=0"}));

  EXPECT_EQ(device.ReConnect(), 1);
  // Open made the first connect; ReConnect adds one disconnect and one connect, and Close the
  // second disconnect.
  EXPECT_EQ(listener.connects, 2);
  EXPECT_EQ(listener.disconnects, 1);
  device.Close();
  EXPECT_EQ(listener.disconnects, 2);
}

// A plain TEST without the fixture, so no fake factory is set. GetVersion must leave the caller's
// text untouched, and Start, Stop and Close must simply return when there is no transport.
TEST(Talon2Closed, EveryOperationAnswersItsFailureValue) {
  CRadarDevice_Talon2 device;
  tagRADAR_REGISTER_ITEM item = {1, 2};
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(device.ReConnect(), 0);
  EXPECT_EQ(device.StartCmdMode(0, 0, 0), 0);
  EXPECT_EQ(device.StopCmdMode(0), 0);
  EXPECT_EQ(device.SetDspOutputType(1), 0);
  EXPECT_EQ(device.SetCascadingMode(2, 2), 0);
  EXPECT_EQ(device.FetchDataBuffer(&block, 1), 0);
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x40, 1, &item), 0);
  EXPECT_EQ(device.ReadFPGARegisterItemList(REGISTER_A16_D16, 0x40, 1, &item), 0);
  EXPECT_EQ(device.WriteFPGARegisterItemList(REGISTER_A16_D16, 0x40, 1, &item), 0);
  EXPECT_EQ(device.GetSourceType(), 3);
  CBaseStringA text("x");
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "x");
  device.Start();
  device.Stop();
  device.Close();
  // The installed libusb without a board: both request sets fail to open.
  Listener listener;
  device.AddRadarDeviceListener(&listener, 0);
  EXPECT_EQ(device.Open(RADAR_CHIP_QUARTZ_A), 0);
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(listener.connects, 0);
  device.DelAllRadarDeviceListener();
}

}  // namespace
