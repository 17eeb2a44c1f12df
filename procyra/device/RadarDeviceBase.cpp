/*
 * Gives device classes default answers, so that a transport overrides just what it supports.
 * Listener calls go to the state kept in m_state; command mode counts as permanently on, while
 * register, serial number and command-channel operations report failure or no data.
 */
#include "procyra/device/RadarDeviceBase.h"

void CRadarDeviceBase::AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context) {
  m_state.AddListener(listener, context);
}
void CRadarDeviceBase::DelRadarDeviceListener(IRadarDeviceListener* listener) { m_state.DelListener(listener); }
void CRadarDeviceBase::DelAllRadarDeviceListener() { m_state.DelAllListener(); }

// Answers success without any exchange, so callers can run the same start, command and stop
// sequence on a device that has no separate command mode.
int CRadarDeviceBase::StartCmdMode(uint32_t, uint32_t, uint32_t) { return 1; }
int CRadarDeviceBase::StopCmdMode(uint32_t) { return 1; }
int CRadarDeviceBase::IsInCmdMode() { return 1; }
void CRadarDeviceBase::CommitDataBuffer(tagRADAR_DATA_BUFFER*) {}
void CRadarDeviceBase::CancelRead() {}

int CRadarDeviceBase::GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) { return 1; }
int CRadarDeviceBase::GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) { return 1; }
int CRadarDeviceBase::ReadRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, tagRADAR_REGISTER_ITEM*) {
  return 0;
}
int CRadarDeviceBase::WriteRegisterItemList(eREGISTER_BITTYPE, int, uint8_t, int, const tagRADAR_REGISTER_ITEM*) {
  return 0;
}
// The call is virtual, so a device that overrides WriteRegisterItemList serves this variant too,
// with that method's acknowledgement handling; without an override it answers 0.
int CRadarDeviceBase::WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                                        int count, const tagRADAR_REGISTER_ITEM* items) {
  return WriteRegisterItemList(type, withChipAddr, chipAddr, count, items);
}
int CRadarDeviceBase::ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) { return 0; }
int CRadarDeviceBase::WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) {
  return 0;
}

int CRadarDeviceBase::SetSerialNumber(const unsigned char*, int) { return 0; }
// A null out is ignored; otherwise the text is emptied, so the caller does not keep an earlier
// value.
void CRadarDeviceBase::GetSerialNumber(CBaseStringA* out) {
  if (out) out->Set("");
}

int CRadarDeviceBase::ReadCmdData(unsigned char*, int, uint32_t, int) { return 0; }
int CRadarDeviceBase::WriteCmdData(const unsigned char*, int, uint32_t) { return 0; }
void CRadarDeviceBase::CleanCmdBuffer(uint32_t) {}
