#include "procyra/device/RadarDeviceKinds.h"
#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Simulator.h"
#include "procyra/device/RadarDevice_Talon4.h"
#include "procyra/device/Talon4BoardTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

namespace {

// The library interface finds a device's protocol part by a run-time cast
// from its IRadarDevice part; every protocol device must allow it, and its
// fresh state must be what callers see before any open.
TEST(RadarDeviceKinds, ProtocolPartIsFoundFromTheDeviceInterface) {
  std::unique_ptr<IRadarDevice> devices[] = {std::make_unique<CRadarDevice_Serial>(),
                                             std::make_unique<CRadarDevice_Talon4>(),
                                             std::make_unique<CRadarDevice_LibUSB>()};
  const int kinds[] = {RADAR_SOURCE_SERIAL, RADAR_SOURCE_TALON4, RADAR_SOURCE_LIBUSB};
  for (int i = 0; i < 3; ++i) {
    IRadarDevice* device = devices[i].get();
    auto* protocol = dynamic_cast<CRadarProtocolDevice*>(device);
    ASSERT_NE(protocol, nullptr) << i;
    EXPECT_EQ(device->GetSourceType(), kinds[i]);
    EXPECT_EQ(protocol->GetProtocolVersion(), 1);
    EXPECT_EQ(protocol->GetWriteBufferMaxSize(), 64);
    EXPECT_EQ(device->IsConnected(), 0);
    EXPECT_EQ(device->IsInCmdMode(), 0);
    CBaseStringA text("x");
    device->GetVersion(&text);
    EXPECT_STREQ(text.GetString(), "Unknown");
    device->GetSerialNumber(&text);
    EXPECT_STREQ(text.GetString(), "");
    // Closed devices answer their failure values without touching anything.
    tagRADAR_DATA_BUFFER block;
    EXPECT_EQ(device->FetchDataBuffer(&block, 0), 0);
    unsigned char byte = 1;
    EXPECT_EQ(device->WriteCmdData(&byte, 1, 0), 0);
    EXPECT_EQ(device->ReadCmdData(&byte, 1, 0, 1), 0);
    tagRADAR_REGISTER_ITEM item = {1, 2};
    EXPECT_EQ(device->WriteRegisterItemList(REGISTER_A8_D16, 1, 0x40, 1, &item), 0);
    EXPECT_EQ(device->SetSerialNumber(&byte, 1), 0);
    EXPECT_EQ(device->GetRegisterItemWriteMaxCount(REGISTER_A8_D16, 1), 12);
    EXPECT_EQ(device->GetRegisterItemReadMaxCount(REGISTER_A32_D32, 0), 13);
    device->Close();
    device->CleanCmdBuffer(0);
  }
}

}  // namespace

namespace {

// Each row makes the device that says it is of the row's kind, under the
// keyword the configuration file uses for that kind; values without a row
// find none.
TEST(RadarDeviceKindTable, RowsMakeTheirKindUnderTheFilesKeyword) {
  int count = 0;
  const tagRADAR_DEVICE_KIND* rows = RadarDeviceKind_Table(&count);
  ASSERT_EQ(count, 7);
  for (int i = 0; i < count; ++i) {
    const tagRADAR_DEVICE_KIND& row = rows[i];
    EXPECT_EQ(row.kind, RADAR_SOURCE_SERIAL + i);
    EXPECT_EQ(RadarDeviceKind_Find(row.kind), &row);
    EXPECT_STREQ(row.keyword, RadarParameter_GetSourceTypeName(row.kind));
    std::unique_ptr<IRadarDevice> device(row.make());
    ASSERT_NE(device, nullptr) << row.keyword;
    EXPECT_EQ(device->GetSourceType(), row.kind) << row.keyword;
  }
  for (int none : {-1, 0, 8, 100}) EXPECT_EQ(RadarDeviceKind_Find(none), nullptr) << none;
}

// An open handed a device of another kind refuses it and leaves the reason
// alone: the table never opens one kind's transport with another's device.
TEST(RadarDeviceKindTable, OpenRefusesADeviceOfAnotherKind) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  CRadarDevice_Simulator other;
  int count = 0;
  const tagRADAR_DEVICE_KIND* rows = RadarDeviceKind_Table(&count);
  for (int i = 0; i < count; ++i) {
    if (!rows[i].open) continue;
    CBaseStringA error("untouched");
    EXPECT_EQ(rows[i].open(&other, *record, 1, &error), 0) << rows[i].keyword;
    EXPECT_STREQ(error.GetString(), "untouched") << rows[i].keyword;
  }
  // The network client connects in its Start and the simulator has nothing
  // to open.
  EXPECT_EQ(RadarDeviceKind_Find(RADAR_SOURCE_NET_CLIENT)->open, nullptr);
  EXPECT_EQ(RadarDeviceKind_Find(RADAR_SOURCE_SIMULATOR)->open, nullptr);
}

// The simulator is always found and leaves the detected port as it was;
// the network client cannot be looked for.
TEST(RadarDeviceKindTable, SimulatorIsAlwaysFound) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  int port = 5;
  EXPECT_EQ(RadarDeviceKind_Find(RADAR_SOURCE_SIMULATOR)->probe(*record, nullptr, nullptr, &port), 1);
  EXPECT_EQ(port, 5);
  EXPECT_EQ(RadarDeviceKind_Find(RADAR_SOURCE_NET_CLIENT)->probe, nullptr);
}

}  // namespace

namespace {

using namespace device_test;

// A run's open and detection speak to a Talon4 board alike: command mode,
// the version, the serial number, command mode left; the probe connects
// the command port only.
TEST(RadarDeviceKindTable, Talon4OpenAndProbeSendTheSameSequence) {
  auto record = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(record.get());
  record->CHIPCONFIGINFO.ChipCount = 1;
  record->PROTOCOL.SupportVersion = 2;
  record->PROTOCOL.ReadVersionInfo = 1;
  record->PROTOCOL.ReadSNInfo = 1;
  std::strcpy(record->NETDATA.ServerAddr, "127.0.0.1");
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(RADAR_SOURCE_TALON4);
  const std::vector<uint16_t> expected = {0xFF, 0x00, 0x11, 0xFE};

  LoopbackBoard opened;
  opened.answer = GoodAnswer;
  opened.ServeCommands();
  record->NETDATA.DataPort = opened.dataPort;
  record->NETDATA.CmdPort = opened.cmdPort;
  std::thread acceptor([&] { opened.AcceptData(); });
  std::unique_ptr<IRadarDevice> device(row->make());
  CBaseStringA error;
  ASSERT_EQ(row->open(device.get(), *record, 0, &error), 1) << error.GetString();
  acceptor.join();
  EXPECT_EQ(opened.WaitIds(expected.size()), expected);
  EXPECT_EQ(device->IsInCmdMode(), 0);
  device->Close();

  LoopbackBoard probed;
  probed.answer = GoodAnswer;
  probed.ServeCommands();
  record->NETDATA.DataPort = probed.dataPort;  // left unconnected by the probe
  record->NETDATA.CmdPort = probed.cmdPort;
  int port = 7;
  ASSERT_EQ(row->probe(*record, nullptr, nullptr, &port), 1);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(probed.WaitIds(expected.size()), expected);
  EXPECT_EQ(probed.Commands(), opened.Commands());
}

}  // namespace
