// The radar controller: the one global object that owns the pipeline.
//
// It holds the source filter, one device per row of the device-kind table
// (CRadarDeviceSet) and every data, result, process and output filter.
// Constructed when the library loads, it fills gRadarParameter with
// defaults and names every filter; nothing is opened and no thread runs
// until an application calls the exported RadarCtrl functions. A run is:
// OpenDevice (optional for replay, the network client and the simulator),
// Start, then the exports' stop (source Stop and RemoveAllOutput) and
// CloseDevice. CloseDevice closes the device that OpenDevice opened,
// whatever the record names by then, and the network output's servers; a
// Start without [NETDATA] EnableOutput closes servers left from an earlier
// run.
//
// The current device: the file device while replaying, else the one of
// the row of [CHIPCONFIGINFO] SourceType (none for a value without a row).
// Opening, configuring and readying it for a run are that row's steps.
//
// Threads of a run (names as the OS shows them are cut to 15 characters):
//
// | thread                       | runs                                   | locks it takes                        | listener calls                                 |
// |------------------------------|----------------------------------------|---------------------------------------|------------------------------------------------|
// | controlling (GUI)            | OpenDevice, Start, Stop, Pause,        | device command locks, output lists,   | device connect/disconnect (open, close)        |
// |                              | Resume, ResetData, CloseDevice,        | recorder, MOD filter lock             |                                                |
// |                              | register writes, listener changes      |                                       |                                                |
// | "RadarSourceFilter_Read"     | device Start/Fetch/Commit/Stop,        | source queue, recorder, device slot   | source data, device connect/disconnect/speed,  |
// |                              | recording, unwrapping, queueing        | and fetch locks                       | file data source callbacks                     |
// | "RadarSourceFilter_Write"    | data filter parsing (ProcessData),     | source queue, filter queues, recorder | extra data, parse results (data filters),      |
// |                              | network output queueing, replay pacing | (receiver files)                      | listeners called under their dispatcher's lock |
// | "<data filter>_Write"        | frames to the MOD filter and outputs   | filter queues                         | none                                           |
// | "<process filter>_Process"   | range-Doppler steps, detection         | MOD filter lock, then its queue lock  | data process and object detect listeners       |
// | "RadarOutputFilter_Net_Send" | sends to data clients                  | net output queue, data server clients | none                                           |
// | "DataServer", "CmdServer"    | accepting, reading command messages    | server client lock, handler lock      | command handler                                |
// | device receive threads       | serial and Talon4 receive rings,       | device slot lock                      | device transfer speed                          |
// |                              | "NetDataClient", "NetCmdClient"        | net client pending lock               |                                                |
//
// Every wait on these threads ends when Stop asks (events set, sends
// cancelled, fetches cancelled through CancelRead); no lock is held while
// another filter is called. The controller itself keeps no lock: its flags
// are atomics, and it reads gRadarParameter unlocked (the pipeline threads
// only read it).
#pragma once

#include "commora/BaseString.h"
#include "commora/PtrCtrl.h"
#include "procyra/control/RadarFilterChain.h"
#include "procyra/device/RadarDeviceKinds.h"
#include "procyra/device/RadarDeviceSet.h"
#include "procyra/flow/RadarSourceFilter.h"
#include "procyra/pipeline/RadarDataFilter.h"
#include "procyra/pipeline/RadarDataFilter_2DFFT.h"
#include "procyra/pipeline/RadarDataFilter_ABD.h"
#include "procyra/pipeline/RadarDataFilter_Bist.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Garnet_2DFFTPeak.h"
#include "procyra/pipeline/RadarDataFilter_OnyxIV.h"
#include "procyra/pipeline/RadarDataFilter_QuartzA.h"
#include "procyra/pipeline/RadarDataFilter_QuartzB_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_QuartzC_1DFFT.h"
#include "procyra/pipeline/RadarDataFilter_Raw.h"
#include "procyra/pipeline/RadarDataFilter_VS.h"
#include "procyra/pipeline/RadarDataFilter_ZTG.h"
#include "procyra/pipeline/RadarOutputFilter_Chirp.h"
#include "procyra/pipeline/RadarOutputFilter_Net.h"
#include "procyra/processing/RadarDataFilter_GR.h"
#include "procyra/processing/RadarProcessFilter_ABD.h"
#include "procyra/processing/RadarProcessFilter_MOD.h"
#include "procyra/processing/RadarProcessFilter_VS0A.h"
#include "procyra/processing/RadarProcessFilter_VS0B.h"
#include "procyra/processing/RadarProcessFilter_ZMR.h"

#include <atomic>

// A filter whose class this build does not have yet: it carries the
// filter's name so that the controller's set of filters is complete, drops
// anything pushed into it, and is never linked into a chain (the chain
// builder leaves a missing filter out and logs it).
class CRadarFilterPlaceholder : public CRadarDataFilter {
public:
  CRadarFilterPlaceholder() = default;
  ~CRadarFilterPlaceholder() override = default;

protected:
  void ProcessData(tagDATA_FOLLOW_BUFFER* item, int reset) override;
};

// Hands a chip data filter's per-receiver packets to the source's recorder.
class CRadarChannelDataSaverAdapter : public IRadarChannelDataSaver {
public:
  explicit CRadarChannelDataSaverAdapter(CRadarDataSaver* saver) : m_saver(saver) {}
  void SaveChannelData(int rx, const void* data, int length) override { m_saver->SaveChannelData(rx, data, length); }

private:
  CRadarDataSaver* m_saver;  // not owned; the source's recorder
};

class CRadarControl : public CRadarDeviceSet, public IRadarBoardSteps {
public:
  // Constructs the members in order, runs VRX_Interface_RadarParameter_Init
  // on gRadarParameter, names every filter and hands the data filters the
  // source's replay pacing and recorder, the result filters the pacing.
  CRadarControl();
  // Closes the network output's servers, logs, then the members go in
  // reverse order (the source last), then the devices.
  ~CRadarControl() override;
  CRadarControl(const CRadarControl&) = delete;
  CRadarControl& operator=(const CRadarControl&) = delete;

  // Opens and configures the device of the current source kind by its
  // row. 1 on success; 0 with a short English text in *error (may be null)
  // on failure, the current device then being closed.
  int OpenDevice(CBaseStringA* error, int keepCmdMode);
  // Binds the source, copies the recording settings, starts the network
  // output when asked, builds the chain and starts the source.
  void Start();
  // Close on the device OpenDevice opened (none opened: the current one),
  // then closes the network output's servers.
  void CloseDevice();

  // The chip and FPGA register lists of gRadarParameter, written to the
  // current device. 1 when all were written.
  int WriteRadarRegister() override;
  int WriteFPGARegister() override;
  int WriteRegisterList(unsigned char chipAddr, const CPtrCtrl* list);
  int WriteFPGARegisterList(const CPtrCtrl* list) override;

  // Configuration steps of OpenDevice (the rows' configure steps run
  // them). 1 on success.
  int SetDriverType(IRadarProtocol* protocol) override;
  int ConfigSysParam(IRadarProtocol* protocol, int interfaceType) override;
  int WriteTourmalineSetting(IRadarProtocol* protocol) override;
  int CheckChainFed(const char* who, int chirps, CBaseStringA* error) override;

  // The data filter for the current record (never null) and the chain build.
  IBaseDataFollowFilter* GetCurrentDataFilter();
  void BuildFilterChain();

  // The device of the current source kind; null for none.
  IRadarDevice* GetCurrentDevice();
  // The command-protocol part of the current device (serial, libusb and
  // Talon4 only); null otherwise.
  IRadarProtocol* GetCurrentProtocol();

  CRadarSourceFilter* GetSource() { return &m_source; }
  CRadarDataFilter_Garnet_1DFFT* GetGarnet1DFFTFilter() { return &m_garnet1DFFT; }
  CRadarOutputFilter_Net* GetNetOutputFilter() { return &m_outputNet; }
  CRadarProcessFilter_MOD* GetMODFilter() { return &m_processMOD; }
  CRadarProcessFilter_ZMR* GetZMRFilter() { return &m_processZMR; }
  CRadarProcessFilter_ABD* GetABDProcessFilter() { return &m_processABD; }
  CRadarProcessFilter_VS0A* GetVS0AProcessFilter() { return &m_processVS0A; }
  CRadarProcessFilter_VS0B* GetVS0BProcessFilter() { return &m_processVS0B; }
  CRadarDataFilter_ZTG* GetZTGFilter() { return &m_ztg; }
  CRadarDataFilter_VS0A* GetVS0AFilter() { return &m_vs0a; }
  CRadarDataFilter_VS0B* GetVS0BFilter() { return &m_vs0b; }
  CRadarDataFilter_VS10* GetVS10Filter() { return &m_vs10; }
  CRadarDataFilter_ABD* GetABDFilter() { return &m_abd; }
  CRadarDataFilter_GR* GetGRFilter() { return &m_gr; }
  CRadarOutputFilter_Chirp* GetChirpOutputFilter() { return &m_outputChirp; }
  // Every filter the controller owns, the source first, in construction
  // order (for listing and naming).
  int GetFilterCount() const;
  IBaseDataFollowFilter* GetFilter(int index);
  // A data or result filter by its chain kind (never null).
  CRadarDataFilter* GetDataFilter(eRADAR_DATA_FILTER_KIND kind);

  void EnableObjectDetect(int on) { m_objectDetectEnable = on; }
  void EnableABD(int on) { m_abdEnable = on; }
  void EnableVitalSign(int on) { m_vitalSignEnable = on; }
  int IsObjectDetectEnabled() const { return m_objectDetectEnable.load(); }
  int IsABDEnabled() const { return m_abdEnable.load(); }
  int IsVitalSignEnabled() const { return m_vitalSignEnable.load(); }
  void SetConfigLoaded(int loaded) { m_configLoaded = loaded; }
  int IsConfigLoaded() const { return m_configLoaded.load(); }

private:
  // Writes the lists of one segment for every chip (highest chip first).
  int WriteRegisterSegment(int segment, uint16_t code, const char* title);
  // SetRegisterSegmentInfo when the current kind speaks protocol 3 or later.
  void AnnounceSegment(uint16_t code, int count);

  // Members in construction order.
  CRadarSourceFilter m_source;
  CRadarDataFilter_Raw m_raw;
  CRadarDataFilter_Garnet_1DFFT m_garnet1DFFT;
  CRadarDataFilter_Garnet_2DFFT m_garnet2DFFT;
  CRadarDataFilter_Garnet_2DFFTPeak m_garnet2DFFTPeak;
  CRadarDataFilter_OnyxV_1DFFT m_onyxV1DFFT;
  CRadarDataFilter_OnyxV_2DFFT m_onyxV2DFFT;
  CRadarDataFilter_OnyxV_Raw m_onyxVRaw;
  CRadarDataFilter_QuartzB_1DFFT m_quartzB1DFFT;
  CRadarDataFilter_QuartzB_2DFFT m_quartzB2DFFT;
  CRadarDataFilter_QuartzC_1DFFT m_quartzC1DFFT;
  CRadarDataFilter_QuartzC_2DFFT m_quartzC2DFFT;
  CRadarDataFilter_OnyxIV m_onyxIV;
  CRadarDataFilter_QuartzA m_quartzA;
  CRadarDataFilter_Bist m_bist;
  CRadarDataFilter_ZTG m_ztg;
  CRadarDataFilter_VS0A m_vs0a;
  CRadarDataFilter_VS0B m_vs0b;
  CRadarDataFilter_VS10 m_vs10;
  CRadarDataFilter_ABD m_abd;
  CRadarDataFilter_GR m_gr;
  CRadarProcessFilter_MOD m_processMOD;
  CRadarProcessFilter_ABD m_processABD;
  CRadarProcessFilter_ZMR m_processZMR;
  CRadarProcessFilter_VS0A m_processVS0A;
  CRadarProcessFilter_VS0B m_processVS0B;
  CRadarOutputFilter_Chirp m_outputChirp;
  CRadarOutputFilter_Net m_outputNet;
  std::atomic<int> m_objectDetectEnable{0};
  std::atomic<int> m_abdEnable{0};
  std::atomic<int> m_vitalSignEnable{0};
  std::atomic<int> m_configLoaded{0};
  // The device the last successful OpenDevice opened; CloseDevice closes it.
  std::atomic<IRadarDevice*> m_openedDevice{nullptr};
  CRadarChannelDataSaverAdapter m_channelSaver{m_source.GetDataSaver()};
};

// The library's controller (defined beside gRadarParameter, after it).
extern CRadarControl gRadarControl;
