// The text form of a parameter record: "Radar_Config.ini", format version
// "1.1.6" (older versions are read with their legacy keys).
//
// The file is a sequence of blocks separated by one empty line; a block is
// a "[SECTION]" header line, "Key = value" lines and "#" comment lines;
// every line ends with "\r\n". The register sections follow the settings.
//
// Reading never fails on content: unknown keywords take their fallback,
// unknown lines are skipped (most sections log "Unknown tag in [%s]
// Field!" at level 2), numbers read like atoi/atof. Counts are clamped to
// the record's capacities (ChipCount 1..4, WaveCount 1..4, TourmalineCount
// 0..2) as they are read. Blanks and tabs around keys, "=", list items and
// keywords are ignored; only DataPath and ServerAddr keep inner blanks.
//
// Paths: DataPath is stored relative to the program folder; a Windows drive
// path (the default "C:\RadarData") means the folder of that name under the
// program folder. A relative file path given to LoadFromFile or SaveToFile
// is taken relative to the program folder as well.
//
// Threads: no state is shared between calls; each call works on the record
// it is given, which its caller owns.
#pragma once

#include "commora/BaseString.h"
#include "procyra/ProcyraExport.h"
#include "procyra/parameter/RadarParameter.h"

constexpr const char* RADAR_CONFIG_VERSION = "1.1.6";
constexpr const wchar_t* RADAR_CONFIG_FILE_NAME = L"Radar_Config.ini";

// Appends the whole file text for p to out (out is not cleared).
VRX_C_EXPORT void VRX_Interface_RadarParameter_SaveToBuffer(CBaseStringA* out, const tagRADARPARAMETER* p);
// Writes the file text as the whole file. Returns 1 when every byte was
// written; a failed write returns 0 and logs at level 3 (callers may
// ignore the result).
VRX_C_EXPORT int VRX_Interface_RadarParameter_SaveToFile(const wchar_t* path, const tagRADARPARAMETER* p);
// Replaces the whole record by the defaults and the text's values, then
// normalises. length -1 (any negative): up to the NUL. Returns 1 when the
// text holds a [VERSION] block, else 0 with the record at its defaults.
VRX_C_EXPORT int VRX_Interface_RadarParameter_LoadFromBuffer(const char* text, int length, tagRADARPARAMETER* p);
// Reads the file and loads it as LoadFromBuffer does. A missing, unreadable
// or empty file gives the defaults, an empty configuration path and 0;
// otherwise the configuration path becomes path (at most 259 characters).
VRX_C_EXPORT int VRX_Interface_RadarParameter_LoadFromFile(const wchar_t* path, tagRADARPARAMETER* p);
