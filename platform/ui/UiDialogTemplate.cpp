/*
 * Turns a static template table into a window full of Qt controls at fixed positions. The order
 * matters: the font comes first, the base units are measured from it, and every rectangle is
 * scaled by those units. Each control with a non-negative id gets that id as its object name,
 * which is how the dialog code finds it later. The controls are children of the dialog and are
 * deleted with it.
 */
#include "ui/UiDialogTemplate.h"

#include "ui/UiTemplateStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>

void UiInstallFontSubstitutes() {
  // The static runs the insertion once however many templates ask for a font; insertSubstitution
  // would otherwise append to the list at each call.
  static const bool installed = [] {
    // The templates were laid out for a face whose Latin letters are all
    // half the width of a Chinese one; the mono cut of the CJK font keeps
    // that, so a text of n letters takes 4n dialog units as planned.
    for (const char* face : {"黑体", "SimHei"})
      QFont::insertSubstitution(QString::fromUtf8(face), QStringLiteral("WenQuanYi Zen Hei Mono"));
    return true;
  }();
  (void)installed;
}

// A missing face or a size of 0 leaves the application's default in place for that part.
QFont UiTemplateFont(const tagUI_DLG_TEMPLATE& tpl) {
  UiInstallFontSubstitutes();
  QFont font;
  if (tpl.fontFace) font.setFamily(QString::fromUtf8(tpl.fontFace));
  if (tpl.fontPoints > 0) font.setPointSize(tpl.fontPoints);
  return font;
}

QSize UiDialogBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average width of the 52 letters, rounded to the nearest pixel: 390 pixels give 390 / 26 =
  // 15, then (15 + 1) / 2 = 8, for a true average of 7.5.
  return QSize((width / 26 + 1) / 2, metrics.height());
}

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height. With a base of 8 x 16, (7, 10, 50, 14) becomes (14, 20, 100, 28). MulDiv rounds to
// nearest, and position and size are rounded separately, so edges that touch in the template can
// end up a pixel apart.
QRect UiMapDialogRect(const QRect& du, const QSize& base) {
  return QRect(MulDiv(du.x(), base.width(), 4), MulDiv(du.y(), base.height(), 8), MulDiv(du.width(), base.width(), 4),
               MulDiv(du.height(), base.height(), 8));
}

namespace {

// Language 2052 takes the Chinese text where there is one; otherwise the English one is used, and
// an empty string when that is null too.
QString Text(const char* english, const char* chinese, int language) {
  const char* text = (language == 2052 && chinese) ? chinese : english;
  return text ? QString::fromUtf8(text) : QString();
}

// Returns null for an unknown kind or a custom item without a factory; the caller then skips the
// item and does not count it.
QWidget* MakeControl(QWidget* parent, const tagUI_DLG_ITEM& item, const QString& text) {
  switch (item.kind) {
    case UI_STATIC: {
      auto* label = new QLabel(text, parent);
      if (item.style & UI_STYLE_CENTER) label->setAlignment(Qt::AlignCenter);
      // Tested after centring, so right alignment wins when both bits are set.
      if (item.style & UI_STYLE_RIGHT) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (item.style & UI_STYLE_BORDER) label->setFrameShape(QFrame::Box);
      return label;
    }
    case UI_PUSHBUTTON:
    case UI_DEFPUSHBUTTON: {
      auto* button = new QPushButton(text, parent);
      button->setDefault(item.kind == UI_DEFPUSHBUTTON);
      // Qt switches autoDefault on for buttons inside a dialog, which lets the focused one take
      // over the default role. Off, the default stays with the button the template named, and
      // PreTranslateMessage looks for that one on Enter.
      button->setAutoDefault(false);
      return button;
    }
    case UI_CHECKBOX:
      // Looks like a button but keeps a checked state. Being a QPushButton, it is also pressed by
      // Enter while it has the focus.
      if (item.style & UI_STYLE_PUSHLIKE) {
        auto* button = new QPushButton(text, parent);
        button->setCheckable(true);
        button->setAutoDefault(false);
        return button;
      }
      return new QCheckBox(text, parent);
    case UI_RADIOBUTTON:
      return new QRadioButton(text, parent);
    case UI_GROUPBOX:
      return new QGroupBox(text, parent);
    case UI_EDIT:
      if (item.style & UI_STYLE_MULTILINE) {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(item.style & UI_STYLE_READONLY);
        return edit;
      } else {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(item.style & UI_STYLE_READONLY);
        if (item.style & UI_STYLE_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        return edit;
      }
    case UI_COMBOBOX: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(item.style & UI_STYLE_EDITABLE);
      // Must follow setEditable: a completer belongs to the line edit, which a fixed list does not
      // have.
      if (combo->isEditable()) UiKeepTypedText(combo);
      return combo;
    }
    case UI_LISTBOX:
      return new QListWidget(parent);
    case UI_PROGRESS:
      return new QProgressBar(parent);
    case UI_SLIDER:
      return new QSlider(Qt::Horizontal, parent);
    case UI_CUSTOM:
      // The factory is not given the translated text; it can get it from UiDlgItemText.
      return item.factory ? item.factory(parent, item) : nullptr;
  }
  return nullptr;
}

}  // namespace

void UiKeepTypedText(QComboBox* combo) {
  // Qt completes inline from the list by default, so 10 followed by Tab
  // would become 1024; the dialogs take a typed number as it is.
  combo->setCompleter(nullptr);
  // Without this, Enter in the edit would add the typed text to the list as a new entry.
  combo->setInsertPolicy(QComboBox::NoInsert);
}

QString UiDlgItemText(const tagUI_DLG_ITEM& item, int language) { return Text(item.text, item.textChinese, language); }

int UiCreateTemplateControls(QWidget* dialog, const tagUI_DLG_TEMPLATE& tpl, int language) {
  if (!dialog) return 0;
  QFont font = UiTemplateFont(tpl);
  dialog->setFont(font);
  dialog->setObjectName(QString::number(tpl.id));
  dialog->setWindowTitle(Text(tpl.caption, tpl.captionChinese, language));
  QSize base = UiDialogBaseUnits(font);
  // Fixed because the controls sit at absolute positions and would not follow a resize.
  // UiCreatePaneOnFrame lifts the limit for panes.
  dialog->setFixedSize(UiMapDialogRect(QRect(0, 0, tpl.cx, tpl.cy), base).size());
  int made = 0;
  for (int i = 0; i < tpl.itemCount; ++i) {
    const tagUI_DLG_ITEM& item = tpl.items[i];
    QWidget* control = MakeControl(dialog, item, UiDlgItemText(item, language));
    if (!control) continue;
    // Items with a negative id stay nameless, so they cannot be looked up and several may share
    // the same id.
    if (item.id >= 0) control->setObjectName(QString::number(item.id));
    // Indicators and arrows of the size the template left them.
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control) || qobject_cast<QComboBox*>(control))
      if (QStyle* style = UiTemplateStyle()) control->setStyle(style);
    // Font and style are both set before the rectangle is worked out, since a combo box's sizeHint
    // below depends on them.
    control->setFont(font);
    QRect rect = UiMapDialogRect(QRect(item.x, item.y, item.cx, item.cy), base);
    // A drop-down's template height is that of its open list: the closed
    // box keeps its own height.
    if (qobject_cast<QComboBox*>(control)) rect.setHeight(control->sizeHint().height());
    control->setGeometry(rect);
    control->setEnabled(!(item.style & UI_STYLE_DISABLED));
    // Hiding explicitly keeps the control hidden when the dialog is shown; one merely not shown
    // yet would appear with it.
    if (item.style & UI_STYLE_HIDDEN) control->setVisible(false);
    ++made;
  }
  return made;
}
