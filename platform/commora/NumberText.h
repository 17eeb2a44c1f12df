// Numbers as text: bit counting and number-to-text helpers of the register
// tools, the typed number parser of the settings file, and the hex and
// decimal helpers of the numeric edits.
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

// Type codes of the typed number parser, each with its size in bytes in
// gDigitalTypeSize. Settings use DIGITAL_INT (or DIGITAL_LONG) for
// integers and flags, DIGITAL_DWORD for colours and DIGITAL_DOUBLE for reals.
enum eDIGITAL_TYPE {
  DIGITAL_CHAR = 0,     // int8_t
  DIGITAL_BYTE = 1,     // uint8_t
  DIGITAL_INT = 2,      // int32_t
  DIGITAL_SHORT = 3,    // int16_t
  DIGITAL_WORD = 4,     // uint16_t
  DIGITAL_LONG = 5,     // int32_t
  DIGITAL_DWORD = 6,    // uint32_t
  DIGITAL_INT64 = 7,    // int64_t
  DIGITAL_UINT64 = 8,   // uint64_t
  DIGITAL_FLOAT = 9,    // float
  DIGITAL_DOUBLE = 10,  // double
  DIGITAL_TYPE_COUNT
};
COMMORA_API extern const int gDigitalTypeSize[DIGITAL_TYPE_COUNT];

// Reads one number of the typed kind into out (gDigitalTypeSize[type]
// bytes). Blanks around the number are allowed; integers are decimal with
// an optional sign, or hexadecimal after "0x"; unsigned kinds take no minus
// sign; reals are what strtod reads. Anything else in the text, an empty
// text or a value outside the kind's range fails. length -1: up to the NUL.
// Returns 1, or 0 with out unchanged.
COMMORA_API int DigtalStringToValueA(const char* text, int length, int type, void* out);

// Reads the items of text separated by `separator` as numbers of the typed
// kind, storing the first maxCount of them one after the other into out
// (which may be null to count only). Returns the number of items the text
// holds when every item reads, -1 when one does not (an empty item does
// not), 0 for an empty or null text. length -1: up to the NUL.
COMMORA_API int ParseDigitalArrayValueA(const char* text, int length, char separator, int type, void* out, int maxCount);

// '0'-'9', 'a'-'f', 'A'-'F'.
COMMORA_API int IsHexCharW(wchar_t c);
// The hexadecimal number at the start of text: blanks and one "0x" are
// skipped, then digits are read up to the first character that is none;
// more than eight digits keep the low 32 bits. 0 when no digit is there.
// length -1: up to the NUL.
COMMORA_API uint32_t HexStringToUint32W(const wchar_t* text, int length);

class CBaseStringW;
// The printf format ("%.Nf") that shows value with the fewest decimals,
// at most maxDecimals (clamped to 0..17), that print it as it prints with
// maxDecimals: 1.5 gives "%.1f", 2 gives "%.0f". Writes format and returns
// its text; null for a null format.
COMMORA_API const wchar_t* GetDoubleSuitableDisplayFormatW(double value, int maxDecimals, CBaseStringW* format);
