/*
 * Defines the pane interface's destructor and picks the printf format of a register line from the
 * register bit type.
 */
#include "dialvex/regconfig/RegPanesNeeds.h"

#include "procyra/parameter/RadarParameter.h"

IRegSettingPane::~IRegSettingPane() = default;

const char* RegSettingItemFormat(int registerBitType) {
  switch (registerBitType) {
    case REGISTER_A16_D16: return "%04X=%04X\r\n";
    case REGISTER_A32_D32: return "%08X=%08X\r\n";
    default: return "%02X=%04X\r\n";
  }
}
