/*
 * Exercises the library's containers, strings, smart pointers, debug output and file helpers
 * through their public functions. The list tests store plain integers in the pointer slots and
 * compare whole lists through Items. The debug output and program folder tests change settings
 * shared by the whole process, so they put them back before they end; the file tests work in
 * temporary paths that they remove.
 */
#include "commora/BaseBuffer.h"
#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/PtrCtrl.h"
#include "commora/SmartPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// The items are numbers held in the pointers themselves, so they are converted and not
// dereferenced. Comparing avoids a 64-bit difference that would not fit the int result.
int CompareInts(const void* a, const void* b) {
  auto x = static_cast<int64_t>(U64FromPtr(a)), y = static_cast<int64_t>(U64FromPtr(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<uint64_t> Items(const CPtrCtrl& list) {
  std::vector<uint64_t> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetU64(i));
  return out;
}

TEST(PtrCtrl, AddsAtHeadTailAndIndex) {
  CPtrListCtrl list("regs");
  list.AddU64(2);
  list.AddU64(3, -1);
  list.AddU64(1, 0);
  list.AddU64(9, 100);  // past the end appends
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{1, 2, 3, 9}));
  EXPECT_EQ(U64FromPtr(list.GetHead()), 1u);
  EXPECT_EQ(U64FromPtr(list.GetTail()), 9u);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_STREQ(list.GetPtrCtrlName(), "regs");
}

TEST(PtrCtrl, FindsDeletesMovesAndSorts) {
  CPtrArrayCtrl list;
  for (uint64_t v : {5, 3, 5, 1}) list.AddU64(v);
  EXPECT_EQ(list.FindFirst(PtrFromU64(5)), 0);
  // The search goes on behind the last hit: index 0, then 2, then a negative value when nothing is
  // left.
  EXPECT_EQ(list.FindNext(), 2);
  EXPECT_LT(list.FindNext(), 0);
  EXPECT_LT(list.FindFirst(PtrFromU64(7)), 0);
  EXPECT_EQ(list.FindAll(PtrFromU64(5), CompareInts, nullptr), 2);

  // Removes two items from index 1, the 3 and the second 5, and returns the first of them.
  EXPECT_EQ(U64FromPtr(list.DeleteAt(1, 2)), 3u);
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{5, 1}));
  list.AddU64(7);
  // The list is 5, 1, 7 here; one item at index 2 moves to index 0.
  EXPECT_EQ(list.MoveData(2, 1, 0), 1);
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{7, 5, 1}));
  // Bounds of -1 stand for the whole list.
  list.QuickSort(-1, -1, CompareInts);
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{1, 5, 7}));
  EXPECT_EQ(U64FromPtr(list.DeleteTail()), 7u);
  EXPECT_EQ(U64FromPtr(list.DeleteHead()), 1u);
  EXPECT_EQ(list.DeleteAt(5, 1), nullptr);
}

// Items compared by their high 32 bits only: the low bits tell equal items apart.
int CompareHigh(const void* a, const void* b) {
  // The signs are the reverse of CompareInts, so larger high halves sort to the front.
  const uint64_t x = U64FromPtr(a) >> 32, y = U64FromPtr(b) >> 32;
  return x > y ? -1 : (x < y ? 1 : 0);
}

TEST(PtrCtrl, SortingKeepsEqualItemsInTheirOrder) {
  // Short lists sort in place, long ones through the library's stable sort.
  for (int count : {2, 7, 32, 33, 200}) {
    CPtrListCtrl list;
    std::vector<uint64_t> expected;
    // The keys run 0, 2, 4, 1, 3 and repeat, which scatters equal keys over the list; the low half
    // records where each item was added.
    for (int i = 0; i < count; ++i) list.AddU64(uint64_t((i * 7) % 5) << 32 | uint64_t(i));
    // The expected order is built without sorting: keys from 4 down to 0, and within a key the
    // items as they were added.
    for (int key = 4; key >= 0; --key)
      for (int i = 0; i < count; ++i)
        if ((i * 7) % 5 == key) expected.push_back(uint64_t(key) << 32 | uint64_t(i));
    list.QuickSort(-1, -1, CompareHigh);
    EXPECT_EQ(Items(list), expected) << count << " items";
  }
  // A part of the list: the items around it stay where they are.
  CPtrListCtrl part;
  for (uint64_t v : {9ull, 3ull, 1 | 1ull << 32, 2ull, 2 | 1ull << 32, 8ull}) part.AddU64(v);
  // Both bounds are inclusive. The two items with high half 1 move ahead of 3 and 2, which tie at
  // high half 0 and so keep that order although 3 is larger.
  part.QuickSort(1, 4, CompareHigh);
  EXPECT_EQ(Items(part), (std::vector<uint64_t>{9, 1 | 1ull << 32, 2 | 1ull << 32, 3, 2, 8}));
}

TEST(PtrCtrl, CopyIsItemForItemAndNeverFreesItems) {
  int* owned = new int(7);
  CPtrListCtrl a, b;
  a.AddData(owned);
  a.AddU64(0xFFFFFFFD000003E8ull);
  b.AddU64(1);
  // The copy replaces the item b already had, while AddPtrCtrl below appends, so b goes from 2
  // items to 4.
  EXPECT_EQ(b.CopyPtrCtrl(&a), 2);
  EXPECT_EQ(b.Compare(&a), 1);
  EXPECT_EQ(b.AddPtrCtrl(&a), 2);
  EXPECT_EQ(b.GetCount(), 4);
  b.DeleteAll();
  a.DeleteAll();
  EXPECT_EQ(*owned, 7);  // still ours
  delete owned;
}

TEST(PtrCtrl, ReserveNeverDropsItemsOrChangesTheirOrder) {
  CPtrArrayCtrl list;
  for (uint64_t v : {3, 1, 2}) list.AddU64(v);
  // Counts below the three items held, zero and a negative one must all leave the list as it is.
  for (int count : {64, 2, 0, -1}) list.Reserve(count);
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{3, 1, 2}));
  list.AddU64(4, 0);
  EXPECT_EQ(Items(list), (std::vector<uint64_t>{4, 3, 1, 2}));
}

TEST(BaseString, SetAppendFormatAndCompare) {
  CBaseStringA s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(s.GetString(), "");
  // The second argument is a length, not a value for the format: three characters are taken and
  // the "%d" is never filled in.
  s.Set("COM(%d)", 3);
  EXPECT_STREQ(s.GetString(), "COM");
  s.AppendFormat("(%d) Open Failed, Baudrate=%d", 5, 115200);
  EXPECT_STREQ(s.GetString(), "COM(5) Open Failed, Baudrate=115200");
  s.Format("%s", "x");
  EXPECT_EQ(s.GetLength(), 1);
  s.Append("yz", -1);
  EXPECT_EQ(s.Equal("xyz", -1, 0), 1);
  EXPECT_EQ(s.Equal("XYZ", -1, 0), 0);
  // The last argument set to 1 ignores case; the length in the next check cuts "xyzw" to "xyz".
  EXPECT_EQ(s.Equal("XYZ", -1, 1), 1);
  EXPECT_EQ(s.Equal("xyzw", 3, 0), 1);
  CBaseStringA copy = s;
  copy.Revert();
  EXPECT_STREQ(copy.GetString(), "zyx");
  EXPECT_STREQ(s.GetString(), "xyz");
}

TEST(BaseString, RemoveCharsAndReplace) {
  CBaseStringA s(" \tData Path \t");
  // With a last argument of 0 only the ends are stripped, two characters on each side, and the
  // inner space stays. With 1, as below, matches inside the text go too.
  EXPECT_EQ(s.RemoveCharList(" \t", -1, 0), 4);
  EXPECT_STREQ(s.GetString(), "Data Path");
  EXPECT_EQ(s.RemoveCharList(" ", -1, 1), 1);
  EXPECT_STREQ(s.GetString(), "DataPath");
  CBaseStringA path("a\\b\\c");
  EXPECT_EQ(path.Replace("\\", 1, "/", 1, 1), 2);
  EXPECT_STREQ(path.GetString(), "a/b/c");
}

TEST(BaseString, WideTextsConvertThroughUtf8) {
  CBaseStringW w;
  w.Set("Daten/录音/é");
  // Counts wide characters, not UTF-8 bytes: 6 for "Daten/", 2 for the Chinese text, 1 for the
  // slash and 1 for the accented letter.
  EXPECT_EQ(w.GetLength(), 10);
  EXPECT_EQ(w.ToUtf8(), "Daten/录音/é");
  w.Format(L"%ls-%d", L"Rx", 2);
  EXPECT_EQ(w.ToUtf8(), "Rx-2");
  CBaseStringA a;
  a.Set(L"\u5f55");
  EXPECT_EQ(a.Str(), "录");
  // A broken sequence becomes one replacement character, the rest survives.
  EXPECT_EQ(Utf8ToWide("a\xC3(b"), std::wstring(L"a\uFFFD(b"));
}

TEST(BaseString, SplitsAtASeparatorLeavingOutEmptyParts) {
  using Parts = std::vector<std::wstring>;
  // Two separators in a row follow [B] and one ends the text; neither may yield an empty part.
  const wchar_t* blocks = L"[A]\r\n01=0002\r\n\r\n[B]\r\n\r\n\r\n\r\n[C]\r\n\r\n";
  EXPECT_EQ(DevideStringByStringListW(blocks, -1, L"\r\n\r\n"), (Parts{L"[A]\r\n01=0002", L"[B]", L"[C]"}));
  EXPECT_EQ(DevideStringByStringListW(L"a\r\nb", -1, L"\r\n\r\n"), (Parts{L"a\r\nb"}));
  // The length limits the input to "x--y", so the last separator is not seen.
  EXPECT_EQ(DevideStringByStringListW(L"x--y--", 4, L"--"), (Parts{L"x", L"y"}));
  EXPECT_EQ(DevideStringByStringListW(L"abc", -1, L""), (Parts{L"abc"}));
  EXPECT_EQ(DevideStringByStringListW(L"abc", -1, nullptr), (Parts{L"abc"}));
  EXPECT_TRUE(DevideStringByStringListW(L"", -1, L"--").empty());
  EXPECT_TRUE(DevideStringByStringListW(L"----", -1, L"--").empty());
  EXPECT_TRUE(DevideStringByStringListW(nullptr, -1, L"--").empty());
}

TEST(BaseBuffer, GrowsKeepsContentAndClampsLength) {
  CBaseBuffer b;
  EXPECT_EQ(b.AppendBuffer("abc", 3), 1);
  EXPECT_EQ(b.AppendBuffer("de", 2), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetBuffer()), b.GetAvailSize()), "abcde");
  EXPECT_EQ(b.SetBufferSize(2), 1);
  EXPECT_EQ(b.GetAvailSize(), 2);
  // The length in use cannot exceed the buffer, which was just shrunk to 2 bytes.
  b.SetAvailSize(99);
  EXPECT_EQ(b.GetAvailSize(), 2);
  EXPECT_EQ(b.SetBuffer("xyz", 3), 1);
  EXPECT_EQ(b.GetAvailSize(), 3);
  EXPECT_EQ(b.AppendBuffer(nullptr, 4), 0);
  EXPECT_EQ(b.SetBufferSize(-1), 0);
  b.Delete();
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_EQ(b.GetBufferSize(), 0);
}

struct Counted {
  // Objects constructed minus objects destroyed: a leak leaves it above 0, a double free takes it
  // below.
  static inline std::atomic<int> live{0};
  Counted() { ++live; }
  virtual ~Counted() { --live; }
};

TEST(SmartPtr, LastHolderFreesAcrossThreads) {
  {
    CSmartPtr<Counted> first(new Counted);
    EXPECT_EQ(Counted::live.load(), 1);
    std::vector<std::thread> threads;
    // Each closure holds its own copy of first, so the threads raise and lower one shared count at
    // the same time. The count is only checked after the joins, when those copies are gone.
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([first] {
        for (int i = 0; i < 1000; ++i) {
          CSmartPtr<Counted> copy(first);
          CSmartPtr<Counted> other;
          other = copy;
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(first.GetRefCount(), 1);
    CSmartPtr<Counted> assigned;
    assigned = first;
    // Assigning a holder to itself must neither free the object nor change the count, which stays
    // at 2 for first and assigned.
    assigned = assigned;
    EXPECT_EQ(first.GetRefCount(), 2);
  }
  EXPECT_EQ(Counted::live.load(), 0);
  CSmartArray<int> empty;
  EXPECT_EQ(empty.GetArray(), nullptr);
}

TEST(DbgOutput, HookSeesEveryLevelAndTheLimiterHoldsRepeats) {
  std::vector<std::string> seen;
  // The hook is a plain function pointer, so the lambda captures nothing and gets the vector
  // through the context argument.
  auto hook = [](int level, const char* text, void* ctx) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(std::to_string(level) + ":" + text);
  };
  DbgSetOutputHook(hook, &seen);
  DbgOutputA(2, "trace %d\r\n", 1);
  DbgOutputW(4, L"wide %ls\r\n", L"text");
  // The hook must go before seen leaves scope, or a later message would write into a destroyed
  // vector.
  DbgSetOutputHook(nullptr, nullptr);
  DbgOutputA(2, "not seen\r\n");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "2:trace 1\r\n");
  EXPECT_EQ(seen[1], "4:wide text\r\n");

  CDbgRateLimiter limiter;
  EXPECT_TRUE(limiter.Allow(1));
  EXPECT_FALSE(limiter.Allow(1));
  EXPECT_TRUE(limiter.Allow(2));  // each kind on its own
  CDbgRateLimiter fast(10);
  EXPECT_TRUE(fast.Allow(1));
  // Twice the limiter's interval of 10 ms, so the same kind may pass again.
  usleep(20000);
  EXPECT_TRUE(fast.Allow(1));
}

// Without a hook, the level alone decides: a message below it is dropped,
// one at or above it reaches standard error ("\r\n" written as "\n").
TEST(DbgOutput, WithoutAHookTheLevelDecidesWhatReachesStandardError) {
  const int level = DbgGetOutputLevel();
  const DbgOutputHook previous = DbgSetOutputHook(nullptr, nullptr);
  DbgSetOutputLevel(3);
  char path[] = "/tmp/dbgoutput_XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // Flushed before descriptor 2 is redirected, so that earlier text stays out of the file, and
  // again before it is restored, so that the test's own text gets in. The duplicate in saved is
  // what brings the real standard error back.
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  DbgOutputA(2, "hidden %d\r\n", 2);
  DbgOutputW(2, L"hidden %ls\r\n", L"wide");
  DbgOutputA(3, "shown %d\r\n", 3);
  DbgOutputW(4, L"shown %ls\r\n", L"wide");
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string written(256, '\0');
  // Reading at offset 0 is needed because the writes moved the position the descriptors share. A
  // failed read returns -1, which is raised to 0 so that it does not become a huge size.
  written.resize(static_cast<size_t>(std::max<ssize_t>(pread(file, written.data(), written.size(), 0), 0)));
  close(file);
  unlink(path);
  DbgSetOutputLevel(level);
  DbgSetOutputHook(previous, nullptr);
  EXPECT_EQ(written, "shown 3\nshown wide\n");
}

// Read while this file's globals are constructed, which may come before
// the debug output's own globals: the level must already be the real one.
const int g_levelDuringStaticInit = DbgGetOutputLevel();

TEST(DbgOutput, LevelHoldsForMessagesLoggedDuringStaticInitialisation) {
  EXPECT_EQ(g_levelDuringStaticInit, DbgGetOutputLevel());
  // A marker for a level not yet read, which the output keeps at -1000, would fail here.
  EXPECT_GE(g_levelDuringStaticInit, 2);
}

TEST(FileUtil, WritesReadsAndReportsMissingFiles) {
  char folder[] = "/tmp/commora_fileXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string nested = std::string(folder) + "/a b/录音";
  ASSERT_EQ(RecursiveCreateDirectoryA(nested.c_str()), 1);
  std::wstring path = Utf8ToWide((nested + "/Radar_Config.ini").c_str());
  EXPECT_EQ(WriteFileDataW(path.c_str(), "[VERSION]\r\n", 11, 0), 1);
  // The last argument set to 1 appends, so the 11 bytes written before grow to the 12 read back
  // below.
  EXPECT_EQ(WriteFileDataW(path.c_str(), "x", 1, 1), 1);
  EXPECT_EQ(IsFileExistW(path.c_str()), 1);
  unsigned char* data = nullptr;
  ASSERT_EQ(ReadFileDataW(path.c_str(), &data), 12);
  // Comparing as a C string relies on a zero byte behind the 12 bytes that were read.
  EXPECT_STREQ(reinterpret_cast<char*>(data), "[VERSION]\r\nx");
  ReleaseFileData(data);
  EXPECT_EQ(ReadFileDataA((nested + "/missing").c_str(), &data), 0);
  // The pointer still held the released block, so a failed read has to reset it to null.
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(WriteFileDataA((nested + "/no/such/dir/f").c_str(), "x", 1, 0), 0);
  std::string cmd = std::string("rm -rf ") + folder;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(FileUtil, ProgramFolderIsTheExecutablesUnlessOverridden) {
  std::string folder = GetProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  SetProgramPathA("/opt/vrx");
  CBaseStringA out;
  EXPECT_EQ(GetProgramPathA(0, &out), 1);
  // The override was given without a slash at its end; the folder comes back with one.
  EXPECT_STREQ(out.GetString(), "/opt/vrx/");
  // Null drops the override, and the executable's own folder is reported again.
  SetProgramPathA(nullptr);
  EXPECT_EQ(GetProgramFolder(), folder);
}

}  // namespace
