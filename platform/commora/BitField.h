// Bit fields inside byte buffers.
//
// Bit n of a buffer is bit (n mod 8) of byte n / 8, so a field that starts
// at bit 32k holds the little-endian 32-bit word k of the buffer in its low
// bits. Programs built with these functions and the dumps that read them
// back agree on this numbering.
//
// Both functions check the field against the buffer: a field that does not
// lie wholly inside the byteCount bytes, or a width outside 1..64, is
// refused. They keep no state and may be called from any thread on
// buffers the caller owns.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

// Writes the low bitCount bits of value into bits bitStart .. bitStart +
// bitCount - 1; every other bit is kept. Returns 1, or 0 when the field was
// refused (nothing written).
COMMORA_API int SetBufferValueByBit(uint8_t* buffer, int byteCount, int bitStart, int bitCount, uint64_t value);

// The bitCount-bit field at bitStart, as an unsigned value (0 when refused).
COMMORA_API uint64_t GetBufferValueByBit(const uint8_t* buffer, int byteCount, int bitStart, int bitCount);

// 1 when value fits an unsigned field of bitCount bits (1..64).
inline int IsValueInBitField(uint64_t value, int bitCount) {
  if (bitCount <= 0) return 0;
  if (bitCount >= 64) return 1;
  return value >> bitCount == 0 ? 1 : 0;
}
