#pragma once

#include "datasets/cicDatasetRecords.h"

#include <cstdint>

namespace TestSupport {

// A profile with the given id and name and every budget factor 0 (so the defaults apply).
camera_image_core::QuorcoreProfileRecord makeQuorcoreProfile(uint32_t id, const char* name);

// A small QUORCORE dataset: ratio 2/1 with profiles 1 ("fine", core image 2 bpp, detail data 1 bpp,
// dithering 4 / 0.5) and 7 ("coarse"), and ratio 3/1 with profile 2; 1024 noise entries (i, 2i, 3i)
// - 512 at scale factor 2, clipping point 0 and no bit shift; 2048 encoding base values 3i and
// decoding base values -3i.
camera_image_core::QuorcoreDatasetRecord makeQuorcoreDataset();

} // namespace TestSupport
