/*
 * Converts register text both ways with pure functions that share no state. Preparation is a
 * single pass over the characters that checks nothing, the output texts are printf formats picked
 * by bit type, and hexadecimal input is widened first because the parser takes wide characters.
 */
#include "dialvex/regconfig/RegEditText.h"

#include "commora/BaseString.h"
#include "commora/NumberText.h"

#include <cstdio>

namespace {

std::string Format(const char* format, uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

}  // namespace

std::string RegEditPrepareText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The comma goes together with its brace, since a comma that reaches the switch becomes '='.
    // The two must be adjacent: "{1, 2}," gives "1=2", while "{1, 2} ," gives "1=2=".
    if (text[i] == '}' && i + 1 < text.size() && text[i + 1] == ',') {
      ++i;
      continue;
    }
    switch (text[i]) {
      case ' ':
      case '\t':
      case '{':
      case '}':
        break;
      case ',':
        out += '=';
        break;
      default:
        out += text[i];
    }
  }
  return out;
}

std::string RegEditAddressText(int bitType, uint32_t address) {
  // The widths are minimums and cut nothing: address 0x123 with bit type 0 gives "123".
  return Format(bitType == 0 ? "%02X" : (bitType == 1 ? "%04X" : "%08X"), address);
}

std::string RegEditValueText(int bitType, uint32_t value) {
  return Format(bitType == 0 || bitType == 1 ? "%04X" : "%08X", value);
}

std::string RegEditReadLine(int bitType, uint32_t address, uint32_t value) {
  const char* format = bitType == 0 ? "0x%02X=0x%04X\r\n" : (bitType == 1 ? "0x%04X=0x%04X\r\n" : "0x%08X=0x%08X\r\n");
  char line[32];
  std::snprintf(line, sizeof line, format, address, value);
  return line;
}

uint32_t RegEditParseHex(const std::string& text) {
  std::wstring wide = Utf8ToWide(text.c_str(), static_cast<int>(text.size()));
  return HexStringToUint32W(wide.c_str(), static_cast<int>(wide.size()));
}
