/*
 * Holds numeric limits as 64-bit words whose meaning depends on a value type, tests a number
 * against them and turns both into text. The check decodes a word to a double, compares it with
 * some slack and reports the first violated bound of a list as a balloon. Text output picks a
 * format with few decimals and prints it under the "C" locale, and text input is cut down to a
 * plain ASCII number before the C library parses it. The lists are the only state of the check,
 * and their order decides which bound is reported.
 */
#include "dialvex/controls/DigitalRanges.h"

#include "commora/BaseString.h"
#include "commora/NumberText.h"
#include "ui/UiStrings.h"
#include "dialvex/controls/ControlTexts.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool IsFloating(int valueType) { return valueType == DIGITAL_EDIT_FLOAT || valueType == DIGITAL_EDIT_DOUBLE; }

// The bound word as a number of valueType; false for an unknown type.
bool BoundValue(UINT64 bound, int valueType, double* value) {
  // The 32-bit types drop the high half of the word first, so 0xFFFFFFFF gives -1 as int32 and
  // 4294967295 as uint32. 64-bit integers beyond 2^53 are rounded by the conversion to double. On
  // false, *value is left as it was.
  switch (valueType) {
    case DIGITAL_EDIT_INT32:
      *value = static_cast<int32_t>(static_cast<uint32_t>(bound));
      return true;
    case DIGITAL_EDIT_UINT32:
      *value = static_cast<uint32_t>(bound);
      return true;
    case DIGITAL_EDIT_INT64:
      *value = static_cast<double>(static_cast<int64_t>(bound));
      return true;
    case DIGITAL_EDIT_UINT64:
      *value = static_cast<double>(bound);
      return true;
    case DIGITAL_EDIT_FLOAT:
      *value = std::bit_cast<float>(static_cast<uint32_t>(bound));
      return true;
    case DIGITAL_EDIT_DOUBLE:
      *value = std::bit_cast<double>(bound);
      return true;
    default:
      return false;
  }
}

// Created once, on the first call, and kept for the life of the process, so callers must not free
// it.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// value printed with a printf format of one double conversion, with '.'
// whatever the process's locale.
QString FormatDouble(const wchar_t* format, double value) {
  const QByteArray narrow = QString::fromWCharArray(format).toUtf8();
  char text[512];
  // snprintf takes no locale argument, so the calling thread's locale is switched around it and
  // must be put back before returning. Other threads are not affected.
  const locale_t previous = uselocale(CLocale());
  std::snprintf(text, sizeof text, narrow.constData(), value);
  uselocale(previous);
  return QString::fromUtf8(text);
}

QString SuitableDoubleText(double value, int maxDecimals) {
  CBaseStringW format;
  return FormatDouble(GetDoubleSuitableDisplayFormatW(value, maxDecimals, &format), value);
}

enum class Side { LOWER, UPPER };

// The first violated item of list for x, or null.
const tagDIGITAL_RANGE_ITEM* FirstViolated(const std::vector<tagDIGITAL_RANGE_ITEM>& list, double x, int valueType,
                                           Side side) {
  // Bounds are decoded by the caller's valueType, not by the item's own. The result points into
  // list, so it holds only until the list is changed.
  for (const tagDIGITAL_RANGE_ITEM& item : list) {
    double bound = 0;
    if (!BoundValue(item.bound, valueType, &bound)) continue;
    // Integer bounds get half a unit of slack: against a minimum of 10, 9.6 passes and 9.4 is a
    // violation.
    const double slack = IsFloating(valueType) ? item.tolerance : 0.5;
    if (side == Side::LOWER ? x < bound - slack : x > bound + slack) return &item;
  }
  return nullptr;
}

QString RangeText(const tagDIGITAL_RANGE_ITEM& item, eCONTROL_TEXT relation, int valueType) {
  // The arguments go in with one arg call, so a "%2" inside a label stays as text and is not
  // replaced.
  return QStringLiteral("%1 %2 %3").arg(item.label, ControlText(relation), DigitalBoundText(item.bound, valueType));
}

}  // namespace

bool CDigitalRanges::Check(double x, int valueType, std::vector<tagDIGITAL_RANGE_BALLOON>* balloons,
                           QString* boundText) const {
  auto show = [&](int id, int icon, const QString& text) {
    if (balloons) balloons->push_back({id, icon, text});
  };
  // Suggest bounds only add a warning; they never change the return value, and the must bounds are
  // checked whatever happens here.
  if (const auto* item = FirstViolated(suggestMin, x, valueType, Side::LOWER))
    show(DIGITAL_BALLOON_SUGGEST_MIN, TTI_WARNING, RangeText(*item, CONTROL_TEXT_SUGGEST_GE, valueType));
  else if (const auto* item = FirstViolated(suggestMax, x, valueType, Side::UPPER))
    show(DIGITAL_BALLOON_SUGGEST_MAX, TTI_WARNING, RangeText(*item, CONTROL_TEXT_SUGGEST_LE, valueType));

  const tagDIGITAL_RANGE_ITEM* violated = FirstViolated(mustMin, x, valueType, Side::LOWER);
  if (violated) {
    show(DIGITAL_BALLOON_MUST_MIN, TTI_ERROR, RangeText(*violated, CONTROL_TEXT_MUST_GE, valueType));
  } else if ((violated = FirstViolated(mustMax, x, valueType, Side::UPPER))) {
    show(DIGITAL_BALLOON_MUST_MAX, TTI_ERROR, RangeText(*violated, CONTROL_TEXT_MUST_LE, valueType));
  }
  if (!violated) return true;
  // Written only on a violation; when the check passes, the caller's string keeps its old content.
  if (boundText) *boundText = DigitalBoundText(violated->bound, valueType);
  return false;
}

void CDigitalRanges::AddSuggestMin(int valueType, UINT64 bound, const QString& label) {
  for (tagDIGITAL_RANGE_ITEM& item : suggestMin) {
    // The match goes by the item's stored type, not by valueType. A matched item keeps its type,
    // bound and place in the list, so the order of reporting does not shift.
    if (!DigitalRangeItemEquals(item, bound)) continue;
    item.tolerance = DIGITAL_DEFAULT_TOLERANCE;
    item.label = label;
    item.format.clear();
    return;
  }
  suggestMin.push_back({valueType, bound, DIGITAL_DEFAULT_TOLERANCE, label, QString()});
}

void CDigitalRanges::ClearAll() {
  mustMin.clear();
  mustMax.clear();
  suggestMin.clear();
  suggestMax.clear();
}

QString DigitalCorrectionText(double x, int valueType, const QString& boundText, bool raised) {
  // x goes through a bound word and back, so it is shown as the edit's type would hold it: 400.7
  // in an int32 edit appears as 400.
  return UiLoadString(raised ? IDS_DIGITAL_RAISED : IDS_DIGITAL_LOWERED)
      .arg(DigitalBoundText(DigitalBoundFor(valueType, x), valueType), boundText);
}

bool DigitalRangeItemEquals(const tagDIGITAL_RANGE_ITEM& item, UINT64 bound) {
  switch (item.valueType) {
    case DIGITAL_EDIT_INT32:
    case DIGITAL_EDIT_UINT32:
      // Only the low halves count, because DigitalBoundFor sign-extends: -1 has all 64 bits set,
      // yet it must equal the word 0xFFFFFFFF.
      return static_cast<uint32_t>(item.bound) == static_cast<uint32_t>(bound);
    case DIGITAL_EDIT_INT64:
    case DIGITAL_EDIT_UINT64:
      return item.bound == bound;
    case DIGITAL_EDIT_FLOAT:
    case DIGITAL_EDIT_DOUBLE: {
      double a = 0, b = 0;
      BoundValue(item.bound, item.valueType, &a);
      BoundValue(bound, item.valueType, &b);
      // The comparison is strict, so a tolerance of 0 would match nothing, not even the same
      // value.
      return std::fabs(a - b) < item.tolerance;
    }
    default:
      return false;
  }
}

QString DigitalBoundText(UINT64 bound, int valueType) {
  switch (valueType) {
    case DIGITAL_EDIT_INT32:
      return QString::number(static_cast<int32_t>(static_cast<uint32_t>(bound)));
    case DIGITAL_EDIT_UINT32:
      return QString::number(static_cast<uint32_t>(bound));
    case DIGITAL_EDIT_INT64:
      return QString::number(static_cast<qlonglong>(static_cast<int64_t>(bound)));
    case DIGITAL_EDIT_UINT64:
      return QString::number(static_cast<qulonglong>(bound));
    case DIGITAL_EDIT_FLOAT:
    case DIGITAL_EDIT_DOUBLE: {
      double value = 0;
      BoundValue(bound, valueType, &value);
      return SuitableDoubleText(value, 10);
    }
    default:
      return QString();
  }
}

UINT64 DigitalBoundFor(int valueType, double value) {
  if (valueType == DIGITAL_EDIT_DOUBLE) return DigitalBoundOf(value);
  // The cast selects the float overload, which puts 32-bit float bits in the low half, where
  // BoundValue looks for them.
  if (valueType == DIGITAL_EDIT_FLOAT) return DigitalBoundOf(static_cast<float>(value));
  // Going through the signed type keeps negatives defined; a negative double cast straight to an
  // unsigned type is undefined behaviour. The fraction is cut toward zero, so -1.9 becomes -1.
  return static_cast<UINT64>(static_cast<int64_t>(value));
}

QString DigitalDoubleText(double value, const wchar_t* format) {
  // The default also keeps the string from being empty, which back() below relies on.
  std::wstring used = (format && *format) ? format : L"%.10f";
  if (used.back() == L'f' || used.back() == L'F') {
    int decimals = 0;
    const size_t dot = used.find(L'.');
    // wcstol stops at the closing letter, so "%.3f" gives 3. Formats with another ending, such as
    // "%.3e", skip this block and are used unchanged.
    if (dot != std::wstring::npos) decimals = static_cast<int>(std::wcstol(used.c_str() + dot + 1, nullptr, 10));
    CBaseStringW suitable;
    used = GetDoubleSuitableDisplayFormatW(value, decimals, &suitable);
  }
  return FormatDouble(used.c_str(), value);
}

double DigitalTextToDouble(const QString& text) {
  // The longest decimal number at the start, in ASCII for the C reader.
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && text[i].isSpace()) ++i;
  std::string number;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) number += static_cast<char>(text[i++].unicode());
  // Appends a run of ASCII digits and returns its length. Digits of other scripts end the run,
  // which keeps the narrowing to char lossless.
  auto digits = [&] {
    int count = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++count) number += static_cast<char>(text[i].unicode());
    return count;
  };
  int mantissa = digits();
  if (i < n && text[i] == u'.') {
    number += '.';
    ++i;
    mantissa += digits();
  }
  // Digits on either side of the '.' are enough, so ".5" and "5." are read, while "-" or "." alone
  // gives 0.
  if (mantissa == 0) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    const int mark = i;
    const size_t kept = number.size();
    number += 'e';
    ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) number += static_cast<char>(text[i++].unicode());
    // An exponent mark without digits is taken back: "2e+" is read as 2.
    if (digits() == 0) {
      i = mark;
      number.resize(kept);
    }
  }
  // Only decimal syntax gets this far, so the hex, "inf" and "nan" forms the C reader knows are
  // not taken: "0x10" reads as 0. A number too large for a double, such as "1e999", comes back as
  // infinity.
  return strtod_l(number.c_str(), nullptr, CLocale());
}

