// The main window's look: command buttons drawn from pictures
// (CASkinButton) and title and label statics in white on the window's dark
// background, and the four calls that give them their skins.
//
// A CASkinButton is a push button or a push-like check box ("toggle"),
// fixed when it is made. It shows one of five pictures by its state,
// stretched over the whole button: normal, pressed (also while checked),
// disabled, disabled-checked, and a fallback for any state whose picture
// is missing (SkinPictureFor). Without any picture it draws a raised frame
// around its background colour. It draws no caption: the pictures carry
// the labels.
//
// A toggle flips its check state when the mouse button is released over
// it, before its parent sees the click; released elsewhere it keeps its
// state and sends no click. Space flips a toggle as well. A double click
// counts as a second click. Losing the focus ends a press. The pointer
// over a button is a hand.
//
// The button owns its pictures (copies of the caller's). GUI thread only.
#pragma once

#include "ui/UiDialogTemplate.h"
#include "ui/UiGdiplus.h"

#include <QAbstractButton>

#include <array>
#include <memory>

class CColorStatic;

// The background of every skin, RGB(0x2A, 0x32, 0x3C).
constexpr COLORREF kSkinBackColor = 0x3C322A;

enum eSKIN_PICTURE {
  SKIN_NONE = -1,
  SKIN_NORMAL = 0,
  SKIN_PRESSED = 1,
  SKIN_DISABLED = 2,
  SKIN_DISABLED_CHECKED = 3,
  SKIN_FALLBACK = 4,
};
// The picture a button in this state shows, given which of the five it
// has: by state, else normal, else fallback, else none.
int SkinPictureFor(bool disabled, bool pressed, bool checked, const std::array<bool, 5>& has);

class CASkinButton : public QAbstractButton {
public:
  enum eKIND { KIND_PUSH = 0, KIND_TOGGLE = 2 };

  CASkinButton(QWidget* parent, int kind);
  ~CASkinButton() override;

  // Template factories (UI_CUSTOM items).
  static QWidget* CreatePush(QWidget* parent, const tagUI_DLG_ITEM& item);
  static QWidget* CreateToggle(QWidget* parent, const tagUI_DLG_ITEM& item);

  int Kind() const { return m_kind; }
  // Checks or clears a toggle; a push button stays unchecked.
  void SetCheck(int check);
  int GetCheck() const { return m_checked; }

  // Takes picture (null: none) as picture which.
  void SetPicture(int which, Gdiplus::Bitmap* picture);
  const Gdiplus::Bitmap* Picture(int which) const;
  void SetBackColor(COLORREF colour);

protected:
  void paintEvent(QPaintEvent* event) override;
  // A double click's second press comes here too (Qt's default), so it
  // counts as a second click.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void PaintRaisedFrame(QPainter& painter);

  int m_kind;
  int m_checked = 0;
  int m_pressed = 0;  // between a left press on the button and its release
  std::array<std::unique_ptr<Gdiplus::Bitmap>, 5> m_pictures;
  QColor m_background;
};

struct SkinBitmapDeleter {
  void operator()(Gdiplus::Bitmap* bitmap) const;  // Gdiplus_DeleteBitmap
};
using OwnedBitmap = std::unique_ptr<Gdiplus::Bitmap, SkinBitmapDeleter>;
// The program's "PNG" resource id, decoded; none for an id below 1 or a
// picture that is not usable.
OwnedBitmap LoadSkinPng(int id);

// Gives button copies of the pictures (null: none); a missing disabled
// picture is the grey normal one, a missing disabled-checked picture the
// grey pressed one. Background kSkinBackColor, caption emptied.
void SetButtonSkin(CASkinButton* button, Gdiplus::Bitmap* normal, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                   Gdiplus::Bitmap* disabledChecked, Gdiplus::Bitmap* fallback);
// The same from the program's "PNG" resources; an id below 1 or a picture
// that does not decode gives none.
void LoadButtonSkin(CASkinButton* button, int normalId, int pressedId, int disabledId, int disabledCheckedId,
                    int fallbackId);
// A static in white "黑体" at points on kSkinBackColor over a copy of
// picture (null: none); alignment is horizontal (StringAlignment), lines
// are centred vertically; lineGap as CColorStatic's. Caption emptied.
void SetStaticSkin(CColorStatic* control, Gdiplus::Bitmap* picture, int points, int lineGap, int alignment);
void LoadStaticSkin(CColorStatic* control, int pngId, int points, int lineGap, int alignment);
