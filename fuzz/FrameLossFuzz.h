// What the loss fuzz targets share: a board, its feed and one damage
// decoded from the input (FrameLossTestStream.h builds the stream), one
// started filter per filter kind for the whole process, and the judge's
// line on a finding before the abort.
//
// Input, from byte `at` on:
//   +0   bits 0-1 the filter among the target's four, bits 2-3 the data
//        kind (the target says), bit 4 two chips, bits 5-6 the feed:
//        serial, the MCU wrapper's channel streams, the USB board's lanes
//        (Garnet filters; else serial), serial; bit 7 channel by channel
//   +1   receive channels: bits 0-3 chip 0's, 4-7 chip 1's (none at all:
//        chip 0's first, unless +5 bit 5 keeps none on a filter that
//        refuses such a record)
//   +2   transmitters: bits 0-3 chip 0's, 4-7 chip 1's (none: chip 0's first)
//   +3   bits 0-1 chirps per row - 1, bits 2-3 samples (2 + v mod 3; raw
//        kinds 2 or 4), bits 4-7 frames 3 + v mod 10
//   +4   the first frame's counter (mark), bit 8 from +5 bit 4; mod its range
//   +5   bit 0 the disabled channels' packets sent too, bits 1-3 the damage:
//        none, one packet, a burst, a byte range, bytes added, one packet
//        (5-7); bit 5 see +1; bit 6 the record fields of +12..+14 (else
//        all as the first inputs had them); bit 7 items from +12 on (+15
//        with bit 6), else whole
//   packets (+6..+11): +6 the channel among those sent, +7 Harm v mod
//        kHarms, +8..9 its first packet ((frame - 1) x chirps per frame +
//        chirp, mod its packets), +10 burst 1 + v mod two frames' worth,
//        +11 the harm's argument
//   range (+6..+10): +6 bit 0 zeroed, else removed; bits 1-7: 0 every lane
//        alike (the serial stream), else lane v - 1 mod lanes; +7..8 from,
//        +9..10 length 1 + v (both mod the lane's bytes)
//   added (+6..+10): +6 bit 0 zeros, else garbage; bits 1-7 the lane as
//        above; +7..8 after which packet of the lane; +9 length 1 + v mod
//        (two packets and 5 bytes); +10 the garbage's seed
//   with +5 bit 6, each field only where the board's filter reads it:
//   +12  bit 0 each chirp's (or frame's) channels last first, bit 1 chip
//        1's before chip 0's; bits 2-3 RxNeedRemap: off, the enabled
//        channels moved one on, in reverse, on without entries; bit 4
//        background removal; bit 5 "adc_lvds" lanes (Quartz B chirps and
//        maps; else the feed of +0); bit 6 LowPowerLevel 4 (Quartz B, Onyx V)
//   +13  bits 0-1 WaveCount - 1, bits 2-3 WaveCombineMode, bits 4-6 the
//        selected wave: 0 all, else (v - 1) mod WaveCount (Quartz B, Onyx
//        V, Quartz C chirps)
//   +14  bits 0-1 MCUDSRate - 1 (Garnet chirps, Onyx V chirps, Quartz A),
//        bits 2-3 the chirp of each window the board sends (Garnet,
//        Quartz A); bits 4-5 frames sent under one counter - 1
//        (LowPowerLevel 4)
//   +12.. (+15.. with bit 6) item sizes, over again to the end of the
//        stream: 1 + v below 0xF8, else 255, 512, 1000, 2048, 4096, 8192,
//        16384 or 40,960 (the MCU wrapper's items are its packets)
//   The board is then made one the filter can gather frames of, every
//   value of it with a name (Fit in FrameLossTestStream.h).
#pragma once

#include "procyra/pipeline/FrameLossTestStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace frame_loss_fuzz {

using namespace frame_loss;

struct Input {
  const uint8_t* data;
  size_t size;
  unsigned operator[](size_t i) const { return i < size ? data[i] : 0; }
  unsigned U16(size_t i) const { return (*this)[i] << 8 | (*this)[i + 1]; }
};

// What a target explores: its four filters (by +0 bits 0-1) and how it
// reads the data kind bits (+0 bits 2-3).
struct Family {
  Filter filters[4];
  void (*kind)(unsigned bits, Board* b);
};

// The record fields of the extended inputs, each where the filter reads it.
inline void DecodeFields(const Input& in, size_t at, Board* b) {
  const unsigned sends = in[at];
  const unsigned waves = in[at + 1];
  const unsigned rates = in[at + 2];
  b->lastFirst = (sends & 1) != 0;
  b->chip1First = (sends >> 1 & 1) != 0;
  b->remap = static_cast<int>(sends >> 2 & 3);
  b->background = b->ReadsBackground() && (sends >> 4 & 1);
  if (b->ReadsLvds() && (sends >> 5 & 1)) {
    b->lvds = true;
    b->wrapped = b->usb = false;
  }
  if (b->ReadsDsRate()) {
    b->dsRate = 1 + static_cast<int>(rates & 3);
    b->dsPhase = static_cast<int>(rates >> 2 & 3) % b->dsRate;
  }
  if (b->ReadsWaves()) {
    b->waves = 1 + static_cast<int>(waves & 3);
    b->waveMode = static_cast<int>(waves >> 2 & 3);
    const unsigned selected = waves >> 4 & 7;
    b->selectedWave = selected == 0 ? -1 : static_cast<int>((selected - 1) % static_cast<unsigned>(b->waves));
  }
  b->lowPower4 = b->ReadsLowPower() && (sends >> 6 & 1);
  if (b->lowPower4) b->framesPerCounter = 1 + static_cast<int>(rates >> 4 & 3);
}

// The board the input names.
inline Board DecodeBoard(const Family& family, const Input& in, size_t at) {
  Board b;
  const unsigned head = in[at];
  b.filter = family.filters[head & 3];
  family.kind(head >> 2 & 3, &b);
  b.chips = b.filter == Filter::kOnyxVMap ? 1 : 1 + (head >> 4 & 1);
  const unsigned feed = head >> 5 & 3;
  b.wrapped = feed == 1;
  b.usb = feed == 2 && (b.filter == Filter::kGarnet || b.filter == Filter::kGarnetMap);
  b.byChannel = (head >> 7) != 0;
  const int rxMask = (1 << b.RxPerChip()) - 1;
  const int txMask = (1 << b.TxPerChip()) - 1;
  for (int k = 0; k < b.chips; ++k) {
    b.rxBits[k] = static_cast<int>(in[at + 1] >> (4 * k)) & rxMask;
    b.txBits[k] = static_cast<int>(in[at + 2] >> (4 * k)) & txMask;
  }
  // No receive channel at all only where the filter refuses such a record
  // (the others fall back to channels the board does not send).
  if (b.EnabledChannels() == 0 && !((in[at + 5] >> 5 & 1) && Refused(b))) b.rxBits[0] = 1;
  if (b.txBits[0] == 0 && b.txBits[1] == 0) b.txBits[0] = 1;
  b.chirpsPerRow = 1 + static_cast<int>(in[at + 3] & 3);
  const unsigned samples = in[at + 3] >> 2 & 3;
  b.samples = b.IsRaw() ? 2 + 2 * static_cast<int>(samples & 1) : 2 + static_cast<int>(samples % 3);
  b.frames = 3 + static_cast<int>((in[at + 3] >> 4) % 10);
  const int range = b.CounterRange();
  b.firstCounter = range ? static_cast<int>((in[at + 4] | (in[at + 5] >> 4 & 1) << 8) % static_cast<unsigned>(range)) : 0;
  b.sendsDisabled = (in[at + 5] & 1) != 0;
  if (in[at + 5] >> 6 & 1) DecodeFields(in, at + 12, &b);
  Fit(&b);
  return b;
}

// The damage the input names on the board.
inline Damage DecodeDamage(const Board& b, const Input& in, size_t at) {
  std::vector<int> sent;
  for (int x = 0; x < b.Channels(); ++x)
    if (b.Sends(x)) sent.push_back(x);
  if (sent.empty()) return {};
  const int P = b.Chirps();
  const int perChannel = b.frames * P;
  const unsigned kind = in[at + 5] >> 1 & 7;
  const size_t p = at + 6;
  // The bytes of one lane (the serial stream: of all sent channels).
  const size_t laneBytes =
      static_cast<size_t>(perChannel) * static_cast<size_t>(b.PacketLength()) * (b.Lanes() == 1 ? sent.size() : 1);
  const auto lane = [&](unsigned v) { return v == 0 || b.Lanes() == 1 ? -1 : static_cast<int>((v - 1) % static_cast<unsigned>(b.Lanes())); };
  switch (kind) {
    case 0: return {};
    case 3:
      return Damage::Range(lane(in[p] >> 1), in.U16(p + 1) % laneBytes, 1 + in.U16(p + 3) % laneBytes,
                           in[p] & 1 ? Harm::kZero : Harm::kRemove);
    case 4: {
      const size_t most = 2 * static_cast<size_t>(b.PacketLength()) + 5;
      return Damage::Insert(lane(in[p] >> 1), static_cast<int>(in.U16(p + 1)), 1 + in[p + 3] % most,
                            in[p] & 1 ? Harm::kZero : Harm::kSample, static_cast<int>(in[p + 4]));
    }
    default: {
      const int count = kind == 2 ? 1 + static_cast<int>(in[p + 4] % static_cast<unsigned>(2 * P)) : 1;
      Damage d = Damage::Packets(b, sent[in[p] % sent.size()], 1, 0, count, static_cast<Harm>(in[p + 1] % kHarms),
                                 static_cast<int>(in[p + 5]));
      d.first = static_cast<int>(in.U16(p + 2) % static_cast<unsigned>(perChannel));
      return d;
    }
  }
}

// Item ends for the input's item sizes from byte `from` on (whole without them).
inline std::vector<size_t> DecodeItems(const Sent& sent, const Input& in, bool items, size_t from) {
  if (sent.board.wrapped) return sent.itemEnds;
  std::vector<size_t> ends;
  if (sent.stream.empty()) return ends;
  if (items && in.size > from) {
    static const size_t large[8] = {255, 512, 1000, 2048, 4096, 8192, 16384, 40960};
    size_t next = from;
    for (size_t at = 0;;) {
      const unsigned v = in[next];
      at += v < 0xF8 ? 1 + v : large[v - 0xF8];
      if (at >= sent.stream.size()) break;
      ends.push_back(at);
      next = next + 1 < in.size ? next + 1 : from;
    }
  }
  ends.push_back(sent.stream.size());
  return ends;
}

// The started filter of a kind, one per kind for the whole process (a
// start costs a delivery thread); each input begins a fresh run state.
inline split_test::StartedFilter& FilterFor(Filter f, tagRADARPARAMETER* param) {
  static std::unique_ptr<split_test::StartedFilter> filters[kFilters];
  std::unique_ptr<split_test::StartedFilter>& slot = filters[static_cast<int>(f)];
  if (!slot) {
    // A replaying queue waits for its output instead of dropping frames.
    gRadarParameter.ReplayFlag = 1;
    Board b;
    b.filter = f;
    BoardRecord(b, param);
    slot = std::make_unique<split_test::StartedFilter>(MakeFilter(f), param);
  }
  return *slot;
}

// Feeds the damaged stream to the board's filter and judges what comes
// out (inside a documented limit the judge skips its loss checks and the
// values the limit puts in doubt, nothing else); on a finding prints the
// judge's line, named, and aborts.
inline void RunAndJudge(const char* name, const Sent& sent, const std::vector<size_t>& ends) {
  static tagRADARPARAMETER param;
  split_test::StartedFilter& filter = FilterFor(sent.board.filter, &param);
  BoardRecord(sent.board, &param);
  filter.Feed(sent.stream, ends, sent.board.wrapped ? sent.itemChannels : std::vector<int>{});
  const std::vector<Lane> out = filter.Finish();
  const std::string fault = Judge(sent, out);
  if (fault.empty()) return;
  std::string fed = sent.board.wrapped ? "as the MCU wrapper's items" : ends.size() == 1 ? "whole" : "in items of";
  for (size_t i = 0; i < ends.size() && ends.size() > 1 && !sent.board.wrapped && i < 8; ++i)
    fed += " " + std::to_string(ends[i] - (i ? ends[i - 1] : 0));
  if (ends.size() > 8 && !sent.board.wrapped) fed += " ..";
  std::fprintf(stderr, "%s: %s; fed %s\n", name, fault.c_str(), fed.c_str());
  std::abort();
}

// A whole input of a target: the board, damage and feed from byte `at` on.
inline void Explore(const char* name, const Family& family, const Input& in, size_t at) {
  const Board b = DecodeBoard(family, in, at);
  const Sent sent = Send(b, DecodeDamage(b, in, at));
  const size_t items = at + ((in[at + 5] >> 6 & 1) ? 15 : 12);
  RunAndJudge(name, sent, DecodeItems(sent, in, (in[at + 5] >> 7) != 0, items));
}

}  // namespace frame_loss_fuzz
