// Bit counting and number-to-text helpers of the register tools.
//
// Pure functions: no state, callable from any thread on buffers the caller
// owns.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

// The number of set bits of value.
COMMORA_API int GetOneBitCount(uint64_t value);

// Capacity a buffer of ConvertLongToCharA needs for any digit count.
constexpr int CONVERT_LONG_TO_CHAR_MAX_DIGITS = 64;

// Writes value as a number in radix (2..36, lower-case letters above 9),
// most significant digit first, as exactly `digits` digits: zero-padded on
// the left, and only the low `digits` digits when the value needs more.
// digits is bounded to 1..64; the buffer must hold digits + 1 characters
// (CONVERT_LONG_TO_CHAR_MAX_DIGITS + 1 always suffices) and receives a
// terminating NUL. Returns the number of digits written, 0 (buffer "" when
// not null) for a null buffer or a radix outside 2..36.
COMMORA_API int ConvertLongToCharA(uint64_t value, char* buffer, int digits, int radix);
