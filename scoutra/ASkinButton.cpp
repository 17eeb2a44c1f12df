/*
 * Draws buttons from pictures stretched over the widget and gives buttons and colour statics their
 * skins. Loaded pictures pass from LoadButtonSkin to SetButtonSkin, which copies them into the
 * button, and paintEvent then chooses one from Qt's enabled and down states and the button's own
 * check state. The mouse and key handlers flip a toggle before handing the event to
 * QAbstractButton, which sends the click, so a click handler reads the new state.
 */
#include "scoutra/ASkinButton.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/GdiplusDraw.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Null passes through as null, so a picture that was not given stays missing and the choice among
// the remaining ones still works.
Gdiplus::Bitmap* CopyOrNull(Gdiplus::Bitmap* bitmap) { return bitmap ? Gdiplus_CopyBitmap(bitmap) : nullptr; }

QColor ColorOf(COLORREF colour) { return Gdiplus::Color::FromCOLORREF(colour).ToQColor(); }

}  // namespace

void SkinBitmapDeleter::operator()(Gdiplus::Bitmap* bitmap) const { Gdiplus_DeleteBitmap(bitmap); }

OwnedBitmap LoadSkinPng(int id) {
  if (id < 1) return nullptr;
  OwnedBitmap bitmap(Gdiplus_LoadBitmapFromResourceW(nullptr, L"PNG", id, -1, -1, 0, 0));
  // A bitmap object can exist without holding a usable picture. Dropping it here lets callers test
  // for null alone.
  if (bitmap && !Gdiplus_BitmapOK(bitmap.get())) bitmap.reset();
  return bitmap;
}

// wanted is 0 to 3, so it can index has directly. Disabled and checked with only a normal picture:
// wanted is 3, has[3] is false, has[0] is true, and the result is 0.
int SkinPictureFor(bool disabled, bool pressed, bool checked, const std::array<bool, 5>& has) {
  bool down = pressed || checked;
  int wanted = disabled ? (down ? SKIN_DISABLED_CHECKED : SKIN_DISABLED) : (down ? SKIN_PRESSED : SKIN_NORMAL);
  for (int which : {wanted, static_cast<int>(SKIN_NORMAL), static_cast<int>(SKIN_FALLBACK)})
    if (has[which]) return which;
  return SKIN_NONE;
}

// A kind other than KIND_TOGGLE makes a push button. The background is the palette's button colour
// until SetBackColor is called.
CASkinButton::CASkinButton(QWidget* parent, int kind)
    : QAbstractButton(parent), m_kind(kind == KIND_TOGGLE ? KIND_TOGGLE : KIND_PUSH),
      m_background(palette().color(QPalette::Button)) {
  setCursor(Qt::PointingHandCursor);
  // Every pixel is painted.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CASkinButton::~CASkinButton() = default;

QWidget* CASkinButton::CreatePush(QWidget* parent, const tagUI_DLG_ITEM&) { return new CASkinButton(parent, KIND_PUSH); }

QWidget* CASkinButton::CreateToggle(QWidget* parent, const tagUI_DLG_ITEM&) {
  return new CASkinButton(parent, KIND_TOGGLE);
}

// A nonzero check is stored as 1. This only sets the state and repaints; it sends no click.
void CASkinButton::SetCheck(int check) {
  m_checked = m_kind == KIND_TOGGLE && check ? 1 : 0;
  update();
}

// Takes ownership even when which is out of range, where the picture is deleted at once. It does
// not repaint, so a caller follows a series of changes with update().
void CASkinButton::SetPicture(int which, Gdiplus::Bitmap* picture) {
  if (which < 0 || which >= static_cast<int>(m_pictures.size())) {
    Gdiplus_DeleteBitmap(picture);
    return;
  }
  m_pictures[which].reset(picture);
}

// The button keeps ownership; the pointer is good until that picture is replaced or the button
// goes.
const Gdiplus::Bitmap* CASkinButton::Picture(int which) const {
  return which >= 0 && which < static_cast<int>(m_pictures.size()) ? m_pictures[which].get() : nullptr;
}

void CASkinButton::SetBackColor(COLORREF colour) {
  m_background = ColorOf(colour);
  update();
}

void CASkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::array<bool, 5> has{};
  for (size_t i = 0; i < has.size(); ++i) has[i] = m_pictures[i] != nullptr;
  // isDown() is used and not m_pressed: Qt lifts it when the pointer is dragged off, so the normal
  // picture returns while the mouse button is still held.
  int which = SkinPictureFor(!isEnabled(), isDown(), m_checked != 0, has);
  if (which == SKIN_NONE) {
    PaintRaisedFrame(painter);
    return;
  }
  // Qt does not clear an opaque widget first, so the background has to be laid under any
  // transparent parts of the picture.
  painter.fillRect(rect(), m_background);
  Gdiplus::Graphics graphics(&painter);
  graphics.DrawImage(m_pictures[which].get(), Gdiplus::RectF(0, 0, width(), height()));
}

void CASkinButton::PaintRaisedFrame(QPainter& painter) {
  // A ring of one pixel: top and left lines in one colour, right and
  // bottom lines (and their corners) in the other.
  auto ring = [&](int inset, const QColor& topLeft, const QColor& bottomRight) {
    // For 48 x 32 pixels and inset 1, the ring starts at (1, 1) and is 46 x 30, so its last column
    // is 46 and its last row 30.
    int x = inset, y = inset, cx = width() - 2 * inset, cy = height() - 2 * inset;
    if (cx < 1 || cy < 1) return;
    // The top and left lines stop one pixel short, which leaves the top-right and bottom-left
    // corners to the other colour.
    painter.fillRect(x, y, cx - 1, 1, topLeft);
    painter.fillRect(x, y, 1, cy - 1, topLeft);
    painter.fillRect(x + cx - 1, y, 1, cy, bottomRight);
    painter.fillRect(x, y + cy - 1, cx, 1, bottomRight);
  };
  ring(1, palette().color(QPalette::Light), palette().color(QPalette::Dark));
  ring(0, ColorOf(0x333333), ColorOf(0x000000));
  painter.fillRect(rect().adjusted(2, 2, -2, -2), m_background);
}

void CASkinButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) m_pressed = 1;
}

// The test for a flip needs isDown() as it was during the press, so it runs before the base class
// handles the release and clears it.
void CASkinButton::mouseReleaseEvent(QMouseEvent* event) {
  bool left = event->button() == Qt::LeftButton;
  // Flipped first, so the parent's click handler sees the new state.
  if (left && m_pressed && m_kind == KIND_TOGGLE && isDown() && hitButton(event->position().toPoint()))
    SetCheck(!m_checked);
  QAbstractButton::mouseReleaseEvent(event);
  if (left) m_pressed = 0;
}

void CASkinButton::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is left out, or a held key would keep flipping the toggle. The click itself
  // follows from the base class when the key is released.
  if (event->key() == Qt::Key_Space && m_kind == KIND_TOGGLE && !event->isAutoRepeat()) SetCheck(!m_checked);
  QAbstractButton::keyPressEvent(event);
}

void CASkinButton::focusOutEvent(QFocusEvent* event) {
  // With m_pressed cleared, a release that arrives later no longer flips the toggle.
  if (m_pressed) {
    m_pressed = 0;
    update();
  }
  QAbstractButton::focusOutEvent(event);
}

void SetButtonSkin(CASkinButton* button, Gdiplus::Bitmap* normal, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                   Gdiplus::Bitmap* disabledChecked, Gdiplus::Bitmap* fallback) {
  if (!button) return;
  button->SetPicture(SKIN_NORMAL, CopyOrNull(normal));
  button->SetPicture(SKIN_PRESSED, CopyOrNull(pressed));
  // The grey picture is new and goes straight into the button's ownership, so it needs no further
  // copy. With neither picture given the slot is emptied.
  button->SetPicture(SKIN_DISABLED, disabled ? CopyOrNull(disabled) : normal ? Gdiplus_Gray(normal) : nullptr);
  button->SetPicture(SKIN_DISABLED_CHECKED,
                     disabledChecked ? CopyOrNull(disabledChecked) : pressed ? Gdiplus_Gray(pressed) : nullptr);
  button->SetPicture(SKIN_FALLBACK, CopyOrNull(fallback));
  button->SetBackColor(kSkinBackColor);
  button->setText(QString());
  button->update();
}

void LoadButtonSkin(CASkinButton* button, int normalId, int pressedId, int disabledId, int disabledCheckedId,
                    int fallbackId) {
  OwnedBitmap normal = LoadSkinPng(normalId), pressed = LoadSkinPng(pressedId), disabled = LoadSkinPng(disabledId),
              disabledChecked = LoadSkinPng(disabledCheckedId), fallback = LoadSkinPng(fallbackId);
  // SetButtonSkin copies what it is given, so the loaded pictures can be freed when this returns.
  SetButtonSkin(button, normal.get(), pressed.get(), disabled.get(), disabledChecked.get(), fallback.get());
}

void SetStaticSkin(CColorStatic* control, Gdiplus::Bitmap* picture, int points, int lineGap, int alignment) {
  if (!control) return;
  InitColorStatic(control, -1, kSkinBackColor, L"", points, lineGap);
  // alignment is cast unchecked, so callers must pass a StringAlignment value.
  control->GetStringFormat()->SetAlignment(static_cast<Gdiplus::StringAlignment>(alignment));
  control->SetTextColor(0xFFFFFF);
  control->SetPicture(CopyOrNull(picture));
}

void LoadStaticSkin(CColorStatic* control, int pngId, int points, int lineGap, int alignment) {
  OwnedBitmap picture = LoadSkinPng(pngId);
  SetStaticSkin(control, picture.get(), points, lineGap, alignment);
}
