// Noise floor per range gate from the last 100 mean power maps.
//
// Each Update adds one D x K map (power in the real parts) to a sliding
// history; CalcFloor turns the time-averaged power of every cell of a gate
// column into one floor per gate: the mean of the middle third of the
// column's D values (sorted), times the coefficient squared (the
// coefficient acts on amplitude, the floor is a power).
//
// The history is kept as real parts only and is allocated at the first
// Update after Setup, so a run without noise suppression costs no memory.
// Used by one thread at a time (the detector's); no locks.
#pragma once

#include "procyra/dsp/ComplexMat.h"

#include <vector>

class CRadarGateNoise {
public:
  static constexpr int kHistoryLength = 100;

  CRadarGateNoise() = default;
  virtual ~CRadarGateNoise() = default;
  CRadarGateNoise(const CRadarGateNoise&) = delete;
  CRadarGateNoise& operator=(const CRadarGateNoise&) = delete;

  // Per run: D rows, K gates, the noise coefficient; history, sums, floor
  // and count start from zero. Negative sizes count as 0.
  void Setup(int rows, int gates, double coef);
  // Adds one map over the gate columns first .. last (clipped to 0 .. K-1;
  // a negative first means all K columns). Rows and columns the map lacks
  // count as 0.
  void Update(const CComplexMat& meanPower, int first, int last);
  // Recomputes the floor of the gate columns; nothing before the first Update.
  void CalcFloor(int first, int last);

  // 1 x K, the floor in the real parts.
  const CComplexMat& GetFloor() const { return m_floor; }
  double GetFloorAt(int gate) const { return m_floor.GetOneValue(0, gate).re; }
  int GetCount() const { return m_count; }

  // The floor rule on one column of time-averaged powers (values is sorted
  // in place when the middle third is taken).
  static double MiddleThirdMean(double* values, int count);

private:
  bool GateRange(int* first, int* last) const;

  std::vector<std::vector<double>> m_history;  // oldest first; D x K real parts each
  std::vector<double> m_sum;                   // D x K
  CComplexMat m_floor;                         // 1 x K
  std::vector<double> m_work;                  // D
  int m_count = 0;
  int m_rows = 0;
  int m_gates = 0;
  double m_coef = 1.0;
};
