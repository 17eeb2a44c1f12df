// Presence levels of seven near range gates, in whole-number arithmetic.
//
// CABDGateProcessor evaluates a frame's range spectrum (chirps in rows,
// range bins in columns; gates 0 .. 6 are bins 0 .. 6): Process gives an
// instant motion level per gate from the first chirp and a long-term level
// per gate from 64 chirp rows and the last 50 evaluations; Decide turns the
// levels into a status with the most active gate of each kind (gates 2 .. 6
// only).
//
// Arithmetic: each spectrum value is truncated to a whole number (values
// beyond +-2^48 are limited to it first), every step is computed in 64
// bits, and every kept state value wraps to 32 bits, as the trackers and
// levels of the board's fixed-point code do.
//
// Used by the one thread of its owner; no locks.
#pragma once

#include "procyra/dsp/ComplexMat.h"
#include "procyra/flow/RadarListeners.h"

#include <cstdint>

struct tagABD_STATUS {
  int32_t status;  // eDETECTSTATUS_250M bits
  uint8_t gate1;
  uint8_t level1;
  uint8_t gate2;
  uint8_t level2;
};

class CABDGateProcessor {
public:
  static constexpr int kGates = 7;
  static constexpr int kHistory = 50;
  static constexpr int kLongTermRows = 64;
  // Instant levels above this in gates 2 .. 6 set status bit 0.
  static constexpr int kInstantThreshold = 3;
  // Long-term thresholds per gate (entries 2 .. 6 used).
  static constexpr uint8_t kGateThresholds[kGates] = {50, 50, 33, 28, 22, 21, 20};

  // Every tracker, level and the history zero.
  void Reset();
  // One evaluation of spectrum (at least one row; missing bins read 0):
  // the instant and long-term levels, also handed out in instant and longTerm.
  void Process(const CComplexMat& spectrum, uint32_t instant[kGates], uint32_t longTerm[kGates]);
  // The status of the levels of the last Process; zeroes its long-term levels.
  tagABD_STATUS Decide();

  // The magnitude estimate max - max/32 + 11 min/32 of a whole-number pair;
  // a negative part v counts as 1 - v. The 16-bit form takes both parts as
  // 16-bit values and gives 16 bits.
  static uint32_t Magnitude16(int64_t re, int64_t im);
  static uint32_t Magnitude32(int64_t re, int64_t im);

private:
  void UpdateLongTerm(const CComplexMat& spectrum);

  int32_t m_instantState[kGates][2] = {};  // S, real and imaginary part
  int32_t m_slowState[kGates][2] = {};     // T
  int32_t m_chirpSum[kGates][2] = {};      // U
  uint32_t m_instant[kGates] = {};
  uint32_t m_longTerm[kGates] = {};
  uint32_t m_history[kHistory][kGates] = {};
  int m_historyIndex = 0;
};
