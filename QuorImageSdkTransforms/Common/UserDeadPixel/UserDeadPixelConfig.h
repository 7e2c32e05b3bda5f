#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common::UserDeadPixel {

// The correction of one marked pixel, as the kernel reads it: 40 bytes, little-endian. The pixel
// at (x, y) of the buffer takes the value of one of its first neighbourCount neighbours at
// (x + dx[i], y + dy[i]) (dy positive downwards); the other entries are 0.
struct UserDeadPixelStruct {
    uint16_t x;
    uint16_t y;
    uint16_t neighbourCount;
    uint16_t reserved;
    int16_t dx[8];
    int16_t dy[8];
};
static_assert(sizeof(UserDeadPixelStruct) == 40, "the kernel reads records of 40 bytes");

// The corrections of the pixels that the user marked in the parameters' "userPixelMask", one
// record a marked pixel inside the display rectangle, in the mask's order. Failures are thrown
// as Result: ResultCodeInvalidState without a mask and for a pixel without a usable neighbour,
// ResultCodeInvalidValue for a pixel format other than the Bayer and monochrome 16-bit ones and
// for a position beyond 65534, ResultCodeUnknownError for a missing or mistyped property.
class UserDeadPixelConfig final : public TransformConfigBase {
public:
    UserDeadPixelConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                        QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters);

    size_t size() const noexcept { return m_pixels.size(); }
    // Record index; ResultCodeInvalidArgument "Index exceeds limit" for an index not below size().
    const UserDeadPixelStruct& at(size_t index) const;

private:
    std::vector<UserDeadPixelStruct> m_pixels;
};

// The colour phase of a pixel format: 0 for "bayer/grbg/ushort", "bayer/gbrg/ushort" and
// "monochrome/ushort", 1 for "bayer/rggb/ushort" and "bayer/bggr/ushort", -1 for any other.
int userDeadPixelPhase(const char* pixelFormat);

// Appends the records of the pixels of mask (a "userPixelMask", walked against its schema) to
// records, for the picture metadata describes. Throws as the configuration does.
void buildUserDeadPixelRecords(std::vector<UserDeadPixelStruct>& records, QuorImageSdk::Metadata::IMetaElement& mask,
                               const QuorImageSdk::Metadata::IMetaElement& metadata);

} // namespace QuorImageSdkTransforms::Common::UserDeadPixel
