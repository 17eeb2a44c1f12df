// The peak-list map filter of DataType "2dfft_peak": a Garnet chip sends,
// per frame, a list of its strongest range-Doppler cells; the filter turns
// each chip's list back into sparse maps shaped like the map filters'
// frames, so the same process filters consume them.
//
// Packet (multi-byte fields big-endian; E = 8 bytes per entry on Garnet E
// and EH, 12 on every other chip; d entries; L = dE + 8):
//   0xAA, a 24-bit header, d entries, the checksum, a tail info byte, 0x55.
// Header: Garnet E/EH bits 10..0 = 2d + 1; other chips bits 5..0 = 3d + 1
// and bits 17..16 the chip. A count field of 0 is no header. The chip of
// a Garnet E/EH list is the tail info byte's bits 1..0.
// A 12-byte entry holds two peaks: row 1, column 1, row 2, column 2, then
// two u32 values; an 8-byte entry one peak used as both: -, row, -,
// column, u32 value. Checksum: the 16-bit wrapping sum of the entry's six
// 16-bit words (12 bytes), or of row, column and the value's two words
// (8 bytes).
//
// Maps: 2DFFTCalcSize rows by 2DFFTOutputStartCol + 2DFFTOutputCols
// columns, two receive channels per chip. A list zeroes its chip's four
// lanes; the first peak of an entry goes into both lanes of receive
// channel 2k + RemapRxIndex[0] (else 2k), the second into 2k +
// RemapRxIndex[1] (else 2k + 1), at (row, (column + 2DFFTOutputStartCol)
// mod 256) with the value sqrt(value / 2) truncated (at most 32767). An
// entry with any coordinate off the map is dropped whole but still summed.
// A frame completes when every chip has delivered a list; it has one row
// per chip, each carrying every lane map.
//
// Bad input never stops the stream: a missing head or tail moves the
// search on by one byte, an incomplete list waits, a remap entry beyond
// the channels drops the list, a checksum error keeps the data.
//
// Threads: as CRadarChipDataFilter.
#pragma once

#include "procyra/pipeline/RadarMapDataFilter.h"

#include <vector>

class CRadarDataFilter_Garnet_2DFFTPeak final : public CRadarMapDataFilter {
public:
  CRadarDataFilter_Garnet_2DFFTPeak();

  void OnStart() override;
  int OnChannelData(int port, int channel, int lane, int index, int* consumed, CBaseBuffer* cache,
                    int reserved) override;
  int OnChannelDataEnd(int reserved) override;

  // The separator's cache limit for a chip type: room for two of the
  // longest lists its header can name, at least 580 bytes.
  static int CacheLimit(int chipType);

private:
  void ReleaseRunState() override;
  bool ReadRunConfig(const tagRADARPARAMETER& p);
  // Entries named by a header; -1 for a count field of 0.
  int EntryCount(const unsigned char* packet) const;
  void TakePacket(const unsigned char* packet, int entries);
  int EmitFrame();

  // Per-run state: written by OnStart/OnStop, used by the pushing thread.
  int m_rows = 0;          // 2DFFTCalcSize
  int m_width = 0;         // 2DFFTOutputStartCol + 2DFFTOutputCols
  int m_startCol = 0;
  int m_chipCount = 0;
  bool m_shortEntries = false;  // Garnet E/EH: 8-byte entries, chip in the tail
  std::vector<int> m_delivered;  // per chip: 1 when its list arrived in this frame
};
