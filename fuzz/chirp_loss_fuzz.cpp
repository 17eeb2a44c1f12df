// Builds a Quartz B, Onyx V or Quartz C board's chirp stream from the
// input (range FFT or "ds_raw", one or two chips, any receive channels
// and transmitters, 1 to 4 chirps per transmit row, 3 to 12 frames, frame
// counters from anywhere, sent chirp by chirp or channel by channel in any
// order of the channels, the disabled channels' packets too or not; 1 to 4
// waves in any combine mode, all or one selected; LowPowerLevel 4 with up
// to four frames under one counter; Onyx V's MCUDSRate; receive channel
// remapping; background removal; Quartz B's "adc_lvds" lanes), damages it
// once, feeds it to the chip's chirp filter serially in items of sizes
// from the input, as the MCU wrapper's channel streams or as the lanes,
// and judges what comes out (FrameLossTestStream.h): every intact radar
// frame once, in order and exact; no frame holding values of two radar
// frames or values in another channel's or transmitter's lanes. Input:
// FrameLossFuzz.h; +0 bits 0-1 Quartz B, Onyx V, Quartz C, Quartz C; bits
// 2-3 "1dfft", "has_fft", "ds_raw", "ds_raw".
#include "fuzz/FrameLossFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace frame_loss_fuzz;
  static const Family family = {{Filter::kQuartzB, Filter::kOnyxV, Filter::kQuartzC, Filter::kQuartzC},
                                [](unsigned bits, Board* b) {
                                  b->kind = bits == 0 ? Kind::kFFT : bits == 1 ? Kind::kHasFFT : Kind::kRaw;
                                }};
  Explore("chirp_loss", family, Input{data, size}, 0);
  return 0;
}
