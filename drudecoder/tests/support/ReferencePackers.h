// Slow, literal packers of the twelve output types, written bit by bit from the bit-string rules,
// to check the decoder's fast packers against.
#pragma once

#include <cstdint>
#include <vector>

#include "DruFrameBuilder.h"

namespace TestSupport {

// The whole decoded image of `planes` in output type `type`, in a buffer of the type's output
// size. Each sample's low N bits are packed (N the type's sample width).
std::vector<uint8_t> referenceImage(uint32_t type, bool hvs0Profile, const Planes& planes);

} // namespace TestSupport
