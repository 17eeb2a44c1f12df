#include "ui/UiModule.h"

#include <QFile>

namespace {

// The resource file of module in the current language: its Chinese copy
// when there is one and the language is Chinese.
QString LocalisedPath(const char* module, const QString& folder, int id) {
  const QString base = QStringLiteral(":/%1/%2/").arg(QString::fromUtf8(module), folder);
  const QString name = QStringLiteral("%1.%2").arg(id).arg(folder);
  if (UiGetLanguage() == UI_LANG_CHINESE) {
    QString chinese = base + QStringLiteral("2052/") + name;
    if (QFile::exists(chinese)) return chinese;
  }
  return base + name;
}

}  // namespace

QByteArray UiLoadResource(HINSTANCE module, const QString& type, int id) {
  if (!module) module = UiGetModuleInstance();
  QString folder = type.toLower();
  QFile file(LocalisedPath(module->name, folder, id));
  if (folder.isEmpty() || !file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

QImage UiLoadPng(int id) { return QImage(LocalisedPath(UiGetModuleName(), QStringLiteral("png"), id)); }

QIcon UiLoadIcon(int id) {
  QString path = UiResourcePath(QStringLiteral("icon/%1.png").arg(id));
  return QFile::exists(path) ? QIcon(path) : QIcon();
}
