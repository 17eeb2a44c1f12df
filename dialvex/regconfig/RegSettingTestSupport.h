// Helpers of the register configuration tests: a temporary program folder,
// parameter files written from records, and a recording window and panes
// for the controller. Header only; for tests.
#pragma once

#include "dialvex/regconfig/RegSettingController.h"

#include "commora/FileUtil.h"
#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/RadarRegisterInfo.h"
#include "procyra/registers/RegisterGenerate.h"
#include "ui/UiChooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

// A program folder of its own for each test, given back at its end.
class CRegSettingFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    SetProgramPathA(m_dir.path().toUtf8().constData());
  }
  void TearDown() override { SetProgramPathA(nullptr); }

  std::wstring PathOf(const QString& name) const { return m_dir.filePath(name).toStdWString(); }
  QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

  QTemporaryDir m_dir;
};

// The default record, changed by edit, written to path; its register lists
// as the generators make them unless edit filled them.
inline void WriteConfig(const std::wstring& path, const std::function<void(tagRADARPARAMETER&)>& edit = nullptr,
                        bool generate = true) {
  tagRADARPARAMETER record;
  VRX_Interface_RadarParameter_Init(&record);
  if (edit) edit(record);
  if (generate) VRX_Interface_RadarParameter_UpdateRegister(&record, nullptr, nullptr);
  ASSERT_EQ(VRX_Interface_RadarParameter_SaveToFile(path.c_str(), &record), 1);
}

inline tagRADARPARAMETER* LoadConfig(const std::wstring& path, tagRADARPARAMETER* record) {
  EXPECT_EQ(VRX_Interface_RadarParameter_LoadFromFile(path.c_str(), record), 1);
  return record;
}

// The defaults as a Garnet E board of chips chips, every chip's SPI clock
// 25 MHz, no slave mode, the default DMA threshold.
inline void InitGarnetE(tagRADARPARAMETER* record, int chips) {
  VRX_Interface_RadarParameter_Init(record);
  record->CHIPCONFIGINFO.ChipType = RADAR_CHIP_GARNET_E;
  record->CHIPCONFIGINFO.ChipCount = chips;
  for (int i = 0; i < RADAR_MAX_CHIP_COUNT; ++i) {
    record->CHIPCONFIGINFO.SPIClockMHz[i] = 25.0;
    record->CHIPCONFIGINFO.SPISlaveMode[i] = 0;
    record->CHIPCONFIGINFO.DMAThreshold[i] = 0;
  }
}

// The items of a register list.
inline std::vector<uint64_t> Items(const CPtrCtrl* list) {
  std::vector<uint64_t> items;
  for (int i = 0; i < list->GetCount(); ++i) items.push_back(list->GetU64(i));
  return items;
}

// Every list of two register sets holds the same items.
inline bool SameLists(const tagRADAR_REGISTER_INFO& a, const tagRADAR_REGISTER_INFO& b) {
  for (int i = 0; i < RADAR_REGISTER_LIST_COUNT; ++i)
    if (Items(&a.lists[i]) != Items(&b.lists[i])) return false;
  return true;
}

// A pane that records what the window asks of it.
class CRecordingPane : public IRegSettingPane {
public:
  struct Refresh {
    int chip, wave, validate;
    bool operator==(const Refresh&) const = default;
  };
  std::vector<Refresh> refreshes;
  int stores = 0;
  // Runs inside StoreControls (a pane writing its fields).
  std::function<void()> onStore;

  void RefreshPane(int chip, int wave, int validate) override { refreshes.push_back({chip, wave, validate}); }
  void StoreControls() override {
    ++stores;
    if (onStore) onStore();
  }
};

// A window that records what the controller shows and answers its dialogs.
class CRecordingView : public IRegSettingView {
public:
  long long applicationSetting = IDOK;
  long long defaultProfile = IDCANCEL;
  long long developerSetting = IDCANCEL;
  long long registerEdit = IDCANCEL;
  // Runs inside the matching dialog (what the dialog does to the record or
  // the lists before it ends).
  std::function<void()> inApplicationSetting;
  std::function<void()> inDefaultProfile;
  std::function<void()> inDeveloperSetting;
  std::function<void(tagRADAR_REGISTER_INFO*)> inRegisterEdit;

  // The register lists Register Edit last started from, list by list.
  std::vector<std::vector<uint64_t>> registerEditStart;
  std::vector<std::string> shownTexts;
  // The register view's text: what was shown last, or what the user left
  // in it.
  std::string registerText;
  std::vector<QString> chipNumbers;
  int chipNumbersEnabled = -1;
  int chipCountSelection = -1;
  int chipNumberSelection = -1;
  int clears = 0;
  int statistics = 0;
  int chipLabels = 0;
  int waveDiagrams = 0;
  int editModeSets = 0;
  int lastEditMode = -1;
  int applicationSettingRuns = 0;
  int developerSettingRuns = 0;
  int closes = 0;
  // The title's note on a file that did not load, as last shown.
  QString notLoadedNote;
  // Answers the message boxes and choosers (a test chooser); none: every
  // box cancels and every chooser is cancelled.
  IUiChooser* chooser = nullptr;

  int MessageBox(const QString& text, const QString& caption, UINT type) override {
    return chooser ? chooser->MessageBox(nullptr, text, caption, type) : IDCANCEL;
  }
  bool ChooseOpenFile(const QString& start, const QString& filter, QString* path) override {
    return chooser && chooser->ChooseOpenFile(nullptr, QString(), start, filter, path);
  }
  // As the window's chooser: a name without an extension gets defaultExt.
  bool ChooseSaveFile(const QString& start, const QString& filter, const QString& defaultExt, QString* path) override {
    QString chosen;
    if (!chooser || !chooser->ChooseSaveFile(nullptr, QString(), start, filter, defaultExt, &chosen)) return false;
    if (!defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) chosen += QLatin1Char('.') + defaultExt;
    *path = chosen;
    return true;
  }

  void SelectChipCount(int index) override { chipCountSelection = index; }
  void FillChipNumbers(const std::vector<QString>& items, int enable) override {
    chipNumbers = items;
    chipNumbersEnabled = enable;
    chipNumberSelection = 0;
  }
  void SelectChipNumber(int index) override { chipNumberSelection = index; }
  void ShowRegisterText(const std::string& text) override {
    shownTexts.push_back(text);
    registerText = text;
  }
  void ClearRegisterText() override {
    ++clears;
    registerText.clear();
  }
  std::string GetRegisterText() override { return registerText; }
  void SetRegisterEditMode(int editMode) override {
    ++editModeSets;
    lastEditMode = editMode;
  }
  void UpdateChipLabel() override { ++chipLabels; }
  void UpdateStatistics() override { ++statistics; }
  void UpdateWaveDiagram() override { ++waveDiagrams; }
  long long RunApplicationSetting() override {
    ++applicationSettingRuns;
    if (inApplicationSetting) inApplicationSetting();
    return applicationSetting;
  }
  long long RunDefaultProfile() override {
    if (inDefaultProfile) inDefaultProfile();
    return defaultProfile;
  }
  long long RunDeveloperSetting() override {
    ++developerSettingRuns;
    if (inDeveloperSetting) inDeveloperSetting();
    return developerSetting;
  }
  long long RunRegisterEdit(const tagRADARPARAMETER* record, tagRADAR_REGISTER_INFO* lists) override {
    registerEditStart.clear();
    for (const CPtrListCtrl& list : record->RegisterInfo.lists) registerEditStart.push_back(Items(&list));
    if (inRegisterEdit) inRegisterEdit(lists);
    return registerEdit;
  }
  void CloseAfterSave() override { ++closes; }
  void ShowNotLoaded(const QString& note) override { notLoadedNote = note; }
};

// A listener that counts its calls and keeps the last user value.
class CCountingListener : public IRegisterSettingDlgListener {
public:
  int calls = 0;
  unsigned long long userData = 0;
  void OnRegisterSettingDlgSaveConfig(unsigned long long value) override {
    ++calls;
    userData = value;
  }
};
