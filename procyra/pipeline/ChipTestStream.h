// Byte streams of the Quartz A, Onyx IV, raw ADC and self-test data
// filters for the tests, the fuzz targets and the benchmarks: builders of
// Quartz A and Onyx IV packets, raw ADC chirp blocks and self-test words,
// and a raw ADC record.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/GarnetTestStream.h"

#include <cstdint>
#include <vector>

namespace chip_test {

using garnet_test::Append;
using garnet_test::Bytes;

inline void PutBe16(Bytes& to, int v) {
  to.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  to.push_back(static_cast<unsigned char>(v & 0xFF));
}

inline void PutLe16(Bytes& to, int v) {
  to.push_back(static_cast<unsigned char>(v & 0xFF));
  to.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

// One Quartz A packet: 0xFF, the header (receive channel in the chip, chip,
// 10-bit chirp counter, frame counter), sample words of two 16-bit halves
// (each big-endian, or little-endian with littleHalves), three bytes, 0xAA.
inline Bytes QuartzAPacket(int rx, int chip, int chirp, int frame, const std::vector<std::pair<int, int>>& words,
                           bool littleHalves = false) {
  Bytes p{0xFF};
  const uint32_t h = (uint32_t(rx & 3) << 22) | (uint32_t(chip & 3) << 20) | (uint32_t(chirp & 0x3FF) << 8) |
                     uint32_t(frame & 0xFF);
  p.push_back(static_cast<unsigned char>(h >> 16));
  p.push_back(static_cast<unsigned char>(h >> 8));
  p.push_back(static_cast<unsigned char>(h));
  for (auto [a, b] : words) {
    littleHalves ? PutLe16(p, a) : PutBe16(p, a);
    littleHalves ? PutLe16(p, b) : PutBe16(p, b);
  }
  Append(p, {0x00, 0x00, 0x00, 0xAA});
  return p;
}

// The sync that opens every Onyx IV packet.
inline Bytes OnyxIVSync() { return {0xAA, 0x55, 0xBB, 0x66, 0xCC, 0x77}; }

// The 12-byte head of an Onyx IV packet.
inline Bytes OnyxIVHead(int chirpCount, int frame, int chirpIndex) {
  Bytes p = OnyxIVSync();
  Append(p, {0x00, 0x00, static_cast<unsigned char>(chirpCount), static_cast<unsigned char>(frame)});
  PutBe16(p, chirpIndex);
  return p;
}

// An Onyx IV raw packet: per sample one value for each of three receive channels.
inline Bytes OnyxIVRawPacket(int chirpCount, int frame, int chirpIndex, const std::vector<std::vector<int>>& samples) {
  Bytes p = OnyxIVHead(chirpCount, frame, chirpIndex);
  for (auto& s : samples)
    for (int v : s) PutBe16(p, v);
  return p;
}

// One 16-byte entry: I and Q of three receive channels, velocity and range index.
struct OnyxIVEntry {
  int iq[6];
  int velocity;
  int range;
};

// An Onyx IV range-FFT or range-Doppler packet: head, marker EE 99 FF AA, entries.
inline Bytes OnyxIVMapPacket(int chirpCount, int frame, int chirpIndex, const std::vector<OnyxIVEntry>& entries) {
  Bytes p = OnyxIVHead(chirpCount, frame, chirpIndex);
  Append(p, {0xEE, 0x99, 0xFF, 0xAA});
  for (const OnyxIVEntry& e : entries) {
    for (int v : e.iq) PutBe16(p, v);
    PutBe16(p, e.velocity);
    PutBe16(p, e.range);
  }
  return p;
}

// A chirp block of the raw filter: the 16-byte marker, 16 bytes, the chirp
// index (little-endian), 6 bytes, then value(t, w) for sampleTimes sample
// times of words 16-bit values each.
template <class ValueOf>
Bytes RawChirpBlock(int chirp, int sampleTimes, int words, ValueOf value) {
  Bytes p = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0x80};
  p.resize(32, 0);
  PutLe16(p, chirp);
  p.resize(40, 0);
  for (int t = 0; t < sampleTimes; ++t)
    for (int w = 0; w < words; ++w) PutLe16(p, value(t, w));
  return p;
}

// Garnet D, one chip, both receive channels, 2 chirps of 2 samples, the
// raw window rate 2, offset 1, size 2, chirp times of 1 us each.
inline void GarnetRawRecord(tagRADARPARAMETER* p) {
  VRX_Interface_RadarParameter_Init(p);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.ChipType = RADAR_CHIP_GARNET_D;
  c.DataType = RADAR_DATA_IO_RAW;
  c.DspOutputType = RADAR_DSP_OUTPUT_ADC_IO;
  c.SourceType = RADAR_SOURCE_SERIAL;
  c.ChipCount = 1;
  c.RxChannelBit[0] = 3;
  c.SPIChannels[0] = 2;
  c.MCUDSRate = 1;
  p->TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
  p->MULTI_WAVE_INFO.WaveCount = 1;
  tagRADAR_WAVE_INFO& w = p->MULTI_WAVE_INFO.WaveInfo[0];
  w.ChirpsPerFrame = 2;
  w.SamplesPerChirp = 2;
  w.RawSampleRate = 2;
  w.RawSampleOffset = 1;
  w.RawSampleSize = 2;
  w.ChirpStartTimeUS = w.ChirpUpTimeUS = w.ChirpDownTimeUS = w.ChirpStopTimeUS = 1;
  w.FramePreTimeUS = w.FrameNOPTimeUS = 0;
}

// Markers of the Onyx V raw stream.
inline Bytes OnyxVRawFrameMarker() { return {0xFF, 0x7F, 0xFF, 0x7F}; }
inline Bytes OnyxVRawChirpMarker() { return {0x00, 0x80, 0x00, 0x80}; }

// Little-endian 16-bit words.
inline Bytes Le16Words(const std::vector<int>& words) {
  Bytes p;
  for (int v : words) PutLe16(p, v);
  return p;
}

}  // namespace chip_test
