// Detection steps of the ZMR filter: the cell-averaging CFAR on the mean
// range-Doppler map, the projection of its hits onto the top-view grid, the
// smoothed accumulation, the second CFAR on the accumulated grid and the
// clusters of its hits.
//
// Keys are unsigned 64-bit values with a column-like coordinate in the high
// 32 bits and a row in the low 32 bits: CFAR keys (range position << 32 |
// Doppler row), cluster keys (grid column << 32 | grid row).
//
// Grids have H rows (forward distance in grid cells, 0 at the sensor) and
// W columns (lateral; the centre column W / 2 is straight ahead); a cell's
// real part is a strength, its imaginary part a radial velocity in m/s.
//
// Pure functions on caller-owned data; any thread. The optional scratch
// vectors let a caller reuse their storage from call to call.
#pragma once

#include "procyra/dsp/AngleEstimators.h"
#include "procyra/dsp/ComplexMat.h"

#include <cstdint>
#include <vector>

// Training window of both CFARs: 9 x 9 cells around the cell under test
// without the central 5 x 5 (56 cells).
constexpr int kZmrCfarTrainingCells = 56;

inline uint64_t ZmrKey(int high, int low) {
  return (uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low);
}
inline int ZmrKeyHigh(uint64_t key) { return static_cast<int32_t>(key >> 32); }
inline int ZmrKeyLow(uint64_t key) { return static_cast<int32_t>(key & 0xFFFFFFFFu); }

// The CFAR scale of a false-alarm probability: pfa^(-1/56) - 1.
double ZmrCfarAlpha(double pfa);

// Cell-averaging CFAR on the real parts of map (Doppler rows x range
// columns): the cells of rows 4 .. NR-5 and columns max(4, firstColumn) ..
// min(NC-5, lastColumn) whose value v exceeds alpha x (training sum) are
// hits. Rate 1 keeps every hit at its column; another rate keeps only hits
// above both horizontal neighbours, at the parabola vertex scaled by rate
// (nearest integer). Per column, by falling value, the first five hits at
// or above the mean value of all hits of the map give their keys (position
// << 32 | row), in column order, each key once. keys is emptied first.
// A caller that reserves keys and hits to ZmrCfarHitBound(map) runs the
// CFAR without allocating.
struct tagZMR_CFAR_HIT {
  int column;
  int row;
  int position;
  int found;  // the order in which the cells were found
  double value;
};
void ZmrDetectCfar2D(const CComplexMat& map, int firstColumn, int lastColumn, int rate, double pfa,
                     std::vector<uint64_t>* keys, std::vector<double>* scratch = nullptr,
                     std::vector<tagZMR_CFAR_HIT>* hits = nullptr);
// The most hits (and keys) the CFAR can find on a rows x cols map.
inline size_t ZmrCfarHitBound(int rows, int cols) {
  return rows < 9 || cols < 9 ? 0 : size_t(rows - 8) * size_t(cols - 8);
}

// The grid of one frame: x0 = -u, x1 = u + 1, y0 = 0, y1 = H.
struct tagZMR_GRID_BOUNDS {
  int x0;
  int x1;
  int y0;
  int y1;
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
};

// Projects each CFAR key (position p, Doppler row m) onto grid: theta is the
// angle of the eight samples at (m, p / rate) of maps[0..7]; the cell is
// (row (int)(p cos theta), column (int)(p sin theta) + W / 2) when it lies
// inside the grid (|lateral| below x1 - 1) and mask (H x W bytes, null for
// none) admits it. A cell takes the sum of the eight magnitudes and the
// velocity (m - NR / 2) x velocityResolution when that sum exceeds its
// strength. written lists the cells set by the previous call: they are
// zeroed first (the rest of grid must be zero), then it lists this call's.
void ZmrProjectToGrid(CCalc8ChannelPhase* estimator, const std::vector<uint64_t>& keys, int rate,
                      double velocityResolution, const CComplexMat* maps, const tagZMR_GRID_BOUNDS& bounds,
                      const uint8_t* mask, CComplexMat* grid, std::vector<int>* written);

// accum += the 3 x 3 mean of grid (cells outside the grid count as zero,
// divisor always 9), where grid is zero outside the cells listed.
void ZmrAccumulateSmoothed(const CComplexMat& grid, const std::vector<int>& cells, CComplexMat* accum);

// The second CFAR: grid strengths v become (v + 1) / (gmax + 1) + 1, levels
// E = 10 log10(re^2 + im^2); a cell of rows 4 .. H-5 and columns 4 .. W-5
// is a hit (1) when alpha x (training sum of E) < E and E > 2. map gets H x
// W bytes.
void ZmrBinarizeGrid(const CComplexMat& grid, double pfa, std::vector<uint8_t>* map,
                     std::vector<double>* scratch = nullptr);

// 4-connected clusters of the nonzero cells of a rows x cols byte map; a
// cluster of more than 3 cells gives the key (mean column << 32 | mean
// row), means truncated. keys is emptied first; map is left unchanged.
// The cells waiting to be visited never exceed rows x cols.
void ZmrFindClusters(const std::vector<uint8_t>& map, int rows, int cols, std::vector<uint64_t>* keys,
                     std::vector<uint8_t>* scratch = nullptr, std::vector<int>* stack = nullptr);
