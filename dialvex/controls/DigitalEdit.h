// CDigitalEdit: the number-entry field of the panes and chip dialogs, and
// CDigitalEditComboBox, a drop-down combo box whose edit is one. Also the
// dialog-item helpers GetDlgItemHex, SetDlgItemDouble, GetDlgItemDouble.
//
// A CDigitalEdit is a CXEdit (XEdit.h) that
//   - accepts only the characters of a number of its value type (decimal
//     integers, signed or unsigned, floating-point numbers, or with the hex
//     flag the hexadecimal digits too), explaining a refusal in a balloon;
//   - keeps four bound lists: must-min, must-max, suggest-min and
//     suggest-max. Leaving the field (the commit) or CheckValue checks the
//     text: a value outside a suggest bound draws a warning balloon
//     ("Data Invalid", ids 11 and 12) and stays; a value outside a must
//     bound draws an error balloon (ids 13 and 14) and is replaced by the
//     violated bound, which the parent learns as EN_CHANGE (the commit
//     then sends none of its own).
//
// The text is read as a decimal number whatever the value type (also in
// hex mode); text that is no number reads as 0. Integer bounds have half a
// unit of slack (must-max 10 accepts 10.4); float and double bounds the
// item's tolerance (1e-16 unless given).
//
// A bound is a 64-bit word read by the edit's value type: int32 and uint32
// in the low 32 bits, float as its bit pattern in the low 32 bits, int64,
// uint64 and double in all 64 bits (DigitalBoundOf makes the word of a
// double or float). Set the value type first: each bound keeps the type it
// was set under for SetSuggestMinValue's equality test.
//
// In a dialog template: {id, UI_CUSTOM, ..., &CDigitalEdit::Create} or
// {id, UI_CUSTOM, ..., &CDigitalEditComboBox::Create}, then in
// OnInitDialog:
//   auto* edit = dynamic_cast<CDigitalEdit*>(GetDlgItem(id));
//   edit->SetValueType(DIGITAL_EDIT_DOUBLE);
//   edit->SetMustMinValue(DigitalBoundOf(0.0), "MinValue");
//   connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, ...);  // EN_CHANGE
//
// Dialvex and scoutra each compile these. GUI thread only.
#pragma once

#include "dialvex/controls/XEdit.h"

#include <QComboBox>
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
  void ClearAll();
};

// True when item holds bound, compared by the item's own value type:
// integers exactly (32 or 64 bits), float and double within the item's
// tolerance; items of other types never match.
bool DigitalRangeItemEquals(const tagDIGITAL_RANGE_ITEM& item, UINT64 bound);
// A bound word as text for valueType: "%d", "%u", "%lld", "%llu", or for
// float and double with the fewest decimals (at most 10) that show it.
QString DigitalBoundText(UINT64 bound, int valueType);
// Text read as a decimal floating-point number: leading blanks skipped,
// reading stops at the first character that does not fit; 0 when nothing
// fits.
double DigitalTextToDouble(const QString& text);

class CDigitalEdit : public CXEdit {
public:
  explicit CDigitalEdit(QWidget* parent = nullptr);
  ~CDigitalEdit() override;

  // Template factory of UI_CUSTOM items (as CXEdit::Create).
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  // DIGITAL_EDIT_* (default int32).
  void SetValueType(int valueType) { m_valueType = valueType; }
  int GetValueType() const { return m_valueType; }
  // Nonzero: the letters a-f and A-F are typed as digits too.
  void SetHexEntry(int hex) { m_hexEntry = hex; }
  int GetHexEntry() const { return m_hexEntry; }

  // Replace the list by one bound under the current value type.
  void SetMustMinValue(UINT64 bound, const QString& label);
  void SetMustMaxValue(UINT64 bound, const QString& label);
  void SetSuggestMaxValue(UINT64 bound, const QString& label);
  // With replace the list first empties; then a bound equal to one in the
  // list relabels it, another is appended: several lower bounds can hold.
  void SetSuggestMinValue(BOOL replace, UINT64 bound, const QString& label);
  // The operator program's older setters: a bound and its tolerance,
  // labelled "MinValue" and "MaxValue".
  void SetMustMinValue(UINT64 bound, double tolerance);
  void SetMustMaxValue(UINT64 bound, double tolerance);
  void ClearMustMinValue() { m_ranges.mustMin.clear(); }
  void ClearMustMaxValue() { m_ranges.mustMax.clear(); }
  void ClearSuggestMinValue() { m_ranges.suggestMin.clear(); }
  void ClearSuggestMaxValue() { m_ranges.suggestMax.clear(); }
  const CDigitalRanges& GetRanges() const { return m_ranges; }

  // The delay of the period key's '.' (70 ms).
  void SetPeriodKeyDelay(uint32_t ms) { m_periodKeyDelayMs = ms; }

  // Checks the current text now: on a must violation the bound is written
  // (reported to the parent as EN_CHANGE; the edit counts as changed until
  // its next commit). Returns 1 when every must bound holds, else 0.
  int CheckValue();
  // The range check of text with its balloons; FALSE on a must violation,
  // whose bound text goes to *pBoundText.
  BOOL CheckRange(const QString& text, QString* pBoundText);

protected:
  BOOL FilterChar(UINT* pChar, UINT nRepCnt, UINT nFlags, QString* pMessage) override;
  // The period key that typed something else than '.' (an input method's
  // ideographic full stop) types '.' 70 ms later, once however often it
  // is pressed meanwhile.
  BOOL FilterKeyUp(UINT* pKey, UINT nRepCnt, UINT nFlags) override;
  BOOL ValidateInput() override { return CheckValue(); }

private:
  void SetOnly(std::vector<tagDIGITAL_RANGE_ITEM>* list, UINT64 bound, const QString& label, double tolerance);

  uint32_t m_periodKeyDelayMs = 70;
  int m_hexEntry = 0;
  int m_valueType = DIGITAL_EDIT_INT32;
  CDigitalRanges m_ranges;
};

// A drop-down combo box with a CDigitalEdit as its edit. When the combo box
// loses the focus its edit commits (once), and the parent still gets
// CBN_KILLFOCUS on the combo box's notifier. The edit's own notifications
// (EN_CHANGE of the commit) come from the edit's notifier.
class CDigitalEditComboBox : public QComboBox {
public:
  explicit CDigitalEditComboBox(QWidget* parent = nullptr);
  // Template factory of UI_CUSTOM items; the item's text becomes the edit's.
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);
  CDigitalEdit* GetEdit() const { return m_edit; }

protected:
  void focusOutEvent(QFocusEvent* event) override;

private:
  CDigitalEdit* m_edit;  // owned by the combo box (its line edit)
};

// Dialog items (any widget holding template controls, by id).
// The item's text as a hexadecimal number (HexStringToUint32W).
UINT32 GetDlgItemHex(QWidget* dialog, int id);
// Writes value with format (null or empty: "%.10f"); a format ending in
// 'f' or 'F' prints with the fewest decimals, at most the number after its
// '.' (0 when it has none), that show the value.
void SetDlgItemDouble(QWidget* dialog, int id, double value, const wchar_t* format = nullptr);
// The item's text as DigitalTextToDouble reads it.
double GetDlgItemDouble(QWidget* dialog, int id);
