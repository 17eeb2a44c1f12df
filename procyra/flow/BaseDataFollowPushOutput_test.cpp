#include "procyra/flow/BaseDataFollowPushOutput.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Payload buffers that count how many are alive, to see that every share
// is released.
std::atomic<int> g_liveBuffers{0};
struct CountedBuffer : CBaseBuffer {
  CountedBuffer() { ++g_liveBuffers; }
  ~CountedBuffer() override { --g_liveBuffers; }
};

tagDATA_FOLLOW_BUFFER MakeItem(uint64_t id, uint64_t time, const std::string& bytes) {
  tagDATA_FOLLOW_BUFFER item;
  item.id = id;
  item.time = time;
  item.row = static_cast<int>(id % 4);
  item.channel = static_cast<int>(id % 3);
  item.payload = CSmartPtr<CBaseBuffer>(new CountedBuffer);
  if (!bytes.empty()) item.payload->SetBuffer(bytes.data(), static_cast<int>(bytes.size()));
  return item;
}

std::string Bytes(uint64_t id) { return "block-" + std::to_string(id); }

// What a filter was handed by its upstream, one entry per PushData call.
struct Received {
  bool isNull;
  uint64_t id;
  int row, channel;
  std::string bytes;
  int reset;
  std::string thread;
  const CBaseBuffer* buffer;
};

// Captures every log line while alive.
class LogCapture {
public:
  LogCapture() { m_previous = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(m_previous, nullptr); }
  int Count(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (auto& l : m_lines) n += l == line;
    return n;
  }

private:
  static void Hook(int, const char* text, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_lines.emplace_back(text);
  }
  DbgOutputHook m_previous;
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

// A filter that records what it is handed and passes every item on to its
// outputs. keepTime passes items on as one-item frames that keep their own
// time stamps (so tests can lay out how far behind a queue is). A gate can
// hold the upstream delivery thread inside PushData on a chosen item.
class Stage : public CBaseDataFollowPushOutput {
public:
  explicit Stage(const char* name, bool keepTime = false) : m_keepTime(keepTime) { SetName(name); }

  void PushData(tagDATA_FOLLOW_BUFFER* item, int reset) override {
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_received.push_back({item == nullptr, item ? item->id : 0, item ? item->row : 0, item ? item->channel : 0,
                            item ? std::string(reinterpret_cast<const char*>(DataFollowBuffer_GetData(item)),
                                               DataFollowBuffer_GetSize(item))
                                 : std::string(),
                            reset, CBaseThread::CurrentThreadName(), item ? item->payload.GetPtr() : nullptr});
      m_changed.notify_all();
      if (item && item->id == m_gateId) {
        m_atGate = true;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return !m_gateClosed; });
      }
    }
    CBaseDataFollowPushOutput::PushData(item, reset);
  }

  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    if (!m_keepTime) {
      PushOutputBuffer(item);
      return;
    }
    CDataFollowBufferList frame;
    frame.AddTail(DataFollowBuffer_Share(item));
    PushOutputBufferList(item->id, &frame);
  }

  int IsProcessing() override { return m_busy.load(); }

  void CloseGateAt(uint64_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_gateId = id;
    m_gateClosed = true;
    m_atGate = false;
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

  // Waits (bounded, so a fault fails instead of hanging) until pred holds
  // for what was received.
  bool WaitFor(const std::function<bool(const std::vector<Received>&)>& pred) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return pred(m_received); });
  }
  std::vector<Received> All() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
  }
  // Ids of the items received (end-of-batch flushes left out).
  std::vector<uint64_t> Ids() {
    std::vector<uint64_t> ids;
    for (auto& r : All())
      if (!r.isNull) ids.push_back(r.id);
    return ids;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.clear();
  }

  using CBaseDataFollowPushOutput::IsDeliveryThreadRunning;
  std::atomic<int> m_busy{0};

private:
  bool m_keepTime;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Received> m_received;  // guarded by m_lock
  uint64_t m_gateId = ~0ull;         // guarded by m_lock
  bool m_gateClosed = false;
  bool m_atGate = false;
};

bool HasIds(const std::vector<Received>& r, size_t n) {
  size_t items = 0;
  for (auto& x : r) items += !x.isNull;
  return items >= n;
}

bool HasId(const std::vector<Received>& r, uint64_t id) {
  for (auto& x : r)
    if (!x.isNull && x.id == id) return true;
  return false;
}

// Feeds items into the head of a chain the way its upstream would.
void Feed(Stage& head, uint64_t id, uint64_t time = 0) {
  tagDATA_FOLLOW_BUFFER item = MakeItem(id, time, Bytes(id));
  head.PushData(&item, 0);
}

void StopChain(Stage& head) {
  head.PrepareStop();
  head.FinishStop();
}

// Replay flag for the tests that replay; restored to live afterwards.
class ReplayScope {
public:
  ReplayScope() { gRadarParameter.ReplayFlag = 1; }
  ~ReplayScope() { gRadarParameter.ReplayFlag = 0; }
};

TEST(PushPipeline, ItemsFlowInOrderThroughEveryWriteThread) {
  ReplayScope replay;  // a busy machine must not make the live rule drop anything here
  {
    Stage a("A"), b("B"), c("C");
    ASSERT_EQ(a.AddOutput(&b), 1);
    ASSERT_EQ(b.AddOutput(&c), 1);
    a.Start();
    EXPECT_EQ(b.GetState(), 1);
    EXPECT_EQ(c.GetState(), 1);
    const uint64_t n = 200;
    for (uint64_t id = 1; id <= n; ++id) Feed(a, id);
    ASSERT_TRUE(c.WaitFor([&](auto& r) { return HasIds(r, n); }));
    std::vector<Received> atB = b.All(), atC = c.All();
    std::vector<uint64_t> ids;
    for (auto& r : atC) {
      if (r.isNull) {
        EXPECT_EQ(r.reset, 0);
        continue;
      }
      ids.push_back(r.id);
      EXPECT_EQ(r.bytes, Bytes(r.id));
      EXPECT_EQ(r.row, static_cast<int>(r.id % 4));
      EXPECT_EQ(r.channel, static_cast<int>(r.id % 3));
      EXPECT_EQ(r.thread, "B_Write");
    }
    for (auto& r : atB) EXPECT_EQ(r.thread, "A_Write");
    std::vector<uint64_t> expected;
    for (uint64_t id = 1; id <= n; ++id) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    // Each batch ends with a flush, so the last thing handed on is a flush.
    ASSERT_TRUE(c.WaitFor([](auto& r) { return r.back().isNull; }));
    // Both stages handed on the very buffer the producer filled.
    std::vector<const CBaseBuffer*> atBBuffers;
    for (auto& r : b.All())
      if (!r.isNull && r.id == 1) atBBuffers.push_back(r.buffer);
    for (auto& r : c.All())
      if (!r.isNull && r.id == 1) {
        EXPECT_EQ(r.buffer, atBBuffers.at(0));
      }
    StopChain(a);
    EXPECT_EQ(c.GetState(), 0);
  }
  EXPECT_EQ(g_liveBuffers.load(), 0);
}

TEST(PushPipeline, AFilterWithoutOutputsStartsNoThreadAndQueuesNothing) {
  Stage lone("Lone");
  LogCapture log;
  tagDATA_FOLLOW_BUFFER item = MakeItem(1, 0, "x");
  CDataFollowBufferList frame;
  frame.AddTail(DataFollowBuffer_Share(&item));

  // Stopped: the frame is refused and kept; the first frame is still logged.
  EXPECT_EQ(lone.PushOutputBufferList(1, &frame), 0);
  EXPECT_EQ(frame.GetCount(), 1);
  EXPECT_EQ(log.Count("Receive First Frame\r\n"), 1);

  lone.Start();
  EXPECT_EQ(lone.GetState(), 1);
  EXPECT_FALSE(lone.IsDeliveryThreadRunning());
  EXPECT_EQ(lone.PushOutputBufferList(2, &frame), 1);
  EXPECT_EQ(frame.GetCount(), 1);  // not consumed
  lone.PushOutputBuffer(&item);
  EXPECT_EQ(lone.HasIncompleteData(), 0);
  StopChain(lone);
}

TEST(PushPipeline, ItemsWithAnEmptyPayloadAreNeverQueued) {
  Stage head("Head"), sink("Sink");
  head.AddOutput(&sink);
  head.Start();
  tagDATA_FOLLOW_BUFFER empty = MakeItem(1, 0, "");
  head.PushOutputBuffer(&empty);
  CDataFollowBufferList frame;
  tagDATA_FOLLOW_BUFFER full = MakeItem(2, 0, "two");
  tagDATA_FOLLOW_BUFFER alsoEmpty = MakeItem(3, 0, "");
  frame.AddTail(DataFollowBuffer_Share(&empty));
  frame.AddTail(DataFollowBuffer_Share(&full));
  frame.AddTail(DataFollowBuffer_Share(&alsoEmpty));
  EXPECT_EQ(head.PushOutputBufferList(2, &frame), 1);
  EXPECT_EQ(frame.GetCount(), 0);
  EXPECT_EQ(frame.GetTotalSize(), 0u);
  Feed(head, 4);
  ASSERT_TRUE(sink.WaitFor([](auto& r) { return HasIds(r, 2); }));
  EXPECT_EQ(sink.Ids(), (std::vector<uint64_t>{2, 4}));
  StopChain(head);
}

// A live consumer that falls more than 3 items and 500 ms behind loses the
// queued backlog, not the new data. Items carry laid-out time stamps; the
// consumer is held on item 1 while the rest is queued.
TEST(PushPipeline, ALiveQueueDropsItsBacklogWhenFarBehind) {
  struct Case {
    const char* name;
    std::vector<uint64_t> queuedTimes;  // items 2.. queued while item 1 is held
    uint64_t lastTime;                  // then one more item
    bool dropped;
  };
  const uint64_t nearWrap = 0xFFFFFF00u;
  const Case cases[] = {
      {"four items spanning 600 ms", {100, 200, 300, 700}, 800, true},
      {"four items spanning 400 ms", {100, 200, 300, 500}, 800, false},
      {"three items spanning 900 ms", {100, 500, 1000}, 1100, false},
      {"span across the tick wrap, 496 ms", {nearWrap, nearWrap + 100, 200, 240}, 300, false},
      {"span across the tick wrap, 556 ms", {nearWrap, nearWrap + 100, 200, 300}, 400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage head("Live", true), sink("Sink");
    head.AddOutput(&sink);
    head.Start();
    LogCapture log;
    sink.CloseGateAt(1);
    Feed(head, 1, 0);
    ASSERT_TRUE(sink.WaitAtGate());
    uint64_t id = 2;
    for (uint64_t t : c.queuedTimes) Feed(head, id++, t);
    const uint64_t lastId = id;
    Feed(head, lastId, c.lastTime);
    sink.OpenGate();
    ASSERT_TRUE(sink.WaitFor([&](auto& r) { return HasId(r, lastId); }));
    std::vector<uint64_t> expected{1};
    if (!c.dropped)
      for (uint64_t i = 2; i < lastId; ++i) expected.push_back(i);
    expected.push_back(lastId);
    EXPECT_EQ(sink.Ids(), expected);
    int lines = log.Count("Live:Stream Cache OOM, Buffer Count = " + std::to_string(c.queuedTimes.size()) + "\r\n");
    EXPECT_EQ(lines, c.dropped ? 1 : 0);
    StopChain(head);
  }
}

TEST(PushPipeline, TheOverflowLineIsLoggedAtMostOncePerSecond) {
  Stage head("Live", true), sink("Sink");
  head.AddOutput(&sink);
  head.Start();
  LogCapture log;
  sink.CloseGateAt(1);
  Feed(head, 1, 0);
  ASSERT_TRUE(sink.WaitAtGate());
  // Items 200 ms apart: every fifth finds four queued items 600 ms behind
  // and drops them, so items 2 to 14 cause three drops and leave item 14.
  uint32_t started = MS_GetTime();
  for (uint64_t id = 2; id <= 14; ++id) Feed(head, id, 200 * (id - 1));
  uint32_t took = MS_GetTime() - started;
  sink.OpenGate();
  ASSERT_TRUE(sink.WaitFor([](auto& r) { return HasId(r, 14); }));
  EXPECT_EQ(sink.Ids(), (std::vector<uint64_t>{1, 14}));
  int lines = log.Count("Live:Stream Cache OOM, Buffer Count = 4\r\n");
  EXPECT_GE(lines, 1);
  EXPECT_LE(lines, 3);
  if (took < 1000) {
    EXPECT_EQ(lines, 1);
  }
  StopChain(head);
}

// Replaying, a producer that finds the queue far behind waits instead of
// dropping, and is let on when the delivery thread makes room.
TEST(PushPipeline, AReplayQueueHoldsTheProducerBackAndLosesNothing) {
  ReplayScope replay;
  Stage head("Replay", true), sink("Sink");
  head.AddOutput(&sink);
  head.Start();
  LogCapture log;
  sink.CloseGateAt(1);
  Feed(head, 1, 0);
  ASSERT_TRUE(sink.WaitAtGate());
  std::atomic<int> fed{1};
  CBaseEvent producerDone(nullptr, 1);
  std::thread producer([&] {
    uint64_t times[] = {100, 200, 300, 700, 800, 900, 1000};
    uint64_t id = 2;
    for (uint64_t t : times) {
      Feed(head, id++, t);
      ++fed;
    }
    producerDone.Set();
  });
  // Items 2 to 5 are queued (600 ms behind); item 6 must wait while the
  // consumer is held. Waiting a little cannot make a sound filter fail.
  while (fed.load() < 5) std::this_thread::yield();
  producerDone.Wait(300);
  EXPECT_EQ(fed.load(), 5);
  sink.OpenGate();
  EXPECT_EQ(producerDone.Wait(30000), 1);
  producer.join();
  ASSERT_TRUE(sink.WaitFor([](auto& r) { return HasIds(r, 8); }));
  EXPECT_EQ(sink.Ids(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(log.Count("Replay:Stream Cache OOM, Buffer Count = 4\r\n"), 0);
  StopChain(head);
}

// The delivery thread takes a batch that is itself far behind (so it lets
// no producer on item by item) while the producer waits and then has
// nothing more to queue: the wait still ends.
TEST(PushPipeline, AReplayProducerWaitingOnAFarBehindBatchIsAlwaysReleased) {
  ReplayScope replay;
  Stage head("Replay", true), sink("Sink");
  head.AddOutput(&sink);
  head.Start();
  sink.CloseGateAt(1);
  Feed(head, 1, 0);
  ASSERT_TRUE(sink.WaitAtGate());
  CBaseEvent producerDone(nullptr, 1);
  std::thread producer([&] {
    // 2..5 are queued far behind; 6 waits, is let on when item 1's batch
    // ends, and joins the queue (2..6); 7 waits while 2..6 are delivered.
    uint64_t times[] = {100, 200, 300, 700, 800, 900};
    uint64_t id = 2;
    for (uint64_t t : times) Feed(head, id++, t);
    producerDone.Set();
  });
  sink.OpenGate();
  EXPECT_EQ(producerDone.Wait(30000), 1);
  if (!producerDone.IsSet()) head.PrepareStop();  // free the producer so the test can end
  producer.join();
  ASSERT_TRUE(sink.WaitFor([](auto& r) { return HasIds(r, 7); }));
  EXPECT_EQ(sink.Ids(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7}));
  StopChain(head);
}

TEST(PushPipeline, StoppingFreesAWaitingReplayProducer) {
  ReplayScope replay;
  {
    Stage head("Replay", true), sink("Sink");
    head.AddOutput(&sink);
    head.Start();
    sink.CloseGateAt(1);
    Feed(head, 1, 0);
    ASSERT_TRUE(sink.WaitAtGate());
    std::atomic<int> fed{0};
    std::thread producer([&] {
      for (uint64_t t : {100, 200, 300, 700, 800}) {  // the last one waits
        Feed(head, t, t);
        ++fed;
      }
    });
    while (fed.load() < 4) std::this_thread::yield();
    head.PrepareStop();  // frees the producer (its item goes into the dying queue)
    producer.join();
    sink.OpenGate();
    head.FinishStop();
    EXPECT_EQ(head.GetState(), 0);
    EXPECT_EQ(sink.GetState(), 0);
  }
  EXPECT_EQ(g_liveBuffers.load(), 0);
}

// A reset handed to a filter drops the filter's next batch and reaches its
// outputs, down the whole chain, even when data follows the reset before
// the delivery thread gets to it.
TEST(PushPipeline, AResetDropsTheNextBatchAndReachesEveryOutput) {
  Stage a("A"), b("B"), c("C");
  a.AddOutput(&b);
  b.AddOutput(&c);
  a.Start();
  b.CloseGateAt(1);
  Feed(a, 1);
  ASSERT_TRUE(b.WaitAtGate());
  Feed(a, 2);
  Feed(a, 3);
  a.PushData(nullptr, 1);
  Feed(a, 4);  // queued after the reset: does not cancel it
  b.OpenGate();
  auto hasReset = [](auto& r) {
    for (auto& x : r)
      if (x.isNull && x.reset == 1) return true;
    return false;
  };
  ASSERT_TRUE(b.WaitFor(hasReset));
  ASSERT_TRUE(c.WaitFor(hasReset));
  Feed(a, 5);
  ASSERT_TRUE(c.WaitFor([](auto& r) { return HasId(r, 5); }));
  EXPECT_EQ(b.Ids(), (std::vector<uint64_t>{1, 5}));
  // B passes the reset on by dropping its own next batch, which may or may
  // not still hold item 1; nothing queued before the reset at A gets through.
  std::vector<uint64_t> atC = c.Ids();
  EXPECT_TRUE(atC == (std::vector<uint64_t>{1, 5}) || atC == (std::vector<uint64_t>{5})) << atC.size();
  for (Stage* s : {&b, &c}) {
    int resets = 0;
    for (auto& r : s->All()) {
      if (r.reset) {
        EXPECT_TRUE(r.isNull);
        ++resets;
      }
    }
    EXPECT_EQ(resets, 1) << s->GetName();
  }
  StopChain(a);
}

TEST(PushPipeline, AResetOnAStoppedFilterIsIgnored) {
  Stage a("A"), b("B");
  a.AddOutput(&b);
  a.PushData(nullptr, 1);  // stopped: nothing happens
  a.Start();
  Feed(a, 1);
  ASSERT_TRUE(b.WaitFor([](auto& r) { return HasIds(r, 1); }));
  for (auto& r : b.All()) EXPECT_EQ(r.reset, 0);
  StopChain(a);
}

TEST(PushPipeline, OutputListChangesFollowTheRules) {
  LogCapture log;
  Stage a("A"), b("B"), c("C");
  struct NotAPushOutput : IBaseDataFollowFilter {
    void SetName(const char*) override {}
    const char* GetName() override { return "Other"; }
    int GetState() override { return 0; }
    int AddOutput(IBaseDataFollowFilter*) override { return 0; }
    int RemoveOutput(IBaseDataFollowFilter*) override { return 0; }
    void RemoveAllOutput() override {}
    void GetStatusText(CBaseStringA*) override {}
    int HasIncompleteData() override { return 0; }
  } other;

  EXPECT_EQ(a.AddOutput(&b), 1);
  EXPECT_EQ(a.AddOutput(&b), 1);  // kept once
  EXPECT_EQ(log.Count("A: Output<B> Already add!\r\n"), 1);
  EXPECT_EQ(a.AddOutput(&other), 0);
  EXPECT_EQ(a.AddOutput(nullptr), 0);
  EXPECT_EQ(a.RemoveOutput(&c), 0);
  EXPECT_EQ(log.Count("A: Output<C> Not found!\r\n"), 1);
  EXPECT_EQ(b.AddOutput(&c), 1);

  a.Start();
  EXPECT_EQ(a.AddOutput(&c), 0);
  EXPECT_EQ(a.RemoveOutput(&b), 0);
  a.RemoveAllOutput();
  EXPECT_EQ(log.Count("A: Cannot add output when source started!\r\n"), 1);
  EXPECT_EQ(log.Count("A: Cannot remove output when source started!\r\n"), 2);
  Feed(a, 1);
  ASSERT_TRUE(c.WaitFor([](auto& r) { return HasIds(r, 1); }));
  EXPECT_EQ(b.Ids(), (std::vector<uint64_t>{1}));  // B was there once, so it got the item once
  StopChain(a);

  // Taking the chain apart empties every list below, last output first.
  a.RemoveAllOutput();
  EXPECT_EQ(log.Count("A: Remove Output <B>!\r\n"), 1);
  EXPECT_EQ(log.Count("B: Remove Output <C>!\r\n"), 1);
  EXPECT_EQ(b.RemoveOutput(&c), 0);
  EXPECT_EQ(a.RemoveOutput(&b), 0);
}

// Start and stop in any order, repeated: the chain ends stopped, logs the
// misuse, and afterwards still runs.
TEST(PushPipeline, StartAndStopInAnyOrderLeaveAWorkingChain) {
  struct Case {
    const char* ops;  // S start, P prepare stop, F finish stop
    int state;        // of both stages afterwards
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"SS", 1, {"<A> Already Start!\r\n"}},
      {"P", 0, {"<A> Has Stopped!\r\n"}},
      {"F", 0, {"<A> FinishStop +++ !\r\n", "<B> FinishStop +++ !\r\n"}},
      {"SPF", 0, {"<A> PrepareStop +++ !\r\n", "<B> PrepareStop +++ !\r\n"}},
      {"SF", 0, {"<A> PrepareStop +++ !\r\n", "<B> FinishStop --- !\r\n"}},  // finish without prepare
      {"SPPFF", 0, {"<A> Has Stopped!\r\n"}},
      {"SPFSPF", 0, {}},
      {"SPS", 1, {}},  // restarted before the first stop finished
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    Stage a("A"), b("B"), sink("Sink");
    a.AddOutput(&b);
    b.AddOutput(&sink);
    LogCapture log;
    for (const char* op = c.ops; *op; ++op) {
      if (*op == 'S') a.Start();
      if (*op == 'P') a.PrepareStop();
      if (*op == 'F') a.FinishStop();
    }
    EXPECT_EQ(a.GetState(), c.state);
    EXPECT_EQ(b.GetState(), c.state);
    for (auto& line : c.lines) EXPECT_GE(log.Count(line), 1) << line;
    if (c.state == 0) a.Start();
    Feed(a, 9);
    EXPECT_TRUE(sink.WaitFor([](auto& r) { return HasIds(r, 1); }));
    StopChain(a);
    EXPECT_FALSE(a.IsDeliveryThreadRunning());
    EXPECT_FALSE(b.IsDeliveryThreadRunning());
  }
}

TEST(PushPipeline, IncompleteDataIsSeenDownTheChain) {
  Stage a("A"), b("B"), c("C");
  a.AddOutput(&b);
  b.AddOutput(&c);
  a.Start();
  EXPECT_EQ(a.HasIncompleteData(), 0);
  c.m_busy = 1;  // a worker of C's own is busy
  EXPECT_EQ(a.HasIncompleteData(), 1);
  c.m_busy = 0;
  b.CloseGateAt(1);
  Feed(a, 1);
  ASSERT_TRUE(b.WaitAtGate());
  Feed(a, 2);  // queued at A while A delivers item 1
  EXPECT_EQ(a.HasIncompleteData(), 1);
  b.OpenGate();
  ASSERT_TRUE(c.WaitFor([](auto& r) { return HasIds(r, 2) && r.back().isNull; }));
  StopChain(a);
  EXPECT_EQ(a.HasIncompleteData(), 0);
}

// Stopping with data still queued releases every share.
TEST(PushPipeline, StoppingReleasesWhatIsStillQueued) {
  {
    Stage a("A"), sink("Sink");
    a.AddOutput(&sink);
    a.Start();
    sink.CloseGateAt(1);
    Feed(a, 1);
    ASSERT_TRUE(sink.WaitAtGate());
    for (uint64_t id = 2; id < 10; ++id) Feed(a, id);
    a.PrepareStop();
    sink.OpenGate();
    a.FinishStop();
    EXPECT_EQ(sink.Ids(), (std::vector<uint64_t>{1}));
  }
  EXPECT_EQ(g_liveBuffers.load(), 0);
}

TEST(PushPipeline, DestroyingARunningFilterEndsItsThread) {
  Stage b("B");
  {
    Stage a("A");
    a.AddOutput(&b);
    a.Start();
    Feed(a, 1);
    ASSERT_TRUE(b.WaitFor([](auto& r) { return HasIds(r, 1); }));
  }  // a is destroyed while started
  b.PrepareStop();
  b.FinishStop();
  EXPECT_EQ(b.GetState(), 0);
}

}  // namespace
