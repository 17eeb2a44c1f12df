/*
 * Checks look-ups against the two-string table of UiModuleTest, which sets up the module before
 * each test and restores the default locale afterwards. The completeness check is also tried on
 * small tables that each break one rule.
 */
#include "ui/UiStrings.h"
#include "ui/UiStringsTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST_F(UiModuleTest, StringsComeInTheProcessLanguage) {
  UiSetPreferredLanguage("en-US");
  EXPECT_EQ(UiGetLanguage(), UI_LANG_ENGLISH);
  EXPECT_EQ(UiLoadString(60000), "Error");
  UiSetPreferredLanguage("zh-cn");
  EXPECT_EQ(UiGetLanguage(), UI_LANG_CHINESE);
  EXPECT_EQ(UiLoadString(60000), QString::fromUtf8("错误"));
  // An explicit language wins over the current one, which is Chinese at this point.
  EXPECT_EQ(UiLoadString(101, UI_LANG_ENGLISH), "About(&A)...");
  EXPECT_EQ(UiLoadString(4242), "");
  UiSetPreferredLanguage("");
  EXPECT_EQ(UiGetLanguage(), UI_LANG_CHINESE) << "an empty name changes nothing";
}

TEST_F(UiModuleTest, EveryChineseLocaleReadsTheChineseTable) {
  const struct {
    const char* name;
    int language;
  } cases[] = {{"en-US", UI_LANG_ENGLISH}, {"zh-cn", UI_LANG_CHINESE}, {"zh-tw", UI_LANG_CHINESE},
               {"zh_HK", UI_LANG_CHINESE}, {"de-DE", UI_LANG_ENGLISH}, {"ja-JP", UI_LANG_ENGLISH}};
  for (const auto& c : cases) {
    UiSetPreferredLanguage(c.name);
    EXPECT_EQ(UiGetLanguage(), c.language) << c.name;
  }
}

TEST(UiStrings, ATableMissingALanguageOrOutOfOrderIsCaught) {
  EXPECT_TRUE(UiStringTableIsComplete(kUiTestStrings, 2));
  const tagUI_STRING missing[] = {{1, "One", ""}};
  EXPECT_FALSE(UiStringTableIsComplete(missing, 1));
  // Ids have to rise strictly, so a repeated 5 fails just as a smaller id would.
  const tagUI_STRING twice[] = {{5, "a", "b"}, {5, "c", "d"}};
  EXPECT_FALSE(UiStringTableIsComplete(twice, 2));
}

}  // namespace
