// The interface every stage of the push pipeline implements.
//
// A filter has a name (it names the filter's threads and starts its log
// lines), a state and an ordered list of outputs it pushes its results to.
// Outputs are changed only while the filter is stopped, on the thread
// that builds and starts the pipeline; a filter never owns its outputs.
#pragma once

#include "commora/BaseString.h"

class IBaseDataFollowFilter {
public:
  virtual ~IBaseDataFollowFilter() = default;

  // Keeps a copy of the name (null is taken as "").
  virtual void SetName(const char* name) = 0;
  // Never null; valid until the next SetName.
  virtual const char* GetName() = 0;
  // 0 stopped, 1 started (a source also 2 paused).
  virtual int GetState() = 0;
  // 1 when output is in the list afterwards; 0 when refused (logged).
  virtual int AddOutput(IBaseDataFollowFilter* output) = 0;
  // 1 when output was removed; 0 when refused or not found (logged).
  virtual int RemoveOutput(IBaseDataFollowFilter* output) = 0;
  // Takes the whole downstream chain apart (each output first empties its own list).
  virtual void RemoveAllOutput() = 0;
  // Fills out with a status line; filters without counters leave it unchanged.
  virtual void GetStatusText(CBaseStringA* out) = 0;
  // 1 while data is still on its way through this filter or below it.
  virtual int HasIncompleteData() = 0;
};
