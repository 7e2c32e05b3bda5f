/*
 * Checks that the tag, key and value accessors of the metadata vocabulary agree with the built-in
 * XSD schemas. SchemaVocabulary parses each embedded schema text once and walks the descriptor
 * tree of every global element. Along the way it records every name, the names of element
 * descriptors and the enumeration lists declared under each name. Tables of accessor function
 * pointers are then compared against what it gathered. The tests check that tags are element tags
 * and that keys are declared. They also check that configuration keys keep their pinned spelling
 * without being declared, that enumerated values equal each schema list in order, and that each
 * accessor returns one non-null pointer on every call.
 */
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {
namespace {

using Reflect::IMetaDescriptor;
using TextAccessor = const char* (*)();
using TextList = std::vector<std::string>;

// The allowed values of a descriptor's enumeration, in declaration order; empty without one.
class EnumerationReader final : public Reflect::NullConstraintVisitor {
public:
    using NullConstraintVisitor::visit;
    // Collects each enumeration value as text through propertyValueToString. Only this visit is
    // overridden, so other constraints go to NullConstraintVisitor's versions and leave values
    // unchanged.
    void visit(const Reflect::IEnumConstraint& constraint) override
    {
        for (size_t i = 0; i < constraint.getValueCount(); ++i) {
            values.push_back(propertyValueToString(*constraint.getValue(i), false).c_str());
        }
    }

    // Values are appended, so one reader accumulates every enumeration it visits. gather therefore
    // uses a new reader for each descriptor.
    TextList values;
};

// What the embedded schemas declare, gathered from the descriptor trees of all their global
// elements: the element tags, the names of every element and property, and for each name the
// enumerations declared under it.
class SchemaVocabulary {
public:
    // Runs once, through embeddedSchemas, and parses all the embedded schema texts before any
    // lookup.
    SchemaVocabulary()
    {
        for (const Reflect::SchemaText& text : Schemas::builtInSchemaTexts()) {
            const Reflect::XsdSchema schema(text.text, text.length);
            for (size_t i = 0; i < schema.getElementCount(); ++i) {
                gather(schema.getElementDescriptor(i));
            }
            // The next schema's descriptors may take the addresses of this one's.
            m_visited.clear();
        }
    }

    bool isElementTag(const char* tag) const { return m_elementTags.count(tag) != 0; }
    bool isDeclared(const char* name) const { return m_names.count(name) != 0; }
    // One list of allowed values per declaration of name that carries an enumeration.
    std::vector<TextList> enumerationsOf(const char* name) const
    {
        // Returns a copy of the lists, or an empty vector when no declaration of name has an
        // enumeration.
        const auto found = m_enumerations.find(name);
        return found == m_enumerations.end() ? std::vector<TextList>() : found->second;
    }

private:
    void gather(const IMetaDescriptor& descriptor)
    {
        // A descriptor that has already been walked is skipped. This ends the recursion where
        // descriptors are shared or refer back to an ancestor.
        if (!m_visited.insert(&descriptor).second) {
            return;
        }
        const std::string name = descriptor.getName();
        m_names.insert(name);
        // Every name goes into m_names, whether it belongs to an element or a property, but only
        // names with type category 0 are recorded as element tags.
        if (descriptor.getTypeCategory() == 0) {
            m_elementTags.insert(name);
        }
        EnumerationReader enumeration;
        descriptor.acceptConstraintVisitor(enumeration);
        if (!enumeration.values.empty()) {
            // Each declaration adds its own list. A name that is enumerated in two places
            // therefore holds two lists, and the enumeration test compares the accessors against
            // each of them.
            m_enumerations[name].push_back(enumeration.values);
        }
        for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
            gather(*descriptor.getSubDescriptor(i));
        }
    }

    // Holds the addresses of descriptors walked in the current schema, and is cleared between
    // schemas.
    std::set<const IMetaDescriptor*> m_visited;
    std::set<std::string> m_elementTags;
    std::set<std::string> m_names;
    // Maps each name to the value lists of its declarations, in the order they were walked.
    std::map<std::string, std::vector<TextList>> m_enumerations;
};

const SchemaVocabulary& embeddedSchemas()
{
    // Built on first use and kept for the rest of the run, so the schemas are parsed only once for
    // all the tests.
    static const SchemaVocabulary vocabulary;
    return vocabulary;
}

// Accessors whose text must be the tag of some element in the embedded schemas.
const TextAccessor kElementTags[] = {
    &metaTagQuorCorePictureTrackDescriptor,
    &metaTagQuorCoreFrameCaptureSet,
    &metaTagQuorRawPictureTrackDescriptor,
    &metaTagQuorRawFrameCaptureSet,
    &metaTagUncompressedPictureTrackDescriptor,
    &metaTagUncompressedFrameCaptureSet,
    &metaTagColorSpace,
    &metaTagTextureGen1,
    &metaTagTextureGen2,
    &metaTagInternal,
};

// The keys that an embedded schema declares.
const TextAccessor kSchemaKeys[] = {
    &metaKeyPictureEssenceCoding,
    &metaKeyColorFilterArrayLayout,
    &metaKeyPixelFormat,
    &metaKeyPitch,
    &metaKeyStoredWidth,
    &metaKeyStoredHeight,
    &metaKeySampledXOffset,
    &metaKeySampledYOffset,
    &metaKeySampledWidth,
    &metaKeySampledHeight,
    &metaKeyDisplayXOffset,
    &metaKeyDisplayYOffset,
    &metaKeyDisplayWidth,
    &metaKeyDisplayHeight,
    &metaKeyClipStartFrameNumber,
    &metaKeyFlip,
    &metaKeyFlop,
    &metaKeyColorTemperature,
    &metaKeyWhiteBalanceTint,
    &metaKeyColorimetricDataSetIdentifier,
    &metaKeyUnitCalibrationData,
    &metaKeyExposureIndex,
    &metaKeyImageProcessingModel,
    &metaKeyMinimumRequiredImageProcessingVersion,
    &metaKeyTbccForwardFilterMap,
    &metaKeyTbccForwardDataSets,
    &metaKeyImageProcessingModelParametersDataArray,
    &metaKeyNdFilterIndex,
    &metaKeyBitPackingType,
    &metaKeyMaxSampleValue,
    &metaKeySensorName,
    &metaKeyTemporalProcessingApplied,
    &metaKeyNoiseReductionMode,
    &metaKeyNoiseReductionStrength,
    &metaKeyImageSharpness,
    &metaKeyImageDetail,
    &metaKeyTextureData,
    &metaKeyPrimaries,
    &metaKeyWhitePoint,
    &metaKeyTransferCurve,
    &metaKeyVideoRenderingVersion,
    &metaKeyBaseImageStoredWidth,
    &metaKeyBaseImageStoredHeight,
    &metaKeyBaseImageSampledXOffset,
    &metaKeyBaseImageSampledYOffset,
    &metaKeyBaseImageSampledWidth,
    &metaKeyBaseImageSampledHeight,
    &metaKeyProxyMode,
    &metaKeyDitherFrameOffset,
    &metaKeyDitherLineOffsetSeed,
    &metaKeyDitherSigma,
    &metaKeyDitherSaturation,
    &metaKeyDetailScale,
    &metaKeyDetailOffset,
};

// The keys that only the transform configurations use: no schema can vouch for their spelling,
// so it is stated here.
struct PinnedText {
    TextAccessor accessor;
    // The expected spelling, which is compared with the accessor's result.
    const char* text;
};
const PinnedText kConfigurationKeys[] = {
    {&metaKeyCropOffsetX, "cropOffsetX"},
    {&metaKeyCropOffsetY, "cropOffsetY"},
};

// A key with an enumeration and the accessors of its values, in the schema's order.
struct Enumeration {
    TextAccessor key;
    std::vector<TextAccessor> values;
};
// The order of each value list matters, because the test compares the whole vector with the
// schema's declaration order.
const Enumeration kEnumerations[] = {
    {&metaKeyPictureEssenceCoding,
     {&metaValueEssenceCodingQuorRaw12bit, &metaValueEssenceCodingQuorRaw12bitReverse,
      &metaValueEssenceCodingQuorRaw13bit}},
    {&metaKeyBitPackingType, {&metaValueBitPackingPacked, &metaValueBitPackingUnpackedLsb16bit}},
    {&metaKeyPixelFormat,
     {&metaValuePixelFormatMonochromeUshort, &metaValuePixelFormatMonochromeFloat, &metaValuePixelFormatBayerGrbgUshort,
      &metaValuePixelFormatBayerGbrgUshort, &metaValuePixelFormatBayerBggrUshort, &metaValuePixelFormatBayerRggbUshort,
      &metaValuePixelFormatRgbaUshortInterleaved, &metaValuePixelFormatRgbaFloatInterleaved,
      &metaValuePixelFormatRgbUshortInterleaved, &metaValuePixelFormatRgbFloatInterleaved,
      &metaValuePixelFormatAycbcrUshortInterleaved}},
    {&metaKeyColorFilterArrayLayout,
     {&metaValueCfaLayoutNone, &metaValueCfaLayoutGrbg, &metaValueCfaLayoutGbrg, &metaValueCfaLayoutBggr,
      &metaValueCfaLayoutRggb}},
    {&metaKeyColorimetricDataSetIdentifier,
     {&metaValueColorimetricDataSetP3M2, &metaValueColorimetricDataSetP3M2Mxnd, &metaValueColorimetricDataSetP3M3,
      &metaValueColorimetricDataSetP3M3Mxnd, &metaValueColorimetricDataSetP2W, &metaValueColorimetricDataSetP2WMxnd,
      &metaValueColorimetricDataSetP3W, &metaValueColorimetricDataSetP4M1, &metaValueColorimetricDataSetP4M1Mxnd,
      &metaValueColorimetricDataSetCameraSpecific}},
    {&metaKeyImageProcessingModel,
     {&metaValueImageProcessingGen1, &metaValueImageProcessingGen2, &metaValueImageProcessingGen3}},
    {&metaKeyNoiseReductionMode, {&metaValueNoiseReductionOff, &metaValueNoiseReductionSarn1}},
    {&metaKeyPrimaries,
     {&metaValuePrimariesRec709, &metaValuePrimariesP3, &metaValuePrimariesRec2020, &metaValuePrimariesAp0,
      &metaValuePrimariesRuga3, &metaValuePrimariesRuga4}},
    {&metaKeyWhitePoint, {&metaValueWhitePointD60, &metaValueWhitePointDci, &metaValueWhitePointD65}},
    {&metaKeyTransferCurve,
     {&metaValueTransferCurveBt1886, &metaValueTransferCurveDci, &metaValueTransferCurvePq, &metaValueTransferCurveHlg,
      &metaValueTransferCurveTelu3, &metaValueTransferCurveTelu4, &metaValueTransferCurveLinear}},
    {&metaKeyProxyMode,
     {&metaValueProxyModeNone, &metaValueProxyModeFullBase, &metaValueProxyModeHalfBase,
      &metaValueProxyModeQuarterBase}},
    {&metaKeySensorName,
     {&metaValueSensorNamePirl3, &metaValueSensorNamePirl3P3W, &metaValueSensorNamePirl3P2W,
      &metaValueSensorNamePirl4FourThree}},
};

TEST(MetadataVocabulary, TagsNameElementsOfTheEmbeddedSchemas)
{
    for (TextAccessor tag : kElementTags) {
        EXPECT_TRUE(embeddedSchemas().isElementTag(tag())) << tag();
    }
}

TEST(MetadataVocabulary, KeysAreDeclaredByTheEmbeddedSchemasOrPinnedWhenNoneDoes)
{
    for (TextAccessor key : kSchemaKeys) {
        EXPECT_TRUE(embeddedSchemas().isDeclared(key())) << key();
    }
    for (const PinnedText& key : kConfigurationKeys) {
        EXPECT_STREQ(key.accessor(), key.text);
        // A pinned key that some schema declares makes this check fail.
        EXPECT_FALSE(embeddedSchemas().isDeclared(key.text)) << key.text;
    }
}

TEST(MetadataVocabulary, EnumeratedValuesAreTheSchemaEnumerationOfTheirKeyInOrder)
{
    for (const Enumeration& enumeration : kEnumerations) {
        // Labels any failure inside the loop with the text of the key.
        SCOPED_TRACE(enumeration.key());
        TextList values;
        for (TextAccessor value : enumeration.values) {
            values.push_back(value());
        }
        const std::vector<TextList> declared = embeddedSchemas().enumerationsOf(enumeration.key());
        // This assertion ends the whole test at the first key without a declared enumeration, so
        // later keys go unchecked.
        ASSERT_FALSE(declared.empty()) << "no schema declares an enumeration for the key";
        for (const TextList& schemaValues : declared) {
            EXPECT_EQ(values, schemaValues);
        }
    }
}

TEST(MetadataVocabulary, EveryAccessorReturnsTheSamePointerOnEveryCall)
{
    // Gathers the accessors of all four tables into one list, including the enumeration values.
    std::vector<TextAccessor> accessors(std::begin(kElementTags), std::end(kElementTags));
    accessors.insert(accessors.end(), std::begin(kSchemaKeys), std::end(kSchemaKeys));
    for (const PinnedText& key : kConfigurationKeys) {
        accessors.push_back(key.accessor);
    }
    for (const Enumeration& enumeration : kEnumerations) {
        accessors.insert(accessors.end(), enumeration.values.begin(), enumeration.values.end());
    }
    for (TextAccessor accessor : accessors) {
        const char* first = accessor();
        ASSERT_NE(first, nullptr);
        // Compares the pointers themselves, not the text they point to, so a second call must
        // return the same address.
        EXPECT_EQ(accessor(), first) << first;
    }
}

} // namespace
} // namespace QuorImageSdk::Metadata
