#include "QuorImageSdkTransforms/Common/TransformTraits.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformWeights.h"

#include <array>

namespace QuorImageSdkTransforms::Common {

namespace {

using Type = DefaultParameter::Type;

const DefaultParameter kAfaScalerDefaults[] = {
    {afaScalerKeyRequiredHorizontalOverscan, Type::UInt32, 4},
    {afaScalerKeyRequiredVerticalOverscan, Type::UInt32, 4},
    {afaScalerKeyApplyVFlip, Type::Bool, 0},
    {afaScalerKeyApplyHFlop, Type::Bool, 0},
};
const DefaultParameter kDebayerDefaults[] = {
    {debayerKeyVemo5SwSharpnessRed, Type::UInt32, 100},
    {debayerKeyVemo5SwSharpnessGreen, Type::UInt32, 100},
    {debayerKeyVemo5SwSharpnessBlue, Type::UInt32, 50},
    {debayerKeyRequiredHorizontalOverscan, Type::UInt32, 6},
    {debayerKeyRequiredVerticalOverscan, Type::UInt32, 6},
    {debayerKeyRequiredStoredWidthAlignment, Type::UInt32, 2},
    {debayerKeyRequiredStoredHeightAlignment, Type::UInt32, 2},
};
const DefaultParameter kDenoiseDefaults[] = {
    {denoiseKeyFactorK, Type::Float, 2.5},
    {denoiseKeyRequiredStoredWidthAlignment, Type::Int32, 8},
};
const DefaultParameter kImageInputDefaults[] = {
    {imageInputKeyHorizontalOverscan, Type::Int32, 0},
    {imageInputKeyVerticalOverscan, Type::Int32, 0},
    {imageInputKeyStoredWidthAlignment, Type::Int32, 1},
    {imageInputKeyStoredHeightAlignment, Type::Int32, 1},
};
const DefaultParameter kQuorcoreReconstructionDefaults[] = {
    {quorcoreReconstructionKeyStoredWidthAlignment, Type::Int32, 1},
    {quorcoreReconstructionKeyStoredHeightAlignment, Type::Int32, 1},
};

constexpr const char* kMissingMetadata = "Missing Metadata";
constexpr const char* kMissingMetadataOrParameters = "Missing Metadata or Parameters";
constexpr const char* kEmptyDescriptor = "Empty input static picture descriptor has been provided.";
constexpr const char* kNoSequence = "TransformFactory can't create TransformSequence.";
constexpr const char* kQuotedQueue = "Invalid 'processingQueueProvider' type.";
constexpr const char* kPlainQueue = "Invalid processingQueueProvider type.";

std::array<TransformTraits, kTransformKindCount> makeTable()
{
    return {{
        {TransformKind::AfaScaler, afaScalerTransformId, afaScalerParametersTag, true, kAfaScalerDefaults,
         kMissingMetadata, nullptr, false, afaScalerTransformWeight(),
         "AfaScaler: Empty input static picture descriptor has been provided.",
         "AfaScalerFactory: Invalid output capability index.", "AfaScaler: Invalid output capability selected.",
         kNoSequence, 1, kQuotedQueue, "AfaScaler", "AfaRenderer doesn't support resetTemporalState()."},
        {TransformKind::BufferConversion,
         bufferConversionTransformId,
         bufferConversionParametersTag,
         false,
         {},
         "Missing Metadata or Parameters.",
         nullptr,
         false,
         bufferTransformWeight(),
         kEmptyDescriptor,
         "Requested BufferConversion output capability index '<index>' is out of bounds.",
         "BufferConversion: Invalid output capability selected.",
         kNoSequence,
         1,
         kQuotedQueue,
         "BufferConversion",
         "BufferConversionRenderer doesn't support resetTemporalState()."},
        {TransformKind::BufferScaler,
         bufferScalerTransformId,
         nullptr,
         false,
         {},
         "BufferScalerFactory: Missing Metadata",
         nullptr,
         false,
         bufferTransformWeight(),
         kEmptyDescriptor,
         "Requested BufferScaler output capability index '<index>' is out of bounds.",
         "BufferScaler: Invalid output capability selected.",
         kNoSequence,
         0,
         kQuotedQueue,
         "BufferScaler",
         "BufferScalerRenderer doesn't support resetTemporalState()."},
        {TransformKind::Debayer, debayerTransformId, debayerParametersTag, true, kDebayerDefaults, kMissingMetadata,
         nullptr, false, debayerTransformWeight(), kEmptyDescriptor, "Debayer: Invalid output capability index.",
         "Debayer: Invalid output capability selected.", kNoSequence, 1, kPlainQueue, "Debayer",
         "DebayerRenderer doesn't support resetTemporalState()."},
        {TransformKind::Denoise, denoiseTransformId, denoiseParametersTag, true, kDenoiseDefaults, kMissingMetadata,
         nullptr, true, denoiseTransformWeight(), kEmptyDescriptor, "Denoise: Invalid output capability index.",
         "Denoise: Invalid output capability selected.", kNoSequence, 1,
         "Denoise: Invalid processingQueueProvider type.", "Denoise", nullptr},
        {TransformKind::ImageInput, imageInputTransformId, imageInputParametersTag, true, kImageInputDefaults,
         kMissingMetadata, nullptr, false, imageInputTransformWeight(), kEmptyDescriptor,
         "Image Input: Invalid output capability index.", "ImageInput: Invalid output capability selected.",
         kNoSequence, 1, kPlainQueue, "ImageInput", "ImageInputRenderer doesn't support resetTemporalState()."},
        // LuMa3d weighs its abstractions by the tables its parameters carry.
        {TransformKind::LuMa3d,
         luMa3dTransformId,
         luMa3dParametersTag,
         false,
         {},
         kMissingMetadataOrParameters,
         kMissingMetadataOrParameters,
         false,
         0,
         kEmptyDescriptor,
         "Color: Invalid output capability index.",
         "LuMa3d: Invalid output capability selected.",
         "TransformFactory can't create sub transforms sequence.",
         0,
         kQuotedQueue,
         "LuMa3d",
         "LuMa3dRenderer doesn't support resetTemporalState()."},
        {TransformKind::LuMaTaLu,
         luMaTaLuTransformId,
         luMaTaLuParametersTag,
         false,
         {},
         kMissingMetadata,
         nullptr,
         false,
         luMaTaLuTransformWeight(),
         kEmptyDescriptor,
         "Requested LuMaTaLu output capability index '<index>' is out of bounds.",
         "LuMaTaLu: Invalid output capability selected.",
         kNoSequence,
         0,
         kQuotedQueue,
         "LuMaTaLu",
         "LuMaTaLuRenderer doesn't support resetTemporalState()."},
        {TransformKind::PrepDebayer,
         prepDebayerTransformId,
         prepDebayerParametersTag,
         false,
         {},
         kMissingMetadata,
         nullptr,
         false,
         prepDebayerTransformWeight(),
         kEmptyDescriptor,
         "PrepDebayer: Invalid output capability index.",
         "PrepDebayer: Invalid output capability selected.",
         kNoSequence,
         kAccessPolicyByConfiguration,
         kPlainQueue,
         "PrepDebayer",
         "PrepDebayerRenderer doesn't support resetTemporalState()."},
        {TransformKind::UserDeadPixel,
         userDeadPixelTransformId,
         userDeadPixelParametersTag,
         false,
         {},
         kMissingMetadataOrParameters,
         kMissingMetadataOrParameters,
         false,
         userDeadPixelTransformWeight(),
         "UDPFactory: Empty input static picture descriptor has been provided.",
         "UDP: Invalid output capability index.",
         "UDP: Invalid output capability selected.",
         kNoSequence,
         0,
         kQuotedQueue,
         "UserPixel",
         "UserPixelRenderer doesn't support resetTemporalState()."},
        {TransformKind::QuorcoreReconstruction, quorcoreReconstructionTransformId, quorcoreReconstructionParametersTag,
         true, kQuorcoreReconstructionDefaults, kMissingMetadata, nullptr, false,
         quorcoreReconstructionTransformWeight(), kEmptyDescriptor,
         "QuorcoreReconstruction: Invalid output capability index.",
         "QuorcoreReconstruction: Invalid output capability selected.", kNoSequence, 1,
         "QuorcoreReconstructionCuda: Invalid processingQueueProvider type.", "QuorcoreReconstruction",
         "QuorcoreReconstructionRenderer doesn't support resetTemporalState()."},
    }};
}

void setDefault(QuorImageSdk::Metadata::IMetaElement& element, const DefaultParameter& parameter)
{
    switch (parameter.type) {
    case Type::UInt32:
        element.setPropertyAs(parameter.key(), static_cast<uint32_t>(parameter.value));
        break;
    case Type::Int32:
        element.setPropertyAs(parameter.key(), static_cast<int32_t>(parameter.value));
        break;
    case Type::Float:
        element.setPropertyAs(parameter.key(), static_cast<float>(parameter.value));
        break;
    case Type::Bool:
        element.setPropertyAs(parameter.key(), parameter.value != 0);
        break;
    }
}

} // namespace

const TransformTraits& transformTraits(TransformKind kind)
{
    static const std::array<TransformTraits, kTransformKindCount> table = makeTable();
    return table.at(static_cast<uint32_t>(kind));
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeDefaultParameters(const TransformTraits& traits)
{
    if (!traits.hasDefaults) {
        return {};
    }
    auto element = QuorImageSdk::Metadata::createMetaElement(traits.parametersTag());
    for (const DefaultParameter& parameter : traits.defaults) {
        setDefault(*element, parameter);
    }
    return element;
}

std::string outputCapabilityIndexMessage(const TransformTraits& traits, uint64_t index)
{
    std::string message = traits.indexMessage;
    const std::string placeholder = "<index>";
    const size_t at = message.find(placeholder);
    if (at != std::string::npos) {
        message.replace(at, placeholder.size(), std::to_string(index));
    }
    return message;
}

} // namespace QuorImageSdkTransforms::Common
