// Test fixtures of the chip data filters (test tree only): a stage that
// collects the frames a filter emits, a parse-result listener that can skip
// frames, a recorder stand-in, a pacing clock that counts paced frames, a
// reader of hex byte texts, feeding and the check of start-up refusals.
#pragma once

#include "procyra/pipeline/BaseDataFollowPushOutput.h"
#include "procyra/pipeline/PipelineTestSupport.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/ReplaySpeedController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace data_filter_test {

using Bytes = std::vector<unsigned char>;

struct Lane {
  uint64_t id = 0;
  int row = 0;
  int channel = 0;
  std::vector<int16_t> values;
};
using Frame = std::vector<Lane>;

// The filter's output: collects frame items as the delivery thread hands them over.
class FrameSink : public CBaseDataFollowPushOutput {
public:
  FrameSink() { SetName("Sink"); }
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    Lane lane;
    lane.id = item->id;
    lane.row = item->row;
    lane.channel = item->channel;
    const int n = DataFollowBuffer_GetSize(item) / 2;
    lane.values.resize(static_cast<size_t>(n));
    if (n > 0) std::memcpy(lane.values.data(), DataFollowBuffer_GetData(item), static_cast<size_t>(n) * 2);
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

// Bytes from hex digits; everything else in the text is ignored.
inline Bytes Hex(const char* text) {
  Bytes out;
  std::string digits;
  for (const char* t = text; *t; ++t)
    if (std::isxdigit(static_cast<unsigned char>(*t))) digits += *t;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Pushes bytes into a filter as one source block on channel (-1: the
// whole stream), then the end-of-batch flush.
inline void Feed(CBaseDataFollowPushOutput& filter, const Bytes& bytes, int channel = -1) {
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(0, 0, channel, bytes.data(), static_cast<int>(bytes.size()));
  filter.PushData(item, 0);
  DataFollowBuffer_Release(item);
  filter.PushData(nullptr, 0);
}

// Feeds the stream in blocks of the given sizes (cycled).
inline void FeedInPieces(CBaseDataFollowPushOutput& filter, const Bytes& stream, const std::vector<size_t>& sizes) {
  size_t pos = 0;
  for (size_t i = 0; pos < stream.size(); ++i) {
    size_t n = std::min(sizes[i % sizes.size()], stream.size() - pos);
    Feed(filter, Bytes(stream.begin() + static_cast<long>(pos), stream.begin() + static_cast<long>(pos + n)));
    pos += n;
  }
}

// A record change the filter must refuse at start, naming field.
struct Refusal {
  const char* field;
  std::function<void(tagRADARPARAMETER&)> spoil;
};

inline std::vector<Refusal> ChipCountRefusals() {
  return {{"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 0; }},
          {"ChipCount", [](tagRADARPARAMETER& p) { p.CHIPCONFIGINFO.ChipCount = 5; }}};
}

inline Refusal TourmalineCountRefusal(int count) {
  return {"TourmalineCount", [count](tagRADARPARAMETER& p) {
            p.TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
            p.TOURMALINE_CONFIG_INFO.TourmalineCount = count;
          }};
}

// For each refusal, a start with the record from reset, spoilt, must leave
// the filter not runnable with one level-3 line "<name>: cannot run this
// configuration, <field> = ..." and parse nothing of sound input; a start
// with the sound record afterwards makes one frame of it.
template <class Filter>
void CheckRefusals(Filter& filter, tagRADARPARAMETER& param, const std::function<void(tagRADARPARAMETER*)>& reset,
                   const std::vector<Refusal>& cases, const Bytes& sound) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.field);
    pipeline_test::LogCapture log;
    reset(&param);
    c.spoil(param);
    SkipListener listener;
    filter.AddDataParseResultListener(&listener, 0);
    filter.Start();
    EXPECT_FALSE(filter.IsRunnable());
    auto lines = log.Find(std::string(filter.GetName()) + ": cannot run this configuration, " + c.field + " = ");
    EXPECT_EQ(lines.size(), 1u);
    for (const pipeline_test::LogLine& line : lines) EXPECT_EQ(line.level, 3);
    Feed(filter, sound);
    EXPECT_EQ(filter.GetFrameCounter(), 0u);
    EXPECT_TRUE(listener.rawFrameCounts.empty());
    filter.PrepareStop();
    filter.FinishStop();
    filter.DelAllDataParseResultListener();
  }
  reset(&param);
  filter.Start();
  Feed(filter, sound);
  EXPECT_EQ(filter.GetFrameCounter(), 1u);
}

inline std::vector<int16_t> Values(std::initializer_list<int> v) { return std::vector<int16_t>(v.begin(), v.end()); }

}  // namespace data_filter_test
