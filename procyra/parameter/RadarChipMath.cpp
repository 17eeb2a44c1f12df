/*
 * Answers numeric questions about the chips by scanning small constant tables and by short
 * formulas. The limit and coefficient tables are scanned from the top and the first fitting row
 * wins, so their row order matters; the FFT table is matched by exact size. Both FFT getters share
 * one row lookup and let the chip's generation choose the column. Unpacking calibration words
 * gives back the adjusted and clamped offsets, not the ones first passed in.
 */
#include "procyra/parameter/RadarChipMath.h"

#include "procyra/parameter/RadarChipTraits.h"

namespace {

struct ChirpLimitRow {
  double bandwidthHz;
  double minRiseTimeUS;
  double minStopTimeUS;
};
// Not monotonic in rise time: the chip needs longer ramps up to 1 GHz.
const ChirpLimitRow kChirpLimits[] = {
    {250e6, 64, 100},
    {1e9, 256, 200},
    {2e9, 80, 125},
    {4e9, 100, 125},
};

// FFT times per size (us). The fast chips' DMA times are kept as these
// exact doubles, one step below 2.56, 5.12, 10.24, 20.48 and 40.96.
struct FFTTimeRow {
  int size;
  double calcFast;
  double calcOther;
  double dmaFast;
  double dmaOther;
};
const FFTTimeRow kFFTTimes[] = {
    {64, 7.68, 15.36, 2.5599999999999996, 30.72},
    {128, 17.92, 35.84, 5.119999999999999, 61.44},
    {256, 40.96, 81.92, 10.239999999999998, 122.88},
    {512, 92.16, 184.32, 20.479999999999997, 245.76},
    {1024, 204.8, 409.6, 40.959999999999994, 491.52},
};

const FFTTimeRow* FFTTimeOf(int size) {
  for (const FFTTimeRow& row : kFFTTimes)
    if (row.size == size) return &row;
  // The callers turn this into 0.0, so an unsupported size has to be told apart by that value.
  return nullptr;
}

// Power-detector coefficient: the first row whose threshold exceeds t.
struct PDCoefRow {
  double threshold;
  double k;
};
const PDCoefRow kPDCoef[] = {
    {5.999, 1.03}, {15.999, 1.02}, {25.999, 1.01}, {55.999, 1.0}, {65.999, 0.95}, {75.999, 0.93}, {85.999, 0.91},
};

double PDCoef(double temperature) {
  for (const PDCoefRow& row : kPDCoef)
    if (temperature < row.threshold) return row.k;
  // Reached from 85.999 upwards and for NaN, which fails each comparison.
  return 0.91;
}

// Sums are taken in 64 bits so extreme offsets cannot overflow.
uint32_t Clamp5(int64_t v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 31 ? 31 : v)); }
// Clamping comes before the shift, so a large value cannot spill into the other field: Pack(15,
// -2) gives 15 << 5 = 0x1E0.
uint32_t Pack(int64_t high, int64_t low) { return (Clamp5(high) << 5) | Clamp5(low); }
int High5(uint32_t reg) { return static_cast<int>((reg >> 5) & 0x1F); }
int Low5(uint32_t reg) { return static_cast<int>(reg & 0x1F); }

}  // namespace

void GetChirpTimeLimitInfo_Garnet(double bandwidthHz, double& minRiseTimeUS, double& minStopTimeUS) {
  // Used when the loop finds no row, as for 5 GHz.
  const ChirpLimitRow* row = &kChirpLimits[3];
  for (const ChirpLimitRow& r : kChirpLimits) {
    // A limit equal to the bandwidth still fits: 1e9 takes the 256/200 row, 1e9 + 1 moves on to
    // 80/125. Written as a negation, the test also accepts NaN, which ends at the first row.
    if (!(r.bandwidthHz < bandwidthHz)) {
      row = &r;
      break;
    }
  }
  minRiseTimeUS = row->minRiseTimeUS;
  minStopTimeUS = row->minStopTimeUS;
}

double GetDSPFFTCalcTime(eRADAR_CHIP_TYPE chip, int fftSize) {
  const FFTTimeRow* row = FFTTimeOf(fftSize);
  if (!row) return 0.0;
  return RadarChip_IsSecondGeneration(chip) ? row->calcFast : row->calcOther;
}

double GetDSPFFTDMATime(eRADAR_CHIP_TYPE chip, int fftSize) {
  const FFTTimeRow* row = FFTTimeOf(fftSize);
  if (!row) return 0.0;
  return RadarChip_IsSecondGeneration(chip) ? row->dmaFast : row->dmaOther;
}

double TemperatureCompensation(eRADAR_CHIP_TYPE, double value, double temperature, double refTemperature) {
  // The measured temperature picks the factor, not the reference: value 10 at 40 against 25 gives
  // 10 + 15 * 1.97 = 39.55.
  double k = temperature < 15.999 ? 1.7 : (temperature < 35.999 ? 1.8 : 1.97);
  return value + (temperature - refTemperature) * k;
}

double GetTxPoutByPDCoef(double refTemperature, double pdValue, double temperature, double refPOutdBm,
                         double refPdValue, double slope) {
  // The smallest coefficient is 0.91, so the division cannot meet zero. Equal temperatures cancel
  // the ratio.
  return refPOutdBm + (pdValue - refPdValue) * slope * PDCoef(temperature) / PDCoef(refTemperature);
}

void GenerateIVCMRegister_Garnet(const int offsetsA[4], const int offsetsB[4], const int delta[4], uint32_t& reg1,
                                 uint32_t& reg2, uint32_t& reg3, uint32_t& reg4) {
  reg1 = Pack(int64_t{offsetsA[0]} - delta[0], int64_t{offsetsA[1]} - delta[1]);
  reg2 = Pack(int64_t{offsetsA[2]} - delta[2], int64_t{offsetsA[3]} - delta[3]);
  reg3 = Pack(int64_t{offsetsB[0]} + delta[0], int64_t{offsetsB[1]} + delta[1]);
  reg4 = Pack(int64_t{offsetsB[2]} + delta[2], int64_t{offsetsB[3]} + delta[3]);
}

void GetIVCMOffset_Garnet(uint32_t reg1, uint32_t reg2, uint32_t reg3, uint32_t reg4, int offsetsA[4],
                          int offsetsB[4]) {
  offsetsA[0] = High5(reg1);
  offsetsA[1] = Low5(reg1);
  offsetsA[2] = High5(reg2);
  offsetsA[3] = Low5(reg2);
  offsetsB[0] = High5(reg3);
  offsetsB[1] = Low5(reg3);
  offsetsB[2] = High5(reg4);
  offsetsB[3] = Low5(reg4);
}
