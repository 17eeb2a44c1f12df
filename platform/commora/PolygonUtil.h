// Point-in-polygon test of the base library.
//
// A polygon is a closed chain of integer points (the last joins the first).
// Pure functions; any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

struct tagPOLYGON_POINT {
  int32_t x;
  int32_t y;
};

// 1 when (x, y) lies inside the polygon, 0 when it lies on one of its sides
// (a vertex included), -1 when it lies outside. Fewer than 3 points, or a
// null array, count as no polygon: -1.
COMMORA_API int IsPointInPolygonSides(double x, double y, const tagPOLYGON_POINT* points, int count);
