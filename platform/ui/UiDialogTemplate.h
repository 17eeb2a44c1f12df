// Dialog templates in code, laid out in dialog units.
//
// A template names a dialog's size, caption and font and lists its
// controls, each with its id, kind, text and rectangle in dialog units. A
// dialog unit is a quarter of the font's average character width
// horizontally and an eighth of its height vertically, so a template
// scales with its font:
//   x pixels = MulDiv(x, baseX, 4), y pixels = MulDiv(y, baseY, 8).
// Every control gets its id as object name ("50301"), so code and tests
// find it with CUiDialog::GetDlgItem or findChild. The font "黑体" (and
// "SimHei") is drawn with the mono cut of the system's CJK font
// (WenQuanYi Zen Hei Mono): Latin letters half as wide as Chinese ones.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

class QComboBox;
class QWidget;
struct tagUI_DLG_ITEM;

enum eUI_CONTROL_KIND {
  UI_STATIC,          // QLabel
  UI_PUSHBUTTON,      // QPushButton; a click reaches CUiDialog::OnCommand(id)
  UI_DEFPUSHBUTTON,   // the dialog's default button (Enter)
  UI_CHECKBOX,        // QCheckBox; UI_STYLE_PUSHLIKE makes it a checkable QPushButton
  UI_RADIOBUTTON,     // QRadioButton
  UI_GROUPBOX,        // QGroupBox (a frame with a title)
  UI_EDIT,            // QLineEdit; UI_STYLE_MULTILINE makes it a QPlainTextEdit
  UI_COMBOBOX,        // QComboBox; UI_STYLE_EDITABLE for a drop-down with an edit; its
                      // height in the template is the open list's (the box keeps its own)
  UI_LISTBOX,         // QListWidget
  UI_PROGRESS,        // QProgressBar
  UI_SLIDER,          // horizontal QSlider
  UI_CUSTOM,          // made by the item's factory
};

// Style bits of template items (kind-specific, combinable).
constexpr UINT UI_STYLE_DISABLED = 0x1;
constexpr UINT UI_STYLE_HIDDEN = 0x2;
constexpr UINT UI_STYLE_BORDER = 0x4;
constexpr UINT UI_STYLE_CENTER = 0x8;     // static: centred text
constexpr UINT UI_STYLE_RIGHT = 0x10;     // static: right-aligned text
constexpr UINT UI_STYLE_PUSHLIKE = 0x20;  // check box drawn as a button
constexpr UINT UI_STYLE_MULTILINE = 0x40;
constexpr UINT UI_STYLE_READONLY = 0x80;
constexpr UINT UI_STYLE_EDITABLE = 0x100;
constexpr UINT UI_STYLE_PASSWORD = 0x200;

// Style bits of templates.
constexpr UINT UI_DS_POPUP = 0x1;    // no caption and no frame
constexpr UINT UI_DS_TOPMOST = 0x2;  // stays above other windows

// Makes the widget of a UI_CUSTOM item (a custom control), as a child of
// parent. The template code then sets its geometry, font, name and style.
using UiControlFactory = QWidget* (*)(QWidget* parent, const tagUI_DLG_ITEM& item);

struct tagUI_DLG_ITEM {
  int id;                      // object name; -1 for a control nobody asks for
  eUI_CONTROL_KIND kind;
  const char* text;            // UTF-8 caption in English (null: none)
  const char* textChinese;     // the same in Chinese (null: the English one)
  int x, y, cx, cy;            // dialog units
  UINT style = 0;              // UI_STYLE_* bits
  UiControlFactory factory = nullptr;  // UI_CUSTOM only
};

struct tagUI_DLG_TEMPLATE {
  int id;                      // template id (the dialog's object name)
  const char* caption;         // English window title (null: none)
  const char* captionChinese;  // Chinese window title (null: the English one)
  int cx, cy;                  // client size in dialog units
  const char* fontFace;        // null: the application font
  int fontPoints;              // 0: the application font's size
  UINT style;                  // UI_DS_* bits
  const tagUI_DLG_ITEM* items;
  int itemCount;
};

// An item's text in language (1033 or 2052): the Chinese text when asked
// for and given, else the English one; empty when there is none. Custom
// control factories pass UiGetLanguage().
QString UiDlgItemText(const tagUI_DLG_ITEM& item, int language);

// Registers the CJK substitutes of "黑体" and "SimHei" (once per process).
void UiInstallFontSubstitutes();
// The font a template asks for.
QFont UiTemplateFont(const tagUI_DLG_TEMPLATE& tpl);
// Dialog base units of a font: (average character width, character height)
// in pixels, measured as the system measures them.
QSize UiDialogBaseUnits(const QFont& font);
// A rectangle in dialog units as pixels, for the given base units.
QRect UiMapDialogRect(const QRect& dialogUnits, const QSize& baseUnits);
// Sets dialog's font, title, object name and fixed client size from tpl and
// makes its controls, each in the language (1033 or 2052). Returns the
// number of controls made.
int UiCreateTemplateControls(QWidget* dialog, const tagUI_DLG_TEMPLATE& tpl, int language);
// An editable combo box (made editable, its edit set) takes its text as
// typed: no entry that begins with it completes it, and Enter adds none.
void UiKeepTypedText(QComboBox* combo);
