#include "dialvex/regconfig/RegPanesNeeds.h"

#include "procyra/parameter/RadarParameter.h"

IRegSettingPane::~IRegSettingPane() = default;

const char* RegSettingItemFormat(int registerBitType) {
  switch (registerBitType) {
    case REGISTER_A16_D16: return "%04X=%04X\r\n";
    case REGISTER_A32_D32: return "%08X=%08X\r\n";
    default: return "%02X=%04X\r\n";
  }
}

std::string RegEditPrepareText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '}' && i + 1 < text.size() && text[i + 1] == ',') {
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '{' || c == '}') continue;
    out += c == ',' ? '=' : c;
  }
  return out;
}
