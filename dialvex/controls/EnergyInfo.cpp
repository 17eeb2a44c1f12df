/*
 * Holds the grid's numbers and turns them into cell texts and colours. SetDimensions fixes the
 * gate count, and Update accepts only arrays of exactly that length, so m_values has one entry per
 * gate throughout. CellColors asks Scale for the two ends and maps the values between them through
 * m_ramp.
 */
#include "dialvex/controls/EnergyInfo.h"

#include "commora/DbgOutput.h"

#include <algorithm>

// m_gateCount is declared before m_values, so its initial 64 is already set when it sizes the
// vector.
CEnergyInfoData::CEnergyInfoData() : m_values(static_cast<size_t>(m_gateCount), 0.0) {
  SetColors(kDefaultColor1, kDefaultColor2);
}

void CEnergyInfoData::SetColors(COLORREF colour1, COLORREF colour2) { InitHotImageColorTable2(colour1, colour2, m_ramp); }

bool CEnergyInfoData::SetDimensions(int txCount, int rxCount, int gateCount) {
  const auto outside = [](int count, int max) { return count < 0 || count > max; };
  if (outside(txCount, kMaxChannels) || outside(rxCount, kMaxChannels) || outside(gateCount, kMaxGates)) {
    DbgOutputA(3, "Energy grid: %d transmitters, %d receivers, %d gates refused\r\n", txCount, rxCount, gateCount);
    return false;
  }
  if (txCount == m_txCount && rxCount == m_rxCount && gateCount == m_gateCount) return false;
  m_txCount = txCount;
  m_rxCount = rxCount;
  m_gateCount = gateCount;
  m_values.assign(static_cast<size_t>(gateCount), 0.0);
  m_baseNoise = 0;
  return true;
}

void CEnergyInfoData::SetThreshold(int fixedScale, double scaleMin, double scaleMax, double floor) {
  m_fixedScale = fixedScale;
  m_floor = floor;
  // An automatic scale starts inverted (lowest above highest); Scale hands these ends out only
  // while there are no gates.
  m_scaleMin = fixedScale ? scaleMin : DBL_MAX;
  m_scaleMax = fixedScale ? scaleMax : -DBL_MAX;
}

bool CEnergyInfoData::Update(double baseNoise, const double* values, int count) {
  if (count != m_gateCount || (count > 0 && !values)) return false;
  std::copy(values, values + count, m_values.begin());
  m_baseNoise = baseNoise;
  return true;
}

QString CEnergyInfoData::RowLabel(int row) const {
  const int first = row * kGatesPerRow;
  // The last row may be short: with 64 gates row 6 ends at min(69, 63) = 63.
  return QString::asprintf("%d ~ %d", first, std::min(first + kGatesPerRow - 1, m_gateCount - 1));
}

void CEnergyInfoData::Scale(double* lo, double* hi) const {
  *lo = m_scaleMin;
  *hi = m_scaleMax;
  if (m_fixedScale || m_values.empty()) return;
  *lo = *hi = m_values[0];
  // Gate 0 has already seeded both ends, so {5, 20, 30} with floor 10 gives 5 to 30.
  for (size_t g = 1; g < m_values.size(); ++g) {
    const double value = m_values[g];
    if (value < m_floor) continue;
    *lo = std::min(*lo, value);
    *hi = std::max(*hi, value);
  }
}

QString CEnergyInfoData::CellText(int gate) const {
  if (gate < 0 || gate >= m_gateCount) return QString();
  const double value = m_values[static_cast<size_t>(gate)];
  return QString::asprintf("%.1f", view == 0 ? value - m_baseNoise : value);
}

std::vector<COLORREF> CEnergyInfoData::CellColors() const {
  std::vector<COLORREF> colours;
  if (m_values.empty()) return colours;
  double lo, hi;
  Scale(&lo, &hi);
  std::vector<uint8_t> pixels(4 * m_values.size());
  ImageDataToHotImage(m_values.data(), m_gateCount, lo, hi, m_ramp, pixels.data(), 0);
  colours.reserve(m_values.size());
  for (size_t g = 0; g < m_values.size(); ++g) {
    // COLORREF keeps red in the low byte, so bytes 00 80 FF become 0x0080FF.
    const uint8_t* pixel = &pixels[4 * g];  // B, G, R, A
    colours.push_back(static_cast<COLORREF>(pixel[2] | (pixel[1] << 8) | (pixel[0] << 16)));
  }
  return colours;
}
