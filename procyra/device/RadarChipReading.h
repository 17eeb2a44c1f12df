// Readings of a chip's on-die temperature sensor and TX power detector
// through an open device, and the temperature of a sensor code.
//
// Each reading is a short register conversation that switches the
// measurement on, reads (or polls) the result and switches it off again.
// The Garnet family (0x000, 0x100, 0x200) uses 8-bit addresses and a ready
// flag in bit 11 of register 0x73; Quartz B, Quartz C and Onyx V use
// 32-bit registers at 0x6000xxxx and a ready flag in bit 16 of 0x60001074.
// Other chips have no reading: 0 without touching the device.
//
// Every read and write passes the caller's bitType, withChipAddr and
// chipAddr unchanged. A register that the conversation changes is written
// back: when the value to restore could not be read, nothing is written.
// No function says why a reading failed: a missing device, a failed
// register access, a result without its ready flag and an unsupported chip
// all give code 0 and 0.0 degrees.
//
// The calls run on the caller's thread, take no lock of their own and
// block for the register round trips and up to about 30 ms of polling.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarEnums.h"

#include <cstdint>

class IRadarDevice;

// Degrees Celsius of a 10-bit temperature code: Garnet D 506.716 -
// 0.746 x code, Onyx V 498.12 - 0.727 x code, every other chip 528.3 -
// 0.8016 x code.
VRX_EXPORT double GetChipTemperatureByCode(eRADAR_CHIP_TYPE chip, int code);
// The 10-bit temperature code, 0 when there is no valid reading.
VRX_EXPORT uint32_t ReadChipTempCode(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType,
                                     int withChipAddr, uint8_t chipAddr);
// GetChipTemperatureByCode of ReadChipTempCode; 0.0 when the code is 0.
VRX_EXPORT double ReadChipTempValue(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType,
                                    int withChipAddr, uint8_t chipAddr);
// The 10-bit power-detector code of TX channel `channel` (not used by the
// Garnet family; Garnet D has no reading), 0 when there is no valid reading.
VRX_EXPORT uint32_t ReadChipPowerCode(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType,
                                      int withChipAddr, uint8_t chipAddr, int channel);
