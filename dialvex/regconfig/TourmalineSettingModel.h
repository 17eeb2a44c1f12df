// The Tourmaline front-end settings of the record, without widgets: per
// front-end the TX rotation mode, each channel's enable, gain and phase,
// the 18 channel registers those produce and the four global registers.
//
// The model edits a working copy of at most two front-ends (the record's
// front-end records), taken at construction; Save (OK) writes the copy of
// every front-end below TourmalineCount back, leaving the phase-shift
// programme alone (the advanced dialog writes that into the record
// directly). Register cells a change rewrote are marked red until the next
// change the user makes.
//
// The record and the value tables belong to the caller and must outlive
// the model. GUI thread only.
#pragma once

#include "procyra/parameter/RadarParameter.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct tagTOURMALINE_CHIP_INFO;

class CTourmalineSettingModel {
public:
  static constexpr int kFrontEnds = RADAR_MAX_TOURMALINE_COUNT;
  static constexpr int kChannels = TOURMALINE_CHANNEL_COUNT;
  static constexpr int kRegisters = TOURMALINE_CHANNEL_REGISTER_COUNT;
  static constexpr int kGlobals = TOURMALINE_GLOBAL_REGISTER_COUNT;
  static constexpr double kResetGain = 21.0;

  CTourmalineSettingModel(tagRADARPARAMETER* record, const double* gains, int gainCount, const double* phases,
                          int phaseCount);

  // Front-ends below TourmalineCount, at most two.
  int FrontEndCount() const;
  int FrontEnd() const { return m_frontEnd; }
  int Channel() const { return m_channel; }
  // The record's front-end record of the current front-end (for the
  // advanced dialog, which writes the record directly).
  tagTOURMALINE_CHIP_INFO* RecordFrontEnd();

  // The phase table the advanced dialog offers.
  const double* Phases() const { return m_phases; }
  int PhaseCount() const { return m_phaseCount; }
  QStringList GainItems() const;
  QStringList PhaseItems() const;
  // The gain and phase items nearest to the current channel's values.
  int GainItem() const;
  int PhaseItem() const;
  int Rotation() const { return m_work[m_frontEnd].TxRotation; }
  int ChannelEnabled(int channel) const;
  // "%04x" of a global register; Register3 and Register4 are editable
  // only in rotation mode.
  QString GlobalText(int index) const;
  bool GlobalEditable(int index) const { return index < 2 || Rotation(); }
  uint16_t Global(int index) const;
  // "%04X" of register row of channel, and whether a change rewrote it.
  QString CellText(int row, int channel) const;
  uint16_t Cell(int row, int channel) const;
  bool CellRed(int row, int channel) const;

  // Controls (user: the user made the change, not the dialog itself).
  void SelectFrontEnd(int index);
  void SelectChannel(int index);
  void OnGainSelected(int item, bool user);
  void OnPhaseSelected(int item, bool user);
  void OnRotationClicked(int checked);
  void OnChannelEnableClicked(int channel, int checked, bool user);
  // A global register edit left: its text read as hexadecimal.
  void OnGlobalEdited(int index, const QString& text);
  // The user's text for a register cell; false (nothing stored) unless it
  // is hexadecimal. Each channel's enable follows its registers.
  bool OnCellEdited(int row, int channel, const QString& text);
  // Default settings for every front-end below TourmalineCount.
  void Reset();
  // OK: the working copy into the record.
  void Save();

private:
  struct tagWORKING {
    int TxRotation = 0;
    int ChannelEnable[kChannels] = {};
    double TxGain[kChannels] = {};
    double Phase[kChannels] = {};
    uint16_t GlobalRegister[kGlobals] = {};
    uint16_t ChannelRegister[kChannels][kRegisters] = {};
  };

  void ClearRed();
  void MaskGlobals();
  void WriteCells(int channel, const int* positions, const uint16_t* words, int count);

  tagRADARPARAMETER* m_record;
  const double* m_gains;
  int m_gainCount;
  const double* m_phases;
  int m_phaseCount;
  int m_frontEnd = 0;
  int m_channel = 0;
  tagWORKING m_work[kFrontEnds];
  bool m_red[kChannels][kRegisters] = {};
};
