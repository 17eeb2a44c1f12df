// The Firmware Setting pane's logic, without widgets: the chips' bus
// addresses, MCU data wrapping, the hardware ADC reset of Garnet chips,
// the pre-setup delay, the output sample step, the configuration
// interface and the data source, with the interface sub-pane of the
// source (Ethernet board address and ports, serial port and rate, USB bus,
// port and ids).
//
// The wrapping box, the delay, the sample step and the two lists write the
// record at once and tell the window. The addresses, the ADC-reset box and
// the sub-panes' fields keep the values the pane shows (the record's at a
// refresh, then each change the user makes, left or not) and write them by
// StoreControls, which the window runs before it regenerates and before it
// saves. A refresh never changes the data source: a source the list does
// not offer stays, with no item selected.
//
// The record belongs to the window and must outlive the controller, as
// must the view. GUI thread only.
#pragma once

#include "dialvex/regconfig/PaneListRecord.h"
#include "dialvex/regconfig/RegPaneView.h"

#include "procyra/parameter/RadarParameter.h"

#include <cstdint>
#include <string>


// Template and controls of the pane.
constexpr int IDD_FIRMWARE_CONFIG = 51300;
constexpr int IDC_FW_CHIP0_ADDR = 51305;  // "%x" edits Chip0 .. Chip3: 51305 .. 51308
constexpr int IDC_FW_MCU_WRAPPER = 51311;  // check box: MCUDataWrapper
constexpr int IDC_FW_ADC_RESET = 51312;    // check box: EnableHWAdcReset
constexpr int IDC_FW_START_DELAY = 51320;  // numeric edit: StartDelayTimeMS
constexpr int IDC_FW_SAMPLE_STEP = 51321;  // numeric edit: MCUDSRate
constexpr int IDC_FW_INTERFACE = 51322;    // list: ConfigInterface
constexpr int IDC_FW_SOURCE = 51323;       // list: SourceType
constexpr int IDC_FW_HW_FRAME = 51324;     // where the sub-panes go
// The sub-panes (templates) and their controls.
constexpr int IDD_FW_ETH = 51400;
constexpr int IDC_FW_ETH_ADDR = 51401;
constexpr int IDC_FW_ETH_DATA_PORT = 51402;
constexpr int IDC_FW_ETH_CMD_PORT = 51403;
constexpr int IDD_FW_TTY = 51410;
constexpr int IDC_FW_TTY_PORT = 51411;
constexpr int IDC_FW_TTY_BAUD = 51412;
constexpr int IDD_FW_USB = 51420;
constexpr int IDC_FW_USB_BUS = 51421;
constexpr int IDC_FW_USB_PORT = 51422;
constexpr int IDC_FW_USB_VID = 51423;
constexpr int IDC_FW_USB_PID = 51424;

// The source names (the list falls back to the keyword when one is
// missing).
constexpr UINT IDS_FW_SOURCE_TTY = 60450;
constexpr UINT IDS_FW_SOURCE_SIMULATOR = 60455;

class CFirmwareConfigController {
public:
  static constexpr int kMaxStartDelayMs = 5000;
  // ServerAddr holds this many bytes and a terminating NUL.
  static constexpr int kMaxServerAddrBytes = 31;

  CFirmwareConfigController(int readOnly, tagRADARPARAMETER* record) : m_readOnly(readOnly), m_record(record) {}
  CFirmwareConfigController(const CFirmwareConfigController&) = delete;
  CFirmwareConfigController& operator=(const CFirmwareConfigController&) = delete;

  // Not owned; set before Init.
  void SetView(IRegPaneView* view) {
    m_view = view;
    m_lists.SetView(view);
  }
  // The interface and source lists.
  void Init();

  void RefreshPane();
  void StoreControls();

  // Handlers, after the control changed, with its value (a box's new
  // state, a list's pick with the item's index and data).
  void OnMcuWrapperClicked(int checked);
  void OnAdcResetClicked(int checked);
  void OnStartDelayCommitted(const QString& text);
  void OnSampleStepCommitted(const QString& text);
  // The new text of a chip address or of a sub-pane's field.
  void OnTextChanged(int id, const QString& text);
  void OnInterfaceSelected(int index, int data);
  void OnSourceSelected(int index, int data);

  // The UTF-8 bytes of text that fit ServerAddr: at most 31, never half a
  // character.
  static std::string ServerAddrBytes(const QString& text);

private:
  // A refresh runs the handlers too, wherever the focus is: never the user's.
  bool IsUser(int id) const { return !m_refreshing && m_view->IsPaneVisible() && m_view->IsUserInputIn(id); }
  void EnableControl(int id, bool enable) { m_view->EnableControl(id, enable && !m_readOnly); }
  void ShowSubPane(int templateId);
  void FixSampleStep();

  int m_readOnly;
  tagRADARPARAMETER* m_record;
  IRegPaneView* m_view = nullptr;
  int m_refreshing = 0;
  CPaneListRecord<IRegPaneView> m_lists;
  // What the fields StoreControls writes hold, as record values.
  struct tagFIELDS {
    uint8_t chipAddr[RADAR_MAX_CHIP_COUNT] = {};
    int adcReset = 0;
    std::string serverAddr;  // at most kMaxServerAddrBytes
    int32_t dataPort = 0;
    int32_t cmdPort = 0;
    int32_t comPort = 0;
    int32_t baudrate = 0;
    int32_t usbBus = 0;
    int32_t usbPort = 0;
    int32_t usbVid = 0;
    int32_t usbPid = 0;
  } m_fields;
};
