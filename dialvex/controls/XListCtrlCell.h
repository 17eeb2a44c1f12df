// The cell record of CXListCtrl and the row model that keeps the cells.
//
// Every row owns one tagXLISTCTRL_CELL per column, made by
// CXListCtrl::InsertItem with the defaults below. Owners set fields
// directly through CXListCtrl::GetCell (row, col) and then call
// CXListCtrl::InvalidateItem (row, col) to see them, for example red text:
//   cell->bDefaultTextColor = 0; cell->crText = RGB(255, 0, 0);
//
// CXListRowModel is a plain table model (QtCore only): rows of sub-item
// texts and cells, columns with the header fields that CXHeaderCtrl reads
// (XHeaderCtrl.h roles). A column inserted while rows exist gives every
// row a default cell and an empty text there; a deleted column takes its
// cells along, so a row's cells always match the columns. Cell accesses
// are bounded by the row's own array all the same.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

// Button placement bits of nButtonAlign.
constexpr int XLISTCTRL_BUTTON_RIGHT = 2;   // at the right end (else centred)
constexpr int XLISTCTRL_BUTTON_BOTTOM = 8;  // at the bottom (else centred)

struct tagXLISTCTRL_CELL {
  // windowText, window and buttonText: the system colours the cell starts
  // with (COLOR_WINDOWTEXT, COLOR_WINDOW, COLOR_BTNTEXT).
  tagXLISTCTRL_CELL(COLORREF windowText, COLORREF window, COLORREF buttonText)
      : crText(windowText), crBk(window), crButtonText(buttonText) {}
  // With the current system colours.
  tagXLISTCTRL_CELL();

  int bEnabled = 1;           // 0: grey text, clicks and double clicks ignored
  int bBold = 0;              // weight 700 (else 400)
  int bItalic = 0;
  int nImage = -1;            // index into the list's small image list; -1 none
  QString strToolTip;         // empty: the cell text is the tooltip
  QString strToolTipShown;    // the text last handed to the tooltip
  int bDefaultTextColor = 1;  // 1: the row's text colour, 0: crText
  int bDefaultBkColor = 1;    // 1: the row's background, 0: crBk
  COLORREF crText;
  COLORREF crBk;
  int nTextFormat = -1;       // DT_* of the text; -1: from the column's alignment
  int bEdit = 0;              // a double click opens the in-place editor
  int bCombo = 0;             // a drop-down cell with an arrow at its right end
  int bProgress = 0;          // drawn as a progress bar
  double fProgress = 0;       // percent; negative: an empty bar without text
  QString strProgressFormat = QStringLiteral("%.1f");  // empty: "%.0f%%"
  COLORREF crProgressText = static_cast<COLORREF>(-1);  // -1: the cell's text colour
  int nCheck = -1;            // -1 no check box, 0 unchecked, 1 checked
  int bCheckEnabled = 0;      // the box reacts to clicks and shows a green tick
  int bButton = 0;            // the cell carries a push button
  int nButtonWidth = 0;
  int nButtonHeight = 0;
  int nButtonAlign = 1;       // XLISTCTRL_BUTTON_* bits
  int nButtonFormat = 0x8005;  // DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS
  COLORREF crButtonText;      // caption colour while enabled
  int bButtonDown = 0;        // the left button holds the button
  int bButtonEnabled = 1;     // 0: drawn disabled, does not react
  uint64_t uButtonData = 0;   // handed to the listener on a click
  QString strButtonText;
  // Pictures of the normal, pressed and disabled button; the owner keeps
  // them alive while the cell shows them.
  Gdiplus::Bitmap* pButtonImage = nullptr;
  Gdiplus::Bitmap* pButtonImageDown = nullptr;
  Gdiplus::Bitmap* pButtonImageDisabled = nullptr;
};

class CXListRowModel : public QAbstractTableModel {
public:
  explicit CXListRowModel(QObject* parent = nullptr);
  ~CXListRowModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Qt::DisplayRole: the sub-item text.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The header fields of CXHeaderCtrl (Qt::DisplayRole, Qt::DecorationRole,
  // Qt::TextAlignmentRole from the format, XHEADER_*_ROLE).
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

  // A column at col (clamped to the end) with its title and HDF_* format;
  // existing rows get a copy of cell and an empty text there. Returns the
  // column's index.
  int InsertColumn(int col, const QString& title, int format, const tagXLISTCTRL_CELL& cell);
  bool DeleteColumn(int col);
  // A row at row (clamped to the end) with text in column 0 and a copy of
  // cell in every column. Returns its index, -1 for a negative row.
  int InsertRow(int row, const QString& text, const tagXLISTCTRL_CELL& cell);
  bool DeleteRow(int row);
  void DeleteAllRows();

  // The cell, null outside the row's own cells.
  tagXLISTCTRL_CELL* Cell(int row, int col);
  const tagXLISTCTRL_CELL* Cell(int row, int col) const;
  int CellCount(int row) const;
  QString Text(int row, int col) const;
  bool SetText(int row, int col, const QString& text);
  int ColumnFormat(int col) const;

private:
  struct Column {
    QString title;
    int format = 0;      // HDF_*
    int check = 0;       // the header check state
    int64_t param = 0;   // nonzero greys the header check box
    QImage bitmap;
  };
  struct Row {
    std::vector<QString> texts;
    std::vector<tagXLISTCTRL_CELL> cells;
  };

  bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(m_rows.size()); }
  bool ValidColumn(int col) const { return col >= 0 && col < static_cast<int>(m_columns.size()); }

  std::vector<Column> m_columns;
  std::vector<Row> m_rows;
};
