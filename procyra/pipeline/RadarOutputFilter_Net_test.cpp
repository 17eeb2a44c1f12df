#include "procyra/pipeline/RadarOutputFilter_Net.h"

#include "commora/SocketTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "commora/SocketUtil.h"
#include "procyra/flow/PipelineReplayFlag.h"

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

// Upper bound for waiting on an event that must come; only a fault reaches it.
constexpr auto kEventLimit = std::chrono::seconds(60);
// Block size and count of the stall tests: 16 MiB in all, more than a
// loopback connection buffers for a reader that takes nothing.
constexpr int kBigBlock = 256 * 1024;
constexpr int kBigBlocks = 64;

std::string Pattern(int size, int seed) {
  std::string bytes(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131u + static_cast<size_t>(seed) * 29u + (i >> 8) * 7u) & 0xFFu);
  return bytes;
}

std::string Concat(const std::vector<std::string>& blocks) {
  std::string all;
  for (auto& b : blocks) all += b;
  return all;
}

using socket_test::ReadExactly;
using socket_test::ReadToEnd;
using socket_test::SameBytes;
using socket_test::WaitReadable;

// Log lines of every level, with a way to wait for one.
class LogCapture {
public:
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  int Count(const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (auto& line : m_lines) n += line.second.find(part) != std::string::npos;
    return n;
  }
  bool Has(int level, const std::string& part) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& line : m_lines)
      if (line.first == level && line.second.find(part) != std::string::npos) return true;
    return false;
  }
  bool WaitFor(const std::string& part) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kEventLimit, [&] {
      for (auto& line : m_lines)
        if (line.second.find(part) != std::string::npos) return true;
      return false;
    });
  }

private:
  static void Hook(int level, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.emplace_back(level, text);
    self->m_changed.notify_all();
  }
  DbgOutputHook m_previous;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::pair<int, std::string>> m_lines;
};

class ReplayScope {
public:
  ReplayScope() { gRadarParameter.ReplayFlag = 1; }
  ~ReplayScope() { gRadarParameter.ReplayFlag = 0; }
};

// The filter with a way to wait until its servers have taken a client.
class NetFilter : public CRadarOutputFilter_Net {
public:
  // The servers call the overrides below: they end before this object's
  // members do.
  ~NetFilter() override { CloseServers(); }
  int OnServerClientConnect(int serverId, tagCLIENTSOCKETINFO* client) override {
    int result = CRadarOutputFilter_Net::OnServerClientConnect(serverId, client);
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_connects[serverId];
    m_changed.notify_all();
    return result;
  }
  void OnServerCloseClient(int serverId, tagCLIENTSOCKETINFO* client) override {
    CRadarOutputFilter_Net::OnServerCloseClient(serverId, client);
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_closes[serverId];
    m_changed.notify_all();
  }
  int Connects(int serverId) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connects[serverId];
  }
  bool WaitConnects(int serverId, int n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kEventLimit, [&] { return m_connects[serverId] >= n; });
  }
  bool WaitCloses(int serverId, int n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kEventLimit, [&] { return m_closes[serverId] >= n; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_connects[2] = {0, 0};  // guarded by m_lock
  int m_closes[2] = {0, 0};    // guarded by m_lock
};

// Records the command messages handed to it.
class RecordingHandler : public IRadarNetCommandHandler {
public:
  struct Call {
    void* context;
    uint32_t word0, word1, length;
    std::string payload;
  };
  void OnNetCommand(void* context, uint32_t word0, uint32_t word1, const unsigned char* payload,
                    uint32_t length) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back({context, word0, word1, length,
                       payload ? std::string(reinterpret_cast<const char*>(payload), length) : std::string()});
    m_changed.notify_all();
  }
  bool WaitCalls(size_t n) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kEventLimit, [&] { return m_calls.size() >= n; });
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Call> m_calls;  // guarded by m_lock
};

// A command message: three little-endian u32 words (the third the
// declared payload length), then the payload.
std::string CommandHeader(uint32_t word0, uint32_t word1, uint32_t declared) {
  std::string header;
  for (uint32_t w : {word0, word1, declared})
    for (int b = 0; b < 4; ++b) header.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
  return header;
}
std::string CommandMessage(uint32_t word0, uint32_t word1, const std::string& payload) {
  return CommandHeader(word0, word1, static_cast<uint32_t>(payload.size())) + payload;
}

// A port nobody listens on right now.
uint16_t FreePort() {
  int port = 0;
  int fd = SocketListen("127.0.0.1", 0, 1, &port);
  SocketClose(fd);
  return static_cast<uint16_t>(port);
}

class NetOutputTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(m_filter.CreateServers(0, 0, "127.0.0.1"), 1); }
  void TearDown() override {
    Stop();
    for (int fd : m_sockets) SocketClose(fd);
  }

  // A data-port client the server has taken (receiveBuffer > 0: a reader
  // that stalls quickly when it stops reading).
  int ConnectData(int receiveBuffer = 0) { return Connect(CRadarOutputFilter_Net::kDataServerId, receiveBuffer); }
  int ConnectCmd() { return Connect(CRadarOutputFilter_Net::kCmdServerId, 0); }
  int Connect(int serverId, int receiveBuffer) {
    int port = serverId == CRadarOutputFilter_Net::kDataServerId ? m_filter.GetDataServerPort()
                                                                   : m_filter.GetCmdServerPort();
    int before = m_filter.Connects(serverId);
    int fd = AsyncConnect("127.0.0.1", port, 5000, receiveBuffer, nullptr);
    EXPECT_GE(fd, 0);
    m_sockets.push_back(fd);
    EXPECT_TRUE(m_filter.WaitConnects(serverId, before + 1));
    return fd;
  }

  // Pushes one block the way the source's write thread does; time is the
  // block's creation tick (0: now).
  void Push(const std::string& bytes, uint32_t time = 0) {
    tagDATA_FOLLOW_BUFFER* item =
        DataFollowBuffer_Create(++m_nextId, 0, -1, bytes.data(), static_cast<int>(bytes.size()));
    if (time) item->time = time;
    m_filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  // Pushes the big blocks 100 ms apart in creation time, counting each push.
  void PushBigBlocks(const std::vector<std::string>& blocks, std::atomic<int>& pushed) {
    uint32_t base = MS_GetTime();
    for (size_t i = 0; i < blocks.size(); ++i) {
      Push(blocks[i], base + static_cast<uint32_t>(i) * 100);
      ++pushed;
    }
  }
  void Stop() {
    m_filter.PrepareStop();
    m_filter.FinishStop();
  }
  std::string Status() {
    CBaseStringA text;
    m_filter.GetStatusText(&text);
    return text.GetString();
  }

  NetFilter m_filter;
  std::vector<int> m_sockets;
  uint64_t m_nextId = 0;
};

std::vector<std::string> BigBlocks() {
  std::vector<std::string> blocks;
  for (int i = 0; i < kBigBlocks; ++i) blocks.push_back(Pattern(kBigBlock, i + 1));
  return blocks;
}

TEST_F(NetOutputTest, EveryClientReceivesTheBlocksByteIdenticalInOrder) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"one byte", {1}},
      {"small and large mixed", {12, 65536, 3, 200000, 1}},
  };
  int a = ConnectData();
  int b = ConnectData();
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> blocks;
    for (size_t i = 0; i < c.sizes.size(); ++i) blocks.push_back(Pattern(c.sizes[i], static_cast<int>(i)));
    m_filter.Start();
    m_filter.PushData(nullptr, 0);  // an end-of-batch flush sends nothing
    for (auto& block : blocks) Push(block);
    std::string expected = Concat(blocks);
    EXPECT_TRUE(SameBytes(ReadExactly(a, expected.size()), expected));
    EXPECT_TRUE(SameBytes(ReadExactly(b, expected.size()), expected));
    EXPECT_EQ(Status().rfind("Frames=" + std::to_string(blocks.size()) + ", Time=", 0), 0u) << Status();
    Stop();
    // Clients stay connected across runs; every run counts from 0.
    std::string line = "RadarOutputFilter_Net: Processed Count=" + std::to_string(blocks.size()) + ", time=";
    EXPECT_EQ(log.Count(line), 1) << line;
    EXPECT_EQ(m_filter.IsProcessing(), 0);
  }
}

TEST_F(NetOutputTest, WorksAsTheOutputOfAnotherFilter) {
  // An upstream filter that passes every block on through its own thread.
  class PassOn : public CBaseDataFollowPushOutput {
  public:
    void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override { PushOutputBuffer(item); }
  } upstream;
  upstream.SetName("Upstream");
  ASSERT_EQ(upstream.AddOutput(&m_filter), 1);
  int a = ConnectData();
  upstream.Start();
  EXPECT_EQ(m_filter.GetState(), 1);
  std::vector<std::string> blocks = {Pattern(1000, 1), Pattern(5000, 2), Pattern(7, 3)};
  for (auto& block : blocks) {
    tagDATA_FOLLOW_BUFFER* item =
        DataFollowBuffer_Create(1, 0, -1, block.data(), static_cast<int>(block.size()));
    upstream.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  EXPECT_TRUE(SameBytes(ReadExactly(a, Concat(blocks).size()), Concat(blocks)));
  upstream.PrepareStop();
  upstream.FinishStop();
  EXPECT_EQ(m_filter.GetState(), 0);
  upstream.RemoveAllOutput();
}

TEST_F(NetOutputTest, ClientThatConnectsGetsTheStreamFromTheNextBlockOn) {
  ReplayScope replay;  // the block in flight waits for its stalled reader instead of dropping it
  int stalled = ConnectData(4096);
  m_filter.Start();
  std::string inFlight = Pattern(16 * 1024 * 1024, 1);
  Push(inFlight);
  WaitReadable(stalled);  // the send thread is inside this block now and cannot finish it
  int late = AsyncConnect("127.0.0.1", m_filter.GetDataServerPort(), 5000, 0, nullptr);
  ASSERT_GE(late, 0);
  m_sockets.push_back(late);
  std::string drained;
  std::thread reader([&] { drained = ReadExactly(stalled, inFlight.size()); });
  ASSERT_TRUE(m_filter.WaitConnects(CRadarOutputFilter_Net::kDataServerId, 2));
  reader.join();
  EXPECT_TRUE(SameBytes(drained, inFlight));
  std::string next = Pattern(3000, 2);
  Push(next);
  EXPECT_TRUE(SameBytes(ReadExactly(late, next.size()), next));  // nothing of the block in flight
  EXPECT_TRUE(SameBytes(ReadExactly(stalled, next.size()), next));
}

TEST_F(NetOutputTest, LiveStalledClientIsDroppedWhileTheOtherReceivesEverything) {
  int stalled = ConnectData(4096);
  int reader = ConnectData();
  LogCapture log;
  std::vector<std::string> blocks = BigBlocks();
  std::string expected = Concat(blocks);
  std::string received;
  std::thread drain([&] { received = ReadExactly(reader, expected.size()); });
  uint32_t begin = MS_GetTime();
  m_filter.Start();
  std::atomic<int> pushed{0};
  PushBigBlocks(blocks, pushed);
  drain.join();
  uint32_t elapsed = MS_GetTime() - begin;
  EXPECT_TRUE(SameBytes(received, expected));
  EXPECT_TRUE(log.Has(3, "DataServer: Client 127.0.0.1:"));
  EXPECT_TRUE(log.Has(3, " dropped: send timed out"));
  EXPECT_TRUE(m_filter.WaitCloses(CRadarOutputFilter_Net::kDataServerId, 1));
  // The pushing thread waited while the stalled client held the send
  // thread, and said so at most once a second.
  int timeouts = log.Count("RadarOutputFilter_Net: Process timeout, buffer count = ");
  EXPECT_GE(timeouts, 1);
  EXPECT_LE(timeouts, 1 + static_cast<int>(elapsed / 1000));
  Stop();
  // The dropped client got a clean prefix of the stream, then the end.
  std::string partial = ReadToEnd(stalled);
  EXPECT_LT(partial.size(), expected.size());
  EXPECT_TRUE(SameBytes(partial, expected.substr(0, partial.size())));
}

TEST_F(NetOutputTest, ReplayWithAStalledClientLosesNothingAndLogsNoTimeout) {
  ReplayScope replay;
  int slow = ConnectData(4096);
  int reader = ConnectData();
  LogCapture log;
  std::vector<std::string> blocks = BigBlocks();
  std::string expected = Concat(blocks);
  std::string fromReader, fromSlow;
  std::thread drain([&] { fromReader = ReadExactly(reader, expected.size()); });
  m_filter.Start();
  std::atomic<int> pushed{0};
  std::thread pusher([&] { PushBigBlocks(blocks, pushed); });
  // Let the slow client hold everything up for a while, then read.
  WaitReadable(slow);
  std::thread slowReader([&] { fromSlow = ReadExactly(slow, expected.size()); });
  pusher.join();
  slowReader.join();
  drain.join();
  EXPECT_TRUE(SameBytes(fromSlow, expected));
  EXPECT_TRUE(SameBytes(fromReader, expected));
  EXPECT_EQ(Status().rfind("Frames=64, Time=", 0), 0u) << Status();
  EXPECT_EQ(log.Count("Process timeout"), 0);
  EXPECT_EQ(log.Count("dropped"), 0);
}

TEST_F(NetOutputTest, StopReturnsWhileAClientStallsTheSendThread) {
  struct Case {
    const char* name;
    bool replay;
  };
  for (const Case& c : {Case{"live", false}, Case{"replay", true}}) {
    SCOPED_TRACE(c.name);
    gRadarParameter.ReplayFlag = c.replay ? 1 : 0;
    m_filter.SetSendTimeout(0);  // even without a live time limit
    int stalled = ConnectData(4096);
    LogCapture log;
    std::vector<std::string> blocks = BigBlocks();
    m_filter.Start();
    std::atomic<int> pushed{0};
    std::thread pusher([&] { PushBigBlocks(blocks, pushed); });
    WaitReadable(stalled);
    if (!c.replay) {
      ASSERT_TRUE(log.WaitFor("Process timeout"));  // the pushing thread is held
    }
    Stop();
    pusher.join();  // the held push came back
    gRadarParameter.ReplayFlag = 0;
    // Some blocks were never taken, and the queue is empty after the stop.
    EXPECT_EQ(m_filter.IsProcessing(), 0);
    CBaseStringA status;
    m_filter.GetStatusText(&status);
    long long frames = -1;
    ASSERT_EQ(sscanf(status.GetString(), "Frames=%lld", &frames), 1);
    EXPECT_LT(frames, kBigBlocks);
    EXPECT_EQ(log.Count("dropped"), 0);
    // The client stays connected; a new run starts empty and from 0.
    m_filter.SetSendTimeout(CRadarOutputFilter_Net::kDefaultSendTimeoutMs);
    m_filter.Start();
    EXPECT_EQ(Status(), "Frames=0, Time=0.000s");
    Stop();
    SocketClose(stalled);
    m_sockets.pop_back();
    ASSERT_TRUE(m_filter.WaitCloses(CRadarOutputFilter_Net::kDataServerId, c.replay ? 2 : 1));
  }
}

TEST_F(NetOutputTest, CommandPortMessagesReachTheHandlerWhole) {
  RecordingHandler handler;
  int context = 0;
  m_filter.SetCommandHandler(&handler, &context);
  int cmd = ConnectCmd();
  // A read request split across sends, then two writes in one send.
  std::string read = CommandMessage(1, 16, Pattern(11 + 4 * 3, 1));
  std::string write1 = CommandMessage(2, 18, Pattern(11 + 8 * 2, 2));
  std::string write2 = CommandMessage(3, 20, "");
  const std::vector<std::string> chunks = {read.substr(0, 5), read.substr(5, 9), read.substr(14), write1 + write2};
  size_t expectedCalls[] = {0, 0, 1, 3};
  for (size_t i = 0; i < chunks.size(); ++i) {
    ASSERT_EQ(SocketSendAll(cmd, chunks[i].data(), static_cast<int>(chunks[i].size())),
              static_cast<int>(chunks[i].size()));
    if (expectedCalls[i]) {
      ASSERT_TRUE(handler.WaitCalls(expectedCalls[i]));
    }
  }
  std::vector<RecordingHandler::Call> calls = handler.Calls();
  ASSERT_EQ(calls.size(), 3u);
  struct Expect {
    uint32_t word0, word1;
    std::string payload;
  };
  const Expect expects[] = {{1, 16, read.substr(12)}, {2, 18, write1.substr(12)}, {3, 20, ""}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].context, &context);
    EXPECT_EQ(calls[i].word0, expects[i].word0);
    EXPECT_EQ(calls[i].word1, expects[i].word1);
    EXPECT_EQ(calls[i].length, expects[i].payload.size());
    EXPECT_EQ(calls[i].payload, expects[i].payload);
  }
  m_filter.SetCommandHandler(nullptr, nullptr);
}

TEST_F(NetOutputTest, OversizedCommandLengthClosesThatClientOnly) {
  struct Case {
    const char* name;
    uint32_t declared;
  };
  const Case cases[] = {{"just over the limit", CRadarOutputFilter_Net::kMaxCommandPayload + 1},
                        {"all bits set", 0xFFFFFFFFu}};
  RecordingHandler handler;
  m_filter.SetCommandHandler(&handler, nullptr);
  int data = ConnectData();
  m_filter.Start();
  int closes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    int cmd = ConnectCmd();
    std::string garbage = CommandHeader(9, 18, c.declared) + "abc";
    ASSERT_EQ(SocketSendAll(cmd, garbage.data(), static_cast<int>(garbage.size())),
              static_cast<int>(garbage.size()));
    EXPECT_EQ(ReadToEnd(cmd), "");  // closed, nothing answered
    EXPECT_TRUE(m_filter.WaitCloses(CRadarOutputFilter_Net::kCmdServerId, ++closes));
    EXPECT_TRUE(log.Has(3, "RadarOutputFilter_Net: CmdServer client 127.0.0.1:"));
    EXPECT_TRUE(log.Has(3, "declared a message of " + std::to_string(c.declared) + " bytes (at most 65536)"));
    // The stream goes on.
    std::string block = Pattern(500, static_cast<int>(closes));
    Push(block);
    EXPECT_TRUE(SameBytes(ReadExactly(data, block.size()), block));
  }
  EXPECT_TRUE(handler.Calls().empty());
  m_filter.SetCommandHandler(nullptr, nullptr);
}

TEST_F(NetOutputTest, RegisterRequestsGetNoReplyWithoutAHandler) {
  int cmd = ConnectCmd();
  // A read request as a network client sends it, then a message that makes
  // the server close the connection: whatever came back before the end
  // would be a reply.
  std::string request = CommandMessage(1, 16, Pattern(11 + 4, 3)) + CommandHeader(0, 0, 0xFFFFFFFFu);
  ASSERT_EQ(SocketSendAll(cmd, request.data(), static_cast<int>(request.size())), static_cast<int>(request.size()));
  EXPECT_EQ(ReadToEnd(cmd), "");
}

TEST_F(NetOutputTest, DataServerThatCannotBeMadeIsReportedAndThePipelineRunsOn) {
  int busyPort = 0;
  int holder = SocketListen("127.0.0.1", 0, 1, &busyPort);
  ASSERT_GE(holder, 0);
  uint16_t busy = static_cast<uint16_t>(busyPort);
  NetFilter filter;
  LogCapture log;
  EXPECT_EQ(filter.CreateServers(busy, 0, "127.0.0.1"), 0);
  EXPECT_TRUE(log.Has(3, "RadarOutputFilter_Net: DataServer cannot be created on port " + std::to_string(busy)));
  EXPECT_TRUE(log.Has(3, "DataServer: Cannot listen on 127.0.0.1:" + std::to_string(busy) + ": "));
  EXPECT_EQ(filter.GetDataServerPort(), -1);
  EXPECT_GT(filter.GetCmdServerPort(), 0);
  filter.Start();
  // Far more than the back-pressure rule lets queue: nothing waits, nothing is kept.
  uint32_t base = MS_GetTime();
  for (int i = 0; i < 50; ++i) {
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(static_cast<uint64_t>(i), 0, -1, "block", 5);
    item->time = base + static_cast<uint32_t>(i) * 1000;
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
  }
  EXPECT_EQ(filter.IsProcessing(), 0);
  filter.PrepareStop();
  filter.FinishStop();
  EXPECT_TRUE(log.Has(2, "RadarOutputFilter_Net: Processed Count=0, time=0.000s"));
  // The next start makes it once the port is free; the command server stays.
  int cmdPort = filter.GetCmdServerPort();
  SocketClose(holder);
  EXPECT_EQ(filter.CreateServers(busy, 0, "127.0.0.1"), 1);
  EXPECT_EQ(filter.GetDataServerPort(), busy);
  EXPECT_EQ(filter.GetCmdServerPort(), cmdPort);
}

TEST_F(NetOutputTest, NewPortsRemakeOnlyTheServerWhosePortChanged) {
  // Same request: both servers and their clients stay.
  int data = ConnectData();
  int cmd = ConnectCmd();
  int dataPort = m_filter.GetDataServerPort(), cmdPort = m_filter.GetCmdServerPort();
  EXPECT_EQ(m_filter.CreateServers(0, 0, "127.0.0.1"), 1);
  EXPECT_EQ(m_filter.GetDataServerPort(), dataPort);
  EXPECT_EQ(m_filter.GetCmdServerPort(), cmdPort);
  // Another data port: the data server moves, its client is closed; the
  // command server keeps its port and its client.
  uint16_t newPort = FreePort();
  EXPECT_EQ(m_filter.CreateServers(newPort, 0, "127.0.0.1"), 1);
  EXPECT_EQ(m_filter.GetDataServerPort(), newPort);
  EXPECT_EQ(m_filter.GetCmdServerPort(), cmdPort);
  EXPECT_EQ(ReadToEnd(data), "");
  RecordingHandler handler;
  m_filter.SetCommandHandler(&handler, nullptr);
  std::string message = CommandMessage(5, 16, "x");
  ASSERT_EQ(SocketSendAll(cmd, message.data(), static_cast<int>(message.size())), static_cast<int>(message.size()));
  EXPECT_TRUE(handler.WaitCalls(1));
  m_filter.SetCommandHandler(nullptr, nullptr);
  int moved = ConnectData();
  m_filter.Start();
  Push("after the move");
  EXPECT_EQ(ReadExactly(moved, 14), "after the move");
}

TEST_F(NetOutputTest, OutputsCannotBeAdded) {
  NetFilter other;
  LogCapture log;
  EXPECT_EQ(m_filter.AddOutput(&other), 0);
  EXPECT_TRUE(log.Has(3, "RadarOutputFilter_Net: Cannot add output"));
  m_filter.Start();
  EXPECT_EQ(other.GetState(), 0);
}

}  // namespace
