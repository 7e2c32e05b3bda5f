#include "QuorImageSdkTransforms/Common/Debayer/DebayerOutputDescriptor.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <algorithm>

namespace QuorImageSdkTransforms::Common::Debayer {

using namespace QuorImageSdk::Metadata;

QuorImageSdk::SharedPtr<IMetaElement> buildOutputDescriptor(const DebayerConfig& config)
{
    const IMetaElement& input = *config.getMetadata();
    const IMetaElement& parameters = *config.getParameters();
    auto output = input.clone(nullptr);

    if (config.isProxy()) {
        const int32_t width = (input.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth()) + 3) / 4;
        const int32_t height = (input.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight()) + 3) / 4;
        for (const char* key : {metaKeyStoredWidth(), metaKeySampledWidth(), metaKeyDisplayWidth()}) {
            output->setPropertyAs(key, width);
        }
        for (const char* key : {metaKeyStoredHeight(), metaKeySampledHeight(), metaKeyDisplayHeight()}) {
            output->setPropertyAs(key, height);
        }
        output->setPropertyAs(metaKeyDisplayXOffset(), int32_t{0});
        output->setPropertyAs(metaKeyDisplayYOffset(), int32_t{0});
    } else {
        const auto overscanX = parameters.getRequiredPropertyAs<int32_t>(debayerKeyRequiredHorizontalOverscan());
        const auto overscanY = parameters.getRequiredPropertyAs<int32_t>(debayerKeyRequiredVerticalOverscan());
        const int32_t width = input.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth()) - 2 * overscanX;
        const int32_t height = input.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight()) - 2 * overscanY;
        output->setPropertyAs(metaKeyStoredWidth(), width);
        output->setPropertyAs(metaKeyStoredHeight(), height);
        output->setPropertyAs(metaKeySampledWidth(),
                              std::min(input.getRequiredPropertyAs<int32_t>(metaKeySampledWidth()) - overscanX, width));
        output->setPropertyAs(
            metaKeySampledHeight(),
            std::min(input.getRequiredPropertyAs<int32_t>(metaKeySampledHeight()) - overscanY, height));
        output->setPropertyAs(metaKeyDisplayXOffset(),
                              input.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset()) - overscanX);
        output->setPropertyAs(metaKeyDisplayYOffset(),
                              input.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset()) - overscanY);
        output->setPropertyAs(metaKeyDisplayWidth(), input.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth()));
        output->setPropertyAs(metaKeyDisplayHeight(), input.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight()));
    }
    output->setPropertyAs(metaKeySampledXOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledYOffset(), int32_t{0});
    output->setPropertyAs(metaKeyMaxSampleValue(), config.getLaunchConfig().maxSignalValue);
    output->setPropertyAs(metaKeyPixelFormat(), config.isMonochrome() ? metaValuePixelFormatMonochromeFloat()
                                                                      : metaValuePixelFormatRgbFloatInterleaved());
    return output;
}

} // namespace QuorImageSdkTransforms::Common::Debayer
