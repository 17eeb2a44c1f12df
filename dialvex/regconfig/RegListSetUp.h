// The set-up the register dialogs' lists share (the default profile and
// multi-wave lists): rows and header of given heights, single selection,
// grid lines, full-row drawing, rows that cannot be selected, and columns
// sized as shares of the client width.
//
// GUI thread only.
#pragma once

#include <QSize>
#include <QString>

#include <string>
#include <vector>

class CImageList;
class CXListCtrl;
class QComboBox;

// The list's client area as the window system counts it: inside the
// frame, the header included, left of the vertical scroll bar when that
// is always shown (set the scroll bar policy first).
QSize RegListClientSize(const CXListCtrl* list);
// Rows rowHeight pixels high (through rowImages, a list of 1-pixel-wide
// pictures the dialog keeps alive), the header headerHeight high, and the
// shared styles.
void RegListSetUp(CXListCtrl* list, CImageList* rowImages, int rowHeight, int headerHeight);
// Appends a column of title, share x (client width - 5) pixels wide.
void RegListAddColumn(CXListCtrl* list, const QString& title, double share, int format);
// A cell's drop-down: items (UTF-8) with selected (-1: none) current.
// Returns 1 (the list opens it).
int RegListFillDropDown(QComboBox* combo, const std::vector<std::string>& items, int selected);
