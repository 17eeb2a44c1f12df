// Device bitmaps (HBITMAP) and regions (HRGN),
// owned by whoever made or received them and freed with DeleteObject.
//
// A bitmap's pixels are one block of rows, each padded to a multiple of 4
// bytes, in the byte order of its bit depth: 32 bpp B, G, R, A
// (QImage::Format_ARGB32), 24 bpp B, G, R (Format_BGR888), 16 bpp 5-5-5
// (Format_RGB555), 8 bpp indexed with a grey palette (Format_Indexed8).
// Rows run top-down for a positive height and bottom-up for a negative
// one; Graphics (UiGdiplus.h) and UiHBitmapImage always show the picture
// the right way up.
//
// A region is a QRegion; a window takes its shape with setMask.
//
// Objects are plain values of the module that made them and may be freed
// by another module. One thread per object.
#pragma once

#include "ui/UiWinTypes.h"

#include <QImage>
#include <QRegion>

#include <vector>

struct CUiGdiObject {
  virtual ~CUiGdiObject();
};

struct CUiBitmapObject : CUiGdiObject {
  QImage memory;          // the rows in memory order
  bool bottomUp = false;  // memory's first row is the picture's last
};

struct CUiRegionObject : CUiGdiObject {
  QRegion region;
};

using HGDIOBJ = CUiGdiObject*;
using HBITMAP = CUiBitmapObject*;
using HRGN = CUiRegionObject*;

// Frees a bitmap or a region. FALSE for null.
BOOL DeleteObject(HGDIOBJ object);

// A zeroed bitmap of width x |height| with bitsPerPixel 32, 24, 16 or 8;
// rows top-down for a positive height, bottom-up for a negative one. When
// bits is not null it receives the first byte of the rows (the memory
// lives as long as the bitmap). Null for a zero size or another depth.
// The two last arguments are unused.
HBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel, int unused1 = 0, int unused2 = 0);
// The picture of a bitmap, top row first (a copy); null for null.
QImage UiHBitmapImage(HBITMAP bitmap);

// A zeroed image (row padding included) of width x height; 8 bpp images
// get a grey palette. Null for a size below 1 or an invalid format.
QImage UiNewImage(int width, int height, QImage::Format format);
// The grey palette of 8 bpp images: entry i is (i, i, i).
QList<QRgb> UiGreyColorTable();

// A new region object holding region.
HRGN UiCreateRegion(const QRegion& region = QRegion());
// The region of an object; an empty region for null.
QRegion UiRegionOf(HRGN region);

// Collects one-pixel-high runs into a region, 2000 rectangles at a time
// (uniting a batch is far cheaper than uniting each run).
class CUiRunRegionBuilder {
public:
  // The run [x1, x2) of row y; rows come in ascending order.
  void AddRun(int x1, int x2, int y);
  QRegion Finish();

private:
  void Flush();
  std::vector<QRect> m_batch;
  QRegion m_region;
};

// The region of the pixels of image (converted to 32-bit ARGB) for which
// inside(QRgb) is true, built from each row's maximal runs.
template <class Inside>
QRegion UiRegionFromPixels(const QImage& image, Inside inside) {
  QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  CUiRunRegionBuilder builder;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    int x = 0;
    while (x < argb.width()) {
      while (x < argb.width() && !inside(row[x]))
        ++x;
      int start = x;
      while (x < argb.width() && inside(row[x]))
        ++x;
      if (x > start) builder.AddRun(start, x, y);
    }
  }
  return builder.Finish();
}
