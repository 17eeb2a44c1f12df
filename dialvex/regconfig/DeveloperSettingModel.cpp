/*
 * Copies the level between record and selection; the range check keeps Load from selecting an item
 * that doesn't exist.
 */
#include "dialvex/regconfig/DeveloperSettingModel.h"

#include "procyra/parameter/RadarParameter.h"

void CDeveloperSettingModel::Load() {
  const int level = m_record->CHIPCONFIGINFO.LowPowerLevel;
  SetSelection(IDC_DEV_LOW_POWER_LEVEL, level >= 0 && level < kLevelCount ? level : -1);
}

void CDeveloperSettingModel::Save() { m_record->CHIPCONFIGINFO.LowPowerLevel = Selection(IDC_DEV_LOW_POWER_LEVEL); }
