#include "scoutra/ObjectSectorWnd.h"

#include "ui/UiMessages.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

CObjectSectorWnd::CObjectSectorWnd(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted from the frame: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  m_model.SetLabelPainter(
      [this](uint32_t* pixels, int side, const std::wstring& label) { m_draw.DrawLabel(pixels, side, label); });
  m_model.SetRepaintHook([this] { UiPostMessage(this, WM_SECTOR_REPAINT); });
}

CObjectSectorWnd::~CObjectSectorWnd() = default;

QWidget* CObjectSectorWnd::Create(QWidget* parent, const tagUI_DLG_ITEM&) { return new CObjectSectorWnd(parent); }

void CObjectSectorWnd::UpdateLayout() {
  m_draw.Resize(m_model.ClientWidth(), m_model.ClientHeight(), m_model.Settings().radiusScale);
  m_model.UpdateLayout();
}

bool CObjectSectorWnd::event(QEvent* event) {
  const CUiMessageEvent* message = UiMessageFromEvent(event);
  if (message && message->msg == WM_SECTOR_REPAINT) {
    RepaintChanged();
    return true;
  }
  return QWidget::event(event);
}

void CObjectSectorWnd::RepaintChanged() {
  if (m_showAllNext || !isVisible()) {
    m_showAllNext = false;
    update();
    return;
  }
  m_draw.PendingRects(m_model, &m_pending);
  if (m_pending.empty()) {
    m_model.RepaintStarted();  // nothing to show; the next list asks again
    return;
  }
  QRegion region;
  for (const QRect& r : m_pending) region += r;
  update(region);
}

void CObjectSectorWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_model.OnSize(event->size().width(), event->size().height())) UpdateLayout();
}

void CObjectSectorWnd::paintEvent(QPaintEvent* event) {
  ++m_paints;
  // Lists that arrive from now on ask for the next paint.
  m_model.RepaintStarted();
  if (!m_draw.HasFrame()) return;
  if (m_model.TakeBackgroundMark()) {
    m_draw.RebuildBackground(m_model);
    m_showAllNext = true;
    m_model.Invalidate();  // a second paint shows the new background at once
  }
  m_model.RebuildMarkedMasks();
  m_draw.ComposeFrame(m_model);
  // The frame's colour channels as they are: its alpha is not blended.
  const QImage& frame = m_draw.Frame();
  const QImage shown(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(), QImage::Format_RGB32);
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRegion& asked = event->region();
  for (const QRect& r : asked)
    painter.drawImage(r.topLeft(), shown, r);
  // A list that came after the request changed pixels outside it.
  if (asked.rectCount() == 1 && asked.boundingRect().contains(rect())) return;
  for (const QRect& r : m_draw.ChangedRects())
    if (!(QRegion(r) - asked).isEmpty()) {
      m_model.Invalidate();
      break;
    }
}
