// The process-wide detail word of the most recently recorded failure.
#pragma once

#include <cstdint>

#include "ErrorDetailNumbers.h"

namespace dru {

// Stores version * 2^32 + area * 2^16 + (number mod 2^16), sequentially consistent; last writer wins.
void setErrorDetail(uint32_t version, DetailArea area, uint32_t number);
// Records detail `number` of `area` with the library's own version word.
void recordDetail(DetailArea area, uint16_t number);
uint64_t errorDetail();

// Records a detail from one of the tables of ErrorDetailNumbers.h.
template <typename Detail>
void recordDetail(Detail detail)
{
    recordDetail(areaOf(detail), static_cast<uint16_t>(detail));
}

// Records `detail` and returns the failure `code`.
template <typename Detail>
int32_t fail(int32_t code, Detail detail)
{
    recordDetail(detail);
    return code;
}

} // namespace dru
