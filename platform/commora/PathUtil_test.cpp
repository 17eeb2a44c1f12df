/*
 * Checks the path helpers on text alone; none of the folders named has to exist. The first test
 * stores a path relative to a folder and then resolves the stored text again, so both directions
 * are held to one table. The later ones cover the wide relative form, extensions in both character
 * widths, and joining. Outputs given a start text show whether a call wrote to them or left them
 * alone.
 */
#include "commora/PathUtil.h"

#include "commora/BaseString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One path on its way through both calls: the input, the text stored for it, and what that text
// resolves to. The last differs from the first for drive paths, which end up inside the folder.
struct PathCase {
  const char* path;
  const char* stored;
  const char* resolved;
};

// Stored form against the folder "/opt/vrx/", and the stored form read
// back against the same folder.
TEST(PathUtil, RelativeAndAbsoluteForms) {
  // "/opt/vrxother/x" begins with the folder's letters but lies outside it, so it must be stored
  // whole. "/opt/vrx" stores as "" and returns with a final slash.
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
    // The folder is given here without its final slash and above with one; both spellings must
    // behave alike.
    ASSERT_EQ(GetFileAbsolutePathA(&resolved, stored.GetString(), "/opt/vrx"), 1);
    EXPECT_STREQ(resolved.GetString(), c.resolved) << c.path;
  }
  EXPECT_EQ(GetFileRelativePathA("x", "/", nullptr), 0);
  EXPECT_EQ(GetFileAbsolutePathA(nullptr, "x", "/"), 0);
}

}  // namespace

namespace {

// Relative forms against "/opt/vrx/", as the settings file stores folders.
TEST(PathUtil, RelativePathFromAFolder) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* relative;  // null: none
  } cases[] = {
      {L"/opt/vrx/SaveData", L"/opt/vrx/", L"SaveData"},
      {L"/opt/vrx/SaveData/", L"/opt/vrx", L"SaveData"},
      {L"/opt/vrx/a/./b c", L"/opt/vrx/", L"a/b c"},
      {L"/opt/vrx/", L"/opt/vrx/", L"."},
      {L"/opt/other/rec", L"/opt/vrx/", L"../other/rec"},
      {L"/", L"/opt/vrx", L"../.."},
      {L"\\opt\\vrx\\SaveData", L"/opt/vrx/", L"SaveData"},
      {L"SaveData", L"/opt/vrx/", nullptr},
      {L"/opt/vrx/SaveData", L"vrx", nullptr},
      {L"", L"/opt/vrx/", nullptr},
  };
  for (const auto& c : cases) {
    // The start text must survive when there is no relative form.
    CBaseStringW out(L"unchanged");
    const wchar_t* result = GetFileRelativePathW(&out, c.path, c.folder);
    if (!c.relative) {
      EXPECT_EQ(result, nullptr) << WideToUtf8(c.path);
      EXPECT_STREQ(out.GetString(), L"unchanged");
    } else {
      ASSERT_NE(result, nullptr) << WideToUtf8(c.path);
      EXPECT_STREQ(result, c.relative) << WideToUtf8(c.path);
    }
  }
  EXPECT_EQ(GetFileRelativePathW(nullptr, L"/a", L"/"), nullptr);
}

}  // namespace

namespace {

// The dots in "b.c" and "x.dir" belong to folders and must be passed over. "trailing." has a dot
// with nothing after it, which gives the same empty result as no dot.
TEST(PathUtil, FileExtensionWithoutTheDot) {
  const struct {
    const char* path;
    const char* ext;
  } cases[] = {
      {"picture.BMP", "BMP"},        {"/a/b.c/name.tar.gz", "gz"}, {"/a/b.c/name", ""},
      {"C:\\x.dir\\file.jpeg", "jpeg"}, {"trailing.", ""},          {"", ""},
      {"图片.png", "png"},
  };
  for (const auto& c : cases) {
    CBaseStringA narrow;
    // The narrow length counts bytes, which is also what strlen gives.
    EXPECT_EQ(GetFileExtNameA(c.path, &narrow), static_cast<int>(std::strlen(c.ext))) << c.path;
    EXPECT_STREQ(narrow.GetString(), c.ext) << c.path;
    CBaseStringW wide;
    // The same path goes through the wide overload, and its result is turned back to UTF-8 so one
    // table serves both.
    std::wstring path = Utf8ToWide(c.path);
    GetFileExtNameW(path.c_str(), &wide);
    EXPECT_EQ(WideToUtf8(wide.GetString()), c.ext) << c.path;
  }
  // A null path returns 0 and must not clear the output.
  CBaseStringA untouched("keep");
  EXPECT_EQ(GetFileExtNameA(nullptr, &untouched), 0);
  EXPECT_STREQ(untouched.GetString(), "keep");
}

TEST(PathUtil, CombinePathNameJoinsWithOneSeparator) {
  const struct {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* joined;
  } cases[] = {
      {L"/opt/vrx/", L"Radar_Config.ini", L"/opt/vrx/Radar_Config.ini"},
      {L"/opt/vrx", L"Radar_Config.ini", L"/opt/vrx/Radar_Config.ini"},
      {L"/opt/vrx/", L"/sub/a.ini", L"/opt/vrx/sub/a.ini"},
      {L"C:\\data\\", L"a.ini", L"C:\\data\\a.ini"},
      {L"", L"a.ini", L"a.ini"},
      {nullptr, L"a.ini", L"a.ini"},
      {L"/opt/vrx", nullptr, L"/opt/vrx"},
      {L"/路径", L"配置.ini", L"/路径/配置.ini"},
  };
  for (const auto& c : cases) {
    // The start text must be replaced, not appended to.
    CBaseStringW out(L"old");
    EXPECT_EQ(CombinePathNameW(&out, c.folder, c.name), 1);
    EXPECT_EQ(std::wstring(out.GetString()), c.joined);
  }
  EXPECT_EQ(CombinePathNameW(nullptr, L"/a", L"b"), 0);

  // No length limit: a folder deeper than 259 characters stays whole.
  std::wstring deep = L"/tmp";
  while (deep.size() < 400) deep += L"/folder";
  CBaseStringW out;
  // The folder has no final slash, so exactly one is expected in the comparison below.
  CombinePathNameW(&out, deep.c_str(), L"Radar_Config.ini");
  EXPECT_EQ(std::wstring(out.GetString()), deep + L"/Radar_Config.ini");
}

}  // namespace
