// Stop against each stalled peer: for every case Stop (and Pause where it
// applies) returns within a bound, and nothing is delivered after it.
#include "procyra/device/RadarDevice_File.h"
#include "procyra/device/RadarDevice_NetClient.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/flow/FakeRadarDevice.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/flow/RadarSourceFilter.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarOutputFilter_Net.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

#include "commora/BaseString.h"
#include "commora/BaseTime.h"
#include "commora/SocketTestSupport.h"
#include "commora/SocketUtil.h"
#include "commora/ZipFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace pipeline_test;

// Stop and Pause must return within this; a stalled peer would hold them
// for its own time-out (set far longer below) or for ever.
constexpr auto kStopBound = std::chrono::seconds(5);
// Waiting for a condition that must come; only a fault reaches it.
constexpr uint32_t kConditionLimitMs = 30000;

bool WaitUntil(const std::function<bool()>& condition) {
  for (uint32_t start = MS_GetTime(); !condition();) {
    if (MS_GetTime() - start > kConditionLimitMs) return false;
    HQ_Sleep(1);
  }
  return true;
}

// Counts the items pushed into it; optionally runs the replay pacing once
// per item, as a data filter does once per frame.
class Counter : public CBaseDataFollowPushOutput {
public:
  explicit Counter(CReplaySpeedController* pacing = nullptr) : m_pacing(pacing) { SetName("Counter"); }
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    ++items;
    if (m_pacing) {
      pacing = 1;
      m_pacing->OnDataFrameAvailble();
      pacing = 0;
    }
  }
  std::atomic<int> items{0};
  std::atomic<int> pacing{0};  // 1 while inside the pacing

private:
  CReplaySpeedController* m_pacing;
};

// A run of the source whose peer is made to stall. Stall() brings the
// stall about and returns once it is in place; Release() lets the peer go
// (after the bounded calls, so that a fault cannot leave threads behind).
class StalledRun {
public:
  virtual ~StalledRun() = default;
  virtual void Begin(CRadarSourceFilter& source, Counter& counter) = 0;
  virtual void Stall() = 0;
  virtual void Release() {}
  // After Stop: what the device still holds (a board's port, sockets).
  virtual void Close() {}
  virtual bool Pausable() const { return false; }
  // The output the run uses (null: the counter).
  virtual CBaseDataFollowPushOutput* Output() { return nullptr; }
  virtual CReplaySpeedController* PacingOf(CRadarSourceFilter&) { return nullptr; }
};

// ---- fetch waiting on a network request

class NetworkRequestRun : public StalledRun {
public:
  NetworkRequestRun() {
    m_dataListen = SocketListen("127.0.0.1", 0, 4, &m_dataPort);
    m_cmdListen = SocketListen("127.0.0.1", 0, 4, &m_cmdPort);
  }
  ~NetworkRequestRun() override {
    for (int fd : {m_dataPeer, m_cmdPeer, m_dataListen, m_cmdListen}) SocketClose(fd);
  }
  void Begin(CRadarSourceFilter& source, Counter& counter) override {
    m_device.SetServer("127.0.0.1", m_dataPort, m_cmdPort);
    m_device.SetReplyTimeoutMs(600000);  // a reply that never comes holds the request
    source.SetRadarDevice(&m_device);
    source.Start();
    m_dataPeer = SocketAccept(m_dataListen, 10000);
    m_cmdPeer = SocketAccept(m_cmdListen, 10000);
    ASSERT_GE(m_dataPeer, 0);
    ASSERT_GE(m_cmdPeer, 0);
    Send("first");
    ASSERT_TRUE(WaitUntil([&] { return counter.items.load() >= 1; }));
  }
  void Stall() override {
    m_request = std::async(std::launch::async, [this] {
      tagRADAR_REGISTER_ITEM item = {1, 0};
      return m_device.ReadRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item);
    });
    // The request is on the wire: it now waits for its reply.
    socket_test::WaitReadable(m_cmdPeer);
    Send("while the request waits");
  }
  void Release() override {
    SocketClose(m_cmdPeer);  // ends the request if the stop did not
    m_cmdPeer = -1;
    if (m_request.valid()) {
      EXPECT_EQ(m_request.get(), 0);
    }
  }

private:
  void Send(const std::string& text) { SocketSendAll(m_dataPeer, text.data(), static_cast<int>(text.size())); }
  CRadarDevice_NetClient m_device;
  int m_dataListen = -1, m_cmdListen = -1, m_dataPort = 0, m_cmdPort = 0, m_dataPeer = -1, m_cmdPeer = -1;
  std::future<int> m_request;
};

// ---- replay pacing asleep

class PacingRun : public StalledRun {
public:
  void Begin(CRadarSourceFilter& source, Counter& counter) override {
    gRadarParameter.ReplayFlag = 1;
    source.SetReplayFrameTimeUS(600e6);  // ten minutes per frame
    source.SetRadarDevice(&m_device);
    m_counter = &counter;
    source.Start();
  }
  void Stall() override {
    for (int i = 0; i < 3; ++i) m_device.AddBlock("frame " + std::to_string(i));
    // The first frame already waits for its turn, ten minutes away.
    ASSERT_TRUE(WaitUntil([&] { return m_counter->items.load() >= 1 && m_counter->pacing.load() == 1; }));
  }
  CReplaySpeedController* PacingOf(CRadarSourceFilter& source) override { return source.GetReplaySpeedController(); }

private:
  FakeRadarDevice m_device;
  Counter* m_counter = nullptr;
};

// ---- a stalled network client

class StalledClientRun : public StalledRun {
public:
  StalledClientRun() { m_net.SetSendTimeout(600000); }
  ~StalledClientRun() override {
    SocketClose(m_client);
    m_net.CloseServers();
  }
  void Begin(CRadarSourceFilter& source, Counter&) override {
    gRadarParameter.ReplayFlag = 1;  // replayed data is never dropped: sends wait for the client
    ASSERT_EQ(m_net.CreateServers(0, 0, "127.0.0.1"), 1);
    source.SetRadarDevice(&m_device);
    source.Start();
    m_client = AsyncConnect("127.0.0.1", m_net.GetDataServerPort(), 10000, 4096, nullptr);
    ASSERT_GE(m_client, 0);
  }
  void Stall() override {
    // The client takes nothing: far more than the socket buffers hold. How
    // much the source reads before the queues' half-second bounds hold it
    // back depends on the machine's speed, so the stall is the sender behind
    // a queue that has taken more than the first few blocks, not a count of
    // all of them.
    const std::vector<unsigned char> block(256 * 1024, 0x42);
    for (int i = 0; i < 64; ++i) m_device.AddBlock(block);
    ASSERT_TRUE(WaitUntil([&] { return m_device.Commits() >= 8 && m_net.IsProcessing() == 1; }));
  }
  CBaseDataFollowPushOutput* Output() override { return &m_net; }

private:
  FakeRadarDevice m_device;
  CRadarOutputFilter_Net m_net;
  int m_client = -1;
};

// ---- pause while the file device is starting on large ".gz" files

class LargeGzipFolderRun : public StalledRun {
public:
  void Begin(CRadarSourceFilter& source, Counter&) override {
    // One stream of 128 MiB, linked under 100 names: 13 GB to decompress
    // for a device that measures by reading.
    const std::string first = m_folder / "RadarData_1.gz";
    {
      CZipFile out;
      ASSERT_EQ(out.Open(first.c_str(), "wb1"), 1);
      std::vector<unsigned char> zeros(1 << 20, 0);
      for (int i = 0; i < 128; ++i) ASSERT_EQ(out.Write(zeros.data(), static_cast<int>(zeros.size())), 1 << 20);
      ASSERT_EQ(out.Close(), 1);
    }
    for (int i = 2; i <= 100; ++i)
      ASSERT_EQ(link(first.c_str(), (m_folder / ("RadarData_" + std::to_string(i) + ".gz")).c_str()), 0);
    gRadarParameter.ReplayFlag = 1;
    m_device.SetFolder(Utf8ToWide(m_folder.Path().c_str()).c_str());
    m_device.SetCompressData(1);
    source.SetRadarDevice(&m_device);
    source.SetPauseWaitMs(50);
    source.Start();
  }
  void Stall() override {}
  bool Pausable() const override { return true; }

private:
  TempFolder m_folder;
  CRadarDevice_File m_device;
};

// ---- a serial board that stops answering mid-command

class SilentSerialBoardRun : public StalledRun {
public:
  void Begin(CRadarSourceFilter& source, Counter& counter) override {
    ASSERT_EQ(m_device.GetSerialPort()->OpenSerial(m_board.Path().c_str(), 256000, 8, 0, 0), 1);
    ASSERT_EQ(m_device.SetupOpenedPort(2, 0, 0, 0, 100, 10), 1);
    source.SetRadarDevice(&m_device);
    source.Start();
    // The device drops what comes while it starts: stream until data flows.
    ASSERT_TRUE(WaitUntil([&] {
      m_board.Stream({1, 2, 3, 4});
      HQ_Sleep(10);
      return counter.items.load() >= 1;
    }));
  }
  void Stall() override {
    m_board.silent = true;
    m_command = std::async(std::launch::async, [this] {
      return m_device.SendCommand(0x33, nullptr, 0, CheckCmdAckData_RetCode, 0, 600000);
    });
    ASSERT_TRUE(WaitUntil([&] {
      for (const auto& c : m_board.Commands())
        if (c.id == 0x33) return true;
      return false;
    }));
    m_board.Stream({5, 6, 7, 8});
  }
  void Close() override {
    auto close = std::async(std::launch::async, [this] { m_device.Close(); });
    EXPECT_EQ(close.wait_for(kStopBound), std::future_status::ready) << "Close waited for the board";
  }
  void Release() override {
    m_device.Close();
    if (m_command.valid()) m_command.get();
  }
  bool Pausable() const override { return true; }

private:
  serial_board_test::PtyBoard m_board;
  CRadarDevice_Serial m_device;
  std::future<uint16_t> m_command;
};

struct StopCase {
  const char* name;
  std::function<std::unique_ptr<StalledRun>()> make;
};

class StopPathTest : public ::testing::TestWithParam<StopCase> {
protected:
  void SetUp() override {
    m_saved = {gRadarParameter.ReplayFlag, gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper,
               gRadarParameter.DATASAVE.SaveData};
    gRadarParameter.ReplayFlag = 0;
    gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = 0;
    gRadarParameter.DATASAVE.SaveData = 0;
  }
  void TearDown() override {
    gRadarParameter.ReplayFlag = std::get<0>(m_saved);
    gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = std::get<1>(m_saved);
    gRadarParameter.DATASAVE.SaveData = std::get<2>(m_saved);
  }
  std::tuple<int, int, int> m_saved;
};

// Runs call on another thread and tells whether it returned within the
// bound; a call that did not is waited for after release.
bool ReturnsWithinBound(const std::function<void()>& call, std::vector<std::future<void>>* late) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(kStopBound) == std::future_status::ready) return true;
  late->push_back(std::move(done));
  return false;
}

TEST_P(StopPathTest, StopReturnsWithinABoundAndNothingIsDeliveredAfterIt) {
  std::unique_ptr<StalledRun> run = GetParam().make();
  CRadarSourceFilter source;
  Counter counter(run->PacingOf(source));
  if (CBaseDataFollowPushOutput* output = run->Output()) {
    ASSERT_EQ(source.AddOutput(output), 1);
  }
  ASSERT_EQ(source.AddOutput(&counter), 1);
  run->Begin(source, counter);
  if (!HasFatalFailure()) run->Stall();

  std::vector<std::future<void>> late;
  int atPause = -1;
  if (!HasFatalFailure() && run->Pausable()) {
    bool paused = ReturnsWithinBound([&] { source.Pause(); }, &late);
    EXPECT_TRUE(paused) << "Pause waited for the stalled peer";
    // The batch the write thread had taken still arrives; then nothing.
    if (paused) {
      EXPECT_TRUE(WaitUntil([&] { return source.HasIncompleteData() == 0; }));
    }
    atPause = counter.items.load();
  }
  bool stopped = ReturnsWithinBound([&] { source.Stop(); }, &late);
  EXPECT_TRUE(stopped) << "Stop waited for the stalled peer";
  const int atStop = counter.items.load();
  if (atPause >= 0) {
    EXPECT_EQ(atStop, atPause) << "delivered while paused";
  }
  if (stopped) run->Close();
  run->Release();
  for (auto& call : late) call.get();
  source.Stop();
  source.RemoveAllOutput();
  EXPECT_EQ(counter.items.load(), atStop) << "delivered after Stop";
}

INSTANTIATE_TEST_SUITE_P(
    StalledPeers, StopPathTest,
    ::testing::Values(StopCase{"FetchWaitingOnANetworkRequest", [] { return std::make_unique<NetworkRequestRun>(); }},
                      StopCase{"ReplayPacingAsleep", [] { return std::make_unique<PacingRun>(); }},
                      StopCase{"AStalledNetworkClient", [] { return std::make_unique<StalledClientRun>(); }},
                      StopCase{"PauseWhileTheFileDeviceStartsOnLargeGzipFiles",
                               [] { return std::make_unique<LargeGzipFolderRun>(); }},
                      StopCase{"ASerialBoardThatStopsAnsweringMidCommand",
                               [] { return std::make_unique<SilentSerialBoardRun>(); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
