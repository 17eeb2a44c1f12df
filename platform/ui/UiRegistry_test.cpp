/*
 * Checks the stored-number functions against real settings files under the folder that
 * XDG_CONFIG_HOME names, which must hold none of these entries beforehand. Each test uses
 * application names of its own, so one test's values don't reach another. Reads start from a
 * marker value, which shows whether a failed read left the output alone.
 */
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>

namespace {

TEST(UiRegistry, ValuesLiveInOneFilePerApplicationOfTheUsersConfiguration) {
  DWORD value = 77;
  EXPECT_FALSE(UiRegReadDword("VRX", "First", "Agree", &value)) << "nothing stored yet";
  EXPECT_EQ(value, 77u);

  ASSERT_TRUE(UiRegWriteDword("VRX", "First", "Agree", 1));
  ASSERT_TRUE(UiRegWriteDword("VRX", "First", "Big", 0xFFFFFFFFu));
  ASSERT_TRUE(UiRegWriteDword("VRX", "Second", "Agree", 0));
  EXPECT_TRUE(QFile::exists(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("VRX/First.conf")));

  struct Case {
    const char* application;
    const char* name;
    bool stored;
    DWORD value;
  } cases[] = {{"First", "Agree", true, 1}, {"First", "Big", true, 0xFFFFFFFFu}, {"Second", "Agree", true, 0},
               {"Second", "Big", false, 0}, {"Third", "Agree", false, 0}};
  // "Big" is stored for First only, so its absence from Second shows that the applications don't
  // share values.
  for (const Case& c : cases) {
    DWORD read = 12345;
    EXPECT_EQ(UiRegReadDword("VRX", c.application, c.name, &read), c.stored) << c.application << " " << c.name;
    EXPECT_EQ(read, c.stored ? c.value : 12345u) << c.application << " " << c.name;
  }
}

TEST(UiRegistry, AValueThatIsNoDwordIsNotRead) {
  {
    // The block ends this object before the reads begin; its destructor writes pending changes.
    QSettings edited("VRX", "Edited");
    edited.setValue("Text", "yes");
    edited.setValue("Negative", -1);
    edited.setValue("Wide", 0x100000000ull);
  }
  // "yes" doesn't convert to a number, and 0x100000000 is one more than 32 bits can hold.
  for (const char* name : {"Text", "Negative", "Wide"}) {
    DWORD read = 5;
    EXPECT_FALSE(UiRegReadDword("VRX", "Edited", name, &read)) << name;
    EXPECT_EQ(read, 5u) << name;
  }
}

TEST(UiRegistry, AFileThatCannotBeWrittenIsReported) {
  QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
  // A folder where the file would go.
  ASSERT_TRUE(config.mkpath("VRX/Blocked.conf"));
  EXPECT_FALSE(UiRegWriteDword("VRX", "Blocked", "Agree", 1));
}

}  // namespace
