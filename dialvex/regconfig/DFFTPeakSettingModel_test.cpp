/*
 * Checks the controller without a window: texts are set and read directly on the model, and the
 * record is inspected after Save or Reset. Open builds a new model on the fixture's record and
 * loads it, so a test prepares the record first and types afterwards. The cases cover conversion
 * in both units, thresholds that must survive a save unchanged, parsing of the plain fields, and
 * the bounds of the windows.
 */
#include "dialvex/regconfig/DFFTPeakSettingModel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// Spelled out here instead of read from the library's table, so that a changed default makes the
// tests fail.
constexpr int kDefaults[RADAR_2DFFT_PEAK_THRESHOLD_COUNT] = {0,    0,    0,    12000, 10992, 10000, 8992, 8000,
                                                             6992, 6000, 6000, 6000,  6000,  6000,  6000, 6000};

class DFFTPeakSettingModelTest : public testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(&record); }
  // Replaces the previous model, so a reference from an earlier call is no longer valid. The
  // record is kept as it is.
  CDFFTPeakSettingModel& Open() {
    model = std::make_unique<CDFFTPeakSettingModel>(&record);
    model->Load();
    return *model;
  }
  int* Thresholds() { return record.CHIPCONFIGINFO._2DFFTPeakThreshold; }
  static int Gate(int k) { return IDC_PEAK_THRESHOLD_0 + k; }

  tagRADARPARAMETER record;
  std::unique_ptr<CDFFTPeakSettingModel> model;
};

TEST_F(DFFTPeakSettingModelTest, OpensInEnergyAndShowsEitherUnit) {
  Thresholds()[0] = 10000;
  Thresholds()[1] = 0;
  // A negative power gives NaN from both log10 and sqrt, which must still be shown as zero.
  Thresholds()[2] = -5;
  Thresholds()[3] = 1;
  record.CHIPCONFIGINFO._2DFFTPeakDetectGateMax = 30;
  CDFFTPeakSettingModel& m = Open();
  EXPECT_EQ(m.Check(IDC_PEAK_UNIT_ENERGY), 1);
  EXPECT_EQ(m.Check(IDC_PEAK_UNIT_MODULUS), 0);
  EXPECT_EQ(m.Text(IDC_PEAK_GATE_MAX), "30");
  EXPECT_EQ(m.Text(Gate(0)), "40.000");
  EXPECT_EQ(m.Text(Gate(1)), "0.000");
  EXPECT_EQ(m.Text(Gate(2)), "0.000");
  EXPECT_EQ(m.Text(Gate(3)), "0.000");  // 0 dB is not above 0
  m.SelectUnit(IDC_PEAK_UNIT_MODULUS);
  EXPECT_EQ(m.Check(IDC_PEAK_UNIT_ENERGY), 0);
  EXPECT_EQ(m.Text(Gate(0)), "100.000");
  EXPECT_EQ(m.Text(Gate(1)), "0.000");
  EXPECT_EQ(m.Text(Gate(2)), "0.000");
  // The same stored 1 that reads as 0 dB in Energy has a square root of 1, so only this unit shows
  // it above zero.
  EXPECT_EQ(m.Text(Gate(3)), "1.000");
}

TEST_F(DFFTPeakSettingModelTest, TypedThresholdsConvertFromTheUnit) {
  // Results are truncated: -3 dB is about 0.501 and becomes 0, and modulus 2.5 is 6.25 and becomes
  // 6. "abc" parses as 0, and 0 dB is a power of 1. The last two exceed the field's range and are
  // held at its top.
  const struct {
    int unit;
    const char* typed;
    int stored;
  } cases[] = {
      {IDC_PEAK_UNIT_ENERGY, "40", 10000},     {IDC_PEAK_UNIT_MODULUS, "100", 10000},
      {IDC_PEAK_UNIT_ENERGY, "38.446", 6991},  {IDC_PEAK_UNIT_ENERGY, "-3", 0},
      {IDC_PEAK_UNIT_ENERGY, "0", 1},          {IDC_PEAK_UNIT_MODULUS, "2.5", 6},
      {IDC_PEAK_UNIT_ENERGY, "abc", 1},        {IDC_PEAK_UNIT_ENERGY, "1000", INT32_MAX},
      {IDC_PEAK_UNIT_MODULUS, "1e6", INT32_MAX},
  };
  for (const auto& c : cases) {
    // Restored for each case to a value that no case expects, so a threshold that was not written
    // would be noticed.
    Thresholds()[5] = 1234;
    CDFFTPeakSettingModel& m = Open();
    // The unit comes before the text, because selecting it rebuilds the texts and would discard
    // what was typed.
    m.SelectUnit(c.unit);
    m.SetText(Gate(5), c.typed);
    m.Save();
    EXPECT_EQ(Thresholds()[5], c.stored) << c.typed << " in unit " << c.unit;
  }
}

TEST_F(DFFTPeakSettingModelTest, UntouchedThresholdsKeepTheirStoredValues) {
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) Thresholds()[k] = kDefaults[k];
  Open();
  EXPECT_EQ(model->Text(Gate(8)), "38.446");  // 6992 as shown
  model->Save();
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) EXPECT_EQ(Thresholds()[k], kDefaults[k]) << "gate " << k;

  // Covers Modulus chosen twice and a trip to Modulus and back to Energy. Each switch renews the
  // remembered texts, so the save still finds every gate untouched.
  for (int unit : {IDC_PEAK_UNIT_MODULUS, IDC_PEAK_UNIT_ENERGY}) {
    Open().SelectUnit(IDC_PEAK_UNIT_MODULUS);
    model->SelectUnit(unit);
    model->Save();
    for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
      EXPECT_EQ(Thresholds()[k], kDefaults[k]) << "gate " << k << " after switching to " << unit;
  }

  // Only the edited gate moves.
  Open().SetText(Gate(9), "40");
  model->Save();
  // Gate 9 held 6000; 40 dB converts to 10000.
  EXPECT_EQ(Thresholds()[9], 10000);
  EXPECT_EQ(Thresholds()[10], 6000);
}

// A text must be an integer as a whole: "7.5" gives 0, not 7, though spaces around a number are
// accepted. Save applies no window bounds, so -2 is stored as typed.
TEST_F(DFFTPeakSettingModelTest, SixFieldsReadAsIntegers) {
  CDFFTPeakSettingModel& m = Open();
  m.SetText(IDC_PEAK_GATE_MIN, "5");
  m.SetText(IDC_PEAK_GATE_MAX, "abc");
  m.SetText(IDC_PEAK_VELOCITY_MIN, "-2");
  m.SetText(IDC_PEAK_VELOCITY_MAX, "7.5");
  m.SetText(IDC_PEAK_ACTIVE_FRAMES, " 4 ");
  m.SetText(IDC_PEAK_INACTIVE_FRAMES, "20");
  m.Save();
  const tagRADAR_CHIP_CONFIG_INFO& c = record.CHIPCONFIGINFO;
  EXPECT_EQ(c._2DFFTPeakDetectGateMin, 5);
  EXPECT_EQ(c._2DFFTPeakDetectGateMax, 0);
  EXPECT_EQ(c._2DFFTPeakDetectVelocityMin, -2);
  EXPECT_EQ(c._2DFFTPeakDetectVelocityMax, 0);
  EXPECT_EQ(c._2DFFTPeakActiveFrameCount, 4);
  EXPECT_EQ(c._2DFFTPeakInactiveFrameCount, 20);
}

TEST_F(DFFTPeakSettingModelTest, ResetWritesTheDefaultsAtOnceAndCancelKeepsThem) {
  tagRADAR_CHIP_CONFIG_INFO& c = record.CHIPCONFIGINFO;
  // Each field starts with a value other than its default, so every one of them must be written by
  // Reset to pass.
  c._2DFFTPeakDetectGateMin = 1;
  c._2DFFTPeakDetectGateMax = 2;
  c._2DFFTPeakDetectVelocityMin = 3;
  c._2DFFTPeakDetectVelocityMax = 4;
  c._2DFFTPeakActiveFrameCount = 5;
  c._2DFFTPeakInactiveFrameCount = 6;
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) Thresholds()[k] = 777;
  CDFFTPeakSettingModel& m = Open();
  // Typed but not saved; Reset must show the default 3 instead.
  m.SetText(IDC_PEAK_GATE_MIN, "9");
  m.Reset();
  EXPECT_EQ(m.Text(IDC_PEAK_GATE_MIN), "3");
  EXPECT_EQ(m.Text(Gate(3)), "40.792");  // 12000
  // Destroying the model without Save stands for Cancel. From here m is invalid, while c still
  // refers to the fixture's record.
  model.reset();  // Cancel

  EXPECT_EQ(c._2DFFTPeakDetectGateMin, 3);
  EXPECT_EQ(c._2DFFTPeakDetectGateMax, 30);
  EXPECT_EQ(c._2DFFTPeakDetectVelocityMin, 8);
  EXPECT_EQ(c._2DFFTPeakDetectVelocityMax, 23);
  EXPECT_EQ(c._2DFFTPeakActiveFrameCount, 2);
  EXPECT_EQ(c._2DFFTPeakInactiveFrameCount, 16);
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) EXPECT_EQ(Thresholds()[k], kDefaults[k]) << "gate " << k;
}

TEST_F(DFFTPeakSettingModelTest, ResetThenOkKeepsTheDefaultsExactly) {
  Open().Reset();
  // Shows the defaults in the other unit before saving. Reading them back would lose some: 8992 is
  // shown as "94.826", whose square is about 8991.97 and would be cut to 8991.
  model->SelectUnit(IDC_PEAK_UNIT_MODULUS);
  model->Save();
  for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k) EXPECT_EQ(Thresholds()[k], kDefaults[k]) << "gate " << k;
}

// Gates lie in the wave's 1DFFT output columns, velocities in its Doppler
// size, and each end is bounded by the other end's text.
TEST_F(DFFTPeakSettingModelTest, WindowBoundsComeFromTheFrameAndTheOtherEnd) {
  // Wave 1 is used so that a model ignoring its wave argument would be caught by the different
  // column count of wave 0.
  tagRADAR_WAVE_INFO& w1 = record.MULTI_WAVE_INFO.WaveInfo[1];
  w1._1DFFTOutputCols = 64;
  w1._2DFFTCalcSize = 32;
  record.MULTI_WAVE_INFO.WaveInfo[0]._1DFFTOutputCols = 256;
  // In the second row the minimum "99" is clamped to 63, so the maximum's range is 63 to 63 and
  // both ends are out; the minimum is reported. In the last row "x" and "" both parse as 0, which
  // is a valid velocity window.
  const struct {
    const char *gateMin, *gateMax, *velocityMin, *velocityMax;
    tagPEAK_RANGE gateMinRange, gateMaxRange, velocityMinRange, velocityMaxRange;
    int firstInvalid;
  } cases[] = {
      {"3", "30", "8", "23", {0, 30}, {3, 63}, {0, 23}, {8, 31}, 0},
      {"99", "30", "8", "23", {0, 30}, {63, 63}, {0, 23}, {8, 31}, IDC_PEAK_GATE_MIN},
      {"3", "64", "8", "23", {0, 63}, {3, 63}, {0, 23}, {8, 31}, IDC_PEAK_GATE_MAX},
      {"3", "30", "8", "32", {0, 30}, {3, 63}, {0, 31}, {8, 31}, IDC_PEAK_VELOCITY_MAX},
      {"3", "30", "24", "23", {0, 30}, {3, 63}, {0, 23}, {24, 31}, IDC_PEAK_VELOCITY_MIN},
      {"-1", "30", "0", "0", {0, 30}, {0, 63}, {0, 0}, {0, 31}, IDC_PEAK_GATE_MIN},
      {"30", "30", "x", "", {0, 30}, {30, 63}, {0, 0}, {0, 31}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gateMin) + "-" + c.gateMax + ", " + c.velocityMin + "-" + c.velocityMax);
    CDFFTPeakSettingModel m(&record, 1);
    m.Load();
    // Set after Load, which fills the edits from the record.
    m.SetText(IDC_PEAK_GATE_MIN, c.gateMin);
    m.SetText(IDC_PEAK_GATE_MAX, c.gateMax);
    m.SetText(IDC_PEAK_VELOCITY_MIN, c.velocityMin);
    m.SetText(IDC_PEAK_VELOCITY_MAX, c.velocityMax);
    EXPECT_EQ(m.Range(IDC_PEAK_GATE_MIN), c.gateMinRange);
    EXPECT_EQ(m.Range(IDC_PEAK_GATE_MAX), c.gateMaxRange);
    EXPECT_EQ(m.Range(IDC_PEAK_VELOCITY_MIN), c.velocityMinRange);
    EXPECT_EQ(m.Range(IDC_PEAK_VELOCITY_MAX), c.velocityMaxRange);
    EXPECT_EQ(m.FirstInvalid(), c.firstInvalid);
  }
  CDFFTPeakSettingModel wave0(&record);
  wave0.Load();
  // 256 columns less one.
  EXPECT_EQ(wave0.Range(IDC_PEAK_GATE_MAX).max, 255) << "the frame of wave 0 by default";
}

}  // namespace
