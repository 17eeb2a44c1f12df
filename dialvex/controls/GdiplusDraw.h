// The drawing functions Gdiplus_*: plain exported names that both
// libdialvex.so and scoutra carry, compiled from this one source. Each
// module's own calls bind to its own copy (dialvex links with
// -Bsymbolic-functions; scoutra's copies are the program's own).
//
// Bitmaps (UiGdiplus.h) returned by these functions belong to the caller,
// who frees them with Gdiplus_DeleteBitmap; a function returns null
// instead of a bitmap it could not make. New bitmaps are 32-bit ARGB
// unless said otherwise. Regions and device bitmaps (UiGdi.h) belong to the
// caller and are freed with DeleteObject. RECT edges right and bottom are
// exclusive. Failures of a call on a bitmap go into its last status,
// which Gdiplus_BitmapOK and Gdiplus_BitmapLastError read and clear.
//
// Picture types: 0 BMP, 1 JPEG, 2 GIF, 3 TIFF, 4 PNG. Encoders are the
// image writers installed with Qt, by MIME type; there is no GIF writer,
// so "image/gif" finds no encoder and GIF saves fail. Decoders read BMP,
// GIF, JPEG, PNG, TIFF and ICO data, recognised by content; a picture
// decodes completely before the call returns. Opaque pictures load as
// 24 bpp, pictures with alpha as 32-bit ARGB, palette pictures as 8 bpp
// indexed.
//
// Paths and texts: wide forms are UTF-32, narrow forms UTF-8.
// Threads: GUI thread for drawing on widgets; bitmaps that are not shown
// may be worked on by one thread each.
#pragma once

#include "dialvex/controls/DialvexExport.h"
#include "ui/UiGdi.h"
#include "ui/UiGdiplus.h"
#include "ui/UiModule.h"

#include <cstdint>

// The class id of an image encoder.
struct CLSID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// What Gdiplus_Init hands out and Gdiplus_DeInit takes back.
struct tagGDIPLUS_CONTEXT {
  uintptr_t token;  // nonzero while started
};

extern "C" {

// Start-up and shut-down. Drawing needs no start-up here; the pair is
// kept so owners can bracket their drawing as before.
VRX_DRAWING_API tagGDIPLUS_CONTEXT* Gdiplus_Init();
VRX_DRAWING_API void Gdiplus_DeInit(tagGDIPLUS_CONTEXT* context);

// Encoders: 1 and the encoder's id in *out when an installed encoder has
// the MIME type (case ignored), else 0.
VRX_DRAWING_API int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, CLSID* out);
VRX_DRAWING_API int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, CLSID* out);
// By picture type: 1 "image/jpeg", 2 "image/gif", 3 "image/tiff",
// 4 "image/png", any other "image/bmp".
VRX_DRAWING_API int Gdiplus_GetEncoderClsidByPictureType(int pictureType, CLSID* out);
// The picture type of a file name's extension, case ignored: "bmp" 0,
// "jpeg" or "jpg" 1, "gif" 2, "tiff" 3, anything else 4 (".tif" too).
VRX_DRAWING_API int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* fileName);
VRX_DRAWING_API int Gdiplus_GetPictureTypeByFileNameA(const char* fileName);
// Writes the picture srcPath as pictureType under a new name
// "Temp_<YYYYMMDD_hhmmss>.<jpg|gif|tif|png|bmp>" in the working folder,
// which goes into outPath (room for 32 characters needed). 1 when saved;
// 0 for null paths, an unreadable source or a failed save. Type 3 writes
// real TIFF data.
VRX_DRAWING_API int Gdiplus_ConvertImageFormatW(const wchar_t* srcPath, wchar_t* outPath, int pictureType);
// The same; the generated name is not handed back.
VRX_DRAWING_API int Gdiplus_ConvertImageFormatA(const char* srcPath, const char* outPath, int pictureType);

// Making bitmaps.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_CreateBitmap(int width, int height, Gdiplus::PixelFormat format);
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_CreateColorBmp(int width, int height, Gdiplus::ARGB colour);
// Same size, format and pixels.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_CopyBitmap(Gdiplus::Bitmap* src);
// Same size in format; alpha blends onto black in formats without alpha.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_ModifyBitmapFormat(Gdiplus::Bitmap* src, Gdiplus::PixelFormat format);
// A device bitmap of src's size and bits per pixel, filled with background
// (its alpha ignored) with src drawn over it; rows bottom-up when
// reverseRows is nonzero.
VRX_DRAWING_API HBITMAP Gdiplus_GetHBitmap(Gdiplus::Bitmap* src, Gdiplus::ARGB background, int reverseRows);
// Copies area (null: all; clipped to the bitmap) in format into out, one
// row every outStride bytes, each row ((width x bits + 31) / 32) x 4
// bytes. 1 when copied; 0 for null arguments, or (status set) an area
// outside the bitmap or a format this layer lacks.
VRX_DRAWING_API int Gdiplus_GetBitmapBuffer(Gdiplus::Bitmap* src, const RECT* area, Gdiplus::PixelFormat format,
                                            Gdiplus::BYTE* out, int outStride);

// Scaling and cropping; sizes below 1 give null.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_StretchBitmap(Gdiplus::Bitmap* src, int width, int height);
// mode 0 stretches to width x height; 1 fits inside, 2 covers, 3 matches
// the width, 4 the height, keeping the aspect ratio (the result takes the
// scaled size); the result starts filled with background.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_ResizeBitmap(Gdiplus::Bitmap* src, int width, int height, int mode,
                                                      Gdiplus::ARGB background);
// A width x height picture from src: mode 0 the centred crop at the
// target's aspect ratio, scaled; 1 Gdiplus_ResizeBitmap mode 1; 2 src
// tiled unscaled from the top-left; 3 src unscaled in the middle of
// background (cut evenly when larger); 4 stretched. Other modes: null.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_DisposeBitmapByMode(Gdiplus::Bitmap* src, int width, int height, int mode,
                                                             Gdiplus::ARGB background);
// src's part (x, y, width, height) scaled into a new bitmap of outSize
// (null: width x height).
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmap(Gdiplus::Bitmap* src, int x, int y, int width, int height,
                                                             const Gdiplus::Size* outSize);
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Gdiplus::Bitmap* src, const RECT* rect,
                                                                   const Gdiplus::Size* outSize);
// Same size and format: 24-bit and 32-bit ARGB pixels become grey
// (77 R + 150 G + 29 B) >> 8, alpha kept; 8-bit indexed pictures are
// copied; other formats stay as created (black).
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_Gray(Gdiplus::Bitmap* src);

// 1 (right-to-left text) for the languages 1025 and 1037, else 0.
VRX_DRAWING_API int Gdiplus_GetStringFormat(int languageId);
// Anti-aliased text in a solid colour (null: black); null format and font
// allowed. Nothing for a null surface or an empty text.
VRX_DRAWING_API void Gdiplus_DrawText(Gdiplus::Graphics* g, const wchar_t* text, const Gdiplus::RectF* layout,
                                      const Gdiplus::Color* colour, const Gdiplus::StringFormat* format,
                                      const Gdiplus::Font* font);
// The largest size in points from maxSize down at which text, in face and
// style (FontStyle bits), fits box unbounded; 0 when not even 1 does.
VRX_DRAWING_API int Gdiplus_CalcFontSize(Gdiplus::Graphics* g, const wchar_t* text, Gdiplus::Size box,
                                         const wchar_t* face, int maxSize, int style,
                                         const Gdiplus::StringFormat* format);
// srcRect (null: all) of src into dest: mode 0 the centred crop at dest's
// aspect ratio, stretched; 1 fitted inside and centred; 2 tiles from the
// surface's origin, cut at dest's width and height (an edge tile gets the
// whole source squeezed into what is left); 3 the middle part unscaled,
// placed from the surface's origin; any other mode stretched.
VRX_DRAWING_API void Gdiplus_DrawBitmap(Gdiplus::Graphics* g, const RECT* dest, Gdiplus::Bitmap* src,
                                        const RECT* srcRect, int mode);
// Drawn with its alpha times alpha / 256: stretched onto dest, or (stretch
// 0) the unscaled part that fits, from srcRect's top-left, centred in dest.
VRX_DRAWING_API void Gdiplus_DrawAlphaBitmap(Gdiplus::Graphics* g, const RECT* dest, Gdiplus::Bitmap* src,
                                             const RECT* srcRect, int stretch, Gdiplus::BYTE alpha);
VRX_DRAWING_API void Gdiplus_FillRect(Gdiplus::Graphics* g, const RECT* rect, const Gdiplus::Brush* brush);
VRX_DRAWING_API void Gdiplus_FillRect2(Gdiplus::Graphics* g, const RECT* rect, Gdiplus::ARGB colour);
// Even-odd fill; fewer than 3 points draw nothing.
VRX_DRAWING_API void Gdiplus_FillPolygon(Gdiplus::Graphics* g, const Gdiplus::Point* points, int count,
                                         const Gdiplus::Brush* brush);
// An outline that stays inside rect: drawn at (left, top) with width
// right - left - penWidth and height bottom - top - penWidth.
VRX_DRAWING_API void Gdiplus_DrawRect(Gdiplus::Graphics* g, const RECT* rect, Gdiplus::ARGB colour, float penWidth);

// Loading.
// A bitmap over the caller's pixel rows (not copied; they must outlive
// it). Null for null bits, a size or stride of 0 or below, or a stride
// shorter than a row.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromImageBits(void* bits, int width, int height, int stride,
                                                                 Gdiplus::PixelFormat format);
// Encoded picture bytes; null for null data, size 0, or data that does not
// decode (a truncated file included).
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromData(const void* data, unsigned size);
// Resource id of typeName ("PNG") of module (null: the calling module's),
// decoded; width or height -1 keeps the decoded size, otherwise it goes
// through Gdiplus_ResizeBitmap(width, height, mode, background). Null for
// a null type, an id of 0 (the narrow form: also below 0) or a missing or
// undecodable resource.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceW(HINSTANCE module, const wchar_t* typeName, int id,
                                                                 int width, int height, int mode,
                                                                 Gdiplus::ARGB background);
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceA(HINSTANCE module, const char* typeName, int id,
                                                                 int width, int height, int mode,
                                                                 Gdiplus::ARGB background);
// Null for a null path, a missing file or one that does not decode.
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path);
VRX_DRAWING_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path);

// Saves with the encoder of the path's picture type (a ".tif" name gets
// PNG data). 1 when saved; 0 when there is no encoder or the write
// failed, which leaves an existing file as it was.
VRX_DRAWING_API int Gdiplus_SaveBitmapToFileW(Gdiplus::Bitmap* bmp, const wchar_t* path);
VRX_DRAWING_API int Gdiplus_SaveBitmapToFileA(Gdiplus::Bitmap* bmp, const char* path);

// The region of the pixels whose alpha is at least alphaThreshold (empty
// when none); null for a null source.
VRX_DRAWING_API HRGN Gdiplus_CreateRgnFromBitmap(Gdiplus::Bitmap* src, Gdiplus::BYTE alphaThreshold);
// In area (null: all; clipped to the bitmap), every pixel whose alpha a
// has low <= a <= high gets alpha; colours stay. An area outside the
// bitmap sets its status.
VRX_DRAWING_API void Gdiplus_SetBitmapAlpha(Gdiplus::Bitmap* bmp, const RECT* area, Gdiplus::BYTE alpha, int low,
                                            int high);

// 1 when bmp is not null and its last status was Ok; clears the status.
VRX_DRAWING_API int Gdiplus_BitmapOK(Gdiplus::Bitmap* bmp);
// The last status, then cleared; GenericError for null.
VRX_DRAWING_API Gdiplus::Status Gdiplus_BitmapLastError(Gdiplus::Bitmap* bmp);
VRX_DRAWING_API void Gdiplus_DeleteBitmap(Gdiplus::Bitmap* bmp);

}  // extern "C"
