// The simulator device (source kind 7): a synthetic chip stream without
// hardware.
//
// Every fetch hands out one chirp packet of one receive channel, in the
// packet format of the chip family, with a fixed sine pattern as samples:
//   head word | samples (16-bit, high byte first) | tail word
// all words big-endian. The head and tail words carry the receive channel,
// transmit channel, chirp, frame counter (0-15), chip and a checksum of the
// samples, and the counters run as a board's do (receive channels
// innermost, then transmit channels, then chirps). Supported: the Garnet
// family (chip codes 0x000, 0x100, 0x200) and Quartz B and C (0x202,
// 0x302); any other chip gives empty blocks. Garnet packets follow the
// record's NewDataFormat: the newer head (receive channel and kind fields;
// frame, transmit and chip in the tail) or the older one (a channel tag
// and a 9-bit chirp counter, the counter's low nibble repeated in the
// tail), as the Garnet data filter reads them. Quartz C packets carry the
// packet kind in head bits 23..22 and the chirp as chirp x transmit count
// + transmit channel in bits 21..12, and their tail names the receive
// channel within its chip where the others name the transmit channel, as
// the Quartz C data filter reads them. With the MCU wrapper on, each
// packet travels inside "VRXH" u16-length type sub-type ... "VRXT" (type 0,
// sub-type the receive channel), as CMCUDataUnwrapper takes it apart.
//
// Pace: one frame per FrameTimeUS of wave 0. The fetch that completes a
// frame sleeps while the stream runs more than 15 ms ahead of the wall
// clock (CReplaySpeedController), so a caller that fetches as fast as it
// can gets frames at the configured rate.
//
// Start reads the settings from the parameter record (gRadarParameter
// unless another was set) and builds the packet once; a fetch rewrites
// only the head, tail and wrapper sub-type of the same buffer, so a block
// is valid until the next fetch.
//
// Threads: Start, FetchDataBuffer and Stop run on the pipeline source's
// read thread and never overlap; SetParameterRecord only while stopped.
#pragma once

#include "procyra/device/RadarDevice.h"
#include "procyra/device/RadarDeviceBase.h"
#include "procyra/device/ReplaySpeedController.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>

class CRadarDevice_Simulator : public CRadarDeviceBase {
public:
  CRadarDevice_Simulator();
  // Frees the packet buffer; never calls listeners.
  ~CRadarDevice_Simulator() override;
  CRadarDevice_Simulator(const CRadarDevice_Simulator&) = delete;
  CRadarDevice_Simulator& operator=(const CRadarDevice_Simulator&) = delete;

  // The record Start reads (null: gRadarParameter). It must outlive the
  // next Start; set it while stopped.
  void SetParameterRecord(const tagRADARPARAMETER* param) { m_param = param; }
  // Frames completed since Start.
  uint64_t GetFinishedFrameCount() const { return m_finishedFrames; }
  // Bytes of every block of this run (0 for an unsupported chip).
  int GetBlockLength() const { return m_blockLength; }
  CReplaySpeedController* GetSpeedController() { return &m_pacer; }

  // IRadarDevice (the rest as CRadarDeviceBase answers)
  int IsConnected() override { return 1; }
  int ReConnect() override { return 1; }
  void Close() override {}
  // Reads the record, builds the packet, starts the pacing, reports
  // connect and restarts the rate measurement.
  void Start() override;
  // Frees the packet, stops the pacing (a paced wait returns), reports
  // disconnect. Fetches then hand out empty blocks until the next Start.
  void Stop() override;
  // Hands out the next packet (an empty block for an unsupported chip or
  // before Start) and answers 1; 0 only for a null out. The fetch that
  // completes a frame may sleep for the pace. timeoutMs is not used.
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  int GetSourceType() override { return RADAR_SOURCE_SIMULATOR; }
  void GetVersion(CBaseStringA* out) override;

private:
  enum eFamily { FAMILY_NONE = 0, FAMILY_GARNET = 1, FAMILY_QUARTZ = 2 };

  // Write the head and tail words of the current counters into the packet
  // at packet (packetSize bytes), then advance the counters.
  void StampGarnetPacket(unsigned char* packet, int packetSize, uint16_t checksum);
  void StampQuartzPacket(unsigned char* packet, int packetSize, uint16_t checksum);
  uint32_t TailWord(uint16_t checksum) const;
  // Receive, transmit, chirp; a completed frame is counted and paced.
  void AdvanceCounters();
  void FillSamples(unsigned char* payload, int payloadSize);

  const tagRADARPARAMETER* m_param = nullptr;  // null: gRadarParameter; set while stopped

  // Everything below belongs to the read thread (Start, fetches, Stop).
  unsigned char* m_buffer = nullptr;  // owned, m_blockLength bytes
  int m_blockLength = 0;
  int m_packetSize = 0;
  uint16_t m_checksum = 0;  // sum of the sample values modulo 65536
  int m_family = FAMILY_NONE;
  bool m_quartzC = false;  // Quartz C head and tail layout
  int m_wrap = 0;
  double m_frameTimeUs = 0;
  int m_dataType = 0;
  int m_newFormat = 0;  // Garnet packet layout: NewDataFormat of the record
  int m_widthCode = 0;  // 2 for FFT data, 0 for raw data
  int m_chipCount = 1;
  int m_txCount = 1;
  int m_rxCount = 2;
  int m_chirpsPerFrame = 0;
  int m_samplesPerChirp = 0;
  int m_txIndex = 0;
  int m_rxIndex = 0;
  int m_chirpIndex = 0;
  int m_frameCounter = 0;  // 0-15
  uint64_t m_finishedFrames = 0;
  CReplaySpeedController m_pacer;
};
