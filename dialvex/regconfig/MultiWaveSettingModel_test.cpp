/*
 * Checks the model without a dialog: SetText, SetCheck, OnWaveCheck and ChooseWave play the user's
 * input, and results are read from the getters or, after Save, from the record. A test fills the
 * record first and then calls Open, because the texts, checks and rows are taken from it in Load.
 */
#include "dialvex/regconfig/MultiWaveSettingModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Items = std::vector<std::string>;

class MultiWaveSettingModelTest : public testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(&record);
    for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) {
      // Gives each slot its own range, 100 MHz apart, so that a value from the wrong slot shows:
      // wave 2 runs from 24200 to 24250 MHz.
      wave(w).IdleFreq = 24000e6 + w * 100e6;
      wave(w).TopFreq = 24050e6 + w * 100e6;
    }
  }
  // Ends the previous model, so a reference from an earlier Open must not be used after the next
  // one.
  CMultiWaveSettingModel& Open() {
    model = std::make_unique<CMultiWaveSettingModel>(&record);
    model->Load();
    return *model;
  }
  // Quartz B, two chips, TX channels 0 and 1 on chip 0, channel 0 on chip 1.
  void TwoQuartzB() {
    record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_QUARTZ_B;
    record.CHIPCONFIGINFO.ChipCount = 2;
    record.CHIPCONFIGINFO.TxChannelBit[0] = 3;
    record.CHIPCONFIGINFO.TxChannelBit[1] = 1;
  }
  tagRADAR_WAVE_INFO& wave(int w) { return record.MULTI_WAVE_INFO.WaveInfo[w]; }
  int (&select())[RADAR_MAX_CHIP_COUNT][RADAR_MAX_CHANNEL_COUNT] { return record.MULTI_WAVE_INFO.TxWaveSelect; }

  tagRADARPARAMETER record;
  std::unique_ptr<CMultiWaveSettingModel> model;
};

TEST_F(MultiWaveSettingModelTest, RowsPerActiveTxChannel) {
  TwoQuartzB();
  select()[0][1] = 1;
  record.MULTI_WAVE_INFO.WaveCount = 2;
  CMultiWaveSettingModel& m = Open();
  ASSERT_EQ(m.Rows().size(), 3u);
  const char* expected[3][3] = {{"Chip_0", "Tx_0", "Wave_A"}, {"Chip_0", "Tx_1", "Wave_B"}, {"Chip_1", "Tx_0", "Wave_A"}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(m.RowText(row, col), expected[row][col]) << row << "," << col;
  EXPECT_EQ(m.Rows()[2].chip, 1);
  EXPECT_EQ(m.Rows()[1].tx, 1);
  EXPECT_EQ(m.RowText(3, 0), "");
}

TEST_F(MultiWaveSettingModelTest, RowsStopAtTheChipTypesChannelsAndTheFourChipSlots) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  // More chips than the record has slots for, to show that Load clamps the count.
  record.CHIPCONFIGINFO.ChipCount = 6;
  for (int chip = 0; chip < RADAR_MAX_CHIP_COUNT; ++chip) record.CHIPCONFIGINFO.TxChannelBit[chip] = 0xF;
  EXPECT_EQ(Open().Rows().size(), 12u);  // 4 chips x 3 channels; bit 3 is no Onyx V channel
}

TEST_F(MultiWaveSettingModelTest, ShowsAllThreeWavesWhateverTheCount) {
  record.MULTI_WAVE_INFO.WaveCount = 1;
  CMultiWaveSettingModel& m = Open();
  EXPECT_EQ(m.Check(IDC_WAVE_A), 1);
  EXPECT_FALSE(m.IsEnabled(IDC_WAVE_A));
  EXPECT_EQ(m.Check(IDC_WAVE_B), 0);
  EXPECT_EQ(m.Check(IDC_WAVE_C), 0);
  EXPECT_EQ(m.Text(IDC_WAVE_A_IDLE), "24000.00");
  EXPECT_EQ(m.Text(IDC_WAVE_A_TOP), "24050.00");
  // Comes from slot 2 although the count is 1, so an unticked wave still shows its frequencies.
  EXPECT_EQ(m.Text(IDC_WAVE_C_IDLE), "24200.00");
  EXPECT_EQ(m.Text(IDC_WAVE_C_TOP), "24250.00");

  record.MULTI_WAVE_INFO.WaveCount = 3;
  Open();
  // Goes through model, as the second Open has destroyed the object that m refers to.
  EXPECT_EQ(model->Check(IDC_WAVE_B), 1);
  EXPECT_EQ(model->Check(IDC_WAVE_C), 1);
}

TEST_F(MultiWaveSettingModelTest, DropDownOffersTheWavesOfTheCount) {
  TwoQuartzB();
  record.MULTI_WAVE_INFO.WaveCount = 1;
  CMultiWaveSettingModel& m = Open();
  Items items;
  // Neither an index nor the -1 for no item, so the 0 expected below proves that DropDown wrote
  // it.
  int selected = -2;
  ASSERT_TRUE(m.DropDown(0, MULTI_WAVE_COL_WAVE, &items, &selected));
  EXPECT_EQ(items, Items{"Wave_A"});
  EXPECT_EQ(selected, 0);
  EXPECT_FALSE(m.DropDown(0, MULTI_WAVE_COL_TX, &items, &selected));

  // C alone makes the count 2, and the second item is named by its number, not by the ticked box.
  m.OnWaveCheck(IDC_WAVE_C, 1);
  ASSERT_TRUE(m.DropDown(1, MULTI_WAVE_COL_WAVE, &items, &selected));
  EXPECT_EQ(items, (Items{"Wave_A", "Wave_B"}));
  m.ChooseWave(1, 1);
  EXPECT_EQ(m.RowText(1, MULTI_WAVE_COL_WAVE), "Wave_B");
  m.DropDown(1, MULTI_WAVE_COL_WAVE, &items, &selected);
  EXPECT_EQ(selected, 1);
  m.ChooseWave(1, 2);  // not offered
  EXPECT_EQ(m.RowText(1, MULTI_WAVE_COL_WAVE), "Wave_B");
}

TEST_F(MultiWaveSettingModelTest, ClearingAWaveSendsItsChannelsBackToWaveA) {
  TwoQuartzB();
  record.MULTI_WAVE_INFO.WaveCount = 3;
  // Channel 1 of chip 0 starts on index 2 and channel 0 of chip 1 on index 1. When the count falls
  // from 3 to 2 the first is out of range and returns to 0, while the second stays.
  select()[0][1] = 2;
  select()[1][0] = 1;
  CMultiWaveSettingModel& m = Open();
  m.OnWaveCheck(IDC_WAVE_B, 0);
  EXPECT_EQ(m.WaveCount(), 2);
  EXPECT_EQ(m.RowText(1, MULTI_WAVE_COL_WAVE), "Wave_A");
  EXPECT_EQ(m.RowText(2, MULTI_WAVE_COL_WAVE), "Wave_B");
  m.Save();
  EXPECT_EQ(record.MULTI_WAVE_INFO.WaveCount, 2);
  EXPECT_EQ(select()[0][1], 0);
  EXPECT_EQ(select()[1][0], 1);
}

TEST_F(MultiWaveSettingModelTest, OkFillsWaveSlotsInOrder) {
  record.MULTI_WAVE_INFO.WaveCount = 3;
  CMultiWaveSettingModel& m = Open();
  m.OnWaveCheck(IDC_WAVE_B, 0);
  m.SetText(IDC_WAVE_A_IDLE, "24100");
  m.SetText(IDC_WAVE_A_TOP, "24200.5");
  m.SetText(IDC_WAVE_C_IDLE, "24500");
  m.SetText(IDC_WAVE_C_TOP, "24600");
  m.SetCheck(IDC_WAVE_COMBINE_0 + 3, 0);
  // This tick decides the result: Save looks at radios 0 to 2 and falls back on 3 when none of
  // them is ticked.
  m.SetCheck(IDC_WAVE_COMBINE_0 + 1, 1);
  m.Save();
  const tagRADAR_MULTI_WAVE_INFO& mw = record.MULTI_WAVE_INFO;
  EXPECT_EQ(mw.WaveCount, 2);
  EXPECT_DOUBLE_EQ(mw.WaveInfo[0].IdleFreq, 2.41e10);
  EXPECT_DOUBLE_EQ(mw.WaveInfo[0].TopFreq, 2.42005e10);
  EXPECT_DOUBLE_EQ(mw.WaveInfo[1].IdleFreq, 2.45e10);
  EXPECT_DOUBLE_EQ(mw.WaveInfo[1].TopFreq, 2.46e10);
  EXPECT_DOUBLE_EQ(mw.WaveInfo[2].IdleFreq, 24200e6);  // slot 2 untouched
  EXPECT_EQ(mw.WaveCombineMode, 1);
}

TEST_F(MultiWaveSettingModelTest, FrequencyOutsideTheSuggestionIsStored) {
  Open().SetText(IDC_WAVE_A_IDLE, "26000");
  // The model stores 26000 MHz as it is; the suggested range is given to the dialog's edits and
  // plays no part here.
  model->Save();
  EXPECT_DOUBLE_EQ(wave(0).IdleFreq, 2.6e10);
}

TEST_F(MultiWaveSettingModelTest, CombineModeRadios) {
  // Pairs of stored mode and expected radio; 9 and -1 lie outside 0 to 3 and land on 3, which Save
  // then writes back in their place.
  const struct {
    int mode;
    int radio;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 3}, {-1, 3}};
  for (const auto& c : cases) {
    record.MULTI_WAVE_INFO.WaveCombineMode = c.mode;
    CMultiWaveSettingModel& m = Open();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.Check(IDC_WAVE_COMBINE_0 + k), k == c.radio) << c.mode << " radio " << k;
    m.Save();
    EXPECT_EQ(record.MULTI_WAVE_INFO.WaveCombineMode, c.radio);
  }
}

TEST_F(MultiWaveSettingModelTest, ScrollBarAboveFourActiveChannels) {
  record.CHIPCONFIGINFO.ChipType = RADAR_CHIP_ONYX_V;
  record.CHIPCONFIGINFO.ChipCount = 2;
  record.CHIPCONFIGINFO.TxChannelBit[0] = 0x7;
  // 3 + 2 = 5 active channels pass the limit of four, while the 3 + 1 = 4 further down just fit.
  record.CHIPCONFIGINFO.TxChannelBit[1] = 0x3;
  EXPECT_TRUE(Open().NeedsVerticalScrollBar());
  record.CHIPCONFIGINFO.TxChannelBit[1] = 0x1;
  EXPECT_FALSE(Open().NeedsVerticalScrollBar());
}

TEST_F(MultiWaveSettingModelTest, CancelLeavesCountAndSelectionsAlone) {
  TwoQuartzB();
  record.MULTI_WAVE_INFO.WaveCount = 1;
  select()[1][0] = 0;
  // A copy, not a reference, so it keeps the state from before the edits.
  tagRADAR_MULTI_WAVE_INFO before = record.MULTI_WAVE_INFO;
  CMultiWaveSettingModel& m = Open();
  m.OnWaveCheck(IDC_WAVE_B, 1);
  m.ChooseWave(2, 1);
  EXPECT_EQ(m.RowText(2, MULTI_WAVE_COL_WAVE), "Wave_B");
  // Destroying the model without Save is what Cancel amounts to here.
  model.reset();
  const tagRADAR_MULTI_WAVE_INFO& after = record.MULTI_WAVE_INFO;
  EXPECT_EQ(after.WaveCount, 1);
  EXPECT_EQ(after.WaveCombineMode, before.WaveCombineMode);
  EXPECT_EQ(std::memcmp(after.TxWaveSelect, before.TxWaveSelect, sizeof before.TxWaveSelect), 0);
  for (int w = 0; w < RADAR_MAX_WAVE_COUNT; ++w) EXPECT_TRUE(after.WaveInfo[w] == before.WaveInfo[w]) << w;
}

}  // namespace
