// Binds a controller's control state (RegFormModel.h) to a dialog's
// template controls by id: edits and labels take texts, check boxes and
// radio buttons check states, drop-downs selections; enabling follows.
//
// GUI thread only.
#pragma once

#include <initializer_list>

class CRegFormModel;
class QWidget;

// Shows form in dialog's controls. Setting texts reports nothing to the
// dialog (edits report user changes only).
void RegFormShow(QWidget* dialog, const CRegFormModel& form);
// The user's texts, check states and selections of the controls form
// knows, into form.
void RegFormRead(const QWidget* dialog, CRegFormModel* form);
// Fills drop-down id with items in the current language (English and
// Chinese lists of the same length).
void RegFormFillCombo(QWidget* dialog, int id, std::initializer_list<const char*> english,
                      std::initializer_list<const char*> chinese);
