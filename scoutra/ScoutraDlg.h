// The main window (template 1000): for now the frame that start-up runs
// and that holds the operator's settings; the sector display, buttons and
// run control come with it later.
//
// Construction loads "Radar_Config.ini" from the program folder into the
// radar library's record (the visible gate range defaults to its range);
// set-up reads the settings, and the window writes them back into the
// settings document when it is destroyed.
//
// Threads: GUI thread.
#pragma once

#include "scoutra/ScoutraSettings.h"
#include "ui/UiDialog.h"

#include <string>

class CScoutraDlg : public CUiDialog {
public:
  CScoutraDlg(XMLParser& settingsDocument, const std::string& programFolder);
  ~CScoutraDlg() override;

  const CScoutraSettings& Settings() const { return m_settings; }

protected:
  bool OnInitDialog() override;
  void paintEvent(QPaintEvent* event) override;

private:
  XMLParser& m_document;
  std::string m_programFolder;
  CScoutraSettings m_settings;
};

// The window's background, RGB(0x2A, 0x32, 0x3C).
constexpr unsigned kScoutraBackground = 0x2A323C;
