/*
 * Copies control state between a form model and a dialog's widgets, with the ids in the model's
 * maps deciding which controls take part. Showing sets texts, checks, selections and then
 * enabling; reading brings back the first three, while enabling stays the controller's decision.
 * The check passes rely on the model storing only 0 or 1.
 */
#include "dialvex/regconfig/RegFormDlg.h"

#include "dialvex/regconfig/RegFormModel.h"

#include "ui/UiDialog.h"
#include "ui/UiModule.h"

#include <QAbstractButton>
#include <QComboBox>

void RegFormShow(QWidget* dialog, const CRegFormModel& form) {
  for (const auto& [id, text] : form.Texts()) UiSetDlgItemText(dialog, id, QString::fromStdString(text));
  // Checked ones last: an exclusive radio is only unchecked by checking another.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [id, checked] : form.Checks())
      if (checked == pass)
        if (auto* button = qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, id))) button->setChecked(checked);
  for (const auto& [id, index] : form.Selections())
    if (auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id))) combo->setCurrentIndex(index);
  for (const auto& [id, enabled] : form.Enabling())
    if (QWidget* control = UiGetDlgItem(dialog, id)) control->setEnabled(enabled);
}

// The loops write to the maps they walk. That is valid because each setter replaces the value of a
// key already present, which neither adds entries nor disturbs std::map iterators.
void RegFormRead(const QWidget* dialog, CRegFormModel* form) {
  for (const auto& entry : form->Texts())
    if (UiGetDlgItem(dialog, entry.first)) form->SetText(entry.first, UiGetDlgItemText(dialog, entry.first).toStdString());
  for (const auto& entry : form->Checks())
    if (auto* button = qobject_cast<QAbstractButton*>(UiGetDlgItem(dialog, entry.first)))
      form->SetCheck(entry.first, button->isChecked());
  for (const auto& entry : form->Selections())
    if (auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, entry.first)))
      form->SetSelection(entry.first, combo->currentIndex());
}

void RegFormFillCombo(QWidget* dialog, int id, std::initializer_list<const char*> english,
                      std::initializer_list<const char*> chinese) {
  auto* combo = qobject_cast<QComboBox*>(UiGetDlgItem(dialog, id));
  if (!combo) return;
  // Clearing keeps a second call from appending to the old items. It also drops the selection, so
  // fill the drop-down before RegFormShow sets its index.
  combo->clear();
  for (const char* item : UiGetLanguage() == UI_LANG_CHINESE ? chinese : english) combo->addItem(QString::fromUtf8(item));
}
