/*
 * Routes a window's drag and drop events to the listener. The event filter passes each event to
 * the matching handler and turns the handler's answer into accept or ignore. Entering asks the
 * listener and keeps the answer in m_accepted; moves and the drop rely on that answer, and a leave
 * or a drop clears it. A drop is therefore refused unless an enter was taken before it.
 */
#include "dialvex/controls/DropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The local files of a drag; empty when it carries none.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  // A mixed drag keeps its local part: one file and one https address give a list of one.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

}  // namespace

IOleDropTargetListener::~IOleDropTargetListener() = default;

BOOL IOleDropTargetListener::OnOleDragEnter(HDROP) { return FALSE; }

CDropTarget::CDropTarget() = default;

CDropTarget::~CDropTarget() { Revoke(); }

BOOL CDropTarget::Register(QWidget* window) {
  if (!window) return FALSE;
  // One target watches one window at a time, so the former one is let go first.
  Revoke();
  m_window = window;
  window->setAcceptDrops(true);
  window->installEventFilter(this);
  return TRUE;
}

void CDropTarget::Revoke() {
  // m_window is a QPointer and turns null when the window is destroyed, so a late Revoke touches
  // nothing.
  if (!m_window) return;
  m_window->removeEventFilter(this);
  m_window->setAcceptDrops(false);
  m_window = nullptr;
}

DWORD CDropTarget::OnDragEnter(QWidget*, const QMimeData* data, Qt::KeyboardModifiers, const QPoint&) {
  // Cleared before the early return, so an answer from an earlier drag cannot carry over.
  m_accepted = 0;
  if (!m_listener) return DROPEFFECT_NONE;
  QStringList files = LocalFiles(data);
  if (!files.isEmpty() && m_listener->OnOleDragEnter(&files)) m_accepted = 1;
  return m_accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

DWORD CDropTarget::OnDragOver(QWidget*, const QMimeData*, Qt::KeyboardModifiers, const QPoint&) {
  return m_accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CDropTarget::OnDrop(QWidget*, const QMimeData* data, DWORD, const QPoint&) {
  // The answer is used up before the listener runs; another drop needs a new enter.
  bool accepted = m_accepted != 0;
  m_accepted = 0;
  if (!accepted || !m_listener) return FALSE;
  QStringList files = LocalFiles(data);
  if (!files.isEmpty()) m_listener->OnOleDrop(&files);
  return TRUE;
}

void CDropTarget::OnDragLeave(QWidget*) { m_accepted = 0; }

bool CDropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) return QObject::eventFilter(watched, event);
  QWidget* window = m_window;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      QPoint point = drag->position().toPoint();
      DWORD effect = event->type() == QEvent::DragEnter
                         ? OnDragEnter(window, drag->mimeData(), drag->modifiers(), point)
                         : OnDragOver(window, drag->mimeData(), drag->modifiers(), point);
      if (effect == DROPEFFECT_COPY) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      // True keeps the event from the window's own handlers, also when the drag was refused.
      return true;
    }
    case QEvent::DragLeave: OnDragLeave(window); return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (OnDrop(window, drop->mimeData(), DROPEFFECT_COPY, drop->position().toPoint())) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default: return QObject::eventFilter(watched, event);
  }
}
