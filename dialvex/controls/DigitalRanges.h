// The bound lists and the range check of the numeric edit (DigitalEdit.h),
// without a window: value types, bound words, the check and its balloons,
// and the number texts the edit reads and writes. Controllers and their
// tests use these directly.
//
// Plain functions and data; any thread.
#pragma once

#include "dialvex/controls/BalloonIcons.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <vector>

using UINT32 = uint32_t;
using UINT64 = uint64_t;

// Value types of a numeric edit.
constexpr int DIGITAL_EDIT_INT32 = 0;
constexpr int DIGITAL_EDIT_UINT32 = 1;
constexpr int DIGITAL_EDIT_INT64 = 2;
constexpr int DIGITAL_EDIT_UINT64 = 3;
constexpr int DIGITAL_EDIT_FLOAT = 4;
constexpr int DIGITAL_EDIT_DOUBLE = 5;

// Strings of the correction line (each module's table has them).
constexpr unsigned IDS_DIGITAL_RAISED = 60080;   // "%1 raised to %2"
constexpr unsigned IDS_DIGITAL_LOWERED = 60081;  // "%1 lowered to %2"

// Balloon ids of the range check.
constexpr int DIGITAL_BALLOON_SUGGEST_MIN = 11;
constexpr int DIGITAL_BALLOON_SUGGEST_MAX = 12;
constexpr int DIGITAL_BALLOON_MUST_MIN = 13;
constexpr int DIGITAL_BALLOON_MUST_MAX = 14;

constexpr double DIGITAL_DEFAULT_TOLERANCE = 1e-16;

// The bound word of a double (a double edit's bound) or a float.
inline UINT64 DigitalBoundOf(double value) { return std::bit_cast<UINT64>(value); }
inline UINT64 DigitalBoundOf(float value) { return std::bit_cast<UINT32>(value); }

// One bound.
struct tagDIGITAL_RANGE_ITEM {
  int valueType = DIGITAL_EDIT_INT32;  // of the edit when the bound was set
  UINT64 bound = 0;
  double tolerance = DIGITAL_DEFAULT_TOLERANCE;
  QString label;   // first word of the range message
  QString format;  // always empty: the default formats apply
};

// One balloon of a range check.
struct tagDIGITAL_RANGE_BALLOON {
  int id;        // DIGITAL_BALLOON_*
  int iconKind;  // TTI_WARNING or TTI_ERROR
  QString text;  // "label relation bound", e.g. "MinValue Must >= 1"
};

// The four bound lists and the range check, without a window.
class CDigitalRanges {
public:
  std::vector<tagDIGITAL_RANGE_ITEM> mustMin, mustMax, suggestMin, suggestMax;

  // Checks x for an edit of valueType: the suggest-min bounds, and only
  // when they hold the suggest-max bounds (a warning for the first
  // violated); then the must-min bounds, and only when they hold the
  // must-max bounds (an error for the first violated, whose bound text
  // goes to *boundText). Appends the balloons in that order. Returns false
  // on a must violation.
  bool Check(double x, int valueType, std::vector<tagDIGITAL_RANGE_BALLOON>* balloons, QString* boundText) const;
  // A further suggest-min bound: one equal to bound (DigitalRangeItemEquals)
  // takes the label, else the bound is appended.
  void AddSuggestMin(int valueType, UINT64 bound, const QString& label);
  void ClearAll();
};

// True when item holds bound, compared by the item's own value type:
// integers exactly (32 or 64 bits), float and double within the item's
// tolerance; items of other types never match.
bool DigitalRangeItemEquals(const tagDIGITAL_RANGE_ITEM& item, UINT64 bound);
// The line a must balloon adds when the edit writes its bound back: what
// the value x was and what it became ("0 raised to 22", "400 lowered to
// 255"), in the user's language.
QString DigitalCorrectionText(double x, int valueType, const QString& boundText, bool raised);
// A bound word as text for valueType: "%d", "%u", "%lld", "%llu", or for
// float and double with the fewest decimals (at most 10) that show it.
QString DigitalBoundText(UINT64 bound, int valueType);
// The bound word of value for an edit of valueType: the double or float's
// bits, or the value cut to a 64-bit integer (the edit reads the low 32
// bits for int32 and uint32, so -1 reads as 4294967295 unsigned).
UINT64 DigitalBoundFor(int valueType, double value);
// The text SetDlgItemDouble writes: value with format (null or empty:
// "%.10f"); a format ending in 'f' or 'F' prints with the fewest decimals,
// at most the number after its '.', that show the value. '.' whatever the
// locale.
QString DigitalDoubleText(double value, const wchar_t* format);
// Text read as a decimal floating-point number: leading blanks skipped,
// reading stops at the first character that does not fit; 0 when nothing
// fits.
double DigitalTextToDouble(const QString& text);
