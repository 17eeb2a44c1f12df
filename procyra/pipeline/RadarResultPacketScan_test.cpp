/*
 * Checks packet recognition at a single position first, then a scan over a stream holding noise, a
 * false header and a cut-off packet. The scan test feeds a block, a flush and a second block
 * through one scan, so later expectations depend on the bytes and count that earlier passes left.
 */
#include "procyra/pipeline/RadarResultPacketScan.h"

#include "procyra/pipeline/RadarDataFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Byte 2 carries the length plus 10: 16 gives 6, 40 gives 30, 10 gives 0 and 11 gives 1.
int LengthFromByte2(const unsigned char* at) { return at[2] - 10; }

// How a framing is recognised at one position.
TEST(ResultPacketLayout, MatchesFramingAndLength) {
  const unsigned char head[2] = {0xAA, 0x55};
  const unsigned char tail[2] = {0x0D, 0x0A};
  const CResultPacketLayout fixed(head, 1, tail + 1, 1, 5);           // AA ... 0A, 5 bytes
  const CResultPacketLayout variable(head, 2, tail, 2, 4, LengthFromByte2);  // AA 55 len ... 0D 0A
  // A length of 30 with 6 bytes present waits for more, while lengths 0 and 1 cannot hold the two
  // tail bytes and are rejected.
  struct Case {
    const char* name;
    const CResultPacketLayout* layout;
    Bytes bytes;
    int expected;
  } cases[] = {
      {"fixed packet", &fixed, {0xAA, 1, 2, 3, 0x0A, 9}, 5},
      {"fixed, no header", &fixed, {0xAB, 1, 2, 3, 0x0A}, IResultPacketFormat::kNoPacket},
      {"fixed, wrong tail", &fixed, {0xAA, 1, 2, 3, 0x0B}, IResultPacketFormat::kNoPacket},
      {"fixed, too few bytes", &fixed, {0xAA, 1, 2, 3}, IResultPacketFormat::kIncomplete},
      {"variable packet", &variable, {0xAA, 0x55, 16, 7, 0x0D, 0x0A, 9}, 6},
      {"variable, second header byte wrong", &variable, {0xAA, 0x56, 16, 0x0D, 0x0A, 0}, IResultPacketFormat::kNoPacket},
      {"variable, end not arrived", &variable, {0xAA, 0x55, 40, 0, 0, 0}, IResultPacketFormat::kIncomplete},
      {"variable, length 0", &variable, {0xAA, 0x55, 10, 0x0D, 0x0A}, IResultPacketFormat::kNoPacket},
      {"variable, length shorter than the tail", &variable, {0xAA, 0x55, 11, 0x0D}, IResultPacketFormat::kNoPacket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.layout->MatchPacket(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected);
  }
}

struct ScanFilter : CRadarDataFilter {
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
};

struct Collector : IResultPacketHandler {
  std::vector<std::pair<uint64_t, Bytes>> packets;
  std::vector<uint64_t> kept;
  int keptResult = 1;
  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override {
    // Copied because the scan later moves its buffer under this pointer.
    packets.push_back({frame, Bytes(packet, packet + length)});
  }
  int OnResultPacketKept(const unsigned char*, int, uint64_t count) override {
    kept.push_back(count);
    return keptResult;
  }
};

struct SkipEven : IRadarDataParseResultListener {
  // Numbers start at 1, so the second packet is the first one skipped.
  void OnRadarFrameDataParseReady(uint64_t frameId, int* skip, uint64_t) override { *skip = frameId % 2 == 0; }
};

// A fixed-size format with one-byte framing (as the presence packets use):
// every whole packet is handed over, only unskipped ones are kept, the
// partial rest waits.
TEST(ResultPacketScan, FixedSizePacketsInOnePass) {
  const unsigned char head = 0xAA, tail = 0x55;
  const CResultPacketLayout layout(&head, 1, &tail, 1, 4);
  ScanFilter filter;
  filter.SetName("scan");
  SkipEven skip;
  filter.AddDataParseResultListener(&skip, 0);
  filter.Start();
  // Declared after the filter it points to, so it is destroyed first.
  CResultPacketScan scan(&filter);
  Collector collector;
  // Byte 0 is noise. The AA at index 5 fails, since index 8 holds 4 instead of the tail, and the
  // AA at index 6 then starts a packet. The pass stops at index 14 with two bytes left, fewer than
  // the minimum of 4.
  const Bytes stream = {0x00, 0xAA, 1, 2, 0x55, 0xAA, 0xAA, 3, 4, 0x55, 0xAA, 5, 6, 0x55, 0xAA, 7};
  tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(1, 0, -1, stream.data(), static_cast<int>(stream.size()));
  EXPECT_EQ(scan.Pass(item, layout, collector), 3);
  DataFollowBuffer_Release(item);
  ASSERT_EQ(collector.packets.size(), 3u);
  EXPECT_EQ(collector.packets[0], std::make_pair(uint64_t{0}, Bytes{0xAA, 1, 2, 0x55}));
  EXPECT_EQ(collector.packets[1], std::make_pair(uint64_t{1}, Bytes{0xAA, 3, 4, 0x55}));
  EXPECT_EQ(collector.packets[2], std::make_pair(uint64_t{2}, Bytes{0xAA, 5, 6, 0x55}));
  EXPECT_EQ(collector.kept, (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(scan.GetBufferedSize(), 2);
  EXPECT_EQ(scan.IsPending(), 0);
  // A flush adds nothing, so the two buffered bytes stay for the next block.
  EXPECT_EQ(scan.Pass(nullptr, layout, collector), 0);
  const Bytes rest = {8, 0x55};
  item = DataFollowBuffer_Create(2, 0, -1, rest.data(), 2);
  EXPECT_EQ(scan.Pass(item, layout, collector), 1);
  DataFollowBuffer_Release(item);
  // AA 7 from the first block joins 8 55, and the frame number continues at 3.
  EXPECT_EQ(collector.packets.back(), std::make_pair(uint64_t{3}, Bytes{0xAA, 7, 8, 0x55}));
  EXPECT_EQ(scan.GetPacketCount(), 4u);
  scan.Reset();
  EXPECT_EQ(scan.GetPacketCount(), 0u);
  filter.PrepareStop();
  filter.FinishStop();
}

}  // namespace
