/*
 * Each call opens its own QSettings object for one 32-bit number, so these functions hold no state
 * between calls.
 */
#include "ui/UiRegistry.h"

#include <QSettings>

bool UiRegReadDword(const QString& organisation, const QString& application, const QString& name, DWORD* value) {
  QSettings settings(organisation, application);
  QVariant stored = settings.value(name);
  if (!stored.isValid()) return false;
  bool ok = false;
  qulonglong number = stored.toULongLong(&ok);
  // A larger number would lose its high bits in the cast below, so it counts as unreadable.
  if (!ok || number > 0xFFFFFFFFull) return false;
  if (value) *value = static_cast<DWORD>(number);
  return true;
}

bool UiRegWriteDword(const QString& organisation, const QString& application, const QString& name, DWORD value) {
  QSettings settings(organisation, application);
  settings.setValue(name, static_cast<qulonglong>(value));
  // Writes at once, so that status() can report a failure.
  settings.sync();
  return settings.status() == QSettings::NoError;
}
