// The libusb-1.0 functions the libusb device uses, as one table.
//
// The device calls libusb only through a table: LibUsb_SystemApi() is the
// installed libusb-1.0; tests hand the device a stand-in table with the same
// functions to play a board without hardware. Every entry must be set.
// The entries keep libusb's own contracts (return codes, ownership, the
// transfer callback running inside handle_events_timeout_completed on the
// calling thread, a cancelled transfer calling back with the cancelled
// status).
#pragma once

#include <libusb-1.0/libusb.h>

struct tagLIBUSB_API {
  int (*init)(libusb_context** context);
  void (*exit)(libusb_context* context);
  // libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, level).
  int (*set_log_level)(libusb_context* context, int level);
  ssize_t (*get_device_list)(libusb_context* context, libusb_device*** list);
  void (*free_device_list)(libusb_device** list, int unrefDevices);
  int (*get_device_descriptor)(libusb_device* device, struct libusb_device_descriptor* descriptor);
  uint8_t (*get_bus_number)(libusb_device* device);
  uint8_t (*get_port_number)(libusb_device* device);
  int (*get_config_descriptor)(libusb_device* device, uint8_t index, struct libusb_config_descriptor** config);
  void (*free_config_descriptor)(struct libusb_config_descriptor* config);
  int (*open)(libusb_device* device, libusb_device_handle** handle);
  void (*close)(libusb_device_handle* handle);
  int (*set_auto_detach_kernel_driver)(libusb_device_handle* handle, int enable);
  int (*claim_interface)(libusb_device_handle* handle, int interfaceNumber);
  int (*release_interface)(libusb_device_handle* handle, int interfaceNumber);
  const char* (*error_name)(int code);
  struct libusb_transfer* (*alloc_transfer)(int isoPackets);
  int (*submit_transfer)(struct libusb_transfer* transfer);
  int (*cancel_transfer)(struct libusb_transfer* transfer);
  void (*free_transfer)(struct libusb_transfer* transfer);
  int (*handle_events_timeout_completed)(libusb_context* context, struct timeval* timeout, int* completed);
  int (*bulk_transfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                       int* transferred, unsigned int timeoutMs);
};

// The installed libusb-1.0.
const tagLIBUSB_API* LibUsb_SystemApi();
