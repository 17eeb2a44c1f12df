/*
 * Runs the controller against a fake view and a record filled with the defaults. A test first
 * edits the record, then calls Open, which builds the controller, fills its lists and refreshes it
 * once, and after that it calls the handlers as the window would. Its checks read three places:
 * the record, the state the fake view keeps (texts, checks, enabled and shown controls) and the
 * notes posted to the window. Picks and clicks made through the view's User helpers count as the
 * user's, while a box handler called directly does not.
 */
#include "dialvex/regconfig/FirmwareConfigController.h"

#include "dialvex/regconfig/RegPaneTestSupport.h"
#include "dialvex/regconfig/RegSettingController.h"

#include "procyra/parameter/RadarConfigFile.h"
#include "procyra/parameter/RadarParameter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

using Message = CFakeRegPaneView::Message;

class FirmwareConfigControllerTest : public ::testing::Test {
protected:
  void SetUp() override { VRX_Interface_RadarParameter_Init(record.get()); }
  // Set the record before calling this: the refresh may write it back, as when the simulator turns
  // a step of 4 into 1. The view has to be set before Init. No control has the focus during the
  // refresh, and the notes are cleared at the end, so a test sees only those of its own steps.
  CFirmwareConfigController& Open(int readOnly = 0) {
    controller = std::make_unique<CFirmwareConfigController>(readOnly, record.get());
    controller->SetView(&view);
    controller->Init();
    view.focus = -1;
    controller->RefreshPane();
    view.messages.clear();
    return *controller;
  }
  // Finds the item by its visible text. The index is not the item's data: "Simulator" is item 5
  // with data 7.
  void UserPicksSource(const QString& text) {
    view.UserPicks(*controller, &CFirmwareConfigController::OnSourceSelected, IDC_FW_SOURCE,
                   static_cast<int>(view.lists[IDC_FW_SOURCE].texts.indexOf(text)));
  }
  tagRADAR_CHIP_CONFIG_INFO& Chip() { return record->CHIPCONFIGINFO; }
  // The one sub-pane shown (0: none).
  int SubPane() {
    // Two or more visible panes give -1, which matches no template, so a comparison with one pane
    // also proves that the others are hidden.
    int shown = 0;
    for (int pane : {IDD_FW_ETH, IDD_FW_TTY, IDD_FW_USB})
      if (view.IsShown(pane)) shown = shown ? -1 : pane;
    return shown;
  }

  CEnglishTexts english;
  std::unique_ptr<tagRADARPARAMETER> record = std::make_unique<tagRADARPARAMETER>();
  CFakeRegPaneView view;
  // Declared last and so destroyed first: the controller holds plain pointers to the record and
  // the view.
  std::unique_ptr<CFirmwareConfigController> controller;
};

// The data skips 6, so a pick has to go by the item's data and not by its position. The default
// record selects the serial source, and its sub-pane with it.
TEST_F(FirmwareConfigControllerTest, ListsOfferTheInterfacesAndTheSourcesWithTheSimulator) {
  Open();
  EXPECT_EQ(view.lists[IDC_FW_INTERFACE].texts, (QStringList{"IIC", "SPI", "UART"}));
  EXPECT_EQ(view.lists[IDC_FW_SOURCE].texts,
            (QStringList{"COM(VCP)", "libUSB", "Talon2", "Talon4", "USB Adapter", "Simulator"}));
  EXPECT_EQ(view.lists[IDC_FW_SOURCE].data, (std::vector<int>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(view.SelectedText(IDC_FW_SOURCE), "COM(VCP)");
  EXPECT_EQ(SubPane(), IDD_FW_TTY);
}

// Item 2 is "UART". Only UARTBaudrate[0] becomes 115200; the other chips keep 9600. The interface
// note has to come before the parameter note.
TEST_F(FirmwareConfigControllerTest, UartInterfaceSetsChipZerosRateOnly) {
  Chip().ChipCount = 4;
  for (int32_t& rate : Chip().UARTBaudrate) rate = 9600;
  auto& c = Open();
  view.UserPicks(c, &CFirmwareConfigController::OnInterfaceSelected, IDC_FW_INTERFACE, 2);
  EXPECT_EQ(Chip().ConfigInterface, RADAR_CONFIG_UART);
  EXPECT_EQ(Chip().UARTBaudrate[0], 115200);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(Chip().UARTBaudrate[k], 9600) << k;
  EXPECT_EQ(view.messages,
            (std::vector<Message>{{false, RegSetNote::InterfaceChanged{}}, {true, RegSetNote::ParamChanged{true}}}));
}

// A pick can change the DSP output, the interface and the wrapping as well. The USB adapter turns
// DSP_SPI into DSP_UART and SPI into IIC, clears the wrapping and locks the step at 1. Going back
// to the serial source frees the step but keeps DSP_UART.
TEST_F(FirmwareConfigControllerTest, SourcesMoveTheDspInterfaceTheirWay) {
  Chip().DspOutputType = RADAR_DSP_OUTPUT_DSP_SPI;
  Chip().ConfigInterface = RADAR_CONFIG_SPI;
  Chip().MCUDataWrapper = 1;
  Open();
  UserPicksSource("USB Adapter");
  EXPECT_EQ(Chip().SourceType, RADAR_SOURCE_USB_ADAPTER);
  EXPECT_EQ(Chip().DspOutputType, RADAR_DSP_OUTPUT_DSP_UART);
  EXPECT_EQ(Chip().ConfigInterface, RADAR_CONFIG_IIC);
  EXPECT_EQ(view.SelectedText(IDC_FW_INTERFACE), "IIC");
  EXPECT_EQ(Chip().MCUDataWrapper, 0);
  EXPECT_EQ(view.GetCheck(IDC_FW_MCU_WRAPPER), 0);
  EXPECT_EQ(SubPane(), 0);
  EXPECT_EQ(view.texts[IDC_FW_SAMPLE_STEP], "1");
  EXPECT_FALSE(view.IsEnabled(IDC_FW_SAMPLE_STEP));
  EXPECT_EQ(view.messages,
            (std::vector<Message>{{false, RegSetNote::SourceChanged{}}, {true, RegSetNote::ParamChanged{true}}}));
  UserPicksSource("COM(VCP)");
  EXPECT_EQ(Chip().DspOutputType, RADAR_DSP_OUTPUT_DSP_UART);
  EXPECT_EQ(SubPane(), IDD_FW_TTY);
  EXPECT_TRUE(view.IsEnabled(IDC_FW_SAMPLE_STEP));

  // The result depends on the output before the pick: Talon4 keeps ADC_LVDS but turns DSP_UART
  // into DSP_SPI, while Talon2 keeps DSP_SPI but turns ADC_LVDS into ADC_IO.
  const struct {
    const char* source;
    int before;
    int after;
    int subPane;
  } cases[] = {
      {"Talon4", RADAR_DSP_OUTPUT_ADC_LVDS, RADAR_DSP_OUTPUT_ADC_LVDS, IDD_FW_ETH},
      {"Talon4", RADAR_DSP_OUTPUT_DSP_UART, RADAR_DSP_OUTPUT_DSP_SPI, IDD_FW_ETH},
      {"Talon2", RADAR_DSP_OUTPUT_DSP_SPI, RADAR_DSP_OUTPUT_DSP_SPI, 0},
      {"Talon2", RADAR_DSP_OUTPUT_ADC_LVDS, RADAR_DSP_OUTPUT_ADC_IO, 0},
      {"libUSB", RADAR_DSP_OUTPUT_ADC_IO, RADAR_DSP_OUTPUT_DSP_SPI, IDD_FW_USB},
  };
  for (const auto& k : cases) {
    // Written past the controller, so the pick has to read the current record. Talon4 and Talon2
    // are each picked twice running, and the second pick must still adjust the output although the
    // source is the same.
    Chip().DspOutputType = k.before;
    UserPicksSource(k.source);
    EXPECT_EQ(Chip().DspOutputType, k.after) << k.source << " " << k.before;
    EXPECT_EQ(SubPane(), k.subPane) << k.source;
  }
}

// With no item selected the serial sub-pane is shown, and neither the refresh nor the store may
// replace the source or reset the step of 3.
TEST_F(FirmwareConfigControllerTest, ARefreshKeepsASourceTheListDoesNotOffer) {
  Chip().SourceType = RADAR_SOURCE_NET_CLIENT;
  Chip().MCUDSRate = 3;
  Chip().MCUDataWrapper = 1;
  auto& c = Open();
  EXPECT_EQ(view.GetListSelection(IDC_FW_SOURCE), -1);
  EXPECT_EQ(Chip().SourceType, RADAR_SOURCE_NET_CLIENT);
  EXPECT_EQ(SubPane(), IDD_FW_TTY);
  c.StoreControls();
  EXPECT_EQ(Chip().SourceType, RADAR_SOURCE_NET_CLIENT);
  EXPECT_EQ(Chip().MCUDSRate, 3);
  // And through a file.
  QTemporaryDir dir;
  const std::wstring path = dir.filePath("Radar_Config.ini").toStdWString();
  VRX_Interface_RadarParameter_SaveToFile(path.c_str(), record.get());
  // A second record, because the first already holds the source and would prove nothing about the
  // file.
  auto loaded = std::make_unique<tagRADARPARAMETER>();
  ASSERT_TRUE(VRX_Interface_RadarParameter_LoadFromFile(path.c_str(), loaded.get()));
  EXPECT_EQ(loaded->CHIPCONFIGINFO.SourceType, RADAR_SOURCE_NET_CLIENT);
}

// The refresh forces the step from 4 to 1 but leaves the wrapping at 0. Only the pick sets the
// wrapping, and another source is picked first so that choosing the simulator is a real change.
TEST_F(FirmwareConfigControllerTest, TheSimulatorFixesTheStepAndWrapsOnlyWhenTheUserPicksIt) {
  Chip().SourceType = RADAR_SOURCE_SIMULATOR;
  Chip().MCUDataWrapper = 0;
  Chip().MCUDSRate = 4;
  Open();
  EXPECT_EQ(view.SelectedText(IDC_FW_SOURCE), "Simulator");
  EXPECT_EQ(Chip().MCUDataWrapper, 0);
  EXPECT_EQ(Chip().MCUDSRate, 1);
  EXPECT_FALSE(view.IsEnabled(IDC_FW_SAMPLE_STEP));
  EXPECT_EQ(SubPane(), 0);
  UserPicksSource("COM(VCP)");
  UserPicksSource("Simulator");
  EXPECT_EQ(Chip().MCUDataWrapper, 1);
  EXPECT_EQ(view.GetCheck(IDC_FW_MCU_WRAPPER), 1);
}

// With the focus on the source list, a refresh could pass for a pick. It must post no note, switch
// no wrapping on for the simulator and leave ADC_LVDS alone for the USB adapter.
TEST_F(FirmwareConfigControllerTest, ARefreshIsNeverTheUsersEvenWithTheFocusOnTheList) {
  Chip().SourceType = RADAR_SOURCE_SIMULATOR;
  Chip().MCUDataWrapper = 0;
  Chip().DspOutputType = RADAR_DSP_OUTPUT_ADC_LVDS;
  auto& c = Open();
  view.focus = IDC_FW_SOURCE;
  c.RefreshPane();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(Chip().MCUDataWrapper, 0);
  Chip().SourceType = RADAR_SOURCE_USB_ADAPTER;
  c.RefreshPane();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(Chip().DspOutputType, RADAR_DSP_OUTPUT_ADC_LVDS);
}

// Here the refresh alone clears the wrapping in the record, with no pick, and locks the box. The
// simulator's wrapping, in contrast, waits for a pick.
TEST_F(FirmwareConfigControllerTest, TheUSBBoardSwitchesWrappingOff) {
  Chip().SourceType = RADAR_SOURCE_TALON2;
  Chip().MCUDataWrapper = 1;
  Open();
  EXPECT_EQ(Chip().MCUDataWrapper, 0);
  EXPECT_FALSE(view.IsEnabled(IDC_FW_MCU_WRAPPER));
  EXPECT_EQ(view.GetCheck(IDC_FW_MCU_WRAPPER), 0);
}

// Two chips enable the address edits 0 and 1 only. The ADC-reset box is hidden for this chip type,
// yet a change reported for it is still stored.
TEST_F(FirmwareConfigControllerTest, StoreReadsAddressesPortsAndIds) {
  Chip().ChipCount = 2;
  Chip().ChipType = RADAR_CHIP_QUARTZ_B;
  record->PERIPHERALDEVICE.USBVID = 0x04B4;
  auto& c = Open();
  EXPECT_TRUE(view.IsEnabled(IDC_FW_CHIP0_ADDR + 1));
  EXPECT_FALSE(view.IsEnabled(IDC_FW_CHIP0_ADDR + 2));
  EXPECT_FALSE(view.IsShown(IDC_FW_ADC_RESET));
  EXPECT_EQ(view.texts[IDC_FW_USB_VID], "0x04b4");
  c.OnTextChanged(IDC_FW_CHIP0_ADDR, "7f");
  // 0x17F does not fit a byte and ends as 0x7F. The text "zz" below is no hex number and leaves 0.
  c.OnTextChanged(IDC_FW_CHIP0_ADDR + 1, "17f");
  c.OnTextChanged(IDC_FW_CHIP0_ADDR + 2, "zz");
  view.checks[IDC_FW_ADC_RESET] = 1;
  c.OnAdcResetClicked(1);
  c.OnTextChanged(IDC_FW_ETH_DATA_PORT, "5000");
  c.OnTextChanged(IDC_FW_TTY_BAUD, "921600");
  c.OnTextChanged(IDC_FW_USB_PID, "0x00f1");
  // Set behind the controller after the refresh: the store raises a step of 0 to 1.
  Chip().MCUDSRate = 0;
  c.StoreControls();
  EXPECT_EQ(Chip().ChipAddr[0], 0x7F);
  EXPECT_EQ(Chip().ChipAddr[1], 0x7F);
  EXPECT_EQ(Chip().ChipAddr[2], 0);
  EXPECT_EQ(Chip().EnableHWAdcReset, 1);
  EXPECT_EQ(Chip().MCUDSRate, 1);
  EXPECT_EQ(record->NETDATA.DataPort, 5000);
  EXPECT_EQ(record->PERIPHERALDEVICE.Baudrate, 921600);
  // The id was shown as "0x04b4" and never edited, so it must come back from the store unchanged.
  EXPECT_EQ(record->PERIPHERALDEVICE.USBVID, 0x04B4);
  EXPECT_EQ(record->PERIPHERALDEVICE.USBPID, 0x00F1);
}

// ServerAddr takes 31 bytes and a NUL, so 40 letters keep their first 31.
TEST_F(FirmwareConfigControllerTest, ServerAddressIsCutToThirtyOneBytesOnACharacterBoundary) {
  auto& c = Open();
  c.OnTextChanged(IDC_FW_ETH_ADDR, QString(40, 'a'));
  c.StoreControls();
  EXPECT_EQ(std::strlen(record->NETDATA.ServerAddr), 31u);
  EXPECT_EQ(std::string(record->NETDATA.ServerAddr), std::string(31, 'a'));
  // 30 ASCII bytes and a three-byte character: the character goes whole.
  c.OnTextChanged(IDC_FW_ETH_ADDR, QString(30, '1') + QString::fromUtf8("录"));
  c.StoreControls();
  EXPECT_EQ(std::string(record->NETDATA.ServerAddr), std::string(30, '1'));
  // Two three-byte characters and four ASCII bytes make 10 bytes, which fit whole. The refresh
  // then has to read them back as UTF-8.
  c.OnTextChanged(IDC_FW_ETH_ADDR, QString::fromUtf8("主机.lan"));
  c.StoreControls();
  EXPECT_EQ(std::string(record->NETDATA.ServerAddr), "主机.lan");
  c.RefreshPane();
  EXPECT_EQ(view.texts[IDC_FW_ETH_ADDR], QString::fromUtf8("主机.lan"));
}

// Committing the value already held posts nothing. The three notes at the end belong to the delay
// of 250, the step of 2 and the user's click; the direct call of the box handler adds none.
TEST_F(FirmwareConfigControllerTest, DelayAndStepPostOnlyRealChanges) {
  Chip().StartDelayTimeMS = 100;
  auto& c = Open();
  c.OnStartDelayCommitted("100");
  EXPECT_TRUE(view.messages.empty());
  c.OnStartDelayCommitted("250");
  EXPECT_EQ(Chip().StartDelayTimeMS, 250);
  c.OnSampleStepCommitted("2");
  EXPECT_EQ(Chip().MCUDSRate, 2);
  view.checks[IDC_FW_MCU_WRAPPER] = 1;
  c.OnMcuWrapperClicked(1);  // not the user's
  EXPECT_EQ(Chip().MCUDataWrapper, 1);
  view.UserClicks(c, &CFirmwareConfigController::OnMcuWrapperClicked, IDC_FW_MCU_WRAPPER);
  EXPECT_EQ(view.messages, (std::vector<Message>(3, {true, RegSetNote::ParamChanged{false}})));
}

TEST_F(FirmwareConfigControllerTest, ReadOnlyEnablesNothing) {
  // Four chips, so that the chip count is no reason for an address edit to be disabled.
  Chip().ChipCount = 4;
  Open(1);
  for (const auto& [id, on] : view.enabled) EXPECT_FALSE(on) << id;
}

}  // namespace
