// The RadarCtrl family of the exported function interface: what an
// application uses to run the radar. Thin wrappers over the library's
// controller (gRadarControl), its source filter and its devices.
//
// Threads: every function is called on the application's controlling (GUI)
// thread; none takes a lock of its own. OpenDevice, WriteRadarRegister and
// UpdateFactoryResult block for the command exchanges. Functions with an
// int result return 0 for failure; the others report failures only in the
// log of the operations they call.
#pragma once

#include "commora/BaseString.h"
#include "procyra/ProcyraExport.h"
#include "procyra/device/RadarDevice.h"

#include <cstdint>

// Loads the record gRadarParameter; the result is also kept as the
// config-loaded flag.
VRX_C_EXPORT int VRX_Interface_RadarCtrl_LoadConfigFromFile(const wchar_t* path);
VRX_C_EXPORT int VRX_Interface_RadarCtrl_LoadConfigFromBuffer(const char* text, int length);
// 0 until a load succeeded, and again after a failing one.
VRX_C_EXPORT int VRX_Interface_RadarCtrl_IsConfigLoad();
// Protocol dumps of the serial, libusb and Talon4 devices.
VRX_C_EXPORT void VRX_Interface_RadarCtrl_EnableDumpProtocolBuffer(int enable);
// On all eight devices (listener not owned).
VRX_C_EXPORT void VRX_Interface_RadarCtrl_AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_DelRadarDeviceListener(IRadarDeviceListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_DelAllRadarDeviceListener();
// Opens and configures the device of the configured source kind; 0 with a
// short English text in *error (may be null) on failure.
VRX_C_EXPORT int VRX_Interface_RadarCtrl_OpenDevice(CBaseStringA* error, int keepCmdMode);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_CloseDevice();
VRX_C_EXPORT void VRX_Interface_RadarCtrl_Start();
// Stops the source and takes the chain apart.
VRX_C_EXPORT void VRX_Interface_RadarCtrl_Stop();
VRX_C_EXPORT void VRX_Interface_RadarCtrl_Pause();
// resetFirst non-zero drops queued live data first (never while replaying).
VRX_C_EXPORT void VRX_Interface_RadarCtrl_Resume(int resetFirst);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_ResetData();
// Source kinds 1, 2 and 4 only (others: 0, nothing sent).
VRX_C_EXPORT int VRX_Interface_RadarCtrl_UpdateFactoryResult(uint32_t result);
VRX_C_EXPORT int VRX_Interface_RadarCtrl_IsStarted();
VRX_C_EXPORT int VRX_Interface_RadarCtrl_IsPaused();
VRX_C_EXPORT int VRX_Interface_RadarCtrl_WriteRadarRegister();
VRX_C_EXPORT int VRX_Interface_RadarCtrl_WriteFPGARegister();
// Replay frame time in microseconds; takes effect at once in a running replay.
VRX_C_EXPORT void VRX_Interface_RadarCtrl_SetReplayFrameSpeed(double frameTimeUs);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_ResetReplaySpeedCtrl();
VRX_C_EXPORT int VRX_Interface_RadarCtrl_HasIncompleteData();
// Host processing filters of the next start.
VRX_C_EXPORT void VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(int enable);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(int enable);
VRX_C_EXPORT void VRX_Interface_RadarCtrl_EnableProcessFilter_VS(int enable);
// The wave the host processing works on (-1 all), kept within the record's waves.
VRX_C_EXPORT void VRX_Interface_RadarCtrl_OnSelectWaveIndexChanged(int waveIndex);

// The library's own path as the loader knows it (empty when unknown).
void RadarLibrary_GetModulePath(CBaseStringA* out);
// The library's load and unload hooks: log the load ("DLL_PROCESS_ATTACH:
// file=<path>") and probe the processor; log the unload.
void RadarLibrary_OnAttach();
void RadarLibrary_OnDetach();
