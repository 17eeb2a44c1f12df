/*
 * Turns a byte buffer into upper-case hex text, built directly in the caller's string.
 */
#include "commora/HexUtil.h"

#include "commora/BaseString.h"

int FormatBufferToHexStringA(const void* data, int size, int bytesPerLine, int withSpaces, CBaseStringA* out) {
  if (!out) return 0;
  out->Set("", 0);
  if (!data || size <= 0) return 0;
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string& text = out->Str();
  // Room for two digits and a blank per byte; short lines may need more, and the string then
  // grows.
  text.reserve(static_cast<size_t>(size) * 3);
  for (int i = 0; i < size; ++i) {
    // Separators go before each byte but the first, so none trails: 01 02 03 with two per line
    // gives "01 02\r\n03".
    if (i > 0) {
      if (bytesPerLine > 0 && i % bytesPerLine == 0)
        text += "\r\n";
      else if (withSpaces)
        text += ' ';
    }
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return out->GetLength();
}
