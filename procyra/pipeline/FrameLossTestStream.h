// Test support: a board's stream for every data filter that puts frames
// together from packets, damaged once, and the judge of the frames the
// filter makes of it; for the loss tests and the loss fuzz targets.
//
// The boards (Board): the Garnet chirp filter (Garnet D or E, either packet
// layout), the Quartz B, Onyx V and Quartz C chirp filters (range FFT or
// "ds_raw"), the Quartz A filter ("has_fft" or "ds_raw") and the four map
// filters (Garnet in the new layout, Quartz B, Quartz C, Onyx V); one or
// two chips, any receive and transmit channels, 1 to 4 chirps per transmit
// row, 2 to 4 samples (maps: windows of 2 rows of that many cells), frame
// counters or marks from anywhere in their range. Fed as one serial
// stream, as the MCU wrapper's per-channel streams (one item per packet,
// of its channel's stream) or, on the Garnet filters, as the USB board's
// lanes (one per receive channel, two per chip, byte by byte; a lane the
// board does not send carries zeros). Frame after frame the board sends
// chirp by chirp (a chirp's packets in channel order, chip 0's before chip
// 1's; map packets transmitter by transmitter) or channel by channel, the
// enabled channels' packets and, when it sends them, the disabled ones'.
//
// Every value names its radar frame, packet of the channel's frame (chirp,
// or the transmitter of a map), channel and sample. Words of two values
// name it twice: the I value in one code, the Q value in another tied by a
// salt that keeps the checksum clear of the head and tail bytes; a word
// with one byte changed or a run of bytes zeroed names nothing another
// packet sends. Single values (the raw kinds) name it once, and the judge
// reads a packet's values only together: all of them must name one packet
// in order. No byte of a value reads as a head or tail byte, so a search
// from a damaged packet finds the next real head.
//
// Damage, one per stream (Damage): consecutive packets of one channel (one
// packet or a burst) removed, zeroed, cut short, repeated or damaged alike
// (head, header byte, tail byte, checksum, a sample byte, the chirp index,
// the frame counter or mark read as a later or the previous frame's, the
// receive channel field set to another channel); a byte range removed or
// zeroed; bytes added between two packets. Ranges and added bytes fall in
// the serial stream, one lane or every lane alike (on the USB board whole
// interleave groups: bytes of it that are not whole groups would rotate
// the lanes after them, which no parser can undo).
//
// The judge (Judge) and what it allows (MayBeLost, Limit): see there.
#pragma once

#include "procyra/pipeline/RadarDataFilterCommon.h"
#include "procyra/pipeline/SplitStreamTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace frame_loss {

using garnet_test::Append;
using garnet_test::Bytes;
using split_test::Lane;

enum class Filter { kGarnet, kQuartzB, kOnyxV, kQuartzC, kQuartzA, kGarnetMap, kQuartzBMap, kQuartzCMap, kOnyxVMap };
constexpr int kFilters = 9;

// The data kind of the chirp filters: "1dfft" ("has_fft" on Quartz A), "has_fft" or "ds_raw".
enum class Kind { kFFT, kHasFFT, kRaw };

// What the board is set to send.
struct Board {
  Filter filter = Filter::kGarnet;
  bool garnetE = false;    // Garnet chirps: Garnet E, else Garnet D
  int newFormat = 0;       // Garnet chirps: NewDataFormat
  Kind kind = Kind::kFFT;  // Quartz B, Onyx V, Quartz C, Quartz A chirps
  bool usb = false;        // the USB board's lanes (Garnet filters only)
  bool wrapped = false;    // the MCU wrapper's per-channel streams
  bool byChannel = false;  // a frame sent channel by channel
  bool sendsDisabled = false;  // the disabled receive channels' packets sent too
  int chips = 1;               // 1 or 2
  int rxBits[2] = {3, 0};      // RxChannelBit per chip
  int txBits[2] = {1, 0};      // TxChannelBit per chip (Quartz B, Onyx V, Quartz C and their maps)
  int chirpsPerRow = 2;        // 1..4 (maps: one packet per transmitter)
  int samples = 2;             // 2..4 (raw kinds 2 or 4; maps: cells per window row)
  int frames = 6;              // radar frames sent, numbered from 1
  int firstCounter = 1;        // the frame counter or mark of frame 1

  bool IsMap() const { return filter >= Filter::kGarnetMap; }
  bool IsRaw() const {
    return kind == Kind::kRaw && (filter == Filter::kQuartzB || filter == Filter::kOnyxV ||
                                  filter == Filter::kQuartzC || filter == Filter::kQuartzA);
  }
  bool Garnet1D() const { return filter == Filter::kGarnet; }
  int RxPerChip() const {
    return filter == Filter::kGarnet || filter == Filter::kGarnetMap || filter == Filter::kOnyxV ||
                   filter == Filter::kOnyxVMap
               ? 2
               : 4;
  }
  int TxPerChip() const {
    switch (filter) {
      case Filter::kQuartzB:
      case Filter::kQuartzC:
      case Filter::kQuartzBMap:
      case Filter::kQuartzCMap: return 2;
      case Filter::kOnyxV:
      case Filter::kOnyxVMap: return 3;
      default: return 1;
    }
  }
  int Channels() const { return chips * RxPerChip(); }
  // Transmit rows of an emitted frame.
  int TxRows() const { return chips * TxPerChip(); }
  bool Enabled(int channel) const {
    return (rxBits[channel / RxPerChip()] >> (channel % RxPerChip()) & 1) != 0;
  }
  bool Sends(int channel) const { return Enabled(channel) || sendsDisabled; }
  int EnabledChannels() const {
    int n = 0;
    for (int x = 0; x < Channels(); ++x) n += Enabled(x);
    return n;
  }
  // Whether the transmit bits choose the rows (else every chip's one
  // transmitter sends, row = chip).
  bool TxByBits() const { return TxPerChip() > 1; }
  // The enabled transmitters' physical rows, chip by chip.
  std::vector<int> Transmitters() const {
    std::vector<int> out;
    for (int t = 0; t < TxRows(); ++t)
      if (!TxByBits() || (txBits[t / TxPerChip()] >> (t % TxPerChip()) & 1)) out.push_back(t);
    return out;
  }
  // Packets of a channel in one frame: its chirps, one per transmitter of
  // a map (one per channel on Garnet).
  int Chirps() const {
    const int m = static_cast<int>(Transmitters().size());
    if (filter == Filter::kGarnetMap) return 1;
    if (IsMap()) return m;
    return m * chirpsPerRow;
  }
  // Values (or cells) of a packet.
  int Values() const { return IsMap() ? 2 * samples : samples; }
  int PacketLength() const { return (IsRaw() && filter != Filter::kQuartzA ? 2 : 4) * Values() + 8; }
  // Where the frame counters or marks wrap; 0: none (the Garnet old layout).
  int CounterRange() const {
    switch (filter) {
      case Filter::kGarnet: return newFormat ? 16 : 0;
      case Filter::kQuartzA:
      case Filter::kQuartzBMap:
      case Filter::kOnyxVMap: return 256;
      case Filter::kGarnetMap: return 512;
      default: return 16;
    }
  }
  // The counter frame f carries (f may lie before 1 or after the last).
  int Counter(int f) const {
    const int range = std::max(CounterRange(), 1);
    return ((firstCounter + f - 1) % range + range) % range;
  }
  // Values per emitted lane.
  int LaneValues() const { return IsMap() ? Values() : Chirps() * samples; }
  // Byte lanes: one serial stream, else one per receive channel.
  int Lanes() const { return usb || wrapped ? Channels() : 1; }
  int LaneOf(int channel) const { return usb || wrapped ? channel : 0; }
};

inline const char* FilterName(Filter f) {
  static const char* const names[kFilters] = {"Garnet chirps",  "Quartz B chirps", "Onyx V chirps",
                                              "Quartz C chirps", "Quartz A chirps", "Garnet maps",
                                              "Quartz B maps",  "Quartz C maps",   "Onyx V maps"};
  return names[static_cast<int>(f)];
}

inline std::unique_ptr<CRadarDataFilter> MakeFilter(Filter f) {
  switch (f) {
    case Filter::kGarnet: return std::make_unique<CRadarDataFilter_Garnet_1DFFT>();
    case Filter::kQuartzB: return std::make_unique<CRadarDataFilter_QuartzB_1DFFT>();
    case Filter::kOnyxV: return std::make_unique<CRadarDataFilter_OnyxV_1DFFT>();
    case Filter::kQuartzC: return std::make_unique<CRadarDataFilter_QuartzC_1DFFT>();
    case Filter::kQuartzA: return std::make_unique<CRadarDataFilter_QuartzA>();
    case Filter::kGarnetMap: return std::make_unique<CRadarDataFilter_Garnet_2DFFT>();
    case Filter::kQuartzBMap: return std::make_unique<CRadarDataFilter_QuartzB_2DFFT>();
    case Filter::kQuartzCMap: return std::make_unique<CRadarDataFilter_QuartzC_2DFFT>();
    case Filter::kOnyxVMap: return std::make_unique<CRadarDataFilter_OnyxV_2DFFT>();
  }
  return nullptr;
}

// Whether the filter refuses the record (and must emit nothing): Quartz A
// and Quartz C without an enabled receive channel.
inline bool Refused(const Board& b) {
  return b.EnabledChannels() == 0 &&
         (b.filter == Filter::kQuartzA || b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap);
}

inline void BoardRecord(const Board& b, tagRADARPARAMETER* p) {
  static const int kChip[kFilters] = {RADAR_CHIP_GARNET_D, RADAR_CHIP_QUARTZ_B, RADAR_CHIP_ONYX_V,
                                      RADAR_CHIP_QUARTZ_C, RADAR_CHIP_QUARTZ_A, RADAR_CHIP_GARNET_D,
                                      RADAR_CHIP_QUARTZ_B, RADAR_CHIP_QUARTZ_C, RADAR_CHIP_ONYX_V};
  int chip = kChip[static_cast<int>(b.filter)];
  if (b.Garnet1D() && b.garnetE) chip = RADAR_CHIP_GARNET_E;
  int dataType = RADAR_DATA_2DFFT;
  if (!b.IsMap())
    dataType = b.IsRaw()                                                     ? RADAR_DATA_DS_RAW
               : b.kind == Kind::kHasFFT || b.filter == Filter::kQuartzA ? RADAR_DATA_HAS_FFT
                                                                            : RADAR_DATA_1DFFT;
  split_test::ChirpRecord(p, chip, dataType);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.NewDataFormat = b.filter == Filter::kGarnetMap ? 1 : b.newFormat;
  c.SourceType = b.usb ? RADAR_SOURCE_TALON2 : RADAR_SOURCE_SERIAL;
  c.ChipCount = b.chips;
  const bool quartzC = b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap;
  for (int k = 0; k < b.chips; ++k) {
    c.TxChannelBit[k] = b.TxByBits() ? b.txBits[k] : 1;
    c.RxChannelBit[k] = b.rxBits[k];
    // Quartz C: one stream per channel behind the MCU wrapper.
    c.SPIChannels[k] = quartzC && b.wrapped ? b.RxPerChip() : 1;
  }
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = w._1DFFTOutputRows = b.IsMap() ? 1 : b.Chirps();
    w._1DFFTOutputStartRow = 0;
    w.SamplesPerChirp = b.samples;
    w._2DFFTCalcSize = w._2DFFTOutputRows = 2;
    w._2DFFTOutputCols = b.samples;
    w._2DFFTOutputStartRow = w._2DFFTOutputStartCol = 0;
  }
}

// The stream an item of the MCU wrapper's channel feed goes to (the
// separator counts the streams over the chips' ports); a stream the
// filter does not have for a Quartz C chip without receive channels.
inline int StreamIndex(const Board& b, int channel) {
  if (b.filter != Filter::kQuartzC && b.filter != Filter::kQuartzCMap) return channel;
  int before = 0;
  int total = 0;
  for (int k = 0; k < b.chips; ++k) {
    const bool any = (b.rxBits[k] & 0xF) != 0;
    if (k < channel / 4) before += any ? 4 : 0;
    total += any ? 4 : 0;
  }
  return (b.rxBits[channel / 4] & 0xF) != 0 ? before + channel % 4 : total;
}

// ----------------------------------------------------------------- values

// Two base-254 digits per value; a digit is any byte but the head and tail
// bytes (0xAA and 0x55; on Quartz A 0xFF and 0xAA).
inline unsigned char DigitByte(int d) { return static_cast<unsigned char>(d + (d >= 0x55) + (d >= 0xA9)); }
inline int ByteDigit(unsigned char b) { return b == 0x55 || b == 0xAA ? -1 : b - (b > 0x55) - (b > 0xAA); }
inline unsigned char DigitByteA(int d) { return static_cast<unsigned char>(d + (d >= 0xAA)); }
inline int ByteDigitA(unsigned char b) { return b == 0xAA || b == 0xFF ? -1 : b - (b > 0xAA); }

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
// Quartz A's raw samples have 12 bits: 16 x 254 names.
constexpr int kRaw12Names = 16 * 254;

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
// The same in the board's alphabet.
inline int16_t CodeValue(const Board& b, int code) {
  if (b.filter != Filter::kQuartzA) return CodeValue(code);
  return static_cast<int16_t>(DigitByteA(code / 254) << 8 | DigitByteA(code % 254));
}
inline int ValueCode(const Board& b, int16_t v) {
  if (b.filter != Filter::kQuartzA) return ValueCode(v);
  const int hi = ByteDigitA(static_cast<unsigned char>(static_cast<uint16_t>(v) >> 8));
  const int lo = ByteDigitA(static_cast<unsigned char>(v & 0xFF));
  return hi < 0 || lo < 0 ? -1 : hi * 254 + lo;
}
// Quartz A's raw sample of a name: bits 11..8 name / 254, the low byte a
// digit; the filter extends bit 11 into the top four bits.
inline uint16_t Raw12(int name) { return static_cast<uint16_t>((name / 254) << 8 | DigitByteA(name % 254)); }
inline int Raw12Name(int16_t v) {
  const int lo = ByteDigitA(static_cast<unsigned char>(v & 0xFF));
  return lo < 0 ? -1 : (static_cast<uint16_t>(v) >> 8 & 0xF) * 254 + lo;
}

// Frame f, packet c of the channel's frame, channel x, sample (cell) k as one number.
inline int NameOf(const Board& b, int f, int c, int x, int k) {
  return ((f * b.Chirps() + c) * b.Channels() + x) * b.Values() + k;
}
inline int NameLimit(const Board& b) { return b.IsRaw() && b.filter == Filter::kQuartzA ? kRaw12Names : kNames; }

struct Name {
  int frame, chirp, channel, sample;
};

inline std::optional<Name> NameAt(const Board& b, int name) {
  if (name < 0 || name >= NameLimit(b)) return std::nullopt;
  Name n;
  n.sample = name % b.Values();
  n.channel = name / b.Values() % b.Channels();
  n.chirp = name / b.Values() / b.Channels() % b.Chirps();
  n.frame = name / b.Values() / b.Channels() / b.Chirps();
  if (n.frame < 1 || n.frame > b.frames) return std::nullopt;
  return n;
}

// The name a word carries; none for a word no packet sends.
inline std::optional<Name> Decode(const Board& b, int16_t i, int16_t q) {
  const int name = ValueCode(b, i);
  const int code = ValueCode(b, q);
  if (name < 0 || code < 0 || name >= kNames) return std::nullopt;
  bool tied = false;
  for (int salt = 0; salt < kSalts && !tied; ++salt) tied = QCode(name, salt) == code;
  if (!tied) return std::nullopt;
  return NameAt(b, name);
}

// The packet a raw packet's values name (all of them, in order); none
// for values of no one packet.
inline std::optional<Name> DecodeRaw(const Board& b, const int16_t* values) {
  std::optional<Name> first;
  for (int k = 0; k < b.samples; ++k) {
    const int name = b.filter == Filter::kQuartzA ? Raw12Name(values[k]) : ValueCode(values[k]);
    const std::optional<Name> n = NameAt(b, name);
    if (!n || n->sample != k) return std::nullopt;
    if (!first) first = n;
    if (n->frame != first->frame || n->chirp != first->chirp || n->channel != first->channel) return std::nullopt;
  }
  return first;
}

// Whether the packets carry a checksum the salt must keep clear of the
// head and tail bytes (Quartz A's packets have none).
inline bool Summed(const Board& b) { return b.filter != Filter::kQuartzA; }

// The sample words of a packet, with the first salt that keeps both
// checksum bytes off the head and tail bytes.
inline garnet_test::Samples Words(const Board& b, int f, int c, int x) {
  garnet_test::Samples words;
  for (int salt = 0; salt < kSalts; ++salt) {
    words.clear();
    uint16_t sum = 0;
    for (int k = 0; k < b.Values(); ++k) {
      const int name = NameOf(b, f, c, x, k);
      words.push_back({CodeValue(b, name), CodeValue(b, QCode(name, salt))});
      sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(words.back().first) +
                                  static_cast<uint16_t>(words.back().second));
    }
    if (!Summed(b) ||
        (ByteDigit(static_cast<unsigned char>(sum >> 8)) >= 0 && ByteDigit(static_cast<unsigned char>(sum)) >= 0))
      break;
  }
  return words;
}

// The values of a raw packet (one per sample; the checksum of the few
// values goes unsalted: a head byte it may hold starts no packet, as the
// length field that follows it names none).
inline std::vector<int16_t> RawValues(const Board& b, int f, int c, int x) {
  std::vector<int16_t> values;
  for (int k = 0; k < b.samples; ++k) {
    const int name = NameOf(b, f, c, x, k);
    values.push_back(b.filter == Filter::kQuartzA ? static_cast<int16_t>(Raw12(name)) : CodeValue(name));
  }
  return values;
}

// ----------------------------------------------------------------- packets

// The fields a packet names, as the board sets them or as damage changed
// them: the chirp index (Garnet, Quartz header fields), the frame whose
// counter or mark it carries, the receive channel, the transmitter of a map.
struct Fields {
  int chirp;
  int counterFrame;
  int channel;
  int tx;
};

// Where packet c of a channel's frame lands in an emitted frame: its
// transmit row and its first value in the lane (maps: every row).
struct Place {
  int row;
  int offset;
};
inline Place PlaceOf(const Board& b, int c) {
  if (b.IsMap()) return {b.filter == Filter::kGarnetMap ? 0 : b.Transmitters()[static_cast<size_t>(c)], 0};
  if (b.TxByBits()) {
    const std::vector<int> tx = b.Transmitters();
    const int m = static_cast<int>(tx.size());
    return {tx[static_cast<size_t>(c % m)], c / m * b.samples};
  }
  // One transmitter per chip: chirp c is row c mod chips, chirp group c / chips.
  return {c % b.chips, c / b.chips * b.samples};
}

inline Fields FieldsOf(const Board& b, int f, int c, int x) { return {c, f, x, PlaceOf(b, c).row}; }

// The Garnet chirp header: the old layout's tags 2 and 6 on chip 0, 4 and
// 8 on chip 1; the new layout's 2 and 6 on both, its chip in the tail info byte.
inline uint32_t Header(const Board& b, int chirp, int channel) {
  const int rx = channel % 2;
  if (b.newFormat) return garnet_test::HeaderNew(rx, 2, chirp, b.samples);
  const int tag = channel / 2 ? (rx ? 8 : 4) : (rx ? 6 : 2);
  return garnet_test::HeaderOld(tag, chirp, b.samples);
}

// Packet c of channel x in frame f with the given fields.
inline Bytes PacketWith(const Board& b, int f, int c, int x, const Fields& at) {
  const int rpc = b.RxPerChip();
  const int counter = b.Counter(at.counterFrame);
  const int inChip = at.channel % rpc;
  const int chip = at.channel / rpc;
  const int words = b.IsRaw() ? b.samples / 2 : b.Values();
  const int kind = b.IsRaw() ? 1 : 2;
  auto packet = [&](uint32_t header, unsigned char tail) {
    return b.IsRaw() ? garnet_test::PacketValues(header, RawValues(b, f, c, x), tail)
                     : garnet_test::Packet(header, Words(b, f, c, x), tail);
  };
  switch (b.filter) {
    case Filter::kGarnet: {
      const int tail = b.newFormat ? (counter & 0xF) << 4 | chip : at.chirp & 0xF;
      return garnet_test::Packet(Header(b, at.chirp, at.channel), Words(b, f, c, x), static_cast<unsigned char>(tail));
    }
    case Filter::kQuartzB:
    case Filter::kOnyxV:
      return packet(garnet_test::HeaderQuartzB(inChip, kind, at.chirp, words),
                    static_cast<unsigned char>((counter & 0xF) << 4 | chip));
    case Filter::kQuartzC:
      return packet(garnet_test::HeaderQuartzC(kind, at.chirp, words),
                    static_cast<unsigned char>((counter & 0xF) << 4 | inChip << 2 | chip));
    case Filter::kQuartzA: {
      std::vector<std::pair<int, int>> halves;
      if (b.IsRaw())
        for (int16_t v : RawValues(b, f, c, x)) halves.push_back({0, static_cast<uint16_t>(v)});
      else
        for (auto [i, q] : Words(b, f, c, x)) halves.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(q)});
      return chip_test::QuartzAPacket(inChip, chip, at.chirp, counter, halves);
    }
    case Filter::kGarnetMap:
      return garnet_test::Packet(map_test::GarnetHeaderNew(inChip, 1, counter, b.Values()), Words(b, f, c, x),
                                 static_cast<unsigned char>((counter & 0xF) << 4 | chip));
    case Filter::kQuartzBMap:
    case Filter::kOnyxVMap:
      return garnet_test::Packet(map_test::QuartzBHeader(inChip, counter, b.Values()), Words(b, f, c, x),
                                 map_test::QuartzBTail(at.tx, chip));
    case Filter::kQuartzCMap:
      return garnet_test::Packet(map_test::QuartzCHeader(at.tx, b.Values()), Words(b, f, c, x),
                                 map_test::QuartzCTail(counter, inChip, chip));
  }
  return {};
}

inline Bytes PacketBytes(const Board& b, int f, int c, int x) { return PacketWith(b, f, c, x, FieldsOf(b, f, c, x)); }

// What the filter must emit for radar frame f as its frame id: per
// transmit row and lane, every packet of an enabled channel at its place
// (a map: the channel's last packet of the frame, in every row).
inline std::vector<Lane> FrameLanes(const Board& b, int f, uint64_t id) {
  std::vector<Lane> out;
  const int lanes = 2 * b.Channels();
  for (int r = 0; r < b.TxRows(); ++r)
    for (int lane = 0; lane < lanes; ++lane) {
      Lane l{id, r, lane, std::vector<int16_t>(static_cast<size_t>(b.LaneValues()))};
      const int x = lane / 2;
      if (b.Enabled(x))
        for (int c = b.IsMap() ? b.Chirps() - 1 : 0; c < b.Chirps(); ++c) {
          const Place at = PlaceOf(b, c);
          if (!b.IsMap() && at.row != r) continue;
          if (b.IsRaw()) {
            if (lane % 2 == 0) {
              std::vector<int16_t> values = RawValues(b, f, c, x);
              // Quartz A extends a 12-bit sample's sign.
              if (b.filter == Filter::kQuartzA)
                for (int16_t& v : values) v = RadarDataFilter_SignExtend12(static_cast<uint16_t>(v));
              std::copy(values.begin(), values.end(), l.values.begin() + at.offset);
            }
            continue;
          }
          const garnet_test::Samples words = Words(b, f, c, x);
          for (int k = 0; k < b.Values(); ++k)
            l.values[static_cast<size_t>(at.offset + k)] = lane % 2 ? words[static_cast<size_t>(k)].second
                                                                     : words[static_cast<size_t>(k)].first;
        }
      out.push_back(std::move(l));
    }
  return out;
}

// ----------------------------------------------------------------- damage

enum class Harm {
  kRemove,        // bytes gone
  kZero,          // bytes zeroed
  kHead,          // head byte set to arg (0xAB when arg is a head or tail byte)
  kTail,          // tail byte changed
  kTag,           // header byte 1's high nibble 0 (Garnet: the channel tag)
  kCount,         // header byte 3 changed (the sample count's low bits)
  kSample,        // one sample byte changed (arg: which and how)
  kChecksum,      // a checksum byte changed, data kept
  kChirp,         // chirp index changed (arg picks it; maps: the transmitter)
  kShort,         // cut short by 1 + arg mod (L - 1) bytes
  kCounterNext,   // frame counter (mark) read as the next frame's
  kCounterLater,  // read as frame f + 2 + arg mod 4's
  kCounterPrevious,  // read as the previous frame's
  kChannel,       // receive channel field set to another channel (arg picks it), enabled or not
  kRepeat,        // sent twice, back to back
  kHeader,        // header byte 1 + arg mod 3 changed
};
constexpr int kHarms = 16;
// The harms of the first Garnet loss fuzz inputs (their decoding keeps them).
constexpr int kGarnetHarms = 10;

// Whether the harm does anything to the board's packets (the Garnet old
// layout has no frame counter; a Garnet map has no transmitter).
inline bool Applies(const Board& b, Harm h) {
  if (h == Harm::kCounterNext || h == Harm::kCounterLater || h == Harm::kCounterPrevious)
    return b.CounterRange() > 0;
  if (h == Harm::kChirp) return b.filter != Filter::kGarnetMap;
  return true;
}
// Whether a packet so harmed still carries its data where it belongs.
inline bool Keeps(Harm h) { return h == Harm::kSample || h == Harm::kChecksum || h == Harm::kRepeat; }
// Whether its bytes are gone for good.
inline bool Gone(Harm h) { return h == Harm::kRemove || h == Harm::kShort; }
// Whether its values still name it truly, so they count wherever they land:
// a damaged word names nothing, and damage to a field the packet's place
// depends on but its own values do not show (a counter, the channel)
// must not move them into another frame or channel. A changed chirp index
// or header byte may move a packet anywhere in its frame.
inline bool Names(Harm h) {
  return Keeps(h) || h == Harm::kCounterNext || h == Harm::kCounterLater || h == Harm::kCounterPrevious ||
         h == Harm::kChannel;
}

struct Damage {
  enum class Kind { kNone, kPackets, kRange, kInsert };
  Kind kind = Kind::kNone;
  Harm harm = Harm::kRemove;  // kPackets; kRange: kRemove or kZero; kInsert: kZero for zeros, else garbage
  int arg = 0;                // kPackets: the harm's argument; kInsert: the garbage's seed
  // kPackets: count packets of channel from its packet `first`
  // ((frame - 1) x Chirps() + chirp).
  int channel = 0;
  int first = 0;
  int count = 1;
  // kRange (kRemove or kZero): bytes [from, from + length) of lane `lane`
  // (USB board: a receive channel's lane; MCU wrapper: a channel's stream),
  // or of every lane alike (-1: the serial stream, or whole groups of the
  // USB board's stream).
  // kInsert: length bytes after the packet `first` of lane `lane` (-1: of
  // the serial stream, or of every lane alike at the same place).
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
  // length bytes (zeros with kZero, else garbage of seed) after the packet
  // `after` of the lane (in its order).
  static Damage Insert(int lane, int after, size_t length, Harm harm, int seed = 0) {
    Damage d;
    d.kind = Kind::kInsert;
    d.lane = lane;
    d.first = after;
    d.length = length;
    d.harm = harm;
    d.arg = seed;
    return d;
  }
};

// Where frame f's packet c of channel x begins, undamaged: in the serial
// stream (sent chirp by chirp), or in its lane.
inline size_t PacketOffset(const Board& b, int f, int c, int x) {
  size_t before = static_cast<size_t>(((f - 1) * b.Chirps() + c));
  if (b.Lanes() == 1) {
    size_t sent = 0;
    for (int y = 0; y < b.Channels(); ++y) sent += b.Sends(y);
    before *= sent;
    for (int y = 0; y < x; ++y) before += b.Sends(y);
  }
  return before * static_cast<size_t>(b.PacketLength());
}

inline bool IsHead(const Board& b, unsigned char v) { return v == (b.filter == Filter::kQuartzA ? 0xFF : 0xAA); }
// A byte that differs from byte and is neither a head nor a tail byte.
inline unsigned char Spoiled(unsigned char byte, int arg) {
  unsigned char v = static_cast<unsigned char>(byte ^ (1 + (arg & 0xFF) % 255));
  while (v == byte || v == 0xAA || v == 0x55) v = static_cast<unsigned char>(v + 1);
  return v;
}
inline unsigned char Spoiled(const Board& b, unsigned char byte, int arg) {
  unsigned char v = Spoiled(byte, arg);
  while (b.filter == Filter::kQuartzA && (v == byte || v == 0xFF || v == 0xAA)) v = static_cast<unsigned char>(v + 1);
  return v;
}

inline void HarmPacket(const Board& b, Harm h, int arg, int f, int c, int x, Bytes& p) {
  const size_t L = p.size();
  Fields at = FieldsOf(b, f, c, x);
  switch (h) {
    case Harm::kRemove: p.clear(); break;
    case Harm::kZero: std::fill(p.begin(), p.end(), 0); break;
    case Harm::kHead: {
      const unsigned char v = static_cast<unsigned char>(arg);
      const bool special = b.filter == Filter::kQuartzA ? v == 0xFF || v == 0xAA : v == 0xAA || v == 0x55;
      p[0] = special ? 0xAB : v;
      break;
    }
    case Harm::kTail: p[L - 1] = Spoiled(b, p[L - 1], arg); break;
    case Harm::kTag: p[1] &= 0x0F; break;
    case Harm::kCount: p[3] = Spoiled(b, p[3], arg); break;
    case Harm::kSample: {
      const int payload = static_cast<int>(L) - 8;
      const size_t at4 = 4 + static_cast<size_t>(arg % payload);
      p[at4] = Spoiled(b, p[at4], arg / payload);
      break;
    }
    case Harm::kChecksum: {
      const size_t at4 = L - 4 + static_cast<size_t>(arg & 1);
      p[at4] = Spoiled(b, p[at4], arg >> 1);
      break;
    }
    case Harm::kChirp: {
      if (b.IsMap()) {
        at.tx = (at.tx + 1 + arg % std::max(b.TxRows() - 1, 1)) % b.TxRows();
        p = PacketWith(b, f, c, x, at);
        break;
      }
      at.chirp = (c + 1 + arg % 15) % 16;
      const Bytes changed = PacketWith(b, f, c, x, at);
      // Only the header: the Garnet old layout's tail keeps repeating the true index.
      std::copy(changed.begin() + 1, changed.begin() + 4, p.begin() + 1);
      break;
    }
    case Harm::kShort: p.resize(L - 1 - static_cast<size_t>(arg) % (L - 1)); break;
    case Harm::kCounterNext:
    case Harm::kCounterLater:
    case Harm::kCounterPrevious:
    {
      at.counterFrame = f + (h == Harm::kCounterNext ? 1 : h == Harm::kCounterLater ? 2 + arg % 4 : -1);
      const unsigned char tail = p[L - 2];
      p = PacketWith(b, f, c, x, at);
      // A Garnet map's tail repeats the counter's low nibble, unchecked: the damage leaves it.
      if (b.filter == Filter::kGarnetMap) p[L - 2] = tail;
      break;
    }
    case Harm::kChannel:
      at.channel = (x + 1 + arg % std::max(b.Channels() - 1, 1)) % b.Channels();
      p = PacketWith(b, f, c, x, at);
      break;
    case Harm::kRepeat: break;
    case Harm::kHeader: {
      const size_t at4 = 1 + static_cast<size_t>(arg % 3);
      p[at4] = Spoiled(b, p[at4], arg / 3);
      break;
    }
  }
}

// The frame counter (mark) and receive channel a whole packet reads as,
// as the board's filter takes its fields (-1: none, or not whole); what
// the damage made of a packet, whichever bytes it changed.
struct ReadAs {
  int counter = -1;
  int channel = -1;
};
inline ReadAs Reads(const Board& b, const Bytes& p) {
  ReadAs r;
  const size_t L = static_cast<size_t>(b.PacketLength());
  if (p.size() != L) return r;
  const unsigned char tail = p[L - 2];
  const int rpc = b.RxPerChip();
  const auto chip = [&](int bits) { return std::min(bits, b.chips - 1); };
  switch (b.filter) {
    case Filter::kGarnet:
      if (b.newFormat) {
        r.counter = tail >> 4;
        if ((p[1] >> 4 & 7) == 2) r.channel = chip(tail & 3) * 2 + (p[1] >> 7);
      } else {
        const int tag = p[1] >> 4;
        r.channel = tag == 2 ? 0 : tag == 6 ? 1 : tag == 4 ? 2 : tag == 8 ? 3 : -1;
      }
      break;
    case Filter::kQuartzB:
    case Filter::kOnyxV:
      r.counter = tail >> 4;
      r.channel = (p[1] >> 6) + chip(tail & 3) * rpc;
      break;
    case Filter::kQuartzC:
    case Filter::kQuartzCMap:
      r.counter = tail >> 4;
      r.channel = (tail >> 2 & 3) + chip(tail & 3) * rpc;
      break;
    case Filter::kQuartzA:
      r.counter = p[3];
      r.channel = (p[1] >> 6) + chip(p[1] >> 4 & 3) * rpc;
      break;
    case Filter::kGarnetMap:
      r.counter = (p[1] & 0xF) << 4 | p[2] >> 4 | (p[2] >> 3 & 1) << 8;
      if (p[1] >> 6 & 1) r.channel = chip(tail & 3) * 2 + (p[1] >> 7);
      break;
    case Filter::kQuartzBMap:
    case Filter::kOnyxVMap:
      r.counter = (p[1] & 0xF) << 4 | p[2] >> 4;
      r.channel = (p[1] >> 6) + chip(tail & 3) * rpc;
      break;
  }
  if (b.CounterRange() == 0) r.counter = -1;
  if (r.channel >= b.Channels()) r.channel = -1;
  return r;
}

// ----------------------------------------------------------------- sending

struct SentPacket {
  int frame, chirp, channel;
  bool touched = false;   // by the damage in any way
  bool lost = false;      // its data not delivered as sent
  bool gone = false;      // bytes of it removed
  bool names = true;      // its values name it truly wherever they land
  bool repeated = false;  // sent twice
  Harm harm = Harm::kRemove;  // what touched it, when a packet harm did
  // What the damage made it read as: its counter as that many frames
  // later (earlier when negative), another receive channel.
  int readShift = 0;
  bool readOtherChannel = false;
  int lane = 0;
  size_t from = 0, to = 0;  // its bytes in its lane (both copies when repeated)
};

struct Sent {
  Board board;
  Damage damage;
  // The bytes as the source hands them over: one stream, the USB board's
  // interleaved lanes, or the MCU wrapper's items back to back (itemEnds,
  // itemChannels: one item per packet sent, of its channel's stream).
  Bytes stream;
  std::vector<size_t> itemEnds;
  std::vector<int> itemChannels;
  std::vector<SentPacket> packets;  // in the order the board sent them
  std::vector<int> slots;           // per frame, chirp and channel: its packet, -1: not sent
  // Added bytes: per place, the packets on either side (-1: none).
  std::vector<std::pair<int, int>> insertedBetween;

  const SentPacket* At(int f, int c, int x) const {
    if (f < 1 || f > board.frames) return nullptr;
    const int i = slots[static_cast<size_t>(((f - 1) * board.Chirps() + c) * board.Channels() + x)];
    return i >= 0 ? &packets[static_cast<size_t>(i)] : nullptr;
  }
  bool Touched(int f, int c, int x) const {
    const SentPacket* p = At(f, c, x);
    return p && p->touched;
  }
  // Whether values naming this packet count: they are its own.
  bool Counts(int f, int c, int x) const {
    const SentPacket* p = At(f, c, x);
    return p && (!p->touched || p->names);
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

// The bytes of added garbage: no head byte among them.
inline Bytes Garbage(const Board& b, size_t length, int seed) {
  Bytes out;
  uint32_t v = static_cast<uint32_t>(seed) * 2654435761u + 12345u;
  for (size_t i = 0; i < length; ++i) {
    v = v * 1103515245u + 12345u;
    unsigned char byte = static_cast<unsigned char>(v >> 16);
    if (IsHead(b, byte)) byte = static_cast<unsigned char>(byte + 1);
    out.push_back(byte);
  }
  return out;
}

// Notes what a damaged packet reads as against what was sent.
inline void ReadAsDamaged(const Board& b, const Bytes& sent, const Bytes& damaged, SentPacket* p) {
  const ReadAs was = Reads(b, sent);
  const ReadAs now = Reads(b, damaged);
  if (was.counter >= 0 && now.counter >= 0 && now.counter != was.counter) {
    const int range = b.CounterRange();
    const int ahead = ((now.counter - was.counter) % range + range) % range;
    p->readShift = 2 * ahead < range ? ahead : ahead - range;
  }
  p->readOtherChannel = now.channel >= 0 && now.channel != was.channel;
}

// The board's bytes with the damage done.
inline Sent Send(const Board& b, const Damage& d) {
  // Names must stay below the code's limit.
  if (NameOf(b, b.frames + 1, 0, 0, 0) > NameLimit(b)) std::abort();
  const int P = b.Chirps();
  Sent s{b, d, {}, {}, {}, {}, std::vector<int>(static_cast<size_t>(b.frames * P * b.Channels()), -1), {}};
  std::vector<Bytes> lanes(static_cast<size_t>(b.Lanes()));
  std::vector<std::vector<int>> inLane(lanes.size());  // packets of each lane in its order
  auto send = [&](int f, int c, int x) {
    SentPacket p{f, c, x};
    p.lane = b.LaneOf(x);
    Bytes bytes = PacketBytes(b, f, c, x);
    const int j = (f - 1) * P + c;
    if (d.kind == Damage::Kind::kPackets && x == d.channel && j >= d.first && j < d.first + d.count &&
        Applies(b, d.harm)) {
      p.touched = true;
      p.harm = d.harm;
      p.lost = !Keeps(d.harm);
      p.gone = Gone(d.harm);
      p.names = Names(d.harm);
      p.repeated = d.harm == Harm::kRepeat;
      const Bytes sent = bytes;
      HarmPacket(b, d.harm, d.arg, f, c, x, bytes);
      ReadAsDamaged(b, sent, bytes, &p);
    }
    s.slots[static_cast<size_t>(j * b.Channels() + x)] = static_cast<int>(s.packets.size());
    Bytes& to = lanes[static_cast<size_t>(p.lane)];
    p.from = to.size();
    Append(to, bytes);
    if (p.repeated) Append(to, bytes);
    p.to = to.size();
    inLane[static_cast<size_t>(p.lane)].push_back(static_cast<int>(s.packets.size()));
    s.packets.push_back(p);
  };
  for (int f = 1; f <= b.frames; ++f)
    if (b.byChannel) {
      for (int x = 0; x < b.Channels(); ++x)
        for (int c = 0; c < P && b.Sends(x); ++c) send(f, c, x);
    } else {
      for (int c = 0; c < P; ++c)
        for (int x = 0; x < b.Channels(); ++x)
          if (b.Sends(x)) send(f, c, x);
    }

  if (d.kind == Damage::Kind::kInsert && d.length > 0) {
    // The place: after packet `first` of the lane (of the first lane with
    // packets for every lane alike: the same byte in each).
    int ref = d.lane;
    if (ref < 0)
      for (size_t l = 0; l < lanes.size() && ref < 0; ++l)
        if (inLane[l].size() > 1) ref = static_cast<int>(l);
    if (ref >= 0 && ref < b.Lanes() && inLane[static_cast<size_t>(ref)].size() > 1) {
      const std::vector<int>& refPackets = inLane[static_cast<size_t>(ref)];
      const size_t k = static_cast<size_t>(d.first) % (refPackets.size() - 1);
      const size_t at = s.packets[static_cast<size_t>(refPackets[k])].to;
      const Bytes added = d.harm == Harm::kZero ? Bytes(d.length, 0) : Garbage(b, d.length, d.arg);
      for (int l = 0; l < b.Lanes(); ++l) {
        if (d.lane >= 0 && l != d.lane) continue;
        Bytes& bytes = lanes[static_cast<size_t>(l)];
        if (bytes.size() < at && b.usb) bytes.resize(at, 0);
        if (bytes.size() < at) continue;
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        int before = -1;
        int after = -1;
        for (int i : inLane[static_cast<size_t>(l)]) {
          SentPacket& p = s.packets[static_cast<size_t>(i)];
          if (p.from >= at) {
            if (after < 0) after = i;
            p.from += d.length;
            p.to += d.length;
          } else {
            before = i;
          }
        }
        s.insertedBetween.push_back({before, after});
      }
    }
  }

  if (d.kind == Damage::Kind::kRange)
    for (int l = 0; l < b.Lanes(); ++l) {
      if (d.lane >= 0 && d.lane != l) continue;
      Bytes& bytes = lanes[static_cast<size_t>(l)];
      const size_t from = std::min(d.from, bytes.size());
      const size_t to = from + std::min(d.length, bytes.size() - from);
      for (int i : inLane[static_cast<size_t>(l)]) {
        SentPacket& p = s.packets[static_cast<size_t>(i)];
        if (p.to > from && p.from < to) {
          p.touched = p.lost = true;
          p.names = false;
          p.gone = d.harm == Harm::kRemove;
        }
        if (d.harm != Harm::kRemove) continue;
        const auto moved = [&](size_t a) { return a <= from ? a : a < to ? from : a - (to - from); };
        p.from = moved(p.from);
        p.to = moved(p.to);
      }
      if (d.harm == Harm::kRemove) {
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
        continue;
      }
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to), 0);
      // A zeroed field may read as another frame's counter or another channel.
      for (int i : inLane[static_cast<size_t>(l)]) {
        SentPacket& p = s.packets[static_cast<size_t>(i)];
        if (p.touched && !p.repeated)
          ReadAsDamaged(b, PacketBytes(b, p.frame, p.chirp, p.channel),
                        Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(p.from),
                              bytes.begin() + static_cast<std::ptrdiff_t>(p.to)),
                        &p);
      }
    }

  if (!b.wrapped) {
    s.stream = split_test::Interleave(std::move(lanes));
    return s;
  }
  // The MCU wrapper: each packet one item of its channel's stream, with
  // what the stream holds up to its next packet (a repeated one twice).
  std::vector<size_t> ends(s.packets.size());
  for (const std::vector<int>& order : inLane)
    for (size_t k = 0; k < order.size(); ++k)
      ends[static_cast<size_t>(order[k])] =
          k + 1 < order.size() ? s.packets[static_cast<size_t>(order[k + 1])].from
                               : lanes[static_cast<size_t>(s.packets[static_cast<size_t>(order[k])].lane)].size();
  std::vector<size_t> begins(s.packets.size());
  for (const std::vector<int>& order : inLane)
    for (size_t k = 0; k < order.size(); ++k)
      begins[static_cast<size_t>(order[k])] = k == 0 ? 0 : ends[static_cast<size_t>(order[k - 1])];
  auto item = [&](int lane, size_t from, size_t to) {
    if (to <= from) return;
    const Bytes& bytes = lanes[static_cast<size_t>(lane)];
    s.stream.insert(s.stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(to));
    s.itemEnds.push_back(s.stream.size());
    s.itemChannels.push_back(StreamIndex(b, lane));
  };
  for (size_t i = 0; i < s.packets.size(); ++i) {
    const SentPacket& p = s.packets[i];
    if (p.repeated) {
      const size_t half = p.from + (p.to - p.from) / 2;
      item(p.lane, begins[i], half);
      item(p.lane, half, ends[i]);
    } else {
      item(p.lane, begins[i], ends[i]);
    }
  }
  return s;
}

// Item ends that cut the bytes into items of at most item bytes (0: one
// item), or the MCU wrapper's items.
inline std::vector<size_t> ItemEnds(const Sent& s, size_t item) {
  if (s.board.wrapped) return s.itemEnds;
  return split_test::Blocks(s.stream.size(), item ? item : std::max<size_t>(s.stream.size(), 1));
}

// ----------------------------------------------------------------- allowed

// Whether packets go out in an order other than the board's: channel by
// channel where that differs from chirp by chirp.
inline bool OutOfSendOrder(const Board& b) {
  int sent = 0;
  for (int x = 0; x < b.Channels(); ++x) sent += b.Sends(x);
  return b.byChannel && sent > 1 && b.Chirps() > 1;
}

// Whether the stream shows which packet's counter was damaged to read as
// a later frame's: one stream or the MCU wrapper's in the board's send
// order, where the frame has two enabled channels, or one with packets of
// two or more transmitters and filters that tell them apart, and another
// packet of the frame keeps its true counter.
inline bool ShowsLaterCounter(const Sent& s, int f) {
  const Board& b = s.board;
  bool kept = false;
  for (const SentPacket& p : s.packets) kept |= p.frame == f && !p.touched && b.Enabled(p.channel);
  if (!kept || b.usb || OutOfSendOrder(b)) return false;
  if (b.EnabledChannels() >= 2) return true;
  switch (b.filter) {
    case Filter::kGarnet:
    case Filter::kQuartzA: return b.chips >= 2;
    case Filter::kQuartzC:
    case Filter::kQuartzBMap:
    case Filter::kQuartzCMap:
    case Filter::kOnyxVMap: return b.Transmitters().size() >= 2;
    default: return false;
  }
}

// The radar frames a filter may lose besides those the damage touched
// (which it may always lose: no packet of theirs may be trusted), each
// with its reason. The one place of the judge's allowances.
inline std::map<int, std::string> MayBeLost(const Sent& s) {
  const Board& b = s.board;
  std::map<int, std::string> out;
  const auto allow = [&](int f, const std::string& why) {
    if (f >= 1 && f <= b.frames && !out.count(f)) out[f] = why;
  };
  const auto frameOf = [&](int i) { return i < 0 ? 0 : s.packets[static_cast<size_t>(i)].frame; };
  // Damage touching packets of a frame: none of them can be trusted.
  for (const SentPacket& p : s.packets)
    if (p.touched) allow(p.frame, "damage touched a packet of it");
  for (size_t i = 0; i < s.packets.size(); ++i) {
    const SentPacket& p = s.packets[i];
    if (!p.touched) continue;
    // A repeated packet, or one naming another channel: the stream cannot
    // tell which of two packets is right.
    if (p.harm == Harm::kRepeat || p.readOtherChannel) {
      const int n = static_cast<int>(i);
      allow(frameOf(n - 1), "next to a packet sent twice or naming another channel");
      allow(frameOf(n + 1 < static_cast<int>(s.packets.size()) ? n + 1 : -1),
            "next to a packet sent twice or naming another channel");
      int before = -1, after = -1;
      for (int k = 0; k < static_cast<int>(s.packets.size()); ++k)
        if (s.packets[static_cast<size_t>(k)].lane == p.lane) {
          if (k < n) before = k;
          if (k > n && after < 0) after = k;
        }
      allow(frameOf(before), "next to a packet sent twice or naming another channel in its lane");
      allow(frameOf(after), "next to a packet sent twice or naming another channel in its lane");
    }
    // A counter read as a later frame's: the frame after it may be lost
    // where the stream does not show which packet is damaged.
    if (p.readShift > 0 && !ShowsLaterCounter(s, p.frame))
      allow(p.frame + 1, "a packet of the frame before reads as a later one's, and the stream cannot show which");
    // A counter read as the previous frame's (or an earlier one's).
    if (p.readShift < 0) allow(p.frame - 1, "a packet of the next frame reads as an earlier one's");
    // Quartz A: a damaged first packet of a frame with 2-4 chirps per row
    // costs the next frame (its counter check refuses that frame's start).
    if (b.filter == Filter::kQuartzA && b.chirpsPerRow >= 2 && p.chirp < b.chips)
      allow(p.frame + 1, "Quartz A: the first packet of the frame before damaged");
  }
  for (const auto& [before, after] : s.insertedBetween) {
    allow(frameOf(before), "next to added bytes");
    allow(frameOf(after), "next to added bytes");
    // The new layout on the USB board's lanes: a lane the bytes put behind
    // the others by more than a packet makes them complete a frame more
    // than a channel holds while it waits (documented).
    if (b.usb && b.Garnet1D() && b.newFormat)
      allow(frameOf(after) + 1, "a lane behind the others by more than a packet, its frame held one deep");
  }
  // Quartz A: a channel's first frame whose counter byte is 0 is refused
  // (its counter starts at 0): the first frame, or one after frames all lost.
  if (b.filter == Filter::kQuartzA)
    for (int f = 1; f <= b.frames; ++f) {
      if (b.Counter(f) == 0) allow(f, "Quartz A: the first frame with counter 0");
      if (!out.count(f)) break;
    }
  // One enabled receive channel: a frame begun after one that lost its end
  // waits for the channel's next packet, which never comes after the last.
  if (b.EnabledChannels() == 1 && out.count(b.frames - 1))
    allow(b.frames, "the last frame, after one that lost its end on the one channel, waits for a next packet");
  return out;
}

// The limit that keeps the judge from a stream (documented limits: the
// stream cannot show which radar frame a packet belongs to), or null.
// Inputs inside a limit are still fed.
inline const char* Limit(const Sent& s) {
  const Board& b = s.board;
  // Every packet of a channel's frame reads as one other frame's where the
  // stream's order cannot show it (the USB board's lanes, or a send order
  // other than the board's): it is that frame's, as far as any filter can tell.
  if (b.usb || OutOfSendOrder(b))
    for (int f = 1; f <= b.frames; ++f)
      for (int x = 0; x < b.Channels(); ++x) {
        const SentPacket* first = s.At(f, 0, x);
        bool alike = b.Enabled(x) && first && first->readShift != 0;
        for (int c = 1; c < b.Chirps() && alike; ++c) {
          const SentPacket* p = s.At(f, c, x);
          alike = p && p->readShift == first->readShift;
        }
        if (alike) return "a channel's whole frame reads as another frame's, out of the board's order";
      }
  const Damage& d = s.damage;
  // Quartz B and Onyx V count a channel's packets to place them: with one
  // enabled receive channel, or sent channel by channel, nothing shows a
  // packet too many (a repeat, or another channel's naming it) before its
  // frame completes (documented).
  if ((b.filter == Filter::kQuartzB || b.filter == Filter::kOnyxV) &&
      (b.EnabledChannels() == 1 || OutOfSendOrder(b)))
    for (const SentPacket& p : s.packets)
      if (p.touched && (p.repeated || p.readOtherChannel)) return "one channel counted by its packets, one too many";
  // The map filters keep one map per channel and take the USB board's lanes
  // a packet each per pass: a lane that skips a packet (gone, zeroed or not
  // framed) or gains one (repeated, bytes added) runs a frame off the others
  // until the next start (documented).
  if (b.IsMap() && b.usb) {
    if (d.kind == Damage::Kind::kPackets) {
      switch (d.harm) {
        case Harm::kSample:
        case Harm::kChecksum:
        case Harm::kCounterNext:
        case Harm::kCounterLater:
        case Harm::kCounterPrevious:
        case Harm::kChannel:
        case Harm::kChirp:
        case Harm::kTag: break;
        default: return "a map lane runs a packet off the others";
      }
    } else if (d.kind != Damage::Kind::kNone && d.lane >= 0) {
      return "a map lane runs a packet off the others";
    }
  }
  if (!b.Garnet1D()) return nullptr;
  const int Q = b.Chirps();
  // The old layout on the USB board's lanes: whole frames of bytes added
  // to one lane read as that many frames of its packets zeroed, and the
  // lane as that many frames ahead (documented).
  if (b.usb && b.newFormat == 0 && d.kind == Damage::Kind::kInsert && d.lane >= 0 &&
      d.length % (static_cast<size_t>(Q) * static_cast<size_t>(b.PacketLength())) == 0)
    return "old layout, whole frames of bytes added to a lane";
  // The USB board's lanes: a lane behind the others by nearly a frame's
  // packets or more (packets sent twice; in the new layout bytes added too)
  // completes each frame after the others completed the next, while each
  // channel holds one frame: every frame may go while it stays behind
  // (documented).
  if (b.usb) {
    const size_t L = static_cast<size_t>(b.PacketLength());
    size_t behind = 0;
    if (b.newFormat && d.kind == Damage::Kind::kInsert && d.lane >= 0) behind = d.length;
    if (d.kind == Damage::Kind::kPackets && d.harm == Harm::kRepeat) behind = static_cast<size_t>(d.count) * L;
    if (behind > static_cast<size_t>(Q - 1) * L) return "a lane behind the others by nearly a frame";
  }
  // The old layout with one chirp group: one packet per channel both starts
  // and ends a frame.
  if (b.newFormat == 0 && b.chirpsPerRow == 1) return "old layout, one chirp group";
  // Sent channel by channel on one stream: the old layout's chirp indices,
  // or the new layout's one packet per channel, cannot show where a frame begins.
  if (OutOfSendOrder(b) && !b.usb && (b.newFormat == 0 || b.chirpsPerRow == 1))
    return "one stream sent channel by channel";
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
  // The old layout where every enabled channel loses a frame's worth in
  // one place: the chirp indices run on without a gap.
  if (b.newFormat == 0 && everyLosesAFrame) return "old layout, every channel lost a frame's worth";
  // The USB board: a lane that lost a frame's worth for good runs a whole frame ahead.
  if (b.usb && mostGone - leastGone >= Q) return "a lane lost a frame's worth for good";
  return nullptr;
}

// ----------------------------------------------------------------- judging

inline std::string Describe(const Board& b) {
  std::ostringstream os;
  if (b.Garnet1D()) {
    os << (b.garnetE ? "Garnet E, " : "") << (b.newFormat ? "new layout" : "old layout");
  } else {
    os << FilterName(b.filter);
    if (!b.IsMap() && b.filter != Filter::kQuartzA)
      os << (b.IsRaw() ? ", ds_raw" : b.kind == Kind::kHasFFT ? ", has_fft" : ", 1dfft");
    if (b.filter == Filter::kQuartzA) os << (b.IsRaw() ? ", ds_raw" : ", has_fft");
  }
  os << (b.usb ? ", USB lanes" : b.wrapped ? ", MCU channel streams" : ", serial");
  if (b.byChannel) os << ", channel by channel";
  if (b.sendsDisabled) os << ", disabled channels sent";
  os << ", " << b.chips << (b.chips > 1 ? " chips" : " chip") << ", rx " << b.rxBits[0];
  if (b.chips > 1) os << "+" << b.rxBits[1];
  if (b.TxByBits()) {
    os << ", tx " << b.txBits[0];
    if (b.chips > 1) os << "+" << b.txBits[1];
  }
  if (!b.IsMap()) os << ", " << b.chirpsPerRow << " chirps per row";
  os << ", " << b.samples << (b.IsMap() ? " cells per row" : " samples") << ", " << b.frames << " frames";
  if (b.CounterRange() > 0) os << " counted from " << b.firstCounter;
  return os.str();
}

inline std::string Describe(const Board& b, const Damage& d) {
  static const char* const harms[kHarms] = {"removed",
                                            "zeroed",
                                            "head byte changed",
                                            "tail byte changed",
                                            "tag 0",
                                            "count changed",
                                            "a sample byte changed",
                                            "checksum changed",
                                            "chirp index changed",
                                            "cut short",
                                            "counter read as the next frame's",
                                            "counter read as a later frame's",
                                            "counter read as the previous frame's",
                                            "channel field changed",
                                            "sent twice",
                                            "a header byte changed"};
  std::ostringstream os;
  switch (d.kind) {
    case Damage::Kind::kNone: return "no damage";
    case Damage::Kind::kPackets:
      os << d.count << (d.count > 1 ? " packets" : " packet") << " of channel " << d.channel << " from frame "
         << d.first / b.Chirps() + 1 << (b.IsMap() ? " packet " : " chirp ") << d.first % b.Chirps() << " "
         << harms[static_cast<int>(d.harm)];
      if (d.harm == Harm::kHead) os << " to 0x" << std::hex << std::uppercase << (d.arg & 0xFF) << std::dec;
      if (d.harm == Harm::kShort) os << " by " << 1 + d.arg % (b.PacketLength() - 1);
      if (d.harm == Harm::kChirp && !b.IsMap()) os << " to " << (d.first % b.Chirps() + 1 + d.arg % 15) % 16 << " (first)";
      if (d.harm == Harm::kCounterLater) os << " (+" << 2 + d.arg % 4 << ")";
      if (d.harm == Harm::kChannel)
        os << " to " << (d.channel + 1 + d.arg % std::max(b.Channels() - 1, 1)) % b.Channels();
      if (!Applies(b, d.harm)) os << " (does not apply)";
      return os.str();
    case Damage::Kind::kRange:
      os << (d.lane >= 0 ? "lane " + std::to_string(d.lane) + " bytes " : b.usb ? "groups " : "bytes ") << d.from
         << ".." << d.from + d.length << " " << harms[static_cast<int>(d.harm)];
      return os.str();
    case Damage::Kind::kInsert:
      os << d.length << (d.harm == Harm::kZero ? " zero bytes" : " bytes of garbage") << " added after packet "
         << d.first << " of " << (d.lane >= 0 ? "lane " + std::to_string(d.lane) : b.Lanes() > 1 ? "every lane" : "the stream");
      return os.str();
  }
  return "";
}

// One frame the filter emitted, as read from its values.
struct OutFrame {
  uint64_t id = 0;
  std::vector<std::set<int>> seen;  // per enabled channel: radar frames its values name
  std::set<int> frames;             // all of them
  bool exact = false;               // exactly the one radar frame it names
  std::string differs;              // naming one radar frame, not exactly: where first
  std::string misplaced;            // a value in another channel's or transmitter's lanes: which
};

// The lanes of the enabled channels alike (a disabled channel's lanes go
// out as they stand: the board may send its packets, or a damaged packet
// may land there).
inline bool SameValues(const Board& board, const std::vector<Lane>& a, const std::vector<Lane>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].row != b[i].row || a[i].channel != b[i].channel ||
        (board.Enabled(a[i].channel / 2) && a[i].values != b[i].values))
      return false;
  return true;
}

// Whether the value named n comes from a packet whose receive channel
// field names another channel where nothing tells it from that channel's
// packet, whose lanes it may land in (documented): on one stream; on the
// MCU wrapper's streams only where a stream is not one receive channel's
// (Quartz C's are the chips') or before another channel's stream shows
// that they are (channel 0's stream, which a single stream would be too);
// on the USB board's lanes for the map filters, which read the channel from
// the packet alone.
inline bool StandsInFor(const Sent& s, const Name& n) {
  const Board& b = s.board;
  const SentPacket* p = s.At(n.frame, n.chirp, n.channel);
  if (!p || !p->readOtherChannel) return false;
  if (b.usb) return b.IsMap();
  return !b.wrapped || b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap || p->channel == 0;
}

// Splits the output into frames and reads them; what is wrong with its
// shape, or "".
inline std::string ReadOut(const Sent& s, const std::vector<Lane>& out, std::vector<OutFrame>* frames) {
  const Board& b = s.board;
  const int lanes = 2 * b.Channels();
  const size_t items = static_cast<size_t>(b.TxRows() * lanes);
  const size_t values = static_cast<size_t>(b.LaneValues());
  for (size_t at = 0; at < out.size(); at += items) {
    OutFrame o;
    o.id = out[at].id;
    if (at + items > out.size()) return "frame id " + std::to_string(o.id) + " has too few items";
    const std::vector<Lane> got(out.begin() + static_cast<std::ptrdiff_t>(at),
                                out.begin() + static_cast<std::ptrdiff_t>(at + items));
    for (size_t i = 0; i < items; ++i) {
      const Lane& l = got[i];
      if (l.id != o.id || l.row != static_cast<int>(i) / lanes || l.channel != static_cast<int>(i) % lanes ||
          l.values.size() != values)
        return "frame id " + std::to_string(o.id) + " item " + std::to_string(i) + " out of shape";
    }
    o.seen.resize(static_cast<size_t>(b.Channels()));
    const auto note = [&](const Name& n, int row, int y) {
      if (!s.Counts(n.frame, n.chirp, n.channel)) return;
      if (o.misplaced.empty() && n.channel != y && !StandsInFor(s, n))
        o.misplaced = "channel " + std::to_string(n.channel) + "'s frame " + std::to_string(n.frame) +
                      " in channel " + std::to_string(y) + "'s lanes, row " + std::to_string(row);
      else if (o.misplaced.empty() && !b.IsMap() && b.Enabled(y) && PlaceOf(b, n.chirp).row != row)
        o.misplaced = "row " + std::to_string(PlaceOf(b, n.chirp).row) + "'s frame " + std::to_string(n.frame) +
                      " chirp " + std::to_string(n.chirp) + " in row " + std::to_string(row) + ", channel " +
                      std::to_string(y);
      if (!b.Enabled(y)) return;
      o.seen[static_cast<size_t>(y)].insert(n.frame);
      o.frames.insert(n.frame);
    };
    for (size_t i = 0; i < items; i += 2) {
      const Lane& I = got[i];
      const Lane& Q = got[i + 1];
      const int y = I.channel / 2;
      if (b.IsRaw()) {
        for (size_t v = 0; v + static_cast<size_t>(b.samples) <= values; v += static_cast<size_t>(b.samples))
          if (const std::optional<Name> n = DecodeRaw(b, I.values.data() + v)) note(*n, I.row, y);
      } else {
        for (size_t v = 0; v < values; ++v)
          if (const std::optional<Name> n = Decode(b, I.values[v], Q.values[v])) note(*n, I.row, y);
      }
    }
    if (o.frames.size() == 1) {
      const std::vector<Lane> want = FrameLanes(b, *o.frames.begin(), o.id);
      o.exact = SameValues(b, got, want);
      for (size_t i = 0; i < items && !o.exact && o.differs.empty(); ++i)
        for (size_t v = 0; v < values && b.Enabled(got[i].channel / 2); ++v) {
          if (got[i].values[v] == want[i].values[v]) continue;
          const size_t iq = i - i % 2;
          std::optional<Name> n;
          if (b.IsRaw()) {
            const size_t segment = v - v % static_cast<size_t>(b.samples);
            if (segment + static_cast<size_t>(b.samples) <= values) n = DecodeRaw(b, got[iq].values.data() + segment);
          } else {
            n = Decode(b, got[iq].values[v], got[iq + 1].values[v]);
          }
          std::ostringstream os;
          os << "row " << got[i].row << " channel " << got[i].channel / 2 << " value " << v << " holds ";
          if (n)
            os << "frame " << n->frame << (b.IsMap() ? " packet " : " chirp ") << n->chirp << " channel " << n->channel;
          else
            os << (got[iq].values[v] == 0 && got[iq + 1].values[v] == 0 ? "zeros" : "no name");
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
// "" when the judge finds nothing. The judge: every intact radar frame (no
// packet of it touched by the damage) comes out once, in order, with
// exactly its values in the enabled channels' lanes, the frames before the
// damage included; no frame that comes out holds values of two radar
// frames in its enabled channels' lanes; no value lands in another
// channel's lanes (a disabled channel's too: nothing reads them, but
// another channel's data there could be taken for theirs) or, in an
// enabled channel's lanes but on maps, another transmitter's rows; no
// radar frame comes out twice or after a later one;
// emitted ids only grow. Values of a damaged packet count only where they
// still name it truly (Names). Frames it may lose: MayBeLost; a record
// the filter refuses gives nothing.
inline std::string Judge(const Sent& s, const std::vector<Lane>& out) {
  const Board& b = s.board;
  std::vector<OutFrame> frames;
  std::string fault = ReadOut(s, out, &frames);
  if (fault.empty() && Refused(b) && !out.empty()) fault = "a refused record gave frames";
  size_t at = frames.size();
  std::set<int> came;
  int last = 0;
  uint64_t lastId = 0;
  for (size_t i = 0; i < frames.size() && fault.empty(); ++i) {
    const OutFrame& o = frames[i];
    at = i;
    if (o.id <= lastId) fault = "frame id " + std::to_string(o.id) + " after " + std::to_string(lastId);
    lastId = o.id;
    if (!fault.empty()) break;
    if (!o.misplaced.empty()) {
      fault = "a value lands in another's lanes: " + o.misplaced;
    } else if (o.frames.size() > 1) {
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
  if (fault.empty() && !Refused(b)) {
    const std::map<int, std::string> allowed = MayBeLost(s);
    for (int f : s.IntactFrames())
      if (!came.count(f) && !allowed.count(f)) {
        fault = "intact radar frame " + std::to_string(f) + " lost";
        at = frames.size();
        for (size_t i = 0; i < frames.size(); ++i)
          if (frames[i].frames.size() == 1 && *frames[i].frames.begin() > f) {
            at = i;
            break;
          }
        break;
      }
  }
  if (fault.empty()) return "";
  return fault + "; sent " + Describe(b) + ", " + Describe(b, s.damage) + "; out: " + Tokens(b, frames, at);
}

// Whether exactly the radar frames listed came out, as frames 1, 2, ..;
// "" when they did, else what came out. The disabled channels' lanes must
// be zeros unless the board sends those channels' packets.
inline std::string Exactly(const Sent& s, const std::vector<Lane>& out, const std::vector<int>& expected) {
  std::vector<Lane> lanes;
  for (size_t i = 0; i < expected.size(); ++i) {
    std::vector<Lane> frame = FrameLanes(s.board, expected[i], i + 1);
    lanes.insert(lanes.end(), frame.begin(), frame.end());
  }
  if (s.board.sendsDisabled && out.size() == lanes.size()) {
    bool same = SameValues(s.board, out, lanes);
    for (size_t i = 0; i < out.size() && same; ++i) same = out[i].id == lanes[i].id;
    if (same) return "";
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

}  // namespace frame_loss

// The name the Garnet loss tests knew it by.
namespace garnet_loss = frame_loss;
