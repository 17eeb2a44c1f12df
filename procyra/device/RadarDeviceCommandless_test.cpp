#include "procyra/device/RadarDevice_NetClient.h"
#include "procyra/device/RadarDevice_Talon2.h"
#include "procyra/device/RadarDevice_USBAdapter.h"
#include "procyra/device/RadarProtocol.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The devices without a framed command channel: no protocol part behind
// them, no raw command bytes, no serial number to store.
TEST(CommandlessDevices, AnswerTheirFixedValuesAndHaveNoProtocolPart) {
  struct Case {
    std::unique_ptr<IRadarDevice> device;
    int kind;
    const char* version;  // "" when closed devices leave the text alone
    int cmdMode;          // StartCmdMode of a closed device
  } cases[] = {
      {std::make_unique<CRadarDevice_NetClient>(), RADAR_SOURCE_NET_CLIENT, "NET_1.0.0", 1},
      {std::make_unique<CRadarDevice_USBAdapter>(), RADAR_SOURCE_USB_ADAPTER, "UA_1.0.0", 1},
      {std::make_unique<CRadarDevice_Talon2>(), RADAR_SOURCE_TALON2, "x", 0},
  };
  for (auto& c : cases) {
    IRadarDevice* device = c.device.get();
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(dynamic_cast<CRadarProtocolDevice*>(device), nullptr);
    EXPECT_EQ(device->GetSourceType(), c.kind);
    CBaseStringA text("x");
    device->GetVersion(&text);
    EXPECT_STREQ(text.GetString(), c.version);
    EXPECT_EQ(device->StartCmdMode(1, 10, 10), c.cmdMode);
    EXPECT_EQ(device->IsInCmdMode(), 1);
    unsigned char byte = 1;
    EXPECT_EQ(device->SetSerialNumber(&byte, 1), 0);
    EXPECT_EQ(device->ReadCmdData(&byte, 1, 0, 1), 0);
    EXPECT_EQ(device->WriteCmdData(&byte, 1, 0), 0);
    device->CleanCmdBuffer(10);
    device->CancelRead();
  }
}

}  // namespace
