/*
 * Checks who owns the bytes behind item records and what the lists report about them. Records
 * built by Counted carry a buffer that counts itself in g_live, so a test can tell when the bytes
 * are really freed. Because g_live is shared by the tests, each one that uses it has to release
 * its records, or a later check against an exact count fails.
 */
#include "procyra/flow/DataFollowBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

std::atomic<int> g_live{0};
struct CountedBuffer : CBaseBuffer {
  CountedBuffer() { ++g_live; }
  ~CountedBuffer() override { --g_live; }
};

// Fills the record by hand instead of calling DataFollowBuffer_Create, which would stamp the
// current tick and use a plain buffer; the tests need chosen times and a counted one.
tagDATA_FOLLOW_BUFFER* Counted(uint64_t id, uint64_t time, const std::string& bytes) {
  auto* item = new tagDATA_FOLLOW_BUFFER;
  item->id = id;
  item->time = time;
  item->payload = CSmartPtr<CBaseBuffer>(new CountedBuffer);
  item->payload->SetBuffer(bytes.data(), static_cast<int>(bytes.size()));
  return item;
}

// Every holder has its own record; the bytes go when the last record goes,
// whatever the order of release.
TEST(DataFollowBuffer, TheLastRecordReleasedFreesTheSharedBytes) {
  // Runs both release orders: pass 0 releases the share first, pass 1 the original, and the
  // survivor must still read the bytes.
  for (int releaseOriginalFirst = 0; releaseOriginalFirst < 2; ++releaseOriginalFirst) {
    tagDATA_FOLLOW_BUFFER* original = Counted(7, 100, "payload");
    original->row = 2;
    original->channel = 5;
    tagDATA_FOLLOW_BUFFER* share = DataFollowBuffer_Share(original);
    ASSERT_NE(share, original);
    EXPECT_EQ(DataFollowBuffer_GetData(share), DataFollowBuffer_GetData(original));  // not copied
    EXPECT_EQ(share->id, 7u);
    EXPECT_EQ(share->row, 2);
    EXPECT_EQ(share->channel, 5);
    EXPECT_EQ(share->time, 100u);
    // Two records exist but only one buffer, which shows that sharing made no second payload.
    EXPECT_EQ(g_live.load(), 1);
    DataFollowBuffer_Release(releaseOriginalFirst ? original : share);
    EXPECT_EQ(g_live.load(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DataFollowBuffer_GetData(releaseOriginalFirst ? share : original)), 7),
              "payload");
    DataFollowBuffer_Release(releaseOriginalFirst ? share : original);
    EXPECT_EQ(g_live.load(), 0);
  }
  EXPECT_EQ(DataFollowBuffer_Share(nullptr), nullptr);
  EXPECT_EQ(DataFollowBuffer_GetSize(nullptr), 0);
}

TEST(DataFollowBuffer, CreateCopiesTheBytesOnce) {
  char bytes[4] = {1, 2, 3, 4};
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(3, 0, -1, bytes, 4);
  bytes[0] = 9;  // the producer's own buffer may be reused at once
  EXPECT_EQ(DataFollowBuffer_GetSize(item), 4);
  EXPECT_EQ(DataFollowBuffer_GetData(item)[0], 1);
  EXPECT_EQ(item->channel, -1);
  DataFollowBuffer_Release(item);
  // The length of 10 must be ignored when there is no data pointer, so nothing is read and the
  // size stays 0.
  tagDATA_FOLLOW_BUFFER* empty = DataFollowBuffer_Create(4, 0, -1, nullptr, 10);
  EXPECT_EQ(DataFollowBuffer_GetSize(empty), 0);
  DataFollowBuffer_Release(empty);
}

TEST(DataFollowBuffer, ListsKeepTheirByteTotalAndTimeSpan) {
  {
    CDataFollowBufferList queue, frame;
    frame.AddTail(Counted(1, 1000, "abc"));
    frame.AddTail(nullptr);  // ignored
    frame.AddTail(Counted(2, 1400, "defgh"));
    EXPECT_EQ(frame.GetCount(), 2);
    EXPECT_EQ(frame.GetTotalSize(), 8u);
    EXPECT_EQ(frame.GetTimeSpan(), 400);
    // The head from 900 goes in first, so after the move the totals are 1 + 3 + 5 = 9 bytes and
    // the span is 1400 - 900 = 500.
    queue.AddTail(Counted(0, 900, "z"));
    queue.TakeAll(frame);
    EXPECT_EQ(frame.GetCount(), 0);
    EXPECT_EQ(frame.GetTotalSize(), 0u);
    EXPECT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.GetTotalSize(), 9u);
    EXPECT_EQ(queue.GetTimeSpan(), 500);
    tagDATA_FOLLOW_BUFFER* head = queue.RemoveHead();
    EXPECT_EQ(head->id, 0u);
    EXPECT_EQ(queue.GetTotalSize(), 8u);
    DataFollowBuffer_Release(head);
    queue.Clear();
    EXPECT_EQ(queue.GetTotalSize(), 0u);
    EXPECT_EQ(queue.RemoveHead(), nullptr);
    EXPECT_EQ(g_live.load(), 0);
    // The frame was emptied by TakeAll and is used again here; its record is freed when the inner
    // scope ends, which the check after the scope relies on.
    frame.AddTail(Counted(3, 0, "left for the destructor"));
  }
  EXPECT_EQ(g_live.load(), 0);
}

TEST(DataFollowBuffer, TimeSpanIsSignedAcrossTheTickWrap) {
  struct Case {
    uint64_t first, last;
    int span;
  };
  // The second case is the first one reversed: 0xFFFFFF00 - 0x100 is 0xFFFFFE00, which reads as
  // -512 when signed.
  const Case cases[] = {
      {0xFFFFFF00u, 0x100u, 512},  // the 32-bit tick wrapped between the two
      {0x100u, 0xFFFFFF00u, -512},
      {5, 5, 0},
  };
  for (const Case& c : cases) {
    CDataFollowBufferList list;
    list.AddTail(Counted(1, c.first, "a"));
    list.AddTail(Counted(2, c.last, "b"));
    EXPECT_EQ(list.GetTimeSpan(), c.span) << c.first << " -> " << c.last;
  }
  CDataFollowBufferList one;
  one.AddTail(Counted(1, 77, "a"));
  EXPECT_EQ(one.GetTimeSpan(), 0);
}

}  // namespace
