#include "procyra/device/RadarCyUsbApi.h"

const tagCYUSB_API* CyUsb_SystemApi() {
  // Built on first use: devices may be constructed while the library loads.
  static const tagCYUSB_API api = {LibUsb_SystemApi(), libusb_control_transfer};
  return &api;
}
