// The operator's settings: the values of "appConfig.xml" that the main
// window holds, read and written through the settings document, and the
// file itself.
//
// The settings file lives in the program folder and is written at most
// once, at exit, when the document was modified. It is written safely:
// first to "appConfig.xml.tmp", then renamed over the old file, so a failed
// write leaves the old file as it was (logged). A file whose bytes did not
// parse is kept as "appConfig.xml.bad" before it is replaced.
//
// No Qt here, so the fuzz build compiles it as it stands. Threads: the GUI
// thread.
#pragma once

#include "scoutra/XMLParser.h"

#include <string>

// The settings document of the run and what its loading found.
struct tagSETTINGS_FILE {
  XMLParser parser;
  std::string path;       // "<program folder>appConfig.xml"
  bool unparsable = false;  // bytes came back but did not parse
  std::string original;   // those bytes, kept for "appConfig.xml.bad"
};

// Reads path into file.parser (a missing or empty file gives an empty
// document) and makes sure the settings element exists.
void LoadSettingsFile(tagSETTINGS_FILE& file, const std::string& path);
// Writes the document when it was modified (see above). 1 when nothing
// needed writing or the file was written, 0 when the write failed.
int SaveSettingsFile(tagSETTINGS_FILE& file);

// The locale name the settings' Language asks for: "ENG" "en-US", "CHS"
// "zh-cn", "CHT" "zh-tw" (any case), any other text itself (at most 31
// characters); "" for a missing or empty value, which leaves the system's.
std::string ScoutraLocaleName(const char* language);

// The longest save folder accepted, in characters.
constexpr int kMaxSaveFolderLength = 259;

class CScoutraSettings {
public:
  // Defaults; the gate range comes from "Radar_Config.ini".
  CScoutraSettings(double gateMin = 0.0, double gateMax = 31.0);

  // Reads every present, non-empty attribute of the settings element into
  // the members; SaveDataPath is made absolute against programFolder and
  // refused (default kept, logged) when longer than kMaxSaveFolderLength.
  // programFolder ends with '/'. Touches no file.
  void ReadAppConfig(XMLParser& parser, const std::string& programFolder);
  // ReadAppConfig, then creates the save folder with its parents.
  void LoadAppConfig(XMLParser& parser, const std::string& programFolder);
  // Writes SaveData and SaveDataPath (relative to programFolder) into the
  // settings element; unchanged values leave the document unmodified.
  void SaveAppConfig(XMLParser& parser, const std::string& programFolder) const;

  int saveData = 0;
  std::string saveFolder;  // absolute; empty until LoadAppConfig
  int switchAppModeOnStart = 0;
  int switchAppRetryCount = 10;
  int objectCountType = 1;  // 1 or 3
  int topViewMode = 1;
  int drawLocus = 1;
  int angleStart = -150;
  int angleStop = -30;
  int angleStep = 10;
  int sectorCount = 20;
  double gateMin;
  double gateMax;
  double radiusScale = 1.0;
  double locusRadiusScale = 0.5;
  int displayTimeMs = 2000;
  int smoothCount = 3;
  int algorithmAreaEnable = 0;
};
