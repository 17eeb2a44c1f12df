// Builders of map and peak-list packets and of a map filter record for the
// tests, the fuzz target and the benchmark. A map packet frames its cells
// like a Garnet chirp packet (garnet_test::Packet); only the header and
// tail fields differ.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/GarnetTestStream.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace map_test {

using garnet_test::Bytes;
using garnet_test::Samples;

// A record of DataType "2dfft": one chip of chipType on the serial board
// ("dsp_spi"), transmit and receive bits of chip 0 as given and none of
// the others, maps of size x size cells that the window covers.
inline void MapRecord(tagRADARPARAMETER* p, int chipType, int txBits, int rxBits, int size) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = chipType;
  c.DataType = RADAR_DATA_2DFFT;
  c.ChipCount = 1;
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) c.TxChannelBit[chip] = c.RxChannelBit[chip] = 0;
  c.TxChannelBit[0] = txBits;
  c.RxChannelBit[0] = rxBits;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  c.NewDataFormat = 0;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w._2DFFTCalcSize = w.SamplesPerChirp = w._2DFFTOutputRows = w._2DFFTOutputCols = size;
  w._2DFFTOutputStartRow = w._2DFFTOutputStartCol = 0;
}

// The cells of a window, row by row; cell(i, j) gives (I, Q).
inline Samples Window(int rows, int cols, const std::function<std::pair<int, int>(int, int)>& cell) {
  Samples s;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      auto [a, b] = cell(i, j);
      s.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
    }
  return s;
}

// Quartz B and Onyx V header: channel in byte 1 bits 7..6, the completion
// mark in byte 1 bits 3..0 and byte 2 bits 7..4, N - 1 in 12 bits (the
// chirp header's layout with the mark where the chirp counter is).
inline uint32_t QuartzBHeader(int channel, int mark, int cells) {
  return garnet_test::HeaderQuartzB(channel, 0, mark, cells);
}
// Quartz B and Onyx V tail info: transmitter bits 3..2, chip bits 1..0.
inline unsigned char QuartzBTail(int tx, int chip) { return static_cast<unsigned char>((tx & 3) << 2 | (chip & 3)); }

// Quartz C header: transmitter in byte 2 bits 5..4, N - 1 in 12 bits.
inline uint32_t QuartzCHeader(int tx, int cells) { return (uint32_t(tx & 3) << 12) | uint32_t((cells - 1) & 0xFFF); }
// Quartz C tail info: mark bits 7..4, channel bits 3..2, chip bits 1..0.
inline unsigned char QuartzCTail(int mark, int channel, int chip) {
  return static_cast<unsigned char>((mark & 0xF) << 4 | (channel & 3) << 2 | (chip & 3));
}

// Garnet header with NewDataFormat set: bits 23 and 22 code the tag, the
// counter's bits 7..0 in 19..12 and bit 8 in 11, N + 1 in bits 10..0.
inline uint32_t GarnetHeaderNew(int bit23, int bit22, int counter, int cells) {
  return (uint32_t(bit23 & 1) << 23) | (uint32_t(bit22 & 1) << 22) | (uint32_t(counter & 0xFF) << 12) |
         (uint32_t((counter >> 8) & 1) << 11) | uint32_t((cells + 1) & 0x7FF);
}
// Garnet header with NewDataFormat 0: the tag nibble (11 for tag 3, 15 for
// 7, 7 for 1) in byte 1's high nibble, the counter in bytes 2..3.
inline uint32_t GarnetHeaderOld(int nibble, int counter) {
  return (uint32_t(nibble & 0xF) << 20) | uint32_t(counter & 0xFFFF);
}

// One peak of a Garnet E/EH list.
struct ShortEntry {
  int row, column;
  uint32_t value;
};
// Two peaks of a list of the other chips.
struct LongEntry {
  int row1, column1, row2, column2;
  uint32_t value1, value2;
};

inline void PushBe16(Bytes& p, uint32_t v) {
  p.push_back(static_cast<unsigned char>(v >> 8));
  p.push_back(static_cast<unsigned char>(v));
}
inline void PushBe32(Bytes& p, uint32_t v) {
  PushBe16(p, v >> 16);
  PushBe16(p, v & 0xFFFF);
}

// The head, a 24-bit header, the entries, the checksum (spoilt by
// crcDelta), the tail info byte and the tail.
inline Bytes PeakFrame(uint32_t header, const Bytes& entries, uint16_t sum, unsigned char tailInfo, int crcDelta) {
  Bytes p{0xAA, static_cast<unsigned char>(header >> 16), static_cast<unsigned char>(header >> 8),
          static_cast<unsigned char>(header)};
  p.insert(p.end(), entries.begin(), entries.end());
  PushBe16(p, static_cast<uint16_t>(sum + crcDelta));
  p.push_back(tailInfo);
  p.push_back(0x55);
  return p;
}

// A Garnet E/EH peak list: header 2d + 1, the chip in the tail.
inline Bytes ShortPeakPacket(const std::vector<ShortEntry>& entries, int chip = 0, int crcDelta = 0) {
  Bytes body;
  uint16_t sum = 0;
  for (const ShortEntry& e : entries) {
    body.insert(body.end(), {0, static_cast<unsigned char>(e.row), 0, static_cast<unsigned char>(e.column)});
    PushBe32(body, e.value);
    sum = static_cast<uint16_t>(sum + e.row + e.column + (e.value >> 16) + (e.value & 0xFFFF));
  }
  return PeakFrame(uint32_t(2 * entries.size() + 1), body, sum, static_cast<unsigned char>(chip & 3), crcDelta);
}

// A peak list of the other chips: header 3d + 1 with the chip in bits 17..16.
inline Bytes LongPeakPacket(const std::vector<LongEntry>& entries, int chip = 0, int crcDelta = 0) {
  Bytes body;
  for (const LongEntry& e : entries) {
    body.insert(body.end(), {static_cast<unsigned char>(e.row1), static_cast<unsigned char>(e.column1),
                             static_cast<unsigned char>(e.row2), static_cast<unsigned char>(e.column2)});
    PushBe32(body, e.value1);
    PushBe32(body, e.value2);
  }
  uint16_t sum = 0;
  for (size_t w = 0; w + 1 < body.size(); w += 2) sum = static_cast<uint16_t>(sum + (body[w] << 8 | body[w + 1]));
  return PeakFrame(uint32_t(chip & 3) << 16 | uint32_t(3 * entries.size() + 1), body, sum, 0, crcDelta);
}

}  // namespace map_test
