// The state of a dialog's controls by control id, kept without widgets:
// the controllers of the register configuration dialogs fill it from a
// record and read it back into one; their dialogs copy it to their widgets
// and the user's input back into it.
//
// Texts are UTF-8. Check states hold check boxes and radio buttons (0 or
// 1); selections hold drop-down indexes (-1: none). A control is enabled
// unless the controller disabled it.
//
// Threads: GUI thread (plain data; no locks).
#pragma once

#include <map>
#include <string>

class CRegFormModel {
public:
  // Empty for an id without text.
  const std::string& Text(int id) const;
  void SetText(int id, const std::string& text) { m_texts[id] = text; }
  int Check(int id) const;
  void SetCheck(int id, int checked) { m_checks[id] = checked ? 1 : 0; }
  int Selection(int id) const;
  void SetSelection(int id, int index) { m_selections[id] = index; }
  bool IsEnabled(int id) const;

  const std::map<int, std::string>& Texts() const { return m_texts; }
  const std::map<int, int>& Checks() const { return m_checks; }
  const std::map<int, int>& Selections() const { return m_selections; }
  const std::map<int, bool>& Enabling() const { return m_enabled; }

protected:
  void Enable(int id, bool enabled) { m_enabled[id] = enabled; }

private:
  std::map<int, std::string> m_texts;
  std::map<int, int> m_checks;
  std::map<int, int> m_selections;
  std::map<int, bool> m_enabled;
};

// value printed with a fixed number of decimals ("%.2f" for 2), with '.'
// whatever the process's locale.
std::string RegFormatFixed(double value, int decimals);
// A signed decimal integer that fills the whole text (blanks around it
// allowed); 0 for any other text or a value outside 32 bits.
int RegParseInt(const std::string& text);
// The decimal number at the start of text (leading blanks skipped, reading
// stops at the first character that does not fit); 0 when none is there
// or it is out of range. '.' is the decimal point whatever the locale.
double RegParseDouble(const std::string& text);
