/*
 * Checks, through small devices defined here, that the base class gives fixed answers for
 * operations a device leaves alone, hands an unacknowledged register write to the device's own
 * override, and runs its listener operations on the state that GetDeviceState returns. Calls
 * mostly go through the IRadarDevice interface, as callers of a real device would make them. Each
 * test builds its own objects, so the order of the tests does not matter.
 */
#include "procyra/device/RadarDeviceBase.h"

#include <gtest/gtest.h>

namespace {

// A device that overrides only what every device must say for itself.
class CBareDevice : public CRadarDeviceBase {
public:
  int IsConnected() override { return 0; }
  int ReConnect() override { return 0; }
  void Close() override {}
  void Start() override {}
  void Stop() override {}
  int FetchDataBuffer(tagRADAR_DATA_BUFFER*, uint32_t) override { return 0; }
  int GetSourceType() override { return RADAR_SOURCE_SIMULATOR; }
  void GetVersion(CBaseStringA* out) override { out->Set("bare"); }
};

// One that writes registers: its write answer must also be the answer of
// the write without acknowledgement.
class CWritingDevice : public CBareDevice {
public:
  int WriteRegisterItemList(eREGISTER_BITTYPE, int, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override {
    lastChip = chipAddr;
    lastCount = count;
    lastValue = count > 0 ? items[0].value : 0;
    // Differs from the base's fixed 0, so a 7 from the unacknowledged write can only have come
    // through this override.
    return 7;
  }
  // No call here passes -1 as chip or count, so an override that never ran stays visible.
  int lastChip = -1, lastCount = -1;
  uint32_t lastValue = 0;
};

class CCountingListener : public IRadarDeviceListener {
public:
  void OnRadarDeviceConnect(IRadarDevice* device, uint64_t context) override {
    ++connects;
    lastDevice = device;
    lastContext = context;
  }
  int connects = 0;
  IRadarDevice* lastDevice = nullptr;
  uint64_t lastContext = 0;
};

TEST(RadarDeviceBase, UnsupportedOperationsAnswerWithoutTouchingTheirArguments) {
  CBareDevice device;
  IRadarDevice* d = &device;
  EXPECT_EQ(d->StartCmdMode(2, 500, 150), 1);
  EXPECT_EQ(d->StopCmdMode(500), 1);
  EXPECT_EQ(d->IsInCmdMode(), 1);
  for (eREGISTER_BITTYPE type : {REGISTER_A8_D16, REGISTER_A16_D16, REGISTER_A32_D32}) {
    EXPECT_EQ(d->GetRegisterItemReadMaxCount(type, 0), 1);
    EXPECT_EQ(d->GetRegisterItemWriteMaxCount(type, 1), 1);
  }
  // Distinct non-zero values, so a read that cleared or filled either item would fail the value
  // checks below.
  tagRADAR_REGISTER_ITEM items[2] = {{0x10, 0xAAAA}, {0x11, 0xBBBB}};
  EXPECT_EQ(d->ReadRegisterItemList(REGISTER_A16_D16, 1, 0x40, 2, items), 0);
  EXPECT_EQ(d->WriteRegisterItemList(REGISTER_A16_D16, 1, 0x40, 2, items), 0);
  EXPECT_EQ(d->WriteRegisterItemList_NoCheckAck(REGISTER_A16_D16, 1, 0x40, 2, items), 0);
  EXPECT_EQ(d->ReadFPGARegisterItemList(REGISTER_A16_D16, 0x3A, 2, items), 0);
  EXPECT_EQ(d->WriteFPGARegisterItemList(REGISTER_A16_D16, 0x3A, 2, items), 0);
  EXPECT_EQ(items[0].value, 0xAAAAu);
  EXPECT_EQ(items[1].value, 0xBBBBu);

  unsigned char bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(d->SetSerialNumber(bytes, 4), 0);
  EXPECT_EQ(d->ReadCmdData(bytes, 4, 10, 1), 0);
  EXPECT_EQ(d->WriteCmdData(bytes, 4, 10), 0);
  EXPECT_EQ(bytes[0], 1);
  d->CleanCmdBuffer(0);
  d->CancelRead();
  tagRADAR_DATA_BUFFER block = {bytes, 4, bytes};
  d->CommitDataBuffer(&block);
  EXPECT_EQ(block.data, bytes);
  EXPECT_EQ(block.length, 4);

  // Starts non-empty, so the check proves that GetSerialNumber empties the text instead of leaving
  // it alone.
  CBaseStringA text("old");
  d->GetSerialNumber(&text);
  EXPECT_STREQ(text.GetString(), "");
  d->GetSerialNumber(nullptr);  // no text to fill: nothing happens
}

TEST(RadarDeviceBase, WriteWithoutAcknowledgementGoesTheWayOfTheDevicesWrite) {
  CWritingDevice device;
  tagRADAR_REGISTER_ITEM item = {0x20, 0x1234};
  EXPECT_EQ(static_cast<IRadarDevice&>(device).WriteRegisterItemList_NoCheckAck(REGISTER_A8_D16, 1, 0x41, 1, &item),
            7);
  EXPECT_EQ(device.lastChip, 0x41);
  EXPECT_EQ(device.lastCount, 1);
  EXPECT_EQ(device.lastValue, 0x1234u);
}

TEST(RadarDeviceBase, ListenersAreTheDeviceStates) {
  CBareDevice device;
  CCountingListener first, second;
  device.AddRadarDeviceListener(&first, 11);
  device.AddRadarDeviceListener(&second, 22);
  // A null listener must do no harm: the notification below still reaches the first listener with
  // context 11.
  device.AddRadarDeviceListener(nullptr, 33);
  device.DelRadarDeviceListener(&second);
  device.GetDeviceState()->NotifyConnect(&device);
  EXPECT_EQ(first.connects, 1);
  EXPECT_EQ(first.lastDevice, &device);
  EXPECT_EQ(first.lastContext, 11u);
  EXPECT_EQ(second.connects, 0);

  // The count staying at 1 after a second connect shows that the list is empty, while the flag
  // shows that the state still follows the connection with no listener left.
  device.GetDeviceState()->NotifyDisconnect(&device);
  device.DelAllRadarDeviceListener();
  device.GetDeviceState()->NotifyConnect(&device);
  EXPECT_EQ(first.connects, 1);
  EXPECT_EQ(device.GetDeviceState()->IsConnectedFlag(), 1);
}

}  // namespace
