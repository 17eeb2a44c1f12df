/*
 * Exercises CZipFile and GetLocalFolderFileListW on real files in a temporary folder. The stream
 * tests write repeatable bytes as gzip, in some cases cut or overwrite the file on disk, and
 * compare what CZipFile delivers with the original data or with what zlib's own inflate can
 * decode. The folder tests create files, list them, and compare the sorted paths.
 */
#include "commora/BaseString.h"
#include "commora/FolderUtil.h"
#include "commora/PtrCtrl.h"
#include "commora/ZipFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder removed with everything in it when the test ends.
class TempFolder {
public:
  TempFolder() {
    // mkdtemp replaces the six X in place, so it needs this writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "vrx_gzfolder_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    // With an error_code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Gives the same bytes for the same size and seed, so a test can rebuild or compare them at will.
// The unsigned arithmetic wraps by definition. Bits 16 to 23 are taken because the low bits of
// such a generator repeat after short periods.
std::vector<unsigned char> Pattern(size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<unsigned char>(x >> 16);
  }
  return bytes;
}

// Opening truncates, so a test can replace a gzip file by its damaged form under the same path.
// The stream's destructor closes the file before the caller reads it.
void WriteRaw(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The ASSERT macros return from the function they stand in, which therefore has to be void; a
// failure here leaves this helper, not the calling test.
void WriteGzip(const std::string& path, const std::vector<unsigned char>& data) {
  CZipFile out;
  ASSERT_EQ(out.Open(path.c_str(), "wb"), 1);
  ASSERT_EQ(out.Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  ASSERT_EQ(out.Close(), 1);
}

// Reads a whole stream in chunks of the given size.
std::vector<unsigned char> ReadAll(CZipFile& file, int chunk, int* lastResult) {
  std::vector<unsigned char> all;
  std::vector<unsigned char> buffer(static_cast<size_t>(chunk));
  int n = 0;
  while ((n = file.Read(buffer.data(), chunk)) > 0) all.insert(all.end(), buffer.begin(), buffer.begin() + n);
  // The last result tells a clean end (0) from damage (-1), which the collected bytes alone do not
  // show.
  if (lastResult) *lastResult = n;
  return all;
}

TEST(ZipFile, WrittenBytesReadBackInAnySplitAndSeekLandsOnUncompressedOffsets) {
  TempFolder folder;
  const std::string path = folder.File("data.gz");
  const auto data = Pattern(300000, 1);
  {
    CZipFile out;
    ASSERT_EQ(out.Open(path.c_str(), "wb"), 1);
    // Two writes of different lengths must read back as one stream without a seam.
    ASSERT_EQ(out.Write(data.data(), 100000), 100000);
    ASSERT_EQ(out.Write(data.data() + 100000, 200000), 200000);
    ASSERT_EQ(out.Close(), 1);
  }
  // The file on disk is a gzip stream, not the raw bytes.
  auto onDisk = ReadRaw(path);
  ASSERT_GE(onDisk.size(), 2u);
  EXPECT_EQ(onDisk[0], 0x1F);
  EXPECT_EQ(onDisk[1], 0x8B);

  // 7777 does not divide 300000, so the last read is a short one; 300005 asks for more than there
  // is in a single read.
  for (int chunk : {1 << 15, 7777, 300000 + 5}) {
    CZipFile in;
    ASSERT_EQ(in.Open(path.c_str(), "rb"), 1);
    EXPECT_EQ(in.Eof(), 0);
    // 99 is neither an end nor an error result, so the check for 0 proves that ReadAll stored its
    // own.
    int last = 99;
    EXPECT_EQ(ReadAll(in, chunk, &last), data) << "chunk " << chunk;
    EXPECT_EQ(last, 0);
    EXPECT_EQ(in.Eof(), 1);
    EXPECT_EQ(in.HasError(), 0);
    EXPECT_EQ(in.Tell(), 300000);
  }

  // The cases run in order on one open stream: a jump forward, one back, one relative to the case
  // before, and a return to the start.
  struct SeekCase {
    int64_t offset;
    int origin;
    int64_t expected;
  } seeks[] = {{250000, 0, 250000}, {100, 0, 100}, {1000, 1, 1100}, {0, 0, 0}};
  CZipFile in;
  ASSERT_EQ(in.OpenW(Utf8ToWide(path.c_str()).c_str(), "rb"), 1);
  for (const auto& s : seeks) {
    ASSERT_EQ(in.Seek(s.offset, s.origin), s.expected);
    unsigned char got[16];
    ASSERT_EQ(in.Read(got, 16), 16);
    EXPECT_TRUE(std::equal(got, got + 16, data.begin() + s.expected)) << "offset " << s.expected;
    // Undoes the 16 bytes just read, so the next relative case starts from s.expected: after the
    // seek to 100 the read ends at 116, this goes back to 100, and the next case reaches 100 +
    // 1000 = 1100.
    in.Seek(-16, 1);
  }
  // A target past the end leaves the next read at the end.
  in.Seek(400000, 0);
  unsigned char got[16];
  EXPECT_EQ(in.Read(got, 16), 0);
  EXPECT_EQ(in.Eof(), 1);
  EXPECT_EQ(in.HasError(), 0);
}

TEST(ZipFile, PlainFileIsReadAsItIs) {
  TempFolder folder;
  const auto data = Pattern(5000, 2);
  WriteRaw(folder.File("plain.dat"), data);
  CZipFile in;
  ASSERT_EQ(in.Open(folder.File("plain.dat").c_str(), "rb"), 1);
  // 5000 bytes in steps of 999 end with a short read of 5.
  EXPECT_EQ(ReadAll(in, 999, nullptr), data);
  EXPECT_EQ(in.Eof(), 1);
}

TEST(ZipFile, TruncatedStreamDeliversWhatDecompressesThenReportsTheDamage) {
  TempFolder folder;
  const std::string path = folder.File("cut.gz");
  const auto data = Pattern(200000, 3);
  WriteGzip(path, data);
  auto whole = ReadRaw(path);
  // Half the file lacks the rest of the deflate data and the closing checksum and length.
  whole.resize(whole.size() / 2);
  WriteRaw(path, whole);

  CZipFile in;
  ASSERT_EQ(in.Open(path.c_str(), "rb"), 1);
  int last = 0;
  auto got = ReadAll(in, 4096, &last);
  EXPECT_EQ(last, -1);
  EXPECT_GT(got.size(), 0u);
  // This has to stop the test on failure: std::equal reads as many bytes from data as got holds.
  ASSERT_LT(got.size(), data.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "delivered bytes must be the stream's prefix";
  EXPECT_EQ(in.HasError(), 1);
  EXPECT_EQ(in.Eof(), 1);
  EXPECT_STRNE(in.GetErrorText(), "");
  // Further reads keep answering the damage, never stale bytes.
  unsigned char byte;
  EXPECT_EQ(in.Read(&byte, 1), -1);
}

// What zlib can decode from a gzip stream cut anywhere: the reference for
// the reader.
std::vector<unsigned char> DecodablePrefix(const std::vector<unsigned char>& gz) {
  std::vector<unsigned char> out;
  z_stream z{};
  // Adding 16 to the window bits makes inflate expect a gzip header and trailer.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return out;
  z.next_in = const_cast<unsigned char*>(gz.data());
  z.avail_in = static_cast<uInt>(gz.size());
  unsigned char chunk[65536];
  int rc = Z_OK;
  // Runs until inflate answers something other than Z_OK: the stream's end, a data error at junk,
  // or Z_BUF_ERROR once the input is used up.
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    // Comes before rc is judged, so bytes decoded in the round that fails are kept too.
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  return out;
}

TEST(ZipFile, AStreamCutAnywhereGivesEveryDecodableByteBeforeItsEnd) {
  TempFolder folder;
  const std::string path = folder.File("cut.gz");
  const auto data = Pattern(600000, 5);
  WriteGzip(path, data);
  const auto whole = ReadRaw(path);
  for (int percent : {5, 40, 77, 99}) {
    SCOPED_TRACE(percent);
    // Multiplying before dividing keeps the integer division from losing more than a fraction of a
    // byte.
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * percent / 100));
    WriteRaw(path, cut);
    const auto expected = DecodablePrefix(cut);
    ASSERT_GT(expected.size(), 0u);
    // Read as a replay reads: ask for the end first, then read a block.
    CZipFile in;
    ASSERT_EQ(in.Open(path.c_str(), "rb"), 1);
    std::vector<unsigned char> got, block(32768);
    // Relies on Eof turning nonzero after damage as well; otherwise this loop would not end.
    while (!in.Eof()) {
      int n = in.Read(block.data(), static_cast<int>(block.size()));
      if (n > 0) got.insert(got.end(), block.begin(), block.begin() + n);
    }
    // The sizes are compared on their own so that a failure prints two numbers; the contents go
    // through EXPECT_TRUE, which does not print the vectors.
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(in.HasError(), 1);
  }
}

// A recording whose tail was overwritten: cut inside the deflate data and
// followed by junk, so inflate stops with a data error, not at the file end.
TEST(ZipFile, AStreamCutAndFollowedByJunkGivesEveryByteDecodedBeforeTheDamage) {
  TempFolder folder;
  const std::string path = folder.File("junk.gz");
  // Compressible, as radar data is, so the cut lands inside coded blocks.
  auto data = Pattern(900000, 6);
  // Keeps the low four bits and adds a high part that changes every 512 bytes and repeats after
  // seven runs: i = 1024 adds 2 * 16 = 32, i = 3584 adds 0 again. A run thus has at most 16
  // different values, which compresses well.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((data[i] & 0x0F) + (i / 512 % 7) * 16);
  WriteGzip(path, data);
  const auto whole = ReadRaw(path);
  const auto junk = Pattern(3000, 9);
  for (int percent : {20, 50, 83}) {
    // 1 << 20 is more than the whole data, so one read spans the damage; it must hand over the
    // decoded bytes and leave the -1 to a later call.
    for (int block : {4096, 32768, 1 << 20}) {
      SCOPED_TRACE(testing::Message() << percent << "% cut, blocks of " << block);
      std::vector<unsigned char> damaged(whole.begin(), whole.begin() + static_cast<long>(whole.size() * percent / 100));
      damaged.insert(damaged.end(), junk.begin(), junk.end());
      WriteRaw(path, damaged);
      const auto expected = DecodablePrefix(damaged);
      ASSERT_GT(expected.size(), 0u);
      // Makes sure the junk really stopped inflate early, so the comparison below is about damage.
      ASSERT_LT(expected.size(), data.size());

      CZipFile in;
      ASSERT_EQ(in.Open(path.c_str(), "rb"), 1);
      int last = 0;
      const auto got = ReadAll(in, block, &last);
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
      EXPECT_EQ(last, -1);
      EXPECT_EQ(in.HasError(), 1);
      EXPECT_EQ(in.Eof(), 1);
      EXPECT_STRNE(in.GetErrorText(), "");
    }
  }
}

TEST(ZipFile, MissingFileAndClosedObjectAnswerFailure) {
  TempFolder folder;
  CZipFile file;
  // A failed Open leaves the object closed, and the checks that follow run on that state.
  EXPECT_EQ(file.Open(folder.File("absent.gz").c_str(), "rb"), 0);
  EXPECT_STRNE(file.GetErrorText(), "");
  EXPECT_EQ(file.IsOpen(), 0);
  unsigned char byte;
  EXPECT_EQ(file.Read(&byte, 1), -1);
  EXPECT_EQ(file.Write(&byte, 1), 0);
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Eof(), 1);
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(file.Open(nullptr, "rb"), 0);
}

// Sorts because the listing keeps the folder's own order. The paths are only read here; the list
// still has to be freed.
std::vector<std::string> Names(const CPtrCtrl& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(WideToUtf8(static_cast<const wchar_t*>(list.GetAt(i))));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderFileList, ListsMatchingRegularFilesAsFullPaths) {
  TempFolder folder;
  for (const char* name : {"a.dat", "b.GZ", "c.txt", "d.dat.bak", "e.gz", "FILE_Radar_Config.ini"})
    WriteRaw(folder.File(name), {1});
  // Both this folder and the file inside it end in ".dat" and must be missing from the results:
  // one is no regular file, the other is not directly inside.
  fs::create_directory(folder.File("sub.dat"));
  WriteRaw(folder.File("sub.dat") + "/inner.dat", {1});

  struct Case {
    const wchar_t* filter;
    std::vector<std::string> expected;
  } cases[] = {
      {L".dat;.gz", {"a.dat", "b.GZ", "e.gz"}},
      {L".gz", {"b.GZ", "e.gz"}},
      {L"", {"FILE_Radar_Config.ini", "a.dat", "b.GZ", "c.txt", "d.dat.bak", "e.gz"}},
      {nullptr, {"FILE_Radar_Config.ini", "a.dat", "b.GZ", "c.txt", "d.dat.bak", "e.gz"}},
  };
  for (const auto& c : cases) {
    CPtrArrayCtrl list;
    std::wstring wideFolder = Utf8ToWide(folder.Path().c_str());
    int count = GetLocalFolderFileListW(wideFolder.c_str(), c.filter, &list);
    std::vector<std::string> expected;
    for (const auto& name : c.expected) expected.push_back(folder.File(name));
    // Sorted by bytes like Names, which puts "FILE_Radar_Config.ini" before "a.dat".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(count, static_cast<int>(expected.size()));
    EXPECT_EQ(Names(list), expected);
    FreeFileListW(&list);
    EXPECT_EQ(list.GetCount(), 0);
  }
  // A folder given with a trailing slash gives the same paths.
  CPtrArrayCtrl list;
  std::wstring slashed = Utf8ToWide((folder.Path() + "/").c_str());
  ASSERT_EQ(GetLocalFolderFileListW(slashed.c_str(), L".gz", &list), 2);
  EXPECT_EQ(Names(list), (std::vector<std::string>{folder.File("b.GZ"), folder.File("e.gz")}));
  FreeFileListW(&list);
}

TEST(FolderFileList, UnreadableFolderIsAnErrorAndLeavesTheListAlone) {
  TempFolder folder;
  WriteRaw(folder.File("x.dat"), {1});
  CPtrArrayCtrl list;
  // A marker to show that failed listings leave the entries alone. It is no heap pointer, so this
  // list must not go to FreeFileListW.
  list.AddU64(42);
  std::wstring missing = Utf8ToWide(folder.File("missing").c_str());
  std::wstring aFile = Utf8ToWide(folder.File("x.dat").c_str());
  EXPECT_EQ(GetLocalFolderFileListW(missing.c_str(), L".dat", &list), -1);
  EXPECT_EQ(GetLocalFolderFileListW(aFile.c_str(), L".dat", &list), -1);
  EXPECT_EQ(GetLocalFolderFileListW(L"", L".dat", &list), -1);
  EXPECT_EQ(GetLocalFolderFileListW(nullptr, L".dat", &list), -1);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetU64(0), 42u);
}

}  // namespace
