#include "dialvex/regconfig/DFFTPeakSettingDlg.h"

#include "dialvex/regconfig/RegDlgTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

class DFFTPeakSettingDlgTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    for (int k = 0; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
      record.CHIPCONFIGINFO._2DFFTPeakThreshold[k] = g_GarnetD_Default_2DFFTPeakThreshold_Value[k];
    record.CHIPCONFIGINFO._2DFFTPeakThreshold[1] = 10000;
    ShowActive(dlg);
  }
  QString Gate(int k) const { return dlg.GetDlgItemText(IDC_PEAK_THRESHOLD_0 + k); }
  void Click(int id) { Item<QAbstractButton>(dlg, id)->click(); }
  void Type(int id, const char* text) { TypeInto(dlg, id, text); }

  tagRADARPARAMETER record;
  CDFFTPeakSettingDlg dlg{nullptr, &record};
};

TEST_F(DFFTPeakSettingDlgTest, OpensInEnergyAndSwitchesUnits) {
  EXPECT_EQ(dlg.windowTitle(), "2DFFT Peak Setting");
  EXPECT_TRUE(Item<QAbstractButton>(dlg, IDC_PEAK_UNIT_ENERGY)->isChecked());
  EXPECT_EQ(Gate(0), "0.000");
  EXPECT_EQ(Gate(1), "40.000");
  EXPECT_EQ(Gate(8), "38.446");
  Click(IDC_PEAK_UNIT_MODULUS);
  EXPECT_EQ(Gate(0), "0.000");
  EXPECT_EQ(Gate(1), "100.000");
  EXPECT_EQ(Gate(4), "104.843");  // sqrt(10992)
}

TEST_F(DFFTPeakSettingDlgTest, OkKeepsUntouchedThresholdsAndConvertsTypedOnes) {
  Click(IDC_PEAK_UNIT_MODULUS);
  Type(IDC_PEAK_THRESHOLD_0 + 2, "100");
  Type(IDC_PEAK_GATE_MIN, "4");
  Click(IDOK);
  EXPECT_EQ(dlg.result(), IDOK);
  const int* t = record.CHIPCONFIGINFO._2DFFTPeakThreshold;
  EXPECT_EQ(t[2], 10000);
  EXPECT_EQ(t[1], 10000);
  for (int k = 3; k < RADAR_2DFFT_PEAK_THRESHOLD_COUNT; ++k)
    EXPECT_EQ(t[k], g_GarnetD_Default_2DFFTPeakThreshold_Value[k]) << "gate " << k;
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMin, 4);
}

TEST_F(DFFTPeakSettingDlgTest, ResetShowsAndStoresTheDefaultsEvenWhenCancelled) {
  Type(IDC_PEAK_GATE_MAX, "99");
  Click(IDC_PEAK_RESET);
  EXPECT_EQ(dlg.GetDlgItemText(IDC_PEAK_GATE_MAX), "30");
  EXPECT_EQ(Gate(1), "0.000");
  PressEscape(dlg);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakDetectGateMax, 30);
  EXPECT_EQ(record.CHIPCONFIGINFO._2DFFTPeakThreshold[1], 0);
}

}  // namespace
