#include "commora/RectUtil.h"

int IsRectEqual(const RECT* a, const RECT* b) {
  if (!a || !b) return 0;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? 1 : 0;
}
