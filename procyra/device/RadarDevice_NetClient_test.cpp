/*
 * Runs a network radar device against a loopback server that plays the far end of its data and
 * command connections. Device calls that wait for a reply mostly run in std::async, while the test
 * thread reads the request, checks its bytes and sends a chosen answer. Requests and replies share
 * one frame: three little-endian 32-bit words, holding the id, a second word and the payload
 * length in bytes, then the payload. The data connection carries plain bytes without frames.
 */
#include "procyra/device/RadarDevice_NetClient.h"

#include "commora/BaseTime.h"
#include "commora/SocketUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace {

using Bytes = std::vector<unsigned char>;

void PutU32(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The length word counts bytes, not words: three words give 12 header bytes whose last four hold
// 12, then 12 payload bytes.
Bytes Reply(uint32_t id, const std::vector<uint32_t>& words) {
  Bytes r;
  PutU32(&r, id);
  PutU32(&r, 0);
  PutU32(&r, static_cast<uint32_t>(words.size() * 4));
  for (uint32_t w : words) PutU32(&r, w);
  return r;
}

// The top byte is cast first because a byte of 0x80 or more shifted by 24 does not fit a signed
// int. Nothing checks bounds, so b must hold at + 4 bytes.
uint32_t U32At(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Another instance's network output on 127.0.0.1: a data port that
// streams and a command port that reads requests; the test decides what
// the command peer answers.
class LoopbackServer {
public:
  // Filled in by SocketListen: the constructor asks for port 0, so the system picks free ports and
  // runs do not collide.
  int dataPort = 0, cmdPort = 0;
  LoopbackServer() {
    m_dataListen = SocketListen("127.0.0.1", 0, 4, &dataPort);
    m_cmdListen = SocketListen("127.0.0.1", 0, 4, &cmdPort);
  }
  ~LoopbackServer() {
    SocketClose(dataPeer);
    SocketClose(cmdPeer);
    SocketClose(m_dataListen);
    SocketClose(m_cmdListen);
  }
  bool AcceptData() { return (dataPeer = SocketAccept(m_dataListen, 10000)) >= 0; }
  bool AcceptCmd() { return (cmdPeer = SocketAccept(m_cmdListen, 10000)) >= 0; }
  void SendData(const Bytes& b) { ASSERT_EQ(SocketSendAll(dataPeer, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size())); }
  void SendCmd(const Bytes& b) { ASSERT_EQ(SocketSendAll(cmdPeer, b.data(), static_cast<int>(b.size())), static_cast<int>(b.size())); }
  // Reads one whole request (12-byte header and its payload).
  Bytes ReadRequest() {
    Bytes header = ReadExactly(12);
    // The length at offset 8 may be read only from a complete header, so a short one is handed
    // back as it is.
    if (header.size() < 12) return header;
    Bytes payload = ReadExactly(U32At(header, 8));
    header.insert(header.end(), payload.begin(), payload.end());
    return header;
  }
  void CloseCmd() {
    SocketClose(cmdPeer);
    // The destructor closes cmdPeer again, and by then the system may have given the old number to
    // another descriptor.
    cmdPeer = -1;
  }
  void CloseData() {
    SocketClose(dataPeer);
    dataPeer = -1;
  }
  // The next request: on a new command connection when the device made
  // one (the old one is closed then), else on the current one.
  Bytes ReadRequestOnNewestConnection() {
    pollfd fds[2] = {{m_cmdListen, POLLIN, 0}, {cmdPeer, POLLIN, 0}};
    // The listening socket is checked first, so a waiting new connection wins even if the old one
    // is readable too, as it is once its far end has closed. After a time-out the current
    // connection is still tried.
    if (poll(fds, 2, 10000) > 0 && (fds[0].revents & POLLIN)) {
      CloseCmd();
      if (!AcceptCmd()) return {};
    }
    return ReadRequest();
  }
  int dataPeer = -1, cmdPeer = -1;

private:
  // Loops because recv may return only part of what was asked. A time-out, a close or an error
  // ends the loop, and a result shorter than n is the only sign of it.
  Bytes ReadExactly(size_t n) {
    Bytes out(n);
    size_t got = 0;
    while (got < n) {
      if (SocketWaitReadable(cmdPeer, 10000) != 1) break;
      ssize_t r = recv(cmdPeer, out.data() + got, n - got, 0);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
  }
  int m_dataListen = -1, m_cmdListen = -1;
};

class NetClientTest : public ::testing::Test {
protected:
  // The accepts can follow Start on the same thread because the listening sockets queue
  // connections until they are accepted. A failed ASSERT leaves only this helper, not the calling
  // test.
  void StartBoth() {
    device.SetServer("127.0.0.1", server.dataPort, server.cmdPort);
    device.Start();
    ASSERT_TRUE(server.AcceptData());
    ASSERT_TRUE(server.AcceptCmd());
    ASSERT_EQ(device.IsConnected(), 1);
  }
  // Declared before device and so destroyed after it: the server's sockets outlive the device's
  // shutdown.
  LoopbackServer server;
  CRadarDevice_NetClient device;
};

TEST_F(NetClientTest, ReadRequestBytesAndReplyReassembledAcrossReads) {
  StartBoth();
  tagRADAR_REGISTER_ITEM items[3] = {{0x11, 0}, {0x22, 0}, {0x33, 0}};
  // The read waits for its reply, so it needs its own thread. items may be checked only after
  // result.get(), which orders the other thread's writes before the checks.
  auto result = std::async(std::launch::async, [&] {
    return device.ReadRegisterItemList(REGISTER_A32_D32, 1, 0x40, 3, items);
  });
  Bytes request = server.ReadRequest();
  // Id 1, command 0x110 and payload length 0x17 = 23: 11 fixed bytes plus 3 addresses of 4 bytes.
  // The fixed part is the bit type, the 32-bit withChipAddr, 0x40, a zero byte and the 32-bit item
  // count. A read sends no values.
  Bytes expected = {0x01, 0, 0, 0, 0x10, 0, 0, 0, 0x17, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0x40, 0x00, 0x03, 0, 0, 0};
  for (uint32_t a : {0x11u, 0x22u, 0x33u}) PutU32(&expected, a);
  EXPECT_EQ(request, expected);

  // A stray reply for another id, merged with the first bytes of the real
  // one; the rest of the real reply follows a byte at a time.
  Bytes stray = Reply(7, {0xDEAD});
  Bytes real = Reply(1, {0xA1, 0xB2, 0xC3});
  Bytes first = stray;
  // Five bytes cover the real reply's id and one byte of its next word, so these 21 bytes end
  // inside a header. The device must drop 16 and keep 5 until the other 19 arrive.
  first.insert(first.end(), real.begin(), real.begin() + 5);
  server.SendCmd(first);
  for (size_t i = 5; i < real.size(); ++i) server.SendCmd({real[i]});
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(items[0].value, 0xA1u);
  EXPECT_EQ(items[1].value, 0xB2u);
  EXPECT_EQ(items[2].value, 0xC3u);
}

TEST_F(NetClientTest, WritesCarryPairsAndAnswerTheReplyResult) {
  StartBoth();
  const tagRADAR_REGISTER_ITEM items[2] = {{0x1234, 0xABCD}, {0x10, 0x20}};
  // The two write calls differ in the command word, yet both wait for a reply and return its
  // single word. The last case answers 0, which catches a call that returns 1 for any well-formed
  // reply.
  struct Case {
    bool noAck;
    uint32_t command;
    uint32_t answer;
  } cases[] = {{false, 18, 1}, {true, 20, 1}, {false, 18, 0}};
  uint32_t id = 0;
  for (const auto& c : cases) {
    ++id;
    auto result = std::async(std::launch::async, [&] {
      return c.noAck ? device.WriteRegisterItemList_NoCheckAck(REGISTER_A16_D16, 0, 0x41, 2, items)
                     : device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0x41, 2, items);
    });
    Bytes request = server.ReadRequest();
    // Two address and value pairs of 8 bytes follow the 11 fixed bytes, which makes the payload
    // length of 27 checked below.
    ASSERT_EQ(request.size(), 12u + 11u + 16u);
    EXPECT_EQ(U32At(request, 0), id);
    EXPECT_EQ(U32At(request, 4), c.command);
    EXPECT_EQ(U32At(request, 8), 27u);
    EXPECT_EQ(request[12], 1);          // bit type
    EXPECT_EQ(U32At(request, 13), 0u);  // withChipAddr
    EXPECT_EQ(request[17], 0x41);
    EXPECT_EQ(U32At(request, 19), 2u);
    EXPECT_EQ(U32At(request, 23), 0x1234u);
    EXPECT_EQ(U32At(request, 27), 0xABCDu);
    EXPECT_EQ(U32At(request, 31), 0x10u);
    EXPECT_EQ(U32At(request, 35), 0x20u);
    server.SendCmd(Reply(id, {c.answer}));
    EXPECT_EQ(result.get(), static_cast<int>(c.answer));
  }
}

TEST_F(NetClientTest, MalformedRepliesFailAndLeaveItemsUnchanged) {
  StartBoth();
  // Two items need a payload of 8 bytes; the cases declare 12, 4 and 0x7FFFFFF0. The last sends no
  // payload at all, so it must be rejected from the header alone. ReadRequest stays on the current
  // connection, so the first two bad replies must leave it usable.
  struct Case {
    const char* what;
    std::function<Bytes(uint32_t id)> reply;
  } cases[] = {
      {"one value too many", [](uint32_t id) { return Reply(id, {1, 2, 3}); }},
      {"one value short", [](uint32_t id) { return Reply(id, {1}); }},
      {"length beyond any reply", [](uint32_t id) {
         Bytes r;
         PutU32(&r, id);
         PutU32(&r, 0);
         PutU32(&r, 0x7FFFFFF0u);
         return r;
       }},
  };
  uint32_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device.SetReplyTimeoutMs(60000);  // an unframed reply must not leave the request waiting
    tagRADAR_REGISTER_ITEM items[2] = {{1, 0x55}, {2, 0x66}};
    auto result = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 2, items); });
    ++id;
    Bytes request = server.ReadRequest();
    ASSERT_EQ(U32At(request, 0), id);
    server.SendCmd(c.reply(id));
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(items[0].value, 0x55u);
    EXPECT_EQ(items[1].value, 0x66u);
  }
}

TEST_F(NetClientTest, RequestWithoutReplyEndsAfterItsTimeOut) {
  StartBoth();
  device.SetReplyTimeoutMs(50);
  tagRADAR_REGISTER_ITEM item = {1, 0x77};
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item), 0);
  EXPECT_EQ(item.value, 0x77u);
  // A late reply for it is dropped; the next request still works.
  Bytes request = server.ReadRequest();
  // This reply carries id 1 while the next request gets id 2. Ending with 0x42 shows that 0x99 was
  // not taken for the second answer.
  server.SendCmd(Reply(U32At(request, 0), {0x99}));
  device.SetReplyTimeoutMs(10000);
  auto result = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item); });
  request = server.ReadRequest();
  EXPECT_EQ(U32At(request, 0), 2u);
  server.SendCmd(Reply(2, {0x42}));
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(item.value, 0x42u);
}

TEST_F(NetClientTest, ClosedCommandConnectionFailsTheWaitingRequest) {
  StartBoth();
  device.SetReplyTimeoutMs(60000);
  tagRADAR_REGISTER_ITEM item = {1, 0x77};
  auto result = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item); });
  // Reading the request first makes sure the close hits a request already sent. With the long
  // time-out, the close is what should end the call.
  server.ReadRequest();
  server.CloseCmd();
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(item.value, 0x77u);
  // Now unconnected: answers 0 at once and IsConnected tells the truth.
  EXPECT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item), 0);
}

TEST_F(NetClientTest, UnusedDataPortIsIgnoredAndFailedConnectsStillReportConnect) {
  struct Listener : IRadarDeviceListener {
    int connects = 0, disconnects = 0;
    void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { ++connects; }
    void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override { ++disconnects; }
  } listener;
  device.AddRadarDeviceListener(&listener, 0);
  // A port of -1 means that connection is not wanted, so the command connection alone is enough
  // for IsConnected.
  device.SetServer("127.0.0.1", -1, server.cmdPort);
  device.Start();
  ASSERT_TRUE(server.AcceptCmd());
  EXPECT_EQ(device.IsConnected(), 1);
  EXPECT_EQ(listener.connects, 1);
  device.Stop();
  EXPECT_EQ(listener.disconnects, 1);

  // Nobody listens on the data port: connect is reported all the same,
  // but IsConnected says no.
  int deadPort = 0;
  // Taking a free port and closing it at once yields a number on which connects are refused.
  int probe = SocketListen("127.0.0.1", 0, 1, &deadPort);
  SocketClose(probe);
  device.SetServer("127.0.0.1", deadPort, -1);
  device.Start();
  EXPECT_EQ(listener.connects, 2);
  EXPECT_EQ(device.IsConnected(), 0);
  tagRADAR_DATA_BUFFER block;
  EXPECT_EQ(device.FetchDataBuffer(&block, 10), 0);
  device.Stop();
}

TEST_F(NetClientTest, StreamArrivesInOrderInBlocksAndCommandModeDropsIt) {
  StartBoth();
  Bytes sent(100000);
  // The i >> 8 term tells 256-byte stretches apart: sent[0] is 0, while sent[256] is 3328 + 1, or
  // 1 as a byte. With i * 13 alone, swapped stretches would go unseen.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<unsigned char>(i * 13 + (i >> 8));
  server.SendData(sent);
  Bytes got;
  while (got.size() < sent.size()) {
    tagRADAR_DATA_BUFFER block;
    if (!device.FetchDataBuffer(&block, 5000)) break;
    ASSERT_LE(block.length, CRadarDevice_NetClient::kBlockSize);
    got.insert(got.end(), block.data, block.data + block.length);
    device.CommitDataBuffer(&block);
  }
  EXPECT_EQ(got, sent);

  EXPECT_EQ(device.StartCmdMode(1, 100, 100), 1);
  server.SendData({1, 2, 3, 4});
  // Waits until the 4 bytes are counted as dropped. Leaving command mode sooner could let them
  // through as ordinary data ahead of {9, 8}.
  for (int i = 0; i < 10000 && device.GetCmdModeDiscardedBytes() < 4; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(device.GetCmdModeDiscardedBytes(), 4u);
  EXPECT_EQ(device.StopCmdMode(100), 1);
  server.SendData({9, 8});
  tagRADAR_DATA_BUFFER block;
  ASSERT_EQ(device.FetchDataBuffer(&block, 5000), 1);
  EXPECT_EQ(Bytes(block.data, block.data + block.length), Bytes({9, 8}));
}

TEST(NetClientRing, ASmallRingHoldsTheServerBackAndLosesNothing) {
  LoopbackServer server;
  CRadarDevice_NetClient device(4096);
  device.SetServer("127.0.0.1", server.dataPort, -1);
  device.Start();
  ASSERT_TRUE(server.AcceptData());
  Bytes sent(1 << 20);
  // i * 7 alone repeats every 256 bytes; i >> 12 adds 1 per 4096 bytes, the ring size, so laps
  // delivered in the wrong order show up.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
  // Sent from a second thread because 1 MiB may exceed the ring and the socket buffers together; a
  // send on this thread could block with nobody fetching.
  std::thread sender([&] { server.SendData(sent); });
  Bytes got;
  while (got.size() < sent.size()) {
    tagRADAR_DATA_BUFFER block;
    if (!device.FetchDataBuffer(&block, 10000)) break;
    // There is no commit in this loop, so fetching alone has to make room again for 1 MiB to pass
    // through 4096 bytes.
    got.insert(got.end(), block.data, block.data + block.length);
  }
  sender.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
  device.Stop();
}

TEST(NetClientRing, StopEndsAReceiveThatWaitsForRoom) {
  LoopbackServer server;
  CRadarDevice_NetClient device(1024);
  device.SetServer("127.0.0.1", server.dataPort, -1);
  device.Start();
  ASSERT_TRUE(server.AcceptData());
  Bytes sent(8192, 0x33);
  server.SendData(sent);  // more than the ring holds; nobody fetches
  tagRADAR_DATA_BUFFER block;
  // A successful fetch proves that receiving has begun before Stop is called.
  ASSERT_EQ(device.FetchDataBuffer(&block, 10000), 1);
  device.Stop();  // returns although the receive thread had bytes left to store
  EXPECT_EQ(device.IsConnected(), 0);
}

TEST_F(NetClientTest, ReConnectCreatesOnlyTheConnectionsThatAreDown) {
  StartBoth();
  SocketClose(server.dataPeer);
  server.dataPeer = -1;
  // The device notices the close some time later, so the test waits for it; an earlier ReConnect
  // could find nothing down.
  for (int i = 0; i < 10000 && device.IsConnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(device.IsConnected(), 0);
  EXPECT_EQ(device.ReConnect(), 1);
  ASSERT_TRUE(server.AcceptData());
  EXPECT_EQ(device.IsConnected(), 1);
  // The command connection was left as it was: a request still goes through it.
  tagRADAR_REGISTER_ITEM item = {5, 0};
  auto result = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item); });
  Bytes request = server.ReadRequest();
  server.SendCmd(Reply(U32At(request, 0), {0x66}));
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(item.value, 0x66u);
}

TEST_F(NetClientTest, CancelReadEndsAWaitingFetch) {
  StartBoth();
  // The time-out is so long that a prompt 0 must come from a cancel. Cancelling every 5 ms makes
  // the result independent of when the fetch really begins.
  auto fetch = std::async(std::launch::async, [&] {
    tagRADAR_DATA_BUFFER block;
    return device.FetchDataBuffer(&block, 600000);
  });
  while (fetch.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) device.CancelRead();
  EXPECT_EQ(fetch.get(), 0);
}

TEST(NetClientFixed, AnswersOfADeviceWithoutCommandChannel) {
  CRadarDevice_NetClient device;
  CBaseStringA text;
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "NET_1.0.0");
  EXPECT_EQ(device.GetSourceType(), 6);
  EXPECT_EQ(device.GetRegisterItemReadMaxCount(REGISTER_A16_D16, 0), 100);
  tagRADAR_REGISTER_ITEM item = {1, 2};
  EXPECT_EQ(device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item), 0);  // never connected
  EXPECT_EQ(device.ReadFPGARegisterItemList(REGISTER_A16_D16, 0, 1, &item), 0);
  EXPECT_EQ(device.WriteCmdData(nullptr, 0, 0), 0);
}

TEST_F(NetClientTest, AFetchNeverWaitsForARegisterReply) {
  StartBoth();
  device.SetReplyTimeoutMs(60000);
  tagRADAR_REGISTER_ITEM item = {1, 0x77};
  auto request = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item); });
  server.ReadRequest();  // the request now waits for a reply that does not come
  server.SendData({1, 2, 3});
  auto fetch = std::async(std::launch::async, [&] {
    tagRADAR_DATA_BUFFER block{};
    return device.FetchDataBuffer(&block, 5000) ? Bytes(block.data, block.data + block.length) : Bytes();
  });
  // This wait outlasts the fetch's own 5000, so an independent fetch has ended by then. The check
  // is not fatal, because an early return would block in the futures' destructors before CloseCmd
  // could free the request.
  bool fetched = fetch.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(fetched) << "the fetch waited for the register request";
  server.CloseCmd();  // ends the request
  EXPECT_EQ(request.get(), 0);
  EXPECT_EQ(fetch.get(), Bytes({1, 2, 3}));
}

TEST_F(NetClientTest, ACancelBeforeTheFetchIsNotLostAndStartClearsIt) {
  StartBoth();
  // No fetch exists yet, so a cancel that merely woke current waiters would have no effect on the
  // one started next.
  device.CancelRead();
  auto fetch = std::async(std::launch::async, [&] {
    tagRADAR_DATA_BUFFER block{};
    return device.FetchDataBuffer(&block, 600000);
  });
  bool ended = fetch.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Not fatal, so the loop below can still end a fetch that missed the first cancel.
  EXPECT_TRUE(ended) << "the fetch forgot the cancel that came first";
  while (fetch.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) device.CancelRead();
  EXPECT_EQ(fetch.get(), 0);

  // The next run reads again.
  device.Stop();
  // StartBoth accepts into the same two members, so the old descriptors are closed first. The
  // listening sockets stay open on their ports.
  server.CloseData();
  server.CloseCmd();
  StartBoth();
  server.SendData({7});
  tagRADAR_DATA_BUFFER block{};
  ASSERT_EQ(device.FetchDataBuffer(&block, 10000), 1);
  EXPECT_EQ(Bytes(block.data, block.data + block.length), Bytes({7}));
}

TEST_F(NetClientTest, AReplyCutShortDoesNotBreakTheRequestsAfterIt) {
  StartBoth();
  // The header and half the payload of the first request's reply (ids
  // count from 1 after Start); the rest never comes.
  Bytes cut = Reply(1, {0xAAAA, 0xBBBB});
  cut.resize(12 + 4);
  server.SendCmd(cut);
  // The first request must find the partial frame already inside the device: 16 bytes of a 20-byte
  // reply.
  for (int i = 0; i < 10000 && device.GetPartialReplyBytes() < 16; ++i) HQ_Sleep(1);
  ASSERT_EQ(device.GetPartialReplyBytes(), 16);
  device.SetReplyTimeoutMs(50);
  tagRADAR_REGISTER_ITEM items[2] = {{1, 0x55}, {2, 0x66}};
  auto first = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 2, items); });
  EXPECT_EQ(U32At(server.ReadRequest(), 0), 1u);
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(items[0].value, 0x55u);

  device.SetReplyTimeoutMs(10000);
  auto second = std::async(std::launch::async, [&] { return device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 2, items); });
  // If the 16 old bytes were kept, this reply's id would pass for the missing payload word and
  // later frames would be read 4 bytes off. The helper accepts recovery on a new connection or on
  // the old one.
  Bytes request = server.ReadRequestOnNewestConnection();
  ASSERT_EQ(request.size(), 12u + 11u + 8u);
  server.SendCmd(Reply(U32At(request, 0), {0x1234, 0x5678}));
  EXPECT_EQ(second.get(), 1);
  EXPECT_EQ(items[0].value, 0x1234u);
  EXPECT_EQ(items[1].value, 0x5678u);
}

}  // namespace
