/*
 * Reads the stored, sampled and display sizes and offsets of a picture descriptor one at a time
 * and returns ResultCodeInvalidValue at the first value that breaks the nesting. Each check
 * compares only against values already read and accepted, so the order of the reads is also the
 * order of the checks.
 */
#include "QuorImageSdkTransforms/Common/PictureGeometry.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;

QuorImageSdk::Result validatePictureGeometry(const IMetaElement& descriptor)
{
    // Values are widened to 64 bits so that offset + size cannot wrap.
    const auto read = [&descriptor](const char* key) -> uint64_t {
        // getRequiredPropertyAs throws for a missing or non-integer property, so that failure
        // leaves as an exception, while range failures come back as a returned Result.
        return descriptor.getRequiredPropertyAs<uint32_t>(key);
    };
    const auto invalid = [](const char* message) { return Result(QuorImageSdk::ResultCodeInvalidValue, message); };

    const uint64_t storedWidth = read(metaKeyStoredWidth());
    if (storedWidth == 0) {
        return invalid("Invalid StoredWidth '0' value.");
    }
    const uint64_t storedHeight = read(metaKeyStoredHeight());
    if (storedHeight == 0) {
        return invalid("Invalid StoredHeight '0' value.");
    }
    const uint64_t sampledWidth = read(metaKeySampledWidth());
    if (sampledWidth == 0 || sampledWidth > storedWidth) {
        return invalid("SampledWidth shall be positive and not greater than StoredWidth.");
    }
    const uint64_t sampledHeight = read(metaKeySampledHeight());
    if (sampledHeight == 0 || sampledHeight > storedHeight) {
        return invalid("SampledHeight shall be positive and not greater than StoredHeight.");
    }
    const uint64_t sampledXOffset = read(metaKeySampledXOffset());
    // Example: storedWidth 1920, sampledWidth 1920 and sampledXOffset 8 give 1928 > 1920, so the
    // check fails; any nonzero offset needs a sampled width below the stored one.
    if (sampledXOffset + sampledWidth > storedWidth) {
        return invalid("SampledXOffset shall be non-negative and the sum of SampledWidth and SampledXOffset shall "
                       "not be greater than the StoredWidth.");
    }
    const uint64_t sampledYOffset = read(metaKeySampledYOffset());
    if (sampledYOffset + sampledHeight > storedHeight) {
        return invalid("SampledYOffset shall be non-negative and the sum of SampledHeight and SampledYOffset shall "
                       "not be greater than the StoredHeight.");
    }
    const uint64_t displayWidth = read(metaKeyDisplayWidth());
    // The display width is bounded by the sampled width, not the stored one, because the display
    // window is placed inside the sampled window.
    if (displayWidth == 0 || displayWidth > sampledWidth) {
        return invalid("DisplayWidth shall be positive and not greater than SampledWidth.");
    }
    const uint64_t displayHeight = read(metaKeyDisplayHeight());
    if (displayHeight == 0 || displayHeight > sampledHeight) {
        return invalid("DisplayHeight shall be positive and not greater than SampledHeight.");
    }
    const uint64_t displayXOffset = read(metaKeyDisplayXOffset());
    // Example: sampledWidth 1900 and displayWidth 1888 allow offsets 0 to 12; an offset of 13
    // gives 1901 > 1900 and fails.
    if (displayXOffset + displayWidth > sampledWidth) {
        return invalid("DisplayXOffset shall be non-negative and the sum of DisplayWidth and DisplayXOffset shall "
                       "not be greater than the SampledWidth.");
    }
    const uint64_t displayYOffset = read(metaKeyDisplayYOffset());
    if (displayYOffset + displayHeight > sampledHeight) {
        return invalid("DisplayYOffset shall be non-negative and the sum of DisplayHeight and DisplayYOffset shall "
                       "not be greater than the SampledHeight.");
    }
    // Reached only when all ten values have passed their checks.
    return Result::success();
}

} // namespace QuorImageSdkTransforms::Common
