// Writes 16-bit RGB pictures as PNG files, fast rather than small: every row is filtered with "Up"
// (less the row above) and the rows are compressed with zlib's fastest level in strips of about
// 256 KiB of rows, on as many threads as there are CPUs, each strip a run of deflate blocks ending on
// a byte boundary so that the strips join into one zlib stream, carried in as many IDAT chunks as the
// format's chunk size asks. The strips follow from the picture alone: the same picture gives the
// same bytes on any machine, whatever its number of CPUs.
#pragma once

#include "FileReplacement.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Road {

// The limits the encoder works within and where a failure can be made to happen, for the tests:
// the defaults are the format's and zlib's limits; small ones take a small picture through the
// paths of a picture of gigabytes.
struct PngEncoderSeams {
    // The most data one chunk holds (the format's 2^31 - 1 bytes).
    size_t chunkBytes = 0x7fffffff;
    // The most output space one deflate call is given (zlib counts it in 32 bits).
    size_t deflateOutputBytes = 0xffffffff;
    // The most filtered bytes (a filter byte and 6 bytes a pixel per row) a strip holds; a strip
    // holds at least one row.
    size_t stripBytes = size_t{256} << 10;
    // Called before each thread beside the calling one starts, and by each strip before it
    // compresses (on the thread that compresses it); either may throw.
    std::function<void(unsigned thread)> startingThread;
    std::function<void(unsigned strip)> compressingStrip;
};

// The PNG bytes of a width x height picture whose rows start `pitch` bytes apart at `first`, each
// row width x 3 samples of 16 bits in the machine's byte order (R, G, B). The strips are compressed
// on up to `threads` threads, the calling thread among them (at most one a strip); when a thread
// cannot start, the others compress its share. The bytes depend on the picture and the seams'
// limits, never on `threads`. Throws std::runtime_error when a strip fails (memory or zlib), once
// every started thread has ended.
std::vector<uint8_t> encodePng16Rgb(const uint8_t* first, size_t pitch, uint32_t width, uint32_t height,
                                    unsigned threads, const PngEncoderSeams& seams = {});

// The CPUs this process may run on, at least 1: the threads worth compressing on.
unsigned usableCpuCount();

// Writes encodePng16Rgb's bytes (compressed on a thread per usable CPU) into a file's replacement and commits
// it; throws std::runtime_error naming the file and the reason when it cannot be written, leaving
// an earlier file of that name as it was.
void writePng16Rgb(FileReplacement& file, const uint8_t* first, size_t pitch, uint32_t width, uint32_t height);

} // namespace Road
