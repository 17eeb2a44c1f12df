/*
 * Checks the dialog templates from the arithmetic up: rounding, rectangle mapping and font
 * measurement first, then whole dialogs built from small item tables. The dialog tests follow one
 * path: a constant item array goes into a template, UiCreateTemplateControls fills a plain
 * QWidget, and the controls are looked up again by their id as object name. Expected rectangles
 * are computed from the dialog's own font, so they hold whatever pixel size the font resolves to.
 * The last tests check style metrics and typed input, where the order of filling, showing,
 * activating and focusing matters.
 */
#include "ui/UiDialogTemplate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <QWidget>

namespace {

// Exact halves show the rounding: 5 * 3 / -2 is -7.5 and gives -8, 1 * 1 / 2 gives 1. The two
// billion case needs a product wider than 32 bits although its result fits an int, and a zero
// divisor gives -1.
TEST(UiDialogUnits, MulDivRoundsHalfAwayFromZero) {
  const struct {
    int a, b, c, result;
  } cases[] = {{209, 7, 4, 366}, {87, 14, 8, 152}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {3, 1, 4, 1},
               {5, 3, -2, -8},   {0, 9, 7, 0},     {7, 7, 0, -1}, {2000000000, 3, 3, 2000000000}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

// Position and size are scaled separately. With base units 7 by 14, a width of 50 is 50 * 7 / 4 =
// 87.5 and becomes 88, and a height of 14 is 14 * 14 / 8 = 24.5 and becomes 25.
TEST(UiDialogUnits, RectanglesScaleByTheBaseUnits) {
  EXPECT_EQ(UiMapDialogRect(QRect(0, 0, 209, 87), QSize(7, 14)), QRect(0, 0, 366, 152));
  EXPECT_EQ(UiMapDialogRect(QRect(4, 8, 50, 14), QSize(7, 14)), QRect(7, 14, 88, 25));
}

// Pixel sizes rather than point sizes keep the comparison independent of the screen's resolution.
// The height must equal the font metrics' height exactly, while the average width only has to be
// positive and grow with the font.
TEST(UiDialogUnits, BaseUnitsFollowTheFont) {
  QFont small;
  small.setPixelSize(10);
  QFont large;
  large.setPixelSize(20);
  QSize a = UiDialogBaseUnits(small);
  QSize b = UiDialogBaseUnits(large);
  EXPECT_GT(a.width(), 0);
  EXPECT_GT(b.width(), a.width());
  EXPECT_EQ(a.height(), QFontMetrics(small).height());
  EXPECT_EQ(b.height(), QFontMetrics(large).height());
}

TEST(UiDialogUnits, TheHeiFontIsDrawnWithTheCjkFont) {
  // A template without items is enough here, as UiTemplateFont is asked for the font alone and no
  // controls are made.
  tagUI_DLG_TEMPLATE tpl{1, nullptr, nullptr, 10, 10, "黑体", 9, 0, nullptr, 0};
  QFont font = UiTemplateFont(tpl);
  EXPECT_EQ(font.pointSize(), 9);
  EXPECT_EQ(QFontInfo(font).family(), "WenQuanYi Zen Hei Mono");
  // Every Latin letter half a Chinese character wide, as the templates
  // were laid out: a text of n letters takes 4n dialog units.
  QFontMetrics metrics(font);
  const int chinese = metrics.horizontalAdvance(QString::fromUtf8("中"));
  const QSize base = UiDialogBaseUnits(font);
  // Narrow, wide, punctuation and blank characters are mixed on purpose: a proportional font may
  // match half a Chinese character on one of them, but not on all.
  for (QChar letter : QStringLiteral("ilW.M_:0 "))
    EXPECT_EQ(metrics.horizontalAdvance(letter) * 2, chinese) << int(letter.unicode());
  EXPECT_EQ(base.width() * 2, chinese);
  // Six letters at 4 units each make 24 dialog units, which map to 24 * baseX / 4 = 6 * baseX
  // pixels.
  EXPECT_EQ(metrics.horizontalAdvance("Wave_A"), UiMapDialogRect(QRect(0, 0, 24, 8), base).width());
}

// One item for each path the tests look at: a centred text, a default button, a push-like disabled
// check box without Chinese text, a hidden edit and a custom item that cannot be made. Fields left
// out at the end take their defaults, style 0 and no factory.
const tagUI_DLG_ITEM kItems[] = {
    {50301, UI_STATIC, "Waiting", "等待", 7, 7, 100, 8, UI_STYLE_CENTER},
    {IDOK, UI_DEFPUSHBUTTON, "OK", "确定", 30, 60, 50, 14},
    {1091, UI_CHECKBOX, "Start", nullptr, 3, 44, 62, 20, UI_STYLE_PUSHLIKE | UI_STYLE_DISABLED},
    {1200, UI_EDIT, nullptr, nullptr, 69, 59, 50, 12, UI_STYLE_HIDDEN},
    {-1, UI_CUSTOM, nullptr, nullptr, 0, 0, 10, 10, 0, nullptr},  // no factory: left out
};
// The last number must match the length of kItems, since the template holds only a pointer and
// cannot know the array's size.
const tagUI_DLG_TEMPLATE kTemplate{50300, "Waiting", "请稍候", 209, 87, "黑体", 9, 0, kItems, 5};

TEST(UiDialogTemplate, ControlsGetTheirIdsRectanglesAndTexts) {
  QWidget dialog;
  // Four of the five items count: the custom one without a factory makes no control and does not
  // stop the others.
  ASSERT_EQ(UiCreateTemplateControls(&dialog, kTemplate, 1033), 4);
  // Read after the controls are made, because it is the template that gives the dialog its font;
  // measured earlier, the units would be those of the application font.
  QSize base = UiDialogBaseUnits(dialog.font());
  EXPECT_EQ(dialog.objectName(), "50300");
  EXPECT_EQ(dialog.windowTitle(), "Waiting");
  EXPECT_EQ(dialog.size(), UiMapDialogRect(QRect(0, 0, 209, 87), base).size());

  auto* label = dialog.findChild<QLabel*>("50301");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Waiting");
  EXPECT_EQ(label->geometry(), UiMapDialogRect(QRect(7, 7, 100, 8), base));
  EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(QFontInfo(label->font()).family(), "WenQuanYi Zen Hei Mono");

  // IDOK has the value 1, so the OK button's object name is "1".
  auto* ok = dialog.findChild<QPushButton*>("1");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());

  // The lookup is typed: a QCheckBox named "1091" would not be found as a QPushButton, so a
  // non-null result already proves which widget was made.
  auto* start = dialog.findChild<QPushButton*>("1091");
  ASSERT_NE(start, nullptr) << "a push-like check box is a checkable button";
  EXPECT_TRUE(start->isCheckable());
  EXPECT_FALSE(start->isEnabled());

  auto* edit = dialog.findChild<QLineEdit*>("1200");
  ASSERT_NE(edit, nullptr);
  // Children of a dialog that is not shown are all invisible, so the hidden style can be told only
  // after show(). The visible label is the counter-check.
  dialog.show();
  EXPECT_FALSE(edit->isVisible());
  EXPECT_TRUE(label->isVisible());
}

// Covers both ways a text is chosen for 2052: title and label have a Chinese text and use it,
// while item 1091 has a null one and falls back to English.
TEST(UiDialogTemplate, TheChineseTemplateTakesTheChineseTexts) {
  QWidget dialog;
  UiCreateTemplateControls(&dialog, kTemplate, 2052);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("请稍候"));
  EXPECT_EQ(dialog.findChild<QLabel*>("50301")->text(), QString::fromUtf8("等待"));
  EXPECT_EQ(dialog.findChild<QPushButton*>("1091")->text(), "Start") << "no Chinese text: the English one";
}

// Leaves name and geometry unset, since the template code sets them after the factory returns. The
// id in the text proves that the item itself was handed over.
QWidget* MakeMarkedLabel(QWidget* parent, const tagUI_DLG_ITEM& item) {
  auto* label = new QLabel(parent);
  label->setText(QStringLiteral("custom %1").arg(item.id));
  return label;
}

TEST(UiDialogTemplate, CustomControlsComeFromTheirFactory) {
  const tagUI_DLG_ITEM items[] = {{7, UI_CUSTOM, nullptr, nullptr, 1, 2, 30, 10, 0, &MakeMarkedLabel}};
  // A null face and 0 points select the application font, so the expected rectangle below is again
  // measured from dialog.font().
  const tagUI_DLG_TEMPLATE tpl{9, nullptr, nullptr, 50, 20, nullptr, 0, 0, items, 1};
  QWidget dialog;
  ASSERT_EQ(UiCreateTemplateControls(&dialog, tpl, 1033), 1);
  auto* label = dialog.findChild<QLabel*>("7");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "custom 7");
  EXPECT_EQ(label->geometry(), UiMapDialogRect(QRect(1, 2, 30, 10), UiDialogBaseUnits(dialog.font())));
}

}  // namespace

namespace {

// The 60 units of height belong to the open list. With a base height of 14 they would be 105
// pixels, far more than a closed box needs, so position and width come from the template and the
// height from the combo's size hint.
TEST(UiDialogTemplate, ADropDownKeepsTheHeightOfItsClosedBox) {
  const tagUI_DLG_ITEM items[] = {{52014, UI_COMBOBOX, nullptr, nullptr, 258, 3, 39, 60}};
  const tagUI_DLG_TEMPLATE tpl{52000, nullptr, nullptr, 375, 183, "黑体", 9, 0, items, 1};
  QWidget dialog;
  ASSERT_EQ(UiCreateTemplateControls(&dialog, tpl, 1033), 1);
  auto* combo = dialog.findChild<QComboBox*>("52014");
  ASSERT_NE(combo, nullptr);
  const QRect rect = UiMapDialogRect(QRect(258, 3, 39, 60), UiDialogBaseUnits(dialog.font()));
  EXPECT_EQ(combo->geometry(), QRect(rect.topLeft(), QSize(rect.width(), combo->sizeHint().height())));
  EXPECT_LT(combo->height(), rect.height());
}

}  // namespace

// A check box's or radio button's text and a drop-down's text get the room
// the template planned: at most 16 pixels for the indicator and its gap, a
// 16-pixel arrow inside a 2-pixel frame.
TEST(UiDialogTemplate, IndicatorsAndArrowsLeaveTheTextItsRoom) {
  const tagUI_DLG_ITEM items[] = {
      {10, UI_CHECKBOX, "Save Channel Data", nullptr, 4, 4, 80, 10},
      {11, UI_RADIOBUTTON, "MOD", nullptr, 4, 20, 40, 10},
      {12, UI_COMBOBOX, nullptr, nullptr, 4, 36, 60, 80},
  };
  const tagUI_DLG_TEMPLATE tpl{1, nullptr, nullptr, 100, 60, "黑体", 9, 0, items, 3};
  QWidget dialog;
  ASSERT_EQ(UiCreateTemplateControls(&dialog, tpl, 1033), 3);
  for (int id : {10, 11}) {
    auto* button = dialog.findChild<QAbstractButton*>(QString::number(id));
    QStyleOptionButton opt;
    // initFrom copies the widget's rectangle, state and font metrics into the option, but not its
    // caption, which is why the text is set by hand before the style is asked.
    opt.initFrom(button);
    opt.text = button->text();
    const QStyle::SubElement contents = id == 10 ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
    // The left edge of the contents rectangle is the width taken by the indicator and its gap; the
    // checks below hold it between 13 and 16 pixels.
    const int textLeft = button->style()->subElementRect(contents, &opt, button).left();
    EXPECT_LE(textLeft, 16) << id;
    EXPECT_GE(textLeft, 13) << id << ": clear of the indicator";
  }
  auto* combo = dialog.findChild<QComboBox*>("12");
  QStyleOptionComboBox opt;
  opt.initFrom(combo);
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
  const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, combo);
  EXPECT_EQ(arrow.width(), 16);
  // QRect::right() is the last column inside the rectangle, x + width - 1. With a 2-pixel frame
  // the arrow's last column is therefore width - 3.
  EXPECT_EQ(arrow.right(), combo->width() - 3);
  EXPECT_EQ(field.left(), 3);
  // The text field ends in the column just before the arrow, so no pixels are lost between them
  // and none are shared.
  EXPECT_EQ(field.right(), arrow.left() - 1);
}

// A drop-down with an edit takes a number as typed: no entry that begins
// with it completes it or takes its place, and none is added, whether the
// user leaves it with Tab, with Enter or by a click elsewhere.
TEST(UiDialogTemplate, AnEditableDropDownKeepsTheTextAsTyped) {
  const tagUI_DLG_ITEM items[] = {
      {20, UI_COMBOBOX, nullptr, nullptr, 4, 4, 60, 80, UI_STYLE_EDITABLE},
      {21, UI_EDIT, nullptr, nullptr, 4, 20, 60, 12},
  };
  const tagUI_DLG_TEMPLATE tpl{1, nullptr, nullptr, 100, 40, "黑体", 9, 0, items, 2};
  enum { TAB, ENTER, CLICK };
  // Each way of leaving gets a fresh dialog, so an entry or text left by one round cannot affect
  // the next.
  for (int leave : {TAB, ENTER, CLICK}) {
    SCOPED_TRACE(leave == TAB ? "Tab" : leave == ENTER ? "Enter" : "a click elsewhere");
    QWidget dialog;
    ASSERT_EQ(UiCreateTemplateControls(&dialog, tpl, 1033), 2);
    auto* combo = dialog.findChild<QComboBox*>("20");
    auto* other = dialog.findChild<QLineEdit*>("21");
    ASSERT_TRUE(combo && combo->isEditable());
    // As a dialog fills its list after the template made the control.
    combo->addItems({"Default", "16", "1024"});
    dialog.show();
    // Focus is granted only in the active window; without this the hasFocus() check below would
    // stop the test.
    QApplication::setActiveWindow(&dialog);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    // Filling the empty list made "Default" current and put it in the edit. Selecting it lets the
    // typed digits replace it instead of being added to it.
    combo->lineEdit()->selectAll();

    // "10" is chosen because it begins "1024": Qt's standard inline completion would turn it into
    // that entry.
    QTest::keyClicks(combo, "10");
    EXPECT_EQ(combo->currentText().toStdString(), "10") << "completed while typing";
    if (leave == TAB) QTest::keyClick(combo, Qt::Key_Tab);
    else if (leave == ENTER) QTest::keyClick(combo, Qt::Key_Return);
    else QTest::mouseClick(other, Qt::LeftButton);
    // Enter does not move the focus to the other edit, so only Tab and the click are checked for
    // it.
    if (leave != ENTER) {
      EXPECT_TRUE(other->hasFocus());
    }

    EXPECT_EQ(combo->currentText().toStdString(), "10");
    // An editable QComboBox by default appends typed text to its list on Enter, which would make
    // this 4.
    EXPECT_EQ(combo->count(), 3) << "the typed text became an entry";
  }
}
