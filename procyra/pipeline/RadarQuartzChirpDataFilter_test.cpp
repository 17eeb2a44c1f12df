// What the Quartz B, Onyx V and Quartz C chirp filters share: every wave
// combine mode and selected wave gathers a frame from its own radar frame's
// packets only, and a damaged packet costs its own frame only.
#include "procyra/pipeline/RadarQuartzChirpDataFilter.h"

#include "procyra/pipeline/CaseNameTestSupport.h"
#include "procyra/pipeline/FrameLossTestStream.h"
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using garnet_test::Append;
using garnet_test::Bytes;
using split_test::Lane;

enum class Chip { kQuartzB, kOnyxV, kQuartzC };

struct Board {
  Chip chip = Chip::kQuartzB;
  int mode = 0;       // WaveCombineMode
  int waves = 1;      // WaveCount
  int selected = -1;  // the current wave index
  int txBits = 1;
  int rxBits = 3;
  int chirps = 4;     // ChirpsPerFrame (packets of a channel's frame)
  int frames = 10;
  int firstCounter = 14;
};

std::string Describe(const Board& b) {
  static const char* const chips[] = {"Quartz B", "Onyx V", "Quartz C"};
  return std::string(chips[static_cast<int>(b.chip)]) + ", mode " + std::to_string(b.mode) + ", " +
         std::to_string(b.waves) + " waves, selected " + std::to_string(b.selected) + ", tx " +
         std::to_string(b.txBits) + ", rx " + std::to_string(b.rxBits) + ", " + std::to_string(b.chirps) + " chirps";
}

std::unique_ptr<CRadarDataFilter> MakeFilter(Chip chip) {
  switch (chip) {
    case Chip::kQuartzB: return std::make_unique<CRadarDataFilter_QuartzB_1DFFT>();
    case Chip::kOnyxV: return std::make_unique<CRadarDataFilter_OnyxV_1DFFT>();
    case Chip::kQuartzC: return std::make_unique<CRadarDataFilter_QuartzC_1DFFT>();
  }
  return nullptr;
}

void Record(const Board& b, tagRADARPARAMETER* p) {
  static const int kChip[] = {RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_V, RADAR_CHIP_QUARTZ_C};
  split_test::ChirpRecord(p, kChip[static_cast<int>(b.chip)], RADAR_DATA_1DFFT);
  p->CHIPCONFIGINFO.TxChannelBit[0] = b.txBits;
  p->CHIPCONFIGINFO.RxChannelBit[0] = b.rxBits;
  p->MULTI_WAVE_INFO.WaveCount = b.waves;
  p->MULTI_WAVE_INFO.WaveCombineMode = b.mode;
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) w.ChirpsPerFrame = w._1DFFTOutputRows = b.chirps;
  RadarParameter_SetSelectWaveIndex(p, b.selected);
}

// Radar frame f's packet K of receive channel x; its two samples name them.
Bytes ChirpPacket(const Board& b, int f, int K, int x) {
  const int fc = (b.firstCounter + f - 1) % 16;
  garnet_test::Samples s;
  for (int k = 0; k < 2; ++k)
    s.push_back({static_cast<int16_t>(f * 1000 + K * 10 + x * 2 + k), static_cast<int16_t>(-(f * 1000 + K * 10 + x))});
  if (b.chip == Chip::kQuartzC)
    return garnet_test::Packet(garnet_test::HeaderQuartzC(2, K, 2), s, static_cast<unsigned char>(fc << 4 | x << 2));
  return garnet_test::Packet(garnet_test::HeaderQuartzB(x, 2, K, 2), s, static_cast<unsigned char>(fc << 4));
}

// The board's stream, chirp by chirp, each chirp's packets in channel
// order; skip(f, K, x) leaves a packet out.
template <class Skip>
Bytes Stream(const Board& b, Skip skip) {
  Bytes out;
  for (int f = 1; f <= b.frames; ++f)
    for (int K = 0; K < b.chirps; ++K)
      for (int x = 0; x < 4; ++x)
        if ((b.rxBits >> x & 1) && !skip(f, K, x)) Append(out, ChirpPacket(b, f, K, x));
  return out;
}

using Frame = std::vector<std::vector<int16_t>>;

// The radar frame an emitted frame's first value names (0: none).
int RadarFrameOf(const Frame& frame) {
  for (const std::vector<int16_t>& lane : frame)
    for (int16_t v : lane)
      if (v > 0) return v / 1000;
  return 0;
}

// The emitted frames, each as its items' values in order.
std::vector<Frame> Frames(const Board& b, const Bytes& stream, size_t item) {
  tagRADARPARAMETER param;
  Record(b, &param);
  gRadarParameter.ReplayFlag = 1;
  std::unique_ptr<CRadarDataFilter> filter = MakeFilter(b.chip);
  const std::vector<Lane> lanes = split_test::Run(*filter, param, stream, split_test::Blocks(stream.size(), item ? item : stream.size()));
  gRadarParameter.ReplayFlag = 0;
  std::map<uint64_t, Frame> byId;
  for (const Lane& l : lanes) byId[l.id].push_back(l.values);
  std::vector<Frame> out;
  for (auto& [id, frame] : byId) out.push_back(frame);
  return out;
}

// Every combine mode, 1 to 4 waves, all waves or one selected, one or two
// transmitters: with one packet lost the filter gives every other radar
// frame exactly as it gives it undamaged, never one holding packets of two.
TEST(QuartzChirpFilters, OneLostPacketCostsItsOwnFrameInEveryWaveCombineMode) {
  int judged = 0;
  for (Chip chip : {Chip::kQuartzB, Chip::kOnyxV, Chip::kQuartzC})
    for (int mode = 0; mode <= 3; ++mode)
      for (int waves = 1; waves <= 4; ++waves)
        for (int selected : {-1, waves - 1})
          for (int txBits : {1, 3}) {
            if (waves == 1 && selected != -1) continue;
            Board b;
            b.chip = chip;
            b.mode = mode;
            b.waves = waves;
            b.selected = selected;
            b.txBits = txBits;
            b.chirps = 2 * waves * (txBits == 3 ? 2 : 1);
            SCOPED_TRACE(Describe(b));
            // Undamaged, every radar frame of the selected wave comes out.
            std::vector<Frame> expected;
            for (const Frame& frame : Frames(b, Stream(b, [](int, int, int) { return false; }), 0)) {
              const int f = RadarFrameOf(frame);
              ASSERT_GE(f, 1);
              if (f != 2 && f != 5) expected.push_back(frame);
            }
            // Onyx V places waves by position alone: where a wave's packets
            // all fall in one transmitter's row, no frame completes.
            if (expected.size() < 2) continue;
            ++judged;
            // Channel 1's last packet of frame 2, channel 0's first of frame 5.
            const Bytes damaged = Stream(
                b, [&](int f, int K, int x) { return (f == 2 && K == b.chirps - 1 && x == 1) || (f == 5 && K == 0 && x == 0); });
            for (size_t item : {size_t{0}, size_t{7}}) {
              SCOPED_TRACE(item ? "items of 7 bytes" : "whole");
              EXPECT_EQ(Frames(b, damaged, item), expected);
            }
          }
  EXPECT_GE(judged, 140);
}

// Quartz C keeps a packet's frame counter and receive channel in one tail
// byte: one damaged byte makes a packet of one channel and frame read as
// another's. Whatever the damage, every frame that comes out is exactly
// the radar frame it holds, in order and once, and frames from two after
// the damaged one on all come out. Where the damaged packet reads as the
// next frame's packet of an earlier channel, that channel begins the next
// frame twice, which shows the damage: the next frame comes out too.
TEST(QuartzChirpFilters, ADamagedTailByteOfQuartzCNeverPairsTwoRadarFrames) {
  for (int rxBits : {3, 15}) {
    Board b;
    b.chip = Chip::kQuartzC;
    b.rxBits = rxBits;
    b.chirps = 1;
    b.frames = 7;
    b.firstCounter = 5;
    const std::vector<Frame> whole = Frames(b, Stream(b, [](int, int, int) { return false; }), 0);
    ASSERT_EQ(whole.size(), 7u);
    for (int x = 0; x < (rxBits == 3 ? 2 : 4); ++x)
      for (int flip = 1; flip < 256; ++flip) {
        SCOPED_TRACE("rx " + std::to_string(rxBits) + ", channel " + std::to_string(x) + "'s packet of frame 2, tail xor " +
                     std::to_string(flip));
        Bytes stream;
        for (int f = 1; f <= b.frames; ++f)
          for (int y = 0; y < 4; ++y) {
            if (!(rxBits >> y & 1)) continue;
            Bytes packet = ChirpPacket(b, f, 0, y);
            if (f == 2 && y == x) packet[packet.size() - 2] ^= static_cast<unsigned char>(flip);
            Append(stream, packet);
          }
        for (size_t item : {size_t{0}, size_t{10}}) {
          const std::vector<Frame> got = Frames(b, stream, item);
          int last = 0;
          std::vector<int> radar;
          for (const Frame& frame : got) {
            const int f = RadarFrameOf(frame);
            ASSERT_TRUE(f > last && f <= b.frames) << "frame " << f << " after " << last;
            ASSERT_EQ(frame, whole[static_cast<size_t>(f - 1)]) << "radar frame " << f;
            last = f;
            radar.push_back(f);
          }
          for (int f : {1, 4, 5, 6, 7}) EXPECT_NE(std::find(radar.begin(), radar.end(), f), radar.end()) << "frame " << f;
          if (flip == 0x14 && x == 1) {
            EXPECT_NE(std::find(radar.begin(), radar.end(), 3), radar.end());
          }
        }
      }
  }
}

// Sent out of the board's order (each chirp's channels last first), a
// stream shows frames begun too early on every counter, and a channel
// started again counts the rest of its frame from 0: it loses its place.
// At LowPowerLevel 4 (several frames under one counter, told apart by their
// packets' count alone) it has no place until the counter changes; with a
// wave selected its rows complete only once it counted its frame's last
// packet. Frames are lost (as out of the board's order they are), but none
// holds another frame's or another wave's chirps.
TEST(QuartzChirpFilters, OutOfTheBoardsOrderNoFrameHoldsAnotherFramesOrWavesChirps) {
  struct Case {
    const char* name;
    bool lowPower;
    int waves, mode, selected;
  } const cases[] = {{"frames under one counter", true, 1, 0, -1},
                     {"a wave selected", false, 4, 1, 0},
                     {"frames under one counter, a wave selected", true, 3, 2, 0}};
  for (const Case& k : cases)
    for (frame_loss::Filter filter : {frame_loss::Filter::kQuartzB, frame_loss::Filter::kOnyxV})
      for (bool damaged : {false, true}) {
        SCOPED_TRACE(std::string(k.name) + (damaged ? ", damaged" : ""));
        frame_loss::Board b;
        b.filter = filter;
        b.lastFirst = true;
        b.rxBits[0] = filter == frame_loss::Filter::kOnyxV ? 3 : 15;
        b.chirpsPerRow = 2;
        b.frames = 8;
        b.firstCounter = 14;
        b.lowPower4 = k.lowPower;
        b.framesPerCounter = k.lowPower ? 4 : 1;
        b.waves = k.waves;
        b.waveMode = k.mode;
        b.selectedWave = k.selected;
        const frame_loss::Damage d =
            damaged ? frame_loss::Damage::Packets(b, 1, 1, 1, 1, frame_loss::Harm::kCounterLater) : frame_loss::Damage{};
        const frame_loss::Sent sent = frame_loss::Send(b, d);
        tagRADARPARAMETER param;
        frame_loss::BoardRecord(b, &param);
        gRadarParameter.ReplayFlag = 1;
        std::unique_ptr<CRadarDataFilter> f = frame_loss::MakeFilter(filter);
        const std::vector<Lane> out = split_test::Run(*f, param, sent.stream, frame_loss::ItemEnds(sent, 0));
        gRadarParameter.ReplayFlag = 0;
        EXPECT_EQ(frame_loss::Judge(sent, out), "");
      }
}

}  // namespace
