#include "commora/NumberText.h"

#include <algorithm>
#include <bit>

int GetOneBitCount(uint64_t value) { return std::popcount(value); }

int ConvertLongToCharA(uint64_t value, char* buffer, int digits, int radix) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (radix < 2 || radix > 36) return 0;
  digits = std::clamp(digits, 1, CONVERT_LONG_TO_CHAR_MAX_DIGITS);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const uint64_t base = static_cast<uint64_t>(radix);
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = kDigits[value % base];
    value /= base;
  }
  buffer[digits] = '\0';
  return digits;
}
