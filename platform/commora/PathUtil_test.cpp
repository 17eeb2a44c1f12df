#include "commora/PathUtil.h"

#include "commora/BaseString.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* path;
  const char* stored;
  const char* resolved;
};

// Stored form against the folder "/opt/vrx/", and the stored form read
// back against the same folder.
TEST(PathUtil, RelativeAndAbsoluteForms) {
  const PathCase cases[] = {
      {"/opt/vrx/RadarData", "RadarData", "/opt/vrx/RadarData"},
      {"/opt/vrx/a/b c/", "a/b c/", "/opt/vrx/a/b c/"},
      {"/opt/vrx/", "", "/opt/vrx/"},
      {"/opt/vrx", "", "/opt/vrx/"},
      {"/opt/vrxother/x", "/opt/vrxother/x", "/opt/vrxother/x"},
      {"/data/rec", "/data/rec", "/data/rec"},
      {"C:\\RadarData", "RadarData", "/opt/vrx/RadarData"},
      {"d:/Logs\\2024", "Logs/2024", "/opt/vrx/Logs/2024"},
      {"Records\\run1", "Records/run1", "/opt/vrx/Records/run1"},
      {"", "", "/opt/vrx/"},
  };
  for (const PathCase& c : cases) {
    CBaseStringA stored, resolved;
    ASSERT_EQ(GetFileRelativePathA(c.path, "/opt/vrx/", &stored), 1);
    EXPECT_STREQ(stored.GetString(), c.stored) << c.path;
    ASSERT_EQ(GetFileAbsolutePathA(&resolved, stored.GetString(), "/opt/vrx"), 1);
    EXPECT_STREQ(resolved.GetString(), c.resolved) << c.path;
  }
  EXPECT_EQ(GetFileRelativePathA("x", "/", nullptr), 0);
  EXPECT_EQ(GetFileAbsolutePathA(nullptr, "x", "/"), 0);
}

}  // namespace
