// What the data filters' fuzz targets share: a parse-result listener that
// checks what the filter reports, a stage that takes the frames, and the
// feeding of a stream in arbitrary blocks with end-of-batch flushes.
#pragma once

#include "procyra/pipeline/RadarDataFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace data_filter_fuzz {

// Frame numbers only grow, every third frame is skipped, and no block is
// reported with more frames than bytes.
struct Checker : IRadarDataParseResultListener {
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    if (frameId <= last) std::abort();
    last = frameId;
    *skip = static_cast<int>(frameId % 3 == 0);
  }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frames, uint64_t) override {
    if (length <= 0 || frames < 0 || frames > length) std::abort();
  }
  uint64_t last = 0;
};

// A stage that takes the frames (so they are built and queued) and reads
// every payload byte.
struct Sink : CBaseDataFollowPushOutput {
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    const unsigned char* p = DataFollowBuffer_GetData(item);
    for (int i = 0, n = DataFollowBuffer_GetSize(item); i < n; ++i) sum += p[i];
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  unsigned sum = 0;
};

// Starts filter (named name) on param, feeds stream in blocks whose sizes
// follow from firstBlock and the bytes, each copied into its own
// allocation so that a read past it is caught and followed by a flush,
// then stops the filter. With routeChannels some blocks name a port and
// channel of the separator instead of the whole stream.
inline void Run(CRadarDataFilter* filter, const char* name, const tagRADARPARAMETER* param, const uint8_t* stream,
                size_t size, unsigned firstBlock, bool routeChannels) {
  filter->SetName(name);
  filter->SetParameterRecord(param);
  Checker checker;
  Sink sink;
  filter->AddDataParseResultListener(&checker, 0);
  filter->AddOutput(&sink);
  filter->Start();
  size_t pos = 0;
  unsigned n = 1 + firstBlock % 31;
  while (pos < size) {
    size_t take = n < size - pos ? n : size - pos;
    std::vector<unsigned char> block(stream + pos, stream + pos + take);
    const int channel = routeChannels && n % 3 == 0 ? static_cast<int>(n % 9) - 1 : -1;
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(pos, 0, channel, block.data(), static_cast<int>(block.size()));
    filter->PushData(item, 0);
    DataFollowBuffer_Release(item);
    filter->PushData(nullptr, 0);
    pos += take;
    n = 1 + (n * 7 + stream[pos - 1]) % 61;
  }
  filter->PrepareStop();
  filter->FinishStop();
  filter->RemoveAllOutput();
  filter->DelAllDataParseResultListener();
}

}  // namespace data_filter_fuzz
