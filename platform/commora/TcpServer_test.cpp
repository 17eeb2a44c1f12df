#include "commora/TcpServer.h"

#include "commora/SocketTestSupport.h"
#include "commora/DbgOutput.h"
#include "commora/SocketUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace {

// Upper bound for waiting on an event that must come; only a broken
// server ever reaches it.
constexpr auto kEventLimit = std::chrono::seconds(30);
// More than a loopback connection can buffer when its reader takes nothing
// (a small receive buffer on the reader, at most 4 MiB of send buffer).
constexpr int kStallBytes = 16 * 1024 * 1024;

std::string Pattern(int size, int seed) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131u + static_cast<size_t>(seed) * 7u) & 0xFFu);
  return bytes;
}

using socket_test::ReadExactly;
using socket_test::ReadToEnd;
using socket_test::SameBytes;
using socket_test::WaitReadable;

// Records what the server tells it and lets a test wait for it.
class RecordingListener : public IServerSocketListener {
public:
  // How much of each delivery to consume; default everything.
  std::function<int(const unsigned char*, int)> consume = [](const unsigned char*, int size) { return size; };

  void OnServerSocketCreate(int, int port) override {
    std::lock_guard<std::mutex> guard(m_lock);
    createdPort = port;
  }
  int OnServerClientConnect(int serverId, tagCLIENTSOCKETINFO* client) override {
    std::lock_guard<std::mutex> guard(m_lock);
    EXPECT_EQ(serverId, client->serverId);
    client->userFlag = 1;
    ++connects;
    m_changed.notify_all();
    return refuseAll ? 0 : 1;
  }
  void OnServerCloseClient(int, tagCLIENTSOCKETINFO* client) override {
    std::lock_guard<std::mutex> guard(m_lock);
    EXPECT_EQ(client->socket, -1);
    ++closes;
    m_changed.notify_all();
  }
  int OnServerReceiveData(int, tagCLIENTSOCKETINFO*, const unsigned char* data, int size) override {
    std::lock_guard<std::mutex> guard(m_lock);
    deliveries.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    int used = consume(data, size);
    if (used > 0) consumed.append(reinterpret_cast<const char*>(data), static_cast<size_t>(used));
    m_changed.notify_all();
    return used;
  }

  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kEventLimit, done);
  }
  bool WaitConnects(int n) {
    return WaitFor([&] { return connects >= n; });
  }
  bool WaitCloses(int n) {
    return WaitFor([&] { return closes >= n; });
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  int createdPort = -1;
  int connects = 0;        // guarded by m_lock
  int closes = 0;          // guarded by m_lock
  bool refuseAll = false;  // set before clients connect
  std::vector<std::string> deliveries;  // guarded by m_lock
  std::string consumed;                 // guarded by m_lock
};

// Captures log lines of level 3.
class ErrorLog {
public:
  ErrorLog() { m_previous = DbgSetOutputHook(&ErrorLog::Hook, this); }
  ~ErrorLog() { DbgSetOutputHook(m_previous, nullptr); }
  std::string Text() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_text;
  }

private:
  static void Hook(int level, const char* text, void* context) {
    auto* self = static_cast<ErrorLog*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    if (level >= 3) self->m_text += text;
  }
  DbgOutputHook m_previous;
  std::mutex m_lock;
  std::string m_text;
};

class TcpServerTest : public ::testing::Test {
protected:
  void TearDown() override {
    m_server.Close();
    for (int fd : m_sockets) SocketClose(fd);
  }
  void CreateServer(int sendOnly, int maxClients = 0) {
    ASSERT_EQ(m_server.Create(0, sendOnly, maxClients, &m_listener, 7, "TestServer", "127.0.0.1"), 1);
    m_port = m_server.GetPort();
    ASSERT_GT(m_port, 0);
    EXPECT_EQ(m_listener.createdPort, m_port);
  }
  // A connected client the server has accepted (receiveBuffer > 0 makes a
  // reader that stalls quickly).
  int Connect(int receiveBuffer = 0) {
    int before;
    {
      std::lock_guard<std::mutex> guard(m_listener.m_lock);
      before = m_listener.connects;
    }
    int fd = AsyncConnect("127.0.0.1", m_port, 5000, receiveBuffer, nullptr);
    EXPECT_GE(fd, 0);
    m_sockets.push_back(fd);
    EXPECT_TRUE(m_listener.WaitConnects(before + 1));
    return fd;
  }
  // Sends to every client in the server's order with the client lock held.
  std::vector<int> SendToAll(const std::string& bytes, uint32_t timeoutMs) {
    std::vector<int> results;
    m_server.LockClient();
    for (int i = 0; i < m_server.GetClientCount(); ++i)
      results.push_back(
          m_server.SendData(m_server.GetClient(i), bytes.data(), static_cast<int>(bytes.size()), timeoutMs));
    m_server.UnlockClient();
    return results;
  }
  int ClientCount() {
    m_server.LockClient();
    int n = m_server.GetClientCount();
    m_server.UnlockClient();
    return n;
  }

  RecordingListener m_listener;
  CTCPSocketServer m_server;
  int m_port = -1;
  std::vector<int> m_sockets;
};

TEST_F(TcpServerTest, EveryClientReceivesTheSameBytesInOrder) {
  CreateServer(1);
  int a = Connect();
  int b = Connect();
  std::string first = Pattern(100000, 1), second = Pattern(3, 2);
  EXPECT_EQ(SendToAll(first, 0), (std::vector<int>{100000, 100000}));
  EXPECT_EQ(SendToAll(second, 0), (std::vector<int>{3, 3}));
  m_server.Close();
  EXPECT_TRUE(SameBytes(ReadToEnd(a), first + second));
  EXPECT_TRUE(SameBytes(ReadToEnd(b), first + second));
  EXPECT_EQ(m_listener.closes, 2);
  EXPECT_EQ(m_server.GetPort(), -1);
}

TEST_F(TcpServerTest, PortInUseIsReportedAndTheHolderKeepsWorking) {
  CreateServer(1);
  ErrorLog log;
  CTCPSocketServer second;
  RecordingListener other;
  EXPECT_EQ(second.Create(static_cast<uint16_t>(m_port), 1, 0, &other, 1, "Second", "127.0.0.1"), 0);
  EXPECT_EQ(second.IsCreated(), 0);
  EXPECT_EQ(second.GetPort(), -1);
  EXPECT_EQ(other.createdPort, -1);
  std::string expected = "Second: Cannot listen on 127.0.0.1:" + std::to_string(m_port) + ": ";
  EXPECT_NE(log.Text().find(expected + strerror(EADDRINUSE)), std::string::npos) << log.Text();
  // The first server still serves.
  int a = Connect();
  EXPECT_EQ(SendToAll("still here", 0), (std::vector<int>{10}));
  EXPECT_EQ(ReadExactly(a, 10), "still here");
}

TEST_F(TcpServerTest, AddressThatIsNotLocalIsReported) {
  ErrorLog log;
  CTCPSocketServer server;
  // 192.0.2.1 belongs to a documentation range that no host carries.
  EXPECT_EQ(server.Create(0, 1, 0, nullptr, 0, "Remote", "192.0.2.1"), 0);
  EXPECT_NE(log.Text().find("Remote: Cannot listen on 192.0.2.1:0: "), std::string::npos) << log.Text();
  EXPECT_EQ(server.Create(0, 1, 0, nullptr, 0, "Named", "no.such.host.invalid"), 0);
  EXPECT_NE(log.Text().find("Named: Cannot listen on no.such.host.invalid:0: "), std::string::npos) << log.Text();
}

TEST_F(TcpServerTest, ReceivedBytesAreHandedOnUntilConsumed) {
  CreateServer(0);
  // The listener takes whole 4-byte words only.
  m_listener.consume = [](const unsigned char*, int size) { return size - size % 4; };
  int a = Connect();
  const std::string sent = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  size_t at = 0;
  for (size_t chunk : {5u, 2u, 9u, 10u}) {
    ASSERT_EQ(SocketSendAll(a, sent.data() + at, static_cast<int>(chunk)), static_cast<int>(chunk));
    at += chunk;
    size_t words = at - at % 4;
    ASSERT_TRUE(m_listener.WaitFor([&] { return m_listener.consumed.size() == words; }));
  }
  // Left-over bytes came again in front of the next ones: nothing lost,
  // nothing doubled.
  std::lock_guard<std::mutex> guard(m_listener.m_lock);
  EXPECT_EQ(m_listener.consumed, sent.substr(0, 24));
}

TEST_F(TcpServerTest, ClientThatIsRefusedOrFloodsIsClosedOthersStay) {
  struct Case {
    const char* name;
    std::function<int(const unsigned char*, int)> consume;
    int sendBytes;
  };
  const Case cases[] = {
      {"negative answer", [](const unsigned char* data, int size) { return size > 0 && data[0] == 'X' ? -1 : size; },
       1},
      {"nothing consumed", [](const unsigned char* data, int size) { return size > 0 && data[0] == 'X' ? 0 : size; },
       CTCPSocketServer::kMaxPendingBytes + 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_listener.consume = c.consume;
    CreateServer(0);
    int good = Connect();
    int bad = Connect();
    std::string flood(static_cast<size_t>(c.sendBytes), 'X');
    std::thread writer([&] { SocketSendAll(bad, flood.data(), static_cast<int>(flood.size())); });
    EXPECT_TRUE(m_listener.WaitCloses(1));
    EXPECT_EQ(ReadToEnd(bad), "");  // the connection ends
    writer.join();
    EXPECT_EQ(ClientCount(), 1);
    EXPECT_EQ(SendToAll("ok", 0), (std::vector<int>{2}));
    EXPECT_EQ(ReadExactly(good, 2), "ok");
    m_server.Close();
    m_listener.closes = 0;
    m_listener.connects = 0;
  }
}

TEST_F(TcpServerTest, SendOnlyServerIgnoresWhatClientsSendButSeesThemGo) {
  CreateServer(1);
  int a = Connect();
  ASSERT_EQ(SocketSendAll(a, "register request", 16), 16);
  SocketClose(a);
  m_sockets.clear();
  EXPECT_TRUE(m_listener.WaitCloses(1));
  EXPECT_TRUE(m_listener.deliveries.empty());
  EXPECT_EQ(ClientCount(), 0);
}

TEST_F(TcpServerTest, ClientLimitRefusesFurtherConnections) {
  CreateServer(1, 1);
  ErrorLog log;
  int first = Connect();
  int second = AsyncConnect("127.0.0.1", m_port, 5000, 0, nullptr);
  ASSERT_GE(second, 0);
  m_sockets.push_back(second);
  EXPECT_EQ(ReadToEnd(second), "");  // closed by the server
  EXPECT_NE(log.Text().find("TestServer: Client 127.0.0.1:"), std::string::npos);
  EXPECT_NE(log.Text().find(" refused: 1 clients connected"), std::string::npos) << log.Text();
  EXPECT_EQ(SendToAll("one", 0), (std::vector<int>{3}));
  EXPECT_EQ(ReadExactly(first, 3), "one");
}

TEST_F(TcpServerTest, ListenerRefusalClosesTheConnection) {
  m_listener.refuseAll = true;
  CreateServer(1);
  int a = Connect();
  EXPECT_EQ(ReadToEnd(a), "");
  EXPECT_EQ(ClientCount(), 0);
  EXPECT_EQ(m_listener.closes, 0);
}

// The server's end of the reader's connection is given a send buffer
// that holds the whole block, so the reader's send never waits: no
// time-out judges it, however late the reader's thread runs. The stalled
// client's ends are small, so the same block overflows them and only the
// time-out ends its send.
TEST_F(TcpServerTest, StalledClientIsDroppedAfterItsTimeOutOthersGetEverything) {
  CreateServer(1);
  int stalled = Connect(4096);
  int reader = Connect();
  int stalledRoom = 4096, readerRoom = 1024 * 1024;
  m_server.LockClient();
  ASSERT_EQ(m_server.GetClientCount(), 2);
  const int stalledEnd = m_server.GetClient(0)->socket, readerEnd = m_server.GetClient(1)->socket;
  m_server.UnlockClient();
  socklen_t length = sizeof(int);
  ASSERT_EQ(setsockopt(stalledEnd, SOL_SOCKET, SO_SNDBUF, &stalledRoom, sizeof(int)), 0);
  ASSERT_EQ(setsockopt(readerEnd, SOL_SOCKET, SO_SNDBUF, &readerRoom, sizeof(int)), 0);
  ASSERT_EQ(getsockopt(stalledEnd, SOL_SOCKET, SO_SNDBUF, &stalledRoom, &length), 0);
  ASSERT_EQ(getsockopt(readerEnd, SOL_SOCKET, SO_SNDBUF, &readerRoom, &length), 0);
  // The buffer counts the bookkeeping of its packets too: half is payload
  // room to spare.
  const int blockBytes = readerRoom / 2;
  ASSERT_GE(blockBytes, 8 * stalledRoom) << "a send buffer of " << readerRoom << " bytes cannot tell them apart";

  ErrorLog log;
  std::string block = Pattern(blockBytes, 3);
  std::vector<int> results = SendToAll(block, 1000);
  EXPECT_EQ(results[0], -1);
  EXPECT_EQ(results[1], blockBytes);
  EXPECT_NE(log.Text().find("TestServer: Client 127.0.0.1:"), std::string::npos);
  EXPECT_NE(log.Text().find(" dropped: send timed out"), std::string::npos) << log.Text();
  EXPECT_TRUE(m_listener.WaitCloses(1));
  EXPECT_EQ(ClientCount(), 1);
  // Further sends go to the reader only. It reads only now.
  EXPECT_EQ(SendToAll("tail", 1000), (std::vector<int>{4}));
  EXPECT_TRUE(SameBytes(ReadExactly(reader, block.size() + 4), block + "tail"));
  m_server.Close();
  EXPECT_EQ(ReadToEnd(reader), "");
  // The stalled client got a prefix of the block, then the end.
  std::string partial = ReadToEnd(stalled);
  EXPECT_LT(partial.size(), block.size());
  EXPECT_TRUE(SameBytes(partial, block.substr(0, partial.size())));
}

TEST_F(TcpServerTest, ClientThatGoesAwayIsRemovedOthersStay) {
  CreateServer(1);
  int gone = Connect();
  int stays = Connect();
  SocketClose(gone);
  m_sockets.erase(m_sockets.begin());
  EXPECT_TRUE(m_listener.WaitCloses(1));  // noticed by the server thread
  EXPECT_EQ(SendToAll("abc", 0), (std::vector<int>{3}));
  EXPECT_EQ(ReadExactly(stays, 3), "abc");
}

TEST_F(TcpServerTest, CancelEndsAWaitingSendAndKeepsTheClient) {
  CreateServer(1);
  int stalled = Connect(4096);
  std::string block = Pattern(kStallBytes, 4);
  std::atomic<int> result{-2};
  std::thread sender([&] { result = SendToAll(block, 0)[0]; });
  WaitReadable(stalled);  // the send has begun and cannot finish
  m_server.CancelSend();
  sender.join();
  EXPECT_GT(result.load(), 0);
  EXPECT_LT(result.load(), kStallBytes);
  EXPECT_EQ(ClientCount(), 1);
  // Cancelled sends return at once until resumed.
  EXPECT_EQ(SendToAll("x", 0), (std::vector<int>{0}));
  m_server.ResumeSend();
  m_server.Close();
  std::string got = ReadToEnd(stalled);
  EXPECT_TRUE(SameBytes(got, block.substr(0, static_cast<size_t>(result.load()))));
}

TEST_F(TcpServerTest, CloseReturnsWhileASenderWaitsOnAStalledClient) {
  CreateServer(1);
  int stalled = Connect(4096);
  std::string block = Pattern(kStallBytes, 5);
  std::atomic<int> result{-2};
  std::thread sender([&] { result = SendToAll(block, 0)[0]; });
  WaitReadable(stalled);  // the sender holds the client lock inside the send
  m_server.Close();
  sender.join();
  EXPECT_GT(result.load(), 0);
  EXPECT_LT(result.load(), kStallBytes);
  EXPECT_EQ(m_listener.closes, 1);
  EXPECT_EQ(m_server.IsCreated(), 0);
}

TEST_F(TcpServerTest, CreateAgainMovesToTheNewPort) {
  CreateServer(1);
  int old = Connect();
  CreateServer(1);
  EXPECT_EQ(ReadToEnd(old), "");  // clients of the old socket are closed
  EXPECT_EQ(m_listener.closes, 1);
  int fresh = Connect();
  EXPECT_EQ(SendToAll("new", 0), (std::vector<int>{3}));
  EXPECT_EQ(ReadExactly(fresh, 3), "new");
}

}  // namespace
