/*
 * These tests write recordings into temporary folders, replay them through CRadarDevice_File and
 * compare the delivered bytes with content that tells file and position. RecordingSource stands in
 * as the data source and notes every callback, so a test can check callback order, offsets and
 * progress next to the bytes. The tests shown follow one sequence: set folder, flag and source
 * while stopped, call Start, fetch with FetchOne or Drain, then Stop. Start and the fetches run on
 * the test's own thread, which therefore plays the read thread, and callbacks are recorded without
 * locks.
 */
#include "procyra/device/RadarDevice_File.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/ZipFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
constexpr int kBlock = CRadarDevice_File::kBlockSize;
// Must match the device's own bytes per MB. It is a power of two, so dividing these byte counts by
// it is exact and expected positions can be compared with EXPECT_DOUBLE_EQ.
constexpr double kMB = 1048576.0;

// Recording content that tells where each byte came from: big-endian words
// (file id << 24 | word index). It compresses well, so a gzip file's size
// on disk is far from the bytes it delivers.
Bytes Words(int fileId, size_t size) {
  // The word index has 24 bits before it would run into the file id, so content stays unambiguous
  // up to 64 MiB; the largest use here is 3 MiB.
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    uint32_t word = (static_cast<uint32_t>(fileId) << 24) | static_cast<uint32_t>(i / 4);
    // The highest byte of a word comes first. For file 2, bytes 4 to 7 form word 0x02000001: byte
    // 4 is shifted by 24 and gives 2, byte 7 is shifted by 0 and gives 1.
    bytes[i] = static_cast<unsigned char>(word >> (8 * (3 - i % 4)));
  }
  return bytes;
}

// The caller keeps from + count within the vector; nothing is clipped, and a longer range would
// read past its end.
Bytes Slice(const Bytes& bytes, size_t from, size_t count) {
  return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A uniquely named folder that lives as long as the object. A device reading from it should be
// stopped or destroyed first, so declare the folder before the device.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vrx_replay_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and path_ takes the resulting name.
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code does not report filesystem errors by throwing, which would
    // end the program from a destructor.
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::wstring Wide() const { return Utf8ToWide(path_.c_str()); }

private:
  std::string path_;
};

// An existing file is replaced, which the cut gzip test uses to put a shortened stream under the
// same name. The stream closes on return, so the bytes are flushed before a device opens the file.
void WritePlain(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An ASSERT in here leaves only this helper, not the calling test, and needs the void return type.
// The size passes through int, so content must stay below 2 GiB.
void WriteGzip(const std::string& path, const Bytes& bytes) {
  CZipFile out;
  ASSERT_EQ(out.Open(path.c_str(), "wb"), 1);
  if (!bytes.empty()) {
    ASSERT_EQ(out.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  }
  // The stream must be finished before the device measures it, because its size is taken from the
  // trailer at the end of the file.
  ASSERT_EQ(out.Close(), 1);
}

// Returns the bytes on disk without decompressing them; a file that does not open gives an empty
// result.
Bytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string BaseName(const wchar_t* path) { return fs::path(WideToUtf8(path)).filename().string(); }

// Records every callback; can supply a list, rewrite or decline files.
class RecordingSource : public IFileRadarDataSource {
public:
  std::vector<std::string> calls;
  std::vector<std::pair<double, double>> progress;  // total MB, position MB
  std::vector<uint64_t> contexts;

  std::vector<std::wstring> supplied;  // handed out when supplyList
  bool supplyList = false;
  // These point into the strings of supplied, so that vector must not change between handing out
  // the list and the release callback that compares against them.
  std::vector<const wchar_t*> suppliedPointers;
  CPtrCtrl* givenList = nullptr;
  CPtrCtrl* releasedList = nullptr;
  std::map<std::string, std::pair<std::wstring, int>> rewrite;  // base name -> new path, offset (-1 keep)
  bool declineAll = false;
  // While clear, progress reports stay out of calls, so a test can compare calls with an exact
  // list that does not depend on the number of reports.
  bool processInCalls = false;

  void OnFileRadarReadStart(uint64_t c) override { Note("start", c); }
  void OnFileRadarReadLoopStart(uint64_t c) override { Note("loop", c); }
  void OnFileRadarReadEnd(uint64_t c) override { Note("end", c); }
  // Answering 0 leaves the device to list the folder, and no release callback follows. Answering 1
  // hands over the supplied paths; the strings still belong to supplied, and the cast only
  // satisfies the list's parameter type.
  int OnFileRadarGetFileList(CPtrCtrl* list, uint64_t c) override {
    Note("list", c);
    givenList = list;
    if (!supplyList) return 0;
    for (const auto& path : supplied) {
      suppliedPointers.push_back(path.c_str());
      list->AddData(const_cast<wchar_t*>(path.c_str()));
    }
    return 1;
  }
  void OnFileRadarReleaseFileList(CPtrCtrl* list, uint64_t c) override {
    Note("release", c);
    releasedList = list;
    // The device must hand back exactly what was given, unsorted.
    std::vector<const wchar_t*> back;
    for (int i = 0; i < list->GetCount(); ++i) back.push_back(static_cast<const wchar_t*>(list->GetAt(i)));
    // Comparing vectors of pointers checks the addresses, not the text: the same entries must come
    // back in the same order, not copies of them.
    EXPECT_EQ(back, suppliedPointers);
  }
  int OnFileRadarReadFileStart(wchar_t* path, int* offset, uint64_t c) override {
    std::string name = path[0] ? BaseName(path) : std::string("<none>");
    Note("file " + name + " " + std::to_string(*offset), c);
    if (declineAll) return 0;
    auto it = rewrite.find(name);
    if (it != rewrite.end()) {
      std::wcsncpy(path, it->second.first.c_str(), 259);
      // wcsncpy writes no terminator when the source fills all 259 characters, so the last element
      // of the 260-character buffer is set here.
      path[259] = L'\0';
      if (it->second.second >= 0) *offset = it->second.second;
    }
    return 1;
  }
  void OnFileRadarReadFileEnd(const wchar_t* path, uint64_t c) override { Note("fileend " + BaseName(path), c); }
  void OnFileRadarReadProcess(double total, double position, uint64_t c) override {
    progress.emplace_back(total, position);
    if (processInCalls) Note("process", c);
    // Contexts are kept for progress reports even when they are left out of calls, so a check over
    // contexts covers them too.
    contexts.push_back(c);
  }

private:
  void Note(const std::string& text, uint64_t context) {
    calls.push_back(text);
    contexts.push_back(context);
  }
};

// Fetches until the replay has ended or nothing more comes; each block's
// bytes are appended in order.
Bytes Drain(CRadarDevice_File& device, std::vector<int>* blockSizes = nullptr) {
  Bytes all;
  // A fetch without data does not mean the end: a file of exactly one block needs another, empty
  // fetch before its end is found. Only three such fetches in a row, or the device's ended flag,
  // stop the loop.
  int emptyInARow = 0;
  // The limit on fetches keeps a replay that loops forever from hanging the test.
  for (int i = 0; i < 100000 && emptyInARow < 3; ++i) {
    tagRADAR_DATA_BUFFER block{};
    if (device.FetchDataBuffer(&block, 50)) {
      emptyInARow = 0;
      EXPECT_GT(block.length, 0);
      EXPECT_LE(block.length, kBlock);
      // The bytes are copied at once, since the next fetch reuses the device's single block
      // buffer.
      all.insert(all.end(), block.data, block.data + block.length);
      if (blockSizes) blockSizes->push_back(block.length);
    } else {
      // The flag is looked at only after a fetch without data, so a block that arrives together
      // with the end of the replay is still kept.
      if (device.IsReadEnded()) break;
      ++emptyInARow;
    }
  }
  return all;
}

// Returns an empty vector when the fetch delivers nothing, so tests can compare with Bytes{}. The
// result is a copy and stays valid after later fetches.
Bytes FetchOne(CRadarDevice_File& device) {
  tagRADAR_DATA_BUFFER block{};
  if (!device.FetchDataBuffer(&block, 0)) return {};
  return Bytes(block.data, block.data + block.length);
}

// Collects log lines while it is in scope. The hook is a plain function pointer, so Hook is static
// and gets the object back through the context pointer; the destructor puts the previous hook back
// before lines_ goes away.
class LogCapture {
public:
  LogCapture() { previous_ = DbgSetOutputHook(&LogCapture::Hook, this); }
  ~LogCapture() { DbgSetOutputHook(previous_, nullptr); }
  // The level must match exactly, while the text only needs to contain the piece.
  bool Has(int level, const std::string& piece) const {
    for (const auto& line : lines_)
      if (line.first == level && line.second.find(piece) != std::string::npos) return true;
    return false;
  }

private:
  static void Hook(int level, const char* text, void* self) {
    static_cast<LogCapture*>(self)->lines_.emplace_back(level, text);
  }
  std::vector<std::pair<int, std::string>> lines_;
  DbgOutputHook previous_;
};

// Members are destroyed in reverse order. The source goes before the device, which works because
// the device's destructor does not call it; the folder goes last, after the device has closed its
// file.
class ReplayTest : public ::testing::Test {
protected:
  // Call only while the device is stopped. The temporary wide string may end here because
  // SetFolder copies it. The context 77 is a value the callbacks must hand back unchanged.
  void UseFolder(int compressed, bool withSource = true) {
    device.SetFolder(folder.Wide().c_str());
    device.SetCompressData(compressed);
    if (withSource) device.SetFileRadarDataSource(&source, 77);
  }
  // Writes the file in the replay's format (gzip when compressed).
  void Write(const std::string& name, const Bytes& bytes, int compressed) {
    if (compressed)
      WriteGzip(folder.File(name), bytes);
    else
      WritePlain(folder.File(name), bytes);
  }

  TempFolder folder;
  CRadarDevice_File device;
  RecordingSource source;
};

// Length decides before characters do: "RadarData_1.gz" has 14 characters and precedes the 15 of
// "RadarData_9.dat". "abD" against "abc" shows that case is ignored, since a comparison by
// character code would put the capital D first.
TEST(ReplayFileName, OrderIsNullsThenShorterThenCaseInsensitive) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    int sign;
  } cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, L"a", -1},
      {L"a", nullptr, 1},
      {L"RadarData_9.dat", L"RadarData_10.dat", -1},
      {L"RadarData_10.dat", L"RadarData_9.dat", 1},
      {L"radardata_2.dat", L"RadarData_2.dat", 0},
      {L"RadarData_1.gz", L"RadarData_9.dat", -1},
      {L"abc", L"abd", -1},
      {L"abD", L"abc", 1},
  };
  for (const auto& c : cases) {
    int result = CRadarDevice_File::CompareReplayFileName(c.a, c.b);
    // Reduces the result to -1, 0 or 1, because only its sign matters and not its size.
    int sign = (result > 0) - (result < 0);
    EXPECT_EQ(sign, c.sign) << (c.a ? WideToUtf8(c.a) : "null") << " vs " << (c.b ? WideToUtf8(c.b) : "null");
  }
}

// The gzip file must arrive as its bytes on disk while the flag is clear, and the ".ini" file must
// not be listed. The shorter name puts the ".gz" file first.
TEST_F(ReplayTest, FolderIsReplayedInNameOrderAndGzipIsRawWhenTheFlagIsClear) {
  const Bytes ten = Words(10, 50000), nine = Words(9, 20000), one = Words(1, 70000);
  WritePlain(folder.File("RadarData_10.dat"), ten);
  WritePlain(folder.File("RadarData_9.dat"), nine);
  WriteGzip(folder.File("RadarData_1.gz"), one);
  WritePlain(folder.File("FILE_Radar_Config.ini"), Words(99, 100));
  const Bytes oneOnDisk = ReadWhole(folder.File("RadarData_1.gz"));
  UseFolder(0);

  device.Start();
  ASSERT_EQ(device.GetFileCount(), 3);
  Bytes expected = oneOnDisk;
  Append(expected, nine);
  Append(expected, ten);
  EXPECT_EQ(Drain(device), expected);
  // The first file is opened before the start is reported. After the last file the device asks
  // once more with an empty path, giving the source a chance to name another file, and ends only
  // when none is open.
  EXPECT_EQ(source.calls, (std::vector<std::string>{"list", "file RadarData_1.gz 0", "start",
                                                    "fileend RadarData_1.gz", "file RadarData_9.dat 0",
                                                    "fileend RadarData_9.dat", "file RadarData_10.dat 0",
                                                    "fileend RadarData_10.dat", "file <none> 0", "end"}));
  for (uint64_t c : source.contexts) EXPECT_EQ(c, 77u);
  // Progress ends at the total, measured in the same unit as the positions.
  ASSERT_FALSE(source.progress.empty());
  EXPECT_DOUBLE_EQ(source.progress.back().first, expected.size() / kMB);
  EXPECT_DOUBLE_EQ(source.progress.back().second, expected.size() / kMB);
  device.Stop();
  EXPECT_EQ(device.GetFileCount(), 0);
}

TEST_F(ReplayTest, ReaderFollowsTheFlagForEveryFileAndDeliversExactBytes) {
  // The names are chosen so that the listing order equals the table order. "R_33.gz" is as long as
  // "R_2.dat" and follows it by character; "R_3.gz" would be shorter and come before it. The sizes
  // cover a short last block (100000 is three blocks and 1696 bytes), an exact multiple of a
  // block, and a single byte.
  struct Case {
    int compressed;
    std::vector<std::pair<std::string, size_t>> files;  // name (in replay order), size
  } cases[] = {
      {0, {{"R_1.dat", 100000}, {"R_2.dat", 3 * kBlock}, {"R_3.dat", 1}}},
      // With the flag set a ".dat" file is a gzip stream too.
      {1, {{"R_1.gz", 100000}, {"R_2.dat", 3 * kBlock}, {"R_33.gz", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compressed);
    TempFolder local;
    CRadarDevice_File replay;
    RecordingSource calls;
    calls.processInCalls = false;
    Bytes expected;
    std::vector<size_t> fileEnds;
    int id = 1;
    for (const auto& [name, size] : c.files) {
      Bytes bytes = Words(id++, size);
      if (c.compressed)
        WriteGzip(local.File(name), bytes);
      else
        WritePlain(local.File(name), bytes);
      Append(expected, bytes);
      fileEnds.push_back(expected.size());
    }
    replay.SetFolder(local.Wide().c_str());
    replay.SetCompressData(c.compressed);
    replay.SetFileRadarDataSource(&calls, 5);
    replay.Start();
    EXPECT_DOUBLE_EQ(replay.GetTotalMB(), expected.size() / kMB);
    std::vector<int> sizes;
    EXPECT_EQ(Drain(replay, &sizes), expected);
    // No block spans two files.
    size_t at = 0;
    for (int size : sizes) {
      size_t end = at + static_cast<size_t>(size);
      // A block may start or finish exactly on a file's end; it fails only when the boundary lies
      // strictly inside it.
      for (size_t boundary : fileEnds) EXPECT_FALSE(at < boundary && boundary < end) << "block " << at << "+" << size;
      at = end;
    }
    EXPECT_DOUBLE_EQ(calls.progress.back().second, expected.size() / kMB);
    EXPECT_EQ(calls.calls.back(), "end");
    replay.Stop();
  }
}

// The files hold 1 MB and 3 MB, so 50 percent is 2 MB: the first file is passed over and 1 MB
// remains as the offset in the second. Both runs use ".dat" names, so only the flag selects the
// gzip reader.
TEST_F(ReplayTest, SeekToHalfLandsOneMegabyteIntoTheSecondFile) {
  for (int compressed : {0, 1}) {
    SCOPED_TRACE(compressed);
    TempFolder local;
    CRadarDevice_File replay;
    RecordingSource calls;
    const Bytes first = Words(1, 1 << 20), second = Words(2, 3 << 20);
    (compressed ? WriteGzip : WritePlain)(local.File("RadarData_1.dat"), first);
    (compressed ? WriteGzip : WritePlain)(local.File("RadarData_2.dat"), second);
    replay.SetFolder(local.Wide().c_str());
    replay.SetCompressData(compressed);
    replay.SetFileRadarDataSource(&calls, 0);
    replay.Start();
    EXPECT_DOUBLE_EQ(replay.GetTotalMB(), 4.0);
    EXPECT_EQ(FetchOne(replay), Slice(first, 0, kBlock));

    replay.SeekToPercent(50);
    // The fetch that carries out the seek also delivers data, so the position reported after it is
    // already one block further, 2.03125 MB.
    EXPECT_EQ(FetchOne(replay), Slice(second, 1 << 20, kBlock));
    EXPECT_DOUBLE_EQ(calls.progress.back().first, 4.0);
    EXPECT_DOUBLE_EQ(calls.progress.back().second, 2.0 + kBlock / kMB);
    // The data source is shown the seek's remainder as the start offset, in bytes of the delivered
    // stream.
    EXPECT_EQ(calls.calls.back(), "file RadarData_2.dat 1048576");

    // Backwards, into the first file, by position.
    replay.SeekToPos(0.5);
    EXPECT_EQ(FetchOne(replay), Slice(first, 1 << 19, kBlock));
    EXPECT_DOUBLE_EQ(calls.progress.back().second, 0.5 + kBlock / kMB);
    replay.Stop();
  }
}

// Targets past the total are cut to it. The first fetch then only moves to the end of the last
// file; the one after it finds that end and either ends the replay or, when looping, delivers the
// first block again.
TEST_F(ReplayTest, SeekBeyondTheTotalGoesToTheEndAndANegativeOneIsIgnored) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*seek)(CRadarDevice_File&);
    int loop;
  } cases[] = {
      {"percent 150", [](CRadarDevice_File& d) { d.SeekToPercent(150); }, 0},
      {"position past the end", [](CRadarDevice_File& d) { d.SeekToPos(1e9); }, 0},
      {"percent 150 looping", [](CRadarDevice_File& d) { d.SeekToPercent(150); }, 1},
  };
  const Bytes first = Words(1, 100000), second = Words(2, 60000);
  WritePlain(folder.File("RadarData_1.dat"), first);
  WritePlain(folder.File("RadarData_2.dat"), second);
  UseFolder(0);
  const double total = 160000 / kMB;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    source.calls.clear();
    device.SetLoopReadFile(c.loop);
    // The same device runs all cases, so Start must also reset what the previous run left: the
    // ended flag, the position and the open file.
    device.Start();
    FetchOne(device);
    c.seek(device);
    EXPECT_EQ(FetchOne(device), Bytes{});  // repositioned to the end: no data
    EXPECT_DOUBLE_EQ(source.progress.back().second, total);
    Bytes next = FetchOne(device);  // ends the last file
    if (c.loop) {
      EXPECT_EQ(next, Slice(first, 0, kBlock));
      EXPECT_DOUBLE_EQ(source.progress.back().second, kBlock / kMB);
      EXPECT_DOUBLE_EQ(source.progress.back().first, total);
    } else {
      EXPECT_EQ(next, Bytes{});
      EXPECT_EQ(device.IsReadEnded(), 1);
      EXPECT_EQ(source.calls.back(), "end");
    }
    device.Stop();
  }

  // A negative target changes nothing: the next block follows the last.
  device.SetLoopReadFile(0);
  device.Start();
  FetchOne(device);
  device.SeekToPercent(-10);
  // The three fetches take bytes 0 to 98303 of the 100000 in the first file, so each is a full
  // block and none meets the file's end.
  EXPECT_EQ(FetchOne(device), Slice(first, kBlock, kBlock));
  device.SeekToPos(-1.0);
  EXPECT_EQ(FetchOne(device), Slice(first, 2 * kBlock, kBlock));
  device.Stop();
}

TEST_F(ReplayTest, LoopStartsTheFirstFileAgainWithThePositionBackAtZero) {
  for (int compressed : {0, 1}) {
    SCOPED_TRACE(compressed);
    TempFolder local;
    CRadarDevice_File replay;
    RecordingSource calls;
    const Bytes first = Words(1, 40000), second = Words(2, 10000);
    (compressed ? WriteGzip : WritePlain)(local.File("RadarData_1.dat"), first);
    (compressed ? WriteGzip : WritePlain)(local.File("RadarData_2.dat"), second);
    replay.SetFolder(local.Wide().c_str());
    replay.SetCompressData(compressed);
    replay.SetFileRadarDataSource(&calls, 0);
    replay.SetLoopReadFile(1);
    replay.Start();
    // 32768 + 7232 (the short read ends the file), 10000, then the first
    // block of the first file again.
    Bytes got;
    for (int i = 0; i < 4; ++i) Append(got, FetchOne(replay));
    Bytes expected = first;
    Append(expected, second);
    Append(expected, Slice(first, 0, kBlock));
    EXPECT_EQ(got, expected);
    // The loop reuses the list: there is no second "list" and no "end" or "start" between passes,
    // only "loop" ahead of the first file. Total and position are checked below because the
    // position must restart while the total stays.
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"list", "file RadarData_1.dat 0", "start",
                                                     "fileend RadarData_1.dat", "file RadarData_2.dat 0",
                                                     "fileend RadarData_2.dat", "loop", "file RadarData_1.dat 0"}));
    EXPECT_DOUBLE_EQ(calls.progress.back().first, 50000 / kMB);
    EXPECT_DOUBLE_EQ(calls.progress.back().second, kBlock / kMB);
    replay.Stop();
  }
}

TEST_F(ReplayTest, EndOfFileAndForcedSwitchEachCostAtMostOneEmptyFetch) {
  struct Case {
    size_t firstSize;
    bool force;  // switch after the first block
    std::vector<size_t> fetches;  // bytes each fetch delivers
  } cases[] = {
      {kBlock, false, {kBlock, 0, kBlock}},             // the end is found by the read after the last byte
      {40000, false, {kBlock, 40000 - kBlock, kBlock}},  // a short read ends the file at once
      {100000, true, {kBlock, kBlock}},                  // forced: the next fetch is the next file's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstSize);
    TempFolder local;
    CRadarDevice_File replay;
    RecordingSource calls;
    // The second file holds two blocks, so the first fetch from it is full in every case and can
    // be compared with one whole block.
    const Bytes first = Words(1, c.firstSize), second = Words(2, 2 * kBlock);
    WritePlain(local.File("a_1.dat"), first);
    WritePlain(local.File("a_2.dat"), second);
    replay.SetFolder(local.Wide().c_str());
    replay.SetFileRadarDataSource(&calls, 0);
    replay.Start();
    std::vector<size_t> sizes;
    Bytes last;
    for (size_t i = 0; i < c.fetches.size(); ++i) {
      last = FetchOne(replay);
      sizes.push_back(last.size());
      // The request is made after the first fetch and taken up by the second, which drops the
      // remaining 67232 bytes of the first file yet still reports its end.
      if (i == 0 && c.force) replay.ForceSwitchFile();
    }
    EXPECT_EQ(sizes, c.fetches);
    EXPECT_EQ(last, Slice(second, 0, kBlock));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"list", "file a_1.dat 0", "start", "fileend a_1.dat",
                                                     "file a_2.dat 0"}));
    replay.Stop();
  }
}

// The supplied order puts RadarData_10 before RadarData_9, the reverse of the folder's sorting, so
// any sorting would show in the bytes. RadarData_1 is in the folder but not in the list and must
// not be replayed.
TEST_F(ReplayTest, ClientListReplacesTheFolderAndIsNeitherSortedNorFreed) {
  const Bytes b = Words(2, 5000), a = Words(1, 7000), unlisted = Words(3, 100);
  WritePlain(folder.File("RadarData_10.dat"), b);
  WritePlain(folder.File("RadarData_9.dat"), a);
  WritePlain(folder.File("RadarData_1.dat"), unlisted);
  source.supplyList = true;
  source.supplied = {Utf8ToWide(folder.File("RadarData_10.dat").c_str()),
                     Utf8ToWide(folder.File("missing.dat").c_str()),
                     Utf8ToWide(folder.File("RadarData_9.dat").c_str())};
  UseFolder(0);
  device.Start();
  EXPECT_EQ(source.givenList, source.releasedList);
  // The list is released before the first file is opened, so the device must by then have copied
  // the paths it keeps.
  EXPECT_EQ(source.calls, (std::vector<std::string>{"list", "release", "file RadarData_10.dat 0", "start"}));
  ASSERT_EQ(device.GetFileCount(), 2);  // the file that does not open is left out
  EXPECT_NE(device.GetFilePath(0), source.supplied[0].c_str());  // the device's own copies
  Bytes expected = b;
  Append(expected, a);
  EXPECT_EQ(Drain(device), expected);
  EXPECT_DOUBLE_EQ(device.GetTotalMB(), 12000 / kMB);
  device.Stop();
}

// A rewritten path is opened in place of the listed one, and the source's offset counts towards
// the position: 1000 skipped bytes plus one block.
TEST_F(ReplayTest, DataSourceMayRewritePathAndOffsetOrDeclineTheFile) {
  const Bytes listed = Words(1, 50000), other = Words(2, 80000);
  WritePlain(folder.File("RadarData_1.dat"), listed);
  fs::create_directory(folder.File("elsewhere"));
  WritePlain(folder.File("elsewhere/other.bin"), other);
  UseFolder(0);

  source.rewrite["RadarData_1.dat"] = {Utf8ToWide(folder.File("elsewhere/other.bin").c_str()), 1000};
  device.Start();
  EXPECT_EQ(FetchOne(device), Slice(other, 1000, kBlock));
  EXPECT_EQ(BaseName(device.GetCurrentFileName()), "other.bin");
  EXPECT_DOUBLE_EQ(source.progress.back().second, (1000 + kBlock) / kMB);
  device.Stop();

  source.rewrite.clear();
  source.calls.clear();
  source.declineAll = true;
  device.Start();
  // Declining the first file ends the replay inside Start, so "end" is noted before "start".
  EXPECT_EQ(source.calls, (std::vector<std::string>{"list", "file RadarData_1.dat 0", "end", "start"}));
  EXPECT_EQ(FetchOne(device), Bytes{});
  EXPECT_EQ(device.IsReadEnded(), 1);
  device.Stop();
}

// With nothing to list, the source is still asked for a file with an empty path, and because it
// names none the replay ends within Start.
TEST_F(ReplayTest, MissingOrEmptyFolderEndsTheReplayAtStartWithAnError) {
  LogCapture log;
  struct Case {
    std::wstring folder;
    bool logged;
  } cases[] = {
      {Utf8ToWide(folder.File("missing").c_str()), true},
      {folder.Wide(), false},  // exists, holds no recording
      {L"", false},
  };
  for (const auto& c : cases) {
    source.calls.clear();
    device.SetFolder(c.folder.c_str());
    device.SetFileRadarDataSource(&source, 1);
    device.Start();
    EXPECT_EQ(source.calls, (std::vector<std::string>{"list", "file <none> 0", "end", "start"}));
    EXPECT_EQ(FetchOne(device), Bytes{});
    EXPECT_EQ(device.IsReadEnded(), 1);
    device.Stop();
  }
  EXPECT_TRUE(log.Has(3, "cannot be read"));
}

// The second file is measured at Start and removed before its turn. Its absence ends the replay
// instead of passing on to the third file, unlike a file that is already missing at Start, which
// is left out of the list.
TEST_F(ReplayTest, VanishedFileEndsTheReplayAfterEveryEarlierByte) {
  LogCapture log;
  const Bytes first = Words(1, 70000);
  WritePlain(folder.File("RadarData_1.dat"), first);
  WritePlain(folder.File("RadarData_2.dat"), Words(2, 1000));
  WritePlain(folder.File("RadarData_3.dat"), Words(3, 1000));
  UseFolder(0);
  device.Start();
  fs::remove(folder.File("RadarData_2.dat"));
  EXPECT_EQ(Drain(device), first);
  EXPECT_EQ(device.IsReadEnded(), 1);
  EXPECT_EQ(source.calls.back(), "end");
  EXPECT_TRUE(log.Has(3, "RadarData_2.dat is gone"));
  // Ended: later fetches deliver nothing until the next Start.
  EXPECT_EQ(FetchOne(device), Bytes{});
  device.Stop();
}

// Every byte a reader of the whole file gets from it (for a stream cut
// short: what zlib can decode).
Bytes GunzipAll(const std::string& path) {
  // Reads through CZipFile without the device, so the expected bytes do not depend on the replay's
  // own handling of blocks and file ends. Zero or a negative result ends the loop; a file that
  // does not open gives nothing.
  CZipFile in;
  Bytes all, block(kBlock);
  if (!in.Open(path.c_str(), "rb")) return all;
  int n;
  while ((n = in.Read(block.data(), kBlock)) > 0) all.insert(all.end(), block.begin(), block.begin() + n);
  return all;
}

TEST_F(ReplayTest, ACutGzipDeliversEveryDecodableByteThenGoesOnWithTheNextFile) {
  const Bytes second = Words(2, 20000);
  for (int percent : {40, 50, 90}) {
    SCOPED_TRACE(percent);
    LogCapture log;
    // Bytes that do not compress much, so a cut leaves a lot to decode.
    Bytes first(600000);
    uint32_t x = 12345;
    // A linear congruential generator whose unsigned product wraps at 32 bits. The top byte is
    // taken because the low bits of such a generator repeat after short periods and would compress
    // well.
    for (auto& b : first) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
    WriteGzip(folder.File("RadarData_1.gz"), first);
    WriteGzip(folder.File("RadarData_2.gz"), second);
    Bytes cut = ReadWhole(folder.File("RadarData_1.gz"));
    cut.resize(cut.size() * percent / 100);
    WritePlain(folder.File("RadarData_1.gz"), cut);
    const Bytes decodable = GunzipAll(folder.File("RadarData_1.gz"));
    ASSERT_GT(decodable.size(), 0u);
    // Both bounds check the setup: the cut must leave something to deliver and must really lose
    // data, or the comparison below would prove nothing.
    ASSERT_LT(decodable.size(), first.size());
    UseFolder(1);
    device.Start();
    Bytes got = Drain(device);
    Bytes expected = decodable;
    Append(expected, second);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(log.Has(3, "RadarData_1.gz is damaged"));
    EXPECT_EQ(source.calls.back(), "end");
    // The cut file's trailer told a wrong size; reading it to its end
    // corrected the total.
    EXPECT_DOUBLE_EQ(device.GetTotalMB(), static_cast<double>(expected.size()) / kMB);
    device.Stop();
  }
}

// Checks first that exact trailers give the total at Start, then that a size the trailer cannot
// tell is counted once a seek depends on it.
TEST_F(ReplayTest, GzipSizesComeFromTheTrailerAndAStreamTooLargeForItIsMeasuredWhenASeekNeedsIt) {
  Bytes first(100000);
  uint32_t x = 777;
  for (auto& b : first) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 24);
  const Bytes second = Words(2, 50000);
  WriteGzip(folder.File("RadarData_1.gz"), first);
  WriteGzip(folder.File("RadarData_2.gz"), second);
  UseFolder(1);
  device.Start();
  EXPECT_DOUBLE_EQ(device.GetTotalMB(), 150000 / kMB);
  device.Stop();

  // Two gzip members in one file: the trailer is the second's, stating
  // 5 bytes after 100 kB of compressed data, so the stream seems to hold
  // 4 GiB more than a trailer can say and its size is only an estimate
  // until a seek needs it.
  Bytes gz = ReadWhole(folder.File("RadarData_1.gz"));
  // The path is reused for the five-byte stream, which is possible because gz already holds the
  // first stream's bytes. Joined, the two members decompress to 100005 bytes.
  WriteGzip(folder.File("RadarData_1.gz"), Words(3, 5));
  Bytes tail = ReadWhole(folder.File("RadarData_1.gz"));
  Append(gz, tail);
  WritePlain(folder.File("RadarData_1.gz"), gz);
  device.Start();
  EXPECT_DOUBLE_EQ(device.GetTotalMB(), (4294967296.0 + 5 + 50000) / kMB);
  FetchOne(device);
  // The first file really delivers 100005 bytes, so 104857 lies 4852 into the second. With the
  // estimate of 4 GiB and 5 bytes the same target would fall inside the first file.
  device.SeekToPos(104857.0 / kMB);  // 4852 bytes into the second file
  EXPECT_EQ(FetchOne(device), Slice(second, 4852, kBlock));
  // Measuring replaces the estimate, so the total falls to 100005 + 50000 bytes.
  EXPECT_DOUBLE_EQ(device.GetTotalMB(), 150005 / kMB);
  device.Stop();
}

// The length is spread over two nested folders because file systems commonly limit a single name
// to 255 bytes. The run with a source matters most: its callback buffer has 260 characters, yet
// the device must open the whole path when the source changes nothing.
TEST_F(ReplayTest, PathsLongerThanTheCallbackBufferAreNotCut) {
  std::string deep = folder.File(std::string(120, 'a'));
  fs::create_directory(deep);
  deep += "/" + std::string(120, 'b');
  fs::create_directory(deep);
  const std::string path = deep + "/RadarData_1.dat";
  ASSERT_GT(path.size(), 259u);
  const Bytes bytes = Words(1, 1000);
  WritePlain(path, bytes);
  for (bool withSource : {false, true}) {
    SCOPED_TRACE(withSource);
    device.SetFolder(Utf8ToWide(deep.c_str()).c_str());
    device.SetFileRadarDataSource(withSource ? &source : nullptr, 0);
    device.Start();
    EXPECT_EQ(WideToUtf8(device.GetCurrentFileName()), path);
    EXPECT_EQ(Drain(device), bytes);
    device.Stop();
  }
}

// The marker lies at 2684354560 bytes, above the 2147483647 an int can hold, while the callback's
// offset is an int. The source leaves that value alone, so the device must go on with its own
// 64-bit offset.
TEST_F(ReplayTest, OffsetsBeyondTwoGigabytesWork) {
  // A sparse 3 GiB recording with a marker 2.5 GiB in.
  const int64_t size = 3LL << 30, markAt = (5LL << 30) / 2;
  const Bytes marker = Words(7, kBlock);
  {
    int fd = open(folder.File("RadarData_1.dat").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extending the file with ftruncate gives it its length without writing data, and the gap
    // reads as zeros, so the marker cannot be mistaken for its surroundings.
    ASSERT_EQ(ftruncate(fd, size), 0);
    ASSERT_EQ(pwrite(fd, marker.data(), marker.size(), markAt), static_cast<ssize_t>(marker.size()));
    close(fd);
  }
  UseFolder(0);  // the source keeps the offset it is shown
  device.Start();
  EXPECT_DOUBLE_EQ(device.GetTotalMB(), 3072.0);
  FetchOne(device);
  device.SeekToPos(2560.0);
  EXPECT_EQ(FetchOne(device), marker);
  EXPECT_DOUBLE_EQ(source.progress.back().second, 2560.0 + kBlock / kMB);
  device.Stop();
}

// Notes only connect and disconnect, in the order they arrive, and ignores the device and context
// passed along.
class RecordingListener : public IRadarDeviceListener {
public:
  std::vector<std::string> calls;
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { calls.push_back("connect"); }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override { calls.push_back("disconnect"); }
};

TEST_F(ReplayTest, RunReportsConnectAndDisconnectAndNamesItself) {
  WritePlain(folder.File("RadarData_1.dat"), Words(1, 10));
  RecordingListener listener;
  // Registered before Start, because Start itself reports the connect.
  device.AddRadarDeviceListener(&listener, 0);
  UseFolder(0, false);
  device.Start();
  EXPECT_EQ(FetchOne(device), Words(1, 10));
  device.Stop();
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"connect", "disconnect"}));
  CBaseStringA text;
  device.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "FILE_1.0.1");
  device.GetSerialNumber(&text);
  EXPECT_STREQ(text.GetString(), "");
  EXPECT_EQ(device.GetSourceType(), 0);
  EXPECT_EQ(device.IsConnected(), 1);
  tagRADAR_REGISTER_ITEM item{1, 2};
  EXPECT_EQ(device.WriteRegisterItemList(REGISTER_A16_D16, 0, 0, 1, &item), 0);
  // A null output buffer must be answered with 0, here on a stopped device.
  EXPECT_EQ(device.FetchDataBuffer(nullptr, 0), 0);
  // The listener is local to this test while the device belongs to the fixture and outlives it, so
  // the device's pointer to it is dropped first.
  device.DelAllRadarDeviceListener();
}

}  // namespace
