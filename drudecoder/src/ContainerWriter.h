// Writes the header and trailer of the uncoded copy of a container file.
#pragma once

#include <cstdint>

#include "ContainerContext.h"

namespace dru {

// Copies the header to the start of `output` and rewrites the fields that describe the image data
// for a decoded image of `imageBytes`; for the RAW container the trailer follows the image.
// Returns 0 or the failure code, with its detail recorded. Throws ByteWriterOverrun rather than
// write past `outputSize` bytes, which callers size for headerSize + imageBytes + trailerSize.
int32_t writeContainerFrame(const holva_dru_file_decode_ctx& ctx, uint64_t imageBytes, uint8_t* output,
                            uint64_t outputSize);

} // namespace dru
