// The filter families of the exported function interface: listeners of
// the source, the data filters, the on-board result filters and the
// process filters, the recorder's settings, and the detection polygons.
//
// Every function acts on a filter singleton of the library's controller
// and never fails. A listener belongs to the caller and must stay valid
// until it is removed; adding a listener already present only gives it the
// new context. Registration may come from any thread and waits while the
// filter is calling its listeners. The recorder setters last until the
// next start, which copies the record's [DATASAVE] keys over them.
#pragma once

#include "commora/BaseString.h"
#include "procyra/ProcyraExport.h"
#include "procyra/flow/RadarListeners.h"

#include <cstdint>

// ---- source and recorder ----
VRX_C_EXPORT uint64_t VRX_Interface_RadarSourceFilter_GetTransferSpeed();
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_Add_SourceDataListener(IRadarSourceDataListener* listener,
                                                                         uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_Del_SourceDataListener(IRadarSourceDataListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_DelAll_SourceDataListener();
// The recording root folder: at most its first 259 characters (null: empty).
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputPath(const wchar_t* folder);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputLimitSize(int megabytes);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputLimitCount(int count);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputOverrideMode(int on);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputCompress(int on);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_SetFileOutputNameFormat(int useSystemTime);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_StartSaveToFile(int channelData);
VRX_C_EXPORT void VRX_Interface_RadarSourceFilter_StopSaveToFile();
VRX_C_EXPORT int VRX_Interface_RadarSourceFilter_IsSaveingFile();
// 1 when the current (or last) recording lost data: a folder or file that
// could not be made or written (a full disk); text gets the first such
// failure as "<file>: <reason>".
VRX_C_EXPORT int VRX_Interface_RadarSourceFilter_GetSaveFileError(CBaseStringA* text);

// ---- the data filter the chain chooses for the current record ----
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_Add_RadarDataParseResultListener(
    IRadarDataParseResultListener* listener, uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_Del_RadarDataParseResultListener(
    IRadarDataParseResultListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_DelAll_RadarDataParseResultListener();

// ---- target-list result filter ----
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ZTG_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                             uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ZTG_Del_ObjectDetectListener(IRadarObjectDetectListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ZTG_DelAll_ObjectDetectListener();
// useComputed non-zero: each start takes the computed resolution of the
// selected wave; 0: metresPerBin stays in use.
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ZTG_Set_CustomRadarRangeResolution(int useComputed,
                                                                                   double metresPerBin);

// ---- on-board vital-sign result filters ----
// Add goes to the filter the record's VITALSIGN Version names now (1 VS0B,
// 2 VS10, any other VS0A); Del and DelAll reach all three, so a listener
// added under another version is removed too.
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_VS_Add_VitalSignListener(IRadarVitalSignListener* listener,
                                                                         uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_VS_Del_VitalSignListener(IRadarVitalSignListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_VS_DelAll_VitalSignListener();

// ---- on-board presence (ABD) and gesture result filters ----
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ABD_Add_ABDResultListener(IRadarABDResultListener* listener,
                                                                          uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ABD_Del_ABDResultListener(IRadarABDResultListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_ABD_DelAll_ABDResultListener();
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_GR_Add_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener, uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_GR_Del_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarDataFilter_GR_DelAll_GestureRecognizeListener();

// ---- channel-data output ----
// The chain attaches the output at a start only while its list is not
// empty: a listener added during a run gets data from the next start on.
VRX_C_EXPORT void VRX_Interface_RadarOutputFilter_Add_ChannelDataListener(IRadarChannelDataListener* listener,
                                                                          uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarOutputFilter_Del_ChannelDataListener(IRadarChannelDataListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarOutputFilter_DelAll_ChannelDataListener();

// ---- MOD process filter ----
// Object-detect listeners live on the filter's detector (it makes the calls).
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                                uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Del_ObjectDetectListener(IRadarObjectDetectListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_DelAll_ObjectDetectListener();
// Data-process listeners go to both the filter and its detector.
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Add_DataProcessListener(IRadarDataProcessListener* listener,
                                                                               uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Del_DataProcessListener(IRadarDataProcessListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_DelAll_DataProcessListener();
// Gesture listeners live on the detector's gesture recogniser.
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Add_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener, uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_Del_GestureRecognizeListener(
    IRadarGestureRecognizeListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_DelAll_GestureRecognizeListener();
// One polygon of count points (two 32-bit words each); fewer than 3 add
// nothing. Polygons apply from the next start and are deleted at each stop.
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_AddHorzDetectBound(const void* points, int count);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_MOD_ClearHorzDetectBound();

// ---- host presence (ABD) and vital-sign process filters ----
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_Add_ABDListener(IRadarABDResultListener* listener, uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_Del_ABDListener(IRadarABDResultListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_DelAll_ABDListener();
// Add goes to the filter the record's VITALSIGN Version names now (1 VS0B,
// any other VS0A); Del and DelAll reach both. The on-board result filters
// are never touched.
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_Add_VitalSignListener(IRadarVitalSignListener* listener,
                                                                         uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_Del_VitalSignListener(IRadarVitalSignListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_DelAll_VitalSignListener();

// ---- ZMR process filter ----
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_Add_ObjectDetectListener(IRadarObjectDetectListener* listener,
                                                                                uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_Del_ObjectDetectListener(IRadarObjectDetectListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_DelAll_ObjectDetectListener();
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_Add_DataProcessListener(IRadarDataProcessListener* listener,
                                                                               uint64_t context);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_Del_DataProcessListener(IRadarDataProcessListener* listener);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_DelAll_DataProcessListener();
// One polygon of count grid cells {forward row, lateral cells from the
// centre column} (two 32-bit words each); fewer than 3 add nothing.
// Polygons apply from the next start and are deleted at each stop.
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_AddDetectBound(const void* points, int count);
VRX_C_EXPORT void VRX_Interface_RadarProcessFilter_ZMR_ClearDetectBound();
