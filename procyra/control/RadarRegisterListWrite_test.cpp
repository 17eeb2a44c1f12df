/*
 * Checks how the three register-list writes split, wait and fail, using a fake device and a fake
 * sleep that append to one shared timeline, so the order of writes and waits can be compared as a
 * list of strings. The fixture owns the timeline and installs the fake sleep for the length of a
 * test. WriteWith picks one of the three writes, which lets the tests loop over the variants.
 */
#include "procyra/control/RadarRegisterListWrite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the device and the sleep saw, in order: "W[addr,...]" for a write
// run (addresses in hex) and "S<ms>" for a wait.
std::vector<std::string>* g_timeline = nullptr;

// Installed as a plain function pointer, which cannot carry state, so it reaches the running
// test's timeline through g_timeline.
void RecordSleep(uint32_t ms) {
  if (g_timeline) g_timeline->push_back("S" + std::to_string(ms));
}

// The three list writes meet in Write, which records the run and answers from results. The
// remaining overrides are stubs that do nothing or return a fixed value.
class RegisterDevice : public IRadarDevice {
public:
  // Held by reference, so runs land in the fixture's vector beside the waits; that vector must
  // outlive the device.
  std::vector<std::string>& timeline;
  std::vector<int> results;  // result of each write in turn; 1 once used up
  std::string lastArgs;
  explicit RegisterDevice(std::vector<std::string>& t) : timeline(t) {}

  // Records one run, for example items 0xA, 0xB and a delay as W[A,B,FFFFFFFD], then keeps the
  // call's other arguments in lastArgs, which the next write overwrites.
  int Write(const char* kind, int type, int withChip, int chip, int count, const tagRADAR_REGISTER_ITEM* items) {
    std::string run = "W[";
    for (int i = 0; i < count; ++i) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%s%X", i ? "," : "", items[i].address);
      run += hex;
    }
    timeline.push_back(run + "]");
    lastArgs = std::string(kind) + " " + std::to_string(type) + " " + std::to_string(withChip) + " " +
               std::to_string(chip);
    // writes counts from 0, so the first run gets results[0]. With {1, 0} the second run fails; an
    // empty vector makes each run succeed.
    size_t n = static_cast<size_t>(writes++);
    return n < results.size() ? results[n] : 1;
  }

  int WriteRegisterItemList(eREGISTER_BITTYPE t, int w, uint8_t c, int n, const tagRADAR_REGISTER_ITEM* i) override {
    return Write("ack", t, w, c, n, i);
  }
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE t, int w, uint8_t c, int n,
                                       const tagRADAR_REGISTER_ITEM* i) override {
    return Write("noack", t, w, c, n, i);
  }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE t, uint8_t c, int n, const tagRADAR_REGISTER_ITEM* i) override {
    // The FPGA call has no withChip argument; -1 marks that in lastArgs.
    return Write("fpga", t, -1, c, n, i);
  }

  void AddRadarDeviceListener(IRadarDeviceListener*, uint64_t) override {}
  void DelRadarDeviceListener(IRadarDeviceListener*) override {}
  void DelAllRadarDeviceListener() override {}
  int IsConnected() override { return 1; }
  int ReConnect() override { return 0; }
  void Close() override {}
  void Start() override {}
  void Stop() override {}
  int StartCmdMode(uint32_t, uint32_t, uint32_t) override { return 0; }
  int StopCmdMode(uint32_t) override { return 0; }
  int IsInCmdMode() override { return 0; }
  int FetchDataBuffer(tagRADAR_DATA_BUFFER*, uint32_t) override { return 0; }
  void CommitDataBuffer(tagRADAR_DATA_BUFFER*) override {}
  void CancelRead() override {}
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  int ReadRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return 1; }
  void GetVersion(CBaseStringA*) override {}
  int SetSerialNumber(const unsigned char*, int) override { return 0; }
  void GetSerialNumber(CBaseStringA*) override {}
  int ReadCmdData(unsigned char*, int, uint32_t, int) override { return 0; }
  int WriteCmdData(const unsigned char*, int, uint32_t) override { return 0; }
  void CleanCmdBuffer(uint32_t) override {}

private:
  int writes = 0;
};

enum Variant { kAck, kNoAck, kFpga };

int WriteWith(Variant v, IRadarDevice* dev, const std::vector<tagRADAR_REGISTER_ITEM>& items) {
  const int n = static_cast<int>(items.size());
  // An empty list goes in as a null pointer with count 0, so the empty case also covers missing
  // items.
  const tagRADAR_REGISTER_ITEM* p = items.empty() ? nullptr : items.data();
  switch (v) {
    case kAck: return VRX_Interface_RadarDevice_WriteRegisterItemList(dev, REGISTER_A16_D16, 1, 0x40, n, p);
    case kNoAck:
      return VRX_Interface_RadarDevice_WriteRegisterItemList_NoCheckAck(dev, REGISTER_A16_D16, 1, 0x40, n, p);
    case kFpga: return VRX_Interface_RadarDevice_WriteFPGARegisterItemList(dev, REGISTER_A16_D16, 0x3A, n, p);
  }
  return -1;
}

constexpr uint32_t kDelay = RADAR_REGISTER_DELAY_ADDRESS;
tagRADAR_REGISTER_ITEM Reg(uint32_t address) { return {address, 0x1234}; }
tagRADAR_REGISTER_ITEM Delay(uint32_t us) { return {kDelay, us}; }

class RegisterListWriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the fake sleep is installed and cleared after it is removed in TearDown, so
    // RecordSleep has a timeline for as long as it can be called.
    g_timeline = &timeline;
    RadarRegisterList_SetSleepFunction(&RecordSleep);
  }
  void TearDown() override {
    RadarRegisterList_SetSleepFunction(nullptr);
    g_timeline = nullptr;
  }
  std::vector<std::string> timeline;
};

}  // namespace

// Runs each case through the three variants. ack holds the timeline of the write that rounds up,
// other that of the two that round down: 2500 us is S3 in one and S2 in the other.
TEST_F(RegisterListWriteTest, ListsSplitAfterDelayItemsAndWaitBetweenRuns) {
  struct Case {
    const char* name;
    std::vector<tagRADAR_REGISTER_ITEM> items;
    std::vector<int> results;  // device write results in turn
    int expect;
    std::vector<std::string> ack, other;  // timeline of the acknowledged write, and of the two others
  };
  const Case cases[] = {
      {"delay in the middle", {Reg(0xA), Reg(0xB), Delay(2500), Reg(0xC)}, {}, 1,
       {"W[A,B,FFFFFFFD]", "S3", "W[C]"}, {"W[A,B,FFFFFFFD]", "S2", "W[C]"}},
      {"result of the last run", {Reg(0xA), Reg(0xB), Delay(2500), Reg(0xC)}, {1, 0}, 0,
       {"W[A,B,FFFFFFFD]", "S3", "W[C]"}, {"W[A,B,FFFFFFFD]", "S2", "W[C]"}},
      {"delay at the end", {Reg(0xA), Delay(1000)}, {}, 1, {"W[A,FFFFFFFD]", "S1"}, {"W[A,FFFFFFFD]", "S1"}},
      {"long delay capped", {Delay(20000000)}, {}, 1, {"W[FFFFFFFD]", "S10000"}, {"W[FFFFFFFD]", "S10000"}},
      {"short delay rounding", {Reg(0xA), Delay(999)}, {}, 1, {"W[A,FFFFFFFD]", "S1"}, {"W[A,FFFFFFFD]", "S0"}},
      {"one past a millisecond", {Delay(1001), Reg(0xA)}, {}, 1, {"W[FFFFFFFD]", "S2", "W[A]"},
       {"W[FFFFFFFD]", "S1", "W[A]"}},
      {"two delays", {Delay(3000), Delay(0), Reg(0xA)}, {}, 1, {"W[FFFFFFFD]", "S3", "W[FFFFFFFD]", "S0", "W[A]"},
       {"W[FFFFFFFD]", "S3", "W[FFFFFFFD]", "S0", "W[A]"}},
      {"no delay", {Reg(0xA), Reg(0xB)}, {}, 1, {"W[A,B]"}, {"W[A,B]"}},
      {"failed run ends at once", {Reg(0xA), Delay(5000), Reg(0xB)}, {0}, 0, {"W[A,FFFFFFFD]"}, {"W[A,FFFFFFFD]"}},
      {"empty list", {}, {}, 1, {}, {}},
  };
  for (const Case& c : cases)
    for (Variant v : {kAck, kNoAck, kFpga}) {
      SCOPED_TRACE(std::string(c.name) + " variant " + std::to_string(v));
      timeline.clear();
      // A new device per variant starts its write counter at 0, so results applies from the first
      // run again.
      RegisterDevice dev(timeline);
      dev.results = c.results;
      EXPECT_EQ(WriteWith(v, &dev, c.items), c.expect);
      EXPECT_EQ(timeline, v == kAck ? c.ack : c.other);
    }
}

// The list splits into two runs, and lastArgs then describes the second. The strings hold kind,
// type, withChip and chip in decimal: 0x40 is 64 and 0x3A is 58.
TEST_F(RegisterListWriteTest, EveryRunCarriesTheCallersArguments) {
  const std::vector<tagRADAR_REGISTER_ITEM> items = {Reg(1), Delay(10), Reg(2)};
  // Indexed by Variant, so the order must follow kAck, kNoAck, kFpga.
  const char* expect[] = {"ack 1 1 64", "noack 1 1 64", "fpga 1 -1 58"};
  for (Variant v : {kAck, kNoAck, kFpga}) {
    RegisterDevice dev(timeline);
    WriteWith(v, &dev, items);
    EXPECT_EQ(dev.lastArgs, expect[v]);
  }
}

TEST_F(RegisterListWriteTest, NullDeviceOrMissingItemsFailWithoutWriting) {
  const std::vector<tagRADAR_REGISTER_ITEM> items = {Reg(1)};
  for (Variant v : {kAck, kNoAck, kFpga}) {
    EXPECT_EQ(WriteWith(v, nullptr, items), 0);
    // Fails although the list is empty, because the device check comes before the count check.
    EXPECT_EQ(WriteWith(v, nullptr, {}), 0);
  }
  RegisterDevice dev(timeline);
  EXPECT_EQ(VRX_Interface_RadarDevice_WriteRegisterItemList(&dev, REGISTER_A8_D16, 0, 0, 2, nullptr), 0);
  EXPECT_EQ(VRX_Interface_RadarDevice_WriteFPGARegisterItemList(&dev, REGISTER_A8_D16, 0, 2, nullptr), 0);
  // Neither a run nor a wait was recorded, so the calls returned before reaching the device.
  EXPECT_TRUE(timeline.empty());
}
