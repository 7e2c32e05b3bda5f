/*
 * Drives the public decode calls in order: create the context, read the image size, size and fill
 * the output buffer, decode each part, then destroy the context.
 */
#include "DecodeRunner.h"

#include <algorithm>
#include <thread>

#include "holva_dru.h"

namespace TestSupport {

int32_t DecodeRun::decodeResult() const
{
    // Starting at 0 gives the largest part result or 0, whichever is higher; an empty list gives
    // 0.
    int32_t worst = 0;
    for (int32_t r : partResults)
        worst = std::max(worst, r);
    return worst;
}

std::vector<uint16_t> planeRowOf16BitImage(const DecodeRun& run, uint32_t plane, uint32_t row)
{
    // Planes 0 and 1 lie on even image rows and planes 2 and 3 on odd ones, and the plane's low
    // bit picks the column. For example, plane 3 row 2 reads image row 5, odd columns. Each sample
    // is two bytes, low byte first.
    const uint64_t imageRow = 2 * uint64_t{row} + (plane >> 1);
    std::vector<uint16_t> samples;
    for (uint32_t i = 0; i < run.width / 2; ++i) {
        const uint64_t at = 2 * (imageRow * run.width + 2 * uint64_t{i} + (plane & 1));
        samples.push_back(static_cast<uint16_t>(run.image.at(at) | (run.image.at(at + 1) << 8)));
    }
    return samples;
}

DecodeRun decodeFrame(const std::vector<uint8_t>& frame, uint32_t type, uint32_t parts, bool threaded, uint8_t fill)
{
    DecodeRun run;
    holva_dru_decode_ctx* ctx = nullptr;
    run.contextResult = holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), type, parts);
    // A failed context leaves partResults and image empty, and contextResult keeps the code.
    if (ctx == nullptr)
        return run;
    holva_dru_decode_image_size(ctx, &run.width, &run.height);
    // Untouched bytes keep fill, so a test can spot output no part wrote.
    run.image.assign(holva_dru_decode_sizeof_output_buffer(type, run.width, run.height), fill);
    // Sized before any thread starts, so each part writes only its own slot and the vector never
    // reallocates.
    run.partResults.assign(parts, -1);
    auto decodePart = [&](uint32_t part) {
        run.partResults[part] = holva_dru_decode_do(ctx, run.image.data(), run.image.size(), part);
    };
    if (threaded) {
        std::vector<std::thread> threads;
        for (uint32_t p = 0; p < parts; ++p)
            threads.emplace_back(decodePart, p);
        for (std::thread& t : threads)
            t.join();
    } else {
        for (uint32_t p = 0; p < parts; ++p)
            decodePart(p);
    }
    holva_dru_decode_destroy(ctx);
    return run;
}

} // namespace TestSupport
