// CXHeaderCtrl: the column header of CXListCtrl (usable under any item
// view), painted by itself: flat items in the button colours, a check box
// at the left of any column that has one, the text, an optional picture at
// the right, two-pixel separators and a 3-D frame. It can be given a fixed
// height, and tells an optional IXHeaderCtrlListener of item clicks and
// double clicks (before anyone else connected to the header's signals).
//
// A column's fields live in the model's horizontal header data (HDITEM
// below; GetItem and SetItem read and write them): the text
// (Qt::DisplayRole), the format (XHEADER_FORMAT_ROLE, HDF_* bits), the
// check state (XHEADER_IMAGE_ROLE: 0 no check box, 1 unchecked, 2
// checked; the image index of a header item), XHEADER_PARAM_ROLE (nonzero
// greys the column's check box) and a picture (Qt::DecorationRole, a
// QImage, shown with HDF_BITMAP).
//
// Derived classes may replace DrawItem, DrawCheckBox and DrawText; items
// with HDF_OWNERDRAW are drawn by QHeaderView's own paintSection.
//
// Threads: GUI thread only.
#pragma once

#include "ui/UiWinTypes.h"

#include <QHeaderView>
#include <QImage>
#include <QString>

#include <cstdint>

class QPainter;

// Header item fields.
constexpr UINT HDI_WIDTH = 0x0001;
constexpr UINT HDI_TEXT = 0x0002;
constexpr UINT HDI_FORMAT = 0x0004;
constexpr UINT HDI_LPARAM = 0x0008;
constexpr UINT HDI_BITMAP = 0x0010;
constexpr UINT HDI_IMAGE = 0x0020;

// Header item formats.
constexpr int HDF_LEFT = 0x0000;
constexpr int HDF_RIGHT = 0x0001;
constexpr int HDF_CENTER = 0x0002;
constexpr int HDF_JUSTIFYMASK = 0x0003;
constexpr int HDF_BITMAP = 0x2000;
constexpr int HDF_STRING = 0x4000;
constexpr int HDF_OWNERDRAW = 0x8000;

// The model roles of the header fields that Qt has no role for.
constexpr int XHEADER_FORMAT_ROLE = Qt::UserRole + 0x7100;
constexpr int XHEADER_IMAGE_ROLE = Qt::UserRole + 0x7101;
constexpr int XHEADER_PARAM_ROLE = Qt::UserRole + 0x7102;

struct HDITEM {
  UINT mask = 0;     // HDI_* fields to read or write
  int cxy = 0;       // width in pixels
  QString pszText;
  int fmt = 0;       // HDF_*; without a stored format HDF_STRING | HDF_LEFT
  int64_t lParam = 0;
  QImage hbm;        // the picture of HDF_BITMAP
  int iImage = 0;    // the column check state
};

class IXHeaderCtrlListener {
public:
  virtual ~IXHeaderCtrlListener();
  virtual void OnXHeaderCtrlItemClick(uint64_t user, int item);
  virtual void OnXHeaderCtrlItemDblClick(uint64_t user, int item);
};

// The check box of a header column or a list cell: a box min(20, width)
// wide and min(20, height) high at rect's left + 2, centred vertically,
// filled with window and framed in frame; ticked, a two-pixel tick in tick.
// Returns the box.
QRect DrawXCheckBox(QPainter* painter, const QRect& rect, bool ticked, COLORREF window, COLORREF frame, COLORREF tick);

class CXHeaderCtrl : public QHeaderView {
public:
  static constexpr COLORREF kCheckFrameColor = 0x00996633;  // RGB(51, 102, 153)
  static constexpr COLORREF kCheckTickColor = 0x00339933;   // RGB(51, 153, 51)
  static constexpr COLORREF kCheckGreyColor = 0x00CCCCCC;   // RGB(204, 204, 204)

  explicit CXHeaderCtrl(QWidget* parent = nullptr);
  ~CXHeaderCtrl() override;

  // The owner keeps the listener alive while the header exists; null
  // switches the calls off.
  void SetListener(IXHeaderCtrlListener* listener, uint64_t user);
  // A fixed height in pixels; 0 or below: the style's own.
  void SetHeight(int height);
  int GetHeight() const { return m_height; }
  // The text margin inside an item, also the gap after a check box and
  // before a picture (6).
  int GetSpacing() const { return m_spacing; }
  void SetSpacing(int spacing) { m_spacing = spacing; }

  int GetItemCount() const { return count(); }
  // The fields of item (a column) named by item->mask. 0 without a
  // model or for an index out of range.
  BOOL GetItem(int index, HDITEM* item) const;
  BOOL SetItem(int index, const HDITEM& item);

  QSize sizeHint() const override;

protected:
  // One ordinary item in rect (already inside the margins).
  virtual void DrawItem(QPainter* painter, QRect rect, const HDITEM& item);
  // The width drawn; 0 for an item without a check box or without room.
  virtual int DrawCheckBox(QPainter* painter, QRect rect, const HDITEM& item);
  // The width the text took, from 0 to rect's width.
  virtual int DrawText(QPainter* painter, QRect rect, const HDITEM& item);

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void ReadColors();

  IXHeaderCtrlListener* m_listener = nullptr;
  uint64_t m_user = 0;
  int m_height = -1;
  int m_spacing = 6;
  COLORREF m_highlight = 0;
  COLORREF m_shadow = 0;
  COLORREF m_face = 0;
  COLORREF m_text = 0;
};
