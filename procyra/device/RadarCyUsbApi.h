// The libusb-1.0 functions the Talon2 board's USB layer uses, as one table:
// the libusb device's table plus the synchronous control transfer that
// carries the board's vendor requests. CyUsb_SystemApi() is the installed
// libusb-1.0; tests hand the layer a stand-in table. Every entry must be
// set; the entries keep libusb's own contracts.
#pragma once

#include "procyra/device/RadarLibUsbApi.h"

struct tagCYUSB_API {
  const tagLIBUSB_API* usb;
  int (*control_transfer)(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                          uint16_t index, unsigned char* data, uint16_t length, unsigned int timeoutMs);
};

const tagCYUSB_API* CyUsb_SystemApi();
