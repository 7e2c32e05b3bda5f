#include "PngFile.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

namespace Road {
namespace {

constexpr uint8_t kFilterUp = 2;
constexpr size_t kMaxChunkBytes = 0x7fffffff;

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// One chunk of at most kMaxChunkBytes bytes of data.
void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    putBigEndian32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(4));
    if (size > 0) { // crc32 of a null buffer is the initial value, not an update
        crc = crc32(crc, data, static_cast<uInt>(size));
    }
    putBigEndian32(out, static_cast<uint32_t>(crc));
}

// Part of the zlib stream in IDAT chunks of at most chunkBytes bytes each.
void putImageData(std::vector<uint8_t>& out, const uint8_t* data, size_t size, size_t chunkBytes)
{
    do {
        const size_t part = std::min(size, chunkBytes);
        putChunk(out, "IDAT", data, part);
        data += part;
        size -= part;
    } while (size > 0);
}

// One strip of rows: the filtered rows deflated, and their Adler-32 and length for the stream's
// checksum; or why it could not be compressed.
struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t length = 0;
    std::exception_ptr failure;
};

// A raw deflate stream at zlib's fastest level, ended however the strip leaves.
class Deflater {
public:
    Deflater()
    {
        const int status = deflateInit2(&m_stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (status == Z_MEM_ERROR) {
            throw std::bad_alloc();
        }
        if (status != Z_OK) {
            throw std::runtime_error("zlib could not compress the picture");
        }
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
};

// Filters and deflates rows [begin, end). A strip that is not the last ends on a byte boundary with
// an empty stored block (a sync flush); the last finishes the stream. Each deflate call gets at
// most maxOutput bytes of the output, which may outgrow 32 bits.
void compressStrip(const uint8_t* first, size_t pitch, uint32_t width, uint32_t begin, uint32_t end, bool last,
                   size_t maxOutput, Strip& strip)
{
    const size_t samples = static_cast<size_t>(width) * 3;
    const size_t rowBytes = 1 + samples * 2;
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint8_t> above(samples * 2, 0); // the row above, most significant byte first
    std::vector<uint8_t> current(samples * 2);
    if (begin > 0) {
        const auto* source = first + static_cast<size_t>(begin - 1) * pitch;
        for (size_t i = 0; i < samples * 2; i += 2) {
            above[i] = source[i + 1];
            above[i + 1] = source[i];
        }
    }
    Deflater deflater;
    z_stream& z = deflater.stream();
    strip.deflated.resize(deflateBound(&z, static_cast<uLong>(rowBytes * (end - begin))) + 64);
    size_t produced = 0;
    // One deflate call, the output growing as it fills; zlib's status.
    const auto deflateOnce = [&](int flush) {
        if (produced == strip.deflated.size()) {
            strip.deflated.resize(produced * 2);
        }
        z.next_out = strip.deflated.data() + produced;
        const auto given = static_cast<uInt>(std::min(strip.deflated.size() - produced, maxOutput));
        z.avail_out = given;
        const int status = deflate(&z, flush);
        produced += given - z.avail_out;
        if (status == Z_STREAM_ERROR) {
            throw std::runtime_error("zlib could not compress the picture");
        }
        return status;
    };
    for (uint32_t y = begin; y < end; ++y) {
        const auto* source = first + static_cast<size_t>(y) * pitch;
        for (size_t i = 0; i < samples * 2; i += 2) {
            current[i] = source[i + 1];
            current[i + 1] = source[i];
        }
        row[0] = kFilterUp;
        for (size_t i = 0; i < samples * 2; ++i) {
            row[1 + i] = static_cast<uint8_t>(current[i] - above[i]);
        }
        std::swap(above, current);
        strip.adler = adler32(strip.adler, row.data(), static_cast<uInt>(rowBytes));
        strip.length += rowBytes;
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        if (last && y + 1 == end) {
            while (deflateOnce(Z_FINISH) != Z_STREAM_END) {
            }
        } else {
            // Until the row is taken and nothing is held back for want of space.
            do {
                deflateOnce(Z_NO_FLUSH);
            } while (z.avail_in != 0 || z.avail_out == 0);
        }
    }
    if (!last) {
        // Z_BLOCK ends the current block and is called until zlib answers that nothing is left to do
        // (Z_BUF_ERROR): called again, it adds nothing. A single Z_SYNC_FLUSH then adds the empty stored
        // block, whatever the space: repeated, a sync flush adds another such block each time the space
        // ends exactly at one, without end when the space is 5 bytes or less.
        while (deflateOnce(Z_BLOCK) != Z_BUF_ERROR) {
        }
        deflateOnce(Z_SYNC_FLUSH);
        while (deflateOnce(Z_BLOCK) != Z_BUF_ERROR) {
        }
    }
    strip.deflated.resize(produced);
}

// Compresses the strips of rowsPerStrip rows on up to `threads` threads, the calling thread among
// them, each taking the next strip left until none is; a thread that cannot start leaves its share to
// the others. Which thread compresses a strip changes nothing in its bytes. Returns once every
// started thread has ended; a strip's failure is left in the strip.
void compressStrips(const uint8_t* first, size_t pitch, uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                    unsigned threads, const PngEncoderSeams& seams, std::vector<Strip>& strips)
{
    const auto count = static_cast<unsigned>(strips.size());
    const size_t maxOutput = std::clamp<size_t>(seams.deflateOutputBytes, 1, std::numeric_limits<uInt>::max());
    std::atomic<unsigned> next{0};
    const auto compressLeft = [&] {
        for (unsigned s = next++; s < count; s = next++) {
            try {
                if (seams.compressingStrip) {
                    seams.compressingStrip(s);
                }
                const uint32_t begin = s * rowsPerStrip;
                const uint32_t end = height - begin > rowsPerStrip ? begin + rowsPerStrip : height;
                compressStrip(first, pitch, width, begin, end, s + 1 == count, maxOutput, strips[s]);
            } catch (...) {
                strips[s].failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (unsigned t = 0; t + 1 < threads; ++t) {
            if (seams.startingThread) {
                seams.startingThread(t);
            }
            helpers.emplace_back(compressLeft);
        }
    } catch (...) {
        // No thread (std::system_error) or no memory for one: fewer threads do the work.
    }
    compressLeft();
    for (std::thread& thread : helpers) {
        thread.join();
    }
}

void throwFirstFailure(const std::vector<Strip>& strips)
{
    for (const Strip& strip : strips) {
        if (!strip.failure) {
            continue;
        }
        try {
            std::rethrow_exception(strip.failure);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("not enough memory to compress the picture");
        }
    }
}

} // namespace

unsigned usableCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

std::vector<uint8_t> encodePng16Rgb(const uint8_t* first, size_t pitch, uint32_t width, uint32_t height,
                                    unsigned threads, const PngEncoderSeams& seams)
{
    if (width == 0 || height == 0 || width > 0x7fffffffu / 6 || height > 0x7fffffffu) {
        throw std::runtime_error("a PNG picture is 1 to 2^31 - 1 pixels wide and high");
    }
    // The strips follow from the picture alone, so that the file's bytes do not depend on the
    // threads that compress it.
    const size_t rowBytes = 1 + size_t{width} * 6;
    const auto rowsPerStrip = static_cast<uint32_t>(std::clamp<size_t>(seams.stripBytes / rowBytes, 1, height));
    std::vector<Strip> parts(height / rowsPerStrip + (height % rowsPerStrip != 0 ? 1 : 0));
    compressStrips(first, pitch, width, height, rowsPerStrip,
                   std::clamp(threads, 1u, static_cast<unsigned>(parts.size())), seams, parts);
    throwFirstFailure(parts);

    const size_t chunkBytes = std::clamp<size_t>(seams.chunkBytes, 1, kMaxChunkBytes);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {16, 2, 0, 0, 0}); // 16 bits, RGB, deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header.data(), header.size());
    // The zlib stream: its header (deflate, 32 KiB window, fastest), the strips, the Adler-32 of
    // all filtered rows.
    const uint8_t zlibHeader[] = {0x78, 0x01};
    putImageData(out, zlibHeader, sizeof zlibHeader, chunkBytes);
    uLong adler = 1;
    for (const Strip& strip : parts) {
        putImageData(out, strip.deflated.data(), strip.deflated.size(), chunkBytes);
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
    }
    std::vector<uint8_t> trailer;
    putBigEndian32(trailer, static_cast<uint32_t>(adler));
    putImageData(out, trailer.data(), trailer.size(), chunkBytes);
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

void writePng16Rgb(FileReplacement& file, const uint8_t* first, size_t pitch, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> bytes = encodePng16Rgb(first, pitch, width, height, usableCpuCount());
    file.write(bytes.data(), bytes.size());
    file.commit();
}

} // namespace Road
