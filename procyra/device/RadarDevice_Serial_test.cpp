/*
 * Tests CRadarDevice_Serial over a pseudo-terminal in place of a serial port: PtyBoard holds the
 * master end and the device opens the slave path. Once Run has started its thread, the board cuts
 * the incoming bytes into command frames, records them and sends back what `answer` returns, with
 * GoodBoard as the cooperative reply function. Tests of raw streaming, partial writes or a silent
 * board leave that thread off and use Send and Drain directly, so no second reader takes the
 * bytes. `answer` has to be set before Run, because the thread reads it without a lock.
 */
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/DeviceTestSupport.h"

#include "commora/BaseEvent.h"
#include "commora/BaseTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace device_test;

// The board: the master side of a pseudo-terminal pair. A thread reads the
// frames the device writes and answers each through `answer`.
class PtyBoard {
public:
  std::function<Bytes(const Command&)> answer;  // set before Run

  PtyBoard() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt, so the path is filled in last; an
    // empty path means the pair could not be set up.
    if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) m_path = ptsname(m_master);
    // The master stays non-blocking for its whole life: the board thread and
    // the test thread both read it, and toggling the flag (which the two
    // share) could leave one of them blocked in read() for ever.
    if (m_master >= 0) fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  }
  ~PtyBoard() { CloseMaster(); }
  const std::string& Path() const { return m_path; }
  // The digits behind the prefix are the terminal's number: "/dev/pts/7" gives 7.
  int Number() const { return atoi(m_path.c_str() + strlen("/dev/pts/")); }

  void Run() {
    // Cleared before the thread starts, so a board can run again after StopRunning.
    m_stop = false;
    m_thread = std::thread([this] { Loop(); });
  }
  void StopRunning() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  // Joins the thread before closing, because Loop polls and reads m_master. The -1 turns the
  // destructor's later call into a no-op when a test has already closed the master.
  void CloseMaster() {
    StopRunning();
    if (m_master >= 0) close(m_master);
    m_master = -1;
  }
  // Continues after partial writes. When the terminal's queue is full it waits up to 5 seconds for
  // room, then gives up without an error, so a test notices only by the missing bytes.
  void Send(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd fd = {m_master, POLLOUT, 0};
        if (poll(&fd, 1, 5000) <= 0) return;
      }
    }
  }
  // Everything the device has written so far (board not running).
  Bytes Drain() {
    Bytes out;
    unsigned char buf[65536];
    // The master is non-blocking, so read fails as soon as the queue is empty, and that ends the
    // loop.
    ssize_t n;
    while ((n = read(m_master, buf, sizeof(buf))) > 0) out.insert(out.end(), buf, buf + n);
    return out;
  }
  // Returns a copy, so a test can inspect the list while the board thread is still appending.
  std::vector<Command> Commands() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
  }

private:
  void Loop() {
    Bytes in;
    while (!m_stop) {
      pollfd fd = {m_master, POLLIN, 0};
      // The 20 ms limit bounds how long StopRunning waits for the thread to see m_stop.
      if (poll(&fd, 1, 20) <= 0) continue;
      unsigned char buf[4096];
      // Never block: while the device side is closed the master reports
      // a hang-up without data.
      ssize_t n = read(m_master, buf, sizeof(buf));
      if (n <= 0) {
        // During a hang-up poll returns at once, so without this pause the loop would spin.
        HQ_Sleep(1);
        continue;
      }
      // A read may end inside a frame or hold several, so the bytes gather here until a frame is
      // complete.
      in.insert(in.end(), buf, buf + n);
      while (in.size() >= 12) {
        // L is stored low byte first and counts the 2-byte id plus the data; 4 bytes before it,
        // its own 2 and 4 at the end make L + 10. One data word gives L = 4, a 14-byte frame with
        // its data at bytes 8 and 9. The smallest frame, an id alone, has 12.
        size_t L = in[4] | (in[5] << 8);
        if (in.size() < L + 10) break;
        Command c{static_cast<uint16_t>(in[6] | (in[7] << 8)), Bytes(in.begin() + 8, in.begin() + 6 + static_cast<long>(L))};
        in.erase(in.begin(), in.begin() + static_cast<long>(L) + 10);
        {
          // Recorded before the answer goes out, so a command is already in the list when the
          // device sees its acknowledgement. The lock is released before Send, which may wait for
          // seconds.
          std::lock_guard<std::mutex> guard(m_lock);
          m_commands.push_back(c);
        }
        if (answer) Send(answer(c));
      }
    }
  }

  int m_master = -1;
  std::string m_path;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::vector<Command> m_commands;  // guarded by m_lock
};

// A board of protocol version 2 with a 64-byte buffer that knows its
// version and serial number and acknowledges everything else.
Bytes GoodBoard(const Command& c) {
  switch (c.id) {
    case 0xFF: return Frame(0x1FF, U16s({0, 2, 64}));
    case 0x00: {
      // The text replies carry a zero status word, the character count and then the characters.
      Bytes b = U16s({0, 6});
      for (char ch : std::string("v1.2.3")) b.push_back(static_cast<unsigned char>(ch));
      return Frame(0x100, b);
    }
    case 0x11: {
      Bytes b = U16s({0, 3});
      for (char ch : std::string("SN7")) b.push_back(static_cast<unsigned char>(ch));
      return Frame(0x111, b);
    }
    // A reply's id is the command's id plus 0x100, so 0xFE is answered as 0x1FE.
    default: return Frame(static_cast<uint16_t>(c.id + 0x100), U16s({0}));
  }
}

constexpr int kBaud = 256000;

TEST(SerialDevice, OpensWithHandshakeAndWritesAcknowledgedRegisters) {
  PtyBoard board;
  ASSERT_FALSE(board.Path().empty());
  board.answer = GoodBoard;
  board.Run();
  CRadarDevice_Serial device;
  CountingListener listener;
  device.AddRadarDeviceListener(&listener, 5);
  CBaseStringA text;
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "Unknown");
  ASSERT_EQ(device.OpenByPortName(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 1, 1, 1000, 150), 1);
  EXPECT_EQ(listener.connects.load(), 1);
  EXPECT_EQ(device.IsConnected(), 1);
  EXPECT_EQ(device.IsInCmdMode(), 0);
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "v1.2.3");
  device.GetSerialNumber(&text);
  EXPECT_STREQ(text.GetString(), "SN7");

  ASSERT_EQ(device.StartCmdMode(2, 1000, 150), 1);
  // Thirty registers exceed one frame for a 64-byte buffer. Twelve items of 4 bytes plus the
  // 2-byte leading word are 50 data bytes, 62 with framing; a thirteenth would make 66. Hence
  // three writes of 12, 12 and 6.
  std::vector<tagRADAR_REGISTER_ITEM> items(30);
  for (int i = 0; i < 30; ++i) items[static_cast<size_t>(i)] = {static_cast<uint32_t>(0x40 + i), static_cast<uint32_t>(0x1000 + i)};
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A8_D16, 1, 0x60, 30, items.data()), 1);
  EXPECT_EQ(device.StopCmdMode(1000), 1);

  auto cmds = board.Commands();
  // The first four commands belong to the open: handshake, version, serial number, end of command
  // mode. The rest are StartCmdMode, the three writes and StopCmdMode.
  EXPECT_EQ(IdsOf(cmds), (std::vector<uint16_t>{0xFF, 0x00, 0x11, 0xFE, 0xFF, 0x01, 0x01, 0x01, 0xFE}));
  EXPECT_EQ(cmds[0].data, U16s({2}));
  ASSERT_EQ(cmds[5].data.size(), 2u + 12 * 4);
  EXPECT_EQ(Bytes(cmds[5].data.begin(), cmds[5].data.begin() + 6), (Bytes{0x60, 0x00, 0x40, 0x00, 0x00, 0x10}));
  EXPECT_EQ(cmds[7].data.size(), 2u + 6 * 4);

  device.Close();
  // The second Close must not report another disconnect.
  device.Close();
  EXPECT_EQ(listener.disconnects.load(), 1);
  EXPECT_EQ(device.IsConnected(), 0);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  EXPECT_EQ(device.WriteCmdData(items.size() ? reinterpret_cast<const unsigned char*>("x") : nullptr, 1, 10), 0);
  // The listener is declared after the device and so destroyed first; it has to be unregistered
  // before the test ends.
  device.DelAllRadarDeviceListener();
}

TEST(SerialDevice, OpensByPortNumberThroughThePathPattern) {
  PtyBoard board;
  board.answer = GoodBoard;
  board.Run();
  CSerialUtil::SetPortPathPattern("/dev/pts/%d");
  CRadarDevice_Serial device;
  int ok = device.OpenByPortNum(board.Number(), kBaud, 8, 0, 0, 2, 0, 0, 0, 500, 150);
  // The pattern is shared by the whole process. It is reset before the assertion, which would
  // leave the test on failure and pass the pattern on to later tests.
  CSerialUtil::SetPortPathPattern(nullptr);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(device.GetSerialPort()->GetPortPath(), board.Path());
  EXPECT_TRUE(board.Commands().empty());  // no handshake asked for
}

TEST(SerialDevice, StreamArrivesCompleteAndInOrderAcrossTheRing) {
  PtyBoard board;
  CRadarDevice_Serial device;
  ASSERT_EQ(device.OpenByPortName(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 0, 0, 500, 150), 1);
  const size_t total = 3 * 1024 * 1024;  // many times the ring
  // Sending needs its own thread: the terminal cannot hold 3 MiB, so Send waits until the loop
  // below has fetched some of it.
  std::thread sender([&] {
    Bytes chunk;
    for (size_t at = 0; at < total; at += chunk.size()) {
      chunk.resize(std::min<size_t>(7001, total - at));
      // 251 does not divide a power of two, so a lost or repeated run of such a length shifts the
      // pattern: 4096 missing bytes move it by 80.
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>((at + i) % 251);
      board.Send(chunk);
    }
  });
  size_t received = 0;
  bool inOrder = true;
  std::deque<tagRADAR_DATA_BUFFER> held;  // keep a few blocks lent out at a time
  // Counts fetches in a row that brought nothing; 100 of them at 50 ms end the loop after about 5
  // seconds without data.
  int idle = 0;
  while (received < total && idle < 100) {
    tagRADAR_DATA_BUFFER block;
    if (!device.FetchDataBuffer(&block, 50)) {
      ++idle;
      continue;
    }
    idle = 0;
    for (int i = 0; i < block.length && inOrder; ++i)
      inOrder = block.data[i] == static_cast<unsigned char>((received + static_cast<size_t>(i)) % 251);
    received += static_cast<size_t>(block.length);
    held.push_back(block);
    // Up to five blocks stay uncommitted while more data arrives, and the oldest is given back
    // first.
    if (held.size() > 5) {
      device.CommitDataBuffer(&held.front());
      held.pop_front();
    }
  }
  sender.join();
  for (auto& block : held) device.CommitDataBuffer(&block);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, total);
}

TEST(SerialDevice, CommandReadsKeepSurplusBytesForTheNextRead) {
  PtyBoard board;
  CRadarDevice_Serial device;
  ASSERT_EQ(device.OpenByPortName(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 0, 0, 500, 150), 1);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 20), 0);  // nothing received yet
  Bytes sent(64);
  for (int i = 0; i < 64; ++i) sent[static_cast<size_t>(i)] = static_cast<unsigned char>(i + 1);
  board.Send(sent);
  unsigned char first[10] = {};
  EXPECT_EQ(device.ReadCmdData(first, 10, 2000, 1), 10);
  EXPECT_EQ(Bytes(first, first + 10), Bytes(sent.begin(), sent.begin() + 10));
  unsigned char rest[54] = {};
  EXPECT_EQ(device.ReadCmdData(rest, 54, 2000, 1), 54);
  EXPECT_EQ(Bytes(rest, rest + 54), Bytes(sent.begin() + 10, sent.end()));

  // Without readAll the first bytes end the read; cleaning drops what is left.
  board.Send(Bytes{1, 2, 3, 4, 5});
  unsigned char some[100];
  // Anything from 1 to 5 bytes is correct here, depending on how many have arrived when the read
  // returns.
  int n = device.ReadCmdData(some, 100, 2000, 0);
  EXPECT_GE(n, 1);
  EXPECT_EQ(some[0], 1);
  device.CleanCmdBuffer(0);
  EXPECT_EQ(device.ReadCmdData(some, 100, 0, 0), 0);
}

TEST(SerialDevice, WriteReportsTheBytesActuallyWritten) {
  PtyBoard board;  // never reads: the port's queue fills up
  CRadarDevice_Serial device;
  ASSERT_EQ(device.OpenByPortName(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 0, 0, 500, 150), 1);
  Bytes big(4 * 1024 * 1024, 0x5A);
  int written = device.WriteCmdData(big.data(), static_cast<int>(big.size()), 100);
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<int>(big.size()));
  // While the queue stays full a further write sends nothing and says so.
  Bytes more = {9, 9, 9};
  EXPECT_EQ(device.WriteCmdData(more.data(), 3, 20), 0);
  // Draining checks the reported count and also makes room for the next write.
  EXPECT_EQ(board.Drain().size(), static_cast<size_t>(written));
  Bytes small = {1, 2, 3};
  EXPECT_EQ(device.WriteCmdData(small.data(), 3, 100), 3);
  // Exactly these three bytes arrive, which shows that the refused write of nines left nothing in
  // the queue.
  EXPECT_EQ(board.Drain(), small);
}

TEST(SerialDevice, BoardClosingIsOneDisconnectAndTheDeviceReopens) {
  CountingListener listener;
  CRadarDevice_Serial device;
  device.AddRadarDeviceListener(&listener, 0);
  {
    PtyBoard board;
    ASSERT_EQ(device.OpenByPortName(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 0, 0, 500, 150), 1);
    // Held open so the terminal's number is not handed to another test's
    // board before the reconnect below.
    int hold = open(board.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(hold, 0);
    // Closing the master hangs up the slave; the device has to notice this by itself, so the test
    // waits for the listener's event.
    board.CloseMaster();
    ASSERT_EQ(listener.disconnected.Wait(10000), 1);
    EXPECT_EQ(device.IsConnected(), 0);
    tagRADAR_DATA_BUFFER block;
    EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
    unsigned char buf[4];
    EXPECT_EQ(device.ReadCmdData(buf, 4, 10, 1), 0);
    EXPECT_EQ(device.StartCmdMode(2, 10, 0), 0);
    EXPECT_EQ(device.ReConnect(), 0);  // the port has gone
    // Closing after the loss must not add a second disconnect, as the counts below check.
    device.Close();
    close(hold);
  }
  EXPECT_EQ(listener.connects.load(), 1);
  EXPECT_EQ(listener.disconnects.load(), 1);

  PtyBoard again;
  again.answer = GoodBoard;
  again.Run();
  ASSERT_EQ(device.OpenByPortName(again.Path().c_str(), kBaud, 8, 0, 0, 2, 1, 0, 0, 500, 150), 1);
  EXPECT_EQ(listener.connects.load(), 2);
  EXPECT_EQ(device.IsInCmdMode(), 1);
  // Reconnecting a live device drops the connection first, so it adds one disconnect as well as
  // one connect.
  EXPECT_EQ(device.ReConnect(), 1);
  EXPECT_EQ(listener.connects.load(), 3);
  EXPECT_EQ(listener.disconnects.load(), 2);
  device.DelAllRadarDeviceListener();
}

TEST(SerialDevice, ProbeAnswersOnlyForABoard) {
  PtyBoard board;
  board.answer = GoodBoard;
  board.Run();
  CBaseStringA version, serial;
  EXPECT_EQ(CRadarDevice_Serial::IsRadarDevice(board.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 1, 1, 500, 20, &version,
                                               &serial),
            1);
  EXPECT_STREQ(version.GetString(), "v1.2.3");
  EXPECT_STREQ(serial.GetString(), "SN7");

  // Run is not called, so everything the probe writes stays queued for Drain to count: four frames
  // of 14 bytes and two of 12, 80 in all.
  PtyBoard silent;
  EXPECT_EQ(CRadarDevice_Serial::IsRadarDevice(silent.Path().c_str(), kBaud, 8, 0, 0, 2, 0, 1, 0, 30, 10, &version,
                                               nullptr),
            0);
  // Five handshake attempts (version 0 without data), then the close of
  // command mode that an open without keepCmdMode always sends.
  EXPECT_EQ(silent.Drain().size(), 5 * 14u - 2 + 12);
  CSerialUtil port;  // the probe left the port closed
  EXPECT_EQ(port.OpenSerial(silent.Path().c_str(), kBaud, 8, 0, 0), 1);
  EXPECT_EQ(CRadarDevice_Serial::IsRadarDevice("/dev/nonexistent-tty", kBaud, 8, 0, 0, 2, 0, 1, 0, 30, 10, nullptr,
                                               nullptr),
            0);
}

TEST(SerialDevice, FailedHandshakeClosesThePort) {
  PtyBoard silent;
  CountingListener listener;
  CRadarDevice_Serial device;
  device.AddRadarDeviceListener(&listener, 0);
  // With no answer the open fails before any connect is reported, so no disconnect may follow
  // either.
  EXPECT_EQ(device.OpenByPortName(silent.Path().c_str(), kBaud, 8, 0, 0, 2, 1, 0, 0, 30, 10), 0);
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(listener.connects.load(), 0);
  EXPECT_EQ(listener.disconnects.load(), 0);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  device.DelAllRadarDeviceListener();
}

}  // namespace
