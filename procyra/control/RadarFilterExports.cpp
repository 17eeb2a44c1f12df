/*
 * Flat functions through which a client adds and removes listeners and sets options on the filters
 * owned by the global controller. Each call looks up its filter and forwards the arguments;
 * nothing is stored here. Most targets are fixed, but parse-result and vital-sign listeners go to
 * whichever filter the global record selects at that moment, while their removal visits every
 * candidate. The record should therefore be filled in before such a listener is added.
 */
#include "procyra/control/RadarFilterExports.h"

#include "procyra/control/RadarControl.h"

namespace {

// These accessors ask the controller on every call, so no filter pointer outlives the call that
// needed it. The exports use the result without a test and depend on the controller having the
// filter.
CRadarSourceFilter* Source() { return gRadarControl.GetSource(); }
CRadarDataSaver* Saver() { return gRadarControl.GetSource()->GetDataSaver(); }
CRadarProcessFilter_MOD* MOD() { return gRadarControl.GetMODFilter(); }
CRadarDataFilter_ZTG* ZTG() { return gRadarControl.GetZTGFilter(); }
// Two filters deal with ABD: this one takes the on-board results of driver type 12, while
// ABDProcess() hangs behind a chip-data filter. They keep separate listeners.
CRadarDataFilter_ABD* ABDResult() { return gRadarControl.GetABDFilter(); }
CRadarDataFilter_GR* GestureResult() { return gRadarControl.GetGRFilter(); }
CRadarOutputFilter_Chirp* ChannelOutput() { return gRadarControl.GetChirpOutputFilter(); }
CRadarProcessFilter_ZMR* ZMR() { return gRadarControl.GetZMRFilter(); }
CRadarProcessFilter_ABD* ABDProcess() { return gRadarControl.GetABDProcessFilter(); }

// The vital-sign filters of one exported family. Add goes to the one the
// record's Version names now (1 VS0B, 2 VS10 where the family has it, any
// other VS0A); Del and DelAll reach every one an Add may have chosen.
struct VitalSignFamily {
  // The two functions below fill these by position, so the order of the three members must not
  // change.
  IRadarVitalSignFilter* vs0a;
  IRadarVitalSignFilter* vs0b;
  IRadarVitalSignFilter* vs10;  // null: the family has no VS10

  // The version is read at the time of the call. If it changes later, the listener stays where it
  // was and has to be added again to reach the newly selected filter.
  void Add(IRadarVitalSignListener* listener, uint64_t context) const {
    const int version = gRadarParameter.VITALSIGN.Version;
    // In a family without VS10, version 2 selects null and falls back to VS0A. The chain build
    // also links VS0A for that version, so the listener lands on the filter that runs.
    IRadarVitalSignFilter* f = version == RADAR_VITALSIGN_0B ? vs0b : version == RADAR_VITALSIGN_1_0 ? vs10 : vs0a;
    (f ? f : vs0a)->AddVitalSignListener(listener, context);
  }
  void Del(IRadarVitalSignListener* listener) const {
    for (IRadarVitalSignFilter* f : {vs0a, vs0b, vs10})
      if (f) f->DelVitalSignListener(listener);
  }
  void DelAll() const {
    for (IRadarVitalSignFilter* f : {vs0a, vs0b, vs10})
      if (f) f->DelAllVitalSignListener();
  }
};

VitalSignFamily VitalSignResultFilters() {
  return {gRadarControl.GetVS0AFilter(), gRadarControl.GetVS0BFilter(), gRadarControl.GetVS10Filter()};
}
// The null is what marks this family as having no VS10: Add then falls back to VS0A, and the
// removals skip the entry.
VitalSignFamily VitalSignProcessFilters() {
  return {gRadarControl.GetVS0AProcessFilter(), gRadarControl.GetVS0BProcessFilter(), nullptr};
}

// The data filter the chain runs for the current record (never null: the
// chooser falls back to the Garnet range-FFT filter).
CRadarDataFilter* CurrentDataFilter() {
  // The cast gives null both for a null pointer and for an object of another class; either way the
  // Garnet filter is used.
  auto* filter = dynamic_cast<CRadarDataFilter*>(gRadarControl.GetCurrentDataFilter());
  return filter ? filter : gRadarControl.GetGarnet1DFFTFilter();
}

// Calls fn on every data filter a listener may have been added to: the
// record may have chosen another filter since the listener was added, and
// a removal must not leave it behind in the old one.
template <typename Fn>
void ForEveryDataFilter(Fn&& fn) {
  // Covers the on-board result kinds too, because the chooser can name them for driver types 10 to
  // 13.
  for (int kind = 0; kind < RADAR_DATA_FILTER_KIND_COUNT; ++kind)
    fn(gRadarControl.GetDataFilter(static_cast<eRADAR_DATA_FILTER_KIND>(kind)));
}

}  // namespace

uint64_t VRX_Interface_RadarSourceFilter_GetTransferSpeed() { return Source()->GetTransferSpeed(); }
void VRX_Interface_RadarSourceFilter_Add_SourceDataListener(IRadarSourceDataListener* listener, uint64_t context) {
  Source()->AddSourceDataListener(listener, context);
}
// Removal goes by the listener alone; the context given when adding is not needed.
void VRX_Interface_RadarSourceFilter_Del_SourceDataListener(IRadarSourceDataListener* listener) {
  Source()->DelSourceDataListener(listener);
}
void VRX_Interface_RadarSourceFilter_DelAll_SourceDataListener() { Source()->DelAllSourceDataListener(); }

void VRX_Interface_RadarSourceFilter_SetFileOutputPath(const wchar_t* folder) {
  // Zero-filled, and the loop writes index 258 at most, so the text always ends in a zero. A path
  // of 300 characters is cut to its first 259.
  wchar_t cut[260] = {};
  // The pointer is tested before it is read, so a null folder passes an empty path on.
  for (int i = 0; folder && i < 259 && folder[i]; ++i) cut[i] = folder[i];
  Saver()->SetRootPath(cut);
}
// The saver settings below are passed on unchanged, with no range check at this level.
void VRX_Interface_RadarSourceFilter_SetFileOutputLimitSize(int megabytes) { Saver()->SetLimitSize(megabytes); }
void VRX_Interface_RadarSourceFilter_SetFileOutputLimitCount(int count) { Saver()->SetLimitCount(count); }
void VRX_Interface_RadarSourceFilter_SetFileOutputOverrideMode(int on) { Saver()->SetOverrideMode(on); }
void VRX_Interface_RadarSourceFilter_SetFileOutputCompress(int on) { Saver()->SetCompress(on); }
void VRX_Interface_RadarSourceFilter_SetFileOutputNameFormat(int useSystemTime) {
  Saver()->SetNameUseSystemTime(useSystemTime);
}
void VRX_Interface_RadarSourceFilter_StartSaveToFile(int channelData) { Saver()->StartSaveToFile(channelData); }
void VRX_Interface_RadarSourceFilter_StopSaveToFile() { Saver()->StopSaveToFile(); }
int VRX_Interface_RadarSourceFilter_IsSaveingFile() { return Saver()->IsSaving(); }
int VRX_Interface_RadarSourceFilter_GetSaveFileError(CBaseStringA* text) { return Saver()->GetFailure(text); }

void VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(IRadarDataParseResultListener* listener,
                                                                    uint64_t context) {
  // Only one filter gets the listener. Added with Garnet D and 1D FFT data, it sits on
  // Garnet_1DFFT; if the data type then becomes 2D FFT, the chain runs Garnet_2DFFT and the
  // listener has to be added again.
  CurrentDataFilter()->AddDataParseResultListener(listener, context);
}
void VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(IRadarDataParseResultListener* listener) {
  // The delete also goes to filters that never had this listener, since no record is kept of where
  // it was added.
  ForEveryDataFilter([listener](CRadarDataFilter* f) { f->DelDataParseResultListener(listener); });
}
void VRX_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener() {
  ForEveryDataFilter([](CRadarDataFilter* f) { f->DelAllDataParseResultListener(); });
}

void VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                uint64_t context) {
  // Reaches the ZTG filter whatever the record says, so a listener can be added ahead of time. The
  // chain links this filter only for driver type 10.
  ZTG()->AddObjectDetectListener(listener, context);
}
void VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(IRadarObjectDetectListener* listener) {
  ZTG()->DelObjectDetectListener(listener);
}
void VRX_Interface_RadarDataFilter_ZTG_DelAll_ObjectDetectListener() { ZTG()->DelAllObjectDetectListener(); }
void VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(int useComputed, double metresPerBin) {
  ZTG()->SetCustomRadarRangeResolution(useComputed, metresPerBin);
}

void VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(IRadarVitalSignListener* listener, uint64_t context) {
  // This family has a VS10 filter, so version 2 goes there and not to VS0A as it does for the
  // process filters.
  VitalSignResultFilters().Add(listener, context);
}
void VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(IRadarVitalSignListener* listener) {
  VitalSignResultFilters().Del(listener);
}
void VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener() {
  VitalSignResultFilters().DelAll();
}

void VRX_Interface_RadarDataFilter_ABD_Add_ABDResultListener(IRadarABDResultListener* listener, uint64_t context) {
  ABDResult()->AddABDResultListener(listener, context);
}
void VRX_Interface_RadarDataFilter_ABD_Del_ABDResultListener(IRadarABDResultListener* listener) {
  ABDResult()->DelABDResultListener(listener);
}
void VRX_Interface_RadarDataFilter_ABD_DelAll_ABDResultListener() { ABDResult()->DelAllABDResultListener(); }
void VRX_Interface_RadarDataFilter_GR_Add_GestureRecognizeListener(IRadarGestureRecognizeListener* listener,
                                                                   uint64_t context) {
  // For on-board gestures of driver type 13. Gestures found by the MOD detector have their own
  // list, although the listener type is the same.
  GestureResult()->AddGestureRecognizeListener(listener, context);
}
void VRX_Interface_RadarDataFilter_GR_Del_GestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
  GestureResult()->DelGestureRecognizeListener(listener);
}
void VRX_Interface_RadarDataFilter_GR_DelAll_GestureRecognizeListener() {
  GestureResult()->DelAllGestureRecognizeListener();
}

void VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(IRadarChannelDataListener* listener, uint64_t context) {
  // The chain links the chirp output only if it has a listener when the chain is built. A first
  // listener added after that waits for the next build.
  ChannelOutput()->AddChannelDataListener(listener, context);
}
void VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(IRadarChannelDataListener* listener) {
  ChannelOutput()->DelChannelDataListener(listener);
}
void VRX_Interface_RadarOutputFilter_DelAll_ChannelDataListener() { ChannelOutput()->DelAllChannelDataListener(); }

void VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                   uint64_t context) {
  // This list belongs to the detector inside the MOD filter and not to the filter itself.
  MOD()->Detector().ObjectDetectListeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(IRadarObjectDetectListener* listener) {
  MOD()->Detector().ObjectDetectListeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_MOD_DelAll_ObjectDetectListener() {
  MOD()->Detector().ObjectDetectListeners().DelAllListener();
}
void VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(IRadarDataProcessListener* listener,
                                                                  uint64_t context) {
  // Filter and detector each keep a list of data-process listeners, so the listener goes into
  // both. The two removals below must keep touching both as well, or one list would go on holding
  // the listener.
  MOD()->DataProcessListeners().AddListener(listener, context);
  MOD()->Detector().DataProcessListeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_MOD_Del_DataProcessListener(IRadarDataProcessListener* listener) {
  MOD()->DataProcessListeners().DelListener(listener);
  MOD()->Detector().DataProcessListeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_MOD_DelAll_DataProcessListener() {
  MOD()->DataProcessListeners().DelAllListener();
  MOD()->Detector().DataProcessListeners().DelAllListener();
}
void VRX_Interface_RadarProcessFilter_MOD_Add_GestureRecognizeListener(IRadarGestureRecognizeListener* listener,
                                                                       uint64_t context) {
  // The gesture list lies one level deeper, in the gesture part of the detector.
  MOD()->Detector().Gesture().Listeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_MOD_Del_GestureRecognizeListener(IRadarGestureRecognizeListener* listener) {
  MOD()->Detector().Gesture().Listeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_MOD_DelAll_GestureRecognizeListener() {
  MOD()->Detector().Gesture().Listeners().DelAllListener();
}
void VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(const void* points, int count) {
  // Null points are dropped here and never reach the filter; the count is passed on as given.
  if (!points) return;
  MOD()->AddHorzDetectBound(points, count);
}
void VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound() { MOD()->ClearHorzDetectBound(); }

void VRX_Interface_RadarProcessFilter_Add_ABDListener(IRadarABDResultListener* listener, uint64_t context) {
  // For ABD computed from chip data. The filter is in the chain only when the ABD flag was set at
  // the build.
  ABDProcess()->ABDListeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_Del_ABDListener(IRadarABDResultListener* listener) {
  ABDProcess()->ABDListeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_DelAll_ABDListener() { ABDProcess()->ABDListeners().DelAllListener(); }

void VRX_Interface_RadarProcessFilter_Add_VitalSignListener(IRadarVitalSignListener* listener, uint64_t context) {
  // The version picks the filter as for the on-board family, except that version 2 goes to VS0A.
  VitalSignProcessFilters().Add(listener, context);
}
void VRX_Interface_RadarProcessFilter_Del_VitalSignListener(IRadarVitalSignListener* listener) {
  VitalSignProcessFilters().Del(listener);
}
void VRX_Interface_RadarProcessFilter_DelAll_VitalSignListener() {
  VitalSignProcessFilters().DelAll();
}

void VRX_Interface_RadarProcessFilter_ZMR_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                   uint64_t context) {
  // Unlike MOD, the ZMR filter holds this list itself. It is linked only when detection is enabled
  // with the ZMR type, so it never runs beside MOD.
  ZMR()->ObjectDetectListeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_ZMR_Del_ObjectDetectListener(IRadarObjectDetectListener* listener) {
  ZMR()->ObjectDetectListeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_ZMR_DelAll_ObjectDetectListener() {
  ZMR()->ObjectDetectListeners().DelAllListener();
}
void VRX_Interface_RadarProcessFilter_ZMR_Add_DataProcessListener(IRadarDataProcessListener* listener,
                                                                  uint64_t context) {
  // One list is enough here, where MOD needs the listener in two.
  ZMR()->DataProcessListeners().AddListener(listener, context);
}
void VRX_Interface_RadarProcessFilter_ZMR_Del_DataProcessListener(IRadarDataProcessListener* listener) {
  ZMR()->DataProcessListeners().DelListener(listener);
}
void VRX_Interface_RadarProcessFilter_ZMR_DelAll_DataProcessListener() {
  ZMR()->DataProcessListeners().DelAllListener();
}
void VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(const void* points, int count) {
  ZMR()->AddDetectBound(points, count);
}
void VRX_Interface_RadarProcessFilter_ZMR_ClearDetectBound() { ZMR()->ClearDetectBound(); }
