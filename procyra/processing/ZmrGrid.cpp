/*
 * Takes a range-Doppler map to object positions in steps that hand keys or cell indices to each
 * other. The first CFAR gives keys, the projection turns them into grid cells with strength and
 * velocity, and the accumulation spreads just the cells listed for it. The second CFAR marks the
 * cells of a grid in a byte map, whose connected groups become keys again. Both CFARs read their
 * training sums from a summed-area table, so each window costs a few lookups. What lasts between
 * calls belongs to the caller.
 */
#include "procyra/processing/ZmrGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Summed-area table of f over rows x cols: (rows + 1) x (cols + 1) sums of
// the cells above and left of each corner.
class CAreaSums {
public:
  template <typename F>
  CAreaSums(int rows, int cols, std::vector<double>* storage, F f) : m_stride(cols + 1), m_sums(storage) {
    // The extra first row and column stay zero, so a box touching the map's edge needs no special
    // case.
    m_sums->assign(size_t(rows + 1) * m_stride, 0.0);
    double* s = m_sums->data();
    for (int r = 0; r < rows; ++r) {
      double rowSum = 0.0;
      const double* above = s + size_t(r) * m_stride;
      double* here = s + size_t(r + 1) * m_stride;
      for (int c = 0; c < cols; ++c) {
        rowSum += f(r, c);
        here[c + 1] = above[c + 1] + rowSum;
      }
    }
  }
  // Sum of the cells r - h .. r + h, c - h .. c + h.
  double Box(int r, int c, int h) const {
    const double* s = m_sums->data();
    // The box must lie inside the map, or the unsigned row offset wraps; the 4-cell border of both
    // CFARs sees to that. With r = 4 and h = 4 the table rows are 0 and 9.
    const size_t top = size_t(r - h) * m_stride, bottom = size_t(r + h + 1) * m_stride;
    return s[bottom + c + h + 1] - s[top + c + h + 1] - s[bottom + c - h] + s[top + c - h];
  }
  // The CFAR training sum around (r, c); never below 0 (rounding).
  double Training(int r, int c) const { return std::max(Box(r, c, 4) - Box(r, c, 2), 0.0); }

private:
  size_t m_stride;
  std::vector<double>* m_sums;
};

}  // namespace

// The exponent is -1/56. The factor applies to the sum of the training cells, not their mean: pfa
// 0.02 gives 0.07236, so a cell must exceed about 4.05 times the training mean.
double ZmrCfarAlpha(double pfa) { return std::pow(pfa, -0.017857142857142856) - 1.0; }

void ZmrDetectCfar2D(const CComplexMat& map, int firstColumn, int lastColumn, int rate, double pfa,
                     std::vector<uint64_t>* keys, std::vector<double>* scratch,
                     std::vector<tagZMR_CFAR_HIT>* hitScratch) {
  keys->clear();
  rate = std::max(rate, 1);
  const int nr = map.GetRows(), nc = map.GetCols();
  // A map of fewer than nine columns ends with c0 > c1 and so returns without keys.
  const int c0 = std::max(4, firstColumn), c1 = std::min(nc - 5, lastColumn);
  if (nr < 9 || c0 > c1) return;
  const tagComplex* m = map.GetData();
  auto at = [&](int r, int c) { return m[size_t(r) * nc + c].re; };
  std::vector<double> local;
  const CAreaSums sums(nr, nc, scratch ? scratch : &local, at);
  const double alpha = ZmrCfarAlpha(pfa);
  std::vector<tagZMR_CFAR_HIT> localHits;
  std::vector<tagZMR_CFAR_HIT>& hits = hitScratch ? *hitScratch : localHits;
  hits.clear();
  double sum = 0.0;
  for (int i = 4; i <= nr - 5; ++i)
    for (int j = c0; j <= c1; ++j) {
      const double v = at(i, j);
      // Negated so that a NaN on either side is no hit; on an all-zero map 0 > 0 fails too.
      if (!(v > alpha * sums.Training(i, j))) continue;
      int position = j;
      if (rate != 1) {
        const double l = at(i, j - 1), r = at(i, j + 1);
        if (!(v > l && v > r)) continue;
        // The divisor is below zero, since v lies strictly above both neighbours. For 5, 10, 8
        // around column 11 at rate 2: -1 x (5 x 23 + 2 x 21) / -7 = 22.43, so position 22.
        position = static_cast<int>(
            std::round(-0.5 * rate * ((v - l) * (2 * j + 1) - (r - v) * (2 * j - 1)) / (l + r - 2 * v)));
      }
      hits.push_back(tagZMR_CFAR_HIT{j, i, position, int(hits.size()), v});
      sum += v;
    }
  if (hits.empty()) return;
  const double mean = sum / double(hits.size());
  // Equal values keep the order they were found in; the order of finding
  // breaks the tie, since a stable sort takes a buffer from the heap.
  std::sort(hits.begin(), hits.end(), [](const tagZMR_CFAR_HIT& a, const tagZMR_CFAR_HIT& b) {
    if (a.column != b.column) return a.column < b.column;
    if (a.value != b.value) return a.value > b.value;
    return a.found < b.found;
  });
  for (size_t i = 0; i < hits.size();) {
    size_t end = i;
    while (end < hits.size() && hits[end].column == hits[i].column) ++end;
    // The limit of five comes before the test against the mean. As the values fall, a skipped hit
    // has no better one after it.
    for (size_t k = i; k < std::min(end, i + 5); ++k) {
      // At the mean, not only above it: a lone hit is its own mean.
      if (hits[k].value < mean) continue;
      const uint64_t key = ZmrKey(hits[k].position, hits[k].row);
      if (std::find(keys->begin(), keys->end(), key) == keys->end()) keys->push_back(key);
    }
    i = end;
  }
}

void ZmrProjectToGrid(CCalc8ChannelPhase* estimator, const std::vector<uint64_t>& keys, int rate,
                      double velocityResolution, const CComplexMat* maps, const tagZMR_GRID_BOUNDS& bounds,
                      const uint8_t* mask, CComplexMat* grid, std::vector<int>* written) {
  tagComplex* cells = grid->GetData();
  // Only the cells set last time are zeroed, and before any return below, so grid and written must
  // stay together from call to call.
  for (int index : *written) cells[index] = tagComplex{0.0, 0.0};
  written->clear();
  rate = std::max(rate, 1);
  const int width = bounds.Width();
  if (grid->GetRows() < bounds.y1 || grid->GetCols() < width) return;
  const int mapRows = maps[0].GetRows(), mapCols = maps[0].GetCols();
  tagComplex samples[8];
  for (uint64_t key : keys) {
    const int p = ZmrKeyHigh(key), m = ZmrKeyLow(key);
    const int column = p / rate;
    if (m < 0 || m >= mapRows || column < 0 || column >= mapCols) continue;
    double strength = 0.0;
    for (int k = 0; k < 8; ++k) {
      samples[k] = maps[k].GetData()[size_t(m) * mapCols + column];
      strength += std::hypot(samples[k].re, samples[k].im);
    }
    const double theta = estimator->CalcAngle(samples);
    const int y = static_cast<int>(p * std::cos(theta));
    const int x = static_cast<int>(p * std::sin(theta));
    // With x1 = 29 and width 57, x runs from -27 to 27 and j from 1 to 55, so the two outer
    // columns stay empty.
    if (y < bounds.y0 || y >= bounds.y1 || x <= -(bounds.x1 - 1) || x >= bounds.x1 - 1) continue;
    const int j = x + width / 2;
    const int index = y * width + j;
    if (!(strength > cells[index].re) || (mask && !mask[index])) continue;
    // Only a strength above zero gets past the line above, so zero here marks the first write and
    // each index is listed once.
    if (cells[index].re == 0.0) written->push_back(index);
    cells[index] = tagComplex{strength, (m - mapRows / 2) * velocityResolution};
  }
}

void ZmrAccumulateSmoothed(const CComplexMat& grid, const std::vector<int>& cells, CComplexMat* accum) {
  const int rows = grid.GetRows(), cols = grid.GetCols();
  if (accum->GetRows() != rows || accum->GetCols() != cols) return;
  const tagComplex* g = grid.GetData();
  tagComplex* a = accum->GetData();
  // A cell listed twice would add its share twice. accum must not share storage with grid, whose
  // values are still being read while accum changes.
  for (int index : cells) {
    const int y = index / cols, x = index % cols;
    const tagComplex share{g[index].re / 9.0, g[index].im / 9.0};
    for (int r = std::max(y - 1, 0); r <= std::min(y + 1, rows - 1); ++r)
      for (int c = std::max(x - 1, 0); c <= std::min(x + 1, cols - 1); ++c) {
        tagComplex& cell = a[size_t(r) * cols + c];
        cell.re += share.re;
        cell.im += share.im;
      }
  }
}

void ZmrBinarizeGrid(const CComplexMat& grid, double pfa, std::vector<uint8_t>* map, std::vector<double>* scratch) {
  const int rows = grid.GetRows(), cols = grid.GetCols();
  map->assign(size_t(rows) * cols, 0);
  if (rows < 9 || cols < 9) return;
  const tagComplex* g = grid.GetData();
  const size_t count = size_t(rows) * cols;
  double gmax = g[0].re;
  for (size_t i = 1; i < count; ++i) gmax = std::max(gmax, g[i].re);
  auto level = [&](const tagComplex& z) {
    // For strengths from zero up this lies between 1 and 2. At rest, an empty cell has 6.02 dB in
    // an empty grid but only about 0.09 dB beside a peak of 100.
    const double b = (z.re + 1.0) / (gmax + 1.0) + 1.0;
    const double q = b * b + z.im * z.im;
    return q < 1.0 ? 0.0 : 10.0 * std::log10(q);
  };
  // Most cells are empty and share one level; the sums hold the difference
  // from it, so they stay exact over empty stretches.
  const double empty = level(tagComplex{0.0, 0.0});
  auto at = [&](int r, int c) {
    const tagComplex& z = g[size_t(r) * cols + c];
    return z.re == 0.0 && z.im == 0.0 ? empty : level(z);
  };
  std::vector<double> local;
  const CAreaSums sums(rows, cols, scratch ? scratch : &local, [&](int r, int c) { return at(r, c) - empty; });
  const double alpha = ZmrCfarAlpha(pfa);
  for (int i = 4; i <= rows - 5; ++i)
    for (int j = 4; j <= cols - 5; ++j) {
      const double e = at(i, j);
      if (!(e > 2.0)) continue;
      // Adds back the 56 empty levels the table left out. In an empty grid at pfa 0.02 the
      // threshold is 0.07236 x 56 x 6.02 = 24.4, so no cell is marked.
      const double training = sums.Box(i, j, 4) - sums.Box(i, j, 2) + kZmrCfarTrainingCells * empty;
      if (training * alpha < e) (*map)[size_t(i) * cols + j] = 1;
    }
}

void ZmrFindClusters(const std::vector<uint8_t>& map, int rows, int cols, std::vector<uint64_t>* keys,
                     std::vector<uint8_t>* scratch, std::vector<int>* stackScratch) {
  keys->clear();
  if (rows <= 0 || cols <= 0 || map.size() < size_t(rows) * cols) return;
  std::vector<uint8_t> local;
  std::vector<uint8_t>& work = scratch ? *scratch : local;
  // Visited cells are erased from this copy, so scratch must be another vector than map.
  work.assign(map.begin(), map.begin() + ptrdiff_t(rows) * cols);
  std::vector<int> localStack;
  std::vector<int>& stack = stackScratch ? *stackScratch : localStack;
  stack.clear();
  for (int start = 0; start < rows * cols; ++start) {
    if (!work[size_t(start)]) continue;
    int32_t count = 0, sumRows = 0, sumCols = 0;
    // Erased when put on the stack, not when taken off, so no cell is stacked or counted twice.
    work[size_t(start)] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
      const int index = stack.back();
      stack.pop_back();
      const int r = index / cols, c = index % cols;
      ++count;
      sumRows += r;
      sumCols += c;
      const int neighbours[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
      for (const auto& n : neighbours) {
        if (n[0] < 0 || n[0] >= rows || n[1] < 0 || n[1] >= cols) continue;
        const int next = n[0] * cols + n[1];
        if (!work[size_t(next)]) continue;
        work[size_t(next)] = 0;
        stack.push_back(next);
      }
    }
    // A full 256 x 445 map has the means 222 and 127.5, giving 222 and 127. Keys follow the order
    // in which the scan meets each cluster's first cell.
    if (count > 3) keys->push_back(ZmrKey(sumCols / count, sumRows / count));
  }
}
