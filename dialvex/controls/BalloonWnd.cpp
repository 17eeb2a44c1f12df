/*
 * Shows a stack of short messages in a speech-balloon window beside a target widget, and takes it
 * away by timeout, fade, mouse click or loss of the target. CBalloonCore holds the messages and
 * the countdown, fade and mouse states, and reaches the window through calls that CBalloonWnd
 * implements with Qt. ShowMessage puts a message first and calls UpdateLayout, which measures the
 * texts, lets BalloonLayout place the boxes, and draws everything into one bitmap that paintEvent
 * copies out. Qt events travel the other way, from the window's handlers into the core's On...
 * methods. The message list is shared under m_lock, and Create must come before the first
 * ShowMessage.
 */
#include "dialvex/controls/BalloonWnd.h"

#include "dialvex/controls/WndTools.h"

#include "ui/UiDialogTemplate.h"

#include "commora/DbgOutput.h"
#include "commora/RectUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QTimerEvent>

#include <algorithm>

namespace {

constexpr int kTailHeight = 20;
// Milliseconds that each message has left, at least, once the mouse leaves the balloon.
constexpr int kMinLifeAfterReading = 2000;
// 255 is 15 x 17, so a fade reaches 0 exactly on its 15th tick.
constexpr int kFadeStep = 17;

// Right and bottom are exclusive, as in ToQRect, so an empty box contains no point.
bool PtInRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The pixels a RECT covers (right and bottom exclusive).
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The outline of a shape that covers r the way the window system draws it:
// pixels left..right-1 and top..bottom-1.
QRect OutlineRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1); }

// Line breaks as they are typed into texts ("\r\n") as Qt lays them out.
QString LaidOutText(const QString& text) {
  QString out = text;
  out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return out;
}

// Width of the widest line by the advances of its characters, height of
// the lines, as the text is drawn left-aligned from the top.
QSize MeasureText(const QFont& font, const QString& text) {
  // An empty text must measure 0 x 0, not one line high: BalloonLayout adds its 2 pixels of slack
  // only to a height above 0.
  if (text.isEmpty()) return QSize(0, 0);
  const QFontMetrics metrics(font);
  const QStringList lines = LaidOutText(text).split(u'\n');
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  // The first line counts with its full height and each further one with the line spacing, so
  // "a\r\nb" is one height plus one spacing.
  return QSize(width, metrics.height() + static_cast<int>(lines.size() - 1) * metrics.lineSpacing());
}

}  // namespace

// Stacks the live messages and writes their boxes back into them, as if the tail were on top;
// BalloonDrawnBox corrects this when painting. Example without icon, title 100 x 20, text 150 x
// 30: the title box is {24, 28, 126, 50}, the text box {24, 52, 176, 84}, and the balloon measures
// 216 x 92. Title and text extents must be measured beforehand.
tagBALLOON_LAYOUT BalloonLayout(std::vector<tagBALLOON_MESSAGE>& messages, const RECT& anchor, int screenWidth,
                                int screenHeight) {
  int y = kTailHeight;
  int maxRight = 0;
  for (tagBALLOON_MESSAGE& m : messages) {
    // An expired message keeps its old boxes, so whoever paints must skip it by the same test.
    if (m.lifeMs <= 0) continue;
    const int top = y + 8;
    const int left = m.iconKind != TTI_NONE ? 54 : 24;
    const int titleHeight = m.titleExtent.height();
    const int textHeight = m.textExtent.height();
    m.titleBox = {left, top, left + m.titleExtent.width() + 2, top + titleHeight + (titleHeight > 0 ? 2 : 0)};
    const int textTop = m.titleBox.bottom + 2;
    m.textBox = {left, textTop, left + m.textExtent.width() + 2, textTop + textHeight + (textHeight > 0 ? 2 : 0)};
    // Without an icon the box is empty, but its bottom still takes part in the maximum below.
    m.iconBox = m.iconKind != TTI_NONE ? RECT{14, top + 2, 44, top + 32} : RECT{14, top + 2, 14, top + 2};
    maxRight = std::max({maxRight, m.titleBox.right, m.textBox.right});
    y = std::max({m.iconBox.bottom, m.titleBox.bottom, m.textBox.bottom});
  }
  tagBALLOON_LAYOUT layout;
  // 40 pixels to the right of the widest box, rounded up to a multiple of 4: 176 gives 216, 177
  // gives 220.
  layout.width = (maxRight + 40 + 3) / 4 * 4;
  layout.height = y + 8;
  // Both tests use the finished size, so they have to follow the stacking. A balloon that would
  // reach the right edge is centred on the anchor, and one that would reach the bottom edge goes
  // above it.
  if (anchor.left - 20 + layout.width >= screenWidth) layout.placement |= BALLOON_CENTERED;
  if (anchor.bottom + layout.height >= screenHeight) layout.placement |= BALLOON_ABOVE;
  const bool above = layout.placement & BALLOON_ABOVE;
  // Already in drawn coordinates for either placement, so this box must not go through
  // BalloonDrawnBox.
  layout.closeBox = above ? RECT{layout.width - 30, 12, layout.width - 10, 32}
                          : RECT{layout.width - 30, 32, layout.width - 10, 52};
  // Either way the tail's apex lands on anchor.left: it is drawn at half the width when centred,
  // otherwise at x = 20.
  layout.left = (layout.placement & BALLOON_CENTERED) ? anchor.left - layout.width / 2 : anchor.left - 20;
  layout.top = above ? anchor.top - layout.height - 2 : anchor.bottom + 2;
  return layout;
}

// With the tail at the bottom the body starts at 0 instead of 20, so a title box {24, 28, 126, 50}
// is drawn at {24, 8, 126, 30}.
RECT BalloonDrawnBox(const RECT& box, int placement) {
  if (!(placement & BALLOON_ABOVE)) return box;
  return {box.left, box.top - kTailHeight, box.right, box.bottom - kTailHeight};
}

void DrawBalloonShape(QImage* image, int placement) {
  if (!image || image->isNull()) return;
  const int w = image->width();
  const int h = image->height();
  const bool centred = placement & BALLOON_CENTERED;
  const bool tailAtBottom = placement & BALLOON_ABOVE;
  // Pixels outside the tail and the body keep this red. UpdateLayout derives the window's region
  // from the image in this state.
  image->fill(QColor(255, 0, 0));
  QPainter p(image);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  // The tail: apex at a, base at b.
  const int a = tailAtBottom ? h : 0;
  const int b = tailAtBottom ? h - kTailHeight : kTailHeight;
  const int baseLeft = centred ? w / 2 - 10 : 20;
  const int baseRight = centred ? w / 2 + 10 : 40;
  const int apexX = centred ? w / 2 : 20;
  p.drawPolygon(QPolygon({QPoint(apexX, a), QPoint(baseLeft, b), QPoint(baseRight, b)}));
  // The body, corners of 14 x 14.
  const RECT body = tailAtBottom ? RECT{0, 0, w, h - kTailHeight} : RECT{0, kTailHeight, w, h};
  p.drawRoundedRect(OutlineRect(body), 7, 7);
  // Open the body's border where the tail joins it (line ends exclusive).
  p.setPen(QPen(Qt::white, 1));
  // With the tail on top, its base and the body's upper border share row 20, so one white line
  // opens both.
  if (!tailAtBottom) {
    const int from = centred ? w / 2 - 9 : 20;
    p.drawLine(from, kTailHeight, baseRight - 1, kTailHeight);
  } else {
    // Here the tail's base lies on row h - 20 and the body's lower border on h - 21, so two rows
    // have to be cleared.
    p.drawLine(baseLeft + 1, h - kTailHeight, baseRight - 1, h - kTailHeight);
    const int from = centred ? w / 2 - 10 : 21;
    const int to = centred ? w / 2 + 10 : 41;
    p.drawLine(from, h - kTailHeight - 1, to - 1, h - kTailHeight - 1);
  }
}

QFont BalloonFont(int points) {
  UiInstallFontSubstitutes();
  QFont font(QString::fromUtf8("黑体"));
  QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
  // Points become pixels at the screen's density: 9 pt at 96 dpi is 12 pixels.
  font.setPixelSize(std::max(1, MulDiv(points, dpi, 72)));
  font.setWeight(QFont::Normal);
  // Smoothed as the dialogs' text: at 9 pt plain pixels drop the thin
  // strokes that tell Chinese look-alikes apart, and the underscore.
  return font;
}

// ---------------------------------------------------------------------------

void CBalloonCore::ShowMessage(const QString& title, const QString& text, int iconKind, const RECT& targetRect,
                               const RECT& anchor, int id) {
  // A fade still running from earlier messages would go on to hide the new one.
  SetTimerRunning(kCountdownTimer, false);
  SetTimerRunning(kFadeTimer, false);
  {
    CAutoBaseLock guard(m_lock);
    // An id of 0 or more names a message whose title and text can be replaced. Under id -1 the
    // texts themselves are the key, and a null title matches whatever title is stored.
    auto found = std::find_if(m_messages.begin(), m_messages.end(), [&](const tagBALLOON_MESSAGE& m) {
      if (id >= 0) return m.id == id;
      // A null text reads as an empty one.
      return m.id == -1 && (title.isNull() || m.title == title) && m.text == text;
    });
    tagBALLOON_MESSAGE message;
    if (found != m_messages.end()) {
      // The entry is taken out and put in again at the front, so repeating a message moves it to
      // the top instead of showing it twice. A match by text keeps the stored title.
      message = *found;
      m_messages.erase(found);
      message.iconKind = iconKind;
      if (id >= 0) {
        message.title = title;
        message.text = text;
      }
    } else {
      message.id = id;
      message.iconKind = iconKind;
      message.title = title;
      message.text = text;
    }
    message.lifeMs = kDefaultLifeMs;
    m_messages.insert(m_messages.begin(), message);
  }
  // Stored before UpdateLayout, which places the window by the anchor and by how far the target
  // has moved from this rectangle. The lock is released by now because UpdateLayout takes it
  // itself.
  m_targetRect = targetRect;
  m_anchor = anchor;
  UpdateLayout();
  ShowWindowNoActivate();
  // Lets the next mouse move count as an entry again, so it can stop the countdown started below.
  m_mouseInside = false;
  m_alpha = 255;
  ApplyAlpha(m_alpha);
  SetTimerRunning(kCountdownTimer, true);
}

// Handles both timers: a fade tick lowers the opacity, a countdown tick ages the messages. Either
// one hides the balloon once the target is gone from view.
void CBalloonCore::OnTimer(UINT id) {
  if (id != kCountdownTimer && id != kFadeTimer) return;
  if (!IsTargetVisible()) {
    HideWindow();
    return;
  }
  if (id == kFadeTimer) {
    m_alpha -= kFadeStep;
    if (m_alpha > 0) {
      ApplyAlpha(m_alpha);
      return;
    }
    SetTimerRunning(kFadeTimer, false);
    HideWindow();
    DeleteAll();
    return;
  }
  bool alive = false;
  bool expired = false;
  bool empty = false;
  {
    CAutoBaseLock guard(m_lock);
    for (tagBALLOON_MESSAGE& m : m_messages) {
      if (m.lifeMs > kTickMs) {
        m.lifeMs -= kTickMs;
        alive = true;
      } else if (m.lifeMs > 0) {
        // Expired messages stay in the list with life 0; layout and painting pass over them until
        // the list is cleared.
        m.lifeMs = 0;
        expired = true;
      }
    }
    empty = m_messages.empty();
  }
  if (alive) {
    if (expired) {
      // Other messages remain, so the balloon shrinks to those.
      UpdateLayout();
    } else {
      const RECT now = GetTargetRect();
      // The balloon does not follow its target: a move or resize since ShowMessage hides it.
      if (!IsRectEqual(&now, &m_targetRect)) HideWindow();
    }
  } else if (empty) {
    // Reached, for example, when OnKillFocus has cleared the list, the mouse has stopped that
    // fade, and has then left again.
    HideWindow();
  } else {
    // No new layout here: the bitmap still shows the last messages while they fade.
    StartFade();
  }
}

// Runs after every hide through hideEvent, whatever caused it, so the next ShowMessage starts from
// an empty list.
void CBalloonCore::OnHidden() {
  DbgOutputA(2, "BalloonWnd Hide\r\n");
  SetTimerRunning(kCountdownTimer, false);
  SetTimerRunning(kFadeTimer, false);
  DeleteAll();
}

void CBalloonCore::OnMouseMove(int x, int y) {
  // Only the first move after entering stops the timers and restores full opacity; this also
  // rescues a balloon in mid-fade.
  if (!m_mouseInside && m_alpha > 0) {
    SetTimerRunning(kCountdownTimer, false);
    SetTimerRunning(kFadeTimer, false);
    m_alpha = 255;
    ApplyAlpha(m_alpha);
    m_mouseInside = true;
  }
  const bool hot = PtInRect(m_closeBox, x, y);
  if (hot != m_closeHot) {
    m_closeHot = hot;
    RedrawCloseButton();
  }
}

void CBalloonCore::OnMouseLeave() {
  if (!m_mouseInside) return;
  m_mouseInside = false;
  {
    CAutoBaseLock guard(m_lock);
    // Messages at 0 are raised too. Otherwise a fade stopped by the mouse would start again on the
    // first countdown tick.
    for (tagBALLOON_MESSAGE& m : m_messages) m.lifeMs = std::max(m.lifeMs, kMinLifeAfterReading);
  }
  SetTimerRunning(kCountdownTimer, true);
}

void CBalloonCore::OnLButtonDown() { BringToFront(); }

void CBalloonCore::OnLButtonUp(int x, int y) {
  // The release alone decides; where the button was pressed is not checked.
  if (PtInRect(m_closeBox, x, y)) HideWindow();
}

void CBalloonCore::OnKillFocus() {
  if (!m_hideWhenFocusLost) return;
  StartFade();
  // The fade can go on without messages, since its ticks change only the opacity and the picture
  // is already in the bitmap.
  DeleteAll();
}

int CBalloonCore::GetMessageCount() {
  CAutoBaseLock guard(m_lock);
  return static_cast<int>(m_messages.size());
}

// Returns a copy, so the caller needs no lock; an index out of range gives a default message.
tagBALLOON_MESSAGE CBalloonCore::GetMessage(int index) {
  CAutoBaseLock guard(m_lock);
  if (index < 0 || index >= static_cast<int>(m_messages.size())) return {};
  return m_messages[static_cast<size_t>(index)];
}

void CBalloonCore::StoreLayout(const tagBALLOON_LAYOUT& layout) {
  m_placement = layout.placement;
  m_closeBox = layout.closeBox;
}

void CBalloonCore::StartFade() {
  SetTimerRunning(kCountdownTimer, false);
  m_alpha = 255;
  ApplyAlpha(m_alpha);
  SetTimerRunning(kFadeTimer, true);
}

void CBalloonCore::DeleteAll() {
  CAutoBaseLock guard(m_lock);
  m_messages.clear();
}

// ---------------------------------------------------------------------------

RECT BalloonScreenRect(const QWidget* widget) {
  if (!widget) return {};
  const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
  return {topLeft.x(), topLeft.y(), topLeft.x() + widget->width(), topLeft.y() + widget->height()};
}

CBalloonWnd::CBalloonWnd()
    : m_warningFont(BalloonFont(10)), m_infoFont(BalloonFont(14)), m_titleFont(BalloonFont(14)),
      m_textFont(BalloonFont(9)) {
  setObjectName(QStringLiteral("BALLOONWND"));
}

CBalloonWnd::~CBalloonWnd() {
  m_timers.KillAll(this);
  DeleteObject(m_bitmap);
}

int CBalloonWnd::Create(QWidget* owner) {
  // Every balloon of a window is that window's child (one at a time).
  setParent(owner ? owner->window() : nullptr,
            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  m_created = true;
  return 1;
}

int CBalloonWnd::ShowMessage(const QString& title, const QString& text, int iconKind, QWidget* target,
                             const RECT* anchor, int id) {
  // Returns 0 and shows nothing before Create or without an anchor; a null target passes, but the
  // first timer tick then hides the balloon.
  if (!m_created || !anchor) return 0;
  m_target = target;
  CBalloonCore::ShowMessage(title, text, iconKind, BalloonScreenRect(target), *anchor, id);
  // One balloon per window: the edits' balloons would pile up over each
  // other and over the controls; the newest replaces the others.
  if (QWidget* owner = parentWidget())
    for (QObject* child : owner->children()) {
      auto* other = dynamic_cast<CBalloonWnd*>(child);
      // Hiding also clears the other balloon's messages, through its hideEvent.
      if (other && other != this && other->isVisible()) other->hide();
    }
  return 1;
}

void CBalloonWnd::SetTimerRunning(UINT id, bool run) {
  // Countdown and fade share one interval, so a full fade lasts 15 ticks.
  if (run) m_timers.Set(this, id, kTickMs);
  else m_timers.Kill(this, id);
}

void CBalloonWnd::ApplyAlpha(int alpha) { setWindowOpacity(alpha / 255.0); }

void CBalloonWnd::ShowWindowNoActivate() {
  // Showing the balloon must not interrupt typing, so focus goes back if show() moved it. The
  // QPointer turns null should the widget be deleted meanwhile.
  QPointer<QWidget> focus = QApplication::focusWidget();
  show();
  if (focus && QApplication::focusWidget() != focus) focus->setFocus();
}

bool CBalloonWnd::IsTargetVisible() { return m_target && m_target->isVisible(); }

RECT CBalloonWnd::GetTargetRect() { return BalloonScreenRect(m_target); }

void CBalloonWnd::UpdateLayout() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen this is -1 x -1, which makes both edge tests in BalloonLayout succeed for
  // ordinary anchors.
  const QSize full = screen ? screen->availableSize() : QSize();
  tagBALLOON_LAYOUT layout;
  HRGN shape = nullptr;
  {
    // Held through the painting as well, because PaintMessages reads the list without locking.
    CAutoBaseLock guard(m_lock);
    for (tagBALLOON_MESSAGE& m : m_messages) {
      if (m.lifeMs <= 0) continue;
      m.titleExtent = MeasureText(m_titleFont, m.title);
      m.textExtent = MeasureText(m_textFont, m.text);
    }
    layout = BalloonLayout(m_messages, GetAnchor(), full.width(), full.height());
    StoreLayout(layout);
    DeleteObject(m_bitmap);
    m_bitmap = CreateHBitmap(nullptr, layout.width, layout.height, 24);
    DrawBalloonShape(&m_bitmap->memory, layout.placement);
    // Taken before the messages are painted, so that their colours have no part in the window's
    // shape.
    shape = CreateRgnFromHBitmap(m_bitmap);
    PaintMessages(&m_bitmap->memory, layout);
  }
  setMask(UiRegionOf(shape));
  DeleteObject(shape);
  const RECT now = GetTargetRect();
  const RECT then = GetRememberedTargetRect();
  // The layout refers to the target's place at ShowMessage time, so its later shift is added: a
  // target moved from x = 100 to 130 moves the balloon 30 to the right.
  setGeometry(layout.left + now.left - then.left, layout.top + now.top - then.top, layout.width, layout.height);
  update();
}

void CBalloonWnd::PaintMessages(QImage* image, const tagBALLOON_LAYOUT& layout) {
  QPainter p(image);
  p.setRenderHint(QPainter::Antialiasing, false);
  for (const tagBALLOON_MESSAGE& m : m_messages) {
    if (m.lifeMs <= 0) continue;
    const QRect icon = ToQRect(BalloonDrawnBox(m.iconBox, layout.placement));
    switch (m.iconKind) {
      case TTI_INFO:
      case TTI_INFO_LARGE:
        p.setPen(QPen(QColor(0, 78, 140), 1));
        p.setBrush(QColor(0, 120, 215));
        p.drawEllipse(OutlineRect(BalloonDrawnBox(m.iconBox, layout.placement)));
        p.setPen(Qt::white);
        p.setFont(m_infoFont);
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(icon, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("i"));
        break;
      case TTI_WARNING:
      case TTI_WARNING_LARGE: {
        p.setPen(QPen(QColor(255, 185, 0), 1));
        p.setBrush(QColor(252, 225, 0));
        const int middle = icon.left() + icon.width() / 2;
        p.drawPolygon(QPolygon({QPoint(middle, icon.top()), QPoint(icon.right(), icon.bottom()),
                                QPoint(icon.left(), icon.bottom())}));
        p.setPen(Qt::black);
        p.setFont(m_warningFont);
        p.setBackgroundMode(Qt::TransparentMode);
        p.drawText(icon.adjusted(0, 0, 0, -1), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                   QStringLiteral("!"));
        break;
      }
      case TTI_ERROR:
      case TTI_ERROR_LARGE: {
        p.setPen(QPen(QColor(165, 38, 19), 1));
        p.setBrush(QColor(240, 58, 23));
        p.drawEllipse(OutlineRect(BalloonDrawnBox(m.iconBox, layout.placement)));
        const RECT r = BalloonDrawnBox(m.iconBox, layout.placement);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(r.left + 8, r.top + 8, r.right - 8, r.bottom - 8);
        p.drawLine(r.left + 8, r.bottom - 8, r.right - 8, r.top + 8);
        break;
      }
      default:
        break;
    }
    // Set again for each message, since the info and warning icons switch to transparent for their
    // sign.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::white);
    p.setFont(m_titleFont);
    p.setPen(QColor(0, 51, 153));
    p.drawText(ToQRect(BalloonDrawnBox(m.titleBox, layout.placement)), Qt::AlignLeft | Qt::AlignTop,
               LaidOutText(m.title));
    p.setFont(m_textFont);
    p.setPen(Qt::black);
    p.drawText(ToQRect(BalloonDrawnBox(m.textBox, layout.placement)), Qt::AlignLeft | Qt::AlignTop,
               LaidOutText(m.text));
  }
}

// Draws into the kept bitmap, not the window. Hot and normal state fill the same circle, so each
// covers what the other left.
void CBalloonWnd::PaintCloseButton(QImage* image) {
  const RECT r = GetCloseBox();
  if (image->isNull() || r.right <= r.left) return;
  const QPalette& colours = palette();
  const bool hot = IsCloseHot();
  QPainter p(image);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The window system's border, highlight and face colours.
  p.setPen(QPen(colours.color(hot ? QPalette::Dark : QPalette::Midlight), 1));
  p.setBrush(colours.color(hot ? QPalette::Highlight : QPalette::Button));
  p.drawEllipse(OutlineRect(r));
  p.setPen(QPen(hot ? Qt::white : Qt::black, 3));
  p.drawLine(r.left + 6, r.top + 6, r.right - 6, r.bottom - 6);
  p.drawLine(r.left + 6, r.bottom - 6, r.right - 6, r.top + 6);
}

void CBalloonWnd::paintEvent(QPaintEvent*) {
  // There is no bitmap until the first UpdateLayout.
  if (!m_bitmap) return;
  PaintCloseButton(&m_bitmap->memory);
  QPainter p(this);
  p.drawImage(0, 0, m_bitmap->memory);
}

void CBalloonWnd::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  OnHidden();
}

void CBalloonWnd::timerEvent(QTimerEvent* event) {
  const long long id = m_timers.IdOf(event->timerId());
  // A negative id means the timer is not one of the balloon's, so Qt's own handler gets it.
  if (id >= 0) OnTimer(static_cast<UINT>(id));
  else QWidget::timerEvent(event);
}

void CBalloonWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  OnMouseMove(at.x(), at.y());
}

void CBalloonWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonDown();
}

void CBalloonWnd::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) OnLButtonUp(at.x(), at.y());
}

void CBalloonWnd::leaveEvent(QEvent*) { OnMouseLeave(); }

void CBalloonWnd::focusOutEvent(QFocusEvent*) { OnKillFocus(); }
