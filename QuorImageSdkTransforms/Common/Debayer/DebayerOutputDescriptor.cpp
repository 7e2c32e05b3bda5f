/*
 * Builds the debayered picture's descriptor from a DebayerConfig. It clones the input descriptor
 * and rewrites the geometry, either as the quarter-size proxy window or as the full picture with
 * the overscan trimmed. It then sets the sampled offsets, the maximum sample value and a float
 * pixel format. Each computed size or offset goes through setGeometry, which forms it in 64 bits
 * and refuses anything outside the signed 32-bit range.
 */
#include "QuorImageSdkTransforms/Common/Debayer/DebayerOutputDescriptor.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Common::Debayer {

using namespace QuorImageSdk::Metadata;

namespace {

// The output geometry is formed in 64 bits from the caller's values and written as signed 32-bit
// properties: a value outside that range is refused.
void setGeometry(IMetaElement& output, const char* key, int64_t value)
{
    // Both limits are tested because differences such as storedWidth - 2 * overscanX, formed in 64
    // bits, can leave the 32-bit range in either direction.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        const std::string message =
            "Debayer: the output " + std::string(key) + " " + std::to_string(value) + " does not fit in 32 bits.";
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
    output.setPropertyAs(key, static_cast<int32_t>(value));
}

} // namespace

QuorImageSdk::SharedPtr<IMetaElement> buildOutputDescriptor(const DebayerConfig& config)
{
    const IMetaElement& input = *config.getMetadata();
    const DebayerLaunchConfig& launch = config.getLaunchConfig();
    // Any property not rewritten below is carried over from the input unchanged.
    auto output = input.clone(nullptr);

    if (config.isProxy()) {
        // Rounding up keeps a partial block as one more pixel: a display width of 1922 gives (1922
        // + 3) / 4 = 481. Working in int64 keeps the + 3 from overflowing.
        const int64_t width = (int64_t{launch.displayWidth} + 3) / 4;
        const int64_t height = (int64_t{launch.displayHeight} + 3) / 4;
        // On the proxy path the stored, sampled and display sizes all become the same quarter-size
        // window, and both display offsets are set to 0.
        for (const char* key : {metaKeyStoredWidth(), metaKeySampledWidth(), metaKeyDisplayWidth()}) {
            setGeometry(*output, key, width);
        }
        for (const char* key : {metaKeyStoredHeight(), metaKeySampledHeight(), metaKeyDisplayHeight()}) {
            setGeometry(*output, key, height);
        }
        output->setPropertyAs(metaKeyDisplayXOffset(), int32_t{0});
        output->setPropertyAs(metaKeyDisplayYOffset(), int32_t{0});
    } else {
        // The configuration's overscan is the parameters' requiredHorizontalOverscan and
        // requiredVerticalOverscan.
        const int64_t overscanX = launch.overscanX;
        const int64_t overscanY = launch.overscanY;
        // overscanX is int64, so the product and the difference are formed in 64 bits. Example: a
        // stored width of 4108 with overscanX 6 gives 4096.
        const int64_t width = launch.storedWidth - 2 * overscanX;
        const int64_t height = launch.storedHeight - 2 * overscanY;
        setGeometry(*output, metaKeyStoredWidth(), width);
        setGeometry(*output, metaKeyStoredHeight(), height);
        // The sampled size loses one overscan and is capped at the new stored size. Example: a
        // sampled width of 4100 with overscan 6 gives min(4094, 4096) = 4094.
        setGeometry(*output, metaKeySampledWidth(),
                    std::min(readNonNegativeGeometry(input, metaKeySampledWidth()) - overscanX, width));
        setGeometry(*output, metaKeySampledHeight(),
                    std::min(readNonNegativeGeometry(input, metaKeySampledHeight()) - overscanY, height));
        // The display window keeps its place in the picture, so its offset shrinks by the removed
        // overscan. Example: offset 10 with overscan 6 gives 4.
        setGeometry(*output, metaKeyDisplayXOffset(),
                    readNonNegativeGeometry(input, metaKeyDisplayXOffset()) - overscanX);
        setGeometry(*output, metaKeyDisplayYOffset(),
                    readNonNegativeGeometry(input, metaKeyDisplayYOffset()) - overscanY);
        // The display size is copied unchanged: trimming the overscan moves the window but does
        // not resize it.
        output->setPropertyAs(metaKeyDisplayWidth(), launch.displayWidth);
        output->setPropertyAs(metaKeyDisplayHeight(), launch.displayHeight);
    }
    // Both paths end here: the sampled offsets become 0, the maximum sample value comes from
    // maxSignalValue, and the format is monochrome or interleaved RGB float as isMonochrome()
    // says.
    output->setPropertyAs(metaKeySampledXOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledYOffset(), int32_t{0});
    output->setPropertyAs(metaKeyMaxSampleValue(), launch.maxSignalValue);
    output->setPropertyAs(metaKeyPixelFormat(), config.isMonochrome() ? metaValuePixelFormatMonochromeFloat()
                                                                      : metaValuePixelFormatRgbFloatInterleaved());
    return output;
}

} // namespace QuorImageSdkTransforms::Common::Debayer
