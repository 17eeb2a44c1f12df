/*
 * Builds a colour ramp between two colours and maps numbers through it to 4-byte pixels.
 * InitHotImageColorTable2 fills the table, and ImageDataToHotImage looks entries up in it.
 */
#include "commora/HotImage.h"

#include <cmath>

namespace {

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

uint32_t Mix(uint32_t from, uint32_t to, int i) {
  // The difference is taken in double because a falling channel makes it negative: 255 to 128 at i
  // = 51 is 255 - 25.4 = 229.6, rounded to 230.
  double value = from + (static_cast<double>(to) - from) * i / (HOT_IMAGE_COLORS - 1);
  return static_cast<uint32_t>(std::lround(value));
}

}  // namespace

void InitHotImageColorTable2(uint32_t colour1, uint32_t colour2, uint32_t* table) {
  if (!table) return;
  for (int i = 0; i < HOT_IMAGE_COLORS; ++i) {
    uint32_t r = Mix(Channel(colour1, 0), Channel(colour2, 0), i);
    uint32_t g = Mix(Channel(colour1, 8), Channel(colour2, 8), i);
    uint32_t b = Mix(Channel(colour1, 16), Channel(colour2, 16), i);
    // Red and blue change places here: COLORREF has red in the lowest byte, the ramp entry has
    // blue there.
    table[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

int ImageDataToHotImage(const double* data, int count, double lo, double hi, const uint32_t* table, uint8_t* pixels,
                        int) {
  if (!data || !table || !pixels || count < 1) return 0;
  const double span = hi - lo;
  for (int i = 0; i < count; ++i) {
    int index = 0;
    if (span != 0 && std::isfinite(span)) {
      double t = (data[i] - lo) / span * (HOT_IMAGE_COLORS - 1);
      // Tested before lround, since an infinite or huge t has no int value.
      if (t >= HOT_IMAGE_COLORS - 1) index = HOT_IMAGE_COLORS - 1;
      else if (t > 0) index = static_cast<int>(std::lround(t));  // NaN fails both tests: entry 0
    }
    const uint32_t pixel = table[index];
    uint8_t* out = pixels + 4 * static_cast<size_t>(i);
    out[0] = static_cast<uint8_t>(pixel);
    out[1] = static_cast<uint8_t>(pixel >> 8);
    out[2] = static_cast<uint8_t>(pixel >> 16);
    out[3] = static_cast<uint8_t>(pixel >> 24);
  }
  return count;
}
