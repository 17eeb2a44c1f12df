// Builds the map stream ("2dfft") of a Garnet (new layout), Quartz B,
// Quartz C or Onyx V board from the input (one or two chips, Onyx V one;
// any receive channels and transmitters, windows of 2 rows of 2 to 4
// cells, 3 to 12 frames, completion marks from anywhere, sent transmitter
// by transmitter or channel by channel in any order of the channels, the
// disabled channels' packets too or not, receive channel remapping),
// damages it once, feeds it to the chip's map filter serially in items of
// sizes from the input, as the MCU wrapper's channel streams or, on
// Garnet, as the USB board's lanes, on Quartz B as the "adc_lvds" lanes,
// and judges what comes out (FrameLossTestStream.h). Input:
// FrameLossFuzz.h; +0 bits 0-1 Garnet, Quartz B, Quartz C, Onyx V; bits
// 2-3 unused.
#include "fuzz/FrameLossFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace frame_loss_fuzz;
  static const Family family = {
      {Filter::kGarnetMap, Filter::kQuartzBMap, Filter::kQuartzCMap, Filter::kOnyxVMap}, [](unsigned, Board*) {}};
  Explore("map_loss", family, Input{data, size}, 0);
  return 0;
}
