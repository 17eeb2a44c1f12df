// Texts of the edit controls and their balloons. The program carries
// compiled copies of these controls, so their texts live here, in both
// languages, rather than in either module's string table (a look-up by id
// would read the table of whichever module the copy sits in). Header only,
// QtCore alone; the language is the process's (ui/UiStrings.h).
#pragma once

#include "ui/UiStrings.h"

enum eCONTROL_TEXT : UINT {
  CONTROL_TEXT_INPUT_ERROR,     // balloon title of a refused character
  CONTROL_TEXT_DATA_INVALID,    // balloon title of a value outside a bound
  CONTROL_TEXT_INVALID_CHAR,    // %1: the refused character
  CONTROL_TEXT_MINUS_FIRST,
  CONTROL_TEXT_MIN_VALUE,       // label of a bound the caller did not name
  CONTROL_TEXT_MAX_VALUE,
  CONTROL_TEXT_MUST_GE,         // relations: "label relation bound"
  CONTROL_TEXT_MUST_LE,
  CONTROL_TEXT_SUGGEST_GE,
  CONTROL_TEXT_SUGGEST_LE,
  CONTROL_TEXT_COUNT
};

inline QString ControlText(eCONTROL_TEXT which) {
  static constexpr tagUI_STRING kTexts[CONTROL_TEXT_COUNT] = {
      {CONTROL_TEXT_INPUT_ERROR, "Input Error", "输入错误"},
      {CONTROL_TEXT_DATA_INVALID, "Data Invalid", "数据无效"},
      {CONTROL_TEXT_INVALID_CHAR, "Invalid character '%1'", "无效字符 '%1'"},
      {CONTROL_TEXT_MINUS_FIRST, "'-' can only the first character", "'-' 只能是第一个字符"},
      {CONTROL_TEXT_MIN_VALUE, "MinValue", "最小值"},
      {CONTROL_TEXT_MAX_VALUE, "MaxValue", "最大值"},
      {CONTROL_TEXT_MUST_GE, "Must >=", "必须 >="},
      {CONTROL_TEXT_MUST_LE, "Must <=", "必须 <="},
      {CONTROL_TEXT_SUGGEST_GE, "Suggest >=", "建议 >="},
      {CONTROL_TEXT_SUGGEST_LE, "Suggest <=", "建议 <="},
  };
  return which < CONTROL_TEXT_COUNT ? UiLoadString(kTexts[which]) : QString();
}
