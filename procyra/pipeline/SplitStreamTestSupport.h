// Streams of the frame-building data filters (chirp, map, peak-list and
// raw filters) for the tests and the fuzz target that hand one stream to a
// filter in different cuts: each filter under a small record with two
// receive channels where it has them (four on the USB board's lanes), the
// packets of radar frame f in the order the board sends them, and a run
// that delivers a stream as the source does (items with channel -1, each
// followed by a null flush) and collects the frames its output receives.
#pragma once

#include "procyra/flow/BaseDataFollowPushOutput.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/ChipTestStream.h"
#include "procyra/pipeline/GarnetTestStream.h"
#include "procyra/pipeline/MapTestStream.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/RadarDataFilter_2DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"
#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"
#include "procyra/pipeline/RadarDataFilter_QuartzA.h"
#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Raw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace split_test {

using garnet_test::Append;
using garnet_test::Bytes;

// One item of a frame as the output received it (the tick left out: it
// differs from run to run).
struct Lane {
  uint64_t id = 0;
  int row = 0;
  int channel = 0;
  std::vector<int16_t> values;
  bool operator==(const Lane&) const = default;
};

inline void PrintTo(const Lane& l, std::ostream* os) {
  *os << "{frame " << l.id << ", row " << l.row << ", channel " << l.channel << ":";
  for (int16_t v : l.values) *os << " " << v;
  *os << "}";
}

// The filter's output: every item in the order it arrived.
class Capture : public CBaseDataFollowPushOutput {
public:
  Capture() { SetName("Capture"); }
  void PushData(tagDATA_FOLLOW_BUFFER* item, int) override {
    if (!item) return;
    Lane lane{item->id, item->row, item->channel,
              std::vector<int16_t>(static_cast<size_t>(DataFollowBuffer_GetSize(item) / 2))};
    std::memcpy(lane.values.data(), DataFollowBuffer_GetData(item), lane.values.size() * 2);
    std::lock_guard<std::mutex> g(m_lock);
    m_lanes.push_back(std::move(lane));
  }
  void ProcessData(tagDATA_FOLLOW_BUFFER*, int) override {}
  std::vector<Lane> Take() {
    std::lock_guard<std::mutex> g(m_lock);
    return std::move(m_lanes);
  }

private:
  std::mutex m_lock;
  std::vector<Lane> m_lanes;  // guarded by m_lock
};

// A filter, its record and the packets of radar frame f (1, 2, ..).
struct FilterCase {
  const char* name;
  std::unique_ptr<CRadarDataFilter> (*make)();
  void (*record)(tagRADARPARAMETER*);
  std::vector<Bytes> (*frame)(int f);
  int lose;  // a packet of a frame whose loss costs that frame (its index in the frame)
  // The stream's last packet ends only where a next one would begin, so
  // its frame stays held.
  bool lastHeld = false;
  // Lanes interleaved byte by byte (the USB board): packet i of a frame
  // travels in lane i mod lanes. 0: one plain stream.
  int lanes = 0;
};

inline void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// The lanes byte by byte, lane 0 first; a shorter lane is filled up with
// zeros (bytes that start no packet).
inline Bytes Interleave(std::vector<Bytes> lanes) {
  if (lanes.size() == 1) return lanes[0];
  size_t longest = 0;
  for (const Bytes& l : lanes) longest = std::max(longest, l.size());
  Bytes out;
  out.reserve(longest * lanes.size());
  for (Bytes& l : lanes) l.resize(longest, 0);
  for (size_t k = 0; k < longest; ++k)
    for (const Bytes& l : lanes) out.push_back(l[k]);
  return out;
}

// The lanes unit by unit (unit bytes of lane 0, then of lane 1, ..), as
// the "adc_lvds" lanes arrive; every lane is filled up with zeros to the
// longest one's whole units.
inline Bytes InterleaveUnits(std::vector<Bytes> lanes, size_t unit) {
  if (unit <= 1) return Interleave(std::move(lanes));
  if (lanes.size() == 1) return lanes[0];
  size_t longest = 0;
  for (const Bytes& l : lanes) longest = std::max(longest, l.size());
  longest = (longest + unit - 1) / unit * unit;
  Bytes out;
  out.reserve(longest * lanes.size());
  for (Bytes& l : lanes) l.resize(longest, 0);
  for (size_t k = 0; k < longest; k += unit)
    for (const Bytes& l : lanes) out.insert(out.end(), l.begin() + static_cast<std::ptrdiff_t>(k),
                                            l.begin() + static_cast<std::ptrdiff_t>(k + unit));
  return out;
}

// A stream of frames 1..frames; lostIn > 0 leaves out packet lose of that
// frame (in lanes: its lane runs a packet ahead of the others from there on).
inline Bytes Stream(const FilterCase& c, int frames, int lostIn = 0) {
  std::vector<Bytes> lanes(static_cast<size_t>(std::max(c.lanes, 1)));
  for (int f = 1; f <= frames; ++f) {
    std::vector<Bytes> packets = c.frame(f);
    for (size_t i = 0; i < packets.size(); ++i)
      if (f != lostIn || static_cast<int>(i) != c.lose) Append(lanes[i % lanes.size()], packets[i]);
  }
  return Interleave(std::move(lanes));
}

// Waits until every frame a started filter queued reached its output.
inline void WaitDelivered(CRadarDataFilter& filter) {
  while (filter.HasIncompleteData()) std::this_thread::yield();
}

// Hands a started filter stream[0..ends[0]), [ends[0]..ends[1]), .. each as
// one item followed by a null flush (the last end is the stream's size),
// then flushes more null items. Item i is of channel channels[i] (as the
// MCU unwrapper's), of the whole stream where channels is empty.
inline void Feed(CRadarDataFilter& filter, const Bytes& stream, const std::vector<size_t>& ends, int flushes,
                 const std::vector<int>& channels = {}) {
  size_t from = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    const size_t end = ends[i];
    tagDATA_FOLLOW_BUFFER* item = DataFollowBuffer_Create(from, 0, channels.empty() ? -1 : channels[i],
                                                          stream.data() + from, static_cast<int>(end - from));
    filter.PushData(item, 0);
    DataFollowBuffer_Release(item);
    filter.PushData(nullptr, 0);
    from = end;
  }
  for (int i = 0; i < flushes; ++i) filter.PushData(nullptr, 0);
}

// Starts the filter on param, feeds the stream as Feed does and stops it
// once the output has every frame. The frames the output received.
inline std::vector<Lane> Run(CRadarDataFilter& filter, const tagRADARPARAMETER& param, const Bytes& stream,
                             const std::vector<size_t>& ends, int flushes = 0, const std::vector<int>& channels = {}) {
  Capture out;
  filter.SetName("SplitStreamFilter");
  filter.SetParameterRecord(&param);
  filter.AddOutput(&out);
  filter.Start();
  Feed(filter, stream, ends, flushes, channels);
  WaitDelivered(filter);
  filter.PrepareStop();
  filter.FinishStop();
  filter.RemoveAllOutput();
  return out.Take();
}

// A filter kept started for many runs (the fuzz target's: a start costs a
// delivery thread): each run begins a fresh run state as a start does.
class StartedFilter {
public:
  StartedFilter(std::unique_ptr<CRadarDataFilter> filter, const tagRADARPARAMETER* param) : m_filter(std::move(filter)) {
    m_filter->SetName("SplitStreamFilter");
    m_filter->SetParameterRecord(param);
    m_filter->AddOutput(&m_out);
    m_filter->Start();
    m_filter->OnStop();
  }
  ~StartedFilter() {
    m_filter->PrepareStop();
    m_filter->FinishStop();
    m_filter->RemoveAllOutput();
  }
  // A fresh run state, then the stream as Feed hands it over.
  void Feed(const Bytes& stream, const std::vector<size_t>& ends, const std::vector<int>& channels = {}) {
    m_filter->OnStart();
    split_test::Feed(*m_filter, stream, ends, 0, channels);
  }
  // Waits for the run's frames and frees its state as a stop does (a run
  // leaves no allocation behind). The frames the output received.
  std::vector<Lane> Finish() {
    WaitDelivered(*m_filter);
    m_filter->OnStop();
    return m_out.Take();
  }

private:
  Capture m_out;
  std::unique_ptr<CRadarDataFilter> m_filter;
};

// Block ends that cut a stream of size bytes into blocks of at most block bytes.
inline std::vector<size_t> Blocks(size_t size, size_t block) {
  std::vector<size_t> ends;
  for (size_t at = block; at < size; at += block) ends.push_back(at);
  ends.push_back(size);
  return ends;
}

// ----------------------------------------------------------------- records

// One chip with receive channels 0 and 1 enabled, 2 chirps of 2 samples.
inline void ChirpRecord(tagRADARPARAMETER* p, int chipType, int dataType) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = chipType;
  c.DataType = dataType;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.ChipCount = 1;
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) c.TxChannelBit[chip] = c.RxChannelBit[chip] = 0;
  c.TxChannelBit[0] = 1;
  c.RxChannelBit[0] = 3;
  c.SPIChannels[0] = 1;
  c.MCUDSRate = 1;
  c.LowPowerLevel = 0;
  c.NewDataFormat = 0;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->CALIBRATIONINFO.RxNeedRemap = 0;
  p->BGREMOVE.BGAccRemoveEnable = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  p->MULTI_WAVE_INFO.WaveCombineMode = 0;
  RadarParameter_SetSelectWaveIndex(p, -1);
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = 2;
    w.SamplesPerChirp = 2;
    w._1DFFTOutputStartRow = 0;
    w._1DFFTOutputRows = 2;
  }
}

inline void GarnetOldRecord(tagRADARPARAMETER* p) { ChirpRecord(p, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT); }
inline void GarnetNewRecord(tagRADARPARAMETER* p) {
  ChirpRecord(p, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT);
  p->CHIPCONFIGINFO.NewDataFormat = 1;
}
inline void QuartzBRecord(tagRADARPARAMETER* p) { ChirpRecord(p, RADAR_CHIP_QUARTZ_B, RADAR_DATA_1DFFT); }
inline void OnyxVRecord(tagRADARPARAMETER* p) { ChirpRecord(p, RADAR_CHIP_ONYX_V, RADAR_DATA_1DFFT); }
inline void QuartzCRecord(tagRADARPARAMETER* p) { ChirpRecord(p, RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT); }
// Two chips, only the second with receive channels (0 and 1).
inline void SecondChipOnly(tagRADARPARAMETER* p) {
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipCount = 2;
  c.RxChannelBit[0] = 0;
  c.RxChannelBit[1] = 3;
  c.SPIChannels[1] = 1;
}
inline void QuartzCSecondChipRecord(tagRADARPARAMETER* p) {
  QuartzCRecord(p);
  SecondChipOnly(p);
}
inline void QuartzARecord(tagRADARPARAMETER* p) { ChirpRecord(p, RADAR_CHIP_QUARTZ_A, RADAR_DATA_HAS_FFT); }
// The USB board: Garnet D in the old layout on two chips with every
// receive channel enabled, one lane per receive channel (chip 0's two,
// then chip 1's); two transmit rows (chirp c is row c mod 2), chirpsPerRow
// chirps each.
inline void UsbBoardRecord(tagRADARPARAMETER* p, int chirpsPerRow, int samples) {
  ChirpRecord(p, RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.SourceType = RADAR_SOURCE_TALON2;
  c.ChipCount = 2;
  c.TxChannelBit[1] = 1;
  c.RxChannelBit[1] = 3;
  for (tagRADAR_WAVE_INFO& w : p->MULTI_WAVE_INFO.WaveInfo) {
    w.ChirpsPerFrame = w._1DFFTOutputRows = 2 * chirpsPerRow;
    w.SamplesPerChirp = samples;
  }
}
template <int ChirpsPerRow, int Samples>
void UsbBoardRecordOf(tagRADARPARAMETER* p) {
  UsbBoardRecord(p, ChirpsPerRow, Samples);
}

// Maps of 2 x 2 cells.
inline void MapRecord(tagRADARPARAMETER* p, int chipType, int newFormat) {
  map_test::MapRecord(p, chipType, 1, 3, 2);
  p->CHIPCONFIGINFO.NewDataFormat = newFormat;
}
inline void GarnetMapRecord(tagRADARPARAMETER* p) { MapRecord(p, RADAR_CHIP_GARNET_D, 1); }
inline void QuartzBMapRecord(tagRADARPARAMETER* p) { MapRecord(p, RADAR_CHIP_QUARTZ_B, 0); }
inline void QuartzCMapRecord(tagRADARPARAMETER* p) {
  MapRecord(p, RADAR_CHIP_QUARTZ_C, 0);
  p->CHIPCONFIGINFO.SPIChannels[0] = 1;
}
inline void OnyxVMapRecord(tagRADARPARAMETER* p) { MapRecord(p, RADAR_CHIP_ONYX_V, 0); }
inline void QuartzCSecondChipMapRecord(tagRADARPARAMETER* p) {
  QuartzCMapRecord(p);
  SecondChipOnly(p);
}

// Peak lists on maps of 4 x 4 cells.
inline void PeakRecord(tagRADARPARAMETER* p, int chipType) {
  map_test::MapRecord(p, chipType, 1, 3, 4);
  p->CHIPCONFIGINFO.DataType = RADAR_DATA_2DFFT_PEAK;
}
inline void PeakShortRecord(tagRADARPARAMETER* p) { PeakRecord(p, RADAR_CHIP_GARNET_E); }
inline void PeakLongRecord(tagRADARPARAMETER* p) { PeakRecord(p, RADAR_CHIP_GARNET_D); }

// Raw ADC blocks: Garnet D, both receive channels, 2 chirps; sample time
// n x 2 + 1 of 5 carries sample n, blocks of 80 bytes 72 bytes apart.
inline void RawRecord(tagRADARPARAMETER* p) { chip_test::GarnetRawRecord(p); }
// Onyx V raw: 3 chirps (one per transmitter) of 2 samples, blocks of 12
// bytes at least 22 bytes apart.
inline void OnyxVRawRecord(tagRADARPARAMETER* p) {
  ChirpRecord(p, RADAR_CHIP_ONYX_V, RADAR_DATA_IO_RAW);
  p->CHIPCONFIGINFO.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 3;
  w.RawSampleRate = 1;
  w.RawSampleOffset = 0;
  w.RawSampleSize = 2;
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 0.125;
  w.FramePreTimeUS = w.FrameNOPTimeUS = 0;
}

// Onyx IV: one chip, three receive channels, 2 chirps of 14 samples. Its
// cache limit, (S + 2) x 20 bytes, lies above the fuzz target's 320 bytes:
// bytes without a sync are kept until that limit empties the cache, and
// what a limit drops depends on where the stream was cut.
inline void OnyxIVRecord(tagRADARPARAMETER* p, int dataType) {
  ChirpRecord(p, RADAR_CHIP_ONYX_IV, dataType);
  p->CHIPCONFIGINFO.RxChannelBit[0] = 7;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.SamplesPerChirp = 14;
  w._1DFFTOutputStartCol = 0;
  w._2DFFTOutputStartRow = 0;
  w._2DFFTOutputStartCol = 0;
}
inline void OnyxIVRawRecord(tagRADARPARAMETER* p) { OnyxIVRecord(p, RADAR_DATA_HAS_RAW); }
inline void OnyxIVRangeRecord(tagRADARPARAMETER* p) { OnyxIVRecord(p, RADAR_DATA_HAS_FFT); }
inline void OnyxIVMapRecord(tagRADARPARAMETER* p) { OnyxIVRecord(p, RADAR_DATA_HAS_RDM); }

// ----------------------------------------------------------------- frames

// Sample k of chirp c, receive channel rx, frame f: (I, Q) tell them apart.
inline garnet_test::Samples ChirpSamples(int f, int c, int rx) {
  garnet_test::Samples s;
  for (int k = 0; k < 2; ++k)
    s.push_back({static_cast<int16_t>(f * 1000 + c * 100 + rx * 10 + k), static_cast<int16_t>(-f * 1000 - rx * 10 - k)});
  return s;
}

// Chirp packets chirp by chirp, receive channel 0 before 1 within a chirp.
template <class PacketOf>
std::vector<Bytes> ChirpFrame(int f, PacketOf packet) {
  std::vector<Bytes> out;
  for (int c = 0; c < 2; ++c)
    for (int rx = 0; rx < 2; ++rx) out.push_back(packet(f, c, rx));
  return out;
}

inline std::vector<Bytes> GarnetOldFrame(int f) {
  return ChirpFrame(f, [](int f, int c, int rx) {
    return garnet_test::Packet(garnet_test::HeaderOld(rx ? 6 : 2, c, 2), ChirpSamples(f, c, rx),
                               static_cast<unsigned char>(c & 0xF));
  });
}
inline std::vector<Bytes> GarnetNewFrame(int f) {
  return ChirpFrame(f, [](int f, int c, int rx) {
    return garnet_test::Packet(garnet_test::HeaderNew(rx, 2, c, 2), ChirpSamples(f, c, rx),
                               static_cast<unsigned char>((f & 0xF) << 4));
  });
}
inline std::vector<Bytes> QuartzBFrame(int f) {
  return ChirpFrame(f, [](int f, int c, int rx) {
    return garnet_test::Packet(garnet_test::HeaderQuartzB(rx, 2, c, 2), ChirpSamples(f, c, rx),
                               static_cast<unsigned char>((f & 0xF) << 4));
  });
}
inline std::vector<Bytes> QuartzCFrameOfChip(int f, int chip) {
  return ChirpFrame(f, [chip](int f, int c, int rx) {
    return garnet_test::Packet(garnet_test::HeaderQuartzC(2, c, 2), ChirpSamples(f, c, rx),
                               static_cast<unsigned char>((f & 0xF) << 4 | rx << 2 | chip));
  });
}
inline std::vector<Bytes> QuartzCFrame(int f) { return QuartzCFrameOfChip(f, 0); }
inline std::vector<Bytes> QuartzCSecondChipFrame(int f) { return QuartzCFrameOfChip(f, 1); }
inline std::vector<Bytes> QuartzAFrame(int f) {
  return ChirpFrame(f, [](int f, int c, int rx) {
    std::vector<std::pair<int, int>> words;
    for (auto [i, q] : ChirpSamples(f, c, rx)) words.push_back({i, q});
    return chip_test::QuartzAPacket(rx, 0, c, f, words);
  });
}

// The USB board's packet of lane (receive channel) l, chirp c, frame f:
// sample k is (f, c << 8 | l << 4 | k). No sample byte reads 0xAA (f below
// 170), so a search from a damaged head finds no false one in the packet.
inline Bytes UsbBoardPacket(int f, int c, int l, int samples) {
  garnet_test::Samples s;
  for (int k = 0; k < samples; ++k) s.push_back({static_cast<int16_t>(f), static_cast<int16_t>(c << 8 | l << 4 | k)});
  return garnet_test::Packet(garnet_test::HeaderOld(l % 2 ? 6 : 2, c, samples), s, static_cast<unsigned char>(c & 0xF));
}
// Chirp by chirp, lanes 0 to 3 within a chirp (packet 4c + l is lane l's).
template <int ChirpsPerRow, int Samples>
std::vector<Bytes> UsbBoardFrame(int f) {
  std::vector<Bytes> out;
  for (int c = 0; c < 2 * ChirpsPerRow; ++c)
    for (int l = 0; l < 4; ++l) out.push_back(UsbBoardPacket(f, c, l, Samples));
  return out;
}

// Map packets: receive channel 0, then 1.
inline garnet_test::Samples MapCells(int f, int rx) {
  return map_test::Window(2, 2, [&](int i, int j) { return std::pair<int, int>{f * 100 + rx * 10 + 2 * i + j, -f}; });
}
template <class PacketOf>
std::vector<Bytes> MapFrame(int f, PacketOf packet) {
  return {packet(f, 0), packet(f, 1)};
}
inline std::vector<Bytes> GarnetMapFrame(int f) {
  return MapFrame(f, [](int f, int rx) {
    return garnet_test::Packet(map_test::GarnetHeaderNew(rx, 1, f, 4), MapCells(f, rx),
                               static_cast<unsigned char>((f & 0xF) << 4));
  });
}
inline std::vector<Bytes> QuartzBMapFrame(int f) {
  return MapFrame(f, [](int f, int rx) {
    return garnet_test::Packet(map_test::QuartzBHeader(rx, f, 4), MapCells(f, rx), map_test::QuartzBTail(0, 0));
  });
}
inline std::vector<Bytes> QuartzCMapFrameOfChip(int f, int chip) {
  return MapFrame(f, [chip](int f, int rx) {
    return garnet_test::Packet(map_test::QuartzCHeader(0, 4), MapCells(f, rx), map_test::QuartzCTail(f, rx, chip));
  });
}
inline std::vector<Bytes> QuartzCMapFrame(int f) { return QuartzCMapFrameOfChip(f, 0); }
inline std::vector<Bytes> QuartzCSecondChipMapFrame(int f) { return QuartzCMapFrameOfChip(f, 1); }

// Peak lists of one chip, one or two entries long by turns (a shorter
// list behind a longer one); the peaks of frame f have the cell value 10f + e.
inline uint32_t PeakValue(int f, int e) {
  const uint32_t v = static_cast<uint32_t>(10 * f + e);
  return 2 * v * v;
}
inline std::vector<Bytes> PeakShortFrame(int f) {
  std::vector<map_test::ShortEntry> entries;
  for (int e = 0; e <= f % 2; ++e) entries.push_back({e, f % 4, PeakValue(f, e)});
  return {map_test::ShortPeakPacket(entries)};
}
inline std::vector<Bytes> PeakLongFrame(int f) {
  std::vector<map_test::LongEntry> entries;
  for (int e = 0; e <= f % 2; ++e) entries.push_back({e, f % 4, e + 1, 3, PeakValue(f, e), PeakValue(f, e + 2)});
  return {map_test::LongPeakPacket(entries)};
}

// Raw blocks of chirps 0 and 1, each ending the data where it is last.
inline std::vector<Bytes> RawFrame(int f) {
  std::vector<Bytes> out;
  for (int c = 0; c < 2; ++c)
    out.push_back(chip_test::RawChirpBlock(c, 5, 4, [&](int t, int w) { return f * 1000 + c * 100 + t * 10 + w; }));
  return out;
}
// Onyx V raw: a frame marker, then three chirp blocks 26 bytes apart
// (a block and filler past the stride).
inline std::vector<Bytes> OnyxVRawFrame(int f) {
  std::vector<Bytes> out;
  for (int c = 0; c < 3; ++c) {
    Bytes b = c == 0 ? chip_test::OnyxVRawFrameMarker() : Bytes();
    Append(b, chip_test::OnyxVRawChirpMarker());
    const int v = f * 100 + c * 10;
    Append(b, chip_test::Le16Words({v, v + 1, v + 2, v + 3}));
    Append(b, Bytes(14, 0x11));
    out.push_back(b);
  }
  return out;
}

// Onyx IV packets of frame f, chirp c of chirps: the chirp-count byte
// advances by one per packet. Raw: sample n of receive channel k is
// f000 + c00 + 20k + n.
inline int OnyxIVCount(int f, int c, int chirps = 2) { return ((f - 1) * chirps + c + 1) & 0xFF; }
inline std::vector<Bytes> OnyxIVRawChirps(int f, int chirps) {
  std::vector<Bytes> out;
  for (int c = 0; c < chirps; ++c) {
    std::vector<std::vector<int>> samples;
    for (int n = 0; n < 14; ++n) {
      const int v = f * 1000 + c * 100 + n;
      samples.push_back({v, v + 20, v + 40});
    }
    out.push_back(chip_test::OnyxIVRawPacket(OnyxIVCount(f, c, chirps), f, c, samples));
  }
  return out;
}
inline std::vector<Bytes> OnyxIVRawFrame(int f) { return OnyxIVRawChirps(f, 2); }
// Range FFT: two entries per chirp, at range c and at a range that moves with f.
inline std::vector<Bytes> OnyxIVRangeFrame(int f) {
  std::vector<Bytes> out;
  for (int c = 0; c < 2; ++c) {
    std::vector<chip_test::OnyxIVEntry> entries;
    for (int range : {c, 2 + f % 12}) {
      const int v = f * 1000 + c * 100 + range;
      entries.push_back({{v, -v, v + 20, -v - 20, v + 40, -v - 40}, 0, range});
    }
    out.push_back(chip_test::OnyxIVMapPacket(OnyxIVCount(f, c), f, c, entries));
  }
  return out;
}
// Range-Doppler: one map packet per frame, two cells.
inline std::vector<Bytes> OnyxIVMapFrame(int f) {
  std::vector<chip_test::OnyxIVEntry> entries;
  for (int e = 0; e < 2; ++e) {
    const int v = f * 1000 + e * 100;
    entries.push_back({{v, -v, v + 20, -v - 20, v + 40, -v - 40}, (f + e) % 2, f % 14});
  }
  return {chip_test::OnyxIVMapPacket(f & 0xFF, f, 0, entries)};
}

template <class Filter>
std::unique_ptr<CRadarDataFilter> Make() {
  return std::make_unique<Filter>();
}

// Every filter that builds frames from a board's stream, as the chain
// chooses them for these records.
inline const std::vector<FilterCase>& Cases() {
  static const std::vector<FilterCase> cases = {
      {"Garnet chirps, old layout", Make<CRadarDataFilter_Garnet_1DFFT>, GarnetOldRecord, GarnetOldFrame, 0},
      {"Garnet chirps, new layout", Make<CRadarDataFilter_Garnet_1DFFT>, GarnetNewRecord, GarnetNewFrame, 0},
      {"Quartz B chirps", Make<CRadarDataFilter_QuartzB_1DFFT>, QuartzBRecord, QuartzBFrame, 0},
      {"Onyx V chirps", Make<CRadarDataFilter_OnyxV_1DFFT>, OnyxVRecord, QuartzBFrame, 0},
      {"Quartz C chirps", Make<CRadarDataFilter_QuartzC_1DFFT>, QuartzCRecord, QuartzCFrame, 0},
      {"Quartz C chirps of a second chip", Make<CRadarDataFilter_QuartzC_1DFFT>, QuartzCSecondChipRecord,
       QuartzCSecondChipFrame, 0},
      {"Quartz A chirps", Make<CRadarDataFilter_QuartzA>, QuartzARecord, QuartzAFrame, 0},
      {"Garnet maps", Make<CRadarDataFilter_Garnet_2DFFT>, GarnetMapRecord, GarnetMapFrame, 0},
      {"Quartz B maps", Make<CRadarDataFilter_QuartzB_2DFFT>, QuartzBMapRecord, QuartzBMapFrame, 0},
      {"Quartz C maps", Make<CRadarDataFilter_QuartzC_2DFFT>, QuartzCMapRecord, QuartzCMapFrame, 0},
      {"Onyx V maps", Make<CRadarDataFilter_OnyxV_2DFFT>, OnyxVMapRecord, QuartzBMapFrame, 0},
      {"Quartz C maps of a second chip", Make<CRadarDataFilter_QuartzC_2DFFT>, QuartzCSecondChipMapRecord,
       QuartzCSecondChipMapFrame, 0},
      {"Garnet E peak lists", Make<CRadarDataFilter_Garnet_2DFFTPeak>, PeakShortRecord, PeakShortFrame, 0},
      {"Garnet D peak lists", Make<CRadarDataFilter_Garnet_2DFFTPeak>, PeakLongRecord, PeakLongFrame, 0},
      {"raw ADC blocks", Make<CRadarDataFilter_Raw>, RawRecord, RawFrame, 1},
      {"Onyx V raw ADC blocks", Make<CRadarDataFilter_OnyxV_Raw>, OnyxVRawRecord, OnyxVRawFrame, 1},
      {"Onyx IV raw", Make<CRadarDataFilter_OnyxIV>, OnyxIVRawRecord, OnyxIVRawFrame, 0},
      {"Onyx IV range FFT", Make<CRadarDataFilter_OnyxIV>, OnyxIVRangeRecord, OnyxIVRangeFrame, 0, true},
      {"Onyx IV range Doppler", Make<CRadarDataFilter_OnyxIV>, OnyxIVMapRecord, OnyxIVMapFrame, 0, true},
      {"Garnet chirps, USB board lanes", Make<CRadarDataFilter_Garnet_1DFFT>, UsbBoardRecordOf<2, 1>,
       UsbBoardFrame<2, 1>, 5, false, 4},
  };
  return cases;
}

}  // namespace split_test
