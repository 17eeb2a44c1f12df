// Inside the protocol engine: little-endian byte building and reading, the
// payload families the operations and the exported composers share, and
// what acknowledgement checkers of several operations have in common.
// Not part of the library's interface.
#pragma once

#include "procyra/device/RadarProtocol.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace radar_protocol {

// Little-endian byte building.
class CBytes {
public:
  void U8(uint32_t v) { m_bytes.push_back(static_cast<unsigned char>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Width(uint32_t v, int width) { width == 4 ? U32(v) : U16(v); }
  void Raw(const unsigned char* data, int n) {
    if (!data || n <= 0) return;
    size_t at = m_bytes.size();
    m_bytes.resize(at + static_cast<size_t>(n));
    memcpy(m_bytes.data() + at, data, static_cast<size_t>(n));
  }
  const unsigned char* Data() const { return m_bytes.data(); }
  int Size() const { return static_cast<int>(m_bytes.size()); }

private:
  std::vector<unsigned char> m_bytes;
};

inline uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Bytes per register address or value on the wire.
inline int RegisterWidth(eREGISTER_BITTYPE type) { return type == REGISTER_A32_D32 ? 4 : 2; }

// The larger of 2000 ms and 50 ms per listed item.
inline uint32_t ListTimeout(int count) { return std::max<uint32_t>(2000, static_cast<uint32_t>(count) * 50); }

// [u16 chip address] then per item its address (and for a write its value)
// in the register width.
void BuildRegisterPayload(CBytes* out, int readOnly, eREGISTER_BITTYPE type, int withChipAddr, uint32_t chipAddr,
                          int count, const tagRADAR_REGISTER_ITEM* items);
// count x {u16 id, u32 value}.
void BuildParameterPairs(CBytes* out, uint16_t count, const uint16_t* ids, const int32_t* values);

// Strips the status word in protocol versions 1 and later. Answers a
// result code other than 0 when the status decides the transaction.
inline uint16_t StripStatus(eRADAR_PROTOCOL_VERSION version, const unsigned char*& data, int& length) {
  if (version == RADAR_PROTOCOL_VERSION_0) return 0;
  if (length < 2 || !data) return RADAR_CMD_ACK_BAD_SIZE;
  uint16_t status = GetU16(data);
  if (status != 0) return status;
  data += 2;
  length -= 2;
  return 0;
}

// The context of the checkers that read values out of an answer.
struct ValuesAnswer {
  int count;         // values expected (register read, get parameter) or room (multi-value)
  int width;         // bytes per value in the answer
  uint32_t* values;  // filled only when the answer is accepted
  int stored = 0;
};

}  // namespace radar_protocol
