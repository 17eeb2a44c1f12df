/*
 * Scales a widget tree from one snapshot. Init walks the tree into m_records and keeps the
 * parent's size as the divisor; Resize multiplies the snapshot and never writes to it, so
 * truncation does not build up over repeated calls. Widgets added after Init are left out until
 * Init runs again.
 */
#include "dialvex/controls/WndResizeTool.h"

#include <algorithm>
#include <cmath>

CWndResizeTool::CWndResizeTool(IWndResizeFilter* filter, uint64_t context, BOOL keepAspect)
    : m_filter(filter), m_context(context), m_keepAspect(keepAspect) {}

CWndResizeTool::~CWndResizeTool() = default;

void CWndResizeTool::Init(QWidget* parent) {
  m_records.clear();
  m_initialised = FALSE;
  if (!parent) return;
  m_width = parent->width();
  m_height = parent->height();
  RecordChildren(parent);
  m_initialised = TRUE;
  m_parent = parent;
}

void CWndResizeTool::RecordChildren(QWidget* window) {
  for (QObject* object : window->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    // Skipping a window also skips everything below it, since the recursion is further down.
    if (!child || child->isWindow()) continue;
    Record record{child, child->geometry(), QFont(), 0};
    // A widget without its own font keeps fontPixels 0, so Resize sets no font on it and it goes
    // on inheriting.
    if (child->testAttribute(Qt::WA_SetFont)) {
      record.font = child->font();
      // As a font's height in pixels: a point size on this screen.
      record.fontPixels = record.font.pixelSize() > 0
                              ? record.font.pixelSize()
                              : static_cast<int>(std::lround(record.font.pointSizeF() * child->logicalDpiY() / 72));
    }
    m_records.push_back(record);
    RecordChildren(child);
  }
}

BOOL CWndResizeTool::Resize(int cx, int cy, double* pfx, double* pfy) {
  if (pfx) *pfx = 1;
  if (pfy) *pfy = 1;
  if (!m_initialised || m_width <= 0 || m_height <= 0) return FALSE;
  double sx = static_cast<double>(cx) / m_width;
  double sy = static_cast<double>(cy) / m_height;
  double m = std::min(sx, sy);
  if (m_keepAspect) sx = sy = m;
  for (const Record& record : m_records) {
    QWidget* window = record.window;
    if (!window) continue;
    if (!m_filter || m_filter->CanMoveWindow(window, m_context)) {
      int left = static_cast<int>(record.rect.left() * sx);
      int top = static_cast<int>(record.rect.top() * sy);
      // QRect's right() is the last column inside, hence + 1. Scaling both edges keeps touching
      // neighbours touching: x 10, width 50 at 1.665 gives 16 to 99, width 83.
      int right = static_cast<int>((record.rect.right() + 1) * sx);
      int bottom = static_cast<int>((record.rect.bottom() + 1) * sy);
      window->setGeometry(left, top, right - left, bottom - top);
    }
    if (record.fontPixels != 0 && (!m_filter || m_filter->CanRescaleFont(window, m_context))) {
      QFont font = record.font;
      font.setPixelSize(std::max(1, static_cast<int>(record.fontPixels * m)));
      window->setFont(font);
    }
  }
  if (m_parent) m_parent->update();
  if (pfx) *pfx = sx;
  if (pfy) *pfy = sy;
  return TRUE;
}
