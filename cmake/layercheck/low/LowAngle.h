// Fixture of the layer check: angle brackets reach up on line 4, and on
// line 5 where the upper layer's folder is an include folder.
#pragma once
#include <high/High.h>
#include <Shared.h>
#include <vector>
