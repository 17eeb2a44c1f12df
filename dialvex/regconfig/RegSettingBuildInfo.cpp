#include "dialvex/regconfig/RegSettingBuildInfo.h"

// The build defines both for this file only (dialvex/CMakeLists.txt).
const char* RegSettingVersionText() { return VRX_DIALVEX_VERSION_TEXT; }

const char* RegSettingBuildStamp() { return VRX_DIALVEX_BUILD_STAMP; }
