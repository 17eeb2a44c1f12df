// The target-list result filter: the board's firmware tracks targets
// itself and sends target lists; this filter turns each list packet into
// tagRADAR_OBJECT_DISPLAY_INFO records for the object-detect listeners.
//
// The firmware speaks one of six packet versions; the record's
// OBJECTDETECT ZTG_Version (read once per pass) selects it. Multi-byte
// fields are little-endian unless marked BE; X and Y are a target's
// coordinates across and along the boresight, V its radial velocity.
//   0: AA FF, 2 unused, u16 number F, 2 unused, i16 X, i16 Y, u16 M,
//      u16 Dv, 2 unused, 55 CC (20 bytes, one target at X*M/Dv, Y*M/Dv);
//      a gap in F logs "ZTG Result lost frame(first~last)".
//   1: AA FF, u16 n, n x (W0..W3: X, Y, V sign-magnitude with bit 15 set
//      for positive, W3 the range-bin size in mm), 55 CC.
//   2: 'S' 'Y', control 0x82, command 0x02, u16 BE length L (a multiple of
//      11), L / 11 targets of 11 bytes, 1 byte, 'T' 'C'.
//   3: AA EE, byte b, (b - 3) / 3 targets [id, range in 0.1 m, power],
//      8-bit sum of the first b bytes, 55 CC.
//   4: AA FF, u16 L, byte n, n x [id, i16 X, u16 Y, i16 V] in cm, a
//      23040-byte block, 55 CC; L + 6 = 7n + 23047. After the targets a
//      marker record (id 255) carries the block's address in its kind.
//   5: AA FF, u16 mask, u16 Rv, u16 Ah, u16 Av, u16 n, n x [i16 X, i16 Y,
//      i16 V] in cm, 55 CC: a record of kind 1 per set mask bit, one of
//      kind 2 for the summary, one of kind 3 per target.
// Any other version passes the blocks unchanged to the filter's outputs.
//
// Every whole packet of a pass is delivered, in stream order, as one
// OnRadarObjectDisplayInfoList call to every listener with the packet's
// number from 0 after each start (an empty list is delivered too).
// Malformed input never stops the filter: bytes that start no packet are
// skipped, an incomplete packet waits for more bytes, and packets that
// cannot give finite values (a zero scale divisor or range-bin size, a
// range resolution that is not a positive number) are dropped with a
// line in the log. A dropped packet still uses up its number. Every kind
// of message is written at most once per 1000 ms.
//
// Threads: OnStart runs while the pipeline starts; ProcessData on the
// thread that pushes into the filter (the source's write thread), which
// calls the listeners under the object-detect dispatcher's lock. Listener
// registration and SetCustomRadarRangeResolution may be called from any
// thread at any time; a removal waits for a running delivery.
#pragma once

#include "commora/DbgOutput.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/RadarResultPacketScan.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CRadarDataFilter_ZTG : public CRadarDataFilter, private IResultPacketHandler {
public:
  // Size of the opaque block of a version-4 packet.
  static constexpr int kBlockBytes = 23040;
  // Kind values of version-5 records.
  enum { kKindMaskBit = 1, kKindSummary = 2, kKindTarget = 3 };

  CRadarDataFilter_ZTG();
  ~CRadarDataFilter_ZTG() override;

  // 1 while a pass runs (nothing that could be parsed stays behind).
  int IsProcessing() override;
  // Per-run reset: buffered bytes, packet count and packet number
  // history; takes the computed range resolution when asked to.
  void OnStart() override;
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;

  // Object-detect listeners (null ignored; a registered one takes the new context).
  void AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t context);
  void DelObjectDetectListener(IRadarObjectDetectListener* listener);
  void DelAllObjectDetectListener();
  int GetObjectDetectListenerCount();

  // Stores both values as given. useComputed non-zero: every start
  // replaces the resolution by the computed one of the selected wave;
  // 0: the given metres per range bin stay in use.
  void SetCustomRadarRangeResolution(int useComputed, double metresPerBin);
  double GetRangeResolution() const { return m_rangeResolution.load(); }

  // Packets taken since the last start, and bytes kept for the next pass.
  uint64_t GetPacketCount() const { return m_scan.GetPacketCount(); }
  int GetBufferedSize() const { return m_scan.GetBufferedSize(); }

private:
  // Message kinds, each written at most once per 1000 ms.
  enum {
    kLogLostFrame = 0,
    kLogV2Header,
    kLogV2Length,
    kLogChecksum,
    kLogScaleDivisor,
    kLogBinSize,
    kLogResolution,
  };
  using BuildFn = bool (CRadarDataFilter_ZTG::*)(const unsigned char* packet, int length);
  struct VersionEntry {
    const CResultPacketLayout* layout;
    BuildFn build;
  };
  static const VersionEntry* FindVersion(int version);

  void OnResultPacket(const unsigned char* packet, int length, uint64_t frame) override;

  // Fill m_records from one packet; false drops the packet (nothing is delivered).
  bool BuildV0(const unsigned char* p, int length);
  bool BuildV1(const unsigned char* p, int length);
  bool BuildV2(const unsigned char* p, int length);
  bool BuildV3(const unsigned char* p, int length);
  bool BuildV4(const unsigned char* p, int length);
  bool BuildV5(const unsigned char* p, int length);
  // The resolution when it can divide; else logs and returns 0.
  double UsableResolution();
  tagRADAR_OBJECT_DISPLAY_INFO& AddRecord();

  CRadarListenerDispatcher<IRadarObjectDetectListener> m_listeners;  // its own lock
  CResultPacketScan m_scan{this};                // pushing thread; Reset by OnStart
  std::atomic<int> m_useComputedResolution{0};   // any thread; read at start
  std::atomic<double> m_rangeResolution{0.16};   // any thread; metres per range bin
  int m_lastPacketNumber = -1;                   // version 0; pushing thread, reset at start
  const VersionEntry* m_version = nullptr;       // of the running pass; pushing thread
  std::vector<tagRADAR_OBJECT_DISPLAY_INFO> m_records;  // the packet being delivered; pushing thread
  CPtrListCtrl m_list;                           // pointers into m_records; pushing thread
  CDbgRateLimiter m_logLimit;                    // its own lock
};
