// Feeds arbitrary bytes to the picture decoder as an encoded picture (a
// resource, a file, a skin), then does what the program does with a
// picture it got: copies, greys, scales and crops it, reads its pixels
// out and makes a region of it. Nothing may crash or read out of bounds,
// and a picture that decodes must have a size.
#include "dialvex/controls/GdiplusDraw.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Gdiplus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bitmap* bitmap = Gdiplus_LoadBitmapFromData(data, static_cast<unsigned>(size));
  if (!bitmap) return 0;
  int width = static_cast<int>(bitmap->GetWidth());
  int height = static_cast<int>(bitmap->GetHeight());
  if (width < 1 || height < 1) std::abort();
  // Large pictures decode; working them over takes too long per run.
  if (static_cast<int64_t>(width) * height <= 256 * 256) {
    for (Bitmap* made :
         {Gdiplus_CopyBitmap(bitmap), Gdiplus_Gray(bitmap), Gdiplus_ResizeBitmap(bitmap, 17, 9, 1, 0),
          Gdiplus_DisposeBitmapByMode(bitmap, 13, 21, 0, 0), Gdiplus_DisposeBitmapByMode(bitmap, 13, 21, 2, 0),
          Gdiplus_ModifyBitmapFormat(bitmap, PixelFormat24bppRGB)})
      Gdiplus_DeleteBitmap(made);
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    Gdiplus_GetBitmapBuffer(bitmap, nullptr, PixelFormat32bppARGB, pixels.data(), width * 4);
    DeleteObject(Gdiplus_CreateRgnFromBitmap(bitmap, 128));
    DeleteObject(Gdiplus_GetHBitmap(bitmap, 0xFF000000, 1));
  }
  Gdiplus_DeleteBitmap(bitmap);
  return 0;
}
