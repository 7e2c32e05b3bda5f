/*
 * Connects the debayer to the transform factory with three hooks. adjustParameters writes the
 * overscan and stored-size alignment that the chosen method needs. preCheck tests the input
 * geometry against that overscan. describeOutput builds a full DebayerConfig, so every one of its
 * checks applies, and turns it into the output descriptor.
 */
#include "QuorImageSdkTransforms/Common/Debayer/DebayerFactory.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerOutputDescriptor.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <string>
#include <string_view>

namespace QuorImageSdkTransforms::Common::Debayer {
namespace {

using namespace QuorImageSdk::Metadata;

// Every fit failure uses the same ResultCodeInvalidState message, naming the value that is too
// small.
void failFit(const char* what, int32_t value)
{
    const std::string message =
        std::string(what) + " '" + std::to_string(value) + "' is too small to contain debayer overscan.";
    throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
}

} // namespace

DebayerFactory::DebayerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::Debayer))
{
}

TransformFactoryBase::MetaElementPtr DebayerFactory::describeOutput(const MetaElementPtr& metadata,
                                                                    const MetaElementPtr& parameters)
{
    // The configuration takes its pointers by rvalue, so copies are moved in and the caller's
    // pointers stay intact. Any exception from the configuration leaves this function unchanged.
    const DebayerConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters)};
    return buildOutputDescriptor(config);
}

void DebayerFactory::preCheck(const IMetaElement& metadata)
{
    // The parameters must be present, because this function dereferences them without a check.
    const IMetaElement& params = *parameters();
    // 64-bit sums: the descriptor's values are the caller's and may be as large as they like.
    const int64_t horizontal = params.getRequiredPropertyAs<int32_t>(debayerKeyRequiredHorizontalOverscan());
    const int64_t vertical = params.getRequiredPropertyAs<int32_t>(debayerKeyRequiredVerticalOverscan());
    const auto storedWidth = metadata.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth());
    const auto storedHeight = metadata.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight());
    const auto displayXOffset = metadata.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset());
    const auto displayYOffset = metadata.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset());
    const auto displayWidth = metadata.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth());
    const auto displayHeight = metadata.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight());
    // Overscan is needed on both sides. For example, a display width of 4096 with an overscan of 6
    // needs a stored width of at least 4108.
    if (displayWidth + 2 * horizontal > storedWidth) {
        failFit("StoredWidth", storedWidth);
    }
    if (displayHeight + 2 * vertical > storedHeight) {
        failFit("StoredHeight", storedHeight);
    }
    // The display window must leave room for the overscan before it. For example, a display x
    // offset of 4 with an overscan of 6 fails.
    if (horizontal > displayXOffset) {
        failFit("DisplayXOffset", displayXOffset);
    }
    if (vertical > displayYOffset) {
        failFit("DisplayYOffset", displayYOffset);
    }
}

void DebayerFactory::adjustParameters(IMetaElement& merged)
{
    std::string_view method;
    // An absent or unknown method counts as not proxy, so it gets the demosaicing values.
    const bool proxy =
        merged.getPropertyAs(debayerKeyDebayerMethod(), method) && toDebayerMethod(method) == DebayerMethod::Proxy4x4;
    // The proxy gets no overscan and stored sizes aligned to 4. Every other method gets 6 samples
    // of overscan on each side and stored sizes aligned to 2.
    merged.setPropertyAs(debayerKeyRequiredHorizontalOverscan(), uint32_t{proxy ? 0u : 6u});
    merged.setPropertyAs(debayerKeyRequiredVerticalOverscan(), uint32_t{proxy ? 0u : 6u});
    merged.setPropertyAs(debayerKeyRequiredStoredWidthAlignment(), uint32_t{proxy ? 4u : 2u});
    merged.setPropertyAs(debayerKeyRequiredStoredHeightAlignment(), uint32_t{proxy ? 4u : 2u});
}

} // namespace QuorImageSdkTransforms::Common::Debayer
