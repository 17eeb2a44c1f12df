// The command frame and the transaction core: framing a command, writing
// it, reading and checking its acknowledgement; the payload families and
// the exported composers.
#include "procyra/device/RadarProtocolFrame.h"

#include "commora/DbgOutput.h"
#include "commora/HexUtil.h"

#include <atomic>

using namespace radar_protocol;

namespace {

// Handed to each frame write; the caller's timeoutMs covers only the reading of the answer.
constexpr uint32_t kWriteTimeoutMs = 100;

// One ceiling shared by every device in the process; 0 means no ceiling. It is atomic because it
// can be set while another thread runs a command.
std::atomic<uint32_t> g_ackTimeoutCeiling{0};

// The returned pointer is the buffer's own memory, so it belongs to the buffer and must not be
// freed by the caller. Null means there was no buffer or it could not be resized.
unsigned char* StoreInBuffer(CBaseBuffer* buffer, CBytes& bytes) {
  if (!buffer) return nullptr;
  if (!buffer->SetBufferSize(bytes.Size())) return nullptr;
  if (bytes.Size() > 0) memcpy(buffer->GetBuffer(), bytes.Data(), static_cast<size_t>(bytes.Size()));
  buffer->SetAvailSize(bytes.Size());
  return buffer->GetBuffer();
}

// magic, u16 L = length + 2, u16 commandId, data, tail.
void BuildFrame(CBytes* frame, uint16_t commandId, const unsigned char* data, int length) {
  frame->U32(RADAR_CMD_FRAME_MAGIC);
  // The length field counts the id and the data, not itself, the magic or the tail. Four data
  // bytes give L = 6 and a frame of 4 + 2 + 2 + 4 + 4 = 16 bytes. Callers must keep length within
  // 65533, or L no longer fits its 16 bits.
  frame->U16(static_cast<uint32_t>(length + 2));
  frame->U16(commandId);
  frame->Raw(data, length);
  frame->U32(RADAR_CMD_FRAME_TAIL);
}

}  // namespace

namespace radar_protocol {

void BuildRegisterPayload(CBytes* out, int readOnly, eREGISTER_BITTYPE type, int withChipAddr, uint32_t chipAddr,
                          int count, const tagRADAR_REGISTER_ITEM* items) {
  int width = RegisterWidth(type);
  // The address takes a 16-bit field but only its low byte is kept: 0x1A5 goes out as 0x00A5.
  if (withChipAddr) out->U16(chipAddr & 0xFF);
  for (int i = 0; items && i < count; ++i) {
    out->Width(items[i].address, width);
    // A read request lists addresses only; a write puts each value right after its address, in the
    // same width.
    if (!readOnly) out->Width(items[i].value, width);
  }
}

// Each pair takes 6 bytes, a 16-bit id and a 32-bit value; -1 goes out as 0xFFFFFFFF. If either
// array is null, nothing is added.
void BuildParameterPairs(CBytes* out, uint16_t count, const uint16_t* ids, const int32_t* values) {
  for (int i = 0; ids && values && i < count; ++i) {
    out->U16(ids[i]);
    out->U32(static_cast<uint32_t>(values[i]));
  }
}

}  // namespace radar_protocol

void RadarProtocol_SetAckTimeoutCeiling(uint32_t ms) { g_ackTimeoutCeiling = ms; }

// Turns the answer's first word into a result where 0 is success. Version 0 reports success as 1,
// later versions as 0: a word of 1 yields 0 under version 0 but stays 1, a failure, under the
// others.
uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION version, const unsigned char* data, int length,
                                 uint64_t /*context*/) {
  if (length < 2 || !data) return RADAR_CMD_ACK_BAD_SIZE;
  uint16_t word = GetU16(data);
  if (version == RADAR_PROTOCOL_VERSION_0) return word == 1 ? 0 : RADAR_CMD_NOT_CONNECTED;
  return word;
}

// The device pointer is only stored. CRadarProtocolDeviceBase passes itself while still under
// construction, so no device method may be called here.
CRadarProtocolDevice::CRadarProtocolDevice(IRadarDevice* device) : m_device(device) { m_versionText.Set("Unknown"); }

CRadarProtocolDevice::~CRadarProtocolDevice() = default;

int CRadarProtocolDevice::HasConnectedDevice() { return m_device && m_device->IsConnected() ? 1 : 0; }

// ---- transaction core ----

uint16_t CRadarProtocolDevice::SendCommand_Priv(const char* name, uint16_t commandId, const unsigned char* data,
                                                int length, RadarCmdAckCheckFunc checker, uint64_t context,
                                                uint32_t timeoutMs) {
  if (!HasConnectedDevice()) return RADAR_CMD_NOT_CONNECTED;
  // The limit is 65533 because the id adds 2 to a 16-bit length field. Bad arguments give the same
  // code as a missing connection.
  if (length < 0 || (length > 0 && !data) || length > 0xFFFF - 2) return RADAR_CMD_NOT_CONNECTED;
  if (m_dumpEnabled) DbgOutputA(2, "Call: %s\r\n", name);
  // Drops leftovers, such as a late answer to an earlier command, which would otherwise be read as
  // this one's header. It has to come before the write, since afterwards it could discard the real
  // answer.
  m_device->CleanCmdBuffer(0);

  CBytes frame;
  BuildFrame(&frame, commandId, data, length);
  CBaseStringA hex;
  if (m_dumpEnabled) {
    FormatBufferToHexStringA(frame.Data(), frame.Size(), -1, 1, &hex);
    DbgOutputA(2, "%s_Send:\r\n%s\r\n", name, hex.GetString());
  }
  if (m_device->WriteCmdData(frame.Data(), frame.Size(), kWriteTimeoutMs) < frame.Size())
    return RADAR_CMD_NOT_CONNECTED;

  const uint32_t ceiling = g_ackTimeoutCeiling.load();
  // The ceiling only shortens: with 500 set, 2000 becomes 500 and 300 stays. Both reads below get
  // the full value, so the total wait can approach twice that.
  if (ceiling != 0 && timeoutMs > ceiling) timeoutMs = ceiling;
  unsigned char answer[RADAR_CMD_ACK_FRAME_MAX];
  // Six bytes hold the magic and the length; how much more to read is known only from that length.
  int received = m_device->ReadCmdData(answer, 6, timeoutMs, 1);
  if (received < 0) received = 0;
  uint16_t result;
  if (received < 6) {
    result = RADAR_CMD_ACK_TIMEOUT;
  } else if (GetU32(answer) != RADAR_CMD_FRAME_MAGIC) {
    result = RADAR_CMD_ACK_BAD_FRAME;
  } else {
    int L = GetU16(answer + 4);
    // This must precede the second read, which puts L + 4 bytes into the fixed array after the
    // header.
    if (L < 2 || 6 + L + 4 > RADAR_CMD_ACK_FRAME_MAX) {
      // A length that cannot hold the id, or more than any answer may be.
      result = RADAR_CMD_ACK_BAD_FRAME;
    } else {
      // Fetches id, data and tail. With L = 4 that is 8 bytes: id at offset 6, two data bytes at
      // 8, tail at 10.
      int rest = m_device->ReadCmdData(answer + 6, L + 4, timeoutMs, 1);
      if (rest > 0) received += rest;
      if (rest < L + 4) {
        result = RADAR_CMD_ACK_TIMEOUT;
      } else if (GetU32(answer + 6 + L) != RADAR_CMD_FRAME_TAIL) {
        result = RADAR_CMD_ACK_BAD_FRAME;
      } else if (GetU16(answer + 6) != static_cast<uint16_t>(commandId + RADAR_CMD_ACK_OFFSET)) {
        // The expected id is cast back to 16 bits because the addition is done in int and could
        // exceed what the answer's field can hold.
        result = RADAR_CMD_ACK_BAD_FRAME;
      } else {
        // Without a checker, a well-formed answer with the matching id counts as success, whatever
        // its data says.
        result = checker ? checker(static_cast<eRADAR_PROTOCOL_VERSION>(m_protocolVersion), answer + 8, L - 2, context)
                         : 0;
      }
    }
  }
  if (m_dumpEnabled) {
    // received includes partial reads, so the dump also shows a truncated answer.
    FormatBufferToHexStringA(answer, received, -1, 1, &hex);
    DbgOutputA(2, "%s_Recv:\r\n%s\r\n", name, hex.GetString());
  }
  if (result != 0) DbgOutputA(3, "%s: CMDID(0x%04X) failed with:%04X\r\n", name, commandId, result);
  return result;
}

uint16_t CRadarProtocolDevice::SendCommand_NoCheckAck_Priv(const char* name, uint16_t commandId,
                                                           const unsigned char* data, int length) {
  // Neither cleans the channel nor reads from it. An answer the device sends stays there until the
  // next SendCommand_Priv cleans it away, and 0 means only that the whole frame was written.
  if (!HasConnectedDevice()) return RADAR_CMD_NOT_CONNECTED;
  if (length < 0 || (length > 0 && !data) || length > 0xFFFF - 2) return RADAR_CMD_NOT_CONNECTED;
  CBytes frame;
  BuildFrame(&frame, commandId, data, length);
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

// Flips the convention: 1 is success and 0 failure. The protocol's error code reaches the log but
// not the caller.
int CRadarProtocolDevice::SendAckedCommand(const char* name, uint16_t commandId, const unsigned char* data, int length,
                                           uint32_t timeoutMs) {
  return SendCommand_Priv(name, commandId, data, length, CheckCmdAckData_RetCode, 0, timeoutMs) == 0 ? 1 : 0;
}

// ---- exported composers ----

IRadarProtocol* RadarProtocol_CreateInterface(IRadarDevice* device) { return new CRadarProtocolDevice(device); }

// Ends the ownership that RadarProtocol_CreateInterface hands its caller; null is accepted.
void RadarProtocol_DeleteInterface(IRadarProtocol* protocol) { delete protocol; }

// Yields id plus data without framing, which is the payload RadarProtocol_ComposeCmdFrame expects.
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
  // No 2 is added here, unlike in BuildFrame, because the payload already begins with the command
  // id.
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
  // With null chipAddrs the count is written as 0, so it agrees with the addresses that follow.
  // Items carry no count. Two chips and three items make 6 + 4 + 24 = 34 bytes for a write and 22
  // for a read.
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
  // A single chip address, cut to its low byte, replaces the two words and the chip list; items
  // keep 32-bit fields. Three items take 26 bytes for a write, 14 for a read.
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
  // Ids alone, 2 bytes each; null ids give an empty payload, which is still stored.
  for (int i = 0; ids && i < count; ++i) bytes.U16(ids[i]);
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_SetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id, uint16_t count,
                                                                    const int32_t* values) {
  CBytes bytes;
  bytes.U16(id);
  // Null values force the count to 0 so the field matches the data. Three values make 2 + 2 + 12 =
  // 16 bytes.
  bytes.U16(values ? count : 0);
  for (int i = 0; values && i < count; ++i) bytes.U32(static_cast<uint32_t>(values[i]));
  return StoreInBuffer(buffer, bytes);
}

unsigned char* RadarProtocol_ComposeCmdData_GetParameter_MultiValue(CBaseBuffer* buffer, uint16_t id) {
  CBytes bytes;
  bytes.U16(id);
  return StoreInBuffer(buffer, bytes);
}
