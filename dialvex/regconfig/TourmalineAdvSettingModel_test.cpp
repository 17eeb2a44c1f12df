/*
 * Tests the model without widgets, on the first front-end of an initialised record and the real
 * phase table. Most cases put values into the record, Load them, edit steps and Save, then read
 * the record back. Store and Stored do the conversion between plain numbers and the record's list
 * items, so the expectations can be written in degrees.
 */
#include "dialvex/regconfig/TourmalineAdvSettingModel.h"

#include "procyra/parameter/RadarParameter.h"
#include "procyra/parameter/TourmalineTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class TourmalineAdvSettingModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(record.get());
    phases = TourmalineTable_GetPhaseValueTable(phaseCount);
  }
  tagTOURMALINE_CHIP_INFO& FrontEnd() { return record->TOURMALINE_CONFIG_INFO.TourmalineInfo[0]; }
  // Replaces the stored programme; the count need not be a multiple of four, which lets a test
  // store an incomplete step.
  void Store(const std::vector<double>& values) {
    FrontEnd().PhaseShift.DeleteAll();
    for (double v : values) FrontEnd().PhaseShift.AddU64(RadarParameter_PhaseShiftItem(v));
  }
  std::vector<double> Stored() {
    std::vector<double> values;
    for (int i = 0; i < FrontEnd().PhaseShift.GetCount(); ++i)
      values.push_back(RadarParameter_PhaseShiftValue(FrontEnd().PhaseShift.GetU64(i)));
    return values;
  }
  QStringList Row(const CTourmalineAdvSettingModel& model, int row) {
    QStringList texts;
    for (int col = 0; col < CTourmalineAdvSettingModel::kChannels; ++col) texts << model.CellText(row, col);
    return texts;
  }

  // The models hold pointers into this record; being local to the test bodies, they are gone
  // before the fixture releases it.
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  const double* phases = nullptr;
  int phaseCount = 0;
};

TEST_F(TourmalineAdvSettingModelTest, AddUsesThePhaseNearestToZeroUpTo256Steps) {
  CTourmalineAdvSettingModel model(&FrontEnd(), phases, phaseCount);
  model.Load();
  ASSERT_EQ(model.StepCount(), 0);
  ASSERT_TRUE(model.Add());
  EXPECT_EQ(Row(model, 0), (QStringList{"1.62", "1.62", "1.62", "1.62"}));
  // Starts at 1 because one step was added above, so the loop ends with exactly 256 and the next
  // Add must fail.
  for (int i = 1; i < CTourmalineAdvSettingModel::kMaxSteps; ++i) ASSERT_TRUE(model.Add()) << i;
  EXPECT_FALSE(model.Add());
  EXPECT_EQ(model.StepCount(), 256);
  model.Save();
  std::vector<double> stored = Stored();
  // 256 steps of four channels are 1024 values.
  ASSERT_EQ(stored.size(), 1024u);
  for (double v : stored) ASSERT_DOUBLE_EQ(v, 1.62);
}

TEST_F(TourmalineAdvSettingModelTest, ShowsWholeStepsAndStoresWhatItShows) {
  // Ten values are two whole steps and a remainder of two, 9.125 and 10, which does not appear as
  // a step.
  Store({1, 2, 3, 4, 5, 6, 7, 8, 9.125, 10});
  FrontEnd().PhaseShiftEnable = 1;
  CTourmalineAdvSettingModel model(&FrontEnd(), phases, phaseCount);
  model.Load();
  EXPECT_EQ(model.Enable(), 1);
  ASSERT_EQ(model.StepCount(), 2);
  EXPECT_EQ(Row(model, 1), (QStringList{"5.00", "6.00", "7.00", "8.00"}));
  model.SetCellText(0, 2, "47.41");
  model.SetEnable(0);
  model.Save();
  // Index 2 is channel 2 of step 0, the edited cell. The remainder is gone, since Save rewrites
  // the list from the steps alone.
  EXPECT_EQ(Stored(), (std::vector<double>{1, 2, 47.41, 4, 5, 6, 7, 8}));
  EXPECT_EQ(FrontEnd().PhaseShiftEnable, 0);
}

TEST_F(TourmalineAdvSettingModelTest, DeletingStepsLeavesTheSwitch) {
  Store({1, 2, 3, 4, 5, 6, 7, 8});
  FrontEnd().PhaseShiftEnable = 1;
  CTourmalineAdvSettingModel model(&FrontEnd(), phases, phaseCount);
  model.Load();
  // With two steps the valid rows are 0 and 1, so -1 and 2 probe both ends of the range.
  EXPECT_FALSE(model.Delete(-1));
  EXPECT_FALSE(model.Delete(2));
  EXPECT_TRUE(model.Delete(0));
  EXPECT_EQ(Row(model, 0), (QStringList{"5.00", "6.00", "7.00", "8.00"}));
  model.DeleteAll();
  model.Save();
  EXPECT_TRUE(Stored().empty());
  // An empty programme does not turn phase shifting off; the switch is saved as loaded.
  EXPECT_EQ(FrontEnd().PhaseShiftEnable, 1);
}

TEST_F(TourmalineAdvSettingModelTest, DropDownOpensOnTheNearestTableValue) {
  CTourmalineAdvSettingModel model(&FrontEnd(), phases, phaseCount);
  QStringList items = model.PhaseItems();
  ASSERT_EQ(items.size(), 64);
  // 45.00 falls between table values and -56.27 matches one exactly; both have to give a usable
  // item index.
  EXPECT_EQ(items[model.NearestPhaseItem("45.00")], "47.41");
  EXPECT_EQ(items[model.NearestPhaseItem("-56.27")], "-56.27");
  EXPECT_EQ(items[model.NearestPhaseItem("0")], "1.62");
}

}  // namespace
