// Decodes the image rows of one part of a parsed frame into a whole-image buffer.
#pragma once

#include <cstdint>

#include "DecodeContext.h"

namespace dru {

// `output` holds the whole image of the context's output type. Returns 0, or 105 when a row of
// the part was damaged; every row of the part is written either way.
int32_t decodePart(const holva_dru_decode_ctx& ctx, uint8_t* output, uint32_t part);

} // namespace dru
