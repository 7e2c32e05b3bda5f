// The error detail word the decoder records for a named detail: version 5.2.0 in bits 63..32, the
// detail's area in bits 31..16 and its number in bits 15..0.
#pragma once

#include <cstdint>

#include "ErrorDetailNumbers.h"

namespace TestSupport {

template <typename Detail>
constexpr uint64_t detailWord(Detail detail)
{
    return 0x0005020000000000ull | (uint64_t{static_cast<uint16_t>(areaOf(detail))} << 16) |
           static_cast<uint16_t>(detail);
}

} // namespace TestSupport
