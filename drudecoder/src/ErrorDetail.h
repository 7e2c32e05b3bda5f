// The process-wide detail word of the most recently recorded failure.
#pragma once

#include <cstdint>

namespace dru {

// Areas of the library that record failures (bits 31..16 of the detail word).
inline constexpr uint16_t kAreaContainerInterface = 1; // container entry points
inline constexpr uint16_t kAreaDecoder = 3;            // bitstream parser and CPU decoder
inline constexpr uint16_t kAreaContainerParser = 5;    // container recognition
inline constexpr uint16_t kAreaCudaEntry = 6;          // checks of the CUDA entry point
inline constexpr uint16_t kAreaCudaLaunch = 7;         // the CUDA kernel launch

// Stores version * 2^32 + area * 2^16 + (number mod 2^16), sequentially consistent; last writer wins.
void setErrorDetail(uint32_t version, uint16_t area, uint32_t number);
// Records a detail with the library's own version word and returns `code`.
int32_t failWithDetail(int32_t code, uint16_t area, uint32_t number);
uint64_t errorDetail();

} // namespace dru
