// CXSliderCtrl: a horizontal slider whose thumb is a block pointing down,
// drawn in three colour sets (hot while pressed or under the cursor, normal
// at rest, grey while disabled), and which jumps to the point where the
// left button is released (the default paging and dragging still run
// while the button is down; the release point decides).
//
// An optional IXSliderCtrlListener hears of every left-button press and of
// every release (with the new position, also when it did not change); it
// gets the control first and the user value last. A slider whose range is
// a single value is set to 0 (clamped into the range) on release, and the
// listener is not told. A keyboard move (arrows, Page Up/Down, Home/End)
// or a wheel move that moved the thumb is told as a release is, so the
// owner never shows a thumb its record does not hold.
//
// In a dialog template: {id, UI_CUSTOM, nullptr, nullptr, x, y, cx, cy, 0,
// &CXSliderCtrl::Create}.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiDialogTemplate.h"
#include "ui/UiWinTypes.h"

#include <QSlider>

#include <cstdint>

class CXSliderCtrl;

class IXSliderCtrlListener {
public:
  virtual ~IXSliderCtrlListener();
  virtual void OnXSliderCtrlButtonDown(CXSliderCtrl* ctrl, uint64_t user);
  virtual void OnXSliderCtrlPosChanged(CXSliderCtrl* ctrl, int pos, uint64_t user);
};

// Item states of the thumb.
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_FOCUS = 0x0010;

class CXSliderCtrl : public QSlider {
public:
  static constexpr COLORREF kHotColor = 0x00D2A435;       // RGB(53, 164, 210)
  static constexpr COLORREF kNormalColor = 0x00808040;    // RGB(64, 128, 128)
  static constexpr COLORREF kDisabledColor = 0x00868686;  // RGB(134, 134, 134)

  explicit CXSliderCtrl(QWidget* parent = nullptr);
  ~CXSliderCtrl() override;
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  // The owner keeps the listener alive while the slider exists.
  void SetListener(IXSliderCtrlListener* listener, uint64_t user);

  // The channel (groove) and the thumb, in the slider's coordinates.
  QRect GetChannelRect() const;
  QRect GetThumbRect() const;
  // The thumb's item state now: CDIS_SELECTED while the button holds it,
  // CDIS_FOCUS while the slider has the keyboard focus.
  UINT GetThumbState() const;
  // The position a release at x gives: the channel's span mapped onto the
  // range, rounded and kept inside it; the minimum for a channel of no
  // width.
  int PosFromPoint(int x) const;

protected:
  // Draws the thumb over the groove the style drew; a derived class may
  // draw its own.
  virtual void DrawThumb(QPainter* painter, UINT itemState);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  bool CursorOnThumb() const;

  IXSliderCtrlListener* m_listener = nullptr;
  uint64_t m_user = 0;
  bool m_hot = false;  // the cursor was on the thumb at the last move
};
