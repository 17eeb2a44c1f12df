#include "dialvex/regconfig/RegParamHelpers.h"

#include "procyra/parameter/RadarParameter.h"

#include <algorithm>

int GetActiveTxChannelCount(const tagRADARPARAMETER* param) {
  return std::max(RadarParameter_GetTxChannelCount(param), 1);
}

double GetChipClockMHz(const tagRADARPARAMETER* param) {
  return RadarParameter_GetChipClockMHz(param->CHIPCONFIGINFO.ChipType);
}

double GetChirpPeriodTicks(const tagRADARPARAMETER* param, int wave) {
  const tagRADAR_WAVE_INFO& w = param->MULTI_WAVE_INFO.WaveInfo[std::clamp(wave, 0, RADAR_MAX_WAVE_COUNT - 1)];
  return (w.ChirpStartTimeUS + w.ChirpUpTimeUS + w.ChirpDownTimeUS + w.ChirpStopTimeUS) * GetChipClockMHz(param);
}
