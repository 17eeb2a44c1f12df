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

#include <cstdint>
#include <string>
#include <type_traits>

// The settings document of the run and what its loading found.
struct tagSETTINGS_FILE {
  XMLParser parser;
  std::string path;       // "<program folder>appConfig.xml"
  bool unparsable = false;  // bytes came back but did not parse
  std::string original;   // those bytes, kept for "appConfig.xml.bad"
  bool notRegular = false;  // a pipe, folder or device in its place: never replaced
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

// Reads the number of attribute name of node (an element named element)
// into *value when the attribute is present and not empty. A number
// outside min..max is replaced by the nearest of the two; text that is no
// number leaves *value as it was; either is logged once per element,
// attribute and text ("appConfig.xml: <element> <name>="<text>" ...").
// With integer set the number is rounded to a whole one. 1 when *value was
// set from the attribute. Nothing is written back to the document.
int ReadSettingNumber(const XMLNode& node, const char* element, const char* name, double min, double max,
                      bool integer, double* value);
template <typename T>
int ReadSetting(const XMLNode& node, const char* element, const char* name, T min, T max, T* value) {
  double number = static_cast<double>(*value);
  const int read = ReadSettingNumber(node, element, name, static_cast<double>(min), static_cast<double>(max),
                                     std::is_integral_v<T>, &number);
  if (read) *value = static_cast<T>(number);
  return read;
}
// Logs text once per run (the loaders run at every detect and start).
void LogSettingOnce(const std::string& text);
// Every text is logged again at its next use (a test that counts the lines
// must not depend on what ran before it in the same process).
void ForgetLoggedSettings();

// Usable ranges of the settings the program draws with; a value outside
// made it freeze (rings), draw nothing (display time) or run out of memory
// (marker sizes).
constexpr int kMaxSwitchAppRetryCount = 100;
constexpr int kMaxSectorCount = 100;  // below 1: the gate count; more leave no room for a marker
constexpr int kMinDisplayTimeMs = 100;
constexpr int kMaxDisplayTimeMs = 60000;
constexpr double kMinRadiusScale = 0.1;
constexpr double kMaxRadiusScale = 20.0;
constexpr double kMaxLocusRadiusScale = 20.0;
constexpr double kMaxGate = 65535.0;
constexpr uint32_t kMaxColour = 0xFFFFFF;  // a COLORREF

// The longest save folder accepted, in characters.
constexpr int kMaxSaveFolderLength = 259;

class CScoutraSettings {
public:
  // Defaults; the gate range comes from "Radar_Config.ini".
  CScoutraSettings(double gateMin = 0.0, double gateMax = 31.0);

  // Reads every present, non-empty attribute of the settings element into
  // the members; SaveDataPath is made absolute against programFolder and
  // refused (default kept, logged) when longer than kMaxSaveFolderLength
  // or not UTF-8 text (then the stored bytes are left for SaveAppConfig).
  // programFolder ends with '/'. Touches no file.
  void ReadAppConfig(XMLParser& parser, const std::string& programFolder);
  // ReadAppConfig, then creates the save folder with its parents.
  void LoadAppConfig(XMLParser& parser, const std::string& programFolder);
  // Writes SaveData and SaveDataPath (relative to programFolder) into the
  // settings element; unchanged values leave the document unmodified.
  void SaveAppConfig(XMLParser& parser, const std::string& programFolder) const;

  int saveData = 0;
  std::string saveFolder;  // absolute; empty until LoadAppConfig
  // The folder used for a SaveDataPath that is no UTF-8; while it is the
  // save folder, SaveAppConfig leaves the stored bytes alone.
  std::string refusedSaveFolder;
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
