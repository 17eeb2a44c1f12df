// The data filter of the Quartz C chirp packets, whose waves may differ in
// chirp and sample counts.
//
// Packet (multi-byte fields big-endian; B = 2 bytes a sample for the raw
// data kinds and 4 for the others; Sw = SamplesPerChirp of the packet's
// wave; L = B x Sw + 8):
//   0xAA, a 24-bit header word, Sw samples (raw: one signed 16-bit value;
//   otherwise I then Q), the 16-bit wrapping sum of the values, a tail
//   info byte (frame counter in bits 7..4, receive channel within the
//   chip in bits 3..2, chip index in bits 1..0), 0x55.
// Header bits 23..22 are the packet kind (0, 1 raw, 2 range FFT, 3 2-D
// data), 21..12 the chirp index, 11..0 the payload in 32-bit words minus
// one.
//
// The frame buffers are sized for the wave with the most samples (the
// widest), Smax values a row; a row of a shorter wave leaves the rest of
// its row as it was. A packet is parsed only once a packet of the widest
// wave fits in the cache. The chirp index gives the wave, transmit channel
// and row (see RadarQuartzChirpDataFilter.h); chirp 0 starts a new frame
// of its receive channel, and each packet must carry the sample count of
// its own wave. A channel's frames are numbered by their frame counters,
// unwrapped across the stream from the first frame's (number 0): in
// WaveCombineMode 2 the number picks the transmitter, in mode 3 the wave,
// so a frame whose first packet was lost moves no later frame to another
// transmitter or wave.
//
// Bad input never stops the stream: a missing head or tail byte, a packet
// kind of another data type (silently) or a packet longer than the widest
// wave's moves the search on by one byte; a packet of the wrong length for
// its wave is skipped whole; a chirp index beyond the widest wave's chirps
// is dropped silently; an index out of sequence drops the packet and
// restarts the channel; a checksum error keeps the data. Each kind of
// message is written at most once per 1000 ms.
//
// Threads: as the chirp filter base.
#pragma once

#include "procyra/pipeline/RadarQuartzChirpDataFilter.h"

#include <climits>
#include <cstdint>
#include <vector>

class CRadarDataFilter_QuartzC_1DFFT : public CRadarQuartzChirpDataFilter {
public:
  CRadarDataFilter_QuartzC_1DFFT();
  ~CRadarDataFilter_QuartzC_1DFFT() override;

private:
  void ReleaseRunState() override;
  bool StartRun(const tagRADARPARAMETER& p) override;
  void ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) override;
  // Takes a framed packet of count samples; false when the call goes on
  // with the next packet (skipped whole).
  bool TakePacket(const unsigned char* packet, int count, int selectedWave);
  // What a framed packet of count samples says of itself.
  struct Fields {
    int count = 0;
    int length = 0;
    unsigned char tail = 0;
    int rx = 0;
    int fc = 0;
    int chirp = 0;
  };
  Fields ReadFields(const unsigned char* packet, int count) const;
  // Places the packet's samples in the frame numbered number, as TakePacket.
  [[gnu::always_inline]] inline bool PlacePacket(const unsigned char* packet, const Fields& f, int selectedWave,
                                                 int64_t number);
  // The stream's second packet kept, once the third shows whether it numbers
  // the frames: taken, or let go.
  [[gnu::noinline]] void SettleHeldSecond(int selectedWave);
  // The number of the frame of a packet with counter fc (chirp of receive
  // channel rx as sent): the newest number the stream gave moved by the
  // counters' distance (within half the counter's range either way); 0 for
  // the stream's first packet, unless the two after it show its counter
  // damaged. Where the counters go back while the packets go on in the
  // board's order from the stream's first, the frames count on in the
  // order the packets came.
  // kNoFrame for a second packet that does not fit the first. print: the
  // packet's checksum and tail (a packet sent twice prints alike).
  int64_t FrameNumber(int fc, int chirp, int rx, uint32_t print);
  // A packet's place in the board's order: its counter, chirp and channel.
  struct Seen {
    int counter = -1;
    int chirp = 0;
    int rx = 0;
    uint32_t print = 0;
  };
  // Whether some wave's chirps have that many samples.
  bool SomeWaveHas(int samples) const;
  // Whether b begins a frame after a: a chirp 0, of a's channel or after a
  // packet past a chirp 0.
  static bool StartsFrame(const Seen& a, const Seen& b) { return b.chirp == 0 && (b.rx == a.rx || a.chirp > 0); }
  // Whether b may be the packet after a in the board's order: of a's
  // frame, or beginning a later one.
  static bool Follows(const Seen& a, const Seen& b);
  // Whether b is the packet after a in the board's order with nothing lost
  // between: of a's frame, or the next frame's first.
  static bool FollowsClosely(const Seen& a, const Seen& b);
  // Whether b is a's channel's next chirp and reads the next counter,
  // where the frame's number places rows or waves: the chirps before it or
  // the ones from it on read a damaged counter.
  bool SplitsFrame(const Seen& a, const Seen& b) const;
  // Whether counter numbering frame numbers otherFrame by otherCounter too,
  // as the counters count.
  static bool Numbers(int counter, int64_t frame, int otherCounter, int64_t otherFrame);
  // Counter to's distance from counter from, within half the range either way.
  static int Ahead(int from, int to);
  // A burst of later counters from the stream's first packet is taken as
  // one where the counter goes back within the first two frames: later,
  // the packets that go back are fewer than the ones before them.
  static constexpr int64_t kBurstFrames = 2;

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  int m_chirpsMax = 32;   // ChirpsPerFrame of the widest wave
  int m_samplesMax = 64;  // Smax
  int m_maxLength = 4 * 64 + 8;
  static constexpr int64_t kNoFrame = INT64_MIN;
  std::vector<int64_t> m_frameCount;  // [RX total], the number of the frame it began last, kNoFrame at start
  int64_t m_newestFrame = -1;         // the newest frame number given, and its counter
  int m_newestCounter = -1;
  Seen m_first[3];        // the stream's first packets
  int m_firstPackets = 0;
  Seen m_last;            // the packet before
  bool m_inOrder = true;  // every packet so far followed the one before closely
  bool m_fromSecond = false;  // the frames count from the second packet, until the fourth
  bool m_secondTried = false;  // the frames counted from the second packet once
  // The stream's second packet, where it does not fit the first and the
  // frame places rows or waves: kept until the third shows whether it
  // numbers the frames (then it is taken as their first), with its frame's
  // number then.
  std::vector<unsigned char> m_heldSecond;
  int m_heldCount = 0;  // its samples; 0: none held
  int64_t m_secondFrame = 0;
  // A counter that went back renumbered the frames: whether the next
  // packet is awaited, or the next frame, or the packet after the next
  // frame's first, and the numbers before.
  enum { kShiftNone, kShiftPending, kShiftStanding, kShiftBegun } m_shift = kShiftNone;
  struct {
    int counter = -1;
    int64_t frame = -1;
    int rx = -1;  // the channel whose packet went back
  } m_unshifted;
  // The counter and number the stream went back to, where the counter
  // from before came back (the shift undone), until the next frame begins
  // or a packet out of the board's order comes (counter -1: none).
  struct {
    int counter = -1;
    int64_t frame = 0;
  } m_undone;
  // The stream's second packet, another channel's chirp 0, read the
  // counter before the first's, and the third went on from the first: the
  // first channel's counter while its packets may read one later (-1:
  // none, or decided).
  int m_aheadChannelCounter = -1;
  // A channel's next chirp that read the next counter: that counter and
  // the frame's number, until the next frame begins (to -1: none).
  struct {
    int to = -1;
    int64_t frame = 0;
  } m_split;
};
