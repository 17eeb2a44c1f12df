/*
 * A horizontal QHeaderView with an item interface and its own painting. Widths live in the view;
 * text, format, parameter, bitmap and check state live in the model's header data, and GetItem and
 * SetItem translate between these and an HDITEM. paintEvent reads the visible sections back
 * through GetItem and passes those not marked owner-drawn to DrawItem, which puts the check box
 * left, the picture right and the text in what remains. Clicks are forwarded to a single listener.
 */
#include "dialvex/controls/XHeaderCtrl.h"

#include "ui/UiSysColors.h"
#include "ui/UiSysDraw.h"

#include <QAbstractItemView>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QStyleOptionHeader>

#include <algorithm>

IXHeaderCtrlListener::~IXHeaderCtrlListener() = default;
void IXHeaderCtrlListener::OnXHeaderCtrlItemClick(uint64_t, int) {}
void IXHeaderCtrlListener::OnXHeaderCtrlItemDblClick(uint64_t, int) {}

// The box is at most 20 by 20, set 2 pixels in from the left and centred in height. A 30 by 24
// rect at 0,0 gives a box at 2,2 of 20 by 20 and an inner square of 14 at 5,5; with t = 10 the
// tick runs from 19,7 down to 9,17 and back up to 5,12.
QRect DrawXCheckBox(QPainter* painter, const QRect& rect, bool ticked, COLORREF window, COLORREF frame,
                    COLORREF tick) {
  const int width = std::min(20, rect.width());
  const int height = std::min(20, rect.height());
  const QRect box(rect.left() + 2, rect.top() + (rect.height() - height) / 2, width, height);
  painter->fillRect(box, UiColorOf(window));
  UiFrameRect(painter, box, frame);
  if (ticked) {
    const QRect inner = box.adjusted(3, 3, -3, -3);
    const int w = inner.width();
    const int t = 3 * w / 4;
    const int right = inner.left() + w;
    const int top = inner.top() + (inner.height() - t) / 2;
    const QPoint points[] = {{right, top}, {right - t, top + t}, {inner.left(), top + 3 * w / 8}};
    // The caller goes on painting with its own pen, so the tick's pen and render hint are undone
    // afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(UiColorOf(tick), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter->drawPolyline(points, 3);
    painter->restore();
  }
  return box;
}

CXHeaderCtrl::CXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // A bare QHeaderView is not clickable and would not emit sectionClicked.
  setSectionsClickable(true);
  ReadColors();
  // Connected first: the listener hears of a click before the list does.
  connect(this, &QHeaderView::sectionClicked, this, [this](int item) {
    if (m_listener) m_listener->OnXHeaderCtrlItemClick(m_user, item);
  });
  connect(this, &QHeaderView::sectionDoubleClicked, this, [this](int item) {
    if (m_listener) m_listener->OnXHeaderCtrlItemDblClick(m_user, item);
  });
}

CXHeaderCtrl::~CXHeaderCtrl() = default;

void CXHeaderCtrl::ReadColors() {
  m_highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  m_shadow = GetSysColor(COLOR_BTNSHADOW);
  m_face = GetSysColor(COLOR_BTNFACE);
  m_text = GetSysColor(COLOR_BTNTEXT);
}

// The listener is not owned; it has to be replaced or set to null before it is destroyed. The user
// value is handed back unchanged with the clicks.
void CXHeaderCtrl::SetListener(IXHeaderCtrlListener* listener, uint64_t user) {
  m_listener = listener;
  m_user = user;
}

void CXHeaderCtrl::SetHeight(int height) {
  m_height = height;
  if (height > 0) {
    setFixedHeight(height);
  } else {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  updateGeometry();
  // The view places its viewport below the header.
  if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget()))
    QMetaObject::invokeMethod(view, "updateGeometries");
}

QSize CXHeaderCtrl::sizeHint() const {
  if (m_height > 0) return QSize(length(), m_height);
  // Every item is one line of text (a check box is no higher): the height
  // follows the font, without measuring each item as QHeaderView does.
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.text = QStringLiteral("Ag");
  const QSize text(0, fontMetrics().height());
  return QSize(length(), style()->sizeFromContents(QStyle::CT_HeaderSection, &option, text, this).height());
}

// Fills the fields named in the mask and leaves the others alone; a null item, a missing model or
// an index out of range returns 0 with nothing written.
BOOL CXHeaderCtrl::GetItem(int index, HDITEM* item) const {
  const QAbstractItemModel* source = model();
  if (!item || !source || index < 0 || index >= count()) return 0;
  if (item->mask & HDI_WIDTH) item->cxy = sectionSize(index);
  if (item->mask & HDI_TEXT) item->pszText = source->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString();
  if (item->mask & HDI_FORMAT) {
    // A model without a stored format gets left-aligned text; without HDF_STRING, DrawText would
    // draw nothing.
    QVariant format = source->headerData(index, Qt::Horizontal, XHEADER_FORMAT_ROLE);
    item->fmt = format.isValid() ? format.toInt() : HDF_STRING | HDF_LEFT;
  }
  if (item->mask & HDI_LPARAM) item->lParam = source->headerData(index, Qt::Horizontal, XHEADER_PARAM_ROLE).toLongLong();
  if (item->mask & HDI_BITMAP)
    item->hbm = source->headerData(index, Qt::Horizontal, Qt::DecorationRole).value<QImage>();
  if (item->mask & HDI_IMAGE) item->iImage = source->headerData(index, Qt::Horizontal, XHEADER_IMAGE_ROLE).toInt();
  return 1;
}

BOOL CXHeaderCtrl::SetItem(int index, const HDITEM& item) {
  QAbstractItemModel* source = model();
  if (!source || index < 0 || index >= count()) return 0;
  if (item.mask & HDI_WIDTH) resizeSection(index, item.cxy);
  if (item.mask & HDI_TEXT) source->setHeaderData(index, Qt::Horizontal, item.pszText, Qt::DisplayRole);
  if (item.mask & HDI_FORMAT) source->setHeaderData(index, Qt::Horizontal, item.fmt, XHEADER_FORMAT_ROLE);
  if (item.mask & HDI_LPARAM)
    source->setHeaderData(index, Qt::Horizontal, QVariant::fromValue<qlonglong>(item.lParam), XHEADER_PARAM_ROLE);
  if (item.mask & HDI_BITMAP) source->setHeaderData(index, Qt::Horizontal, item.hbm, Qt::DecorationRole);
  if (item.mask & HDI_IMAGE) source->setHeaderData(index, Qt::Horizontal, item.iImage, XHEADER_IMAGE_ROLE);
  viewport()->update();
  return 1;
}

void CXHeaderCtrl::paintEvent(QPaintEvent* event) {
  if (event->rect().isEmpty()) return;
  QPainter painter(viewport());
  painter.fillRect(event->rect(), UiColorOf(m_face));
  painter.setFont(font());
  painter.setPen(UiColorOf(m_text));
  const int bottom = viewport()->height();
  // Separators stand between visible sections, so hidden ones at the end must not count, or the
  // last visible section would get one too.
  int lastVisual = count() - 1;
  while (lastVisual >= 0 && isSectionHidden(logicalIndex(lastVisual)))
    --lastVisual;
  for (int visual = 0; visual <= lastVisual; ++visual) {
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical)) continue;
    HDITEM item;
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE;
    GetItem(logical, &item);
    const QRect rect(sectionViewportPosition(logical), 0, item.cxy, bottom);
    if (item.fmt & HDF_OWNERDRAW) {
      painter.save();
      QHeaderView::paintSection(&painter, rect, logical);
      painter.restore();
    } else {
      DrawItem(&painter, rect.adjusted(m_spacing, 0, -m_spacing, 0), item);
    }
    if (visual < lastVisual) {
      // The groove lies in the two columns after the section: one that is 100 wide at 0 has its
      // shadow at 100 and its highlight at 101.
      const int x = rect.left() + rect.width();
      painter.fillRect(QRect(x, 2, 1, bottom - 4), UiColorOf(m_shadow));
      painter.fillRect(QRect(x + 1, 2, 1, bottom - 4), UiColorOf(m_highlight));
    }
  }
  const int total = length();
  // Painted last, so the edge stays on top of the items; -offset() lets it scroll with them.
  if (total > 0) UiDraw3dRect(&painter, QRect(-offset(), 0, total + 1, bottom), m_highlight, m_shadow);
}

void CXHeaderCtrl::DrawItem(QPainter* painter, QRect rect, const HDITEM& item) {
  const int boxWidth = DrawCheckBox(painter, rect, item);
  if (boxWidth > 0) rect.setLeft(rect.left() + boxWidth + m_spacing);
  // A picture wider than the remaining space is left out whole and the text keeps that space. With
  // 50 pixels from x = 10, a picture 16 wide and a spacing of 4, the picture starts at 44 and the
  // text area ends at 39.
  if ((item.fmt & HDF_BITMAP) && !item.hbm.isNull() && rect.width() > 0 && item.hbm.width() <= rect.width()) {
    const QImage& picture = item.hbm;
    const int x = rect.left() + rect.width() - picture.width();
    painter->drawImage(QPoint(x, rect.top() + (rect.height() - picture.height()) / 2), picture);
    rect.setRight(rect.right() - picture.width() - m_spacing);
  }
  DrawText(painter, rect, item);
}

// Returns the width drawn, 0 for no box, and DrawItem moves the text by it. An iImage of 0 means
// no box, 2 a ticked one, other values an empty one; a non-zero lParam or a disabled header turns
// it grey.
int CXHeaderCtrl::DrawCheckBox(QPainter* painter, QRect rect, const HDITEM& item) {
  if (item.iImage == 0 || rect.width() <= 0) return 0;
  const bool live = isEnabled() && item.lParam == 0;
  // A square inside the header's raised edge, which is painted last and
  // would cut a box as high as the header.
  const int side = std::min({20, rect.height() - 4, rect.width()});
  if (side <= 0) return 0;
  const QRect area(rect.left(), rect.top() + (rect.height() - side) / 2, side, side);
  const QRect box = DrawXCheckBox(painter, area, item.iImage == 2, GetSysColor(COLOR_WINDOW),
                                  live ? kCheckFrameColor : kCheckGreyColor, live ? kCheckTickColor : kCheckGreyColor);
  return box.width();
}

int CXHeaderCtrl::DrawText(QPainter* painter, QRect rect, const HDITEM& item) {
  if (rect.width() <= 0 || !(item.fmt & HDF_STRING)) return 0;
  const int justify = item.fmt & HDF_JUSTIFYMASK;
  const UINT format = (justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT) | DT_VCENTER |
                      DT_END_ELLIPSIS;
  // The measuring call gets a copy, so rect keeps its full width for alignment and ellipsis; a
  // text 14 high in a rect 24 high then starts 5 pixels lower.
  QRect measured = rect;
  UiDrawText(painter, item.pszText, &measured, format | DT_CALCRECT);
  rect.setTop(rect.top() + (rect.height() - measured.height()) / 2);
  UiDrawText(painter, item.pszText, &rect, format);
  return std::clamp(painter->fontMetrics().horizontalAdvance(item.pszText), 0, rect.width());
}

void CXHeaderCtrl::changeEvent(QEvent* event) {
  if (UiIsSysColorChange(event)) ReadColors();
  QHeaderView::changeEvent(event);
}
