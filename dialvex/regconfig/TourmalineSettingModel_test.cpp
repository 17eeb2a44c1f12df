/*
 * Checks the model against a real parameter record and the real gain and phase tables, without a
 * dialog. Each test prepares the record, builds a model from it, drives the handlers as the dialog
 * would, and then compares registers, texts, enables and red marks. Expected words are either
 * literals or come from the same table functions the model uses.
 */
#include "dialvex/regconfig/TourmalineSettingModel.h"

#include "procyra/parameter/TourmalineTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns the record that the models point into, so it outlives the models the tests create as
// locals. Tests that need two front-ends raise TourmalineCount before calling Model(), because the
// working copy is taken in the constructor.
class TourmalineSettingModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    VRX_Interface_RadarParameter_Init(record.get());
    record->TOURMALINE_CONFIG_INFO.UseTourmaline = 1;
    record->TOURMALINE_CONFIG_INFO.TourmalineCount = 1;
    // The call also fills gainCount, which Model() passes on with the table.
    gains = TourmalineTable_GetGainValueTable(gainCount);
    phases = TourmalineTable_GetPhaseValueTable(phaseCount);
  }
  std::unique_ptr<CTourmalineSettingModel> Model() {
    return std::make_unique<CTourmalineSettingModel>(record.get(), gains, gainCount, phases, phaseCount);
  }
  tagTOURMALINE_CHIP_INFO& FrontEnd(int fe) { return record->TOURMALINE_CONFIG_INFO.TourmalineInfo[fe]; }

  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  const double* gains = nullptr;
  int gainCount = 0;
  const double* phases = nullptr;
  int phaseCount = 0;
};

TEST_F(TourmalineSettingModelTest, ResetGivesTheDefaultsOfOneOrTwoFrontEnds) {
  auto one = Model();
  one->Reset();
  EXPECT_EQ(one->GainItems()[one->GainItem()], "21.18");
  EXPECT_EQ(one->Rotation(), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(one->ChannelEnabled(k), 1) << k;
  EXPECT_EQ(one->GlobalText(2), "1122");
  EXPECT_EQ(one->GlobalText(3), "4488");
  EXPECT_TRUE(one->GlobalEditable(3));

  record->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
  // Read before Reset, so the last check can tell whether the record was changed.
  const uint16_t stored = FrontEnd(1).GlobalRegister[2];
  auto two = Model();
  two->Reset();
  EXPECT_EQ(two->GlobalText(2), "0102");
  EXPECT_EQ(two->GlobalText(3), "0408");
  two->SelectFrontEnd(1);
  EXPECT_EQ(two->GlobalText(2), "1020");
  EXPECT_EQ(two->GlobalText(3), "4080");
  // Reset writes only the working copy.
  EXPECT_EQ(FrontEnd(1).GlobalRegister[2], stored);
}

TEST_F(TourmalineSettingModelTest, EnableBoxesSetTheirBitsOfTheGlobalRegisters) {
  auto model = Model();
  model->Reset();
  model->OnChannelEnableClicked(0, 0, true);
  // Unchecking box 0 keeps only box 1's bits: 0x4488 & 0xFF00 = 0x4400. Box 3 below works the same
  // way on register 2: 0x1122 & 0x00FF = 0x0022.
  EXPECT_EQ(model->Global(3), 0x4400);
  model->OnChannelEnableClicked(0, 1, true);
  EXPECT_EQ(model->Global(3), 0x4488);
  model->OnChannelEnableClicked(3, 0, true);
  EXPECT_EQ(model->Global(2), 0x0022);
  // The channel's enable registers follow, red.
  uint16_t disabled[5];
  TourmalineTable_GetEnableRegisterInfo(0, disabled);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(model->Cell(gEnableRegisterIndex[i], 3), disabled[i]);
    EXPECT_TRUE(model->CellRed(gEnableRegisterIndex[i], 3));
  }
  // Channel 0's cells were marked by the two clicks before; the user's click on channel 3 cleared
  // them.
  EXPECT_FALSE(model->CellRed(gEnableRegisterIndex[0], 0));
  EXPECT_EQ(model->ChannelEnabled(3), 0);

  // Two front-ends keep their own halves; clearing rotation changes no
  // register, and Register3/4 stop being editable.
  record->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
  // Starts from the record again: the first model was not saved, so its edits do not show here.
  auto two = Model();
  two->SelectFrontEnd(1);
  two->OnRotationClicked(1);
  EXPECT_EQ(two->Global(2), 0x1020);
  EXPECT_EQ(two->Global(3), 0x4080);
  two->OnChannelEnableClicked(0, 1, true);
  EXPECT_EQ(two->Global(3), 0x4080);
  two->OnRotationClicked(0);
  EXPECT_EQ(two->Global(3), 0x4080);
  EXPECT_FALSE(two->GlobalEditable(2));
  EXPECT_TRUE(two->GlobalEditable(1));
}

TEST_F(TourmalineSettingModelTest, RegisterCellsTakeHexadecimalOnlyAndTheEnableFollows) {
  auto model = Model();
  model->Reset();
  const uint16_t before = model->Cell(0, 0);
  EXPECT_FALSE(model->OnCellEdited(0, 0, "12G4"));
  EXPECT_FALSE(model->OnCellEdited(0, 0, ""));
  EXPECT_EQ(model->Cell(0, 0), before);
  EXPECT_EQ(model->ChannelEnabled(0), 1);
  // Overwriting this one cell is enough for channel 0 to count as disabled. Lower-case digits are
  // accepted and shown in upper case.
  ASSERT_TRUE(model->OnCellEdited(0, 0, "00ff"));
  EXPECT_EQ(model->Cell(0, 0), 0x00FF);
  EXPECT_EQ(model->CellText(0, 0), "00FF");
  EXPECT_EQ(model->ChannelEnabled(0), 0);
  EXPECT_EQ(model->ChannelEnabled(1), 1);
  // Global registers read as hexadecimal, cut to 16 bits.
  model->OnGlobalEdited(0, "12345");
  EXPECT_EQ(model->Global(0), 0x2345);
}

TEST_F(TourmalineSettingModelTest, AGainChoiceRewritesTheGainRegistersOfItsChannelInRed) {
  auto model = Model();
  model->Reset();
  // Selecting the channel already marks its gain and phase cells. The total of 4 further down
  // therefore also shows that the user's gain choice cleared those marks before setting its own.
  model->SelectChannel(2);
  model->OnGainSelected(1, true);  // "19.18"
  EXPECT_EQ(model->GainItems()[1], "19.18");
  const uint16_t expected[4] = {0x0040, 0x0010, 0x0E80, 0x8016};
  const int rows[4] = {6, 8, 10, 11};  // shown as "7", "9", "11", "12"
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(model->Cell(rows[i], 2), expected[i]) << rows[i];
    EXPECT_TRUE(model->CellRed(rows[i], 2)) << rows[i];
  }
  int red = 0;
  for (int row = 0; row < 18; ++row)
    for (int k = 0; k < 4; ++k) red += model->CellRed(row, k);
  EXPECT_EQ(red, 4);
  // A phase choice by the user clears the red first.
  model->OnPhaseSelected(0, true);
  // Row 6 is a gain row that the phase choice does not rewrite, so its mark is gone.
  EXPECT_FALSE(model->CellRed(6, 2));
  EXPECT_TRUE(model->CellRed(gPhaseRegisterIndex[0], 2));
}

TEST_F(TourmalineSettingModelTest, OkWritesEveryFrontEndButNotThePhaseShiftProgramme) {
  record->TOURMALINE_CONFIG_INFO.TourmalineCount = 2;
  FrontEnd(0).PhaseShiftEnable = 1;
  FrontEnd(0).PhaseShift.AddU64(RadarParameter_PhaseShiftItem(1.0));
  auto model = Model();
  model->Reset();
  // The advanced dialog writes the record's front-end directly.
  EXPECT_EQ(model->RecordFrontEnd(), &FrontEnd(0));
  // Added after the model took its copy. A final count of 2 shows that Save did not put back the
  // one-entry programme from construction time.
  model->RecordFrontEnd()->PhaseShift.AddU64(RadarParameter_PhaseShiftItem(2.0));
  model->SelectFrontEnd(1);
  model->OnGainSelected(3, true);
  model->Save();
  EXPECT_EQ(FrontEnd(0).GlobalRegister[2], 0x0102);
  EXPECT_EQ(FrontEnd(1).GlobalRegister[2], 0x1020);
  // The gain is stored as the table's value, not as item 3, and lands on channel 0 because no
  // other channel was selected.
  EXPECT_DOUBLE_EQ(FrontEnd(1).TxGain[0], gains[3]);
  EXPECT_EQ(FrontEnd(1).ChannelEnable[3], 1);
  EXPECT_EQ(FrontEnd(0).PhaseShiftEnable, 1);
  EXPECT_EQ(FrontEnd(0).PhaseShift.GetCount(), 2);
}

TEST_F(TourmalineSettingModelTest, EnablesComeFromTheRegistersNotTheStoredFlags) {
  uint16_t on[5];
  uint16_t off[5];
  TourmalineTable_GetEnableRegisterInfo(1, on);
  TourmalineTable_GetEnableRegisterInfo(0, off);
  for (int i = 0; i < 5; ++i) {
    FrontEnd(0).ChannelRegister[0][gEnableRegisterIndex[i]] = off[i];
    FrontEnd(0).ChannelRegister[1][gEnableRegisterIndex[i]] = on[i];
  }
  // The flags are set to contradict the registers written above: channel 0 is off by its registers
  // but flagged on, channel 1 the reverse. Whichever source the constructor follows decides both
  // results.
  FrontEnd(0).ChannelEnable[0] = 1;
  FrontEnd(0).ChannelEnable[1] = 0;
  auto model = Model();
  EXPECT_EQ(model->ChannelEnabled(0), 0);
  EXPECT_EQ(model->ChannelEnabled(1), 1);
}

}  // namespace
