/*
 * Sends each question to the object g_chooser points at, which starts as the built-in Qt
 * implementation and goes back to it when null is installed. The pointer is therefore never null,
 * and the forwarding functions use it without a check. A cancelled dialog arrives from Qt as an
 * empty string, and Take turns that into false with the caller's path left alone. Nothing here
 * locks, so installing and asking belong on one thread.
 */
#include "ui/UiChooser.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <vector>

namespace {

class CQtChooser : public IUiChooser {
public:
  int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) override {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // The icon and the button set sit in separate hex digits of type, so each switch masks out its
    // own. MB_YESNO | MB_ICONWARNING is 0x34: 0x30 picks the warning icon here and 0x4 the Yes and
    // No buttons below.
    switch (type & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
    if (type & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    struct Button {
      QMessageBox::StandardButton qt;
      int id;
    };
    // One table serves both directions: it says which buttons to show and turns the pressed one
    // back into its ID* value. A new button set needs only its row here, plus a look at the
    // fallback at the end.
    std::vector<Button> buttons;
    switch (type & 0xF) {
      case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
      case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
      case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
      // MB_OK and button sets without a case of their own get a single OK button.
      default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons) all |= b.qt;
    box.setStandardButtons(all);
    auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Button& b : buttons)
      if (b.qt == chosen) return b.id;
    // Closed without a button: what Esc means for these buttons.
    return (type & 0xF) == MB_OK ? IDOK : (type & 0xF) == MB_YESNO ? IDNO : IDCANCEL;
  }
  bool ChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* path) override {
    return Take(QFileDialog::getOpenFileName(parent, caption, start, filter), path);
  }
  bool ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      const QString& defaultExt, QString* path) override {
    // The dialog itself adds the extension, so its overwrite question
    // names the file that will be written.
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return Take(dialog.selectedFiles().first(), path);
  }
  bool ChooseFolder(QWidget* parent, const QString& caption, const QString& start, QString* path) override {
    return Take(QFileDialog::getExistingDirectory(parent, caption, start), path);
  }
  bool OpenUrl(QWidget*, const QString& url) override {
    // A plain name such as "readme.txt" parses as a valid relative URL, so the scheme is tested
    // too; without one the desktop is never asked.
    QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.scheme().isEmpty() && QDesktopServices::openUrl(parsed);
  }

private:
  // path may be null when the caller only wants to know whether something was chosen.
  static bool Take(const QString& chosen, QString* path) {
    if (chosen.isEmpty()) return false;
    if (path) *path = chosen;
    return true;
  }
};

CQtChooser g_qtChooser;
IUiChooser* g_chooser = &g_qtChooser;

}  // namespace

// The old pointer is returned so that a test can put it back. It may be the built-in object, so it
// must not be deleted, and an installed chooser must live until it is replaced.
IUiChooser* UiSetChooser(IUiChooser* chooser) {
  IUiChooser* old = g_chooser;
  g_chooser = chooser ? chooser : &g_qtChooser;
  return old;
}

IUiChooser* UiGetChooser() { return g_chooser; }

int UiMessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) {
  return g_chooser->MessageBox(parent, text, caption, type);
}
bool UiChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* path) {
  return g_chooser->ChooseOpenFile(parent, caption, start, filter, path);
}
bool UiChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                      QString* path, const QString& defaultExt) {
  // The answer goes into a local first, so *path changes only on success and already carries its
  // extension.
  QString chosen;
  if (!g_chooser->ChooseSaveFile(parent, caption, start, filter, defaultExt, &chosen)) return false;
  // Covers choosers that hand back the bare name, as a test's queued answer may. With defaultExt
  // "ini", "report" becomes "report.ini" while "report.txt" stays as it is.
  if (!defaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) chosen += QLatin1Char('.') + defaultExt;
  if (path) *path = chosen;
  return true;
}
bool UiChooseFolder(QWidget* parent, const QString& caption, const QString& start, QString* path) {
  return g_chooser->ChooseFolder(parent, caption, start, path);
}
bool UiOpenUrl(QWidget* parent, const QString& url) { return g_chooser->OpenUrl(parent, url); }
