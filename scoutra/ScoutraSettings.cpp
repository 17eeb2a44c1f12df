/*
 * Moves the operator's settings between a file, an XML document and typed members.
 * LoadSettingsFile fills the document, and LoadAppConfig then reads its attributes into a
 * CScoutraSettings. On the way back SaveAppConfig must run before SaveSettingsFile, which writes
 * only a document marked as modified. Numbers go through ReadSettingNumber, which holds them to a
 * range and reports a bad one through a process-wide set of lines already logged. A corrected
 * number stays in the members and is not put back into the document.
 */
#include "scoutra/ScoutraSettings.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/NumberText.h"
#include "commora/PathUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex gLoggedLock;
// The whole line is the key, so the same attribute with another bad value is logged again.
std::set<std::string> gLogged;
}  // namespace

void LogSettingOnce(const std::string& text) {
  std::lock_guard<std::mutex> guard(gLoggedLock);
  // insert tells in .second whether the text was new; a repeat ends here without a line.
  if (gLogged.insert(text).second) DbgOutputA(3, "%s\r\n", text.c_str());
}

void ForgetLoggedSettings() {
  std::lock_guard<std::mutex> guard(gLoggedLock);
  gLogged.clear();
}

int ReadSettingNumber(const XMLNode& node, const char* element, const char* name, double min, double max,
                      bool integer, double* value) {
  const char* text = node.GetAttribute(name);
  // A missing or empty attribute is no error: the caller's value stands and nothing is logged.
  if (!text || !*text || !value) return 0;
  // Whole numbers (also hexadecimal) first, then reals of any size.
  double number = 0.0;
  int64_t whole = 0;
  if (DigtalStringToValueA(text, -1, DIGITAL_INT64, &whole)) number = static_cast<double>(whole);
  else if (!DigtalStringToValueA(text, -1, DIGITAL_DOUBLE, &number)) number = NAN;
  char line[512];
  // NaN means that neither reading worked. It must leave before the clamp, because comparisons
  // with NaN are false and would let it through as a value.
  if (std::isnan(number)) {
    // Only 64 bytes of the text are quoted, so a long attribute cannot crowd the rest out of the
    // line.
    std::snprintf(line, sizeof line, "appConfig.xml: %s %s=\"%.64s\" is no number; %.15g is used", element, name, text,
                  *value);
    LogSettingOnce(line);
    return 0;
  }
  // Rounding comes before the range check: with a maximum of 360, "360.4" becomes 360 and is taken
  // without a log line.
  if (integer) number = std::round(number);
  // Needs min <= max. The result also fits the caller's type: for an int with the full range, 1e12
  // becomes 2147483647 before ReadSetting casts it.
  const double held = std::clamp(number, min, max);
  if (held != number) {
    std::snprintf(line, sizeof line, "appConfig.xml: %s %s=\"%.64s\" is outside %.15g..%.15g; %.15g is used", element,
                  name, text, min, max, held);
    LogSettingOnce(line);
  }
  *value = held;
  return 1;
}

void LoadSettingsFile(tagSETTINGS_FILE& file, const std::string& path) {
  file.path = path;
  file.unparsable = false;
  file.original.clear();
  unsigned char* data = nullptr;
  int size = ReadFileDataA(path.c_str(), &data);
  if (size > 0) {
    if (!file.parser.LoadFromBuffer(data, static_cast<size_t>(size))) {
      file.unparsable = true;
      // Copied with its length, so zero bytes survive, and before the buffer is released below.
      file.original.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
      DbgOutputA(3, "LoadSettingsFile: %s does not parse; it is kept as .bad when settings are written\r\n",
                 path.c_str());
    }
    ReleaseFileData(data);
  } else if (struct stat st {}; stat(path.c_str(), &st) == 0) {
    // Missing is a first start; anything else there is worth a line.
    file.notRegular = !S_ISREG(st.st_mode);
    DbgOutputA(3, "LoadSettingsFile: reading %s failed: %s; the defaults apply\r\n", path.c_str(),
               GetReadFailureReasonA(path.c_str()).c_str());
  }
  // Runs after success and failure alike, so later readers find a settings element even when the
  // file was missing or broken.
  file.parser.EnsureSettingsNode();
}

int SaveSettingsFile(tagSETTINGS_FILE& file) {
  // Asked first: an unmodified document counts as success even when the path is a pipe or did not
  // parse.
  if (!file.parser.IsModified()) return 1;
  if (file.notRegular) {
    // A pipe or a device there is the user's: never renamed over.
    DbgOutputA(3, "SaveSettingsFile: %s is not a regular file; the settings are not written\r\n", file.path.c_str());
    return 0;
  }
  // The bad bytes must be on disk before the rename below destroys their only other copy; if that
  // fails, nothing is replaced.
  if (file.unparsable) {
    std::string bad = file.path + ".bad";
    if (!WriteFileDataA(bad.c_str(), file.original.data(), static_cast<int>(file.original.size()), 0)) {
      DbgOutputA(3, "SaveSettingsFile: cannot keep %s; %s left as it is\r\n", bad.c_str(), file.path.c_str());
      return 0;
    }
    DbgOutputA(3, "SaveSettingsFile: the unparsable settings were kept as %s\r\n", bad.c_str());
    // A later save in the same run then does not write the .bad file again.
    file.unparsable = false;
  }
  std::string text = file.parser.SaveToString();
  // The temporary file lies beside the target because rename works only within one file system.
  std::string temp = file.path + ".tmp";
  if (!WriteFileDataA(temp.c_str(), text.data(), static_cast<int>(text.size()), 0)) {
    // Taken before unlink, which may set errno itself and hide the reason of the failed write.
    const int error = errno;
    // unlink, not remove: a folder of that name is not ours to delete.
    unlink(temp.c_str());
    DbgOutputA(3, "SaveSettingsFile: cannot write %s: %s; %s left as it is\r\n", temp.c_str(), std::strerror(error),
               file.path.c_str());
    return 0;
  }
  if (std::rename(temp.c_str(), file.path.c_str()) != 0) {
    DbgOutputA(3, "SaveSettingsFile: cannot replace %s: %s\r\n", file.path.c_str(), std::strerror(errno));
    std::remove(temp.c_str());
    return 0;
  }
  return 1;
}

std::string ScoutraLocaleName(const char* language) {
  if (!language || !*language) return std::string();
  if (XMLNamesEqual(language, "ENG")) return "en-US";
  if (XMLNamesEqual(language, "CHS")) return "zh-cn";
  if (XMLNamesEqual(language, "CHT")) return "zh-tw";
  // Cuts bytes, not characters.
  return std::string(language).substr(0, 31);
}

// The two gate members have no initializer in the class, so they must be set here.
CScoutraSettings::CScoutraSettings(double min, double max) : gateMin(min), gateMax(max) {}

void CScoutraSettings::LoadAppConfig(XMLParser& parser, const std::string& programFolder) {
  ReadAppConfig(parser, programFolder);
  if (!RecursiveCreateDirectoryA(saveFolder.c_str()))
    DbgOutputA(3, "LoadAppConfig: cannot create the save folder %s\r\n", saveFolder.c_str());
}

void CScoutraSettings::ReadAppConfig(XMLParser& parser, const std::string& programFolder) {
  // The folder starts from its default at each read, so a refused path falls back to it. The other
  // members keep their present value when their attribute is missing.
  saveFolder = programFolder + "SaveData";
  XMLNode node = parser.GetSettingsNode();
  if (!node.IsEmpty()) {
    constexpr const char* kElement = "AppConfig";
    // Flags: any whole number, nonzero is on.
    const struct {
      const char* name;
      int* value;
      int min, max;
    } ints[] = {{"SaveData", &saveData, INT_MIN, INT_MAX},
                {"SwitchAppModeOnStart", &switchAppModeOnStart, INT_MIN, INT_MAX},
                {"SwitchAppRetryCount", &switchAppRetryCount, 0, kMaxSwitchAppRetryCount},
                {"ObjectWnd_TopViewMode", &topViewMode, INT_MIN, INT_MAX},
                {"ObjectWnd_DrawLocus", &drawLocus, INT_MIN, INT_MAX},
                // Wider than the display's -180..0: the angular areas use them as read.
                {"ObjectWnd_AngleStart", &angleStart, -360, 360},
                {"ObjectWnd_AngleStop", &angleStop, -360, 360},
                {"ObjectWnd_AngleStep", &angleStep, 0, 180},
                {"ObjectWnd_SectorCount", &sectorCount, 0, kMaxSectorCount},
                {"ObjectWnd_DisplayTime", &displayTimeMs, kMinDisplayTimeMs, kMaxDisplayTimeMs},
                {"ObjectWnd_SmoothCount", &smoothCount, 1, 255},
                {"AlgorithmAreaEnable", &algorithmAreaEnable, INT_MIN, INT_MAX}};
    // The int target makes ReadSetting round; the table of doubles below keeps fractions.
    for (const auto& e : ints) ReadSetting(node, kElement, e.name, e.min, e.max, e.value);
    const struct {
      const char* name;
      double* value;
      double min, max;
    } reals[] = {{"ObjectWnd_GateMin", &gateMin, 0.0, kMaxGate},
                 {"ObjectWnd_GateMax", &gateMax, 0.0, kMaxGate},
                 {"ObjectWnd_RadiusScale", &radiusScale, kMinRadiusScale, kMaxRadiusScale},
                 {"ObjectWnd_LocusRadiusScale", &locusRadiusScale, 0.0, kMaxLocusRadiusScale}};
    for (const auto& e : reals) ReadSetting(node, kElement, e.name, e.min, e.max, e.value);
    // A span that ends before it starts shows no target at all.
    if (angleStart > angleStop) {
      // Checked after the loop, when both ends are known: a start of 10 with a stop of -170
      // becomes -170..10.
      char line[160];
      std::snprintf(line, sizeof line,
                    "appConfig.xml: AppConfig ObjectWnd_AngleStart %d is above ObjectWnd_AngleStop %d; both swapped",
                    angleStart, angleStop);
      LogSettingOnce(line);
      std::swap(angleStart, angleStop);
    }
    // A first gate past the last would shade the whole sector (0: every gate).
    if (gateMax > 0.0 && gateMin > gateMax) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "appConfig.xml: AppConfig ObjectWnd_GateMin %.15g is above ObjectWnd_GateMax; %.15g is used",
                    gateMin, gateMax);
      LogSettingOnce(line);
      gateMin = gateMax;
    }
    // Read with the full int range on purpose: a clamp to 1..3 would let 2 through.
    int countType = 0;
    if (ReadSetting(node, kElement, "ObjectCountType", INT_MIN, INT_MAX, &countType)) {
      if (countType == 1 || countType == 3) objectCountType = countType;
      else
        LogSettingOnce("appConfig.xml: AppConfig ObjectCountType=\"" + std::to_string(countType) +
                       "\" is neither 1 nor 3; " + std::to_string(objectCountType) + " is used");
    }
    const char* path = node.GetAttribute("SaveDataPath");
    if (path && *path) {
      CBaseStringA absolute;
      GetFileAbsolutePathA(&absolute, path, programFolder.c_str());
      // A longer folder used to be cut silently, bytes that are no UTF-8
      // turned into another folder: refuse both.
      if (WideToUtf8(Utf8ToWide(path).c_str()) != path) {
        DbgOutputA(3, "LoadAppConfig: SaveDataPath is not UTF-8 text, refused; %s used, the stored path kept\r\n",
                   saveFolder.c_str());
        // Remembered so that SaveAppConfig can tell this fallback from a folder chosen later.
        refusedSaveFolder = saveFolder;
      } else if (Utf8ToWide(absolute.GetString()).size() > static_cast<size_t>(kMaxSaveFolderLength)) {
        // The absolute path is measured, so the program folder counts towards the limit.
        DbgOutputA(3, "LoadAppConfig: SaveDataPath longer than %d characters refused, %s kept\r\n",
                   kMaxSaveFolderLength, saveFolder.c_str());
      } else {
        saveFolder = absolute.GetString();
      }
    }
  }
}

void CScoutraSettings::SaveAppConfig(XMLParser& parser, const std::string& programFolder) const {
  XMLNode node = parser.GetSettingsNode();
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(saveData));
  node.SetAttribute("SaveData", text);
  // SaveData is already set by now; only the path is skipped, until saveFolder differs from the
  // fallback.
  if (!refusedSaveFolder.empty() && saveFolder == refusedSaveFolder) return;
  CBaseStringW relative;
  const wchar_t* stored = GetFileRelativePathW(&relative, Utf8ToWide(saveFolder.c_str()).c_str(),
                                               Utf8ToWide(programFolder.c_str()).c_str());
  // The temporary UTF-8 string lives until the end of the whole call, so its c_str() stays valid
  // for SetAttribute.
  node.SetAttribute("SaveDataPath", stored ? WideToUtf8(stored).c_str() : nullptr);
}
