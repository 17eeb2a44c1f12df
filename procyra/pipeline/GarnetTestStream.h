// Builders of chirp packets (Garnet, Quartz B, Onyx V, Quartz C) and
// streams for the tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace garnet_test {

using Bytes = std::vector<unsigned char>;
using Samples = std::vector<std::pair<int16_t, int16_t>>;

// Header word with the old layout: tag in bits 23..20, counter in 19..11.
inline uint32_t HeaderOld(int tag, int counter, int samples) {
  return (uint32_t(tag & 0xF) << 20) | (uint32_t(counter & 0x1FF) << 11) | uint32_t((samples + 1) & 0x7FF);
}

// Header word with the new layout: tag flag bit 23, tag code 22..20,
// counter bits 7..0 in 19..12 and bit 8 in 11.
inline uint32_t HeaderNew(int flag, int code, int counter, int samples) {
  return (uint32_t(flag & 1) << 23) | (uint32_t(code & 7) << 20) | (uint32_t(counter & 0xFF) << 12) |
         (uint32_t((counter >> 8) & 1) << 11) | uint32_t((samples + 1) & 0x7FF);
}

// Header word of Quartz B and Onyx V: receive channel within the chip in
// bits 23..22, packet kind in 21..20, chirp counter in 19..12, payload
// words minus one in 11..0.
inline uint32_t HeaderQuartzB(int rx, int kind, int counter, int words) {
  return (uint32_t(rx & 3) << 22) | (uint32_t(kind & 3) << 20) | (uint32_t(counter & 0xFF) << 12) |
         uint32_t((words - 1) & 0xFFF);
}

// Header word of Quartz C: packet kind in bits 23..22, chirp index in
// 21..12, payload words minus one in 11..0.
inline uint32_t HeaderQuartzC(int kind, int chirp, int words) {
  return (uint32_t(kind & 3) << 22) | (uint32_t(chirp & 0x3FF) << 12) | uint32_t((words - 1) & 0xFFF);
}

// One packet of single values (raw samples of the Quartz and Onyx chips);
// crcDelta spoils the checksum.
inline Bytes PacketValues(uint32_t header, const std::vector<int16_t>& values, unsigned char tailInfo,
                          int crcDelta = 0) {
  Bytes p;
  p.push_back(0xAA);
  p.push_back(static_cast<unsigned char>(header >> 16));
  p.push_back(static_cast<unsigned char>(header >> 8));
  p.push_back(static_cast<unsigned char>(header));
  uint16_t sum = 0;
  for (int16_t v : values) {
    p.push_back(static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8));
    p.push_back(static_cast<unsigned char>(v));
    sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(v));
  }
  sum = static_cast<uint16_t>(sum + crcDelta);
  p.push_back(static_cast<unsigned char>(sum >> 8));
  p.push_back(static_cast<unsigned char>(sum));
  p.push_back(tailInfo);
  p.push_back(0x55);
  return p;
}

// One packet of (I, Q) sample words; crcDelta spoils the checksum.
inline Bytes Packet(uint32_t header, const Samples& s, unsigned char tailInfo, int crcDelta = 0) {
  std::vector<int16_t> values;
  for (auto [a, b] : s) {
    values.push_back(a);
    values.push_back(b);
  }
  return PacketValues(header, values, tailInfo, crcDelta);
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Sample values that identify frame f, chirp c, sample k and I/Q.
inline int16_t Value(int f, int c, int k, int q) { return static_cast<int16_t>(f * 1000 + c * 100 + k * 2 + q); }

// One frame of the old layout: one chip, one TX, receive channel 0
// (tag 2), chirps x samples.
inline Bytes OldFormatFrame(int f, int chirps, int samples) {
  Bytes out;
  for (int c = 0; c < chirps; ++c) {
    Samples s;
    for (int k = 0; k < samples; ++k) s.push_back({Value(f, c, k, 0), Value(f, c, k, 1)});
    Append(out, Packet(HeaderOld(2, c, samples), s, static_cast<unsigned char>(c & 0xF)));
  }
  return out;
}

}  // namespace garnet_test
