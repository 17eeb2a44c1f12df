/*
 * Adds a self-drawn thumb, jump-to-release and listener calls to QSlider. Each input handler lets
 * QSlider act first and then reads or corrects the result, so the listener is called with the
 * slider already up to date. Painting and hit testing take the groove and thumb rectangles from
 * the current style, which keeps them in step with what the style draws. m_hot only decides when
 * to repaint; the colour itself comes from the cursor's position at paint time.
 */
#include "dialvex/controls/XSliderCtrl.h"

#include "ui/UiSysColors.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

IXSliderCtrlListener::~IXSliderCtrlListener() = default;
// Empty defaults let a listener override only the call it needs.
void IXSliderCtrlListener::OnXSliderCtrlButtonDown(CXSliderCtrl*, uint64_t) {}
void IXSliderCtrlListener::OnXSliderCtrlPosChanged(CXSliderCtrl*, int, uint64_t) {}

// Without tracking, move events come only while a button is down, and the thumb would not light up
// under a passing cursor.
CXSliderCtrl::CXSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setMouseTracking(true); }

CXSliderCtrl::~CXSliderCtrl() = default;

QWidget* CXSliderCtrl::Create(QWidget* parent, const tagUI_DLG_ITEM&) { return new CXSliderCtrl(parent); }

// The pointer is stored, not owned. Null switches the calls off, as each caller tests it first.
void CXSliderCtrl::SetListener(IXSliderCtrlListener* listener, uint64_t user) {
  m_listener = listener;
  m_user = user;
}

QRect CXSliderCtrl::GetChannelRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

QRect CXSliderCtrl::GetThumbRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

UINT CXSliderCtrl::GetThumbState() const {
  return (isSliderDown() ? CDIS_SELECTED : 0) | (hasFocus() ? CDIS_FOCUS : 0);
}

// With a 200-pixel channel and a range of 0 to 100, a point 50 pixels in gives 50 * 100 / 200 =
// 25. A point 8 pixels left of the channel gives -4 and is clamped to 0.
int CXSliderCtrl::PosFromPoint(int x) const {
  const QRect channel = GetChannelRect();
  const int low = minimum(), high = maximum();
  if (channel.width() <= 0) return low;
  // The span of a full int range does not fit in an int.
  const double span = static_cast<double>(high) - static_cast<double>(low);
  double pos = low + static_cast<double>(x - channel.left()) * span / channel.width();
  // Clamped before rounding, so the conversion to int cannot overflow.
  pos = std::clamp(pos, static_cast<double>(low), static_cast<double>(high));
  return static_cast<int>(std::lround(pos));
}

bool CXSliderCtrl::CursorOnThumb() const { return GetThumbRect().contains(mapFromGlobal(QCursor::pos())); }

void CXSliderCtrl::DrawThumb(QPainter* painter, UINT itemState) {
  COLORREF colour;
  // A non-zero state settles the colour alone; the enabled flag and the cursor count only when it
  // is 0.
  if (itemState != 0) colour = itemState == CDIS_SELECTED ? kHotColor : kNormalColor;
  else if (!isEnabled()) colour = kDisabledColor;
  else colour = CursorOnThumb() ? kHotColor : kNormalColor;
  const QColor fill = UiColorOf(colour);
  const QRect thumb = GetThumbRect();
  const QRect channel = GetChannelRect();
  const int blockBottom = channel.top() + channel.height() + 1;  // the channel's bottom edge + 1
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(fill);
  painter->setBrush(fill);
  // A block from the thumb's top down to the channel, then a point below.
  painter->drawRect(QRect(thumb.left(), thumb.top(), thumb.width() - 1, blockBottom - thumb.top() - 1));
  QPainterPath point;
  point.moveTo(thumb.left() + thumb.width(), blockBottom);
  point.lineTo(thumb.left(), blockBottom);
  point.lineTo(thumb.left() + thumb.width() / 2, thumb.top() + thumb.height() - 1);
  point.closeSubpath();
  painter->fillPath(point, fill);
  painter->restore();
}

void CXSliderCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionSlider option;
  initStyleOption(&option);
  // The handle is left out, or the style would paint its own thumb under ours.
  option.subControls = QStyle::SC_SliderGroove;
  if (tickPosition() != NoTicks) option.subControls |= QStyle::SC_SliderTickmarks;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
  DrawThumb(&painter, GetThumbState());
}

void CXSliderCtrl::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && m_listener) m_listener->OnXSliderCtrlButtonDown(this, m_user);
}

void CXSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (minimum() == maximum()) {
    setValue(0);
    return;
  }
  const int pos = PosFromPoint(event->position().toPoint().x());
  setValue(pos);
  // setValue does nothing for an unchanged value, but the thumb's pressed state has ended and
  // needs a repaint.
  update();
  if (m_listener) m_listener->OnXSliderCtrlPosChanged(this, pos, m_user);
}

void CXSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
  QSlider::mouseMoveEvent(event);
  const bool hot = GetThumbRect().contains(event->position().toPoint());
  // Repaints only when the cursor crosses the thumb's edge, not on every move.
  if (hot != m_hot) {
    m_hot = hot;
    update();
  }
}

void CXSliderCtrl::keyPressEvent(QKeyEvent* event) {
  QSlider::keyPressEvent(event);
  // QSlider ignores keys it has no use for, and those stop here.
  if (!event->isAccepted() || minimum() == maximum()) return;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      // Told without comparing values, so Right at the maximum reports the maximum again.
      if (m_listener) m_listener->OnXSliderCtrlPosChanged(this, value(), m_user);
      break;
    default: break;
  }
}

void CXSliderCtrl::wheelEvent(QWheelEvent* event) {
  const int before = value();
  QSlider::wheelEvent(event);
  // Unlike a key, a wheel turn that changes nothing stays silent.
  if (value() != before && m_listener) m_listener->OnXSliderCtrlPosChanged(this, value(), m_user);
}

void CXSliderCtrl::leaveEvent(QEvent* event) {
  QSlider::leaveEvent(event);
  // No move event follows once the cursor is outside, so the hot colour is cleared here.
  if (m_hot) {
    m_hot = false;
    update();
  }
}
