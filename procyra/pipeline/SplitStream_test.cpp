// Every frame-building data filter against one property: a stream gives
// the same frames whether it arrives whole, cut at any byte or in small
// blocks, and with any number of flushes after it; the last frame comes
// out (except where the last packet cannot show its own end); a lost
// packet costs exactly the frame it belongs to.
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include "procyra/pipeline/flow/PipelineTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace split_test;

namespace {

constexpr int kFrames = 4;

class SplitStreamTest : public ::testing::TestWithParam<FilterCase> {
protected:
  void SetUp() override {
    // A replaying queue waits for its output instead of dropping frames.
    gRadarParameter.ReplayFlag = 1;
    GetParam().record(&param);
  }
  void TearDown() override { gRadarParameter.ReplayFlag = 0; }

  std::vector<Lane> RunOnce(const Bytes& stream, const std::vector<size_t>& ends, int flushes = 0) {
    std::unique_ptr<CRadarDataFilter> filter = GetParam().make();
    return split_test::Run(*filter, param, stream, ends, flushes);
  }
  // The frame ids the lanes carry, in order.
  static std::vector<uint64_t> Ids(const std::vector<Lane>& lanes) {
    std::vector<uint64_t> ids;
    for (const Lane& l : lanes)
      if (ids.empty() || ids.back() != l.id) ids.push_back(l.id);
    return ids;
  }

  tagRADARPARAMETER param;
};

TEST_P(SplitStreamTest, EveryFrameOfAWholeStreamComesOutAlsoTheLast) {
  const Bytes stream = Stream(GetParam(), kFrames);
  const std::vector<Lane> frames = RunOnce(stream, {stream.size()});
  std::vector<uint64_t> ids = {1, 2, 3, 4};
  if (GetParam().lastHeld) ids.pop_back();
  EXPECT_EQ(Ids(frames), ids);
  // The last frame is frame 4's: the same as what the first four frames of
  // a longer stream give.
  const Bytes longer = Stream(GetParam(), kFrames + 1);
  std::vector<Lane> first = RunOnce(longer, {longer.size()});
  first.resize(frames.size());
  EXPECT_EQ(frames, first);
}

TEST_P(SplitStreamTest, CutAtAnyByteOrInSmallBlocksOrFlushedGivesTheSameFrames) {
  const Bytes stream = Stream(GetParam(), kFrames);
  const std::vector<Lane> whole = RunOnce(stream, {stream.size()});
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(RunOnce(stream, {stream.size()}, 3), whole) << "flushed three more times";
  for (size_t block : {1, 3, 7, 16}) EXPECT_EQ(RunOnce(stream, Blocks(stream.size(), block)), whole) << "blocks of " << block;
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    const std::vector<Lane> frames = RunOnce(stream, {cut, stream.size()});
    if (frames != whole) {
      ADD_FAILURE() << "cut at " << cut << ": " << Ids(frames).size() << " frames, whole: " << Ids(whole).size();
      break;
    }
  }
}

// Frames as the loss-free stream gives them, frame lost left out and the
// later ids moved down by one.
std::vector<Lane> Without(std::vector<Lane> lanes, uint64_t lost) {
  std::vector<Lane> out;
  for (Lane& l : lanes) {
    if (l.id == lost) continue;
    if (l.id > lost) --l.id;
    out.push_back(std::move(l));
  }
  return out;
}

TEST_P(SplitStreamTest, ALostPacketCostsExactlyItsFrame) {
  const Bytes clean = Stream(GetParam(), kFrames);
  const std::vector<Lane> expected = Without(RunOnce(clean, {clean.size()}), 2);
  const Bytes lossy = Stream(GetParam(), kFrames, 2);
  EXPECT_EQ(RunOnce(lossy, {lossy.size()}), expected);
  EXPECT_EQ(RunOnce(lossy, Blocks(lossy.size(), 5)), expected) << "in blocks of 5";
}

INSTANTIATE_TEST_SUITE_P(Filters, SplitStreamTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
