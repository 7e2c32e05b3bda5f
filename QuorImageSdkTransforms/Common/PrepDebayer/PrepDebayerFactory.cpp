/*
 * Implements the PrepDebayer factory hooks, each throwing a Result on refusal. preCheck accepts
 * only the four 16-bit Bayer layouts. effectiveParameters refuses an "outputLut" text outside
 * three accepted values and otherwise returns the parameters unchanged. describeOutput derives the
 * output descriptor by building a non-rendering PrepDebayerConfig.
 */
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::PrepDebayer {

using QuorImageSdk::Result;
namespace Meta = QuorImageSdk::Metadata;

PrepDebayerFactory::PrepDebayerFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::PrepDebayer))
{
}

TransformFactoryBase::MetaElementPtr PrepDebayerFactory::describeOutput(const MetaElementPtr& metadata,
                                                                        const MetaElementPtr& parameters)
{
    // The config constructor takes rvalue handles, so local handles are made to move from, leaving
    // the caller's const references as they are.
    MetaElementPtr descriptor = metadata;
    MetaElementPtr given = parameters;
    // false: not the renderer's configuration, so crosstalk stays off, but an invalid descriptor
    // still throws here.
    const PrepDebayerConfig config(std::move(descriptor), std::move(given), false);
    return config.buildOutputDescriptor();
}

void PrepDebayerFactory::preCheck(const Meta::IMetaElement& metadata)
{
    const auto format = metadata.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    if (format != Meta::metaValuePixelFormatBayerBggrUshort() &&
        format != Meta::metaValuePixelFormatBayerGbrgUshort() &&
        format != Meta::metaValuePixelFormatBayerGrbgUshort() &&
        format != Meta::metaValuePixelFormatBayerRggbUshort()) {
        const std::string message = "PrepDebayerTransform does not support '" + format + "' pixel format.";
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
    }
}

TransformFactoryBase::MetaElementPtr PrepDebayerFactory::effectiveParameters(const MetaElementPtr& given)
{
    std::string outputLut;
    // An absent "outputLut" passes; only a present value that matches none of the three is
    // refused.
    if (given->getPropertyAs(prepDebayerKeyOutputLut(), outputLut) && outputLut != prepDebayerOutputLutQlutHwIn() &&
        outputLut != prepDebayerOutputLutVemo5swIn() && outputLut != prepDebayerOutputLutVemo7swIn()) {
        const std::string message = "Invalid value " + outputLut + " for outputLut parameter";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    return given;
}

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
