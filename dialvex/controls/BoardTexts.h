// What a search for a board or an open of one tried, as the user reads it:
// the operator program's "No Device Detected" and Register Edit's failed
// open name the board the same way. The program builds these texts too, so
// they live here, in both languages, rather than in either module's string
// table (as ControlTexts.h). Header only, QtCore alone; the language is the
// process's (ui/UiStrings.h).
#pragma once

#include "commora/SerialUtil.h"
#include "procyra/parameter/RadarParameter.h"
#include "ui/UiStrings.h"

#include <QString>

enum eBOARD_TEXT : UINT {
  BOARD_TEXT_SERIAL,        // %1: the ports
  BOARD_TEXT_NO_PORT,
  BOARD_TEXT_LIBUSB,        // %1 vendor id, %2 product id
  BOARD_TEXT_LIBUSB_AT,     // as BOARD_TEXT_LIBUSB, %3 bus, %4 port
  BOARD_TEXT_TALON2,
  BOARD_TEXT_TALON4,        // %1 address, %2 command port
  BOARD_TEXT_ADAPTER,
  BOARD_TEXT_NOTHING,       // %1: the SourceType value
  BOARD_TEXT_COUNT
};

inline QString BoardText(eBOARD_TEXT which) {
  static constexpr tagUI_STRING kTexts[BOARD_TEXT_COUNT] = {
      {BOARD_TEXT_SERIAL, "a serial board on %1", "串口板，端口：%1"},
      {BOARD_TEXT_NO_PORT, "no serial port (none present)", "无串口（没有可用的串口）"},
      {BOARD_TEXT_LIBUSB, "a USB board with vendor id %1 and product id %2", "USB 板（厂商 ID %1，产品 ID %2）"},
      {BOARD_TEXT_LIBUSB_AT, "a USB board with vendor id %1 and product id %2 at bus %3, port %4",
       "USB 板（厂商 ID %1，产品 ID %2，总线 %3，端口 %4）"},
      {BOARD_TEXT_TALON2, "a Talon2 USB board (vendor id 04b4, product id 00f1)",
       "Talon2 USB 板（厂商 ID 04b4，产品 ID 00f1）"},
      {BOARD_TEXT_TALON4, "an Ethernet board at %1, command port %2", "以太网板，地址 %1，命令端口 %2"},
      {BOARD_TEXT_ADAPTER, "a USB adapter through its maker's library", "通过厂商库连接的 USB 转接器"},
      {BOARD_TEXT_NOTHING, "nothing: SourceType %1 in Radar_Config.ini names no board that can be looked for",
       "无：Radar_Config.ini 中的 SourceType %1 不是可以查找的板卡"},
  };
  return which < BOARD_TEXT_COUNT ? UiLoadString(kTexts[which]) : QString();
}

// "COM7 (/dev/ttyS7)": the port by the name the user picks, and its node.
inline QString BoardSerialPortText(int number) {
  return QString("COM%1 (%2)").arg(number).arg(QString::fromStdString(CSerialUtil::PortPathFromNumber(number)));
}

// The board tried for record's SourceType. serialPorts: the serial ports
// tried (BoardSerialPortText, joined; empty: there was none). A libusb
// board is any with the ids unless the record names its bus and port.
inline QString BoardTriedText(const tagRADARPARAMETER& record, const QString& serialPorts) {
  const tagRADAR_PERIPHERAL_DEVICE_INFO& p = record.PERIPHERALDEVICE;
  auto hex4 = [](int id) { return QString("%1").arg(id & 0xFFFF, 4, 16, QLatin1Char('0')); };
  switch (record.CHIPCONFIGINFO.SourceType) {
    case RADAR_SOURCE_SERIAL:
      return BoardText(BOARD_TEXT_SERIAL).arg(serialPorts.isEmpty() ? BoardText(BOARD_TEXT_NO_PORT) : serialPorts);
    case RADAR_SOURCE_LIBUSB:
      if (p.USBBus < 0 || p.USBPort < 0) return BoardText(BOARD_TEXT_LIBUSB).arg(hex4(p.USBVID), hex4(p.USBPID));
      return BoardText(BOARD_TEXT_LIBUSB_AT)
          .arg(hex4(p.USBVID), hex4(p.USBPID), QString::number(p.USBBus), QString::number(p.USBPort));
    case RADAR_SOURCE_TALON2: return BoardText(BOARD_TEXT_TALON2);
    case RADAR_SOURCE_TALON4:
      return BoardText(BOARD_TEXT_TALON4).arg(QString::fromLatin1(record.NETDATA.ServerAddr)).arg(record.NETDATA.CmdPort);
    case RADAR_SOURCE_USB_ADAPTER: return BoardText(BOARD_TEXT_ADAPTER);
    default: return BoardText(BOARD_TEXT_NOTHING).arg(record.CHIPCONFIGINFO.SourceType);
  }
}
