// What the vital-sign and presence process filters share: the elements
// they take, the data kinds they only count and the queue's back-pressure.
#include "commora/BaseTime.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/processing/ProcessingTestUtil.h"
#include "procyra/processing/RadarProcessFilter_ABD.h"
#include "procyra/processing/RadarProcessFilter_VS0A.h"
#include "procyra/processing/RadarProcessFilter_VS0B.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using pipeline_test::LogCapture;

// One of the three filters behind a common face.
struct Subject {
  // The two functions below hold a plain pointer to the filter owned here, so they may be called
  // only while the filter lives. Moving a Subject leaves them valid, because the filter keeps its
  // place on the heap.
  const char* name;
  int lanes;  // lanes of transmit row 0 it takes
  std::unique_ptr<CBaseDataFollowPushOutput> filter;
  std::function<int64_t()> processed;
  std::function<int64_t()> accepted;
};

template <class F>
Subject Make(const char* name, int lanes) {
  // The concrete pointer is kept for the lambdas, which need F to reach the counters; Subject
  // itself holds only the base pointer.
  auto* f = new F();
  f->SetName(name);
  return Subject{name, lanes, std::unique_ptr<CBaseDataFollowPushOutput>(f),
                 [f] { return f->GetProcessedFrames(); }, [f] { return f->GetAcceptedElements(); }};
}

// Builds new filters on each call, so the counts of one test do not reach the next.
std::vector<Subject> Subjects() {
  std::vector<Subject> s;
  s.push_back(Make<CRadarProcessFilter_VS0A>("RadarProcessFilter_VS0A", 2));
  s.push_back(Make<CRadarProcessFilter_VS0B>("RadarProcessFilter_VS0B", 4));
  s.push_back(Make<CRadarProcessFilter_ABD>("RadarProcessFilter_ABD", 2));
  return s;
}

// The samples are all 1; the size handed on is in bytes, hence twice the sample count.
tagDATA_FOLLOW_BUFFER* Element(uint64_t id, int row, int channel, int rows) {
  const tagRADAR_WAVE_INFO& w = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0];
  std::vector<int16_t> data(size_t(rows) * w.SamplesPerChirp, 1);
  return DataFollowBuffer_Create(id, row, channel, data.data(), int(data.size() * 2));
}

// Releases the element right after the push, so the caller sets its fields, such as the time,
// beforehand and does not touch it again.
void Push(CBaseDataFollowPushOutput* filter, tagDATA_FOLLOW_BUFFER* item) {
  filter->PushData(item, 0);
  DataFollowBuffer_Release(item);
}

class VitalProcessFiltersTest : public ::testing::Test {
protected:
  void SetUp() override { VitalTestRecord(); }
  DefaultRecord record;
};

TEST_F(VitalProcessFiltersTest, ElementsOfTransmitRowZeroAndItsLanesOnly) {
  const int chirps = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame;
  for (Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    s.filter->Start();
    // Each of these four elements breaks one condition only, and all carry the frame id of the
    // good elements that follow.
    Push(s.filter.get(), Element(1, 1, 0, chirps));          // transmit row 1
    Push(s.filter.get(), Element(1, 0, s.lanes, chirps));    // past its lanes
    Push(s.filter.get(), Element(1, 0, -1, chirps));
    Push(s.filter.get(), Element(1, 0, 0, chirps - 1));      // one chirp short
    EXPECT_EQ(s.accepted(), 0);
    for (int lane = 0; lane < s.lanes; ++lane) Push(s.filter.get(), Element(1, 0, lane, chirps));
    // Acceptance has to be counted by the time PushData returns, so it is compared at once. The
    // frame, complete with one element per lane, is finished later and must be waited for.
    EXPECT_EQ(s.accepted(), s.lanes);
    EXPECT_TRUE(Eventually([&] { return s.processed() == 1; }));
    s.filter->PrepareStop();
    s.filter->FinishStop();
  }
}

class NoCalls : public IRadarVitalSignListener, public IRadarABDResultListener {
public:
  void OnRadarVitalSignResultTargetInfo(double, double, double, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateValue(double, double, double, int, int, uint64_t) override { ++calls; }
  void OnRadarVitalSignResultUpdateWave(int, void*, void*, uint64_t) override { ++calls; }
  void OnRadarABDProcessResult_250M(uint64_t, uint32_t* const, uint32_t* const, eDETECTSTATUS_250M, int, int, int,
                                    int, uint64_t) override {
    ++calls;
  }
  // Atomic because a call may come from another thread than the one that reads the count.
  std::atomic<int> calls{0};
};

TEST_F(VitalProcessFiltersTest, RangeDopplerMapsAreCountedButGiveNothing) {
  gRadarParameter.CHIPCONFIGINFO.DataType = 3;  // "2dfft"
  const int rows = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0]._2DFFTCalcSize;
  // Declared outside the loop so that it outlives the filters it is registered with.
  NoCalls listener;
  for (Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    // Subject knows only the base class, so each filter is asked for its listener interface; one
    // that lacks it is passed over.
    if (auto* vital = dynamic_cast<IRadarVitalSignFilter*>(s.filter.get())) vital->AddVitalSignListener(&listener, 0);
    if (auto* abd = dynamic_cast<CRadarProcessFilter_ABD*>(s.filter.get())) abd->ABDListeners().AddListener(&listener, 0);
    s.filter->Start();
    for (uint64_t id = 1; id <= 4; ++id)
      for (int lane = 0; lane < s.lanes; ++lane) Push(s.filter.get(), Element(id, 0, lane, rows));
    EXPECT_TRUE(Eventually([&] { return s.processed() == 4; }));
    s.filter->PrepareStop();
    s.filter->FinishStop();
  }
  EXPECT_EQ(listener.calls.load(), 0);
}

TEST_F(VitalProcessFiltersTest, LiveBacklogIsDroppedReplayLosesNothing) {
  const int chirps = gRadarParameter.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame;
  for (Subject& s : Subjects()) {
    SCOPED_TRACE(s.name);
    {
      // This capture ends with the block, so the timeout it counts stays out of the replay check
      // below.
      LogCapture log;
      gRadarParameter.ReplayFlag = 0;
      s.filter->Start();
      // Lane 0 alone fills up; the next element drops the backlog. One time
      // stamp for all: only the lane's size decides.
      const uint32_t now = MS_GetTime();
      // Each filter takes at least two lanes, so lane 0 alone completes no frame and its elements
      // pile up until the one after kMaxFrames.
      for (uint64_t id = 1; id <= CProcessFrameQueue::kMaxFrames + 1; ++id) {
        tagDATA_FOLLOW_BUFFER* item = Element(id, 0, 0, chirps);
        item->time = now;
        Push(s.filter.get(), item);
      }
      EXPECT_EQ(log.Count(std::string(s.name) + ": Process timeout"), 1);
      s.filter->PrepareStop();
      s.filter->FinishStop();
    }
    LogCapture log;
    gRadarParameter.ReplayFlag = 1;
    s.filter->Start();
    // Three times the queue's limit, so dropping at that limit would leave processed() short of
    // the total.
    const uint64_t frames = 3 * CProcessFrameQueue::kMaxFrames;
    for (uint64_t id = 1; id <= frames; ++id)
      for (int lane = 0; lane < s.lanes; ++lane) Push(s.filter.get(), Element(id, 0, lane, chirps));
    EXPECT_TRUE(Eventually([&] { return s.processed() == int64_t(frames); })) << s.processed();
    EXPECT_EQ(log.Count("Process timeout"), 0);
    s.filter->PrepareStop();
    s.filter->FinishStop();
    // The flag is global, so it is put back for whatever runs next.
    gRadarParameter.ReplayFlag = 0;
  }
}

}  // namespace
