// The layout check's measure of list headers: UiLayoutFaults reads column
// titles from the model with the style's margins, while the header draws its
// own titles with its spacing on both sides. Header only; for tests.
#pragma once

#include "dialvex/controls/XHeaderCtrl.h"

#include <QFontMetrics>
#include <QStringList>
#include <QWidget>

#include <algorithm>

// Titles of the visible headers under root that their drawing would cut.
inline QStringList XHeaderCutTitles(const QWidget* root) {
  QStringList faults;
  for (const CXHeaderCtrl* header : root->findChildren<const CXHeaderCtrl*>()) {
    if (!header->isVisibleTo(root)) continue;
    const QFontMetrics fm(header->font());
    for (int col = 0; col < header->count(); ++col) {
      if (header->isSectionHidden(col)) continue;
      HDITEM item;
      item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
      header->GetItem(col, &item);
      if (!(item.fmt & HDF_STRING) || item.pszText.isEmpty() || item.iImage != 0) continue;
      int widest = 0;  // a title may be drawn on several lines
      for (const QString& line : item.pszText.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
      const int needed = widest + 2 * header->GetSpacing();
      if (needed > item.cxy)
        faults.append(QStringLiteral("%1: column title '%2' cut (%3 > %4)")
                          .arg(header->parentWidget() ? header->parentWidget()->objectName() : QString(), item.pszText)
                          .arg(needed)
                          .arg(item.cxy));
    }
  }
  return faults;
}
