// The data filters of the Quartz B and Onyx V chirp packets (raw ADC
// samples or range-FFT bins of one chirp of one receive channel). One
// implementation; the two chips differ only in the variant table below.
//
// Packet (multi-byte fields big-endian, S = SamplesPerChirp, B = 2 bytes
// a sample for the raw data kinds and 4 for the others, L = B x S + 8):
//   0xAA, a 24-bit header word, S samples (raw: one signed 16-bit value;
//   otherwise I then Q), the 16-bit wrapping sum of the values, a tail
//   info byte (frame counter in bits 7..4, chip index in bits 1..0), 0x55.
// Header bits 23..22 are the receive channel within the chip, 21..20 the
// packet kind (0, 1 raw, 2 range FFT, 3 2-D data), 19..12 a chirp counter
// (only reported), 11..0 the payload in 32-bit words minus one.
//
// The header does not place the chirp: the filter counts the packets of
// each receive channel under one tail frame counter, and that position
// gives the wave, transmit channel and row (see RadarQuartzChirpDataFilter.h).
// More packets under one frame counter than ChirpsPerFrame are dropped,
// unless LowPowerLevel is 4, where the count starts again.
//
// Bad input never stops the stream: a missing head or tail byte, a wrong
// length or a packet kind of another data type moves the search on by one
// byte (the kind silently), a receive channel beyond the chip drops the
// packet, a position out of sequence drops it and restarts the channel,
// a checksum error keeps the data. Each kind of message is written at most
// once per 1000 ms.
//
// Threads: as the chirp filter base.
#pragma once

#include "procyra/pipeline/RadarQuartzChirpDataFilter.h"

class CRadarDataFilter_QuartzB_1DFFT : public CRadarQuartzChirpDataFilter {
public:
  CRadarDataFilter_QuartzB_1DFFT();
  ~CRadarDataFilter_QuartzB_1DFFT() override;

protected:
  // What sets the two chips apart.
  struct tagVARIANT {
    int dsRateDivides;   // rows are divided by enabled TX x MCUDSRate
    int waveByPosition;  // the wave is the position mod W in modes 0 to 2
    int defaultRxBits;   // RX bits when no receive channel is enabled
    int lvdsOneChannel;  // "adc_lvds" off the simulator: one channel of interleaved lanes
  };
  explicit CRadarDataFilter_QuartzB_1DFFT(const tagVARIANT& variant);

private:
  void ReleaseRunState() override;
  bool StartRun(const tagRADARPARAMETER& p) override;
  void ParseChirpPacket(int lane, CBaseBuffer* cache, int* consumed, int* more) override;
  // Finds the next framed packet, so that side-by-side lanes give their
  // packets in stream order (a lane of bytes that hold none would run
  // frames ahead of the others in passes).
  int FindChirpPacket(CBaseBuffer* cache, int* consumed) override;
  // Whether a packet at a head byte has the record's length, a packet kind
  // of the data type and its tail.
  bool Framed(const unsigned char* packet);
  // The channel's next packet of the frame counter it saw last counts from 0
  // (with several frames under one counter: its next counter's).
  void RestartChannel(int rx) override;
  // The channel lost its place in the frame of mark: its packets under that
  // counter are dropped as surplus (with several frames under one counter,
  // until the counter changes), its completion of it with them.
  void SpoilFrame(int rx, int mark);
  // Whether every other channel seen under counter fc has its frame's
  // last packet (and none past it).
  bool OthersWholeUnder(int rx, int fc) const;
  // Takes a framed packet; false when the packet was of another wave than
  // the selected one and the call goes on with the next packet.
  bool TakePacket(const unsigned char* packet, uint32_t header, int selectedWave, int startRow, int rowCount);

  const tagVARIANT m_variant;
  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  int m_chirps = 32;
  int m_samples = 64;
  int m_packetLength = 4 * 64 + 8;
  int m_dsRate = 1;
  int m_framePackets = 32;  // the packets the board sends a frame
  std::vector<int> m_seenCounter;   // [RX total], frame counter of the last packet
  std::vector<int> m_position;      // [RX total], packets of that frame counter minus one
  std::vector<char> m_placeLost;    // [RX total], LowPowerLevel 4: no place until the counter changes
  std::vector<int> m_sharedIndex;   // [RX total], LowPowerLevel 4: the frame's index under its counter
  std::vector<int> m_leftCounter;   // [RX total], LowPowerLevel 4: the counter before the last packet's, -1 none
  std::vector<int> m_underCounter;  // [RX total], packets under the last packet's counter
  std::vector<int> m_laneOfChannel; // [RX total], "adc_lvds": the lane an enabled channel comes in, else -1
  bool m_interleaved = false;        // "adc_lvds": the enabled channels' lanes side by side
  int m_lane = 0;                   // the lane being parsed
};

class CRadarDataFilter_OnyxV_1DFFT : public CRadarDataFilter_QuartzB_1DFFT {
public:
  CRadarDataFilter_OnyxV_1DFFT();
  ~CRadarDataFilter_OnyxV_1DFFT() override;
};
