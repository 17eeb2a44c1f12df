// The data filter of the Quartz A chip: chirp packets of raw ADC samples
// (DataType "ds_raw", "has_raw") or range-FFT I/Q pairs ("has_fft"). For
// every other data kind the device's blocks pass to the outputs unchanged.
//
// Packet (S = SamplesPerChirp, L = 4S + 8): 0xFF, a 24-bit big-endian
// header (bits 23..22 receive channel within the chip, 21..20 chip, 17..8
// chirp counter, 7..0 frame counter), S sample words, three bytes not
// read, 0xAA. A sample word is two 16-bit halves, big-endian, or
// little-endian with DspOutputType "adc_io". Raw: the sample is the second
// half (the first with "adc_io"), a 12-bit two's complement value, and Q
// stays 0. Range FFT: I is the first half, Q the second.
//
// Per transmit row and receive channel the 8-bit frame counter is
// extended and the chirp counter must advance by D = DS rate x TX count;
// the chirp groups of a frame must arrive in order from group 0 (a new
// frame counter starts them again). A channel that delivers its last
// group has completed the frame of that counter: it keeps up to four
// completed frames, so a channel whose packets come up to three frames
// ahead of or behind the others' (the MCU wrapper hands each channel's
// stream over by itself) loses none. A frame goes out, in counter order,
// when every enabled receive channel of every transmit row holds it;
// frames older than one that went out, and frames every channel has
// passed, are dropped (their channels lost a packet of them). Channels
// that are not enabled carry their last completed data, or zeros, and
// never data of a frame dropped in doubt.
//
// A frame counter is not covered by a checksum: packets in the board's
// order (frame after frame, each chirp's packets in channel order) show a
// damaged one, which costs its frame and at most the next, never pairs
// two. One stream holds that order throughout; on the MCU wrapper's
// per-channel streams it holds within each stream, and a channel's frame
// is put in doubt by the other streams only where its own stream shows a
// gap or extra packets before it.
//
// Bad input never stops the stream: a missing head or tail byte moves the
// search on by one byte; a receive channel at or beyond the record's
// receive channels drops the packet; a counter out of sequence drops it and
// restarts the channel's chirps; a group that neither repeats nor follows
// the last one drops the packet. A receive channel remapped beyond the
// receive channels drops its packets. Every message is written at level 2,
// each group at most once per 1000 ms.
//
// A record that cannot be parsed (see RadarDataFilter_ReadRun, or no
// enabled receive channel) is named in a level-3 line at start and the
// filter parses nothing until the next start.
//
// Threads: OnStart/OnStop run while the pipeline starts or stops;
// ProcessData and the separator callbacks on the pushing thread; frames
// go out on the filter's own "<name>_Write" thread. IsProcessing may be
// read from any thread.
#pragma once

#include "commora/SmartPtr.h"
#include "procyra/pipeline/RadarChipDataFilter.h"
#include "procyra/pipeline/RadarDataFilterCommon.h"
#include "procyra/pipeline/RadarFrameWindow.h"
#include "procyra/pipeline/RadarSendOrder.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRadarDataFilter_QuartzA : public CRadarChipDataFilter {
public:
  CRadarDataFilter_QuartzA();
  ~CRadarDataFilter_QuartzA() override;

  void OnStart() override;
  void OnStop() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) override;
  int OnChannelDataEnd(int reserved) override;

  // Frames completed since the last start (emitted or skipped).
  uint64_t GetFrameCounter() const { return m_frameCounter; }

private:
  enum Mode { kPassThrough = -1, kRaw = 0, kRangeFFT = 1 };
  // Message groups, each written at most once per second.
  enum { kLogFraming = 0, kLogChannel, kLogGroups };

  void ReleaseRunState();
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  bool AllocateSlots();
  void ParsePacket(CBaseBuffer* cache, int* consumed, int* more);
  void TakePacket(const unsigned char* packet, uint32_t header);
  // Whether the packet's chirp goes on with the cell's frame while its
  // counter is another.
  bool GoesOnUnderAnotherCounter(size_t cell, int fc, int b) const;
  // Notes the counter fc a packet of the cell showed (check: the counter
  // check's answer).
  void NoteShown(size_t cell, int fc, int b, eRADAR_CHIRP_CHECK check, bool goesOn);
  // The stream went back to the frame of mark.
  void WentBackTo(int mark);
  // A completion of mark was refused as older: where the stream went back,
  // or the window went on from it after a long gap (gap), and every enabled
  // channel completed that frame, the window goes back to take it.
  void TakeBack(int mark, bool gap);
  // A packet of mark in stream `stream`: what it tells of channels in the others.
  void SeenInStream(int stream, int mark);
  // Row r's receive channel rx (sent as channel `sent`) begins the frame of
  // mark in stream `stream`; false where that begin is not taken.
  bool BeginFrame(int r, int rx, int sent, int stream, int mark);
  // Whether a channel in another stream began a frame before this begin
  // that the board sends after it.
  bool BeginsOutOfOrder(int r, int sent, int stream, int mark) const;
  // Whether the frame the cell began last does not follow the counter its
  // packets showed before (unknown: where they showed none).
  bool SkippedBefore(size_t cell, bool unknown) const;
  // The channel delivered the last group of the frame of mark.
  void CompleteFrame(int r, int rx, int mark);
  // Copies the frame the channel collected into its slot.
  bool StoreFrame(int r, int rx, int slot, int mark);
  // Whether the channel holds a completed frame of mark.
  bool HoldsFrame(size_t cell, int mark) const;
  // The frame of mark is in doubt on receive channel rx of row r: it starts
  // that frame again and its completion of it is dropped.
  void RestartInDoubt(int r, int rx, int mark);
  // Drops the channel's completion of the frame of mark as in doubt: no
  // frame carries its data.
  void DropInDoubt(int r, int rx, int mark);
  template <bool kRawMode, bool kLittle>
  void PlaceSamples(const unsigned char* words, int r, int rx, int g);
  int EmitFrame();
  // One emitted frame's lanes of the frame of mark.
  void QueueFrameOf(int mark);

  size_t Cell(int r, int rx) const { return static_cast<size_t>(r * m_run.rxTotal + rx); }
  tagRADAR_CHIRP_COUNTER& Counter(int r, int rx) { return m_counter[Cell(r, rx)]; }
  int16_t* LaneValues(int r, int lane) {
    return m_laneValues.data() + static_cast<size_t>(r * m_run.lanes + lane) * m_run.frameValues;
  }
  // The I (q = 0) or Q lane of a cell's slot.
  std::unique_ptr<CBaseBuffer>& Slot(size_t cell, int slot, int q) {
    return m_slots[(cell * CRadarFrameWindow::kFrames + static_cast<size_t>(slot)) * 2 + static_cast<size_t>(q)];
  }

  // What began a frame where, for the send order of channels in streams
  // of their own.
  struct tagBEGUN {
    int mark = CRadarFrameWindow::kNone;      // the frame it began last
    int previous = CRadarFrameWindow::kNone;  // the counter its packets showed before
    int stream = 0;                           // where it began it
    int sent = 0;                             // its channel as the board sends it
    int seen = CRadarFrameWindow::kNone;      // the counter of its last packet
    int seenBefore = CRadarFrameWindow::kNone;  // the one before that
    int run = 0;                              // its packets under `seen` in a row
    int lastChirp = -1;                       // the chirp index of its last packet
    bool taken = false;                       // a packet of it passed the counter check
    int64_t packets = 0;                      // its packets since the start
    // Since it began a frame: more packets under one counter than a frame
    // has, or a frame of it in doubt.
    bool extra = false;
  };

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  CRadarLogGate m_log[kLogGroups];       // framing; channel and counters
  int m_mode = kPassThrough;
  bool m_littleHalves = false;           // "adc_io"
  tagRADAR_DATA_FILTER_RUN m_run;
  int m_packetLength = 4 * 64 + 8;
  std::vector<tagRADAR_CHIRP_COUNTER> m_counter;  // [TX][RX total]
  std::vector<int16_t> m_laneValues;     // [TX][lanes][chirps x S], the frame each channel collects
  std::vector<int16_t> m_background;     // [TX][lanes][S], only with background removal
  // [TX][RX total], marks: the frame counter byte. An enabled channel's
  // completed frames wait in its slots; a channel not enabled keeps its
  // last completed frame in slot 0 (m_lastMark its counter, kNone: zeros).
  CRadarFrameWindow m_window;
  std::vector<std::unique_ptr<CBaseBuffer>> m_slots;  // [TX][RX total][kFrames][I, Q]
  std::vector<int> m_lastMark;           // [TX][RX total], channels not enabled
  // [TX][RX total]: the mark the frame being collected completed, kNone
  // before its last group (its later groups, where the frame has more
  // chirps than groups, go to that completion).
  std::vector<int> m_completed;
  CSmartPtr<CBaseBuffer> m_zeros;        // the lanes of a channel without data
  std::vector<int> m_lastGroup;          // [TX][RX total], -1 = none
  // The board's send order, per stream (one stream carries every channel,
  // or the MCU wrapper's items give each receive channel one of its own).
  std::vector<CRadarSendOrder> m_order;  // [stream], [TX][RX total] each
  std::vector<tagBEGUN> m_begun;         // [TX][RX total]
  bool m_otherStreams = false;           // a packet came in a stream other than the first
  int m_cellPackets = 1;                 // the packets of a frame per transmit row and channel
  int m_backTo = CRadarFrameWindow::kNone;  // where the stream went back to since the last frame out
  std::vector<char> m_restarted;         // [TX][RX total], 1: its next packet begins a frame
  uint64_t m_frameCounter = 0;
};
