// Helpers shared by the data filters' tests (test tree only): a sink that
// collects the frames a filter emits, a parse-result listener, a recorder
// stand-in, a pacing clock that counts and a fixture that feeds one filter
// block by block.
#pragma once

#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/PipelineTestSupport.h"
#include "procyra/pipeline/RadarDataFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace data_filter_test {

using chip_test::Append;
using chip_test::Bytes;
using chip_test::Hex;

struct Lane {
  uint64_t id = 0;
  uint64_t time = 0;
  int row = 0;
  int channel = 0;
  std::vector<int16_t> values;
};
using Frame = std::vector<Lane>;

// A filter's output: collects frame items as the delivery thread hands them over.
class FrameSink : public CBaseDataFollowPushOutput {
public:
  FrameSink() { SetName("Sink"); }
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    Lane lane;
    lane.id = item->id;
    lane.time = item->time;
    lane.row = item->row;
    lane.channel = item->channel;
    const int n = DataFollowBuffer_GetSize(item) / 2;
    lane.values.resize(static_cast<size_t>(n));
    std::memcpy(lane.values.data(), DataFollowBuffer_GetData(item), static_cast<size_t>(n) * 2);
    std::lock_guard<std::mutex> g(m_lock);
    m_frames[item->id].push_back(std::move(lane));
    m_changed.notify_all();
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}

  // Waits (bounded) until frame id has lanes items.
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

class SkipListener : public IRadarDataParseResultListener {
public:
  std::function<bool(uint64_t)> skip = [](uint64_t) { return false; };
  std::vector<int> rawFrameCounts;
  std::vector<Bytes> rawBlocks;
  int rawBytes = 0;
  void OnRadarFrameDataParseReady(uint64_t frameId, int* s, uint64_t) override { *s = skip(frameId) ? 1 : 0; }
  void OnRadarRawDataParseResult(const unsigned char* data, int length, int frameCount, uint64_t) override {
    rawBytes += length;
    rawFrameCounts.push_back(frameCount);
    rawBlocks.emplace_back(data, data + length);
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

inline std::vector<int16_t> Values(std::initializer_list<int> v) { return std::vector<int16_t>(v.begin(), v.end()); }

// One filter of type F with its own record and a sink. The pipeline is
// marked as replaying so the filter's queue waits instead of dropping.
template <class F>
class DataFilterTest : public ::testing::Test {
protected:
  explicit DataFilterTest(const char* name) : m_name(name) {}
  void SetUp() override {
    gRadarParameter.ReplayFlag = 1;
    filter.SetName(m_name);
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
  // Stops, then starts again with a new sink (kept until the test ends) as
  // the only output.
  FrameSink& Restart() {
    Stop();
    filter.RemoveAllOutput();
    m_sinks.push_back(std::make_unique<FrameSink>());
    filter.AddOutput(m_sinks.back().get());
    filter.Start();
    return *m_sinks.back();
  }
  // One block, then the end-of-batch flush.
  void Feed(const Bytes& bytes, int channel = -1) {
    tagDATA_FOLLOW_BUFFER* item =
        DataFollowBuffer_Create(++block, 0, channel, bytes.data(), static_cast<int>(bytes.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    filter.PushData(nullptr, 0);
  }
  // Feeds the stream in pieces of the given sizes (cycled).
  void FeedInPieces(const Bytes& stream, const std::vector<size_t>& sizes) {
    size_t pos = 0;
    for (size_t i = 0; pos < stream.size(); ++i) {
      size_t n = std::min(sizes[i % sizes.size()], stream.size() - pos);
      Feed(Bytes(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + n)));
      pos += n;
    }
  }

  tagRADARPARAMETER param;
  F filter;
  FrameSink sink;
  uint64_t block = 0;

private:
  const char* m_name;
  std::vector<std::unique_ptr<FrameSink>> m_sinks;  // outputs of earlier runs
};

}  // namespace data_filter_test
