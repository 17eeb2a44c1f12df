// Private window messages and timers by id.
//
// A message (id, wParam, lParam) travels as a CUiMessageEvent whose event
// type is QEvent::User + id, so every message id is its own event type:
// posting queues it in the receiver's thread, and draining removes exactly
// the ids asked for. Ids run from 0 to 0x7FFF (WM_USER + 0x7BFF); event
// types QEvent::User to QEvent::User + 0x7FFF are the UI layer's, so use
// no other custom events there.
//
// Threads: UiPostMessage and UiDelayPostMessage may be called from any
// thread, but the target must outlive the call (a window stops its workers
// and removes its listeners before it goes; the window's own delayed
// messages are cancelled by CUiDialog's destructor). Everything else runs
// on the GUI thread.
#pragma once

#include "ui/UiWinTypes.h"

#include <QEvent>
#include <map>
#include <vector>

class QObject;

class CUiMessageEvent : public QEvent {
public:
  CUiMessageEvent(UINT msg, uint64_t wParam, int64_t lParam);
  UINT msg;
  uint64_t wParam;
  int64_t lParam;
};

// The event type of message id msg.
QEvent::Type UiMessageEventType(UINT msg);
// The message an event carries, null when it is no message.
const CUiMessageEvent* UiMessageFromEvent(const QEvent* event);

// Queues the message for target. Returns 1 (0 for a null target).
int UiPostMessage(QObject* target, UINT msg, uint64_t wParam = 0, int64_t lParam = 0);
// Queues the message for target after delayMs through the base library's
// delayed-message engine (target is also the owner for its Has and Remove).
int UiDelayPostMessage(uint32_t delayMs, QObject* target, UINT msg, uint64_t wParam = 0, int64_t lParam = 0);
// Drops the queued messages first..last of target, and its delayed ones in
// that range.
void UiRemovePostedMessages(QObject* target, UINT first, UINT last);
// One message taken out of a queue.
struct tagUI_QUEUED_MESSAGE {
  uint64_t wParam;
  int64_t lParam;
};
// Takes the messages msg that wait in target's queue out of it, oldest
// first, without handling them (what PeekMessage with PM_REMOVE does in a
// loop). Delayed messages not yet due stay. GUI thread of target.
std::vector<tagUI_QUEUED_MESSAGE> UiTakePostedMessages(QObject* target, UINT msg);
// Makes UiDelayPostMessage's poster the engine's default, so messages
// given to gDelayPostMsgEngine without a poster reach their QObject target.
void UiInstallDefaultPoster();

// Timers of one object by the caller's ids: setting an id again restarts
// it with the new period, as SetTimer does. The owner's timerEvent asks
// IdOf for the id of a Qt timer.
class CUiTimerSet {
public:
  void Set(QObject* owner, UINT id, UINT periodMs);
  // 1 when the id was running.
  int Kill(QObject* owner, UINT id);
  void KillAll(QObject* owner);
  // The caller's id of a Qt timer id, -1 when it is none of this set.
  long long IdOf(int qtTimerId) const;
  bool IsRunning(UINT id) const { return m_qtIds.count(id) != 0; }

private:
  std::map<UINT, int> m_qtIds;  // caller's id -> Qt timer id
};
