// The alarm light on a serial port: a Modbus RTU device whose coil 2 is lit
// while detection sees nothing ("idle") and coil 0 while it sees targets
// ("target"). The light is only ever written single coils (function 5,
// slave 1) with fixed frames; its answers are never read.
//
// Every frame is written with a 500 ms time-out and followed by a 100 ms
// pause so the light can take the next one; the result of the write is
// not checked (a light that went away only stays dark). Nothing is sent
// while the port is closed.
//
// The port is QPN_COMPort of gRadarParameter by the serial layer's
// port-number rule (SerialUtil.h) at QPN_BaudRate, always 8 data bits, no
// parity, one stop bit.
//
// Threads: GUI thread only (every frame blocks it for the write and the
// pause); no lock.
#pragma once

#include "commora/SerialUtil.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

// CRC-16/Modbus (reflected polynomial 0xA001, start 0xFFFF) of data.
uint16_t ModbusCrc16(const uint8_t* data, size_t size);

using ModbusFrame = std::array<uint8_t, 8>;
// A write-single-coil request: slave, 5, coil (big-endian), 0xFF00 on or
// 0x0000 off (big-endian), CRC low byte first.
ModbusFrame ModbusWriteCoilFrame(uint8_t slave, uint16_t coil, bool on);

class CSerialLightCtrl_QPN {
public:
  enum eLIGHT_STATE { LIGHT_OFF = 0, LIGHT_IDLE = 1, LIGHT_TARGET = 3 };
  static constexpr uint32_t kWriteTimeoutMs = 500;
  static constexpr uint32_t kPauseMs = 100;

  // pause waits after each frame (HQ_Sleep unless a test gives its own).
  explicit CSerialLightCtrl_QPN(std::function<void(uint32_t ms)> pause = {});
  virtual ~CSerialLightCtrl_QPN();  // CloseLight
  CSerialLightCtrl_QPN(const CSerialLightCtrl_QPN&) = delete;
  CSerialLightCtrl_QPN& operator=(const CSerialLightCtrl_QPN&) = delete;

  // At the start of a run: closes the light, opens its port from
  // gRadarParameter (logs "Open QPN = %d" with the result) and switches to
  // idle when the port opened. Returns the open result (1 or 0).
  int OpenLight();
  // When the port is open: the off frame of the current state, the
  // closing frame, closes the port and logs "Close QPN". The state is off
  // in every case.
  void CloseLight();
  // When the port is open: the off frame of the current state, then off.
  // A closed port changes nothing.
  void TurnOffLight();
  // TurnOffLight, then, when the port is open, state (LIGHT_IDLE or
  // LIGHT_TARGET) and its on frame. Switching to the current state sends
  // both frames again: a caller that only wants changes asks
  // GetLightState first.
  void SetLightState(int state);
  int GetLightState() const { return m_state; }
  int IsOpened() const { return m_serial.IsOpened(); }

private:
  void Send(const ModbusFrame& frame);

  std::function<void(uint32_t)> m_pause;
  CSerialUtil m_serial;
  int m_state = LIGHT_OFF;
};
