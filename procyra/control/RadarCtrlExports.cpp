/*
 * Puts a flat set of functions in front of the global controller gRadarControl and the source
 * filter, MOD filter and devices it hands out. A load fills the global record gRadarParameter, and
 * calls such as UpdateFactoryResult later read their source kind and chip count from it, so a load
 * belongs before them. Run control goes partly through the controller (Start) and partly straight
 * to the source filter (Stop, Pause, Resume). The last part finds the library's own path and logs
 * its load and unload.
 */
#include "procyra/control/RadarCtrlExports.h"

#include "commora/DbgOutput.h"
#include "procyra/control/RadarControl.h"
#include "procyra/dsp/SimdHelpers.h"
#include "procyra/flow/PipelineReplayFlag.h"
#include "procyra/parameter/RadarConfigFile.h"

#include <dlfcn.h>

namespace {

CRadarControl& Ctrl() { return gRadarControl; }

// The command-protocol part of a device; null for the kinds without one.
IRadarProtocol* ProtocolOf(IRadarDevice* device) {
  // A null device gives null as well, so callers need a single test for "no device" and "no
  // protocol".
  return device ? dynamic_cast<CRadarProtocolDevice*>(device) : nullptr;
}

}  // namespace

int VRX_Interface_RadarCtrl_LoadConfigFromFile(const wchar_t* path) {
  int result = VRX_Interface_RadarParameter_LoadFromFile(path, &gRadarParameter);
  Ctrl().SetConfigLoaded(result);
  return result;
}

int VRX_Interface_RadarCtrl_LoadConfigFromBuffer(const char* text, int length) {
  int result = VRX_Interface_RadarParameter_LoadFromBuffer(text, length, &gRadarParameter);
  Ctrl().SetConfigLoaded(result);
  return result;
}

int VRX_Interface_RadarCtrl_IsConfigLoad() { return Ctrl().IsConfigLoaded(); }

void VRX_Interface_RadarCtrl_EnableDumpProtocolBuffer(int enable) {
  // Walks every device, not just the configured one, so the setting also reaches devices that are
  // not in use at the moment.
  for (int i = 0; i < Ctrl().GetDeviceCount(); ++i)
    if (IRadarProtocol* protocol = ProtocolOf(Ctrl().GetDeviceAt(i))) protocol->EnableDumpProtocolBuffer(enable);
}

void VRX_Interface_RadarCtrl_AddRadarDeviceListener(IRadarDeviceListener* listener, uint64_t context) {
  for (int i = 0; i < Ctrl().GetDeviceCount(); ++i) Ctrl().GetDeviceAt(i)->AddRadarDeviceListener(listener, context);
}

void VRX_Interface_RadarCtrl_DelRadarDeviceListener(IRadarDeviceListener* listener) {
  for (int i = 0; i < Ctrl().GetDeviceCount(); ++i) Ctrl().GetDeviceAt(i)->DelRadarDeviceListener(listener);
}

void VRX_Interface_RadarCtrl_DelAllRadarDeviceListener() {
  for (int i = 0; i < Ctrl().GetDeviceCount(); ++i) Ctrl().GetDeviceAt(i)->DelAllRadarDeviceListener();
}

int VRX_Interface_RadarCtrl_OpenDevice(CBaseStringA* error, int keepCmdMode) {
  return Ctrl().OpenDevice(error, keepCmdMode);
}

void VRX_Interface_RadarCtrl_CloseDevice() { Ctrl().CloseDevice(); }

void VRX_Interface_RadarCtrl_Start() { Ctrl().Start(); }

void VRX_Interface_RadarCtrl_Stop() {
  // The source stops before its outputs are detached, so that it is not still delivering into a
  // chain being taken apart.
  Ctrl().GetSource()->Stop();
  Ctrl().GetSource()->RemoveAllOutput();
}

void VRX_Interface_RadarCtrl_Pause() { Ctrl().GetSource()->Pause(); }

void VRX_Interface_RadarCtrl_Resume(int resetFirst) {
  // The reset has to precede Resume; done afterwards, it could drop fresh data along with the old.
  if (!Pipeline_IsReplaying() && resetFirst) Ctrl().GetSource()->ResetData();
  Ctrl().GetSource()->Resume();
}

void VRX_Interface_RadarCtrl_ResetData() { Ctrl().GetSource()->ResetData(); }

int VRX_Interface_RadarCtrl_UpdateFactoryResult(uint32_t result) {
  const tagRADARPARAMETER& r = gRadarParameter;
  IRadarDevice* device = Ctrl().GetDevice(r.CHIPCONFIGINFO.SourceType);
  IRadarProtocol* protocol = ProtocolOf(device);
  if (!protocol) return 0;
  // Allows 500 ms per chip: 4 chips give 2000. A negative count is turned into 0 before the cast,
  // which would otherwise wrap it to a huge unsigned timeout.
  uint32_t timeout = static_cast<uint32_t>(r.CHIPCONFIGINFO.ChipCount > 0 ? r.CHIPCONFIGINFO.ChipCount : 0) * 500u;
  device->StartCmdMode(static_cast<uint32_t>(r.PROTOCOL.SupportVersion), timeout, 150);
  return protocol->UpdateFactoryResult(result);
}

// Any state but 0 counts as started, so a paused source (state 2) answers 1 here and in IsPaused.
int VRX_Interface_RadarCtrl_IsStarted() { return Ctrl().GetSource()->GetState() != 0 ? 1 : 0; }

int VRX_Interface_RadarCtrl_IsPaused() { return Ctrl().GetSource()->GetState() == 2 ? 1 : 0; }

int VRX_Interface_RadarCtrl_WriteRadarRegister() { return Ctrl().WriteRadarRegister(); }

int VRX_Interface_RadarCtrl_WriteFPGARegister() { return Ctrl().WriteFPGARegister(); }

void VRX_Interface_RadarCtrl_SetReplayFrameSpeed(double frameTimeUs) {
  // Both the source and its speed controller get the value; setting one alone would leave them
  // with different frame times.
  Ctrl().GetSource()->SetReplayFrameTimeUS(frameTimeUs);
  Ctrl().GetSource()->GetReplaySpeedController()->SetFrameTimeUS(frameTimeUs);
}

void VRX_Interface_RadarCtrl_ResetReplaySpeedCtrl() { Ctrl().GetSource()->GetReplaySpeedController()->Reset(); }

int VRX_Interface_RadarCtrl_HasIncompleteData() { return Ctrl().GetSource()->HasIncompleteData(); }

void VRX_Interface_RadarCtrl_EnableProcessFilter_ObjectDetect(int enable) { Ctrl().EnableObjectDetect(enable); }

void VRX_Interface_RadarCtrl_EnableProcessFilter_ABD(int enable) { Ctrl().EnableABD(enable); }

void VRX_Interface_RadarCtrl_EnableProcessFilter_VS(int enable) { Ctrl().EnableVitalSign(enable); }

void VRX_Interface_RadarCtrl_OnSelectWaveIndexChanged(int waveIndex) {
  // The filter gets the index that was actually stored, not the requested one, so record and
  // filter agree when the request was adjusted.
  int stored = RadarParameter_SelectWave(&gRadarParameter, waveIndex);
  Ctrl().GetMODFilter()->OnSelectWaveIndexChanged(stored);
}

// ------------------------------------------------------------------ library entry

void RadarLibrary_GetModulePath(CBaseStringA* out) {
  // dladdr looks up the loaded object that contains the given address. Passing a function of this
  // library therefore yields the library's path, not that of the host program.
  Dl_info info = {};
  if (dladdr(reinterpret_cast<void*>(&RadarLibrary_GetModulePath), &info) && info.dli_fname)
    out->Set(info.dli_fname);
  else
    out->Set("");
}

void RadarLibrary_OnAttach() {
  CBaseStringA path;
  RadarLibrary_GetModulePath(&path);
  DbgOutputA(2, "DLL_PROCESS_ATTACH: file=%s\r\n", path.GetString());
  sse_envinit();
}

void RadarLibrary_OnDetach() {
  CBaseStringA path;
  RadarLibrary_GetModulePath(&path);
  DbgOutputA(2, "DLL_PROCESS_DETACH: file=%s\r\n", path.GetString());
}
