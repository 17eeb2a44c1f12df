// Builds a Quartz A board's chirp stream from the input ("has_fft" or
// "ds_raw", one or two chips, any receive channels, 1 to 4 chirps per
// transmit row, 3 to 12 frames, 8-bit frame counters from anywhere, sent
// chirp by chirp or channel by channel in any order of the channels, the
// disabled channels' packets too or not, MCUDSRate with any chirp of each
// window sent, receive channel remapping, background removal; no receive
// channel at all is a record the filter refuses), damages it once, feeds
// it to the Quartz A filter serially in items of sizes from the input or
// as the MCU wrapper's channel streams, and judges what comes out
// (FrameLossTestStream.h). Input: FrameLossFuzz.h; +0 bits 0-1 unused,
// bit 2 "ds_raw", else "has_fft".
#include "fuzz/FrameLossFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace frame_loss_fuzz;
  static const Family family = {{Filter::kQuartzA, Filter::kQuartzA, Filter::kQuartzA, Filter::kQuartzA},
                                [](unsigned bits, Board* b) { b->kind = bits & 1 ? Kind::kRaw : Kind::kHasFFT; }};
  Explore("quartz_a_loss", family, Input{data, size}, 0);
  return 0;
}
