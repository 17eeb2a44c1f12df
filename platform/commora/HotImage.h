// Heat pictures: values mapped onto a 256-entry colour ramp.
//
// A ramp entry is a pixel value 0xAARRGGBB; pixels are written as bytes
// B, G, R, A (the byte order of 32-bit bitmaps), whatever the machine's
// byte order. Pure functions; any thread.
#pragma once

#include "commora/CommoraExport.h"

#include <cstdint>

constexpr int HOT_IMAGE_COLORS = 256;

// Fills table[256] with the straight line from colour1 (entry 0) to
// colour2 (entry 255), both COLORREF 0x00BBGGRR, each channel rounded;
// alpha 255. Nothing for a null table.
COMMORA_API void InitHotImageColorTable2(uint32_t colour1, uint32_t colour2, uint32_t* table);

// Writes count pixels (4 * count bytes) for data[0..count): lo maps to
// entry 0 and hi to entry 255 of table, linearly and rounded; values
// beyond either end take that end's entry; NaN and lo == hi give entry 0.
// flags is 0 (no other value is defined). Returns the number of pixels
// written: 0 for a null pointer or a count below 1.
COMMORA_API int ImageDataToHotImage(const double* data, int count, double lo, double hi, const uint32_t* table,
                                    uint8_t* pixels, int flags);
