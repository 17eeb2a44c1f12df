// The controller: ownership of the devices and filters, binding them into
// a chain, and the run state. Opening and configuring a board is in
// RadarControlOpen.cpp.
#include "procyra/control/RadarControl.h"

#include "commora/DbgOutput.h"
#include "procyra/device/RadarDeviceKinds.h"
#include "procyra/flow/PipelineReplayFlag.h"
#include "procyra/parameter/RadarEnums.h"

// Ignores the buffer: nothing is read, changed or handed on here.
void CRadarFilterPlaceholder::ProcessData(tagDATA_FOLLOW_BUFFER*, int) {}

namespace {

// Returns the live record, not a copy, so each use sees the settings as they are at that moment.
tagRADARPARAMETER& Param() { return gRadarParameter; }

}  // namespace

// Resets the shared record to its defaults, names the filters and connects the data filters to the
// replay pacing. Constructing another controller would overwrite the settings in use.
CRadarControl::CRadarControl() {
  VRX_Interface_RadarParameter_Init(&gRadarParameter);
  struct Named {
    IBaseDataFollowFilter* filter;
    const char* name;
  };
  // The table lasts only as long as this constructor, but the names are string literals and stay
  // valid for a filter that keeps the pointer. The order matches the indices of GetFilter.
  const Named names[] = {
      {&m_source, "RadarSourceFilter"},
      {&m_raw, "RadarDataFilter_Raw"},
      {&m_garnet1DFFT, "RadarDataFilter_Garnet_1DFFT"},
      {&m_garnet2DFFT, "RadarDataFilter_Garnet_2DFFT"},
      {&m_garnet2DFFTPeak, "RadarDataFilter_Garnet_2DFFTPeak"},
      {&m_onyxV1DFFT, "RadarDataFilter_OnyxV_1DFFT"},
      {&m_onyxV2DFFT, "RadarDataFilter_OnyxV_2DFFT"},
      {&m_onyxVRaw, "RadarDataFilter_OnyxV_Raw"},
      {&m_quartzB1DFFT, "RadarDataFilter_QuartzB_1DFFT"},
      {&m_quartzB2DFFT, "RadarDataFilter_QuartzB_2DFFT"},
      {&m_quartzC1DFFT, "RadarDataFilter_QuartzC_1DFFT"},
      {&m_quartzC2DFFT, "RadarDataFilter_QuartzC_2DFFT"},
      {&m_onyxIV, "RadarDataFilter_OnyxIV"},
      {&m_quartzA, "RadarDataFilter_QuartzA"},
      {&m_bist, "RadarDataFilter_Bist"},
      {&m_ztg, "RadarDataFilter_ZTG"},
      {&m_vs0a, "RadarDataFilter_VS0A"},
      {&m_vs0b, "RadarDataFilter_VS0B"},
      {&m_vs10, "RadarDataFilter_VS10"},
      {&m_abd, "RadarDataFilter_ABD"},
      {&m_gr, "mRadarDataFilter_GR"},
      {&m_processMOD, "RadarProcessFilter_MOD"},
      {&m_processABD, "RadarProcessFilter_ABD"},
      {&m_processZMR, "RadarProcessFilter_ZMR"},
      {&m_processVS0A, "RadarProcessFilter_VS0A"},
      {&m_processVS0B, "RadarProcessFilter_VS0B"},
      {&m_outputChirp, "RadarOutputFilter_Chirp"},
      {&m_outputNet, "RadarOutputFilter_Net"},
  };
  for (const Named& n : names) n.filter->SetName(n.name);

  // The source supplies one pacing object, and the 20 data filters in the two lists below share
  // it.
  CReplaySpeedController* pacing = m_source.GetReplaySpeedController();
  CRadarDataFilter* dataFilters[] = {&m_raw,          &m_garnet1DFFT,  &m_garnet2DFFT,  &m_garnet2DFFTPeak,
                                     &m_onyxV1DFFT,   &m_onyxV2DFFT,   &m_onyxVRaw,     &m_quartzB1DFFT,
                                     &m_quartzB2DFFT, &m_quartzC1DFFT, &m_quartzC2DFFT, &m_onyxIV,
                                     &m_quartzA,      &m_bist};
  for (CRadarDataFilter* f : dataFilters) {
    f->SetReplaySpeedController(pacing);
    // These 14 filters also share one channel saver; the six result filters below get the pacing
    // alone.
    f->SetChannelDataSaver(&m_channelSaver);
  }
  CRadarDataFilter* resultFilters[] = {&m_ztg, &m_vs0a, &m_vs0b, &m_vs10, &m_abd, &m_gr};
  for (CRadarDataFilter* f : resultFilters) f->SetReplaySpeedController(pacing);
}

CRadarControl::~CRadarControl() {
  // Runs before any member is destroyed, so the servers close while the filters and devices still
  // exist.
  m_outputNet.CloseServers();
  DbgOutputA(2, "CRadarControl::~CRadarControl()\r\n");
}

// ------------------------------------------------------------------ members

IRadarDevice* CRadarControl::GetCurrentDevice() {
  // A replay takes precedence over SourceType: the file device is current whichever board the
  // record names.
  if (Pipeline_IsReplaying()) return GetFileDevice();
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(Param().CHIPCONFIGINFO.SourceType);
  // An unknown SourceType has no row and gives null, so callers must check the result.
  return row ? GetDevice(row->kind) : nullptr;
}

// Gives null in a replay, without a current device, and for a device that is not a
// CRadarProtocolDevice; the dynamic_cast decides the last case at run time.
IRadarProtocol* CRadarControl::GetCurrentProtocol() {
  if (Pipeline_IsReplaying()) return nullptr;
  IRadarDevice* device = GetCurrentDevice();
  return device ? dynamic_cast<CRadarProtocolDevice*>(device) : nullptr;
}

// The count is written here and in GetFilter's static_assert. A new filter changes both, along
// with the array there and the name table in the constructor.
int CRadarControl::GetFilterCount() const { return 28; }

// Index 0 is the source and 27 the network output; -1 or 28 gives null. Callers can walk the
// filters from 0 to GetFilterCount() - 1.
IBaseDataFollowFilter* CRadarControl::GetFilter(int index) {
  IBaseDataFollowFilter* filters[] = {
      &m_source,       &m_raw,          &m_garnet1DFFT,  &m_garnet2DFFT, &m_garnet2DFFTPeak, &m_onyxV1DFFT,
      &m_onyxV2DFFT,   &m_onyxVRaw,     &m_quartzB1DFFT, &m_quartzB2DFFT, &m_quartzC1DFFT,   &m_quartzC2DFFT,
      &m_onyxIV,       &m_quartzA,      &m_bist,         &m_ztg,          &m_vs0a,           &m_vs0b,
      &m_vs10,         &m_abd,          &m_gr,           &m_processMOD,   &m_processABD,     &m_processZMR,
      &m_processVS0A,  &m_processVS0B,  &m_outputChirp,  &m_outputNet};
  static_assert(sizeof(filters) / sizeof(filters[0]) == 28);
  return index >= 0 && index < GetFilterCount() ? filters[index] : nullptr;
}

CRadarDataFilter* CRadarControl::GetDataFilter(eRADAR_DATA_FILTER_KIND kind) {
  switch (kind) {
    case RADAR_DATA_FILTER_RAW: return &m_raw;
    case RADAR_DATA_FILTER_GARNET_2DFFT: return &m_garnet2DFFT;
    case RADAR_DATA_FILTER_GARNET_2DFFT_PEAK: return &m_garnet2DFFTPeak;
    case RADAR_DATA_FILTER_ONYXV_1DFFT: return &m_onyxV1DFFT;
    case RADAR_DATA_FILTER_ONYXV_2DFFT: return &m_onyxV2DFFT;
    case RADAR_DATA_FILTER_ONYXV_RAW: return &m_onyxVRaw;
    case RADAR_DATA_FILTER_QUARTZB_1DFFT: return &m_quartzB1DFFT;
    case RADAR_DATA_FILTER_QUARTZB_2DFFT: return &m_quartzB2DFFT;
    case RADAR_DATA_FILTER_QUARTZC_1DFFT: return &m_quartzC1DFFT;
    case RADAR_DATA_FILTER_QUARTZC_2DFFT: return &m_quartzC2DFFT;
    case RADAR_DATA_FILTER_ONYXIV: return &m_onyxIV;
    case RADAR_DATA_FILTER_QUARTZA: return &m_quartzA;
    case RADAR_DATA_FILTER_BIST: return &m_bist;
    case RADAR_DATA_FILTER_ZTG: return &m_ztg;
    case RADAR_DATA_FILTER_VS0A: return &m_vs0a;
    case RADAR_DATA_FILTER_VS0B: return &m_vs0b;
    case RADAR_DATA_FILTER_VS10: return &m_vs10;
    case RADAR_DATA_FILTER_ABD: return &m_abd;
    case RADAR_DATA_FILTER_GR: return &m_gr;
    // Covers RADAR_DATA_FILTER_GARNET_1DFFT, which has no case of its own, as well as unknown
    // values, so the result is never null.
    default: return &m_garnet1DFFT;
  }
}

// ------------------------------------------------------------------ chain

namespace {

// The chain members this build has: the filters still standing in as
// placeholders are left out (the chain builder logs each one it skips).
tagRADAR_FILTER_CHAIN_MEMBERS MakeMembers(CRadarControl* ctrl) {
  // Holds pointers to the controller's own filters, so the table must not be used after the
  // controller is gone.
  tagRADAR_FILTER_CHAIN_MEMBERS m;
  m.source = ctrl->GetSource();
  m.netOutput = ctrl->GetNetOutputFilter();
  m.mod = ctrl->GetMODFilter();
  m.zmr = ctrl->GetZMRFilter();
  m.abd = ctrl->GetABDProcessFilter();
  m.vs0a = ctrl->GetVS0AProcessFilter();
  m.vs0b = ctrl->GetVS0BProcessFilter();
  // Entries are placed by their kind, so the order of these assignments does not matter, but a new
  // kind needs its own line here besides a case in GetDataFilter.
  m.dataFilters[RADAR_DATA_FILTER_GARNET_1DFFT] = ctrl->GetGarnet1DFFTFilter();
  m.dataFilters[RADAR_DATA_FILTER_QUARTZB_1DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_QUARTZB_1DFFT);
  m.dataFilters[RADAR_DATA_FILTER_ONYXV_1DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_ONYXV_1DFFT);
  m.dataFilters[RADAR_DATA_FILTER_QUARTZC_1DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_QUARTZC_1DFFT);
  m.dataFilters[RADAR_DATA_FILTER_GARNET_2DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_GARNET_2DFFT);
  m.dataFilters[RADAR_DATA_FILTER_GARNET_2DFFT_PEAK] = ctrl->GetDataFilter(RADAR_DATA_FILTER_GARNET_2DFFT_PEAK);
  m.dataFilters[RADAR_DATA_FILTER_QUARTZB_2DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_QUARTZB_2DFFT);
  m.dataFilters[RADAR_DATA_FILTER_QUARTZC_2DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_QUARTZC_2DFFT);
  m.dataFilters[RADAR_DATA_FILTER_ONYXV_2DFFT] = ctrl->GetDataFilter(RADAR_DATA_FILTER_ONYXV_2DFFT);
  m.dataFilters[RADAR_DATA_FILTER_ZTG] = ctrl->GetZTGFilter();
  m.dataFilters[RADAR_DATA_FILTER_QUARTZA] = ctrl->GetDataFilter(RADAR_DATA_FILTER_QUARTZA);
  m.dataFilters[RADAR_DATA_FILTER_ONYXIV] = ctrl->GetDataFilter(RADAR_DATA_FILTER_ONYXIV);
  m.dataFilters[RADAR_DATA_FILTER_RAW] = ctrl->GetDataFilter(RADAR_DATA_FILTER_RAW);
  m.dataFilters[RADAR_DATA_FILTER_ONYXV_RAW] = ctrl->GetDataFilter(RADAR_DATA_FILTER_ONYXV_RAW);
  m.dataFilters[RADAR_DATA_FILTER_BIST] = ctrl->GetDataFilter(RADAR_DATA_FILTER_BIST);
  m.dataFilters[RADAR_DATA_FILTER_VS0A] = ctrl->GetVS0AFilter();
  m.dataFilters[RADAR_DATA_FILTER_VS0B] = ctrl->GetVS0BFilter();
  m.dataFilters[RADAR_DATA_FILTER_VS10] = ctrl->GetVS10Filter();
  m.dataFilters[RADAR_DATA_FILTER_ABD] = ctrl->GetABDFilter();
  m.dataFilters[RADAR_DATA_FILTER_GR] = ctrl->GetGRFilter();
  m.chirpOutput = ctrl->GetChirpOutputFilter();
  // The listener count and the three switches below are read at this moment. A listener added or a
  // switch changed later counts only when the members are collected again.
  m.chirpOutputListenerCount = ctrl->GetChirpOutputFilter()->GetChannelDataListenerCount();
  m.objectDetectEnable = ctrl->IsObjectDetectEnabled();
  m.abdEnable = ctrl->IsABDEnabled();
  m.vitalSignEnable = ctrl->IsVitalSignEnabled();
  return m;
}

}  // namespace

IBaseDataFollowFilter* CRadarControl::GetCurrentDataFilter() {
  // Collects the members afresh on each call, so the answer follows the record and switches as
  // they stand now, which need not be those the running chain was built from.
  return RadarFilterChain_GetCurrentDataFilter(&Param(), MakeMembers(this));
}

// Start calls this once the device is bound and before the source runs; a later change of the
// record does not rebuild the chain by itself.
void CRadarControl::BuildFilterChain() { RadarFilterChain_Build(&Param(), MakeMembers(this)); }

// Closes the opened device and the network servers. The exchange fetches the pointer and clears it
// in one step, so a later call does not find the same opened device again.
void CRadarControl::CloseDevice() {
  // The record may name another device by now (a detection dialog, a
  // replay): the one that was opened holds the port, claim or sockets.
  IRadarDevice* device = m_openedDevice.exchange(nullptr);
  // With no opened device noted, the current one is closed instead; in a replay that is the file
  // device.
  if (!device) device = GetCurrentDevice();
  // Still null when SourceType is unknown; the servers are closed all the same.
  if (device) device->Close();
  m_outputNet.CloseServers();
}

// ------------------------------------------------------------------ start

void CRadarControl::Start() {
  DbgOutputA(2, "Radar Control Start\r\n");
  // The device, the saver settings and the chain are changed below, so the source is stopped
  // first. This also lets Start be called again to apply a changed record.
  m_source.Stop();
  tagRADARPARAMETER& r = Param();
  const tagRADAR_DATASAVE_INFO& s = r.DATASAVE;
  // Folder names are limited to 259 characters.
  wchar_t folder[260] = {};
  // Copies up to the first zero. A path of 300 characters is cut to its first 259, and folder[259]
  // keeps its initial zero as the terminator.
  for (int i = 0; i < 259 && s.DataPath[i]; ++i) folder[i] = s.DataPath[i];
  // Stays false when SourceType matches no row, so the servers are closed further down.
  bool startOutput = false;
  if (Pipeline_IsReplaying()) {
    // The same folder setting serves both branches: a replay gives it to the file device, a live
    // run to the saver as its root path. A replay leaves the saver's settings alone.
    GetFileDevice()->SetFolder(folder);
    GetFileDevice()->SetCompressData(s.CompressData);
    m_source.SetRadarDevice(GetFileDevice());
    startOutput = true;
  } else if (const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(r.CHIPCONFIGINFO.SourceType)) {
    IRadarDevice* device = GetDevice(row->kind);
    m_source.SetRadarDevice(device);
    CRadarDataSaver* saver = m_source.GetDataSaver();
    // The limits and naming options are passed on at every live start, so changes made to the
    // record since the last run take effect here.
    saver->SetRootPath(folder);
    saver->SetLimitSize(s.DataSizeLimitMB);
    saver->SetLimitCount(s.DataCountLimit);
    saver->SetCompress(s.CompressData);
    saver->SetOverrideMode(s.UseOverrideMode);
    saver->SetNameUseSystemTime(s.FileNameUseSystemTime);
    // An optional step of the device kind; a row without one is skipped. It runs with the device
    // bound and the saver set, while the source is still stopped.
    if (row->beforeStart) row->beforeStart(device, r);
    // The row decides whether this kind is served on the network at all; EnableOutput in the
    // record must agree before servers are created.
    startOutput = row->servedOnNetwork != 0;
  }
  // The servers listen on every interface: the record's ServerAddr names
  // the board and the remote server, not a local address.
  if (startOutput && r.NETDATA.EnableOutput)
    m_outputNet.CreateServers(static_cast<uint16_t>(r.NETDATA.DataPort), static_cast<uint16_t>(r.NETDATA.CmdPort));
  else
    m_outputNet.CloseServers();  // no command port stays open from an earlier run
  // Comes after the device is chosen and before the source starts, so that the first buffer meets
  // a complete chain.
  BuildFilterChain();
  m_source.Start();
  DbgOutputA(2, "Radar Control Start Complete\r\n");
}
