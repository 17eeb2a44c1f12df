// Small integer arithmetic. Pure functions, any thread.
#pragma once

#include "commora/CommoraExport.h"

// Least common multiple of |a| and |b|; 0 when either is 0. A result past
// the int range saturates at its maximum.
COMMORA_API int calc_lcm(int a, int b);
