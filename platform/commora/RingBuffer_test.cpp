/*
 * Exercises the ring on one thread for wrapping, overflow and refused input, then with a writer
 * and a reader running at once. The threaded test derives each byte from its position in the
 * stream, so the reader can check order without sharing data with the writer.
 */
#include "commora/RingBuffer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(RingBuffer, WrapsAroundAndKeepsOrder) {
  CRingBuffer ring(8);
  unsigned char out[8];
  ASSERT_EQ(ring.Write("\x01\x02\x03\x04\x05\x06", 6), 6);
  ASSERT_EQ(ring.Read(out, 4), 4);
  EXPECT_EQ(Bytes(out, out + 4), Bytes({1, 2, 3, 4}));
  // The first write and read leave 2 bytes at positions 4 and 5, so this one fills 6 and 7 and
  // continues at 0 to 3.
  ASSERT_EQ(ring.Write("\x07\x08\x09\x0A\x0B\x0C", 6), 6);  // crosses the end
  EXPECT_EQ(ring.GetDataSize(), 8);
  ASSERT_EQ(ring.Read(out, 8), 8);
  EXPECT_EQ(Bytes(out, out + 8), Bytes({5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ring.Read(out, 8), 0);
}

TEST(RingBuffer, FullRingStoresWhatFitsAndCountsTheRest) {
  CRingBuffer ring(4);
  EXPECT_EQ(ring.Write("abcdef", 6), 4);
  EXPECT_EQ(ring.GetDroppedBytes(), 2u);
  unsigned char out[4];
  ASSERT_EQ(ring.Read(out, 4), 4);
  EXPECT_EQ(Bytes(out, out + 4), Bytes({'a', 'b', 'c', 'd'}));
  ring.Reset();
  EXPECT_EQ(ring.GetDroppedBytes(), 0u);
  EXPECT_EQ(ring.Write(nullptr, 3), 0);
  EXPECT_EQ(ring.Write("x", -1), 0);
}

TEST(RingBuffer, OneWriterOneReaderLoseNothing) {
  CRingBuffer ring(1000);
  constexpr int kTotal = 200000;
  std::thread writer([&] {
    int next = 0;
    while (next < kTotal) {
      unsigned char chunk[97];
      int n = 0;
      for (; n < 97 && next + n < kTotal; ++n) chunk[n] = static_cast<unsigned char>((next + n) % 251);
      int stored = ring.Write(chunk, n);
      // Advances by what was stored; bytes that did not fit are generated again from the same
      // position on the next pass, so nothing is missing from the stream.
      next += stored;
      if (stored == 0) std::this_thread::yield();
    }
  });
  int seen = 0;
  bool inOrder = true;
  while (seen < kTotal) {
    unsigned char out[61];
    int n = ring.Read(out, 61);
    for (int i = 0; i < n; ++i) inOrder = inOrder && out[i] == static_cast<unsigned char>((seen + i) % 251);
    seen += n;
    if (n == 0) std::this_thread::yield();
  }
  // The reader has seen all the bytes by now, so the writer's loop has ended or is about to.
  writer.join();
  EXPECT_TRUE(inOrder);
}

}  // namespace
