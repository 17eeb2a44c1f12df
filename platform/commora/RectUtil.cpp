/*
 * Clips and compares rectangles by their edges; clipping writes into the caller's rect.
 */
#include "commora/RectUtil.h"

#include <algorithm>

int BoundRect(RECT* rect, const RECT* bounds) {
  if (!rect || !bounds) return 0;
  rect->left = std::max(rect->left, bounds->left);
  rect->top = std::max(rect->top, bounds->top);
  rect->right = std::min(rect->right, bounds->right);
  rect->bottom = std::min(rect->bottom, bounds->bottom);
  if (rect->right > rect->left && rect->bottom > rect->top) return 1;
  // {3, 0, 5, 2} clipped to {0, 0, 3, 2} has no width left and becomes {3, 0, 3, 0}.
  rect->right = rect->left;
  rect->bottom = rect->top;
  return 0;
}

int IsRectEqual(const RECT* a, const RECT* b) {
  if (!a || !b) return 0;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? 1 : 0;
}
