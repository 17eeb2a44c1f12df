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
#include "procyra/device/RadarDevice.h"
#include "procyra/device/UsbAdapterInterface.h"

#include <atomic>

class CRadarDevice_USBAdapter : public IRadarDevice {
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

  // IRadarDevice
  void AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context) override;
  void DelRadarDeviceListener(IRadarDeviceListener* listener) override;
  void DelAllRadarDeviceListener() override;
  int IsConnected() override { return m_adapter.IsOpen(); }
  int ReConnect() override;
  void Close() override;
  void Start() override;
  void Stop() override {}
  int StartCmdMode(uint32_t, uint32_t, uint32_t) override { return 1; }
  int StopCmdMode(uint32_t) override { return 1; }
  int IsInCmdMode() override { return 1; }
  // With DSP output type 3: one UART read into the data buffer, lent until
  // the next fetch. A UART error closes the adapter (no disconnect report).
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CommitDataBuffer(tagRADAR_DATA_BUFFER*) override {}
  void CancelRead() override {}
  int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE, int) override { return 1; }
  // Item by item (three tries each); the first failing item answers 0.
  // Only with the I2C configuration interface (0).
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                       const tagRADAR_REGISTER_ITEM* items) override {
    return WriteRegisterItemList(type, withChipAddr, chipAddr, count, items);
  }
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, tagRADAR_REGISTER_ITEM*) override { return 0; }
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE, uint8_t, int, const tagRADAR_REGISTER_ITEM*) override { return 0; }
  int GetSourceType() override { return RADAR_SOURCE_USB_ADAPTER; }
  void GetVersion(CBaseStringA* out) override;
  int SetSerialNumber(const unsigned char*, int) override { return 0; }
  void GetSerialNumber(CBaseStringA* out) override;
  int ReadCmdData(unsigned char*, int, uint32_t, int) override { return 0; }
  int WriteCmdData(const unsigned char*, int, uint32_t) override { return 0; }
  void CleanCmdBuffer(uint32_t) override {}

  CRadarDeviceState* GetDeviceState() { return &m_state; }

private:
  CBaseLock m_lock;  // the device lock: open, close, each register item
  CRadarDeviceState m_state;
  CUsbAdapterInterface m_adapter;
  std::atomic<int> m_configInterface{0};
  std::atomic<int> m_dspOutputType{3};
  std::atomic<uint32_t> m_uartRate{500000};
  unsigned char* m_data;  // kDataBufferSize bytes, owned; the read thread's
  int m_dataSize = kDataBufferSize;
};
