// Rectangles of the base library: left, top, right, bottom in pixels, the
// right and bottom edges exclusive. Pure functions; any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// Clips rect to bounds (their intersection). Returns 1 when something is
// left; 0 when nothing is (rect is then empty: right = left,
// bottom = top) or an argument is null.
COMMORA_API int BoundRect(RECT* rect, const RECT* bounds);
// 1 when a and b have the same four edges; 0 otherwise or when one is null.
COMMORA_API int IsRectEqual(const RECT* a, const RECT* b);
