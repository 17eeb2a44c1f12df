// Smooth curve through a polyline, rasterised into pixels (exported under a
// plain name).
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/ProcyraExport.h"

// Packs a pixel the way GetBezierPoint reads and writes points: x in the low
// 32 bits, y in the high 32 bits, both signed.
inline uint64_t BezierPackPoint(int x, int y) {
  return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}
inline int BezierPointX(uint64_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p)); }
inline int BezierPointY(uint64_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p >> 32)); }

// Reads the points (packed items, container order) and appends to out the
// pixels of one cubic Bezier segment between each pair of neighbours, with
// control points from the neighbouring midpoints, about one sample per pixel
// of Manhattan distance, each segment from its start point to its end point.
// Pixels outside width x height are dropped. With a mask (width x height
// bytes, row-major, 0 free, 1 produced) a pixel already marked is skipped
// and a produced one is marked; without one a pixel may repeat. Fewer than
// two points, or a null container, produce nothing. Stateless.
VRX_C_EXPORT void GetBezierPoint(CPtrCtrl* points, CPtrCtrl* out, int width, int height, unsigned char* mask);
