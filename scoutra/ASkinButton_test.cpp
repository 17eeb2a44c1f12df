/*
 * Tests the skins by sending Qt events straight to the widgets and comparing grabbed pixels, check
 * states and received commands. Solid supplies one-colour pictures, so a single pixel at the
 * centre tells which picture was drawn. Mouse, Click and Key build the input, and COwnerDlg
 * records each command together with the check state at that moment. The resource tests set up the
 * module first and then load pictures by id.
 */
#include "scoutra/ASkinButton.h"

#include "dialvex/controls/ColorStatic.h"
#include "dialvex/controls/GdiplusDraw.h"
#include "scoutra/ScoutraStrings.h"
#include "ui/UiDialog.h"
#include "ui/UiModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cstdlib>
#include <vector>

namespace {

using Gdiplus::Bitmap;

// A solid picture of the colour (r, g, b).
struct Solid {
  // Owned by this object, which deletes it at the end of its scope; the skin functions only get to
  // copy it.
  Bitmap* bitmap;
  explicit Solid(int r, int g, int b)
      : bitmap(Gdiplus_CreateColorBmp(8, 8, Gdiplus::Color::MakeARGB(255, static_cast<Gdiplus::BYTE>(r),
                                                                     static_cast<Gdiplus::BYTE>(g),
                                                                     static_cast<Gdiplus::BYTE>(b)))) {}
  ~Solid() { Gdiplus_DeleteBitmap(bitmap); }
  // A copy would hold the same pointer, and the bitmap would be deleted twice.
  Solid(const Solid&) = delete;
  Solid& operator=(const Solid&) = delete;
};

QColor Rgb(int r, int g, int b) { return QColor(r, g, b); }
// The same colour as kSkinBackColor, 0x3C322A: a COLORREF keeps red in its lowest byte, so that
// reads red 0x2A, green 0x32, blue 0x3C.
const QColor kBack = Rgb(0x2A, 0x32, 0x3C);

// What the user sees at a point of a widget.
QColor PixelAt(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }
// grab() paints the widget on the spot, so a test can look right after a state change without
// running the event loop.
QColor Centre(QWidget* widget) { return PixelAt(widget, widget->rect().center()); }

// Mouse input as the window system delivers it to the button: the
// release goes to the pressed button wherever the pointer is.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  // A move is caused by no button although the left one is held; a release names the left button
  // but no longer counts it as held.
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
  // sendEvent returns after the event is handled, so the event can live on the stack and the
  // caller can check results at once.
  QApplication::sendEvent(widget, &event);
}
void Click(QWidget* widget, QPoint pressAt, QPoint releaseAt) {
  Mouse(widget, QEvent::MouseButtonPress, pressAt);
  // The move lets the button notice that the pointer has left it before the release arrives, as in
  // a real drag.
  if (releaseAt != pressAt) Mouse(widget, QEvent::MouseMove, releaseAt);
  Mouse(widget, QEvent::MouseButtonRelease, releaseAt);
}
void Key(QWidget* widget, QEvent::Type type, bool autoRepeat = false) {
  QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QString(" "), autoRepeat);
  QApplication::sendEvent(widget, &event);
}

// Runs the choice without a widget: first with all five pictures, then with too few, down to none.
// In the row {true, true, false, all} the press alone counts as down, so a disabled button gives
// SKIN_DISABLED_CHECKED.
TEST(SkinPictureFor, EachStateFindsItsPictureOrTheNextThatExists) {
  const std::array<bool, 5> all{true, true, true, true, true};
  const std::array<bool, 5> normalOnly{true, false, false, false, false};
  const std::array<bool, 5> fallbackOnly{false, false, false, false, true};
  const std::array<bool, 5> none{};
  struct Case {
    bool disabled, pressed, checked;
    // A reference, so the arrays above have to outlive the table.
    const std::array<bool, 5>& has;
    int expected;
  } cases[] = {
      {false, false, false, all, SKIN_NORMAL},
      {false, true, false, all, SKIN_PRESSED},
      {false, false, true, all, SKIN_PRESSED},
      {true, false, false, all, SKIN_DISABLED},
      {true, false, true, all, SKIN_DISABLED_CHECKED},
      {true, true, false, all, SKIN_DISABLED_CHECKED},
      {false, true, false, normalOnly, SKIN_NORMAL},
      {true, false, true, normalOnly, SKIN_NORMAL},
      {false, false, false, fallbackOnly, SKIN_FALLBACK},
      {true, false, true, fallbackOnly, SKIN_FALLBACK},
      {false, true, false, none, SKIN_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SkinPictureFor(c.disabled, c.pressed, c.checked, c.has), c.expected)
        << c.disabled << c.pressed << c.checked;
}

// A button of either kind in a visible window, 48 x 32 pixels.
class SkinButtonTest : public ::testing::Test {
protected:
  CASkinButton* Make(int kind) {
    // The button is created before the window is shown and so becomes visible with it; Qt does not
    // show a child added to a window that is already visible. The window deletes the button.
    auto* button = new CASkinButton(&m_window, kind);
    button->setGeometry(10, 10, 48, 32);
    m_window.resize(200, 100);
    m_window.show();
    return button;
  }
  // Both points are in the button's own coordinates: (24, 16) lies within 48 x 32, while x = 120
  // is well past its right edge.
  static QPoint Inside() { return QPoint(24, 16); }
  static QPoint Outside() { return QPoint(120, 16); }

  QWidget m_window;
};

// One button goes through the states in turn, so each check builds on the steps before it.
TEST_F(SkinButtonTest, EachStateShowsItsPicture) {
  Solid normal(200, 0, 0), pressed(0, 255, 0), disabled(0, 0, 200), disabledChecked(200, 200, 0);
  CASkinButton* button = Make(CASkinButton::KIND_TOGGLE);
  SetButtonSkin(button, normal.bitmap, pressed.bitmap, disabled.bitmap, disabledChecked.bitmap, nullptr);

  EXPECT_EQ(Centre(button), Rgb(200, 0, 0)) << "normal";
  Mouse(button, QEvent::MouseButtonPress, Inside());
  EXPECT_EQ(Centre(button), Rgb(0, 255, 0)) << "held down over it";
  Mouse(button, QEvent::MouseButtonRelease, Inside());
  ASSERT_EQ(button->GetCheck(), 1);
  EXPECT_EQ(Centre(button), Rgb(0, 255, 0)) << "checked shows pressed";
  // The toggle is still checked from the release above, so this asks for the disabled-checked
  // picture and not the plain disabled one.
  button->setEnabled(false);
  EXPECT_EQ(Centre(button), Rgb(200, 200, 0)) << "disabled and checked";
  button->SetCheck(0);
  EXPECT_EQ(Centre(button), Rgb(0, 0, 200)) << "disabled";

  // Without disabled pictures: the grey normal and the grey pressed one.
  SetButtonSkin(button, normal.bitmap, pressed.bitmap, nullptr, nullptr, nullptr);
  // SetButtonSkin replaces pictures but leaves the check and enabled states alone, so the button
  // is still disabled and unchecked here.
  EXPECT_EQ(Centre(button), Rgb(60, 60, 60)) << "grey of (200, 0, 0)";
  button->SetCheck(1);
  // The greys weigh the colours unequally: 60 from a red of 200 is 0.30, 149 from a green of 255
  // about 0.58.
  EXPECT_EQ(Centre(button), Rgb(149, 149, 149)) << "grey of (0, 255, 0)";
}

TEST_F(SkinButtonTest, AFallbackAloneShowsInEveryState) {
  Solid fallback(10, 120, 230);
  CASkinButton* button = Make(CASkinButton::KIND_TOGGLE);
  SetButtonSkin(button, nullptr, nullptr, nullptr, nullptr, fallback.bitmap);
  EXPECT_EQ(Centre(button), Rgb(10, 120, 230));
  Mouse(button, QEvent::MouseButtonPress, Inside());
  EXPECT_EQ(Centre(button), Rgb(10, 120, 230));
  // This release also checks the toggle, so the last look below is at a button both disabled and
  // checked.
  Mouse(button, QEvent::MouseButtonRelease, Inside());
  button->setEnabled(false);
  EXPECT_EQ(Centre(button), Rgb(10, 120, 230));
}

TEST_F(SkinButtonTest, WithoutPicturesARaisedFrameSurroundsTheBackground) {
  CASkinButton* button = Make(CASkinButton::KIND_PUSH);
  button->setText("Close");
  // Five nulls leave all slots empty, SkinPictureFor gives SKIN_NONE, and the frame is drawn.
  SetButtonSkin(button, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(button->text().isEmpty()) << "the caption goes";
  QImage image = button->grab().toImage();
  EXPECT_EQ(image.pixelColor(image.rect().center()), kBack);
  // The two rings cover pixels 0 and 1 from the edge, so (2, 2) is the first pixel of the
  // background.
  EXPECT_EQ(image.pixelColor(2, 2), kBack);
  EXPECT_EQ(image.pixelColor(0, 0), Rgb(0x33, 0x33, 0x33)) << "outer top-left";
  // The button is 48 x 32, so its last pixel is (47, 31) and the inner ring ends at (46, 30).
  EXPECT_EQ(image.pixelColor(47, 31), Rgb(0, 0, 0)) << "outer bottom-right";
  EXPECT_EQ(image.pixel(1, 1), button->palette().color(QPalette::Light).rgb()) << "inner top-left";
  EXPECT_EQ(image.pixel(46, 30), button->palette().color(QPalette::Dark).rgb()) << "inner bottom-right";
}

// The mouse button stays held through both moves; the picture follows the pointer, and the release
// over the button gives the only click.
TEST_F(SkinButtonTest, PressingDraggingOffAndBackShowsPressedOnlyWhileOver) {
  Solid normal(200, 0, 0), pressed(0, 255, 0);
  CASkinButton* button = Make(CASkinButton::KIND_PUSH);
  SetButtonSkin(button, normal.bitmap, pressed.bitmap, nullptr, nullptr, nullptr);
  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
  Mouse(button, QEvent::MouseButtonPress, Inside());
  EXPECT_EQ(Centre(button), Rgb(0, 255, 0));
  Mouse(button, QEvent::MouseMove, Outside());
  EXPECT_EQ(Centre(button), Rgb(200, 0, 0));
  Mouse(button, QEvent::MouseMove, Inside());
  EXPECT_EQ(Centre(button), Rgb(0, 255, 0));
  Mouse(button, QEvent::MouseButtonRelease, Inside());
  EXPECT_EQ(Centre(button), Rgb(200, 0, 0));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->GetCheck(), 0) << "a push button never checks";
}

// The window that owns the buttons sees their clicks as commands.
const tagUI_DLG_ITEM kItems[] = {
    {2001, UI_CUSTOM, nullptr, nullptr, 5, 5, 30, 15, 0, &CASkinButton::CreateToggle},
    {2002, UI_CUSTOM, nullptr, nullptr, 40, 5, 30, 15, 0, &CASkinButton::CreatePush},
};
// The closing 2 is the number of entries in kItems and has to change with it.
const tagUI_DLG_TEMPLATE kTemplate{2000, "Skins", nullptr, 80, 30, nullptr, 0, 0, kItems, 2};
class COwnerDlg : public CUiDialog {
public:
  COwnerDlg() : CUiDialog(&kTemplate) {}
  // The cast holds because the factories in kItems make a CASkinButton for both ids.
  CASkinButton* Button(int id) { return static_cast<CASkinButton*>(GetDlgItem(id)); }
  // (id, check state of that button as the command arrived)
  std::vector<std::pair<int, int>> commands;

protected:
  // The check state is read while the command is being handled; reading it afterwards would not
  // show whether the flip came first.
  void OnCommand(int id) override { commands.emplace_back(id, Button(id)->GetCheck()); }
};

TEST(SkinButtonClicks, AToggleIsAlreadyFlippedWhenItsOwnerHandlesTheClick) {
  COwnerDlg owner;
  owner.Create();
  owner.show();
  CASkinButton* toggle = owner.Button(2001);
  ASSERT_EQ(toggle->Kind(), CASkinButton::KIND_TOGGLE);
  QPoint inside = toggle->rect().center();
  // Three button widths to the right of the centre, so surely outside.
  QPoint outside = inside + QPoint(toggle->width() * 3, 0);

  Click(toggle, inside, inside);
  // Of the three clicks this one is released outside and must leave no trace. The first gives
  // (2001, 1), and the third finds the toggle still checked and gives (2001, 0).
  Click(toggle, inside, outside);
  Click(toggle, inside, inside);
  using Commands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(owner.commands, (Commands{{2001, 1}, {2001, 0}})) << "released elsewhere: no click, no flip";
  EXPECT_EQ(toggle->GetCheck(), 0);

  // A double click is two clicks.
  owner.commands.clear();
  Mouse(toggle, QEvent::MouseButtonPress, inside);
  Mouse(toggle, QEvent::MouseButtonRelease, inside);
  // Qt delivers the second press of a double click as this event type, with no separate press, so
  // a button that ignored it would lose the second click.
  Mouse(toggle, QEvent::MouseButtonDblClick, inside);
  Mouse(toggle, QEvent::MouseButtonRelease, inside);
  EXPECT_EQ(owner.commands, (Commands{{2001, 1}, {2001, 0}}));

  CASkinButton* push = owner.Button(2002);
  ASSERT_EQ(push->Kind(), CASkinButton::KIND_PUSH);
  // SetCheck has no effect on a push button, so the command below reports 0.
  push->SetCheck(1);
  EXPECT_EQ(push->GetCheck(), 0);
  owner.commands.clear();
  Click(push, push->rect().center(), push->rect().center());
  EXPECT_EQ(owner.commands, (Commands{{2002, 0}}));
}

TEST(SkinButtonClicks, SpaceFlipsAToggleOnceAndClicksOnRelease) {
  COwnerDlg owner;
  owner.Create();
  owner.show();
  CASkinButton* toggle = owner.Button(2001);
  Key(toggle, QEvent::KeyPress);
  EXPECT_EQ(toggle->GetCheck(), 1) << "flipped on the press";
  // A repeated press, as the system sends while the key is held, must not flip the state again.
  Key(toggle, QEvent::KeyPress, true);
  EXPECT_EQ(toggle->GetCheck(), 1) << "a held key does not flicker";
  EXPECT_TRUE(owner.commands.empty());
  // The flip came with the press, but the command waits for the release, so the owner sees 1 here.
  Key(toggle, QEvent::KeyRelease);
  using Commands = std::vector<std::pair<int, int>>;
  EXPECT_EQ(owner.commands, (Commands{{2001, 1}}));

  CASkinButton* push = owner.Button(2002);
  Key(push, QEvent::KeyPress);
  Key(push, QEvent::KeyRelease);
  EXPECT_EQ(push->GetCheck(), 0);
  // The toggle's command is still in the list, so the push button's is looked for at the end.
  EXPECT_EQ(owner.commands.back(), std::make_pair(2002, 0));
}

TEST(SkinButtonClicks, LosingTheFocusEndsAPress) {
  COwnerDlg owner;
  owner.Create();
  owner.show();
  CASkinButton* toggle = owner.Button(2001);
  QPoint inside = toggle->rect().center();
  Mouse(toggle, QEvent::MouseButtonPress, inside);
  ASSERT_TRUE(toggle->isDown());
  // Sent directly to the button, so the test does not depend on which window really has the focus.
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(toggle, &out);
  EXPECT_FALSE(toggle->isDown());
  // The late release finds neither Qt's down state nor m_pressed set, so it brings no click and no
  // flip.
  Mouse(toggle, QEvent::MouseButtonRelease, inside);
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_EQ(toggle->GetCheck(), 0);
}

TEST(SkinButtonLook, ThePointerOverAButtonIsAHand) {
  QWidget window;
  // Declared after its parent and so destroyed first, which takes it off the window's list of
  // children; otherwise the window would delete an object on the stack.
  CASkinButton button(&window, CASkinButton::KIND_PUSH);
  EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(SkinButtonLook, TheButtonKeepsCopiesOfThePictures) {
  QWidget window;
  auto* button = new CASkinButton(&window, CASkinButton::KIND_PUSH);
  button->resize(20, 20);
  {
    // The inner scope deletes the caller's picture before the button is painted, so the right
    // colour below can only come from a copy.
    Solid normal(1, 2, 3);
    SetButtonSkin(button, normal.bitmap, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(button->Picture(SKIN_NORMAL), normal.bitmap);
  }
  EXPECT_EQ(Centre(button), Rgb(1, 2, 3)) << "the caller's bitmap is gone";
  EXPECT_EQ(button->Picture(SKIN_PRESSED), nullptr);
}

// Pictures of the program's own resources (test pictures here).
class SkinResourceTest : public ::testing::Test {
protected:
  void SetUp() override {
    int count = 0;
    // ScoutraStrings returns the table and sets count; both are handed over before a test loads
    // its first picture.
    const tagUI_STRING* strings = ScoutraStrings(&count);
    UiInitModule("scoutra", strings, count);
  }
};

TEST_F(SkinResourceTest, LoadButtonSkinTakesTheUsablePicturesOnly) {
  QWidget window;
  auto* button = new CASkinButton(&window, CASkinButton::KIND_TOGGLE);
  button->resize(20, 20);
  // 59001 red, 59002 green, 59003 does not decode, 59004 does not exist.
  LoadButtonSkin(button, 59001, 59002, 59003, -1, 59004);
  EXPECT_NE(button->Picture(SKIN_NORMAL), nullptr);
  EXPECT_NE(button->Picture(SKIN_PRESSED), nullptr);
  // An id with no resource gives null and leaves the slot empty, just as an id below 1 does.
  EXPECT_EQ(button->Picture(SKIN_FALLBACK), nullptr);
  EXPECT_EQ(Centre(button), Rgb(255, 0, 0));
  button->SetCheck(1);
  EXPECT_EQ(Centre(button), Rgb(0, 255, 0));
  button->setEnabled(false);
  // Disabled and checked: the id -1 gave no picture, so the pressed green is greyed, 255 to 149.
  EXPECT_EQ(Centre(button), Rgb(149, 149, 149)) << "grey pressed in place of the missing picture";
  button->SetCheck(0);
  // 59003 was dropped on loading, so the disabled picture is the red one greyed, 255 to 76.
  EXPECT_EQ(Centre(button), Rgb(76, 76, 76)) << "grey normal in place of the undecodable picture";
}

TEST_F(SkinResourceTest, AStaticSkinIsWhiteTextOnTheDarkBackground) {
  QWidget window;
  auto* title = new CColorStatic(&window);
  title->setGeometry(0, 0, 160, 40);
  // Set beforehand so that the check below can show that the skin empties it.
  title->SetWindowText("Scoutra");
  LoadStaticSkin(title, -1, 18, -1, Gdiplus::StringAlignmentCenter);
  EXPECT_TRUE(title->GetWindowText().isEmpty()) << "the caption goes";
  EXPECT_EQ(title->GetPicture(), nullptr);
  EXPECT_EQ(title->GetTextColor(), 0xFFFFFFu);
  EXPECT_EQ(title->GetLineGap(), -1);
  EXPECT_EQ(title->GetStringFormat()->GetAlignment(), Gdiplus::StringAlignmentCenter);
  // SetStaticSkin sets the horizontal alignment only; centring from top to bottom has to come from
  // the control or from InitColorStatic.
  EXPECT_EQ(title->GetStringFormat()->GetLineAlignment(), Gdiplus::StringAlignmentCenter);

  // Solid blocks leave many fully white pixels, while thin strokes might be smoothed to shades
  // that the exact comparison below would miss.
  title->SetWindowText(QString::fromUtf8("■■■■"));
  QImage image = title->grab().toImage();
  EXPECT_EQ(image.pixelColor(1, 1), kBack);
  // The white pixels of the text: their box sits in the middle.
  int white = 0;
  // Starts as a null rectangle, so joining the first white pixel gives just that pixel.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == Rgb(255, 255, 255)) {
        ++white;
        box |= QRect(x, y, 1, 1);
      }
  EXPECT_GT(white, 20) << "the text is white";
  // right() is the last column inside the box, hence the extra 1. In a width of 160, a box from 50
  // to 109 leaves 50 on the left and 160 - 1 - 109 = 50 on the right.
  EXPECT_LE(std::abs(box.left() - (image.width() - 1 - box.right())), 3) << "centred across";
  EXPECT_LE(std::abs(box.top() - (image.height() - 1 - box.bottom())), 3) << "centred from top to bottom";

  // Its picture is a copy: the caller may delete its own.
  {
    Solid picture(40, 80, 120);
    SetStaticSkin(title, picture.bitmap, 10, 0, Gdiplus::StringAlignmentNear);
    EXPECT_NE(title->GetPicture(), picture.bitmap);
  }
  // The caller's bitmap is already deleted here, so the static must be drawing its own copy.
  EXPECT_EQ(Centre(title), Rgb(40, 80, 120));
  // Skinning the same static again replaces the earlier picture.
  LoadStaticSkin(title, 59001, 10, 0, Gdiplus::StringAlignmentNear);
  EXPECT_EQ(Centre(title), Rgb(255, 0, 0));
}

}  // namespace
