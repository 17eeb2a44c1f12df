/*
 * Fills the function table with the installed libusb-1.0.
 */
#include "procyra/device/RadarLibUsbApi.h"

namespace {

// libusb_set_option takes variable arguments, so its address does not fit the table's fixed
// three-argument entry.
int SetLogLevel(libusb_context* context, int level) {
  return libusb_set_option(context, LIBUSB_OPTION_LOG_LEVEL, level);
}

// Filled by position: keep the struct's order, as swapped neighbours of equal signature, such as
// claim and release, would still compile.
const tagLIBUSB_API kSystemApi = {
    libusb_init,
    libusb_exit,
    SetLogLevel,
    libusb_get_device_list,
    libusb_free_device_list,
    libusb_get_device_descriptor,
    libusb_get_bus_number,
    libusb_get_port_number,
    libusb_get_config_descriptor,
    libusb_free_config_descriptor,
    libusb_open,
    libusb_close,
    libusb_set_auto_detach_kernel_driver,
    libusb_claim_interface,
    libusb_release_interface,
    libusb_error_name,
    libusb_alloc_transfer,
    libusb_submit_transfer,
    libusb_cancel_transfer,
    libusb_free_transfer,
    libusb_handle_events_timeout_completed,
    libusb_bulk_transfer,
};

}  // namespace

const tagLIBUSB_API* LibUsb_SystemApi() { return &kSystemApi; }
