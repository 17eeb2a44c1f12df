#include "scoutra/ScoutraSettings.h"

#include "commora/BaseString.h"
#include "commora/DbgOutput.h"
#include "commora/FileUtil.h"
#include "commora/NumberText.h"
#include "commora/PathUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void LoadSettingsFile(tagSETTINGS_FILE& file, const std::string& path) {
  file.path = path;
  file.unparsable = false;
  file.original.clear();
  unsigned char* data = nullptr;
  int size = ReadFileDataA(path.c_str(), &data);
  if (size > 0) {
    if (!file.parser.LoadFromBuffer(data, static_cast<size_t>(size))) {
      file.unparsable = true;
      file.original.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
      DbgOutputA(3, "LoadSettingsFile: %s does not parse; it is kept as .bad when settings are written\r\n",
                 path.c_str());
    }
    ReleaseFileData(data);
  }
  file.parser.EnsureSettingsNode();
}

int SaveSettingsFile(tagSETTINGS_FILE& file) {
  if (!file.parser.IsModified()) return 1;
  if (file.unparsable) {
    std::string bad = file.path + ".bad";
    if (!WriteFileDataA(bad.c_str(), file.original.data(), static_cast<int>(file.original.size()), 0)) {
      DbgOutputA(3, "SaveSettingsFile: cannot keep %s; %s left as it is\r\n", bad.c_str(), file.path.c_str());
      return 0;
    }
    DbgOutputA(3, "SaveSettingsFile: the unparsable settings were kept as %s\r\n", bad.c_str());
    file.unparsable = false;
  }
  std::string text = file.parser.SaveToString();
  std::string temp = file.path + ".tmp";
  if (!WriteFileDataA(temp.c_str(), text.data(), static_cast<int>(text.size()), 0)) {
    DbgOutputA(3, "SaveSettingsFile: cannot write %s; %s left as it is\r\n", temp.c_str(), file.path.c_str());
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
  return std::string(language).substr(0, 31);
}

CScoutraSettings::CScoutraSettings(double min, double max) : gateMin(min), gateMax(max) {}

void CScoutraSettings::LoadAppConfig(XMLParser& parser, const std::string& programFolder) {
  ReadAppConfig(parser, programFolder);
  if (!RecursiveCreateDirectoryA(saveFolder.c_str()))
    DbgOutputA(3, "LoadAppConfig: cannot create the save folder %s\r\n", saveFolder.c_str());
}

void CScoutraSettings::ReadAppConfig(XMLParser& parser, const std::string& programFolder) {
  saveFolder = programFolder + "SaveData";
  XMLNode node = parser.GetSettingsNode();
  if (!node.IsEmpty()) {
    const struct {
      const char* name;
      int* value;
    } ints[] = {{"SaveData", &saveData},
                {"SwitchAppModeOnStart", &switchAppModeOnStart},
                {"SwitchAppRetryCount", &switchAppRetryCount},
                {"ObjectWnd_TopViewMode", &topViewMode},
                {"ObjectWnd_DrawLocus", &drawLocus},
                {"ObjectWnd_AngleStart", &angleStart},
                {"ObjectWnd_AngleStop", &angleStop},
                {"ObjectWnd_AngleStep", &angleStep},
                {"ObjectWnd_SectorCount", &sectorCount},
                {"ObjectWnd_DisplayTime", &displayTimeMs},
                {"ObjectWnd_SmoothCount", &smoothCount},
                {"AlgorithmAreaEnable", &algorithmAreaEnable}};
    for (const auto& entry : ints) node.GetDigitalAttribute(entry.name, DIGITAL_INT, entry.value);
    const struct {
      const char* name;
      double* value;
    } reals[] = {{"ObjectWnd_GateMin", &gateMin},
                 {"ObjectWnd_GateMax", &gateMax},
                 {"ObjectWnd_RadiusScale", &radiusScale},
                 {"ObjectWnd_LocusRadiusScale", &locusRadiusScale}};
    for (const auto& entry : reals) node.GetDigitalAttribute(entry.name, DIGITAL_DOUBLE, entry.value);
    int countType = 0;
    if (node.GetDigitalAttribute("ObjectCountType", DIGITAL_INT, &countType) && (countType == 1 || countType == 3))
      objectCountType = countType;
    const char* path = node.GetAttribute("SaveDataPath");
    if (path && *path) {
      CBaseStringA absolute;
      GetFileAbsolutePathA(&absolute, path, programFolder.c_str());
      // A longer folder used to be cut silently; refuse it instead.
      if (Utf8ToWide(absolute.GetString()).size() > static_cast<size_t>(kMaxSaveFolderLength))
        DbgOutputA(3, "LoadAppConfig: SaveDataPath longer than %d characters refused, %s kept\r\n",
                   kMaxSaveFolderLength, saveFolder.c_str());
      else
        saveFolder = absolute.GetString();
    }
  }
}

void CScoutraSettings::SaveAppConfig(XMLParser& parser, const std::string& programFolder) const {
  XMLNode node = parser.GetSettingsNode();
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(saveData));
  node.SetAttribute("SaveData", text);
  CBaseStringW relative;
  const wchar_t* stored = GetFileRelativePathW(&relative, Utf8ToWide(saveFolder.c_str()).c_str(),
                                               Utf8ToWide(programFolder.c_str()).c_str());
  node.SetAttribute("SaveDataPath", stored ? WideToUtf8(stored).c_str() : nullptr);
}
