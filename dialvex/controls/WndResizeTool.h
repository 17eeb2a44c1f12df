// CWndResizeTool: remembers where a window's child widgets sit and which
// fonts they use, and lays them out again in proportion to a new client
// size. Init records every descendant (depth first: a widget, then its own
// children); Resize scales the recorded rectangles by the width and
// height factors and the fonts by the smaller one, always from the
// recorded values, so resizing back restores the layout exactly. Widgets
// destroyed after Init are skipped.
//
// The owning dialog calls Init once its controls exist and Resize from its
// resizeEvent. GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

// Lets an owner keep widgets out of the re-layout. Both answer TRUE by
// default.
class IWndResizeFilter {
public:
  virtual ~IWndResizeFilter() = default;
  virtual BOOL CanMoveWindow(QWidget* window, uint64_t context) {
    (void)window, (void)context;
    return TRUE;
  }
  virtual BOOL CanRescaleFont(QWidget* window, uint64_t context) {
    (void)window, (void)context;
    return TRUE;
  }
};

class CWndResizeTool {
public:
  // filter (not owned) may be null; keepAspect scales both directions by
  // the smaller factor.
  explicit CWndResizeTool(IWndResizeFilter* filter = nullptr, uint64_t context = 0, BOOL keepAspect = FALSE);
  virtual ~CWndResizeTool();
  CWndResizeTool(const CWndResizeTool&) = delete;
  CWndResizeTool& operator=(const CWndResizeTool&) = delete;

  // Forgets earlier records and records parent's client size and every
  // descendant widget that is not a window of its own.
  void Init(QWidget* parent);
  // Lays the records out for a client size cx x cy: rectangles scaled by
  // fx = cx / recorded width and fy = cy / recorded height (truncated),
  // fonts by min(fx, fy). Writes the factors (1 when nothing was done).
  // FALSE before Init, and when the recorded size had no width or height
  // (a window not laid out yet).
  BOOL Resize(int cx, int cy, double* pfx = nullptr, double* pfy = nullptr);

private:
  struct Record {
    QPointer<QWidget> window;
    QRect rect;      // in its parent's client coordinates, as recorded
    QFont font;      // its own font as recorded
    int fontPixels;  // that font's height in pixels; 0: it had no own font
  };
  void RecordChildren(QWidget* window);

  IWndResizeFilter* m_filter;
  uint64_t m_context;
  BOOL m_initialised = FALSE;
  BOOL m_keepAspect;
  QPointer<QWidget> m_parent;
  std::vector<Record> m_records;
  int m_width = 0;
  int m_height = 0;
};
