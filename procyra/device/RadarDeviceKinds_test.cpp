#include "procyra/device/RadarDevice_LibUSB.h"
#include "procyra/device/RadarDevice_Serial.h"
#include "procyra/device/RadarDevice_Talon4.h"

#include <gtest/gtest.h>

#include <memory>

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
