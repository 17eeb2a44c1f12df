// Packets of the on-board result filters for the whole-chain tests: each
// carries a tag the listener calls hand back.
#pragma once

#include <cstring>
#include <vector>

namespace result_packet_test {

using Bytes = std::vector<unsigned char>;

inline void PutLe16(Bytes& b, int v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// Version-0 target list of one target at (x, y) x multiplier / divisor.
inline Bytes ZtgV0Packet(int number, int x, int y, int multiplier = 1, int divisor = 1) {
  Bytes b = {0xAA, 0xFF, 0, 0};
  for (int v : {number, 0, x, y, multiplier, divisor, 0}) PutLe16(b, v);
  b.push_back(0x55);
  b.push_back(0xCC);
  return b;
}

// Vital signs at tag cm (phase 100, breath 16, heart 72); long10: the
// VS10 layout with gate 5 and extra information 0.
inline Bytes VSPacket(int tag, bool long10) {
  Bytes b = {0xAA, 0x55};
  PutLe16(b, tag);
  b.insert(b.end(), {0x64, 0, 0, 0, 16, 0, 72, 0});
  if (long10) b.insert(b.end(), {5, 0, 0, 0, 0, 0});
  return b;
}

// Gesture code 1 with the value tag.
inline Bytes GRPacket(int tag) {
  const float value = static_cast<float>(tag);
  Bytes b = {0xAA, 0xFF, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0x88, 0xCC};
  std::memcpy(&b[4], &value, 4);
  return b;
}

// Presence with the state byte tag and all series 0.
inline Bytes ABDPacket(int tag) {
  Bytes b(304, 0);
  b[0] = 0xAA;
  b[300] = static_cast<unsigned char>(tag);
  b[303] = 0x55;
  return b;
}

}  // namespace result_packet_test
