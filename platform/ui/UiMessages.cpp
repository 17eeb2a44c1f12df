/*
 * Carries numbered messages over Qt's event queue and keeps Qt timers under ids the caller
 * chooses. Delayed messages wait in gDelayPostMsgEngine and come back through PostFromEngine into
 * the same posting path as immediate ones, so removal has to look in both places. Taking messages
 * out is done by delivering them early into a temporary event filter.
 */
#include "ui/UiMessages.h"

#include "commora/DelayPostMsg.h"

#include <QCoreApplication>
#include <QObject>

namespace {

constexpr int kFirstType = QEvent::User;
// Ids up to WM_USER + 0x7BFF; Qt hands out registered event types from
// QEvent::MaxUser downwards, far above.
constexpr UINT kMaxMessage = 0x7FFF;

int PostFromEngine(void* target, uint32_t msg, uint64_t wParam, int64_t lParam, uint64_t) {
  return UiPostMessage(static_cast<QObject*>(target), msg, wParam, lParam);
}

}  // namespace

CUiMessageEvent::CUiMessageEvent(UINT m, uint64_t w, int64_t l)
    : QEvent(UiMessageEventType(m)), msg(m), wParam(w), lParam(l) {}

QEvent::Type UiMessageEventType(UINT msg) {
  // The mask keeps the type in range but folds larger ids: 0x8001 would give the type of id 1.
  // Callers that post therefore refuse ids above kMaxMessage first.
  return static_cast<QEvent::Type>(kFirstType + static_cast<int>(msg & kMaxMessage));
}

const CUiMessageEvent* UiMessageFromEvent(const QEvent* event) {
  // The type range is all that justifies the cast below.
  if (!event || event->type() < kFirstType || event->type() > kFirstType + static_cast<int>(kMaxMessage)) return nullptr;
  return static_cast<const CUiMessageEvent*>(event);
}

int UiPostMessage(QObject* target, UINT msg, uint64_t wParam, int64_t lParam) {
  if (!target || msg > kMaxMessage) return 0;
  // Qt's queue takes ownership of the event, so it must be allocated with new.
  QCoreApplication::postEvent(target, new CUiMessageEvent(msg, wParam, lParam));
  return 1;
}

int UiDelayPostMessage(uint32_t delayMs, QObject* target, UINT msg, uint64_t wParam, int64_t lParam) {
  // Checked now, while the caller can still see the 0; the check in UiPostMessage comes only once
  // the delay is over.
  if (msg > kMaxMessage) return 0;
  return gDelayPostMsgEngine.DelayPostMsg(delayMs, target, target, msg, wParam, lParam, &PostFromEngine, 0);
}

void UiRemovePostedMessages(QObject* target, UINT first, UINT last) {
  if (!target) return;
  // The bound on kMaxMessage also ends the loop when last is 0xFFFFFFFF, which msg <= last alone
  // never would.
  for (UINT msg = first; msg <= last && msg <= kMaxMessage; ++msg) {
    // Delayed ones go first: a message that has just come due is then already queued, and the next
    // call drops it.
    gDelayPostMsgEngine.RemoveDelayPostMsg(target, target, msg);
    QCoreApplication::removePostedEvents(target, UiMessageEventType(msg));
  }
}

namespace {

// Catches the messages of one id on their way to their target.
class CQueuedMessageTaker : public QObject {
public:
  CQueuedMessageTaker(UINT msg, std::vector<tagUI_QUEUED_MESSAGE>* out) : m_msg(msg), m_out(out) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const CUiMessageEvent* message = UiMessageFromEvent(event);
    if (!message || message->msg != m_msg) return false;
    m_out->push_back({message->wParam, message->lParam});
    return true;
  }

private:
  UINT m_msg;
  std::vector<tagUI_QUEUED_MESSAGE>* m_out;
};

}  // namespace

std::vector<tagUI_QUEUED_MESSAGE> UiTakePostedMessages(QObject* target, UINT msg) {
  std::vector<tagUI_QUEUED_MESSAGE> taken;
  if (!target || msg > kMaxMessage) return taken;
  // Delivering the queued ones now, through a filter that swallows them,
  // takes them in their order.
  CQueuedMessageTaker taker(msg, &taken);
  // Qt asks the filter installed last first, so the taker sees the messages before the target's
  // earlier filters.
  target->installEventFilter(&taker);
  QCoreApplication::sendPostedEvents(target, UiMessageEventType(msg));
  target->removeEventFilter(&taker);
  return taken;
}

void UiInstallDefaultPoster() { gDelayPostMsgEngine.SetDefaultPoster(&PostFromEngine, 0); }

void CUiTimerSet::Set(QObject* owner, UINT id, UINT periodMs) {
  // Without this the old Qt timer would keep running with no entry left to stop it by.
  Kill(owner, id);
  int qtId = owner->startTimer(static_cast<int>(periodMs), Qt::PreciseTimer);
  // startTimer returns 0 on failure; the id then counts as not running.
  if (qtId) m_qtIds[id] = qtId;
}

int CUiTimerSet::Kill(QObject* owner, UINT id) {
  auto it = m_qtIds.find(id);
  if (it == m_qtIds.end()) return 0;
  owner->killTimer(it->second);
  m_qtIds.erase(it);
  return 1;
}

void CUiTimerSet::KillAll(QObject* owner) {
  for (const auto& entry : m_qtIds) owner->killTimer(entry.second);
  m_qtIds.clear();
}

// The map is keyed by the caller's id, so this searches the values. The wide return type keeps -1
// apart from id 0xFFFFFFFF.
long long CUiTimerSet::IdOf(int qtTimerId) const {
  for (const auto& entry : m_qtIds)
    if (entry.second == qtTimerId) return entry.first;
  return -1;
}
