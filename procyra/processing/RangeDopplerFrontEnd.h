// The transforms at the front of the process filters, built from explicit
// sizes (the filters derive them from the record; benchmarks may give their
// own).
//
// CRangeProfile: rows of 16-bit I/Q samples, windowed, and their range
// spectra by one FFTW row plan. The vital-sign and presence filters use it
// as it is; the range/Doppler front end uses one a few rows at a time.
//
// CRangeDopplerFrontEnd: per virtual channel the chirps' range transform,
// a chunk of rows at a time so that a chunk's samples and spectra stay in
// the cache while the caller takes each spectrum row on, then the Doppler
// transform down the columns of the caller's matrices, its input weighted
// per row (the Doppler window, a scale divisor and, where the transform
// covers an even map whole, alternating signs in place of the fftshift:
// the transform is linear, so one weighting pass replaces the passes a
// scaling and a shift would take).
//
// Neither object allocates once it is set up; neither takes a lock: its
// owner serialises the calls (the process filters under their filter lock).
#pragma once

#include "procyra/dsp/ComplexMat.h"
#include "procyra/dsp/FFTW3Matrix.h"

#include <vector>

class CRangeProfile {
public:
  // A Hanning window of any length above 0 (window kinds otherwise as
  // CreateWinByType: 1 Hamming, 2 Hanning, 3 Blackman, only from 4 samples).
  static constexpr int kHanningAnyLength = -1;

  struct tagSIZES {
    int rows = 1;          // rows transformed together
    int inputCols = 0;     // columns of an input row; a longer row than fftSize is decimated
    int fftSize = 0;       // columns of a spectrum row
    int windowKind = 0;    // 0 or an unknown kind: no window
    int windowLength = 0;  // samples the window covers
  };

  CRangeProfile() = default;
  ~CRangeProfile();
  CRangeProfile(const CRangeProfile&) = delete;
  CRangeProfile& operator=(const CRangeProfile&) = delete;

  // Sizes both matrices, makes the window and the plan (measured planning);
  // both matrices start at zero. False, with nothing made, when rows,
  // inputCols or fftSize is not positive.
  bool Init(const tagSIZES& sizes);
  void Free();
  bool IsReady() const { return m_ready; }

  const double* Window() const { return m_window; }
  int WindowLength() const { return m_window ? m_windowLength : 0; }
  CComplexMat& Input() { return m_input; }
  CComplexMat& Spectrum() { return m_spectrum; }
  tagComplex* InputRow(int r) { return m_input.GetData() + size_t(r) * m_input.GetCols(); }
  const tagComplex* SpectrumRow(int r) const { return m_spectrum.GetData() + size_t(r) * m_spectrum.GetCols(); }

  // Input row r from n samples (im null: imaginary parts 0) times the
  // window, zeros from n up to zeroTo; with raw also the samples as they
  // come into raw (zeros there too). The window weights only when it
  // covers all n samples.
  void LoadRow(int r, const short* re, const short* im, int n, int zeroTo, tagComplex* raw = nullptr);
  // The range spectra of every input row.
  void Transform();

private:
  bool m_ready = false;
  double* m_window = nullptr;  // FreeWin
  int m_windowLength = 0;
  CComplexMat m_input, m_spectrum;
  CFFTW3Matrix m_plan;
};

class CRangeDopplerFrontEnd {
public:
  struct tagSIZES {
    // Range: chirp rows firstRow .. firstRow + rows - 1 of every channel.
    int firstRow = 0;
    int rows = 0;
    int inputCols = 0;     // as CRangeProfile
    int fftSize = 0;
    int rangeWindowKind = 0;
    int rangeWindowLength = 0;
    // Doppler: its window and the plans the caller makes (PlanDoppler).
    int dopplerWindowKind = 0;
    int dopplerWindowLength = 0;
    int dopplerPlans = 0;
  };

  // Makes the range stage (rows of a chunk: the largest divisor of rows
  // whose input stays within 64 KiB), the Doppler window and room for the
  // plans; no weights yet. False when a range size is not positive: the
  // Doppler part is still made.
  bool Init(const tagSIZES& sizes);
  void Free();
  // Weights of rows 0 .. rows - 1 of the Doppler input: the window's value
  // for rows below windowedRows (and its length), divided by divisor when
  // that is above 0, negated in every odd row from alternateFrom on (when
  // that is 0 or more).
  void BuildWeights(int rows, int windowedRows, double divisor, int alternateFrom);

  const tagSIZES& Sizes() const { return m_sizes; }
  bool HasRange() const { return m_range.IsReady(); }
  int ChunkRows() const { return m_chunkRows; }
  // The chunk's rows: load rows 0 .. ChunkRows() - 1 (chirps first +
  // 0 .., counted from firstRow), then Transform.
  CRangeProfile& Range() { return m_range; }

  const std::vector<double>& Weights() const { return m_weights; }
  // The Doppler window itself (null: none) and its length.
  const double* DopplerWindow() const { return m_dopplerWindow; }
  int DopplerWindowLength() const { return m_dopplerWindow ? m_sizes.dopplerWindowLength : 0; }

  // Plan `index` down the columns of in into out over the ranges given, as
  // CFFTW3Matrix::InitColPlan (measured planning: fill the matrices afterwards).
  void PlanDoppler(int index, CComplexMat& in, CComplexMat& out, tagMATRIX_OPERATOR_RANGE* inRows,
                   tagMATRIX_OPERATOR_RANGE* inCols, tagMATRIX_OPERATOR_RANGE* outRows,
                   tagMATRIX_OPERATOR_RANGE* outCols);
  // Plan `index` along the whole rows of in into out, as CFFTW3Matrix::InitRowPlan.
  void PlanDopplerRows(int index, CComplexMat& in, CComplexMat& out);
  bool HasDopplerPlan(int index) const;
  void TransformDoppler(int index);

  CRangeDopplerFrontEnd() = default;
  ~CRangeDopplerFrontEnd();
  CRangeDopplerFrontEnd(const CRangeDopplerFrontEnd&) = delete;
  CRangeDopplerFrontEnd& operator=(const CRangeDopplerFrontEnd&) = delete;

private:
  tagSIZES m_sizes;
  int m_chunkRows = 0;
  CRangeProfile m_range;
  double* m_dopplerWindow = nullptr;  // FreeWin
  std::vector<double> m_weights;
  std::vector<CFFTW3Matrix> m_plans;
};
