// The device families of the exported function interface: direct access
// to the controller's built-in device of each source kind, devices the
// caller creates and destroys, USB enumeration and device detection.
//
// Generic functions accept any device: a null device gives 0 (the two
// max-count queries 1; functions without a result do nothing). Typed
// functions (a kind in their name) first make a checked cast to the kind's
// class and do nothing (0) for a null device or one of another kind. A
// GetDefault device belongs to the controller; a Create device belongs to
// the caller until the Destroy of its family.
//
// Threads: the caller's. Nothing here takes a lock of its own; the devices
// lock as their classes say. Detection blocks for its probes (command
// time-outs of ChipCount x 500 ms per exchange): run it on a worker. The
// detected port is one process-wide value (atomic, last writer wins).
//
// Serial detection tries the ports of EnumSerialPortNameW (SerialUtil.h).
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"
#include "procyra/control/RadarRegisterListWrite.h"
#include "procyra/device/FileRadarDataSource.h"
#include "procyra/device/RadarDevice.h"
#include "procyra/parameter/RadarEnums.h"
#include "procyra/parameter/RadarParameter.h"

#include <cstdint>

// ---- generic ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_GetDefault();
VRX_C_EXPORT int VRX_Interface_RadarDevice_IsConnected(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_ReConnect(IRadarDevice* dev);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Start(IRadarDevice* dev);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Stop(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_StartCmdMode(IRadarDevice* dev, uint32_t protocolVersion,
                                                        uint32_t timeoutMs, uint32_t cleanMs);
VRX_C_EXPORT int VRX_Interface_RadarDevice_StopCmdMode(IRadarDevice* dev, uint32_t timeoutMs);
VRX_C_EXPORT int VRX_Interface_RadarDevice_IsInCmdMode(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_FetchDataBuffer(IRadarDevice* dev, tagRADAR_DATA_BUFFER* block,
                                                           uint32_t timeoutMs);
VRX_C_EXPORT void VRX_Interface_RadarDevice_CommitDataBuffer(IRadarDevice* dev, tagRADAR_DATA_BUFFER* block);
VRX_C_EXPORT void VRX_Interface_RadarDevice_CancelRead(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_GetRegisterItemReadMaxCount(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                       int withChipAddr);
VRX_C_EXPORT int VRX_Interface_RadarDevice_GetRegisterItemWriteMaxCount(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                        int withChipAddr);
VRX_C_EXPORT int VRX_Interface_RadarDevice_ReadRegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                int withChipAddr, unsigned char chipAddr, int count,
                                                                tagRADAR_REGISTER_ITEM* items);
VRX_C_EXPORT int VRX_Interface_RadarDevice_ReadFPGARegisterItemList(IRadarDevice* dev, eREGISTER_BITTYPE type,
                                                                    unsigned char chipAddr, int count,
                                                                    tagRADAR_REGISTER_ITEM* items);
VRX_C_EXPORT void VRX_Interface_RadarDevice_GetVersion(IRadarDevice* dev, CBaseStringA* out);
VRX_C_EXPORT int VRX_Interface_RadarDevice_SetSerialNumber(IRadarDevice* dev, const unsigned char* serial,
                                                           int length);
VRX_C_EXPORT void VRX_Interface_RadarDevice_GetSerialNumber(IRadarDevice* dev, CBaseStringA* out);
VRX_C_EXPORT int VRX_Interface_RadarDevice_ReadCmdData(IRadarDevice* dev, unsigned char* buffer, int length,
                                                       uint32_t timeoutMs, int readAll);
VRX_C_EXPORT int VRX_Interface_RadarDevice_WriteCmdData(IRadarDevice* dev, const unsigned char* buffer, int length,
                                                        uint32_t timeoutMs);
VRX_C_EXPORT void VRX_Interface_RadarDevice_CleanCmdBuffer(IRadarDevice* dev, uint32_t ms);

// ---- any kind, by the record's source kind ----
// A new device of a source kind (1 serial to 7 simulator), the caller's
// until VRX_Interface_RadarDevice_Destroy; null for any other value.
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Create(int sourceType);
// Frees a device the caller created (closing it first); null: nothing.
VRX_C_EXPORT void VRX_Interface_RadarDevice_Destroy(IRadarDevice* dev);
// Closes a device of any kind; null: nothing.
VRX_C_EXPORT void VRX_Interface_RadarDevice_Close(IRadarDevice* dev);
// Opens dev, a device of the record's SourceType, as the controller opens
// that kind (the record's port, bus, server and protocol settings), with
// baudrate in place of the record's serial and board UART rates;
// keepCmdMode: the board stays in command mode after the handshake. 1 when
// open; 0 for a null device or record, a device of another kind or a kind
// with nothing to open (net client, simulator).
VRX_C_EXPORT int VRX_Interface_RadarDevice_OpenByKind(IRadarDevice* dev, const tagRADARPARAMETER* record,
                                                      int baudrate, int keepCmdMode);
// Opens dev, a device of the record's SourceType, for reading and writing
// single registers, as OpenByKind with the kind's own choice of keeping
// command mode and its set-up after the open (interface type, register bit
// type, cascade; the UART rate where the board takes one). 1 when open; 0
// as for OpenByKind and for a kind without register access (net client,
// simulator), with error (may be null) saying why: the failed step and,
// where there is one, the system's reason ("COM(7) Open Failed,
// Baudrate=256000: Permission denied").
VRX_C_EXPORT int VRX_Interface_RadarDevice_OpenForRegisters(IRadarDevice* dev, const tagRADARPARAMETER* record,
                                                            int baudrate, CBaseStringA* error);
// Closes a device OpenForRegisters opened, leaving command mode first
// where the open kept it; nothing when it is not connected or null.
VRX_C_EXPORT void VRX_Interface_RadarDevice_CloseForRegisters(IRadarDevice* dev);
// Lists where boards of a source kind can be opened now (USB boards with
// the ids given) into out, emptied first, and answers how its values name
// them (eRADAR_BOARD_LOCATION): the serial ports' numbers in order, the
// libusb boards' port << 32 | bus; nothing for the other kinds.
VRX_C_EXPORT int VRX_Interface_RadarDevice_ListBoards(int sourceType, int vid, int pid, CPtrCtrl* out);

// ---- file replay (the built-in file device) ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_File_GetDefault();
VRX_C_EXPORT void VRX_Interface_RadarDevice_File_SetFileRadarDataSource(IFileRadarDataSource* callbacks,
                                                                        uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDevice_File_SetLoopReadFile(int loop);
// Switches to the next file and drops what the source holds of the old one.
VRX_C_EXPORT void VRX_Interface_RadarDevice_File_ForceSwitchFile();
// Seeks within the replay; past the end is the end, a negative target is ignored.
VRX_C_EXPORT void VRX_Interface_RadarDevice_File_SeekToPercent(int percent);
VRX_C_EXPORT void VRX_Interface_RadarDevice_File_SeekToPos(double mb);

// ---- Talon2 ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Talon2_GetDefault();
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Talon2_Create();
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon2_Destroy(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Talon2_Open(IRadarDevice* dev, eRADAR_CHIP_TYPE chipType);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon2_Close(IRadarDevice* dev);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon2_SetDspOutputType(IRadarDevice* dev, int type);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon2_SetRadarConfigInterface(IRadarDevice* dev, int configInterface);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon2_SetCascadingMode(IRadarDevice* dev, int mode, int kind);

// ---- USB adapter ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_USBAdapter_GetDefault();
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_USBAdapter_Create();
VRX_C_EXPORT void VRX_Interface_RadarDevice_USBAdapter_Destroy(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_USBAdapter_Open(IRadarDevice* dev, int chipType, int configInterface,
                                                           int dspOutputType, int uartBaudrate);
VRX_C_EXPORT void VRX_Interface_RadarDevice_USBAdapter_Close(IRadarDevice* dev);

// ---- libusb ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_LibUSB_GetDefault();
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_LibUSB_Create();
VRX_C_EXPORT void VRX_Interface_RadarDevice_LibUSB_Destroy(IRadarDevice* dev);
// Empties out, then one item (port << 32) | bus per attached device with the ids.
VRX_C_EXPORT void VRX_Interface_RadarDevice_LibUSB_GetDeviceCount(IRadarDevice* dev, int vid, int pid, CPtrCtrl* out);
VRX_C_EXPORT int VRX_Interface_RadarDevice_LibUSB_Open(IRadarDevice* dev, int bus, int port, int vid, int pid,
                                                       uint32_t protocolVersion, int keepCmdMode, int readVersion,
                                                       int readSerial, uint32_t timeoutMs, uint32_t cleanMs);
VRX_C_EXPORT void VRX_Interface_RadarDevice_LibUSB_Close(IRadarDevice* dev);

// ---- serial ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Serial_GetDefault();
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Serial_Create();
VRX_C_EXPORT void VRX_Interface_RadarDevice_Serial_Destroy(IRadarDevice* dev);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Serial_AddRadarDeviceListener(IRadarDevice* dev,
                                                                          IRadarDeviceListener* listener,
                                                                          uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Serial_DelRadarDeviceListener(IRadarDevice* dev,
                                                                          IRadarDeviceListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Serial_DelAllRadarDeviceListener(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Serial_OpenByPortNum(IRadarDevice* dev, int port, uint32_t baud,
                                                                int byteSize, int parity, int stopBits,
                                                                uint32_t protocolVersion, int keepCmdMode,
                                                                int readVersion, int readSerial, uint32_t timeoutMs,
                                                                uint32_t cleanMs);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Serial_OpenByPortName(IRadarDevice* dev, const char* portName,
                                                                 uint32_t baud, int byteSize, int parity, int stopBits,
                                                                 uint32_t protocolVersion, int keepCmdMode,
                                                                 int readVersion, int readSerial, uint32_t timeoutMs,
                                                                 uint32_t cleanMs);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Serial_Close(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortNum(
    int port, uint32_t baud, int byteSize, int parity, int stopBits, uint32_t protocolVersion, int keepCmdMode,
    int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs, CBaseStringA* version,
    CBaseStringA* serial);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Serial_IsRadarDevice_ByPortName(
    const char* portName, uint32_t baud, int byteSize, int parity, int stopBits, uint32_t protocolVersion,
    int keepCmdMode, int readVersion, int readSerial, uint32_t timeoutMs, uint32_t cleanMs, CBaseStringA* version,
    CBaseStringA* serial);

// ---- Talon4 ----
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Talon4_GetDefault();
VRX_C_EXPORT IRadarDevice* VRX_Interface_RadarDevice_Talon4_Create();
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon4_Destroy(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Talon4_Open(IRadarDevice* dev, const char* ip, int dataPort, int cmdPort,
                                                       void* connectArg, uint32_t protocolVersion, int keepCmdMode,
                                                       int readVersion, int readSerial, uint32_t timeoutMs,
                                                       uint32_t cleanMs);
VRX_C_EXPORT void VRX_Interface_RadarDevice_Talon4_Close(IRadarDevice* dev);
VRX_C_EXPORT uint32_t VRX_Interface_RadarDevice_Talon4_GetProtocolVersion(IRadarDevice* dev);
VRX_C_EXPORT int VRX_Interface_RadarDevice_Talon4_IsRadarDevice(const char* ip, int dataPort, int cmdPort,
                                                                void* connectArg, uint32_t protocolVersion,
                                                                int keepCmdMode, int readVersion, int readSerial,
                                                                uint32_t timeoutMs, uint32_t cleanMs,
                                                                CBaseStringA* version, CBaseStringA* serial);

// ---- detection (settings from gRadarParameter) ----
// The serial port number of a board that answered, 0 for none.
VRX_C_EXPORT int VRX_Interface_RadarDevice_DetectSerialRadarPort(CBaseStringA* version, CBaseStringA* serial);
// The source kind found (0 none); *port (may be null) gets the detected port.
VRX_C_EXPORT int VRX_Interface_RadarDevice_DetectRadarDevice(CBaseStringA* version, CBaseStringA* serial, int* port);

