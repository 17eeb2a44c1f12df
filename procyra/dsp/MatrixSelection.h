// Range normalisation and selections shared by the matrix code (internal).
#pragma once

#include "procyra/dsp/ComplexMat.h"

namespace dsp_detail {

// Normalises one range against a dimension of `size` elements, in place.
void NormalizeRange(tagMATRIX_OPERATOR_RANGE* range, int size);

// One dimension of a selection: indices start, start + step, ... (count of them).
struct Selection {
  int start = 0;
  int step = 1;
  int count = 0;  // never negative
  int At(int k) const { return start + k * step; }
};

// Builds the selection of one dimension: the whole dimension for a null
// range, otherwise the range normalised in place. An empty dimension
// (size <= 0) selects nothing, whatever the range.
Selection Select(tagMATRIX_OPERATOR_RANGE* range, int size);

// As Select for the default input range of a decimating plan: a null range
// becomes {0, size - 1, defaultStep}.
Selection SelectWithStep(tagMATRIX_OPERATOR_RANGE* range, int size, int defaultStep);

inline int MinCount(int a, int b) { return a < b ? a : b; }

// Fill rule: (re, im) unless both magnitudes are below 1e-16 (or not
// numbers), which gives exact zero.
inline tagComplex FillValue(double re, double im) {
  const bool keep = (re >= 1e-16 || re <= -1e-16) || (im >= 1e-16 || im <= -1e-16);
  return keep ? tagComplex{re, im} : tagComplex{0.0, 0.0};
}

}  // namespace dsp_detail
