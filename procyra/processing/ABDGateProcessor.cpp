/*
 * Turns the first seven range bins of a frame's spectrum into motion levels and those into a
 * presence status. Process comes first: one recursive tracker per gate removes the steady part of
 * the first chirp, a slower one runs over 64 rows, and the magnitudes of what remains become the
 * two levels. Decide reads the stored levels, so it needs a Process before it. Trackers and
 * history carry over from frame to frame until Reset.
 */
#include "procyra/processing/ABDGateProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// A spectrum value as a whole number: truncated, and limited to +-2^48
// first, so the conversion is defined and 1024 times it stays in 64 bits.
int64_t Whole(double v) {
  // Only NaN differs from itself; std::clamp would pass it on, and converting it to an integer is
  // undefined.
  if (!(v == v)) return 0;
  constexpr double kLimit = 281474976710656.0;
  return static_cast<int64_t>(std::clamp(v, -kLimit, kLimit));
}

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t PartAt(const CComplexMat& m, int row, int col, int part) {
  if (row < 0 || row >= m.GetRows() || col >= m.GetCols()) return 0;
  const tagComplex& z = m.GetData()[size_t(row) * m.GetCols() + col];
  return Whole(part == 0 ? z.re : z.im);
}

// For 300 and 400 this gives 400 - 12 + 103 = 491, close to the true 500 without a square root.
uint64_t Estimate(int64_t a, int64_t b) {
  const int64_t hi = std::max(a, b), lo = std::min(a, b);
  return static_cast<uint64_t>(hi - (hi >> 5) + ((lo * 11) >> 5));
}

}  // namespace

constexpr uint8_t CABDGateProcessor::kGateThresholds[kGates];

uint32_t CABDGateProcessor::Magnitude16(int64_t re, int64_t im) {
  auto part = [](int64_t v) {
    const int16_t v16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v)));
    return v16 < 0 ? 1 - int64_t{v16} : int64_t{v16};
  };
  return static_cast<uint32_t>(Estimate(part(re), part(im)) & 0xFFFFu);
}

uint32_t CABDGateProcessor::Magnitude32(int64_t re, int64_t im) {
  auto part = [](int64_t v) {
    const int32_t v32 = Wrap32(v);
    return v32 < 0 ? 1 - int64_t{v32} : int64_t{v32};
  };
  return static_cast<uint32_t>(Estimate(part(re), part(im)));
}

void CABDGateProcessor::Reset() { *this = CABDGateProcessor(); }

void CABDGateProcessor::Process(const CComplexMat& spectrum, uint32_t instant[kGates], uint32_t longTerm[kGates]) {
  for (int g = 0; g < kGates; ++g) {
    int64_t out[2];
    for (int part = 0; part < 2; ++part) {
      const int64_t x = PartAt(spectrum, 0, g, part);
      const int64_t s = m_instantState[g][part];
      // For a constant x the state settles near 1024 x, so the output falls towards 0 and only
      // change remains. From state 0, x = 1000 gives next = 64000 and an output of 960000 >> 10 =
      // 937.
      const int64_t next = 64 * x + s - (s >> 4);
      m_instantState[g][part] = Wrap32(next);
      out[part] = (1024 * x - next) >> 10;
    }
    m_instant[g] = Magnitude16(out[0], out[1]);
  }
  UpdateLongTerm(spectrum);
  std::copy(m_instant, m_instant + kGates, instant);
  std::copy(m_longTerm, m_longTerm + kGates, longTerm);
}

void CABDGateProcessor::UpdateLongTerm(const CComplexMat& spectrum) {
  const int lastRow = spectrum.GetRows() - 1;
  for (int r = 0; r < kLongTermRows; ++r)
    for (int g = 0; g < kGates; ++g)
      for (int part = 0; part < 2; ++part) {
        // A spectrum of fewer than 64 rows repeats its last row; an empty one reads as 0.
        const int64_t x = PartAt(spectrum, std::min(r, lastRow), g, part);
        const int64_t t = m_slowState[g][part];
        const int64_t y = 1024 * x - (t >> 7);
        m_slowState[g][part] = Wrap32(t + y);
        m_chirpSum[g][part] = Wrap32(m_chirpSum[g][part] + (y >> 10));
      }
  for (int g = 0; g < kGates; ++g) {
    m_history[m_historyIndex][g] = Magnitude32(m_chirpSum[g][0], m_chirpSum[g][1]);
    m_chirpSum[g][0] = m_chirpSum[g][1] = 0;
  }
  m_historyIndex = (m_historyIndex + 1) % kHistory;
  for (int g = 0; g < kGates; ++g) {
    // The previous level feeds back: with 50 entries of 30 the level goes 93, then (93 + 1500) >>
    // 4 = 99, and stays there.
    uint64_t sum = m_longTerm[g];
    for (int h = 0; h < kHistory; ++h) sum += m_history[h][g];
    m_longTerm[g] = static_cast<uint32_t>(sum >> 4);
  }
}

tagABD_STATUS CABDGateProcessor::Decide() {
  tagABD_STATUS st{DETECTSTATUS_250M_NONE, 0, 0, 0, 0};
  int strongest = 2;
  for (int g = 3; g < kGates; ++g)
    if (m_instant[g] > m_instant[strongest]) strongest = g;
  const uint32_t v = m_instant[strongest];
  st.level1 = static_cast<uint8_t>(v >= 1000 ? 100 : v / 10);
  if (st.level1 > kInstantThreshold) {
    st.gate1 = static_cast<uint8_t>(strongest);
    st.status |= DETECTSTATUS_250M_INSTANT;
  }
  int active = -1;
  uint32_t bestMargin = 0;
  for (int g = 2; g < kGates; ++g) {
    const uint32_t level = m_longTerm[g] / 10;
    if (!(kGateThresholds[g] < level)) continue;
    const uint32_t margin = level - kGateThresholds[g];
    // The margin over the gate's own threshold decides, not the level: gate 5 at 30 (margin 9)
    // beats gate 2 at 40 (margin 7). Equal margins keep the lower gate.
    if (active < 0 || margin > bestMargin) {
      active = g;
      bestMargin = margin;
    }
  }
  if (active >= 0) {
    const uint32_t level = m_longTerm[active];
    st.gate2 = static_cast<uint8_t>(active);
    st.level2 = static_cast<uint8_t>(level > 999 ? 100 : level / 10);
    st.status |= DETECTSTATUS_250M_LONGTERM;
  }
  // Drops the feedback term, so the next Process starts from the history sum alone.
  std::fill(m_longTerm, m_longTerm + kGates, 0u);
  return st;
}
