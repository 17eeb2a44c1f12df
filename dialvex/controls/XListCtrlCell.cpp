/*
 * Holds the list's rows, cells and columns in vectors and offers the texts and header fields
 * through Qt's table model interface. Calls from a view arrive with an index and a role and end in
 * Text, SetText or a column record. Each structural change is bracketed by Qt's begin and end
 * notifications, because attached views keep indexes that must be adjusted. The drawing fields of
 * a cell are reached by pointer instead, and writing them emits no signal, so the writer has to
 * ask for the repaint.
 */
#include "dialvex/controls/XListCtrlCell.h"

#include "dialvex/controls/XHeaderCtrl.h"
#include "ui/UiSysColors.h"

#include <algorithm>

// The colours are read once, at construction, so a later change of the system colours does not
// reach cells that already exist.
tagXLISTCTRL_CELL::tagXLISTCTRL_CELL()
    : tagXLISTCTRL_CELL(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNTEXT)) {}

CXListRowModel::CXListRowModel(QObject* parent) : QAbstractTableModel(parent) {}

CXListRowModel::~CXListRowModel() = default;

int CXListRowModel::rowCount(const QModelIndex& parent) const {
  // Qt asks for children with a valid parent; a table has none, and answering with the row count
  // would make every row look like a tree node.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CXListRowModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CXListRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  return Text(index.row(), index.column());
}

bool CXListRowModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return false;
  return SetText(index.row(), index.column(), value.toString());
}

Qt::ItemFlags CXListRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Without ItemIsEditable Qt's views open no editor of their own, although setData accepts text
  // from code.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QVariant CXListRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || !ValidColumn(section)) return QVariant();
  const Column& column = m_columns[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
      return column.title;
    case Qt::DecorationRole:
      return column.bitmap.isNull() ? QVariant() : QVariant(column.bitmap);
    case Qt::TextAlignmentRole: {
      const int justify = column.format & HDF_JUSTIFYMASK;
      // Formats with neither the right nor the centre justification fall back to left.
      const int horizontal = justify == HDF_RIGHT ? Qt::AlignRight : justify == HDF_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
      return static_cast<int>(horizontal | Qt::AlignVCenter);
    }
    case XHEADER_FORMAT_ROLE:
      return column.format;
    case XHEADER_IMAGE_ROLE:
      return column.check;
    case XHEADER_PARAM_ROLE:
      return QVariant::fromValue<qlonglong>(column.param);
    default:
      return QVariant();
  }
}

bool CXListRowModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || !ValidColumn(section)) return false;
  Column& column = m_columns[static_cast<size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      column.title = value.toString();
      break;
    case Qt::DecorationRole:
      column.bitmap = value.value<QImage>();
      break;
    case XHEADER_FORMAT_ROLE:
      column.format = value.toInt();
      break;
    case XHEADER_IMAGE_ROLE:
      column.check = value.toInt();
      break;
    case XHEADER_PARAM_ROLE:
      column.param = value.toLongLong();
      break;
    default:
      return false;
  }
  emit headerDataChanged(Qt::Horizontal, section, section);
  return true;
}

int CXListRowModel::InsertColumn(int col, const QString& title, int format, const tagXLISTCTRL_CELL& cell) {
  // Out-of-range positions are pulled in: with 3 columns, -1 becomes 0 and 9 becomes 3.
  const int at = std::clamp(col, 0, static_cast<int>(m_columns.size()));
  // A row made before the first column keeps its text as column 0's.
  const bool hadColumns = !m_columns.empty();
  beginInsertColumns(QModelIndex(), at, at);
  Column column;
  column.title = title;
  column.format = format;
  m_columns.insert(m_columns.begin() + at, column);
  for (Row& row : m_rows) {
    // Texts can be fewer than columns: deleting a row's last column empties its texts, and the
    // next first column adds only a cell. The bound keeps the insertion inside the vector for such
    // rows.
    if (hadColumns) row.texts.insert(row.texts.begin() + std::min(at, static_cast<int>(row.texts.size())), QString());
    // Inserting may reallocate the cells, so pointers obtained from Cell before this call must be
    // fetched again.
    row.cells.insert(row.cells.begin() + std::min(at, static_cast<int>(row.cells.size())), cell);
  }
  endInsertColumns();
  return at;
}

bool CXListRowModel::DeleteColumn(int col) {
  if (!ValidColumn(col)) return false;
  beginRemoveColumns(QModelIndex(), col, col);
  m_columns.erase(m_columns.begin() + col);
  for (Row& row : m_rows) {
    if (col < static_cast<int>(row.texts.size())) row.texts.erase(row.texts.begin() + col);
    if (col < static_cast<int>(row.cells.size())) row.cells.erase(row.cells.begin() + col);
  }
  endRemoveColumns();
  return true;
}

int CXListRowModel::InsertRow(int row, const QString& text, const tagXLISTCTRL_CELL& cell) {
  if (row < 0) return -1;
  const int at = std::min(row, static_cast<int>(m_rows.size()));
  const size_t columns = m_columns.size();
  beginInsertRows(QModelIndex(), at, at);
  Row made;
  // One text is kept even without columns, so the text given here is not lost; it shows up once
  // column 0 is inserted. The cells do start empty then.
  made.texts.resize(std::max<size_t>(columns, 1));
  made.texts[0] = text;
  made.cells.assign(columns, cell);
  m_rows.insert(m_rows.begin() + at, std::move(made));
  endInsertRows();
  return at;
}

bool CXListRowModel::DeleteRow(int row) {
  if (!ValidRow(row)) return false;
  beginRemoveRows(QModelIndex(), row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
  return true;
}

void CXListRowModel::DeleteAllRows() {
  if (m_rows.empty()) return;
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

tagXLISTCTRL_CELL* CXListRowModel::Cell(int row, int col) {
  if (!ValidRow(row)) return nullptr;
  std::vector<tagXLISTCTRL_CELL>& cells = m_rows[static_cast<size_t>(row)].cells;
  return col >= 0 && col < static_cast<int>(cells.size()) ? &cells[static_cast<size_t>(col)] : nullptr;
}

const tagXLISTCTRL_CELL* CXListRowModel::Cell(int row, int col) const {
  return const_cast<CXListRowModel*>(this)->Cell(row, col);
}

int CXListRowModel::CellCount(int row) const {
  return ValidRow(row) ? static_cast<int>(m_rows[static_cast<size_t>(row)].cells.size()) : 0;
}

QString CXListRowModel::Text(int row, int col) const {
  if (!ValidRow(row)) return QString();
  const std::vector<QString>& texts = m_rows[static_cast<size_t>(row)].texts;
  return col >= 0 && col < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(col)] : QString();
}

bool CXListRowModel::SetText(int row, int col, const QString& text) {
  // The column must exist in the model, so the text of a row made before the first column can be
  // read with Text but not changed yet.
  if (!ValidRow(row) || !ValidColumn(col)) return false;
  std::vector<QString>& texts = m_rows[static_cast<size_t>(row)].texts;
  // Fills a short row with empty texts up to col; writing column 2 of a row with one text leaves
  // column 1 empty.
  if (col >= static_cast<int>(texts.size())) texts.resize(static_cast<size_t>(col) + 1);
  texts[static_cast<size_t>(col)] = text;
  const QModelIndex changed = index(row, col);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
  return true;
}

int CXListRowModel::ColumnFormat(int col) const {
  return ValidColumn(col) ? m_columns[static_cast<size_t>(col)].format : 0;
}
