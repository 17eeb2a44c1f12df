// The radar device behind a USB-to-I2C/UART adapter (source kind 5,
// keyword "radar_usb_adapter"): chip registers are written and read over
// the adapter's I2C port, and when the chip sends its DSP output on a UART
// (DSP output type 3, "dsp_uart") the adapter's UART is the data stream.
// The adapter libraries are loaded when the device opens and unloaded when
// it closes (see UsbAdapterInterface.h for names and entry points).
//
// Threads: open, close and register lists from the GUI thread or a
// dialog's worker; register lists take the device lock per item, so two
// lists interleave by item. FetchDataBuffer runs on the pipeline source's
// read thread without the device lock (a UART read may run while an I2C
// transfer runs on another thread). A UART error closes the adapter under
// the device lock, and never while another call into a library runs.
// Lock order: the device lock before the interface's use lock.
#pragma once

#include "commora/BaseLock.h"
#include "procyra/device/RadarDeviceBase.h"
#include "procyra/device/UsbAdapterInterface.h"

#include <atomic>

class CRadarDevice_USBAdapter : public CRadarDeviceBase {
public:
  static constexpr int kDataBufferSize = 0x8000;

  CRadarDevice_USBAdapter();
  ~CRadarDevice_USBAdapter() override;  // closes
  CRadarDevice_USBAdapter(const CRadarDevice_USBAdapter&) = delete;
  CRadarDevice_USBAdapter& operator=(const CRadarDevice_USBAdapter&) = delete;

  // Closes (reporting disconnect when connected), stores the settings and
  // opens an adapter with its UART at uartRate; reports connect on success.
  // The first argument is not used.
  int Open(int unused, int configInterface, int dspOutputType, uint32_t uartRate);
  int Open(int configInterface, int dspOutputType, uint32_t uartRate) {
    return Open(0, configInterface, dspOutputType, uartRate);
  }
  // Settings the controller may set directly.
  void SetConfigInterface(int configInterface) { m_configInterface = configInterface; }
  void SetDspOutputType(int dspOutputType) { m_dspOutputType = dspOutputType; }
  CUsbAdapterInterface* GetAdapterInterface() { return &m_adapter; }

  // IRadarDevice (the rest as CRadarDeviceBase answers)
  int IsConnected() override { return m_adapter.IsOpen(); }
  int ReConnect() override;
  void Close() override;
  void Start() override;
  void Stop() override {}
  // With DSP output type 3: one UART read into the data buffer, lent until
  // the next fetch. A UART error closes the adapter (no disconnect report).
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  // Item by item (three tries each); the first failing item answers 0.
  // Only with the I2C configuration interface (0).
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int GetSourceType() override { return RADAR_SOURCE_USB_ADAPTER; }
  void GetVersion(CBaseStringA* out) override;

private:
  CBaseLock m_lock;  // the device lock: open, close, each register item
  CUsbAdapterInterface m_adapter;
  std::atomic<int> m_configInterface{0};
  std::atomic<int> m_dspOutputType{3};
  std::atomic<uint32_t> m_uartRate{500000};
  unsigned char* m_data;  // kDataBufferSize bytes, owned; the read thread's
  int m_dataSize = kDataBufferSize;
};
