/*
 * Turns a user's mask of dead pixels into kernel records, one per marked pixel inside the display
 * rectangle, each listing up to eight neighbours the kernel may copy from.
 * buildUserDeadPixelRecords reads the picture geometry and pixel format, maps the format to a
 * colour phase through userDeadPixelPhase and keeps the mask's in-bounds positions; a second pass
 * then picks each record's neighbours, skipping any outside the stored picture or on a kept pixel.
 * UserDeadPixelConfig finds the mask in its parameters and fills its records at construction, so a
 * built config holds only records with at least one neighbour.
 */
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"

#include "QuorImageSdk/Metadata/MetaElementPath.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <array>
#include <set>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::UserDeadPixel {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;

namespace {

// The eight same-colour candidates at distance d, in the order they are tried: below, below
// right, right, above right, above, above left, left, below left.
struct Offset {
    int dx;
    int dy;
};

// The orthogonal candidates sit two samples away whatever d is; only the diagonals use d, at (±1,
// ±1) for d = 1 and (±2, ±2) for d = 2.
std::array<Offset, 8> candidates(int d)
{
    return {{{0, 2}, {d, d}, {2, 0}, {d, -d}, {0, -2}, {-d, -d}, {-2, 0}, {-d, d}}};
}

} // namespace

int userDeadPixelPhase(const char* pixelFormat)
{
    const std::string format = pixelFormat;
    if (format == Meta::metaValuePixelFormatBayerGrbgUshort() ||
        format == Meta::metaValuePixelFormatBayerGbrgUshort() ||
        format == Meta::metaValuePixelFormatMonochromeUshort()) {
        return 0;
    }
    if (format == Meta::metaValuePixelFormatBayerRggbUshort() ||
        format == Meta::metaValuePixelFormatBayerBggrUshort()) {
        return 1;
    }
    return -1;
}

void buildUserDeadPixelRecords(std::vector<UserDeadPixelStruct>& records, Meta::IMetaElement& mask,
                               const Meta::IMetaElement& metadata)
{
    // Each geometry key is required and read as int32_t, then widened to 64 bits so the sums and
    // differences below cannot overflow.
    const auto read = [&](const char* key) { return int64_t{metadata.getRequiredPropertyAs<int32_t>(key)}; };
    const int64_t displayX = read(Meta::metaKeyDisplayXOffset());
    const int64_t displayY = read(Meta::metaKeyDisplayYOffset());
    const int64_t displayWidth = read(Meta::metaKeyDisplayWidth());
    const int64_t displayHeight = read(Meta::metaKeyDisplayHeight());
    const int64_t storedWidth = read(Meta::metaKeyStoredWidth());
    const int64_t storedHeight = read(Meta::metaKeyStoredHeight());
    const int64_t sampledX = read(Meta::metaKeySampledXOffset());
    const int64_t sampledY = read(Meta::metaKeySampledYOffset());
    const auto format = metadata.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    const int phase = userDeadPixelPhase(format.c_str());
    if (phase < 0) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, ("Unexpected pixel format: " + format + ".").c_str());
    }

    const Meta::MetaElementPath maskPath(mask);
    const size_t count = mask.getSubElementCount();
    // Records already in the vector are left alone; the second pass starts at first and completes
    // only the ones this call appends.
    const size_t first = records.size();
    records.reserve(first + count);
    // Positions of kept pixels, which the neighbour search refuses as sources; a pixel listed
    // twice is one entry here but still yields two records.
    std::set<std::pair<int64_t, int64_t>> marked;
    for (size_t i = 0; i < count; ++i) {
        const char* tag = mask.getSubElement(i)->getTag();
        const Meta::IMetaElement& pixel = maskPath.getSubPath(i, maskPath.getSubDescriptor(tag)).getElement();
        // Mask positions are relative to the sampled offsets. Example: xPos 10 with sampledXOffset
        // 8 gives x = 18, kept when displayXOffset is 4 and displayWidth is at least 15.
        const int64_t x = int64_t{pixel.getRequiredPropertyAs<uint32_t>(metaKeyXPos())} + sampledX;
        const int64_t y = int64_t{pixel.getRequiredPropertyAs<uint32_t>(metaKeyYPos())} + sampledY;
        // Only pixels inside the display rectangle are corrected; one that a descriptor's display
        // rectangle puts outside the buffer is not written either.
        if (x - displayX < 0 || x - displayX >= displayWidth || y - displayY < 0 || y - displayY >= displayHeight ||
            x < 0 || y < 0 || x >= storedWidth || y >= storedHeight) {
            continue;
        }
        // As x is already below storedWidth, this and the y check fire only for a stored picture
        // larger than 65535 along that axis; they keep the uint16_t casts below exact.
        if (x > 65534) {
            throw Result(QuorImageSdk::ResultCodeInvalidValue,
                         "Invalid Value for XOffset: exceeds maximum value of uint16_t");
        }
        if (y > 65534) {
            throw Result(QuorImageSdk::ResultCodeInvalidValue,
                         "Invalid value fo YOffset: exceeds maximum value of uint16_t");
        }
        UserDeadPixelStruct record{};
        record.x = static_cast<uint16_t>(x);
        record.y = static_cast<uint16_t>(y);
        records.push_back(record);
        marked.emplace(x, y);
    }

    for (size_t i = first; i < records.size(); ++i) {
        UserDeadPixelStruct& record = records[i];
        // Example with phase 1: (4, 5) has odd x ^ y, matching the phase, so d = 1; (3, 5) has
        // even x ^ y, so d = 2. Phase 0 swaps the two cases.
        const int d = ((record.x ^ record.y) & 1) == phase ? 1 : 2;
        for (const Offset& offset : candidates(d)) {
            const int64_t nx = int64_t{record.x} + offset.dx;
            const int64_t ny = int64_t{record.y} + offset.dy;
            // A candidate off the stored picture or on a kept pixel is skipped; at most eight
            // pass, and the zero-initialised record leaves unused dx and dy entries 0.
            if (nx < 0 || nx >= storedWidth || ny < 0 || ny >= storedHeight || marked.count({nx, ny}) != 0) {
                continue;
            }
            record.dx[record.neighbourCount] = static_cast<int16_t>(offset.dx);
            record.dy[record.neighbourCount] = static_cast<int16_t>(offset.dy);
            ++record.neighbourCount;
        }
        // A pixel walled in by edges and kept pixels has no source, so the whole build throws;
        // records appended before that stay in the vector.
        if (record.neighbourCount == 0) {
            throw Result(QuorImageSdk::ResultCodeInvalidState,
                         ("Cannot correct pixel (" + std::to_string(record.x) + ", " + std::to_string(record.y) +
                          ") as it doesn't have any valid neighbour pixel.")
                             .c_str());
        }
    }
}

UserDeadPixelConfig::UserDeadPixelConfig(QuorImageSdk::SharedPtr<Meta::IMetaElement>&& metadata,
                                         QuorImageSdk::SharedPtr<Meta::IMetaElement>&& parameters)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    // Only the first sub-element tagged userPixelMask is used, and missing parameters count as a
    // missing mask.
    Meta::IMetaElement* mask =
        getParameters() ? getParameters()->getSubElement(userDeadPixelKeyUserPixelMask(), 0) : nullptr;
    if (!mask) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "Missing UserPixelMask in UserDeadPixelConfig");
    }
    buildUserDeadPixelRecords(m_pixels, *mask, requireMetadata(TransformKind::UserDeadPixel));
}

const UserDeadPixelStruct& UserDeadPixelConfig::at(size_t index) const
{
    if (index >= m_pixels.size()) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "Index exceeds limit");
    }
    return m_pixels[index];
}

} // namespace QuorImageSdkTransforms::Common::UserDeadPixel
