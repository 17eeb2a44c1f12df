// The check of a module's string table, for tests. Header only, QtCore
// alone, so tests without widgets can use it.
#pragma once

#include "ui/UiStrings.h"

#include <gtest/gtest.h>

#include <QLocale>

// Every id has an English and a Chinese text, and the ids ascend.
inline ::testing::AssertionResult UiStringTableIsComplete(const tagUI_STRING* strings, int count) {
  for (int i = 0; i < count; ++i) {
    if (!strings[i].english || !*strings[i].english || !strings[i].chinese || !*strings[i].chinese)
      return ::testing::AssertionFailure() << "string " << strings[i].id << " lacks a language";
    if (i > 0 && strings[i - 1].id >= strings[i].id)
      return ::testing::AssertionFailure() << "string " << strings[i].id << " out of order or twice";
  }
  return ::testing::AssertionSuccess();
}

// A module "uitest" with a two-string table; restores the process
// language after a test changed it.
inline constexpr tagUI_STRING kUiTestStrings[] = {
    {101, "About(&A)...", "关于(&A)..."},
    {60000, "Error", "错误"},
};

class UiModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_locale = QLocale();
    UiInitModule("uitest", kUiTestStrings, 2);
  }
  void TearDown() override {
    QLocale::setDefault(m_locale);
    UiSetPreferredLanguage(QString());  // Qt's own texts follow back
  }
  QLocale m_locale;
};
