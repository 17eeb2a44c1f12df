// The sector display's "over" blend, colours not premultiplied: src's
// colour channels over dst with the source alpha sa = k / 255 (k 0..255).
// With da = dst's alpha / 255, oa = 1 - (1 - da)(1 - sa); each channel
// becomes dst (1 - sa) da / oa + src sa / oa and the alpha oa x 255, all
// truncated. It is computed exactly, in integers: with
// N = 255 k + d (255 - k) (d = dst's alpha), a channel is
// (dst (255 - k) d + 255 k src) / N and the alpha N / 255. k = 0 leaves
// dst as it is; so does N = 0 (both alphas 0).
//
// The row forms blend a row of pixels where the gate byte is not 0, eight
// at a time where the processor has AVX2, with the same results as one at
// a time. Pure functions; any thread.
#pragma once

#include <cstdint>

uint32_t SectorBlendOver(uint32_t dst, uint32_t src, uint32_t k);

// A trail: colour over dst[i] with k = coverage[i].
void SectorBlendCoverageRow(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count);
// An image: src[i] over dst[i] with k = (src[i]'s alpha x alpha) >> 8
// (alpha 0..255).
void SectorBlendImageRow(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count);

// The one-pixel-at-a-time and the AVX2 paths, for tests.
namespace sector_blend_paths {
bool HasAvx2();
void CoverageRowScalar(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count);
void ImageRowScalar(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count);
// Only where HasAvx2().
void CoverageRowAvx2(uint32_t* dst, uint32_t colour, const uint8_t* coverage, const uint8_t* gate, int count);
void ImageRowAvx2(uint32_t* dst, const uint32_t* src, uint32_t alpha, const uint8_t* gate, int count);
}  // namespace sector_blend_paths
