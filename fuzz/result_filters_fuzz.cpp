// Feeds arbitrary bytes, cut into arbitrary blocks with end-of-batch
// flushes between them, to one of the on-board vital-sign, gesture and
// presence result filters, picked with its record by the first byte. The
// filter must never crash or read past its buffer, hand its listeners only
// numbers, ask about packets 1, 2, 3 ... in order, send exactly the kept
// ones downstream under those ids and report every consumed byte once.
#include "procyra/pipeline/RadarDataFilter_ABD.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/processing/RadarDataFilter_GR.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Aborts instead of asserting, so a broken rule still ends the run in a build with NDEBUG.
void Check(bool ok) {
  if (!ok) std::abort();
}
void CheckFinite(double v) { Check(std::isfinite(v)); }

// Takes all four listener roles, so one object sees every callback of a run. Its fields have no
// lock: the harness reads them after the last PushData and relies on the callbacks being done by
// then.
struct Checker : IRadarVitalSignListener, IRadarGestureRecognizeListener, IRadarABDResultListener,
                 IRadarDataParseResultListener {
  void OnRadarVitalSignResultTargetInfo(double gate, double distance, double angle, uint64_t) override {
    CheckFinite(gate);
    CheckFinite(distance);
    CheckFinite(angle);
  }
  void OnRadarVitalSignResultUpdateValue(double distance, double breath, double heart, int, int progress,
                                         uint64_t) override {
    CheckFinite(distance);
    CheckFinite(breath);
    CheckFinite(heart);
    Check(progress >= 0 && progress <= 100);
  }
  void OnRadarVitalSignResultUpdateWave(int count, void* wave1, void* wave2, uint64_t) override {
    // The count must be checked first, because it bounds the reads from the two untyped arrays.
    Check(count == CVitalSignWaves::kSamples);
    for (int i = 0; i < count; ++i) {
      CheckFinite(static_cast<const double*>(wave1)[i]);
      CheckFinite(static_cast<const double*>(wave2)[i]);
    }
  }
  void OnRadarGestureRecognizeResult(int gesture, int combination, double, double, double, double,
                                     uint64_t) override {
    Check(gesture >= 0 && gesture <= 4);
    Check(combination >= 0 && combination <= 4);
  }
  void OnRadarABDResultUpdateWave(uint16_t* s1, uint16_t* s2, uint16_t* s3, uint16_t* s4, int count,
                                  uint64_t) override {
    Check(count == CRadarDataFilter_ABD::kGates);
    // Touches one end of each array, so that a memory checker notices a short or released one. The
    // total itself is never tested.
    sum += s1[0] + s2[count - 1] + s3[0] + s4[count - 1];
  }
  void OnRadarABDResultHumanState(int flagA, int flagB, unsigned char, uint64_t) override {
    Check((flagA == 0 || flagA == 1) && (flagB == 0 || flagB == 1));
  }
  // Asks to skip a packet when bit 2 of id times pattern is set. Pattern 3 gives 3, 6, 9, 12 for
  // ids 1 to 4, so 1 and 3 are kept while 2 and 4 are skipped. Pattern 0 keeps everything.
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override {
    Check(frameId == asked + 1);
    asked = frameId;
    *skip = (frameId * skipPattern) & 4 ? 1 : 0;
    if (!*skip) kept.push_back(frameId);
  }
  void OnRadarRawDataParseResult(const unsigned char*, int length, int frames, uint64_t) override {
    // A report covers at least one byte, and cannot hold more frames than bytes.
    Check(length > 0 && frames >= 0 && frames <= length);
    consumed += static_cast<size_t>(length);
  }
  unsigned skipPattern = 0;
  uint64_t asked = 0;
  // Ids not skipped, in the order asked; Sink::ids must end up equal to it.
  std::vector<uint64_t> kept;
  size_t consumed = 0;
  unsigned sum = 0;
};

// What the filter sends downstream.
struct Sink : CBaseDataFollowPushOutput {
  // Takes the lock because packets may arrive on another thread while the harness waits on the
  // same list.
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    // A null item is an end-of-batch flush and carries no packet.
    if (!item) return;
    std::lock_guard<std::mutex> g(lock);
    Check(item->row == 0 && item->channel == -1 && DataFollowBuffer_GetSize(item) == packetSize);
    ids.push_back(item->id);
    changed.notify_all();
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  std::mutex lock;
  std::condition_variable changed;
  std::vector<uint64_t> ids;  // guarded by lock
  int packetSize = 0;
};

}  // namespace

// The first three bytes are settings, the rest is the stream. In byte 0 the remainder by 5 picks
// the filter, 0x10 attaches the sink, 0x20 enables skipping, 0x40 adds the listener for cases 1
// and 2, and 0x80 adds the parse listener.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static tagRADARPARAMETER param;
  // The record is static, so it is set up again on each call; otherwise a result could depend on
  // earlier inputs.
  VRX_Interface_RadarParameter_Init(&param);
  // Frame times that give a whole rate, none, or less than one a second.
  const double frameTimes[] = {50000, 0, 3e6, 1000, 1e-3, -1, NAN, 1e6};
  param.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = frameTimes[(data[1] >> 3) & 7];
  const double coefficients[] = {0.2995858, 2.0, -7.5, 0};
  // Byte 1 serves several settings at once: 0x50 picks index 2 above (3e6) and index 1 here (2.0).
  param.OBJECTDETECT.HorzAngleInfo[0].Coefficient = coefficients[(data[1] >> 6) & 3];
  // Gives a minimum of -8 to 52 and a maximum of 0 to 75, so negative and reversed ranges occur:
  // 0x0F yields 52 and 0.
  param.OBJECTDETECT.RangeGateMin = (data[2] & 0x0F) * 4 - 8;
  param.OBJECTDETECT.RangeGateMax = (data[2] >> 4) * 5;

  // Declared before the filter so that it outlives it.
  Checker checker;
  std::unique_ptr<CRadarDataFilter> filter;
  int packetSize = 0;
  // Reaches GetBufferedSize of the concrete class after the switch has reduced the pointer to the
  // base type. The lambdas hold a plain pointer, valid only while the filter lives.
  std::function<int()> buffered;
  switch (data[0] % 5) {
    case 0: {
      auto* f = new CRadarDataFilter_VS10;
      f->AddVitalSignListener(&checker, 0);
      filter.reset(f);
      packetSize = CRadarDataFilter_VS10::kPacketSize;
      buffered = [f] { return f->GetBufferedSize(); };
      break;
    }
    case 1:
    case 2: {
      IRadarVitalSignFilter* f;
      if (data[0] % 5 == 1) {
        auto* a = new CRadarDataFilter_VS0A;
        buffered = [a] { return a->GetBufferedSize(); };
        f = a;
      } else {
        auto* b = new CRadarDataFilter_VS0B;
        buffered = [b] { return b->GetBufferedSize(); };
        f = b;
      }
      if (data[0] & 0x40) f->AddVitalSignListener(&checker, 0);  // also without listeners
      filter.reset(f);
      // Used for both classes of this case, so their packet sizes must stay equal.
      packetSize = CRadarDataFilter_VS0A::kPacketSize;
      break;
    }
    case 3: {
      auto* f = new CRadarDataFilter_GR;
      f->AddGestureRecognizeListener(&checker, 0);
      filter.reset(f);
      packetSize = CRadarDataFilter_GR::kPacketSize;
      buffered = [f] { return f->GetBufferedSize(); };
      break;
    }
    default: {
      auto* f = new CRadarDataFilter_ABD;
      f->AddABDResultListener(&checker, 0);
      filter.reset(f);
      packetSize = CRadarDataFilter_ABD::kPacketSize;
      buffered = [f] { return f->GetBufferedSize(); };
      break;
    }
  }
  filter->SetName("ResultFilter");
  filter->SetParameterRecord(&param);
  const bool parseListener = data[0] & 0x80;
  checker.skipPattern = data[0] & 0x20 ? data[1] : 0;
  if (parseListener) filter->AddDataParseResultListener(&checker, 0);
  Sink sink;
  sink.SetName("Sink");
  // Set before Start, since the sink compares every packet with it.
  sink.packetSize = packetSize;
  const bool downstream = data[0] & 0x10;
  if (downstream) filter->AddOutput(&sink);
  filter->Start();

  size_t pos = 3;
  unsigned n = 1 + data[1] % 61;
  while (pos < size) {
    size_t take = n < size - pos ? n : size - pos;
    // Each block in its own allocation so a read past it is caught.
    std::vector<unsigned char> block(data + pos, data + pos + take);
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(pos, 0, -1, block.data(), static_cast<int>(block.size()));
    filter->PushData(item, 0);
    DataFollowBuffer_Release(item);
    // Flushes only after odd block sizes, so that packets are split both with and without a flush
    // in between.
    if (n & 1) filter->PushData(nullptr, 0);
    pos += take;
    // The next size, 1 to 257, depends on the last byte sent, which lets the input steer the cuts.
    // With n = 10 and a last byte of 200, (70 + 200) % 257 = 13 gives 14.
    n = 1 + (n * 7 + data[pos - 1]) % 257;
  }
  Check(filter->IsProcessing() == 0);
  // Without the parse listener nothing fills the kept list, so there is nothing to compare.
  if (parseListener && downstream) {
    std::unique_lock<std::mutex> g(sink.lock);
    // Delivery may lag behind PushData. A time-out is not an error here; the comparison below then
    // fails on the missing ids.
    sink.changed.wait_for(g, std::chrono::seconds(10), [&] { return sink.ids.size() >= checker.kept.size(); });
    Check(sink.ids == checker.kept);
  }
  // Every byte is either reported consumed once or waits for a packet's rest.
  Check(buffered() < packetSize);
  if (parseListener) Check(checker.consumed + static_cast<size_t>(buffered()) == size - 3);
  filter->PrepareStop();
  filter->FinishStop();
  // The sink was declared after the filter and is destroyed first, so the filter must be stopped
  // and detached from it by now.
  filter->RemoveAllOutput();
  return 0;
}
