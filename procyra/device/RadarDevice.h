// The device interface of every transport that feeds the pipeline, its
// listener, and the connection state each device keeps.
//
// A device is opened by its own class's open operation (port, address,
// identifiers); everything after the open goes through IRadarDevice.
// Received data is lent out without copying: FetchDataBuffer hands out a
// block inside the device's receive slot, which stays out of use until the
// caller gives it back with CommitDataBuffer.
//
// Threads: the GUI thread (or one worker of a dialog) opens, closes and
// runs command exchanges; the pipeline source's read thread calls
// IsConnected, Start, FetchDataBuffer, CommitDataBuffer and Stop;
// CancelRead may come from any thread. Listener calls are made on the
// thread that caused them while the device state's dispatcher lock is
// held: a listener must not add or remove listeners of the same device
// from inside a call, and removing a listener waits for a running call.
#pragma once

#include "commora/BaseLock.h"
#include "commora/BaseString.h"
#include "procyra/ProcyraExport.h"
#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarRegisterInfo.h"

#include <cstdint>

class IRadarDevice;

// A received block lent by a device until it is committed.
struct tagRADAR_DATA_BUFFER {
  const unsigned char* data;  // first byte, inside the device's receive slot
  int length;                 // valid bytes (a device may lend an empty block)
  void* handle;               // the device's slot; hand the record back unchanged
};

// Told about connection edges and the received data rate. Callers derive
// from it and override what they need; the default bodies do nothing.
// The context is the value given at registration.
class VRX_EXPORT IRadarDeviceListener {
public:
  IRadarDeviceListener();
  IRadarDeviceListener(const IRadarDeviceListener&);
  IRadarDeviceListener& operator=(const IRadarDeviceListener&);
  virtual ~IRadarDeviceListener();

  virtual void OnRadarDeviceConnect(IRadarDevice* device, uint64_t context);
  virtual void OnRadarDeviceDisconnect(IRadarDevice* device, uint64_t context);
  virtual void OnRadarDeviceUpdateTransferSpeed(IRadarDevice* device, uint64_t bytesPerSecond, uint64_t context);
};

// The device interface. Every operation on a device that is not open
// answers its failure value (0, nothing, or the empty text) without
// touching the transport. Results are 1 for success and 0 for failure
// unless said otherwise.
class VRX_EXPORT IRadarDevice {
public:
  IRadarDevice();
  IRadarDevice(const IRadarDevice&);
  IRadarDevice& operator=(const IRadarDevice&);
  // Destroying a device closes it first.
  virtual ~IRadarDevice();

  // A null listener is ignored; a registered one keeps its place and takes
  // the new context. The device never frees a listener.
  virtual void AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context) = 0;
  virtual void DelRadarDeviceListener(IRadarDeviceListener* listener) = 0;
  virtual void DelAllRadarDeviceListener() = 0;
  // Nonzero while the transport is open.
  virtual int IsConnected() = 0;
  // Closes and opens again with the settings of the last open.
  virtual int ReConnect() = 0;
  // Stops reception, closes the transport, reports disconnect once.
  // Harmless when already closed.
  virtual void Close() = 0;
  // Prepares the data stream of a run (pipeline read thread).
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual int StartCmdMode(uint32_t protocolVersion, uint32_t timeoutMs, uint32_t cleanMs) = 0;
  virtual int StopCmdMode(uint32_t timeoutMs) = 0;
  virtual int IsInCmdMode() = 0;
  // Hands out the next received block in arrival order, waiting at most
  // timeoutMs. 1 when a block was handed out, 0 when none came (no error).
  virtual int FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) = 0;
  // Gives a fetched block's slot back to the device.
  virtual void CommitDataBuffer(tagRADAR_DATA_BUFFER* block) = 0;
  // Asks a waiting read to return early.
  virtual void CancelRead() = 0;
  virtual int GetRegisterItemReadMaxCount(eREGISTER_BITTYPE type, int withChipAddr) = 0;
  virtual int GetRegisterItemWriteMaxCount(eREGISTER_BITTYPE type, int withChipAddr) = 0;
  // Reads the registers named by the items' addresses into their values.
  virtual int ReadRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                   tagRADAR_REGISTER_ITEM* items) = 0;
  // Writes the items in order, each packet acknowledged.
  virtual int WriteRegisterItemList(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr, int count,
                                    const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int WriteRegisterItemList_NoCheckAck(eREGISTER_BITTYPE type, int withChipAddr, uint8_t chipAddr,
                                               int count, const tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int ReadFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                       tagRADAR_REGISTER_ITEM* items) = 0;
  virtual int WriteFPGARegisterItemList(eREGISTER_BITTYPE type, uint8_t chipAddr, int count,
                                        const tagRADAR_REGISTER_ITEM* items) = 0;
  // The device's source kind: 0 file, 1 serial, 2 libusb, 3 Talon2,
  // 4 Talon4, 5 USB adapter, 6 network client, 7 simulator.
  virtual int GetSourceType() = 0;
  virtual void GetVersion(CBaseStringA* out) = 0;
  virtual int SetSerialNumber(const unsigned char* text, int length) = 0;
  virtual void GetSerialNumber(CBaseStringA* out) = 0;
  // Reads command-channel bytes: with readAll until length bytes or the
  // time-out, else returns after the first bytes. Answers the count read.
  virtual int ReadCmdData(unsigned char* buffer, int length, uint32_t timeoutMs, int readAll) = 0;
  // Sends command-channel bytes; answers the count sent, 0 on failure.
  virtual int WriteCmdData(const unsigned char* data, int length, uint32_t timeoutMs) = 0;
  // Reads and drops what arrives for ms milliseconds (0: one pass).
  virtual void CleanCmdBuffer(uint32_t ms) = 0;
};

// The device's source kinds as GetSourceType answers them.
constexpr int RADAR_DEVICE_SOURCE_FILE = 0;

// How the places a board of a kind can be opened at are named (a kind's
// list of them holds such values).
enum eRADAR_BOARD_LOCATION {
  RADAR_BOARD_LOCATION_NONE = 0,         // the kind's boards are not listed
  RADAR_BOARD_LOCATION_SERIAL_PORT = 1,  // the port number n of "COM<n>"
  RADAR_BOARD_LOCATION_USB = 2,          // port << 32 | bus
};

// Connection flag, listeners and received-rate measurement of one device.
// Embedded by value in each device; the device calls it.
class CRadarDeviceState {
public:
  CRadarDeviceState();
  virtual ~CRadarDeviceState();  // forgets the listeners without calling them
  CRadarDeviceState(const CRadarDeviceState&) = delete;
  CRadarDeviceState& operator=(const CRadarDeviceState&) = delete;

  void AddListener(IRadarDeviceListener* listener, uint64_t context) { m_listeners.AddListener(listener, context); }
  void DelListener(IRadarDeviceListener* listener) { m_listeners.DelListener(listener); }
  void DelAllListener() { m_listeners.DelAllListener(); }

  // Edge reports: a connect is reported only when the flag was 0 (and sets
  // it), a disconnect only when it was 1 (and clears it). Listeners are
  // called in registration order under the dispatcher lock.
  void NotifyConnect(IRadarDevice* device);
  void NotifyDisconnect(IRadarDevice* device);
  int IsConnectedFlag();

  // Counts received bytes; once more than 1000 ms have passed since the
  // last report, computes the rate, restarts the count and tells the
  // listeners. Any thread.
  void UpdateTransferSpeed(IRadarDevice* device, uint64_t bytes);
  // The same with the millisecond tick given (for a caller that has it).
  void UpdateTransferSpeedAt(IRadarDevice* device, uint64_t bytes, uint32_t nowTick);
  // Starts a new measurement: bytes 0, rate 0, last report now.
  void ResetTransferSpeed();
  void ResetTransferSpeedAt(uint32_t nowTick);
  uint64_t GetBytesPerSecond();

private:
  CRadarListenerDispatcher<IRadarDeviceListener> m_listeners;
  int m_connected = 0;            // guarded by m_listeners.Lock()
  CBaseLock m_rateLock;           // taken before the dispatcher lock, never after
  uint64_t m_receivedBytes = 0;   // guarded by m_rateLock
  uint64_t m_bytesPerSecond = 0;  // guarded by m_rateLock
  uint32_t m_lastReportTime = 0;  // guarded by m_rateLock
};
