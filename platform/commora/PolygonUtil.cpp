#include "commora/PolygonUtil.h"

int IsPointInPolygonSides(double x, double y, const tagPOLYGON_POINT* points, int count) {
  if (!points || count < 3) return -1;
  bool inside = false;
  for (int i = 0, j = count - 1; i < count; j = i++) {
    const double xi = points[i].x, yi = points[i].y;
    const double xj = points[j].x, yj = points[j].y;
    // On the side from j to i: collinear and within its bounding box.
    const double cross = (xi - xj) * (y - yj) - (yi - yj) * (x - xj);
    if (cross == 0.0 && x >= (xi < xj ? xi : xj) && x <= (xi > xj ? xi : xj) && y >= (yi < yj ? yi : yj) &&
        y <= (yi > yj ? yi : yj))
      return 0;
    // Crossing of a ray towards +x (half-open in y so vertices count once).
    if ((yi > y) != (yj > y)) {
      const double xCross = xj + (y - yj) * (xi - xj) / (yi - yj);
      if (x < xCross) inside = !inside;
    }
  }
  return inside ? 1 : -1;
}
