// Recognition of the container files that carry DRU frames: the RAW container ("QUOR"/"HLVQ")
// and DPX files of both byte orders with their vendor user data.
#pragma once

#include <cstdint>

#include "ContainerContext.h"

namespace dru {

// Fills kind, header, image, trailer and output type of `ctx` from the file. Returns 0 or the
// failure code, with its detail recorded. Never reads outside [file, file + size).
int32_t recogniseContainer(const uint8_t* file, uint64_t size, holva_dru_file_decode_ctx& ctx);

} // namespace dru
