// Steps on the range-Doppler maps of one frame that the detectors share:
// power maps, dB maps and the energy profile, the angle by phase
// comparison at the strongest cell, and the detection mask of a list of
// bound polygons.
//
// Maps are D x K CComplexMat (Doppler rows, range columns); per-channel
// arrays hold count maps, channel-major. Each step touches only the
// columns given (first .. last, inclusive; first > last: none) and writes
// nothing else. Pure functions on caller-owned matrices; any thread.
#pragma once

#include "commora/PtrCtrl.h"
#include "procyra/dsp/ComplexMat.h"

#include <cstdint>
#include <vector>

// One angle pair: the phase of channel A against channel B.
struct tagMOD_ANGLE_PAIR {
  int channelA;
  int channelB;
  int invert;          // nonzero: channel B is taken turned by 180 degrees
  double coefficient;  // wavelength / (2 pi spacing) for the phase methods
};

struct tagDETECT_COLUMNS {
  int first;
  int last;  // inclusive
};

// A map of real values (the power of each cell), rows x cols, row-major
// and dense: a power pass writes and reads half of what a complex map
// with zero imaginary parts would cost.
class CRealMap {
 public:
  void Init(int rows, int cols, double value = 0.0);
  int GetRows() const { return m_rows; }
  int GetCols() const { return m_cols; }
  double* Row(int r) { return m_cells.data() + size_t(r) * size_t(m_cols); }
  const double* Row(int r) const { return m_cells.data() + size_t(r) * size_t(m_cols); }
  double& At(int r, int c) { return Row(r)[c]; }
  double At(int r, int c) const { return Row(r)[c]; }

 private:
  int m_rows = 0, m_cols = 0;
  std::vector<double> m_cells;
};

// The phase of a times the pair's reference sample of b (conj(b), negated
// when invert is set); 0 for a product that is numerically zero.
double DetectMaps_PairPhase(tagComplex a, tagComplex b, int invert);
// asin(phase x k) with the phase limited so the angle stays in -pi/2 ..
// pi/2; 0 for k = 0.
double DetectMaps_AngleOfPhase(double phase, double k);

// power[k] = |maps[k]|^2 for every channel k with use[k] (null: every
// channel); mean (null: not wanted) = their sum in the real parts, divided
// by their number when that exceeds 1.
void DetectMaps_Power(const CComplexMat* maps, const uint8_t* use, int count, tagDETECT_COLUMNS cols,
                      CRealMap* power, CComplexMat* mean);

// Over the channels with paired[k] (n of them) and the cells of power 1 or
// more: maxPower keeps the largest power per cell and profile (1 x K, real
// parts) the per-column energy 10 log10(sum / n) (0 when that ratio is
// below 1). Both start at 0 in the columns given. sums (may be null): the
// caller's buffer for the column sums, so that a frame allocates nothing.
void DetectMaps_Profile(const CRealMap* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols,
                        CRealMap* maxPower, CComplexMat* profile, std::vector<double>* sums = nullptr);

// DetectMaps_Power (without the mean) and then DetectMaps_Profile, in one
// pass; every matrix of one shape.
void DetectMaps_PowerAndProfile(const CComplexMat* maps, const uint8_t* use, const uint8_t* paired, int count,
                                tagDETECT_COLUMNS cols, CRealMap* power, CRealMap* maxPower, CComplexMat* profile,
                                std::vector<double>* sums = nullptr);

// sum[i].re += |z[i]| over n cells; imaginary parts are left alone.
void DetectMaps_AddMagnitudes(const tagComplex* z, tagComplex* sum, size_t n);

// db[k] = 10 log10(power[k]) per cell for the channels with paired[k], 0
// where the power is below 1.
void DetectMaps_Db(const CRealMap* power, const uint8_t* paired, int count, tagDETECT_COLUMNS cols, CComplexMat* db);

// The horizontal or vertical angle per range column (radians, 1 x K, real
// parts) by phase comparison at the cell whose two-channel mean power is
// the largest of its column and at least linearThreshold; a column without
// such a cell reuses the sample pair chosen last (0 before any); a later
// pair overwrites the columns of an earlier one. Angles lie in -pi/2 .. pi/2.
// scratch keeps the per-column search state between calls (no allocation
// once it has grown to the column count).
struct tagDETECT_ANGLE_SCRATCH {
  std::vector<double> best;
  std::vector<double> row;  // a row number; -1 for none
};
void DetectMaps_AngleByStrongestCell(const std::vector<tagMOD_ANGLE_PAIR>& pairs, const CRealMap* power,
                                     const CComplexMat* maps, int count, tagDETECT_COLUMNS cols,
                                     double linearThreshold, CComplexMat* out, tagDETECT_ANGLE_SCRATCH* scratch);

// A polygon list item of a detection bound: a CPtrListCtrl* whose items
// are packed points (x, the forward coordinate, in the low 32 bits, y, the
// lateral one, in the high 32 bits).
uint64_t RadarProcess_PackBoundPoint(int32_t x, int32_t y);
// A new polygon from count caller points of two 32-bit words each (forward,
// lateral, in memory order); null for a null array or fewer than 3 points.
// The caller owns it (DetectMaps_ClearBounds deletes a list of them).
CPtrListCtrl* DetectMaps_NewBoundPolygon(const void* points, int count);
// Deletes every polygon of a bound list and empties it.
void DetectMaps_ClearBounds(CPtrListCtrl* bounds);

// The detection mask of a list of bound polygons (CPtrCtrl* polygons whose
// items are packed points, see RadarProcess_PackBoundPoint): rows x cols
// bytes, row-major. A point (forward f, lateral l) becomes the cell (f /
// scale, l / scale + lateralOffset), clamped to 0 .. rows and 0 .. cols; a
// cell is 1 when it lies inside or on a side of any polygon of 3 or more
// points. Without such a polygon every cell is 1.
void DetectMaps_BuildBoundMask(const CPtrCtrl* bounds, int rows, int cols, int lateralOffset, int scale,
                               std::vector<uint8_t>* mask);
