// Parses a DRU frame's stream header and component records and walks its row chunks.
#pragma once

#include <cstdint>
#include <memory>

#include "DecodeContext.h"

namespace dru {

// True when the 8 bytes of a row-chunk header (read as a big-endian word) carry the marker "RO",
// the set top bit of the check byte and even parity under all seven check masks.
bool isValidChunkHeader(uint64_t header);

// Builds the context of a frame. Returns 0 or 105 with `out` set, any other code with `out`
// empty. Arguments are checked by the caller. Records the detail of failed header checks.
int32_t parseFrame(const uint8_t* frame, uint64_t frameSize, uint32_t outputType, uint32_t parts,
                   std::unique_ptr<holva_dru_decode_ctx>& out);

} // namespace dru
