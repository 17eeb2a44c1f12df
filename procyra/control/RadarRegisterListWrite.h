// Register-list writes that honour delay items.
//
// A register list may hold delay items (address RADAR_REGISTER_DELAY_ADDRESS,
// value = a wait in microseconds that must pass before the chip takes the
// next writes). Devices treat a delay item like any other item. These
// writes cut the list after every delay item, write each run (the delay
// item included) through the device and sleep on the caller's thread
// between runs, so the items before a delay are acknowledged (or sent)
// before the wait starts:
//   - the acknowledged write waits the delay rounded up to whole ms;
//   - the unacknowledged and the FPGA writes wait it rounded down;
//   - every wait is capped at 10000 ms.
// Result: 1 when every run was written (also for an empty list, which
// makes no device call), 0 for a null device, null items or a failed run.
// A failed run ends the call at once: earlier runs stay written, no later
// item is written and no further wait is slept.
//
// Threads: the caller's; no lock of their own (the devices lock as they do).
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarRegisterInfo.h"

#include <cstdint>

constexpr uint32_t RADAR_REGISTER_MAX_DELAY_MS = 10000;

VRX_C_EXPORT int VRX_Interface_RadarDevice_WriteRegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                 int withChipAddr, unsigned char chipAddr, int count,
                                                                 const tagRADAR_REGISTER_ITEM* items);
VRX_C_EXPORT int VRX_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(IRadarDevice* dev,
                                                                            eREGISTER_BITTYPE type, int withChipAddr,
                                                                            unsigned char chipAddr, int count,
                                                                            const tagRADAR_REGISTER_ITEM* items);
VRX_C_EXPORT int VRX_Interface_RadarDevice_WriteFPGARegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                     unsigned char chipAddr, int count,
                                                                     const tagRADAR_REGISTER_ITEM* items);

// The wait between runs, in ms, for a delay of us microseconds.
uint32_t RadarRegisterList_DelayMsRoundUp(uint32_t us);
uint32_t RadarRegisterList_DelayMsRoundDown(uint32_t us);

// The sleep the writes use (null restores HQ_Sleep). For tests; set it
// while no write runs.
using RadarRegisterListSleepFunc = void (*)(uint32_t ms);
void RadarRegisterList_SetSleepFunction(RadarRegisterListSleepFunc sleep);
