/*
 * Runs the client over loopback against a listening socket in the same process, and checks the
 * dynamic library wrapper in a last test. Recorder collects what the receive thread reports and
 * sets events, which the test thread waits on before it looks at the results. Listening on port 0
 * lets the system choose a free port, so runs do not collide.
 */
#include "commora/TCPSocketClient.h"

#include "commora/BaseEvent.h"
#include "commora/DynamicLibrary.h"
#include "commora/SocketUtil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sys/socket.h>
#include <string>
#include <vector>

namespace {

// Its calls arrive on the receive thread as well as on the test thread, hence the mutex. The
// events are manual-reset, so a notice that comes before the test waits is not missed.
class Recorder : public IClientSocketListener {
public:
  int OnClientSocketRecv(uint64_t parameter, CTCPSocketClient*, const unsigned char* data, int length) override {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(parameter, 7u);
    received.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    if (received.size() >= expected) got.Set();
    return 1;
  }
  void OnClientSocketClose(uint64_t, CTCPSocketClient*) override {
    std::lock_guard<std::mutex> guard(lock);
    ++closes;
    closed.Set();
  }
  void OnClientSocketCreate(uint64_t, CTCPSocketClient*) override { ++creates; }
  std::mutex lock;
  std::string received;
  size_t expected = 0;
  int closes = 0, creates = 0;
  CBaseEvent got{nullptr, 1}, closed{nullptr, 1};
};

TEST(TCPSocketClient, ReceivesUntilThePeerClosesAndReportsTheCloseOnce) {
  int port = 0;
  int listenFd = SocketListen("127.0.0.1", 0, 1, &port);
  ASSERT_GE(listenFd, 0);
  Recorder recorder;
  CTCPSocketClient client;
  ASSERT_EQ(client.CreateClient("127.0.0.1", static_cast<uint16_t>(port), &recorder, 7, "TestClient"), 1);
  // The kernel completes the handshake from the backlog, so connecting before accepting works on
  // one thread.
  int peer = SocketAccept(listenFd, 10000);
  ASSERT_GE(peer, 0);
  EXPECT_EQ(recorder.creates, 1);

  // Set before the peer sends anything, because the receive thread compares against it; TCP may
  // deliver the two sends as one chunk or two, so the test waits for 5 + 6 bytes.
  recorder.expected = 11;
  ASSERT_EQ(SocketSendAll(peer, "hello", 5), 5);
  ASSERT_EQ(SocketSendAll(peer, " world", 6), 6);
  ASSERT_EQ(recorder.got.Wait(10000), 1);
  EXPECT_EQ(recorder.received, "hello world");
  ASSERT_EQ(client.Send("ping", 4), 4);
  char echo[4];
  ASSERT_EQ(SocketWaitReadable(peer, 10000), 1);
  EXPECT_EQ(recv(peer, echo, 4, MSG_WAITALL), 4);

  SocketClose(peer);
  ASSERT_EQ(recorder.closed.Wait(10000), 1);
  EXPECT_EQ(client.IsConnected(), 0);
  EXPECT_EQ(client.Send("x", 1), 0);
  client.CloseClient();
  EXPECT_EQ(recorder.closes, 1);
  SocketClose(listenFd);
}

TEST(TCPSocketClient, LocalCloseReportsOnceAndAFailedConnectReportsNothing) {
  int port = 0;
  int listenFd = SocketListen("127.0.0.1", 0, 1, &port);
  Recorder recorder;
  CTCPSocketClient client;
  ASSERT_EQ(client.CreateClient("127.0.0.1", static_cast<uint16_t>(port), &recorder, 7, "TestClient"), 1);
  int peer = SocketAccept(listenFd, 10000);
  client.CloseClient();
  client.CloseClient();
  EXPECT_EQ(recorder.closes, 1);
  EXPECT_EQ(client.IsConnected(), 0);
  SocketClose(peer);
  SocketClose(listenFd);

  // Closing the probe at once yields a port number with no listener behind it, so the connect is
  // refused.
  int deadPort = 0;
  int probe = SocketListen("127.0.0.1", 0, 1, &deadPort);
  SocketClose(probe);
  Recorder other;
  EXPECT_EQ(client.CreateClient("127.0.0.1", static_cast<uint16_t>(deadPort), &other, 7, "TestClient", 2000), 0);
  // Port 0 is turned down before any connect attempt.
  EXPECT_EQ(client.CreateClient("127.0.0.1", 0, &other, 7, "TestClient"), 0);
  EXPECT_EQ(other.creates, 0);
  EXPECT_EQ(other.closes, 0);
}

TEST(DynamicLibrary, LoadsBySystemNameAndExplainsAFailure) {
  CDynamicLibrary library;
  CBaseStringA error;
  EXPECT_EQ(library.Load("/nonexistent/libnothing.so", &error), 0);
  EXPECT_NE(std::string(error.GetString()).find("libnothing"), std::string::npos);
  EXPECT_EQ(library.GetSymbol("strlen"), nullptr);
  ASSERT_EQ(library.Load("libc.so.6", &error), 1);
  EXPECT_NE(library.GetSymbol("strlen"), nullptr);
  EXPECT_EQ(library.GetSymbol("no_such_function_here"), nullptr);
  library.Free();
  EXPECT_EQ(library.IsLoaded(), 0);
}

}  // namespace
