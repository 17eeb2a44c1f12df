// The current user's stored values, in place of the registry: one
// settings file per organisation and application (QSettings, under the
// user's configuration folder, $XDG_CONFIG_HOME/<organisation>/
// <application>.conf). Values are 32-bit numbers (DWORD values).
//
// Threads: any (QSettings keeps one shared copy per file and locks it).
#pragma once

#include "ui/UiWinTypes.h"

#include <QString>

// The value name of organisation/application; false (value unchanged)
// when it is not stored or is not a number of 32 bits.
bool UiRegReadDword(const QString& organisation, const QString& application, const QString& name, DWORD* value);
// Stores the value and writes the file; false when it could not be
// written.
bool UiRegWriteDword(const QString& organisation, const QString& application, const QString& name, DWORD value);
