/*
 * A table view that paints its own cells, which may hold a check box, a button, a drop-down arrow,
 * a progress bar or a picture beside the text. The delegate hands each cell to DrawCell, which
 * reads it from the row model and chooses one way of drawing. A left press on an active part is
 * remembered in m_pressedRow and m_pressedCol, and the release acts on it. One editor and one
 * combo box, both children of the viewport, serve all cells; m_editCell and m_comboCell tell which
 * cell they stand on. The listener may change rows while it is called, so cells are looked up
 * again after such calls.
 */
#include "dialvex/controls/XListCtrl.h"

#include "dialvex/controls/XEdit.h"

#include "ui/UiGdiplus.h"
#include "ui/UiImageList.h"
#include "ui/UiNotify.h"
#include "ui/UiSysColors.h"
#include "ui/UiSysDraw.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>

IXListCtrlListener::~IXListCtrlListener() = default;
void IXListCtrlListener::OnXListCtrlReserved(uint64_t) {}
void IXListCtrlListener::OnXListCtrlRowDropped(uint64_t, int, int) {}
void IXListCtrlListener::OnXListCtrlButtonClicked(uint64_t, int, int, uint64_t) {}
void IXListCtrlListener::OnXListCtrlCheckChanged(uint64_t, int, int) {}
// The int defaults of 0 mean refusal: no editor opens, an edited text is not stored, no list drops
// down, and a choice leaves the cell's text alone. A listener that wants one of these has to
// override it and return nonzero.
int IXListCtrlListener::CanXListCtrlEditCell(uint64_t, int, int) { return 0; }
void IXListCtrlListener::OnXListCtrlEditEnd(uint64_t, int, int) {}
int IXListCtrlListener::OnXListCtrlEditText(uint64_t, int, int, QString&) { return 0; }
int IXListCtrlListener::OnXListCtrlDropDown(uint64_t, int, int, QString&, QComboBox*) { return 0; }
int IXListCtrlListener::OnXListCtrlComboSelect(uint64_t, int, int, int, QString&, QComboBox*) { return 0; }

IXListCtrlCreateEditListener::~IXListCtrlCreateEditListener() = default;
// Create and destroy are a pair: this one uses new and the next one delete. An override that makes
// editors in another way must override both.
CXEdit* IXListCtrlCreateEditListener::CreateXListCtrlEdit(uint64_t) { return new CXEdit; }
void IXListCtrlCreateEditListener::DestroyXListCtrlEdit(CXEdit* editor, uint64_t) { delete editor; }

// With 42.4, an empty format gives "42%" and "%.1f of 100" gives "42.4 of 100". A format with
// "%s", "%d", two conversions or a "*" width does not match and falls back to "42.4".
QString XListProgressText(const QString& format, double progress) {
  // The owner's format takes exactly one floating-point conversion (and
  // "%%"); anything else would read arguments that are not there.
  static const QRegularExpression kOneDouble(QStringLiteral("^(?:[^%]|%%)*%[-+ #0]*\\d*(?:\\.\\d*)?l?[fFeEgGaA](?:[^%]|%%)*$"));
  const QString used = format.isEmpty() ? QStringLiteral("%.0f%%") : format;
  if (!kOneDouble.match(used).hasMatch()) return QString::asprintf("%.1f", progress);
  return QString::asprintf(used.toUtf8().constData(), progress);
}

namespace {

// Relative luminance, as the contrast of text is judged.
double Luminance(COLORREF c) {
  // Undoes the sRGB curve for a channel of 0 to 255. The three weights add up to 1, so black gives
  // 0 and white gives 1.
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) + 0.0722 * linear(GetBValue(c));
}

// Runs from 1 for equal colours to 1.05 / 0.05 = 21 for black on white, whichever comes first. The
// 0.05 also keeps the divisor above zero.
double ContrastRatio(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour where it reads on background (a contrast of 4.5 or more), else
// black or white, whichever reads better there.
COLORREF ReadableOn(COLORREF colour, COLORREF background) {
  if (ContrastRatio(colour, background) >= 4.5) return colour;
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // The two ratios multiply to 21 on any background, so the better one is at least the root of 21,
  // about 4.58. The fallback therefore meets the 4.5 limit as well; a tie goes to black.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

}  // namespace

// Paints every cell through the list; sizes are the view's.
class CXListCtrlDelegate : public QAbstractItemDelegate {
public:
  explicit CXListCtrlDelegate(CXListCtrl* list) : QAbstractItemDelegate(list), m_list(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_list->DrawCell(painter, option.rect, index.row(), index.column(), option.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override { return option.rect.size(); }

private:
  CXListCtrl* m_list;
};

namespace {

// Refuses every selection while the list's rows are not selectable.
class CXListSelectionModel : public QItemSelectionModel {
public:
  CXListSelectionModel(QAbstractItemModel* model, CXListCtrl* list) : QItemSelectionModel(model, list), m_list(list) {}
  void select(const QModelIndex& index, SelectionFlags command) override {
    select(QItemSelection(index, index), command);
  }
  void select(const QItemSelection& selection, SelectionFlags command) override {
    // The clearing and deselecting bits stay. A plain click's ClearAndSelect becomes Clear, so an
    // old selection can still go while no new one appears.
    if (!m_list->IsSelectable()) command &= ~SelectionFlags(Select | Toggle);
    QItemSelectionModel::select(selection, command);
  }

private:
  CXListCtrl* m_list;
};

}  // namespace

// The drop-down of drop-down cells: tells the list when its list closes
// and when it loses the focus to another control.
class CXListCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Both callbacks may be empty and are tested before the call. They run after the base class has
  // finished its own work.
  std::function<void()> onCloseUp;
  std::function<void()> onKillFocus;
  void hidePopup() override {
    QComboBox::hidePopup();
    if (onCloseUp) onCloseUp();
  }

protected:
  void focusOutEvent(QFocusEvent* event) override {
    QComboBox::focusOutEvent(event);
    // The focus going into the combo's own list is no loss.
    const QWidget* now = QApplication::focusWidget();
    // Opening the list moves the focus into the popup's window. Without this test that would count
    // as a loss, and the combo box would be hidden as soon as it dropped down.
    const bool toList = event->reason() == Qt::PopupFocusReason || (now && now->window() == view()->window());
    if (!toList && onKillFocus) onKillFocus();
  }
};

// The colours of one cell while it is drawn: DrawCell picks them, SelectionColors may replace
// them, and the part drawers receive the result.
struct CXListCtrl::CellColors {
  COLORREF text;
  COLORREF bk;
};

CXListCtrl::CXListCtrl(QWidget* parent)
    : QTableView(parent), m_model(new CXListRowModel(this)), m_header(new CXHeaderCtrl(this)) {
  ReadColors();
  setModel(m_model);
  // setModel has just made a standard selection model, so the replacement has to follow it. The
  // view does not delete a model it lets go of, hence the delete, after the exchange so that the
  // view does not point at a dead object.
  QItemSelectionModel* standard = selectionModel();
  setSelectionModel(new CXListSelectionModel(m_model, this));
  delete standard;
  setHorizontalHeader(m_header);
  m_header->setHighlightSections(false);
  m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->hide();
  // The default minimum depends on the style and could keep rows taller than UpdateRowHeight asks
  // for.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setItemDelegate(new CXListCtrlDelegate(this));
  setSelectionBehavior(SelectRows);
  setSelectionMode(ExtendedSelection);
  setEditTriggers(NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  QPalette palette = viewport()->palette();
  palette.setColor(QPalette::Base, UiColorOf(kBackground));
  viewport()->setPalette(palette);
  UpdateRowHeight();

  // As a child of the viewport the combo box can take cell rectangles as its geometry without
  // mapping them.
  m_combo = new CXListCombo(viewport());
  m_combo->setObjectName(QStringLiteral("2"));
  m_combo->hide();
  m_combo->onCloseUp = [this] { HideCombo(); };
  m_combo->onKillFocus = [this] { HideCombo(); };
  connect(m_combo, &QComboBox::activated, this, [this](int index) { OnComboSelChange(index); });
  connect(m_header, &QHeaderView::sectionClicked, this, [this](int col) { OnColumnClick(col); });
  // These children receive their mouse events themselves, past viewportEvent. The filter lets the
  // mouse switch in eventFilter hold for them too.
  for (QObject* child : {static_cast<QObject*>(m_header->viewport()), static_cast<QObject*>(verticalScrollBar()),
                         static_cast<QObject*>(horizontalScrollBar()), static_cast<QObject*>(m_combo)})
    child->installEventFilter(this);
  UiSetPreTranslateHook(this, this);
}

// The editor goes back to whoever made it before the viewport, its parent, would delete it. The
// drag picture may be a child of the list's parent, so it would outlive the list if it were not
// deleted here.
CXListCtrl::~CXListCtrl() {
  UiSetPreTranslateHook(this, nullptr);
  ReleaseEditor();
  if (m_dragImage) delete m_dragImage.data();
}

QWidget* CXListCtrl::Create(QWidget* parent, const tagUI_DLG_ITEM&) { return new CXListCtrl(parent); }

// Drawing works from these copies, not from the system colours directly, so changeEvent has to
// call this again when the system colours change.
void CXListCtrl::ReadColors() {
  m_btnFace = GetSysColor(COLOR_BTNFACE);
  m_btnShadow = GetSysColor(COLOR_BTNSHADOW);
  m_btnText = GetSysColor(COLOR_BTNTEXT);
  m_grayText = GetSysColor(COLOR_GRAYTEXT);
  m_highlight = GetSysColor(COLOR_HIGHLIGHT);
  m_highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_window = GetSysColor(COLOR_WINDOW);
  m_windowText = GetSysColor(COLOR_WINDOWTEXT);
}

// A font 16 pixels high gives 20; with icons of 24 the row becomes 24. The result depends on the
// font and the small images, so a change of either has to come through here.
void CXListCtrl::UpdateRowHeight() {
  int height = fontMetrics().height() + 4;
  if (m_smallImages) height = std::max(height, m_smallImages->GetIconSize().height());
  verticalHeader()->setDefaultSectionSize(height);
}

tagXLISTCTRL_CELL CXListCtrl::NewCell() const { return tagXLISTCTRL_CELL(m_windowText, m_window, m_btnText); }

void CXListCtrl::ModifyStyle(DWORD remove, DWORD add) {
  // Removal comes first, so a bit named in both arguments ends up set.
  m_style = (m_style & ~remove) | add;
  setSelectionMode((m_style & LVS_SINGLESEL) ? SingleSelection : ExtendedSelection);
  viewport()->update();
}

DWORD CXListCtrl::SetExtendedStyle(DWORD style) {
  const DWORD previous = m_exStyle;
  m_exStyle = style;
  setShowGrid(style & LVS_EX_GRIDLINES);
  viewport()->update();
  return previous;
}

int CXListCtrl::InsertColumn(int col, const QString& title, int format, int width) {
  if (col < 0) return -1;
  // Just the justification bits of format reach the model; LVCFMT_FIXED_WIDTH is tested separately
  // below. Later steps use the position the model returned, not the one asked for, and a negative
  // width leaves the header's default.
  const int at = m_model->InsertColumn(col, title, HDF_STRING | (format & HDF_JUSTIFYMASK), NewCell());
  if (width >= 0) setColumnWidth(at, width);
  if (format & LVCFMT_FIXED_WIDTH) m_header->setSectionResizeMode(at, QHeaderView::Fixed);
  return at;
}

BOOL CXListCtrl::DeleteColumn(int col) { return m_model->DeleteColumn(col) ? 1 : 0; }

int CXListCtrl::GetColumnCount() const { return m_model->columnCount(); }

BOOL CXListCtrl::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= GetColumnCount()) return 0;
  setColumnWidth(col, width);
  return 1;
}

int CXListCtrl::GetColumnWidth(int col) const { return columnWidth(col); }

CImageList* CXListCtrl::SetImageList(CImageList* images, int which) {
  // Other kinds of image list are refused with null and nothing changes. For the small one the
  // previous pointer goes back to the caller, and the row height is worked out anew because icons
  // can raise it.
  if (which != LVSIL_SMALL) return nullptr;
  CImageList* previous = m_smallImages;
  m_smallImages = images;
  UpdateRowHeight();
  viewport()->update();
  return previous;
}

CImageList* CXListCtrl::GetImageList(int which) const { return which == LVSIL_SMALL ? m_smallImages : nullptr; }

int CXListCtrl::GetItemCount() const { return m_model->rowCount(); }

int CXListCtrl::InsertItem(int row, const QString& text) { return m_model->InsertRow(row, text, NewCell()); }

int CXListCtrl::SetItemText(int row, int col, const QString& text) { return m_model->SetText(row, col, text) ? 1 : 0; }

QString CXListCtrl::GetItemText(int row, int col) const { return m_model->Text(row, col); }

int CXListCtrl::ResetItemColors(int row, int col) {
  tagXLISTCTRL_CELL* cell = GetCell(row, col);
  if (!cell) return 0;
  // With both default flags set DrawCell takes the striped row colours again and does not look at
  // crText and crBk.
  cell->bDefaultTextColor = 1;
  cell->bDefaultBkColor = 1;
  cell->crText = m_windowText;
  cell->crBk = m_window;
  InvalidateItem(row, col);
  return 1;
}

BOOL CXListCtrl::DeleteItem(int row) {
  if (!m_model->DeleteRow(row)) return 0;
  // A press waiting on the deleted row is forgotten, so the release does not act on the row that
  // moves into its place.
  if (m_pressedRow == row) m_pressedRow = m_pressedCol = -1;
  return 1;
}

BOOL CXListCtrl::DeleteAllItems() {
  m_model->DeleteAllRows();
  m_pressedRow = m_pressedCol = -1;
  return 1;
}

tagXLISTCTRL_CELL* CXListCtrl::GetCell(int row, int col) { return m_model->Cell(row, col); }

int CXListCtrl::GetCellCount(int row) const { return m_model->CellCount(row); }

int CXListCtrl::SetItemButton(int row, int col, const QString& text, int width, int height, int align) {
  tagXLISTCTRL_CELL* cell = GetCell(row, col);
  if (!cell) return 0;
  // -1 means the text's extent plus 4: a text of 40 by 14 gives a button of 44 by 18. 0 means the
  // cell's size at this moment, so a later change of column width does not alter the button. Other
  // values are taken as they are.
  if (width == -1 || height == -1) {
    const QSize extent = UiTextExtent(font(), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    if (width == -1) width = extent.width() + 4;
    if (height == -1) height = extent.height() + 4;
  }
  QRect rect;
  GetCellRect(row, col, &rect);
  if (width == 0) width = rect.width();
  if (height == 0) height = rect.height();
  // The whole button is set up afresh, including its data, enabled state and pictures. Callers
  // that want their own values for these must set them after this call.
  cell->bButton = 1;
  cell->uButtonData = 0;
  cell->nButtonWidth = width;
  cell->nButtonHeight = height;
  cell->nButtonAlign = align;
  cell->nButtonFormat = static_cast<int>(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  cell->bButtonDown = 0;
  cell->bButtonEnabled = 1;
  cell->strButtonText = text;
  cell->pButtonImage = cell->pButtonImageDown = cell->pButtonImageDisabled = nullptr;
  InvalidateItem(row, col);
  return 1;
}

void CXListCtrl::InvalidateItem(int row, int col) {
  // Out-of-range indexes are ignored, and a cell scrolled out of view costs no repaint.
  if (!isVisible() || row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount()) return;
  const QRect rect = visualRect(m_model->index(row, col));
  if (rect.intersects(viewport()->rect())) viewport()->update(rect);
}

// The rectangle is in viewport coordinates and may lie outside the visible part when the list is
// scrolled. On a return of 0 rect is left untouched.
int CXListCtrl::GetCellRect(int row, int col, QRect* rect) const {
  if (!rect || row < 0 || row >= GetItemCount() || col < 0 || col >= GetColumnCount()) return 0;
  *rect = visualRect(m_model->index(row, col));
  return 1;
}

void CXListCtrl::HitTestCell(const QPoint& pt, int* row, int* col, QRect* rowRect, QRect* cellRect) const {
  // Row and column start as misses, but the rectangles are written on a hit alone, so callers must
  // check the indexes before using them. Each output may be null.
  if (row) *row = -1;
  if (col) *col = -1;
  const int r = rowAt(pt.y());
  if (r < 0) return;
  // The row's full width, with the part scrolled off to the left. With columns of 360 pixels in
  // all and a scroll of 50 it covers x = -50 to 309, so a point at 320 beside the last column hits
  // no row.
  const QRect bounds(-horizontalOffset(), rowViewportPosition(r), m_header->length(), rowHeight(r));
  if (!bounds.contains(pt)) return;
  if (row) *row = r;
  if (rowRect) *rowRect = bounds;
  const int c = columnAt(pt.x());
  QRect cell;
  if (c >= 0 && GetCellRect(r, c, &cell) && cell.contains(pt)) {
    if (col) *col = c;
    if (cellRect) *cellRect = cell;
  }
}

int CXListCtrl::SetHeaderCheck(int col, int state) {
  HDITEM item;
  item.mask = HDI_IMAGE;
  item.iImage = state;
  return m_header->SetItem(col, item);
}

// -1 stands for a column that cannot be read, 0 for one without a check box. Callers that need a
// check box test for a value above 0, which rules out both.
int CXListCtrl::GetHeaderCheck(int col) const {
  HDITEM item;
  item.mask = HDI_IMAGE;
  return m_header->GetItem(col, &item) ? item.iImage : -1;
}

// State bits count just where mask has them too: LVIS_SELECTED in mask but not in state deselects
// the row. The return of 0 is for a row out of range.
BOOL CXListCtrl::SetItemState(int row, UINT state, UINT mask) {
  if (row < 0 || row >= GetItemCount()) return 0;
  const QModelIndex index = m_model->index(row, 0);
  if (mask & LVIS_SELECTED) {
    QItemSelectionModel::SelectionFlags command = QItemSelectionModel::Deselect;
    // Select by itself would leave the old row selected as well, since a selection model does not
    // know the view's selection mode. In single selection the old one is therefore cleared in the
    // same step.
    if (state & LVIS_SELECTED)
      command = selectionMode() == SingleSelection ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select;
    selectionModel()->select(index, command | QItemSelectionModel::Rows);
  }
  // The focus can be given but not taken away here. NoUpdate moves the current row without
  // changing the selection.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  return 1;
}

UINT CXListCtrl::GetItemState(int row, UINT mask) const {
  if (row < 0 || row >= GetItemCount()) return 0;
  UINT state = 0;
  if (selectionModel()->isRowSelected(row, QModelIndex())) state |= LVIS_SELECTED;
  if (currentIndex().isValid() && currentIndex().row() == row) state |= LVIS_FOCUSED;
  return state & mask;
}

void CXListCtrl::SetSelectable(int selectable) { m_selectable = selectable; }

void CXListCtrl::SetUnfocusedSelectionStyle(int style) {
  m_unfocusedSelectionStyle = style;
  viewport()->update();
}

void CXListCtrl::EnableDrag(int enable) {
  // Qt's own switch makes the view call startDrag, and startDrag tests this flag before it begins.
  m_dragEnabled = enable;
  setDragEnabled(enable != 0);
}

void CXListCtrl::SetListener(IXListCtrlListener* listener, uint64_t user) {
  m_listener = listener;
  m_user = user;
}

QComboBox* CXListCtrl::GetComboBox() const { return m_combo; }

int CXListCtrl::ToolHitTest(const QPoint& pt) const {
  int row, col;
  HitTestCell(pt, &row, &col, nullptr, nullptr);
  if (row < 0 || col < 0) return -1;
  // The first cell, row 0 and column 0, gets id 1, and -1 means no cell. Ids stay distinct as long
  // as there are no more than kToolIdRowStep columns.
  return row * kToolIdRowStep + col + 1;
}

// ---- drawing ----

void CXListCtrl::SelectionColors(int col, bool selected, CellColors* colors) const {
  // Without full-row selection the first column alone shows it. A focused list uses the highlight
  // colours. Unfocused, it leaves the colours alone unless LVS_SHOWSELALWAYS is set; then
  // unfocused style 1 gives window text on the button face, and other styles keep the highlight.
  if (!selected || !((m_exStyle & LVS_EX_FULLROWSELECT) || col == 0)) return;
  if (hasFocus() || ((m_style & LVS_SHOWSELALWAYS) && m_unfocusedSelectionStyle != 1)) {
    colors->text = m_highlightText;
    colors->bk = m_highlight;
  } else if (m_style & LVS_SHOWSELALWAYS) {
    colors->text = m_windowText;
    colors->bk = m_btnFace;
  }
}

// A progress bar wins over a check box, a check box over a drop-down, and what remains is picture,
// button and text. Colours are layered: the row's stripe, then the cell's own, then grey for a
// disabled cell, and last the selection. A progress cell returns before that last step, so it does
// not show the selection.
void CXListCtrl::DrawCell(QPainter* painter, const QRect& area, int row, int col, bool selected) {
  const QRect rect = area.adjusted(1, 1, -1, -1);
  if (rect.top() < 0) return;  // partly under the header: drawn once it is wholly below
  const tagXLISTCTRL_CELL* cell = m_model->Cell(row, col);
  CellColors colors = (row & 1) ? CellColors{kOddRowText, kOddRowBk} : CellColors{kEvenRowText, kEvenRowBk};
  if (cell) {
    if (!cell->bDefaultTextColor) colors.text = cell->crText;
    if (!cell->bDefaultBkColor) colors.bk = cell->crBk;
    if (!cell->bEnabled) colors.text = m_grayText;
  }
  if (cell && cell->bProgress) {
    // A progress text colour of -1, all bits set, means the cell's ordinary text colour.
    DrawProgress(painter, rect, *cell, cell->crProgressText == static_cast<COLORREF>(-1) ? colors.text : cell->crProgressText);
    return;
  }
  SelectionColors(col, selected, &colors);
  if (cell && cell->nCheck != -1) {
    DrawCheckCell(painter, rect, row, col, *cell, colors);
    return;
  }
  if (cell && cell->bCombo) {
    DrawComboCell(painter, rect, row, col, cell, colors);
    return;
  }
  QRect text = rect;
  // DrawImage also fills the background, so it has to run before the button and the text. The
  // button comes next because it moves the text's right edge.
  text.setLeft(rect.left() + DrawImage(painter, rect, cell, colors));
  if (text.width() > 4) text.adjust(2, 0, -2, 0);
  if (cell && cell->bButton) DrawButton(painter, &text, *cell);
  DrawCellText(painter, text, row, col, cell, colors.text);
}

void CXListCtrl::DrawProgress(QPainter* painter, QRect rect, const tagXLISTCTRL_CELL& cell, COLORREF text) {
  if (rect.isEmpty()) return;
  rect.adjust(1, 1, -1, -1);
  painter->fillRect(rect, UiColorOf(kProgressBk));
  UiDraw3dRect(painter, rect, RGB(0, 0, 0), m_btnShadow);
  // A negative value draws the empty frame with neither bar nor text.
  if (cell.fProgress < 0) return;
  // The bar keeps 2 pixels free at both ends. In a frame 104 wide, right - left - 2 is 100, so 50
  // percent gives 50 pixels and 100 percent ends 2 pixels before the edge.
  const int left = rect.left() + 2;
  const int right = rect.left() + rect.width();
  // Not clamped: above 100 the bar runs on past the cell.
  const int barWidth = static_cast<int>((right - left - 2) * cell.fProgress * 0.01);
  const QRect bar(left, rect.top() + 2, barWidth, rect.height() - 4);
  painter->fillRect(bar, UiColorOf(m_highlight));
  // The text crosses the bar's end: each part takes a colour that reads on
  // what lies under it (row colours are chosen for the row, not the bar).
  const QString shown = XListProgressText(cell.strProgressFormat, cell.fProgress);
  const QRegion area(rect);
  const struct {
    QRegion clip;
    COLORREF under;
  } parts[] = {{area.intersected(bar), m_highlight}, {area.subtracted(bar), kProgressBk}};
  // The same text is drawn in the same place for both parts and just the clip differs, so the
  // halves join exactly. At 0 percent the bar part is empty and is skipped.
  for (const auto& part : parts) {
    if (part.clip.isEmpty()) continue;
    painter->save();
    painter->setClipRegion(part.clip, Qt::IntersectClip);
    painter->setPen(UiColorOf(ReadableOn(text, part.under)));
    QRect textRect = rect.adjusted(1, 2, -1, -1);
    UiDrawText(painter, shown, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    painter->restore();
  }
}

void CXListCtrl::DrawCheckCell(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL& cell,
                               const CellColors& colors) {
  painter->fillRect(rect, UiColorOf(colors.bk));
  // A disabled list or cell greys frame and tick. With bCheckEnabled alone off the frame keeps its
  // colour and the tick turns grey.
  const bool live = isEnabled() && cell.bEnabled;
  const QRect box =
      DrawXCheckBox(painter, rect, cell.nCheck == 1, m_window, live ? CXHeaderCtrl::kCheckFrameColor : CXHeaderCtrl::kCheckGreyColor,
                    live && cell.bCheckEnabled ? CXHeaderCtrl::kCheckTickColor : CXHeaderCtrl::kCheckGreyColor);
  // A box 20 wide starts 2 pixels in, so the text area begins at 2 + 20 + 4 = 26 pixels from the
  // left.
  rect.setLeft(box.left() + box.width() + 4);
  DrawCellText(painter, rect, row, col, &cell, colors.text);
}

void CXListCtrl::DrawComboCell(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL* cell,
                               const CellColors& colors) {
  painter->fillRect(rect, UiColorOf(colors.bk));
  const int width = std::min(20, rect.width());
  const int height = std::min(20, rect.height());
  // The arrow ends 2 pixels before the right edge: in a rectangle 100 wide it covers offsets 78 to
  // 97. It shrinks with a cell narrower or lower than 20.
  const QRect arrow(rect.left() + rect.width() - 2 - width, rect.top() + (rect.height() - height) / 2, width, height);
  // The text keeps clear of the arrow: in a narrow cell a centred value
  // would sit under it.
  QRect text = rect;
  text.setRight(arrow.left() - 1);
  DrawCellText(painter, text, row, col, cell, colors.text);
  DrawFrameControl(painter, arrow, DFC_SCROLL, DFCS_SCROLLDOWN | (CellEnabled(cell) ? 0 : DFCS_INACTIVE), this);
}

int CXListCtrl::DrawImage(QPainter* painter, QRect rect, const tagXLISTCTRL_CELL* cell, const CellColors& colors) {
  painter->fillRect(rect, UiColorOf(colors.bk));
  rect.setLeft(rect.left() + m_header->GetSpacing());
  // The background is already filled here, so a cell without a usable picture still gets its
  // colour, and the text may start at the left edge.
  if (!m_smallImages || !cell || cell->nImage < 0 || cell->nImage >= m_smallImages->GetImageCount()) return 0;
  const QSize size = m_smallImages->GetIconSize();
  painter->save();
  painter->setClipRect(rect, Qt::IntersectClip);
  m_smallImages->Draw(painter, cell->nImage, QPoint(rect.left(), rect.top() + (rect.height() - size.height()) / 2));
  painter->restore();
  // The width taken from the left edge: with a spacing of 6 and an icon of 16 the picture covers
  // offsets 6 to 21 and the text area starts at 22.
  return size.width() + m_header->GetSpacing();
}

// Without the right or bottom flag the button is centred in that direction. In an area 100 wide, a
// button of 30 starts at offset 70 when right-aligned and at 35 when centred.
QRect CXListCtrl::ButtonRect(const QRect& area, const tagXLISTCTRL_CELL& cell) {
  const int width = cell.nButtonWidth, height = cell.nButtonHeight;
  const int x = (cell.nButtonAlign & XLISTCTRL_BUTTON_RIGHT) ? area.left() + area.width() - width
                                                            : area.left() + (area.width() - width) / 2;
  const int y = (cell.nButtonAlign & XLISTCTRL_BUTTON_BOTTOM) ? area.top() + area.height() - height
                                                             : area.top() + (area.height() - height) / 2;
  return QRect(x, y, width, height);
}

void CXListCtrl::DrawButton(QPainter* painter, QRect* textArea, const tagXLISTCTRL_CELL& cell) {
  QRect button = ButtonRect(*textArea, cell);
  // textArea is changed for the caller, which draws the text after the button. The button's place
  // must be worked out from the area before it is narrowed.
  textArea->setRight(button.left() - 3);  // the text ends 2 pixels left of the button
  const bool enabled = isEnabled() && cell.bEnabled && cell.bButtonEnabled;
  const bool pressed = enabled && cell.bButtonDown;
  const Gdiplus::Bitmap* picture = nullptr;
  // A pressed button without a down picture gets the drawn face below. A disabled one without its
  // own picture falls back to the normal picture.
  if (enabled) picture = pressed ? cell.pButtonImageDown : cell.pButtonImage;
  else picture = cell.pButtonImageDisabled ? cell.pButtonImageDisabled : cell.pButtonImage;
  if (picture) {
    Gdiplus::Graphics graphics(painter);
    graphics.DrawImage(picture, Gdiplus::RectF(button.x(), button.y(), button.width(), button.height()));
  } else {
    // Without a picture, a pushed face one pixel further in.
    button = button.adjusted(1, 1, -1, -1);
    // The label is drawn into the same rectangle, so it moves along with the face.
    if (pressed) button.translate(1, 1);
    DrawFrameControl(painter, button, DFC_BUTTON, DFCS_BUTTONPUSH | (enabled ? 0 : DFCS_INACTIVE), this);
  }
  painter->setPen(UiColorOf(enabled ? cell.crButtonText : m_grayText));
  UiDrawText(painter, cell.strButtonText, &button, static_cast<UINT>(cell.nButtonFormat));
}

void CXListCtrl::DrawCellText(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL* cell,
                              COLORREF text) {
  const QString shown = m_model->Text(row, col);
  if (shown.isEmpty() || rect.width() <= 0) return;
  UINT format;
  // -1 means no format of the cell's own: the column's justification decides, centred vertically.
  if (cell && cell->nTextFormat != -1) {
    format = static_cast<UINT>(cell->nTextFormat);
  } else {
    const int justify = m_model->ColumnFormat(col) & HDF_JUSTIFYMASK;
    format = (justify == HDF_CENTER ? DT_CENTER : justify == HDF_RIGHT ? DT_RIGHT : DT_LEFT) | DT_VCENTER;
  }
  const bool styled = cell && (cell->bBold || cell->bItalic);
  if (styled) {
    // The painter is shared with the cells drawn after this one, so the bold or italic font is put
    // back at the end.
    painter->save();
    QFont styledFont = painter->font();
    styledFont.setWeight(cell->bBold ? QFont::Bold : QFont::Normal);
    styledFont.setItalic(cell->bItalic);
    painter->setFont(styledFont);
  }
  // Measured first, then moved down by half the spare height: text 14 high in 20 pixels starts 3
  // lower. Text as high as the cell or higher keeps the top edge.
  QRect measured = rect;
  UiDrawText(painter, shown, &measured, format | DT_CALCRECT);
  if (measured.height() < rect.height()) rect.setTop(rect.top() + (rect.height() - measured.height()) / 2);
  painter->setPen(UiColorOf(text));
  UiDrawText(painter, shown, &rect, format);
  if (styled) painter->restore();
}

// ---- mouse ----

bool CXListCtrl::InCheckColumn(const QRect& cellRect, const QPoint& pt) {
  // The strip has the cell's full height, so a press above or below the box counts too. In a cell
  // 100 wide it covers offsets 2 to 21.
  const int left = cellRect.left() + 2;
  return pt.x() >= left && pt.x() < left + std::min(20, cellRect.width()) && pt.y() >= cellRect.top() &&
         pt.y() < cellRect.top() + cellRect.height();
}

bool CXListCtrl::InArrowColumn(const QRect& cellRect, const QPoint& pt) {
  // The counterpart at the right, also in full height: in a cell 100 wide it covers offsets 78 to
  // 97.
  const int right = cellRect.left() + cellRect.width() - 2;
  return pt.x() >= right - std::min(20, cellRect.width()) && pt.x() < right && pt.y() >= cellRect.top() &&
         pt.y() < cellRect.top() + cellRect.height();
}

void CXListCtrl::SelectAndFocus(int row) { SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); }

void CXListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  // A new left press drops whatever an earlier press or drag left behind.
  m_dragging = 0;
  m_dragRow = -1;
  m_pressedRow = m_pressedCol = -1;
  const QPoint pt = event->position().toPoint();
  int row, col;
  QRect cellRect;
  HitTestCell(pt, &row, &col, nullptr, &cellRect);
  // A press beside the rows first closes an open editor or combo box and does nothing else. With
  // neither open, it reaches the base class if m_passEmptyClicks is set.
  if (row < 0) {
    if (m_editor && m_editor->isVisible()) HideEditor();
    else if (m_combo->isVisible()) HideCombo();
    else if (m_passEmptyClicks) QTableView::mousePressEvent(event);
    return;
  }
  tagXLISTCTRL_CELL* cell = col >= 0 ? GetCell(row, col) : nullptr;
  // cell is null when no column was hit, and the lines below dereference it, so CellEnabled has to
  // be false for null.
  if (CellEnabled(cell)) {
    const bool onButton = cell->bButton && cell->bButtonEnabled && ButtonRect(cellRect, *cell).contains(pt);
    const bool onCheck = cell->nCheck >= 0 && cell->bCheckEnabled && InCheckColumn(cellRect, pt);
    const bool onArrow = cell->bCombo && InArrowColumn(cellRect, pt) && !m_combo->isVisible();
    // The base class does not see a press on an active part, so it starts no drag from there. That
    // is why the row is selected and focused here.
    if (onButton || onCheck || onArrow) {
      SelectAndFocus(row);
      m_pressedRow = row;
      m_pressedCol = col;
      if (onButton) {
        cell->bButtonDown = 1;
        InvalidateItem(row, col);
      }
      return;
    }
  }
  QTableView::mousePressEvent(event);
}

void CXListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mouseReleaseEvent(event);
    return;
  }
  const QPoint pt = event->position().toPoint();
  if (m_dragging) {
    // Saved first, since EndDrag resets m_dragRow.
    const int from = m_dragRow;
    EndDrag();
    if (m_listener) {
      // A release below the last row counts as the last row: with five rows the target is 4. The
      // rows are not moved here; the listener receives both indexes and decides.
      int target = rowAt(pt.y());
      if (target < 0 || target >= GetItemCount()) target = GetItemCount() - 1;
      m_listener->OnXListCtrlRowDropped(m_user, from, target);
    }
    return;
  }
  // Copied and cleared before ReleaseOnCell, so a listener that brings about further mouse
  // handling finds no press pending.
  const int row = m_pressedRow, col = m_pressedCol;
  m_pressedRow = m_pressedCol = -1;
  if (!GetCell(row, col)) {
    QTableView::mouseReleaseEvent(event);
    return;
  }
  ReleaseOnCell(row, col, pt);
}

// The release has to fall on the same kind of part again, so sliding off before letting go cancels
// the action. rect is measured once, before the listener can change anything.
void CXListCtrl::ReleaseOnCell(int row, int col, const QPoint& pt) {
  QRect rect;
  GetCellRect(row, col, &rect);
  tagXLISTCTRL_CELL* cell = GetCell(row, col);
  if (cell->nCheck >= 0 && cell->bCheckEnabled && InCheckColumn(rect, pt)) ToggleCheck(row, col);
  // A listener may have changed the rows: look the cell up again.
  cell = GetCell(row, col);
  if (cell && cell->bCombo && InArrowColumn(rect, pt) && !m_combo->isVisible()) ShowCellCombo(row, col);
  cell = GetCell(row, col);
  if (!cell) return;
  // The button comes up wherever the mouse was released; just the click below depends on the
  // position. The listener call stands last because nothing after it needs the cell, which the
  // listener may delete.
  cell->bButtonDown = 0;
  InvalidateItem(row, col);
  if (cell->bButton && cell->bButtonEnabled && ButtonRect(rect, *cell).contains(pt) && m_listener)
    m_listener->OnXListCtrlButtonClicked(m_user, row, col, cell->uButtonData);
}

void CXListCtrl::ToggleCheck(int row, int col) {
  tagXLISTCTRL_CELL* cell = GetCell(row, col);
  // 0 becomes 1 and any other value becomes 0. The cell is not touched after the listener call,
  // and the header is updated after it so that changes made by the listener count.
  cell->nCheck = cell->nCheck == 0 ? 1 : 0;
  InvalidateItem(row, col);
  if (m_listener) m_listener->OnXListCtrlCheckChanged(m_user, row, col);
  UpdateHeaderCheck(col);
}

void CXListCtrl::UpdateHeaderCheck(int col) {
  // Leaves alone a column that has no check box in its header or cannot be read.
  if (GetHeaderCheck(col) <= 0) return;
  bool anyUnchecked = false;
  // Stops at the first unchecked cell; cells without a check box do not count. Values 1, -1, 1
  // tick the header, while 1, 0, 1 untick it.
  for (int row = 0; row < GetItemCount() && !anyUnchecked; ++row) {
    const tagXLISTCTRL_CELL* cell = GetCell(row, col);
    anyUnchecked = cell && cell->nCheck == 0;
  }
  SetHeaderCheck(col, anyUnchecked ? 1 : 2);
}

void CXListCtrl::OnColumnClick(int col) {
  const int state = GetHeaderCheck(col);
  if (state <= 0) return;
  SetHeaderCheck(col, state == 2 ? 1 : 2);
  // Painted at once, so the new header state is visible before a long run of listener calls.
  m_header->viewport()->repaint();
  // The row count and the cell are read afresh in each pass because the listener may delete rows.
  // Cells whose check is disabled keep their value, and the listener is told of the others even if
  // theirs did not change.
  for (int row = 0; row < GetItemCount(); ++row) {
    tagXLISTCTRL_CELL* cell = GetCell(row, col);
    if (!cell || cell->nCheck == -1 || !cell->bCheckEnabled) continue;
    cell->nCheck = state == 2 ? 0 : 1;
    InvalidateItem(row, col);
    if (m_listener) m_listener->OnXListCtrlCheckChanged(m_user, row, col);
  }
}

void CXListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mouseDoubleClickEvent(event);
    return;
  }
  const QPoint pt = event->position().toPoint();
  int row, col;
  QRect rect;
  HitTestCell(pt, &row, &col, nullptr, &rect);
  if (row < 0 || col < 0) {
    if (m_passEmptyClicks) QTableView::mouseDoubleClickEvent(event);
    return;
  }
  const tagXLISTCTRL_CELL* cell = GetCell(row, col);
  // A swallowed double click does not reach the base class, so Qt's doubleClicked signal is not
  // sent for it.
  bool swallow = false;
  if (!CellEnabled(cell)) {
    swallow = false;
  } else if (cell->bEdit) {
    // Swallowed when the editor really opened; if the listener refuses, the double click goes on
    // to the base class.
    swallow = EditCell(row, col) != 0;
  } else if (cell->bCheckEnabled) {
    const int width = std::min(20, rect.width()), height = std::min(20, rect.height());
    // Here the box itself counts, not the full-height strip of the single click: in a cell 30 high
    // it covers offsets 5 to 24 from the top.
    swallow = QRect(rect.left() + 2, rect.top() + (rect.height() - height) / 2, width, height).contains(pt);
  } else if (cell->bButtonEnabled) {
    swallow = ButtonRect(rect, *cell).contains(pt);
  } else if (cell->bCombo) {
    swallow = InArrowColumn(rect, pt) && !m_combo->isVisible();
  }
  if (!swallow) QTableView::mouseDoubleClickEvent(event);
}

void CXListCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging) {
    if (m_dragImage) {
      // The picture follows the mouse vertically and keeps its x. Its coordinates belong to the
      // host, which may be the list's parent, so the global position is mapped there.
      QWidget* host = m_dragImage->parentWidget();
      m_dragImage->move(m_dragImage->x(), host->mapFromGlobal(event->globalPosition().toPoint()).y());
    }
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void CXListCtrl::leaveEvent(QEvent* event) {
  // Leaving the list cancels the drag: the listener hears nothing, since the drop is reported from
  // the release alone.
  if (m_dragging) EndDrag();
  QTableView::leaveEvent(event);
}

// Replaces Qt's drag and drop: no QDrag is started. A label shows the rows, mouseMoveEvent moves
// it, and mouseReleaseEvent reports the drop.
void CXListCtrl::startDrag(Qt::DropActions) {
  if (!m_dragEnabled) return;
  const int row = currentIndex().row();
  if (row < 0) return;
  EndDrag();
  // The visible parts of the selected rows, as they look now.
  QRect shown;
  const QModelIndexList selected = selectionModel()->selectedRows();
  for (const QModelIndex& index : selected) {
    // Clipped to the viewport, so rows scrolled out of view add nothing. The union is one
    // rectangle: with rows 1 and 4 selected the picture shows rows 2 and 3 as well.
    const QRect bounds(-horizontalOffset(), rowViewportPosition(index.row()), m_header->length(), rowHeight(index.row()));
    shown |= bounds & viewport()->rect();
  }
  if (selected.isEmpty()) return;
  // A label inside the parent can reach beyond the list's own edges.
  QWidget* host = parentWidget() ? parentWidget() : this;
  m_dragImage = new QLabel(host);
  m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!shown.isEmpty()) m_dragImage->setPixmap(viewport()->grab(shown));
  m_dragImage->adjustSize();
  const QPoint rowTop = viewport()->mapTo(host, QPoint(-horizontalOffset(), rowViewportPosition(row)));
  m_dragImage->move(rowTop.x() + 2, rowTop.y());
  m_dragImage->show();
  m_dragImage->raise();
  m_dragging = 1;
  m_dragRow = row;
}

void CXListCtrl::EndDrag() {
  m_dragging = 0;
  m_dragRow = -1;
  if (m_dragImage) delete m_dragImage.data();
}

// ---- in-place editor ----

void CXListCtrl::SetCreateEditListener(IXListCtrlCreateEditListener* listener, uint64_t user) {
  // Must come before the new listener is stored, so that the old editor is destroyed by the
  // listener that created it.
  ReleaseEditor();
  m_createEditListener = listener;
  m_createEditUser = user;
}

// Made at the first edit and kept until ReleaseEditor. If the creating listener returns null
// nothing is kept, and the next edit asks again.
CXEdit* CXListCtrl::Editor() {
  if (m_editor) return m_editor;
  if (m_createEditListener) {
    m_editor = m_createEditListener->CreateXListCtrlEdit(m_createEditUser);
  } else {
    m_editor = new CXEdit;
    // The list must learn of every focus loss, changed or not.
    m_editor->SetConsumeUnchangedFocusLoss(0);
  }
  if (!m_editor) return nullptr;
  m_editor->hide();
  // In the viewport a cell rectangle serves as the editor's geometry unchanged.
  m_editor->setParent(viewport());
  m_editor->setObjectName(QStringLiteral("1"));
  m_editor->setFont(font());
  m_editor->installEventFilter(this);
  connect(CUiNotifier::Of(m_editor), &CUiNotifier::Notified, this, [this](int, UINT code) {
    if (code == EN_CHANGE) OnEditChange();
    else if (code == EN_KILLFOCUS) OnEditKillFocus();
  });
  return m_editor;
}

void CXListCtrl::ReleaseEditor() {
  CXEdit* editor = m_editor;
  if (!editor) return;
  // Cleared and disconnected before hiding, because hiding a focused editor makes it lose the
  // focus and the list must not treat that as the end of an edit. It is also taken out of the
  // viewport, so that its destroyer is its one owner.
  m_editor = nullptr;
  disconnect(CUiNotifier::Of(editor), nullptr, this, nullptr);
  editor->removeEventFilter(this);
  editor->hide();
  editor->setParent(nullptr);
  if (m_createEditListener) m_createEditListener->DestroyXListCtrlEdit(editor, m_createEditUser);
  else delete editor;
}

// Returns 1 once the editor is open, 0 if the listener is absent or refuses, or if the cell does
// not exist.
int CXListCtrl::EditCell(int row, int col) {
  if (!HasParentWindow() || !m_listener || !GetCell(row, col)) return 0;
  if (!m_listener->CanXListCtrlEditCell(m_user, row, col)) return 0;
  QRect rect;
  CXEdit* editor = Editor();
  if (!editor || !GetCellRect(row, col, &rect)) return 0;  // the listener may have taken the row away
  // Row in the upper 16 bits, column in the lower: row 3, column 2 is 196610, and the shift and
  // the mask give 3 and 2 back. It is set before setText, since a change notification would read
  // it.
  m_editCell = row << 16 | (col & 0xFFFF);
  editor->setGeometry(rect);
  editor->show();
  editor->setText(GetItemText(row, col));
  editor->setFocus();
  // Puts the cursor behind the last character with nothing selected, so typing adds to the text.
  editor->end(false);
  return 1;
}

void CXListCtrl::OfferEditText() {
  if (!m_editor) return;
  const int row = m_editCell >> 16, col = m_editCell & 0xFFFF;
  // The listener gets a copy it may alter; what it leaves there is stored if it returns nonzero,
  // otherwise the cell keeps its old text.
  QString text = m_editor->text();
  if (HasParentWindow() && m_listener && m_listener->OnXListCtrlEditText(m_user, row, col, text))
    SetItemText(row, col, text);
}

void CXListCtrl::OnEditChange() {
  // After Escape nothing is stored; after Enter the text was offered once.
  if (!m_escapeKey && !m_enterKey) OfferEditText();
  m_enterKey = 0;
}

void CXListCtrl::OnEditKillFocus() {
  // The end is reported before the key flags are cleared for the next edit. m_editor is tested
  // after the call, because the listener may have replaced it through SetCreateEditListener.
  if (HasParentWindow() && m_listener) m_listener->OnXListCtrlEditEnd(m_user, m_editCell >> 16, m_editCell & 0xFFFF);
  m_enterKey = 0;
  m_escapeKey = 0;
  if (isVisible() && m_editor) HideEditor();
}

// m_editor must not be null. Moving the focus can lead back here through OnEditKillFocus; the
// editor no longer has the focus then, so the inner call just hides it.
void CXListCtrl::HideEditor() {
  // The focus comes back to the list: the editor loses it now, and with it
  // reports its text and its focus loss.
  if (m_editor->hasFocus()) setFocus(Qt::OtherFocusReason);
  m_editor->hide();
}

BOOL CXListCtrl::PreTranslateMessage(MSG* msg) {
  if (!msg || !m_editor || msg->hwnd != m_editor || !msg->event || msg->event->type() != QEvent::KeyPress) return 0;
  switch (static_cast<QKeyEvent*>(msg->event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Set before HideEditor, whose focus change can report the text once more; OnEditChange then
      // skips it and the listener is not asked twice.
      m_enterKey = 1;
      OfferEditText();
      HideEditor();
      return 1;
    case Qt::Key_Escape:
      // Must be set before hiding, as the focus loss would otherwise offer the text the user has
      // just given up.
      m_escapeKey = 1;
      HideEditor();
      return 1;
    default:
      return 0;
  }
}

// ---- drop-down ----

int CXListCtrl::ShowCellCombo(int row, int col) {
  if (!HasParentWindow() || !m_listener || !GetCell(row, col)) return 0;
  QString text = GetItemText(row, col);
  // Emptied first, so the listener fills a blank list; a return of 0 leaves the combo box closed.
  m_combo->clear();
  if (!m_listener->OnXListCtrlDropDown(m_user, row, col, text, m_combo)) return 0;
  QRect cell;
  if (!GetCellRect(row, col, &cell)) return 0;  // the listener deleted the row
  // A combo box 20 high in a cell of 30 starts 5 pixels down and gets the 25 that remain. One
  // taller than the cell starts at the cell's top and is cut to its height.
  const int top = cell.top() + std::max(0, (cell.height() - m_combo->sizeHint().height()) / 2);
  m_combo->setGeometry(cell.left(), top, cell.width(), cell.top() + cell.height() - top);
  m_comboCell = row << 16 | (col & 0xFFFF);
  m_combo->show();
  m_combo->setFocus();
  m_combo->showPopup();
  return 1;
}

void CXListCtrl::OnComboSelChange(int) {
  const int row = m_comboCell >> 16, col = m_comboCell & 0xFFFF;
  // A copy that the listener may replace; it goes into the cell when the listener returns nonzero.
  QString text = m_combo->currentText();
  const int selection = m_combo->currentIndex();
  if (HasParentWindow() && m_listener && m_listener->OnXListCtrlComboSelect(m_user, row, col, selection, text, m_combo))
    SetItemText(row, col, text);
  HideCombo();
}

// Just hides: the entries, the current index and m_comboCell stay, so a choice reported after the
// list has closed still finds its cell.
void CXListCtrl::HideCombo() {
  if (m_combo->isVisible()) m_combo->hide();
}

// ---- events ----

bool CXListCtrl::viewportEvent(QEvent* event) {
  // Returning true stops the event before the view acts on it; eventFilter does the same for the
  // child widgets.
  if (!m_mouseEnabled && UiIsMouseEvent(event->type())) return true;
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int id = ToolHitTest(help->pos());
    // The same tool keeps its tip; another one asks for its text anew.
    if (id >= 0 && id == m_toolId && QToolTip::isVisible()) return true;
    m_toolId = id;
    int row, col;
    QRect cellRect;
    HitTestCell(help->pos(), &row, &col, nullptr, &cellRect);
    QString text;
    if (id >= 0) {
      tagXLISTCTRL_CELL* cell = GetCell(row, col);
      // The cell's own tip goes first, then its text. If both are empty a tip still showing is
      // hidden.
      text = cell && !cell->strToolTip.isEmpty() ? cell->strToolTip : GetItemText(row, col);
      if (cell) cell->strToolTipShown = text;
    }
    // With cellRect given, Qt hides the tip when the mouse leaves the cell.
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, viewport(), cellRect);
    return true;
  }
  return QTableView::viewportEvent(event);
}

bool CXListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (!m_mouseEnabled && UiIsMouseEvent(event->type())) return true;
  if (watched == m_editor && event->type() == QEvent::KeyPress) {
    // Where the host offers no pre-translation: the editor's own keys
    // first, then the list's, as the pre-translation would.
    MSG msg{m_editor, event};
    // The editor is asked first; if it uses up the key, the list's handling of Enter and Escape
    // does not run.
    if (m_editor->PreTranslateMessage(&msg) || PreTranslateMessage(&msg)) return true;
  }
  return QTableView::eventFilter(watched, event);
}

void CXListCtrl::changeEvent(QEvent* event) {
  if (UiIsSysColorChange(event)) ReadColors();
  // The row height is derived from the font, so it has to follow a change of it.
  if (event->type() == QEvent::FontChange) UpdateRowHeight();
  QTableView::changeEvent(event);
}
