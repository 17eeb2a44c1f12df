/*
 * Turns packets of a target list into display records and hands them to the object-detect
 * listeners. ProcessData uses the version in the parameter record to pick a table entry, a packet
 * layout paired with a build function, and gives the layout to the scanner, which calls
 * OnResultPacket back for the packets it finds. There the build function fills m_records and the
 * listeners are lent a list of pointers into it. m_version has to be set before the scan because
 * the callback reads it. The build functions ignore their length argument, so a version's layout
 * and its build function must agree on where the fields lie.
 */
#include "procyra/pipeline/RadarDataFilter_ZTG.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

inline uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline int16_t LeI16(const unsigned char* p) { return static_cast<int16_t>(Le16(p)); }
inline int16_t BeI16(const unsigned char* p) { return static_cast<int16_t>(Be16(p)); }

// Sign-magnitude with the sign bit set for positive values.
inline int SignMagnitude(uint16_t w) {
  // 0x8190 gives 400 and 0x0190 gives -400; 0x8000 and 0x0000 both give 0.
  const int magnitude = w & 0x7FFF;
  return (w & 0x8000) ? magnitude : -magnitude;
}

// atan(x / y) in degrees; along y = 0 the quotient's limit (+-90 degrees,
// not a number when x is 0 as well), without dividing by zero.
double AngleDegrees(double x, double y) {
  if (y == 0) {
    if (x == 0) return std::numeric_limits<double>::quiet_NaN();
    return x > 0 ? 90.0 : -90.0;
  }
  // A plain atan of the quotient keeps the result within +-90 degrees, so a point behind the board
  // folds to the front: (300, -400) gives -36.87, the same as (-300, 400).
  return std::atan(x / y) * kDegreesPerRadian;
}

// Packet lengths from the first bytes (0 or less: not a packet).
int LengthV1(const unsigned char* p) { return 8 * Le16(p + 2) + 6; }
// Six bytes up to the payload, the payload, one more byte and the two-byte tail.
int LengthV2(const unsigned char* p) { return Be16(p + 4) + 9; }
// p[2] counts the bytes in front of the checksum, itself included; the checksum and the two-byte
// tail make the other 3.
int LengthV3(const unsigned char* p) { return p[2] + 3; }
// The size follows from the target count, and the length field has to agree with it. One target
// gives 7 + 5 + 23040 + 2 = 23054, so the field must hold 23048; otherwise the 0 rejects the
// header.
int LengthV4(const unsigned char* p) {
  const int length = 7 * p[4] + 5 + CRadarDataFilter_ZTG::kBlockBytes + 2;
  return Le16(p + 2) + 6 == length ? length : 0;
}
int LengthV5(const unsigned char* p) { return 6 * Le16(p + 10) + 14; }

const unsigned char kHeadAAFF[2] = {0xAA, 0xFF};
const unsigned char kHeadAAEE[2] = {0xAA, 0xEE};
const unsigned char kHeadSY[2] = {'S', 'Y'};
const unsigned char kTail55CC[2] = {0x55, 0xCC};
const unsigned char kTailTC[2] = {'T', 'C'};

}  // namespace

// The position in kVersions is the version number, so entries must keep their order. The tables
// are static, which keeps the returned pointer valid after the call; a number outside the table
// gives null.
const CRadarDataFilter_ZTG::VersionEntry* CRadarDataFilter_ZTG::FindVersion(int version) {
  // The smallest packet of each version is its minimum: a lone packet of
  // that size is taken as soon as it has arrived.
  static const CResultPacketLayout kLayoutV0(kHeadAAFF, 2, kTail55CC, 2, 20);
  static const CResultPacketLayout kLayoutV1(kHeadAAFF, 2, kTail55CC, 2, 6, LengthV1);
  static const CResultPacketLayout kLayoutV2(kHeadSY, 2, kTailTC, 2, 9, LengthV2);
  static const CResultPacketLayout kLayoutV3(kHeadAAEE, 2, kTail55CC, 2, 6, LengthV3);
  static const CResultPacketLayout kLayoutV4(kHeadAAFF, 2, kTail55CC, 2, 5 + kBlockBytes + 2, LengthV4);
  static const CResultPacketLayout kLayoutV5(kHeadAAFF, 2, kTail55CC, 2, 14, LengthV5);
  static const VersionEntry kVersions[] = {
      {&kLayoutV0, &CRadarDataFilter_ZTG::BuildV0}, {&kLayoutV1, &CRadarDataFilter_ZTG::BuildV1},
      {&kLayoutV2, &CRadarDataFilter_ZTG::BuildV2}, {&kLayoutV3, &CRadarDataFilter_ZTG::BuildV3},
      {&kLayoutV4, &CRadarDataFilter_ZTG::BuildV4}, {&kLayoutV5, &CRadarDataFilter_ZTG::BuildV5},
  };
  if (version < 0 || version >= static_cast<int>(sizeof kVersions / sizeof kVersions[0])) return nullptr;
  return &kVersions[version];
}

CRadarDataFilter_ZTG::CRadarDataFilter_ZTG() = default;

// The body runs before the members are destroyed, so a delivery that the removal waits for still
// finds m_records and m_list alive.
CRadarDataFilter_ZTG::~CRadarDataFilter_ZTG() { m_listeners.DelAllListener(); }

int CRadarDataFilter_ZTG::IsProcessing() { return m_scan.IsPending(); }

void CRadarDataFilter_ZTG::OnStart() {
  m_scan.Reset();
  // -1 means that no number has been seen, which keeps the first packet of a run from being
  // compared with the last one of the run before.
  m_lastPacketNumber = -1;
  m_logLimit.Reset();
  if (m_useComputedResolution.load()) {
    const tagRADARPARAMETER* record = GetParameterRecord();
    m_rangeResolution = RadarParameter_GetRangeResolution(record, RadarParameter_GetSelectWaveIndex(record));
  }
}

void CRadarDataFilter_ZTG::ProcessData(tagDATA_FOLLOW_BUFFER* item, int) {
  // Looked up again for each pass, so a version changed in the record applies from the next block
  // on.
  m_version = FindVersion(GetParameterRecord()->OBJECTDETECT.ZTG_Version);
  if (!m_version) {
    // Nothing is buffered for a version this filter cannot parse.
    PushOutputBuffer(item);
    return;
  }
  m_scan.Pass(item, *m_version->layout, *this);
}

void CRadarDataFilter_ZTG::AddObjectDetectListener(IRadarObjectDetectListener* listener, uint64_t context) {
  m_listeners.AddListener(listener, context);
}

void CRadarDataFilter_ZTG::DelObjectDetectListener(IRadarObjectDetectListener* listener) {
  m_listeners.DelListener(listener);
}

void CRadarDataFilter_ZTG::DelAllObjectDetectListener() { m_listeners.DelAllListener(); }

int CRadarDataFilter_ZTG::GetObjectDetectListenerCount() { return m_listeners.GetCount(); }

// The resolution is loaded again for each packet that needs it, so a new value works in the middle
// of a run, while the flag is read by OnStart only.
void CRadarDataFilter_ZTG::SetCustomRadarRangeResolution(int useComputed, double metresPerBin) {
  m_useComputedResolution = useComputed;
  m_rangeResolution = metresPerBin;
}

void CRadarDataFilter_ZTG::OnResultPacket(const unsigned char* packet, int length, uint64_t frame) {
  m_records.clear();
  // False leaves before the listeners are called. True with no records still delivers an empty
  // list.
  if (!(this->*(m_version->build))(packet, length)) return;
  m_list.DeleteAll();
  // The pointers are taken only after the build has finished, because a push_back during it may
  // move the records.
  for (tagRADAR_OBJECT_DISPLAY_INFO& record : m_records) m_list.AddData(&record);
  m_listeners.ForEach([&](IRadarObjectDetectListener* listener, uint64_t context) {
    listener->OnRadarObjectDisplayInfoList(frame, &m_list, context);
  });
  // Emptied here so that no pointer stays behind when m_records is cleared for the next packet.
  m_list.DeleteAll();
}

// The record starts from its default values, so a build function sets only the fields its version
// carries. The reference holds until the next AddRecord, which may reallocate the vector.
tagRADAR_OBJECT_DISPLAY_INFO& CRadarDataFilter_ZTG::AddRecord() {
  m_records.push_back(tagRADAR_OBJECT_DISPLAY_INFO{});
  return m_records.back();
}

// 0 can stand for failure because a usable value is greater than 0. The atomic is loaded once, so
// the value tested is the value returned.
double CRadarDataFilter_ZTG::UsableResolution() {
  const double resolution = m_rangeResolution.load();
  if (std::isfinite(resolution) && resolution > 0) return resolution;
  if (m_logLimit.Allow(kLogResolution))
    DbgOutputA(3, "%s: range resolution %g m per bin cannot give range indices, target list dropped\r\n",
               GetName(), resolution);
  return 0;
}

bool CRadarDataFilter_ZTG::BuildV0(const unsigned char* p, int) {
  const int number = Le16(p + 4);
  // Number 0 is exempt because the 16-bit count wraps from 65535 to it. The limiter is asked last,
  // so that only a real gap uses up its allowance. After 6, a 9 logs 7~8.
  if (m_lastPacketNumber >= 0 && number != 0 && number != m_lastPacketNumber + 1 &&
      m_logLimit.Allow(kLogLostFrame))
    DbgOutputA(2, "ZTG Result lost frame(%d~%d)\r\n", m_lastPacketNumber + 1, number - 1);
  // Stored before the checks below, so a packet that is dropped or has no target does not show up
  // as a loss later.
  m_lastPacketNumber = number;

  const int16_t Y = LeI16(p + 10);
  // Decided before the divisor is looked at: without a target, a divisor of 0 does not drop the
  // packet.
  if (Y <= 0) return true;  // no target: an empty list
  const uint16_t divisor = Le16(p + 14);
  if (divisor == 0) {
    if (m_logLimit.Allow(kLogScaleDivisor))
      DbgOutputA(4, "%s: target list %d has scale divisor 0, dropped\r\n", GetName(), number);
    return false;
  }
  const double resolution = UsableResolution();
  if (resolution == 0) return false;
  const int32_t M = Le16(p + 12);
  // The product fits in 32 bits even at the extreme, 32768 * 65535 = 2147450880. X 300, Y 400, M 1
  // and divisor 100 give (3, 4), hence a range of 5 and, at 0.16 m per bin, index 31.25.
  const double x = static_cast<int32_t>(LeI16(p + 8) * M) * (1.0 / divisor);
  const double y = static_cast<int32_t>(Y * M) * (1.0 / divisor);
  tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
  r.range = std::sqrt(x * x + y * y);
  r.rangeIndex = r.range / resolution;
  r.horzAngle = AngleDegrees(x, y);
  return true;
}

bool CRadarDataFilter_ZTG::BuildV1(const unsigned char* p, int) {
  const int count = Le16(p + 2);
  for (int i = 0; i < count; ++i) {
    const unsigned char* t = p + 4 + 8 * i;
    const int X = SignMagnitude(Le16(t));
    const int Y = SignMagnitude(Le16(t + 2));
    const int V = SignMagnitude(Le16(t + 4));
    const uint16_t binMillimetres = Le16(t + 6);
    // The bin size divides only for Y > 0, so a 0 is tolerated elsewhere. Otherwise the whole list
    // goes, with the targets already added.
    if (Y > 0 && binMillimetres == 0) {
      if (m_logLimit.Allow(kLogBinSize))
        DbgOutputA(4, "%s: target %d of a list has range-bin size 0, list dropped\r\n", GetName(), i);
      return false;
    }
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = i;
    // The factor 1e-6 under the root turns millimetres into metres: 300 and 400 give 0.5, which is
    // index 5 with bins of 100 mm.
    const double d = std::sqrt((double(X) * X + double(Y) * Y) * 1e-6);
    // -1 marks a target that is not in front of the board; its velocity and angle are still filled
    // in.
    r.rangeIndex = Y > 0 ? d * 1000 / binMillimetres : -1;
    r.range = Y > 0 ? d : -1;
    r.velocity = V * 0.01;
    r.horzAngle = AngleDegrees(X, Y);
  }
  return true;
}

bool CRadarDataFilter_ZTG::BuildV2(const unsigned char* p, int) {
  const unsigned control = p[2], command = p[3];
  if (control != 0x82 || command != 0x02) {
    if (m_logLimit.Allow(kLogV2Header))
      DbgOutputA(2, "Process_ZTG_V03_Data bControl=%02x bCommand=%02x invalid\r\n", control, command);
    return false;
  }
  const int payload = Be16(p + 4);
  if (payload % 11 != 0) {
    if (m_logLimit.Allow(kLogV2Length)) DbgOutputA(2, "Process_ZTG_V03_Data uLength=%d invalid\r\n", payload);
    return false;
  }
  for (int i = 0; i < payload / 11; ++i) {
    const unsigned char* t = p + 6 + 11 * i;
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = i;
    r.power = t[1];
    const uint16_t R = Be16(t + 3);
    // This version uses a fixed factor instead of the range resolution, so an unusable resolution
    // does not affect it. R = 500 gives index 15.625 and 5 m.
    r.rangeIndex = R * 0.03125;
    r.range = R * 0.01;
    // The difference is cut to 16 unsigned bits before 90 is taken off: 0 gives 90, 180 gives -90,
    // but 181 wraps to 65535 and gives 65445.
    r.horzAngle = static_cast<uint16_t>(180 - Be16(t + 5)) - 90;
    r.velocity = BeI16(t + 9) * 0.01;
  }
  return true;
}

bool CRadarDataFilter_ZTG::BuildV3(const unsigned char* p, int) {
  const int b = p[2];
  unsigned sum = 0;
  for (int i = 0; i < b; ++i) sum += p[i];
  // A mismatch is only logged; the targets are delivered all the same.
  if ((sum & 0xFF) != p[b] && m_logLimit.Allow(kLogChecksum)) DbgOutputA(2, "CRC INVALID\r\n");
  // b = 9 gives two targets. The division drops a remainder, and a b below 3 runs no iteration
  // because b is signed.
  for (int i = 0; i < (b - 3) / 3; ++i) {
    const unsigned char* t = p + 3 + 3 * i;
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = t[0];
    r.range = t[1] * 0.1;
    r.power = t[2];
    r.rangeIndex = 1.0;
  }
  return true;
}

bool CRadarDataFilter_ZTG::BuildV4(const unsigned char* p, int) {
  const int count = p[4];
  bool needResolution = false;
  // Only targets with Y other than 0 are divided by the resolution, so a list without them is
  // delivered even when the resolution is unusable. The 1.0 chosen then is never used as a
  // divisor.
  for (int i = 0; i < count; ++i) needResolution |= Le16(p + 5 + 7 * i + 3) != 0;
  const double resolution = needResolution ? UsableResolution() : 1.0;
  if (resolution == 0) return false;
  for (int i = 0; i < count; ++i) {
    const unsigned char* t = p + 5 + 7 * i;
    const int X = LeI16(t + 1);
    const int Y = Le16(t + 3);
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = t[0];
    // The squares are taken in double because Y is unsigned here and 65535 squared does not fit in
    // an int.
    const double d = std::sqrt((double(X) * X + double(Y) * Y) * 1e-4);
    r.range = d;
    r.rangeIndex = Y == 0 ? -1 : d / resolution;
    r.velocity = LeI16(t + 5) * 0.01;
    r.horzAngle = AngleDegrees(X, Y);
  }
  tagRADAR_OBJECT_DISPLAY_INFO& marker = AddRecord();
  marker.id = 255;
  // The address points into the packet itself, behind the last target, so a listener must copy the
  // block during the call.
  marker.kind = U64FromPtr(p + 5 + 7 * count);
  return true;
}

bool CRadarDataFilter_ZTG::BuildV5(const unsigned char* p, int) {
  // Needed even without targets, because the summary record is always built and divides by it.
  const double resolution = UsableResolution();
  if (resolution == 0) return false;
  const uint16_t mask = Le16(p + 2);
  for (int bit = 0; bit < 16; ++bit) {
    if (!(mask & (1u << bit))) continue;
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = bit;
    // Mask records carry only a bit number; mask 0x0005 gives ids 0 and 2 with these constant
    // values.
    r.rangeIndex = r.range = r.velocity = r.power = 1;
    r.kind = kKindMaskBit;
  }
  tagRADAR_OBJECT_DISPLAY_INFO& summary = AddRecord();
  summary.range = Le16(p + 4) * 0.01;
  summary.rangeIndex = summary.range / resolution;
  summary.velocity = summary.power = 1;
  summary.horzAngle = Le16(p + 6) * 0.1;
  summary.vertAngle = Le16(p + 8) * 0.1;
  summary.kind = kKindSummary;
  const int count = Le16(p + 10);
  for (int j = 0; j < count; ++j) {
    const unsigned char* t = p + 12 + 6 * j;
    const int X = LeI16(t), Y = LeI16(t + 2);
    tagRADAR_OBJECT_DISPLAY_INFO& r = AddRecord();
    r.id = j;
    const double d = std::sqrt((double(X) * X + double(Y) * Y) * 1e-4);
    r.range = d;
    // Unlike version 1, a target with Y <= 0 keeps its real range here and loses only its index.
    r.rangeIndex = Y <= 0 ? -1 : d / resolution;
    r.velocity = LeI16(t + 4) * 0.01;
    r.horzAngle = AngleDegrees(X, Y);
    r.kind = kKindTarget;
  }
  return true;
}
