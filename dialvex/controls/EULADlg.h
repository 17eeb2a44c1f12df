// The user agreement (template 50200): the agreement as rich text, a
// "Show on program startup" box and Accept / Reject(Exit program).
//
// Its answer is kept per application name in the current user's stored
// values (ui/UiRegistry.h, organisation "VRX"): "Agree" (1 accepted, 0
// rejected; 0 when absent) and "ShowOnStartup" (1 show at every start;
// read only when "Agree" is nonzero, else 1).
//
// Accept stores Agree 1 and the box, and ends the dialog with IDOK (a
// modeless one hides). Reject stores Agree 0 and the box, ends with
// IDCANCEL and then asks the host's event loop to end (as a posted quit:
// every running loop of the GUI thread returns, the modal ones included).
// Esc and the close box only end the dialog with IDCANCEL. A link in the
// agreement opens through the desktop's URL handler (UiOpenUrl) when the
// mouse button is released on it.
//
// The window can grow, never shrink below its first size, and its
// controls keep their proportions. Shown, it comes to the front with the
// keyboard focus, also when its owner is shown after it; it stays modeless
// and above its owner (a click on the owner does not bury it).
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/controls/WndResizeTool.h"
#include "ui/UiDialog.h"

#include <QString>

class QTextBrowser;

// WM_USER + 256: posted to itself at the end of set-up; loads the text.
constexpr UINT WM_EULA_LOAD_TEXT = WM_USER + 256;

// The agreement's resource id: ":/dialvex/html/50130_<language>.html".
constexpr int IDR_EULA_TEXT = 50130;

struct tagEULA_STATE {
  int agree = 0;
  int showOnStartup = 1;
};
tagEULA_STATE EULAReadState(const QString& appName);
// Failures are silent: the dialog ends all the same.
void EULAStoreState(const QString& appName, int agree, int showOnStartup);
// Whether the agreement is shown at start.
inline bool EULAMustShow(const tagEULA_STATE& state) { return state.agree == 0 || state.showOnStartup != 0; }

class CEULADlg : public CUiDialog {
public:
  // Null appName or caption keep "EULA" and the template's caption.
  CEULADlg(QWidget* parent, const wchar_t* appName, const wchar_t* caption);
  ~CEULADlg() override;

  const QString& AppName() const { return m_appName; }
  // Raises a shown agreement above its owner and gives it the keyboard
  // focus (at every showing, and after the owner's own showing).
  void BringToFront();

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  long long OnMessage(UINT msg, uint64_t wParam, int64_t lParam) override;
  void resizeEvent(QResizeEvent* event) override;
  // Centred on the owner's screen at every showing, wherever the owner is
  // (a host shows it while its own window is not laid out yet).
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Shown while its owner was hidden: shown once more after the owner's
  // showing, so that the window system keeps it above the owner.
  void ShowAgainAboveOwner();
  void LoadText();
  void StoreAndEnd(int agree, int code);

  CWndResizeTool m_resizeTool;  // keeps the controls in proportion
  QString m_appName = QStringLiteral("EULA");
  QString m_caption;
  QTextBrowser* m_text = nullptr;  // control 50201, owned by the dialog
};
