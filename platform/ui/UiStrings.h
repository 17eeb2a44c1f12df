// What a module (dialvex, scoutra) keeps of its own: its name and its
// string table. Needs QtCore alone, so controllers can look strings up
// without widgets; resources are in ui/UiModule.h.
//
// The UI layer is linked into each module, so each has its own copy of
// this state: a string looked up by Dialvex's code comes from Dialvex's
// table even inside Scoutra's process, whatever the same id means in
// Scoutra. A module calls UiInitModule once when it loads.
//
// Strings: one table per module, every id in English (1033) and Chinese
// (2052). The language is the process's: QLocale's default, which the
// program sets once at start (UiSetPreferredLanguage); every Chinese locale
// reads the Chinese table, every other locale the English one.
//
// Threads: UiInitModule and UiSetPreferredLanguage on the GUI thread before
// windows exist; the look-ups from any thread.
#pragma once

#include "ui/UiWinTypes.h"

#include <QString>

class QLocale;

struct tagUI_STRING {
  UINT id;
  const char* english;  // UTF-8
  const char* chinese;  // UTF-8
};

constexpr int UI_LANG_ENGLISH = 1033;
constexpr int UI_LANG_CHINESE = 2052;

// Names the module (its resource folder) and gives it its string table
// (kept by pointer: a static array). Also installs the delayed-message
// poster (UiMessages.h). May run before the QApplication exists.
void UiInitModule(const char* name, const tagUI_STRING* strings, int count);
const char* UiGetModuleName();
const tagUI_STRING* UiGetStringTable(int* count);

// Makes localeName ("zh-cn", "de-DE"; '-' or '_') the process's
// user-interface language; an empty name leaves the system's. Qt's own
// texts (standard buttons, file and folder dialogs) follow the tables: the
// Chinese table brings Qt's Chinese translation (UiQtTranslationFile),
// installed once the application object exists; English removes it.
void UiSetPreferredLanguage(const QString& localeName);
// Qt's translation file for language: empty for English.
QString UiQtTranslationFile(int language);
// The table a locale reads: UI_LANG_CHINESE for Chinese, else English.
int UiLanguageOfLocale(const QLocale& locale);
// The table of the current language.
int UiGetLanguage();

// String id in the current language, or in language; empty when the id is
// not in the table.
QString UiLoadString(UINT id);
QString UiLoadString(UINT id, int language);
// An entry of a table of its own in the current language (controls that
// more than one module carries keep their texts so).
QString UiLoadString(const tagUI_STRING& entry);

QString UiResourcePath(const QString& name);

// A module's handle for resource look-ups; UiGetModuleInstance gives the
// calling module's own (each module its own copy of this layer).
struct tagUI_MODULE_INSTANCE {
  const char* name;  // the module's resource folder
};
using HINSTANCE = const tagUI_MODULE_INSTANCE*;
HINSTANCE UiGetModuleInstance();
