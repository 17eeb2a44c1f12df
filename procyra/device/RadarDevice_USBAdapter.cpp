/*
 * Forwards opens, register transfers and UART reads to the adapter interface and adds the device's
 * locking, settings and listener reports. Open stores the settings that later register and fetch
 * calls consult, and ReConnect replays them.
 */
#include "procyra/device/RadarDevice_USBAdapter.h"

#include "commora/BaseTime.h"
#include "commora/DbgOutput.h"

CRadarDevice_USBAdapter::CRadarDevice_USBAdapter() : m_data(new unsigned char[kDataBufferSize]) {}

CRadarDevice_USBAdapter::~CRadarDevice_USBAdapter() {
  Close();
  delete[] m_data;
}

void CRadarDevice_USBAdapter::GetVersion(CBaseStringA* out) {
  if (out) out->Set("UA_1.0.0");
}

int CRadarDevice_USBAdapter::Open(int, int configInterface, int dspOutputType, uint32_t uartRate) {
  CAutoBaseLock guard(m_lock);
  // Close takes m_lock again while it is held here, which works because the lock is re-entrant.
  // Holding it throughout keeps a register item from running between the close and the new open.
  Close();
  m_configInterface = configInterface;
  m_dspOutputType = dspOutputType;
  m_uartRate = uartRate;
  int ok = m_adapter.OpenUsbAdapter(uartRate);
  if (ok) m_state.NotifyConnect(this);
  return ok;
}

int CRadarDevice_USBAdapter::ReConnect() {
  return Open(0, m_configInterface.load(), m_dspOutputType.load(), m_uartRate.load());
}

void CRadarDevice_USBAdapter::Close() {
  CAutoBaseLock guard(m_lock);
  m_adapter.CloseUsbAdapter();
  m_state.NotifyDisconnect(this);
}

void CRadarDevice_USBAdapter::Start() { m_state.ResetTransferSpeed(); }

int CRadarDevice_USBAdapter::FetchDataBuffer(tagRADAR_DATA_BUFFER* out, uint32_t timeoutMs) {
  if (!out || m_dspOutputType.load() != RADAR_DSP_OUTPUT_DSP_UART) return 0;
  uint64_t generation = 0;
  // Runs without the device lock, so another thread may close and reopen the adapter before a
  // failure is handled below. The generation filled in here goes to the conditional close for that
  // reason.
  int n = m_adapter.ReadUart(m_data, m_dataSize, timeoutMs, &generation);
  if (n < 0) {
    // The adapter failed (or lacks its read function): close it, under the
    // device lock and only once no other call into its library runs.
    DbgOutputA(3, "CRadarDevice_USBAdapter: UART read failed (%d), adapter closed\r\n", n);
    CAutoBaseLock guard(m_lock);
    m_adapter.CloseUsbAdapterIf(generation);
    return 0;
  }
  if (n == 0) return 0;
  if (n > m_dataSize) n = m_dataSize;
  out->data = m_data;
  out->length = n;
  out->handle = nullptr;
  m_state.UpdateTransferSpeed(this, static_cast<uint64_t>(n));
  return 1;
}

int CRadarDevice_USBAdapter::ReadRegisterItemList(eREGISTER_BITTYPE type, int, uint8_t chipAddr, int count,
                                                  tagRADAR_REGISTER_ITEM* items) {
  // An empty list succeeds before the pointer or the adapter is looked at, even on a closed
  // device.
  if (count <= 0) return 1;
  if (!items) return 0;
  for (int i = 0; i < count; ++i) {
    CAutoBaseLock guard(m_lock);
    if (!m_adapter.IsOpen() || m_configInterface.load() != RADAR_CONFIG_IIC) return 0;
    int ok = 0;
    // The pause follows each failed try, the last included, and is spent holding the device lock,
    // so a Close on another thread waits for it.
    for (int attempt = 0; attempt < CUsbAdapterInterface::kTries && !ok; ++attempt) {
      ok = m_adapter.ReadI2CRegister(type, chipAddr, items[i].address, &items[i].value);
      if (!ok) HQ_Sleep(CUsbAdapterInterface::kRetryPauseMs);
    }
    if (!ok) return 0;
  }
  return 1;
}

int CRadarDevice_USBAdapter::WriteRegisterItemList(eREGISTER_BITTYPE type, int, uint8_t chipAddr, int count,
                                                   const tagRADAR_REGISTER_ITEM* items) {
  if (count > 0 && !items) return 0;
  DbgOutputA(2, "Start Write Register Item List(%d)\r\n", count);
  for (int i = 0; i < count; ++i) {
    CAutoBaseLock guard(m_lock);
    // No retry loop is needed at this level, unlike in the read: the retries happen inside
    // WriteI2CRegister, which also receives the configuration interface.
    if (!m_adapter.WriteI2CRegister(m_configInterface.load(), type, chipAddr, items[i].address, items[i].value))
      return 0;
  }
  DbgOutputA(2, "Write Register Item List Complete\r\n");
  return 1;
}
