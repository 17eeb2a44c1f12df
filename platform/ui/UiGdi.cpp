/*
 * Creates, reads and frees in-memory bitmaps and regions behind pointer handles. CreateHBitmap
 * takes its zeroed rows from UiNewImage and records the row order, which UiHBitmapImage undoes
 * when it hands out a picture. Regions grow from pixel runs that AddRun collects and Flush unites
 * in batches; Finish must come last, since it adds the runs still waiting.
 */
#include "ui/UiGdi.h"

#include "commora/LargeBuffer.h"

#include <cstdlib>

CUiGdiObject::~CUiGdiObject() = default;

BOOL DeleteObject(HGDIOBJ object) {
  if (!object) return FALSE;
  delete object;
  return TRUE;
}

namespace {

QImage::Format DibFormat(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 32: return QImage::Format_ARGB32;
    case 24: return QImage::Format_BGR888;
    case 16: return QImage::Format_RGB555;
    case 8: return QImage::Format_Indexed8;
    default: return QImage::Format_Invalid;
  }
}

}  // namespace

HBITMAP CreateHBitmap(void** bits, int width, int height, int bitsPerPixel, int, int) {
  if (bits) *bits = nullptr;
  QImage::Format format = DibFormat(bitsPerPixel);
  // A negative height is valid and only selects the row order, so just zero is refused.
  if (width <= 0 || height == 0 || format == QImage::Format_Invalid) return nullptr;
  // QImage pads every row to 4 bytes, as device-independent bitmaps do.
  QImage memory = UiNewImage(width, std::abs(height), format);
  if (memory.isNull()) return nullptr;
  auto* bitmap = new CUiBitmapObject;
  bitmap->memory = std::move(memory);
  bitmap->bottomUp = height < 0;
  // The image was moved in, so nothing else shares its rows and bits() returns them without
  // detaching to a copy.
  if (bits) *bits = bitmap->memory.bits();
  return bitmap;
}

QList<QRgb> UiGreyColorTable() {
  QList<QRgb> grey(256);
  for (int i = 0; i < 256; ++i)
    grey[i] = qRgb(i, i, i);
  return grey;
}

QImage UiNewImage(int width, int height, QImage::Format format) {
  if (width < 1 || height < 1 || format == QImage::Format_Invalid) return QImage();
  // Rows padded to 4 bytes, as QImage pads them; the memory comes zeroed.
  const int depth = QImage::toPixelFormat(format).bitsPerPixel();
  // Rounds the row up to whole 32-bit words: 3 pixels at 24 bpp are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const qsizetype bytesPerLine = (qsizetype{width} * depth + 31) / 32 * 4;
  const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
  // Dividing back exposes a product that wrapped around size_t, which would give the image too
  // small a block.
  if (bytes / static_cast<size_t>(height) != static_cast<size_t>(bytesPerLine)) return QImage();
  auto* memory = static_cast<uchar*>(AllocateLargeZeroed(bytes));
  if (!memory) return QImage();
  struct Owned {
    void* memory;
    size_t bytes;
  };
  auto* owned = new Owned{memory, bytes};
  QImage image(
      memory, width, height, bytesPerLine, format,
      [](void* info) {
        auto* o = static_cast<Owned*>(info);
        FreeLargeZeroed(o->memory, o->bytes);
        delete o;
      },
      owned);
  // A null image has not taken over the rows, so its cleanup function will not run and both blocks
  // are freed here.
  if (image.isNull()) {
    FreeLargeZeroed(memory, bytes);
    delete owned;
    return image;
  }
  if (format == QImage::Format_Indexed8) image.setColorTable(UiGreyColorTable());
  return image;
}

QImage UiHBitmapImage(HBITMAP bitmap) {
  if (!bitmap) return QImage();
  // Both branches return separate pixels: writes through the pointer from CreateHBitmap bypass
  // QImage's copy-on-write and would show in a shared copy.
  return bitmap->bottomUp ? bitmap->memory.mirrored(false, true) : bitmap->memory.copy();
}

HRGN UiCreateRegion(const QRegion& region) {
  auto* object = new CUiRegionObject;
  object->region = region;
  return object;
}

QRegion UiRegionOf(HRGN region) { return region ? region->region : QRegion(); }

void CUiRunRegionBuilder::AddRun(int x1, int x2, int y) {
  m_batch.emplace_back(x1, y, x2 - x1, 1);
  if (m_batch.size() == 2000) Flush();
}

QRegion CUiRunRegionBuilder::Finish() {
  Flush();
  return m_region;
}

void CUiRunRegionBuilder::Flush() {
  if (m_batch.empty()) return;
  // The runs are sorted by row, then by x, never touch and are one pixel
  // high: the banded form setRects takes as it stands.
  QRegion part;
  part.setRects(m_batch.data(), static_cast<int>(m_batch.size()));
  m_region = m_region.united(part);
  m_batch.clear();
}
