// The layout check of the GUI tests: every control of a shown dialog
// (panes included) whose text does not fit its rectangle as the control
// draws it, siblings that overlap (a group box or an empty framed static
// around a control is fine, as long as the control keeps off the group
// box's title row) and controls that stick out of their parent. Header
// only; for tests.
//
// A control is named by the object names (ids) or, without one, the text
// of itself and its dialogs: "51000/51100/51108", "51100/'Curr. Wave'".
#pragma once

#include "ui/UiDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

#include <functional>
#include <vector>

// The UI language for a scope: 1033 English, 2052 Chinese.
class CUiLanguageScope {
public:
  explicit CUiLanguageScope(int language) : m_previous(QLocale()) {
    QLocale::setDefault(language == 2052 ? QLocale(QLocale::Chinese, QLocale::China)
                                         : QLocale(QLocale::English, QLocale::UnitedStates));
  }
  ~CUiLanguageScope() { QLocale::setDefault(m_previous); }
  CUiLanguageScope(const CUiLanguageScope&) = delete;
  CUiLanguageScope& operator=(const CUiLanguageScope&) = delete;

private:
  QLocale m_previous;
};

// The size the text of a control of a kind the check does not know needs,
// and the room it has; false: not such a control (or no text).
using UiTextRoomProbe = std::function<bool(const QWidget*, QSize* needed, QSize* room)>;

namespace ui_layout_detail {

inline QString Name(const QWidget* w, const QString& text) {
  if (!w->objectName().isEmpty()) return w->objectName();
  QString shown = QString(text).replace('\n', ' ').remove('\r').left(24);
  return shown.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : "'" + shown + "'";
}

inline QString PlainText(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

inline int TextWidth(const QFontMetrics& fm, const QString& text) {
  int width = 0;
  for (const QString& line : QString(text).remove('\r').split('\n'))
    width = std::max(width, fm.horizontalAdvance(line));
  return width;
}

inline QSize TextSize(const QFontMetrics& fm, const QString& text) {
  return QSize(TextWidth(fm, text), fm.height() * static_cast<int>(text.count('\n') + 1));
}

// What a control shows and the room it has for it; false when it shows no text.
inline bool TextAndRoom(const QWidget* w, const UiTextRoomProbe& probe, QSize* needed, QSize* room, QString* text) {
  QFontMetrics fm(w->font());
  QStyle* style = w->style();
  if (probe && probe(w, needed, room)) return true;
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->textFormat() == Qt::RichText || label->text().isEmpty()) return false;
    *text = label->text();
    QRect r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    *room = r.size();
    if (label->wordWrap()) {
      QRect used = fm.boundingRect(QRect(0, 0, r.width(), 100000), Qt::TextWordWrap | label->alignment(), *text);
      *needed = used.size();
    } else {
      *needed = TextSize(fm, *text);
    }
    return true;
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    *text = PlainText(button->text());
    if (text->isEmpty()) return false;
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    if (qobject_cast<const QCheckBox*>(w)) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(w)) element = QStyle::SE_RadioButtonContents;
    *room = style->subElementRect(element, &opt, button).size();
    *needed = TextSize(fm, *text);
    return true;
  }
  if (auto* box = qobject_cast<const QGroupBox*>(w)) {
    *text = PlainText(box->title());
    if (text->isEmpty()) return false;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The title begins where the style puts it and must end inside the frame.
    *room = QSize(box->width() - label.left() - label.left(), label.height());
    *needed = TextSize(fm, *text);
    return true;
  }
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    *text = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    QRect r = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    QMargins margins = edit->textMargins();
    // The edit keeps two pixels free on either side of its text.
    *room = QSize(r.width() - margins.left() - margins.right() - 4, r.height() - margins.top() - margins.bottom());
    *needed = QSize(fm.horizontalAdvance(*text), fm.height());
    return true;
  }
  if (auto* combo = qobject_cast<const QComboBox*>(w)) {
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // Every item: the user may pick any of them.
    *text = combo->currentText();
    int widest = fm.horizontalAdvance(*text);
    for (int i = 0; i < combo->count(); ++i) {
      int width = fm.horizontalAdvance(combo->itemText(i));
      if (width > widest) widest = width, *text = combo->itemText(i);
    }
    *room = QSize(field.width() - (combo->isEditable() ? 4 : 2), field.height());
    *needed = QSize(widest, fm.height());
    return true;
  }
  return false;
}

// A control that frames others: a group box, or a framed static without
// text.
inline bool IsContainer(const QWidget* w) {
  if (qobject_cast<const QGroupBox*>(w)) return true;
  auto* label = qobject_cast<const QLabel*>(w);
  return label && label->text().isEmpty() && label->frameShape() != QFrame::NoFrame;
}

// The title row of a group box, in its parent's coordinates.
inline QRect TitleRow(const QWidget* container) {
  auto* box = qobject_cast<const QGroupBox*>(container);
  if (!box || box->title().isEmpty()) return QRect();
  QFontMetrics fm(box->font());
  return QRect(box->x(), box->y(), box->width(), fm.height());
}

// Cut cells and column titles of a list or table.
inline void CheckItemView(const QAbstractItemView* view, const QString& path, QStringList* faults) {
  QFontMetrics fm(view->font());
  const QAbstractItemModel* model = view->model();
  if (!model) return;
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  if (auto* table = qobject_cast<const QTableView*>(view)) {
    for (int col = 0; col < model->columnCount(); ++col) {
      if (table->isColumnHidden(col)) continue;
      int width = table->columnWidth(col);
      QString title = model->headerData(col, Qt::Horizontal).toString();
      if (table->horizontalHeader()->isVisible() && TextWidth(fm, title) + 2 * margin > width)
        faults->append(QStringLiteral("%1: column title '%2' cut (%3 > %4)")
                           .arg(path, title)
                           .arg(TextWidth(fm, title) + 2 * margin)
                           .arg(width));
      for (int row = 0; row < model->rowCount(); ++row) {
        QString cell = model->index(row, col).data().toString();
        if (fm.horizontalAdvance(cell) + 2 * margin > width)
          faults->append(QStringLiteral("%1: cell %2,%3 '%4' cut (%5 > %6)")
                             .arg(path)
                             .arg(row)
                             .arg(col)
                             .arg(cell)
                             .arg(fm.horizontalAdvance(cell) + 2 * margin)
                             .arg(width));
      }
    }
    return;
  }
  if (auto* list = qobject_cast<const QListWidget*>(view)) {
    for (int row = 0; row < list->count(); ++row) {
      QString item = list->item(row)->text();
      if (fm.horizontalAdvance(item) + 2 * margin > list->viewport()->width())
        faults->append(QStringLiteral("%1: item '%2' cut").arg(path, item));
    }
  }
}

inline void CheckChildren(const QWidget* parent, const QString& parentPath, const QStringList& exempt,
                          const UiTextRoomProbe& probe, QStringList* faults) {
  std::vector<const QWidget*> controls;
  for (const QObject* object : parent->children()) {
    auto* w = qobject_cast<const QWidget*>(object);
    if (!w || w->isWindow() || w->isHidden()) continue;
    controls.push_back(w);
  }
  for (const QWidget* w : controls) {
    QSize needed, room;
    QString text;
    bool shows = TextAndRoom(w, probe, &needed, &room, &text);
    const QString path = parentPath + "/" + Name(w, text);
    if (exempt.contains(path)) continue;
    if (!parent->rect().contains(w->geometry()))
      faults->append(QStringLiteral("%1: outside its parent (%2,%3 %4x%5 in %6x%7)")
                         .arg(path)
                         .arg(w->x())
                         .arg(w->y())
                         .arg(w->width())
                         .arg(w->height())
                         .arg(parent->width())
                         .arg(parent->height()));
    if (shows && (needed.width() > room.width() || needed.height() > room.height()))
      faults->append(QStringLiteral("%1: text '%2' cut (needs %3x%4, has %5x%6)")
                         .arg(path, text)
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(room.width())
                         .arg(room.height()));
    if (auto* view = qobject_cast<const QAbstractItemView*>(w)) CheckItemView(view, path, faults);
    // Panes and other dialogs inside the window.
    if (qobject_cast<const QDialog*>(w)) CheckChildren(w, path, exempt, probe, faults);
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const QWidget* a = controls[i];
      const QWidget* b = controls[j];
      if (!a->geometry().intersects(b->geometry())) continue;
      auto name = [&](const QWidget* w) {
        QSize needed, room;
        QString text;
        TextAndRoom(w, probe, &needed, &room, &text);
        return parentPath + "/" + Name(w, text);
      };
      const QString nameA = name(a);
      const QString nameB = name(b);
      if (exempt.contains(nameA) || exempt.contains(nameB)) continue;
      const QWidget* box = IsContainer(a) && a->geometry().contains(b->geometry()) ? a : b;
      const QWidget* inner = box == a ? b : a;
      if (IsContainer(box) && box->geometry().contains(inner->geometry())) {
        if (inner->geometry().intersects(TitleRow(box)))
          faults->append(QStringLiteral("%1: over the title of %2").arg(name(inner), name(box)));
        continue;
      }
      faults->append(QStringLiteral("%1 and %2 overlap").arg(nameA, nameB));
    }
  }
}

}  // namespace ui_layout_detail

// Every layout fault of root's controls, one line each. exempt: control
// names (as in the faults) left out of every check.
inline QStringList UiLayoutFaults(const QWidget* root, const QStringList& exempt = {},
                                  const UiTextRoomProbe& probe = nullptr) {
  QStringList faults;
  ui_layout_detail::CheckChildren(root, root->objectName(), exempt, probe, &faults);
  return faults;
}

// The window's title as a window manager's title bar shows it: in the bold
// application font, on a bar as wide as the window and as high as the
// style's title bars, beside a square icon and three square buttons
// (minimise, maximise, close: a window manager may add them all, whatever
// the window asks for). Empty when the whole title fits, else a line that
// says by how much it is cut.
inline QString UiTitleFault(const QWidget* window) {
  QFont font = QApplication::font();
  font.setBold(true);
  const int needed = QFontMetrics(font).horizontalAdvance(window->windowTitle());
  const int room = window->width() - 4 * window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  if (needed <= room) return QString();
  return QStringLiteral("%1: title '%2' cut (needs %3, has %4 of %5)")
      .arg(window->objectName(), window->windowTitle())
      .arg(needed)
      .arg(room)
      .arg(window->width());
}

// Texts that touch an edge although they fit: the ink of a push button's
// centred text nearer than margin pixels to the button's edge, and the ink
// of a check box's or radio button's text nearer than margin pixels to the
// frame of a group box around it. One line each.
inline QStringList UiTextMarginFaults(const QWidget* root, int margin) {
  QStringList faults;
  const QString rootName = root->objectName();
  std::vector<const QWidget*> controls;
  std::vector<const QGroupBox*> groups;
  for (const QObject* object : root->children()) {
    auto* w = qobject_cast<const QWidget*>(object);
    if (!w || w->isWindow() || w->isHidden()) continue;
    controls.push_back(w);
    if (auto* group = qobject_cast<const QGroupBox*>(w)) groups.push_back(group);
  }
  for (const QWidget* w : controls) {
    auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button) continue;
    const QString text = ui_layout_detail::PlainText(button->text());
    if (text.isEmpty()) continue;
    const QFontMetrics fm(button->font());
    const QRect ink = fm.tightBoundingRect(text);  // from the pen's start
    const QString path = rootName + "/" + ui_layout_detail::Name(w, text);
    if (qobject_cast<const QPushButton*>(w)) {
      const int start = (button->width() - fm.horizontalAdvance(text)) / 2;
      const int gap = std::min(start + ink.left(), button->width() - (start + ink.left() + ink.width()));
      if (gap < margin)
        faults.append(QStringLiteral("%1: text '%2' %3 pixels from the button's edge").arg(path, text).arg(gap));
      continue;
    }
    const bool check = qobject_cast<const QCheckBox*>(w);
    if (!check && !qobject_cast<const QRadioButton*>(w)) continue;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    const QRect contents = w->style()->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, button);
    const int inkEnd = w->x() + contents.left() + ink.left() + ink.width();  // one past the ink
    for (const QGroupBox* group : groups) {
      if (!group->geometry().contains(w->geometry())) continue;
      const int gap = group->x() + group->width() - 1 - inkEnd;
      if (gap < margin)
        faults.append(QStringLiteral("%1: text '%2' %3 pixels from the frame of %4")
                          .arg(path, text)
                          .arg(gap)
                          .arg(ui_layout_detail::Name(group, group->title())));
    }
  }
  return faults;
}
