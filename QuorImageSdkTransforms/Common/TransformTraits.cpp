/*
 * Keeps one row of TransformTraits for each TransformKind, builds the rows once and hands them out
 * by reference, and adds two helpers that turn a row's data into what its factory needs. makeTable
 * puts the rows together from the static default arrays, the shared message texts, and the weight
 * and vocabulary functions. transformTraits finds a row by the enum's numeric value, so the rows
 * must stay in enum order. makeDefaultParameters turns a row's defaults into a parameter element
 * one entry at a time through setDefault. outputCapabilityIndexMessage writes a requested index
 * into the row's index text.
 */
#include "QuorImageSdkTransforms/Common/TransformTraits.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformWeights.h"

#include <array>

namespace QuorImageSdkTransforms::Common {

namespace {

using Type = DefaultParameter::Type;

// Each value is kept as a double and cast to its Type only when setDefault writes it. These arrays
// have static storage, so the spans in the table rows that point at them stay valid for the whole
// process. AfaScaler starts with both overscans at 4 and both flips off (0).
const DefaultParameter kAfaScalerDefaults[] = {
    {afaScalerKeyRequiredHorizontalOverscan, Type::UInt32, 4},
    {afaScalerKeyRequiredVerticalOverscan, Type::UInt32, 4},
    {afaScalerKeyApplyVFlip, Type::Bool, 0},
    {afaScalerKeyApplyHFlop, Type::Bool, 0},
};
// Debayer starts with sharpness 100, 100 and 50 for red, green and blue, horizontal and vertical
// overscan 6, and stored width and height alignment 2. All of these are written as uint32_t
// properties.
const DefaultParameter kDebayerDefaults[] = {
    {debayerKeyVemo5SwSharpnessRed, Type::UInt32, 100},
    {debayerKeyVemo5SwSharpnessGreen, Type::UInt32, 100},
    {debayerKeyVemo5SwSharpnessBlue, Type::UInt32, 50},
    {debayerKeyRequiredHorizontalOverscan, Type::UInt32, 6},
    {debayerKeyRequiredVerticalOverscan, Type::UInt32, 6},
    {debayerKeyRequiredStoredWidthAlignment, Type::UInt32, 2},
    {debayerKeyRequiredStoredHeightAlignment, Type::UInt32, 2},
};
// factorK is the only Float default in the module, and 2.5 converts to float exactly. The width
// alignment 8 is written as int32_t, while Debayer's alignments are written as uint32_t.
const DefaultParameter kDenoiseDefaults[] = {
    {denoiseKeyFactorK, Type::Float, 2.5},
    {denoiseKeyRequiredStoredWidthAlignment, Type::Int32, 8},
};
// ImageInput starts with no overscan and an alignment of 1 in both directions, all written as
// int32_t properties.
const DefaultParameter kImageInputDefaults[] = {
    {imageInputKeyHorizontalOverscan, Type::Int32, 0},
    {imageInputKeyVerticalOverscan, Type::Int32, 0},
    {imageInputKeyStoredWidthAlignment, Type::Int32, 1},
    {imageInputKeyStoredHeightAlignment, Type::Int32, 1},
};
// Only the two alignments have defaults here. The QuorcoreReconstruction overscan and display
// override keys from the vocabulary are absent from the default element until a caller sets them.
const DefaultParameter kQuorcoreReconstructionDefaults[] = {
    {quorcoreReconstructionKeyStoredWidthAlignment, Type::Int32, 1},
    {quorcoreReconstructionKeyStoredHeightAlignment, Type::Int32, 1},
};

// Rows point at these shared texts, so one edit changes every row that uses them. LuMa3d and
// UserDeadPixel use the second text both as their initial status and as their missing-elements
// status.
constexpr const char* kMissingMetadata = "Missing Metadata";
constexpr const char* kMissingMetadataOrParameters = "Missing Metadata or Parameters";
// Used as emptyDescriptorMessage by every row except AfaScaler and UserDeadPixel, which spell out
// prefixed texts of their own.
constexpr const char* kEmptyDescriptor = "Empty input static picture descriptor has been provided.";
// Every row's sequenceMessage except LuMa3d's, which reports that sub transforms can't be created.
constexpr const char* kNoSequence = "TransformFactory can't create TransformSequence.";
// The two queue texts differ only in the quotes around processingQueueProvider. Each row picks one
// of them, except Denoise and QuorcoreReconstruction, which spell out their own prefixed text.
constexpr const char* kQuotedQueue = "Invalid 'processingQueueProvider' type.";
constexpr const char* kPlainQueue = "Invalid processingQueueProvider type.";

// transformTraits looks rows up by the enum's numeric value, not by the kind field, so this list
// must follow the enum exactly. A new kind needs its row at the matching position and a larger
// kTransformKindCount. A shorter brace list would leave the trailing rows value-initialized, with
// null texts and null accessors. The weight functions are called once, when the table is first
// built.
std::array<TransformTraits, kTransformKindCount> makeTable()
{
    // The outer braces initialize the std::array and the inner ones its built-in array. Rows
    // written with defaults = {} get an empty span, and makeDefaultParameters never reads it
    // because their hasDefaults is false.
    return {{
        {.kind = TransformKind::AfaScaler,
         .transformId = afaScalerTransformId,
         .parametersTag = afaScalerParametersTag,
         .hasDefaults = true,
         .defaults = kAfaScalerDefaults,
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = afaScalerTransformWeight(),
         .emptyDescriptorMessage = "AfaScaler: Empty input static picture descriptor has been provided.",
         .indexMessage = "AfaScalerFactory: Invalid output capability index.",
         .selectionMessage = "AfaScaler: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "AfaScaler",
         .resetTemporalStateMessage = "AfaRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "AfaRenderer is not configured."},
        {.kind = TransformKind::BufferConversion,
         .transformId = bufferConversionTransformId,
         .parametersTag = bufferConversionParametersTag,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = "Missing Metadata or Parameters.",
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = bufferTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Requested BufferConversion output capability index '<index>' is out of bounds.",
         .selectionMessage = "BufferConversion: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "BufferConversion",
         .resetTemporalStateMessage = "BufferConversionRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "BufferConversionRenderer is not configured."},
        {.kind = TransformKind::BufferScaler,
         .transformId = bufferScalerTransformId,
         .parametersTag = nullptr,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = "BufferScalerFactory: Missing Metadata",
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = bufferTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Requested BufferScaler output capability index '<index>' is out of bounds.",
         .selectionMessage = "BufferScaler: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 0,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "BufferScaler",
         .resetTemporalStateMessage = "BufferScalerRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "BufferScalerRenderer is not configured."},
        {.kind = TransformKind::Debayer,
         .transformId = debayerTransformId,
         .parametersTag = debayerParametersTag,
         .hasDefaults = true,
         .defaults = kDebayerDefaults,
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = debayerTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Debayer: Invalid output capability index.",
         .selectionMessage = "Debayer: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = kPlainQueue,
         .kernelLabel = "Debayer",
         .resetTemporalStateMessage = "DebayerRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "DebayerRenderer is not configured."},
        {.kind = TransformKind::Denoise,
         .transformId = denoiseTransformId,
         .parametersTag = denoiseParametersTag,
         .hasDefaults = true,
         .defaults = kDenoiseDefaults,
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = true,
         .weight = denoiseTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Denoise: Invalid output capability index.",
         .selectionMessage = "Denoise: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = "Denoise: Invalid processingQueueProvider type.",
         .kernelLabel = "Denoise",
         .resetTemporalStateMessage = nullptr,
         .notConfiguredMessage = "Denoise: the renderer is not configured."},
        {.kind = TransformKind::ImageInput,
         .transformId = imageInputTransformId,
         .parametersTag = imageInputParametersTag,
         .hasDefaults = true,
         .defaults = kImageInputDefaults,
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = imageInputTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Image Input: Invalid output capability index.",
         .selectionMessage = "ImageInput: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = kPlainQueue,
         .kernelLabel = "ImageInput",
         .resetTemporalStateMessage = "ImageInputRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "ImageInputRenderer is not configured."},
        // LuMa3d weighs its abstractions by the tables its parameters carry.
        {.kind = TransformKind::LuMa3d,
         .transformId = luMa3dTransformId,
         .parametersTag = luMa3dParametersTag,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = kMissingMetadataOrParameters,
         .missingElementsStatus = kMissingMetadataOrParameters,
         .streaming = false,
         .weight = 0,
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Color: Invalid output capability index.",
         .selectionMessage = "LuMa3d: Invalid output capability selected.",
         .sequenceMessage = "TransformFactory can't create sub transforms sequence.",
         .accessPolicy = 0,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "LuMa3d",
         .resetTemporalStateMessage = "LuMa3dRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "LuMa3dRenderer is not configured."},
        {.kind = TransformKind::LuMaTaLu,
         .transformId = luMaTaLuTransformId,
         .parametersTag = luMaTaLuParametersTag,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = luMaTaLuTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "Requested LuMaTaLu output capability index '<index>' is out of bounds.",
         .selectionMessage = "LuMaTaLu: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 0,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "LuMaTaLu",
         .resetTemporalStateMessage = "LuMaTaLuRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "LuMaTaLuRenderer is not configured."},
        {.kind = TransformKind::PrepDebayer,
         .transformId = prepDebayerTransformId,
         .parametersTag = prepDebayerParametersTag,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = prepDebayerTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "PrepDebayer: Invalid output capability index.",
         .selectionMessage = "PrepDebayer: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = kAccessPolicyByConfiguration,
         .queueMessage = kPlainQueue,
         .kernelLabel = "PrepDebayer",
         .resetTemporalStateMessage = "PrepDebayerRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "PrepDebayerRenderer is not configured."},
        {.kind = TransformKind::UserDeadPixel,
         .transformId = userDeadPixelTransformId,
         .parametersTag = userDeadPixelParametersTag,
         .hasDefaults = false,
         .defaults = {},
         .initialStatus = kMissingMetadataOrParameters,
         .missingElementsStatus = kMissingMetadataOrParameters,
         .streaming = false,
         .weight = userDeadPixelTransformWeight(),
         .emptyDescriptorMessage = "UDPFactory: Empty input static picture descriptor has been provided.",
         .indexMessage = "UDP: Invalid output capability index.",
         .selectionMessage = "UDP: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 0,
         .queueMessage = kQuotedQueue,
         .kernelLabel = "UserPixel",
         .resetTemporalStateMessage = "UserPixelRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "UserDeadPixelRendererCuda is not configured."},
        {.kind = TransformKind::QuorcoreReconstruction,
         .transformId = quorcoreReconstructionTransformId,
         .parametersTag = quorcoreReconstructionParametersTag,
         .hasDefaults = true,
         .defaults = kQuorcoreReconstructionDefaults,
         .initialStatus = kMissingMetadata,
         .missingElementsStatus = nullptr,
         .streaming = false,
         .weight = quorcoreReconstructionTransformWeight(),
         .emptyDescriptorMessage = kEmptyDescriptor,
         .indexMessage = "QuorcoreReconstruction: Invalid output capability index.",
         .selectionMessage = "QuorcoreReconstruction: Invalid output capability selected.",
         .sequenceMessage = kNoSequence,
         .accessPolicy = 1,
         .queueMessage = "QuorcoreReconstructionCuda: Invalid processingQueueProvider type.",
         .kernelLabel = "QuorcoreReconstruction",
         .resetTemporalStateMessage = "QuorcoreReconstructionRenderer doesn't support resetTemporalState().",
         .notConfiguredMessage = "QuorcoreReconstruction: the renderer is not configured."},
    }};
}

// Writes one default into element under the name its key accessor returns, converting the stored
// double to the declared type. For example, Debayer's blue sharpness 50.0 becomes uint32_t 50 and
// AfaScaler's flip 0.0 becomes false.
void setDefault(QuorImageSdk::Metadata::IMetaElement& element, const DefaultParameter& parameter)
{
    // The four cases cover every Type the enum declares, and there is no default branch, so any
    // value outside them writes nothing.
    switch (parameter.type) {
    case Type::UInt32:
        // key is a function pointer, so key() fetches the text. The cast truncates toward zero,
        // which is exact for the whole numbers these tables hold.
        element.setPropertyAs(parameter.key(), static_cast<uint32_t>(parameter.value));
        break;
    case Type::Int32:
        // The Int32 path serves the Denoise, ImageInput and QuorcoreReconstruction entries. For
        // example, Denoise's alignment 8.0 is written as int32_t 8.
        element.setPropertyAs(parameter.key(), static_cast<int32_t>(parameter.value));
        break;
    case Type::Float:
        // Only Denoise's factorK takes this path, and 2.5 survives the narrowing from double to
        // float unchanged.
        element.setPropertyAs(parameter.key(), static_cast<float>(parameter.value));
        break;
    case Type::Bool:
        // Any nonzero value gives true. The tables only hold 0 here, so both AfaScaler flips start
        // false.
        element.setPropertyAs(parameter.key(), parameter.value != 0);
        break;
    }
}

} // namespace

// Every caller gets a reference into the same table, which stays valid until the process ends.
const TransformTraits& transformTraits(TransformKind kind)
{
    // The table is built on the first call only. C++ runs a function-local static's initializer
    // once, even when the first calls happen at the same time, and later calls reuse it.
    static const std::array<TransformTraits, kTransformKindCount> table = makeTable();
    // at() checks the index, so a kind cast from an integer of 11 or more throws std::out_of_range
    // rather than reading past the table. For example, TransformKind::Denoise has the value 4 and
    // selects the fifth row.
    return table.at(static_cast<uint32_t>(kind));
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeDefaultParameters(const TransformTraits& traits)
{
    // Rows without defaults get an empty pointer, so callers must test the result before using it.
    // BufferScaler, whose parametersTag is null, is one of these rows, which means the tag
    // accessor below is only reached for rows that have one.
    if (!traits.hasDefaults) {
        return {};
    }
    // The element is tagged with the row's parameter tag, for example "DenoiseParameters" for the
    // Denoise row.
    auto element = QuorImageSdk::Metadata::createMetaElement(traits.parametersTag());
    // Properties are written in array order. For the Denoise row that is factorK as float 2.5,
    // then requiredStoredWidthAlignment as int32_t 8.
    for (const DefaultParameter& parameter : traits.defaults) {
        setDefault(*element, parameter);
    }
    return element;
}

// Works on a copy of the row's index text, so the shared static text is never changed. Only the
// first "<index>" is replaced. A text without the placeholder comes back unchanged, so index 3 on
// the Debayer row still gives "Debayer: Invalid output capability index.".
std::string outputCapabilityIndexMessage(const TransformTraits& traits, uint64_t index)
{
    std::string message = traits.indexMessage;
    const std::string placeholder = "<index>";
    // find returns npos when the text has no placeholder, and then the replace is skipped.
    const size_t at = message.find(placeholder);
    if (at != std::string::npos) {
        // Swaps out all seven characters of "<index>" whatever the number's length. For example,
        // BufferConversion with index 7 gives "Requested BufferConversion output capability index
        // '7' is out of bounds.".
        message.replace(at, placeholder.size(), std::to_string(index));
    }
    return message;
}

} // namespace QuorImageSdkTransforms::Common
