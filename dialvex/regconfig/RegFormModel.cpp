/*
 * Provides the lookups of the control-state model and the number conversions for its texts. A
 * lookup never inserts, so asking for an unknown id leaves the maps, and with them the controls
 * that are shown and read, unchanged. The conversions use to_chars and from_chars, which ignore
 * the locale, and they turn failures into zero, so a caller cannot tell bad input from a real 0.
 */
#include "dialvex/regconfig/RegFormModel.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace {

template <typename T>
T Find(const std::map<int, T>& map, int id, T missing) {
  auto it = map.find(id);
  return it == map.end() ? missing : it->second;
}

size_t SkipBlanks(const std::string& text, size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

// The reference points into the map or to one shared empty string; a later SetText for the same id
// changes the text behind it.
const std::string& CRegFormModel::Text(int id) const {
  static const std::string kEmpty;
  auto it = m_texts.find(id);
  return it == m_texts.end() ? kEmpty : it->second;
}

int CRegFormModel::Check(int id) const { return Find(m_checks, id, 0); }
int CRegFormModel::Selection(int id) const { return Find(m_selections, id, -1); }
bool CRegFormModel::IsEnabled(int id) const { return Find(m_enabled, id, true); }

std::string RegFormatFixed(double value, int decimals) {
  // The largest double has 309 digits before the point, so with sign and point 89 decimals still
  // fit.
  char text[400];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  return std::string(text, end);
}

int RegParseInt(const std::string& text) {
  size_t i = SkipBlanks(text, 0);
  bool negative = false;
  // The sign is taken by hand because from_chars does not accept '+'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
  // from_chars does accept '-', so "+-3" arrives here as -3 and is refused as a second sign.
  if (ec != std::errc() || magnitude < 0) return 0;
  if (SkipBlanks(text, end - text.data()) != text.size()) return 0;
  const int64_t value = negative ? -magnitude : magnitude;
  // The range is checked after the sign is applied: 2147483648 is too large, but "-2147483648"
  // fits.
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

double RegParseDouble(const std::string& text) {
  size_t i = SkipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Digits or a point must follow: from_chars would also read "inf" and "nan".
  if (i >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) return 0;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  (void)end;
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}
