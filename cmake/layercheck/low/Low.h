// Fixture of the layer check: the lower layer reaches up on line 5.
#pragma once
int lowTable[2] = {1, 2};  // brackets and semicolons keep their line
#include "commora/BaseString.h"
#include "high/High.h"
#include "Shared.h"  // beside this file, not the upper layer's Shared.h
