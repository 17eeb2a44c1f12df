// The configuration text a recording carries beside its data files.
#pragma once

#include "commora/BaseString.h"

struct tagRADARPARAMETER;

// Renders param as configuration-file text into out (replacing it).
// Returns 1 when out holds the text.
//
// STAND-IN: until the configuration-file writer is part of the library
// this writes only the version block and the [DATASAVE] block. Once the
// writer is in, this body becomes a call of it (one line) and nothing
// else changes.
int RadarConfigSnapshot_Render(CBaseStringA* out, const tagRADARPARAMETER* param);
