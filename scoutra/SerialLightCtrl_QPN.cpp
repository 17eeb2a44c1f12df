/*
 * Switches an alarm light by building eight-byte Modbus frames and writing them to a serial port.
 * m_state remembers which coil was last lit; a change of state goes through TurnOffLight, which
 * uses it to put that coil out before another is lit. Frames leave through Send, which drops them
 * while the port is closed and pauses after each one it writes.
 */
#include "scoutra/SerialLightCtrl_QPN.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"
#include "procyra/parameter/RadarParameter.h"

namespace {

constexpr uint8_t kSlave = 1;
constexpr uint16_t kIdleCoil = 2;
constexpr uint16_t kTargetCoil = 0;
constexpr uint16_t kClosingCoil = 3;

// The coil that shows a state; -1 for off.
int CoilOf(int state) {
  if (state == CSerialLightCtrl_QPN::LIGHT_IDLE) return kIdleCoil;
  if (state == CSerialLightCtrl_QPN::LIGHT_TARGET) return kTargetCoil;
  return -1;
}

}  // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    // The byte enters at the low end and is shifted out in eight steps; a 1 falling out folds in
    // the polynomial. With size 0 the start value 0xFFFF comes back.
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

ModbusFrame ModbusWriteCoilFrame(uint8_t slave, uint16_t coil, bool on) {
  ModbusFrame frame{slave, 0x05, static_cast<uint8_t>(coil >> 8), static_cast<uint8_t>(coil & 0xFF),
                    static_cast<uint8_t>(on ? 0xFF : 0x00), 0x00, 0, 0};
  // Covers the six bytes before it: 01 05 00 02 FF 00 (coil 2 on) gives 0xFA2D, sent as 2D FA.
  uint16_t crc = ModbusCrc16(frame.data(), 6);
  frame[6] = static_cast<uint8_t>(crc & 0xFF);
  frame[7] = static_cast<uint8_t>(crc >> 8);
  return frame;
}

// An empty pause is replaced here, so Send can call m_pause without testing it.
CSerialLightCtrl_QPN::CSerialLightCtrl_QPN(std::function<void(uint32_t)> pause)
    : m_pause(pause ? std::move(pause) : std::function<void(uint32_t)>(&HQ_Sleep)) {}

CSerialLightCtrl_QPN::~CSerialLightCtrl_QPN() { CloseLight(); }

int CSerialLightCtrl_QPN::OpenLight() {
  CloseLight();
  m_state = LIGHT_OFF;
  const tagRADAR_PERIPHERAL_DEVICE_INFO& port = gRadarParameter.PERIPHERALDEVICE;
  // The record's byte size, parity and stop bits are not the light's: it
  // always talks 8N1.
  int opened = m_serial.OpenSerial(port.QPN_COMPort, port.QPN_BaudRate, 8, CSerialUtil::PARITY_NONE,
                                   CSerialUtil::STOPBITS_ONE);
  DbgOutputA(2, "Open QPN = %d\r\n", opened);
  if (m_serial.IsOpened()) SetLightState(LIGHT_IDLE);
  return opened;
}

void CSerialLightCtrl_QPN::CloseLight() {
  if (m_serial.IsOpened()) {
    TurnOffLight();
    if (m_serial.IsOpened()) Send(ModbusWriteCoilFrame(kSlave, kClosingCoil, false));
    m_serial.CloseSerial();
    DbgOutputA(2, "Close QPN\r\n");
  }
  m_state = LIGHT_OFF;
}

void CSerialLightCtrl_QPN::TurnOffLight() {
  if (!m_serial.IsOpened()) return;
  // Read before m_state is reset below, or the coil to put out would be lost.
  int coil = CoilOf(m_state);
  if (coil >= 0) Send(ModbusWriteCoilFrame(kSlave, static_cast<uint16_t>(coil), false));
  m_state = LIGHT_OFF;
}

void CSerialLightCtrl_QPN::SetLightState(int state) {
  TurnOffLight();
  int coil = CoilOf(state);
  if (coil < 0 || !m_serial.IsOpened()) return;
  // Set before the write and whatever its outcome, so the next change still sends the matching off
  // frame.
  m_state = state;
  Send(ModbusWriteCoilFrame(kSlave, static_cast<uint16_t>(coil), true));
}

void CSerialLightCtrl_QPN::Send(const ModbusFrame& frame) {
  if (!m_serial.IsOpened()) return;
  // A light that does not take the frame stays as it is; nothing to report.
  m_serial.Write(frame.data(), static_cast<int>(frame.size()), kWriteTimeoutMs);
  m_pause(kPauseMs);
}
