// Helpers shared by the chirp data filters' tests (test tree only): the
// stage that collects emitted frames, a parse-result listener that can
// skip frames, a recorder stand-in and a pacing clock that counts waits.
#pragma once

#include "procyra/device/ReplaySpeedController.h"
#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/flow/PipelineTestSupport.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/RadarDataFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace chirp_filter_test {

using garnet_test::Bytes;

struct Lane {
  uint64_t id = 0;
  int row = 0;
  int channel = 0;
  std::vector<int16_t> values;
  uint64_t time = 0;  // the item's tick (frame sinks only)
};
using Frame = std::vector<Lane>;

// Frames handed over element by element from another thread.
class FrameCollector {
public:
  void Add(Lane lane) {
    std::lock_guard<std::mutex> g(m_lock);
    m_frames[lane.id].push_back(std::move(lane));
    m_changed.notify_all();
  }
  // Waits (bounded) until frame id has lanes elements.
  bool WaitForFrame(uint64_t id, size_t lanes) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(30), [&] {
      auto it = m_frames.find(id);
      return it != m_frames.end() && it->second.size() >= lanes;
    });
  }
  std::map<uint64_t, Frame> Frames() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<uint64_t, Frame> m_frames;  // guarded by m_lock
};

// The filter's output: collects frame items as the delivery thread hands them over.
class FrameSink : public CBaseDataFollowPushOutput, public FrameCollector {
public:
  FrameSink() { SetName("Sink"); }
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    std::vector<int16_t> values(static_cast<size_t>(DataFollowBuffer_GetSize(item) / 2));
    std::memcpy(values.data(), DataFollowBuffer_GetData(item), values.size() * 2);
    Add({item->id, item->row, item->channel, std::move(values), item->time});
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
};

// Frames as the channel-data listeners of the chirp output see them.
class ChannelDataFrames : public IRadarChannelDataListener, public FrameCollector {
public:
  void OnRadarChannelData(uint64_t frameId, int row, int channel, const short* samples, int count,
                          uint64_t) override {
    Add({frameId, row, channel, std::vector<int16_t>(samples, samples + count)});
  }
};

class SkipListener : public IRadarDataParseResultListener {
public:
  std::function<bool(uint64_t)> skip = [](uint64_t) { return false; };
  std::vector<int> rawFrameCounts;
  int rawBytes = 0;
  void OnRadarFrameDataParseReady(uint64_t frameId, int* s, uint64_t) override { *s = skip(frameId) ? 1 : 0; }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frameCount, uint64_t) override {
    rawBytes += length;
    rawFrameCounts.push_back(frameCount);
  }
};

class ChannelRecorder : public IRadarChannelDataSaver {
public:
  std::vector<std::pair<int, Bytes>> saved;
  void SaveChannelData(int rx, const void* data, int length) override {
    auto* p = static_cast<const unsigned char*>(data);
    saved.push_back({rx, Bytes(p, p + length)});
  }
};

// Counts paced frames: the pacing waits once per frame with this clock.
class CountingClock : public IReplayPacingClock {
public:
  uint32_t Now() override { return 0; }
  void WaitFor(CBaseEvent&, uint32_t) override { ++waits; }
  int waits = 0;
};

// Bytes from hex digits; anything else is ignored.
inline Bytes Hex(const char* text) {
  Bytes out;
  std::string digits;
  for (const char* t = text; *t; ++t)
    if (std::isxdigit(static_cast<unsigned char>(*t))) digits += *t;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// One block (channel: the separator's route, -1 the whole stream), then a pass without one.
inline void FeedBlock(CBaseDataFollowPushOutput& filter, const Bytes& bytes, int channel, uint64_t id) {
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(id, 0, channel, bytes.data(), static_cast<int>(bytes.size()));
  filter.PushData(item, 0);
  DataFollowBuffer_Release(item);
  filter.PushData(nullptr, 0);
}

// A record spoilt in one field, for the start-up refusals.
struct RecordSpoil {
  const char* field;
  std::function<void(tagRADARPARAMETER&)> spoil;
};

// ChipCount 0 and 5, which no chip data filter runs.
inline std::vector<RecordSpoil> ChipCountSpoils() {
  return {{"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 0; }},
          {"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 5; }}};
}

// Front-ends in use with TourmalineCount count.
inline RecordSpoil TourmalineCountSpoil(int count) {
  return {"TourmalineCount", [count](tagRADARPARAMETER& p) {
            p.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
            p.TOURMALINE_CONFIG_INFO.TourmalineCount = count;
          }};
}

// A chirp filter under test with its record and output. Derived fixtures
// fill param and call Attach in SetUp. The filter reads the record's
// replay flag; gRadarParameter's makes the queue wait instead of dropping.
template <class Filter>
class ChirpFilterHarness : public ::testing::Test {
protected:
  void Attach(const char* name) {
    gRadarParameter.ReplayFlag = 1;
    filter.SetName(name);
    filter.SetParameterRecord(&param);
    filter.AddOutput(&sink);
  }
  void TearDown() override {
    Stop();
    filter.RemoveAllOutput();
    gRadarParameter.ReplayFlag = 0;
  }
  void Stop() {
    filter.PrepareStop();
    filter.FinishStop();
  }
  // Restarts the filter with a fresh output.
  FrameSink& Restart() {
    Stop();
    filter.RemoveAllOutput();
    fresh = std::make_unique<FrameSink>();
    filter.AddOutput(fresh.get());
    filter.Start();
    return *fresh;
  }
  void Feed(const Bytes& bytes, int channel = -1) { FeedBlock(filter, bytes, channel, ++block); }
  // Feeds the stream in pieces of the given sizes (cycled).
  void FeedInPieces(const Bytes& stream, const std::vector<size_t>& sizes) {
    size_t pos = 0;
    for (size_t i = 0; pos < stream.size(); ++i) {
      size_t n = std::min(sizes[i % sizes.size()], stream.size() - pos);
      Feed(Bytes(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + n)));
      pos += n;
    }
  }

  // Feeds the stream cut in two at every byte, each time to a fresh run,
  // and hands the frames of each run to check once frame `frames` has
  // `lanes` items.
  void ForEveryCut(const Bytes& stream, uint64_t frames, size_t lanes,
                   const std::function<void(const std::map<uint64_t, Frame>&)>& check) {
    for (size_t cut = 1; cut < stream.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      FrameSink& out = Restart();
      Feed(Bytes(stream.begin(), stream.begin() + static_cast<long>(cut)));
      Feed(Bytes(stream.begin() + static_cast<long>(cut), stream.end()));
      ASSERT_TRUE(out.WaitForFrame(frames, lanes));
      check(out.Frames());
    }
  }
  // Restarts on a record spoiled in one field: the start names the field in
  // one level-3 line and the run parses nothing of stream.
  void ExpectRefused(const std::string& field, const Bytes& stream) {
    SCOPED_TRACE(field);
    pipeline_test::LogCapture log;
    Restart();
    EXPECT_FALSE(filter.IsRunnable());
    auto lines = log.Find(std::string(filter.GetName()) + ": cannot run this configuration, " + field + " = ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 3);
    Feed(stream);
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
  }

  tagRADARPARAMETER param;
  Filter filter;
  FrameSink sink;
  std::unique_ptr<FrameSink> fresh;
  uint64_t block = 0;
};

inline std::vector<int16_t> Values(std::initializer_list<int> v) { return std::vector<int16_t>(v.begin(), v.end()); }

}  // namespace chirp_filter_test
