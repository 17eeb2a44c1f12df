// Message boxes, the open, save and folder choosers and the opening of
// links behind one interface, so that tests answer them instead of a user.
//
// Code asks through UiMessageBox, UiChooseOpenFile, UiChooseSaveFile,
// UiChooseFolder and UiOpenUrl. They go to the module's current chooser:
// the Qt dialogs and the desktop's URL handler by default, or the object a
// test installed with UiSetChooser (see UiTestSupport.h); no modal dialog
// ever blocks a test and no test starts a browser.
//
// Each module that links the UI layer has its own current chooser. GUI
// thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QString>

class QWidget;

class IUiChooser {
public:
  virtual ~IUiChooser() = default;
  // type: MB_* buttons, icon and MB_TOPMOST. Returns IDOK, IDCANCEL, IDYES,
  // IDNO, IDABORT, IDRETRY or IDIGNORE.
  virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) = 0;
  // filter: Qt's form ("Config (*.ini);;All (*)"). True with *path set when
  // the user chose; false leaves *path alone.
  virtual bool ChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                              QString* path) = 0;
  // start may name a folder or the file to offer. A chosen file that
  // exists is confirmed with the user before it is returned. defaultExt
  // (without the dot, may be empty) is what a name typed without an
  // extension gets.
  virtual bool ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                              const QString& defaultExt, QString* path) = 0;
  virtual bool ChooseFolder(QWidget* parent, const QString& caption, const QString& start, QString* path) = 0;
  // Hands url to the desktop's handler for its scheme (never a shell).
  // False when it is not a valid URL or nothing took it.
  virtual bool OpenUrl(QWidget* parent, const QString& url) = 0;
};

// Installs chooser (null: the Qt dialogs again); returns the previous one.
// The caller keeps ownership.
IUiChooser* UiSetChooser(IUiChooser* chooser);
IUiChooser* UiGetChooser();

int UiMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type);
bool UiChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* path);
// The chosen name gets ".<defaultExt>" when it has no extension of its own.
bool UiChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* path, const QString& defaultExt = QString());
bool UiChooseFolder(QWidget* parent, const QString& caption, const QString& start, QString* path);
bool UiOpenUrl(QWidget* parent, const QString& url);
