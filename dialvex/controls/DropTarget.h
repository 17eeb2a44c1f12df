// Files dropped on a window: CDropTarget watches a window's drag and drop
// and hands lists of local files to an IOleDropTargetListener, which
// decides whether to take them. Anything but local files (text, remote
// addresses) is refused.
//
// GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMimeData;
class QPoint;
class QWidget;

// The dropped files: absolute local paths, valid during the call.
using HDROP = const QStringList*;

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;

class IOleDropTargetListener {
public:
  virtual ~IOleDropTargetListener();
  // TRUE takes the dragged files (the copy cursor shows).
  virtual BOOL OnOleDragEnter(HDROP files);
  // The taken files were dropped.
  virtual void OnOleDrop(HDROP files) = 0;
};

class CDropTarget : public QObject {
public:
  CDropTarget();
  ~CDropTarget() override;

  // The listener (not owned) asked about every drag; set it before
  // Register.
  void SetListener(IOleDropTargetListener* listener) { m_listener = listener; }
  // Watches window's drags and drops until Revoke, the window's end or
  // this object's end. FALSE for null.
  BOOL Register(QWidget* window);
  void Revoke();

  // The listener's answer for a drag entering window: DROPEFFECT_COPY when
  // it takes the files, else DROPEFFECT_NONE.
  virtual DWORD OnDragEnter(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point);
  // DROPEFFECT_COPY while the current drag was taken.
  virtual DWORD OnDragOver(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point);
  // Hands the files to the listener; FALSE when the drag was not taken.
  virtual BOOL OnDrop(QWidget* window, const QMimeData* data, DWORD dropEffect, const QPoint& point);
  virtual void OnDragLeave(QWidget* window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  IOleDropTargetListener* m_listener = nullptr;
  int m_accepted = 0;
  QPointer<QWidget> m_window;
};
