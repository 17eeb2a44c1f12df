/*
 * Moves a field one bit at a time between a value and a byte buffer, so neither alignment nor the
 * machine's byte order matters. Reading and writing pass the same bounds check first.
 */
#include "commora/BitField.h"

namespace {

bool FieldInside(const void* buffer, int byteCount, int bitStart, int bitCount) {
  if (!buffer || byteCount <= 0 || bitStart < 0 || bitCount < 1 || bitCount > 64) return false;
  // Summed in 64 bits so that a large bitStart cannot overflow. In 4 bytes, start 30 with width 3
  // gives 33 > 32.
  return static_cast<int64_t>(bitStart) + bitCount <= static_cast<int64_t>(byteCount) * 8;
}

}  // namespace

int SetBufferValueByBit(uint8_t* buffer, int byteCount, int bitStart, int bitCount, uint64_t value) {
  if (!FieldInside(buffer, byteCount, bitStart, bitCount)) return 0;
  for (int i = 0; i < bitCount; ++i) {
    const int bit = bitStart + i;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if ((value >> i) & 1u)
      buffer[bit / 8] |= mask;
    else
      buffer[bit / 8] &= static_cast<uint8_t>(~mask);
  }
  return 1;
}

uint64_t GetBufferValueByBit(const uint8_t* buffer, int byteCount, int bitStart, int bitCount) {
  if (!FieldInside(buffer, byteCount, bitStart, bitCount)) return 0;
  uint64_t value = 0;
  for (int i = 0; i < bitCount; ++i) {
    const int bit = bitStart + i;
    if ((buffer[bit / 8] >> (bit % 8)) & 1u) value |= uint64_t{1} << i;
  }
  return value;
}
