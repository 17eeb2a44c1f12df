// A Garnet board's range-FFT stream with packets lost, zeroed or damaged,
// for the lost-packet tests and fuzz target, and the judge of the frames
// the chirp filter makes of it.
//
// The board: Garnet D, one or two chips (one transmit row each), any
// receive channels enabled, 1 to 4 chirps per row, 2 to 4 samples, DS
// rate 1, every chirp an output row, either packet layout; on a serial
// source (one stream) or on the USB board (one lane per receive channel,
// chip 0's two then chip 1's, byte by byte; a disabled channel's lane
// carries zeros). Frame after frame it sends chirp by chirp the enabled
// channels' packets in channel order.
//
// Every sample word names its radar frame, chirp, channel and sample
// twice: the I value in one code, the Q value in another (with one of a
// few offsets that keeps the checksum clear of the head and tail bytes).
// A word with one byte changed, or with bytes zeroed, names nothing
// another packet sends, and no byte of a word reads as a head or tail
// byte, so a search from a damaged packet finds the next real head.
//
// Damage, one per stream: consecutive packets of one channel (one packet
// or a burst) removed, zeroed or damaged alike; or a byte range removed or
// zeroed, of the serial stream, of one lane, or of every lane alike (whole
// interleave groups of the USB board's stream). Bytes of the USB board's
// stream that are not whole groups are never removed: the lanes after them
// would rotate, which no parser can undo.
//
// The judge: every intact radar frame (no packet of it touched by the
// damage) comes out once, in order, with exactly its values in the enabled
// channels' lanes; no frame that comes out holds values of two radar
// frames (values of touched packets do not count: a damaged packet may
// carry anything, and one whose tag or chip bits changed may land in a
// disabled channel's lanes, which go out as they stand); no radar frame
// comes out twice or after a later one. Frames the damage touched may be
// lost.
//
// Limits, where the stream cannot show which radar frame a packet belongs
// to, so the judge does not apply (Limit names them): Q is a channel's
// packets in one frame.
//  (a) the old layout with one chirp group (one chirp per row): one packet
//      per channel both starts and ends a frame;
//  (b) the old layout where every enabled channel loses Q or more
//      consecutive packets: its chirp indices run on without a gap and the
//      frames on both sides of the loss look like one;
//  (c) on the USB board, a lane that loses Q or more packets for good
//      (bytes gone) against another lane: it runs a whole frame ahead.
#pragma once

#include "procyra/pipeline/SplitStreamTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace garnet_loss {

using garnet_test::Append;
using garnet_test::Bytes;
using split_test::Lane;

// What the board is set to send.
struct Board {
  int newFormat = 0;       // NewDataFormat
  bool usb = false;        // the USB board's lanes, else one serial stream
  int chips = 1;           // 1 or 2, one transmit row each
  int rxBits[2] = {3, 0};  // RxChannelBit per chip
  int chirpsPerRow = 2;    // 1..4
  int samples = 2;         // 2..4
  int frames = 6;          // radar frames sent, numbered from 1
  int firstCounter = 1;    // new layout: the frame counter of frame 1

  int Chirps() const { return chips * chirpsPerRow; }  // per frame: Q
  int Channels() const { return 2 * chips; }
  bool Enabled(int channel) const { return (rxBits[channel / 2] >> (channel % 2) & 1) != 0; }
  int PacketLength() const { return 4 * samples + 8; }
};

inline void BoardRecord(const Board& b, tagRADARPARAMETER* p) {
  split_test::ChirpRecord(p, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.NewDataFormat = b.newFormat;
  c.SourceType = b.usb ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  c.ChipCount = b.chips;
  for (int chip = 0; chip < b.chips; ++chip) {
    c.TxChannelBit[chip] = 1;
    c.RxChannelBit[chip] = b.rxBits[chip];
    c.SPIChannels[chip] = 1;
  }
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = w._1DFFTOutputRows = b.Chirps();
    w._1DFFTOutputStartRow = 0;
    w.SamplesPerChirp = b.samples;
  }
}

// ----------------------------------------------------------------- values

// Two base-254 digits per value; a digit is any byte but the head and tail.
inline unsigned char DigitByte(int d) { return static_cast<unsigned char>(d + (d >= 0x55) + (d >= 0xA9)); }
inline int ByteDigit(unsigned char b) { return b == 0x55 || b == 0xAA ? -1 : b - (b > 0x55) - (b > 0xAA); }

// The Q code: N x kCodeFactor + kCodeBase + salt x kSaltStep mod 254^2,
// salt 0..kSalts-1. Checked for every name below kNames: changing one
// byte of I, or zeroing a run of a word's bytes, never gives a word that
// decodes to another name of a frame.
constexpr int kCodeRange = 254 * 254;
constexpr int kCodeFactor = 15071;
constexpr int kCodeBase = 2757;
constexpr int kSaltStep = 257;
constexpr int kSalts = 8;
constexpr int kNames = 12000;

inline int QCode(int name, int salt) {
  return static_cast<int>((int64_t{name} * kCodeFactor + kCodeBase + salt * kSaltStep) % kCodeRange);
}
inline int16_t CodeValue(int code) {
  return static_cast<int16_t>(DigitByte(code / 254) << 8 | DigitByte(code % 254));
}
inline int ValueCode(int16_t v) {
  const int hi = ByteDigit(static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8));
  const int lo = ByteDigit(static_cast<unsigned char>(v & 0xFF));
  return hi < 0 || lo < 0 ? -1 : hi * 254 + lo;
}

// Frame f, chirp c, channel x, sample k as one number.
inline int NameOf(const Board& b, int f, int c, int x, int k) {
  return ((f * b.Chirps() + c) * b.Channels() + x) * b.samples + k;
}

struct Name {
  int frame, chirp, channel, sample;
};

// The name a word carries; none for a word no packet sends.
inline std::optional<Name> Decode(const Board& b, int16_t i, int16_t q) {
  const int name = ValueCode(i);
  const int code = ValueCode(q);
  if (name < 0 || code < 0 || name >= kNames) return std::nullopt;
  bool tied = false;
  for (int salt = 0; salt < kSalts && !tied; ++salt) tied = QCode(name, salt) == code;
  if (!tied) return std::nullopt;
  Name n;
  n.sample = name % b.samples;
  n.channel = name / b.samples % b.Channels();
  n.chirp = name / b.samples / b.Channels() % b.Chirps();
  n.frame = name / b.samples / b.Channels() / b.Chirps();
  if (n.frame < 1 || n.frame > b.frames) return std::nullopt;
  return n;
}

// The sample words of a packet, with the first salt that keeps both
// checksum bytes off the head and tail bytes.
inline garnet_test::Samples Words(const Board& b, int f, int c, int x) {
  garnet_test::Samples words;
  for (int salt = 0; salt < kSalts; ++salt) {
    words.clear();
    uint16_t sum = 0;
    for (int k = 0; k < b.samples; ++k) {
      const int name = NameOf(b, f, c, x, k);
      words.push_back({CodeValue(name), CodeValue(QCode(name, salt))});
      sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(words.back().first) +
                                  static_cast<uint16_t>(words.back().second));
    }
    if (ByteDigit(static_cast<unsigned char>(sum >> 8)) >= 0 && ByteDigit(static_cast<unsigned char>(sum)) >= 0) break;
  }
  return words;
}

// The channel tag: the old layout's 2 and 6 on chip 0, 4 and 8 on chip 1;
// the new layout's 2 and 6 on both, its chip in the tail info byte.
inline uint32_t Header(const Board& b, int chirp, int channel) {
  const int rx = channel % 2;
  if (b.newFormat) return garnet_test::HeaderNew(rx, 2, chirp, b.samples);
  const int tag = channel / 2 ? (rx ? 8 : 4) : (rx ? 6 : 2);
  return garnet_test::HeaderOld(tag, chirp, b.samples);
}

inline Bytes PacketBytes(const Board& b, int f, int c, int x) {
  const int tail = b.newFormat ? ((b.firstCounter + f - 1) & 0xF) << 4 | x / 2 : c & 0xF;
  return garnet_test::Packet(Header(b, c, x), Words(b, f, c, x), static_cast<unsigned char>(tail));
}

// What the filter must emit for radar frame f as its frame id: per
// transmit row r and lane, chirp c = g x chips + r at chirp group g.
inline std::vector<Lane> FrameLanes(const Board& b, int f, uint64_t id) {
  std::vector<Lane> out;
  const size_t values = static_cast<size_t>(b.Chirps() * b.samples);
  for (int r = 0; r < b.chips; ++r)
    for (int lane = 0; lane < 2 * b.Channels(); ++lane) {
      Lane l{id, r, lane, std::vector<int16_t>(values)};
      const int x = lane / 2;
      if (b.Enabled(x))
        for (int g = 0; g < b.chirpsPerRow; ++g) {
          const garnet_test::Samples words = Words(b, f, g * b.chips + r, x);
          for (int k = 0; k < b.samples; ++k)
            l.values[static_cast<size_t>(g * b.samples + k)] = lane % 2 ? words[k].second : words[k].first;
        }
      out.push_back(std::move(l));
    }
  return out;
}

// ----------------------------------------------------------------- damage

enum class Harm {
  kRemove,    // bytes gone
  kZero,      // bytes zeroed
  kHead,      // head byte set to arg (0xAB when arg is a head or tail byte)
  kTail,      // tail byte changed
  kTag,       // channel tag bits 0
  kCount,     // sample count bits changed
  kSample,    // one sample byte changed (arg: which and how)
  kChecksum,  // a checksum byte changed, data kept
  kChirp,     // chirp counter changed: a wrong chirp index (arg picks it)
  kShort,     // cut short by 1 + arg mod (L - 1) bytes
};
constexpr int kHarms = 10;

// Whether a packet so harmed still carries its data.
inline bool Keeps(Harm h) { return h == Harm::kSample || h == Harm::kChecksum; }
// Whether its bytes are gone for good.
inline bool Gone(Harm h) { return h == Harm::kRemove || h == Harm::kShort; }

struct Damage {
  enum class Kind { kNone, kPackets, kRange };
  Kind kind = Kind::kNone;
  Harm harm = Harm::kRemove;
  int arg = 0;
  // kPackets: count packets of channel from its packet `first`
  // ((frame - 1) x Q + chirp).
  int channel = 0;
  int first = 0;
  int count = 1;
  // kRange (kRemove or kZero): bytes [from, from + length) of lane `lane`
  // (USB board), or of every lane alike (-1: the serial stream, or whole
  // groups of the USB board's stream).
  int lane = -1;
  size_t from = 0;
  size_t length = 0;

  // count packets of channel from frame f's chirp c on.
  static Damage Packets(const Board& b, int channel, int f, int c, int count, Harm harm, int arg = 0) {
    Damage d;
    d.kind = Kind::kPackets;
    d.channel = channel;
    d.first = (f - 1) * b.Chirps() + c;
    d.count = count;
    d.harm = harm;
    d.arg = arg;
    return d;
  }
  static Damage Range(int lane, size_t from, size_t length, Harm harm) {
    Damage d;
    d.kind = Kind::kRange;
    d.lane = lane;
    d.from = from;
    d.length = length;
    d.harm = harm;
    return d;
  }
};

// Where frame f's chirp c of channel x begins, undamaged: in the serial
// stream, or in its lane on the USB board.
inline size_t PacketOffset(const Board& b, int f, int c, int x) {
  size_t before = static_cast<size_t>(((f - 1) * b.Chirps() + c));
  if (!b.usb) {
    size_t enabled = 0;
    for (int y = 0; y < b.Channels(); ++y) enabled += b.Enabled(y);
    before *= enabled;
    for (int y = 0; y < x; ++y) before += b.Enabled(y);
  }
  return before * static_cast<size_t>(b.PacketLength());
}

// A byte that differs from byte and is neither a head nor a tail byte.
inline unsigned char Spoiled(unsigned char byte, int arg) {
  unsigned char v = static_cast<unsigned char>(byte ^ (1 + (arg & 0xFF) % 255));
  while (v == byte || v == 0xAA || v == 0x55) v = static_cast<unsigned char>(v + 1);
  return v;
}

inline void HarmPacket(const Board& b, Harm h, int arg, int chirp, int channel, Bytes& p) {
  const size_t L = p.size();
  switch (h) {
    case Harm::kRemove: p.clear(); break;
    case Harm::kZero: std::fill(p.begin(), p.end(), 0); break;
    case Harm::kHead: {
      const unsigned char v = static_cast<unsigned char>(arg);
      p[0] = v == 0xAA || v == 0x55 ? 0xAB : v;
      break;
    }
    case Harm::kTail: p[L - 1] = Spoiled(p[L - 1], arg); break;
    case Harm::kTag: p[1] &= 0x0F; break;
    case Harm::kCount: p[3] = Spoiled(p[3], arg); break;
    case Harm::kSample: {
      const size_t at = 4 + static_cast<size_t>(arg % (4 * b.samples));
      p[at] = Spoiled(p[at], arg / (4 * b.samples));
      break;
    }
    case Harm::kChecksum: {
      const size_t at = L - 4 + static_cast<size_t>(arg & 1);
      p[at] = Spoiled(p[at], arg >> 1);
      break;
    }
    case Harm::kChirp: {
      const uint32_t h24 = Header(b, (chirp + 1 + arg % 15) % 16, channel);
      p[1] = static_cast<unsigned char>(h24 >> 16);
      p[2] = static_cast<unsigned char>(h24 >> 8);
      p[3] = static_cast<unsigned char>(h24);
      break;
    }
    case Harm::kShort: p.resize(L - 1 - static_cast<size_t>(arg) % (L - 1)); break;
  }
}

// ----------------------------------------------------------------- sending

struct SentPacket {
  int frame, chirp, channel;
  bool touched = false;  // by the damage in any way
  bool lost = false;     // its data not delivered as sent
  bool gone = false;     // bytes of it removed
};

struct Sent {
  Board board;
  Damage damage;
  Bytes stream;
  std::vector<SentPacket> packets;  // in the order the board sent them
  std::vector<int> slots;           // per frame, chirp and channel: its packet, -1: not sent

  bool Touched(int f, int c, int x) const {
    const int i = slots[static_cast<size_t>(((f - 1) * board.Chirps() + c) * board.Channels() + x)];
    return i >= 0 && packets[static_cast<size_t>(i)].touched;
  }
  bool Intact(int f) const {
    for (const SentPacket& p : packets)
      if (p.frame == f && p.touched) return false;
    return true;
  }
  std::vector<int> IntactFrames() const {
    std::vector<int> out;
    for (int f = 1; f <= board.frames; ++f)
      if (Intact(f)) out.push_back(f);
    return out;
  }
};

// The board's bytes with the damage done.
inline Sent Send(const Board& b, const Damage& d) {
  // Names must stay below kNames.
  if (NameOf(b, b.frames + 1, 0, 0, 0) > kNames) std::abort();
  Sent s{b, d, {}, {}, std::vector<int>(static_cast<size_t>(b.frames * b.Chirps() * b.Channels()), -1)};
  const int Q = b.Chirps();
  const int lanes = b.usb ? b.Channels() : 1;
  std::vector<Bytes> laneBytes(static_cast<size_t>(lanes));
  // Where each packet lies in its lane, undamaged by a range.
  std::vector<std::pair<size_t, size_t>> spans;
  for (int f = 1; f <= b.frames; ++f)
    for (int c = 0; c < Q; ++c)
      for (int x = 0; x < b.Channels(); ++x) {
        if (!b.Enabled(x)) continue;
        SentPacket p{f, c, x};
        Bytes bytes = PacketBytes(b, f, c, x);
        const int j = (f - 1) * Q + c;
        if (d.kind == Damage::Kind::kPackets && x == d.channel && j >= d.first && j < d.first + d.count) {
          p.touched = true;
          p.lost = !Keeps(d.harm);
          p.gone = Gone(d.harm);
          HarmPacket(b, d.harm, d.arg, c, x, bytes);
        }
        s.slots[static_cast<size_t>(j * b.Channels() + x)] = static_cast<int>(s.packets.size());
        Bytes& to = laneBytes[static_cast<size_t>(b.usb ? x : 0)];
        spans.push_back({to.size(), to.size() + bytes.size()});
        Append(to, bytes);
        s.packets.push_back(p);
      }
  if (d.kind == Damage::Kind::kRange)
    for (int l = 0; l < lanes; ++l) {
      if (d.lane >= 0 && d.lane != l) continue;
      Bytes& bytes = laneBytes[static_cast<size_t>(l)];
      const size_t from = std::min(d.from, bytes.size());
      const size_t to = from + std::min(d.length, bytes.size() - from);
      for (size_t i = 0; i < s.packets.size(); ++i) {
        SentPacket& p = s.packets[i];
        if ((b.usb ? p.channel : 0) != l || spans[i].second <= from || spans[i].first >= to) continue;
        p.touched = p.lost = true;
        p.gone = d.harm == Harm::kRemove;
      }
      if (d.harm == Harm::kRemove)
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
      else
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to), 0);
    }
  s.stream = split_test::Interleave(std::move(laneBytes));
  return s;
}

// The limit that keeps the judge from a stream, or null.
inline const char* Limit(const Sent& s) {
  const Board& b = s.board;
  const int Q = b.Chirps();
  if (b.newFormat == 0 && b.chirpsPerRow == 1) return "old layout, one chirp group";
  // Per enabled channel: the longest run of its packets lost, and its
  // packets whose bytes are gone.
  bool everyLosesAFrame = true;
  int mostGone = 0;
  int leastGone = INT_MAX;
  for (int x = 0; x < b.Channels(); ++x) {
    if (!b.Enabled(x)) continue;
    int run = 0;
    int longest = 0;
    int gone = 0;
    for (const SentPacket& p : s.packets) {
      if (p.channel != x) continue;
      run = p.lost ? run + 1 : 0;
      longest = std::max(longest, run);
      gone += p.gone;
    }
    everyLosesAFrame &= longest >= Q;
    mostGone = std::max(mostGone, gone);
    leastGone = std::min(leastGone, gone);
  }
  if (b.newFormat == 0 && everyLosesAFrame) return "old layout, every channel lost a frame's worth";
  if (b.usb && mostGone - leastGone >= Q) return "a lane lost a frame's worth for good";
  return nullptr;
}

// ----------------------------------------------------------------- judging

inline std::string Describe(const Board& b) {
  std::ostringstream os;
  os << (b.newFormat ? "new layout" : "old layout") << (b.usb ? ", USB lanes" : ", serial") << ", " << b.chips
     << (b.chips > 1 ? " chips" : " chip") << ", rx " << b.rxBits[0];
  if (b.chips > 1) os << "+" << b.rxBits[1];
  os << ", " << b.chirpsPerRow << " chirps per row, " << b.samples << " samples, " << b.frames << " frames";
  if (b.newFormat) os << " counted from " << b.firstCounter;
  return os.str();
}

inline std::string Describe(const Board& b, const Damage& d) {
  static const char* const harms[kHarms] = {"removed", "zeroed",         "head byte changed", "tail byte changed",
                                           "tag 0",   "count changed",  "a sample byte changed",
                                           "checksum changed", "chirp index changed", "cut short"};
  std::ostringstream os;
  switch (d.kind) {
    case Damage::Kind::kNone: return "no damage";
    case Damage::Kind::kPackets:
      os << d.count << (d.count > 1 ? " packets" : " packet") << " of channel " << d.channel << " from frame "
         << d.first / b.Chirps() + 1 << " chirp " << d.first % b.Chirps() << " "
         << harms[static_cast<int>(d.harm)];
      if (d.harm == Harm::kHead) os << " to 0x" << std::hex << std::uppercase << (d.arg & 0xFF) << std::dec;
      if (d.harm == Harm::kShort) os << " by " << 1 + d.arg % (b.PacketLength() - 1);
      if (d.harm == Harm::kChirp) os << " to " << (d.first % b.Chirps() + 1 + d.arg % 15) % 16 << " (first)";
      return os.str();
    case Damage::Kind::kRange:
      os << (d.lane >= 0 ? "lane " + std::to_string(d.lane) + " bytes " : b.usb ? "groups " : "bytes ") << d.from
         << ".." << d.from + d.length << " " << harms[static_cast<int>(d.harm)];
      return os.str();
  }
  return "";
}

// One frame the filter emitted, as read from its values.
struct OutFrame {
  uint64_t id = 0;
  std::vector<std::set<int>> seen;  // per channel: radar frames its untouched values name
  std::set<int> frames;             // all of them
  bool exact = false;               // exactly the one radar frame it names
  std::string differs;              // naming one radar frame, not exactly: where first
};

// The lanes of the enabled channels alike (a disabled channel's lanes go
// out as they stand: a damaged packet whose tag or chip bits changed may
// have landed there).
inline bool SameValues(const Board& board, const std::vector<Lane>& a, const std::vector<Lane>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].row != b[i].row || a[i].channel != b[i].channel ||
        (board.Enabled(a[i].channel / 2) && a[i].values != b[i].values))
      return false;
  return true;
}

// Splits the output into frames and reads them; what is wrong with its
// shape, or "".
inline std::string ReadOut(const Sent& s, const std::vector<Lane>& out, std::vector<OutFrame>* frames) {
  const Board& b = s.board;
  const size_t items = static_cast<size_t>(b.chips * 2 * b.Channels());
  const size_t values = static_cast<size_t>(b.Chirps() * b.samples);
  for (size_t at = 0; at < out.size(); at += items) {
    OutFrame o;
    o.id = out[at].id;
    if (at + items > out.size()) return "frame id " + std::to_string(o.id) + " has too few items";
    const std::vector<Lane> lanes(out.begin() + static_cast<std::ptrdiff_t>(at),
                                  out.begin() + static_cast<std::ptrdiff_t>(at + items));
    for (size_t i = 0; i < items; ++i) {
      const Lane& l = lanes[i];
      if (l.id != o.id || l.row != static_cast<int>(i) / (2 * b.Channels()) ||
          l.channel != static_cast<int>(i) % (2 * b.Channels()) || l.values.size() != values)
        return "frame id " + std::to_string(o.id) + " item " + std::to_string(i) + " out of shape";
    }
    o.seen.resize(static_cast<size_t>(b.Channels()));
    for (size_t i = 0; i < items; i += 2)
      for (size_t v = 0; v < values; ++v) {
        const std::optional<Name> n = Decode(b, lanes[i].values[v], lanes[i + 1].values[v]);
        if (!n || s.Touched(n->frame, n->chirp, n->channel)) continue;
        o.seen[i % (2 * static_cast<size_t>(b.Channels())) / 2].insert(n->frame);
        o.frames.insert(n->frame);
      }
    if (o.frames.size() == 1) {
      const std::vector<Lane> want = FrameLanes(b, *o.frames.begin(), o.id);
      o.exact = SameValues(b, lanes, want);
      for (size_t i = 0; i < items && !o.exact && o.differs.empty(); ++i)
        for (size_t v = 0; v < values && b.Enabled(lanes[i].channel / 2); ++v) {
          if (lanes[i].values[v] == want[i].values[v]) continue;
          const size_t iq = i - i % 2;
          const std::optional<Name> n = Decode(b, lanes[iq].values[v], lanes[iq + 1].values[v]);
          std::ostringstream os;
          os << "row " << lanes[i].row << " channel " << lanes[i].channel / 2 << " chirp group "
             << v / static_cast<size_t>(b.samples) << " holds ";
          if (n)
            os << "frame " << n->frame << " chirp " << n->chirp << " channel " << n->channel;
          else
            os << (lanes[iq].values[v] == 0 && lanes[iq + 1].values[v] == 0 ? "zeros" : "no name");
          o.differs = os.str();
          break;
        }
    }
    frames->push_back(std::move(o));
  }
  return "";
}

// An emitted frame in a few characters: the radar frame it holds exactly
// ("4"), not exactly ("4~"), the radar frames of each enabled channel when
// it holds several ("(4,5|4)"), "?" when no value names a frame.
inline std::string Token(const Board& b, const OutFrame& o) {
  if (o.frames.empty()) return "?";
  if (o.frames.size() == 1) return std::to_string(*o.frames.begin()) + (o.exact ? "" : "~");
  std::string t = "(";
  for (int x = 0; x < b.Channels(); ++x) {
    if (!b.Enabled(x)) continue;
    if (t.size() > 1) t += "|";
    std::string list;
    for (int f : o.seen[static_cast<size_t>(x)]) list += (list.empty() ? "" : ",") + std::to_string(f);
    t += list.empty() ? "-" : list;
  }
  return t + ")";
}

// The emitted frames around index at, in tokens.
inline std::string Tokens(const Board& b, const std::vector<OutFrame>& frames, size_t at) {
  const size_t from = at > 12 ? at - 12 : 0;
  const size_t to = std::min(frames.size(), from + 28);
  std::string t = from > 0 ? "... " : "";
  for (size_t i = from; i < to; ++i) t += Token(b, frames[i]) + " ";
  if (to < frames.size()) t += "...";
  if (frames.empty()) t = "nothing";
  return t;
}

// What is wrong with what came out of the damaged stream, in a few words;
// "" when the judge finds nothing.
inline std::string Judge(const Sent& s, const std::vector<Lane>& out) {
  const Board& b = s.board;
  std::vector<OutFrame> frames;
  std::string fault = ReadOut(s, out, &frames);
  size_t at = frames.size();
  std::set<int> came;
  int last = 0;
  for (size_t i = 0; i < frames.size() && fault.empty(); ++i) {
    const OutFrame& o = frames[i];
    at = i;
    if (o.frames.size() > 1) {
      fault = "a frame mixes radar frames " + Token(b, o);
    } else if (o.frames.size() == 1) {
      const int f = *o.frames.begin();
      if (came.count(f))
        fault = "radar frame " + std::to_string(f) + " came out twice";
      else if (f < last)
        fault = "radar frame " + std::to_string(f) + " came out after " + std::to_string(last);
      else if (s.Intact(f) && !o.exact)
        fault = "intact radar frame " + std::to_string(f) + " came out with wrong values (" + o.differs + ")";
      came.insert(f);
      last = f;
    }
  }
  if (fault.empty())
    for (int f : s.IntactFrames())
      if (!came.count(f)) {
        fault = "intact radar frame " + std::to_string(f) + " lost";
        at = frames.size();
        for (size_t i = 0; i < frames.size(); ++i)
          if (frames[i].frames.size() == 1 && *frames[i].frames.begin() > f) {
            at = i;
            break;
          }
        break;
      }
  if (fault.empty()) return "";
  return fault + "; sent " + Describe(b) + ", " + Describe(b, s.damage) + "; out: " + Tokens(b, frames, at);
}

// Whether exactly the radar frames listed came out, as frames 1, 2, ..;
// "" when they did, else what came out.
inline std::string Exactly(const Sent& s, const std::vector<Lane>& out, const std::vector<int>& expected) {
  std::vector<Lane> lanes;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::vector<Lane> frame = FrameLanes(s.board, expected[i], i + 1);
    lanes.insert(lanes.end(), frame.begin(), frame.end());
  }
  if (out == lanes) return "";
  std::vector<OutFrame> frames;
  std::string shape = ReadOut(s, out, &frames);
  size_t at = 0;
  while (at < frames.size() && at < expected.size() && frames[at].exact &&
         *frames[at].frames.begin() == expected[at] && frames[at].id == at + 1)
    ++at;
  std::string want;
  for (size_t i = at > 12 ? at - 12 : 0; i < std::min(expected.size(), at + 16); ++i)
    want += std::to_string(expected[i]) + " ";
  return (shape.empty() ? "" : shape + "; ") + "out: " + Tokens(s.board, frames, at) + "; expected: " + want;
}

// Whether radar frames first..last came out exactly, in order, as frames
// with consecutive ids, and no other frame holds their values; "" when so.
inline std::string ExactFrom(const Sent& s, const std::vector<Lane>& out, int first) {
  std::vector<OutFrame> frames;
  std::string fault = ReadOut(s, out, &frames);
  if (!fault.empty()) return fault;
  int next = first;
  uint64_t id = 0;
  size_t at = 0;
  for (; at < frames.size(); ++at) {
    const OutFrame& o = frames[at];
    if (o.frames.empty() || *o.frames.rbegin() < first) continue;
    if (!o.exact || *o.frames.begin() != next || (next > first && o.id != id + 1)) break;
    ++next;
    id = o.id;
  }
  if (at == frames.size() && next == s.board.frames + 1) return "";
  return "frames from " + std::to_string(first) + " not exact: out: " + Tokens(s.board, frames, at);
}

}  // namespace garnet_loss
