// What the data filter fuzz targets share: a parse-result listener that
// checks the frame numbers and the pass reports (and skips some frames),
// the feeding of the input's stream bytes in blocks, and a whole run of a
// filter over them.
#pragma once

#include "procyra/pipeline/RadarDataFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Frame numbers only grow; a pass reports at most one frame per byte.
// Every skipEvery-th frame is skipped.
struct ChirpFuzzChecker : IRadarDataParseResultListener {
  explicit ChirpFuzzChecker(uint64_t skip) : skipEvery(skip) {}
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    if (frameId <= last) std::abort();
    last = frameId;
    *skip = static_cast<int>(frameId % skipEvery == 0);
  }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frames, uint64_t) override {
    if (length <= 0 || frames < 0 || frames > length) std::abort();
  }
  uint64_t skipEvery;
  uint64_t last = 0;
};

// Feeds data[from..size) to a started filter in blocks whose sizes and
// routes follow the bytes (first: the first block's size); after a block
// a pass without data follows always (flushAll) or after odd-sized ones.
// Each block is copied into its own allocation so a read past it is caught.
inline void ChirpFuzz_Feed(CBaseDataFollowPushOutput& filter, const uint8_t* data, size_t size, size_t from,
                           unsigned first, bool flushAll) {
  size_t pos = from;
  unsigned n = first;
  while (pos < size) {
    size_t take = n < size - pos ? n : size - pos;
    std::vector<unsigned char> block(data + pos, data + pos + take);
    // Blocks go to the whole-stream channel or to any port and channel.
    const int channel = n % 3 == 0 ? static_cast<int>(n % 9) - 1 : -1;
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(pos, 0, channel, block.data(), static_cast<int>(take));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    if (flushAll || n % 2) filter.PushData(nullptr, 0);
    pos += take;
    n = 1 + (n * 7 + data[pos - 1]) % 61;
  }
}

// A stage that takes the frames (so they are built and queued).
struct ChirpFuzzSink : CBaseDataFollowPushOutput {
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
};

// Starts filter (named name) on param with sink as its output and a
// checker skipping every skipEvery-th frame, feeds data[from..size) as
// ChirpFuzz_Feed does, then stops the filter and detaches both.
inline void ChirpFuzz_Run(CRadarDataFilter& filter, const char* name, const tagRADARPARAMETER& param,
                          CBaseDataFollowPushOutput& sink, uint64_t skipEvery, const uint8_t* data, size_t size,
                          size_t from, unsigned first, bool flushAll) {
  filter.SetName(name);
  filter.SetParameterRecord(&param);
  ChirpFuzzChecker checker(skipEvery);
  filter.AddDataParseResultListener(&checker, 0);
  filter.AddOutput(&sink);
  filter.Start();
  ChirpFuzz_Feed(filter, data, size, from, first, flushAll);
  filter.PrepareStop();
  filter.FinishStop();
  filter.RemoveAllOutput();
  filter.DelAllDataParseResultListener();
}
