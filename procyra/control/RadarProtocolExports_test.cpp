/*
 * Checks the exported protocol functions from two sides. A table pairs a call of each listed
 * export with the text of the operation it must reach; a recording device turns what arrives into
 * the same kind of text, so a wrong target, order or width shows up as a string difference. The
 * same table is then run against handles without a protocol part, where the failure values must
 * come back. The last tests open a real serial device on a simulated board and compare the
 * commands the board received. The table's arguments are static, because the recorded addresses
 * must match between the call and the expectation.
 */
#include "procyra/control/RadarProtocolExports.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "commora/BaseTime.h"
#include "procyra/control/RadarControl.h"
#include "procyra/control/RadarDeviceExports.h"
#include "procyra/pipeline/SerialBoardTestSupport.h"

namespace {

using namespace serial_board_test;

// One call as text: its name and every argument, pointers by address.
template <typename T>
void PutArgument(std::ostringstream& out, const T& v) {
  // Pointers, including function pointers such as the checker, print as an address, with the
  // stream set back to decimal so that later numbers are not printed in hex. Enums print as their
  // number. In the last branch the unary plus promotes small types to int: without it a uint8_t of
  // 0xA7 would be written as a raw character instead of 167.
  if constexpr (std::is_pointer_v<T>)
    out << "@" << std::hex << reinterpret_cast<uintptr_t>(v) << std::dec;
  else if constexpr (std::is_enum_v<T>)
    out << static_cast<long long>(v);
  else
    out << +v;
}
// Expected and recorded calls both go through here, so equal text means equal name, values and
// order. CallText("SetMCUFunction", 5, -6) gives "SetMCUFunction(5,-6)". Types leave no trace: a
// uint16_t 5 and an int 5 look alike. Arrays bind by reference and would miss the pointer branch,
// which is why expectations write &ids[0] and not ids.
template <typename... A>
std::string CallText(const char* name, const A&... args) {
  std::ostringstream out;
  out << name << "(";
  // Empty before the first argument and a comma afterwards; the fold below changes it once an
  // argument has been written.
  const char* sep = "";
  ((out << sep, PutArgument(out, args), sep = ","), ...);
  (void)sep;  // no arguments
  out << ")";
  return out.str();
}

// Differs from the failure values in the table (0, 64, RADAR_CMD_NO_PROTOCOL and -1), so an export
// that falls back instead of calling the device cannot pass by chance.
constexpr int kResult = 77;
// A separate answer for the 16-bit send operations. It differs from kResult, so a send export that
// returned some other operation's result would be noticed.
constexpr uint16_t kCode = 0x0BAD;

// A device with a protocol part that records every operation it is asked
// for and answers kResult (kCode for the two SendCommand operations).
class RecordingProtocolDevice : public device_test::CommandChannelBase, public CRadarProtocolDevice {
public:
  // CommandChannelBase is listed first among the bases and so is already constructed when its
  // IRadarDevice pointer is handed to the protocol part. Swapping the bases would pass on a
  // pointer to a part that does not exist yet.
  RecordingProtocolDevice() : CRadarProtocolDevice(static_cast<IRadarDevice*>(this)) {}
  // One entry for each recorded operation, in call order. The tests compare the whole vector, so
  // an extra call fails as well as a missing one.
  std::vector<std::string> calls;

  // The channel functions are stubs that move no bytes. The operations are overridden below, so a
  // recorded call does not depend on an exchange.
  int ReadCmdData(unsigned char*, int, uint32_t, int) override { return 0; }
  int WriteCmdData(const unsigned char*, int, uint32_t) override { return 0; }
  void CleanCmdBuffer(uint32_t) override {}

  // The operation returns nothing, so the answer of Record is dropped; the table supplies -1 in
  // its place.
  void EnableDumpProtocolBuffer(int on) override { Record(CallText("EnableDumpProtocolBuffer", on)); }
  int IsDumpProtocolBufferEnable() override { return Record(CallText("IsDumpProtocolBufferEnable")); }
  int GetProtocolVersion() override { return Record(CallText("GetProtocolVersion")); }
  int GetWriteBufferMaxSize() override { return Record(CallText("GetWriteBufferMaxSize")); }
  int SetDataTransferMode() override { return Record(CallText("SetDataTransferMode")); }
  int SetZTGMode() override { return Record(CallText("SetZTGMode")); }
  int SetVitalSignMode() override { return Record(CallText("SetVitalSignMode")); }
  int SetGRMode() override { return Record(CallText("SetGRMode")); }
  int SetABDMode() override { return Record(CallText("SetABDMode")); }
  // The context arrives as a 64-bit integer and the data as bytes, although the export takes both
  // as void pointers. The checker is recorded by address and not called.
  uint16_t SendCommand(uint16_t id, const unsigned char* data, int length, RadarCmdAckCheckFunc checker,
                       uint64_t context, uint32_t timeoutMs) override {
    Record(CallText("SendCommand", id, data, length, checker, context, timeoutMs));
    return kCode;
  }
  uint16_t SendCommand_NoCheckAck(uint16_t id, const unsigned char* data, int length) override {
    Record(CallText("SendCommand_NoCheckAck", id, data, length));
    return kCode;
  }
  // The arrays are recorded by address and their contents are not read. That lets the table pass a
  // count of 5 with arrays of two entries.
  int SetParameter(uint16_t id, uint16_t count, const uint16_t* ids, const int32_t* values,
                   uint32_t timeoutMs) override {
    return Record(CallText("SetParameter", id, count, ids, values, timeoutMs));
  }
  int GetParameter(uint16_t id, uint16_t count, const uint16_t* ids, int32_t* values, uint32_t timeoutMs) override {
    return Record(CallText("GetParameter", id, count, ids, values, timeoutMs));
  }
  int SetParameter_Custom(uint16_t id, uint16_t count, const uint16_t* ids, const int32_t* values,
                          RadarCmdAckCheckFunc checker, uint64_t context, uint32_t timeoutMs) override {
    return Record(CallText("SetParameter_Custom", id, count, ids, values, checker, context, timeoutMs));
  }
  int GetParameter_Custom(uint16_t id, uint16_t count, const uint16_t* ids, RadarCmdAckCheckFunc checker,
                          uint64_t context, uint32_t timeoutMs) override {
    return Record(CallText("GetParameter_Custom", id, count, ids, checker, context, timeoutMs));
  }
  int SetInterfaceType(eRADAR_CHIP_TYPE chip, int configInterface, int dspOutputType) override {
    return Record(CallText("SetInterfaceType", chip, configInterface, dspOutputType));
  }
  int SetMCUDSRate(uint32_t rate) override { return Record(CallText("SetMCUDSRate", rate)); }
  int EnableMCUDataWrapper(uint32_t on) override { return Record(CallText("EnableMCUDataWrapper", on)); }
  // The id is an int here although the export takes 16 bits, so the narrowing must already have
  // happened in the export: 0x30005 is recorded as 5.
  int SetMCUFunction(int id, int value) override { return Record(CallText("SetMCUFunction", id, value)); }
  int SetChipCount(uint32_t count) override { return Record(CallText("SetChipCount", count)); }
  // The one operation recorded by content instead of address. It reads four bytes, so the argument
  // must point to at least four; whether the same pointer or a copy arrives makes no difference to
  // the text.
  int SetChipAddress(const unsigned char addrs[4]) override {
    return Record(CallText("SetChipAddress", addrs[0], addrs[1], addrs[2], addrs[3]));
  }
  // The parameter is unsigned and not the enum, so the text shows the enum's number, 2 for
  // REGISTER_A32_D32.
  int SetRegisterBitType(uint32_t type) override { return Record(CallText("SetRegisterBitType", type)); }
  int SetUartBaudrate(uint32_t baud) override { return Record(CallText("SetUartBaudrate", baud)); }
  int SetI2CBaudrate(uint32_t baud) override { return Record(CallText("SetI2CBaudrate", baud)); }
  int SetSPIBaudrate(uint32_t baud) override { return Record(CallText("SetSPIBaudrate", baud)); }
  int SetCascadingMode(int a, int b, int c) override { return Record(CallText("SetCascadingMode", a, b, c)); }
  int Tourmaline_WriteRegister_LongChainMode(uint16_t n, const uint16_t* ch, int chCount, const uint16_t* gl,
                                             int glCount) override {
    return Record(CallText("Tourmaline_WriteRegister_LongChainMode", n, ch, chCount, gl, glCount));
  }
  int Tourmaline_ReadRegister_LongChainMode(uint16_t n, uint16_t* ch, int chCount, uint16_t* gl, int glCount) override {
    return Record(CallText("Tourmaline_ReadRegister_LongChainMode", n, ch, chCount, gl, glCount));
  }
  // Nine ints of one type: distinct values in the call are what makes an exchanged pair visible in
  // the text.
  int Tourmaline_SetTxRotation(int a0, int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8) override {
    return Record(CallText("Tourmaline_SetTxRotation", a0, a1, a2, a3, a4, a5, a6, a7, a8));
  }
  int Malachite_WriteRegisterItemList(uint16_t first, uint16_t second, int chipCount, const unsigned char* chipAddrs,
                                      int count, const tagRADAR_REGISTER_ITEM* items) override {
    return Record(CallText("Malachite_WriteRegisterItemList", first, second, chipCount, chipAddrs, count, items));
  }
  int Malachite_ReadRegisterItemList(uint16_t first, uint16_t second, int chipCount, const unsigned char* chipAddrs,
                                     int count, tagRADAR_REGISTER_ITEM* items) override {
    return Record(CallText("Malachite_ReadRegisterItemList", first, second, chipCount, chipAddrs, count, items));
  }
  // The chip is a uint8_t, printed as a number thanks to the promotion in PutArgument.
  int Malachite_WriteCacheRegisterItemList(uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items) override {
    return Record(CallText("Malachite_WriteCacheRegisterItemList", chip, count, items));
  }
  int Malachite_ReadCacheRegisterItemList(uint8_t chip, int count, tagRADAR_REGISTER_ITEM* items) override {
    return Record(CallText("Malachite_ReadCacheRegisterItemList", chip, count, items));
  }
  int Malachite_SetCacheRegisterItemListDirty(uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items) override {
    return Record(CallText("Malachite_SetCacheRegisterItemListDirty", chip, count, items));
  }
  int Malachite_SetChipCount(int v) override { return Record(CallText("Malachite_SetChipCount", v)); }
  int Malachite_SwitchCtrlMode(int v) override { return Record(CallText("Malachite_SwitchCtrlMode", v)); }
  int Malachite_EnableVqqd(int v) override { return Record(CallText("Malachite_EnableVqqd", v)); }
  int Malachite_SetSPIClock(int v) override { return Record(CallText("Malachite_SetSPIClock", v)); }
  int Malachite_SetRFChannelEnable(int n, const int32_t* v) override {
    return Record(CallText("Malachite_SetRFChannelEnable", n, v));
  }
  int Malachite_SetATTValue(int n, const int32_t* v) override {
    return Record(CallText("Malachite_SetATTValue", n, v));
  }
  int Malachite_SetPSValue(int n, const int32_t* v) override { return Record(CallText("Malachite_SetPSValue", n, v)); }
  int Malachite_TriggerPDUpdate(int n, const int32_t* v) override {
    return Record(CallText("Malachite_TriggerPDUpdate", n, v));
  }
  int Malachite_TriggerTSUpdate(int n, const int32_t* v) override {
    return Record(CallText("Malachite_TriggerTSUpdate", n, v));
  }
  int Malachite_SetTSCompensation(int n, const int32_t* v) override {
    return Record(CallText("Malachite_SetTSCompensation", n, v));
  }
  int Malachite_GetRFChannelEnable(int n, int32_t* v) override {
    return Record(CallText("Malachite_GetRFChannelEnable", n, v));
  }
  int Malachite_GetATTValue(int n, int32_t* v) override { return Record(CallText("Malachite_GetATTValue", n, v)); }
  int Malachite_GetPSValue(int n, int32_t* v) override { return Record(CallText("Malachite_GetPSValue", n, v)); }
  int Malachite_GetPDValue(int n, int32_t* v) override { return Record(CallText("Malachite_GetPDValue", n, v)); }
  int Malachite_GetTSValue(int n, int32_t* v) override { return Record(CallText("Malachite_GetTSValue", n, v)); }
  int Malachite_GetTSCompensation(int n, int32_t* v) override {
    return Record(CallText("Malachite_GetTSCompensation", n, v));
  }
  int Malachite_GetAdcDetectTimeUS(int n, int32_t* v) override {
    return Record(CallText("Malachite_GetAdcDetectTimeUS", n, v));
  }
  int Malachite_ChipReset(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override {
    return Record(CallText("Malachite_ChipReset", chip, a, b));
  }
  int Malachite_ApplyModify(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override {
    return Record(CallText("Malachite_ApplyModify", chip, a, b));
  }
  int Malachite_SetWriteCheckEnable(eRADAR_CHIP_TYPE chip, int on) override {
    return Record(CallText("Malachite_SetWriteCheckEnable", chip, on));
  }
  int Malachite_SetDefRegister(eRADAR_CHIP_TYPE chip, int n, const int32_t* v) override {
    return Record(CallText("Malachite_SetDefRegister", chip, n, v));
  }
  // The exports for this operation and the next take the chip type as an int, and here it arrives
  // as the enum. Both forms print the same number, so the expectation can use a plain 9.
  int Malachite_SetCacheDirtyRegisterToChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override {
    return Record(CallText("Malachite_SetCacheDirtyRegisterToChip", chip, a, b));
  }
  int Malachite_UpdateCacheDirtyRegisterFromChip(eRADAR_CHIP_TYPE chip, uint16_t a, uint16_t b) override {
    return Record(CallText("Malachite_UpdateCacheDirtyRegisterFromChip", chip, a, b));
  }

private:
  // The common end of the overrides: it stores the text and returns kResult, so most overrides can
  // be a single return statement.
  int Record(std::string call) {
    calls.push_back(std::move(call));
    return kResult;
  }
};

// Needed for its address, which must pass through the exports unchanged. The recording device does
// not run it.
uint16_t Checker(eRADAR_PROTOCOL_VERSION, const unsigned char*, int, uint64_t) { return 0; }

// One export: how to call it, the operation it must reach, and what it
// answers without a protocol part. A call without a result answers -1.
struct ExportCase {
  // Used in failure messages, to tell which row of the table broke.
  const char* name;
  // Returns long so that int results, 16-bit codes and the -1 of the call without a result fit one
  // type.
  std::function<long(IRadarDevice*)> call;
  // The full text the recording device must hold after the call. ResultOf also derives the
  // expected answer from it.
  std::string reaches;
  // The answer expected for a null handle or a device without a protocol part.
  long failure;
};

// Arguments wider than their parameter come from 32-bit variables, so a
// parameter that keeps too many bits shows in the recorded call.
std::vector<ExportCase> ExportCases() {
  // The arguments are static for two reasons: the lambdas run after this function has returned,
  // and the table holds addresses that must still be valid then. As a 16-bit id this value becomes
  // 0xFE.
  static uint32_t wideId = 0x100FE;
  // Has bits above the low 16, so a parameter that narrows correctly records 5, and one that keeps
  // too much records 196613.
  static int wideWord = 0x30005;
  // The 8-bit counterpart: 0x1A7 must be recorded as 0xA7, which prints as 167 and not 423.
  static uint32_t wideByte = 0x1A7;
  static uint16_t ids[2] = {1, 2};
  static int32_t values[2] = {3, 4};
  // Far fewer entries than the counts of up to 144 passed with it. This works because the recorder
  // notes the pointer and does not read through it.
  static uint16_t regs[4] = {};
  static const unsigned char data[3] = {9, 8, 7};
  // Six addresses, although SetChipAddress is expected to record the first four, 0x40 to 0x43. The
  // two extra bytes must not appear in the text.
  static const unsigned char addrs[6] = {0x40, 0x41, 0x42, 0x43, 0x44, 0x45};
  static tagRADAR_REGISTER_ITEM items[2] = {{1, 2}, {3, 4}};
  static int ctxTarget = 0;
  void* ctx = &ctxTarget;
  // The expected form of the context: the export must pass on the pointer's own integer value, so
  // this is computed from the same pointer.
  const uint64_t ctxValue = reinterpret_cast<uintptr_t>(ctx);
  using namespace std::string_literals;
  // The checker, the chip type and ctx are ordinary locals, so the lambdas that use them capture
  // by copy with [=]. A reference would dangle once this function returns. Lambdas that use just
  // the static arguments need no capture.
  const RadarCmdAckCheckFunc checker = Checker;
  const eRADAR_CHIP_TYPE chip = RADAR_CHIP_MALACHITE_2VB;
  // Each row gives the name, the call, the expected text and the failure value. The first row
  // wraps a void function, so a comma expression makes the call and then yields -1. A new export
  // needs a row here and a higher count in the test that checks the table's size.
  return {
      {"EnableDumpProtocolBuffer",
       [](IRadarDevice* d) { return VRX_Interface_RadarDevice_Protocol_EnableDumpProtocolBuffer(d, 1), -1L; },
       CallText("EnableDumpProtocolBuffer", 1), -1},
      {"IsDumpProtocolBufferEnable",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_IsDumpProtocolBufferEnable(d)}; },
       CallText("IsDumpProtocolBufferEnable"), 0},
      {"GetProtocolVersion",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_GetProtocolVersion(d)}; },
       CallText("GetProtocolVersion"), 0},
      {"GetWriteBufferMaxSize",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(d)}; },
       CallText("GetWriteBufferMaxSize"), 64},
      {"SetDataTransferMode",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetDataTransferMode(d)}; },
       CallText("SetDataTransferMode"), 0},
      {"SetZTGMode", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetZTGMode(d)}; },
       CallText("SetZTGMode"), 0},
      {"SetVitalSignMode", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetVitalSignMode(d)}; },
       CallText("SetVitalSignMode"), 0},
      {"SetGRMode", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetGRMode(d)}; },
       CallText("SetGRMode"), 0},
      {"SetABDMode", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetABDMode(d)}; },
       CallText("SetABDMode"), 0},
      {"SendCommand",
       [=](IRadarDevice* d) {
         // The 32-bit id is narrowed by the parameter itself, so the expectation holds 0xFE. The
         // context goes in as a pointer and is expected as ctxValue.
         return long{VRX_Interface_RadarDevice_Protocol_SendCommand(d, wideId, data, 3, checker, ctx, 700)};
       },
       CallText("SendCommand", uint16_t{0xFE}, &data[0], 3, checker, ctxValue, 700u), RADAR_CMD_NO_PROTOCOL},
      {"SendCommand_NoCheckAck",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(d, wideId, data, 3)};
       },
       CallText("SendCommand_NoCheckAck", uint16_t{0xFE}, &data[0], 3), RADAR_CMD_NO_PROTOCOL},
      {"SetParameter",
       [](IRadarDevice* d) {
         // Both 16-bit parameters get wide variables at once: 0x100FE must become 0xFE and 0x30005
         // must become 5.
         return long{VRX_Interface_RadarDevice_Protocol_SetParameter(d, wideId, wideWord, ids, values, 300)};
       },
       CallText("SetParameter", uint16_t{0xFE}, uint16_t{5}, &ids[0], &values[0], 300u), 0},
      {"GetParameter",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_GetParameter(d, wideId, wideWord, ids, values, 300)};
       },
       CallText("GetParameter", uint16_t{0xFE}, uint16_t{5}, &ids[0], &values[0], 300u), 0},
      {"SetParameter_Custom",
       [=](IRadarDevice* d) {
         // Count, checker, context and timeout sit next to each other in this longer list, and
         // their values differ, so a dropped or moved argument changes the text.
         return long{
             VRX_Interface_RadarDevice_Protocol_SetParameter_Custom(d, wideId, 2, ids, values, checker, ctx, 40)};
       },
       CallText("SetParameter_Custom", uint16_t{0xFE}, uint16_t{2}, &ids[0], &values[0], checker, ctxValue, 40u), 0},
      {"GetParameter_Custom",
       [=](IRadarDevice* d) {
         // The same tail of arguments as above but without a values array, so the checker follows
         // directly after the ids.
         return long{VRX_Interface_RadarDevice_Protocol_GetParameter_Custom(d, wideId, 2, ids, checker, ctx, 40)};
       },
       CallText("GetParameter_Custom", uint16_t{0xFE}, uint16_t{2}, &ids[0], checker, ctxValue, 40u), 0},
      {"SetInterfaceType",
       [=](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetInterfaceType(d, chip, 2, 3)}; },
       CallText("SetInterfaceType", chip, 2, 3), 0},
      {"SetMCUDSRate", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetMCUDSRate(d, 4)}; },
       CallText("SetMCUDSRate", 4u), 0},
      {"EnableMCUDataWrapper",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(d, 1)}; },
       CallText("EnableMCUDataWrapper", 1u), 0},
      {"SetMCUFunction",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetMCUFunction(d, wideWord, -6)}; },
       CallText("SetMCUFunction", 5, -6), 0},
      {"SetChipCount", [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetChipCount(d, 3)}; },
       CallText("SetChipCount", 3u), 0},
      {"SetChipAddress",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetChipAddress(d, addrs)}; },
       CallText("SetChipAddress", 0x40, 0x41, 0x42, 0x43), 0},
      {"SetRegisterBitType",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetRegisterBitType(d, REGISTER_A32_D32)}; },
       CallText("SetRegisterBitType", 2u), 0},
      {"SetUartBaudrate",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetUartBaudrate(d, 921600)}; },
       CallText("SetUartBaudrate", 921600u), 0},
      {"SetI2CBaudrate",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetI2CBaudrate(d, 400000)}; },
       CallText("SetI2CBaudrate", 400000u), 0},
      {"SetSPIBaudrate",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetSPIBaudrate(d, 1000000)}; },
       CallText("SetSPIBaudrate", 1000000u), 0},
      {"SetCascadingMode",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_SetCascadingMode(d, 1, 2, 4)}; },
       CallText("SetCascadingMode", 1, 2, 4), 0},
      {"Tourmaline_WriteRegister_LongChainMode",
       [](IRadarDevice* d) {
         // The second array starts one element after the first. The two addresses therefore
         // differ, and an export that exchanged the arrays would be caught.
         return long{VRX_Interface_RadarDevice_Protocol_Tourmaline_WriteRegister_LongChainMode(d, wideWord, regs, 72,
                                                                                               regs + 1, 4)};
       },
       CallText("Tourmaline_WriteRegister_LongChainMode", uint16_t{5}, &regs[0], 72, &regs[1], 4), 0},
      {"Tourmaline_ReadRegister_LongChainMode",
       [](IRadarDevice* d) {
         return long{
             VRX_Interface_RadarDevice_Protocol_Tourmaline_ReadRegister_LongChainMode(d, 2, regs, 144, regs + 2, 8)};
       },
       CallText("Tourmaline_ReadRegister_LongChainMode", uint16_t{2}, &regs[0], 144, &regs[2], 8), 0},
      {"Tourmaline_SetTxRotation",
       [](IRadarDevice* d) {
         // The values 1 to 9 stand in position order, so the expected text reads as a plain
         // sequence and a misplaced argument is easy to spot.
         return long{VRX_Interface_RadarDevice_Protocol_Tourmaline_SetTxRotation(d, 1, 2, 3, 4, 5, 6, 7, 8, 9)};
       },
       CallText("Tourmaline_SetTxRotation", 1, 2, 3, 4, 5, 6, 7, 8, 9), 0},
      {"Malachite_WriteRegisterItemList",
       [](IRadarDevice* d) {
         // Both 16-bit values are given too wide: 0x30005 must arrive as 5 and 0x10007 as 7.
         // Different results keep the two apart.
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_WriteRegisterItemList(d, wideWord, 0x10007, 2, addrs,
                                                                                        2, items)};
       },
       CallText("Malachite_WriteRegisterItemList", uint16_t{5}, uint16_t{7}, 2, &addrs[0], 2, &items[0]), 0},
      {"Malachite_ReadRegisterItemList",
       [](IRadarDevice* d) {
         // This time the wide value sits in the second place and a plain 1 in the first, so the
         // narrowing is checked there too.
         return long{
             VRX_Interface_RadarDevice_Protocol_Malachite_ReadRegisterItemList(d, 1, wideWord, 1, addrs, 2, items)};
       },
       CallText("Malachite_ReadRegisterItemList", uint16_t{1}, uint16_t{5}, 1, &addrs[0], 2, &items[0]), 0},
      {"Malachite_WriteCacheRegisterItemList",
       [](IRadarDevice* d) {
         // The chip byte gets 0x1A7, so the text must show 167.
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_WriteCacheRegisterItemList(d, wideByte, 2, items)};
       },
       CallText("Malachite_WriteCacheRegisterItemList", uint8_t{0xA7}, 2, &items[0]), 0},
      {"Malachite_ReadCacheRegisterItemList",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_ReadCacheRegisterItemList(d, wideByte, 2, items)};
       },
       CallText("Malachite_ReadCacheRegisterItemList", uint8_t{0xA7}, 2, &items[0]), 0},
      {"Malachite_SetCacheRegisterItemListDirty",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheRegisterItemListDirty(d, 3, 1, items)};
       },
       CallText("Malachite_SetCacheRegisterItemListDirty", uint8_t{3}, 1, &items[0]), 0},
      {"Malachite_SetChipCount",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetChipCount(d, 4)}; },
       CallText("Malachite_SetChipCount", 4), 0},
      {"Malachite_SwitchCtrlMode",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_SwitchCtrlMode(d, 1)}; },
       CallText("Malachite_SwitchCtrlMode", 1), 0},
      {"Malachite_EnableVqqd",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_EnableVqqd(d, 0)}; },
       CallText("Malachite_EnableVqqd", 0), 0},
      {"Malachite_SetSPIClock",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetSPIClock(d, 20)}; },
       CallText("Malachite_SetSPIClock", 20), 0},
      {"Malachite_SetRFChannelEnable",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetRFChannelEnable(d, 2, values)};
       },
       CallText("Malachite_SetRFChannelEnable", 2, &values[0]), 0},
      {"Malachite_SetATTValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetATTValue(d, 2, values)}; },
       CallText("Malachite_SetATTValue", 2, &values[0]), 0},
      {"Malachite_SetPSValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetPSValue(d, 2, values)}; },
       CallText("Malachite_SetPSValue", 2, &values[0]), 0},
      {"Malachite_TriggerPDUpdate",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_TriggerPDUpdate(d, 1, values)}; },
       CallText("Malachite_TriggerPDUpdate", 1, &values[0]), 0},
      {"Malachite_TriggerTSUpdate",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_TriggerTSUpdate(d, 1, values)}; },
       CallText("Malachite_TriggerTSUpdate", 1, &values[0]), 0},
      {"Malachite_SetTSCompensation",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetTSCompensation(d, 2, values)};
       },
       CallText("Malachite_SetTSCompensation", 2, &values[0]), 0},
      {"Malachite_GetRFChannelEnable",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetRFChannelEnable(d, 2, values)};
       },
       CallText("Malachite_GetRFChannelEnable", 2, &values[0]), 0},
      {"Malachite_GetATTValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetATTValue(d, 2, values)}; },
       CallText("Malachite_GetATTValue", 2, &values[0]), 0},
      {"Malachite_GetPSValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetPSValue(d, 2, values)}; },
       CallText("Malachite_GetPSValue", 2, &values[0]), 0},
      {"Malachite_GetPDValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetPDValue(d, 2, values)}; },
       CallText("Malachite_GetPDValue", 2, &values[0]), 0},
      {"Malachite_GetTSValue",
       [](IRadarDevice* d) { return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetTSValue(d, 2, values)}; },
       CallText("Malachite_GetTSValue", 2, &values[0]), 0},
      {"Malachite_GetTSCompensation",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetTSCompensation(d, 2, values)};
       },
       CallText("Malachite_GetTSCompensation", 2, &values[0]), 0},
      {"Malachite_GetAdcDetectTimeUS",
       [](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_GetAdcDetectTimeUS(d, 2, values)};
       },
       CallText("Malachite_GetAdcDetectTimeUS", 2, &values[0]), 0},
      {"Malachite_ChipReset",
       [=](IRadarDevice* d) {
         // The wide value is in the first position here and in the second for ApplyModify below.
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_ChipReset(d, chip, wideWord, 1)};
       },
       CallText("Malachite_ChipReset", chip, uint16_t{5}, uint16_t{1}), 0},
      {"Malachite_ApplyModify",
       [=](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_ApplyModify(d, chip, 2, wideWord)};
       },
       CallText("Malachite_ApplyModify", chip, uint16_t{2}, uint16_t{5}), 0},
      {"Malachite_SetWriteCheckEnable",
       [=](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetWriteCheckEnable(d, chip, 1)};
       },
       CallText("Malachite_SetWriteCheckEnable", chip, 1), 0},
      {"Malachite_SetDefRegister",
       [=](IRadarDevice* d) {
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetDefRegister(d, chip, 2, values)};
       },
       CallText("Malachite_SetDefRegister", chip, 2, &values[0]), 0},
      {"Malachite_SetCacheDirtyRegisterToChip",
       [](IRadarDevice* d) {
         // 9 is passed as a plain int and must come out as the same number after its conversion to
         // the chip type enum. The wide value then checks the position after it.
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheDirtyRegisterToChip(d, 9, wideWord, 6)};
       },
       CallText("Malachite_SetCacheDirtyRegisterToChip", 9, uint16_t{5}, uint16_t{6}), 0},
      {"Malachite_UpdateCacheDirtyRegisterFromChip",
       [](IRadarDevice* d) {
         // The positions are reversed compared with the row above: 6 comes first and the wide
         // value second, so the two exports cover both places between them.
         return long{VRX_Interface_RadarDevice_Protocol_Malachite_UpdateCacheDirtyRegisterFromChip(d, 9, 6, wideWord)};
       },
       CallText("Malachite_UpdateCacheDirtyRegisterFromChip", 9, uint16_t{6}, uint16_t{5}), 0},
  };
}

// Works out the recorder's answer from the start of the expected text; rfind with position 0 tests
// for a prefix. "SendCommand" is written without a bracket so that it matches
// SendCommand_NoCheckAck as well, and both give kCode. The void export gives the -1 that its
// lambda supplies.
long ResultOf(const std::string& reaches) {
  if (reaches.rfind("EnableDumpProtocolBuffer(", 0) == 0) return -1;
  if (reaches.rfind("SendCommand", 0) == 0) return kCode;
  return kResult;
}

// An export wired to a neighbouring operation would still return 77, so the result alone proves
// little. The recorded text is the stronger check.
TEST(RadarProtocolExports, EveryExportReachesItsOperationWithItsArguments) {
  const std::vector<ExportCase> cases = ExportCases();
  // Stops the test when a row is lost or added without this number being updated.
  ASSERT_EQ(cases.size(), 57u);
  for (const ExportCase& c : cases) {
    // A fresh device for each row, so that calls starts empty and must hold exactly one entry
    // afterwards.
    RecordingProtocolDevice device;
    EXPECT_EQ(c.call(&device), ResultOf(c.reaches)) << c.name;
    EXPECT_EQ(device.calls, std::vector<std::string>{c.reaches}) << c.name;
  }
}

// The null handle and the listed device kinds go through the whole table, 6 times 57 calls. A kind
// that gained a protocol part would fail here and belong in the next test.
TEST(RadarProtocolExports, DevicesWithoutAProtocolPartGiveTheFailureValues) {
  struct Kind {
    const char* name;
    IRadarDevice* device;
  } kinds[] = {
      {"null", nullptr},
      {"file", gRadarControl.GetFileDevice()},
      {"Talon2", gRadarControl.GetTalon2Device()},
      {"USB adapter", gRadarControl.GetUSBAdapterDevice()},
      {"network client", gRadarControl.GetNetClientDevice()},
      {"simulator", gRadarControl.GetSimulatorDevice()},
  };
  // The table is built again for each kind. That is harmless, because the arguments are static and
  // keep their addresses.
  for (const Kind& k : kinds)
    for (const ExportCase& c : ExportCases()) EXPECT_EQ(c.call(k.device), c.failure) << k.name << ": " << c.name;
}

// The dump flag serves as the probe because it can be set and read back without opening a
// connection in this test.
TEST(RadarProtocolExports, TheProtocolKindsAreReached) {
  for (IRadarDevice* device : std::initializer_list<IRadarDevice*>{
           gRadarControl.GetSerialDevice(), gRadarControl.GetLibUSBDevice(), gRadarControl.GetTalon4Device()}) {
    // Reading back 1 is the real evidence, since 0 is also the answer of a device without a
    // protocol part. Setting the flag to 0 again leaves the shared devices with dumping off for
    // later tests.
    VRX_Interface_RadarDevice_Protocol_EnableDumpProtocolBuffer(device, 1);
    EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_IsDumpProtocolBufferEnable(device), 1) << device->GetSourceType();
    VRX_Interface_RadarDevice_Protocol_EnableDumpProtocolBuffer(device, 0);
    EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_IsDumpProtocolBufferEnable(device), 0) << device->GetSourceType();
  }
}

// ---------------------------------------------------------------- on a serial board

// A serial device opened on a board without handshake (protocol version 1).
class SerialBoardProtocol : public ::testing::Test {
protected:
  // The checks are ASSERTs, so a failure here skips the test body; TearDown still runs.
  void SetUp() override {
    // An empty path means there is no port to open, so the setup stops before it tries.
    ASSERT_FALSE(board.Path().empty());
    ASSERT_EQ(VRX_Interface_RadarDevice_Serial_OpenByPortName(device, board.Path().c_str(), 115200, 8, 0, 0, 1, 0, 0, 0,
                                                              500, 50),
              1);
    // The tests below compare version 1 command bytes, so a different version is reported here
    // instead of as a puzzling byte difference later.
    ASSERT_EQ(VRX_Interface_RadarDevice_Protocol_GetProtocolVersion(device), 1);
  }
  // Destroys the device while the board still exists, since fixture members outlive TearDown.
  void TearDown() override { VRX_Interface_RadarDevice_Serial_Destroy(device); }

  // The frames the board received, waiting (bounded) for at least n.
  std::vector<Bytes> Received(size_t n) {
    // Polls with a sleep between looks, at most 20000 times. If the frames do not come, the loop
    // ends and the shorter list makes the comparison fail, so the test does not hang.
    for (int waited = 0; board.Commands().size() < n && waited < 20000; ++waited) HQ_Sleep(1);
    // The board keeps id and data for each command. Frame puts the envelope around them again, so
    // expectations can be written as whole frames.
    std::vector<Bytes> frames;
    for (const Command& c : board.Commands()) frames.push_back(Frame(c.id, c.data));
    return frames;
  }

  PtyBoard board;
  // Created with the fixture and opened in SetUp. It is a raw handle, so TearDown must give it
  // back.
  IRadarDevice* device = VRX_Interface_RadarDevice_Serial_Create();
};

// The same narrowing as in the table, this time followed down to the bytes the board receives.
TEST_F(SerialBoardProtocol, CommandWithoutAcknowledgementKeepsTheLow16BitsOfItsId) {
  uint32_t id = 0x100FE;
  // 0 is the success code here, and null with length 0 is a command without data.
  EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(device, id, nullptr, 0), 0);
  // No acknowledgement tells when the board has read the command, so the test waits for it through
  // Received. The length field is 2 because it counts the two id bytes and there is no data: 02
  // 00, then FE 00, between the four head and four tail bytes.
  EXPECT_EQ(Received(1),
            (std::vector<Bytes>{{0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01}}));
}

TEST_F(SerialBoardProtocol, TargetListModeIsSystemParameterZeroSetToOne) {
  EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_SetZTGMode(device), 1);
  // The length is 8: two bytes for the command id 0x12 and six of data. The data is the parameter
  // id 00 00 followed by the value 01 00 00 00, low byte first.
  EXPECT_EQ(Received(1), (std::vector<Bytes>{{0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x12, 0x00, 0x00, 0x00, 0x01, 0x00,
                                              0x00, 0x00, 0x04, 0x03, 0x02, 0x01}}));
}

TEST_F(SerialBoardProtocol, SendCommandAnswersTheCheckersResult) {
  // The board is told to answer command 0x17 with status 3, a value that differs from success, so
  // the test can see where the result comes from.
  board.failId = 0x17;
  board.failStatus = 3;
  // The length 2 is given explicitly because the data contains a zero byte, which would end the
  // literal if it were measured as a string. The checker takes the status out of the
  // acknowledgement, and the export must return that 3 as it is.
  EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_SendCommand(device, 0x17, "\x01\x00", 2, CheckCmdAckData_RetCode,
                                                           nullptr, 500),
            3);
  // A refused command has still been sent once, with its data unchanged.
  EXPECT_EQ(Received(1), (std::vector<Bytes>{Frame(0x17, {0x01, 0x00})}));
}

TEST_F(SerialBoardProtocol, CascadingModeSendsChipsThenReceiversThenTransmitters) {
  // Three different numbers, so that each position in the data below can be traced back to one
  // argument.
  EXPECT_EQ(VRX_Interface_RadarDevice_Protocol_SetCascadingMode(device, 1, 2, 4), 1);
  // Read directly and without Received, because SetCascadingMode blocks for its exchange and has
  // reported success by now.
  const std::vector<Command> commands = board.Commands();
  // An ASSERT, because the lines below index element 0 and must not run on an empty list.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, 0x14);
  // Three 16-bit values, low byte first: 1 chip, 4 receivers, 2 transmitters. The last two are in
  // the reverse order of the call's arguments.
  EXPECT_EQ(commands[0].data, (Bytes{0x01, 0x00, 0x04, 0x00, 0x02, 0x00}));
}

}  // namespace
