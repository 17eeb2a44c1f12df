// CXListCtrl: the report-style list of the register dialogs, whose cells
// are more than text: each cell (tagXLISTCTRL_CELL, XListCtrlCell.h) can
// carry its own colours, bold or italic text, a small image, a check box,
// a drop-down arrow, an in-place editor, a progress bar and a push button.
// The list paints every cell itself; its column header is a CXHeaderCtrl.
//
// Making one: in a dialog template {id, UI_CUSTOM, nullptr, nullptr, x, y,
// cx, cy, 0, &CXListCtrl::Create}; then in OnInitDialog insert every
// column (InsertColumn), set styles, flags and listeners, then insert rows
// (InsertItem) and set their texts and cells. Owners change a cell
// through GetCell and then call InvalidateItem.
//
// Rows: row 0, 2, 4, ... are drawn in the even-row colours, the others in
// the odd-row colours, unless a cell asks for its own. The row height is
// the larger of the font's and the small image list's picture height
// (owners give a list its row height with a list of 1-pixel-wide pictures).
//
// Mouse: a press on an enabled cell's button, check box or drop-down arrow
// selects its row and is remembered; the release over the same part of
// that cell acts (toggles the check box and tells the listener, opens the
// drop-down, clicks the button). A check box column whose header shows a
// check box keeps the header check in step (2 when every cell is
// checked); a click on such a header checks or unchecks the column. A
// double click on an editable cell opens the in-place editor when the
// listener agrees; double clicks that the cell does not take reach the
// view (QAbstractItemView::doubleClicked). Rows can be dragged when
// dragging is enabled; the drop is reported, the list moves nothing.
// Tooltips show a cell's strToolTip, or its text. The list never changes a
// cell's text by itself: the listener decides.
//
// Listener calls are synchronous, from inside the list's event handling:
// a listener that wants to delete or rebuild rows posts itself a message
// first. Calls that need a parent window (every call but the drop, check
// and button calls) are made only while the list has one.
//
// Indexes are 0-based; an index out of range makes an operation do
// nothing and return 0 (or -1 where stated).
//
// Threads: GUI thread only.
#pragma once

#include "dialvex/controls/XHeaderCtrl.h"
#include "dialvex/controls/XListCtrlCell.h"

#include "ui/UiDialogTemplate.h"
#include "ui/UiPreTranslate.h"
#include "ui/UiWinTypes.h"

#include <QPointer>
#include <QTableView>

#include <cstdint>

class CImageList;
class CXEdit;
class CXListCombo;
class QComboBox;
class QLabel;

// List styles.
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
// Extended list styles (LVS_EX_DOUBLEBUFFER and LVS_EX_SINGLEROW are kept
// only: the list is always double buffered and one row per line).
constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;
constexpr DWORD LVS_EX_SINGLEROW = 0x00040000;
// Column formats.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_FIXED_WIDTH = 0x0100;
// Image lists and item states.
constexpr int LVSIL_SMALL = 1;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

class CXListCtrl;

// The text of a progress cell: format (a printf format with exactly one
// floating-point conversion; empty: "%.0f%%") applied to progress. A
// format with any other conversion gives "%.1f".
QString XListProgressText(const QString& format, double progress);

// What the owning dialog is told of, and decides. Every call passes the
// list's user value first; the defaults do nothing or return 0.
class IXListCtrlListener {
public:
  virtual ~IXListCtrlListener();
  // Never called by the list.
  virtual void OnXListCtrlReserved(uint64_t user);
  // A dragged row was dropped on toRow (the last row below the rows).
  virtual void OnXListCtrlRowDropped(uint64_t user, int fromRow, int toRow);
  virtual void OnXListCtrlButtonClicked(uint64_t user, int row, int col, uint64_t buttonData);
  // A cell check box changed, by a click or by its column's header.
  virtual void OnXListCtrlCheckChanged(uint64_t user, int row, int col);
  // Nonzero lets the in-place editor open on the cell.
  virtual int CanXListCtrlEditCell(uint64_t user, int row, int col);
  // The editor lost the focus.
  virtual void OnXListCtrlEditEnd(uint64_t user, int row, int col);
  // The user's text for the cell; nonzero stores text (which the listener
  // may change).
  virtual int OnXListCtrlEditText(uint64_t user, int row, int col, QString& text);
  // Fill combo (emptied before) for the cell; nonzero opens it.
  virtual int OnXListCtrlDropDown(uint64_t user, int row, int col, QString& cellText, QComboBox* combo);
  // The user chose curSel (text) in the drop-down; nonzero stores text.
  virtual int OnXListCtrlComboSelect(uint64_t user, int row, int col, int curSel, QString& text, QComboBox* combo);
};

// Supplies the in-place editor of a list (a hexadecimal-only edit, say).
// It must be set before the first cell is edited; the list makes the
// editor its child, shows it on cells and hands it back to
// DestroyXListCtrlEdit when it goes, never deleting it itself.
class IXListCtrlCreateEditListener {
public:
  virtual ~IXListCtrlCreateEditListener();
  // Default: a new CXEdit.
  virtual CXEdit* CreateXListCtrlEdit(uint64_t user);
  // Default: deletes the editor.
  virtual void DestroyXListCtrlEdit(CXEdit* editor, uint64_t user);
};

class CXListCtrl : public QTableView, public IUiPreTranslate {
public:
  static constexpr COLORREF kEvenRowBk = 0x00F7F7FF;    // RGB(255, 247, 247)
  static constexpr COLORREF kEvenRowText = 0x00E1BE11;  // RGB(17, 190, 225)
  static constexpr COLORREF kOddRowBk = 0x00E7EFEF;     // RGB(239, 239, 231)
  static constexpr COLORREF kOddRowText = 0x00C510BA;   // RGB(186, 16, 197)
  static constexpr COLORREF kBackground = 0x00FFFFFF;
  static constexpr COLORREF kProgressBk = 0x00E0E0E0;   // RGB(224, 224, 224)
  // Tooltip ids: row * 1000 + column + 1.
  static constexpr int kToolIdRowStep = 1000;

  explicit CXListCtrl(QWidget* parent = nullptr);
  ~CXListCtrl() override;
  static QWidget* Create(QWidget* parent, const tagUI_DLG_ITEM& item);

  CXHeaderCtrl* GetHeaderCtrl() const { return m_header; }
  CXListRowModel* GetRowModel() const { return m_model; }

  // Styles: LVS_SINGLESEL and LVS_SHOWSELALWAYS.
  DWORD GetStyle() const { return m_style; }
  void ModifyStyle(DWORD remove, DWORD add);
  // Returns the previous extended style.
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const { return m_exStyle; }

  // Columns: LVCFMT_* format, width in pixels (-1: the header's default).
  // Returns the new index, -1 for a negative column.
  int InsertColumn(int col, const QString& title, int format = LVCFMT_LEFT, int width = -1);
  BOOL DeleteColumn(int col);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int col, int width);
  int GetColumnWidth(int col) const;

  // The small image list (LVSIL_SMALL): cell images and the row height.
  // The owner keeps it alive while the list uses it. Returns the previous.
  CImageList* SetImageList(CImageList* images, int which);
  CImageList* GetImageList(int which) const;

  int GetItemCount() const;
  // A row with text in column 0 and a cell per column, at row (past the
  // end: appended). The new row's index; -1 for a negative row.
  int InsertItem(int row, const QString& text);
  int SetItemText(int row, int col, const QString& text);
  QString GetItemText(int row, int col) const;
  // Back to the row colours: bDefaultTextColor 1, bDefaultBkColor 1, crText
  // window text, crBk window. 1 on success.
  int ResetItemColors(int row, int col);
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  // The cell, null outside the row's cells.
  tagXLISTCTRL_CELL* GetCell(int row, int col);
  int GetCellCount(int row) const;
  // Puts a button on a cell: a width or height of -1 becomes the caption's
  // single-line extent + 4, then 0 becomes the cell's width or height;
  // align takes XLISTCTRL_BUTTON_* bits. 1 on success.
  int SetItemButton(int row, int col, const QString& text, int width, int height, int align);
  // Repaints the cell when it can be seen.
  void InvalidateItem(int row, int col);
  // The cell's rectangle in the viewport's coordinates. 1 on success.
  int GetCellRect(int row, int col, QRect* rect) const;
  // The row and cell under pt (viewport coordinates): -1 where there is
  // none; rowRect spans all columns.
  void HitTestCell(const QPoint& pt, int* row, int* col, QRect* rowRect, QRect* cellRect) const;
  // The column's header check: 0 no check box, 1 unchecked, 2 checked.
  int SetHeaderCheck(int col, int state);
  // -1 for a bad column.
  int GetHeaderCheck(int col) const;
  // LVIS_SELECTED and LVIS_FOCUSED of a row (mask names those to change).
  BOOL SetItemState(int row, UINT state, UINT mask);
  UINT GetItemState(int row, UINT mask) const;

  // 0: rows cannot become selected (by the user or the program).
  void SetSelectable(int selectable);
  int IsSelectable() const { return m_selectable; }
  // 1: selected rows of an unfocused list with LVS_SHOWSELALWAYS are drawn
  // in window text on button face (else highlight colours).
  void SetUnfocusedSelectionStyle(int style);
  // 1: clicks on no row reach the view (clearing the selection).
  void SetPassEmptyClicks(int pass) { m_passEmptyClicks = pass; }
  // 0: every mouse event for the list and its children is swallowed.
  void EnableMouse(int enable) { m_mouseEnabled = enable; }
  int IsMouseEnabled() const { return m_mouseEnabled; }
  void EnableDrag(int enable);
  int IsDragging() const { return m_dragging; }

  void SetListener(IXListCtrlListener* listener, uint64_t user);
  // A listener that supplies the editor; an editor made before goes.
  void SetCreateEditListener(IXListCtrlCreateEditListener* listener, uint64_t user);
  // Opens the in-place editor on a cell (made on first use: the create-edit
  // listener's, else a CXEdit that reports every focus loss) when the
  // listener agrees. 0 when it did not open.
  //
  // The editor reports the user's text once (CXEdit reports it when it
  // loses the focus after a change): the listener's OnXListCtrlEditText
  // decides whether it goes into the cell. Enter that the editor does not
  // take itself stores the text and closes the editor; Escape closes it
  // without storing. OnXListCtrlEditEnd follows every focus loss.
  int EditCell(int row, int col);
  CXEdit* GetEditor() const { return m_editor; }
  // Opens the drop-down on a cell when the listener fills it. 0 otherwise.
  int ShowCellCombo(int row, int col);
  QComboBox* GetComboBox() const;

  // The tooltip id at pt (viewport coordinates): row * 1000 + column + 1
  // over a cell, -1 elsewhere (so ids repeat after 1000 columns).
  int ToolHitTest(const QPoint& pt) const;

  // The editor's Enter and Escape keys.
  BOOL PreTranslateMessage(MSG* msg) override;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void startDrag(Qt::DropActions actions) override;

private:
  friend class CXListCtrlDelegate;
  struct CellColors;

  bool HasParentWindow() const { return parentWidget() != nullptr; }
  void ReadColors();
  void UpdateRowHeight();
  tagXLISTCTRL_CELL NewCell() const;
  // Drawing (the delegate's paint).
  void DrawCell(QPainter* painter, const QRect& area, int row, int col, bool selected);
  void SelectionColors(int col, bool selected, CellColors* colors) const;
  void DrawProgress(QPainter* painter, QRect rect, const tagXLISTCTRL_CELL& cell, COLORREF text);
  void DrawCheckCell(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL& cell,
                     const CellColors& colors);
  void DrawComboCell(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL* cell,
                     const CellColors& colors);
  int DrawImage(QPainter* painter, QRect rect, const tagXLISTCTRL_CELL* cell, const CellColors& colors);
  void DrawButton(QPainter* painter, QRect* textArea, const tagXLISTCTRL_CELL& cell);
  void DrawCellText(QPainter* painter, QRect rect, int row, int col, const tagXLISTCTRL_CELL* cell, COLORREF text);
  // Cell parts (in the cell's undeflated rectangle).
  static QRect ButtonRect(const QRect& area, const tagXLISTCTRL_CELL& cell);
  static bool InCheckColumn(const QRect& cellRect, const QPoint& pt);
  static bool InArrowColumn(const QRect& cellRect, const QPoint& pt);
  bool CellEnabled(const tagXLISTCTRL_CELL* cell) const { return cell && cell->bEnabled && isEnabled(); }
  // Mouse steps.
  void SelectAndFocus(int row);
  void ReleaseOnCell(int row, int col, const QPoint& pt);
  void ToggleCheck(int row, int col);
  void UpdateHeaderCheck(int col);
  void OnColumnClick(int col);
  void EndDrag();
  // The in-place editor.
  CXEdit* Editor();
  void ReleaseEditor();
  void HideEditor();
  void OfferEditText();
  void OnEditChange();
  void OnEditKillFocus();
  // The drop-down.
  void OnComboSelChange(int index);
  void HideCombo();

  CXListRowModel* m_model;
  CXHeaderCtrl* m_header;
  CXListCombo* m_combo;
  CImageList* m_smallImages = nullptr;
  IXListCtrlListener* m_listener = nullptr;
  uint64_t m_user = 0;
  IXListCtrlCreateEditListener* m_createEditListener = nullptr;
  uint64_t m_createEditUser = 0;
  CXEdit* m_editor = nullptr;
  int m_editCell = -1;   // row << 16 | column being edited
  int m_enterKey = 0;    // Enter offered the text
  int m_escapeKey = 0;   // Escape: the text is not stored
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  int m_selectable = 1;
  int m_unfocusedSelectionStyle = 0;
  int m_passEmptyClicks = 0;
  int m_mouseEnabled = 1;
  int m_dragEnabled = 0;
  int m_dragging = 0;
  int m_dragRow = -1;
  QPointer<QLabel> m_dragImage;
  int m_pressedRow = -1;
  int m_pressedCol = -1;
  int m_comboCell = -1;  // row << 16 | column of the open drop-down
  int m_toolId = -1;     // the tooltip shown now
  // System colours, read at construction and again when the palette
  // changes.
  COLORREF m_btnFace = 0;
  COLORREF m_btnShadow = 0;
  COLORREF m_btnText = 0;
  COLORREF m_grayText = 0;
  COLORREF m_highlight = 0;
  COLORREF m_highlightText = 0;
  COLORREF m_window = 0;
  COLORREF m_windowText = 0;
};
