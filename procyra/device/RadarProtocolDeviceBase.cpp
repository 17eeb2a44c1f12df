/*
 * Carries the command part of the device interface by forwarding to the CRadarProtocolDevice base,
 * whose results go back unchanged. Calls to a method that is also overridden here name the base
 * class explicitly; without that qualifier the override would call itself without end. The
 * protocol part in turn reaches the transport through the IRadarDevice pointer it got at
 * construction, so one request passes from this class to the protocol part and back down to the
 * derived device's command channel. No state is kept here.
 */
#include "procyra/device/RadarProtocolDeviceBase.h"

int CRadarProtocolDeviceBase::StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) {
  return StartCmdModeWithRetry(protocolVersion, timeoutMs, cleanMs);
}

int CRadarProtocolDeviceBase::StopCmdMode(uint32_t timeoutMs) { return CloseCmdMode(timeoutMs); }

int CRadarProtocolDeviceBase::IsInCmdMode() { return CRadarProtocolDevice::IsInCmdMode(); }

int CRadarProtocolDeviceBase::GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  return CRadarProtocolDevice::GetRegisterItemReadMaxCount(type, withChipAddr);
}

int CRadarProtocolDeviceBase::GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) {
  return CRadarProtocolDevice::GetRegisterItemWriteMaxCount(type, withChipAddr);
}

int CRadarProtocolDeviceBase::ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                   int count, tagRADAR_REGISTER_ITEM* items) {
  return CRadarProtocolDevice::ReadRegisterItemList(type, withChipAddr, chipAddr, count, items);
}

int CRadarProtocolDeviceBase::WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                    int count, const tagRADAR_REGISTER_ITEM* items) {
  return CRadarProtocolDevice::WriteRegisterItemList(type, withChipAddr, chipAddr, count, items);
}

int CRadarProtocolDeviceBase::WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr,
                                                               uint8_t chipAddr, int count,
                                                               const tagRADAR_REGISTER_ITEM* items) {
  return CRadarProtocolDevice::WriteRegisterItemList_NoCheckAck(type, withChipAddr, chipAddr, count, items);
}

int CRadarProtocolDeviceBase::ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                                       tagRADAR_REGISTER_ITEM* items) {
  // The 1 stands for withChipAddr, which this signature does not offer. The item limit that fits
  // such a list is therefore the one GetRegisterItemReadMaxCount gives for a nonzero withChipAddr.
  return CRadarProtocolDevice::ReadRegisterItemList(type, 1, chipAddr, count, items);
}

int CRadarProtocolDeviceBase::WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                                        const tagRADAR_REGISTER_ITEM* items) {
  // As with the read, chipAddr is always part of the request, even when it is 0.
  return CRadarProtocolDevice::WriteRegisterItemList(type, 1, chipAddr, count, items);
}

void CRadarProtocolDeviceBase::GetVersion(CBaseStringA* out) { GetVersionText(out); }

int CRadarProtocolDeviceBase::SetSerialNumber(const unsigned char* text, int length) {
  return WriteSerialNumber(text, length);
}

void CRadarProtocolDeviceBase::GetSerialNumber(CBaseStringA* out) { GetSerialText(out); }
