/*
 * Tests the instance lock and its file paths against a fresh temporary folder that stands in for
 * XDG_RUNTIME_DIR. A second instance is played by a separate open file with its own flock, so both
 * sides of a conflict run in one process.
 */
#include "commora/SingleInstance.h"

#include "commora/FileOps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another instance's hold on a lock file: its own open file, flocked.
// flock locks belong to open files, so this conflicts with the holder's
// lock also inside one process. Returns the descriptor, -1 when held.
int LockAsAnotherInstance(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class SingleInstanceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vrx_instance_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // The old value is copied into a string, since setenv may invalidate the pointer getenv gave;
    // TearDown puts it back or unsets the variable.
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    m_hadRuntime = old != nullptr;
    if (old) m_oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
  }
  void TearDown() override {
    if (m_hadRuntime)
      setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    RemoveFileA(m_folder.c_str());
  }
  std::string m_folder;
  std::string m_oldRuntime;
  bool m_hadRuntime = false;
};

TEST_F(SingleInstanceTest, TheFirstHolderKeepsOthersOutUntilItLetsGo) {
  const wchar_t* name = L"Global\\{45E6BC09-A05F-4A0F-94B5-A961DD65781B}";
  // Only the backslash is replaced; the braces and dashes stay, and no user id appears because the
  // folder belongs to this user.
  EXPECT_EQ(GetRuntimeFilePathA(name, ".lock"), m_folder + "/vrx-Global_{45E6BC09-A05F-4A0F-94B5-A961DD65781B}.lock");
  const std::string path = GetRuntimeFilePathA(name, ".lock");
  int other = LockAsAnotherInstance(path);
  ASSERT_GE(other, 0);
  EXPECT_EQ(CheckSingleInstanceW(name), 0) << "another instance holds it";
  // Closing the descriptor frees the lock, which the next check needs in order to succeed.
  close(other);

  ASSERT_EQ(CheckSingleInstanceW(name), 1);
  EXPECT_EQ(CheckSingleInstanceW(name), 1) << "asking again in the holder";
  EXPECT_EQ(LockAsAnotherInstance(path), -1);
  int unrelated = LockAsAnotherInstance(GetRuntimeFilePathA(L"Global\\another", ".lock"));
  EXPECT_GE(unrelated, 0) << "names do not share a lock";
  close(unrelated);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ReleaseSingleInstanceW(name);
  other = LockAsAnotherInstance(path);
  EXPECT_GE(other, 0) << "free again";
  close(other);
}

TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderTheTemporaryFolderTakesTheUserId) {
  // With no runtime folder the path falls back to TMPDIR, and the '/' in the name becomes '_' so
  // that it cannot add a directory level.
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", m_folder.c_str(), 1);
  std::string expected = m_folder + "/vrx-" + std::to_string(getuid()) + "-a_b.raise";
  EXPECT_EQ(GetRuntimeFilePathA(L"a/b", ".raise"), expected);
  unsetenv("TMPDIR");
  EXPECT_EQ(GetRuntimeFolderA(), "/tmp/");
}

TEST_F(SingleInstanceTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  const wchar_t* name = L"linked";
  std::string target = m_folder + "/target";
  // The link points to a file that does not exist, so following it with O_CREAT would create the
  // target. O_NOFOLLOW makes the open fail instead, and CheckSingleInstanceW answers 1 without
  // holding a lock.
  ASSERT_EQ(symlink(target.c_str(), GetRuntimeFilePathA(name, ".lock").c_str()), 0);
  EXPECT_EQ(CheckSingleInstanceW(name), 1) << "a start is never blocked";
  struct stat st {};
  EXPECT_NE(stat(target.c_str(), &st), 0) << "nothing was created through the link";
  ReleaseSingleInstanceW(name);
}

}  // namespace
