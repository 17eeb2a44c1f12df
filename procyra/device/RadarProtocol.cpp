#include "procyra/device/RadarProtocol.h"

#include "commora/DbgOutput.h"
#include "commora/HexUtil.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

constexpr uint32_t kWriteTimeoutMs = 100;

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
  std::vector<unsigned char>& Vector() { return m_bytes; }

private:
  std::vector<unsigned char> m_bytes;
};

uint16_t GetU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

int RegisterWidth(eREGISTER_BITTYPE type) { return type == REGISTER_A32_D32 ? 4 : 2; }

void BuildRegisterPayload(CBytes* out, int readOnly, eREGISTER_BITTYPE type, int withChipAddr, uint32_t chipAddr,
                          int count, const tagRADAR_REGISTER_ITEM* items) {
  int width = RegisterWidth(type);
  if (withChipAddr) out->U16(chipAddr & 0xFF);
  for (int i = 0; items && i < count; ++i) {
    out->Width(items[i].address, width);
    if (!readOnly) out->Width(items[i].value, width);
  }
}

void BuildParameterPairs(CBytes* out, uint16_t count, const uint16_t* ids, const int32_t* values) {
  for (int i = 0; ids && values && i < count; ++i) {
    out->U16(ids[i]);
    out->U32(static_cast<uint32_t>(values[i]));
  }
}

unsigned char* StoreInBuffer(CBaseBuffer* buffer, CBytes& bytes) {
  if (!buffer) return nullptr;
  if (!buffer->SetBufferSize(bytes.Size())) return nullptr;
  if (bytes.Size() > 0) memcpy(buffer->GetBuffer(), bytes.Data(), static_cast<size_t>(bytes.Size()));
  buffer->SetAvailSize(bytes.Size());
  return buffer->GetBuffer();
}

// Strips the status word in protocol versions 1 and later. Answers a
// result code other than 0 when the status decides the transaction.
uint16_t StripStatus(eRADAR_PROTOCOL_VERSION version, const unsigned char*& data, int& length) {
  if (version == RADAR_PROTOCOL_VERSION_0) return 0;
  if (length < 2 || !data) return RADAR_CMD_ACK_BAD_SIZE;
  uint16_t status = GetU16(data);
  if (status != 0) return status;
  data += 2;
  length -= 2;
  return 0;
}

// ---- checkers with their contexts ----

struct HandshakeAnswer {
  uint32_t version = 0;
  uint32_t bufferSize = 0;
};

uint16_t CheckHandshake(eRADAR_PROTOCOL_VERSION, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<HandshakeAnswer*>(context);
  if (length == 2) {
    if (GetU16(data) != 1) return RADAR_CMD_NOT_CONNECTED;
    answer->version = 0;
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

struct VersionAnswer {
  CBaseStringA text;
  uint32_t numbers[2] = {0, 0};
};

void ThreeNumbers(CBaseStringA* text, const unsigned char* p) {
  text->Format("v%d.%d.%d", GetU16(p), GetU16(p + 2), GetU16(p + 4));
}

uint16_t CheckVersion(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<VersionAnswer*>(context);
  if (version >= RADAR_PROTOCOL_VERSION_2 && length >= 2) {
    uint16_t status = GetU16(data);
    if (status != 0) return status;
    if (length >= 4 && length == GetU16(data + 2) + 4) {
      answer->text.Set(reinterpret_cast<const char*>(data + 4), GetU16(data + 2));
      return 0;
    }
  }
  if (version >= RADAR_PROTOCOL_VERSION_1) {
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
  if (length != 14) return RADAR_CMD_ACK_BAD_SIZE;
  auto* words = reinterpret_cast<uint16_t*>(context);
  for (int i = 0; i < 7; ++i) words[i] = GetU16(data + 2 * i);
  return 0;
}

struct ValuesAnswer {
  int count;        // values expected (register read, get parameter) or room (multi-value)
  int width;        // bytes per value in the answer
  uint32_t* values; // filled only when the answer is accepted
  int stored = 0;
};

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

uint16_t CheckMultiValues(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<ValuesAnswer*>(context);
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  if (length < 2) return RADAR_CMD_ACK_BAD_SIZE;
  int n = GetU16(data);
  int held = (length - 2) / 4;
  int take = std::min(std::min(n, answer->count), held);
  for (int i = 0; i < take; ++i) answer->values[i] = GetU32(data + 2 + 4 * i);
  answer->stored = take < 0 ? 0 : take;
  return 0;
}

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                                 uint64_t /*context*/) {
  if (length < 2 || !data) return RADAR_CMD_ACK_BAD_SIZE;
  uint16_t word = GetU16(data);
  if (version == RADAR_PROTOCOL_VERSION_0) return word == 1 ? 0 : RADAR_CMD_NOT_CONNECTED;
  return word;
}

CRadarProtocolDevice::CRadarProtocolDevice(IRadarDevice* device) : m_device(device) { m_versionText.Set("Unknown"); }

CRadarProtocolDevice::~CRadarProtocolDevice() = default;

int CRadarProtocolDevice::HasConnectedDevice() { return m_device && m_device->IsConnected() ? 1 : 0; }

void CRadarProtocolDevice::GetVersionText(CBaseStringA* out) const {
  if (out) *out = m_versionText;
}

void CRadarProtocolDevice::GetSerialText(CBaseStringA* out) const {
  if (out) *out = m_serialText;
}

// ---- transaction core ----

uint16_t CRadarProtocolDevice::SendCommand_Priv(const char* name, uint16_t commandId, const unsigned char* data,
                                                int length, RadarCmdAckCheckFunc checker, uint64_t context,
                                                uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return RADAR_CMD_NOT_CONNECTED;
  if (length < 0 || (length > 0 && !data) || length > 0xFFFF - 2) return RADAR_CMD_NOT_CONNECTED;
  if (m_dumpEnabled) DbgOutputA(2, "Call: %s\r\n", name);
  m_device->CleanCmdBuffer(0);

  CBytes frame;
  frame.U32(RADAR_CMD_FRAME_MAGIC);
  frame.U16(static_cast<uint32_t>(length + 2));
  frame.U16(commandId);
  frame.Raw(data, length);
  frame.U32(RADAR_CMD_FRAME_TAIL);
  CBaseStringA hex;
  if (m_dumpEnabled) {
    FormatBufferToHexStringA(frame.Data(), frame.Size(), -1, 1, &hex);
    DbgOutputA(2, "%s_Send:\r\n%s\r\n", name, hex.GetString());
  }
  if (m_device->WriteCmdData(frame.Data(), frame.Size(), kWriteTimeoutMs) < frame.Size())
    return RADAR_CMD_NOT_CONNECTED;

  unsigned char answer[RADAR_CMD_ACK_FRAME_MAX];
  int received = m_device->ReadCmdData(answer, 6, timeoutMs, 1);
  if (received < 0) received = 0;
  uint16_t result;
  if (received < 6) {
    result = RADAR_CMD_ACK_TIMEOUT;
  } else if (GetU32(answer) != RADAR_CMD_FRAME_MAGIC) {
    result = RADAR_CMD_ACK_BAD_FRAME;
  } else {
    int L = GetU16(answer + 4);
    if (L < 2 || 6 + L + 4 > RADAR_CMD_ACK_FRAME_MAX) {
      // A length that cannot hold the id, or more than any answer may be.
      result = RADAR_CMD_ACK_BAD_FRAME;
    } else {
      int rest = m_device->ReadCmdData(answer + 6, L + 4, timeoutMs, 1);
      if (rest > 0) received += rest;
      if (rest < L + 4) {
        result = RADAR_CMD_ACK_TIMEOUT;
      } else if (GetU32(answer + 6 + L) != RADAR_CMD_FRAME_TAIL) {
        result = RADAR_CMD_ACK_BAD_FRAME;
      } else if (GetU16(answer + 6) != static_cast<uint16_t>(commandId + RADAR_CMD_ACK_OFFSET)) {
        result = RADAR_CMD_ACK_BAD_FRAME;
      } else {
        result = checker ? checker(static_cast<eRADAR_PROTOCOL_VERSION>(m_protocolVersion), answer + 8, L - 2, context)
                         : 0;
      }
    }
  }
  if (m_dumpEnabled) {
    FormatBufferToHexStringA(answer, received, -1, 1, &hex);
    DbgOutputA(2, "%s_Recv:\r\n%s\r\n", name, hex.GetString());
  }
  if (result != 0) DbgOutputA(3, "%s: CMDID(0x%04X) failed with:%04X\r\n", name, commandId, result);
  return result;
}

uint16_t CRadarProtocolDevice::SendCommand_NoCheckAck_Priv(const char* name, uint16_t commandId,
                                                           const unsigned char* data, int length) {
  if (!HasConnectedDevice()) return RADAR_CMD_NOT_CONNECTED;
  if (length < 0 || (length > 0 && !data) || length > 0xFFFF - 2) return RADAR_CMD_NOT_CONNECTED;
  CBytes frame;
  frame.U32(RADAR_CMD_FRAME_MAGIC);
  frame.U16(static_cast<uint32_t>(length + 2));
  frame.U16(commandId);
  frame.Raw(data, length);
  frame.U32(RADAR_CMD_FRAME_TAIL);
  if (m_dumpEnabled) {
    CBaseStringA hex;
    FormatBufferToHexStringA(frame.Data(), frame.Size(), -1, 1, &hex);
    DbgOutputA(2, "%s_Send:\r\n%s\r\n", name, hex.GetString());
  }
  if (m_device->WriteCmdData(frame.Data(), frame.Size(), kWriteTimeoutMs) < frame.Size())
    return RADAR_CMD_NOT_CONNECTED;
  return 0;
}

void CRadarProtocolDevice::CleanCmdBuffer(uint32_t ms) {
  if (HasConnectedDevice()) m_device->CleanCmdBuffer(ms);
}

uint16_t CRadarProtocolDevice::SendCommand(uint16_t commandId, const unsigned char* data, int length,
                                           RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) {
  return SendCommand_Priv("CRadarProtocolDevice::SendCommand", commandId, data, length, checker, context, timeoutMs);
}

uint16_t CRadarProtocolDevice::SendCommand_NoCheckAck(uint16_t commandId, const unsigned char* data, int length) {
  return SendCommand_NoCheckAck_Priv("CRadarProtocolDevice::SendCommand_NoCheckAck", commandId, data, length);
}

// ---- command mode ----

int CRadarProtocolDevice::OpenCmdModeAttempt(uint32_t version, uint32_t timeoutMs) {
  if (version > 3) return 0;
  CBytes data;
  if (version != 0) data.U16(version);
  HandshakeAnswer answer;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::OpenCmdMode", kCmdOpenCmdMode, data.Data(), data.Size(),
                                     CheckHandshake, reinterpret_cast<uint64_t>(&answer), timeoutMs);
  if (result != 0) return 0;
  m_protocolVersion = static_cast<int>(answer.version);
  m_bufferSize = ClampInt(static_cast<int>(answer.bufferSize), 32, 1024);
  DbgOutputA(2, "protocol version = %d, send_recv buffer size = %d\r\n", m_protocolVersion,
             static_cast<int>(answer.bufferSize));
  m_inCmdMode = 1;
  return 1;
}

int CRadarProtocolDevice::OpenCmdMode(int retry, uint32_t version, uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (OpenCmdModeAttempt(version, timeoutMs)) return 1;
  if (!retry) return 0;
  for (uint32_t other : {3u, 2u, 1u, 0u}) {
    if (other == version) continue;
    if (!HasConnectedDevice()) return 0;
    if (OpenCmdModeAttempt(other, timeoutMs)) return 1;
  }
  return 0;
}

int CRadarProtocolDevice::CloseCmdMode(uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::CloseCmdMode", kCmdCloseCmdMode, nullptr, 0,
                                     CheckCmdAckData_RetCode, 0, timeoutMs);
  m_inCmdMode = result == 0 ? 0 : 1;
  return result == 0 ? 1 : 0;
}

int CRadarProtocolDevice::StartCmdModeWithRetry(uint32_t version, uint32_t timeoutMs, uint32_t cleanMs) {
  if (OpenCmdMode(0, version, timeoutMs)) return 1;
  if (m_device) m_device->CleanCmdBuffer(cleanMs);
  return OpenCmdMode(1, version, timeoutMs);
}

CRadarProtocolDevice::tagOPEN_HANDSHAKE CRadarProtocolDevice::RunOpenHandshake(uint32_t protocolVersion,
                                                                               int keepCmdMode, int readVersion,
                                                                               int readSerial, uint32_t timeoutMs,
                                                                               uint32_t cleanMs) {
  tagOPEN_HANDSHAKE result = {0, 1, 1};
  if (!m_device || !(keepCmdMode || readVersion || readSerial)) return result;
  result.requested = 1;
  result.cmdModeOk = m_device->StartCmdMode(protocolVersion, timeoutMs, cleanMs) ? 1 : 0;
  if (result.cmdModeOk) {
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
  m_versionText.Set("Unknown");
  m_versionNumber[0] = m_versionNumber[1] = 0;
  if (!HasConnectedDevice()) return 0;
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
  if (length < 0 || length > 0xFFFF || (length > 0 && !text)) return 0;
  CBytes data;
  data.U16(static_cast<uint32_t>(length));
  data.Raw(text, length);
  return SendAckedCommand("CRadarProtocolDevice::WriteSerialNumber", kCmdWriteSerial, data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::ReadSerialNumber() {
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
  int32_t v = static_cast<int32_t>(value);
  return SetParameter_Priv(name, kCmdSystemParameter, 1, &id, &v, CheckCmdAckData_RetCode, 0, timeoutMs) == 0 ? 1 : 0;
}

int CRadarProtocolDevice::SetDataTransferMode() { return SetSystemParameter("CRadarProtocolDevice::SetDataTransferMode", 0, 0, 500); }
int CRadarProtocolDevice::SetZTGMode() { return SetSystemParameter("CRadarProtocolDevice::SetZTGMode", 0, 1, 500); }
int CRadarProtocolDevice::SetVitalSignMode() { return SetSystemParameter("CRadarProtocolDevice::SetVitalSignMode", 0, 2, 500); }
int CRadarProtocolDevice::SetGRMode() { return SetSystemParameter("CRadarProtocolDevice::SetGRMode", 0, 3, 500); }
int CRadarProtocolDevice::SetABDMode() { return SetSystemParameter("CRadarProtocolDevice::SetABDMode", 0, 4, 500); }
int CRadarProtocolDevice::SetMCUDSRate(uint32_t rate) { return SetSystemParameter("CRadarProtocolDevice::SetMCUDSRate", 1, rate, 500); }
int CRadarProtocolDevice::EnableMCUDataWrapper(uint32_t on) {
  return SetSystemParameter("CRadarProtocolDevice::EnableMCUDataWrapper", 3, on, 500);
}

int CRadarProtocolDevice::PrepareDataTransfer(uint32_t kind) {
  static const uint32_t kCodes[] = {4, 3, 0, 1, 2};
  uint32_t code = kind < 5 ? kCodes[kind] : 0;
  return SetSystemParameter("CRadarProtocolDevice::PrepareDataTransfer", 4, code, 500);
}

int CRadarProtocolDevice::SetChipCount(uint32_t count) { return SetSystemParameter("CRadarProtocolDevice::SetChipCount", 5, count, 500); }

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

int CRadarProtocolDevice::SetRegisterSegmentInfo(uint16_t index, uint16_t count) {
  const char* name = "CRadarProtocolDevice::SetRegisterSegmentInfo";
  DbgOutputA(2, "%s: uRegSegIndex = %lu, uSegRegCount = %lu\r\n", name, static_cast<unsigned long>(index),
             static_cast<unsigned long>(count));
  return SetSystemParameter(name, 0x100, (static_cast<uint32_t>(count) << 16) | index, 500);
}

// ---- factory ----

int CRadarProtocolDevice::ReadFactoryConfig(int* o1, int* o2, int* o3, int* o4, int* o5, int* o6, int* o7) {
  if (!HasConnectedDevice()) return 0;
  uint16_t w[7] = {};
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadFactoryConfig", kCmdReadFactory, nullptr, 0,
                                     CheckFactory, reinterpret_cast<uint64_t>(w), 2000);
  if (result != 0) return 0;
  static const int kDataType[] = {2, 3, 4, 1, 0};
  if (o1) *o1 = w[1];  // the chip count
  if (o2) *o2 = w[0];
  if (o3) *o3 = w[2];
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
  data.U16(static_cast<uint32_t>(c));
  data.U16(static_cast<uint32_t>(b));
  return SendAckedCommand("CRadarProtocolDevice::SetCascadingMode", kCmdCascadingMode, data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::SetRxChannelBit(int chipCount, int bitsPerChip, const int32_t* masks) {
  if (!HasConnectedDevice()) return 0;
  if (chipCount <= 0 || bitsPerChip <= 0 || !masks) return 0;
  int totalBits = chipCount * bitsPerChip;
  int wordCount = (totalBits + 31) / 32;
  std::vector<uint16_t> ids(static_cast<size_t>(wordCount));
  std::vector<int32_t> words(static_cast<size_t>(wordCount), 0);
  for (int j = 0; j < chipCount; ++j) {
    for (int k = 0; k < bitsPerChip && k < 32; ++k) {
      if (!((static_cast<uint32_t>(masks[j]) >> k) & 1u)) continue;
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
  if (SetParameter_Priv(name, kCmdNOPConfig, 3, ids, values, CheckCmdAckData_RetCode, 0, 2000) != 0) return 0;
  if (!enable) return 1;
  struct {
    CPtrCtrl* list;
    uint16_t id;
  } lists[] = {{list3, 3}, {list4, 4}};
  for (const auto& entry : lists) {
    for (int i = 0; entry.list && i < entry.list->GetCount(); ++i) {
      if (!HasConnectedDevice()) return 0;
      uint64_t item = entry.list->GetU64(i);
      uint32_t address = static_cast<uint32_t>(item >> 32);
      uint32_t value = static_cast<uint32_t>(item);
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
  uint32_t outputCode = dspOutputType >= 0 && dspOutputType < 6 ? kOutputCodes[dspOutputType] : 0;
  uint32_t interfaceCode = configInterface == 1 ? 1 : (configInterface == 2 ? 2 : 0);
  CBytes data;
  data.U16(outputCode);
  data.U16(chipCode);
  data.U16(interfaceCode);
  return SendAckedCommand("CRadarProtocolDevice::SetInterfaceType", kCmdInterfaceType, data.Data(), data.Size(), 500);
}

// ---- chip-specific operations ----

namespace {

constexpr uint16_t kCmdTourmalineWriteLongChain = 0x30;
constexpr uint16_t kCmdTourmalineReadLongChain = 0x31;
constexpr uint16_t kCmdTourmalineTxRotation = 0x32;
constexpr uint16_t kCmdTourmalinePhaseShiftConfig = 0x33;
constexpr uint16_t kCmdTourmalinePhaseShiftRegister = 0x34;
constexpr uint16_t kCmdMalachiteWriteRegister = 0x40;
constexpr uint16_t kCmdMalachiteReadRegister = 0x41;
constexpr uint16_t kCmdMalachiteSet = 0x42;
constexpr uint16_t kCmdMalachiteGet = 0x43;
constexpr uint16_t kCmdMalachiteControl = 0x44;
constexpr uint16_t kCmdMalachiteWriteCache = 0x50;
constexpr uint16_t kCmdMalachiteReadCache = 0x51;
constexpr uint16_t kCmdMalachiteCacheDirty = 0x52;

constexpr int kTourmalineChannelRegs = 72;
constexpr int kTourmalineGlobalRegs = 4;
constexpr int kTourmalineUnitBytes = (kTourmalineChannelRegs + kTourmalineGlobalRegs) * 2;  // 152

// Two 16-bit registers in one u32, the first in the upper half.
void PairWords(CBytes* out, const uint16_t* regs, int count) {
  for (int k = 0; k + 1 < count; k += 2)
    out->U32((static_cast<uint32_t>(regs[k]) << 16) | regs[k + 1]);
}

uint32_t ListTimeout(int count) { return std::max<uint32_t>(2000, static_cast<uint32_t>(count) * 50); }

struct LongChainAnswer {
  int units;
  std::vector<uint16_t> channel;  // units x 72
  std::vector<uint16_t> global;   // units x 4
};

// The long-chain read answer: exactly units x 152 + 2 bytes; the first two
// are skipped, then per unit 72 channel and 4 global registers, big-endian.
uint16_t CheckLongChainRead(eRADAR_PROTOCOL_VERSION, const unsigned char* data, int length, uint64_t context) {
  auto* answer = reinterpret_cast<LongChainAnswer*>(context);
  if (length != answer->units * kTourmalineUnitBytes + 2) return RADAR_CMD_NOT_CONNECTED;
  const unsigned char* p = data + 2;
  for (int u = 0; u < answer->units; ++u) {
    for (int i = 0; i < kTourmalineChannelRegs; ++i, p += 2)
      answer->channel[static_cast<size_t>(u * kTourmalineChannelRegs + i)] = static_cast<uint16_t>((p[0] << 8) | p[1]);
    for (int i = 0; i < kTourmalineGlobalRegs; ++i, p += 2)
      answer->global[static_cast<size_t>(u * kTourmalineGlobalRegs + i)] = static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  return 0;
}

// Malachite register and cache reads: after the status (version 1 on)
// exactly n entries of 4 bytes; the value is bytes 2 and 3, big-endian.
uint16_t CheckMalachiteRead(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                            uint64_t context) {
  auto* answer = reinterpret_cast<ValuesAnswer*>(context);
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  if (length != answer->count * 4) return RADAR_CMD_ACK_BAD_SIZE;
  for (int i = 0; i < answer->count; ++i)
    answer->values[i] = static_cast<uint32_t>((data[4 * i + 2] << 8) | data[4 * i + 3]);
  answer->stored = answer->count;
  return 0;
}

// The larger of 2000 ms and (channel + global registers) x units x 50 ms.
uint32_t LongChainTimeout(uint16_t n, int channelRegCount, int globalRegCount) {
  uint64_t ms = static_cast<uint64_t>(channelRegCount + globalRegCount) * n * 50;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ms, 2000, 0xFFFFFFFFu));
}

int LongChainCountsValid(const char* name, uint16_t n, int channelRegCount, int globalRegCount) {
  if (channelRegCount != n * kTourmalineChannelRegs) {
    DbgOutputA(2, "%s: nChannelRegisterCount(%d) invalid\r\n", name, channelRegCount);
    return 0;
  }
  if (globalRegCount != n * kTourmalineGlobalRegs) {
    DbgOutputA(2, "%s: nGlobalRegisterCount(%d) invalid\r\n", name, globalRegCount);
    return 0;
  }
  return 1;
}

}  // namespace

int CRadarProtocolDevice::Tourmaline_WriteRegister_LongChainMode(uint16_t n, const uint16_t* channelRegs,
                                                                 int channelRegCount, const uint16_t* globalRegs,
                                                                 int globalRegCount) {
  const char* name = "CRadarProtocolDevice::Tourmaline_WriteRegister_LongChainMode";
  if (!HasConnectedDevice()) return 0;
  if (!LongChainCountsValid(name, n, channelRegCount, globalRegCount)) return 0;
  if (n > 0 && (!channelRegs || !globalRegs)) return 0;
  CBytes data;
  data.U16(0);
  data.U16(n);
  for (int u = 0; u < n; ++u) {
    PairWords(&data, channelRegs + u * kTourmalineChannelRegs, kTourmalineChannelRegs);
    PairWords(&data, globalRegs + u * kTourmalineGlobalRegs, kTourmalineGlobalRegs);
  }
  uint32_t timeout = LongChainTimeout(n, channelRegCount, globalRegCount);
  return SendCommand_Priv(name, kCmdTourmalineWriteLongChain, data.Data(), data.Size(), CheckCmdAckData_RetCode, 0,
                          timeout) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::Tourmaline_ReadRegister_LongChainMode(uint16_t n, uint16_t* channelRegs,
                                                                int channelRegCount, uint16_t* globalRegs,
                                                                int globalRegCount) {
  const char* name = "CRadarProtocolDevice::Tourmaline_ReadRegister_LongChainMode";
  if (!HasConnectedDevice()) return 0;
  if (!LongChainCountsValid(name, n, channelRegCount, globalRegCount)) return 0;
  if (n > 0 && (!channelRegs || !globalRegs)) return 0;
  CBytes data;
  data.U16(0);
  data.U16(n);
  LongChainAnswer answer{n, std::vector<uint16_t>(static_cast<size_t>(channelRegCount)),
                         std::vector<uint16_t>(static_cast<size_t>(globalRegCount))};
  uint32_t timeout = LongChainTimeout(n, channelRegCount, globalRegCount);
  if (SendCommand_Priv(name, kCmdTourmalineReadLongChain, data.Data(), data.Size(), CheckLongChainRead,
                       reinterpret_cast<uint64_t>(&answer), timeout) != 0)
    return 0;
  std::copy(answer.channel.begin(), answer.channel.end(), channelRegs);
  std::copy(answer.global.begin(), answer.global.end(), globalRegs);
  return 1;
}

int CRadarProtocolDevice::Tourmaline_SetTxRotation(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7,
                                                   int a8) {
  if (!HasConnectedDevice()) return 0;
  const uint16_t ids[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  const int32_t values[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
  return SetParameter_Priv("CRadarProtocolDevice::Tourmaline_SetTxRotation", kCmdTourmalineTxRotation, 9, ids, values,
                           CheckCmdAckData_RetCode, 0, 500) == 0
             ? 1
             : 0;
}

int CRadarProtocolDevice::Tourmaline_SetPhaseShiftConfig(uint8_t flags, int enable, uint16_t count) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  data.U8(flags);
  data.U8(enable ? 1 : 0);
  data.U16(count);
  return SendAckedCommand("CRadarProtocolDevice::Tourmaline_SetPhaseShiftConfig", kCmdTourmalinePhaseShiftConfig,
                          data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::Tourmaline_SetPhaseShiftRegister(uint16_t first, const uint16_t* regs, int count) {
  if (!HasConnectedDevice()) return 0;
  if (count < 0 || (count > 0 && !regs)) return 0;
  CBytes data;
  data.U16(first);
  PairWords(&data, regs, count);
  if (count % 2) data.U16(0);  // an odd last register has no pair word: the two bytes are zero
  return SendAckedCommand("CRadarProtocolDevice::Tourmaline_SetPhaseShiftRegister", kCmdTourmalinePhaseShiftRegister,
                          data.Data(), data.Size(), ListTimeout(count));
}

// ---- Malachite register lists and cache ----

int CRadarProtocolDevice::SendAckedCommand(const char* name, uint16_t commandId, const unsigned char* data, int length,
                                           uint32_t timeoutMs) {
  return SendCommand_Priv(name, commandId, data, length, CheckCmdAckData_RetCode, 0, timeoutMs) == 0 ? 1 : 0;
}

int CRadarProtocolDevice::ReadMalachiteRegisterValues(const char* name, uint16_t commandId, const CBaseBuffer& data,
                                                      int count, tagRADAR_REGISTER_ITEM* items) {
  std::vector<uint32_t> values(static_cast<size_t>(count));
  ValuesAnswer answer{count, 4, values.data()};
  if (SendCommand_Priv(name, commandId, data.GetBuffer(), data.GetAvailSize(), CheckMalachiteRead,
                       reinterpret_cast<uint64_t>(&answer), ListTimeout(count)) != 0)
    return 0;
  for (int i = 0; i < count; ++i) items[i].value = values[static_cast<size_t>(i)];
  return 1;
}

int CRadarProtocolDevice::Malachite_WriteRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                                          const unsigned char* chipAddrs, int count,
                                                          const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(&data, 0, first, second, chipCount, chipAddrs, count,
                                                                 items))
    return 0;
  return SendAckedCommand("CRadarProtocolDevice::Malachite_WriteRegisterItemList", kCmdMalachiteWriteRegister,
                          data.GetBuffer(), data.GetAvailSize(), ListTimeout(count));
}

int CRadarProtocolDevice::Malachite_ReadRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                                         const unsigned char* chipAddrs, int count,
                                                         tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(&data, 1, first, second, chipCount, chipAddrs, count,
                                                                 items))
    return 0;
  return ReadMalachiteRegisterValues("CRadarProtocolDevice::Malachite_ReadRegisterItemList", kCmdMalachiteReadRegister,
                                     data, count, items);
}

int CRadarProtocolDevice::Malachite_WriteCacheRegisterItemList(uint8_t chip, int count,
                                                               const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&data, 0, chip, count, items)) return 0;
  return SendAckedCommand("CRadarProtocolDevice::Malachite_WriteCacheRegisterItemList", kCmdMalachiteWriteCache,
                          data.GetBuffer(), data.GetAvailSize(), ListTimeout(count));
}

int CRadarProtocolDevice::Malachite_ReadCacheRegisterItemList(uint8_t chip, int count, tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&data, 1, chip, count, items)) return 0;
  return ReadMalachiteRegisterValues("CRadarProtocolDevice::Malachite_ReadCacheRegisterItemList",
                                     kCmdMalachiteReadCache, data, count, items);
}

int CRadarProtocolDevice::Malachite_SetCacheRegisterItemListDirty(uint8_t chip, int count,
                                                                  const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&data, 1, chip, count, items)) return 0;
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetCacheRegisterItemListDirty", kCmdMalachiteCacheDirty,
                          data.GetBuffer(), data.GetAvailSize(), ListTimeout(count));
}

// ---- Malachite parameters (multi-value set 0x42 and get 0x43) ----

#define VRX_MALACHITE_SET_ONE(op, id)                                                                        \
  int CRadarProtocolDevice::op(int value) {                                                                  \
    if (!HasConnectedDevice()) return 0;                                                                     \
    int32_t v = value;                                                                                       \
    return SetParameter_MultiValue_Priv("CRadarProtocolDevice::" #op, kCmdMalachiteSet, id, 1, &v, 500) == 0 \
               ? 1                                                                                           \
               : 0;                                                                                          \
  }
#define VRX_MALACHITE_SET(op, id)                                                                            \
  int CRadarProtocolDevice::op(int count, const int32_t* values) {                                           \
    if (!HasConnectedDevice()) return 0;                                                                     \
    if (count < 0 || count > 0xFFFF || (count > 0 && !values)) return 0;                                     \
    return SetParameter_MultiValue_Priv("CRadarProtocolDevice::" #op, kCmdMalachiteSet, id,                 \
                                        static_cast<uint16_t>(count), values, 500) == 0                      \
               ? 1                                                                                           \
               : 0;                                                                                          \
  }
#define VRX_MALACHITE_GET(op, id)                                                                                 \
  int CRadarProtocolDevice::op(int maxCount, int32_t* values) {                                                   \
    if (!HasConnectedDevice()) return 0;                                                                          \
    return GetParameter_MultiValue_Priv("CRadarProtocolDevice::" #op, kCmdMalachiteGet, id, maxCount, values, 500) \
                   == 0                                                                                           \
               ? 1                                                                                                \
               : 0;                                                                                               \
  }

VRX_MALACHITE_SET_ONE(Malachite_SetChipCount, 0)
VRX_MALACHITE_SET_ONE(Malachite_SwitchCtrlMode, 8)
VRX_MALACHITE_SET_ONE(Malachite_EnableVqqd, 9)
VRX_MALACHITE_SET_ONE(Malachite_SetSPIClock, 1)
VRX_MALACHITE_SET(Malachite_SetRFChannelEnable, 2)
VRX_MALACHITE_SET(Malachite_SetATTValue, 3)
VRX_MALACHITE_SET(Malachite_SetPSValue, 4)
VRX_MALACHITE_SET(Malachite_TriggerPDUpdate, 5)
VRX_MALACHITE_SET(Malachite_TriggerTSUpdate, 6)
VRX_MALACHITE_SET(Malachite_SetTSCompensation, 7)
VRX_MALACHITE_GET(Malachite_GetRFChannelEnable, 2)
VRX_MALACHITE_GET(Malachite_GetATTValue, 3)
VRX_MALACHITE_GET(Malachite_GetPSValue, 4)
VRX_MALACHITE_GET(Malachite_GetPDValue, 5)
VRX_MALACHITE_GET(Malachite_GetTSValue, 6)
VRX_MALACHITE_GET(Malachite_GetTSCompensation, 7)
VRX_MALACHITE_GET(Malachite_GetAdcDetectTimeUS, 8)

#undef VRX_MALACHITE_SET_ONE
#undef VRX_MALACHITE_SET
#undef VRX_MALACHITE_GET

// ---- Malachite chip and cache control (0x44) ----

namespace {

// {u16 op, u16 a[, u16 b]}: the Malachite 2VA (0x110) takes no b.
void ControlWords(CBytes* data, uint16_t op, eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b, int alwaysB) {
  data->U16(op);
  data->U16(a);
  if (alwaysB || chip != RADAR_CHIP_MALACHITE_2VA) data->U16(b);
}

}  // namespace

int CRadarProtocolDevice::Malachite_ChipReset(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  ControlWords(&data, 0, chip, a, b, 0);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_ChipReset", kCmdMalachiteControl, data.Data(), data.Size(),
                          500);
}

int CRadarProtocolDevice::Malachite_ApplyModify(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  ControlWords(&data, 1, chip, a, b, 0);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_ApplyModify", kCmdMalachiteControl, data.Data(), data.Size(),
                          500);
}

int CRadarProtocolDevice::Malachite_SetWriteCheckEnable(eRADAR_CHIP_TYPE chip, int on) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  data.U32(2);
  if (chip != RADAR_CHIP_MALACHITE_2VA) data.U16(0);
  data.U32(on ? 1 : 0);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetWriteCheckEnable", kCmdMalachiteControl, data.Data(),
                          data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_SetDefRegister(eRADAR_CHIP_TYPE chip, int count, const int32_t* values) {
  if (!HasConnectedDevice()) return 0;
  if (count < 0 || count > 0x3FFF || (count > 0 && !values)) return 0;
  CBytes data;
  data.U32(3);
  if (chip != RADAR_CHIP_MALACHITE_2VA) data.U16(0);
  data.U32(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) data.U32(static_cast<uint32_t>(values[i]));
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetDefRegister", kCmdMalachiteControl, data.Data(),
                          data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_SetCacheDirtyRegisterToChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  ControlWords(&data, 4, chip, a, b, 1);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetCacheDirtyRegisterToChip", kCmdMalachiteControl,
                          data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_UpdateCacheDirtyRegisterFromChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  ControlWords(&data, 5, chip, a, b, 1);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_UpdateCacheDirtyRegisterFromChip", kCmdMalachiteControl,
                          data.Data(), data.Size(), 500);
}

// ---- register lists ----

int CRadarProtocolDevice::GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  int count = (m_bufferSize + (withChipAddr ? 0 : 2) - 14) / RegisterWidth(type);
  return count > 0 ? count : 1;
}

int CRadarProtocolDevice::GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  int count = (m_bufferSize + (withChipAddr ? 0 : 2) - 14) / (2 * RegisterWidth(type));
  return count > 0 ? count : 1;
}

uint16_t CRadarProtocolDevice::ReadRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                         int n, tagRADAR_REGISTER_ITEM* items) {
  CBytes data;
  BuildRegisterPayload(&data, 1, type, withChipAddr, chipAddr, n, items);
  std::vector<uint32_t> values(static_cast<size_t>(n));
  ValuesAnswer answer{n, RegisterWidth(type), values.data()};
  uint32_t timeout = std::max<uint32_t>(2000, static_cast<uint32_t>(n) * 50);
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::ReadRegisterItemList_Priv", kCmdReadRegister, data.Data(),
                                     data.Size(), CheckRegisterValues, reinterpret_cast<uint64_t>(&answer), timeout);
  if (result == 0)
    for (int i = 0; i < n; ++i) items[i].value = values[static_cast<size_t>(i)];
  return result;
}

uint16_t CRadarProtocolDevice::WriteRegisterItemList_Priv(eREGISTER_BITTYPE type, int withChipAddr,
                                                          uint8_t chipAddr, int n,
                                                          const tagRADAR_REGISTER_ITEM* items) {
  CBytes data;
  BuildRegisterPayload(&data, 0, type, withChipAddr, chipAddr, n, items);
  uint32_t timeout = std::max<uint32_t>(2000, static_cast<uint32_t>(n) * 50);
  return SendCommand_Priv("CRadarProtocolDevice::WriteRegisterItemList_Priv", kCmdWriteRegister, data.Data(),
                          data.Size(), CheckCmdAckData_RetCode, 0, timeout);
}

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

int CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                           int count, const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  int per = GetRegisterItemWriteMaxCount(type, withChipAddr);
  for (int start = 0; start < count; start += per) {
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
  CBytes data;
  BuildParameterPairs(&data, count, ids, values);
  return SendCommand_Priv(name, commandId, data.Data(), data.Size(), checker, context, timeoutMs);
}

int CRadarProtocolDevice::SetParameter(uint16_t commandId, uint16_t count, const uint16_t* ids, const int32_t* values,
                                       uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return 0;
  if (count > 0 && (!ids || !values)) return 0;
  return SetParameter_Priv("CRadarProtocolDevice::SetParameter", commandId, count, ids, values,
                           CheckCmdAckData_RetCode, 0, timeoutMs) == 0
             ? 1
             : 0;
}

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
  ValuesAnswer answer{count, 4, got.data()};
  uint16_t result = SendCommand_Priv("CRadarProtocolDevice::GetParameter", commandId, data.Data(), data.Size(),
                                     CheckRegisterValues, reinterpret_cast<uint64_t>(&answer), timeoutMs);
  if (result != 0) return 0;
  for (int i = 0; i < count; ++i) values[i] = static_cast<int32_t>(got[static_cast<size_t>(i)]);
  return 1;
}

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
  data.U16(values ? count : 0);
  for (int i = 0; values && i < count; ++i) data.U32(static_cast<uint32_t>(values[i]));
  return SendCommand_Priv(name, commandId, data.Data(), data.Size(), CheckCmdAckData_RetCode, 0, timeoutMs);
}

uint16_t CRadarProtocolDevice::GetParameter_MultiValue_Priv(const char* name, uint16_t commandId, uint16_t id,
                                                            int maxCount, int32_t* values, uint32_t timeoutMs) {
  CBytes data;
  data.U16(id);
  int room = values && maxCount > 0 ? maxCount : 0;
  std::vector<uint32_t> got(static_cast<size_t>(room));
  ValuesAnswer answer{room, 4, got.data()};
  uint16_t result =
      SendCommand_Priv(name, commandId, data.Data(), data.Size(), CheckMultiValues, reinterpret_cast<uint64_t>(&answer),
                       timeoutMs);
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

// ---- exported composers ----

IRadarProtocol* RadarProtocol_CreateInterface(IRadarDevice* device) { return new CRadarProtocolDevice(device); }

void RadarProtocol_DeleteInterface(IRadarProtocol* protocol) { delete protocol; }

unsigned char* RadarProtocol_ComposeCmdData_WithBuffer(CBaseBuffer* buffer, uint16_t commandId,
                                                       const unsigned char* data, int length) {
  if (length < 0) return nullptr;
  CBytes bytes;
  bytes.U16(commandId);
  bytes.Raw(data, length);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdFrame(CBaseBuffer* buffer, const unsigned char* payload, int payloadLength) {
  if (payloadLength < 0 || payloadLength > 0xFFFF) return nullptr;
  CBytes bytes;
  bytes.U32(RADAR_CMD_FRAME_MAGIC);
  bytes.U16(static_cast<uint32_t>(payloadLength));
  bytes.Raw(payload, payloadLength);
  bytes.U32(RADAR_CMD_FRAME_TAIL);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_ReadWriteRegister(CBaseBuffer* buffer, int readOnly,
                                                              eREGISTER_BITTYPE type, int withChipAddr,
                                                              uint32_t chipAddr, int count,
                                                              const tagRADAR_REGISTER_ITEM* items) {
  if (count < 0) return nullptr;
  CBytes bytes;
  BuildRegisterPayload(&bytes, readOnly, type, withChipAddr, chipAddr, count, items);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(CBaseBuffer* buffer, int readOnly,
                                                                        uint16_t first, uint16_t second,
                                                                        int chipCount, const unsigned char* chipAddrs,
                                                                        int count,
                                                                        const tagRADAR_REGISTER_ITEM* items) {
  if (count < 0 || chipCount < 0) return nullptr;
  CBytes bytes;
  bytes.U16(first);
  bytes.U16(second);
  bytes.U16(chipAddrs ? static_cast<uint32_t>(chipCount) : 0);
  for (int i = 0; chipAddrs && i < chipCount; ++i) bytes.U16(chipAddrs[i]);
  for (int i = 0; items && i < count; ++i) {
    bytes.U32(items[i].address);
    if (!readOnly) bytes.U32(items[i].value);
  }
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(CBaseBuffer* buffer, int readOnly,
                                                                             uint32_t chipAddr, int count,
                                                                             const tagRADAR_REGISTER_ITEM* items) {
  if (count < 0) return nullptr;
  CBytes bytes;
  bytes.U16(chipAddr & 0xFF);
  for (int i = 0; items && i < count; ++i) {
    bytes.U32(items[i].address);
    if (!readOnly) bytes.U32(items[i].value);
  }
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_SetParameter(CBaseBuffer* buffer, uint16_t count, const uint16_t* ids,
                                                         const int32_t* values) {
  CBytes bytes;
  BuildParameterPairs(&bytes, count, ids, values);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_GetParameter(CBaseBuffer* buffer, uint16_t count, const uint16_t* ids) {
  CBytes bytes;
  for (int i = 0; ids && i < count; ++i) bytes.U16(ids[i]);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_SetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id, uint16_t count,
                                                                    const int32_t* values) {
  CBytes bytes;
  bytes.U16(id);
  bytes.U16(values ? count : 0);
  for (int i = 0; values && i < count; ++i) bytes.U32(static_cast<uint32_t>(values[i]));
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_GetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id) {
  CBytes bytes;
  bytes.U16(id);
  return StoreInBuffer(buffer, bytes);
}
