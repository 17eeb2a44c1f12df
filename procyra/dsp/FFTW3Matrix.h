// FFT plans over the rows or columns of complex matrices.
//
// CFFTW3Matrix holds one double-precision FFTW plan that transforms the
// selected rows (InitRowPlan) or columns (InitColPlan) of one CComplexMat
// into another, over optional sub-ranges of both. The plan binds the element
// arrays of the two matrices as they are when it is made: the matrices stay
// the caller's, and the plan is valid only while both keep that storage (no
// Init to another size, no Free, no destruction, no assignment of other
// storage). Refill them in place between executions.
//
// Measured planning (flags 0) runs trial transforms on both matrices and
// overwrites them: make the plan first, then fill the input.
//
// Executing a plan never allocates (plans run inside frame steps): where
// FFTW's choice would take scratch memory from the heap on every execution,
// the plan is made again without it (measured without buffering, else
// estimated), so its flags may differ from the caller's.
//
// Threads: making and destroying plans is serialised across the whole
// process by one lock (FFTW's planner admits one thread at a time), so any
// thread may make plans. ExecutePlan takes no lock; several objects may
// execute at the same time. One object is used by one thread at a time.
//
// Copies: a copy (or an assigned object) takes the FFT size but never a
// plan: it has none until it makes its own. Assignment destroys the
// target's own plan first.
#pragma once

#include "procyra/ProcyraExport.h"
#include "procyra/dsp/ComplexMat.h"

class VRX_EXPORT CFFTW3Matrix {
public:
  CFFTW3Matrix();
  CFFTW3Matrix(const CFFTW3Matrix& other);
  CFFTW3Matrix& operator=(const CFFTW3Matrix& other);
  virtual ~CFFTW3Matrix();

  // One 1-D transform per selected row of in into the paired selected row of
  // out, of length n = min(selected in columns, selected out columns), over
  // min(selected in rows, selected out rows) rows. The old plan is destroyed
  // first. Defaults for null ranges: whole dimensions, except the input
  // column step, which is in.cols / out.cols (at least 1), so a longer input
  // row is decimated. Any empty selection leaves no plan and the FFT size
  // unchanged. The ranges given are normalised in place.
  void InitRowPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags,
                   tagMATRIX_OPERATOR_RANGE* inRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* inColRange = nullptr,
                   tagMATRIX_OPERATOR_RANGE* outRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* outColRange = nullptr);
  // The same down the columns (default input row step in.rows / out.rows).
  void InitColPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags,
                   tagMATRIX_OPERATOR_RANGE* inRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* inColRange = nullptr,
                   tagMATRIX_OPERATOR_RANGE* outRowRange = nullptr, tagMATRIX_OPERATOR_RANGE* outColRange = nullptr);
  // One 2-D transform of the whole input into the whole output; the FFT size
  // is not changed. The two matrices must have the same non-empty size,
  // otherwise no plan is made.
  void Init2DPlan(CComplexMat& in, CComplexMat& out, int sign, unsigned flags);
  // Runs the plan (unnormalised transforms); nothing without a plan.
  void ExecutePlan();
  // Transform length of the last row or column plan made; 0 on a new object.
  int GetFFTSize() const;
  // True while a plan exists.
  bool HasPlan() const { return m_plan != nullptr; }

private:
  void FreePlan();

  void* m_plan;    // fftw_plan or null; owned; used by the owning thread only
  int m_fftSize;   // used by the owning thread only
};
