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
// was set under for SetSuggestMinValue's equality test. The bound lists
// and the check without a window are in DigitalRanges.h.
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

#include "dialvex/controls/DigitalRanges.h"
#include "dialvex/controls/XEdit.h"

#include <QComboBox>
#include <QString>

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
// (EN_CHANGE of the commit) come from the edit's notifier. A typed number
// stays as typed: no entry that begins with it completes it.
//
// A wheel notch or an Up/Down (PageUp/PageDown) key steps one entry from the
// value shown, which is often no entry (text written, or typed, over no
// selection): a shown value that equals an entry's is that entry, one
// between two entries goes to the nearer one on the step's side. The
// entries are taken to rise from the first to the last (an entry that is no
// number, "Default", reads as 0). A step picks the entry as a click does
// (activated); at the list's end nothing changes and the wheel is left to
// the parent.
class CDigitalEditComboBox : public QComboBox {
public:
  explicit CDigitalEditComboBox(QWidget* parent = nullptr);
  // Template factory of UI_CUSTOM items; the item's text becomes the edit's.
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);
  CDigitalEdit* GetEdit() const { return m_edit; }

  // The entry a step (-1 towards the first, +1 towards the last) from the
  // value shown reaches; -1 when there is none.
  int StepTarget(int step) const;

protected:
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Picks StepTarget(step) as the user; false when there is none.
  bool Step(int step);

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
