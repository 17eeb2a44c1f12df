// The Register Edit dialog's boards without the dialog: the device list,
// the open sequence and the two workers against a pseudo-terminal board.
#include "dialvex/regconfig/RegEditDevices.h"
#include "dialvex/regconfig/RegEditRunner.h"

#include "commora/SerialPortTestSupport.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/device/RadarProtocol.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace serial_board_test;

// What the workers reported, in order.
class RunRecorder : public IRegEditRunListener {
public:
  // done tells the two kinds of report apart. A progress report carries ok 0 and an empty readText
  // as fillers, so these two mean something in an end report alone.
  struct Report {
    int kind;
    bool done;
    int ok;
    std::string status;
    std::string readText;
  };
  // Called on the worker before it goes on (for time-out injection).
  std::function<void(int kind, const std::string& status)> onProgress;

  // The hook runs before the report is stored and outside m_lock, while the worker is held in this
  // call. What a test changes in it, such as the acknowledge ceiling, is therefore in force before
  // the worker sends its next register.
  void OnRegEditRunProgress(int kind, const std::string& status) override {
    if (onProgress) onProgress(kind, status);
    Push({kind, false, 0, status, std::string()});
  }
  void OnRegEditRunDone(int kind, int ok, const std::string& status, const std::string& readText) override {
    Push({kind, true, ok, status, readText});
  }
  // Waits for the end report number n (counting from 1) and answers it.
  Report WaitDone(int n = 1) {
    // The predicate runs with the lock held, and the wait gives the lock up in between so that
    // Push can get in. Reports are not cleared between runs, so n counts over the whole test: the
    // end of a second run is number 2. The 30 seconds turn a lost worker into a failure instead of
    // a hang.
    std::unique_lock<std::mutex> lock(m_lock);
    bool came = m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return DoneCount() >= n; });
    EXPECT_TRUE(came) << "no end report";
    int seen = 0;
    for (const Report& r : m_reports)
      if (r.done && ++seen == n) return r;
    // Reached after a time-out. The caller gets ok 0, which a test of a failing run would accept,
    // so it is the expectation on came that marks the test as failed.
    return Report{-1, false, 0, "", ""};
  }
  // Gives the statuses of all runs so far, without a mark where one run ends and the next begins.
  std::vector<std::string> Progress() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> out;
    for (const Report& r : m_reports)
      if (!r.done) out.push_back(r.status);
    return out;
  }

private:
  void Push(const Report& r) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_reports.push_back(r);
    m_changed.notify_all();
  }
  // The caller must hold m_lock. Taking it here would lock a std::mutex twice on one thread, since
  // WaitDone calls this from its wait predicate.
  int DoneCount() const {
    int n = 0;
    for (const Report& r : m_reports) n += r.done ? 1 : 0;
    return n;
  }
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Report> m_reports;
};

// The register commands (0x01 writes, 0x02 reads) the board saw, as the
// items' bytes.
std::vector<Command> RegisterCommands(PtyBoard& board) {
  // Leaves out what opening and closing send (0xFF, 0x00, 0x16, 0x12, 0x14 and 0xFE), so that
  // indexes and counts in the tests refer to registers alone.
  std::vector<Command> out;
  for (const Command& c : board.Commands())
    if (c.id == 0x01 || c.id == 0x02) out.push_back(c);
  return out;
}

// Each test gets a fresh board on a pseudo-terminal and a record for two Quartz B chips on a
// serial source with 8-bit addresses and 16-bit values. Tests change the record before Open or
// Run, both of which read it.
class RegEditBoard : public ::testing::Test {
protected:
  // The pattern makes COM n stand for /dev/pts/n, and the fake tty class lists the board's number
  // as the one port there is.
  RegEditBoard() : pattern("/dev/pts/%d"), ttys({board.Number()}) {
    VRX_Interface_RadarParameter_Init(&record);
    record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
    record.CHIPCONFIGINFO.ChipCount = 2;
    record.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_SERIAL;
    record.CHIPCONFIGINFO.ConfigInterface = 1;
    record.CHIPCONFIGINFO.RegisterBitType = REGISTER_A8_D16;
  }
  // The ceiling is set by a free function and belongs to no object of the fixture, so a test's 20
  // or 200 would otherwise carry over into the next test.
  ~RegEditBoard() override { RadarProtocol_SetAckTimeoutCeiling(0); }

  // Opens the serial device on the board as the dialog does.
  void Open() {
    auto items = devices.DeviceItems(RADAR_SOURCE_SERIAL);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(devices.Open(record, 256000, items[0].data), 1);
    // Lets a test show that a run sent nothing: the board's command count must still equal this
    // one.
    opened = board.Commands().size();
  }
  // Copies the source and register bit type at the time of the call. A later change of the record
  // does not reach the run, so tests set the record first or change the returned run.
  tagREGEDIT_RUN Run(const std::string& text) {
    tagREGEDIT_RUN run;
    run.text = text;
    run.sourceType = record.CHIPCONFIGINFO.SourceType;
    run.bitType = record.CHIPCONFIGINFO.RegisterBitType;
    return run;
  }

  // The order of the members matters: ttys asks board for its number while it is constructed, and
  // runner, declared after devices and recorder, is destroyed before the two objects it was given
  // pointers to.
  PtyBoard board;
  CSerialPortPatternScope pattern;
  CFakeTtyClass ttys;
  tagRADARPARAMETER record;
  CRegEditDevices devices;
  RunRecorder recorder;
  CRegEditRunner runner{&devices, &recorder};
  size_t opened = 0;  // commands the open sent
};

TEST_F(RegEditBoard, TheComListOffersTheBoardAndTheOpenSetsItUp) {
  auto items = devices.DeviceItems(RADAR_SOURCE_SERIAL);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "COM" + std::to_string(board.Number()));
  EXPECT_EQ(items[0].data, static_cast<uint64_t>(board.Number()));
  EXPECT_TRUE(devices.DeviceItems(RADAR_SOURCE_TALON2).empty());

  EXPECT_EQ(devices.IsOpen(), 0);
  ASSERT_EQ(devices.Open(record, 256000, items[0].data), 1);
  EXPECT_EQ(devices.IsOpen(), 1);
  EXPECT_EQ(devices.Version(RADAR_SOURCE_SERIAL), "v1.2.3");
  // Command mode, the version, then the interface type (no DSP output,
  // Quartz B, SPI), the register bit type and the cascade of two chips
  // with arguments 2, 4, 8 (the third goes second).
  std::vector<Command> sent = board.Commands();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].id, 0xFF);
  EXPECT_EQ(sent[1].id, 0x00);
  EXPECT_EQ(sent[2], (Command{0x16, U16s({0xFFFF, 3, 1})}));
  EXPECT_EQ(sent[3], (Command{0x12, Bytes{7, 0, 0, 0, 0, 0}}));
  // The six bytes are three words, low byte first: 2 chips, 8 receive and 4 transmit channels.
  EXPECT_EQ(sent[4], (Command{0x14, Bytes{0x02, 0x00, 0x08, 0x00, 0x04, 0x00}}));

  devices.Close(RADAR_SOURCE_SERIAL);
  EXPECT_EQ(devices.IsOpen(), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(devices.DeviceOf(RADAR_SOURCE_SERIAL)), 0);
  EXPECT_EQ(board.Commands().back().id, 0xFE) << "command mode left before the port closed";
}

// The cascade command carries the chip count, then the receive and the
// transmit channels of all chips.
TEST_F(RegEditBoard, TheOpenSendsTheCascadeOfTheRecordsChips) {
  struct Case {
    int chip, count;
    uint16_t rx, tx;
  } cases[] = {{RADAR_CHIP_QUARTZ_B, 2, 8, 4}, {RADAR_CHIP_QUARTZ_C, 1, 4, 2}, {RADAR_CHIP_QUARTZ_A, 1, 4, 1},
               {RADAR_CHIP_ONYX_IV, 1, 3, 1},  {RADAR_CHIP_ONYX_V, 2, 4, 6},   {RADAR_CHIP_GARNET_D, 1, 2, 1}};
  for (const Case& c : cases) {
    record.CHIPCONFIGINFO.ChipType = c.chip;
    record.CHIPCONFIGINFO.ChipCount = c.count;
    // The board keeps the commands of earlier rounds, so the cascade is looked up relative to this
    // count: it is the fifth command of an open, at before + 4. For Onyx V with two chips its
    // words are 2, 4 and 6.
    const size_t before = board.Commands().size();
    ASSERT_EQ(devices.Open(record, 256000, static_cast<uint64_t>(board.Number())), 1) << c.chip;
    const std::vector<Command> sent = board.Commands();
    ASSERT_GE(sent.size(), before + 5) << c.chip;
    EXPECT_EQ(sent[before + 4], (Command{0x14, U16s({static_cast<uint16_t>(c.count), c.rx, c.tx})})) << c.chip;
    devices.Close(RADAR_SOURCE_SERIAL);
  }
}

TEST_F(RegEditBoard, ABoardThatNeverAnswersDoesNotOpen) {
  board.silent = true;
  RadarProtocol_SetAckTimeoutCeiling(20);
  EXPECT_EQ(devices.Open(record, 256000, static_cast<uint64_t>(board.Number())), 0);
  EXPECT_EQ(devices.IsOpen(), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_IsConnected(devices.DeviceOf(RADAR_SOURCE_SERIAL)), 0);
  record.CHIPCONFIGINFO.SourceType = RADAR_SOURCE_NET_CLIENT;  // a kind the dialog has no device of
  EXPECT_EQ(devices.Open(record, 256000, 0), 0);
}

// A failed open says, in the user's language, which board of which kind it
// tried where, and the radar library's reason (English in both).
TEST_F(RegEditBoard, AFailedOpenSaysWhatItTriedAndWhy) {
  board.silent = true;
  RadarProtocol_SetAckTimeoutCeiling(20);
  // The Ethernet case expects a refused connection, so nothing may listen on port 9 of the
  // loopback address.
  std::strcpy(record.NETDATA.ServerAddr, "127.0.0.1");
  const std::string com = "COM" + std::to_string(board.Number());
  const std::string port = com + " (/dev/pts/" + std::to_string(board.Number()) + ")";
  const struct {
    int kind;
    // What the device list would hand to Open: the port number for a serial board, and for the USB
    // board the bus in the low 32 bits with the port above them, so 4ull << 32 | 1 is bus 1, port
    // 4.
    uint64_t item;
    std::string english, chinese, reason;
  } cases[] = {
      {RADAR_SOURCE_SERIAL, static_cast<uint64_t>(board.Number()), "a serial board on " + port, "串口板，端口：" + port,
       "COM(" + std::to_string(board.Number()) + ") Open Failed, Baudrate=256000: the board did not answer"},
      {RADAR_SOURCE_LIBUSB, 4ull << 32 | 1, "a USB board with vendor id 0483 and product id 5740 at bus 1, port 4",
       "USB 板（厂商 ID 0483，产品 ID 5740，总线 1，端口 4）", "LibUSB Open Failed"},
      {RADAR_SOURCE_TALON2, 0, "a Talon2 USB board (vendor id 04b4, product id 00f1)",
       "Talon2 USB 板（厂商 ID 04b4，产品 ID 00f1）", "TALON2 Open Failed"},
      {RADAR_SOURCE_TALON4, 0, "an Ethernet board at 127.0.0.1, command port 9", "以太网板，地址 127.0.0.1，命令端口 9",
       "TALON4(ip=127.0.0.1, dataport=-1, cmdport=9) Open Failed: Connection refused"},
      {RADAR_SOURCE_USB_ADAPTER, 0, "a USB adapter through its maker's library", "通过厂商库连接的 USB 转接器",
       "USB_Adapter Open Failed"},
  };
  // A default-constructed QLocale is a copy of the current default. The loop uses EXPECT and not
  // ASSERT, so a mismatch does not skip the line that puts it back.
  const QLocale previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    record.CHIPCONFIGINFO.SourceType = c.kind;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QString failure;
    EXPECT_EQ(devices.Open(record, 256000, c.item, &failure), 0);
    EXPECT_EQ(devices.IsOpen(), 0);
    EXPECT_EQ(failure.toStdString(), "Open device Failed!\r\nTried: " + c.english + "\r\nReason: " + c.reason);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(devices.Open(record, 256000, c.item, &failure), 0);
    EXPECT_EQ(failure.toStdString(), "打开设备失败！\r\n尝试了：" + c.chinese + "\r\n原因：" + c.reason);
  }
  QLocale::setDefault(previous);
}

TEST_F(RegEditBoard, FiveLinesWriteFiveRegistersInOrder) {
  Open();
  // Six lines give five registers, as the one starting with # does not count. Numbers are
  // hexadecimal with or without 0x, and the braced form may stand among the others.
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1234\r\n{0x0B, 0x5678},\r\n0C=1\r\n# skipped\r\n0D=2\r\n0E=3")), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 1);
  EXPECT_EQ(done.status, "Write registers successed!");
  // A status comes after its register was answered and counts from 0, so a full run of five ends
  // with "Write 4 / 5 ...".
  EXPECT_EQ(recorder.Progress(), (std::vector<std::string>{"Write 0 / 5 ...", "Write 1 / 5 ...", "Write 2 / 5 ...",
                                                           "Write 3 / 5 ...", "Write 4 / 5 ..."}));
  // One register per command, in the text's order.
  std::vector<Command> writes = RegisterCommands(board);
  ASSERT_EQ(writes.size(), 5u);
  EXPECT_EQ(writes[0], (Command{0x01, U16s({0x0A, 0x1234})}));
  EXPECT_EQ(writes[1], (Command{0x01, U16s({0x0B, 0x5678})}));
  EXPECT_EQ(writes[4], (Command{0x01, U16s({0x0E, 0x3})}));
  EXPECT_EQ(board.Registers().size(), 5u);
}

TEST_F(RegEditBoard, ABoardSilentFromTheThirdRegisterFailsTheRunWithTwoWritten) {
  Open();
  // Set after Open, so the setup commands are answered as usual and the first two writes still
  // succeed.
  board.SilentAfter(2);
  // The third command waits briefly: the wait is cut once two were done.
  recorder.onProgress = [](int, const std::string& status) {
    if (status == "Write 1 / 5 ...") RadarProtocol_SetAckTimeoutCeiling(20);
  };
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1\r\n0B=2\r\n0C=3\r\n0D=4\r\n0E=5")), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 0);
  EXPECT_EQ(done.status, "Write registers failed!");
  // Three commands went out but two statuses came, because the unanswered register reports no
  // progress.
  EXPECT_EQ(recorder.Progress(), (std::vector<std::string>{"Write 0 / 5 ...", "Write 1 / 5 ..."}));
  EXPECT_EQ(RegisterCommands(board).size(), 3u) << "nothing after the unanswered one";
  EXPECT_EQ(board.Registers(), (std::map<uint32_t, uint32_t>{{0x0A, 1}, {0x0B, 2}}));
}

TEST_F(RegEditBoard, ReadLinesAccumulateOverRuns) {
  board.SetRegister(0x0A, 0x1234);
  board.SetRegister(0x0B, 0xBEEF);
  board.SetRegister(0x0C, 0x0001);
  Open();
  // For a read the value after the equals sign plays no part: "0A=0" comes back as 0x1234.
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_READ, Run("0A=0\r\n0B=0")), 1);
  RunRecorder::Report first = recorder.WaitDone(1);
  EXPECT_EQ(first.ok, 1);
  EXPECT_EQ(first.status, "Read registers successed!");
  EXPECT_EQ(first.readText, "0x0A=0x1234\r\n0x0B=0xBEEF\r\n");
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_READ, Run("0C=0\r\n0D=FFFF")), 1);
  RunRecorder::Report second = recorder.WaitDone(2);
  EXPECT_EQ(second.ok, 1);
  // The second end report repeats the two lines of the first run and adds its own. Register 0D was
  // not set on the board and reads as 0, not as the FFFF of the text.
  EXPECT_EQ(second.readText, "0x0A=0x1234\r\n0x0B=0xBEEF\r\n0x0C=0x0001\r\n0x0D=0x0000\r\n");
  EXPECT_EQ(recorder.Progress().back(), "Read 1 / 2 ...");
  // A read sends only the addresses.
  EXPECT_EQ(RegisterCommands(board).back(), (Command{0x02, U16s({0x0D})}));
}

TEST_F(RegEditBoard, ThirtyTwoBitRegistersAndTheChipAddress) {
  // Must come before Open and Run, since both take the bit type from the record. It also widens
  // the read text to eight digits for address and value.
  record.CHIPCONFIGINFO.RegisterBitType = REGISTER_A32_D32;
  board.chipAddressed = true;
  board.SetRegister(0x6000F100, 0x00000101);
  Open();
  tagREGEDIT_RUN run = Run("{0x6000F100, 0x00000101},\r\n");
  run.useChipAddress = 1;
  run.chipAddress = 0x40;
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_READ, run), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.readText, "0x6000F100=0x00000101\r\n");
  // The chip address goes first as a word, 40 00, then the register address 0x6000F100 low byte
  // first as 00 F1 00 60.
  EXPECT_EQ(RegisterCommands(board).back(), (Command{0x02, Bytes{0x40, 0x00, 0x00, 0xF1, 0x00, 0x60}}));
}

TEST_F(RegEditBoard, AnEmptyTextSucceedsWithoutTouchingTheBoard) {
  Open();
  // Start still answers 1 for an empty text; the outcome arrives through the end report like that
  // of other runs.
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("")), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 1);
  EXPECT_EQ(done.status, "Write registers successed!");
  EXPECT_EQ(board.Commands().size(), opened);
  EXPECT_TRUE(recorder.Progress().empty());
}

TEST_F(RegEditBoard, WithoutAnOpenDeviceARunFailsAtOnce) {
  // A missing device is not refused by Start, which answers 1, but shows as ok 0 in the end
  // report.
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_READ, Run("0A=1\r\n0B=2")), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 0);
  EXPECT_EQ(done.status, "Read registers failed!");
  EXPECT_EQ(done.readText, "");
  EXPECT_TRUE(board.Commands().empty());

  // A kind without a device fails the same way.
  tagREGEDIT_RUN run = Run("0A=1");
  run.sourceType = RADAR_SOURCE_SIMULATOR;
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, run), 1);
  EXPECT_EQ(recorder.WaitDone(2).ok, 0);
}

TEST_F(RegEditBoard, ABoardClosingMidRunFailsItAndWhatWasWrittenStays) {
  Open();
  board.CloseAfter(2);
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1\r\n0B=2\r\n0C=3\r\n0D=4")), 1);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 0);
  EXPECT_EQ(done.status, "Write registers failed!");
  EXPECT_TRUE(board.Closed());
  EXPECT_EQ(board.Registers(), (std::map<uint32_t, uint32_t>{{0x0A, 1}, {0x0B, 2}}));
  // The next run fails at once: the port went.
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1")), 1);
  EXPECT_EQ(recorder.WaitDone(2).ok, 0);
  devices.Close(RADAR_SOURCE_SERIAL);
  EXPECT_EQ(devices.IsOpen(), 0);
}

TEST_F(RegEditBoard, AWorkerStartsOnceUntilItsEndAndStopsWhenAsked) {
  Open();
  board.SilentAfter(0);
  // The first write stays unanswered, and this ceiling keeps the worker waiting long enough for
  // the checks of IsRunning and of the second Start.
  RadarProtocol_SetAckTimeoutCeiling(200);
  ASSERT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1\r\n0B=2\r\n0C=3")), 1);
  EXPECT_EQ(runner.IsRunning(CRegEditRunner::RUN_WRITE), 1);
  EXPECT_EQ(runner.Start(CRegEditRunner::RUN_WRITE, Run("0A=1")), 0) << "a second start while it runs";
  // Stopped while it waits for the first answer: that register still fails.
  for (int wait = 0; wait < 30000 && RegisterCommands(board).empty(); ++wait) HQ_Sleep(1);
  runner.Stop(CRegEditRunner::RUN_WRITE);
  // Stop must not return before the worker has ended, as this is checked directly after it.
  EXPECT_EQ(runner.IsRunning(CRegEditRunner::RUN_WRITE), 0);
  RunRecorder::Report done = recorder.WaitDone();
  EXPECT_EQ(done.ok, 0) << "the unanswered register failed";
  // The other two registers of the text were not sent.
  EXPECT_EQ(RegisterCommands(board).size(), 1u);
}

}  // namespace
