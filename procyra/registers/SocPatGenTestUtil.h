// Test helper: reads a sequencer program back from the register writes
// that load it, checking the load protocol on the way.
#pragma once

#include "procyra/registers/RegisterTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace regtest {

struct Program {
  std::vector<std::array<uint32_t, 5>> contents;  // by load order
  std::vector<uint32_t> contentNumbers;
  std::vector<uint32_t> items;
  std::vector<uint32_t> itemNumbers;
  size_t end = 0;  // index after the last program write
};

// Reads the program that starts at index first of items; stops at the
// first write that is not part of the load protocol.
inline Program ReadProgram(const Items& items, size_t first = 0) {
  Program p;
  size_t i = first;
  bool itemsStarted = false;
  while (i < items.size()) {
    if (i + 6 < items.size() + 0 && items[i].first == 0x6000F110 && items[i + 1].first == 0x6000F114) {
      std::array<uint32_t, 5> words{};
      for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(items[i + k].first, 0x6000F110u + 4 * k) << i;
        words[k] = items[i + k].second;
      }
      EXPECT_EQ(items[i + 5].first, 0x6000F104u);
      EXPECT_EQ(items[i + 5].second & 0xFFFF0000u, 0x01010000u) << "content command at " << i;
      EXPECT_EQ(items[i + 6], std::make_pair(0x6000F104u, 0u));
      EXPECT_FALSE(itemsStarted) << "content after items";
      p.contents.push_back(words);
      p.contentNumbers.push_back(items[i + 5].second & 0xFFFF);
      i += 7;
    } else if (i + 2 < items.size() && items[i].first == 0x6000F110 && items[i + 1].first == 0x6000F104 &&
               (items[i + 1].second & 0xFFFF0000u) == 0x10010000u) {
      EXPECT_EQ(items[i + 2], std::make_pair(0x6000F104u, 0u));
      itemsStarted = true;
      p.items.push_back(items[i].second);
      p.itemNumbers.push_back(items[i + 1].second & 0xFFFF);
      i += 3;
    } else {
      break;
    }
  }
  p.end = i;
  return p;
}

inline std::array<uint32_t, 5> Words(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return {a, b, c, d, e}; }

}  // namespace regtest

namespace regtest {

// Reads a V1 program (contents in two chunks: four words and 0x0101nnnn,
// then the fifth word and 0x0201nnnn; items as in V2 and V3).
inline Program ReadProgramV1(const Items& items, size_t first = 0) {
  Program p;
  size_t i = first;
  while (i < items.size()) {
    if (i + 8 < items.size() && items[i].first == 0x6000F110 && items[i + 1].first == 0x6000F114) {
      std::array<uint32_t, 5> words{};
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(items[i + k].first, 0x6000F110u + 4 * k) << i;
        words[k] = items[i + k].second;
      }
      const uint32_t number = items[i + 4].second & 0xFFFF;
      EXPECT_EQ(items[i + 4].second, 0x01010000u | number);
      EXPECT_EQ(items[i + 5], std::make_pair(0x6000F104u, 0u));
      EXPECT_EQ(items[i + 6].first, 0x6000F110u);
      words[4] = items[i + 6].second;
      EXPECT_EQ(items[i + 7], std::make_pair(0x6000F104u, 0x02010000u | number));
      EXPECT_EQ(items[i + 8], std::make_pair(0x6000F104u, 0u));
      p.contents.push_back(words);
      p.contentNumbers.push_back(number);
      i += 9;
    } else if (i + 2 < items.size() && items[i].first == 0x6000F110 && items[i + 1].first == 0x6000F104 &&
               (items[i + 1].second & 0xFFFF0000u) == 0x10010000u) {
      EXPECT_EQ(items[i + 2], std::make_pair(0x6000F104u, 0u));
      p.items.push_back(items[i].second);
      p.itemNumbers.push_back(items[i + 1].second & 0xFFFF);
      i += 3;
    } else {
      break;
    }
  }
  p.end = i;
  return p;
}

}  // namespace regtest
