// Difference-equation filter and averages shared inside the library.
// Re-entrant apart from what they change in place (stated per function).
#pragma once

// Filters count samples x into y (distinct arrays) from a zero state:
//   y[i] = sum_j b[j] x[i-j] - sum_{j>=1} a[j] y[i-j],  j < n.
// Unless a[0] lies within 1e-16 below 1 (or is exactly 1), all n elements of
// a and b are first divided in place by a[0]; a[0] is exactly 1 on return.
// n <= 0 writes zeros into y. a[0] = 0 gives infinities (callers never pass it).
void IIRFilter(const double* x, double* y, int count, double* a, double* b, int n);

// Mean of count values; 0 for count <= 0.
double CalcAverageValue(const double* values, int count);

// Mean of the sorted values first .. last - 1 (first and last clamped into
// 0 .. count - 1): 0 for no values or an empty window of two or more
// values; the single value for count 1; the plain mean of all values,
// unsorted, when the window reaches the last value (count - last < 2);
// otherwise sorts all values ascending in place first.
double CalcTrimmedAverageValue(double* values, int count, int first, int last);
