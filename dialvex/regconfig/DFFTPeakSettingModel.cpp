/*
 * Moves the peak detection settings between the record and the form's texts. Display writes the
 * texts from the record and remembers each threshold text in m_shown; Save parses the texts back
 * and uses m_shown to tell edited thresholds from untouched ones. Both conversions depend on the
 * unit radio checked at that moment. Range and FirstInvalid work on the current texts, not on the
 * stored values.
 */
#include "dialvex/regconfig/DFFTPeakSettingModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using C = tagRADAR_CHIP_CONFIG_INFO;

// Ties an edit to its record field and its default.
struct tagPEAK_FIELD {
  int id;
  int32_t C::*field;
  int resetValue;
};

// Reset, Save and Display all loop over this table, so a row added here takes part in all three.
const tagPEAK_FIELD kFields[] = {
    {IDC_PEAK_GATE_MIN, &C::_2DFFTPeakDetectGateMin, 3},
    {IDC_PEAK_GATE_MAX, &C::_2DFFTPeakDetectGateMax, 30},
    {IDC_PEAK_VELOCITY_MIN, &C::_2DFFTPeakDetectVelocityMin, 8},
    {IDC_PEAK_VELOCITY_MAX, &C::_2DFFTPeakDetectVelocityMax, 23},
    {IDC_PEAK_ACTIVE_FRAMES, &C::_2DFFTPeakActiveFrameCount, 2},
    {IDC_PEAK_INACTIVE_FRAMES, &C::_2DFFTPeakInactiveFrameCount, 16},
};

constexpr int kShownDecimals = 3;

}  // namespace

CDFFTPeakSettingModel::CDFFTPeakSettingModel(tagRADARPARAMETER* record, int wave)
    : m_record(record), m_wave(wave >= 0 && wave < RADAR_MAX_WAVE_COUNT ? wave : 0) {}

tagPEAK_RANGE CDFFTPeakSettingModel::Range(int id) const {
  const tagRADAR_WAVE_INFO& w = m_record->MULTI_WAVE_INFO.WaveInfo[m_wave];
  const bool gate = id == IDC_PEAK_GATE_MIN || id == IDC_PEAK_GATE_MAX;
  // Kept at 0 or above, because a frame size of 0 would give -1 and std::clamp needs its upper
  // limit not below its lower one.
  const int top = std::max((gate ? w._1DFFTOutputCols : w._2DFFTCalcSize) - 1, 0);
  // The other end is clamped first so that a range is never inverted: with 64 columns, a minimum
  // text of "99" gives the maximum the range 63 to 63.
  const auto inFrame = [&](int otherId) { return std::clamp(RegParseInt(Text(otherId)), 0, top); };
  switch (id) {
    case IDC_PEAK_GATE_MIN: return {0, inFrame(IDC_PEAK_GATE_MAX)};
    case IDC_PEAK_GATE_MAX: return {inFrame(IDC_PEAK_GATE_MIN), top};
    case IDC_PEAK_VELOCITY_MIN: return {0, inFrame(IDC_PEAK_VELOCITY_MAX)};
    case IDC_PEAK_VELOCITY_MAX: return {inFrame(IDC_PEAK_VELOCITY_MIN), top};
    default: return {0, 0};
  }
}

// Follows the order of kWindowIds, so when both ends of a pair fail, the minimum is reported.
int CDFFTPeakSettingModel::FirstInvalid() const {
  for (int id : kWindowIds) {
    const int value = RegParseInt(Text(id));
    const tagPEAK_RANGE range = Range(id);
    if (value < range.min || value > range.max) return id;
  }
  return 0;
}

void CDFFTPeakSettingModel::Load() { SelectUnit(IDC_PEAK_UNIT_ENERGY); }

// Another id changes nothing. All texts are rebuilt from the record, so text typed but not saved
// is replaced.
void CDFFTPeakSettingModel::SelectUnit(int radioId) {
  if (radioId != IDC_PEAK_UNIT_ENERGY && radioId != IDC_PEAK_UNIT_MODULUS) return;
  // The radios are set before Display, since ShownValue reads them to choose the formula.
  SetCheck(IDC_PEAK_UNIT_ENERGY, radioId == IDC_PEAK_UNIT_ENERGY);
  SetCheck(IDC_PEAK_UNIT_MODULUS, radioId == IDC_PEAK_UNIT_MODULUS);
  Display();
}

void CDFFTPeakSettingModel::Reset() {
  C& c = m_record->CHIPCONFIGINFO;
  for (const auto& f : kFields) c.*f.field = f.resetValue;
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
    c._2DFFTPeakThreshold[k] = g_GarnetD_Default_2DFFTPeakThreshold_Value[k];
  Display();
}

void CDFFTPeakSettingModel::Save() {
  C& c = m_record->CHIPCONFIGINFO;
  for (const auto& f : kFields) c.*f.field = RegParseInt(Text(f.id));
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) {
    const std::string& text = Text(IDC_PEAK_THRESHOLD_0 + k);
    // Retyping exactly the text that was shown also counts as unchanged.
    if (text != m_shown[k]) c._2DFFTPeakThreshold[k] = PowerOf(RegParseDouble(text));
  }
}

void CDFFTPeakSettingModel::Display() {
  const C& c = m_record->CHIPCONFIGINFO;
  for (const auto& f : kFields) SetText(f.id, std::to_string(c.*f.field));
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) {
    // Must be the very string given to SetText, or Save would take an untouched gate for an edited
    // one.
    m_shown[k] = RegFormatFixed(ShownValue(c._2DFFTPeakThreshold[k]), kShownDecimals);
    SetText(IDC_PEAK_THRESHOLD_0 + k, m_shown[k]);
  }
}

double CDFFTPeakSettingModel::ShownValue(int power) const {
  const double v = power;
  const double shown = Check(IDC_PEAK_UNIT_ENERGY) ? 10.0 * std::log10(v) : std::sqrt(v);
  return shown > 0 ? shown : 0.0;  // also NaN and -inf of 0 or a negative power
}

int CDFFTPeakSettingModel::PowerOf(double shown) const {
  const double power = Check(IDC_PEAK_UNIT_ENERGY) ? std::pow(10.0, 0.1 * shown) : shown * shown;
  // Truncated as stored; a value past the field's range is held at its top.
  if (!(power >= 0)) return 0;
  // Tested before the cast, because converting a double beyond the range of int is undefined.
  if (power >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int>(power);
}
