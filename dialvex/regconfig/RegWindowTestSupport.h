// Helpers of the tests that drive the register configuration window as the
// user does: the caller's record, the window shown and active, a pane's
// control, and the register view checked against the record. Header only;
// for tests.
#pragma once

#include "dialvex/regconfig/RadarRegisterSettingDlg.h"
#include "dialvex/regconfig/RegSettingTestSupport.h"

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiRichText.h"
#include "ui/UiSysColors.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>

#include <functional>
#include <set>

// The caller's record: the defaults changed by setUp, its lists holding
// registers as after an earlier change.
inline void InitCaller(tagRADARPARAMETER* caller, const std::function<void(tagRADARPARAMETER&)>& setUp) {
  VRX_Interface_RadarParameter_Init(caller);
  if (setUp) setUp(*caller);
  VRX_Interface_RadarParameter_UpdateRegister(caller, nullptr, nullptr);
}

// The window over caller, made, shown and active.
inline void OpenActive(CRadarRegisterSettingDlg& window) {
  ASSERT_EQ(window.Create(), 1);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(UiProcessUntil([&] { return QApplication::activeWindow() == &window; }));
}

inline QWidget* PaneItem(CRadarRegisterSettingDlg& window, eREGSET_PANE pane, int id) {
  return dynamic_cast<CUiDialog*>(window.Pane(pane))->GetDlgItem(id);
}

inline QWidget* DataItem(CRadarRegisterSettingDlg& window, int id) { return PaneItem(window, REGSET_PANE_DATA, id); }

// The lines of the register view and which of them are red.
struct tagSHOWN_LINES {
  QStringList lines;
  std::set<QString> red;
};
inline tagSHOWN_LINES ShownLines(CUiRichTextView* view) {
  tagSHOWN_LINES shown;
  shown.lines = view->GetText().split(QStringLiteral("\r\n"));
  int pos = 0;
  for (const QString& line : shown.lines) {
    if (!line.isEmpty() && view->GetTextColor(pos) == RGB(255, 0, 0)) shown.red.insert(line);
    pos += static_cast<int>(line.size()) + 1;
  }
  return shown;
}

// The register view shows the registers of the record as it is now, and
// what changed since registersBefore is red.
inline void ExpectRegistersOfRecord(CRadarRegisterSettingDlg& window, const QString& registersBefore) {
  tagRADARPARAMETER expected;
  VRX_Interface_RadarParameter_Copy(&expected, &window.Controller().Record());
  VRX_Interface_RadarParameter_UpdateRegister(&expected, nullptr, nullptr);
  EXPECT_TRUE(SameLists(window.Controller().Record().RegisterInfo, expected.RegisterInfo));
  EXPECT_EQ(window.RegisterView()->GetText().toStdString(),
            "Addr(0x)=Value(0x)\r\n\r\n" + window.Controller().RegisterText(0) + window.Controller().FpgaText());
  const tagSHOWN_LINES shown = ShownLines(window.RegisterView());
  const QStringList old = registersBefore.split(QStringLiteral("\r\n"));
  for (const QString& line : shown.lines) {
    if (!line.isEmpty() && !line.startsWith('[') && !old.contains(line)) {
      EXPECT_TRUE(shown.red.count(line)) << line.toStdString() << " changed but is not red";
    }
  }
}
