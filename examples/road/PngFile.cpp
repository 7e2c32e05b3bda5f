#include "PngFile.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace Road {
namespace {

constexpr uint8_t kFilterUp = 2;

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    if (size > 0x7fffffffu) {
        throw std::runtime_error("a PNG chunk holds at most 2^31 - 1 bytes");
    }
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

// One strip of rows: the filtered rows deflated, and their Adler-32 and length for the stream's
// checksum.
struct Strip {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    size_t length = 0;
    bool failed = false;
};

// Filters and deflates rows [begin, end). A strip that is not the last ends with a sync flush (an
// empty stored block that leaves the stream on a byte boundary); the last finishes the stream.
void compressStrip(const uint8_t* first, size_t pitch, uint32_t width, uint32_t begin, uint32_t end, bool last,
                   Strip& strip)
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
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        strip.failed = true;
        return;
    }
    strip.deflated.resize(deflateBound(&z, static_cast<uLong>(rowBytes * (end - begin))) + 64);
    z.next_out = strip.deflated.data();
    z.avail_out = static_cast<uInt>(strip.deflated.size());
    for (uint32_t y = begin; y < end && !strip.failed; ++y) {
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
        const int flush = y + 1 < end ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        for (;;) {
            if (z.avail_out == 0) {
                const size_t used = strip.deflated.size();
                strip.deflated.resize(used * 2);
                z.next_out = strip.deflated.data() + used;
                z.avail_out = static_cast<uInt>(strip.deflated.size() - used);
            }
            const int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                strip.failed = true;
                break;
            }
            // Done when the stream has ended, or else when the input is taken and everything is out.
            if (flush == Z_FINISH ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) {
                break;
            }
        }
    }
    strip.deflated.resize(strip.deflated.size() - z.avail_out);
    deflateEnd(&z);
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
                                    unsigned strips)
{
    if (width == 0 || height == 0 || width > 0x7fffffffu / 6 || height > 0x7fffffffu) {
        throw std::runtime_error("a PNG picture is 1 to 2^31 - 1 pixels wide and high");
    }
    strips = std::clamp(strips, 1u, height);
    std::vector<Strip> parts(strips);
    {
        std::vector<std::thread> threads;
        for (unsigned s = 0; s < strips; ++s) {
            const auto begin = static_cast<uint32_t>(uint64_t{height} * s / strips);
            const auto end = static_cast<uint32_t>(uint64_t{height} * (s + 1) / strips);
            const bool last = s + 1 == strips;
            if (last) {
                compressStrip(first, pitch, width, begin, end, true, parts[s]);
            } else {
                threads.emplace_back(compressStrip, first, pitch, width, begin, end, false, std::ref(parts[s]));
            }
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBigEndian32(header, width);
    putBigEndian32(header, height);
    header.insert(header.end(), {16, 2, 0, 0, 0}); // 16 bits, RGB, deflate, adaptive filtering, no interlace
    putChunk(out, "IHDR", header.data(), header.size());
    // The zlib stream: its header (deflate, 32 KiB window, fastest), the strips, the Adler-32 of
    // all filtered rows.
    const uint8_t zlibHeader[] = {0x78, 0x01};
    putChunk(out, "IDAT", zlibHeader, sizeof zlibHeader);
    uLong adler = 1;
    for (const Strip& strip : parts) {
        if (strip.failed) {
            throw std::runtime_error("zlib could not compress the picture");
        }
        putChunk(out, "IDAT", strip.deflated.data(), strip.deflated.size());
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
    }
    std::vector<uint8_t> trailer;
    putBigEndian32(trailer, static_cast<uint32_t>(adler));
    putChunk(out, "IDAT", trailer.data(), trailer.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

void writePng16Rgb(const std::string& path, const uint8_t* first, size_t pitch, uint32_t width, uint32_t height)
{
    const std::vector<uint8_t> bytes = encodePng16Rgb(first, pitch, width, height, usableCpuCount());
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace Road
