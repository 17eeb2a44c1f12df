/*
 * Turns numbers into text and text into numbers. A typed parse goes through DigtalStringToValueA,
 * which trims the text and picks an integer or a real helper by type code; the helpers write the
 * output as their last step, so a failed parse leaves it untouched. The array parser splits at the
 * separator and sends each item down the same path. The hex reader and the display format helper
 * work apart from these.
 */
#include "commora/NumberText.h"

#include "commora/BaseString.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

int GetOneBitCount(uint64_t value) { return std::popcount(value); }

int ConvertLongToCharA(uint64_t value, char* buffer, int digits, int radix) {
  if (!buffer) return 0;
  buffer[0] = '\0';
  if (radix < 2 || radix > 36) return 0;
  digits = std::clamp(digits, 1, CONVERT_LONG_TO_CHAR_MAX_DIGITS);
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const uint64_t base = static_cast<uint64_t>(radix);
  // Remainders come out lowest digit first, so the buffer fills from the right: 0x1D in 3 binary
  // digits gives "101" and the higher bits are dropped.
  for (int i = digits - 1; i >= 0; --i) {
    buffer[i] = kDigits[value % base];
    value /= base;
  }
  buffer[digits] = '\0';
  return digits;
}

// Indexed by eDIGITAL_TYPE, so the order must follow the enum: DIGITAL_INT (4 bytes) comes before
// DIGITAL_SHORT (2).
const int gDigitalTypeSize[DIGITAL_TYPE_COUNT] = {1, 1, 4, 2, 2, 4, 4, 8, 8, 4, 8};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without surrounding blanks.
std::string Trimmed(const char* text, int length) {
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  size_t from = 0;
  while (from < n && IsBlank(text[from])) ++from;
  while (n > from && IsBlank(text[n - 1])) --n;
  return std::string(text + from, n - from);
}

// The range is checked before the cast, as converting an out-of-range real to a narrower type is
// undefined.
template <typename T>
bool Store(long double value, void* out) {
  if (value < static_cast<long double>(std::numeric_limits<T>::lowest()) ||
      value > static_cast<long double>(std::numeric_limits<T>::max()))
    return false;
  T typed = static_cast<T>(value);
  std::memcpy(out, &typed, sizeof typed);
  return true;
}

template <typename T>
bool StoreInteger(const std::string& text, bool isSigned, void* out) {
  const char* p = text.c_str();
  bool negative = *p == '-';
  if (negative && !isSigned) return false;
  if (*p == '-' || *p == '+') ++p;
  // The base is chosen here, not by strtoull, so a leading zero does not mean octal: "010" is 10.
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // strtoull would itself skip blanks and take a sign, so this refuses "+-5" and "0x". A letter in
  // a decimal text passes here and is caught by *end below.
  if (!*p || !std::isxdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long magnitude = std::strtoull(p, &end, base);
  if (errno == ERANGE || *end) return false;
  if (negative) {
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1ull) return false;
    // For int8_t and "-128": 128 - 1 = 127 fits the type, and 0 - 127 - 1 gives -128. "-0" wraps
    // to -1 and comes back to 0.
    T typed = static_cast<T>(0 - static_cast<T>(magnitude - 1) - 1);  // no overflow at the minimum
    std::memcpy(out, &typed, sizeof typed);
    return true;
  }
  if (magnitude > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
  T typed = static_cast<T>(magnitude);
  std::memcpy(out, &typed, sizeof typed);
  return true;
}

bool StoreReal(const std::string& text, int type, void* out) {
  // strtod on an empty text would leave end at the NUL and pass for a valid 0.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (*end || errno == ERANGE || std::isnan(value)) return false;
  if (type == DIGITAL_DOUBLE) {
    std::memcpy(out, &value, sizeof value);
    return true;
  }
  return Store<float>(value, out);
}

}  // namespace

int DigtalStringToValueA(const char* text, int length, int type, void* out) {
  if (!text || !out || type < 0 || type >= DIGITAL_TYPE_COUNT) return 0;
  std::string t = Trimmed(text, length);
  if (t.empty()) return 0;
  bool ok = false;
  switch (type) {
    case DIGITAL_CHAR: ok = StoreInteger<int8_t>(t, true, out); break;
    case DIGITAL_BYTE: ok = StoreInteger<uint8_t>(t, false, out); break;
    case DIGITAL_SHORT: ok = StoreInteger<int16_t>(t, true, out); break;
    case DIGITAL_WORD: ok = StoreInteger<uint16_t>(t, false, out); break;
    case DIGITAL_INT:
    case DIGITAL_LONG: ok = StoreInteger<int32_t>(t, true, out); break;
    case DIGITAL_DWORD: ok = StoreInteger<uint32_t>(t, false, out); break;
    case DIGITAL_INT64: ok = StoreInteger<int64_t>(t, true, out); break;
    case DIGITAL_UINT64: ok = StoreInteger<uint64_t>(t, false, out); break;
    default: ok = StoreReal(t, type, out); break;
  }
  return ok ? 1 : 0;
}

int ParseDigitalArrayValueA(const char* text, int length, char separator, int type, void* out, int maxCount) {
  if (!text || type < 0 || type >= DIGITAL_TYPE_COUNT) return 0;
  size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  if (Trimmed(text, static_cast<int>(n)).empty()) return 0;
  const size_t size = static_cast<size_t>(gDigitalTypeSize[type]);
  // Holds the widest kind, 8 bytes. Items beyond maxCount, or all of them for a null out, are
  // parsed into it so that they are still checked and counted.
  unsigned char scratch[8];
  int count = 0;
  size_t from = 0;
  for (;;) {
    size_t to = from;
    while (to < n && text[to] != separator) ++to;
    void* slot = (out && count < maxCount) ? static_cast<unsigned char*>(out) + size * static_cast<size_t>(count) : scratch;
    // Items before the bad one are already in out when -1 is returned. A trailing separator ends
    // in an empty item, so "1," fails too.
    if (!DigtalStringToValueA(text + from, static_cast<int>(to - from), type, slot)) return -1;
    ++count;
    if (to >= n) break;
    from = to + 1;
  }
  return count;
}

int IsHexCharW(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F') ? 1 : 0;
}

uint32_t HexStringToUint32W(const wchar_t* text, int length) {
  if (!text) return 0;
  size_t n = length < 0 ? std::wcslen(text) : static_cast<size_t>(length);
  size_t i = 0;
  while (i < n && (text[i] == L' ' || text[i] == L'\t')) ++i;
  if (i + 1 < n && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) i += 2;
  uint32_t value = 0;
  for (; i < n && IsHexCharW(text[i]); ++i) {
    wchar_t c = text[i];
    // Setting bit 0x20 folds 'A'-'F' onto 'a'-'f', so both cases share one subtraction: 'F'
    // becomes 'f', 15.
    uint32_t digit = c <= L'9' ? static_cast<uint32_t>(c - L'0') : static_cast<uint32_t>((c | 0x20) - L'a' + 10);
    value = (value << 4) | digit;
  }
  return value;
}

const wchar_t* GetDoubleSuitableDisplayFormatW(double value, int maxDecimals, CBaseStringW* format) {
  if (!format) return nullptr;
  maxDecimals = std::clamp(maxDecimals, 0, 17);
  // The longest double takes a sign, 309 digits, a point, 17 decimals and the NUL: 329 characters.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", maxDecimals, value);
  int decimals = maxDecimals;
  // Trailing zeros are trimmed back to the dot at most: 1.999 with 2 decimals prints "2.00", last
  // ends on the dot and decimals is 0. Without a dot (no decimals asked, or inf and nan)
  // maxDecimals stands.
  if (const char* dot = std::strchr(text, '.')) {
    const char* last = text + std::strlen(text) - 1;
    while (last > dot && *last == '0') --last;
    decimals = static_cast<int>(last - dot);
  }
  format->Format(L"%%.%df", decimals);
  return format->GetString();
}
