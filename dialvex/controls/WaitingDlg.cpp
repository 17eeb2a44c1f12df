/*
 * Shows, hides and cancels two wait dialogs that callers hold as handles. Create returns a handle;
 * the other exports, Destroy apart, look the dialog up by handle and type and do nothing more if
 * that gives null. The shared base ties the parent's enabled state to the dialog being shown and
 * hidden, and the two subclasses add their text, bar and listener. A cancel by the user passes
 * through the base, which hides the dialog before the subclass hears of it.
 */
#include "dialvex/controls/WaitingDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/DialvexHandles.h"

#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int IDC_WAITING_TEXT = 50301;
constexpr int IDC_PROGRESS_TEXT = 50311;
constexpr int IDC_PROGRESS_BAR = 50312;

// Logged by the lookup when a handle is dead, null or belongs to the other dialog.
const char* const kInvalidWaiting = "Invalid Waiting Dlg Handle\r\n";
const char* const kInvalidProgress = "Invalid Progress Dlg Handle\r\n";

const tagUI_DLG_ITEM kWaitingItems[] = {
    {IDC_WAITING_TEXT, UI_CUSTOM, nullptr, nullptr, 1, 1, 206, 85, 0, &CColorStatic::Create},
};
// The closing 1 is the number of items and must follow the array above; the ids tie the items to
// the lookups below.
const tagUI_DLG_TEMPLATE kWaitingTemplate{50300, "Please wait ...", "请稍候...", 209, 87, "黑体", 9, 0,
                                          kWaitingItems, 1};

// In dialog units the bar ends at 7 + 194 = 201 of 208 across and 29 + 14 = 43 of 48 down, which
// leaves 7 units on either side and 5 below.
const tagUI_DLG_ITEM kProgressItems[] = {
    {IDC_PROGRESS_TEXT, UI_CUSTOM, nullptr, nullptr, 1, 2, 205, 22, 0, &CColorStatic::Create},
    {IDC_PROGRESS_BAR, UI_PROGRESS, nullptr, nullptr, 7, 29, 194, 14},
};
const tagUI_DLG_TEMPLATE kProgressTemplate{50310, "Waiting...", "正在等待...", 208, 48, "黑体", 9, 0,
                                           kProgressItems, 2};

}  // namespace

CWaitDlgBase::CWaitDlgBase(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent) : CUiDialog(tpl, parent) {}

// Enables the parent whether the dialog is visible or not, so destroying it without a Hide does
// not leave the parent disabled.
CWaitDlgBase::~CWaitDlgBase() {
  // A parent that is deleting its children (this one among them, its slot
  // already cleared) is going away itself: nothing to enable.
  QWidget* parent = parentWidget();
  if (parent && parent->children().contains(this)) UiEnableWindow(parent, TRUE);
}

// The flag is stored before the visibility test, so a Show on a visible dialog can still change
// it. The parent is touched only on the step from hidden to visible: ShowDlg(0, 1) followed by
// ShowDlg(1, 1) leaves it disabled until HideDlg.
void CWaitDlgBase::ShowDlg(int enableParent, int cancellable) {
  m_cancellable = cancellable;
  if (isVisible()) return;
  UiEnableWindow(parentWidget(), enableParent);
  ShowWindow(SW_SHOW);
}

void CWaitDlgBase::HideDlg() {
  // Releases the capture whichever widget holds it, even if the dialog is already hidden.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // A hidden dialog must not enable the parent: someone else may have disabled it since.
  if (isVisible()) {
    UiEnableWindow(parentWidget(), TRUE);
    ShowWindow(SW_HIDE);
  }
  m_cancellable = 1;
}

void CWaitDlgBase::SetUpText(int id) {
  // Qt keeps a colour as 0xAARRGGBB and COLORREF as 0x00BBGGRR, so red and blue change places:
  // 0xFFF0E0D0 becomes 0x00D0E0F0.
  COLORREF buttonFace = Gdiplus::Color(palette().color(QPalette::Button).rgb()).ToCOLORREF();
  InitColorStatic(dynamic_cast<CColorStatic*>(GetDlgItem(id)), -1, buttonFace, L"", 10, 0);
}

// Hides first, so OnUserCancel runs with the dialog gone and the parent enabled. When not
// cancellable it returns without hiding, which keeps the dialog up.
void CWaitDlgBase::OnCancel() {
  if (!m_cancellable) return;
  HideDlg();
  OnUserCancel();
}

CWaitingDlg::CWaitingDlg(QWidget* parent) : CWaitDlgBase(&kWaitingTemplate, parent) {}

bool CWaitingDlg::OnInitDialog() {
  SetUpText(IDC_WAITING_TEXT);
  return true;
}

void CWaitingDlg::Show(int enableParent, int cancellable, const QString& text) {
  ShowDlg(enableParent, cancellable);
  SetDlgItemText(IDC_WAITING_TEXT, text);
}

// Stretches the text over the whole dialog, beyond its template rectangle of 206 by 85 units at
// (1, 1). The check covers a resize while the control does not exist.
void CWaitingDlg::resizeEvent(QResizeEvent* event) {
  CWaitDlgBase::resizeEvent(event);
  if (QWidget* text = GetDlgItem(IDC_WAITING_TEXT)) text->setGeometry(rect());
}

CProgressDlg::CProgressDlg(QWidget* parent) : CWaitDlgBase(&kProgressTemplate, parent) {}

bool CProgressDlg::OnInitDialog() {
  SetUpText(IDC_PROGRESS_TEXT);
  // A bare bar: a percentage drawn across its fill cannot be read on both
  // parts, and the text above says what runs.
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS_BAR))) bar->setTextVisible(false);
  SetRange(0, 100);
  return true;
}

void CProgressDlg::SetText(const QString& text) { SetDlgItemText(IDC_PROGRESS_TEXT, text); }

// Clamps because QProgressBar ignores a value outside its range and would keep the old one. With 0
// to 100, 150 shows as 100 and -5 as 0.
void CProgressDlg::SetPos(int pos) {
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS_BAR)))
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
}

// The mask wraps and does not clamp: 70000 becomes 70000 - 65536 = 4464, and -1 becomes 65535. If
// both bounds come out as 0, Qt shows a busy bar. A current value outside the new range resets the
// bar, so set the range before the position.
void CProgressDlg::SetRange(int low, int high) {
  auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS_BAR));
  if (bar) bar->setRange(low & 0xFFFF, high & 0xFFFF);
}

// The listener must stay alive until it is replaced, set to null or the dialog is destroyed.
void CProgressDlg::SetListener(IProgressDlgListener* listener, unsigned long long userData) {
  m_listener = listener;
  m_userData = userData;
}

// Reached only from OnCancel; a Hide by the caller does not call the listener.
void CProgressDlg::OnUserCancel() {
  if (m_listener) m_listener->OnProgressCancel(m_userData);
}

// Exports.

VRX_DLG_HANDLE VRX_WaitingDlg_Create(QWidget* parent) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE { return DialvexCreateDlg<CWaitingDlg>(parent); });
}

void VRX_WaitingDlg_Show(VRX_DLG_HANDLE handle, int enableParent, int cancellable, const wchar_t* text) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CWaitingDlg>(handle, kInvalidWaiting);
    if (dlg) dlg->Show(enableParent, cancellable, DialvexText(text));
  });
}

void VRX_WaitingDlg_Hide(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CWaitingDlg>(handle, kInvalidWaiting);
    if (dlg) dlg->HideDlg();
  });
}

void VRX_WaitingDlg_Destroy(VRX_DLG_HANDLE handle) {
  // The handle is passed without a type or a message, so a dead or null one logs nothing here.
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}

VRX_DLG_HANDLE VRX_ProgressDlg_Create(QWidget* parent) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE { return DialvexCreateDlg<CProgressDlg>(parent); });
}

void VRX_ProgressDlg_SetText(VRX_DLG_HANDLE handle, const wchar_t* text) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->SetText(DialvexText(text));
  });
}

void VRX_ProgressDlg_SetPos(VRX_DLG_HANDLE handle, int pos) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->SetPos(pos);
  });
}

void VRX_ProgressDlg_SetRange(VRX_DLG_HANDLE handle, int low, int high) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->SetRange(low, high);
  });
}

void VRX_ProgressDlg_Show(VRX_DLG_HANDLE handle, int enableParent, int cancellable) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->ShowDlg(enableParent, cancellable);
  });
}

void VRX_ProgressDlg_Hide(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->HideDlg();
  });
}

void VRX_ProgressDlg_SetListener(VRX_DLG_HANDLE handle, IProgressDlgListener* listener, unsigned long long userData) {
  VrxExportGuard(__func__, [&] {
    auto* dlg = DialvexFindDlg<CProgressDlg>(handle, kInvalidProgress);
    if (dlg) dlg->SetListener(listener, userData);
  });
}

void VRX_ProgressDlg_Destroy(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}
