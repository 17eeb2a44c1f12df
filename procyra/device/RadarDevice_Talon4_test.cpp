/*
 * Runs the device over loopback sockets against a board played inside the test process, covering
 * open, streaming, command traffic, disconnects, cancelled reads and blocked writes. Where a data
 * connection is opened, AcceptData runs on its own thread beside the blocking Open and is joined
 * afterwards. Stream data comes from Pattern, whose bytes depend only on their position, and
 * ReceivePattern fetches, checks and commits it block by block. Listener counts show which
 * connects and disconnects were reported.
 */
#include "procyra/device/RadarDevice_Talon4.h"
#include "procyra/device/DeviceTestSupport.h"
#include "procyra/device/Talon4BoardTestSupport.h"

#include "commora/BaseEvent.h"
#include "commora/BaseTime.h"
#include "commora/SocketUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace {

using namespace device_test;

// Fetches until total bytes came or the stream stalls; checks the pattern.
size_t ReceivePattern(CRadarDevice_Talon4& device, size_t offset, size_t total, bool* inOrder) {
  // Doubles as the position of the next block within the expected stream, so the check carries on
  // correctly whatever block sizes the device hands out.
  size_t received = 0;
  int idle = 0;
  *inOrder = true;
  // Only consecutive empty fetches count as a stall: 100 of them at 50 ms each give up after
  // roughly 5 seconds, and one block starts the count again.
  while (received < total && idle < 100) {
    tagRADAR_DATA_BUFFER block;
    if (!device.FetchDataBuffer(&block, 50)) {
      ++idle;
      continue;
    }
    idle = 0;
    // Comparison ends at the first wrong byte, but fetching goes on, so the returned count still
    // tells lost bytes from altered ones.
    for (int i = 0; i < block.length && *inOrder; ++i)
      *inOrder = block.data[i] == static_cast<unsigned char>((offset + received + static_cast<size_t>(i)) % 251);
    received += static_cast<size_t>(block.length);
    device.CommitDataBuffer(&block);
  }
  return received;
}

// The byte at position p is p % 251. Because 251 is no power of two, a lost or swapped block shows
// up: dropping 256 bytes shifts the values by 5, and a second chunk of 65521 bytes starts with 10,
// not 0.
Bytes Pattern(size_t offset, size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>((offset + i) % 251);
  return b;
}

TEST(Talon4Device, StreamsInOrderAndKeepsCommandsBetweenRuns) {
  LoopbackBoard board;
  board.answer = GoodAnswer;
  board.ServeCommands();
  CRadarDevice_Talon4 device;
  CountingListener listener;
  device.AddRadarDeviceListener(&listener, 0);
  std::thread acceptor([&] { board.AcceptData(); });
  ASSERT_EQ(device.Open("127.0.0.1", board.dataPort, board.cmdPort, nullptr, 2, 0, 0, 0, 1000, 150), 0 + 1);
  acceptor.join();
  EXPECT_EQ(listener.connects.load(), 1);
  EXPECT_EQ(device.IsConnected(), 1);

  // Bytes sent before Start are drained by it (a longer drain than the
  // board's 100 ms, so a busy machine's late receive thread still drains).
  board.SendData(Bytes(1000, 0xEE));
  device.SetStartDrainMs(1000);
  device.Start();
  device.SetStartDrainMs(100);
  const size_t total = 8 * 1024 * 1024;
  // Sends from a second thread while this one fetches, since a send can block once the socket
  // buffers are full. The 8 MiB go out as 128 chunks of 65521 bytes and a last one of 1920.
  std::thread sender([&] {
    for (size_t at = 0; at < total; at += 65521) board.SendData(Pattern(at, std::min<size_t>(65521, total - at)));
  });
  bool inOrder = false;
  EXPECT_EQ(ReceivePattern(device, 0, total, &inOrder), total);
  EXPECT_TRUE(inOrder);
  sender.join();
  device.Stop();

  // Between runs the command socket still works.
  EXPECT_EQ(device.StartCmdMode(3, 1000, 150), 1);
  EXPECT_EQ(device.GetWriteBufferMaxSize(), 512);
  tagRADAR_REGISTER_ITEM item = {0x10, 0x20};
  EXPECT_EQ(device.WriteFPGARegisterItemList(REGISTER_A16_D16, 0x40, 1, &item), 1);
  EXPECT_EQ(device.StopCmdMode(1000), 1);
  // One id for each of the three calls above, in call order; an extra or missing command would
  // change the list.
  EXPECT_EQ(board.WaitIds(3), (std::vector<uint16_t>{0xFF, 0x01, 0xFE}));

  // A second run starts with the drain again and streams on.
  device.Start();
  // The pattern begins at position 0 again, so a byte left over from the first run would break the
  // order check. Sending starts after Start has returned, to keep the new bytes out of its drain.
  std::thread more([&] { board.SendData(Pattern(0, 300000)); });
  EXPECT_EQ(ReceivePattern(device, 0, 300000, &inOrder), 300000u);
  EXPECT_TRUE(inOrder);
  more.join();
  device.Stop();
  device.Close();
  EXPECT_EQ(listener.disconnects.load(), 1);
  EXPECT_EQ(device.IsConnected(), 0);
  device.DelAllRadarDeviceListener();
}

TEST(Talon4Device, RefusedConnectionsFailTheOpen) {
  int freePort = 0;
  // Listening on port 0 lets the system pick an unused port; closing the socket right away leaves
  // a port number that refuses connections.
  int probe = SocketListen("127.0.0.1", 0, 1, &freePort);
  SocketClose(probe);  // nobody listens there now
  LoopbackBoard board;
  // Each case refuses one of the two connections and offers a listening port for the other, so a
  // half-made connection must also count as a failed open with no listener call.
  struct Case {
    const char* what;
    int dataPort, cmdPort;
  } cases[] = {{"data refused", freePort, board.cmdPort}, {"command refused", board.dataPort, freePort}};
  for (const auto& c : cases) {
    CRadarDevice_Talon4 device;
    CountingListener listener;
    device.AddRadarDeviceListener(&listener, 0);
    EXPECT_EQ(device.Open("127.0.0.1", c.dataPort, c.cmdPort, nullptr, 2, 0, 0, 0, 100, 10), 0) << c.what;
    EXPECT_EQ(device.IsConnected(), 0) << c.what;
    EXPECT_EQ(listener.connects.load(), 0) << c.what;
    EXPECT_EQ(listener.disconnects.load(), 0) << c.what;
    device.DelAllRadarDeviceListener();
  }
}

TEST(Talon4Device, CommandPortZeroConnectsDataOnly) {
  LoopbackBoard board;
  CRadarDevice_Talon4 device;
  std::thread acceptor([&] { board.AcceptData(); });
  ASSERT_EQ(device.Open("127.0.0.1", board.dataPort, 0, nullptr, 2, 0, 0, 0, 100, 10), 1);
  acceptor.join();
  EXPECT_EQ(device.IsConnected(), 1);
  unsigned char buf[8];
  // With no command connection, reading, writing and entering command mode all answer 0, although
  // the device counts as connected through its data socket.
  EXPECT_EQ(device.ReadCmdData(buf, 8, 10, 1), 0);
  EXPECT_EQ(device.WriteCmdData(buf, 8, 10), 0);
  EXPECT_EQ(device.StartCmdMode(2, 10, 0), 0);
}

TEST(Talon4Device, FailedHandshakeStillOpens) {
  LoopbackBoard board;  // the command peer never answers
  board.ServeCommands();
  CRadarDevice_Talon4 device;
  CountingListener listener;
  device.AddRadarDeviceListener(&listener, 0);
  std::thread acceptor([&] { board.AcceptData(); });
  // Open still answers 1 and reports the connect; the failed handshake shows only in the command
  // mode flag and in the version text "Unknown".
  EXPECT_EQ(device.Open("127.0.0.1", board.dataPort, board.cmdPort, nullptr, 2, 1, 1, 0, 20, 10), 1);
  acceptor.join();
  EXPECT_EQ(listener.connects.load(), 1);
  EXPECT_EQ(device.IsInCmdMode(), 0);
  CBaseStringA version;
  device.GetVersion(&version);
  EXPECT_STREQ(version.GetString(), "Unknown");
  device.DelAllRadarDeviceListener();
}

TEST(Talon4Device, BoardClosingTheDataConnectionIsOneDisconnect) {
  LoopbackBoard board;
  CRadarDevice_Talon4 device;
  CountingListener listener;
  device.AddRadarDeviceListener(&listener, 0);
  std::thread acceptor([&] { board.AcceptData(); });
  ASSERT_EQ(device.Open("127.0.0.1", board.dataPort, 0, nullptr, 2, 0, 0, 0, 100, 10), 1);
  acceptor.join();
  device.Start();
  board.SendData(Pattern(0, 5000));
  board.CloseData();
  // Waiting for the report first means that the fetches below run after the connection is gone, so
  // the 5000 bytes can come only from what the device had already taken in.
  ASSERT_EQ(listener.disconnected.Wait(10000), 1);
  // What came before the close is not lost.
  bool inOrder = false;
  EXPECT_EQ(ReceivePattern(device, 0, 5000, &inOrder), 5000u);
  EXPECT_TRUE(inOrder);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  EXPECT_EQ(device.IsConnected(), 0);
  device.Stop();
  device.Close();
  // The explicit Close after the board's own close must not report a second disconnect.
  EXPECT_EQ(listener.disconnects.load(), 1);
  EXPECT_EQ(listener.connects.load(), 1);
  device.DelAllRadarDeviceListener();
}

TEST(Talon4Device, CancelReadEndsAWaitingCommandRead) {
  LoopbackBoard board;
  board.ServeCommands();
  CRadarDevice_Talon4 device;
  std::thread acceptor([&] { board.AcceptData(); });
  ASSERT_EQ(device.Open("127.0.0.1", board.dataPort, board.cmdPort, nullptr, 2, 0, 0, 0, 100, 10), 1);
  acceptor.join();
  // -1 means the read has not returned yet; it differs from the 0 expected of a cancelled read, so
  // the loop below can wait on it.
  std::atomic<int> got{-1};
  uint32_t start = MS_GetTime();
  std::thread reader([&] {
    unsigned char buf[16];
    got = device.ReadCmdData(buf, 16, 60000, 1);
  });
  while (board.Ids().empty() && MS_GetTime() - start < 200) HQ_Sleep(1);  // give the read time to begin
  device.CancelRead();
  // The cancel may land before the read cleared the flag: repeat it.
  while (got.load() < 0) {
    device.CancelRead();
    HQ_Sleep(5);
  }
  reader.join();
  EXPECT_EQ(got.load(), 0);
  // The read's own time-out is 60 seconds, so returning within 30 shows that the cancel ended it.
  EXPECT_LT(MS_GetTime() - start, 30000u);
}

TEST(Talon4Device, CleanDropsWaitingCommandBytes) {
  LoopbackBoard board;
  // Replies carry the command id plus 0x100, so 0x34 is answered by 0x134. Command 0x33 gets an
  // unrelated frame 0x1234 first and its own 0x133 behind it.
  board.answer = [](uint16_t id, const Bytes&) {
    Bytes twice = Frame(static_cast<uint16_t>(id + 0x100), U16s({0}));
    Bytes stale = Frame(0x1234, U16s({9}));
    stale.insert(stale.end(), twice.begin(), twice.end());
    return id == 0x33 ? stale : twice;
  };
  board.ServeCommands();
  CRadarDevice_Talon4 device;
  ASSERT_EQ(device.Open("127.0.0.1", 0, board.cmdPort, nullptr, 2, 0, 0, 0, 100, 10), 1);
  EXPECT_EQ(device.IsConnected(), 1);
  // The acknowledgement that follows a stale frame is found only after a clean.
  EXPECT_EQ(device.SendCommand_NoCheckAck(0x33, nullptr, 0), 0);
  board.WaitIds(1);  // sent: on loopback it is already queued here
  // Frames 0x1234 and 0x133 are already queued ahead of the 0x134 that answers this command, so
  // they have to be dropped before it is sent.
  EXPECT_EQ(device.SendCommand(0x34, nullptr, 0, CheckCmdAckData_RetCode, 0, 1000), 0);
}

TEST(Talon4Device, ABoardThatStopsReadingCommandsHoldsAWriteOnlyForItsTimeOut) {
  // The board takes the command connection and never reads from it.
  int cmdPort = 0;
  int listenFd = SocketListen("127.0.0.1", 0, 4, &cmdPort);
  ASSERT_GE(listenFd, 0);
  CRadarDevice_Talon4 device;
  device.SetServer("127.0.0.1", 0, cmdPort);
  ASSERT_EQ(device.ConnectServer(nullptr), 1);
  int peer = SocketAccept(listenFd, 10000);
  ASSERT_GE(peer, 0);
  const Bytes big(16 << 20, 0x5A);  // far more than the socket buffers hold
  // The write runs on another thread so that the 10 second wait can notice one that ignores its 50
  // ms time-out, where a direct call would hang the test.
  auto write = std::async(std::launch::async, [&] {
    return device.WriteCmdData(big.data(), static_cast<int>(big.size()), 50);
  });
  bool returned = write.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the write ignored its time-out";
  if (!returned) SocketClose(peer);  // lets the blocked send fail
  int sent = write.get();
  // Some bytes fit into the socket buffers before they fill, so the result is a partial count,
  // neither 0 nor the full 16 MiB.
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int>(big.size()));
  auto close = std::async(std::launch::async, [&] { device.Close(); });
  EXPECT_EQ(close.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  close.get();
  // The peer is closed once only, here or in the failure path above; a second close could hit a
  // descriptor number that was reused meanwhile.
  if (returned) SocketClose(peer);
  SocketClose(listenFd);
}

}  // namespace
