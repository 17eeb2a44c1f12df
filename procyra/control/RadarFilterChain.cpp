/*
 * Turns a parameter record into one data filter and links the filters into a tree that starts at
 * the source. The choice looks at the driver type first; only for the transfer and factory drivers
 * do data type, DSP output and chip decide further. The choosing functions keep no state and
 * change nothing. The build step makes the same choice again, so the record must not change
 * between asking for the current filter and building, or the two answers can differ.
 */
#include "procyra/control/RadarFilterChain.h"

#include "commora/DbgOutput.h"
#include "procyra/device/RadarDeviceKinds.h"
#include "procyra/parameter/RadarChipTraits.h"

namespace {

// Indexed by the kind's value, so the order must follow the enumeration. The array size comes from
// the count, so a kind added without a name here would leave a null pointer in the last entry.
constexpr const char* kKindNames[RADAR_DATA_FILTER_KIND_COUNT] = {
    "Raw",          "Garnet_1DFFT",  "Garnet_2DFFT",  "Garnet_2DFFTPeak", "OnyxV_1DFFT", "OnyxV_2DFFT",
    "OnyxV_Raw",    "QuartzB_1DFFT", "QuartzB_2DFFT", "QuartzC_1DFFT",    "QuartzC_2DFFT", "OnyxIV",
    "QuartzA",      "Bist",          "ZTG",           "VS0A",             "VS0B",        "VS10",
    "ABD",          "GR",
};

// The chip-specific 1D or 2D filter of the three chips that have their
// own, or fallback for every other chip.
eRADAR_DATA_FILTER_KIND ByChip(int chip, eRADAR_DATA_FILTER_KIND onyxV, eRADAR_DATA_FILTER_KIND quartzB,
                               eRADAR_DATA_FILTER_KIND quartzC, eRADAR_DATA_FILTER_KIND fallback) {
  switch (chip) {
    case RADAR_CHIP_ONYX_V: return onyxV;
    case RADAR_CHIP_QUARTZ_B: return quartzB;
    case RADAR_CHIP_QUARTZ_C: return quartzC;
    default: return fallback;
  }
}

// Quartz A and the Garnet chips are tested first because ByChip knows neither and would give them
// the raw fallback. Onyx IV matches no test and does end at the raw filter.
eRADAR_DATA_FILTER_KIND ChooseDsRaw(int chip) {
  if (chip == RADAR_CHIP_QUARTZ_A) return RADAR_DATA_FILTER_QUARTZA;
  if (RadarChip_IsGarnet(chip)) return RADAR_DATA_FILTER_GARNET_1DFFT;
  return ByChip(chip, RADAR_DATA_FILTER_ONYXV_1DFFT, RADAR_DATA_FILTER_QUARTZB_1DFFT, RADAR_DATA_FILTER_QUARTZC_1DFFT,
                RADAR_DATA_FILTER_RAW);
}

eRADAR_DATA_FILTER_KIND ChooseIoRaw(const tagRADAR_CHIP_CONFIG_INFO& c) {
  const int chip = c.ChipType;
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_IO) {
    if (chip == RADAR_CHIP_ONYX_V) return RADAR_DATA_FILTER_ONYXV_RAW;
    // Both conditions are needed: Quartz A with BistData 1 still gets the raw filter.
    if (c.BistData && RadarChip_HasUnframedSelfTest(chip))
      return RADAR_DATA_FILTER_BIST;
    return RADAR_DATA_FILTER_RAW;
  }
  // Over LVDS only Quartz B and C have their own filter. Onyx V gets the raw one here, although
  // the ds_raw rules would give it its 1D filter.
  if (c.DspOutputType == RADAR_DSP_OUTPUT_ADC_LVDS) {
    if (chip == RADAR_CHIP_QUARTZ_B) return RADAR_DATA_FILTER_QUARTZB_1DFFT;
    if (chip == RADAR_CHIP_QUARTZ_C) return RADAR_DATA_FILTER_QUARTZC_1DFFT;
    return RADAR_DATA_FILTER_RAW;
  }
  // Every other output type follows the ds_raw rules, so Quartz A over SPI gets the Quartz A
  // filter.
  return ChooseDsRaw(chip);
}

eRADAR_DATA_FILTER_KIND ChooseChipData(const tagRADAR_CHIP_CONFIG_INFO& c) {
  const int chip = c.ChipType;
  switch (c.DataType) {
    case RADAR_DATA_IO_RAW: return ChooseIoRaw(c);
    case RADAR_DATA_DS_RAW: return ChooseDsRaw(chip);
    case RADAR_DATA_1DFFT:
      return ByChip(chip, RADAR_DATA_FILTER_ONYXV_1DFFT, RADAR_DATA_FILTER_QUARTZB_1DFFT,
                    RADAR_DATA_FILTER_QUARTZC_1DFFT, RADAR_DATA_FILTER_GARNET_1DFFT);
    case RADAR_DATA_2DFFT:
      return ByChip(chip, RADAR_DATA_FILTER_ONYXV_2DFFT, RADAR_DATA_FILTER_QUARTZB_2DFFT,
                    RADAR_DATA_FILTER_QUARTZC_2DFFT, RADAR_DATA_FILTER_GARNET_2DFFT);
    case RADAR_DATA_2DFFT_PEAK: return RADAR_DATA_FILTER_GARNET_2DFFT_PEAK;
    case RADAR_DATA_HAS_RAW:
    case RADAR_DATA_HAS_RDM:
    case RADAR_DATA_HAS_FFT:
      if (chip == RADAR_CHIP_ONYX_IV) return RADAR_DATA_FILTER_ONYXIV;
      if (chip == RADAR_CHIP_QUARTZ_A) return RADAR_DATA_FILTER_QUARTZA;
      return RADAR_DATA_FILTER_GARNET_1DFFT;
    default: return RADAR_DATA_FILTER_GARNET_1DFFT;
  }
}

void Link(IBaseDataFollowFilter* from, IBaseDataFollowFilter* to, const char* role) {
  if (!to) {
    DbgOutputA(3, "%s: no %s filter in this build, left out of the chain\r\n", from->GetName(), role);
    return;
  }
  from->AddOutput(to);
}

}  // namespace

const char* RadarFilterChain_GetKindName(int kind) {
  return kind >= 0 && kind < RADAR_DATA_FILTER_KIND_COUNT ? kKindNames[kind] : "Unknown";
}

bool RadarFilterChain_IsChipDataDriver(int driverType) {
  return driverType == RADAR_DRIVER_TRANSFER || driverType == RADAR_DRIVER_FACTORY;
}

bool RadarFilterChain_IsResultDriver(int driverType) {
  // Relies on the result drivers having consecutive values, 10 to 13. A new result driver outside
  // that range would get only the network output.
  return driverType >= RADAR_DRIVER_ALGORITHM_ZTG && driverType <= RADAR_DRIVER_ALGORITHM_GR;
}

eRADAR_DATA_FILTER_KIND RadarFilterChain_ChooseDataFilter(const tagRADARPARAMETER* param) {
  if (!param) return RADAR_DATA_FILTER_GARNET_1DFFT;
  const tagRADAR_CHIP_CONFIG_INFO& c = param->CHIPCONFIGINFO;
  switch (c.DriverType) {
    case RADAR_DRIVER_TRANSFER:
    case RADAR_DRIVER_FACTORY: return ChooseChipData(c);
    case RADAR_DRIVER_ALGORITHM_ZTG: return RADAR_DATA_FILTER_ZTG;
    case RADAR_DRIVER_ALGORITHM_VS:
      if (param->VITALSIGN.Version == RADAR_VITALSIGN_0B) return RADAR_DATA_FILTER_VS0B;
      if (param->VITALSIGN.Version == RADAR_VITALSIGN_1_0) return RADAR_DATA_FILTER_VS10;
      return RADAR_DATA_FILTER_VS0A;
    case RADAR_DRIVER_ALGORITHM_ABD: return RADAR_DATA_FILTER_ABD;
    case RADAR_DRIVER_ALGORITHM_GR: return RADAR_DATA_FILTER_GR;
    default: return RADAR_DATA_FILTER_GARNET_1DFFT;
  }
}

IBaseDataFollowFilter* RadarFilterChain_GetCurrentDataFilter(const tagRADARPARAMETER* param,
                                                             const tagRADAR_FILTER_CHAIN_MEMBERS& members) {
  eRADAR_DATA_FILTER_KIND kind = RadarFilterChain_ChooseDataFilter(param);
  // The result can still be null when the Garnet member is missing too, so the caller has to test
  // it.
  if (IBaseDataFollowFilter* filter = members.dataFilters[kind]) return filter;
  DbgOutputA(3, "RadarFilterChain: no %s data filter in this build, using Garnet_1DFFT\r\n",
             RadarFilterChain_GetKindName(kind));
  return members.dataFilters[RADAR_DATA_FILTER_GARNET_1DFFT];
}

void RadarFilterChain_Build(const tagRADARPARAMETER* param, const tagRADAR_FILTER_CHAIN_MEMBERS& m) {
  IBaseDataFollowFilter* source = m.source;
  if (!source || !param) return;
  // Old links must go before new ones are added, or the previous start's filters would stay
  // connected. A null record returns earlier and leaves the old chain as it was.
  source->RemoveAllOutput();
  const tagRADAR_CHIP_CONFIG_INFO& c = param->CHIPCONFIGINFO;
  const tagRADAR_DEVICE_KIND* row = RadarDeviceKind_Find(c.SourceType);
  // A source type without a table row counts as served. The network output is linked first and so
  // precedes the data filter among the outputs.
  if ((!row || row->servedOnNetwork) && param->NETDATA.EnableOutput) Link(source, m.netOutput, "network output");

  if (RadarFilterChain_IsChipDataDriver(c.DriverType)) {
    IBaseDataFollowFilter* data = RadarFilterChain_GetCurrentDataFilter(param, m);
    if (!data) {
      DbgOutputA(3, "%s: no data filter in this build, chain ends at the source\r\n", source->GetName());
      return;
    }
    source->AddOutput(data);
    if (m.objectDetectEnable) {
      const int type = param->OBJECTDETECT.ObjectDetectType;
      if (type == RADAR_OBJECT_DETECT_RVA || type == RADAR_OBJECT_DETECT_MOD) Link(data, m.mod, "MOD process");
      if (type == RADAR_OBJECT_DETECT_ZMR) Link(data, m.zmr, "ZMR process");
    }
    if (m.abdEnable) Link(data, m.abd, "ABD process");
    if (m.vitalSignEnable) {
      // There is no process filter for version 1.0, so it shares VS0A with every version other
      // than 0.B.
      if (param->VITALSIGN.Version == RADAR_VITALSIGN_0B)
        Link(data, m.vs0b, "VS0B process");
      else
        Link(data, m.vs0a, "VS0A process");
    }
    if (m.chirpOutputListenerCount > 0) Link(data, m.chirpOutput, "chirp output");
    return;
  }
  if (RadarFilterChain_IsResultDriver(c.DriverType)) {
    // Takes the chosen member directly, without the Garnet fallback: a missing result filter is
    // left out, and the source keeps at most its network output.
    eRADAR_DATA_FILTER_KIND kind = RadarFilterChain_ChooseDataFilter(param);
    Link(source, m.dataFilters[kind], RadarFilterChain_GetKindName(kind));
  }
}
