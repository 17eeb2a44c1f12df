// What the area dialog (AreaMonitorDlg.h) reports to its listener. Apart
// from the dialog so the listener needs no widgets.
#pragma once

#include "ui/UiWinTypes.h"

#include <cstdint>

class IAreaMonitorDlgListener {
public:
  virtual ~IAreaMonitorDlgListener() = default;
  virtual void OnAreaMonitorGateRangeApply(double gateMin, double gateMax, uint64_t user) = 0;
  virtual void OnAreaMonitorAddMonitorArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) = 0;
  virtual void OnAreaMonitorDelAllMonitorArea(uint64_t user) = 0;
  virtual void OnAreaMonitorAddDetectArea(COLORREF inactiveColour, COLORREF activeColour, uint64_t user) = 0;
  virtual void OnAreaMonitorDelAllDetectArea(uint64_t user) = 0;
};
