/*
 * Builds the main window from a constant control table and hands operator input, timer ticks and
 * posted messages to two controllers, m_run for the radar run and m_areas for the sector areas.
 * OnInitDialog connects both to the sector's model, loads the settings that the later set-up steps
 * read, and attaches the run controller last. From then on commands flow through OnCommand,
 * refreshes through OnTimer and OnMessage, and mouse presses either drag the window or serve the
 * drawing of an area. Both controllers share one settings object, which belongs to m_run.
 * Destruction detaches the run before the dialogs and pictures go.
 */
#include "scoutra/ScoutraDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/GdiplusDraw.h"
#include "scoutra/ASkinButton.h"
#include "scoutra/ObjectSectorWnd.h"

#include "commora/BaseString.h"
#include "ui/UiModule.h"

#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace {

// The single target label and the three narrow ones lie over the same strip: the first spans x 69
// to 420, the others 69 to 421. UpdateModeImages shows one layout and hides the other, so a change
// of position has to be made to both.
const tagUI_DLG_ITEM kItems[] = {
    {IDC_TITLE, UI_CUSTOM, nullptr, nullptr, 3, 0, 144, 16, 0, &CColorStatic::Create},
    {IDC_CLOSE, UI_CUSTOM, nullptr, nullptr, 408, 0, 13, 13, 0, &CASkinButton::CreatePush},
    {IDC_DETECT_DEVICE, UI_CUSTOM, nullptr, nullptr, 3, 20, 62, 20, 0, &CASkinButton::CreatePush},
    {IDC_START, UI_CUSTOM, nullptr, nullptr, 3, 44, 62, 20, 0, &CASkinButton::CreateToggle},
    {IDC_AREA_MONITOR, UI_CUSTOM, nullptr, nullptr, 3, 69, 62, 20, 0, &CASkinButton::CreatePush},
    {IDC_MODE_SWITCH, UI_CUSTOM, nullptr, nullptr, 3, 94, 62, 20, 0, &CASkinButton::CreateToggle},
    {IDC_REPLAY, UI_CUSTOM, nullptr, nullptr, 3, 119, 62, 20, 0, &CASkinButton::CreateToggle},
    {IDC_SAVE_DATA, UI_CUSTOM, nullptr, nullptr, 3, 144, 62, 20, 0, &CASkinButton::CreateToggle},
    {IDC_SAVE_PATH, UI_CUSTOM, nullptr, nullptr, 3, 169, 62, 20, 0, &CASkinButton::CreatePush},
    {IDC_PAUSE, UI_CUSTOM, nullptr, nullptr, 366, 0, 38, 13, 0, &CASkinButton::CreateToggle},
    {IDC_OBJECT_INFO, UI_CUSTOM, nullptr, nullptr, 69, 17, 351, 39, 0, &CColorStatic::Create},
    {IDC_OBJECT_INFO1, UI_CUSTOM, nullptr, nullptr, 69, 17, 115, 39, 0, &CColorStatic::Create},
    {IDC_OBJECT_INFO1 + 1, UI_CUSTOM, nullptr, nullptr, 188, 17, 115, 39, 0, &CColorStatic::Create},
    {IDC_OBJECT_INFO1 + 2, UI_CUSTOM, nullptr, nullptr, 306, 17, 115, 39, 0, &CColorStatic::Create},
    {IDC_SECTOR, UI_CUSTOM, nullptr, nullptr, 69, 59, 352, 178, 0, &CObjectSectorWnd::Create},
};
const tagUI_DLG_TEMPLATE kTemplate{1000, "Scoutra", nullptr, 423, 240, "黑体", 9, UI_DS_POPUP, kItems,
                                   static_cast<int>(std::size(kItems))};

// Skin pictures of the command buttons: normal, pressed, disabled,
// disabled-checked, fallback (-1: none).
struct tagBUTTON_SKIN {
  // The five numbers go to LoadButtonSkin in exactly this order.
  int id;
  int pictures[5];
};
const tagBUTTON_SKIN kButtonSkins[] = {
    {IDC_DETECT_DEVICE, {197, 198, -1, -1, -1}}, {IDC_START, {202, 203, 204, -1, -1}},
    {IDC_AREA_MONITOR, {190, 191, -1, -1, -1}},  {IDC_MODE_SWITCH, {193, 194, 195, 196, -1}},
    {IDC_REPLAY, {187, 188, 189, -1, -1}},       {IDC_SAVE_DATA, {205, 206, 207, 208, -1}},
    {IDC_SAVE_PATH, {209, 210, 211, -1, -1}},    {IDC_PAUSE, {199, 200, 201, -1, -1}},
};

constexpr int kTitleOneTarget = 140;
constexpr int kTitleThreeTargets = 141;
constexpr int kCloseSkin = 145;
constexpr int kWindowIcon = 128;
constexpr UINT IDS_ABOUTBOX = 101;

// Ctrl held (the parameter dialog's chord), for the whole program.
bool gControlDown = false;

}  // namespace

// The initialisers follow the order of declaration: m_settings refers into m_run, and m_areas
// takes m_settings, so m_run has to come first. Both controllers receive this while the members
// declared after them are still unset.
CScoutraDlg::CScoutraDlg(XMLParser& document, const std::string& programFolder)
    : CUiDialog(&kTemplate),
      m_document(document),
      m_programFolder(programFolder),
      m_run(this, document, programFolder),
      m_settings(m_run.Settings()),
      m_areas(this, document, m_settings) {
  // A plain top-level window, not a dialog: a window manager stacks a
  // dialog without owner above its whole group, the agreement included.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

// OnDestroy runs here, while the members and the child controls still exist for the run
// controller's last calls into the view.
CScoutraDlg::~CScoutraDlg() { OnDestroy(); }

long long CScoutraDlg::RunMainWindow() {
  if (!Create()) return -1;
  // Not modal for the window system: a window manager stacks a modal
  // window without owner above every window of the program, its own
  // agreement included.
  QEventLoop loop;
  // The code carried by finished becomes the return value of exec(), so a window ended with
  // IDCANCEL returns IDCANCEL.
  connect(this, &QDialog::finished, &loop, &QEventLoop::exit);
  show();
  return loop.exec();
}

CASkinButton* CScoutraDlg::Button(int id) const { return static_cast<CASkinButton*>(GetDlgItem(id)); }
// The cast yields null for an unknown id or a control that is no button, and the call then does
// nothing.
void CScoutraDlg::PressButton(int id) {
  if (auto* button = dynamic_cast<QAbstractButton*>(GetDlgItem(id))) button->click();
}

CColorStatic* CScoutraDlg::Static(int id) const { return static_cast<CColorStatic*>(GetDlgItem(id)); }

// The order matters: the controllers need the sector's model before settings are applied to it,
// the settings precede all that reads them, and the layout precedes the skins. Attach comes last,
// when every control and dialog the controller may ask for exists.
bool CScoutraDlg::OnInitDialog() {
  m_sector = static_cast<CObjectSectorWnd*>(GetDlgItem(IDC_SECTOR));
  m_run.SetSector(&m_sector->Model());
  m_areas.SetSector(&m_sector->Model());
  // A target list posts the window's one refresh message, which repaints
  // the sector too; changes made here repaint it at once.
  m_sector->Model().SetRepaintHook([this] {
    // QWidget::update belongs to the GUI thread, so a change made on another thread is left to the
    // posted refresh.
    if (QThread::currentThread() == thread()) m_sector->update();
  });
  // A borderless window has no system menu: its own menu opens on Alt+Space.
  m_windowMenu = new QMenu(this);
  m_windowMenu->setObjectName("windowMenu");
  const QString about = UiLoadString(IDS_ABOUTBOX);
  if (!about.isEmpty())
    connect(m_windowMenu->addAction(about), &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
  setWindowIcon(UiLoadIcon(kWindowIcon));

  std::wstring background = Utf8ToWide((m_programFolder + "Custom_Background/SectorBackGround.png").c_str());
  // Without a bitmap m_background stays null, and LayOutSector then leaves the plot background as
  // it is.
  m_background.reset(Gdiplus_LoadBitmapFromFileW(background.c_str()));

  m_settings.LoadAppConfig(m_document, m_programFolder);

  m_eula = VRX_EULADlg_Create(this, L"Scoutra", nullptr);
  VRX_EULADlg_CheckShowEULA(m_eula);
  m_waiting = VRX_WaitingDlg_Create(this);

  SetUpAreaDialog();
  LayOutOnScreen();
  LoadSkins();

  CASkinButton* saveData = Button(IDC_SAVE_DATA);
  saveData->SetCheck(m_settings.saveData);
  // Reading the state back keeps the setting equal to what the button shows.
  m_settings.saveData = saveData->GetCheck();

  UpdateModeImages();
  UpdateObjectInfoLabels(m_run.Results().GetSlots());
  ApplySectorSettings();

  // These wait for a device: a successful detection enables start and mode, and a started run
  // enables pause.
  for (int id : {IDC_START, IDC_MODE_SWITCH, IDC_PAUSE}) GetDlgItem(id)->setEnabled(false);
  GetDlgItem(IDC_PAUSE)->hide();

  m_run.Attach();
  return true;
}

void CScoutraDlg::LayOutOnScreen() {
  m_resizeTool.Init(this);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  setFixedSize(screen.size());
  move(screen.topLeft());
  double fx = 1.0, fy = 1.0;
  if (m_resizeTool.Resize(screen.width(), screen.height(), &fx, &fy)) m_layoutScale = std::min(fx, fy);
}

void CScoutraDlg::LoadSkins() {
  const int mode = m_settings.objectCountType;
  LoadStaticSkin(Static(IDC_TITLE), mode == 3 ? kTitleThreeTargets : kTitleOneTarget, 10, -1,
                 Gdiplus::StringAlignmentCenter);
  OwnedBitmap close = LoadSkinPng(kCloseSkin);
  SetButtonSkin(Button(IDC_CLOSE), nullptr, nullptr, nullptr, nullptr, close.get());
  // Relies on the label ids being consecutive, 1084 to 1087. The 8 grows with the layout and loses
  // its fraction: scale 1.3 gives 10.
  for (int id = IDC_OBJECT_INFO; id <= IDC_OBJECT_INFO1 + 2; ++id)
    SetStaticSkin(Static(id), nullptr, static_cast<int>(8.0 * m_layoutScale), 0, Gdiplus::StringAlignmentNear);
  for (const tagBUTTON_SKIN& skin : kButtonSkins) {
    const int* p = skin.pictures;
    LoadButtonSkin(Button(skin.id), p[0], p[1], p[2], p[3], p[4]);
  }
}

// Mode 1 checks the switch and shows the single label; mode 3 unchecks it and shows the three.
// With another mode only the title changes, and the switch and labels stay as they were.
void CScoutraDlg::UpdateModeImages() {
  const int mode = m_settings.objectCountType;
  OwnedBitmap title = LoadSkinPng(mode == 1 ? kTitleOneTarget : kTitleThreeTargets);
  Static(IDC_TITLE)->SetPicture(title ? Gdiplus_CopyBitmap(title.get()) : nullptr);
  if (mode != 1 && mode != 3) return;
  Button(IDC_MODE_SWITCH)->SetCheck(mode == 1 ? 1 : 0);
  GetDlgItem(IDC_OBJECT_INFO)->setVisible(mode == 1);
  for (int i = 0; i < 3; ++i) GetDlgItem(IDC_OBJECT_INFO1 + i)->setVisible(mode == 3);
}

// Writes only the labels of the current mode; the hidden ones keep their old text until the mode
// changes and this is called again.
void CScoutraDlg::UpdateObjectInfoLabels(const ObjectInfoSlots& shown) {
  const int mode = m_settings.objectCountType;
  if (mode == 3) {
    for (int i = 0; i < 3; ++i)
      SetDlgItemText(IDC_OBJECT_INFO1 + i, FormatObjectInfoText(shown[static_cast<size_t>(i)], i, mode));
  } else {
    SetDlgItemText(IDC_OBJECT_INFO, FormatObjectInfoText(shown[0], 0, mode));
  }
}

void CScoutraDlg::LayOutSector() {
  // The sector takes ownership of the bitmap it is given, so it gets a copy and m_background
  // remains for the next layout.
  if (m_background) m_sector->SetPlotBackground(std::unique_ptr<Gdiplus::Bitmap>(Gdiplus_CopyBitmap(m_background.get())));
  m_sector->SetClientSize(m_sector->width(), m_sector->height());
  m_sector->UpdateLayout();
}

void CScoutraDlg::OnCommand(int id) {
  if (id == IDC_CLOSE) EndDialog(IDCANCEL);
  else if (id >= IDC_DETECT_DEVICE && id <= IDC_SAVE_PATH) OnRunCommand(id);
  else CUiDialog::OnCommand(id);
}

long long CScoutraDlg::OnMessage(UINT msg, uint64_t wParam, int64_t lParam) {
  switch (msg) {
    case WM_OBJECT_INFO_REFRESH:
      RepaintSector();
      m_run.Refresh();
      return 1;
    case WM_FILE_REPLAY_END: m_run.OnReplayEnd(); return 1;
    default: return CUiDialog::OnMessage(msg, wParam, lParam);
  }
}

void CScoutraDlg::OnTimer(UINT id) {
  if (id == IDT_OBJECT_INFO_REFRESH) m_run.OnRefreshTimer();
}

// Ctrl is tracked by its own press and release and goes no further. F2 is consumed on its press,
// with or without Ctrl, while its release goes on to the base class.
BOOL CScoutraDlg::PreTranslateMessage(MSG* msg) {
  const QEvent::Type type = msg->event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(msg->event);
    const bool press = type == QEvent::KeyPress;
    switch (key->key()) {
      case Qt::Key_Control:
        gControlDown = press;
        return TRUE;
      case Qt::Key_F2:
        if (press && gControlDown) OpenParameterDialog();
        return press ? TRUE : CUiDialog::PreTranslateMessage(msg);
      case Qt::Key_Space:
        if (press && (key->modifiers() & Qt::AltModifier) && isVisible()) {
          m_windowMenu->popup(mapToGlobal(QPoint(0, 0)));
          return TRUE;
        }
        break;
      default: break;
    }
  }
  return CUiDialog::PreTranslateMessage(msg);
}

void CScoutraDlg::OnSysCommand(UINT id) {
  // The mask drops the low four bits, so ids 16 to 31 all count as the about command.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) VRX_EULADlg_Show(m_eula, SW_SHOW);
}

void CScoutraDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Gdiplus::Color::FromCOLORREF(kSkinBackColor).ToQColor());
}

void CScoutraDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The click that finishes an area opens no menu.
    m_rightClickEndedArea = m_areas.DrawMode() != AREA_DRAW_NONE;
    m_areas.EndDrawing();
  }
  // The window's own surface and its plain statics move the window, as a
  // caption would; nothing moves it while an area is drawn.
  QWidget* under = childAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && m_areas.DrawMode() == AREA_DRAW_NONE &&
      (!under || dynamic_cast<CColorStatic*>(under))) {
    m_dragging = true;
    // With the window at 100,50 and the pointer at 130,70 the offset is 30,20; a pointer at
    // 200,100 then moves the window to 170,80.
    m_dragOffset = event->globalPosition().toPoint() - pos();
  }
  CUiDialog::mousePressEvent(event);
}

void CScoutraDlg::contextMenuEvent(QContextMenuEvent* event) {
  // The window's menu also on a right click: window managers keep
  // Alt+Space for their own.
  if (m_rightClickEndedArea && event->reason() == QContextMenuEvent::Mouse) {
    // The mark serves for one menu event only, and a menu asked for by key opens regardless of it.
    m_rightClickEndedArea = false;
    return;
  }
  m_windowMenu->popup(event->globalPos());
}

void CScoutraDlg::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - m_dragOffset);
  CUiDialog::mouseMoveEvent(event);
}

void CScoutraDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_dragging = false;
    // Reported for each left release, after a drag too; the area controller decides whether it
    // counts as a point.
    OnLButtonUp(event->position().toPoint());
  }
  CUiDialog::mouseReleaseEvent(event);
}

void CScoutraDlg::OnDestroy() {
  // Comes first, because stopping a run may still call back into this window and its waiting
  // dialog.
  m_run.Detach();
  m_background.reset();
  VRX_WaitingDlg_Destroy(m_waiting);
  m_waiting = nullptr;
  VRX_EULADlg_Destroy(m_eula);
  m_eula = nullptr;
}
