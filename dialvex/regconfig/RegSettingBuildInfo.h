// What the register configuration window's title tells of the library:
// its version (four numbers) and the time it was built, fixed when the
// build was configured (UTC, or SOURCE_DATE_EPOCH when set).
#pragma once

// "1.0.0.0"
const char* RegSettingVersionText();
// "yyyy/mm/dd_hh:mm:ss"
const char* RegSettingBuildStamp();
