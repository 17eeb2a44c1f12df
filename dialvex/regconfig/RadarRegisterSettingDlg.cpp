/*
 * Builds the window from a table of controls, passes button presses, list choices, label clicks
 * and dropped files to m_controller, and draws what the controller hands back through the view
 * methods. Setup has two steps: the constructors tie the controller to the window, then
 * OnInitDialog makes panes and lists before RefreshAll fills them. The panes, the modal dialogs
 * and the controller work on one record, reached through m_controller.Record(). The panes' notes
 * reach the controller at once through SendNote or by way of the event loop through PostNote.
 * resizeEvent keeps m_scale, which UpdateStatistics turns into a font size.
 */
#include "dialvex/regconfig/RadarRegisterSettingDlg.h"

#include "commora/DbgOutput.h"
#include "dialvex/controls/ColorStatic.h"
#include "dialvex/regconfig/DataConfigDlg.h"
#include "dialvex/regconfig/DefProfileDlg.h"
#include "dialvex/regconfig/DeveloperSettingDlg.h"
#include "dialvex/regconfig/FirmwareConfigDlg.h"
#include "dialvex/regconfig/RegEditDlg.h"
#include "dialvex/regconfig/RegSettingBuildInfo.h"
#include "dialvex/regconfig/RegSettingInfo.h"
#include "dialvex/regconfig/RegShownTexts.h"
#include "dialvex/regconfig/SignalConfigDlg.h"
#include "ui/UiChooser.h"
#include "ui/UiModule.h"
#include "ui/UiRichText.h"
#include "ui/UiSysColors.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace {

// Each pane's frame holds the pane's template below the frame's title
// (11 units) and inside its border (2 units a side).
const tagUI_DLG_ITEM kItems[] = {
    {IDC_REGSET_SIGNAL_FRAME, UI_GROUPBOX, "Signal Setting", "信号设置", 4, 2, 244, 236},
    {IDC_REGSET_DATA_FRAME, UI_GROUPBOX, "Data Output Setting", "数据输出设置", 252, 2, 250, 209},
    {IDC_REGSET_FIRMWARE_FRAME, UI_GROUPBOX, "Firmware Setting", "固件设置", 4, 240, 244, 174},
    {IDC_REGSET_WAVE_INFO, UI_GROUPBOX, "Wave Information", "波形信息", 252, 213, 250, 201},
    {IDC_REGSET_STATISTICS, UI_CUSTOM, "Statistics Information", "统计信息", 256, 225, 152, 185, 0,
     &CColorStatic::Create},
    {IDC_REGSET_WAVE_DIAGRAM, UI_CUSTOM, "Wave Diagram", "波形图", 412, 225, 86, 185, 0, &CColorStatic::Create},
    {IDC_REGSET_CHIP_LABEL, UI_STATIC, "Chip Information", "芯片信息", 506, 4, 218, 10},
    {-1, UI_STATIC, "Chip cnt.", "芯片数", 506, 20, 38, 8},
    {IDC_REGSET_CHIP_COUNT, UI_COMBOBOX, nullptr, nullptr, 546, 18, 28, 12},
    {-1, UI_STATIC, "Num.", "编号", 580, 20, 20, 8},
    {IDC_REGSET_CHIP_NUMBER, UI_COMBOBOX, nullptr, nullptr, 602, 18, 34, 12},
    {IDC_REGSET_EDIT_MODE, UI_PUSHBUTTON, "Modify Reg.", "修改寄存器", 506, 34, 56, 14},
    {IDC_REGSET_EDIT_REGISTER, UI_PUSHBUTTON, "Edit Register...", "编辑寄存器...", 566, 34, 72, 14},
    {IDC_REGSET_REGISTER_VIEW, UI_CUSTOM, nullptr, nullptr, 506, 52, 218, 342, UI_STYLE_READONLY,
     &CUiRichTextView::Create},
    {IDC_REGSET_SAVE, UI_PUSHBUTTON, "Gen. App ini", "生成配置", 506, 398, 52, 15},
    {IDC_REGSET_DEFAULT_PROFILE, UI_PUSHBUTTON, "Def. Profile", "默认配置", 561, 398, 52, 15},
    {IDC_REGSET_LOAD, UI_PUSHBUTTON, "Load App ini", "加载配置", 616, 398, 52, 15},
    {IDC_REGSET_FIRMWARE_TEXT, UI_PUSHBUTTON, "Gen. FW txt", "生成固件文本", 671, 398, 53, 15},
};
// Taller than the 288 units first planned: the panes fit their frames; and
// wider than the 718 planned: the Data Output pane's lists show their
// longest entries whole.
const tagUI_DLG_TEMPLATE kTemplate{IDD_RADAR_REGISTER_SETTING,
                                   "VRX mmWave Sensor- Register Configuration",
                                   "VRX 毫米波传感器- 寄存器配置",
                                   728,
                                   416,
                                   "黑体",
                                   9,
                                   0,
                                   kItems,
                                   static_cast<int>(std::size(kItems))};

// What a read-only window keeps the user away from (the panes disable
// their own controls).
constexpr int kReadOnlyDisabled[] = {IDC_REGSET_CHIP_COUNT, IDC_REGSET_EDIT_MODE, IDC_REGSET_SAVE,
                                     IDC_REGSET_FIRMWARE_TEXT, IDC_REGSET_LOAD, IDC_REGSET_DEFAULT_PROFILE};

}  // namespace

// m_applicationSetting takes the address of the controller's record, so m_controller must stay
// declared before it in the class: members are built in the order of declaration, not of this
// list.
CRadarRegisterSettingDlg::CRadarRegisterSettingDlg(int modal, int readOnly, const wchar_t* iniPath, QWidget* parent)
    : CUiDialog(&kTemplate, parent),
      m_controller(modal, readOnly, iniPath),
      m_applicationSetting(this, &m_controller.Record()) {
  InitCommon();
}

// Differs from the file mode only in the controller's constructor; from InitCommon on, both modes
// run the same code.
CRadarRegisterSettingDlg::CRadarRegisterSettingDlg(int modal, int readOnly, tagRADARPARAMETER* record,
                                                   QWidget* parent)
    : CUiDialog(&kTemplate, parent),
      m_controller(modal, readOnly, record),
      m_applicationSetting(this, &m_controller.Record()) {
  InitCommon();
}

// The panes are children of the window, so Qt would delete them too, but only in the base
// destructor, when m_controller and the record they point to are already gone.
CRadarRegisterSettingDlg::~CRadarRegisterSettingDlg() {
  // The panes work on the record copy, a member: they go first.
  for (IRegSettingPane*& pane : m_panes) {
    // A window that was never created has null entries here: the cast gives null and the delete
    // does nothing.
    delete dynamic_cast<QWidget*>(pane);
    pane = nullptr;
  }
  // The members declared after m_controller, m_title among them, are destroyed before it, so from
  // here on the controller must have no view to call.
  m_controller.SetView(nullptr);
  m_dropTarget.Revoke();
}

// Runs in the constructors, before any control exists. Until OnInitDialog sets m_registerView,
// ShowRegisterText and ClearRegisterText do nothing and GetRegisterText gives an empty string.
void CRadarRegisterSettingDlg::InitCommon() {
  m_controller.SetView(this);
  setWindowIcon(UiLoadIcon(IDI_REGSET_APP_ICON));
  // Adds this one hint and leaves the window's other flags as they are; setWindowFlags would
  // replace them all.
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
}

// The order counts: the panes, the lists and their connections come first, so that RefreshAll
// finds them; the resize tool starts on the finished layout; read-only disabling comes last, over
// whatever the filling enabled.
bool CRadarRegisterSettingDlg::OnInitDialog() {
  // windowTitle() is still the plain title here; read after ShowNotLoaded it could already carry
  // the note. The three texts go into one arg call, which fills all places in one pass, so a
  // percent sign in one text is not taken for a place of the next.
  m_title = UiLoadString(IDS_REGTEXT_TITLE_VERSION)
                .arg(windowTitle(), QString::fromLatin1(RegSettingVersionText()),
                     QString::fromLatin1(RegSettingBuildStamp()));
  // Needed with an empty note as well: this call is what puts the title with the version on the
  // window.
  ShowNotLoaded(m_controller.NotLoadedNote());
  m_registerView = dynamic_cast<CUiRichTextView*>(GetDlgItem(IDC_REGSET_REGISTER_VIEW));
  CreatePanes();

  int points = static_cast<int>(m_scale * 9.0);
  COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
  InitColorStatic(dynamic_cast<CColorStatic*>(GetDlgItem(IDC_REGSET_WAVE_DIAGRAM)), IDB_REGSET_WAVE_DIAGRAM, buttonFace,
                  L"", points, -1);
  InitColorStatic(dynamic_cast<CColorStatic*>(GetDlgItem(IDC_REGSET_STATISTICS)), -1, buttonFace, L"", points, -1);
  // The label lets the clicks through to the window (hidden access).
  GetDlgItem(IDC_REGSET_CHIP_LABEL)->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* chipCount = qobject_cast<QComboBox*>(GetDlgItem(IDC_REGSET_CHIP_COUNT));
  // Index i stands for i + 1 chips: picking index 2 asks for three.
  for (int i = 1; i <= RADAR_MAX_CHIP_COUNT; ++i) chipCount->addItem(QString::number(i));
  connect(chipCount, &QComboBox::activated, this, [this](int index) { m_controller.OnChipCountSelected(index); });
  auto* chipNumber = qobject_cast<QComboBox*>(GetDlgItem(IDC_REGSET_CHIP_NUMBER));
  connect(chipNumber, &QComboBox::activated, this, [this](int index) { m_controller.OnChipNumberSelected(index); });

  m_controller.RefreshAll();

  // From here on resizeEvent gets its factors from this tool, so the panes and statics must
  // already be in place, as they are to scale with the window.
  m_resizeTool.Init(this);
  // The template's size is where the window starts; the user may resize it.
  setMinimumSize(width() / 4, height() / 4);
  // QWIDGETSIZE_MAX is Qt's value for no upper limit; it lifts a fixed size the dialog may have
  // been given.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  m_dropTarget.SetListener(this);
  m_dropTarget.Register(this);

  // The chip number list and Edit Register are not in the table: a read-only window can still be
  // looked through chip by chip, and RunRegisterEdit passes the read-only state on to its dialog.
  if (m_controller.IsReadOnly())
    for (int id : kReadOnlyDisabled) GetDlgItem(id)->setEnabled(false);
  return true;
}

// Each pane gets the address of the same record, so an edit made in one is what the others and the
// controller read next; no copying between them is needed.
void CRadarRegisterSettingDlg::CreatePanes() {
  PlacePane(REGSET_PANE_SIGNAL, new CSignalConfigDlg(m_controller.IsReadOnly(), &m_controller.Record(), this));
  PlacePane(REGSET_PANE_DATA, new CDataConfigDlg(m_controller.IsReadOnly(), &m_controller.Record(), this));
  PlacePane(REGSET_PANE_FIRMWARE, new CFirmwareConfigDlg(m_controller.IsReadOnly(), &m_controller.Record(), this));
}

// frames is indexed by eREGSET_PANE, so its order must follow the enum's. dialog and pane are two
// base pointers to one object. The controller gets the pane only after UiCreatePaneOnFrame has run
// on it; the pointer kept in m_panes is the one the destructor deletes by.
void CRadarRegisterSettingDlg::PlacePane(eREGSET_PANE which, CUiDialog* dialog, IRegSettingPane* pane) {
  constexpr int frames[REGSET_PANE_COUNT] = {IDC_REGSET_SIGNAL_FRAME, IDC_REGSET_DATA_FRAME, IDC_REGSET_FIRMWARE_FRAME};
  UiCreatePaneOnFrame(dialog, this, frames[which]);
  m_panes[which] = pane;
  m_controller.SetPane(which, pane);
}

// Handles the buttons only; choices in the two chip lists come through the connections made in
// OnInitDialog.
void CRadarRegisterSettingDlg::OnCommand(int id) {
  switch (id) {
    case IDC_REGSET_SAVE: m_controller.Save(); break;
    case IDC_REGSET_LOAD: m_controller.LoadWithChooser(); break;
    case IDC_REGSET_DEFAULT_PROFILE: m_controller.OnDefaultProfile(); break;
    case IDC_REGSET_EDIT_REGISTER: m_controller.OnEditRegister(); break;
    case IDC_REGSET_EDIT_MODE: m_controller.OnRegisterEditModeClicked(); break;
    case IDC_REGSET_FIRMWARE_TEXT: m_controller.OnFirmwareText(); break;
    default: CUiDialog::OnCommand(id); break;
  }
}

// The base is not called, so Enter cannot end a modal run; CloseAfterSave is where this class ends
// one with IDOK.
void CRadarRegisterSettingDlg::OnOK() {
  // IDOK means saved: Enter only moves on, which commits the edit left.
  focusNextPrevChild(true);
}

// A ParamChanged joins the one already waiting, if there is one; any other note is queued by
// itself. Since the burst keeps the place of its first note, ParamChanged(false), another note,
// ParamChanged(true) are handled as ParamChanged(true), then the other note.
void CRadarRegisterSettingDlg::PostNote(const tagREGSET_NOTE& note) {
  if (const auto* changed = std::get_if<RegSetNote::ParamChanged>(&note)) {
    // One handling for the whole burst; any regeneration asked makes it one.
    const bool waiting = m_pendingParamChange.has_value();
    // Traced for false, true, false: empty becomes false and a call is queued, then true, then
    // stays true, so one call sees true. A held false still means a call is waiting; it is not the
    // same as empty.
    m_pendingParamChange = m_pendingParamChange.value_or(false) || changed->regenerate;
    if (waiting) return;
    // With this as the context, Qt drops the queued call when the window is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
      const bool regenerate = m_pendingParamChange.value_or(false);
      // Cleared before OnNote: a ParamChanged posted during the handling then queues a call of its
      // own. Cleared afterwards, that request would be lost.
      m_pendingParamChange.reset();
      m_controller.OnNote(RegSetNote::ParamChanged{regenerate});
    }, Qt::QueuedConnection);
    return;
  }
  // The note is captured by value, as the caller's object may be gone when the loop gets here.
  QMetaObject::invokeMethod(this, [this, note] { m_controller.OnNote(note); }, Qt::QueuedConnection);
}

// Only logs; whether the window ends its modal run or hides is left to CUiDialog.
void CRadarRegisterSettingDlg::closeEvent(QCloseEvent* event) {
  DbgOutputA(2, "CRadarRegisterSettingDlg::OnClose\r\n");
  CUiDialog::closeEvent(event);
}

void CRadarRegisterSettingDlg::resizeEvent(QResizeEvent* event) {
  CUiDialog::resizeEvent(event);
  // A minimized window's size says nothing about the layout, so the children and m_scale keep
  // their last values.
  if (isMinimized()) return;
  double fx = 1.0;
  double fy = 1.0;
  // The children follow both factors, the text the smaller one, so it fits both ways: twice as
  // wide and 1.5 times as high gives 1.5. When Resize reports false, m_scale stays.
  if (m_resizeTool.Resize(event->size().width(), event->size().height(), &fx, &fy)) m_scale = std::min(fx, fy);
}

// ReportOpenFailure may open a message box with its own event loop; the zero timer lets this
// handler return first.
void CRadarRegisterSettingDlg::showEvent(QShowEvent* event) {
  CUiDialog::showEvent(event);
  // Over the window, once it is up; the controller says it only once.
  QTimer::singleShot(0, this, [this] { m_controller.ReportOpenFailure(); });
}

void CRadarRegisterSettingDlg::mousePressEvent(QMouseEvent* event) {
  OnChipLabelMouse(event, false);
  CUiDialog::mousePressEvent(event);
}

void CRadarRegisterSettingDlg::mouseReleaseEvent(QMouseEvent* event) {
  OnChipLabelMouse(event, true);
  CUiDialog::mouseReleaseEvent(event);
}

// The label passes its clicks through, so they arrive here in window coordinates, the same ones
// its geometry() uses. Left clicks beside the label are reported too, with inside false, because
// such a click starts the controller's count again. Other buttons are not reported at all.
void CRadarRegisterSettingDlg::OnChipLabelMouse(QMouseEvent* event, bool release) {
  if (event->button() != Qt::LeftButton) return;
  QWidget* label = GetDlgItem(IDC_REGSET_CHIP_LABEL);
  bool inside = label && label->geometry().contains(event->position().toPoint());
  m_controller.OnChipLabelMouse(release, inside, event->modifiers() & Qt::ControlModifier);
}

// Only answers whether the files would be taken, FALSE for none; the loading waits for OnOleDrop.
BOOL CRadarRegisterSettingDlg::OnOleDragEnter(HDROP files) {
  return files && m_controller.AcceptsDrop(*files) ? TRUE : FALSE;
}

void CRadarRegisterSettingDlg::OnOleDrop(HDROP files) {
  if (files) m_controller.OnDrop(*files);
}

// setCurrentIndex does not emit activated, so a selection made by the controller does not come
// back to it as a user's choice.
void CRadarRegisterSettingDlg::SelectChipCount(int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_REGSET_CHIP_COUNT))) combo->setCurrentIndex(index);
}

// Three chips give "All", "0", "1", "2", so past the first entry an index is the chip number plus
// one. Refilling always goes back to the first entry; with no items, nothing is selected.
void CRadarRegisterSettingDlg::FillChipNumbers(const std::vector<QString>& items, int enable) {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_REGSET_CHIP_NUMBER));
  if (!combo) return;
  combo->clear();
  for (const QString& item : items) combo->addItem(item);
  combo->setCurrentIndex(0);
  combo->setEnabled(enable);
}

void CRadarRegisterSettingDlg::SelectChipNumber(int index) {
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_REGSET_CHIP_NUMBER))) combo->setCurrentIndex(index);
}

// The comparison needs the old text, so it is read before the view is cleared. That text includes
// whatever the user typed, so a typed line that the new text does not confirm counts as a
// difference.
void CRadarRegisterSettingDlg::ShowRegisterText(const std::string& text) {
  if (!m_registerView) return;
  // Lines that differ from what the view showed before turn red; the caret
  // goes to the first of them.
  const tagREG_VIEW_TEXT view = RegCompareRegisterText(m_registerView->GetText().toStdString(), text);
  // Redrawing stays off until the caret is set, so the user does not see the view empty or half
  // filled.
  m_registerView->SetRedraw(FALSE);
  m_registerView->SetText(QString());
  int caret = 0;
  for (size_t i = 0; i < view.lines.size(); ++i) {
    // The length before the line is appended is where the line starts, measured by the view itself
    // and so in the units SetCaret takes. When no line is the first change, the caret goes to the
    // top.
    if (static_cast<int>(i) == view.firstChange) caret = m_registerView->GetTextLength();
    m_registerView->AppendText(QString::fromStdString(view.lines[i].text),
                               view.lines[i].red ? RGB(255, 0, 0) : RGB(0, 0, 0));
    m_registerView->AppendText(QStringLiteral("\r\n"), RGB(0, 0, 0));
  }
  m_registerView->SetCaret(caret);
  m_registerView->SetRedraw(TRUE);
}

void CRadarRegisterSettingDlg::UpdateChipLabel() {
  SetDlgItemText(IDC_REGSET_CHIP_LABEL, RegChipLabel(&m_controller.Record()));
}

// Types other than these two get the general diagram, unknown values such as 7 included.
void CRadarRegisterSettingDlg::UpdateWaveDiagram() {
  const int waveType = m_controller.Record().CHIPCONFIGINFO.WaveType;
  const int png = waveType == RADAR_WAVE_CW       ? IDB_REGSET_WAVE_CW
                  : waveType == RADAR_WAVE_TRI_CW ? IDB_REGSET_WAVE_TRI
                                                  : IDB_REGSET_WAVE_DIAGRAM;
  SetColorStaticPng(dynamic_cast<CColorStatic*>(GetDlgItem(IDC_REGSET_WAVE_DIAGRAM)), png);
}

void CRadarRegisterSettingDlg::UpdateStatistics() {
  auto* statistics = dynamic_cast<CColorStatic*>(GetDlgItem(IDC_REGSET_STATISTICS));
  if (!statistics) return;
  const tagREG_STATISTICS s =
      RegStatistics(&m_controller.Record(), m_controller.WaveIndex(), m_controller.ChipIndex());
  // The cast cuts off the fraction: a scale of 1.5 gives 13 points, not 13.5.
  const int points = static_cast<int>(m_scale * 9.0);
  // Speed and time of the link turn red together, as both come from the same overload.
  const COLORREF link = s.linkOverload ? RGB(255, 0, 0) : RGB(0, 0, 0);
  // The parts below are added one after another, each in its colour, so the old text must go
  // first.
  statistics->SetWindowText(QString());
  const std::pair<const QString*, COLORREF> parts[] = {
      {&s.radio, RGB(0, 0, 0)}, {&s.timing, RGB(0, 0, 0)}, {&s.linkSpeed, link}, {&s.linkTime, link}, {&s.pc, RGB(0, 0, 0)}};
  // The static breaks lines at '\n' only.
  for (const auto& [text, colour] : parts) {
    if (text->isEmpty()) continue;
    // Works on a copy, as the parts are const; the named string keeps the buffer alive for c_str()
    // during the call.
    const std::wstring lines = QString(*text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdWString();
    statistics->SetMultiLineText(lines.c_str(), points, colour);
  }
  statistics->update();
}

std::string CRadarRegisterSettingDlg::GetRegisterText() {
  return m_registerView ? m_registerView->GetText().toStdString() : std::string();
}

void CRadarRegisterSettingDlg::ClearRegisterText() {
  if (m_registerView) m_registerView->SetText(QString());
}

// Read-only state, background and caption change together. The caption names what the next click
// does: "Apply Reg." while editing, "Modify Reg." otherwise.
void CRadarRegisterSettingDlg::SetRegisterEditMode(int editMode) {
  if (m_registerView) {
    m_registerView->SetReadOnly(!editMode);
    m_registerView->SetBackgroundColor(GetSysColor(editMode ? COLOR_WINDOW : COLOR_BTNFACE));
  }
  SetDlgItemText(IDC_REGSET_EDIT_MODE, UiLoadString(editMode ? IDS_REGSET_APPLY_REG : IDS_REGSET_MODIFY_REG));
}

long long CRadarRegisterSettingDlg::RunApplicationSetting() { return m_applicationSetting.DoModal(); }

// The dialog gets the address of the window's own record, so nothing is copied back here, unlike
// in RunRegisterEdit; the code tells the controller how it ended.
long long CRadarRegisterSettingDlg::RunDefaultProfile() {
  CDefProfileDlg dialog(this, &m_controller.Record());
  return dialog.DoModal();
}

long long CRadarRegisterSettingDlg::RunDeveloperSetting() {
  CDeveloperSettingDlg dialog(this, &m_controller.Record());
  return dialog.DoModal();
}

long long CRadarRegisterSettingDlg::RunRegisterEdit(const tagRADARPARAMETER* record, tagRADAR_REGISTER_INFO* lists) {
  // The dialog edits a copy of its own; its lists come back only after a save.
  CRegEditDlg dialog(record, this, m_controller.IsReadOnly());
  long long code = dialog.DoModal();
  // The copy is made while dialog, which holds the edited lists, still exists. Any code but IDOK
  // leaves lists untouched.
  if (code == IDOK) RadarParameter_CopyRegisterInfo(lists, &dialog.GetRadarParameter()->RegisterInfo);
  return code;
}

int CRadarRegisterSettingDlg::MessageBox(const QString& text, const QString& caption, UINT type) {
  return UiMessageBox(this, text, caption, type);
}

bool CRadarRegisterSettingDlg::ChooseOpenFile(const QString& start, const QString& filter, QString* path) {
  return UiChooseOpenFile(this, QString(), start, filter, path);
}

bool CRadarRegisterSettingDlg::ChooseSaveFile(const QString& start, const QString& filter, const QString& defaultExt,
                                              QString* path) {
  return UiChooseSaveFile(this, QString(), start, filter, path, defaultExt);
}

// Built from m_title each time, so a second note replaces the first instead of piling up; an empty
// note restores the plain title.
void CRadarRegisterSettingDlg::ShowNotLoaded(const QString& note) {
  setWindowTitle(note.isEmpty() ? m_title : note + QLatin1Char(' ') + m_title);
}

// IDOK becomes the result of DoModal. A modeless window only hides and keeps its object and record
// for the next show.
void CRadarRegisterSettingDlg::CloseAfterSave() {
  if (m_controller.IsModal()) EndDialog(IDOK);
  else ShowWindow(SW_HIDE);
}
