// Test names from the descriptions of table cases: "one stream, whole
// frames" names the case OneStreamWholeFrames.
#pragma once

#include <cctype>
#include <string>

inline std::string CamelCaseName(const char* text) {
  std::string name;
  bool upper = true;
  for (const char* p = text; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}
