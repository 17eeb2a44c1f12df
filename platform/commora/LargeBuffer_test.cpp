/*
 * Exercises both memory sources, the heap below 1 MiB and mappings from there on, through the raw
 * pair of functions and through the vector.
 */
#include "commora/LargeBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Callers take the memory as cleared (frames start transparent, masks
// empty), also when it was used and handed back before.
TEST(LargeBuffer, EverySizeComesZeroedAgainAfterAnEarlierOneWasWrittenAndFreed) {
  // The sizes sit on both sides of the 1 MiB switch; the odd 3 bytes of the last force rounding up
  // to whole pages.
  for (size_t bytes : {size_t{1}, size_t{4096}, (size_t{1} << 20) - 1, size_t{1} << 20, size_t{1920} * 1080 * 4 + 3}) {
    for (int round = 0; round < 2; ++round) {
      auto* p = static_cast<unsigned char*>(AllocateLargeZeroed(bytes));
      ASSERT_NE(p, nullptr) << bytes;
      ASSERT_TRUE(std::all_of(p, p + bytes, [](unsigned char b) { return b == 0; })) << bytes << " round " << round;
      std::memset(p, 0xA5, bytes);
      FreeLargeZeroed(p, bytes);
    }
  }
  FreeLargeZeroed(nullptr, 0);
}

TEST(LargeBuffer, AWindowSizedBufferStartsOnAHugePageAndGrowsAsAVectorDoes) {
  CLargeBuffer<uint32_t> frame(size_t{1920} * 1080, 0x11223344u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.data()) % commora_large::kHugePage, 0u);
  // Doubling outgrows the first allocation, so the old pixels must survive the move.
  frame.resize(frame.size() * 2, 7u);
  EXPECT_EQ(frame[0], 0x11223344u);
  EXPECT_EQ(frame[size_t{1920} * 1080 - 1], 0x11223344u);
  EXPECT_EQ(frame.back(), 7u);
}

}  // namespace
