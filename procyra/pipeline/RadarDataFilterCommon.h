// Pieces shared by the chip and raw data filters beside their base
// (RadarChipDataFilter.h): the start-up check of the parameter record and
// the frame geometry it gives, the receive channels of a raw stream,
// background removal, 12-bit samples, the frame and chirp counters of the
// system-on-chip chips and the hand-over of a frame's buffers.
//
// Everything here is called by one filter on its own thread (start-up on
// the thread that starts the pipeline, the rest on the pushing thread).
#pragma once

#include "procyra/flow/DataFollowBuffer.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/pipeline/RadarChipDataFilter.h"

#include <cstdint>
#include <vector>

// The most transmit rows a frame carries.
constexpr int RADAR_DATA_FILTER_MAX_TX = 16;

// What a chip data filter reads from the record at start: wave 0, the chip
// group, background removal and the receive-channel remap.
struct tagRADAR_DATA_FILTER_RUN {
  int chirps = 32;       // ChirpsPerFrame
  int samples = 64;      // SamplesPerChirp (S)
  int chipType = 0;
  int chipCount = 1;
  int txCount = 1;       // front-end channels or chips x TX per chip, at most 16
  int rxPerChip = 2;
  int rxTotal = 2;       // rxPerChip x chipCount
  int lanes = 4;         // an I and a Q lane per receive channel
  int frameValues = 32 * 64;  // chirps x samples
  int dsRate = 1;        // MCUDSRate, at least 1
  int groupSize = 1;     // D = DS rate x TX count
  int rxBits[RADAR_MAX_CHIP_COUNT] = {3, 3, 3, 3};  // RxChannelBit per chip
  bool replaying = false;
  bool bgEnable = false;
  int bgCount = 16;      // BGAccAvgCount, at least 1
  int rxNeedRemap = 0;
  int remap[RADAR_MAX_VIRTUAL_CHANNEL_COUNT] = {};

  // Whether receive channel rx (0..rxTotal-1) is enabled in rxBits.
  bool IsRxEnabled(int rx) const;
  // Enabled receive channels below rxTotal.
  int EnabledRxCount() const;
  // The receive channel rx is moved to: rx itself without remap or with a
  // negative entry, else the entry; -1 when the entry is at or beyond
  // rxTotal (nothing may be written through it).
  int RemapRx(int rx) const;
};

// Reads the run from p. Refuses (with the line of RadarDataFilter_RefuseRunConfig)
// ChipCount outside 1..4, TourmalineCount outside 1..2 with front-ends in
// use, ChirpsPerFrame or SamplesPerChirp below 1, no transmit row, and
// frames of which frameSets sets (one frame per transmit row and lane
// each) would take more than 2 GiB.
bool RadarDataFilter_ReadRun(const char* name, const tagRADARPARAMETER& p, int frameSets,
                             tagRADAR_DATA_FILTER_RUN* run);

// The position of each receive channel of chip among the channels its
// raw stream carries, counted from first: the enabled ones, or all of
// them when the chip's stream carries every channel whatever is enabled
// (a Garnet chip on the USB board or on one SPI channel). rank[i] of
// channel i < rxPerChip, -1 when it is not in the stream. Returns the rank
// after the chip's last channel.
int RadarDataFilter_StreamRanks(const tagRADARPARAMETER& p, int chip, int rxPerChip, int first, int* rank);

// Running background of one lane position: avg becomes (avg x (n - 1) +
// v) / n truncated toward zero; returns v - avg (16-bit wrap). n >= 1.
inline int16_t RadarDataFilter_RemoveBackground(int16_t* avg, int16_t v, int n) {
  *avg = static_cast<int16_t>((int64_t{*avg} * (n - 1) + v) / n);
  return static_cast<int16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(*avg));
}

// A 12-bit two's complement sample: bit 11 set also sets bits 12 to 15;
// otherwise the value stays as read.
inline int16_t RadarDataFilter_SignExtend12(uint16_t v) {
  return static_cast<int16_t>((v & 0x800) ? (v | 0xF000) : v);
}

// The frame and chirp counters of one channel of the system-on-chip chips:
// packets carry an 8-bit frame counter fc and a chirp index k that
// advances by D per packet of a transmit row.
struct tagRADAR_CHIRP_COUNTER {
  int64_t frame = 0;  // extended frame counter, low 8 bits = the last accepted fc
  int64_t chirp = 0;  // chirp index of the last accepted packet
};

enum eRADAR_CHIRP_CHECK {
  RADAR_CHIRP_NEXT = 0,      // same frame, k inside the next window: accepted
  RADAR_CHIRP_NEW_FRAME,     // new frame starting below D: accepted
  RADAR_CHIRP_JUMP,          // same frame, k outside the next window: refused
  RADAR_CHIRP_BAD_START,     // new frame starting at D or later: refused
};

// Same frame (fc equals the counter's low 8 bits): e = chirp + D, the
// window starts at (e mod 256) rounded down to a multiple of D and is D
// wide; accepted, chirp becomes e mod chirps. New frame: the extended
// counter goes on by one when fc follows, else its low 8 bits become fc
// (*frameJump set); accepted when 0 <= k < D (frame and chirp = k). A
// refused packet leaves the counter as it was.
eRADAR_CHIRP_CHECK RadarDataFilter_CheckChirpCounter(tagRADAR_CHIRP_COUNTER* counter, int fc, int64_t k, int D,
                                                    int chirps, bool* frameJump);

// A buffer holding bytes zero bytes (capacity 0 when memory is short).
CBaseBuffer* RadarDataFilter_NewZeroBuffer(int bytes);

// Appends one item per row and lane (time now, id, row, lane) that takes
// over ready[row x lanes + lane]; a new zeroed buffer of bytes takes its
// place in ready.
void RadarDataFilter_HandOverFrame(std::vector<CBaseBuffer*>* ready, int rows, int lanes, int bytes, uint64_t now,
                                   uint64_t id, CDataFollowBufferList* frame);
