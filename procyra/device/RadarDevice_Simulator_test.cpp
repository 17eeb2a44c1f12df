#include "procyra/device/RadarDevice_Simulator.h"

#include "procyra/device/MCUDataUnwrapper.h"
#include "procyra/device/RadarDevice_File.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct SimSettings {
  int chipType = RADAR_CHIP_GARNET_E;
  int dataType = RADAR_DATA_1DFFT;
  int samples = 64;
  int chirps = 32;
  int txBits = 0x1;  // per chip
  int chipCount = 1;
  int wrap = 0;
  double frameTimeUs = 0;  // 0: unpaced
  int newFormat = 1;       // Garnet packet layout (the record's default is the older one, 0)
};

// A record holding defaults with the settings the simulator reads.
class Record {
public:
  explicit Record(const SimSettings& s) {
    VRX_Interface_RadarParameter_Init(&param);
    param.CHIPCONFIGINFO.ChipType = s.chipType;
    param.CHIPCONFIGINFO.DataType = s.dataType;
    param.CHIPCONFIGINFO.ChipCount = s.chipCount;
    param.CHIPCONFIGINFO.MCUDataWrapper = s.wrap;
    param.CHIPCONFIGINFO.NewDataFormat = s.newFormat;
    for (int c = 0; c < RADAR_MAX_CHIP_COUNT; ++c) param.CHIPCONFIGINFO.TxChannelBit[c] = s.txBits;
    param.TOURMALINE_CONFIG_INFO.UseTourmaline = 0;
    param.MULTI_WAVE_INFO.WaveInfo[0].SamplesPerChirp = s.samples;
    param.MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = s.chirps;
    param.MULTI_WAVE_INFO.WaveInfo[0].FrameTimeUS = s.frameTimeUs;
  }
  tagRADARPARAMETER param;
};

Bytes Fetch(CRadarDevice_Simulator& sim) {
  tagRADAR_DATA_BUFFER block{};
  EXPECT_EQ(sim.FetchDataBuffer(&block, 0), 1);
  if (block.length == 0) return {};
  return Bytes(block.data, block.data + block.length);
}

uint32_t Word(const Bytes& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The fields of one packet as a reader of the stream decodes them.
struct Packet {
  uint32_t head, tail;
  int rx, chirp, frame, tx, chip, checksum;
};

Packet DecodeGarnet(const Bytes& b) {
  Packet p{};
  p.head = Word(b, 0);
  p.tail = Word(b, b.size() - 4);
  p.rx = static_cast<int>((p.head >> 23) & 3);
  p.chirp = static_cast<int>(((p.head >> 12) & 0xFF) | (((p.head >> 11) & 1) << 8));
  p.checksum = static_cast<int>(p.tail >> 16);
  p.frame = static_cast<int>((p.tail >> 12) & 0xF);
  p.tx = static_cast<int>((p.tail >> 10) & 3);
  p.chip = static_cast<int>((p.tail >> 8) & 3);
  return p;
}

TEST(Simulator, GarnetPacketLayoutFromTheFirstBlockToTheSecondFrame) {
  Record record(SimSettings{});
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  sim.Start();
  std::vector<Bytes> blocks;
  for (int i = 0; i < 65; ++i) blocks.push_back(Fetch(sim));
  for (const auto& b : blocks) ASSERT_EQ(b.size(), 264u);

  EXPECT_EQ(Bytes(blocks[0].begin(), blocks[0].begin() + 4), (Bytes{0xAA, 0x30, 0x00, 0x41}));
  EXPECT_EQ(Bytes(blocks[0].end() - 4, blocks[0].end()), (Bytes{0x00, 0x00, 0x00, 0x55}));
  // The receive channel alternates; a frame is 2 x 32 blocks.
  for (int i = 0; i < 64; ++i) {
    Packet p = DecodeGarnet(blocks[static_cast<size_t>(i)]);
    EXPECT_EQ(p.rx, i % 2) << i;
    EXPECT_EQ(p.chirp, i / 2) << i;
    EXPECT_EQ(p.frame, 0) << i;
  }
  EXPECT_EQ(Bytes(blocks[64].end() - 4, blocks[64].end()), (Bytes{0x00, 0x00, 0x10, 0x55}));
  EXPECT_EQ(sim.GetFinishedFrameCount(), 1u);

  // The samples: four sine periods of amplitude 16384, high byte first,
  // summing to the checksum in the tail.
  const Bytes& b = blocks[0];
  uint16_t sum = 0;
  for (int i = 0; i < 128; ++i) {
    auto value = static_cast<int16_t>((b[4 + 2 * i] << 8) | b[5 + 2 * i]);
    EXPECT_EQ(value, std::lround(16384 * std::sin(2 * M_PI * (i % 32) / 32))) << i;
    sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(value));
  }
  EXPECT_EQ((Bytes{b[4], b[5], b[12], b[13], b[20], b[21], b[52], b[53]}),
            (Bytes{0x00, 0x00, 0x2D, 0x41, 0x40, 0x00, 0xC0, 0x00}));  // 0, 11585, 16384, -16384
  EXPECT_EQ(sum, DecodeGarnet(b).checksum);
  sim.Stop();
}

TEST(Simulator, BlockSizeAndHeadFieldsPerChipAndDataKind) {
  struct Case {
    const char* name;
    SimSettings setup;
    size_t length;
    uint32_t firstHead;
  } cases[] = {
      {"Garnet E 1dfft", {}, 264, 0xAA300041},
      {"Garnet D io_raw", {RADAR_CHIP_GARNET_D, RADAR_DATA_IO_RAW, 64, 32}, 264, 0xAA200041},
      {"Garnet EH 2dfft", {RADAR_CHIP_GARNET_EH, RADAR_DATA_2DFFT, 128, 32}, 520, 0xAA400081},
      {"Garnet has_fft", {RADAR_CHIP_GARNET_E, RADAR_DATA_HAS_FFT, 64, 32}, 264, 0xAA300041},
      // Quartz: raw data is two bytes a sample, the count field holds words - 1;
      // the width code is at bits 21-20 for Quartz B and 23-22 for Quartz C.
      {"Quartz B io_raw", {RADAR_CHIP_QUARTZ_B, RADAR_DATA_IO_RAW, 256, 32}, 520, 0xAA00007F},
      {"Quartz C 1dfft", {RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT, 256, 32}, 1032, 0xAA8000FF},
      {"Quartz C io_raw", {RADAR_CHIP_QUARTZ_C, RADAR_DATA_IO_RAW, 256, 32}, 520, 0xAA00007F},
      {"Quartz B has_rdm", {RADAR_CHIP_QUARTZ_B, RADAR_DATA_HAS_RDM, 16, 32}, 72, 0xAA20000F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record record(c.setup);
    CRadarDevice_Simulator sim;
    sim.SetParameterRecord(&record.param);
    sim.Start();
    Bytes first = Fetch(sim);
    ASSERT_EQ(first.size(), c.length);
    EXPECT_EQ(Word(first, 0), c.firstHead);
    EXPECT_EQ(first.back(), 0x55);
    sim.Stop();
  }
}

// The older Garnet layout (NewDataFormat 0, the record's default): a
// channel tag in bits 23-20 and a 9-bit chirp counter in 19-11 of the head;
// the tail's low nibble repeats the counter, its high nibble is the frame.
TEST(Simulator, OlderGarnetLayoutTagsEachReceiveChannelAndRepeatsTheCounterInTheTail) {
  struct Case {
    const char* name;
    int chipType, dataType, chipCount;
    std::vector<int> tags;  // per receive channel
  } cases[] = {
      {"Garnet D 1dfft, one chip", RADAR_CHIP_GARNET_D, RADAR_DATA_1DFFT, 1, {3, 7}},
      {"Garnet E io_raw, two chips", RADAR_CHIP_GARNET_E, RADAR_DATA_IO_RAW, 2, {2, 6, 4, 8}},
      {"Garnet EH has_fft, two chips", RADAR_CHIP_GARNET_EH, RADAR_DATA_HAS_FFT, 2, {3, 7, 5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimSettings s;
    s.chipType = c.chipType;
    s.dataType = c.dataType;
    s.chipCount = c.chipCount;
    s.samples = 16;
    s.chirps = 300;  // beyond eight bits
    s.newFormat = 0;
    Record record(s);
    CRadarDevice_Simulator sim;
    sim.SetParameterRecord(&record.param);
    sim.Start();
    const int rx = static_cast<int>(c.tags.size());
    const int tx = RadarParameter_GetTxChannelCount(&record.param);
    const int chirps = s.chirps / tx;
    for (int frame = 0; frame < 2; ++frame)
      for (int chirp = 0; chirp < chirps; ++chirp)
        for (int i = 0; i < rx * tx; ++i) {
          const Bytes b = Fetch(sim);
          ASSERT_EQ(b.size(), 72u);
          const uint32_t head = Word(b, 0), tail = Word(b, b.size() - 4);
          ASSERT_EQ(head >> 24, 0xAAu);
          ASSERT_EQ(static_cast<int>((head >> 20) & 0xF), c.tags[static_cast<size_t>(i % rx)]) << chirp << "/" << i;
          ASSERT_EQ(static_cast<int>((head >> 11) & 0x1FF), chirp) << chirp << "/" << i;
          ASSERT_EQ(head & 0x7FF, 17u);
          ASSERT_EQ((tail >> 8) & 0xFF, static_cast<uint32_t>((frame << 4) | (chirp & 0xF))) << chirp << "/" << i;
          ASSERT_EQ(tail & 0xFF, 0x55u);
        }
    EXPECT_EQ(sim.GetFinishedFrameCount(), 2u);
    sim.Stop();
  }

  // The Init record as it stands: the first two blocks of chirp 0.
  tagRADARPARAMETER defaults;
  VRX_Interface_RadarParameter_Init(&defaults);
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&defaults);
  sim.Start();
  EXPECT_EQ(Word(Fetch(sim), 0), 0xAA300041u);
  EXPECT_EQ(Word(Fetch(sim), 0), 0xAA700041u);
  EXPECT_EQ(Word(Fetch(sim), 0), 0xAA300841u);  // chirp 1
  sim.Stop();
}

// Collects what the unwrapper hands out.
class Payloads : public IMCUDataUnwrapListener {
public:
  struct Item {
    int type, subType;
    Bytes bytes;
  };
  std::vector<Item> items;
  void OnMCUDataUnwrapAvailble(int type, int subType, CSmartPtr<CBaseBuffer>& payload, uint64_t) override {
    items.push_back({type, subType, Bytes(payload->GetBuffer(), payload->GetBuffer() + payload->GetAvailSize())});
  }
};

TEST(Simulator, WrappedBlocksCarryThePacketThroughTheUnwrapper) {
  SimSettings wrapped;
  wrapped.wrap = 1;
  Record plainRecord(SimSettings{}), wrappedRecord(wrapped);
  CRadarDevice_Simulator plain, sim;
  plain.SetParameterRecord(&plainRecord.param);
  sim.SetParameterRecord(&wrappedRecord.param);
  plain.Start();
  sim.Start();

  CMCUDataUnwrapper unwrapper;
  Payloads payloads;
  std::vector<Bytes> packets;
  for (int i = 0; i < 4; ++i) {
    Bytes block = Fetch(sim);
    ASSERT_EQ(block.size(), 276u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), (Bytes{'V', 'R', 'X', 'H', 0x08, 0x01, 0x00, Bytes::value_type(i % 2)}));
    EXPECT_EQ(Bytes(block.end() - 4, block.end()), (Bytes{'V', 'R', 'X', 'T'}));
    packets.push_back(Fetch(plain));
    EXPECT_EQ(Bytes(block.begin() + 8, block.end() - 4), packets.back());
    unwrapper.UnwrapData(block.data(), static_cast<int>(block.size()), &payloads, 0);
  }
  ASSERT_EQ(payloads.items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(payloads.items[i].type, 0);
    EXPECT_EQ(payloads.items[i].subType, static_cast<int>(i % 2));
    EXPECT_EQ(payloads.items[i].bytes, packets[i]);
  }
  plain.Stop();
  sim.Stop();
}

TEST(Simulator, CountersRunReceiveThenTransmitThenChirpAndTheFrameCounterWraps) {
  SimSettings s;
  s.chipCount = 2;  // four receive channels, two per chip; one transmit channel per chip
  s.chirps = 4;     // two chirps per transmit channel
  s.samples = 8;
  Record record(s);
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  sim.Start();
  // The enabled transmit channels of both chips.
  const int tx = RadarParameter_GetTxChannelCount(&record.param);
  ASSERT_EQ(tx, 2);
  const int chirpsPerTx = s.chirps / tx;
  const int perFrame = 4 * tx * chirpsPerTx;
  for (int frame = 0; frame < 17; ++frame) {
    for (int i = 0; i < perFrame; ++i) {
      Packet p = DecodeGarnet(Fetch(sim));
      ASSERT_EQ(p.rx, i % 4) << frame << "/" << i;
      ASSERT_EQ(p.chip, (i % 4) / 2) << frame << "/" << i;
      ASSERT_EQ(p.tx, (i / 4) % tx) << frame << "/" << i;
      ASSERT_EQ(p.chirp, i / (4 * tx)) << frame << "/" << i;
      ASSERT_EQ(p.frame, frame % 16) << frame << "/" << i;
    }
  }
  EXPECT_EQ(sim.GetFinishedFrameCount(), 17u);
  sim.Stop();
}

TEST(Simulator, ChirpsFromTwoHundredFiftySixOnStayInsideTheirField) {
  struct Case {
    int chipType;
    int dataType;
    uint32_t expectedHead;  // of chirp 300, receive channel 0
  } cases[] = {
      // Garnet: bits 7-0 at 19-12, bit 8 at bit 11.
      {RADAR_CHIP_GARNET_E, RADAR_DATA_1DFFT, 0xAA000000 | (3u << 20) | (44u << 12) | (1u << 11) | 17u},
      // Quartz B: eight bits at 19-12, Quartz C: ten bits at 21-12; width
      // and count fields untouched.
      {RADAR_CHIP_QUARTZ_C, RADAR_DATA_1DFFT, 0xAA000000 | (2u << 22) | (300u << 12) | 15u},
      {RADAR_CHIP_QUARTZ_B, RADAR_DATA_IO_RAW, 0xAA000000 | (0u << 20) | (44u << 12) | 7u},
  };
  for (const auto& c : cases) {
    SimSettings s;
    s.chipType = c.chipType;
    s.dataType = c.dataType;
    s.samples = 16;
    s.chirps = 400;
    Record record(s);
    CRadarDevice_Simulator sim;
    sim.SetParameterRecord(&record.param);
    sim.Start();
    const int rx = c.chipType == RADAR_CHIP_GARNET_E ? 2 : 4;
    for (int i = 0; i < 300 * rx; ++i) Fetch(sim);
    EXPECT_EQ(Word(Fetch(sim), 0), c.expectedHead) << std::hex << c.chipType;
    sim.Stop();
  }
}

// Quartz C heads count chirp x transmit count + transmit channel, and the
// tail names the receive channel within its chip.
TEST(Simulator, QuartzCHeadCountsTransmitChannelsAndTailNamesTheReceiveChannel) {
  SimSettings s;
  s.chipType = RADAR_CHIP_QUARTZ_C;
  s.chipCount = 2;  // eight receive channels
  s.txBits = 3;     // two transmit channels per chip
  s.chirps = 8;     // two chirps per transmit channel
  s.samples = 4;
  Record record(s);
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  sim.Start();
  ASSERT_EQ(RadarParameter_GetTxChannelCount(&record.param), 4);
  for (int frame = 0; frame < 2; ++frame)
    for (int i = 0; i < 8 * 8; ++i) {
      const Bytes b = Fetch(sim);
      ASSERT_EQ(b.size(), 24u);
      const uint32_t head = Word(b, 0);
      EXPECT_EQ(head >> 22, (0xAAu << 2) | 2) << i;  // FFT width code
      EXPECT_EQ((head >> 12) & 0x3FF, static_cast<uint32_t>((i / 32) * 4 + (i / 8) % 4)) << i;
      EXPECT_EQ(head & 0xFFF, 3u) << i;
      const unsigned info = b[b.size() - 2];
      EXPECT_EQ(info, static_cast<unsigned>(frame << 4 | (i % 4) << 2 | (i % 8) / 4)) << i;
    }
  sim.Stop();
}

TEST(Simulator, UnsupportedChipGivesEmptyBlocksAndStopEndsTheRun) {
  SimSettings s;
  s.chipType = RADAR_CHIP_ONYX_IV;
  s.wrap = 1;
  Record record(s);
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  sim.Start();
  tagRADAR_DATA_BUFFER block{};
  EXPECT_EQ(sim.FetchDataBuffer(&block, 0), 1);
  EXPECT_EQ(block.length, 0);
  sim.Stop();

  // A new Start reads the record again.
  record.param.CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  record.param.CHIPCONFIGINFO.MCUDataWrapper = 0;
  sim.Start();
  EXPECT_EQ(Fetch(sim).size(), 264u);
  sim.Stop();
  // After Stop nothing of the freed packet is handed out.
  EXPECT_EQ(sim.FetchDataBuffer(&block, 0), 1);
  EXPECT_EQ(block.length, 0);
  EXPECT_EQ(sim.FetchDataBuffer(nullptr, 0), 0);
}

TEST(Simulator, TooFewChirpsOrSamplesStillEndFramesWithoutAWave) {
  SimSettings s;
  s.chipCount = 2;  // two transmit channels, four receive channels
  s.chirps = 1;     // fewer chirps than transmit channels
  s.samples = 1;   // payload of 4 bytes: no sine period fits
  Record record(s);
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  sim.Start();
  Bytes b;
  for (int i = 0; i < 8; ++i) b = Fetch(sim);
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ((Bytes{b[4], b[5], b[6], b[7]}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(sim.GetFinishedFrameCount(), 1u);  // 4 receive x 2 transmit x 1 chirp
  sim.Stop();
}

class ConnectListener : public IRadarDeviceListener {
public:
  std::vector<std::string> calls;
  void OnRadarDeviceConnect(IRadarDevice*, uint64_t) override { calls.push_back("connect"); }
  void OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) override { calls.push_back("disconnect"); }
};

TEST(Simulator, RunReportsConnectAndDisconnectAndNamesItself) {
  Record record(SimSettings{});
  CRadarDevice_Simulator sim;
  ConnectListener listener;
  sim.AddRadarDeviceListener(&listener, 1);
  sim.SetParameterRecord(&record.param);
  sim.Start();
  sim.Stop();
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"connect", "disconnect"}));
  CBaseStringA text;
  sim.GetVersion(&text);
  EXPECT_STREQ(text.GetString(), "SIM_0.0.2");
  EXPECT_EQ(sim.GetSourceType(), 7);
  sim.DelAllRadarDeviceListener();
}

// Neither the simulator nor a replay has registers: a read is a failure
// that leaves the caller's items alone, never a success with nothing read.
TEST(Simulator, RegisterReadsOfTheSimulatorAndTheReplayFail) {
  Record record(SimSettings{});
  CRadarDevice_Simulator sim;
  sim.SetParameterRecord(&record.param);
  CRadarDevice_File file;
  IRadarDevice* devices[] = {&sim, &file};
  for (IRadarDevice* device : devices) {
    SCOPED_TRACE(device->GetSourceType());
    device->Start();
    tagRADAR_REGISTER_ITEM items[2] = {{0x40, 0xDEAD}, {0x41, 0xBEEF}};
    EXPECT_EQ(device->ReadRegisterItemList(REGISTER_A16_D16, 0, 0x40, 2, items), 0);
    EXPECT_EQ(items[0].value, 0xDEADu);
    EXPECT_EQ(items[1].value, 0xBEEFu);
    EXPECT_EQ(device->GetRegisterItemReadMaxCount(REGISTER_A16_D16, 0), 1);
    EXPECT_EQ(device->GetRegisterItemWriteMaxCount(REGISTER_A16_D16, 0), 1);
    device->Stop();
  }
}

// The pacing clock of a test: a wait moves it on by the time waited, at
// once, so a run of seconds takes no time.
class SteppingClock : public IReplayPacingClock {
public:
  uint32_t Now() override { return m_now.load(); }
  void WaitFor(CBaseEvent& event, uint32_t ms) override {
    if (!event.Wait(0)) m_now += ms;
  }

private:
  std::atomic<uint32_t> m_now{1000};
};

TEST(Simulator, FetchingAsFastAsPossibleKeepsTheFrameRate) {
  SimSettings s;
  s.samples = 16;
  s.chirps = 2;  // four blocks a frame
  s.frameTimeUs = 20000;  // 50 frames per second
  Record record(s);
  CRadarDevice_Simulator sim;
  SteppingClock clock;
  sim.GetSpeedController()->SetClock(&clock);
  sim.SetParameterRecord(&record.param);
  sim.Start();
  const uint32_t begin = clock.Now();
  for (int n = 0; n < 100000 && clock.Now() - begin < 2500; ++n) Fetch(sim);
  const double seconds = (clock.Now() - begin) / 1000.0;
  ASSERT_GT(seconds, 0.0) << "the simulator never paced its frames";
  const double fps = static_cast<double>(sim.GetFinishedFrameCount()) / seconds;
  EXPECT_GT(fps, 50 * 0.9);
  EXPECT_LT(fps, 50 * 1.1);
  sim.Stop();
}

}  // namespace
