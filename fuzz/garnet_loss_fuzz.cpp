// Builds a Garnet board's range-FFT stream from the input (either packet
// layout, serial or the USB board's lanes, one or two chips, any receive
// channels, 1 to 4 chirps per row, 3 to 12 frames), damages it once (one
// packet or a burst of one channel's packets removed, zeroed or damaged;
// or a byte range removed or zeroed), feeds it to the chirp filter whole
// or in items of sizes from the input, and judges what comes out against
// what was sent (FrameLossTestStream.h): every intact radar frame once, in
// order and exact; no frame holding values of two radar frames.
//
// Input byte 2 with bit 7 set and bits 4-5 clear selects the full board
// (FrameLossFuzz.h from byte 3 on: Garnet D or E, the MCU wrapper's
// channel streams, send orders, the disabled channels' packets, MCUDSRate,
// receive channel remapping, background removal, frame counters read as a
// later or the previous frame's, channel fields, a repeated packet, bytes
// added). Any other input reads as below, as the first inputs of this
// target were written.
//
// Inside a documented limit (LimitsOf in FrameLossTestStream.h) the judge
// skips its loss checks and reads no value the limit puts in doubt: the
// old layout with one chirp group; the old layout where every enabled
// channel loses a frame's worth of packets; on the USB board in the old
// layout a lane that loses a frame's worth for good against another, or
// one behind the others by nearly a frame; in the new layout a lane behind
// by more than three frames; one stream sent in an order the filter does
// not read. Bytes of the USB board's stream are removed only as whole
// interleave groups (every lane alike) or inside one lane: any other loss
// rotates the lanes after them, which no parser can undo.
//
// Input:
//   0  bit 0 new layout, bit 1 USB board, bit 2 two chips, bits 3-4 chirps
//      per row - 1, bits 5-7 samples 2 + v mod 3
//   1  bits 0-1 chip 0's receive channels, bits 2-3 chip 1's (none at
//      all: chip 0's first), bits 4-7 frames 3 + v mod 10
//   2  bits 0-3 frame counter of frame 1 (new layout), bits 4-5 damage:
//      none, one packet, a burst, a byte range; bit 6: items from byte 8 on
//   packets (3-6): bits 0-1 the channel (among the enabled ones), bits
//      2-7 Harm v mod 10; the channel's first packet harmed ((frame - 1) x
//      chirps per frame + chirp, mod its packets); burst: 1 + v mod two
//      frames' worth of packets; the harm's argument
//   range (3-7): bit 0 zeroed, else removed; bits 1-7 on the USB board 0
//      every lane alike, else lane v - 1 mod lanes; from (16 bits, mod the
//      bytes); length (16 bits, 1 + v mod the bytes)
//   8..  item sizes, over again to the end of the stream: 1 + v below
//      0xF8, else 255, 512, 1000, 2048, 4096, 8192, 16384 or 40,960
#include "fuzz/FrameLossFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace frame_loss_fuzz;
  const Input in{data, size};
  if ((in[2] & 0xB0) == 0x80) {
    static const Family family = {{Filter::kGarnet, Filter::kGarnet, Filter::kGarnet, Filter::kGarnet},
                                  [](unsigned bits, Board* b) {
                                    b->newFormat = static_cast<int>(bits & 1);
                                    b->garnetE = (bits & 2) != 0;
                                  }};
    Explore("garnet_loss", family, in, 3);
    return 0;
  }

  Board b;
  b.newFormat = in[0] & 1;
  b.usb = (in[0] >> 1 & 1) != 0;
  b.chips = 1 + (in[0] >> 2 & 1);
  b.chirpsPerRow = 1 + (in[0] >> 3 & 3);
  b.samples = 2 + static_cast<int>((in[0] >> 5) % 3);
  b.rxBits[0] = in[1] & 3;
  b.rxBits[1] = b.chips > 1 ? in[1] >> 2 & 3 : 0;
  if (b.rxBits[0] == 0 && b.rxBits[1] == 0) b.rxBits[0] = 1;
  b.frames = 3 + static_cast<int>((in[1] >> 4) % 10);
  b.firstCounter = in[2] & 0xF;

  std::vector<int> enabled;
  for (int x = 0; x < b.Channels(); ++x)
    if (b.Enabled(x)) enabled.push_back(x);
  const int Q = b.Chirps();
  const int perChannel = b.frames * Q;
  Damage d;
  switch (in[2] >> 4 & 3) {
    case 0: break;
    case 1:
    case 2: {
      const int count = (in[2] >> 4 & 3) == 1 ? 1 : 1 + static_cast<int>(in[5] % static_cast<unsigned>(2 * Q));
      d = Damage::Packets(b, enabled[(in[3] & 3) % enabled.size()], 1, 0, count,
                          static_cast<Harm>((in[3] >> 2) % kGarnetHarms), static_cast<int>(in[6]));
      d.first = static_cast<int>(in[4] % static_cast<unsigned>(perChannel));
      break;
    }
    case 3: {
      const size_t laneBytes = static_cast<size_t>(perChannel) * static_cast<size_t>(b.PacketLength()) *
                               (b.usb ? 1 : enabled.size());
      const unsigned lane = in[3] >> 1;
      d = Damage::Range(b.usb && lane ? static_cast<int>((lane - 1) % static_cast<unsigned>(b.Channels())) : -1,
                        in.U16(4) % laneBytes, 1 + in.U16(6) % laneBytes, in[3] & 1 ? Harm::kZero : Harm::kRemove);
      break;
    }
  }
  const Sent sent = Send(b, d);
  RunAndJudge("garnet_loss", sent, DecodeItems(sent, in, (in[2] >> 6 & 1) != 0, 8));
  return 0;
}
