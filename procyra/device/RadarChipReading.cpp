#include "procyra/device/RadarChipReading.h"

#include "procyra/parameter/RadarChipTraits.h"

#include "commora/BaseTime.h"
#include "procyra/device/RadarDevice.h"

namespace {

constexpr uint32_t kGarnetBias = 0x77;
constexpr uint32_t kGarnetControl = 0x71;
constexpr uint32_t kGarnetResult = 0x73;
constexpr uint32_t kOnyxControl = 0x60000814;
constexpr uint32_t kQuartzControl = 0x60001100;
constexpr uint32_t kSocResult = 0x60001074;
constexpr int kSocPolls = 3;
constexpr uint32_t kSocPollPauseMs = 10;

// One register access with the caller's bus settings.
struct tagREGISTER_BUS {
  IRadarDevice* device;
  eREGISTER_BITTYPE type;
  int withChipAddr;
  uint8_t chipAddr;

  // 1 when the device answered; value is written only then.
  int Read(uint32_t address, uint32_t* value) const {
    if (!device) return 0;
    tagRADAR_REGISTER_ITEM item = {address, 0};
    if (!device->ReadRegisterItemList(type, withChipAddr, chipAddr, 1, &item)) return 0;
    *value = item.value;
    return 1;
  }
  // A one-item list without delay items: the library's register-list
  // writer hands it to the device's WriteRegisterItemList as it is.
  int Write(uint32_t address, uint32_t value) const {
    if (!device) return 0;
    tagRADAR_REGISTER_ITEM item = {address, value};
    return device->WriteRegisterItemList(type, withChipAddr, chipAddr, 1, &item) ? 1 : 0;
  }
};

// The Garnet conversation. start1/start2 switch the measurement on; the
// raw result is read from 0x73 and holds the code in bits 9-0 when bit 11
// is set. Registers 0x77 (Garnet E and EH) and 0x71 are written back once
// changed; a register whose value could not be read is never written.
uint32_t GarnetReading(const tagREGISTER_BUS& bus, eRADAR_CHIP_TYPE chip, uint32_t start1, uint32_t start2) {
  const bool hasBias = chip != RADAR_CHIP_GARNET_D;
  uint32_t v77 = 0;
  if (hasBias) {
    if (!bus.Read(kGarnetBias, &v77)) return 0;
    if (!bus.Write(kGarnetBias, v77 | 0x0500)) {
      bus.Write(kGarnetBias, v77);  // the failed write may have landed
      return 0;
    }
  }
  uint32_t raw = 0;
  uint32_t v71 = 0;
  if (bus.Read(kGarnetControl, &v71)) {
    bool ok = bus.Write(kGarnetControl, start1) && bus.Write(kGarnetControl, start2) && bus.Read(kGarnetResult, &raw);
    if (!ok) raw = 0;
    bus.Write(kGarnetControl, v71);
  }
  if (hasBias) bus.Write(kGarnetBias, v77);
  return (raw & 0x800) ? (raw & 0x3FF) : 0;
}

// The SoC conversation: start, poll the result up to three times (10 ms
// apart) for bit 16, then write the measurement register back to 0.
uint32_t SocReading(const tagREGISTER_BUS& bus, uint32_t control, uint32_t start, bool extraRead) {
  uint32_t value = 0;
  if (bus.Write(control, start)) {
    uint32_t ignored = 0;
    if (extraRead) bus.Read(kSocResult, &ignored);
    for (int i = 0; i < kSocPolls; ++i) {
      value = 0;
      bus.Read(kSocResult, &value);
      if (value & 0x10000) break;
      HQ_Sleep(kSocPollPauseMs);
    }
  }
  bus.Write(control, 0);
  return (value & 0x10000) ? (value & 0x3FF) : 0;
}

uint32_t QuartzPowerStart(int channel) {
  if (channel == 0) return 0x2029;
  if (channel == 1) return 0x203A;
  return 0x2008;
}

}  // namespace

double GetChipTemperatureByCode(eRADAR_CHIP_TYPE chip, int code) {
  double c = static_cast<double>(code);
  if (chip == RADAR_CHIP_GARNET_D) return 506.716 - 0.746 * c;
  if (chip == RADAR_CHIP_ONYX_V) return 498.12 - 0.727 * c;
  return 528.3 - 0.8016 * c;
}

uint32_t ReadChipTempCode(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType, int withChipAddr,
                          uint8_t chipAddr) {
  tagREGISTER_BUS bus = {device, bitType, withChipAddr, chipAddr};
  if (!device) return 0;
  if (RadarChip_IsGarnet(chip)) return GarnetReading(bus, chip, 0x5021, 0x5821);
  if (chip == RADAR_CHIP_ONYX_V) return SocReading(bus, kOnyxControl, 0x1B, true);
  if (RadarChip_IsSecondGeneration(chip)) return SocReading(bus, kQuartzControl, 0x201C, false);
  return 0;
}

double ReadChipTempValue(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType, int withChipAddr,
                         uint8_t chipAddr) {
  uint32_t code = ReadChipTempCode(device, chip, bitType, withChipAddr, chipAddr);
  return code == 0 ? 0.0 : GetChipTemperatureByCode(chip, static_cast<int>(code));
}

uint32_t ReadChipPowerCode(IRadarDevice* device, eRADAR_CHIP_TYPE chip, eREGISTER_BITTYPE bitType, int withChipAddr,
                           uint8_t chipAddr, int channel) {
  tagREGISTER_BUS bus = {device, bitType, withChipAddr, chipAddr};
  if (!device) return 0;
  if (RadarChip_IsGarnetEDesign(chip)) return GarnetReading(bus, chip, 0xE021, 0xE821);
  if (chip == RADAR_CHIP_ONYX_V)
    return SocReading(bus, kOnyxControl, (static_cast<uint32_t>(channel) << 14) | 0x82B, false);
  if (RadarChip_IsSecondGeneration(chip)) return SocReading(bus, kQuartzControl, QuartzPowerStart(channel), false);
  return 0;
}
