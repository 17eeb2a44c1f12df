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
// counters or marks from anywhere in their range. Beside them the record
// fields that change how a filter gathers frames, where it reads them:
// waves, their combine mode and the selected wave; LowPowerLevel 4 with
// frames under one counter; MCUDSRate with a board that sends one chirp of
// each window; receive channel remapping; background removal; Quartz B's
// "adc_lvds" lanes. Fed as one serial stream, as the MCU wrapper's
// per-channel streams (one item per packet, of its channel's stream), on
// the Garnet filters as the USB board's lanes (one per receive channel,
// two per chip, byte by byte; a lane the board does not send carries
// zeros), on Quartz B as the "adc_lvds" lanes (one per enabled channel,
// 4 bytes by 4). Frame after frame the board sends chirp by chirp (a
// chirp's packets in channel order, chip 0's before chip 1's, or in
// another order: last first, chip 1's first; map packets transmitter by
// transmitter) or channel by channel, the enabled channels' packets and,
// when it sends them, the disabled ones'.
//
// Every value names its radar frame, packet of the channel's frame (chirp,
// or the transmitter of a map), channel and sample. Words of two values
// name it twice: the I value in one code, the Q value in another tied by a
// salt that keeps the checksum clear of the head and tail bytes; a word
// with one byte changed or a run of bytes zeroed names nothing another
// packet sends. Single values (the raw kinds) name it once, and the judge
// reads a packet's values only together: all of them must name one packet
// in order. No byte of a value reads as a head or tail byte, so a search
// from a damaged packet finds the next real head. Where the filter puts a
// packet (FrameLanes) follows its rules: the transmit row and row of a
// chirp by its place, wave and the combine mode, the lanes of the channel
// it is remapped to.
//
// Damage, one per stream (Damage): consecutive packets of one channel (one
// packet or a burst) removed, zeroed, cut short, repeated or damaged alike
// (head, header byte, tail byte, checksum, a sample byte, the chirp index,
// the frame counter or mark read as a later or the previous frame's, the
// receive channel field set to another channel); a byte range removed or
// zeroed; bytes added between two packets. Ranges and added bytes fall in
// the serial stream, one lane or every lane alike (on lanes side by side
// whole interleave groups: bytes of it that are not whole groups would
// rotate the lanes after them, which no parser can undo).
//
// The judge (Judge) and what it allows (MayBeLost, LimitsOf): see there.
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

// What the board is set to send, and the record fields it is set up with.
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
  // The order of a chirp's channels (of a frame's, sent channel by
  // channel): last first; chip 1's before chip 0's.
  bool lastFirst = false;
  bool chip1First = false;
  // Quartz B, Onyx V and Quartz C chirps: WaveCount (every wave alike),
  // WaveCombineMode and the record's current wave (-1: all waves).
  int waves = 1;
  int waveMode = 0;
  int selectedWave = -1;
  // MCUDSRate (Garnet and Onyx V chirps, Quartz A) and, on Garnet and
  // Quartz A, which chirp of each down-sampling window the board sends.
  int dsRate = 1;
  int dsPhase = 0;
  // Quartz B and Onyx V chirps: LowPowerLevel 4, and the radar frames the
  // board sends under one frame counter.
  bool lowPower4 = false;
  int framesPerCounter = 1;
  // RxNeedRemap: 0 off; 1 the enabled channels moved one on (the last to
  // the first); 2 the enabled channels in reverse; 3 on, no entry set.
  int remap = 0;
  // Quartz C: the radar frame its filter numbers 0 (the frame of the
  // stream's first packet read; set by Send), and another the same bytes
  // number 0 as well (kNoOther: none).
  int firstNumbered = 1;
  static constexpr int kNoOther = -1000;
  int firstNumberedToo = kNoOther;
  // Quartz C: the radar frame of the stream's first packet where the
  // frames count from a later packet's (kNoOther: they do not): the
  // filter gave it number 0 before it knew, the frame before the second's.
  int numberedBefore = kNoOther;
  // Quartz C: from this radar frame on, the frames count that many more
  // (the same bytes from a board that lost a frame before it; kNoOther:
  // none), and the same in the other numbering.
  int shiftFrom = kNoOther;
  int shift = 0;
  int shiftFromToo = kNoOther;
  int shiftToo = 0;
  // Background removal (chirp filters), with a count that keeps the
  // running background 0 (kBackgroundCount).
  bool background = false;
  // Quartz B chirps and maps: DspOutputType "adc_lvds", the enabled
  // channels' lanes interleaved in 4-byte units on one stream.
  bool lvds = false;

  bool IsMap() const { return filter >= Filter::kGarnetMap; }
  bool IsRaw() const {
    return kind == Kind::kRaw && (filter == Filter::kQuartzB || filter == Filter::kOnyxV ||
                                  filter == Filter::kQuartzC || filter == Filter::kQuartzA);
  }
  bool Garnet1D() const { return filter == Filter::kGarnet; }
  // The chirp filters that count or index a chirp's place in the frame
  // and map it to a wave, transmitter and row.
  bool Quartz1D() const { return filter == Filter::kQuartzB || filter == Filter::kOnyxV || filter == Filter::kQuartzC; }
  // The record fields each filter reads.
  bool ReadsWaves() const { return Quartz1D(); }
  bool ReadsDsRate() const { return filter == Filter::kGarnet || filter == Filter::kOnyxV || filter == Filter::kQuartzA; }
  bool ReadsLowPower() const { return filter == Filter::kQuartzB || filter == Filter::kOnyxV; }
  bool ReadsBackground() const { return !IsMap(); }
  bool ReadsLvds() const { return filter == Filter::kQuartzB || filter == Filter::kQuartzBMap; }
  // Lanes that arrive side by side on one stream (the USB board's byte
  // lanes, the "adc_lvds" lanes): their order across channels shows nothing.
  bool SideBySide() const { return usb || lvds; }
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
  // "adc_lvds" carries the enabled channels only.
  bool Sends(int channel) const { return Enabled(channel) || (sendsDisabled && !lvds); }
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
  // a map (one per channel on Garnet). The Quartz B, Onyx V and Quartz C
  // chirps: the enabled transmitters' chirps of every wave.
  int Chirps() const {
    const int m = static_cast<int>(Transmitters().size());
    if (filter == Filter::kGarnetMap) return 1;
    if (IsMap()) return m;
    if (Quartz1D()) return m * chirpsPerRow * (waveMode == 3 ? 1 : waves);
    return m * chirpsPerRow;
  }
  // The record's ChirpsPerFrame: the chip's chirps, of which the board's
  // MCU sends one in dsRate where the filter divides by the rate (Onyx V
  // but in WaveCombineMode 2, whose rows the rate does not divide).
  int RecordChirps() const {
    if (IsMap()) return 1;
    if (filter == Filter::kGarnet || filter == Filter::kQuartzA || (filter == Filter::kOnyxV && waveMode != 2))
      return Chirps() * dsRate;
    return Chirps();
  }
  // The chirp index field of packet c: Garnet and Quartz A name the chip's
  // chirp, dsPhase of each window of dsRate x transmit rows; the others
  // their packet's place.
  int ChirpIndex(int c) const {
    if (filter != Filter::kGarnet && filter != Filter::kQuartzA) return c;
    return c / chips * dsRate * chips + dsPhase % dsRate * chips + c % chips;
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
  // Radar frames sent under one frame counter.
  int FramesPerCounter() const { return ReadsLowPower() && lowPower4 ? std::max(framesPerCounter, 1) : 1; }
  // The counter frame f carries (f may lie before 1 or after the last).
  int Counter(int f) const {
    const int range = std::max(CounterRange(), 1);
    const int n = FramesPerCounter();
    const int run = f - 1 >= 0 ? (f - 1) / n : -((n - f) / n);
    return ((firstCounter + run) % range + range) % range;
  }
  // The last radar frame sent under frame f's counter.
  int LastUnderCounter(int f) const {
    const int n = FramesPerCounter();
    return f < 1 ? f : ((f - 1) / n + 1) * n;
  }
  // Values per emitted lane.
  int LaneValues() const { return IsMap() ? Values() : RecordChirps() * samples; }
  // Byte lanes: one serial stream; one per receive channel (USB board, MCU
  // wrapper); one per enabled channel ("adc_lvds").
  int Lanes() const {
    if (usb || wrapped) return Channels();
    return lvds ? EnabledChannels() : 1;
  }
  int LaneOf(int channel) const {
    if (usb || wrapped) return channel;
    if (!lvds) return 0;
    int lane = 0;
    for (int x = 0; x < channel; ++x) lane += Enabled(x);
    return lane;
  }
  // The record's RemapRxIndex entry of a channel (-1: not moved).
  int RemapEntry(int channel) const {
    if (remap == 0 || remap == 3 || !Enabled(channel)) return -1;
    std::vector<int> on;
    for (int x = 0; x < Channels(); ++x)
      if (Enabled(x)) on.push_back(x);
    const size_t i = static_cast<size_t>(std::find(on.begin(), on.end(), channel) - on.begin());
    return remap == 1 ? on[(i + 1) % on.size()] : on[on.size() - 1 - i];
  }
  // The receive channel whose lanes carry a channel's data.
  int Lane(int channel) const {
    const int to = RemapEntry(channel);
    return to >= 0 ? to : channel;
  }
  // The channels in the order a chirp's packets (a frame's, channel by
  // channel) are sent, disabled ones too.
  std::vector<int> ChannelOrder() const {
    std::vector<int> out;
    for (int k = 0; k < chips; ++k) {
      const int chip = chip1First && chips > 1 ? chips - 1 - k : k;
      for (int x = 0; x < RxPerChip(); ++x) out.push_back(chip * RxPerChip() + x);
    }
    if (lastFirst) std::reverse(out.begin(), out.end());
    return out;
  }
};

// A background count above every 16-bit value: the running background,
// (avg x (N - 1) + v) / N truncated, stays 0 from 0.
constexpr int kBackgroundCount = 40000;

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
  c.DspOutputType = b.lvds ? RADAR_DSP_OUTPUT_ADC_LVDS : RADAR_DSP_OUTPUT_DSP_SPI;
  c.ChipCount = b.chips;
  c.MCUDSRate = b.dsRate;
  c.LowPowerLevel = b.lowPower4 ? 4 : 0;
  const bool quartzC = b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap;
  for (int k = 0; k < b.chips; ++k) {
    c.TxChannelBit[k] = b.TxByBits() ? b.txBits[k] : 1;
    c.RxChannelBit[k] = b.rxBits[k];
    // Quartz C: one stream per channel behind the MCU wrapper.
    c.SPIChannels[k] = quartzC && b.wrapped ? b.RxPerChip() : 1;
  }
  p->CALIBRATIONINFO.RxNeedRemap = b.remap != 0;
  for (int x = 0; x < b.Channels(); ++x) p->CALIBRATIONINFO.RemapRxIndex[x] = b.RemapEntry(x);
  p->BGREMOVE.BGAccRemoveEnable = b.background;
  p->BGREMOVE.BGAccAvgCount = kBackgroundCount;
  p->MULTI_WAVE_INFO.WaveCount = b.waves;
  p->MULTI_WAVE_INFO.WaveCombineMode = b.waveMode;
  RadarParameter_SetSelectWaveIndex(p, b.selectedWave);
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = w._1DFFTOutputRows = b.RecordChirps();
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
// them: the chirp index (Garnet, Quartz header fields), the frame counter
// or mark, the receive channel, the transmitter of a map.
struct Fields {
  int chirp;
  int counter;
  int channel;
  int tx;
};

// Where a packet of a frame of Quartz B, Onyx V or Quartz C goes, as the
// filter maps its place K in the channel's frame (its packet count or
// chirp index) by the wave combine mode: its wave, transmit row and row
// (from the first output row), the rows of the wave; not taken: a packet
// of a wave other than the selected one.
struct QuartzSlot {
  bool taken = false;
  int wave = 0;
  int tx = 0;
  int row = 0;
  int rows = 1;
};
inline QuartzSlot SlotOf(const Board& b, int f, int K) {
  const std::vector<int> transmitters = b.Transmitters();
  const int M = std::max(static_cast<int>(transmitters.size()), 1);
  const int W = std::max(b.waves, 1);
  const int mode = b.waveMode;
  // Modes 2 and 3 go by the frame: Quartz B and Onyx V by its 4-bit
  // counter, Quartz C by the frames its channel began (chirp 0 packets).
  const int frames = b.filter != Filter::kQuartzC ? b.Counter(f)
                     : f == b.numberedBefore
                         ? 0
                         : f - b.firstNumbered + (b.shiftFrom != Board::kNoOther && f >= b.shiftFrom ? b.shift : 0);
  QuartzSlot at;
  if (mode == 3)
    at.wave = (frames % W + W) % W;
  else if (b.filter == Filter::kOnyxV)
    at.wave = K % W;
  else
    at.wave = K / (mode == 0 ? M : 1) % W;
  const int slot = mode == 1 ? K / W % M : mode == 2 ? (frames % M + M) % M : K % M;
  at.tx = transmitters[static_cast<size_t>(slot)];
  if (mode == 1 && W > 1)
    at.row = at.wave + W * (K / W - slot) / M;
  else if (mode == 2)
    at.row = K / W * W + at.wave;
  else
    at.row = K / M;
  const bool one = W > 1 && b.selectedWave != -1;
  if (b.selectedWave != -1) {
    if (at.wave != b.selectedWave) return at;
    if (mode != 3) at.row /= W;
  }
  at.taken = true;
  // Rows are the chirps divided by the enabled transmitters (Onyx V: times
  // its rate) and, with one wave of several selected, the wave count.
  const int mx = M * (b.filter == Filter::kOnyxV ? b.dsRate : 1);
  const int dv = mode <= 1 ? mx * (one ? W : 1) : mode == 2 ? (one ? W : 1) : mx;
  at.rows = std::max(b.RecordChirps() / dv, 1);
  return at;
}

// Where packet c of a channel's frame f lands in an emitted frame: its
// transmit row and its first value in the lane (maps: every row); row -1:
// the filter skips it.
struct Place {
  int row;
  int offset;
};
inline Place PlaceOf(const Board& b, int f, int c) {
  if (b.IsMap()) return {b.filter == Filter::kGarnetMap ? 0 : b.Transmitters()[static_cast<size_t>(c)], 0};
  if (b.Quartz1D()) {
    const QuartzSlot at = SlotOf(b, f, c);
    if (!at.taken) return {-1, 0};
    return {at.tx, at.row * b.samples};
  }
  // One transmitter per chip: chirp c is row c mod chips, chirp group c / chips.
  return {c % b.chips, c / b.chips * b.samples};
}

// Whether radar frame f goes out at all: some packet of it is taken (not
// where WaveCombineMode 3 gives the whole frame a wave not selected).
inline bool Emits(const Board& b, int f) {
  if (!b.Quartz1D() || b.selectedWave == -1) return true;
  for (int c = 0; c < b.Chirps(); ++c)
    if (SlotOf(b, f, c).taken) return true;
  return false;
}

// The radar frames that go out of the undamaged stream, in order.
inline std::vector<int> EmittedFrames(const Board& b) {
  std::vector<int> out;
  for (int f = 1; f <= b.frames; ++f)
    if (Emits(b, f)) out.push_back(f);
  return out;
}

// Whether the filter can put a frame together from the board's packets:
// in every frame, each transmit row that gets packets gets every row of
// its wave once, the last one last (the filter completes a row with it),
// and every enabled transmitter gets packets (in WaveCombineMode 2 the
// one of the frame's counter).
// (Onyx V with one wave selected in mode 0 takes every W-th packet, which
// reaches every transmitter only where W and their count share no factor.)
inline bool Gathers(const Board& b) {
  if (!b.Quartz1D()) return true;
  const std::vector<int> transmitters = b.Transmitters();
  for (int f = 1; f <= b.frames; ++f) {
    std::map<int, std::vector<int>> rows;  // per transmit row, the rows in the order written
    int rowCount = 0;
    for (int c = 0; c < b.Chirps(); ++c) {
      const QuartzSlot at = SlotOf(b, f, c);
      if (!at.taken) continue;
      rows[at.tx].push_back(at.row);
      rowCount = at.rows;
    }
    if (rows.empty()) continue;
    if (b.waveMode != 2 && rows.size() != transmitters.size()) return false;
    for (const auto& [tx, written] : rows) {
      std::vector<int> sorted = written;
      std::sort(sorted.begin(), sorted.end());
      if (static_cast<int>(written.size()) != rowCount || written.back() != rowCount - 1) return false;
      for (int n = 0; n < rowCount; ++n)
        if (sorted[static_cast<size_t>(n)] != n) return false;
    }
  }
  return true;
}

// Makes the board one its filter can put frames together from, every
// value of it with a name: a wave selection it cannot gather reads as all
// waves, then as one wave; frames under one counter only where the board
// sends ChirpsPerFrame packets a frame (a position restarts after that
// many); fewer chirps per row, then fewer frames (at least 3), until the
// names suffice.
inline void Fit(Board* b) {
  if (!Gathers(*b)) b->selectedWave = -1;
  if (!Gathers(*b)) b->waves = 1;
  if (b->RecordChirps() != b->Chirps()) b->framesPerCounter = 1;
  while (NameOf(*b, b->frames + 1, 0, 0, 0) > NameLimit(*b) && b->chirpsPerRow > 1) --b->chirpsPerRow;
  while (NameOf(*b, b->frames + 1, 0, 0, 0) > NameLimit(*b) && b->frames > 3) --b->frames;
}

inline Fields FieldsOf(const Board& b, int f, int c, int x) {
  return {b.ChirpIndex(c), b.Counter(f), x, b.IsMap() ? PlaceOf(b, f, c).row : 0};
}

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
  const int counter = at.counter;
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
// transmit row and lane, every packet the filter takes of an enabled
// channel at its place, in the lanes of the channel it is remapped to (a
// map: the channel's last packet of the frame, in every row); the rest
// zeros.
inline std::vector<Lane> FrameLanes(const Board& b, int f, uint64_t id) {
  std::vector<Lane> out;
  const int lanes = 2 * b.Channels();
  for (int r = 0; r < b.TxRows(); ++r)
    for (int lane = 0; lane < lanes; ++lane)
      out.push_back(Lane{id, r, lane, std::vector<int16_t>(static_cast<size_t>(b.LaneValues()))});
  for (int x = 0; x < b.Channels(); ++x) {
    if (!b.Enabled(x)) continue;
    const int to = b.Lane(x);
    for (int c = b.IsMap() ? b.Chirps() - 1 : 0; c < b.Chirps(); ++c) {
      const Place at = PlaceOf(b, f, c);
      if (at.row < 0) continue;
      for (int r = 0; r < b.TxRows(); ++r) {
        if (!b.IsMap() && at.row != r) continue;
        Lane& I = out[static_cast<size_t>(r * lanes + 2 * to)];
        Lane& Q = out[static_cast<size_t>(r * lanes + 2 * to + 1)];
        if (b.IsRaw()) {
          std::vector<int16_t> values = RawValues(b, f, c, x);
          // Quartz A extends a 12-bit sample's sign.
          if (b.filter == Filter::kQuartzA)
            for (int16_t& v : values) v = RadarDataFilter_SignExtend12(static_cast<uint16_t>(v));
          std::copy(values.begin(), values.end(), I.values.begin() + at.offset);
          continue;
        }
        const garnet_test::Samples words = Words(b, f, c, x);
        for (int k = 0; k < b.Values(); ++k) {
          I.values[static_cast<size_t>(at.offset + k)] = words[static_cast<size_t>(k)].first;
          Q.values[static_cast<size_t>(at.offset + k)] = words[static_cast<size_t>(k)].second;
        }
      }
    }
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
// stream (sent chirp by chirp, the channels in the board's order), or in
// its lane.
inline size_t PacketOffset(const Board& b, int f, int c, int x) {
  size_t before = static_cast<size_t>(((f - 1) * b.Chirps() + c));
  if (b.Lanes() == 1) {
    size_t sent = 0;
    size_t ahead = 0;
    bool passed = false;
    for (int y : b.ChannelOrder()) {
      if (!b.Sends(y)) continue;
      ++sent;
      passed |= y == x;
      ahead += !passed;
    }
    before = before * sent + ahead;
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
      at.chirp = (at.chirp + 1 + arg % 15) % 16;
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
      // The next (or a later, or the previous) counter the board sends.
      const int range = std::max(b.CounterRange(), 1);
      const int shift = h == Harm::kCounterNext ? 1 : h == Harm::kCounterLater ? 2 + arg % 4 : -1;
      at.counter = ((at.counter + shift) % range + range) % range;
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
  bool unread = false;    // no longer framed: no filter takes it
  bool gone = false;      // bytes of it removed
  bool names = true;      // its values name it truly wherever they land
  bool repeated = false;  // sent twice
  Harm harm = Harm::kRemove;  // what touched it, when a packet harm did
  // What the damage made it read as: its counter as that many frames
  // later (earlier when negative), another receive channel.
  int readShift = 0;
  bool readOtherChannel = false;
  int readChannel = -1;  // the channel it reads as, when another
  int readChirp = -1;    // Quartz C: the chirp it reads as, when another in its frame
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
  // Bytes removed from one packet on into another, leaving a packet's
  // length of them: the packets whose head and whose tail they join (a
  // whole packet, read with the tail's counter), else -1.
  int joinedHead = -1, joinedTail = -1;
  size_t joinedTailBytes = 0;  // the tail's bytes in it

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
  // The frames of what the damage did: the frames of the packets it
  // touched and, for added bytes, of the packets on either side. The first
  // and the last; 0 without damage.
  std::pair<int, int> Damaged() const {
    int first = 0;
    int last = 0;
    const auto note = [&](int f) {
      if (f < 1) return;
      first = first ? std::min(first, f) : f;
      last = std::max(last, f);
    };
    for (const SentPacket& p : packets)
      if (p.touched) note(p.frame);
    for (const auto& [before, after] : insertedBetween)
      for (int i : {before, after})
        if (i >= 0) note(packets[static_cast<size_t>(i)].frame);
    return {first, last};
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

// Whether a damaged packet still frames as one the filter takes: its head
// and tail bytes, and the header's count and packet kind fields, as sent.
inline bool Framed(const Board& b, const Bytes& sent, const Bytes& damaged) {
  const size_t L = sent.size();
  if (damaged.size() != L || L < 8) return false;
  const bool garnet = b.filter == Filter::kGarnet || b.filter == Filter::kGarnetMap;
  const unsigned char count = garnet ? 0x07 : 0x0F;  // byte 2's count bits
  // Quartz B, Onyx V and Quartz C take both raw packet kinds (0 and 1) as raw.
  const bool counted = b.filter == Filter::kQuartzB || b.filter == Filter::kOnyxV;
  const unsigned char kind = counted                         ? (b.IsRaw() ? 0x20 : 0x30)
                             : b.filter == Filter::kQuartzC ? (b.IsRaw() ? 0x80 : 0xC0)
                                                             : 0x00;
  return damaged[0] == sent[0] && damaged[L - 1] == sent[L - 1] && (damaged[1] & kind) == (sent[1] & kind) &&
         (damaged[2] & count) == (sent[2] & count) && (b.filter == Filter::kQuartzA || damaged[3] == sent[3]);
}

// How far counter to is ahead of counter from, wrapping (negative:
// behind; exactly half the range reads as behind).
inline int CounterShift(const Board& b, int from, int to) {
  const int range = std::max(b.CounterRange(), 1);
  const int ahead = ((to - from) % range + range) % range;
  return 2 * ahead < range ? ahead : ahead - range;
}

// Notes what a damaged packet reads as against what was sent.
inline void ReadAsDamaged(const Board& b, const Bytes& sent, const Bytes& damaged, SentPacket* p) {
  const ReadAs was = Reads(b, sent);
  const ReadAs now = Framed(b, sent, damaged) ? Reads(b, damaged) : ReadAs{};
  if (was.counter >= 0 && now.counter >= 0 && now.counter != was.counter)
    p->readShift = CounterShift(b, was.counter, now.counter);
  p->unread = !Framed(b, sent, damaged);
  // Quartz C drops a packet whose chirp index reads beyond the frame.
  if (b.filter == Filter::kQuartzC && !p->unread && damaged.size() > 3) {
    const int chirp = static_cast<int>((RadarPacket_Be24(damaged.data() + 1) >> 12) & 0x3FF);
    if (chirp >= b.RecordChirps())
      p->unread = true;
    else if (chirp != static_cast<int>((RadarPacket_Be24(sent.data() + 1) >> 12) & 0x3FF))
      p->readChirp = chirp;
  }
  p->readOtherChannel = now.channel >= 0 && now.channel != was.channel;
  p->readChannel = p->readOtherChannel ? now.channel : -1;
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
  const std::vector<int> order = b.ChannelOrder();
  for (int f = 1; f <= b.frames; ++f)
    if (b.byChannel) {
      for (int x : order)
        for (int c = 0; c < P && b.Sends(x); ++c) send(f, c, x);
    } else {
      for (int c = 0; c < P; ++c)
        for (int x : order)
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
        if (bytes.size() < at && b.SideBySide()) bytes.resize(at, 0);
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
      if (d.harm == Harm::kRemove)
        for (int i : inLane[static_cast<size_t>(l)]) {
          const SentPacket& head = s.packets[static_cast<size_t>(i)];
          if (!(head.from < from && from < head.to)) continue;
          for (int k : inLane[static_cast<size_t>(l)]) {
            const SentPacket& tail = s.packets[static_cast<size_t>(k)];
            if (tail.from < to && to < tail.to && i != k &&
                (from - head.from) + (tail.to - to) == static_cast<size_t>(b.PacketLength())) {
              s.joinedHead = i;
              s.joinedTail = k;
              s.joinedTailBytes = tail.to - to;
            }
          }
        }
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

  // Quartz C numbers frames from the stream's first packet: where the first
  // frames' packets are all lost, the first one read is frame 0 (a board
  // that started with that frame, after a packet's worth of other bytes,
  // sends the same bytes). Where that one reads an earlier frame's counter
  // and the next one read begins a frame, nothing tells it from frames lost
  // between them: the frames count from the earlier one.
  if (b.filter == Filter::kQuartzC)
    for (size_t i = 0; i < s.packets.size(); ++i) {
      const SentPacket& p = s.packets[i];
      // A packet joined from two reads its counter from the byte before
      // its last: the tail's where that byte is the tail's.
      if (static_cast<int>(i) == s.joinedHead && b.Lanes() == 1) {
        const SentPacket& tail = s.packets[static_cast<size_t>(s.joinedTail)];
        s.board.firstNumbered = s.joinedTailBytes >= 2 ? tail.frame : p.frame;
        break;
      }
      if (p.unread || p.gone) continue;
      s.board.firstNumbered = p.frame;
      // A first frame whose every packet read reads one other frame's
      // counter is that frame, as far as any filter can tell (a stream may
      // begin with a frame sent twice: the packets after it read the same
      // counter). Frames of one packet on one channel excepted: there the
      // filter takes the first of two alike as the damaged one.
      bool alike = p.readShift != 0 && (b.Chirps() > 1 || b.EnabledChannels() > 1);
      const SentPacket* next = nullptr;
      for (const SentPacket& q : s.packets) {
        if (q.unread || q.gone) continue;
        if (q.frame == p.frame && q.readShift != p.readShift) alike = false;
        if (q.frame != p.frame && !next) next = &q;
      }
      // The next frame's first packet read reads the same frame again (sent
      // twice), or, where the first read an earlier frame's counter, a later
      // frame: the counters only go on, as from a board that sent the
      // earlier frame and lost packets between.
      if (next && next->frame + next->readShift != p.frame + p.readShift &&
          !(p.readShift < 0 && next->frame + next->readShift > p.frame + p.readShift))
        alike = false;
      if (alike) s.board.firstNumbered = p.frame + p.readShift;
      for (size_t k = i + 1; k < s.packets.size() && p.readShift < 0; ++k)
        if (!s.packets[k].unread && !s.packets[k].gone) {
          if (s.packets[k].chirp == 0) s.board.firstNumbered = p.frame + p.readShift;
          break;
        }
      break;
    }
  // Where the first three packets read are as sent but packets were lost
  // between the first two, and the second fits the third while the first
  // fits neither as well (the third follows the second more closely, or
  // the first does not lead to the second), the bytes are those of a
  // stream whose first packet read an earlier frame's counter: the frames
  // count from the second's frame (from the one before where the second
  // begins a frame after the first's chirps). Where the second and third
  // read another frame's counter alike, the bytes are those of a stream
  // whose first packet alone read another's, with packets lost between:
  // the frames may count from the frame the second reads as well.
  if (b.filter == Filter::kQuartzC) {
    // A packet joined from two whose header is the head's reads, where the
    // head stood, as the head's chirp under the counter and channel of the
    // byte before its last (the tail's where that byte is the tail's).
    SentPacket joined{};
    const bool joins = s.joinedHead >= 0 && b.Lanes() == 1 &&
                       static_cast<size_t>(b.PacketLength()) >= s.joinedTailBytes + 4;
    if (joins) {
      const SentPacket& tail = s.packets[static_cast<size_t>(s.joinedTail)];
      joined = s.packets[static_cast<size_t>(s.joinedHead)];
      joined.touched = false;
      if (s.joinedTailBytes >= 2) {
        joined.frame = tail.frame;
        joined.channel = tail.channel;
      }
    }
    std::vector<const SentPacket*> read;
    for (size_t i = 0; i < s.packets.size() && read.size() < 3; ++i) {
      const SentPacket& p = s.packets[i];
      if (joins && static_cast<int>(i) == s.joinedHead)
        read.push_back(&joined);
      else if (!p.unread && !p.gone)
        read.push_back(&p);
    }
    // A packet whose chirp index reads as another chirp of its frame reads
    // as that chirp's.
    const auto readsAsSent = [](const SentPacket* p) {
      return !p->touched || (p->readShift != 0 && !p->readOtherChannel && !p->repeated) || p->readChirp >= 0;
    };
    const auto chirpRead = [](const SentPacket* x) { return x->readChirp >= 0 ? x->readChirp : x->chirp; };
    if (read.size() == 3 && readsAsSent(read[0]) && readsAsSent(read[1]) && readsAsSent(read[2])) {
      const auto frameRead = [](const SentPacket* x) { return x->frame + x->readShift; };
      const auto ahead = [&](const SentPacket* x, const SentPacket* y) {
        return CounterShift(b, b.Counter(frameRead(x)), b.Counter(frameRead(y)));
      };
      const auto follows = [&](const SentPacket* x, const SentPacket* y) {
        if (frameRead(x) == frameRead(y)) return y->channel != x->channel || chirpRead(y) > chirpRead(x);
        return ahead(x, y) > 0 && chirpRead(y) == 0;
      };
      const SentPacket* a = read[0];
      const SentPacket* second = read[1];
      const SentPacket* third = read[2];
      if (!follows(a, second) && follows(second, third) && (!follows(a, third) || ahead(a, third) > ahead(second, third))) {
        const int from =
            frameRead(second) - (chirpRead(second) == 0 && (second->channel == a->channel || chirpRead(a) > 0) ? 1 : 0);
        if (!a->touched && !second->touched && !third->touched) {
          s.board.firstNumbered = from;
          if (a->frame < from) s.board.numberedBefore = a->frame;
        } else if (from != s.board.firstNumbered)
          s.board.firstNumberedToo = from;
      }
    }
  }

  // Where the stream skips half the counter range of frames or more between
  // two packets read as sent (lost, zeroed or garbage between), the counters
  // cannot tell how many went by: a board that lost a multiple of the range
  // more or fewer gives the same bytes, and the frames after count as the
  // counters read.
  const SentPacket* gapBefore = nullptr;
  const SentPacket* gapAfter = nullptr;
  if (b.filter == Filter::kQuartzC) {
    for (const SentPacket& p : s.packets) {
      if (p.unread || p.gone || p.frame == s.board.numberedBefore) continue;
      if (p.touched) break;
      const int apart = gapBefore ? p.frame - gapBefore->frame : 0;
      const int read = gapBefore ? CounterShift(b, b.Counter(gapBefore->frame), b.Counter(p.frame)) : 0;
      if (read != apart) {
        s.board.shiftFrom = p.frame;
        s.board.shift = read - apart;
        gapAfter = &p;
        break;
      }
      gapBefore = &p;
    }
  }

  // Where the counters read go back within the stream's first two frames,
  // inside a frame or at another channel's packet, and the packets go on
  // from there, a board whose packets up to there read a later counter
  // alike (a burst from the stream's first packet) and that lost a frame
  // after the packets that went back gives the same bytes: the frames from
  // the first whole one after those may count that much more.
  if (b.filter == Filter::kQuartzC && s.board.firstNumberedToo == Board::kNoOther) {
    const SentPacket* first = nullptr;
    const SentPacket* before = nullptr;
    const SentPacket* back = nullptr;
    for (const SentPacket& p : s.packets) {
      if (p.unread || p.gone) continue;
      if (p.touched && (p.readShift == 0 || p.readOtherChannel || p.repeated)) break;
      if (back) {
        if (p.readShift == 0 && p.chirp == 0 && p.channel == first->channel && p.frame > back->frame) {
          s.board.shiftFromToo = p.frame;
          s.board.shiftToo = before->frame + before->readShift - (back->frame + back->readShift);
          break;
        }
        continue;
      }
      if (!first) first = &p;
      if (p.frame - first->frame >= 2) break;
      if (before && p.frame + p.readShift < before->frame + before->readShift) {
        if (p.chirp == 0 && p.channel == first->channel) break;
        back = &p;
        continue;
      }
      before = &p;
    }
  }

  // Where the stream's first packet read another frame's counter and the
  // counters read never go back after it (a frame read again being one
  // sent twice), a board that began with the frame that packet reads, sent
  // some twice and lost others gives the same bytes: the frames may count
  // from that frame as well.
  if (b.filter == Filter::kQuartzC && s.board.firstNumberedToo == Board::kNoOther) {
    const SentPacket* first = nullptr;
    int lastRead = 0;
    bool goesOn = true;
    for (const SentPacket& p : s.packets) {
      if (p.unread || p.gone) continue;
      const int readFrame = p.frame + p.readShift;
      if (p.touched && (p.readShift == 0 || p.readOtherChannel || p.repeated)) goesOn = false;
      if (first && readFrame < lastRead) goesOn = false;
      if (!first) first = &p;
      lastRead = readFrame;
    }
    if (first && goesOn && first->readShift != 0 && first->frame + first->readShift != s.board.firstNumbered)
      s.board.firstNumberedToo = first->frame + first->readShift;
  }

  // Such a gap read as going back within the stream's first two frames
  // (WaveCombineMode 2 and 3): the packets before it may as well be a
  // burst of later counters from the stream's first, and the frames count
  // on in the order they came (the packet after it begins the next frame
  // where it is a chirp 0 of the channel the stream began with, after its
  // own channel's packet or a later chirp; else it goes on with the frame).
  if (gapAfter && b.waveMode >= 2 && s.board.shift < 0 && gapBefore->frame - s.board.firstNumbered < 2 &&
      s.board.firstNumberedToo == Board::kNoOther && s.board.shiftFromToo == Board::kNoOther) {
    const SentPacket* first = nullptr;
    for (const SentPacket& p : s.packets)
      if (!p.unread && !p.gone) {
        first = &p;
        break;
      }
    const bool begins = gapAfter->chirp == 0 && gapAfter->channel == first->channel &&
                        (gapBefore->channel == gapAfter->channel || gapBefore->chirp > 0);
    s.board.shiftFromToo = gapAfter->frame;
    s.board.shiftToo = gapBefore->frame - gapAfter->frame + (begins ? 1 : 0);
  }

  if (!b.wrapped) {
    s.stream = split_test::InterleaveUnits(std::move(lanes), b.lvds ? 4 : 1);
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

// The receive channels the board sends, in the order it sends them.
inline std::vector<int> SentChannels(const Board& b) {
  std::vector<int> out;
  for (int x : b.ChannelOrder())
    if (b.Sends(x)) out.push_back(x);
  return out;
}

// Whether a chirp's (or frame's) channels go out in another order than
// the board's own: chip 0's first, each chip's in order.
inline bool ChannelsPermuted(const Board& b) {
  const std::vector<int> sent = SentChannels(b);
  return !std::is_sorted(sent.begin(), sent.end());
}

// Whether a frame goes out channel by channel where that differs from
// chirp by chirp.
inline bool ChannelByChannel(const Board& b) { return b.byChannel && SentChannels(b).size() > 1 && b.Chirps() > 1; }

// Whether one stream (or the MCU wrapper's) carries the packets in another
// order than the one the filter reads as the board's: chirp by chirp, each
// chirp's packets in channel order, chip 0's first. The Garnet new layout
// with two chirps per transmit row or more reads any order (its frame
// counter and chirp index place every packet), the old layout any order of
// a chirp's channels. Lanes side by side have no order across channels.
inline bool OutOfSendOrder(const Board& b) {
  if (b.SideBySide()) return false;
  if (b.Garnet1D() && b.newFormat && b.chirpsPerRow >= 2) return false;
  if (b.Garnet1D() && !b.newFormat) return ChannelByChannel(b);
  return ChannelByChannel(b) || ChannelsPermuted(b);
}

// Why the filter cannot read the board's order at all, or null: the
// Garnet old layout sent channel by channel, and the new layout with one
// chirp per transmit row sent otherwise than chirp by chirp in channel
// order, give no frames; the other filters read a chirp's channels only
// in their order (channel by channel is read) and lose frames otherwise
// (documented).
inline const char* UnreadOrder(const Board& b) {
  if (b.SideBySide()) return nullptr;
  if (b.Garnet1D()) {
    if (!b.newFormat && ChannelByChannel(b)) return "one stream of the old layout sent channel by channel";
    if (b.newFormat && b.chirpsPerRow == 1 && (ChannelByChannel(b) || ChannelsPermuted(b)))
      return "the new layout with one chirp per row, sent otherwise than each chirp's packets in channel order";
    return nullptr;
  }
  if (ChannelsPermuted(b)) return "a chirp's channels sent out of the board's order";
  return nullptr;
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
  if (!kept || b.SideBySide() || OutOfSendOrder(b)) return false;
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
  // Damage touching packets of a frame: none of them can be trusted.
  for (const SentPacket& p : s.packets)
    if (p.touched) allow(p.frame, "damage touched a packet of it");
  for (const SentPacket& p : s.packets) {
    if (!p.touched) continue;
    // A counter read as a later frame's: the frame after it may be lost
    // where the stream does not show which packet is damaged.
    if (p.readShift > 0 && !ShowsLaterCounter(s, p.frame))
      allow(p.frame + 1, "a packet of the frame before reads as a later one's, and the stream cannot show which");
    // Quartz A: a damaged first packet of a frame with 2-4 chirps per row
    // costs the next frame (its counter check refuses that frame's start).
    if (b.filter == Filter::kQuartzA && b.chirpsPerRow >= 2 && p.chirp < b.chips)
      allow(p.frame + 1, "Quartz A: the first packet of the frame before damaged");
  }
  // Quartz A: a channel's first frame whose counter byte is 0 is refused
  // (its counter starts at 0): the first frame, or one after frames all lost.
  if (b.filter == Filter::kQuartzA)
    for (int f = 1; f <= b.frames; ++f) {
      if (b.Counter(f) == 0) allow(f, "Quartz A: the first frame with counter 0");
      if (!out.count(f)) break;
    }
  // Quartz B and Onyx V with one enabled receive channel: a frame begun
  // after one that lost its end waits for the channel's next packet, which
  // never comes after the last. On lanes side by side so does every
  // channel where the damage touched each under the counter before (no
  // channel whose start is sound confirms them).
  const auto touchedEach = [&](int f) {
    for (int x = 0; x < b.Channels(); ++x) {
      bool touched = !b.Enabled(x);
      for (const SentPacket& p : s.packets) touched |= p.touched && p.channel == x && b.Counter(p.frame) == b.Counter(f);
      if (!touched) return false;
    }
    return f >= 1;
  };
  const bool counted = b.filter == Filter::kQuartzB || b.filter == Filter::kOnyxV;
  if (counted && ((b.EnabledChannels() == 1 && out.count(b.frames - 1)) || (b.SideBySide() && touchedEach(b.frames - 1))))
    allow(b.frames, "the last frame, after one that lost its end on the one channel (or every lane), waits for a next packet");
  // At LowPowerLevel 4 so do all the frames under that frame's counter:
  // those under the stream's last counter.
  if (counted && b.lowPower4 && b.ReadsLowPower()) {
    int first = b.frames;
    while (first > 1 && b.Counter(first - 1) == b.Counter(b.frames)) --first;
    bool before = false;
    for (const SentPacket& p : s.packets) before |= p.touched && p.frame < first;
    if (b.EnabledChannels() != 1) before = b.SideBySide() && touchedEach(first - 1);
    for (int f = first; before && f <= b.frames; ++f)
      allow(f, "a frame under the last counter, after one that lost its end on the one channel (or every lane), waits for the next counter");
  }
  // Quartz C, one packet of one enabled channel per frame: a completion
  // after packets damaged to name other channels waits for the stream's
  // next packet to confirm it, which never comes after the last.
  if ((b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap) && b.EnabledChannels() == 1 &&
      b.Chirps() == 1)
    for (const SentPacket& p : s.packets)
      if (p.touched && p.readOtherChannel && p.frame >= b.frames - 2)
        allow(b.frames, "Quartz C: the last frame, after packets read as other channels', waits for a next packet");
  return out;
}

// Values the stream cannot place: a channel's packets of radar frames
// from..to, which may land in a neighbouring frame or row.
struct Doubt {
  int channel;
  int from, to;
};

// The documented limits a damaged stream is in (the stream cannot show
// what the filter would need), each with its reason in one place. Inside
// a limit the judge skips the loss checks (loss), and where a limit says
// so the frames four after the damage too (later); the values a limit
// puts in doubt are not read. Everything else is judged.
struct Limits {
  const char* loss = nullptr;
  const char* later = nullptr;
  std::vector<Doubt> doubts;
  // The lanes of a channel in frames a damaged packet may land in: they
  // are not compared, the values there are still read.
  std::vector<Doubt> lanes;
  // The last sent frame under the counter a damaged packet reads as (0:
  // none past the damage): the frames four after it come out.
  int reach = 0;

  bool InDoubt(int channel, int f) const {
    for (const Doubt& d : doubts)
      if (d.channel == channel && f >= d.from && f <= d.to) return true;
    return false;
  }
};

// How many frames' worth of bytes one lane of lanes side by side ends up
// off another for good: bytes added to or sent twice in a lane less those
// removed from it, one lane against another.
inline double LaneOffsetFrames(const Sent& s) {
  const Board& b = s.board;
  const Damage& d = s.damage;
  if (!b.SideBySide() || b.Lanes() < 2) return 0;
  std::vector<double> net(static_cast<size_t>(b.Lanes()), 0);
  for (const SentPacket& p : s.packets)
    if (p.touched && p.repeated) net[static_cast<size_t>(p.lane)] += static_cast<double>(b.PacketLength());
  if (d.kind == Damage::Kind::kInsert && d.lane >= 0 && d.lane < b.Lanes())
    net[static_cast<size_t>(d.lane)] += static_cast<double>(d.length);
  if (d.kind == Damage::Kind::kRange && d.harm == Harm::kRemove && d.lane >= 0 && d.lane < b.Lanes())
    net[static_cast<size_t>(d.lane)] -= static_cast<double>(d.length);
  if (d.kind == Damage::Kind::kPackets && Gone(d.harm))
    for (const SentPacket& p : s.packets)
      if (p.touched && p.gone) net[static_cast<size_t>(p.lane)] -= static_cast<double>(b.PacketLength());
  const auto [low, high] = std::minmax_element(net.begin(), net.end());
  return (*high - *low) / (static_cast<double>(b.Chirps()) * b.PacketLength());
}

inline Limits LimitsOf(const Sent& s) {
  const Board& b = s.board;
  const Damage& d = s.damage;
  Limits lim;
  const auto loss = [&](const char* why) {
    if (!lim.loss) lim.loss = why;
  };
  const auto later = [&](const char* why) {
    loss(why);
    if (!lim.later) lim.later = why;
  };
  const auto doubt = [&](int x, int from, int to) {
    if (x >= 0) lim.doubts.push_back({x, std::min(from, to), std::max(from, to)});
  };
  // A packet's channel and the channel it reads as.
  const auto doubtPacket = [&](const SentPacket& p, int from, int to) {
    doubt(p.channel, from, to);
    doubt(p.readChannel, from, to);
  };
  const auto [firstDamaged, lastDamaged] = s.Damaged();

  if (const char* why = UnreadOrder(b)) later(why);

  // Every packet of a channel's frame reads as one other frame's where the
  // stream's order cannot show it (lanes side by side, or a send order
  // other than the board's): it is that frame's, as far as any filter can tell.
  if (b.SideBySide() || OutOfSendOrder(b))
    for (int f = 1; f <= b.frames; ++f)
      for (int x = 0; x < b.Channels(); ++x) {
        const SentPacket* first = s.At(f, 0, x);
        bool alike = b.Enabled(x) && first && first->readShift != 0;
        for (int c = 1; c < b.Chirps() && alike; ++c) {
          const SentPacket* p = s.At(f, c, x);
          alike = p && p->readShift == first->readShift;
        }
        if (!alike) continue;
        loss("a channel's whole frame reads as another frame's, out of the board's order");
        // Every packet of the channel read so, whole frame or not, may
        // land in the frame it reads as: its own frame's values are in
        // doubt, and the channel's lanes of the frame it lands in.
        const int n = b.FramesPerCounter();
        for (const SentPacket& p : s.packets)
          if (p.channel == x && p.readShift != 0) {
            const int own = b.LastUnderCounter(p.frame);
            const int read = b.LastUnderCounter(p.frame + p.readShift * n);
            doubt(x, own - n + 1, own);
            lim.lanes.push_back({x, read - n + 1, read});
            if (read - n < b.frames) lim.reach = std::max(lim.reach, std::min(read, b.frames));
          }
      }

  // Quartz B and Onyx V count a channel's packets to place them: with one
  // enabled receive channel, sent channel by channel or in lanes side by
  // side, nothing shows a packet lost or too many (a repeat, or another
  // channel's naming it) before its frame completes, and the rest of the
  // frame's chirps move by one row (documented). (A counter read as
  // another frame's starts the count again: its frame's start is in doubt.)
  if ((b.filter == Filter::kQuartzB || b.filter == Filter::kOnyxV) &&
      (b.EnabledChannels() == 1 || OutOfSendOrder(b) || b.SideBySide()))
    for (const SentPacket& p : s.packets)
      if (p.touched && (p.repeated || p.readOtherChannel || (p.lost && p.readShift == 0))) {
        loss("one channel counted by its packets, one lost or too many");
        // Its frame's last chirp may move into the next frame.
        doubtPacket(p, p.frame, p.frame + 1);
      }
  // Where a chirp's channels go out in another order than the board's, a
  // channel that begins a frame before one earlier in that order starts
  // its count again at its next packet: a counter read as the frame
  // before's completes that frame one packet on (documented).
  if ((b.filter == Filter::kQuartzB || b.filter == Filter::kOnyxV) && ChannelsPermuted(b))
    for (const SentPacket& p : s.packets)
      if (p.touched && p.readShift != 0) {
        loss("counted channels sent out of the board's order, a counter read as another frame's");
        const int read = p.frame + p.readShift * b.FramesPerCounter();
        doubtPacket(p, std::min(p.frame, read), std::max(p.frame, read));
      }

  // LowPowerLevel 4: frames under one counter are told apart by the count
  // of their packets alone; a packet gained or read under another counter
  // moves every later one under that counter (one frame per counter or
  // more: the record does not say how many), and so does one lost where
  // the counter has frames after it.
  if (b.ReadsLowPower() && b.lowPower4)
    for (const SentPacket& p : s.packets) {
      if (p.touched && p.readShift != 0) {
        loss("frames under one counter counted by their packets, one read under another counter");
        const int n = b.FramesPerCounter();
        const int read = b.LastUnderCounter(p.frame + p.readShift * n);
        // Its own counter's frames from its own on, and those of the
        // counter it reads (the frames between keep their counters).
        doubtPacket(p, p.frame, b.LastUnderCounter(p.frame));
        doubtPacket(p, read - n + 1, read);
        if (read - n < b.frames) lim.reach = std::max(lim.reach, std::min(read, b.frames));
      } else if (p.touched && (p.repeated || (p.lost && b.FramesPerCounter() > 1))) {
        loss("frames under one counter counted by their packets, one lost or gained");
        doubtPacket(p, p.frame, b.LastUnderCounter(p.frame));
      }
    }

  // Lanes side by side: each channel keeps four frames while it waits for
  // the others, so a lane more than three frames' bytes off the others for
  // good (lost, sent twice or added) meets none of their frames again
  // (documented).
  if (b.SideBySide() && LaneOffsetFrames(s) > 3) later("a lane more than three frames off the others for good");

  if (!b.Garnet1D()) return lim;
  const int Q = b.Chirps();
  const size_t L = static_cast<size_t>(b.PacketLength());
  // The old layout on the USB board's lanes: whole frames of bytes added
  // to one lane read as that many frames of its packets zeroed, and the
  // lane as that many frames ahead (documented).
  if (b.usb && b.newFormat == 0 && d.kind == Damage::Kind::kInsert && d.lane >= 0 &&
      d.length % (static_cast<size_t>(Q) * L) == 0) {
    loss("old layout, whole frames of bytes added to a lane");
    doubt(d.lane, firstDamaged, b.frames);
  }
  // The USB board's lanes: a lane behind the others (packets sent twice; in
  // the new layout bytes added too) by nearly a frame's packets or more in
  // the old layout, by more than three frames in the new one (documented).

  // The new layout with more chirps per row, sent channel by channel on
  // one stream or the MCU wrapper's, learns the board's order from the
  // stream: of two channels or more, one whose first frame is damaged (lost
  // in part, or read as another frame's or channel's) sends the bytes of a
  // board that sends its channels in another order, begun mid-frame, whose
  // channel read the next frames' counters. The frames until the stream
  // shows which come out only where enough frames follow them (documented).
  if (b.newFormat && !b.usb && b.byChannel && b.chirpsPerRow > 1 && b.EnabledChannels() > 1)
    for (const SentPacket& p : s.packets)
      if (p.touched && p.frame == 1) loss("new layout, the first frame damaged before the order shows");

  if (b.newFormat) return lim;
  // The old layout with one chirp group: one packet per row and channel
  // both starts and ends its frame, and after a loss neighbouring radar
  // frames pair from there on (documented).
  if (b.chirpsPerRow == 1) {
    loss("old layout, one chirp group");
    // Every transmit row of every channel completes on its own: any of them
    // may pair with a neighbouring frame's.
    if (firstDamaged)
      for (int x = 0; x < b.Channels(); ++x) doubt(x, firstDamaged, b.frames);
  }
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
  // Where every enabled channel loses a frame's worth in one place, the
  // chirp indices run on without a gap: the start of one radar frame and
  // the end of the next read as one (documented).
  if (everyLosesAFrame) {
    loss("old layout, every channel lost a frame's worth");
    for (int x = 0; x < b.Channels(); ++x) doubt(x, firstDamaged, lastDamaged);
  }
  // The USB board: a lane that lost a frame's worth for good runs a whole
  // frame ahead and pairs neighbouring radar frames (documented).
  if (b.usb && mostGone - leastGone >= Q) {
    loss("old layout, a lane lost a frame's worth for good");
    for (int x = 0; x < b.Channels(); ++x) {
      int gone = 0;
      for (const SentPacket& p : s.packets) gone += p.channel == x && p.gone;
      if (gone > leastGone) doubt(x, firstDamaged, b.frames);
    }
  }
  return lim;
}

// The documented limit of loss the stream is in, or null.
inline const char* Limit(const Sent& s) { return LimitsOf(s).loss; }

// Whether the lanes of receive channel y may hold values of radar frame f
// in doubt: those of a channel remapped to y.
inline bool LaneInDoubt(const Board& b, const Limits& lim, int y, int f) {
  for (const std::vector<Doubt>* list : {&lim.doubts, &lim.lanes})
    for (const Doubt& d : *list)
      if (b.Lane(d.channel) == y && f >= d.from && f <= d.to) return true;
  return false;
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
  os << (b.usb ? ", USB lanes" : b.lvds ? ", adc_lvds lanes" : b.wrapped ? ", MCU channel streams" : ", serial");
  if (b.byChannel) os << ", channel by channel";
  if (b.chip1First) os << ", chip 1 first";
  if (b.lastFirst) os << ", last channel first";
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
  if (b.FramesPerCounter() > 1) os << ", " << b.FramesPerCounter() << " frames per counter";
  if (b.ReadsLowPower() && b.lowPower4) os << ", LowPowerLevel 4";
  if (b.ReadsWaves() && (b.waves > 1 || b.waveMode || b.selectedWave != -1)) {
    os << ", " << b.waves << (b.waves > 1 ? " waves" : " wave") << " in mode " << b.waveMode;
    if (b.selectedWave != -1) os << ", wave " << b.selectedWave << " selected";
  }
  if (b.ReadsDsRate() && b.dsRate > 1) {
    os << ", MCUDSRate " << b.dsRate;
    if (b.filter != Filter::kOnyxV) os << " sending chirp " << b.dsPhase % b.dsRate << " of each window";
  }
  static const char* const remaps[4] = {"", ", channels remapped one on", ", channels remapped in reverse",
                                        ", remap on without entries"};
  if (b.remap > 0 && b.remap < 4) os << remaps[b.remap];
  if (b.ReadsBackground() && b.background) os << ", background removal";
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
      if (d.harm == Harm::kChirp && !b.IsMap())
        os << " to " << (b.ChirpIndex(d.first % b.Chirps()) + 1 + d.arg % 15) % 16 << " (first)";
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
  std::vector<std::set<int>> seen;  // per enabled channel's lanes: radar frames their values name
  std::set<int> frames;             // all of them
  bool exact = false;               // exactly the one radar frame it names
  std::string differs;              // naming one radar frame, not exactly: where first
  std::string misplaced;            // a value in another channel's or transmitter's lanes: which
  bool own = false;                 // a value in its own channel's lanes (not one standing in for another's)
};

// The lanes of the enabled channels alike (a disabled channel's lanes go
// out as they stand: the board may send its packets, or a damaged packet
// may land there), but for the lanes of channels whose values of radar
// frame f are in doubt.
inline bool SameValues(const Board& board, const std::vector<Lane>& a, const std::vector<Lane>& b,
                       const Limits& lim = {}, int f = 0) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].row != b[i].row || a[i].channel != b[i].channel) return false;
    const int y = a[i].channel / 2;
    if (board.Enabled(y) && !LaneInDoubt(board, lim, y, f) && a[i].values != b[i].values) return false;
  }
  return true;
}

// Whether the value named n comes from a packet whose receive channel
// field names another channel where nothing tells it from that channel's
// packet, whose lanes it may land in (documented): on one stream; on the
// MCU wrapper's streams only where a stream is not one receive channel's
// (Quartz C's are the chips') or before another channel's stream shows
// that they are (channel 0's stream, which a single stream would be too);
// on lanes side by side for the filters that read the channel from the
// packet alone (the map filters, Quartz B's "adc_lvds" lanes).
inline bool StandsInFor(const Sent& s, const Name& n) {
  const Board& b = s.board;
  const SentPacket* p = s.At(n.frame, n.chirp, n.channel);
  if (!p || !p->readOtherChannel) return false;
  if (b.usb) return b.IsMap();
  if (b.lvds) return true;
  return !b.wrapped || b.filter == Filter::kQuartzC || b.filter == Filter::kQuartzCMap || p->channel == 0;
}

// Whether the filter places the packet by its frame counter (the
// transmitter in WaveCombineMode 2, the wave in mode 3; Quartz C by the
// frame its channel's chirp 0 numbers from the counter): one whose counter
// reads as another frame's may land in another row.
inline bool PlacedByCounter(const Board& b, const SentPacket& p) {
  return p.readShift != 0 && b.Quartz1D() &&
         ((b.waveMode == 2 && b.Transmitters().size() > 1) || (b.waveMode == 3 && b.waves > 1));
}

// Splits the output into frames and reads them (not the values lim puts
// in doubt); what is wrong with its shape, or "".
inline std::string ReadOut(const Sent& s, const std::vector<Lane>& out, std::vector<OutFrame>* frames,
                           const Limits& lim = {}) {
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
      if (!s.Counts(n.frame, n.chirp, n.channel) || lim.InDoubt(n.channel, n.frame)) return;
      const SentPacket& p = *s.At(n.frame, n.chirp, n.channel);
      if (o.misplaced.empty() && y != b.Lane(n.channel) &&
          !(StandsInFor(s, n) && y == b.Lane(p.readChannel))) {
        o.misplaced = "channel " + std::to_string(n.channel) + "'s frame " + std::to_string(n.frame) +
                      " in channel " + std::to_string(y) + "'s lanes" +
                      (b.Lane(n.channel) != n.channel ? " (remapped to " + std::to_string(b.Lane(n.channel)) + ")" : "") +
                      ", row " + std::to_string(row);
      } else if (o.misplaced.empty() && !b.IsMap() && b.Enabled(y) && !PlacedByCounter(b, p)) {
        const Place want = PlaceOf(b, n.frame, n.chirp);
        if (want.row < 0 && !p.touched)
          o.misplaced = "frame " + std::to_string(n.frame) + " chirp " + std::to_string(n.chirp) +
                        " of a wave not selected in row " + std::to_string(row) + ", channel " + std::to_string(y);
        else if (want.row >= 0 && want.row != row)
          o.misplaced = "row " + std::to_string(want.row) + "'s frame " + std::to_string(n.frame) + " chirp " +
                        std::to_string(n.chirp) + " in row " + std::to_string(row) + ", channel " +
                        std::to_string(y);
      }
      if (!b.Enabled(y)) return;
      o.own |= y == b.Lane(n.channel);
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
      const int f = *o.frames.begin();
      const std::vector<Lane> want = FrameLanes(b, f, o.id);
      o.exact = SameValues(b, got, want, lim, f);
      for (size_t i = 0; i < items && !o.exact && o.differs.empty(); ++i) {
        const int y = got[i].channel / 2;
        for (size_t v = 0; v < values && b.Enabled(y) && !LaneInDoubt(b, lim, y, f); ++v) {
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
          os << "row " << got[i].row << " channel " << y << " value " << v << " holds ";
          if (n)
            os << "frame " << n->frame << (b.IsMap() ? " packet " : " chirp ") << n->chirp << " channel " << n->channel;
          else
            os << (got[iq].values[v] == 0 && got[iq + 1].values[v] == 0 ? "zeros" : "no name");
          o.differs = os.str();
          break;
        }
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
// packet of it touched by the damage) that the filter takes comes out
// once, in order, with exactly its values in the enabled channels' lanes,
// the frames before the damage included; no frame that comes out holds
// values of two radar frames in its enabled channels' lanes; no value
// lands in another channel's lanes (a disabled channel's too: nothing
// reads them, but another channel's data there could be taken for theirs;
// the lanes of the channel the record remaps it to) or, in an enabled
// channel's lanes but on maps, another transmitter's rows; no value of a
// packet the filter skips (a wave not selected) comes out; no radar frame
// comes out twice or after a later one; emitted ids only grow. Values of
// a damaged packet count only where they still name it truly (Names).
// Frames it may lose: MayBeLost; inside a documented limit (LimitsOf) the
// loss checks are skipped and the values it puts in doubt not read, all
// else is judged. Where packets carry a frame counter or mark, every
// intact frame four or more after the last damaged one comes out, inside
// the limits too (but those that say otherwise). A record the filter
// refuses gives nothing.
inline std::string JudgeNumbered(const Sent& s, const std::vector<Lane>& out);

// What is wrong with the output, or "". Where the same bytes number the
// Quartz C frames from another frame as well, either numbering will do.
inline std::string Judge(const Sent& s, const std::vector<Lane>& out) {
  const std::string fault = JudgeNumbered(s, out);
  if (fault.empty() || (s.board.firstNumberedToo == Board::kNoOther && s.board.shiftFromToo == Board::kNoOther))
    return fault;
  Sent other = s;
  if (s.board.firstNumberedToo != Board::kNoOther) other.board.firstNumbered = s.board.firstNumberedToo;
  other.board.shiftFrom = s.board.shiftFromToo;
  other.board.shift = s.board.shiftToo;
  return JudgeNumbered(other, out).empty() ? "" : fault;
}

inline std::string JudgeNumbered(const Sent& s, const std::vector<Lane>& out) {
  const Board& b = s.board;
  const Limits lim = LimitsOf(s);
  std::vector<OutFrame> frames;
  std::string fault = ReadOut(s, out, &frames, lim);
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
    } else if (o.frames.size() == 1 && !o.own && b.CounterRange() == 0) {
      // Without a frame counter, packets damaged to name another channel
      // read as a later frame of that channel whose other packets were
      // lost: a frame of such values alone may be a frame of its own.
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
    // Every intact frame four after the damage (and after the frame a damaged
    // packet reads as, where a limit lets it land there), where counters tell
    // frames apart.
    const int everyFrom = b.CounterRange() > 0 && !lim.later ? std::max(s.Damaged().second, lim.reach) + 4 : INT_MAX;
    for (int f : s.IntactFrames()) {
      if (came.count(f) || !Emits(b, f) || allowed.count(f)) continue;
      if (f >= everyFrom)
        fault = "intact radar frame " + std::to_string(f) + " lost, four or more frames after the damage";
      else if (!lim.loss)
        fault = "intact radar frame " + std::to_string(f) + " lost";
      else
        continue;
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
  std::string line = fault + "; sent " + Describe(b) + ", " + Describe(b, s.damage);
  if (lim.loss) line += std::string("; inside the limit: ") + lim.loss;
  return line + "; out: " + Tokens(b, frames, at);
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
