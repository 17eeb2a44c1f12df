// Feeds arbitrary bytes, cut into arbitrary blocks, to the target-list
// result filter in the version picked by the first byte: it must never
// crash or read past its buffer, never hand out an infinite value, number
// its lists 0, 1, 2, ... and report every consumed byte once.
#include "procyra/pipeline/RadarDataFilter_ZTG.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>



namespace {

struct Checker : IRadarObjectDetectListener, IRadarDataParseResultListener {
  void OnRadarObjectDisplayInfoList(uint64_t frame, CPtrCtrl* list, uint64_t) override {
    if (frame < next) std::abort();  // numbers only grow (dropped packets leave gaps)
    next = frame + 1;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* r = static_cast<tagRADAR_OBJECT_DISPLAY_INFO*>(list->GetAt(i));
      if (std::isinf(r->rangeIndex) || std::isinf(r->range) || std::isinf(r->velocity) ||
          std::isinf(r->horzAngle) || std::isinf(r->vertAngle) || std::isinf(r->power))
        std::abort();
      if (version == 4 && i == list->GetCount() - 1) {
        // The last record is the marker: its opaque block must be readable during the call.
        if (r->id != 255 || !r->kind) std::abort();
        auto* block = reinterpret_cast<const volatile unsigned char*>(static_cast<uintptr_t>(r->kind));
        sum += block[0] + block[CRadarDataFilter_ZTG::kBlockBytes - 1];
      }
    }
  }
  void OnRadarFrameDataParseReady(uint64_t, int* skip, uint64_t) override { *skip = 0; }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frames, uint64_t) override {
    if (length <= 0 || frames < 0 || frames > length) std::abort();
    consumed += static_cast<size_t>(length);
  }
  int version = 0;
  uint64_t next = 0;
  size_t consumed = 0;
  unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static tagRADARPARAMETER param;
  VRX_Interface_RadarParameter_Init(&param);
  param.OBJECTDETECT.ZTG_Version = data[0] % 7;  // 6: passes blocks through
  CRadarDataFilter_ZTG filter;
  filter.SetName("RadarDataFilter_ZTG");
  filter.SetParameterRecord(&param);
  // Resolutions that must be refused as well as usable ones.
  const double resolutions[] = {0.16, 0.0, -1.0, HUGE_VAL};
  filter.SetCustomRadarRangeResolution(0, resolutions[(data[0] >> 4) & 3]);
  Checker checker;
  checker.version = param.OBJECTDETECT.ZTG_Version;
  filter.AddObjectDetectListener(&checker, 0);
  if (data[0] & 0x80) filter.AddDataParseResultListener(&checker, 0);
  filter.Start();
  size_t pos = 2;
  unsigned n = 1 + data[1] % 61;
  while (pos < size) {
    size_t take = n < size - pos ? n : size - pos;
    // Each block in its own allocation so a read past it is caught.
    std::vector<unsigned char> block(data + pos, data + pos + take);
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(pos, 0, -1, block.data(), static_cast<int>(block.size()));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    filter.PushData(nullptr, 0);
    pos += take;
    n = 1 + (n * 7 + data[pos - 1]) % 257;
  }
  if (filter.IsProcessing()) std::abort();
  if ((data[0] & 0x80) && param.OBJECTDETECT.ZTG_Version < 6 &&
      checker.consumed + static_cast<size_t>(filter.GetBufferedSize()) != size - 2)
    std::abort();
  filter.PrepareStop();
  filter.FinishStop();
  filter.DelAllObjectDetectListener();
  filter.DelAllDataParseResultListener();
  return 0;
}
