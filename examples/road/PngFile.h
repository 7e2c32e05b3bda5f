// Writes 16-bit RGB pictures as PNG files, fast rather than small: every row is filtered with "Up"
// (less the row above) and the rows are compressed with zlib's fastest level in strips, one strip
// per thread, each strip a run of deflate blocks ending on a byte boundary so that the strips join
// into one zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Road {

// The PNG bytes of a width x height picture whose rows start `pitch` bytes apart at `first`, each
// row width x 3 samples of 16 bits in the machine's byte order (R, G, B). The rows are compressed
// in `strips` strips on as many threads (at least one strip, at most one per row).
std::vector<uint8_t> encodePng16Rgb(const uint8_t* first, size_t pitch, uint32_t width, uint32_t height,
                                    unsigned strips);

// The CPUs this process may run on, at least 1: the threads worth compressing on.
unsigned usableCpuCount();

// Writes encodePng16Rgb's bytes (with a strip per usable CPU) to a file; throws std::runtime_error
// when it cannot be written.
void writePng16Rgb(const std::string& path, const uint8_t* first, size_t pitch, uint32_t width, uint32_t height);

} // namespace Road
