// The protocol families of the exported function interface: the command
// protocol operations of a device that carries a protocol part (the
// serial, libusb and Talon4 devices), on the same handles as the device
// exports.
//
// Each function makes a checked cast of the handle to CRadarProtocolDevice
// and calls the operation of the same name with its remaining arguments in
// order (16- and 8-bit parameters keep only their low bits). A null handle
// or a device without a protocol part sends nothing and gives the failure
// value: 0, except GetWriteBufferMaxSize (64) and the two SendCommand
// functions (RADAR_CMD_NO_PROTOCOL, 0xA006). Failures inside an operation
// come back as its own result.
//
// Threads: the caller's; each call blocks for the exchange it starts. No
// lock is taken here: one thread at a time may talk to a device's command
// channel.
#pragma once

#include <cstdint>

#include "procyra/ProcyraExport.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/device/RadarProtocol.h"
#include "procyra/parameter/RadarEnums.h"

// ---- protocol ----
VRX_C_EXPORT void VRX_Interface_RadarDevice_Protocol_EnableDumpProtocolBuffer(IRadarDevice* dev, int enable);
// A 0 has two meanings here: dumping is switched off, or the handle has no protocol part. A 1 read
// after EnableDumpProtocolBuffer(dev, 1) therefore proves that the handle reaches one.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_IsDumpProtocolBufferEnable(IRadarDevice* dev);
// The version belongs to the board behind the handle: a serial board opened without a handshake
// answers 1. The 0 for a missing protocol part stays distinct from that.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_GetProtocolVersion(IRadarDevice* dev);
// The fallback is a usable size rather than 0, so a result of 64 cannot tell a caller whether the
// device has a protocol part. Use another call for that question.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetDataTransferMode(IRadarDevice* dev);
// On a protocol version 1 serial board this is one command, 0x12, whose data is a 16-bit parameter
// id 0 followed by the 32-bit value 1, both low byte first. The result is 1 when the exchange
// succeeds.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetZTGMode(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetVitalSignMode(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetGRMode(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetABDMode(IRadarDevice* dev);
// context reaches the checker as its integer value.
VRX_C_EXPORT uint16_t VRX_Interface_RadarDevice_Protocol_SendCommand(IRadarDevice* dev, uint16_t commandId,
                                                                     const void* data, int length,
                                                                     RadarCmdAckCheckFunc checker, void* context,
                                                                     uint32_t timeoutMs);
// With no checker and no timeout to pass, the result speaks for the sending alone. It is a 16-bit
// code in which 0 means sent, the opposite of the int exports, where 0 is the failure value. A
// command without data passes null and length 0.
VRX_C_EXPORT uint16_t VRX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(IRadarDevice* dev, uint16_t commandId,
                                                                                const void* data, int length);
// One count covers both arrays: ids[i] belongs with values[i]. They cross this interface as bare
// pointers, so their lengths cannot be checked and the caller must supply count entries in each.
// The count is 16 bits wide, so 0x30005 would arrive as 5.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetParameter(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                                 const uint16_t* ids, const int32_t* values,
                                                                 uint32_t timeoutMs);
// The ids are input and values is the caller's output array, which must have room for count
// entries. Test the result before using it, since a handle without a protocol part leaves the
// array as it was.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_GetParameter(IRadarDevice* dev, uint16_t commandId, uint16_t count,
                                                                 const uint16_t* ids, int32_t* values,
                                                                 uint32_t timeoutMs);
// The caller's checker judges the acknowledgement in place of a built-in rule. The context is
// handed on as an integer, so ownership does not move: whatever it points to must stay alive until
// this blocking call returns.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetParameter_Custom(IRadarDevice* dev, uint16_t commandId,
                                                                        uint16_t count, const uint16_t* ids,
                                                                        const int32_t* values,
                                                                        RadarCmdAckCheckFunc checker, void* context,
                                                                        uint32_t timeoutMs);
// There is no output array here, unlike GetParameter. The checker receives the acknowledgement
// bytes and their length, so values that were read have to be taken out there, for instance into
// an object reached through context.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_GetParameter_Custom(IRadarDevice* dev, uint16_t commandId,
                                                                        uint16_t count, const uint16_t* ids,
                                                                        RadarCmdAckCheckFunc checker, void* context,
                                                                        uint32_t timeoutMs);
// The chip type goes on as the enum, and the two interface settings after it are plain ints.
// Swapping those two would still compile, so keep their order.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetInterfaceType(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType,
                                                                     int configInterface, int dspOutputType);
// The operation takes an unsigned rate, so a negative argument does not stay negative: -1 arrives
// as 4294967295.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetMCUDSRate(IRadarDevice* dev, int rate);
// The operation takes enable as an unsigned number and receives the caller's value unchanged, so
// pass 0 or 1 and not some other non-zero value.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_EnableMCUDataWrapper(IRadarDevice* dev, int enable);
// The two integers are treated differently. The function id is cut to 16 bits here, so 0x30005
// selects 5, while value keeps its full signed range and -6 arrives as -6.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetMCUFunction(IRadarDevice* dev, uint16_t function, int value);
// This is a separate operation from Malachite_SetChipCount further down, which takes a signed
// count. Setting one does not call the other.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetChipCount(IRadarDevice* dev, int count);
// The first four bytes of addresses.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetChipAddress(IRadarDevice* dev, const unsigned char* addresses);
// The enum reaches the operation as its unsigned number; REGISTER_A32_D32, for example, arrives as
// 2. Renumbering the enum would therefore change what is passed on.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetRegisterBitType(IRadarDevice* dev, eREGISTER_BITTYPE bitType);
// This and the two bus rates below go to their operations as unsigned 32-bit numbers. 921600
// passes unchanged, but a negative rate would turn into a very large one.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetUartBaudrate(IRadarDevice* dev, int baud);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetI2CBaudrate(IRadarDevice* dev, int baud);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetSPIBaudrate(IRadarDevice* dev, int baud);
// The argument order differs from the order on the wire. The call (1, 2, 4) sends command 0x14
// with the 16-bit values 1, 4, 2: chips, then receivers, then transmitters. Callers keep to the
// order declared here.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_SetCascadingMode(IRadarDevice* dev, int chipCount, int txCount,
                                                                     int rxCount);

// ---- Tourmaline front ends ----
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Tourmaline_WriteRegister_LongChainMode(
    IRadarDevice* dev, uint16_t frontEndCount, const uint16_t* channelRegisters, int channelRegisterCount,
    const uint16_t* globalRegisters, int globalRegisterCount);
// Both register arrays are output and belong to the caller. Each has its own count, handed on as
// given, so the caller must make sure that the arrays really hold that many 16-bit registers.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Tourmaline_ReadRegister_LongChainMode(
    IRadarDevice* dev, uint16_t frontEndCount, uint16_t* channelRegisters, int channelRegisterCount,
    uint16_t* globalRegisters, int globalRegisterCount);
// All nine settings have the same type, so the compiler cannot notice two that change places. The
// mask and count of the front ends come first, then the chirps per frame, then the times in
// microseconds.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Tourmaline_SetTxRotation(IRadarDevice* dev, int frontEndMask,
                                                                             int frontEndCount, int chirpsPerFrame,
                                                                             int framePreTimeUS, int frameNOPTimeUS,
                                                                             int chirpStartTimeUS, int chirpUpTimeUS,
                                                                             int chirpDownTimeUS, int chirpStopTimeUS);

// ---- Malachite chips ----
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_WriteRegisterItemList(
    IRadarDevice* dev, int first, int second, int chipCount, const unsigned char* chipAddrs, int count,
    const tagRADAR_REGISTER_ITEM* items);
// first and second are ints here but 16-bit values in the operation, so 0x10007 arrives as 7. The
// items array is not const because the read fills it, whereas chipAddrs is input with its own
// chipCount.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_ReadRegisterItemList(IRadarDevice* dev, int first,
                                                                                   int second, int chipCount,
                                                                                   const unsigned char* chipAddrs,
                                                                                   int count,
                                                                                   tagRADAR_REGISTER_ITEM* items);
// The cache exports name a single chip by one byte, in place of the address list of the direct
// register exports. A wider number is cut without notice: 0x1A7 becomes 0xA7, which is a different
// chip.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_WriteCacheRegisterItemList(
    IRadarDevice* dev, unsigned char chip, int count, const tagRADAR_REGISTER_ITEM* items);
// Here items is writable and receives the result, while the writing twin above takes it as const
// input.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_ReadCacheRegisterItemList(IRadarDevice* dev,
                                                                                        unsigned char chip, int count,
                                                                                        tagRADAR_REGISTER_ITEM* items);
// The list is const input: the call names registers through it and hands nothing back in it beyond
// the int result.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheRegisterItemListDirty(
    IRadarDevice* dev, unsigned char chip, int count, const tagRADAR_REGISTER_ITEM* items);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetChipCount(IRadarDevice* dev, int value);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SwitchCtrlMode(IRadarDevice* dev, int value);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_EnableVqqd(IRadarDevice* dev, int value);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetSPIClock(IRadarDevice* dev, int value);
// This and the value exports that follow share one shape: a count and a bare pointer to 32-bit
// values. The setters take const arrays and the getters writable ones, and the caller must provide
// count entries in either case.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetRFChannelEnable(IRadarDevice* dev, int count,
                                                                                 const int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetATTValue(IRadarDevice* dev, int count,
                                                                          const int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetPSValue(IRadarDevice* dev, int count,
                                                                         const int32_t* values);
// The values are input to the trigger, so no reading comes back through them. Readings have an
// export of their own, GetPDValue.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_TriggerPDUpdate(IRadarDevice* dev, int count,
                                                                              const int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_TriggerTSUpdate(IRadarDevice* dev, int count,
                                                                              const int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetTSCompensation(IRadarDevice* dev, int count,
                                                                                const int32_t* values);
// From here on the array is output. Check the result first, because a call that reaches no
// protocol part leaves the caller's old numbers in place.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetRFChannelEnable(IRadarDevice* dev, int count,
                                                                                 int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetATTValue(IRadarDevice* dev, int count,
                                                                          int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetPSValue(IRadarDevice* dev, int count, int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetPDValue(IRadarDevice* dev, int count, int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetTSValue(IRadarDevice* dev, int count, int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetTSCompensation(IRadarDevice* dev, int count,
                                                                                int32_t* values);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_GetAdcDetectTimeUS(IRadarDevice* dev, int count,
                                                                                 int32_t* values);
// The chip type stays a full enum, but first and second are narrowed to 16 bits, so 0x30005
// reaches the operation as 5.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_ChipReset(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType,
                                                                        int first, int second);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_ApplyModify(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType,
                                                                          int first, int second);
// Besides the switch this takes a chip type, so the caller names the kind of chip the setting is
// meant for.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetWriteCheckEnable(IRadarDevice* dev,
                                                                                  eRADAR_CHIP_TYPE chipType,
                                                                                  int enable);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetDefRegister(IRadarDevice* dev,
                                                                             eRADAR_CHIP_TYPE chipType, int count,
                                                                             const int32_t* values);
// The first argument reaches the operation as its chip type, which it does not use.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_SetCacheDirtyRegisterToChip(IRadarDevice* dev,
                                                                                          int chipType, int first,
                                                                                          int second);
// chipType is an int that is converted to the enum without a range check, so even a number such as
// 9 arrives as 9. first and second are cut to 16 bits.
VRX_C_EXPORT int VRX_Interface_RadarDevice_Protocol_Malachite_UpdateCacheDirtyRegisterFromChip(IRadarDevice* dev,
                                                                                               int chipType, int first,
                                                                                               int second);
