/*
 * Lets the user set a range of gates and two colours, and add or delete monitor and detect areas.
 * The dialog keeps the applied range and the colours in its members and passes each request to a
 * listener. OnInitDialog sets limits, visibility and swatches from those members, and each show
 * puts the applied range back into the fields. Swatches are changed by a double click, caught
 * through an event filter, and their colours go out with the next area added.
 */
#include "scoutra/AreaMonitorDlg.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"
#include "ui/UiChooser.h"

#include <QEvent>

namespace {

// Captions come in English and Chinese. Items with id -1 are not looked up by the code here. The
// factories matter: OnInitDialog casts the gate fields to CDigitalEdit and the swatches to
// CColorStatic.
const tagUI_DLG_ITEM kItems[] = {
    {-1, UI_GROUPBOX, "Set visible range gate(unit: gate)", "设置可见距离门(单位: 门)", 2, 2, 167, 33},
    {IDC_AREA_GATE_MIN, UI_CUSTOM, nullptr, nullptr, 6, 16, 31, 14, 0, &CDigitalEdit::Create},
    {-1, UI_STATIC, "-", "-", 42, 18, 8, 8},
    {IDC_AREA_GATE_MAX, UI_CUSTOM, nullptr, nullptr, 54, 16, 31, 14, 0, &CDigitalEdit::Create},
    {IDC_AREA_APPLY, UI_PUSHBUTTON, "Apply", "应用", 119, 16, 40, 14},
    {-1, UI_STATIC, "Target Abs. Color:", "无目标颜色:", 2, 41, 82, 8},
    {IDC_AREA_INACTIVE_COLOUR, UI_CUSTOM, nullptr, nullptr, 119, 38, 50, 13, UI_STYLE_BORDER, &CColorStatic::Create},
    {-1, UI_STATIC, "Target Pres. Color:", "有目标颜色:", 2, 56, 82, 8},
    {IDC_AREA_ACTIVE_COLOUR, UI_CUSTOM, nullptr, nullptr, 119, 54, 50, 13, UI_STYLE_BORDER, &CColorStatic::Create},
    {IDC_AREA_ADD_MONITOR, UI_PUSHBUTTON, "Add Monitor Area", "添加监控区域", 2, 69, 72, 17},
    {IDC_AREA_DEL_MONITOR, UI_PUSHBUTTON, "Delete Monitor Areas", "删除监控区域", 78, 69, 91, 17},
    {IDC_AREA_ADD_DETECT, UI_PUSHBUTTON, "Add Detect Area", "添加检测区域", 2, 88, 72, 17},
    {IDC_AREA_DEL_DETECT, UI_PUSHBUTTON, "Delete Detect Areas", "删除检测区域", 78, 88, 91, 17},
};
const tagUI_DLG_TEMPLATE kTemplate{2000, "Area Monitoring", "区域监控", 171, 109, "黑体", 9, 0, kItems,
                                   static_cast<int>(std::size(kItems))};

}  // namespace

CAreaMonitorDlg::CAreaMonitorDlg(QWidget* parent) : CUiDialog(&kTemplate, parent) {}

// Only stores the values. gateCount is read in OnInitDialog alone, so it has to be set before
// then; a changed range appears in the fields the next time the dialog is shown.
void CAreaMonitorDlg::SetGateRange(double gateMin, double gateMax, int gateCount) {
  m_gateMin = gateMin;
  m_gateMax = gateMax;
  m_gateCount = gateCount;
}

// The listener is not owned and has to stay alive while it is set here. user goes back to it
// unchanged with each call.
void CAreaMonitorDlg::SetListener(IAreaMonitorDlgListener* listener, uint64_t user) {
  m_listener = listener;
  m_user = user;
}

bool CAreaMonitorDlg::OnInitDialog() {
  // Gates count from 0, so 64 gates end at 63.
  const double last = m_gateCount - 1;
  auto* gateMin = dynamic_cast<CDigitalEdit*>(GetDlgItem(IDC_AREA_GATE_MIN));
  auto* gateMax = dynamic_cast<CDigitalEdit*>(GetDlgItem(IDC_AREA_GATE_MAX));
  for (CDigitalEdit* edit : {gateMin, gateMax}) edit->SetValueType(DIGITAL_EDIT_DOUBLE);
  gateMin->SetMustMinValue(DigitalBoundOf(0.0), DIGITAL_DEFAULT_TOLERANCE);
  gateMin->SetMustMaxValue(DigitalBoundOf(last), DIGITAL_DEFAULT_TOLERANCE);
  // The last gate may not go below 1, while the first may be 0.
  gateMax->SetMustMinValue(DigitalBoundOf(1.0), DIGITAL_DEFAULT_TOLERANCE);
  gateMax->SetMustMaxValue(DigitalBoundOf(last), DIGITAL_DEFAULT_TOLERANCE);
  ShowAppliedRange();
  for (int id : {IDC_AREA_ADD_DETECT, IDC_AREA_DEL_DETECT}) GetDlgItem(id)->setVisible(m_detectButtons != 0);
  if (!m_detectButtons) {
    // No empty row where the detection buttons would be: the margin below
    // the monitor buttons is the one below theirs.
    const int margin = height() - GetDlgItem(IDC_AREA_DEL_DETECT)->geometry().bottom();
    // With a height of 200 and the detection buttons ending at 190, the margin is 10; monitor
    // buttons ending at 155 then give a height of 165.
    setFixedHeight(GetDlgItem(IDC_AREA_DEL_MONITOR)->geometry().bottom() + margin);
  }
  for (int id : {IDC_AREA_INACTIVE_COLOUR, IDC_AREA_ACTIVE_COLOUR}) {
    auto* swatch = static_cast<CColorStatic*>(GetDlgItem(id));
    swatch->SetBackColor(id == IDC_AREA_INACTIVE_COLOUR ? m_inactiveColour : m_activeColour);
    // The double click is delivered to the swatch and not to the dialog, so the dialog has to
    // watch the swatch's events.
    swatch->installEventFilter(this);
  }
  return true;
}

// The fields are filled only once the items exist, since a show event without them would have
// nothing to write to.
void CAreaMonitorDlg::showEvent(QShowEvent* event) {
  // A range typed but never applied is not the one in use.
  if (GetDlgItem(IDC_AREA_GATE_MIN)) ShowAppliedRange();
  CUiDialog::showEvent(event);
}

void CAreaMonitorDlg::ShowAppliedRange() {
  // One decimal is shown, so 2.04 appears as 2.0. The member keeps its full value until Apply
  // reads the field back.
  SetDlgItemDouble(this, IDC_AREA_GATE_MIN, m_gateMin, L"%.1f");
  SetDlgItemDouble(this, IDC_AREA_GATE_MAX, m_gateMax, L"%.1f");
}

void CAreaMonitorDlg::OnCommand(int id) {
  // Without a listener the base class gets every command, and Apply stores nothing.
  if (!m_listener) return CUiDialog::OnCommand(id);
  switch (id) {
    case IDC_AREA_APPLY: {
      const double gateMin = GetDlgItemDouble(this, IDC_AREA_GATE_MIN);
      const double gateMax = GetDlgItemDouble(this, IDC_AREA_GATE_MAX);
      // A first gate past the last would shade the whole sector.
      if (gateMin > gateMax) {
        auto* edit = dynamic_cast<CDigitalEdit*>(GetDlgItem(IDC_AREA_GATE_MIN));
        // For 12 and 8 the balloon names 8 as the limit. The range in use stays as it was and the
        // listener is not called; equal gates are accepted.
        const QString last = DigitalBoundText(DigitalBoundOf(gateMax), DIGITAL_EDIT_DOUBLE);
        const QString text = QStringLiteral("%1 %2 %3").arg(ControlText(CONTROL_TEXT_MIN_VALUE),
                                                             ControlText(CONTROL_TEXT_MUST_LE), last);
        edit->ShowBalloonTip(ControlText(CONTROL_TEXT_DATA_INVALID), text, TTI_ERROR, DIGITAL_BALLOON_MUST_MAX);
        edit->setFocus();
        break;
      }
      // Stored before the listener is told, so the dialog already holds the new range during the
      // call.
      m_gateMin = gateMin;
      m_gateMax = gateMax;
      m_listener->OnAreaMonitorGateRangeApply(m_gateMin, m_gateMax, m_user);
      break;
    }
    // The colours are passed as they are at the click, so a swatch changed later affects only the
    // areas added after it.
    case IDC_AREA_ADD_MONITOR: m_listener->OnAreaMonitorAddMonitorArea(m_inactiveColour, m_activeColour, m_user); break;
    case IDC_AREA_DEL_MONITOR: m_listener->OnAreaMonitorDelAllMonitorArea(m_user); break;
    case IDC_AREA_ADD_DETECT: m_listener->OnAreaMonitorAddDetectArea(m_inactiveColour, m_activeColour, m_user); break;
    case IDC_AREA_DEL_DETECT: m_listener->OnAreaMonitorDelAllDetectArea(m_user); break;
    default: CUiDialog::OnCommand(id); break;
  }
}

bool CAreaMonitorDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (int id : {IDC_AREA_INACTIVE_COLOUR, IDC_AREA_ACTIVE_COLOUR})
      if (watched == GetDlgItem(id)) {
        ChooseSwatchColour(id);
        // The double click ends here; other events and other objects go on to the base class.
        return true;
      }
  }
  return CUiDialog::eventFilter(watched, event);
}

void CAreaMonitorDlg::ChooseSwatchColour(int id) {
  // A reference to the member, so the assignment below changes the colour that later areas are
  // given.
  COLORREF& colour = id == IDC_AREA_INACTIVE_COLOUR ? m_inactiveColour : m_activeColour;
  COLORREF chosen = colour;
  // The choice goes into a separate variable, so a cancelled chooser leaves colour and swatch as
  // they were.
  if (!UiChooseColour(this, colour, &chosen)) return;
  colour = chosen;
  auto* swatch = static_cast<CColorStatic*>(GetDlgItem(id));
  swatch->SetBackColor(colour);
  swatch->update();
}
