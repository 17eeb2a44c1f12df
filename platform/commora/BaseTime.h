// Time of the base library.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

// Monotonic millisecond tick in 32 bits. It wraps after about 49.7 days;
// ages are taken by unsigned subtraction (now - then), which survives the wrap.
COMMORA_API uint32_t MS_GetTime();

// Sleeps the calling thread for the given milliseconds (0 yields).
COMMORA_API void HQ_Sleep(uint32_t ms);
