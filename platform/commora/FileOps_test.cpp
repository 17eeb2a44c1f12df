/*
 * Checks the gzip wrapper and the file helpers against real files. Tests that need files work in
 * their own temporary folder, which the helper class deletes through RemoveFileA, itself one of
 * the functions tested here. Generated bytes come from a seeded generator, so a failing run can be
 * repeated with the same data. Failure paths are provoked with real conditions: a damaged stream,
 * a full device, a read-only stream and a pipe without a writer.
 */
#include "commora/FileOps.h"
#include "commora/FileUtil.h"
#include "commora/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <future>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
  TempFolder() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/commora_fileops_XXXXXX";
    m_path = mkdtemp(pattern);
  }
  ~TempFolder() { RemoveFileA(m_path.c_str()); }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

// Fills n bytes from a linear congruential generator; the same seed gives the same bytes. Unsigned
// arithmetic wraps by definition, and the shift takes bits 16 to 23 because the lowest bits of
// such a generator repeat after short periods.
std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> bytes(n);
  unsigned x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

// Collects the uncompressed bytes until Read answers 0 or less. A failed Open gives an empty
// vector and a read error gives a short one, so a caller notices either by comparing with the full
// expected content.
std::vector<unsigned char> ReadAllZip(const std::string& path) {
  CZipFile zip;
  std::vector<unsigned char> out;
  if (!zip.Open(path.c_str(), "rb")) return out;
  unsigned char buffer[4096];
  int n;
  while ((n = zip.Read(buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  return out;
}

TEST(GzipFile, WrittenStreamIsGzipThatReadsBackByteForByte) {
  TempFolder dir;
  std::string path = dir / "data.gz";
  std::vector<unsigned char> first = Pattern(300000, 1), second = Pattern(70000, 2);
  {
    // The inner scope ends this writer before the file is opened again for appending.
    CZipFile zip;
    ASSERT_EQ(zip.Open(path.c_str(), "wb2"), 1);
    EXPECT_EQ(zip.Write(first.data(), static_cast<int>(first.size())), static_cast<int>(first.size()));
    EXPECT_EQ(zip.Tell(), static_cast<int64_t>(first.size()));
    ASSERT_EQ(zip.Close(), 1);
  }
  // "ab" appends a member; readers see the two streams as one.
  {
    CZipFile zip;
    ASSERT_EQ(zip.OpenW(Utf8ToWide(path.c_str()).c_str(), "ab"), 1);
    EXPECT_EQ(zip.Write(second.data(), static_cast<int>(second.size())), static_cast<int>(second.size()));
  }  // the destructor closes
  // The two members must read back in the order they were written, with no gap between them:
  // 300000 bytes, then 70000.
  std::vector<unsigned char> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(ReadAllZip(path), expected);

  // The file on disk is a gzip stream any zlib reader takes.
  unsigned char magic[2] = {};
  FILE* raw = fopen(path.c_str(), "rb");
  ASSERT_NE(raw, nullptr);
  ASSERT_EQ(fread(magic, 1, 2, raw), 2u);
  fclose(raw);
  EXPECT_EQ(magic[0], 0x1f);
  EXPECT_EQ(magic[1], 0x8b);
}

TEST(GzipFile, SeekAndOffsetsCountTheirOwnUnits) {
  TempFolder dir;
  std::string path = dir / "seek.gz";
  std::vector<unsigned char> data(1 << 20, 0x11);  // compresses well
  {
    CZipFile zip;
    ASSERT_EQ(zip.Open(path.c_str(), "wb2"), 1);
    ASSERT_EQ(zip.Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  }
  CZipFile zip;
  ASSERT_EQ(zip.Open(path.c_str(), "rb"), 1);
  // Seek takes an uncompressed position: 700000 lies inside the 1048576 bytes written, though the
  // file itself is far smaller.
  EXPECT_EQ(zip.Seek(700000, SEEK_SET), 700000);
  EXPECT_EQ(zip.Tell(), 700000);
  unsigned char b = 0;
  EXPECT_EQ(zip.Read(&b, 1), 1);
  EXPECT_EQ(b, 0x11);
  // The compressed position is far below the uncompressed one.
  EXPECT_GT(zip.GetCompressedOffset(), 0);
  EXPECT_LT(zip.GetCompressedOffset(), 700000);
}

TEST(GzipFile, FailuresAnswerTheirFailureValues) {
  TempFolder dir;
  CZipFile zip;
  // The parent folders do not exist, so the file cannot be created. The same object is then used
  // closed, to pin what each call answers without a stream.
  EXPECT_EQ(zip.Open((dir / "missing/deeper/x.gz").c_str(), "wb2"), 0);
  EXPECT_EQ(zip.Open(nullptr, "wb"), 0);
  EXPECT_EQ(zip.IsOpen(), 0);
  unsigned char b = 0;
  EXPECT_EQ(zip.Write(&b, 1), 0);
  EXPECT_EQ(zip.Read(&b, 1), -1);
  EXPECT_EQ(zip.Tell(), -1);
  // Closing an object that has nothing open counts as success.
  EXPECT_EQ(zip.Close(), 1);

  // A damaged stream reads as an error, not as silent data.
  std::string path = dir / "bad.gz";
  {
    CZipFile w;
    std::vector<unsigned char> data = Pattern(50000, 7);
    ASSERT_EQ(w.Open(path.c_str(), "wb2"), 1);
    ASSERT_EQ(w.Write(data.data(), static_cast<int>(data.size())), 50000);
  }
  FILE* f = fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  // Offset 100 lies past the gzip header, so Open below still succeeds and the damage shows up
  // while the data is being decompressed.
  fseek(f, 100, SEEK_SET);
  unsigned char junk[64];
  for (auto& j : junk) j = 0xA5;
  fwrite(junk, 1, sizeof junk, f);
  fclose(f);
  ASSERT_EQ(zip.Open(path.c_str(), "rb"), 1);
  unsigned char buffer[65536];
  int n, last = 0;
  while ((n = zip.Read(buffer, sizeof buffer)) > 0) last = n;
  (void)last;
  // The loop ends on 0 as well as on -1; only -1 proves that the damage was reported and not taken
  // for the end of the data.
  EXPECT_EQ(n, -1);
}

TEST(GzipFile, AWriteFailureOnAFullDiskIsReported) {
  // This device accepts being opened but fails writes with "no space left", which gives a full
  // disk without filling one.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  CZipFile zip;
  ASSERT_EQ(zip.Open("/dev/full", "wb2"), 1);
  std::vector<unsigned char> data = Pattern(1 << 20, 3);  // more than zlib buffers
  int wrote = zip.Write(data.data(), static_cast<int>(data.size()));
  int closed = zip.Close();
  // Buffering decides whether the error surfaces in Write or not until Close, so either one may
  // report it.
  EXPECT_TRUE(wrote == 0 || closed == 0);
}

TEST(FileOps, RemoveFileTakesAWholeTreeButNeverFollowsLinks) {
  TempFolder dir, outside;
  std::string keep = outside / "keep.txt";
  ASSERT_EQ(WriteFileDataA(keep.c_str(), "k", 1, 0), 1);
  std::string tree = dir / "tree";
  ASSERT_EQ(RecursiveCreateDirectoryA((tree + "/a/b").c_str()), 1);
  ASSERT_EQ(WriteFileDataA((tree + "/a/b/f.dat").c_str(), "xyz", 3, 0), 1);
  ASSERT_EQ(WriteFileDataA((tree + "/top.ini").c_str(), "x", 1, 0), 1);
  // The link sits inside the tree and points at a folder outside it, so a walk that followed links
  // would delete keep.txt.
  ASSERT_EQ(symlink(outside.Path().c_str(), (tree + "/a/link").c_str()), 0);

  // The trailing slash and the wide form are deliberate: this one call covers the conversion and
  // the trimming as well as the walk.
  EXPECT_EQ(RemoveFileW(Utf8ToWide((tree + "/").c_str()).c_str()), 1);
  EXPECT_EQ(IsDirExistA(tree.c_str()), 0);
  EXPECT_EQ(IsFileExistA(keep.c_str()), 1);  // the link's target survived

  // A single file, and a path that is not there.
  std::string file = dir / "one.dat";
  ASSERT_EQ(WriteFileDataA(file.c_str(), "1", 1, 0), 1);
  EXPECT_EQ(RemoveFileA(file.c_str()), 1);
  EXPECT_EQ(IsFileExistA(file.c_str()), 0);
  // A path that was never there counts as removed, while an empty or null path is refused.
  EXPECT_EQ(RemoveFileA((dir / "never").c_str()), 1);
  EXPECT_EQ(RemoveFileA(""), 0);
  EXPECT_EQ(RemoveFileW(nullptr), 0);
}

TEST(FileOps, DateNamesCarryTheLocalTime) {
  int64_t t = 1700000000;  // a fixed moment
  time_t tt = static_cast<time_t>(t);
  struct tm local {};
  // The expected text is built from local time too, so the test holds in whatever time zone it
  // runs.
  localtime_r(&tt, &local);
  char expected[64];
  snprintf(expected, sizeof expected, "Rec_%04d%02d%02d_%02d%02d%02d.x", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  CBaseStringW name;
  ASSERT_EQ(GetFileNameByDateW(&name, L"Rec_", L".x", t), 1);
  EXPECT_EQ(name.ToUtf8(), expected);
  ASSERT_EQ(GetFileNameByDateW(&name, nullptr, nullptr), 1);
  // Without prefix and suffix the stamp alone remains: 8 date digits, an underscore and 6 time
  // digits make 15.
  EXPECT_EQ(name.GetLength(), 15);
}

TEST(FileOps, FreeNamesSkipEveryFileAndFolderInTheWay) {
  TempFolder dir;
  std::wstring folder = Utf8ToWide(dir.Path().c_str());
  EXPECT_EQ(FreeName(folder, L"Run", L".txt", 0), L"Run.txt");
  EXPECT_EQ(FreeName(folder + L"/", L"Run", L".txt", 3), L"Run_3.txt") << "a first number asks for a suffix";
  ASSERT_EQ(WriteFileDataA((dir / "Run.txt").c_str(), "1", 1, 0), 1);
  // A folder carrying a candidate name must block it just as a file does.
  ASSERT_EQ(RecursiveCreateDirectoryA((dir / "Run_1.txt").c_str()), 1);
  ASSERT_EQ(WriteFileDataA((dir / "Run_2.txt").c_str(), "", 0, 0), 1);
  // Run.txt, Run_1.txt and Run_2.txt are taken by now, so 3 is the first free number.
  EXPECT_EQ(FreeName(folder, L"Run", L".txt", 0), L"Run_3.txt");
  // A negative start behaves like 0: the plain name first, then suffixes from 1.
  EXPECT_EQ(FreeName(folder, L"Run", L".txt", -4), L"Run_3.txt");
  EXPECT_EQ(FreeName(folder, L"Other", L"", 0), L"Other");
}

TEST(FileOps, WriteAllWritesEveryByteOrReportsTheError) {
  TempFolder dir;
  std::string path = dir / "all.bin";
  std::vector<unsigned char> data = Pattern(300000, 5);  // more than one stdio buffer
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteAll(file, data.data(), data.size()));
  // Zero bytes count as written, and the file size checked below shows that nothing was added.
  EXPECT_TRUE(WriteAll(file, data.data(), 0));
  fclose(file);
  unsigned char* bytes = nullptr;
  int size = ReadFileDataA(path.c_str(), &bytes);
  ASSERT_EQ(size, static_cast<int>(data.size()));
  EXPECT_EQ(memcmp(bytes, data.data(), data.size()), 0);
  ReleaseFileData(bytes);

  FILE* readOnly = fopen(path.c_str(), "rb");
  ASSERT_NE(readOnly, nullptr);
  // A stream opened for reading refuses the write and sets its error flag, so WriteAll returns
  // instead of looping.
  EXPECT_FALSE(WriteAll(readOnly, data.data(), 10)) << "the stream's error ends the write";
  fclose(readOnly);
}

TEST(FileOps, WhatIsNotARegularFileReadsAsNothingWithItsReason) {
  TempFolder dir;
  const std::string fifo = dir / "fifo", folder = dir / "folder", empty = dir / "empty";
  // Opening a pipe for reading normally blocks until a writer appears, which is why the reads
  // below run under a time limit.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(WriteFileDataA(empty.c_str(), "", 0, 0), 1);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {fifo, "not a regular file"},
      {folder, "Is a directory"},
      {empty, "the file is empty"},
      {dir / "missing", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The read gets its own thread so that a hang becomes a test failure instead of stopping the
    // whole run.
    auto read = std::async(std::launch::async, [&] {
      // A non-null start value shows that the call itself resets the pointer when it reads
      // nothing.
      unsigned char* bytes = reinterpret_cast<unsigned char*>(1);
      int size = ReadFileDataA(c.path.c_str(), &bytes);
      return size == 0 && bytes == nullptr;
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the blocked reader go before failing.
      int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      // Opening the write end releases a reader stuck in open, and closing it lets a following
      // read see the end of the data.
      if (writer >= 0) close(writer);
      // The thread uses c by reference, so it has to finish before the loop moves on.
      read.wait();
      ADD_FAILURE() << "the read waited for a writer";
      continue;
    }
    EXPECT_TRUE(read.get());
    EXPECT_EQ(GetReadFailureReasonA(c.path.c_str()), c.reason);
  }
}

// Covers both sides of the 1024 limit, a negative count and a value beyond the last unit: 2048 T
// has no larger letter to move to, so the number keeps growing instead.
TEST(FileOps, SizesReadAsShortText) {
  struct Case {
    double bytes;
    const char* text;
  } cases[] = {
      {-5, "0"},          {0, "0"},           {1023, "1023"},
      {1024, "1.00K"},    {1536, "1.50K"},    {1048576, "1.00M"},
      {3.25 * 1073741824.0, "3.25G"},       {2048.0 * 1099511627776.0, "2048.00T"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FormatFileSizeA(c.bytes).GetString(), c.text) << c.bytes;
}

}  // namespace
