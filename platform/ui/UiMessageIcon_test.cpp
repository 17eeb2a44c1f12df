/*
 * Checks that the three known codes give distinct icons and others a null one, and that beeps pass
 * unchanged and in order through an installed hook.
 */
#include "ui/UiMessageIcon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <vector>

namespace {

TEST(UiMessageIcon, TheThreeMessageCodesHaveTheirOwnIconsAndOthersNone) {
  QImage error = UiMessageIcon(MB_ICONERROR).pixmap(32, 32).toImage();
  QImage warning = UiMessageIcon(MB_ICONWARNING).pixmap(32, 32).toImage();
  QImage information = UiMessageIcon(MB_ICONINFORMATION).pixmap(32, 32).toImage();
  ASSERT_FALSE(error.isNull());
  ASSERT_FALSE(warning.isNull());
  ASSERT_FALSE(information.isNull());
  EXPECT_NE(error, warning);
  EXPECT_NE(warning, information);
  EXPECT_NE(error, information);
  // 65 is MB_ICONINFORMATION (64) plus 1: it must miss, because the whole code is compared and not
  // its bits.
  for (UINT other : {0u, MB_ICONQUESTION, 1u, 65u}) EXPECT_TRUE(UiMessageIcon(other).isNull()) << other;
}

TEST(UiMessageIcon, BeepsReachTheHookWithTheirCode) {
  std::vector<UINT> beeps;
  UiBeepHook previous = UiSetBeepHook([](UINT icon, void* seen) { static_cast<std::vector<UINT>*>(seen)->push_back(icon); },
                                      &beeps);
  UiMessageBeep(MB_ICONWARNING);
  UiMessageBeep(7);
  // Done before beeps goes out of scope, since the hook holds its address.
  UiSetBeepHook(previous, nullptr);
  EXPECT_EQ(beeps, (std::vector<UINT>{MB_ICONWARNING, 7}));
}

}  // namespace
