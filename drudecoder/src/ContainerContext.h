// The parsed form of a container file: where its header, DRU-coded image data and trailer lie in
// the caller's file, the output type of the file's uncoded variant and the inner decode context.
#pragma once

#include <cstdint>
#include <memory>

#include "DecodeContext.h"

namespace dru {

enum class ContainerKind : uint32_t {
    RawContainer = 1, // 4096-byte header, optional "DXQR" sub-header, trailer sections
    DpxVorin = 2,     // little-endian DPX with "VORIN_RAW" user data
    DpxPellcam = 3,   // little-endian DPX with "Pellcam35" user data
    DpxZibb = 4,      // big-endian DPX with "ZibbCAM" user data
};

inline constexpr uint32_t kNoOutputType = 0xFFFFFFFF;

struct DecodeContextDeleter {
    void operator()(holva_dru_decode_ctx* ctx) const { delete ctx; }
};
using DecodeContextPtr = std::unique_ptr<holva_dru_decode_ctx, DecodeContextDeleter>;

} // namespace dru

struct holva_dru_file_decode_ctx {
    dru::ContainerKind kind{};
    dru::DecodeContextPtr inner;
    const uint8_t* header = nullptr;
    uint64_t headerSize = 0;
    const uint8_t* image = nullptr; // as the file declares it, a "DXQR" sub-header included
    uint64_t imageSize = 0;
    bool hasSubHeader = false;
    const uint8_t* trailer = nullptr;
    uint64_t trailerSize = 0;
    uint32_t outputType = dru::kNoOutputType;
    uint32_t width = 0;
    uint32_t height = 0;
};
