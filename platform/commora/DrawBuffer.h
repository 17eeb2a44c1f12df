// Drawing on plain pixel buffers of the base library.
//
// A buffer is width x height pixels of bytesPerPixel bytes each, rows packed
// one after the other from the top (no row padding). A 32-bit pixel is the
// value 0xAARRGGBB in the machine's byte order. Nothing is allocated; the
// caller owns every buffer. Pure functions; any thread, one buffer per
// thread at a time.
#pragma once

#include "commora/CommoraExport.h"
#include "commora/PolygonUtil.h"

#include <cstdint>

// Stores colour in every pixel: its low bytesPerPixel bytes (1 to 4), least
// significant first. Nothing happens for a null buffer, a size below 1 or
// another pixel size.
COMMORA_API void DrawColorOnBuffer(void* buffer, int width, int height, int bytesPerPixel, uint32_t colour);

// Copies the whole source buffer onto dst with its top-left pixel at (x, y);
// what falls outside dst is left out. Both buffers have bytesPerPixel bytes
// a pixel (1 to 4). Nothing happens for null buffers or sizes below 1.
COMMORA_API void DrawBufferOnBuffer(void* dst, int dstWidth, int dstHeight, int x, int y, const void* src,
                                    int srcWidth, int srcHeight, int bytesPerPixel);

// Renders a poly-line into a coverage buffer of width x height bytes, one
// byte a pixel (0 none, 255 full), keeping at each pixel the larger of what
// it held and the line's coverage, so the caller clears it first.
//
// The line runs through points[0], points[1], ... (x = column, y = row);
// one point, or points that all coincide, give a round dot. A pixel centre
// within lineWidth / 2 of the line (at least 0.5, so a thin line stays one
// pixel wide and connected) is covered. The coverage fades along the line:
// headValue at the first point, tailValue at the last, linear in the length
// walked along the line between them (values are fractions of 255, clamped
// to 0..1). edgeWidth pixels beyond the half width the coverage falls
// linearly to 0 (0: a hard edge). Only pixels within max(lineWidth / 2,
// 0.5) + edgeWidth + 1 of the bounding box of a side (two consecutive
// points, or the one point) are written.
// Nothing happens for a null buffer or points, a count below 1 or a size
// below 1.
COMMORA_API void DrawGradualMultiLine(int width, int height, const tagPOLYGON_POINT* points, int count,
                                      double lineWidth, double tailValue, double headValue, double edgeWidth,
                                      uint8_t* coverage);
