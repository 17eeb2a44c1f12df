// The layer shared by the vital-sign filters (the on-board result filters
// VS10, VS0A and VS0B and the host-side VS0A and VS0B process filters):
// one vital-sign listener list per filter, with one set of operations for
// all of them.
//
// Threads: registration may be called from any thread at any time; a
// removal waits for a running call. The filter calls its listeners
// through VitalSignListeners().ForEach on its own thread, under the
// dispatcher's lock.
#pragma once

#include "procyra/device/RadarListenerDispatcher.h"
#include "procyra/flow/RadarListeners.h"
#include "procyra/pipeline/RadarDataFilter.h"

#include <cstdint>

class IRadarVitalSignFilter : public CRadarDataFilter {
public:
  // Forgets the listeners before the filter's delivery thread is stopped.
  ~IRadarVitalSignFilter() override { m_vitalSignListeners.DelAllListener(); }

  // Null ignored; a registered listener takes the new context.
  virtual void AddVitalSignListener(IRadarVitalSignListener* listener, uint64_t context) {
    m_vitalSignListeners.AddListener(listener, context);
  }
  virtual void DelVitalSignListener(IRadarVitalSignListener* listener) { m_vitalSignListeners.DelListener(listener); }
  virtual void DelAllVitalSignListener() { m_vitalSignListeners.DelAllListener(); }
  int GetVitalSignListenerCount() { return m_vitalSignListeners.GetCount(); }

protected:
  CRadarListenerDispatcher<IRadarVitalSignListener>& VitalSignListeners() { return m_vitalSignListeners; }

private:
  CRadarListenerDispatcher<IRadarVitalSignListener> m_vitalSignListeners;  // its own lock
};
