/*
 * Supplies the empty listener and device defaults and keeps a device's connection flag and
 * received rate. Flag changes and their listener calls share the dispatcher lock, while byte
 * counting uses its own rate lock, taken first. Received bytes accumulate until a report is due,
 * then become a rate that the listeners are told.
 */
#include "procyra/device/RadarDevice.h"

#include "commora/BaseTime.h"

IRadarDeviceListener::IRadarDeviceListener() = default;
IRadarDeviceListener::IRadarDeviceListener(const IRadarDeviceListener&) = default;
IRadarDeviceListener& IRadarDeviceListener::operator=(const IRadarDeviceListener&) = default;
IRadarDeviceListener::~IRadarDeviceListener() = default;
void IRadarDeviceListener::OnRadarDeviceConnect(IRadarDevice*, uint64_t) {}
void IRadarDeviceListener::OnRadarDeviceDisconnect(IRadarDevice*, uint64_t) {}
void IRadarDeviceListener::OnRadarDeviceUpdateTransferSpeed(IRadarDevice*, uint64_t, uint64_t) {}

IRadarDevice::IRadarDevice() = default;
IRadarDevice::IRadarDevice(const IRadarDevice&) = default;
IRadarDevice& IRadarDevice::operator=(const IRadarDevice&) = default;
IRadarDevice::~IRadarDevice() = default;

// Starting from the current tick keeps the first update from seeing a huge elapsed time and
// reporting at once.
CRadarDeviceState::CRadarDeviceState() { m_lastReportTime = MS_GetTime(); }

CRadarDeviceState::~CRadarDeviceState() { m_listeners.DelAllListener(); }

void CRadarDeviceState::NotifyConnect(IRadarDevice* device) {
  CAutoBaseLock guard(m_listeners.Lock());
  // Test and set happen under one lock hold, so two threads reporting the same connect cause one
  // round of calls.
  if (m_connected) return;
  m_connected = 1;
  m_listeners.ForEach([device](IRadarDeviceListener* l, uint64_t context) { l->OnRadarDeviceConnect(device, context); });
}

void CRadarDeviceState::NotifyDisconnect(IRadarDevice* device) {
  CAutoBaseLock guard(m_listeners.Lock());
  if (!m_connected) return;
  m_connected = 0;
  m_listeners.ForEach(
      [device](IRadarDeviceListener* l, uint64_t context) { l->OnRadarDeviceDisconnect(device, context); });
}

int CRadarDeviceState::IsConnectedFlag() {
  CAutoBaseLock guard(m_listeners.Lock());
  return m_connected;
}

void CRadarDeviceState::UpdateTransferSpeed(IRadarDevice* device, uint64_t bytes) {
  UpdateTransferSpeedAt(device, bytes, MS_GetTime());
}

void CRadarDeviceState::UpdateTransferSpeedAt(IRadarDevice* device, uint64_t bytes, uint32_t nowTick) {
  CAutoBaseLock guard(m_rateLock);
  m_receivedBytes += bytes;
  // Unsigned subtraction survives a wrap of the tick: from 0xFFFFFF00 to 0x400 it gives 0x500, or
  // 1280 ms.
  uint32_t elapsed = nowTick - m_lastReportTime;
  if (elapsed <= 1000) return;
  // For example, 3,000,000 bytes in 1500 ms give 2,000,000 bytes per second.
  m_bytesPerSecond = static_cast<uint64_t>(static_cast<double>(m_receivedBytes) / elapsed * 1000.0);
  m_receivedBytes = 0;
  m_lastReportTime = nowTick;
  uint64_t rate = m_bytesPerSecond;
  m_listeners.ForEach([device, rate](IRadarDeviceListener* l, uint64_t context) {
    l->OnRadarDeviceUpdateTransferSpeed(device, rate, context);
  });
}

void CRadarDeviceState::ResetTransferSpeed() { ResetTransferSpeedAt(MS_GetTime()); }

void CRadarDeviceState::ResetTransferSpeedAt(uint32_t nowTick) {
  CAutoBaseLock guard(m_rateLock);
  m_receivedBytes = 0;
  m_bytesPerSecond = 0;
  m_lastReportTime = nowTick;
}

// The answer is the rate of the last report; it stays until more bytes complete a new one or a
// reset clears it.
uint64_t CRadarDeviceState::GetBytesPerSecond() {
  CAutoBaseLock guard(m_rateLock);
  return m_bytesPerSecond;
}
