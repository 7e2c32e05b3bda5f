/*
 * Checks the text accessors of the transform vocabulary against what they must name. Paths of
 * accessors are walked through the embedded schemas, the enumerations found there are read with a
 * constraint visitor and compared in order, and texts that no schema declares are compared with
 * literal spellings. Every accessor is also called twice to see that it returns the same pointer.
 * The transform type ids are parsed as UUIDs, printed back and checked for duplicates, and the
 * afaScaler default overscans are pinned. The tables kSchemaItems, kEnumerations and
 * kTransformTexts feed these tests, so a new accessor is covered by adding it to the matching
 * table.
 */
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"
#include "QuorImageSdk/Types/UUID.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common {
namespace {

using QuorImageSdk::Metadata::Reflect::IMetaDescriptor;
using QuorImageSdk::Types::UUID;
using TextAccessor = const char* (*)();
using TextList = std::vector<std::string>;
// A global element of the embedded schemas followed by the names of the sub elements and
// property that lead from it to one item.
using SchemaPath = std::vector<TextAccessor>;

// Joins the text of each step with a slash, none before the first, so a three-step path reads as
// first/second/third; it is only used to label failures.
std::string describePath(const SchemaPath& path)
{
    std::string text;
    for (TextAccessor step : path) {
        text += text.empty() ? "" : "/";
        text += step();
    }
    return text;
}

// The descriptor that path leads to in the embedded schemas, or null.
const IMetaDescriptor* descriptorAt(const SchemaPath& path)
{
    // The first step names a global element and is looked up on its own; each further step is
    // searched among the sub descriptors of the one before. path.front() needs a non-empty path,
    // which every table entry is.
    const IMetaDescriptor* descriptor = QuorImageSdk::Metadata::Reflect::findMetaDescriptor(path.front()());
    // The loop stops as soon as a step is not found, so a missing middle element yields null
    // instead of a call through a null descriptor.
    for (size_t i = 1; descriptor && i < path.size(); ++i) {
        descriptor = descriptor->findSubDescriptor(path[i]());
    }
    return descriptor;
}

// The allowed values of a descriptor's enumeration, in declaration order; empty without one.
class EnumerationReader final : public QuorImageSdk::Metadata::Reflect::NullConstraintVisitor {
public:
    using NullConstraintVisitor::visit;
    // Called by acceptConstraintVisitor for an enumeration constraint; the using declaration above
    // keeps the base class's other visit overloads visible, so every other constraint kind goes to
    // those overloads, which this class does not override.
    void visit(const QuorImageSdk::Metadata::Reflect::IEnumConstraint& constraint) override
    {
        for (size_t i = 0; i < constraint.getValueCount(); ++i) {
            // Each value is converted to text and copied into a std::string within the same
            // expression, so the list does not point into the temporary converted string.
            values.push_back(QuorImageSdk::Metadata::propertyValueToString(*constraint.getValue(i), false).c_str());
        }
    }

    // Filled in the constraint's own index order, which is the order the test compares against.
    TextList values;
};

// The RAW-decoder, user pixel mask and pixel-format converter texts, each where its schema puts it.
const SchemaPath kSchemaItems[] = {
    {&decoderParametersTag},
    {&decoderParametersTag, &decoderKeyDebayer},
    {&decoderParametersTag, &decoderKeyDebayer, &decoderKeyMode},
    {&decoderParametersTag, &decoderKeyDebayer, &decoderKeyVemo5SwParams},
    {&decoderParametersTag, &decoderKeyDebayer, &decoderKeyVemo5SwParams, &decoderKeyFinetuneRed},
    {&decoderParametersTag, &decoderKeyDebayer, &decoderKeyVemo5SwParams, &decoderKeyFinetuneGreen},
    {&decoderParametersTag, &decoderKeyDebayer, &decoderKeyVemo5SwParams, &decoderKeyFinetuneBlue},
    {&decoderParametersTag, &decoderKeyTextureGen1Override},
    {&decoderParametersTag, &decoderKeyTextureGen1Override, &decoderKeyNoiseReductionModeOverride},
    {&decoderParametersTag, &decoderKeyTextureGen1Override, &decoderKeyNoiseReductionStrengthOverride},
    {&decoderParametersTag, &decoderKeyTextureGen1Override, &decoderKeySharpnessOverride},
    {&decoderParametersTag, &decoderKeyTextureGen1Override, &decoderKeyDetailOverride},
    {&decoderParametersTag, &decoderKeyTransferCurveOverride},
    {&decoderParametersTag, &decoderKeyInputBinning},
    {&decoderParametersTag, &decoderKeyUserPixelMask},
    {&decoderParametersTag, &decoderKeyUserPixelMask, &decoderKeyPixelCoordinate},
    {&decoderParametersTag, &decoderKeyUserPixelMask, &decoderKeyPixelCoordinate, &metaKeyXPos},
    {&decoderParametersTag, &decoderKeyUserPixelMask, &decoderKeyPixelCoordinate, &metaKeyYPos},
    {&userDeadPixelKeyUserPixelMask},
    {&pixelFormatConverterParametersTag},
    {&pixelFormatConverterParametersTag, &metaKeyTargetPixelFormat},
};

// An item with an enumeration and the accessors of its values, in the schema's order.
struct Enumeration {
    // A path in the same form as kSchemaItems, ending at the enumerated item.
    SchemaPath item;
    // Accessors of the expected values, listed in the schema's declaration order because the
    // comparison is element by element.
    std::vector<TextAccessor> values;
};
// Only the debayer mode and the input binning of the decoder are checked here; both paths also
// appear in kSchemaItems.
const Enumeration kEnumerations[] = {
    {{&decoderParametersTag, &decoderKeyDebayer, &decoderKeyMode},
     {&decoderModeVemo5Sw, &decoderModeVemo5Hw, &decoderModeVemo7Hw, &decoderModeVemo7Sw, &decoderModeProxy4x4}},
    {{&decoderParametersTag, &decoderKeyInputBinning},
     {&decoderInputBinningOff, &decoderInputBinning2x2, &decoderInputBinning4x4}},
};

// The type identifiers and the parameter elements of the transforms themselves: no embedded schema
// declares them, so their spelling is stated here.
struct PinnedText {
    // Its result is compared by content with EXPECT_STREQ, so the pointer need not be the
    // literal's.
    TextAccessor accessor;
    // The exact expected spelling, case included.
    const char* text;
};
// Some keys of different transforms share a spelling, such as requiredHorizontalOverscan for
// afaScaler and debayer, or data for both the luMa3d matrix and lut3d; each accessor is checked on
// its own, so sharing passes. bufferScaler is listed with a type id only, and no parameter tag.
const PinnedText kTransformTexts[] = {
    {&afaScalerTransformId, "d1941b1a-1373-11eb-adc1-0242ac120002"},
    {&afaScalerParametersTag, "AfaScalerParameters"},
    {&afaScalerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan"},
    {&afaScalerKeyRequiredVerticalOverscan, "requiredVerticalOverscan"},
    {&afaScalerKeyOutputDisplayWidth, "outputDisplayWidth"},
    {&afaScalerKeyOutputDisplayHeight, "outputDisplayHeight"},
    {&afaScalerKeySharpnessOverride, "sharpnessOverride"},
    {&afaScalerKeyDetailOverride, "detailOverride"},
    {&afaScalerKeyApplyHFlop, "applyHFlop"},
    {&afaScalerKeyApplyVFlip, "applyVFlip"},
    {&afaScalerKeyDisableTexture, "disableTexture"},
    {&luMa3dTransformId, "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce"},
    {&luMa3dParametersTag, "LuMa3dParameters"},
    {&luMa3dKeyLut1d, "lut1d"},
    {&luMa3dKeyDataR, "dataR"},
    {&luMa3dKeyDataG, "dataG"},
    {&luMa3dKeyDataB, "dataB"},
    {&luMa3dKeyMatrix, "matrix"},
    {&luMa3dKeyMatrixData, "data"},
    {&luMa3dKeyLut3d, "lut3d"},
    {&luMa3dKeyMeshPoints, "meshPoints"},
    {&luMa3dKeyLut3dData, "data"},
    {&luMa3dKeyClampMin, "clampMin"},
    {&luMa3dKeyClampMax, "clampMax"},
    {&debayerTransformId, "19dafec0-1374-11eb-adc1-0242ac120002"},
    {&debayerParametersTag, "DebayerParameters"},
    {&debayerKeyDebayerMethod, "debayerMethod"},
    {&debayerKeyVemo5SwSharpnessRed, "vemo5Sw_sharpnessRed"},
    {&debayerKeyVemo5SwSharpnessGreen, "vemo5Sw_sharpnessGreen"},
    {&debayerKeyVemo5SwSharpnessBlue, "vemo5Sw_sharpnessBlue"},
    {&debayerKeyRequiredHorizontalOverscan, "requiredHorizontalOverscan"},
    {&debayerKeyRequiredVerticalOverscan, "requiredVerticalOverscan"},
    {&debayerKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment"},
    {&debayerKeyRequiredStoredHeightAlignment, "requiredStoredHeightAlignment"},
    {&debayerMethodVemo5Hw, "vemo5Hw"},
    {&debayerMethodVemo5Sw, "vemo5Sw"},
    {&debayerMethodVemo7Hw, "vemo7Hw"},
    {&debayerMethodVemo7Sw, "vemo7Sw"},
    {&debayerMethodProxy4x4, "proxy4x4"},
    {&denoiseTransformId, "1d8e82f8-1374-11eb-adc1-0242ac120002"},
    {&denoiseParametersTag, "DenoiseParameters"},
    {&denoiseKeyMode, "mode"},
    {&denoiseKeyFactorK, "factorK"},
    {&denoiseKeyRequiredStoredWidthAlignment, "requiredStoredWidthAlignment"},
    {&imageInputTransformId, "23e42716-1374-11eb-adc1-0242ac120002"},
    {&imageInputParametersTag, "ImageInputParameters"},
    {&imageInputKeyHorizontalOverscan, "horizontalOverscan"},
    {&imageInputKeyVerticalOverscan, "verticalOverscan"},
    {&imageInputKeyStoredWidthAlignment, "storedWidthAlignment"},
    {&imageInputKeyStoredHeightAlignment, "storedHeightAlignment"},
    {&imageInputKeyDisplayXOffsetOverride, "displayXOffsetOverride"},
    {&imageInputKeyDisplayYOffsetOverride, "displayYOffsetOverride"},
    {&imageInputKeyDisplayWidthOverride, "displayWidthOverride"},
    {&imageInputKeyDisplayHeightOverride, "displayHeightOverride"},
    {&imageInputKeyBinning, "binning"},
    {&imageInputKeyBinningSize, "binningSize"},
    {&luMaTaLuTransformId, "2da91e32-1374-11eb-adc1-0242ac120002"},
    {&luMaTaLuParametersTag, "LuMaTaLuParameters"},
    {&luMaTaLuKeyInputLut, "inputLut"},
    {&luMaTaLuKeyExposureIndexOverride, "exposureIndexOverride"},
    {&luMaTaLuKeyTransferCurveOverride, "transferCurveOverride"},
    {&luMaTaLuKeyQuorcoreCctOverrideKey, "quorcoreCctOverrideKey"},
    {&luMaTaLuKeyQuorcoreTintOverrideKey, "quorcoreTintOverrideKey"},
    {&luMaTaLuInputLutQlutHwOut, "qlut_hw_out"},
    {&luMaTaLuInputLutVemo5swOut, "vemo5sw_out"},
    {&luMaTaLuInputLutVemo7swOut, "vemo7sw_out"},
    {&luMaTaLuInputLutInverseDliLog, "inverse_dli_log"},
    {&prepDebayerTransformId, "32c584aa-1374-11eb-adc1-0242ac120002"},
    {&prepDebayerParametersTag, "PrepDebayerParameters"},
    {&prepDebayerKeyColorTemperatureOverride, "colorTemperatureOverride"},
    {&prepDebayerKeyTintOverride, "tintOverride"},
    {&prepDebayerKeyOutputLut, "outputLut"},
    {&prepDebayerKeyTransferCurveOverride, "transferCurveOverride"},
    {&prepDebayerOutputLutQlutHwIn, "qlut_hw_in"},
    {&prepDebayerOutputLutVemo5swIn, "vemo5sw_in"},
    {&prepDebayerOutputLutVemo7swIn, "vemo7sw_in"},
    {&userDeadPixelTransformId, "3e4f3744-1374-11eb-adc1-0242ac120002"},
    {&userDeadPixelParametersTag, "UserDeadPixelParameters"},
    {&bufferConversionTransformId, "884c5ba5-1374-11eb-adc1-0242ac120002"},
    {&bufferConversionParametersTag, "BufferConversionParameters"},
    {&bufferScalerTransformId, "68676518-1374-11eb-adc1-0242ac120002"},
    {&quorcoreReconstructionTransformId, "446f5638-9ff4-478e-b15f-d1e6299b6530"},
    {&quorcoreReconstructionParametersTag, "QuorcoreReconstructionParameters"},
    {&quorcoreReconstructionKeyHorizontalOverscan, "horizontalOverscan"},
    {&quorcoreReconstructionKeyVerticalOverscan, "verticalOverscan"},
    {&quorcoreReconstructionKeyStoredWidthAlignment, "storedWidthAlignment"},
    {&quorcoreReconstructionKeyStoredHeightAlignment, "storedHeightAlignment"},
    {&quorcoreReconstructionKeyDisplayXOffsetOverride, "displayXOffsetOverride"},
    {&quorcoreReconstructionKeyDisplayYOffsetOverride, "displayYOffsetOverride"},
    {&quorcoreReconstructionKeyDisplayWidthOverride, "displayWidthOverride"},
    {&quorcoreReconstructionKeyDisplayHeightOverride, "displayHeightOverride"},
    {&quorcoreReconstructionKeyProxyMode, "proxyMode"},
};

// Only existence is checked: each item must resolve through descriptorAt, and the printed path
// names the item that failed.
TEST(TransformVocabulary, SchemaTextsNameItemsWhereTheEmbeddedSchemasPutThem)
{
    for (const SchemaPath& item : kSchemaItems) {
        EXPECT_NE(descriptorAt(item), nullptr) << describePath(item);
    }
}

TEST(TransformVocabulary, EnumeratedValuesAreTheSchemaEnumerationInOrder)
{
    for (const Enumeration& enumeration : kEnumerations) {
        // Labels every failure in this iteration, the ASSERT below included, with the item's path.
        SCOPED_TRACE(describePath(enumeration.item));
        const IMetaDescriptor* descriptor = descriptorAt(enumeration.item);
        // A missing item ends the whole test, so enumerations after it go unchecked.
        ASSERT_NE(descriptor, nullptr);
        EnumerationReader declared;
        // The descriptor hands its constraints to the reader; a descriptor without an enumeration
        // leaves declared.values empty, which fails the comparison.
        descriptor->acceptConstraintVisitor(declared);
        TextList values;
        for (TextAccessor value : enumeration.values) {
            values.push_back(value());
        }
        // Vector equality needs the same count and the same order, so a reordered, missing or
        // extra schema value fails.
        EXPECT_EQ(values, declared.values);
    }
}

TEST(TransformVocabulary, TextsNoSchemaDeclaresAreSpelledAsStated)
{
    for (const PinnedText& pinned : kTransformTexts) {
        // An accessor returning null does not match its non-null literal.
        EXPECT_STREQ(pinned.accessor(), pinned.text);
    }
}

TEST(TransformVocabulary, EveryAccessorReturnsTheSamePointerOnEveryCall)
{
    std::vector<TextAccessor> accessors;
    // Only the last step of each path is taken: every shorter prefix of a listed path is itself
    // listed as an item, so the accessors of earlier steps are still collected.
    for (const SchemaPath& item : kSchemaItems) {
        accessors.push_back(item.back());
    }
    for (const Enumeration& enumeration : kEnumerations) {
        accessors.insert(accessors.end(), enumeration.values.begin(), enumeration.values.end());
    }
    for (const PinnedText& pinned : kTransformTexts) {
        accessors.push_back(pinned.accessor);
    }
    for (TextAccessor accessor : accessors) {
        // The first pointer is kept and compared with a second call's, so an accessor that builds
        // a new string on each call fails even when the text is equal.
        const char* first = accessor();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(accessor(), first) << first;
    }
}

TEST(TransformVocabulary, TransformTypeIdsRoundTripThroughUuidAndAreDistinct)
{
    const TextAccessor typeIds[] = {
        &afaScalerTransformId,
        &luMa3dTransformId,
        &debayerTransformId,
        &denoiseTransformId,
        &imageInputTransformId,
        &luMaTaLuTransformId,
        &prepDebayerTransformId,
        &userDeadPixelTransformId,
        &bufferConversionTransformId,
        &bufferScalerTransformId,
        &quorcoreReconstructionTransformId,
    };
    std::set<UUID> seen;
    for (TextAccessor typeId : typeIds) {
        const std::string text = typeId();
        SCOPED_TRACE(text);
        // Parsing then printing must give back the exact original text, so a type id that the UUID
        // class would print in another case or layout fails.
        const UUID uuid(text.c_str());
        EXPECT_EQ(std::string(uuid.toString().c_str()), text);
        // second is false when an equal UUID is already in the set; the comparison is of parsed
        // values, not of text.
        EXPECT_TRUE(seen.insert(uuid).second) << "two transforms share a type id";
    }
}

TEST(TransformVocabulary, AfaScalerDefaultOverscansAreFour)
{
    EXPECT_EQ(afaScalerDefaultRequiredHorizontalOverscan(), 4);
    EXPECT_EQ(afaScalerDefaultRequiredVerticalOverscan(), 4);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
