// The library's global objects, in one translation unit so that their
// construction order is the order of definition here (across files it would
// be unspecified).
//
// gRadarParameter comes first. The global controller is defined after it
// in this same file: it fills gRadarParameter with defaults when it is
// constructed, and it is destroyed before the record.
#include "procyra/parameter/RadarParameter.h"

tagRADARPARAMETER gRadarParameter;
