// Time of the base library.
#pragma once

#include <cstdint>

// Monotonic millisecond tick in 32 bits. It wraps after about 49.7 days;
// ages are taken by unsigned subtraction (now - then), which survives the wrap.
uint32_t MS_GetTime();

// Sleeps the calling thread for the given milliseconds (0 yields).
void HQ_Sleep(uint32_t ms);
