// The service engineer's parameter dialog (template 6500, "Parameter
// Setting"), opened by Ctrl+F2 in the main window. It edits
// "Radar_Config.ini" of the program folder directly: where targets are
// detected (on the host or by the board's firmware, and with which
// detector), the register configuration window on the same record, and
// Save. The running program's gRadarParameter is never touched; the file
// counts from the next device detection. Escape and the close box end it
// without writing. A Save that cannot write the file shows the path and the
// system's reason and keeps the dialog open.
//
// The algorithm choice is a table of field values (ApplyAlgorithmItem);
// the dialog only binds it to its combo box.
//
// Threads: GUI thread; modal over the main window.
#pragma once

#include "procyra/parameter/RadarParameter.h"
#include "ui/UiDialog.h"

#include <string>

// Items of the algorithm list, in list order.
enum eCONFIG_ALGORITHM { CONFIG_PC_ZTG = 0, CONFIG_PC_MOD = 1, CONFIG_MCU_ZTG = 2, CONFIG_MCU_ZTG2 = 3 };

// Writes the item's fields into record (DriverType, ObjectDetectType, the
// ZTG version and output mode, background removal; SetDriverType 1 and
// WriteRegister 0 for every item). Any other item writes nothing.
void ApplyAlgorithmItem(tagRADARPARAMETER* record, int item);
// The item a record shows.
int AlgorithmItemOf(const tagRADARPARAMETER& record);

class CConfigDlg : public CUiDialog {
public:
  CConfigDlg(const std::string& programFolder, QWidget* parent);

  tagRADARPARAMETER& Record() { return m_record; }
  const std::wstring& Path() const { return m_path; }

protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnOK() override;

private:
  std::string m_programFolder;
  std::wstring m_path;  // "Radar_Config.ini" of the program folder
  tagRADARPARAMETER m_record;
};
