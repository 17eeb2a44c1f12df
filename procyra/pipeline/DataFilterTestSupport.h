// Test fixtures of the chip data filters (test tree only): a stage that
// collects the frames a filter emits, a parse-result listener that can skip
// frames, a recorder stand-in, a pacing clock that counts paced frames and
// a reader of hex byte texts.
#pragma once

#include "procyra/pipeline/BaseDataFollowPushOutput.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/ReplaySpeedController.h"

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

inline std::vector<int16_t> Values(std::initializer_list<int> v) { return std::vector<int16_t>(v.begin(), v.end()); }

}  // namespace data_filter_test
