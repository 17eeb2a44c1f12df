/*
 * Gives the register dialogs' lists their shared look and column widths. The scroll bar policy
 * comes first and the columns after it, because each width is computed from the client area at the
 * moment the column is added.
 */
#include "dialvex/regconfig/RegListSetUp.h"

#include "dialvex/controls/XListCtrl.h"

#include "ui/UiImageList.h"

#include <QComboBox>
#include <QStyle>

QSize RegListClientSize(const CXListCtrl* list) {
  QSize client = list->contentsRect().size();
  // Goes by the policy, not by whether the bar is visible, so the result also holds before the
  // list is shown.
  if (list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
    client.rwidth() -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  return client;
}

void RegListSetUp(CXListCtrl* list, CImageList* rowImages, int rowHeight, int headerHeight) {
  rowImages->Create(1, rowHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
  list->SetImageList(rowImages, LVSIL_SMALL);
  list->GetHeaderCtrl()->SetHeight(headerHeight);
  list->ModifyStyle(0, LVS_SINGLESEL);
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                         LVS_EX_SINGLEROW);
  list->SetSelectable(0);
}

void RegListAddColumn(CXListCtrl* list, const QString& title, double share, int format) {
  // For a client width of 405 the base is 400, and a share of 0.25 gives 100. Fractions are
  // dropped, so the columns together may end a few pixels short.
  const int width = RegListClientSize(list).width() - 5;
  list->InsertColumn(list->GetColumnCount(), title, format, static_cast<int>(width * share));
}

int RegListFillDropDown(QComboBox* combo, const std::vector<std::string>& items, int selected) {
  // Items are appended, so selected matches them only if the drop-down arrives empty.
  for (const std::string& text : items) combo->addItem(QString::fromStdString(text));
  combo->setCurrentIndex(selected);
  return 1;
}
