/*
 * Derives the byte sizes of a packed RAW picture from its descriptor. The bits per pixel come from
 * the packing type or from a table of known essence codings. The row pitch is the stored width
 * times those bits in whole bytes, and the frame size is that pitch times the stored height. Each
 * size is checked to fit 32 bits.
 */
#include "QuorImageSdkTransforms/Common/RawPictureSize.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Common {

using namespace QuorImageSdk::Metadata;

namespace {

// Pairs a coding's name getter with its pixel depth; the name is fetched by calling the getter at
// comparison time.
struct EssenceCoding {
    const char* (*name)();
    uint64_t bitsPerPixel;
};

// A coding not listed here is refused with ResultCodeInvalidFormat.
constexpr EssenceCoding kEssenceCodings[] = {
    {&metaValueEssenceCodingQuorRaw12bit, 12},
    {&metaValueEssenceCodingQuorRaw12bitReverse, 12},
    {&metaValueEssenceCodingQuorRaw13bit, 13},
};

uint64_t rawBitsPerPixel(const IMetaElement& descriptor)
{
    std::string packing;
    // The unpacked 16-bit packing takes precedence over the coding, which is then not read; a
    // missing packing property falls through to the coding.
    if (descriptor.getPropertyAs(metaKeyBitPackingType(), packing) &&
        packing == metaValueBitPackingUnpackedLsb16bit()) {
        return 16;
    }
    const auto coding = descriptor.getRequiredPropertyAs<std::string>(metaKeyPictureEssenceCoding());
    for (const EssenceCoding& known : kEssenceCodings) {
        if (coding == known.name()) {
            return known.bitsPerPixel;
        }
    }
    throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat,
                               ("Unsupported QUORRAW picture essence coding: " + coding + ".").c_str());
}

// Sizes are formed in 64 bits; one that does not fit the 32-bit result is refused rather than
// wrapped, since a wrapped size would let an undersized buffer pass later size checks.
uint32_t checkedSize32(uint64_t bytes, const char* what)
{
    if (bytes > std::numeric_limits<uint32_t>::max()) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue,
                                   ("QUORRAW picture " + std::string(what) + " of '" + std::to_string(bytes) +
                                    "' bytes does not fit in 32 bits.")
                                       .c_str());
    }
    return static_cast<uint32_t>(bytes);
}

} // namespace

uint32_t computeRawRowPitch(const IMetaElement& descriptor)
{
    const uint64_t width = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyStoredWidth());
    const uint64_t bitsPerPixel = rawBitsPerPixel(descriptor);
    // A 32-bit width times at most 16 bits cannot overflow 64 bits. Example: width 4096 at 12 bits
    // gives 49152 bits, 6144 bytes; width 4097 at 13 bits gives 53261 bits, which leaves a
    // remainder of 5 and is refused.
    const uint64_t rowBits = width * bitsPerPixel;
    if (rowBits % 8 != 0) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue,
                                   ("QUORRAW picture 'storedWidth ('" + std::to_string(width) + "') x bitsPerPixel (" +
                                    std::to_string(bitsPerPixel) + ")' must be a multiple of '8' bits.")
                                       .c_str());
    }
    return checkedSize32(rowBits / 8, "row");
}

uint32_t computeRawFrameSize(const IMetaElement& descriptor)
{
    const uint64_t height = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyStoredHeight());
    const uint64_t rowPitch = computeRawRowPitch(descriptor);
    // Height and pitch are each below 2^32, so their 64-bit product cannot wrap before the check.
    return checkedSize32(height * rowPitch, "frame");
}

} // namespace QuorImageSdkTransforms::Common
