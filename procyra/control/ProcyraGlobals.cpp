// The library's global objects, in one translation unit so that their
// construction order is the order of definition here (across files it would
// be unspecified).
//
// gRadarParameter comes first. The global controller is defined after it:
// it fills gRadarParameter with defaults when it is constructed, and it is
// destroyed before the record. The load hook comes last: it runs after
// both are constructed, and its unload half before either is destroyed.
#include "procyra/control/RadarControl.h"
#include "procyra/control/RadarCtrlExports.h"
#include "procyra/parameter/RadarParameter.h"

tagRADARPARAMETER gRadarParameter;

CRadarControl gRadarControl;

namespace {
struct CRadarLibraryEntry {
  CRadarLibraryEntry() { RadarLibrary_OnAttach(); }
  ~CRadarLibraryEntry() { RadarLibrary_OnDetach(); }
} gRadarLibraryEntry;
}  // namespace
