#include "procyra/pipeline/RadarSendOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<int, int>;  // row, channel

TEST(RadarSendOrder, AStreamWhoseCounterGoesBackPutsTheNewerFrameInDoubt) {
  CRadarSendOrder order;
  order.Start(1, 2, 16);
  // Frame 14 of channel 0 read as 15: channel 1's 14 follows it.
  EXPECT_EQ(order.Seen(14), CRadarSendOrder::kNone);
  EXPECT_EQ(order.Seen(15), CRadarSendOrder::kNone);
  EXPECT_EQ(order.Seen(14), 15);
  // The stream goes on from 14: the real 15 and a wrap to 0 are new frames.
  EXPECT_EQ(order.Seen(15), CRadarSendOrder::kNone);
  EXPECT_EQ(order.Seen(0), CRadarSendOrder::kNone);
  // A counter read as three frames ahead, then the frame after the real one.
  EXPECT_EQ(order.Seen(3), CRadarSendOrder::kNone);
  EXPECT_EQ(order.Seen(1), 3);
}

TEST(RadarSendOrder, AnEntryLaterInTheOrderThatBeganTheFrameAlreadyIsInDoubt) {
  CRadarSendOrder order;
  order.Start(2, 3, 16);
  std::vector<Entry> doubted;
  const auto note = [&](int r, int x) { doubted.push_back({r, x}); };
  // Row 0: channels 1 and 2 began frame 5 before channel 0 did; row 1's
  // channel 0 too; row 1's channel 2 (neither same row nor same channel) and
  // channel 1's frame 4 are not in doubt.
  EXPECT_TRUE(order.Begin(0, 1, 5, note));
  EXPECT_TRUE(order.Begin(0, 2, 5, note));
  EXPECT_TRUE(order.Begin(1, 0, 5, note));
  EXPECT_TRUE(order.Begin(1, 2, 5, note));
  EXPECT_TRUE(order.Begin(1, 1, 4, note));
  EXPECT_TRUE(doubted.empty());
  EXPECT_TRUE(order.Begin(0, 0, 5, note));
  EXPECT_EQ(doubted, (std::vector<Entry>{{0, 1}, {0, 2}, {1, 0}}));
  // Those doubted are forgotten: they may begin the frame again.
  doubted.clear();
  EXPECT_TRUE(order.Begin(0, 1, 5, note));
  EXPECT_TRUE(doubted.empty());
  // In the board's order nothing is doubted, chirp by chirp or channel by channel.
  order.Start(2, 2, 16);
  for (Entry e : {Entry{0, 0}, Entry{0, 1}, Entry{1, 0}, Entry{1, 1}}) EXPECT_TRUE(order.Begin(e.first, e.second, 7, note));
  for (Entry e : {Entry{0, 0}, Entry{1, 0}, Entry{0, 1}, Entry{1, 1}}) EXPECT_TRUE(order.Begin(e.first, e.second, 8, note));
  EXPECT_TRUE(doubted.empty());
}

TEST(RadarSendOrder, AnOrderOfTheBoardsOwnIsKeptFrameAfterFrame) {
  CRadarSendOrder order;
  order.Start(1, 3, 16);
  std::vector<std::pair<Entry, int>> doubted;
  int frame = 0;
  const auto note = [&](int r, int x) { doubted.push_back({{r, x}, frame}); };
  // Each channel begins and completes its frame.
  const auto begin = [&](std::vector<int> channels, int mark) {
    frame = mark;
    for (int x : channels) {
      order.BeginInKeptOrder(0, x, mark, note);
      order.ConfirmKeptBegin(0, x, mark);
    }
  };
  // The board sends channels 2, 0, 1, frames 14 to 1 across the wrap: nothing in doubt.
  for (int mark : {14, 15, 0, 1}) begin({2, 0, 1}, mark);
  EXPECT_TRUE(doubted.empty());
  // Channel 1's frame 2 read as 3 (channel 0 lost its frame 2): channel 1
  // begins 3 before 2 and 0 do, and is in doubt once channel 2 begins 3.
  begin({2}, 2);
  begin({1}, 3);
  EXPECT_TRUE(doubted.empty());
  begin({2}, 3);
  EXPECT_EQ(doubted, (std::vector<std::pair<Entry, int>>{{{0, 1}, 3}}));
  // Forgotten: its real frame 3 begins in its place.
  doubted.clear();
  begin({0, 1}, 3);
  begin({2, 0, 1}, 4);
  EXPECT_TRUE(doubted.empty());
  // A second begin of the same frame changes nothing; an entry that shares
  // no frame with the others is not compared.
  begin({2, 2, 0, 1}, 5);
  order.Start(1, 3, 16);
  begin({0}, 6);
  begin({1}, 8);
  begin({0}, 8);
  EXPECT_TRUE(doubted.empty());
  // A begin of a frame the channel never completed (read from a damaged
  // chirp index) tells nothing to the frames after it: channel 1 begins
  // frame 9 first and never completes it; channel 0 then begins 9 before
  // channel 1 begins it again and completes it. Frame 10 in the board's
  // order doubts nothing.
  order.Start(1, 3, 16);
  begin({0, 1}, 8);
  order.BeginInKeptOrder(0, 1, 9, note);
  order.ForgetKeptBegin(0, 1, 9);
  begin({0, 1}, 9);
  doubted.clear();
  begin({0, 1}, 10);
  EXPECT_TRUE(doubted.empty());
  // Unconfirmed, channel 1's first begin of 11 before channel 0's stands
  // against the order of frame 12 no more than a confirmed one would
  // for it: the last frame both completed is 10.
  order.BeginInKeptOrder(0, 1, 11, note);
  order.BeginInKeptOrder(0, 0, 11, note);
  order.ConfirmKeptBegin(0, 0, 11);
  doubted.clear();
  begin({0, 1}, 12);
  EXPECT_TRUE(doubted.empty());
}

TEST(RadarSendOrder, ASecondBeginOfTheSameFrameAndTheFrameInDoubtAreTold) {
  CRadarSendOrder order;
  order.Start(1, 2, 16);
  const auto none = [](int, int) { ADD_FAILURE() << "nothing is in doubt"; };
  EXPECT_TRUE(order.Begin(0, 0, 9, none));
  EXPECT_FALSE(order.Begin(0, 0, 9, none));
  EXPECT_TRUE(order.Begin(0, 1, 9, none));
  std::vector<Entry> doubted;
  order.ForgetFrame(9, [&](int r, int x) { doubted.push_back({r, x}); });
  EXPECT_EQ(doubted, (std::vector<Entry>{{0, 0}, {0, 1}}));
  EXPECT_TRUE(order.Begin(0, 0, 9, none));
}

TEST(RadarSendOrder, AStreamThatGoesBackDropsTheEntriesThatBeganTheNewerFrame) {
  CRadarSendOrder order;
  order.Start(1, 3, 16);
  const auto none = [](int, int, int) { ADD_FAILURE() << "nothing is in doubt"; };
  // Channel 0's packet of frame 2 reads 3, then channel 1 sends frame 2.
  EXPECT_FALSE(order.Seen(2, none));
  EXPECT_TRUE(order.Begin(0, 2, 2, nullptr));
  EXPECT_FALSE(order.Seen(3, none));
  EXPECT_TRUE(order.Begin(0, 0, 3, nullptr));
  std::vector<std::pair<Entry, int>> doubted;
  EXPECT_TRUE(order.Seen(2, [&](int r, int x, int frame) { doubted.push_back({{r, x}, frame}); }));
  EXPECT_EQ(doubted, (std::vector<std::pair<Entry, int>>{{{0, 0}, 3}}));
  // Forgotten: channel 0 may begin frame 3 again.
  EXPECT_TRUE(order.Begin(0, 0, 3, nullptr));
}

// Row 0's packet of the frame after reads 2 and row 1's of this frame 1:
// the stream reads 0 next, and both frames they began are in doubt.
TEST(RadarSendOrder, AStreamThatGoesBackDropsEveryFrameBegunPastItsCounter) {
  CRadarSendOrder order;
  order.Start(2, 2, 256);
  const auto none = [](int, int, int) { ADD_FAILURE() << "nothing is in doubt"; };
  for (auto [row, channel, mark] : {std::tuple{0, 1, 254}, std::tuple{0, 0, 255}, std::tuple{1, 0, 1},
                                    std::tuple{0, 0, 2}}) {
    EXPECT_FALSE(order.Seen(mark, none));
    EXPECT_TRUE(order.Begin(row, channel, mark, nullptr));
  }
  std::vector<std::pair<Entry, int>> doubted;
  EXPECT_TRUE(order.Seen(0, [&](int r, int x, int frame) { doubted.push_back({{r, x}, frame}); }));
  EXPECT_EQ(doubted, (std::vector<std::pair<Entry, int>>{{{0, 0}, 2}, {{1, 0}, 1}}));
}

}  // namespace
