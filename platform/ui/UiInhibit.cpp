/*
 * Asks the screen saver service, or a hook in its place, to hold off idling, and remembers in
 * g_held whether that was granted. A refused request leaves g_held false, so the next
 * UiInhibitIdle asks again and UiReleaseIdle does nothing.
 */
#include "ui/UiInhibit.h"

#include "commora/DbgOutput.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const char kService[] = "org.freedesktop.ScreenSaver";
const char kPath[] = "/org/freedesktop/ScreenSaver";

UiInhibitHook g_hook;
bool g_held = false;
uint g_cookie = 0;

bool BusInhibit(const QString& application, const QString& reason) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface screenSaver(kService, kPath, kService, bus);
  if (!screenSaver.isValid()) return false;
  QDBusReply<uint> reply = screenSaver.call("Inhibit", application, reason);
  if (!reply.isValid()) {
    DbgOutputA(3, "UiInhibitIdle: %s\r\n", reply.error().message().toUtf8().constData());
    return false;
  }
  // The service knows the request by this number, and BusRelease has to hand it back.
  g_cookie = reply.value();
  return true;
}

void BusRelease() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface screenSaver(kService, kPath, kService, bus);
  if (screenSaver.isValid()) screenSaver.call("UnInhibit", g_cookie);
}

}  // namespace

void UiInhibitIdle(const QString& application, const QString& reason) {
  if (g_held) return;
  g_held = g_hook ? g_hook(true, reason) : BusInhibit(application, reason);
}

void UiReleaseIdle() {
  if (!g_held) return;
  // The hook set now decides where the release goes, so change it only while nothing is held.
  if (g_hook) g_hook(false, QString());
  else BusRelease();
  g_held = false;
}

bool UiIdleInhibited() { return g_held; }

void UiSetInhibitHook(UiInhibitHook hook) { g_hook = std::move(hook); }
