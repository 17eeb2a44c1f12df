// The choice of the data filter and the links of the filter chain.
//
// Before every start the chain is rebuilt from the parameter record and
// the controller's three enable flags:
//   source -> [network output], source -> data filter -> [MOD or ZMR] [ABD]
//             [VS0A or VS0B] [chirp output]          (driver types 0 and 1)
//   source -> [network output], source -> one result filter (10 to 13)
//   source -> [network output] alone                 (any other driver type)
// The data-filter choice also tells the data-filter exports which filter's
// parse-result listeners they address.
//
// Threads: the controlling thread, while the pipeline is stopped (links
// cannot change while a filter runs).
#pragma once

#include "procyra/flow/BaseDataFollowFilter.h"
#include "procyra/parameter/RadarParameter.h"

// The data filters the chooser picks from.
enum eRADAR_DATA_FILTER_KIND {
  RADAR_DATA_FILTER_RAW = 0,
  RADAR_DATA_FILTER_GARNET_1DFFT,
  RADAR_DATA_FILTER_GARNET_2DFFT,
  RADAR_DATA_FILTER_GARNET_2DFFT_PEAK,
  RADAR_DATA_FILTER_ONYXV_1DFFT,
  RADAR_DATA_FILTER_ONYXV_2DFFT,
  RADAR_DATA_FILTER_ONYXV_RAW,
  RADAR_DATA_FILTER_QUARTZB_1DFFT,
  RADAR_DATA_FILTER_QUARTZB_2DFFT,
  RADAR_DATA_FILTER_QUARTZC_1DFFT,
  RADAR_DATA_FILTER_QUARTZC_2DFFT,
  RADAR_DATA_FILTER_ONYXIV,
  RADAR_DATA_FILTER_QUARTZA,
  RADAR_DATA_FILTER_BIST,
  RADAR_DATA_FILTER_ZTG,   // on-board target lists
  RADAR_DATA_FILTER_VS0A,  // on-board vital signs 0.A
  RADAR_DATA_FILTER_VS0B,
  RADAR_DATA_FILTER_VS10,
  RADAR_DATA_FILTER_ABD,   // on-board presence
  RADAR_DATA_FILTER_GR,    // on-board gestures
  RADAR_DATA_FILTER_KIND_COUNT
};

// Short name of a kind ("Garnet_1DFFT", ...), "Unknown" outside the enumeration.
const char* RadarFilterChain_GetKindName(int kind);

// The data filter for DriverType, DataType, DspOutputType, ChipType,
// BistData and [VITALSIGN] Version of the record; unknown values fall back
// to the Garnet range-FFT filter. Pure.
eRADAR_DATA_FILTER_KIND RadarFilterChain_ChooseDataFilter(const tagRADARPARAMETER* param);

// Whether the driver type streams chip data (0 transfer, 1 factory) or
// on-board results (10 to 13).
bool RadarFilterChain_IsChipDataDriver(int driverType);
bool RadarFilterChain_IsResultDriver(int driverType);

// The filters a chain is built from; none is owned. A null member is a
// filter this build does not have: it is left out of the chain (logged).
struct tagRADAR_FILTER_CHAIN_MEMBERS {
  IBaseDataFollowFilter* source = nullptr;
  IBaseDataFollowFilter* netOutput = nullptr;
  IBaseDataFollowFilter* dataFilters[RADAR_DATA_FILTER_KIND_COUNT] = {};
  IBaseDataFollowFilter* mod = nullptr;
  IBaseDataFollowFilter* zmr = nullptr;
  IBaseDataFollowFilter* abd = nullptr;
  IBaseDataFollowFilter* vs0a = nullptr;
  IBaseDataFollowFilter* vs0b = nullptr;
  IBaseDataFollowFilter* chirpOutput = nullptr;
  int objectDetectEnable = 0;
  int abdEnable = 0;
  int vitalSignEnable = 0;
  // Channel-data listeners of the chirp output, counted by the caller
  // under that filter's dispatcher lock just before building.
  int chirpOutputListenerCount = 0;
};

// The data filter of the current record: the chosen kind's member, or the
// Garnet range-FFT member when the chosen one is missing.
IBaseDataFollowFilter* RadarFilterChain_GetCurrentDataFilter(const tagRADARPARAMETER* param,
                                                             const tagRADAR_FILTER_CHAIN_MEMBERS& members);

// Takes the previous chain apart from the source down and links the new
// one. Nothing happens without a source.
void RadarFilterChain_Build(const tagRADARPARAMETER* param, const tagRADAR_FILTER_CHAIN_MEMBERS& members);
