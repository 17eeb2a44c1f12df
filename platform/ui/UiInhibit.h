// Keeps the screen saver and the session's idle sleep away while a run
// shows live data: the desktop's inhibit call on the session bus. Without
// a session bus (a headless run, CI) nothing is asked and nothing fails.
//
// UiInhibitIdle asks once (a second call while held does nothing);
// UiReleaseIdle gives the inhibition back. Tests replace the bus call with
// UiSetInhibitHook. GUI thread only.
#pragma once

#include <QString>

#include <functional>

// true: inhibit with reason; false: release. The hook returns whether the
// desktop took it.
using UiInhibitHook = std::function<bool(bool inhibit, const QString& reason)>;

void UiInhibitIdle(const QString& application, const QString& reason);
void UiReleaseIdle();
bool UiIdleInhibited();
// Null restores the session bus call; returns nothing (tests set and clear).
void UiSetInhibitHook(UiInhibitHook hook);
