/*
 * Tests the model without a window: loading, choosing and saving act on the selection alone.
 */
#include "dialvex/regconfig/DeveloperSettingModel.h"

#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

namespace {

TEST(DeveloperSettingModel, SelectsTheLevelAndStoresTheSelection) {
  // Levels 4 and 5 straddle the limit: 4 is the last item, while 5 selects nothing and is saved as
  // -1.
  const struct {
    int level;
    int selected;
  } cases[] = {{0, 0}, {3, 3}, {4, 4}, {5, -1}, {7, -1}, {-1, -1}};
  for (const auto& c : cases) {
    tagRADARPARAMETER record;
    record.CHIPCONFIGINFO.LowPowerLevel = c.level;
    CDeveloperSettingModel model(&record);
    model.Load();
    EXPECT_EQ(model.Selection(IDC_DEV_LOW_POWER_LEVEL), c.selected) << c.level;
    model.Save();
    EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, c.selected) << "OK without a choice, level " << c.level;
  }
}

TEST(DeveloperSettingModel, CancelKeepsTheLevel) {
  tagRADARPARAMETER record;
  record.CHIPCONFIGINFO.LowPowerLevel = 2;
  {
    // The inner scope destroys the model without Save, which is what Cancel amounts to; neither
    // SetSelection nor the destructor may write to the record.
    CDeveloperSettingModel model(&record);
    model.Load();
    model.SetSelection(IDC_DEV_LOW_POWER_LEVEL, 4);
  }
  EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, 2);
  CDeveloperSettingModel model(&record);
  model.Load();
  model.SetSelection(IDC_DEV_LOW_POWER_LEVEL, 4);
  model.Save();
  EXPECT_EQ(record.CHIPCONFIGINFO.LowPowerLevel, 4);
}

}  // namespace
