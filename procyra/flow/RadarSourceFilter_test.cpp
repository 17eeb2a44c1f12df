/*
 * Runs CRadarSourceFilter with its real threads against a fake device and checks what comes out
 * below it. Blocks added to the device pass the source's read thread, where data listeners see
 * them, and then its write thread, which delivers payloads to a Probe that records each PushData
 * call. Tests wait for recorded pushes and device commits before they compare results. The source
 * takes its settings from the global gRadarParameter, so the SourceTest fixture sets and restores
 * the fields involved. Gates in a probe, a listener and a device hold one thread at a chosen
 * point, which makes in-between states observable.
 */
#include "procyra/flow/RadarSourceFilter.h"

#include "commora/BaseTime.h"
#include "commora/FileUtil.h"
#include "procyra/flow/FakeRadarDevice.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace pipeline_test;

// What an output was handed, one entry per PushData call.
struct Pushed {
  // A null item is recorded with id, row and channel 0 and no bytes, so check isNull before
  // reading the id: 0 is also the id of a run's first item.
  bool isNull;
  uint64_t id;
  int row, channel;
  std::string bytes;
  int reset;
  std::string thread;
};

// An output that records what it is handed and passes items on to its
// own outputs. A gate can hold the calling thread inside PushData.
class Probe : public CBaseDataFollowPushOutput {
public:
  explicit Probe(const char* name) { SetName(name); }

  // Records the call first and forwards it last, after m_lock is released. An item held at the
  // gate is therefore already visible to the waiting test, but has not yet gone to the base class.
  void PushData(tagDATA_FOLLOW_BUFFER* item, int reset) override {
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_pushed.push_back({item == nullptr, item ? item->id : 0, item ? item->row : 0, item ? item->channel : 0,
                          item ? std::string(reinterpret_cast<const char*>(DataFollowBuffer_GetData(item)),
                                             DataFollowBuffer_GetSize(item))
                               : std::string(),
                          reset, CBaseThread::CurrentThreadName()});
      m_changed.notify_all();
      if (item && item->id == m_gateId && m_gateClosed) {
        m_atGate = true;
        m_changed.notify_all();
        // The wait gives m_lock up, so the test can still read the record and call OpenGate while
        // the delivering thread is held here.
        m_changed.wait(guard, [&] { return !m_gateClosed; });
      }
    }
    CBaseDataFollowPushOutput::PushData(item, reset);
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (item) PushOutputBuffer(item);
  }
  int IsProcessing() override { return m_busy.load(); }

  // Call this before the item with this id can arrive, since PushData compares ids only on entry.
  // Ids restart at 0 in every run. m_atGate is not cleared again, so WaitAtGate tells of the first
  // hold only.
  void CloseGateAt(uint64_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_gateId = id;
    m_gateClosed = true;
  }
  bool WaitAtGate() {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_atGate; });
  }
  void OpenGate() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_gateClosed = false;
    m_changed.notify_all();
  }
  // The predicate runs with m_lock held, so it must work on the vector it is given. Calling All()
  // or the Items() without arguments from it would lock the same non-recursive mutex twice;
  // WaitItems uses the static Items for that reason.
  bool WaitFor(const std::function<bool(const std::vector<Pushed>&)>& pred) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return pred(m_pushed); });
  }
  bool WaitItems(size_t n) { return WaitFor([&](auto& p) { return Items(p).size() >= n; }); }
  std::vector<Pushed> All() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pushed;
  }
  static std::vector<Pushed> Items(const std::vector<Pushed>& all) {
    std::vector<Pushed> items;
    for (auto& p : all)
      if (!p.isNull) items.push_back(p);
    return items;
  }
  std::vector<Pushed> Items() { return Items(All()); }
  std::string Joined() {
    std::string s;
    for (auto& p : Items()) s += p.bytes;
    return s;
  }

  std::atomic<int> m_busy{0};

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Pushed> m_pushed;  // guarded by m_lock
  uint64_t m_gateId = ~0ull;
  bool m_gateClosed = false;
  bool m_atGate = false;
};

// Stops the source (and takes a probe's own outputs away) before test
// locals that the running chain uses go out of scope, also when an
// assertion ends the test early.
struct StopBeforeLocals {
  CRadarSourceFilter& source;
  Probe* unchain = nullptr;
  // Declare the guard after the locals it protects: destructors run in reverse order, so the
  // source stops before those locals are destroyed.
  ~StopBeforeLocals() {
    source.Stop();
    if (unchain) unchain->RemoveAllOutput();
    source.RemoveAllOutput();
  }
};

// Only a null item with reset 1 marks a reset. A null item with reset 0 is a plain flush and does
// not count.
bool HasResetFlush(const std::vector<Pushed>& all) {
  for (auto& p : all)
    if (p.isNull && p.reset == 1) return true;
  return false;
}

// Records what the source shows its listeners.
class ListenerProbe : public IRadarSourceDataListener {
public:
  struct Extra {
    int type, channel;
    std::string bytes;
    std::string thread;
  };
  void OnRadarSourceDataAvailble(const unsigned char* data, int length, uint64_t context) override {
    // Blocks arrive on the read thread and extra data on the write thread, so one lock guards all
    // the vectors. Tests that read them while the source is running must take it too.
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.emplace_back(reinterpret_cast<const char*>(data), length);
    m_contexts.push_back(context);
    m_threads.push_back(CBaseThread::CurrentThreadName());
  }
  void OnRadarExtraDataAvailble(int type, int channel, const unsigned char* data, int length,
                                uint64_t) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_extras.push_back({type, channel, std::string(reinterpret_cast<const char*>(data), length),
                        CBaseThread::CurrentThreadName()});
  }
  std::mutex m_lock;
  std::vector<std::string> m_blocks, m_threads;
  std::vector<uint64_t> m_contexts;
  std::vector<Extra> m_extras;
};

// Text and length depend on i, so a lost, merged or swapped block shows up in a comparison.
// Block(0) is "blk0:" plus one 'a', 6 bytes; Block(1) is "blk1:" plus 38 times 'b', 43 bytes.
std::string Block(int i) {
  std::string s = "blk" + std::to_string(i) + ":";
  s.append(static_cast<size_t>((i * 37) % 3000 + 1), static_cast<char>('a' + i % 26));
  return s;
}

// One framed MCU payload.
std::string Frame(int type, int sub, const std::string& payload) {
  // Eight header bytes, the payload and four tail bytes. The length is stored low byte first in
  // two bytes and covers the payload only, so a payload may have at most 65535 bytes.
  // "first-payload" has 13 bytes, is stored as 0x0d 0x00 and makes a frame of 25.
  std::string f = "VRXH";
  f += static_cast<char>(payload.size() & 0xff);
  f += static_cast<char>(payload.size() >> 8);
  f += static_cast<char>(type);
  f += static_cast<char>(sub);
  return f + payload + "VRXT";
}

// A source bound to a fake device with one probe as its output; the
// record fields the source reads are restored afterwards.
class SourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The order here must match the std::get indexes in TearDown. The frame time is saved but not
    // set, because the replay tests choose their own.
    m_saved = {gRadarParameter.ReplayFlag, gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper,
               gRadarParameter.DATASAVE.SaveData, gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS};
    gRadarParameter.ReplayFlag = 0;
    gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = 0;
    gRadarParameter.DATASAVE.SaveData = 0;
    m_source.SetRadarDevice(&m_device);
    ASSERT_EQ(m_source.AddOutput(&m_probe), 1);
  }
  void TearDown() override {
    // Opened first, so that a thread still held in PushData after a failed assertion can leave
    // before the source is stopped.
    m_probe.OpenGate();
    m_source.Stop();
    m_source.RemoveAllOutput();
    gRadarParameter.ReplayFlag = std::get<0>(m_saved);
    gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = std::get<1>(m_saved);
    gRadarParameter.DATASAVE.SaveData = std::get<2>(m_saved);
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = std::get<3>(m_saved);
  }

  std::tuple<int, int, int, double> m_saved;
  FakeRadarDevice m_device;
  Probe m_probe{"Probe"};
  // Declared last and so destroyed first, while the probe and the device it points to still exist.
  CRadarSourceFilter m_source;
};

TEST_F(SourceTest, BlocksReachOutputsAndListenersInOrderOnTheirThreads) {
  ListenerProbe listener;
  m_source.AddSourceDataListener(&listener, 77);
  LogCapture log;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const int n = 100;
    // Block numbers go on across the runs while item ids start again: the second run sends
    // Block(100) to Block(199) with ids 0 to 99.
    int first = run * n;
    for (int i = first; i < first + n; ++i) m_device.AddBlock(Block(i));
    m_source.Start();
    EXPECT_EQ(m_source.GetState(), 1);
    // A second Start on a running source changes nothing but the log, just as the second Stop
    // below does on a stopped one.
    m_source.Start();
    EXPECT_EQ(log.CountExact("<RadarSourceFilter> Already Start!\r\n"), run + 1);
    EXPECT_EQ(m_source.AddOutput(&m_probe), 0);  // refused while started
    ASSERT_TRUE(m_probe.WaitItems(static_cast<size_t>(first + n)));
    std::vector<Pushed> items = m_probe.Items();
    for (int i = first; i < first + n; ++i) {
      const Pushed& p = items[static_cast<size_t>(i)];
      EXPECT_EQ(p.bytes, Block(i));
      EXPECT_EQ(p.id, static_cast<uint64_t>(i - first));  // numbered from 0 in every run
      EXPECT_EQ(p.row, 0);
      EXPECT_EQ(p.channel, -1);
      EXPECT_EQ(p.reset, 0);
      EXPECT_EQ(p.thread, "RadarSourceFilter_Write");
    }
    // A push and the commit of its block happen on different threads, so seeing all items does not
    // prove that all blocks went back. The check of the commit order below needs both.
    ASSERT_TRUE(m_device.WaitCommits(first + n));
    m_source.Stop();
    EXPECT_EQ(m_source.GetState(), 0);
    m_source.Stop();
    EXPECT_EQ(log.CountExact("<RadarSourceFilter> Has Stopped!\r\n"), run + 1);
    EXPECT_EQ(m_probe.GetState(), 0);  // the chain stopped with the source
  }
  std::vector<int> committed = m_device.Committed();
  ASSERT_EQ(committed.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(committed[static_cast<size_t>(i)], i);
  EXPECT_EQ(m_device.Starts(), 2);
  EXPECT_EQ(m_device.Stops(), 2);
  EXPECT_EQ(m_device.StartThread(), "RadarSourceFilter_Read");
  EXPECT_EQ(m_device.StopThread(), "RadarSourceFilter_Read");
  std::lock_guard<std::mutex> guard(listener.m_lock);
  ASSERT_EQ(listener.m_blocks.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(listener.m_blocks[static_cast<size_t>(i)], Block(i));
    EXPECT_EQ(listener.m_threads[static_cast<size_t>(i)], "RadarSourceFilter_Read");
    EXPECT_EQ(listener.m_contexts[static_cast<size_t>(i)], 77u);
  }
  EXPECT_GT(m_source.GetTotalMB(), 0.0);
  CBaseStringA status;
  m_source.GetStatusText(&status);
  EXPECT_TRUE(std::regex_match(status.GetString(), std::regex(R"(total=[0-9.]+[KMGT]?B, speed=[0-9.]+[KMGT]?B/s)")))
      << status.GetString();
  // The run's trace: start and stop pairs, the first block, the totals.
  const char* lines[] = {"Source<RadarSourceFilter> Start +++\r\n", "Source<RadarSourceFilter> OnStart Start\r\n",
                         "Source<RadarSourceFilter> Start ---\r\n", "Source<RadarSourceFilter> Stop +++ !\r\n",
                         "Source<RadarSourceFilter> Stop --- !\r\n"};
  for (const char* line : lines) EXPECT_EQ(log.CountExact(line), 2) << line;
  // Each run logs its own first block, since Start resets the total. The second run begins with
  // Block(100), which has 7 + 701 = 708 bytes, so the line with the 6 bytes of Block(0) appears
  // once.
  EXPECT_EQ(log.CountExact("Read First Data, " + std::to_string(Block(0).size()) + " bytes\r\n"), 1);
  // No "total=" line comes without an average: the two found are those that OnStop writes, one for
  // each run.
  EXPECT_EQ(log.Count("total=", 2) - log.Count("avgSpeed=", 2), 0);
  EXPECT_EQ(log.Count("avgSpeed=", 2), 2);
}

TEST_F(SourceTest, LiveRunsAreRecordedByteForByteAndReplaysNever) {
  TempFolder root;
  CRadarDataSaver* saver = m_source.GetDataSaver();
  saver->SetRootPath(Utf8ToWide(root.Path().c_str()).c_str());
  saver->SetLimitSize(0);
  gRadarParameter.DATASAVE.SaveData = 1;
  std::string all;
  for (int i = 0; i < 60; ++i) {
    m_device.AddBlock(Block(i));
    all += Block(i);
  }
  m_source.Start();
  EXPECT_EQ(saver->IsSaving(), 1);
  // Both waits are needed before Stop: the commits show that the device got its blocks back, the
  // items that the outputs received them.
  ASSERT_TRUE(m_device.WaitCommits(60));
  ASSERT_TRUE(m_probe.WaitItems(60));
  m_source.Stop();
  EXPECT_EQ(saver->IsSaving(), 0);
  CBaseStringW folder;
  saver->GetCurrentFolder(&folder);
  std::vector<unsigned char> recorded = ReadBytes(folder.ToUtf8() + "/RadarData_1.dat");
  EXPECT_TRUE(std::string(recorded.begin(), recorded.end()) == all);
  EXPECT_TRUE(m_probe.Joined() == all);

  // A replay with SaveData still set records nothing.
  gRadarParameter.ReplayFlag = 1;
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 1000;
  for (int i = 0; i < 5; ++i) m_device.AddBlock(Block(i));
  // Counted before Start, so that a folder created by the replay would show as a difference.
  size_t foldersBefore = ListFolder(root.Path()).size();
  m_source.Start();
  EXPECT_EQ(saver->IsSaving(), 0);
  // Commits add up over both runs: 60 live blocks plus 5 replayed ones.
  ASSERT_TRUE(m_device.WaitCommits(65));
  m_source.Stop();
  EXPECT_EQ(ListFolder(root.Path()).size(), foldersBefore);
}

TEST_F(SourceTest, PauseParksTheReaderAndResumeGoesOn) {
  LogCapture log;
  struct Misuse {
    std::function<void()> call;
    const char* line;
  } misuse[] = {
      {[&] { m_source.Pause(); }, "Source<RadarSourceFilter> has Stopped!\r\n"},
      {[&] { m_source.Resume(); }, "Source<RadarSourceFilter> has Stopped!\r\n"},
  };
  // On a stopped source both calls only log a line and leave the state at 0. In this test 0 is
  // stopped, 1 running and 2 paused.
  for (auto& m : misuse) {
    int before = log.CountExact(m.line);
    m.call();
    EXPECT_EQ(log.CountExact(m.line), before + 1);
    EXPECT_EQ(m_source.GetState(), 0);
  }

  for (int i = 0; i < 5; ++i) m_device.AddBlock(Block(i));
  m_source.Start();
  ASSERT_TRUE(m_probe.WaitItems(5));
  ASSERT_TRUE(m_device.WaitCommits(5));
  m_source.Pause();
  EXPECT_EQ(m_source.GetState(), 2);
  m_source.Pause();
  EXPECT_EQ(log.CountExact("Source<RadarSourceFilter> already Paused!\r\n"), 1);

  // Parked: blocks that arrive now stay with the device.
  int fetches = m_device.Fetches();
  for (int i = 5; i < 10; ++i) m_device.AddBlock(Block(i));
  HQ_Sleep(100);  // not a synchronisation: nothing may happen meanwhile
  EXPECT_EQ(m_device.Fetches(), fetches);
  EXPECT_EQ(m_probe.Items().size(), 5u);

  m_source.Resume();
  EXPECT_EQ(m_source.GetState(), 1);
  ASSERT_TRUE(m_probe.WaitItems(10));
  ASSERT_TRUE(m_device.WaitCommits(10));
  std::vector<Pushed> items = m_probe.Items();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].bytes, Block(i));

  // Resume on a running source restarts the transfer counters (a block
  // read after the last Resume makes them nonzero first).
  m_device.AddBlock(Block(10));
  ASSERT_TRUE(m_probe.WaitItems(11));
  // ReadData counts a block before ReleaseData commits it, so after this wait all 11 blocks are in
  // the total. Only empty reads can follow, which is why the total can be compared with exactly
  // 0.0 after Resume.
  ASSERT_TRUE(m_device.WaitCommits(11));
  EXPECT_GT(m_source.GetTotalMB(), 0.0);
  m_source.Resume();
  EXPECT_EQ(m_source.GetTotalMB(), 0.0);
  // Resume was called three times, but the call on the stopped source ended in the misuse line and
  // does not appear here.
  EXPECT_EQ(log.Count("Source<RadarSourceFilter> Resume --- !"), 2);
}

TEST_F(SourceTest, ResetDropsWhatIsQueuedAndReachesEveryOutputBelow) {
  Probe below("Below");
  // Takes the probe's own output away as well, because m_probe belongs to the fixture and outlives
  // the local it points to.
  StopBeforeLocals guard{m_source, &m_probe};
  ASSERT_EQ(m_probe.AddOutput(&below), 1);
  // Fixes the state at the reset: block 0 is delivered, block 1 is held inside PushData and block
  // 2 waits behind it. The expected result is that block 1 still completes and only block 2 is
  // dropped.
  m_probe.CloseGateAt(1);
  for (int i = 0; i < 3; ++i) m_device.AddBlock(Block(i));
  m_source.Start();
  ASSERT_TRUE(m_probe.WaitAtGate()) << [&] {
    std::string s = "commits " + std::to_string(m_device.Commits()) + " fetches " + std::to_string(m_device.Fetches()) + ":";
    for (auto& p : m_probe.All()) s += " " + (p.isNull ? std::string("null") : std::to_string(p.id)) + "/" + std::to_string(p.reset);
    return s;
  }();  // block 1 is being delivered
  ASSERT_TRUE(m_device.WaitCommits(3));    // block 2 is queued behind it
  // The reset has to come before the gate opens, or block 2 could be delivered first.
  m_source.ResetData();
  m_probe.OpenGate();
  ASSERT_TRUE(m_probe.WaitFor(HasResetFlush));
  ASSERT_TRUE(below.WaitFor(HasResetFlush));  // passed on by the probe's own delivery thread
  m_device.AddBlock(Block(3));
  // Ids go on after a reset: the dropped block used up id 2, so the new one arrives as 3.
  ASSERT_TRUE(m_probe.WaitFor([](auto& all) {
    for (auto& p : all)
      if (!p.isNull && p.id == 3) return true;
    return false;
  }));
  std::vector<std::string> seen;
  // Five characters are enough to name a block with a one-digit number. Plain flushes are then
  // left out, so the comparison does not depend on how many came or when.
  for (auto& p : m_probe.All()) seen.push_back(p.isNull ? (p.reset ? "reset" : "flush") : p.bytes.substr(0, 5));
  std::vector<std::string> items;
  for (auto& s : seen)
    if (s != "flush") items.push_back(s);
  EXPECT_EQ(items, (std::vector<std::string>{"blk0:", "blk1:", "reset", "blk3:"}));
}

TEST_F(SourceTest, WrappedStreamsSplitPayloadsBetweenOutputsAndListeners) {
  gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = 1;
  ListenerProbe listener;
  m_source.AddSourceDataListener(&listener, 5);
  // Type 0 payloads go to the outputs with the second number as channel; the type 3 frame goes to
  // the listeners as extra data and must not appear among the items.
  std::string stream = Frame(0, 0, "first-payload") + Frame(3, 7, "extra!") + Frame(0, 2, "second-payload");
  // The frames have 25, 18 and 26 bytes, 69 together, and are cut into 14 blocks of at most 5.
  // Headers, payloads and tails are therefore split across blocks and have to be joined again.
  for (size_t at = 0; at < stream.size(); at += 5) m_device.AddBlock(stream.substr(at, 5));
  m_source.Start();
  ASSERT_TRUE(m_probe.WaitItems(2));
  ASSERT_TRUE(m_device.WaitCommits(static_cast<int>((stream.size() + 4) / 5)));
  std::vector<Pushed> items = m_probe.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].bytes, "first-payload");
  EXPECT_EQ(items[0].row, 0);
  EXPECT_EQ(items[1].bytes, "second-payload");
  EXPECT_EQ(items[1].channel, 2);
  EXPECT_LT(items[0].id, items[1].id);
  {
    std::lock_guard<std::mutex> guard(listener.m_lock);
    ASSERT_EQ(listener.m_extras.size(), 1u);
    EXPECT_EQ(listener.m_extras[0].type, 3);
    EXPECT_EQ(listener.m_extras[0].channel, 7);
    EXPECT_EQ(listener.m_extras[0].bytes, "extra!");
    EXPECT_EQ(listener.m_extras[0].thread, "RadarSourceFilter_Write");
  }

  // A reset restarts the unwrapper: the rest of a frame cut by the reset
  // is not taken for a payload, the next whole frame is.
  std::string cut = Frame(0, 0, "lost-payload");
  // The first 12 bytes are the 8-byte header and "lost", so the unwrapper is left in the middle of
  // a payload.
  m_device.AddBlock(cut.substr(0, 12));
  // Waits for one commit more than the 14 above, so the cut frame has been read before the reset.
  ASSERT_TRUE(m_device.WaitCommits(static_cast<int>((stream.size() + 4) / 5) + 1));
  m_source.ResetData();
  ASSERT_TRUE(m_probe.WaitFor(HasResetFlush));
  // The rest of the cut frame and a whole frame come in one block, so the unwrapper has to find
  // the next header inside the block.
  m_device.AddBlock(cut.substr(12) + Frame(0, 0, "after-reset"));
  ASSERT_TRUE(m_probe.WaitItems(3));
  items = m_probe.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].bytes, "after-reset");
}

TEST_F(SourceTest, TheEndOfAReplayKeepsFlushingWhileDataIsOnItsWay) {
  gRadarParameter.ReplayFlag = 1;
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 1000;
  // The probe now reports that it is processing, although the device has nothing left after two
  // blocks. The source must then keep sending null items with reset 0; three after the second item
  // are taken as proof that it repeats them.
  m_probe.m_busy = 1;
  m_device.AddBlock(Block(0));
  m_device.AddBlock(Block(1));
  m_source.Start();
  ASSERT_TRUE(m_probe.WaitFor([](auto& all) {
    int flushesAfterData = 0, items = 0;
    for (auto& p : all) {
      if (!p.isNull) ++items;
      else if (items == 2 && p.reset == 0) ++flushesAfterData;
    }
    return flushesAfterData >= 3;
  }));
  m_probe.m_busy = 0;
}

// Holds the write thread inside its first extra-data call until opened.
class GatedExtraListener : public IRadarSourceDataListener {
public:
  void OnRadarSourceDataAvailble(const unsigned char*, int, uint64_t) override {}
  void OnRadarExtraDataAvailble(int, int, const unsigned char*, int, uint64_t) override {
    std::unique_lock<std::mutex> guard(m_lock);
    m_inside = true;
    m_changed.notify_all();
    // Waiting releases m_lock, so WaitInside and Open can take it meanwhile. Neither flag is
    // cleared again: once opened, later calls pass straight through.
    m_changed.wait(guard, [&] { return m_open; });
  }
  bool WaitInside() {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_inside; });
  }
  void Open() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
    m_changed.notify_all();
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_inside = false, m_open = false;
};

TEST_F(SourceTest, DataStaysIncompleteWhileATakenBatchIsStillBeingDelivered) {
  gRadarParameter.CHIPCONFIGINFO.MCUDataWrapper = 1;
  GatedExtraListener listener;
  m_source.AddSourceDataListener(&listener, 0);
  // One block: both payloads land in one batch; the write thread stops at
  // the first (extra data) with the second still to deliver.
  m_device.AddBlock(Frame(3, 1, "extra") + Frame(0, 0, "last-frame"));
  m_source.Start();
  ASSERT_TRUE(listener.WaitInside());
  // The only block has been taken in and its second payload has not reached the probe, so the
  // source must still report data on its way.
  EXPECT_EQ(m_source.HasIncompleteData(), 1);
  EXPECT_TRUE(m_probe.Items().empty());
  listener.Open();
  ASSERT_TRUE(m_probe.WaitItems(1));
  EXPECT_EQ(m_probe.Items()[0].bytes, "last-frame");
  // Once delivered, nothing is on its way any more.
  for (int i = 0; i < 30000 && m_source.HasIncompleteData(); ++i) HQ_Sleep(1);
  EXPECT_EQ(m_source.HasIncompleteData(), 0);
  // The listener is a local while m_source lives on in the fixture, so the run ends and the
  // listener is removed before it goes out of scope.
  m_source.Stop();
  m_source.DelSourceDataListener(&listener);
}

// A device whose Start holds the read thread until opened (a replay
// device working through a folder, a board slow to answer).
class SlowStartingDevice : public FakeRadarDevice {
public:
  void Start() override {
    FakeRadarDevice::Start();
    std::unique_lock<std::mutex> guard(m_gateLock);
    m_gate.wait(guard, [&] { return m_open; });
  }
  void Open() {
    std::lock_guard<std::mutex> guard(m_gateLock);
    m_open = true;
    m_gate.notify_all();
  }

private:
  std::mutex m_gateLock;
  std::condition_variable m_gate;
  bool m_open = false;
};

TEST_F(SourceTest, PauseWaitsABoundedTimeForAReaderBusyStartingItsDevice) {
  SlowStartingDevice slow;
  slow.AddBlock(Block(0));
  m_source.SetRadarDevice(&slow);
  m_source.SetPauseWaitMs(30);
  LogCapture log;
  m_source.Start();
  // Runs on another thread so that a Pause which does wait for the device shows up as a failed
  // check after 10 seconds and does not hang the test.
  auto pause = std::async(std::launch::async, [&] { m_source.Pause(); });
  bool returned = pause.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "Pause waited for the device's Start";
  // Must come before pause.get(): if Pause were waiting for the device's Start, get() would block
  // with nobody left to open the gate.
  slow.Open();
  pause.get();
  EXPECT_EQ(m_source.GetState(), 2);
  EXPECT_EQ(log.Count("did not park", 3), 1);
  // Paused: the thread parks once its call returns and reads nothing.
  EXPECT_TRUE(m_probe.Items().empty());
  m_source.Resume();
  ASSERT_TRUE(m_probe.WaitItems(1));
  EXPECT_EQ(m_probe.Items()[0].bytes, Block(0));
  // The device is changed only while the source is stopped, and must be changed back because slow
  // is destroyed at the end of this test.
  m_source.Stop();
  m_source.SetRadarDevice(&m_device);
  m_source.SetPauseWaitMs(CBaseDataFollowPushSource::kDefaultPauseWaitMs);
}

TEST_F(SourceTest, ReplayFrameTimeComesFromTheRecordOrTheCallerForOneRun) {
  gRadarParameter.ReplayFlag = 1;
  struct Case {
    // recordUs goes into the record, presetUs is handed to SetReplayFrameTimeUS if positive (-1
    // leaves out the call), and pacedUs is the value the controller must then use. The order of
    // the cases matters, since the last one follows a run with a preset.
    double recordUs, presetUs, pacedUs;
  } cases[] = {
      {50, -1, 100},        // below the floor
      {0, -1, 100},
      {32000, -1, 32000},
      {32000, 20000, 20000},  // set before Start: in force for this run
      {32000, -1, 32000},     // Stop forgot it
  };
  CReplaySpeedController* pacing = m_source.GetReplaySpeedController();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordUs);
    gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = c.recordUs;
    if (c.presetUs > 0) m_source.SetReplayFrameTimeUS(c.presetUs);
    m_source.Start();
    EXPECT_EQ(pacing->GetFrameTimeUS(), c.pacedUs);
    EXPECT_TRUE(pacing->IsRunning());
    m_source.Stop();
    EXPECT_FALSE(pacing->IsRunning());
    // After Stop the caller's value reads -1, so the next run falls back to the record.
    EXPECT_EQ(m_source.GetReplayFrameTimeUS(), -1.0);
  }
  // A live run leaves the pacing idle.
  gRadarParameter.ReplayFlag = 0;
  m_source.Start();
  EXPECT_FALSE(pacing->IsRunning());
}

// How long one ReadData call takes.
double ReadDataMs(CRadarSourceFilter& source, int* result) {
  tagRADAR_DATA_BUFFER block{};
  auto start = std::chrono::steady_clock::now();
  *result = source.ReadData(&block);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(SourceTest, WithoutADeviceOrAfterItVanishedTheReaderWaitsInsteadOfSpinning) {
  // No device bound.
  CRadarSourceFilter lone;
  int result = -1;
  // The idle wait is 50 ms; the limit of 45 leaves room for timer rounding and still tells a wait
  // from an immediate return.
  EXPECT_GE(ReadDataMs(lone, &result), 45.0);
  EXPECT_EQ(result, 0);
  lone.Start();  // runs and stops cleanly without a device
  lone.Stop();

  // A device that vanishes mid-run: what came before is delivered whole,
  // the reader keeps waiting between empty fetches and the run stops cleanly.
  for (int i = 0; i < 10; ++i) m_device.AddBlock(Block(i));
  m_source.Start();
  ASSERT_TRUE(m_probe.WaitItems(10));
  m_device.Unplug();
  // A second source that is never started, so its ReadData can be timed apart from the read thread
  // of m_source. The unplugged device answers at once, so the time measured is the idle wait.
  CRadarSourceFilter probeReader;
  probeReader.SetRadarDevice(&m_device);
  EXPECT_GE(ReadDataMs(probeReader, &result), 45.0);
  EXPECT_EQ(result, 0);
  m_source.Stop();
  // One stop from m_source alone: lone had no device, and probeReader never ran a read thread.
  EXPECT_EQ(m_device.Stops(), 1);
  std::vector<Pushed> items = m_probe.Items();
  ASSERT_EQ(items.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].bytes, Block(i));
}

// Lends the bytes of a recording's data files, in the order they were
// written, in blocks of its own size: a stand-in for the replay device.
class RecordingReader : public FakeRadarDevice {
public:
  // Joins the files by number, starting at 1, and cuts the result into blocks of 10000 bytes, the
  // last one shorter. Block borders therefore differ from those of the recording, and only the
  // joined bytes can be compared.
  RecordingReader(const std::string& folder, int files, bool compressed) {
    std::string all;
    for (int n = 1; n <= files; ++n) {
      std::string path = folder + "/RadarData_" + std::to_string(n) + (compressed ? ".gz" : ".dat");
      std::vector<unsigned char> bytes = compressed ? GunzipBytes(path) : ReadBytes(path);
      all.append(bytes.begin(), bytes.end());
    }
    for (size_t at = 0; at < all.size(); at += 10000) AddBlock(all.substr(at, 10000));
  }
};

TEST_F(SourceTest, ARecordingReplaysByteForByteThroughTheSameChain) {
  TempFolder root;
  CRadarDataSaver* saver = m_source.GetDataSaver();
  saver->SetRootPath(Utf8ToWide(root.Path().c_str()).c_str());
  saver->SetLimitSize(1);
  saver->SetLimitCount(0);
  saver->SetCompress(1);
  gRadarParameter.DATASAVE.SaveData = 1;
  std::string live;
  // The blocks grow from 65536 to 65583 bytes and add up to 3146856, which the limit set above
  // spreads over the two data files expected below.
  for (int i = 0; i < 48; ++i) {
    std::vector<unsigned char> bytes = Pattern(65536 + i, static_cast<unsigned>(i));
    live.append(bytes.begin(), bytes.end());
    m_device.AddBlock(bytes);
  }
  m_source.Start();
  ASSERT_TRUE(m_device.WaitCommits(48));
  m_source.Stop();
  CBaseStringW folder;
  saver->GetCurrentFolder(&folder);
  ASSERT_EQ(ListFolder(folder.ToUtf8()),
            (std::vector<std::string>{"FILE_Radar_Config.ini", "RadarData_1.gz", "RadarData_2.gz"}));

  gRadarParameter.ReplayFlag = 1;
  gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = 1000;
  RecordingReader reader(folder.ToUtf8(), 2, true);
  Probe replayed("Replayed");
  // Declared after reader and replayed, so the source stops before either is destroyed, even if an
  // assertion ends the test early.
  StopBeforeLocals guard{m_source};
  m_source.RemoveAllOutput();
  ASSERT_EQ(m_source.AddOutput(&replayed), 1);
  m_source.SetRadarDevice(&reader);
  // Rounds up to count the short last block: 3146856 bytes make 314 full blocks and one of 6856,
  // 315 in all.
  size_t blocks = (live.size() + 9999) / 10000;
  m_source.Start();
  ASSERT_TRUE(reader.WaitCommits(static_cast<int>(blocks)));
  ASSERT_TRUE(replayed.WaitItems(blocks));
  m_source.Stop();
  EXPECT_TRUE(replayed.Joined() == live);
  m_source.RemoveAllOutput();
  m_source.SetRadarDevice(&m_device);
}

}  // namespace
