#include "dialvex/controls/EULADlg.h"

#include "dialvex/controls/DialvexHandles.h"

#include "ui/UiChooser.h"
#include "ui/UiModule.h"
#include "ui/UiRegistry.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {

constexpr int IDC_EULA_TEXT = 50201;
constexpr int IDC_EULA_ACCEPT = 50202;
constexpr int IDC_EULA_REJECT = 50203;
constexpr int IDC_EULA_SHOW_ON_STARTUP = 50204;
constexpr int IDI_EULA = 50128;

const char* const kOrganisation = "VRX";

QWidget* CreateAgreementView(QWidget* parent, const tagUI_DLG_ITEM&) {
  auto* view = new QTextBrowser(parent);
  // Links are ours to open (UiOpenUrl), never the view's.
  view->setOpenLinks(false);
  view->setOpenExternalLinks(false);
  view->setFrameShape(QFrame::StyledPanel);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return view;
}

const tagUI_DLG_ITEM kItems[] = {
    {IDC_EULA_TEXT, UI_CUSTOM, nullptr, nullptr, 4, 3, 329, 175, 0, &CreateAgreementView},
    {IDC_EULA_SHOW_ON_STARTUP, UI_CHECKBOX, "Show on program startup", "启动程序时显示", 4, 186, 108, 10},
    {IDC_EULA_ACCEPT, UI_DEFPUSHBUTTON, "Accept", "接受", 283, 184, 50, 14},
    {IDC_EULA_REJECT, UI_PUSHBUTTON, "Reject(Exit program)", "拒绝(退出程序)", 175, 184, 98, 14},
};
const tagUI_DLG_TEMPLATE kTemplate{50200, "End User License Agreement", "最终用户许可协议", 337, 201, "黑体", 9, 0,
                                   kItems, 4};

}  // namespace

tagEULA_STATE EULAReadState(const QString& appName) {
  tagEULA_STATE state;
  DWORD value = 0;
  if (UiRegReadDword(kOrganisation, appName, QStringLiteral("Agree"), &value)) state.agree = static_cast<int>(value);
  if (state.agree && UiRegReadDword(kOrganisation, appName, QStringLiteral("ShowOnStartup"), &value))
    state.showOnStartup = static_cast<int>(value);
  return state;
}

void EULAStoreState(const QString& appName, int agree, int showOnStartup) {
  UiRegWriteDword(kOrganisation, appName, QStringLiteral("Agree"), static_cast<DWORD>(agree));
  UiRegWriteDword(kOrganisation, appName, QStringLiteral("ShowOnStartup"), static_cast<DWORD>(showOnStartup));
}

CEULADlg::CEULADlg(QWidget* parent, const wchar_t* appName, const wchar_t* caption) : CUiDialog(&kTemplate, parent) {
  if (appName) m_appName = QString::fromWCharArray(appName);
  if (caption) m_caption = QString::fromWCharArray(caption);
  // A host shows its own window after the agreement; without a window
  // manager the later window would cover it.
  if (parent) parent->window()->installEventFilter(this);
}

void CEULADlg::BringToFront() {
  if (!isVisible()) return;
  raise();
  activateWindow();
}

bool CEULADlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && parentWidget() && watched == parentWidget()->window() && isVisible()) {
    // After the owner's own showing has gone to the window system; a
    // restored owner only lets it come to the front again.
    if (event->spontaneous()) QTimer::singleShot(0, this, [this] { BringToFront(); });
    else QTimer::singleShot(0, this, [this] { ShowAgainAboveOwner(); });
  }
  return CUiDialog::eventFilter(watched, event);
}

void CEULADlg::ShowAgainAboveOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!isVisible() || !owner || !owner->isVisible()) return;
  // Hidden, a modal agreement would end its loop.
  if (IsModalLoop()) {
    BringToFront();
    return;
  }
  // A window manager learns the owner when the window is mapped; mapped
  // before its owner, the agreement was taken for an unowned window, which
  // a click on the owner buries. Shown again, it stays above the owner.
  if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->windowHandle());
  hide();
  show();
}

CEULADlg::~CEULADlg() = default;

void CEULADlg::showEvent(QShowEvent* event) {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  CUiDialog::showEvent(event);
  QTimer::singleShot(0, this, [this] { BringToFront(); });
}

bool CEULADlg::OnInitDialog() {
  setWindowIcon(UiLoadIcon(IDI_EULA));
  if (!m_caption.isEmpty()) setWindowTitle(m_caption);
  if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_EULA_SHOW_ON_STARTUP)))
    box->setChecked(EULAReadState(m_appName).showOnStartup != 0);
  m_text = qobject_cast<QTextBrowser*>(GetDlgItem(IDC_EULA_TEXT));
  // QTextBrowser reports a click on a link when the button is released on it.
  if (m_text)
    connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { UiOpenUrl(this, url.toString()); });
  PostMessage(WM_EULA_LOAD_TEXT);
  m_resizeTool.Init(this);
  // The template's size is the smallest; the window may grow.
  setMinimumSize(size());
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  return true;
}

void CEULADlg::OnCommand(int id) {
  if (id == IDC_EULA_ACCEPT) StoreAndEnd(1, IDOK);
  else if (id == IDC_EULA_REJECT) StoreAndEnd(0, IDCANCEL);
  else CUiDialog::OnCommand(id);
}

long long CEULADlg::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  if (msg != WM_EULA_LOAD_TEXT) return CUiDialog::OnMessage(msg, wParam, lParam);
  LoadText();
  return 1;
}

void CEULADlg::resizeEvent(QResizeEvent* event) {
  CUiDialog::resizeEvent(event);
  m_resizeTool.Resize(width(), height());
}

void CEULADlg::LoadText() {
  // A missing text leaves the view empty; the buttons still work.
  QFile file(UiResourcePath(QStringLiteral("html/%1_%2.html").arg(IDR_EULA_TEXT).arg(UiGetLanguage())));
  if (!m_text || !file.open(QIODevice::ReadOnly)) return;
  m_text->setHtml(QString::fromUtf8(file.readAll()));
}

void CEULADlg::StoreAndEnd(int agree, int code) {
  auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_EULA_SHOW_ON_STARTUP));
  EULAStoreState(m_appName, agree, box && box->isChecked() ? 1 : 0);
  EndDialog(code);
  if (agree) return;
  // Posted, so the dialog has ended first; exit() (not quit()) ends every
  // running loop, the host's modal loop included, as the window system's
  // quit message does.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// Exports.

void VRX_EULA_ReadState(const wchar_t* appName, int& agree, int& showOnStartup) {
  VrxExportGuard(__func__, [&] {
    tagEULA_STATE state = EULAReadState(DialvexText(appName));
    agree = state.agree;
    showOnStartup = state.showOnStartup;
  });
}

long long VRX_EULADlg_DoModal(QWidget* parent, const wchar_t* appName, const wchar_t* caption) {
  return VrxExportGuard(__func__, -1LL, [&]() -> long long {
    CEULADlg dialog(parent, appName, caption);
    return dialog.DoModal();
  });
}

VRX_DLG_HANDLE VRX_EULADlg_Create(QWidget* parent, const wchar_t* appName, const wchar_t* caption) {
  return VrxExportGuard(__func__, [&]() -> VRX_DLG_HANDLE {
    return DialvexCreateDlg<CEULADlg>(parent, appName, caption);
  });
}

int VRX_EULADlg_CheckShowEULA(VRX_DLG_HANDLE handle) {
  return VrxExportGuard(__func__, [&]() -> int {
    auto* dialog = DialvexFindDlg<CEULADlg>(handle);
    if (!dialog) return 0;
    bool show = EULAMustShow(EULAReadState(dialog->AppName()));
    dialog->ShowWindow(show ? SW_SHOW : SW_HIDE);
    return show ? 1 : 0;
  });
}

void VRX_EULADlg_Show(VRX_DLG_HANDLE handle, int nCmdShow) {
  VrxExportGuard(__func__, [&] {
    DialvexShowDlg(handle, nCmdShow);
    // Shown again while open but covered: to the front, with the focus.
    if (auto* dialog = DialvexFindDlg<CEULADlg>(handle); dialog && nCmdShow == SW_SHOW) dialog->BringToFront();
  });
}

void VRX_EULADlg_Destroy(VRX_DLG_HANDLE handle) {
  VrxExportGuard(__func__, [&] { DialvexDestroyDlg(handle); });
}
