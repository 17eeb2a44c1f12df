// The radar device of the Talon2 USB board (source kind 3, keyword
// "radar_talon2"): a USB controller in front of an FPGA that carries the
// radar chips. There is no framed command protocol: data comes on the bulk
// IN endpoint, and everything else (starting and stopping the data, output
// and cascading settings, chip and FPGA registers) is register access on
// the board's bus through the transport (CyUSBInterface.h).
//
// Board registers are A16_D16 registers of chip address 0x61. The chips
// Onyx IV (device code 0), Quartz A (2) and Peridot (3), and the FPGA (1),
// are reached through the register window that the board firmware offers
// at the caller's chip address and register type:
//   offset 0  control (write: command word) / status (read: bit 11 done,
//             low bits an error code)
//   offset 8  address, 12 value, 16 read data
//   offset 20 data type of a list write (8 has_rdm, 4 has_fft, else 0)
//   offset 24 item count of a list write
// Command word: ((device code x 4) | board interface code) << 17 | operation
// (0x14000 read, 0x18000 write, 0x418000 list write). Other chips are
// accessed directly at the caller's chip address.
//
// Threads: the GUI thread opens, configures and writes registers; the
// pipeline source's read thread starts, fetches, commits and stops. The
// device lock serialises configuration, registers, Start and Stop; fetch
// and commit take none (the pipeline stops before a close).
#pragma once

#include "commora/BaseLock.h"
#include "procyra/device/CyUSBInterface.h"
#include "procyra/device/RadarDeviceBase.h"

#include <atomic>

class CRadarDevice_Talon2 : public CRadarDeviceBase {
public:
  static constexpr int kVid = 0x04B4;
  static constexpr int kPid = 0x00F1;
  static constexpr int kBulkTransferSize = 40960;
  static constexpr uint8_t kBoardChip = 0x61;

  // Makes the transport of one firmware generation (oldFirmware 0: the 1.0
  // request set, 1: the older one). The device owns what it returns.
  typedef ICyUSBInterface* (*TransportFactory)(int oldFirmware, void* context);

  // api: the libusb functions of the default transports (null: the
  // installed libusb-1.0); not owned.
  explicit CRadarDevice_Talon2(const tagCYUSB_API* api = nullptr);
  ~CRadarDevice_Talon2() override;  // closes
  CRadarDevice_Talon2(const CRadarDevice_Talon2&) = delete;
  CRadarDevice_Talon2& operator=(const CRadarDevice_Talon2&) = delete;

  // Replaces how transports are made (null: the libusb ones).
  void SetTransportFactory(TransportFactory factory, void* context);
  // The pause the board is given after a setting or a mode change (100 ms
  // unless set).
  void SetPauseMs(uint32_t ms) { m_pauseMs = ms; }

  // Opens the board: firmware 1.0 and later with the 1.0 request set, else
  // with the older one. Peridot (0x120) sets the board interface code 2.
  // Reports connect; the bulk transfers start with Start.
  int Open(eRADAR_CHIP_TYPE chip);
  // Output 1: board register 0x104 = 0, output 2: 0x104 = 50 (each with a
  // 100 ms pause); other types store only. 0 when closed or refused.
  int SetDspOutputType(int type);
  // Mode 2: 0x102 = 1 and, for count 1 or 2, 0x100 = 3; other modes:
  // 0x102 = 0 and 0x100 = 0. 0 when closed or a write failed.
  int SetCascadingMode(int mode, int count);
  // The configuration interface keyword code: 1 (spi) gives board
  // interface code 2, 2 (uart) gives 1, anything else 0 (i2c).
  void SetRadarConfigInterface(int configInterface);
  void SetDataType(eRADAR_DATA_TYPE type) { m_dataType = type; }
  int GetBoardInterface() const { return m_boardInterface.load(); }
  // The transport while open (null when closed); use under GetDeviceLock.
  ICyUSBInterface* GetTransport() { return m_transport.load(); }
  CBaseLock* GetDeviceLock() { return &m_lock; }

  // IRadarDevice (the rest as CRadarDeviceBase answers)
  int IsConnected() override;
  int ReConnect() override;
  void Close() override;
  void Start() override;
  // Stops the bulk transfers and puts the board back into command mode.
  void Stop() override;
  int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) override;
  int StopCmdMode(uint32_t timeoutMs) override;
  // The next bulk transfer in queue order (lent until committed); 0 when
  // none completed within the time-out (the transfers stay queued).
  int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) override;
  void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) override;
  int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                           tagRADAR_REGISTER_ITEM* items) override;
  int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                            const tagRADAR_REGISTER_ITEM* items) override;
  int ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                               tagRADAR_REGISTER_ITEM* items) override;
  int WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                const tagRADAR_REGISTER_ITEM* items) override;
  int GetSourceType() override { return RADAR_SOURCE_TALON2; }
  void GetVersion(CBaseStringA* out) override;
  void GetSerialNumber(CBaseStringA* out) override;

  // Device codes of the register window.
  static constexpr int kDeviceOnyxIV = 0;
  static constexpr int kDeviceFPGA = 1;
  static constexpr int kDeviceQuartzA = 2;
  static constexpr int kDevicePeridot = 3;

private:
  uint32_t CommandWord(int deviceCode, uint32_t operation) const;
  int WindowDeviceCode() const;  // the chip type's device code, -1 for a direct chip
  int WriteBoardRegister(uint32_t reg, uint32_t value);  // board register at 0x61
  // m_lock held for the three window operations.
  int ReadWindowRegister(int deviceCode, int type, uint8_t chip, tagRADAR_REGISTER_ITEM* item);
  int WriteWindowRegister(int deviceCode, int type, uint8_t chip, const tagRADAR_REGISTER_ITEM* item);
  int WriteWindowRegisterList(int deviceCode, int type, uint8_t chip, int count, const tagRADAR_REGISTER_ITEM* items);
  // Polls the status every pauseMs (0: yield) until bit 11 is set, at most
  // limitMs; 1 done, 0 not done in time or an error code (errorMask) or a
  // failed read. *status gets the last status read.
  int WaitWindowDone(int type, uint8_t chip, uint32_t errorMask, uint32_t pauseMs, uint32_t limitMs,
                     uint32_t* status);
  ICyUSBInterface* MakeTransport(int oldFirmware);

  CBaseLock m_lock;  // the device lock
  std::atomic<int> m_chipType{RADAR_CHIP_GARNET_D};
  std::atomic<int> m_dataType{RADAR_DATA_IO_RAW};
  std::atomic<int> m_dspOutputType{1};
  std::atomic<int> m_boardInterface{0};
  std::atomic<ICyUSBInterface*> m_transport{nullptr};  // owned; changed under m_lock
  int m_bulkTransferSize = kBulkTransferSize;
  std::atomic<uint32_t> m_pauseMs{100};
  const tagCYUSB_API* m_api;
  TransportFactory m_factory = nullptr;  // changed while closed
  void* m_factoryContext = nullptr;
};
