// Test helpers of the register parsers: the records the generator tests
// use, generated, and a chip's five segment lists as one list (the way the
// register window hands them to the parsers).
#pragma once

#include "procyra/registers/RegisterGenerate.h"
#include "procyra/registers/RegisterTestUtil.h"

#include <memory>

namespace regtest {

inline std::unique_ptr<tagRADARPARAMETER> InitRecord(int chipType) {
  auto p = std::make_unique<tagRADARPARAMETER>();
  VRX_Interface_RadarParameter_Init(p.get());
  p->CHIPCONFIGINFO.ChipType = chipType;
  return p;
}

inline std::unique_ptr<tagRADARPARAMETER> GarnetDRecord() {
  auto p = InitRecord(RADAR_CHIP_GARNET_D);
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 12.0;
  return p;
}

inline std::unique_ptr<tagRADARPARAMETER> GarnetERecord() {
  auto p = InitRecord(RADAR_CHIP_GARNET_E);
  p->CHIPCONFIGINFO.TxPOutdBm[0][0] = 11.0;
  return p;
}

// Quartz A and Onyx IV: four receivers, a 76-77 GHz chirp.
inline std::unique_ptr<tagRADARPARAMETER> V1Record(int chipType, double txdBm, double rxdB) {
  auto p = InitRecord(chipType);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.RxChannelBit[0] = 0xF;
  c.TxPOutdBm[0][0] = txdBm;
  c.RxGaindB[0][0] = rxdB;
  p->MULTI_WAVE_INFO.WaveInfo[0].IdleFreq = 76e9;
  p->MULTI_WAVE_INFO.WaveInfo[0].TopFreq = 77e9;
  return p;
}
inline std::unique_ptr<tagRADARPARAMETER> QuartzARecord() { return V1Record(RADAR_CHIP_QUARTZ_A, 12.0, 41.0); }
inline std::unique_ptr<tagRADARPARAMETER> OnyxIVRecord() { return V1Record(RADAR_CHIP_ONYX_IV, 12.0, 25.5); }

inline std::unique_ptr<tagRADARPARAMETER> QuartzBRecord() {
  auto p = InitRecord(RADAR_CHIP_QUARTZ_B);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.TxChannelBit[0] = 3;
  c.RxChannelBit[0] = 0xF;
  c.TxPOutdBm[0][0] = c.TxPOutdBm[0][1] = 12.0;
  for (int k = 0; k < 4; ++k) c.RxGaindB[0][k] = 31.0;
  p->MULTI_WAVE_INFO.WaveInfo[0].ChirpsPerFrame = 64;
  return p;
}

inline std::unique_ptr<tagRADARPARAMETER> QuartzCRecord() {
  auto p = InitRecord(RADAR_CHIP_QUARTZ_C);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.TxChannelBit[0] = 3;
  c.RxChannelBit[0] = 0xF;
  c.TxPOutdBm[0][0] = c.TxPOutdBm[0][1] = 12.0;
  for (int k = 0; k < 4; ++k) c.RxGaindB[0][k] = 28.0;
  return p;
}

inline std::unique_ptr<tagRADARPARAMETER> OnyxVRecord() {
  auto p = InitRecord(RADAR_CHIP_ONYX_V);
  tagRADAR_CHIP_CONFIG_INFO& c = p->CHIPCONFIGINFO;
  c.TxChannelBit[0] = 5;
  c.RxChannelBit[0] = 3;
  c.TxPOutdBm[0][0] = 4.0;
  c.RxGaindB[0][0] = c.RxGaindB[0][1] = 39.0;
  return p;
}

// The five segment lists of a chip, in order, as one list.
inline void AllSegments(const tagRADARPARAMETER* p, int chip, CPtrCtrl* out) {
  for (int s = 0; s < RADAR_REGISTER_SEGMENT_COUNT; ++s) {
    const CPtrCtrl* list = p->RegisterInfo.GetList(s, chip);
    for (int i = 0; i < list->GetCount(); ++i) out->AddU64(list->GetU64(i));
  }
}

inline void AddItems(CPtrCtrl* list, const Items& items) {
  for (auto [a, v] : items) list->AddU64(RadarRegister_MakeItem(a, v));
}

}  // namespace regtest
