// The Denoise configuration: mode, checks and output descriptor; the SARN-1 noise table; the
// factory's parameters in force.
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "DenoiseTestDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseFactory.h"
#include "QuorImageSdkTransforms/Common/Denoise/Sarn1NoiseLut.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Common::Denoise {
namespace {

using namespace TestSupport;
namespace Meta = QuorImageSdk::Metadata;
using Meta::IMetaElement;
using QuorImageSdk::SharedPtr;

// The default factor of 2.5 equals the factory's own default shown in
// StartsWithAFreshCopyOfTheDefaults. Cases that do not care about the factor therefore also match
// the factory's output.
SharedPtr<IMetaElement> parameters(float factorK = 2.5f)
{
    auto element = Meta::createMetaElement(denoiseParametersTag());
    element->setPropertyAs(denoiseKeyFactorK(), factorK);
    return element;
}

// The constructor reports problems by throwing. thrownFailure turns the thrown result into a
// comparable Failure. The third argument is false here, while the first-frame test passes true.
Failure configFailure(SharedPtr<IMetaElement> descriptor, SharedPtr<IMetaElement> parameterElement = parameters())
{
    return thrownFailure([&] { DenoiseConfig(std::move(descriptor), std::move(parameterElement), false); });
}

int modeOf(SharedPtr<IMetaElement> descriptor, SharedPtr<IMetaElement> parameterElement = parameters())
{
    return DenoiseConfig(std::move(descriptor), std::move(parameterElement), false).getMode();
}

TEST(DenoiseConfig, TheTextureElementChoosesTheMode)
{
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen1)), DenoiseModeSarn1);
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen2)), DenoiseModeSarn2);
    // When both textures are present, the second-generation texture wins and selects Sarn2.
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Both)), DenoiseModeSarn2);
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen1, "monochrome/ushort")), DenoiseModeSarn1);
    EXPECT_EQ(configFailure(denoiseDescriptor(DenoiseTextures::None)),
              (Failure{6, "Input PictureDescriptor does not have texture processing element."}));
}

TEST(DenoiseConfig, RefusesWhatItCannotProcess)
{
    EXPECT_EQ(configFailure(denoiseDescriptor(DenoiseTextures::Gen1, "monochrome/float")),
              (Failure{7, "Unsupported pixel format: 'monochrome/float'."}));
    // Unsigned monochrome input is accepted for Gen1 but refused with code 8 for Gen2.
    EXPECT_EQ(configFailure(denoiseDescriptor(DenoiseTextures::Gen2, "monochrome/ushort")).code, 8);

    for (const auto textures : {DenoiseTextures::Gen1, DenoiseTextures::Gen2}) {
        auto processed = denoiseDescriptor(textures);
        const char* tag = textures == DenoiseTextures::Gen1 ? Meta::metaTagTextureGen1() : Meta::metaTagTextureGen2();
        // A texture already marked as temporally processed is refused with code 7, for either
        // generation.
        processed->getSubElement(tag, 0)->setPropertyAs(Meta::metaKeyTemporalProcessingApplied(), true);
        EXPECT_EQ(configFailure(processed),
                  (Failure{7, "Denoise expects temporal processing to have not yet been applied."}));
        processed->getSubElement(tag, 0)->removeProperty(Meta::metaKeyTemporalProcessingApplied());
        // Removing the property gives a different code, 1. The flag must be present and false, and
        // merely being absent is not enough.
        EXPECT_EQ(configFailure(processed).code, 1);
    }

    for (const float factorK : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // A factor of NaN or infinity is refused with code 7. A finite factor passes, including a
        // negative one, which the table clamps to 0.
        EXPECT_EQ(configFailure(denoiseDescriptor(DenoiseTextures::Gen1), parameters(factorK)).code, 7);
    }
}

TEST(DenoiseConfig, TheModeParameterCountsOnlyForTextureGen1)
{
    auto sarn1 = parameters();
    // "SARN-1" is the only mode text these cases accept for Gen1.
    sarn1->setPropertyAs(denoiseKeyMode(), "SARN-1");
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen1), sarn1), DenoiseModeSarn1);

    auto other = parameters();
    other->setPropertyAs(denoiseKeyMode(), "off");
    EXPECT_EQ(configFailure(denoiseDescriptor(DenoiseTextures::Gen1), other),
              (Failure{8, "Invalid noise reduction mode 'off' for textureGen1 processing."}));
    // With Gen2, the same "off" that fails for Gen1 is ignored.
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen2), other), DenoiseModeSarn2);

    auto number = parameters();
    // A mode that is not text is ignored, and Gen1 still gives Sarn1.
    number->setPropertyAs(denoiseKeyMode(), int32_t{3});
    EXPECT_EQ(modeOf(denoiseDescriptor(DenoiseTextures::Gen1), number), DenoiseModeSarn1);
}

TEST(DenoiseConfig, TheOutputDescriptorMarksTheProcessedTexture)
{
    const auto gen1 =
        DenoiseConfig(denoiseDescriptor(DenoiseTextures::Gen1), parameters(1.75f), false).buildOutputDescriptor();
    const IMetaElement* texture1 = gen1->getSubElement(Meta::metaTagTextureGen1(), 0);
    EXPECT_EQ(texture1->getRequiredPropertyAs<float>(Meta::metaKeyNoiseReductionStrength()), 1.75f);
    // The output records the factor as the noise reduction strength, along with the mode text, and
    // marks the texture as processed.
    EXPECT_EQ(texture1->getRequiredPropertyAs<std::string>(Meta::metaKeyNoiseReductionMode()), "SARN-1");
    EXPECT_TRUE(texture1->getRequiredPropertyAs<bool>(Meta::metaKeyTemporalProcessingApplied()));

    // With both textures the second-generation one is processed, and only it is marked.
    const auto both =
        DenoiseConfig(denoiseDescriptor(DenoiseTextures::Both), parameters(), false).buildOutputDescriptor();
    EXPECT_TRUE(both->getSubElement(Meta::metaTagTextureGen2(), 0)
                    ->getRequiredPropertyAs<bool>(Meta::metaKeyTemporalProcessingApplied()));
    const IMetaElement* untouched = both->getSubElement(Meta::metaTagTextureGen1(), 0);
    EXPECT_FALSE(untouched->getRequiredPropertyAs<bool>(Meta::metaKeyTemporalProcessingApplied()));
    // The untouched Gen1 texture gains no strength property.
    EXPECT_FALSE(untouched->getProperty(Meta::metaKeyNoiseReductionStrength()));

    // Otherwise the output is the input descriptor.
    auto expected = denoiseDescriptor(DenoiseTextures::Both);
    expected->getSubElement(Meta::metaTagTextureGen2(), 0)
        ->setPropertyAs(Meta::metaKeyTemporalProcessingApplied(), true);
    // Equal hashes show that nothing beyond the Gen2 flag differs from the input.
    EXPECT_EQ(Meta::computeMetaElementHash(*both), Meta::computeMetaElementHash(*expected));
}

TEST(DenoiseConfig, AFirstGenerationIdentifierWithoutNoiseModelFailsAtTheFirstFrame)
{
    auto descriptor = denoiseDescriptor(DenoiseTextures::Gen1);
    descriptor->setPropertyAs(Meta::metaKeyColorimetricDataSetIdentifier(), "P4M1");
    // The unknown identifier passes construction. It fails only when the first frame's tables are
    // built.
    DenoiseConfig config(std::move(descriptor), parameters(), true);
    LutStore<int16_t> store;
    config.setNoiseLutStore(&store);
    EXPECT_EQ(thrownFailure([&] { config.updateFrameLuts(*parameters(), nullptr); }),
              (Failure{6, "Unknown colorimetricDataSetIdentifier: 'P4M1'."}));
    // The failed update leaves no half-built table pending in the store.
    EXPECT_FALSE(store.hasPendingTable());
}

// The SARN-1 table from the square-root noise models, as the variance segments give them.
TEST(Sarn1NoiseLut, EntriesFollowTheNoiseModelOfTheDataSet)
{
    const struct {
        const char* identifier;
        double factorK;
        size_t index;
        int16_t entry;
    } kCases[] = {
        {"P3M3", 2.5, 0, 5},     // sqrt(4.5) * 2.5 below black
        {"P3M3", 2.5, 256, 5},   // black itself
        {"P3M3", 2.5, 3186, 79}, // sqrt(1004.5) * 2.5
        {"P3W", 2.5, 3186, 79},
        {"P3M3-MXND", 2.5, 3186, 79},
        // P3M2: the variance rises by 0.04 at 880 and by 0.13 at 1300.
        {"P3M2", 1000.0, 256 + 879, 17449},      // sqrt(879 / 2.93 + 4.5)
        {"P3M2", 1000.0, 256 + 880, 17460},      // sqrt(2.576 * 880 - 1962) = sqrt(304.88)
        {"P3M2", 800.0, 256 + 1299, 29764},      // sqrt(2.576 * 1299 - 1962)
        {"P3M2-MXND", 800.0, 256 + 1300, 29793}, // sqrt(1300 / 2.59 + 885)
        // P2W: it rises by 3.36 at 570 and falls by 8.78 at 771.
        {"P2W", 1000.0, 256 + 569, 14096},      // sqrt(569 / 2.93 + 4.5)
        {"P2W", 1000.0, 256 + 570, 14226},      // sqrt(1.62 * 570 - 721) = sqrt(202.4)
        {"P2W-MXND", 1000.0, 256 + 770, 22943}, // sqrt(1.62 * 770 - 721)
        {"P2W-MXND", 1000.0, 256 + 771, 22786}, // sqrt(0.44 * 771 + 180) = sqrt(519.24)
        // Limits beyond the 16-bit entries saturate instead of wrapping.
        {"P3M3", 1.0e6, 0, 32767},
        {"P3M3", -2.5, 3186, 0},
    };
    for (const auto& c : kCases) {
        // The third argument, 256, is the black offset. Index 256 + n holds the entry for code n
        // above black, and indices below 256 repeat black's entry. Entries round to the nearest
        // integer: sqrt(4.5) × 2.5 = 5.30 gives 5. at() makes an index out of range fail loudly.
        EXPECT_EQ(makeSarn1NoiseLut(c.identifier, c.factorK, 256).at(c.index), c.entry)
            << c.identifier << " k " << c.factorK << " at " << c.index;
    }
    // There is one entry for each 16-bit code.
    EXPECT_EQ(makeSarn1NoiseLut("P3M3", 2.5, 256).size(), 65536u);
    // Identifiers without a square-root model throw code 6, and this includes their MXND variants.
    for (const char* identifier : {"P4M1", "P4M1-MXND", "cameraSpecific"}) {
        EXPECT_EQ(thrownFailure([&] { makeSarn1NoiseLut(identifier, 2.5, 256); }),
                  (Failure{6, std::string("Unknown colorimetricDataSetIdentifier: '") + identifier + "'."}));
    }
}

class DenoiseFactoryTest : public ::testing::Test {
protected:
    // Every test constructs a factory in the fixture, and the destructor releases it through
    // destroy().
    ~DenoiseFactoryTest() override { m_factory->destroy(); }

    // The strength the output descriptor's first-generation texture reports.
    float outputStrength()
    {
        SharedPtr<IMetaElement> output;
        EXPECT_TRUE(m_factory->getOutputCapability(0, output).isSuccess());
        // When no output comes back, -1 is returned in place of dereferencing null. The failed
        // EXPECT_TRUE above still reports the error.
        return output ? output->getSubElement(Meta::metaTagTextureGen1(), 0)
                            ->getRequiredPropertyAs<float>(Meta::metaKeyNoiseReductionStrength())
                      : -1.0f;
    }

    DenoiseFactory* m_factory = new DenoiseFactory({});
};

TEST_F(DenoiseFactoryTest, StartsWithAFreshCopyOfTheDefaults)
{
    EXPECT_FALSE(m_factory->isValid());
    // With no descriptor yet, the factory is invalid with code 7 "Missing Metadata".
    EXPECT_EQ(m_factory->getStatus().getCode(), 7);
    EXPECT_STREQ(m_factory->getStatus().getMessage(), "Missing Metadata");
    const IMetaElement* effective = m_factory->getParameters();
    EXPECT_STREQ(effective->getTag(), "DenoiseParameters");
    EXPECT_EQ(effective->getRequiredPropertyAs<float>(denoiseKeyFactorK()), 2.5f);
    EXPECT_EQ(effective->getRequiredPropertyAs<int32_t>(denoiseKeyRequiredStoredWidthAlignment()), 8);
    // The defaults hold no mode, so the texture alone decides the mode.
    EXPECT_FALSE(effective->getProperty(denoiseKeyMode()));
    // A null descriptor is returned as code 6.
    EXPECT_EQ(m_factory->setMetadata({}).getCode(), 6);
}

TEST_F(DenoiseFactoryTest, FactorKFromTheCallerOverTheDescriptorOverTheDefault)
{
    auto descriptor = denoiseDescriptor(DenoiseTextures::Gen1);
    ASSERT_TRUE(m_factory->setMetadata(descriptor).isSuccess());
    // With no factor anywhere else, the default 2.5 is used.
    EXPECT_EQ(outputStrength(), 2.5f);

    descriptor = denoiseDescriptor(DenoiseTextures::Gen1);
    descriptor->getSubElement(Meta::metaTagTextureGen1(), 0)
        ->setPropertyAs(Meta::metaKeyNoiseReductionStrength(), 1.5f);
    ASSERT_TRUE(m_factory->setMetadata(descriptor).isSuccess());
    // A strength already present in the descriptor's Gen1 texture replaces the default.
    EXPECT_EQ(outputStrength(), 1.5f);

    const auto caller = parameters(3.0f);
    ASSERT_TRUE(m_factory->setParameters(caller).isSuccess());
    EXPECT_EQ(outputStrength(), 3.0f);
    // The caller's element keeps its single property. The defaults are merged into a copy, as the
    // alignment of 8 below shows.
    EXPECT_EQ(caller->getPropertyCount(), 1u); // kept as given
    // A new descriptor keeps the caller's parameters.
    ASSERT_TRUE(m_factory->setMetadata(descriptor).isSuccess());
    EXPECT_EQ(outputStrength(), 3.0f);
    EXPECT_EQ(m_factory->getParameters()->getRequiredPropertyAs<int32_t>(denoiseKeyRequiredStoredWidthAlignment()), 8);

    ASSERT_TRUE(m_factory->setParameters({}).isSuccess());
    // Resetting the parameters brings back the descriptor's 1.5.
    EXPECT_EQ(outputStrength(), 1.5f);
}

TEST_F(DenoiseFactoryTest, AnInvalidModeBecomesTheStatusOtherFailuresAreReturned)
{
    auto mode = parameters();
    mode->setPropertyAs(denoiseKeyMode(), "off");
    ASSERT_TRUE(m_factory->setParameters(mode).isSuccess());
    ASSERT_TRUE(m_factory->setMetadata(denoiseDescriptor(DenoiseTextures::Gen1)).isSuccess());
    // The mode error is held as status code 8 rather than being returned, and the descriptor is
    // still taken.
    EXPECT_FALSE(m_factory->isValid());
    EXPECT_EQ(m_factory->getStatus().getCode(), 8);
    ASSERT_TRUE(m_factory->setMetadata(denoiseDescriptor(DenoiseTextures::Gen2)).isSuccess());
    // Gen2 ignores the mode, so the same parameters are valid with it.
    EXPECT_TRUE(m_factory->isValid());
    ASSERT_TRUE(m_factory->setParameters({}).isSuccess());

    auto processed = denoiseDescriptor(DenoiseTextures::Gen1);
    processed->getSubElement(Meta::metaTagTextureGen1(), 0)
        ->setPropertyAs(Meta::metaKeyTemporalProcessingApplied(), true);
    // A descriptor already marked as processed is returned as code 7 and does not replace the
    // valid state held before it.
    EXPECT_EQ(m_factory->setMetadata(processed).getCode(), 7);
    EXPECT_TRUE(m_factory->isValid());
    EXPECT_TRUE(m_factory->getStatus().isSuccess());
}

// Only the core of third-generation material holds the Sarn2 settings; with any other core the
// renderer would have no tables for any frame after the first.
TEST_F(DenoiseFactoryTest, Sarn2ProcessingOfMaterialWhoseCoreHasNoSarn2SettingsIsRefused)
{
    // Material with both textures but a second-generation core is refused as status code 8. Only
    // the status records the refusal, while setMetadata itself succeeds.
    ASSERT_TRUE(m_factory->setMetadata(denoiseDescriptor(DenoiseTextures::BothSecondGeneration)).isSuccess());
    EXPECT_FALSE(m_factory->isValid());
    const QuorImageSdk::Result status = m_factory->getStatus();
    EXPECT_EQ((Failure{status.getCode(), status.getMessage()}),
              (Failure{8, "Denoise: textureGen2 processing needs ImageProcessingGen3 material."}));

    ASSERT_TRUE(m_factory->setMetadata(denoiseDescriptor(DenoiseTextures::Both)).isSuccess());
    EXPECT_TRUE(m_factory->isValid());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::Denoise
