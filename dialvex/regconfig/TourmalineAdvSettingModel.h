// The phase-shift programme of one Tourmaline front-end, without widgets:
// the "Enable Phase Shift" switch and the steps, each one phase (degrees)
// per channel of the front-end, as the dialog's list shows them ("%.2f").
//
// The cells hold the texts the list shows; OK stores those texts read as
// numbers, so a step stores what the user saw. Load reads the record,
// Save writes it: nothing else touches the record.
//
// The front-end record and the phase table belong to the caller and must
// outlive the model. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

struct tagTOURMALINE_CHIP_INFO;

class CTourmalineAdvSettingModel {
public:
  static constexpr int kChannels = 4;
  static constexpr int kMaxSteps = 256;

  CTourmalineAdvSettingModel(tagTOURMALINE_CHIP_INFO* frontEnd, const double* phases, int phaseCount)
      : m_frontEnd(frontEnd), m_phases(phases), m_phaseCount(phaseCount) {}

  // The switch and one step per four stored values (a last group of fewer
  // than four is not shown).
  void Load();
  // PhaseShiftEnable and the steps, in row order and channel order.
  void Save();

  int Enable() const { return m_enable; }
  void SetEnable(int enable) { m_enable = enable ? 1 : 0; }

  int StepCount() const { return static_cast<int>(m_steps.size()); }
  // Empty outside the steps.
  QString CellText(int row, int col) const;
  void SetCellText(int row, int col, const QString& text);

  // A step with the phase nearest to 0 degrees in every channel; false
  // when kMaxSteps are there already.
  bool Add();
  // False outside the steps.
  bool Delete(int row);
  void DeleteAll() { m_steps.clear(); }

  // The drop-down's items: "%.2f" of every phase of the table.
  QStringList PhaseItems() const;
  // The item nearest to the number a cell shows.
  int NearestPhaseItem(const QString& cellText) const;

private:
  tagTOURMALINE_CHIP_INFO* m_frontEnd;
  const double* m_phases;
  int m_phaseCount;
  int m_enable = 0;
  std::vector<std::array<QString, kChannels>> m_steps;
};
