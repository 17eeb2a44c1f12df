// The chip-specific protocol operations: Tourmaline front ends in
// long-chain mode and the Malachite register lists, cache and parameters.
#include "procyra/device/RadarProtocolFrame.h"

#include "commora/DbgOutput.h"

using namespace radar_protocol;

namespace {

// These command ids are passed to the senders below with a ready payload. Ids 0x42 and 0x43 are
// each shared by many parameters, told apart by a parameter id, and 0x44 is shared by several
// control operations, told apart by the op number at the start of the payload.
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

// Both counts are even, so PairWords packs a whole unit without leaving a register over. The
// caller's arrays, the write payload and the read answer are all laid out from these two numbers.
constexpr int kTourmalineChannelRegs = 72;
constexpr int kTourmalineGlobalRegs = 4;
constexpr int kTourmalineUnitBytes = (kTourmalineChannelRegs + kTourmalineGlobalRegs) * 2;  // 152

// Two 16-bit registers in one u32, the first in the upper half.
void PairWords(CBytes* out, const uint16_t* regs, int count) {
  // The bound k + 1 < count stops before an unpaired last register, so nothing is written for it
  // and the caller must deal with it. Because U32 writes the low byte first, the second register
  // of a pair goes out first: 0x1122, 0x3344 becomes 44 33 22 11.
  for (int k = 0; k + 1 < count; k += 2)
    out->U32((static_cast<uint32_t>(regs[k]) << 16) | regs[k + 1]);
}

// Holds the registers of a long-chain read until the whole answer is accepted. The caller must
// size both vectors for `units` beforehand, because CheckLongChainRead writes by index and does
// not grow them.
struct LongChainAnswer {
  int units;
  std::vector<uint16_t> channel;  // units x 72
  std::vector<uint16_t> global;   // units x 4
};

// The long-chain read answer: exactly units x 152 + 2 bytes; the first two
// are skipped, then per unit 72 channel and 4 global registers, big-endian.
uint16_t CheckLongChainRead(eRADAR_PROTOCOL_VERSION, const unsigned char* data, int length, uint64_t context) {
  // The context is the address of a LongChainAnswer on the caller's stack, carried as an integer.
  // It has to be the same type that Tourmaline_ReadRegister_LongChainMode passed in, and must
  // outlive the SendCommand_Priv call.
  auto* answer = reinterpret_cast<LongChainAnswer*>(context);
  // The length is compared before any byte is read, which keeps the loops below inside the answer.
  // One unit needs 1 x 152 + 2 = 154 bytes; with 153 the command fails and the vectors are not
  // touched.
  if (length != answer->units * kTourmalineUnitBytes + 2) return RADAR_CMD_NOT_CONNECTED;
  // These two bytes are not evaluated, so unlike CheckMalachiteRead this checker does not call
  // StripStatus and ignores the protocol version.
  const unsigned char* p = data + 2;
  for (int u = 0; u < answer->units; ++u) {
    // p runs on through both inner loops and across units, so the order of the loops is the order
    // on the wire. Register 0 of unit 1 lands in channel[72]. The high byte comes first here,
    // whereas the write command sends each register low byte first.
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
  // StripStatus takes data and length by reference and moves both past the status word. The length
  // check below therefore has to come after it: an answer for two items is 10 bytes with the
  // status and 8 once it is stripped.
  uint16_t result = StripStatus(version, data, length);
  if (result != 0) return result;
  if (length != answer->count * 4) return RADAR_CMD_ACK_BAD_SIZE;
  // Bytes 0 and 1 of each entry are ignored, so a value read back is at most 0xFFFF although the
  // item field is wider. The entry FF FF 12 34 gives 0x1234.
  for (int i = 0; i < answer->count; ++i)
    answer->values[i] = static_cast<uint32_t>((data[4 * i + 2] << 8) | data[4 * i + 3]);
  answer->stored = answer->count;
  return 0;
}

// The larger of 2000 ms and (channel + global registers) x units x 50 ms.
uint32_t LongChainTimeout(uint16_t n, int channelRegCount, int globalRegCount) {
  // The product is formed in 64 bits because it can pass 32 bits for large n; clamp then limits it
  // before the cast. One unit gives (72 + 4) x 1 x 50 = 3800 ms. The register counts already cover
  // all units, so two units give 152 x 2 x 50 = 15200 ms. Zero units fall back to 2000 ms.
  uint64_t ms = static_cast<uint64_t>(channelRegCount + globalRegCount) * n * 50;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ms, 2000, 0xFFFFFFFFu));
}

// Ties the lengths of the caller's flat arrays to the unit count. After a 1 the callers may index
// up to n x 72 and n x 4, and both counts are known not to be negative. A wrong channel count
// returns at once, so a single call logs at most one of the two messages.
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

// Sends the registers of n units in one command and returns 1 once it is acknowledged. The payload
// is a zero u16, the unit count and 152 bytes per unit, so one unit takes 4 + 152 = 156 bytes.
int CRadarProtocolDevice::Tourmaline_WriteRegister_LongChainMode(uint16_t n, const uint16_t* channelRegs,
                                                                 int channelRegCount, const uint16_t* globalRegs,
                                                                 int globalRegCount) {
  const char* name = "CRadarProtocolDevice::Tourmaline_WriteRegister_LongChainMode";
  if (!HasConnectedDevice()) return 0;
  if (!LongChainCountsValid(name, n, channelRegCount, globalRegCount)) return 0;
  // Null arrays are accepted for n = 0, where the loop does not run and the payload is the four
  // header bytes alone.
  if (n > 0 && (!channelRegs || !globalRegs)) return 0;
  CBytes data;
  data.U16(0);
  data.U16(n);
  for (int u = 0; u < n; ++u) {
    // Each unit takes its own slice of the two arrays, channel registers before global ones, which
    // is the order the read answer uses too.
    PairWords(&data, channelRegs + u * kTourmalineChannelRegs, kTourmalineChannelRegs);
    PairWords(&data, globalRegs + u * kTourmalineGlobalRegs, kTourmalineGlobalRegs);
  }
  uint32_t timeout = LongChainTimeout(n, channelRegCount, globalRegCount);
  // SendCommand_Priv reports 0 for success and a result code otherwise; the public operations turn
  // that round into 1 for success and 0 for failure.
  return SendCommand_Priv(name, kCmdTourmalineWriteLongChain, data.Data(), data.Size(), CheckCmdAckData_RetCode, 0,
                          timeout) == 0
             ? 1
             : 0;
}

// Requests n units with a payload of just a zero u16 and the count, and lets CheckLongChainRead
// decode the answer into local vectors.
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
  // The counts were checked above, so the casts to size_t cannot meet a negative number and the
  // vectors have exactly the size the checker fills.
  LongChainAnswer answer{n, std::vector<uint16_t>(static_cast<size_t>(channelRegCount)),
                         std::vector<uint16_t>(static_cast<size_t>(globalRegCount))};
  uint32_t timeout = LongChainTimeout(n, channelRegCount, globalRegCount);
  if (SendCommand_Priv(name, kCmdTourmalineReadLongChain, data.Data(), data.Size(), CheckLongChainRead,
                       reinterpret_cast<uint64_t>(&answer), timeout) != 0)
    return 0;
  // The caller's arrays are written only here, after the whole answer was accepted, so a failed
  // read leaves their old contents in place.
  std::copy(answer.channel.begin(), answer.channel.end(), channelRegs);
  std::copy(answer.global.begin(), answer.global.end(), globalRegs);
  return 1;
}

// Sends nine parameters in one command, each value under the id equal to its argument position.
int CRadarProtocolDevice::Tourmaline_SetTxRotation(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7,
                                                   int a8) {
  if (!HasConnectedDevice()) return 0;
  // ids and values are matched by index, so both arrays must keep the same order and length as the
  // 9 passed below.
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
  // Any nonzero enable is sent as 1; an argument of 5 goes out as the byte 1.
  data.U8(enable ? 1 : 0);
  data.U16(count);
  return SendAckedCommand("CRadarProtocolDevice::Tourmaline_SetPhaseShiftConfig", kCmdTourmalinePhaseShiftConfig,
                          data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::Tourmaline_SetPhaseShiftRegister(uint16_t first, const uint16_t* regs, int count) {
  if (!HasConnectedDevice()) return 0;
  // A negative count has to be refused before ListTimeout, which converts it to unsigned: -1 would
  // become a wait of over four billion milliseconds. Zero with a null array is allowed and sends
  // `first` alone.
  if (count < 0 || (count > 0 && !regs)) return 0;
  CBytes data;
  data.U16(first);
  PairWords(&data, regs, count);
  if (count % 2) data.U16(0);  // an odd last register has no pair word: the two bytes are zero
  return SendAckedCommand("CRadarProtocolDevice::Tourmaline_SetPhaseShiftRegister", kCmdTourmalinePhaseShiftRegister,
                          data.Data(), data.Size(), ListTimeout(count));
}

// ---- Malachite register lists and cache ----

int CRadarProtocolDevice::ReadMalachiteRegisterValues(const char* name, uint16_t commandId, const CBaseBuffer& data,
                                                      int count, tagRADAR_REGISTER_ITEM* items) {
  // The callers have already returned for count <= 0, so the size is positive. Values are
  // collected here rather than in items, so that a rejected answer changes nothing for the caller.
  std::vector<uint32_t> values(static_cast<size_t>(count));
  // CheckMalachiteRead works with a fixed 4 bytes per entry and takes only count and values from
  // this context.
  ValuesAnswer answer{count, 4, values.data()};
  if (SendCommand_Priv(name, commandId, data.GetBuffer(), data.GetAvailSize(), CheckMalachiteRead,
                       reinterpret_cast<uint64_t>(&answer), ListTimeout(count)) != 0)
    return 0;
  // Only the value fields are replaced; the addresses that were sent in the request stay as they
  // are.
  for (int i = 0; i < count; ++i) items[i].value = values[static_cast<size_t>(i)];
  return 1;
}

// Writes a list of registers, with the chip addresses placed ahead of the items in the payload.
// The connection is checked first, so an empty list gives 0 without a device and 1 with one.
int CRadarProtocolDevice::Malachite_WriteRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                                          const unsigned char* chipAddrs, int count,
                                                          const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  // No items, or a null list with any count, counts as nothing to do and succeeds without sending
  // a command.
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(&data, 0, first, second, chipCount, chipAddrs, count,
                                                                 items))
    return 0;
  return SendAckedCommand("CRadarProtocolDevice::Malachite_WriteRegisterItemList", kCmdMalachiteWriteRegister,
                          data.GetBuffer(), data.GetAvailSize(), ListTimeout(count));
}

// Here items is both input and output: the addresses go into the request and the values are filled
// from the answer.
int CRadarProtocolDevice::Malachite_ReadRegisterItemList(uint16_t first, uint16_t second, int chipCount,
                                                         const unsigned char* chipAddrs, int count,
                                                         tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  // The 1 selects the read form, which carries addresses without values; the write above passes 0
  // and sends both.
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteRegister(&data, 1, first, second, chipCount, chipAddrs, count,
                                                                 items))
    return 0;
  return ReadMalachiteRegisterValues("CRadarProtocolDevice::Malachite_ReadRegisterItemList", kCmdMalachiteReadRegister,
                                     data, count, items);
}

// The cache variant addresses a single chip instead of a chip list; otherwise it follows the same
// steps as Malachite_WriteRegisterItemList.
int CRadarProtocolDevice::Malachite_WriteCacheRegisterItemList(uint8_t chip, int count,
                                                               const tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&data, 0, chip, count, items)) return 0;
  return SendAckedCommand("CRadarProtocolDevice::Malachite_WriteCacheRegisterItemList", kCmdMalachiteWriteCache,
                          data.GetBuffer(), data.GetAvailSize(), ListTimeout(count));
}

// Shares its decoding with the register read, so cache values are likewise taken from the last two
// bytes of each entry.
int CRadarProtocolDevice::Malachite_ReadCacheRegisterItemList(uint8_t chip, int count, tagRADAR_REGISTER_ITEM* items) {
  if (!HasConnectedDevice()) return 0;
  if (count <= 0 || !items) return 1;
  CBaseBuffer data;
  if (!RadarProtocol_ComposeCmdData_Malachite_ReadWriteCacheRegister(&data, 1, chip, count, items)) return 0;
  return ReadMalachiteRegisterValues("CRadarProtocolDevice::Malachite_ReadCacheRegisterItemList",
                                     kCmdMalachiteReadCache, data, count, items);
}

// Names registers by address only. It therefore composes the payload in the read form (flag 1),
// and the value fields of the items are not sent.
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
// The count travels as a u16, so larger numbers are refused before the cast; 0x10000 would
// otherwise be sent as 0. A count of zero may come with a null array.
#define VRX_MALACHITE_SET(op, id)                                                                            \
  int CRadarProtocolDevice::op(int count, const int32_t* values) {                                           \
    if (!HasConnectedDevice()) return 0;                                                                     \
    if (count < 0 || count > 0xFFFF || (count > 0 && !values)) return 0;                                     \
    return SetParameter_MultiValue_Priv("CRadarProtocolDevice::" #op, kCmdMalachiteSet, id,                 \
                                        static_cast<uint16_t>(count), values, 500) == 0                      \
               ? 1                                                                                           \
               : 0;                                                                                          \
  }
// maxCount is the room in the caller's array rather than an expected number: with room for four
// and an answer holding two values, the other two elements keep their contents.
#define VRX_MALACHITE_GET(op, id)                                                                                 \
  int CRadarProtocolDevice::op(int maxCount, int32_t* values) {                                                   \
    if (!HasConnectedDevice()) return 0;                                                                          \
    return GetParameter_MultiValue_Priv("CRadarProtocolDevice::" #op, kCmdMalachiteGet, id, maxCount, values, 500) \
                   == 0                                                                                           \
               ? 1                                                                                                \
               : 0;                                                                                               \
  }

// Parameter ids are separate for set and get, so the same number can mean different things. Id 8
// is Malachite_SwitchCtrlMode when set but Malachite_GetAdcDetectTimeUS when read, and 5 triggers
// a PD update in one direction and returns the PD values in the other.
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
  // Whether b is present changes the payload length. With op 0, a = 5 and b = 6 the 2VA gets 00 00
  // 05 00, and other chips get 06 00 after that. Operations that pass alwaysB send all three words
  // whatever the chip.
  if (alwaysB || chip != RADAR_CHIP_MALACHITE_2VA) data->U16(b);
}

}  // namespace

// Control op 0. On the 2VA the argument b is accepted but not sent.
int CRadarProtocolDevice::Malachite_ChipReset(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  ControlWords(&data, 0, chip, a, b, 0);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_ChipReset", kCmdMalachiteControl, data.Data(), data.Size(),
                          500);
}

// Control op 1, with the same chip-dependent length as the reset.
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
  // Written as a u32, op 2 gives the same four bytes as the op word followed by a zero word. Chips
  // other than the 2VA get one more zero word, so the payload is 8 bytes for the 2VA and 10 for
  // the rest.
  data.U32(2);
  if (chip != RADAR_CHIP_MALACHITE_2VA) data.U16(0);
  data.U32(on ? 1 : 0);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetWriteCheckEnable", kCmdMalachiteControl, data.Data(),
                          data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_SetDefRegister(eRADAR_CHIP_TYPE chip, int count, const int32_t* values) {
  if (!HasConnectedDevice()) return 0;
  // The limit keeps the values to at most 0x3FFF x 4 = 65532 bytes. A null array is accepted only
  // together with a count of zero.
  if (count < 0 || count > 0x3FFF || (count > 0 && !values)) return 0;
  CBytes data;
  data.U32(3);
  if (chip != RADAR_CHIP_MALACHITE_2VA) data.U16(0);
  data.U32(static_cast<uint32_t>(count));
  // The cast keeps the bit pattern of negative values, so -1 is sent as FF FF FF FF.
  for (int i = 0; i < count; ++i) data.U32(static_cast<uint32_t>(values[i]));
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetDefRegister", kCmdMalachiteControl, data.Data(),
                          data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_SetCacheDirtyRegisterToChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  // The last argument forces b into the payload, so the chip type has no effect here and even the
  // 2VA gets six bytes.
  ControlWords(&data, 4, chip, a, b, 1);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_SetCacheDirtyRegisterToChip", kCmdMalachiteControl,
                          data.Data(), data.Size(), 500);
}

int CRadarProtocolDevice::Malachite_UpdateCacheDirtyRegisterFromChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) {
  if (!HasConnectedDevice()) return 0;
  CBytes data;
  // Op 5 is built like op 4 above, again with b for every chip; the op number is the only
  // difference in the payload.
  ControlWords(&data, 5, chip, a, b, 1);
  return SendAckedCommand("CRadarProtocolDevice::Malachite_UpdateCacheDirtyRegisterFromChip", kCmdMalachiteControl,
                          data.Data(), data.Size(), 500);
}
