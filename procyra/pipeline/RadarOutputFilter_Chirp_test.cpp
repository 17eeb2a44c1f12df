/*
 * Drives the channel-data output with made-up frames and checks what listeners, status text and
 * attached outputs see. Each test sets the chip in the record, starts the filter and pushes
 * frames; the record must be filled in before Start, since the limits are read there. Listener
 * calls and the frame count are checked straight after PushFrame, so the tests rely on both being
 * done when PushData returns, whereas the attached sink is waited for.
 */
#include "procyra/pipeline/RadarOutputFilter_Chirp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Element {
  uint64_t id;
  int row, channel;
  // A copy, because the listener's sample pointer is valid only during the call.
  std::vector<short> samples;
  uint64_t context;
};

class ChannelRecorder : public IRadarChannelDataListener {
public:
  std::vector<Element> calls;
  void OnRadarChannelData(uint64_t id, int row, int channel, const short* samples, int count, uint64_t ctx) override {
    calls.push_back({id, row, channel, std::vector<short>(samples, samples + count), ctx});
  }
};

// Samples of one element, distinct per id, row and lane.
std::vector<short> Samples(uint64_t id, int row, int channel, int count) {
  // Sample 3 of id 7, row 1, channel 2 is 7000 + 100 + 20 - 903 = 6217, so a mixed-up element
  // shows in its values.
  std::vector<short> s;
  for (int i = 0; i < count; ++i) s.push_back(static_cast<short>(id * 1000 + row * 100 + channel * 10 - i * 301));
  return s;
}

class ChirpOutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(param.get());
    filter.SetName("RadarOutputFilter_Chirp");
    filter.SetParameterRecord(param.get());
  }
  void TearDown() override {
    filter.PrepareStop();
    filter.FinishStop();
    filter.RemoveAllOutput();
  }
  // Turns the front-ends off, so that the limits come from the chip type and count alone.
  void Chip(int type, int count) {
    param->CHIPCONFIGINFO.ChipType = type;
    param->CHIPCONFIGINFO.ChipCount = count;
    param->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  }
  // One frame of rows x lanes elements of count samples each.
  void PushFrame(uint64_t id, int rows, int lanes, int count) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < lanes; ++c) {
        std::vector<short> s = Samples(id, r, c, count);
        tagDATA_FOLLOW_BUFFER* item =
            DataFollowBuffer_Create(id, r, c, s.data(), static_cast<int>(s.size() * sizeof(short)));
        filter.PushData(item, 0);
        // Gives up the test's own hold on the item; whoever still needs it must have taken a share
        // during PushData.
        DataFollowBuffer_Release(item);
      }
    // The null item marks the end of the batch and must not be counted or delivered as an element.
    filter.PushData(nullptr, 0);
  }
  std::string Status() {
    CBaseStringA text;
    filter.GetStatusText(&text);
    return text.GetString();
  }

  std::unique_ptr<tagRADARPARAMETER> param = std::make_unique<tagRADARPARAMETER>();
  CRadarOutputFilter_Chirp filter;
};

TEST_F(ChirpOutputTest, EveryElementOfAFrameWithinTheLimits) {
  Chip(RADAR_CHIP_QUARTZ_B, 1);
  ChannelRecorder rec;
  filter.AddChannelDataListener(&rec, 31);
  filter.Start();
  EXPECT_EQ(filter.GetTxLimit(), 2);
  EXPECT_EQ(filter.GetRxLimit(), 4);
  // 2 rows of 8 lanes exactly fill the limits of 2 TX and 2 x 4 lanes, so all 16 elements are
  // expected.
  PushFrame(7, 2, 8, 5);
  ASSERT_EQ(rec.calls.size(), 16u);
  for (size_t i = 0; i < rec.calls.size(); ++i) {
    const Element& e = rec.calls[i];
    EXPECT_EQ(e.id, 7u);
    // Elements arrive row by row: call 10 is row 1, channel 2.
    EXPECT_EQ(e.row, static_cast<int>(i / 8));
    EXPECT_EQ(e.channel, static_cast<int>(i % 8));
    EXPECT_EQ(e.samples, Samples(7, e.row, e.channel, 5));
    EXPECT_EQ(e.context, 31u);
  }
  EXPECT_EQ(Status(), "Processed Count=1");
  PushFrame(8, 1, 1, 3);
  PushFrame(9, 1, 1, 3);
  EXPECT_EQ(Status(), "Processed Count=3");
}

TEST_F(ChirpOutputTest, ElementsBeyondTheLimitsAreCountedButNotDelivered) {
  Chip(RADAR_CHIP_GARNET_E, 1);
  ChannelRecorder rec;
  filter.AddChannelDataListener(&rec, 0);
  filter.Start();
  EXPECT_EQ(filter.GetTxLimit(), 1);
  EXPECT_EQ(filter.GetRxLimit(), 2);
  // Of these 10 elements only row 0 with lanes 0 to 3 lies within 1 TX and 2 x 2 lanes, which
  // leaves 4 calls.
  PushFrame(1, 2, 5, 2);  // rows 0, 1 and lanes 0 to 4
  ASSERT_EQ(rec.calls.size(), 4u);
  for (const Element& e : rec.calls) {
    EXPECT_EQ(e.row, 0);
    EXPECT_LT(e.channel, 4);
  }
  EXPECT_EQ(Status(), "Processed Count=1");
}

// Limits by chip kind and count, or by front-ends, within 1..16.
TEST_F(ChirpOutputTest, LimitsFollowTheRecordAtStart) {
  // The zero chip count expects the lower bound of 1 for both limits. In the last case two
  // front-ends raise TX to 8, while RX stays at the 4 of a single chip.
  const struct {
    int chip, count, tourmalines;
    int tx, rx;
  } cases[] = {
      {RADAR_CHIP_ONYX_V, 2, 0, 6, 4},   {RADAR_CHIP_QUARTZ_C, 4, 0, 8, 16}, {RADAR_CHIP_ONYX_IV, 3, 0, 3, 9},
      {RADAR_CHIP_QUARTZ_A, 4, 0, 4, 16}, {RADAR_CHIP_GARNET_D, 0, 0, 1, 1}, {RADAR_CHIP_QUARTZ_B, 1, 2, 8, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    Chip(c.chip, c.count);
    param->TOURMALINE_CONFIG_INFO.UseTourmaline = c.tourmalines > 0;
    param->TOURMALINE_CONFIG_INFO.TourmalineCount = c.tourmalines;
    // Each case needs its own start and stop, because a changed record has no effect on a running
    // filter.
    filter.Start();
    EXPECT_EQ(filter.GetTxLimit(), c.tx);
    EXPECT_EQ(filter.GetRxLimit(), c.rx);
    filter.PrepareStop();
    filter.FinishStop();
  }
}

// Without listeners frames are still counted; the end-of-batch flush is no
// element; items go on to the filter's own outputs.
TEST_F(ChirpOutputTest, CountsWithoutListenersAndPassesItemsOn) {
  // Takes the items directly in PushData, under its own lock since they may come from another
  // thread than the test's; ProcessData therefore has nothing to do.
  struct Sink : CBaseDataFollowPushOutput {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint64_t, int>> items;  // id, channel; guarded by lock
    void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
      if (!item) return;
      std::lock_guard<std::mutex> g(lock);
      items.push_back({item->id, item->channel});
      changed.notify_all();
    }
    void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  } sink;
  sink.SetName("Sink");
  filter.AddOutput(&sink);
  Chip(RADAR_CHIP_GARNET_E, 1);
  filter.Start();
  PushFrame(1, 1, 2, 4);
  PushFrame(2, 1, 2, 4);
  EXPECT_EQ(Status(), "Processed Count=2");
  {
    std::unique_lock<std::mutex> g(sink.lock);
    // The predicate is tested before waiting, so items that came earlier are not missed; the 30
    // seconds only bound a failing run.
    EXPECT_TRUE(sink.changed.wait_for(g, std::chrono::seconds(30), [&] { return sink.items.size() >= 4; }));
    EXPECT_EQ(sink.items, (std::vector<std::pair<uint64_t, int>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  }
  // The sink is a local and is destroyed before TearDown runs, so the filter has to be stopped and
  // detached from it here.
  filter.PrepareStop();
  filter.FinishStop();
  filter.RemoveAllOutput();
}

TEST_F(ChirpOutputTest, ARestartCountsAfresh) {
  Chip(RADAR_CHIP_GARNET_E, 1);
  filter.Start();
  PushFrame(1, 1, 1, 2);
  filter.PrepareStop();
  filter.FinishStop();
  // Stopping keeps the count readable; the next OnStart clears it.
  EXPECT_EQ(Status(), "Processed Count=1");
  filter.Start();
  EXPECT_EQ(Status(), "Processed Count=0");
  PushFrame(1, 1, 1, 2);  // the same id as before the stop is a new frame
  EXPECT_EQ(Status(), "Processed Count=1");
}

}  // namespace
