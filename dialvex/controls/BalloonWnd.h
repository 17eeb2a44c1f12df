// CBalloonWnd: the balloon tip of the edits. A frameless pop-up that
// never takes the focus and shows a short stack of messages (icon, title,
// text), newest on top, beside an anchor rectangle on the screen (in
// practice an edit's caret). Each message lives 3000 ms; when all have run
// out the balloon fades out and empties itself. It paints itself into one
// cached bitmap and takes the shape of a rounded speech bubble with a
// pointed tail, on top (below the anchor) or at the bottom (above it).
//
// The behaviour lives in CBalloonCore, which knows no widgets: the message
// list, the countdown (timer 1) and the fade (timer 2), the mouse rules and
// the hiding rules. Its window effects are virtual hooks; CBalloonWnd
// implements them on a real window, tests on a recording fake, and drive
// the timer and mouse handlers directly. BalloonLayout places the messages
// from their measured extents, the anchor and the screen size.
//
// Dialvex and scoutra each compile these classes. Threads: GUI thread; the
// message list and the layout pass are serialised by one lock (m_lock),
// which is never held while the window is moved or shown.
#pragma once

#include "dialvex/controls/BalloonIcons.h"

#include "ui/UiGdi.h"
#include "ui/UiMessages.h"
#include "ui/UiWinTypes.h"

#include "commora/BaseLock.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

// Placement bits of a layout.
constexpr int BALLOON_CENTERED = 0x1;  // centred on the anchor, tail in the middle
constexpr int BALLOON_ABOVE = 0x8;     // above the anchor, tail at the bottom

struct tagBALLOON_MESSAGE {
  int id = -1;        // -1: anonymous (found again by title and text)
  int iconKind = TTI_NONE;  // other values than 0 draw nothing but keep the icon column
  QString title;
  QString text;
  QSize titleExtent;  // measured by the window; (0, 0) for an empty title
  QSize textExtent;
  // Boxes in client coordinates of the layout with the tail on top (see
  // BalloonDrawnBox for where they are drawn).
  RECT iconBox{};
  RECT titleBox{};
  RECT textBox{};
  int lifeMs = 0;     // 0: ran out, no longer drawn
};

struct tagBALLOON_LAYOUT {
  int width = 0;       // a multiple of 4
  int height = 0;
  int placement = 0;   // BALLOON_* bits
  int left = 0;        // window position on the screen (before any move of the target)
  int top = 0;
  RECT closeBox{};     // close button, client coordinates as drawn
};

// Lays out the live messages (life above 0, in list order) from their
// extents, writing their boxes, and places the balloon against anchor
// (screen coordinates) on a screen of screenWidth x screenHeight: centred
// when anchor.left - 20 + width reaches the screen's width, above when
// anchor.bottom + height reaches its height.
tagBALLOON_LAYOUT BalloonLayout(std::vector<tagBALLOON_MESSAGE>& messages, const RECT& anchor, int screenWidth,
                                int screenHeight);
// Where a box of a message is drawn: 20 pixels higher when the balloon is
// above its anchor.
RECT BalloonDrawnBox(const RECT& box, int placement);
// Paints the balloon's shape on image (its whole size): pure red outside,
// a white body with a black border and the tail inside; the window's
// region is every pixel that is not pure red (CreateRgnFromHBitmap).
void DrawBalloonShape(QImage* image, int placement);
// The fonts of the balloon, face "黑体" at points on the screen's
// resolution: 10 (warning glyph), 14 (information glyph and titles), 9
// (texts).
QFont BalloonFont(int points);

class CBalloonCore {
public:
  static constexpr int kDefaultLifeMs = 3000;
  static constexpr UINT kCountdownTimer = 1;  // every 100 ms
  static constexpr UINT kFadeTimer = 2;       // every 100 ms
  static constexpr int kTickMs = 100;

  CBalloonCore() = default;
  virtual ~CBalloonCore() = default;
  CBalloonCore(const CBalloonCore&) = delete;
  CBalloonCore& operator=(const CBalloonCore&) = delete;

  // Shows a message: with id >= 0 the message of that id takes the new
  // icon, title and text; with id -1 the first message of that title
  // (any title when title is null) and text takes the new icon. Either
  // moves to the top with a full life; else a new message goes on top. A
  // null text is an empty one. Then the balloon is laid out for anchor and
  // targetRect (the target's screen rectangle now) is remembered, the
  // window shows without taking the focus, fully opaque, and the countdown
  // starts.
  void ShowMessage(const QString& title, const QString& text, int iconKind, const RECT& targetRect, const RECT& anchor,
                   int id);

  // Timer ticks. Both first hide the balloon when the target is no longer
  // visible. Countdown: every live message loses 100 ms; when one ran out
  // while others live the layout is redone, when none ran out the balloon
  // hides if the target moved; when none lives the fade starts (an empty
  // list hides). Fade: opacity drops by 17 of 255 per tick; at 0 the
  // balloon hides.
  void OnTimer(UINT id);
  // The window was hidden, whatever the cause: logs "BalloonWnd Hide",
  // stops both timers and deletes every message.
  void OnHidden();
  // Mouse in client coordinates. The first move inside freezes the
  // countdown and any fade (opaque again); moves on and off the close box
  // toggle its hot look. Leaving gives every message at least 2000 ms and
  // restarts the countdown. A button release on the close box hides.
  void OnMouseMove(int x, int y);
  void OnMouseLeave();
  void OnLButtonDown();
  void OnLButtonUp(int x, int y);
  // The window lost the focus: with the hide-when-focus-lost flag the
  // messages go and the picture on the screen fades out.
  void OnKillFocus();

  void SetHideWhenFocusLost(int hide) { m_hideWhenFocusLost = hide; }
  int GetHideWhenFocusLost() const { return m_hideWhenFocusLost; }

  // State, for owners and tests.
  int GetAlpha() const { return m_alpha; }
  int GetMessageCount();
  // A copy of message index (0 = top); a default message outside the list.
  tagBALLOON_MESSAGE GetMessage(int index);
  RECT GetAnchor() const { return m_anchor; }
  RECT GetCloseBox() const { return m_closeBox; }
  int GetPlacement() const { return m_placement; }
  bool IsMouseInside() const { return m_mouseInside; }
  bool IsCloseHot() const { return m_closeHot; }

protected:
  // Window effects.
  virtual void SetTimerRunning(UINT id, bool run) = 0;
  virtual void ApplyAlpha(int alpha) = 0;
  // Hides the window; the window then calls OnHidden.
  virtual void HideWindow() = 0;
  // Shows the window without taking the focus from the window that has it.
  virtual void ShowWindowNoActivate() = 0;
  virtual void BringToFront() = 0;
  // Measures the live messages, runs BalloonLayout (StoreLayout), repaints
  // and moves the window.
  virtual void UpdateLayout() = 0;
  virtual void RedrawCloseButton() = 0;
  virtual bool IsTargetVisible() = 0;
  virtual RECT GetTargetRect() = 0;

  // Keeps what the handlers need of a layout (the caller holds m_lock).
  void StoreLayout(const tagBALLOON_LAYOUT& layout);
  // The target's move since the last ShowMessage.
  RECT GetRememberedTargetRect() const { return m_targetRect; }

  CBaseLock m_lock;                          // guards m_messages
  std::vector<tagBALLOON_MESSAGE> m_messages;  // newest first

private:
  void StartFade();
  void DeleteAll();

  int m_hideWhenFocusLost = 1;
  int m_alpha = 255;
  RECT m_targetRect{};
  RECT m_anchor{};
  int m_placement = 0;
  RECT m_closeBox{};
  bool m_mouseInside = false;
  bool m_closeHot = false;
};

class CBalloonWnd : public QWidget, public CBalloonCore {
public:
  CBalloonWnd();
  ~CBalloonWnd() override;

  // Makes the balloon a pop-up of owner's top-level window (null: none).
  // Returns 1. (A window needs no class registration here, so this cannot
  // fail as the window system's class registration could.)
  int Create(QWidget* owner);
  bool IsCreated() const { return m_created; }

  // Shows a message beside anchor (screen coordinates) for target, whose
  // visibility and position the balloon follows, and hides the other
  // balloons of the same window. Returns 0 before Create or for a null
  // anchor, else 1.
  int ShowMessage(const QString& title, const QString& text, int iconKind, QWidget* target, const RECT* anchor,
                  int id);
  // The timers' work, for tests that drive the ticks themselves.
  void Tick(UINT id) { OnTimer(id); }

  // The cached picture as last painted (the close button included).
  QImage GetPicture() const { return UiHBitmapImage(m_bitmap); }

protected:
  void SetTimerRunning(UINT id, bool run) override;
  void ApplyAlpha(int alpha) override;
  void HideWindow() override { hide(); }
  void ShowWindowNoActivate() override;
  void BringToFront() override { raise(); }
  void UpdateLayout() override;
  void RedrawCloseButton() override { update(); }
  bool IsTargetVisible() override;
  RECT GetTargetRect() override;

  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void PaintMessages(QImage* image, const tagBALLOON_LAYOUT& layout);
  void PaintCloseButton(QImage* image);

  bool m_created = false;
  QPointer<QWidget> m_target;
  CUiTimerSet m_timers;
  QFont m_warningFont;
  QFont m_infoFont;
  QFont m_titleFont;
  QFont m_textFont;
  HBITMAP m_bitmap = nullptr;  // the cached picture, 24 bpp, top-down
};

// Screen rectangle of a widget (its frame on the screen); zero for null.
RECT BalloonScreenRect(const QWidget* widget);
