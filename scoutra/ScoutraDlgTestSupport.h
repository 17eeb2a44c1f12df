// The main window as the program runs it, for tests: a program folder of its
// own with the simulator's "Radar_Config.ini", the settings document in
// memory, the program's input filter, boxes and choosers answered by the
// test.
#pragma once

#include "scoutra/ASkinButton.h"
#include "scoutra/ScoutraDlg.h"
#include "scoutra/ScoutraTestSupport.h"
#include "scoutra/XMLParser.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiPreTranslate.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

class CScoutraWindowTest : public ::testing::Test {
protected:
  explicit CScoutraWindowTest(const char* folderName) : m_folder(folderName) {}

  void SetUp() override {
    ScoutraUseEnglishStrings();
    ASSERT_FALSE(m_folder.Path().empty());
    std::filesystem::copy_file(std::string(VRX_SCOUTRA_SOURCE_DIR) + "/Radar_Config.ini",
                               m_folder.Path() + "Radar_Config.ini");
    qApp->installEventFilter(&m_filter);
  }
  void TearDown() override {
    m_window.reset();
    qApp->removeEventFilter(&m_filter);
    VRX_Interface_RadarParameter_Init(&gRadarParameter);
  }
  // The window on settings text, set up and shown.
  CScoutraDlg* Open(const char* settings = "<AppConfig/>") {
    std::string text = settings;
    m_document.LoadFromBuffer(text.data(), text.size());
    m_window = std::make_unique<CScoutraDlg>(m_document, m_folder.Path());
    m_window->Create();
    m_window->ShowWindow(SW_SHOW);
    return m_window.get();
  }
  CASkinButton* Button(int id) const { return static_cast<CASkinButton*>(m_window->GetDlgItem(id)); }

  CScoutraTempFolder m_folder;
  CUiTestChooser m_chooser;
  CUiTestChooserScope m_chooserScope{&m_chooser};
  XMLParser m_document;
  CUiPreTranslateFilter m_filter{{&DllPreTranslateMessage, &UiPreTranslateMessage}};
  std::unique_ptr<CScoutraDlg> m_window;
};
