/*
 * Makes one device per row of the device-kind table and finds it again by walking the same table,
 * so a row's index is also its device's index in m_devices.
 */
#include "procyra/device/RadarDeviceSet.h"

#include "procyra/device/RadarDeviceKinds.h"

CRadarDeviceSet::CRadarDeviceSet() {
  int count = 0;
  const tagRADAR_DEVICE_KIND* rows = RadarDeviceKind_Table(&count);
  for (int i = 0; i < count; ++i) m_devices.emplace_back(rows[i].make());
}

CRadarDeviceSet::~CRadarDeviceSet() = default;

IRadarDevice* CRadarDeviceSet::GetDevice(int kind) {
  if (kind == RADAR_DEVICE_SOURCE_FILE) return &m_file;
  int count = 0;
  const tagRADAR_DEVICE_KIND* rows = RadarDeviceKind_Table(&count);
  for (int i = 0; i < count; ++i)
    if (rows[i].kind == kind) return m_devices[static_cast<size_t>(i)].get();
  return nullptr;
}

IRadarDevice* CRadarDeviceSet::GetDeviceAt(int index) {
  if (index == 0) return &m_file;
  // The file device takes index 0, so index 3 is m_devices[2].
  return index > 0 && index < GetDeviceCount() ? m_devices[static_cast<size_t>(index - 1)].get() : nullptr;
}
