/*
 * Keeps the name and string table of the module it is linked into and picks the English or Chinese
 * text by the default QLocale. UiInitModule fills this state; before it runs the table is empty,
 * and look-ups by id give empty strings. The language is not stored here: look-ups that aren't
 * given one ask QLocale afresh. UiSetPreferredLanguage changes the default locale before it
 * updates Qt's own translation, because the translation file is chosen from that locale.
 */
#include "ui/UiStrings.h"

#include "ui/UiMessages.h"

#include "commora/DbgOutput.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// Constant-initialised: a library sets them from its load hook, which may
// run before this file's dynamic initialisation would.
char g_moduleName[32] = "";
const tagUI_STRING* g_strings = nullptr;
int g_stringCount = 0;
// Points at the name buffer itself, so a handle taken before UiInitModule shows the name that is
// set later.
const tagUI_MODULE_INSTANCE g_instance{g_moduleName};

}  // namespace

void UiInitModule(const char* name, const tagUI_STRING* strings, int count) {
  // A name longer than 31 bytes is cut to leave room for the closing zero.
  std::snprintf(g_moduleName, sizeof g_moduleName, "%s", name ? name : "");
  g_strings = strings;
  // Without a table the count is forced to 0, which keeps the search loop in UiLoadString from
  // touching a null pointer.
  g_stringCount = strings ? count : 0;
  UiInstallDefaultPoster();
}

const char* UiGetModuleName() { return g_moduleName; }

const tagUI_STRING* UiGetStringTable(int* count) {
  if (count) *count = g_stringCount;
  return g_strings;
}

QString UiQtTranslationFile(int language) {
  // The Chinese table is simplified Chinese whatever the Chinese locale.
  if (language != UI_LANG_CHINESE) return QString();
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm");
}

namespace {

// Installs Qt's translation for the current table language, or removes it.
void ApplyQtTranslation() {
  static std::unique_ptr<QTranslator> installed;
  static QString installedFile;
  if (!QCoreApplication::instance()) return;
  const QString file = UiQtTranslationFile(UiGetLanguage());
  // A file that failed to load leaves installed empty while installedFile holds its name, so the
  // next call tries it again instead of returning here.
  if (file == installedFile && (installed || file.isEmpty())) return;
  if (installed) QCoreApplication::removeTranslator(installed.get());
  installed.reset();
  installedFile = file;
  if (file.isEmpty()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(file)) {
    DbgOutputA(3, "UiSetPreferredLanguage: no Qt translation %s\r\n", file.toUtf8().constData());
    return;
  }
  // Qt keeps only the pointer, so the static takes ownership below and the translator outlives
  // this call.
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
}

}  // namespace

void UiSetPreferredLanguage(const QString& localeName) {
  if (!localeName.isEmpty()) {
    QString name = localeName;
    name.replace('-', '_');
    QLocale::setDefault(QLocale(name));
  }
  // Runs for an empty name too, since the default locale may have been changed directly through
  // QLocale::setDefault.
  ApplyQtTranslation();
}

int UiLanguageOfLocale(const QLocale& locale) {
  return locale.language() == QLocale::Chinese ? UI_LANG_CHINESE : UI_LANG_ENGLISH;
}

int UiGetLanguage() { return UiLanguageOfLocale(QLocale()); }

QString UiLoadString(UINT id) { return UiLoadString(id, UiGetLanguage()); }

namespace {

QString EntryText(const tagUI_STRING& entry, int language) {
  const char* text = language == UI_LANG_CHINESE ? entry.chinese : entry.english;
  return QString::fromUtf8(text ? text : "");
}

}  // namespace

QString UiLoadString(UINT id, int language) {
  for (int i = 0; i < g_stringCount; ++i) {
    if (g_strings[i].id == id) return EntryText(g_strings[i], language);
  }
  return QString();
}

QString UiLoadString(const tagUI_STRING& entry) { return EntryText(entry, UiGetLanguage()); }

QString UiResourcePath(const QString& name) {
  return QStringLiteral(":/") + QString::fromUtf8(g_moduleName) + QLatin1Char('/') + name;
}

HINSTANCE UiGetModuleInstance() { return &g_instance; }

