/*
 * Maps integer control ids to widgets and back again: a controller writes through the id-based
 * setters, and the user's changes return through handlers registered with the OnUser functions.
 * Setters that can change a control's value, items or selection hold a CRegPaneUpdating guard, and
 * the registered lambdas test Updating() as a signal arrives, so this relies on signals being
 * delivered synchronously, inside the write. An id with no widget, or one of another class, makes
 * a setter do nothing.
 */
#include "dialvex/regconfig/RegPaneDlg.h"

#include "dialvex/controls/CheckComboBox.h"
#include "dialvex/controls/ControlTexts.h"
#include "dialvex/controls/DigitalEdit.h"

#include "ui/UiMessages.h"
#include "ui/UiNotify.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>

// The controller's changes to controls, counted while they run.
class CRegPaneUpdating {
public:
  // Casts const away so that a const pane can be guarded too. A depth instead of a flag lets
  // guards nest: 0, 1, 2, 1, 0 keeps Updating() true until the outermost one ends.
  explicit CRegPaneUpdating(const CRegPaneDlg* pane) : m_depth(&const_cast<CRegPaneDlg*>(pane)->m_updating) {
    ++*m_depth;
  }
  ~CRegPaneUpdating() { --*m_depth; }
  // A copy would decrement twice for one increment and leave the depth below 0.
  CRegPaneUpdating(const CRegPaneUpdating&) = delete;
  CRegPaneUpdating& operator=(const CRegPaneUpdating&) = delete;

private:
  int* m_depth;
};

CRegPaneDlg::CRegPaneDlg(const tagUI_DLG_TEMPLATE* tpl, QWidget* parent) : CUiDialog(tpl, parent) {}

CRegPaneDlg::~CRegPaneDlg() = default;

// The object name is the id in decimal, so 1203 finds "1203"; null when no descendant has it.
QWidget* CRegPaneDlg::Item(int id) const { return findChild<QWidget*>(QString::number(id)); }

CDigitalEdit* CRegPaneDlg::Edit(int id) const { return dynamic_cast<CDigitalEdit*>(Item(id)); }

QComboBox* CRegPaneDlg::List(int id) const { return qobject_cast<QComboBox*>(Item(id)); }

CCheckComboBox* CRegPaneDlg::CheckList(int id) const { return dynamic_cast<CCheckComboBox*>(Item(id)); }

// The list is looked up here, not when the signal fires, so the controls must exist already. A
// second call for the same id adds a handler and replaces none.
void CRegPaneDlg::OnUserList(int id, std::function<void(int index, int data)> handler) {
  // activated: the user's pick only.
  if (QComboBox* combo = List(id))
    connect(combo, &QComboBox::activated, this, [this, combo, handler](int index) {
      if (!Updating()) handler(index, combo->itemData(index).toInt());
    });
}

void CRegPaneDlg::OnUserEdit(int id, std::function<void(const QString&)> handler) {
  if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
    connect(CUiNotifier::Of(edit), &CUiNotifier::Notified, this, [this, edit, handler](int, UINT code) {
      // The text is read at the commit; other notification codes are ignored.
      if (code == EN_CHANGE && !Updating()) handler(edit->text());
    });
}

void CRegPaneDlg::OnUserText(int id, std::function<void(const QString&)> handler) {
  // textChanged, not textEdited: a paste or an undo is the user's too.
  if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
    connect(edit, &QLineEdit::textChanged, this, [this, handler](const QString& text) {
      // textChanged also fires for SetText, so this test alone keeps the controller's own writes
      // out.
      if (!Updating()) handler(text);
    });
}

void CRegPaneDlg::OnUserCheckList(int id, std::function<void(int index, int checked)> handler) {
  if (CCheckComboBox* combo = CheckList(id))
    connect(CUiNotifier::Of(combo), &CUiNotifier::Notified, this, [this, combo, handler](int, UINT code) {
      if (code != CBN_SELCHANGE || Updating()) return;
      // The notification carries no item, so the combo is asked which one was toggled last.
      const int index = combo->LastToggled();
      handler(index, combo->GetCheck(index));
    });
}

void CRegPaneDlg::DisableAllButLabels(std::span<const int> kept) {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(child) || child->objectName().isEmpty()) continue;
    if (std::ranges::find(kept, child->objectName().toInt()) != kept.end()) continue;
    // Other classes, such as containers, stay enabled: disabling a parent would disable the kept
    // controls inside it.
    if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) || qobject_cast<QComboBox*>(child) ||
        qobject_cast<QSlider*>(child))
      child->setEnabled(false);
  }
}

void CRegPaneDlg::SetText(int id, const QString& text) {
  CRegPaneUpdating updating(this);
  QWidget* item = Item(id);
  if (auto* label = qobject_cast<QLabel*>(item)) label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(item)) edit->setText(text);
  else if (item) item->setWindowTitle(text);
}

void CRegPaneDlg::SetCheck(int id, int checked) {
  CRegPaneUpdating updating(this);
  if (auto* box = qobject_cast<QAbstractButton*>(Item(id))) box->setChecked(checked != 0);
}

int CRegPaneDlg::Checked(int id) const {
  auto* box = qobject_cast<QAbstractButton*>(Item(id));
  return box && box->isChecked() ? 1 : 0;
}

void CRegPaneDlg::EnableControl(int id, bool enable) {
  if (QWidget* item = Item(id)) item->setEnabled(enable);
}

void CRegPaneDlg::ShowControl(int id, bool show) {
  if (QWidget* item = Item(id)) item->setVisible(show);
}

void CRegPaneDlg::ResetList(int id) {
  CRegPaneUpdating updating(this);
  if (QComboBox* combo = List(id)) combo->clear();
}

void CRegPaneDlg::AddListItem(int id, const QString& text, int data) {
  CRegPaneUpdating updating(this);
  if (QComboBox* combo = List(id)) {
    combo->addItem(text, data);
    // Qt selects the first item added to an empty combo; this undoes it. It also drops an earlier
    // selection, so call SetListSelection after the last item is added.
    combo->setCurrentIndex(-1);
  }
}

void CRegPaneDlg::SetListSelection(int id, int index) {
  CRegPaneUpdating updating(this);
  // With 3 items, 0 to 2 select; 3 or -1 clears the selection.
  if (QComboBox* combo = List(id)) combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void CRegPaneDlg::ResetCheckList(int id) {
  CRegPaneUpdating updating(this);
  if (CCheckComboBox* combo = CheckList(id)) combo->ResetContent();
}

void CRegPaneDlg::AddCheckItem(int id, const QString& text) {
  CRegPaneUpdating updating(this);
  if (CCheckComboBox* combo = CheckList(id)) combo->AddString(text);
}

void CRegPaneDlg::SetItemCheck(int id, int index, int checked) {
  CRegPaneUpdating updating(this);
  if (CCheckComboBox* combo = CheckList(id)) combo->SetCheck(index, checked);
}

void CRegPaneDlg::DisableCheckItem(int id, int index) {
  CRegPaneUpdating updating(this);
  if (CCheckComboBox* combo = CheckList(id)) combo->DisableItem(index);
}

void CRegPaneDlg::SetSliderRange(int id, int min, int max) {
  CRegPaneUpdating updating(this);
  // Qt pulls the current value into the new range, so 12 becomes 10 under 0..10 and valueChanged
  // fires. No slider handler is registered here, so a pane that connects one must test Updating()
  // itself.
  if (auto* slider = qobject_cast<QSlider*>(Item(id))) slider->setRange(min, max);
}

void CRegPaneDlg::SetSliderPos(int id, int pos) {
  CRegPaneUpdating updating(this);
  // The position is clamped to the current range, so set the range first.
  if (auto* slider = qobject_cast<QSlider*>(Item(id))) slider->setValue(pos);
}

void CRegPaneDlg::ClearSuggestBounds(int id) {
  if (CDigitalEdit* edit = Edit(id)) {
    edit->ClearSuggestMinValue();
    edit->ClearSuggestMaxValue();
  }
}

void CRegPaneDlg::SetSuggestBounds(int id, double min, double max) {
  if (CDigitalEdit* edit = Edit(id)) {
    edit->SetSuggestMinValue(TRUE, DigitalBoundOf(min), ControlText(CONTROL_TEXT_MIN_VALUE));
    edit->SetSuggestMaxValue(DigitalBoundOf(max), ControlText(CONTROL_TEXT_MAX_VALUE));
  }
}

// Also false while an ancestor is hidden.
bool CRegPaneDlg::IsPaneVisible() const { return isVisible(); }

bool CRegPaneDlg::IsUserInputIn(int id) const { return m_userInput.IsUserInputIn(Item(id)); }

void CRegPaneDlg::SendToWindow(const tagREGSET_NOTE& note) {
  // Only the direct parent is asked, anew on each call; if it does not implement IRegSettingNotes,
  // the note is dropped silently.
  if (auto* window = dynamic_cast<IRegSettingNotes*>(parentWidget())) window->SendNote(note);
}

void CRegPaneDlg::PostToWindow(const tagREGSET_NOTE& note) {
  if (auto* window = dynamic_cast<IRegSettingNotes*>(parentWidget())) window->PostNote(note);
}
