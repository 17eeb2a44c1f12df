/*
 * Checks the chip readings against a scripted register device, comparing the returned code and the
 * exact sequence of register accesses. A test loads the device with register contents, successive
 * result values or accesses that fail, runs a reading and compares the recorded log with the
 * expected one. The log is compared as a whole, so an extra, missing or reordered access fails the
 * test even when the code is right.
 */
#include "procyra/device/RadarChipReading.h"

#include "procyra/device/RadarDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A chip behind a device: a register map, every access recorded as
// "R addr" or "W addr=value", and accesses that fail on purpose.
class RegisterDevice : public IRadarDevice {
public:
  // An address that was never set reads as 0, because the lookup inserts a zero entry.
  std::map<uint32_t, uint32_t> regs;
  std::vector<uint32_t> resultReads;    // successive values of the SoC result register
  std::set<uint32_t> failReads;         // addresses whose reads fail
  std::set<std::string> failWrites;     // "W addr=value" that fail
  std::vector<std::string> ops;
  std::vector<std::string> busArgs;     // "type/with/chip" of every access

  void AddRadarDeviceListener(IRadarDeviceListener*, uint64_t) override {}
  void DelRadarDeviceListener(IRadarDeviceListener*) override {}
  void DelAllRadarDeviceListener() override {}
  int IsConnected() override { return 1; }
  int ReConnect() override { return 1; }
  void Close() override {}
  void Start() override {}
  void Stop() override {}
  int StartCmdMode(uint32_t, uint32_t, uint32_t) override { return 1; }
  int StopCmdMode(uint32_t) override { return 1; }
  int IsInCmdMode() override { return 1; }
  int FetchDataBuffer(tagRADAR_DATA_BUFFER*, uint32_t) override { return 0; }
  void CommitDataBuffer(tagRADAR_DATA_BUFFER*) override {}
  void CancelRead() override {}
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int with, uint8_t chip, int count,
                           tagRADAR_REGISTER_ITEM* items) override {
    busArgs.push_back(Bus(type, with, chip));
    for (int i = 0; i < count; ++i) {
      ops.push_back("R " + Hex(items[i].address));
      // The access is logged before this check, so a failed read still shows in ops while the
      // item's value stays untouched.
      if (failReads.count(items[i].address)) return 0;
      if (items[i].address == 0x60001074 && !resultReads.empty()) {
        items[i].value = resultReads.front();
        // The last value stays and repeats: {0, 0, 0x10255} gives 0, 0 and then 0x10255 for every
        // later read.
        if (resultReads.size() > 1) resultReads.erase(resultReads.begin());
      } else {
        items[i].value = regs[items[i].address];
      }
    }
    return 1;
  }
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int with, uint8_t chip, int count,
                            const tagRADAR_REGISTER_ITEM* items) override {
    busArgs.push_back(Bus(type, with, chip));
    for (int i = 0; i < count; ++i) {
      std::string op = "W " + Hex(items[i].address) + "=" + Hex(items[i].value);
      ops.push_back(op);
      // A refused write is logged but leaves regs as it was. Matching address and value together
      // lets a start write to 0x71 fail while the restoring write to the same address succeeds.
      if (failWrites.count(op)) return 0;
      regs[items[i].address] = items[i].value;
    }
    return 1;
  }
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override {
    return 0;
  }
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return 1; }
  void GetVersion(CBaseStringA*) override {}
  int SetSerialNumber(const unsigned char*, int) override { return 0; }
  void GetSerialNumber(CBaseStringA*) override {}
  int ReadCmdData(unsigned char*, int, uint32_t, int) override { return 0; }
  int WriteCmdData(const unsigned char*, int, uint32_t) override { return 0; }
  void CleanCmdBuffer(uint32_t) override {}

  // Uppercase digits without prefix or padding, so 0x77 becomes "77". The failWrites keys and the
  // expected logs must use this form to match.
  static std::string Hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof(text), "%X", v);
    return text;
  }
  static std::string Bus(eREGISTER_BITTYPE type, int with, uint8_t chip) {
    return std::to_string(type) + "/" + std::to_string(with) + "/" + std::to_string(chip);
  }
};

using Ops = std::vector<std::string>;

// Garnet D at code 600 gives 506.716 - 0.746 x 600 = 59.116. Code 0 goes through the formula here
// and yields the bare offset; only ReadChipTempValue treats 0 as no reading. Peridot takes the
// default formula.
TEST(ChipReading, TemperatureFromCode) {
  struct Case {
    eRADAR_CHIP_TYPE chip;
    int code;
    double expected;
  } cases[] = {
      {RADAR_CHIP_GARNET_D, 600, 59.116},  {RADAR_CHIP_ONYX_V, 600, 61.92},   {RADAR_CHIP_QUARTZ_B, 600, 47.34},
      {RADAR_CHIP_GARNET_E, 0, 528.3},     {RADAR_CHIP_GARNET_D, 0, 506.716}, {RADAR_CHIP_ONYX_V, 0, 498.12},
      {RADAR_CHIP_PERIDOT, 100, 448.14},
  };
  for (const auto& c : cases) EXPECT_NEAR(GetChipTemperatureByCode(c.chip, c.code), c.expected, 1e-9) << c.chip;
}

// 0x0A5A has bit 11 set and its low ten bits are 0x25A = 602; 0x025A carries the same code without
// the flag and must give 0. Register 0x77 starts at 0x12, so the switched-on value is 0x12 | 0x500
// = 0x512. The restores run in reverse order, 0x71 before 0x77.
TEST(ChipReading, GarnetConversationAndReadyFlag) {
  struct Case {
    const char* what;
    eRADAR_CHIP_TYPE chip;
    bool power;
    uint32_t raw73;
    uint32_t code;
    Ops ops;
  } cases[] = {
      {"Garnet E temperature, ready", RADAR_CHIP_GARNET_E, false, 0x0A5A, 602,
       {"R 77", "W 77=512", "R 71", "W 71=5021", "W 71=5821", "R 73", "W 71=1234", "W 77=12"}},
      {"Garnet E temperature, not ready", RADAR_CHIP_GARNET_E, false, 0x025A, 0,
       {"R 77", "W 77=512", "R 71", "W 71=5021", "W 71=5821", "R 73", "W 71=1234", "W 77=12"}},
      {"Garnet D temperature never touches 0x77", RADAR_CHIP_GARNET_D, false, 0x0801, 1,
       {"R 71", "W 71=5021", "W 71=5821", "R 73", "W 71=1234"}},
      {"Garnet EH power", RADAR_CHIP_GARNET_EH, true, 0x0BFF, 0x3FF,
       {"R 77", "W 77=512", "R 71", "W 71=E021", "W 71=E821", "R 73", "W 71=1234", "W 77=12"}},
      {"Garnet D power has no reading", RADAR_CHIP_GARNET_D, true, 0x0BFF, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterDevice device;
    device.regs = {{0x77, 0x12}, {0x71, 0x1234}, {0x73, c.raw73}};
    // Channel 3 must leave no trace in the Garnet EH log, since the Garnet start values do not
    // depend on the channel.
    uint32_t code = c.power ? ReadChipPowerCode(&device, c.chip, REGISTER_A8_D16, 1, 0x40, 3)
                            : ReadChipTempCode(&device, c.chip, REGISTER_A8_D16, 1, 0x40);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(device.ops, c.ops);
    for (const auto& bus : device.busArgs) EXPECT_EQ(bus, "0/1/64");
  }
}

// Register 0x73 holds a ready result in each case, so a nonzero code would show that a failed step
// was ignored. When the second start write fails, the && chain stops before the result is read,
// which is why that log has no "R 73".
TEST(ChipReading, GarnetFailuresNeverWriteUnreadValuesAndRestoreWhatChanged) {
  struct Case {
    const char* what;
    uint32_t failRead;
    const char* failWrite;
    Ops ops;
  } cases[] = {
      {"0x77 unreadable: nothing written", 0x77, "", {"R 77"}},
      {"0x71 unreadable: only 0x77 set and restored", 0x71, "", {"R 77", "W 77=512", "R 71", "W 77=12"}},
      {"second start write fails: 0x71 and 0x77 restored", 0, "W 71=5821",
       {"R 77", "W 77=512", "R 71", "W 71=5021", "W 71=5821", "W 71=1234", "W 77=12"}},
      {"result unreadable: both restored", 0x73, "",
       {"R 77", "W 77=512", "R 71", "W 71=5021", "W 71=5821", "R 73", "W 71=1234", "W 77=12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterDevice device;
    device.regs = {{0x77, 0x12}, {0x71, 0x1234}, {0x73, 0x0A5A}};
    if (c.failRead) device.failReads.insert(c.failRead);
    if (*c.failWrite) device.failWrites.insert(c.failWrite);
    EXPECT_EQ(ReadChipTempCode(&device, RADAR_CHIP_GARNET_E, REGISTER_A8_D16, 0, 0), 0u);
    EXPECT_EQ(device.ops, c.ops);
    // The final contents count as well as the log: after the refused second start, 0x71 holds
    // 0x5021 until the restore brings back 0x1234.
    EXPECT_EQ(device.regs[0x77], 0x12u);
    EXPECT_EQ(device.regs[0x71], 0x1234u);
  }
}

// Onyx V temperature makes one extra read before polling, so three polls show as four reads, and
// {0, 0, 0x10255} is ready at the second poll. Onyx V power on channel 2 starts with (2 << 14) |
// 0x82B = 0x882B; Quartz channel 5 falls to the default 0x2008. Just bits 9-0 of the result are
// kept, so 0x113FF gives 0x3FF.
TEST(ChipReading, SocConversations) {
  struct Case {
    const char* what;
    eRADAR_CHIP_TYPE chip;
    bool power;
    int channel;
    std::vector<uint32_t> results;
    uint32_t code;
    Ops ops;
  } cases[] = {
      {"Onyx V temperature, three polls without bit 16", RADAR_CHIP_ONYX_V, false, 0, {0x00255}, 0,
       {"W 60000814=1B", "R 60001074", "R 60001074", "R 60001074", "R 60001074", "W 60000814=0"}},
      {"Onyx V temperature, ready at the second poll", RADAR_CHIP_ONYX_V, false, 0, {0, 0, 0x10255}, 0x255,
       {"W 60000814=1B", "R 60001074", "R 60001074", "R 60001074", "W 60000814=0"}},
      {"Onyx V power of channel 2", RADAR_CHIP_ONYX_V, true, 2, {0x113FF}, 0x3FF,
       {"W 60000814=882B", "R 60001074", "W 60000814=0"}},
      {"Quartz B temperature", RADAR_CHIP_QUARTZ_B, false, 0, {0x10100}, 0x100,
       {"W 60001100=201C", "R 60001074", "W 60001100=0"}},
      {"Quartz C power of channel 5", RADAR_CHIP_QUARTZ_C, true, 5, {0x10001}, 1,
       {"W 60001100=2008", "R 60001074", "W 60001100=0"}},
      {"Quartz B power of channel 1", RADAR_CHIP_QUARTZ_B, true, 1, {0x10001}, 1,
       {"W 60001100=203A", "R 60001074", "W 60001100=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RegisterDevice device;
    device.resultReads = c.results;
    uint32_t code = c.power ? ReadChipPowerCode(&device, c.chip, REGISTER_A32_D32, 0, 0x11, c.channel)
                            : ReadChipTempCode(&device, c.chip, REGISTER_A32_D32, 0, 0x11);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(device.ops, c.ops);
  }
  // A start that the device refused gives no reading from a stale result,
  // and the measurement register is still written back to 0.
  RegisterDevice device;
  // The stale 0x10123 has bit 16 set, so a single poll would return 0x123; the refused start must
  // skip polling altogether.
  device.resultReads = {0x10123};
  device.failWrites.insert("W 60001100=201C");
  EXPECT_EQ(ReadChipTempCode(&device, RADAR_CHIP_QUARTZ_C, REGISTER_A32_D32, 0, 0), 0u);
  EXPECT_EQ(device.ops, Ops({"W 60001100=201C", "W 60001100=0"}));
}

TEST(ChipReading, UnsupportedChipsAndMissingDeviceGiveZero) {
  for (eRADAR_CHIP_TYPE chip : {RADAR_CHIP_QUARTZ_A, RADAR_CHIP_ONYX_IV, RADAR_CHIP_MALACHITE_2VA,
                                RADAR_CHIP_MALACHITE_2VB, RADAR_CHIP_PERIDOT}) {
    RegisterDevice device;
    EXPECT_EQ(ReadChipTempCode(&device, chip, REGISTER_A16_D16, 0, 0), 0u);
    // Exactly 0.0 is expected: putting code 0 through the formula would give 528.3 for these
    // chips.
    EXPECT_EQ(ReadChipTempValue(&device, chip, REGISTER_A16_D16, 0, 0), 0.0);
    EXPECT_EQ(ReadChipPowerCode(&device, chip, REGISTER_A16_D16, 0, 0, 0), 0u);
    // This device would give code 0 even if it were read, so the empty log is what shows that the
    // chip was turned away before any access.
    EXPECT_TRUE(device.ops.empty()) << chip;
  }
  for (eRADAR_CHIP_TYPE chip : {RADAR_CHIP_GARNET_E, RADAR_CHIP_ONYX_V, RADAR_CHIP_QUARTZ_B}) {
    EXPECT_EQ(ReadChipTempCode(nullptr, chip, REGISTER_A16_D16, 0, 0), 0u);
    EXPECT_EQ(ReadChipTempValue(nullptr, chip, REGISTER_A16_D16, 0, 0), 0.0);
    EXPECT_EQ(ReadChipPowerCode(nullptr, chip, REGISTER_A16_D16, 0, 0, 1), 0u);
  }
}

// Code 602 must come out as 528.3 - 0.8016 x 602 = 45.7368 degrees, which ties the register
// conversation to the formula.
TEST(ChipReading, TemperatureValueOfAReading) {
  RegisterDevice device;
  device.regs = {{0x77, 0}, {0x71, 0}, {0x73, 0x0A5A}};
  EXPECT_NEAR(ReadChipTempValue(&device, RADAR_CHIP_GARNET_E, REGISTER_A8_D16, 0, 0), 528.3 - 0.8016 * 602, 1e-9);
}

}  // namespace
