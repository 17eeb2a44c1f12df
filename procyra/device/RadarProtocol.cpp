// The protocol operations common to every board: command mode, identity,
// system settings, register lists and generic parameters.
#include "procyra/device/RadarProtocolFrame.h"

#include "commora/DbgOutput.h"

using namespace radar_protocol;

namespace {

// Command ids.
constexpr uint16_t kCmdReadVersion = 0x00;
constexpr uint16_t kCmdWriteRegister = 0x01;
constexpr uint16_t kCmdReadRegister = 0x02;
constexpr uint16_t kCmdWriteSerial = 0x10;
constexpr uint16_t kCmdReadSerial = 0x11;
constexpr uint16_t kCmdSystemParameter = 0x12;
constexpr uint16_t kCmdCascadingMode = 0x14;
constexpr uint16_t kCmdInterfaceType = 0x16;
constexpr uint16_t kCmdMCUFunction = 0x17;
constexpr uint16_t kCmdRxChannelBit = 0x20;
constexpr uint16_t kCmdNOPConfig = 0x23;
constexpr uint16_t kCmdReadFactory = 0x24;
constexpr uint16_t kCmdFactoryResult = 0x25;
constexpr uint16_t kCmdCloseCmdMode = 0xFE;
constexpr uint16_t kCmdOpenCmdMode = 0xFF;

// ---- checkers with their contexts ----

struct HandshakeAnswer {
  // CheckHandshake fills these through the context value, and OpenCmdModeAttempt uses them after a
  // zero result.
  uint32_t version = 0;
  uint32_t bufferSize = 0;
};

// The answer's length tells its form, since no version is agreed yet while the handshake runs. Two
// bytes are the version-0 form, where 1 means success; six bytes are status, version and buffer
// size. For example 00 00 03 00 00 02 gives version 3 and a buffer of 512 bytes.
uint16_t CheckHandshake(eRADAR_PROTOCOL_VERSION, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<HandshakeAnswer*>(context);
  if (length == 2) {
    if (GetU16(data) != 1) return RADAR_CMD_NOT_CONNECTED;
    answer->version = 0;
    // The two-byte answer carries no buffer size, so the device's initial size of 64 is used
    // again.
    answer->bufferSize = 64;
    return 0;
  }
  if (length == 6) {
    uint16_t status = GetU16(data);
    if (status != 0) return status;
    answer->version = GetU16(data + 2);
    answer->bufferSize = GetU16(data + 4);
    return 0;
  }
  return RADAR_CMD_ACK_BAD_SIZE;
}

// The numbers stay 0 for the answer forms that carry nothing but text.
struct VersionAnswer {
  CBaseStringA text;
  uint32_t numbers[2] = {0, 0};
};

// Reads six bytes without a length check, so the caller must have made sure they are there. The
// bytes 01 00 02 00 03 00 give "v1.2.3".
void ThreeNumbers(CBaseStringA* text, const unsigned char* p) {
  text->Format("v%d.%d.%d", GetU16(p), GetU16(p + 2), GetU16(p + 4));
}

// Tries the newest layout first and falls back to the older ones, because a board that agreed to
// version 2 or later may still answer in the version-1 form. The status word is examined before
// any text is taken, so a refusal leaves the answer empty.
uint16_t CheckVersion(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<VersionAnswer*>(context);
  if (version >= RADAR_PROTOCOL_VERSION_2 && length >= 2) {
    uint16_t status = GetU16(data);
    if (status != 0) return status;
    // The announced text length must account for the whole answer: a text of 5 characters needs 2
    // + 2 + 5 = 9 bytes. Anything else drops through to the version-1 layouts below.
    if (length >= 4 && length == GetU16(data + 2) + 4) {
      answer->text.Set(reinterpret_cast<const char*>(data + 4), GetU16(data + 2));
      return 0;
    }
  }
  if (version >= RADAR_PROTOCOL_VERSION_1) {
    // The long form is a status, two numbers and the three numbers of the text, 2 + 4 + 6 = 12
    // bytes. An answer of 6 to 11 bytes is read as the three numbers alone, with no status in
    // front.
    if (length >= 12) {
      uint16_t status = GetU16(data);
      if (status != 0) return status;
      answer->numbers[0] = GetU16(data + 2);
      answer->numbers[1] = GetU16(data + 4);
      ThreeNumbers(&answer->text, data + 6);
    } else if (length >= 6) {
      ThreeNumbers(&answer->text, data);
    }
    return 0;
  }
  if (length >= 6) ThreeNumbers(&answer->text, data);
  return 0;
}

// Expects a status, a u16 text length and the text, with nothing left over: a serial of 8
// characters makes 12 bytes. The context is the caller's string, which is set on success and
// otherwise left as it was.
uint16_t CheckSerial(eRADAR_PROTOCOL_VERSION, const unsigned char* data, int length, uint64_t context) {
  if (length < 2) return RADAR_CMD_ACK_BAD_SIZE;
  uint16_t status = GetU16(data);
  if (status != 0) return status;
  if (length < 4 || length != GetU16(data + 2) + 4) return RADAR_CMD_ACK_BAD_FRAME;
  reinterpret_cast<CBaseStringA*>(context)->Set(reinterpret_cast<const char*>(data + 4), GetU16(data + 2));
  return 0;
}

uint16_t CheckFactory(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length, uint64_t context) {
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  // Seven words of 2 bytes each. The caller's array must have room for exactly these seven, as the
  // loop below does not know its size.
  if (length != 14) return RADAR_CMD_ACK_BAD_SIZE;
  auto* words = reinterpret_cast<uint16_t*>(context);
  for (int i = 0; i < 7; ++i) words[i] = GetU16(data + 2 * i);
  return 0;
}

// Demands exactly the number of bytes that was asked for, so a short or long answer stores
// nothing: 3 registers of width 2 need 6 bytes after the status. Narrow values are widened to 32
// bits. Register lists use it with either width, GetParameter with width 4.
uint16_t CheckRegisterValues(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                             uint64_t context) {
  auto* answer = reinterpret_cast<ValuesAnswer*>(context);
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  if (length != answer->count * answer->width) return RADAR_CMD_ACK_BAD_SIZE;
  for (int i = 0; i < answer->count; ++i)
    answer->values[i] = answer->width == 4 ? GetU32(data + 4 * i) : GetU16(data + 2 * i);
  answer->stored = answer->count;
  return 0;
}

// Here the board decides how many values it returns, so a count other than the expected one is no
// error. The number actually copied goes back in stored.
uint16_t CheckMultiValues(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<ValuesAnswer*>(context);
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  if (length < 2) return RADAR_CMD_ACK_BAD_SIZE;
  int n = GetU16(data);
  int held = (length - 2) / 4;
  // Takes the smallest of what is announced, what the caller has room for and what really arrived.
  // With 8 announced, room for 4 and 22 bytes of data, held is (22 - 2) / 4 = 5 and 4 values are
  // taken.
  int take = std::min(std::min(n, answer->count), held);
  for (int i = 0; i < take; ++i) answer->values[i] = GetU32(data + 2 + 4 * i);
  answer->stored = take < 0 ? 0 : take;
  return 0;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void CRadarProtocolDevice::GetVersionText(CBaseStringA* out) const {
  if (out) *out = m_versionText;
}

void CRadarProtocolDevice::GetSerialText(CBaseStringA* out) const {
  if (out) *out = m_serialText;
}

// ---- command mode ----

int CRadarProtocolDevice::OpenCmdModeAttempt(uint32_t version, uint32_t timeoutMs) {
  if (version > 3) return 0;
  CBytes data;
  // Version 0 is requested by sending no data at all; the other versions are named in a u16.
  if (version != 0) data.U16(version);
  HandshakeAnswer answer;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::OpenCmdMode", kCmdOpenCmdMode, data.Data(), data.Size(),
                                     CheckHandshake, reinterpret_cast<uint64_t>(&answer), timeoutMs);
  if (result != 0) return 0;
  // The version the board answers with is kept, which need not be the one asked for. It is handed
  // to the checkers of later commands and decides the chip codes in SetInterfaceType.
  m_protocolVersion = static_cast<int>(answer.version);
  // The list functions divide this size into packets, so a reported value outside 32 to 1024 is
  // pulled to the nearer limit: 16 becomes 32. The log line below shows the board's own figure.
  m_bufferSize = ClampInt(static_cast<int>(answer.bufferSize), 32, 1024);
  DbgOutputA(2, "protocol version = %d, send_recv buffer size = %d\r\n", m_protocolVersion,
             static_cast<int>(answer.bufferSize));
  m_inCmdMode = 1;
  return 1;
}

// The requested version goes first, and with retry the rest follow from newest to oldest: asking
// for 2 tries 2, 3, 1, 0. Each attempt gets the full timeoutMs, so a silent board can take about
// four times that long. A requested version above 3 fails its own attempt without sending.
int CRadarProtocolDevice::OpenCmdMode(int retry, uint32_t version, uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (OpenCmdModeAttempt(version, timeoutMs)) return 1;
  if (!retry) return 0;
  for (uint32_t other : {3u, 2u, 1u, 0u}) {
    if (other == version) continue;
    // Asked again before each attempt, so that a device lost in the meantime ends the search at
    // once.
    if (!HasConnectedDevice()) return 0;
    if (OpenCmdModeAttempt(other, timeoutMs)) return 1;
  }
  return 0;
}

int CRadarProtocolDevice::CloseCmdMode(uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::CloseCmdMode", kCmdCloseCmdMode, nullptr, 0,
                                     CheckCmdAckData_RetCode, 0, timeoutMs);
  // A close that was not acknowledged leaves the device marked as in command mode, since the board
  // may still be there. When the device is not connected the flag keeps its old value.
  m_inCmdMode = result == 0 ? 0 : 1;
  return result == 0 ? 1 : 0;
}

// The requested version gets two chances, one before and one after the buffer is cleaned, because
// OpenCmdMode with retry starts with it again.
int CRadarProtocolDevice::StartCmdModeWithRetry(uint32_t version, uint32_t timeoutMs, uint32_t cleanMs) {
  if (OpenCmdMode(0, version, timeoutMs)) return 1;
  if (m_device) m_device->CleanCmdBuffer(cleanMs);
  return OpenCmdMode(1, version, timeoutMs);
}

CRadarProtocolDevice::tagOPEN_HANDSHAKE CRadarProtocolDevice::RunOpenHandshake(uint32_t protocolVersion,
                                                                               int keepCmdMode, int readVersion,
                                                                               int readSerial, uint32_t timeoutMs,
                                                                               uint32_t cleanMs) {
  // The two success flags start at 1, so a caller that asked for nothing does not see a failure.
  tagOPEN_HANDSHAKE result = {0, 1, 1};
  if (!m_device || !(keepCmdMode || readVersion || readSerial)) return result;
  result.requested = 1;
  // Goes through the device's own StartCmdMode and not straight to OpenCmdMode, so the device
  // decides how command mode is entered.
  result.cmdModeOk = m_device->StartCmdMode(protocolVersion, timeoutMs, cleanMs) ? 1 : 0;
  if (result.cmdModeOk) {
    // The two reads are independent: a failed version read clears readsOk, but the serial number
    // is still tried.
    if (readVersion && !ReadVersion()) result.readsOk = 0;
    if (readSerial && !ReadSerialNumber()) result.readsOk = 0;
  } else {
    result.readsOk = 0;
  }
  if (!keepCmdMode) m_device->StopCmdMode(timeoutMs);
  return result;
}

// ---- identity ----

int CRadarProtocolDevice::ReadVersion() {
  // Reset before the connection check, so after any failure the fields show "Unknown" and zeros
  // and not the identity read earlier.
  m_versionText.Set("Unknown");
  m_versionNumber[0] = m_versionNumber[1] = 0;
  if (!HasConnectedDevice()) return 0;
  // The checker fills this local copy, and the members change once the whole transaction has
  // succeeded.
  VersionAnswer answer;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadVersion", kCmdReadVersion, nullptr, 0, CheckVersion,
                                     reinterpret_cast<uint64_t>(&answer), 500);
  if (result != 0) return 0;
  m_versionText = answer.text;
  m_versionNumber[0] = answer.numbers[0];
  m_versionNumber[1] = answer.numbers[1];
  DbgOutputA(2, "ReadVersion Return: %s_%d.%d\r\n", m_versionText.GetString(), static_cast<int>(m_versionNumber[0]),
             static_cast<int>(m_versionNumber[1]));
  return 1;
}

int CRadarProtocolDevice::WriteSerialNumber(const unsigned char* text, int length) {
  if (!HasConnectedDevice()) return 0;
  // The length travels in a u16 prefix, hence the upper limit of 0xFFFF. Length 0 passes even with
  // a null text. A serial of 5 bytes becomes 7 bytes of data.
  if (length < 0 || length > 0xFFFF || (length > 0 && !text)) return 0;
  CBytes data;
  data.U16(static_cast<uint32_t>(length));
  data.Raw(text, length);
  return SendAckedCommand("CRadarProtocolDevice::WriteSerialNumber", kCmdWriteSerial, data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::ReadSerialNumber() {
  // Cleared first for the same reason as in ReadVersion: a failed read must not leave an old
  // serial number behind.
  m_serialText.Set("");
  if (!HasConnectedDevice()) return 0;
  CBaseStringA text;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadSerialNumber", kCmdReadSerial, nullptr, 0,
                                     CheckSerial, reinterpret_cast<uint64_t>(&text), 500);
  if (result != 0) return 0;
  m_serialText = text;
  DbgOutputA(2, "ReadSerialNumber Return: %s\r\n", m_serialText.GetString());
  return 1;
}

// ---- system parameters (command 0x12: one pair {u16 id, u32 value}) ----

int CRadarProtocolDevice::SetSystemParameter(const char* name, uint16_t id, uint32_t value, uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  // The cast keeps all 32 bits, so values with the top bit set, such as a packed chip address,
  // reach the board unchanged although the pair builder takes signed values.
  int32_t v = static_cast<int32_t>(value);
  return SetParameter_Priv(name, kCmdSystemParameter, 1, &id, &v, CheckCmdAckData_RetCode, 0, timeoutMs) == 0 ? 1 : 0;
}

// This setter and the four after it write the same parameter, id 0, with the values 0 to 4. They
// are alternatives of one setting and not separate switches.
int CRadarProtocolDevice::SetDataTransferMode() { return SetSystemParameter("CRadarProtocolDevice::SetDataTransferMode", 0, 0, 500); }
int CRadarProtocolDevice::SetZTGMode() { return SetSystemParameter("CRadarProtocolDevice::SetZTGMode", 0, 1, 500); }
int CRadarProtocolDevice::SetVitalSignMode() { return SetSystemParameter("CRadarProtocolDevice::SetVitalSignMode", 0, 2, 500); }
int CRadarProtocolDevice::SetGRMode() { return SetSystemParameter("CRadarProtocolDevice::SetGRMode", 0, 3, 500); }
int CRadarProtocolDevice::SetABDMode() { return SetSystemParameter("CRadarProtocolDevice::SetABDMode", 0, 4, 500); }
int CRadarProtocolDevice::SetMCUDSRate(uint32_t rate) { return SetSystemParameter("CRadarProtocolDevice::SetMCUDSRate", 1, rate, 500); }
int CRadarProtocolDevice::EnableMCUDataWrapper(uint32_t on) {
  return SetSystemParameter("CRadarProtocolDevice::EnableMCUDataWrapper", 3, on, 500);
}

// Translates the caller's kind into the board's numbering, which differs in order: kind 0 sends 4,
// kind 1 sends 3 and kind 2 sends 0. A kind of 5 or more also sends 0, the same code as kind 2.
int CRadarProtocolDevice::PrepareDataTransfer(uint32_t kind) {
  static const uint32_t kCodes[] = {4, 3, 0, 1, 2};
  uint32_t code = kind < 5 ? kCodes[kind] : 0;
  return SetSystemParameter("CRadarProtocolDevice::PrepareDataTransfer", 4, code, 500);
}

int CRadarProtocolDevice::SetChipCount(uint32_t count) { return SetSystemParameter("CRadarProtocolDevice::SetChipCount", 5, count, 500); }

// The first address takes the lowest byte, so {0x10, 0x11, 0x12, 0x13} packs to 0x13121110 and,
// sent little-endian, leaves in array order. Each byte is widened to unsigned before its shift,
// since shifting 0x80 or more by 24 would overflow an int.
int CRadarProtocolDevice::SetChipAddress(const unsigned char addrs[4]) {
  if (!addrs) return 0;
  uint32_t packed = static_cast<uint32_t>(addrs[0]) | (static_cast<uint32_t>(addrs[1]) << 8) |
                    (static_cast<uint32_t>(addrs[2]) << 16) | (static_cast<uint32_t>(addrs[3]) << 24);
  return SetSystemParameter("CRadarProtocolDevice::SetChipAddress", 6, packed, 500);
}

int CRadarProtocolDevice::SetRegisterBitType(uint32_t type) {
  return SetSystemParameter("CRadarProtocolDevice::SetRegisterBitType", 7, type, 500);
}
int CRadarProtocolDevice::SetUartBaudrate(uint32_t baud) { return SetSystemParameter("CRadarProtocolDevice::SetUartBaudrate", 8, baud, 2000); }
int CRadarProtocolDevice::SetI2CBaudrate(uint32_t baud) { return SetSystemParameter("CRadarProtocolDevice::SetI2CBaudrate", 9, baud, 2000); }
int CRadarProtocolDevice::SetSPIBaudrate(uint32_t baud) { return SetSystemParameter("CRadarProtocolDevice::SetSPIBaudrate", 10, baud, 2000); }
int CRadarProtocolDevice::SetSPIChannels(uint32_t bits) { return SetSystemParameter("CRadarProtocolDevice::SetSPIChannels", 13, bits, 500); }

// Packs both numbers into one value, the count in the upper half: index 2 with count 16 gives
// 0x00100002. The count is widened first because a u16 is promoted to a signed int, which a shift
// by 16 could overflow. The log line appears even if the device is not connected.
int CRadarProtocolDevice::SetRegisterSegmentInfo(uint16_t index, uint16_t count) {
  const char* name = "CRadarProtocolDevice::SetRegisterSegmentInfo";
  DbgOutputA(2, "%s: uRegSegIndex = %lu, uSegRegCount = %lu\r\n", name, static_cast<unsigned long>(index),
             static_cast<unsigned long>(count));
  return SetSystemParameter(name, 0x100, (static_cast<uint32_t>(count) << 16) | index, 500);
}

// ---- factory ----

int CRadarProtocolDevice::ReadFactoryConfig(int* o1, int* o2, int* o3, int* o4, int* o5, int* o6, int* o7) {
  if (!HasConnectedDevice()) return 0;
  // Must hold seven words, the number CheckFactory writes through the context.
  uint16_t w[7] = {};
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadFactoryConfig", kCmdReadFactory, nullptr, 0,
                                     CheckFactory, reinterpret_cast<uint64_t>(w), 2000);
  if (result != 0) return 0;
  static const int kDataType[] = {2, 3, 4, 1, 0};
  // The first two outputs are swapped against the order of the answer. Null outputs are skipped,
  // and after a failed transaction none of them has been touched.
  if (o1) *o1 = w[1];  // the chip count
  if (o2) *o2 = w[0];
  if (o3) *o3 = w[2];
  // The board's code is translated by the table, so 3 becomes 1. A code of 5 or more is outside
  // the table and becomes 2, the same as code 0.
  if (o4) *o4 = w[3] < 5 ? kDataType[w[3]] : 2;
  if (o5) *o5 = w[4];
  if (o6) *o6 = w[5];
  if (o7) *o7 = w[6];
  return 1;
}

int CRadarProtocolDevice::UpdateFactoryResult(uint32_t result) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  data.U32(result);
  return SendAckedCommand("CRadarProtocolDevice::UpdateFactoryResult", kCmdFactoryResult, data.Data(), data.Size(),
                          2000);
}

// ---- further system settings ----

int CRadarProtocolDevice::SetMCUFunction(int id, int value) {
  if (!HasConnectedDevice()) return 0;
  // Just the low 16 bits of the id are sent: 0x10001 would address id 1.
  uint16_t pid = static_cast<uint16_t>(id);
  int32_t v = value;
  return SetParameter_Priv("CRadarProtocolDevice::SetMCUFunction", kCmdMCUFunction, 1, &pid, &v,
                           CheckCmdAckData_RetCode, 0, 500) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::SetCascadingMode(int a, int b, int c) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  data.U16(static_cast<uint32_t>(a));
  // The third argument goes out before the second, so a call with 1, 2, 3 sends the words 1, 3, 2.
  // Keep this order when editing.
  data.U16(static_cast<uint32_t>(c));
  data.U16(static_cast<uint32_t>(b));
  return SendAckedCommand("CRadarProtocolDevice::SetCascadingMode", kCmdCascadingMode, data.Data(), data.Size(), 500);
}

// Joins the per-chip masks into one run of bits without gaps, chip after chip, and sends it as
// 32-bit words whose ids are their positions. masks must hold chipCount entries. Words without a
// set bit are sent too, so channels that are off are stated explicitly.
int CRadarProtocolDevice::SetRxChannelBit(int chipCount, int bitsPerChip, const int32_t* masks) {
  if (!HasConnectedDevice()) return 0;
  if (chipCount <= 0 || bitsPerChip <= 0 || !masks) return 0;
  int totalBits = chipCount * bitsPerChip;
  // Rounds up to whole words: 2 chips of 20 bits are 40 bits, and (40 + 31) / 32 gives 2 words.
  int wordCount = (totalBits + 31) / 32;
  std::vector<uint16_t> ids(static_cast<size_t>(wordCount));
  std::vector<int32_t> words(static_cast<size_t>(wordCount), 0);
  for (int j = 0; j < chipCount; ++j) {
    // A mask has 32 bits, so higher channel numbers are never tested; shifting by 32 or more would
    // be undefined. Such positions still take up room in the run and stay 0.
    for (int k = 0; k < bitsPerChip && k < 32; ++k) {
      if (!((static_cast<uint32_t>(masks[j]) >> k) & 1u)) continue;
      // With 20 bits per chip, channel 15 of chip 1 is bit 1 * 20 + 15 = 35, which lands in word 1
      // as bit 3.
      int bit = j * bitsPerChip + k;
      words[static_cast<size_t>(bit / 32)] =
          static_cast<int32_t>(static_cast<uint32_t>(words[static_cast<size_t>(bit / 32)]) | (1u << (bit % 32)));
    }
  }
  for (int w = 0; w < wordCount; ++w) ids[static_cast<size_t>(w)] = static_cast<uint16_t>(w);
  return SetParameter_Priv("CRadarProtocolDevice::SetRxChannelBit", kCmdRxChannelBit,
                           static_cast<uint16_t>(wordCount), ids.data(), words.data(), CheckCmdAckData_RetCode, 0,
                           500) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::SetNOPConfig(int enable, int b, int c, CPtrCtrl* list3, CPtrCtrl* list4) {
  const char* name = "CRadarProtocolDevice::SetNOPConfig";
  if (!HasConnectedDevice()) return 0;
  uint16_t ids[3] = {0, 1, 2};
  int32_t values[3] = {enable, b, c};
  // The three basic settings travel together in one command and must be accepted before any list
  // entry is sent.
  if (SetParameter_Priv(name, kCmdNOPConfig, 3, ids, values, CheckCmdAckData_RetCode, 0, 2000) != 0) return 0;
  // When disabling, the lists are ignored and may be null.
  if (!enable) return 1;
  struct {
    CPtrCtrl* list;
    uint16_t id;
  } lists[] = {{list3, 3}, {list4, 4}};
  // Each list entry is a transaction of its own under id 3 or 4. The first failure ends the call,
  // and entries already acknowledged are not taken back. A null list is skipped.
  for (const auto& entry : lists) {
    for (int i = 0; entry.list && i < entry.list->GetCount(); ++i) {
      if (!HasConnectedDevice()) return 0;
      uint64_t item = entry.list->GetU64(i);
      uint32_t address = static_cast<uint32_t>(item >> 32);
      uint32_t value = static_cast<uint32_t>(item);
      // An item holds the address in its upper 32 bits and the value in its lower 32, and the low
      // 16 bits of each are sent. Item 0x0000002000000005 is address 0x20 with value 5 and packs
      // to 0x00050020.
      int32_t packed = static_cast<int32_t>((address & 0xFFFF) | ((value & 0xFFFF) << 16));
      uint16_t id = entry.id;
      if (SetParameter_Priv(name, kCmdNOPConfig, 1, &id, &packed, CheckCmdAckData_RetCode, 0, 2000) != 0) return 0;
    }
  }
  return 1;
}

int CRadarProtocolDevice::SetInterfaceType(eRADAR_CHIP_TYPE chip, int configInterface, int dspOutputType) {
  if (!HasConnectedDevice()) return 0;
  uint32_t chipCode;
  // Above protocol version 3 the chip's enum value is sent as it is. Up to version 3 a separate
  // numbering applies, in which chips without an entry are sent as 0, so a new chip needs a case
  // here to be told apart.
  if (m_protocolVersion > 3) {
    chipCode = static_cast<uint32_t>(chip);
  } else {
    switch (chip) {
      case RADAR_CHIP_MALACHITE_2VA: chipCode = 4; break;
      case RADAR_CHIP_QUARTZ_B: chipCode = 3; break;
      case RADAR_CHIP_ONYX_IV: chipCode = 1; break;
      case RADAR_CHIP_QUARTZ_C: chipCode = 5; break;
      case RADAR_CHIP_ONYX_V: chipCode = 2; break;
      default: chipCode = 0; break;
    }
  }
  static const uint32_t kOutputCodes[] = {0xFFFF, 2, 0, 1, 3, 4};
  // Type 0 sends 0xFFFF and type 3 sends 1; a type outside 0 to 5 sends 0, which is also the code
  // of type 2.
  uint32_t outputCode = dspOutputType >= 0 && dspOutputType < 6 ? kOutputCodes[dspOutputType] : 0;
  uint32_t interfaceCode = configInterface == 1 ? 1 : (configInterface == 2 ? 2 : 0);
  CBytes data;
  // The order on the wire is output, chip, interface, unlike the order of the parameters.
  data.U16(outputCode);
  data.U16(chipCode);
  data.U16(interfaceCode);
  return SendAckedCommand("CRadarProtocolDevice::SetInterfaceType", kCmdInterfaceType, data.Data(), data.Size(), 500);
}

// ---- register lists ----

int CRadarProtocolDevice::GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  // The 14 bytes are 10 of frame, 2 of command id and 2 of chip address; without a chip address
  // its 2 bytes are free for items. With a buffer of 64 and a chip address, 50 bytes hold 12
  // registers of width 4 or 25 of width 2.
  int count = (m_bufferSize + (withChipAddr ? 0 : 2) - 14) / RegisterWidth(type);
  // At least 1, because the list loops advance by this count and would never end with 0.
  return count > 0 ? count : 1;
}

int CRadarProtocolDevice::GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  // A written item carries both address and value and so takes twice the width: of 50 bytes, 12
  // items of width 2 or 6 of width 4.
  int count = (m_bufferSize + (withChipAddr ? 0 : 2) - 14) / (2 * RegisterWidth(type));
  return count > 0 ? count : 1;
}

// Reads one packet; the caller must keep n within GetRegisterItemReadMaxCount. The values arrive
// in a separate array and are copied into the items after success, so a failed packet leaves its
// items as they were.
uint16_t CRadarProtocolDevice::ReadRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                         int n, tagRADAR_REGISTER_ITEM* items) {
  CBytes data;
  BuildRegisterPayload(&data, 1, type, withChipAddr, chipAddr, n, items);
  std::vector<uint32_t> values(static_cast<size_t>(n));
  ValuesAnswer answer{n, RegisterWidth(type), values.data()};
  uint32_t timeout = ListTimeout(n);
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadRegisterItemList_Priv", kCmdReadRegister, data.Data(),
                                     data.Size(), CheckRegisterValues, reinterpret_cast<uint64_t>(&answer), timeout);
  if (result == 0)
    for (int i = 0; i < n; ++i) items[i].value = values[static_cast<size_t>(i)];
  return result;
}

// Writes one packet and takes the acknowledged status as the result; the registers are not read
// back.
uint16_t CRadarProtocolDevice::WriteRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr,
                                                          uint8_t chipAddr, int n,
                                                          const tagRADAR_REGISTER_ITEM* items) {
  CBytes data;
  BuildRegisterPayload(&data, 0, type, withChipAddr, chipAddr, n, items);
  uint32_t timeout = ListTimeout(n);
  return SendCommand_Priv("CRadarProtocolDevice::WriteRegisterItemList_Priv", kCmdWriteRegister, data.Data(),
                          data.Size(), CheckCmdAckData_RetCode, 0, timeout);
}

// Cuts the list into packets that fit the board's buffer. With 12 items per packet, a list of 30
// goes out as 12, 12 and 6.
int CRadarProtocolDevice::ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                               tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  int per = GetRegisterItemReadMaxCount(type, withChipAddr);
  for (int start = 0; start < count; start += per) {
    int n = std::min(per, count - start);
    if (ReadRegisterItemList_Priv(type, withChipAddr, chipAddr, n, items + start) != 0) return 0;
  }
  return 1;
}

int CRadarProtocolDevice::WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                                const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  int per = GetRegisterItemWriteMaxCount(type, withChipAddr);
  for (int start = 0; start < count; start += per) {
    int n = std::min(per, count - start);
    if (WriteRegisterItemList_Priv(type, withChipAddr, chipAddr, n, items + start) != 0) return 0;
  }
  return 1;
}

// Success means that every frame was written, not that the board accepted it, since no
// acknowledgement is looked at. Packets are still limited to the size used for acknowledged
// writes.
int CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                           int count, const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  int per = GetRegisterItemWriteMaxCount(type, withChipAddr);
  for (int start = 0; start < count; start += per) {
    // Repeated for every packet so that the list stops as soon as the device is gone.
    if (!HasConnectedDevice()) return 0;
    int n = std::min(per, count - start);
    CBytes data;
    BuildRegisterPayload(&data, 0, type, withChipAddr, chipAddr, n, items + start);
    if (SendCommand_NoCheckAck_Priv("CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck_Priv", kCmdWriteRegister,
                                    data.Data(), data.Size()) != 0)
      return 0;
  }
  return 1;
}

// ---- generic parameters ----

uint16_t CRadarProtocolDevice::SetParameter_Priv(const char* name, uint16_t commandId, uint16_t count,
                                                 const uint16_t* ids, const int32_t* values,
                                                 RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) {
  // Neither the connection nor the pointers are checked here; the callers do that first. What
  // counts as success is left to the checker that is passed in.
  CBytes data;
  BuildParameterPairs(&data, count, ids, values);
  return SendCommand_Priv(name, commandId, data.Data(), data.Size(), checker, context, timeoutMs);
}

int CRadarProtocolDevice::SetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                                       uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  // Null arrays are accepted with a count of 0, and the command then goes out without pairs.
  if (count > 0 && (!ids || !values)) return 0;
  return SetParameter_Priv("CRadarProtocolDevice::SetParameter", commandId, count, ids, values,
                           CheckCmdAckData_RetCode, 0, timeoutMs) == 0
             ? 1
             : 0;
}

// Like SetParameter, but the caller's checker judges the answer. Whatever context points to must
// stay valid until the call returns.
int CRadarProtocolDevice::SetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids,
                                              const int32_t* values, RadarCmdAckCheckFunc checker, uint64_t context,
                                              uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (count > 0 && (!ids || !values)) return 0;
  return SetParameter_Priv("CRadarProtocolDevice::SetParameter_Custom", commandId, count, ids, values, checker,
                           context, timeoutMs) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::GetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, int32_t* values,
                                       uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (count > 0 && (!ids || !values)) return 0;
  CBytes data;
  for (int i = 0; i < count; ++i) data.U16(ids[i]);
  std::vector<uint32_t> got(count);
  // Parameters are 32 bits wide, so the answer must hold exactly 4 bytes per id: 3 ids need 12
  // bytes after the status. The caller's values change after success alone.
  ValuesAnswer answer{count, 4, got.data()};
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::GetParameter", commandId, data.Data(), data.Size(),
                                     CheckRegisterValues, reinterpret_cast<uint64_t>(&answer), timeoutMs);
  if (result != 0) return 0;
  for (int i = 0; i < count; ++i) values[i] = static_cast<int32_t>(got[static_cast<size_t>(i)]);
  return 1;
}

// There is no array for results: the checker has to store what it reads through context. The
// request lists the ids, as in GetParameter.
int CRadarProtocolDevice::GetParameter_Custom(uint16_t commandId, uint16_t count, const uint16_t* ids,
                                              RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (count > 0 && !ids) return 0;
  CBytes data;
  for (int i = 0; i < count; ++i) data.U16(ids[i]);
  return SendCommand_Priv("CRadarProtocolDevice::GetParameter_Custom", commandId, data.Data(), data.Size(), checker,
                          context, timeoutMs) == 0
             ? 1
             : 0;
}

uint16_t CRadarProtocolDevice::SetParameter_MultiValue_Priv(const char* name, uint16_t commandId, uint16_t id,
                                                            uint16_t count, const int32_t* values,
                                                            uint32_t timeoutMs) {
  CBytes data;
  data.U16(id);
  // Null values are announced as a count of 0, which keeps the count in step with the data that
  // follows.
  data.U16(values ? count : 0);
  for (int i = 0; values && i < count; ++i) data.U32(static_cast<uint32_t>(values[i]));
  return SendCommand_Priv(name, commandId, data.Data(), data.Size(), CheckCmdAckData_RetCode, 0, timeoutMs);
}

uint16_t CRadarProtocolDevice::GetParameter_MultiValue_Priv(const char* name, uint16_t commandId, uint16_t id,
                                                            int maxCount, int32_t* values, uint32_t timeoutMs) {
  CBytes data;
  data.U16(id);
  // The room is not part of the request, so the board may return more than fits; CheckMultiValues
  // drops the excess. With no room the command is still sent and its status still counts.
  int room = values && maxCount > 0 ? maxCount : 0;
  std::vector<uint32_t> got(static_cast<size_t>(room));
  ValuesAnswer answer{room, 4, got.data()};
  uint16_t result =
      SendCommand_Priv(name, commandId, data.Data(), data.Size(), CheckMultiValues, reinterpret_cast<uint64_t>(&answer),
                       timeoutMs);
  // Fewer values than maxCount may come back, and the remaining entries keep their old contents.
  // The number stored is not reported, so a caller who needs to tell them apart should fill the
  // array beforehand.
  if (result == 0)
    for (int i = 0; i < answer.stored; ++i) values[i] = static_cast<int32_t>(got[static_cast<size_t>(i)]);
  return result;
}

int CRadarProtocolDevice::SetParameter_MultiValue(uint16_t commandId, uint16_t id, uint16_t count,
                                                  const int32_t* values, uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  return SetParameter_MultiValue_Priv("CRadarProtocolDevice::SetParameter_MultiValue_Priv", commandId, id, count,
                                      values, timeoutMs) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::GetParameter_MultiValue(uint16_t commandId, uint16_t id, int maxCount, int32_t* values,
                                                  uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  return GetParameter_MultiValue_Priv("CRadarProtocolDevice::GetParameter_MultiValue_Priv", commandId, id, maxCount,
                                      values, timeoutMs) == 0
             ? 1
             : 0;
}
