// Hands arbitrary bytes to one of the frame-building data filters (chirp,
// map, peak-list and raw filters, the chirp filter also over the USB
// board's interleaved lanes, picked by the first byte, each under its
// small record) twice: whole, and cut into blocks whose sizes follow the
// second byte, every delivery followed by a flush as the source does. Both
// runs must give the same frames, byte for byte: where a stream is cut
// must never change what comes out of it.
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  using namespace split_test;
  const std::vector<FilterCase>& cases = Cases();
  const size_t which = data[0] % cases.size();
  // One record and two started filters per case, for the whole process:
  // a start costs a delivery thread, and the two runs' deliveries overlap.
  static std::vector<tagRADARPARAMETER> params(cases.size());
  static std::vector<std::unique_ptr<StartedFilter>> wholes(cases.size());
  static std::vector<std::unique_ptr<StartedFilter>> cuts(cases.size());
  if (!wholes[which]) {
    // A replaying queue waits for its output instead of dropping frames.
    gRadarParameter.ReplayFlag = 1;
    cases[which].record(&params[which]);
    wholes[which] = std::make_unique<StartedFilter>(cases[which].make(), &params[which]);
    cuts[which] = std::make_unique<StartedFilter>(cases[which].make(), &params[which]);
  }
  // Two or three frames are enough: longer inputs only cost time (lanes
  // share the bytes, so a stream of lanes may be longer).
  const size_t limit = 320 * static_cast<size_t>(std::max(1, cases[which].lanes / 2));
  const Bytes stream(data + 2, data + std::min(size, limit + 2));

  std::vector<size_t> ends;
  unsigned block = 1 + data[1] % 41;
  for (size_t at = block; at < stream.size(); at += block) {
    ends.push_back(at);
    block = 1 + (block * 7 + data[1] + stream[at]) % 41;
  }
  ends.push_back(stream.size());

  wholes[which]->Feed(stream, {stream.size()});
  cuts[which]->Feed(stream, ends);
  if (wholes[which]->Finish() != cuts[which]->Finish()) std::abort();
  return 0;
}
