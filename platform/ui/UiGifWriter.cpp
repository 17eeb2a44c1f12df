/*
 * Splits the picture into colour planes, lets giflib reduce them to a palette and one index per
 * pixel, and then sends the screen descriptor, an optional transparency block and the rows to the
 * device. That order is fixed by the format; the first failure clears ok, which skips the steps
 * after it.
 */
#include "ui/UiGifWriter.h"

#include <gif_lib.h>

#include <cstddef>
#include <vector>

namespace {

constexpr int kMaxSide = 65535;
constexpr int kPaletteSize = 256;
constexpr int kTransparentIndex = kPaletteSize - 1;

// QIODevice::write gives -1 on an error while giflib expects a count of bytes, so an error becomes
// 0.
int WriteToDevice(GifFileType* gif, const GifByteType* data, int length) {
  auto* device = static_cast<QIODevice*>(gif->UserData);
  const qint64 written = device->write(reinterpret_cast<const char*>(data), length);
  return written < 0 ? 0 : static_cast<int>(written);
}

}  // namespace

bool UiWriteGif(const QImage& image, QIODevice* device) {
  if (!device || image.isNull() || image.width() > kMaxSide || image.height() > kMaxSide) return false;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width(), height = argb.height();
  // Counted in size_t because the largest picture, 65535 x 65535, has 4294836225 pixels, too many
  // for an int.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  std::vector<bool> clear(count);
  bool transparent = false;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      red[i] = static_cast<GifByteType>(qRed(row[x]));
      green[i] = static_cast<GifByteType>(qGreen(row[x]));
      blue[i] = static_cast<GifByteType>(qBlue(row[x]));
      clear[i] = qAlpha(row[x]) == 0;
      transparent = transparent || clear[i];
    }
  }
  // A transparent picture keeps the last index free for its clear pixels.
  int colours = transparent ? kTransparentIndex : kPaletteSize;
  GifColorType palette[kPaletteSize] = {};
  if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                        green.data(), blue.data(), indices.data(), palette) != GIF_OK)
    return false;
  // The quantizer gave clear pixels a colour index from 0 to 254 as well; 255 replaces it here.
  if (transparent)
    for (size_t i = 0; i < count; ++i)
      if (clear[i]) indices[i] = kTransparentIndex;

  int error = 0;
  GifFileType* gif = EGifOpen(device, &WriteToDevice, &error);
  if (!gif) return false;
  // Must come before the screen descriptor, which writes the version out.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(kPaletteSize, palette);
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  if (ok && transparent) {
    // The block applies to the image that follows it, so it goes before the image descriptor.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, kTransparentIndex};
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(gif, &indices[static_cast<size_t>(y) * static_cast<size_t>(width)], width) == GIF_OK;
  // Runs after a failure too, since it frees gif; it also writes the trailer, so its own failure
  // counts. The map is still ours to free, as giflib works on a copy.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}
