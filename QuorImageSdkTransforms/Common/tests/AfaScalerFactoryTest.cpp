// The AfaScaler factory: the pictures it takes, its parameters and its output capability.
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFactory.h"
#include "AfaScalerTestClips.h"
#include "CicTestMetadata.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Types/UUID.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common::AfaScaler {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::createMetaElement;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Transform::ITransformFactory;

// A full 3840x2160 frame with zero offsets, for the tests where the geometry is not the point.
const AfaGeometry kUhd{3840, 2160, 0, 0, 3840, 2160};

// Each call builds a new factory from an empty argument, so tests that loop over cases start every
// case with no parameters or metadata left from the one before.
SharedPtr<ITransformFactory> makeFactory()
{
    return SharedPtr<ITransformFactory>(new AfaScalerFactory({}));
}

// Index 0 is the only capability the factory gives (index 1 is refused below). EXPECT rather than
// ASSERT lets a failure hand back a null pointer, which callers then assert on.
SharedPtr<IMetaElement> outputOf(ITransformFactory& factory)
{
    SharedPtr<IMetaElement> capability;
    EXPECT_TRUE(factory.getOutputCapability(0, capability).isSuccess());
    return capability;
}

// Builds an AfaScalerParameters element holding only the given boolean keys. The factory merges it
// with its defaults, as the test on disableTexture shows.
SharedPtr<IMetaElement> parameters(std::initializer_list<std::pair<const char*, bool>> flags)
{
    auto element = createMetaElement(afaScalerParametersTag());
    for (const auto& [key, value] : flags) {
        element->setPropertyAs(key, value);
    }
    return element;
}

TEST(AfaScalerFactory, TheOutputIsThePictureAtTheOutputSize)
{
    auto factory = makeFactory();
    // A new factory reports code 7 until a picture is set, so it is not valid at first.
    EXPECT_EQ(factory->getStatus().getCode(), 7);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata");

    // The input's display window is 3800x2140 at offset 12,6 inside a 3840x2160 store. The output
    // checked below drops those offsets and makes every window the full 1920x1080.
    auto picture = afaGen2Picture(afaPictureMembers({3840, 2160, 12, 6, 3800, 2140}));
    ASSERT_TRUE(factory->setMetadata(picture).isSuccess());
    ASSERT_TRUE(factory->setParameters(afaParameters(1920, 1080)).isSuccess());
    ASSERT_TRUE(factory->isValid()) << factory->getStatus();
    EXPECT_TRUE(factory->getStatus().isSuccess());
    const auto output = outputOf(*factory);
    ASSERT_TRUE(output);
    // The capability is a separate element, and the check on the input's displayWidth below shows
    // the input is left as it was.
    EXPECT_NE(output.get(), picture.get());
    EXPECT_STREQ(output->getTag(), picture->getTag());
    const struct {
        const char* key;
        int32_t value;
    } expected[] = {{"storedWidth", 1920},  {"storedHeight", 1080},  {"sampledXOffset", 0}, {"sampledYOffset", 0},
                    {"sampledWidth", 1920}, {"sampledHeight", 1080}, {"displayXOffset", 0}, {"displayYOffset", 0},
                    {"displayWidth", 1920}, {"displayHeight", 1080}};
    for (const auto& e : expected) {
        EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(e.key), e.value) << e.key;
    }
    EXPECT_EQ(picture->getRequiredPropertyAs<int32_t>("displayWidth"), 3800) << "the input is not changed";
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>("pixelFormat"), "rgb/float/interleaved");

    // Any index but 0 gives code 4 and leaves the out pointer null.
    SharedPtr<IMetaElement> none;
    const Result index = factory->getOutputCapability(1, none);
    EXPECT_EQ(index.getCode(), 4);
    EXPECT_STREQ(index.getMessage(), "AfaScalerFactory: Invalid output capability index.");
    EXPECT_FALSE(none);

    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // A clone of the capability is accepted, while the input picture below gives code 5. So the
    // factory tells capabilities apart by their content, not by which object is passed.
    ASSERT_TRUE(factory->createTransform(output->clone(nullptr).get(), transform).isSuccess());
    ASSERT_TRUE(transform);
    EXPECT_TRUE(transform->getTransformId() == QuorImageSdk::Types::UUID("d1941b1a-1373-11eb-adc1-0242ac120002"));
    EXPECT_EQ(transform->getWeight(), 80);
    EXPECT_FALSE(transform->isStreaming());
    const Result other = factory->createTransform(picture.get(), transform);
    EXPECT_EQ(other.getCode(), 5);
    EXPECT_STREQ(other.getMessage(), "AfaScaler: Invalid output capability selected.");
}

TEST(AfaScalerFactory, FlipAndFlopAreClearedOnlyWhenTheScalerAppliesThem)
{
    // Both flip and flop are 1 on input. Each flag the scaler applies sets its property to 0 on
    // output, and a flag it does not apply leaves the property at 1.
    const auto picture = afaGen2Picture(
        afaPictureMembers(kUhd, "rgb/float/interleaved", "Telu4", xmlProperty("flip", "1") + xmlProperty("flop", "1")));
    const struct {
        bool vFlip;
        bool hFlop;
        uint32_t flip;
        uint32_t flop;
    } cases[] = {{false, false, 1, 1}, {true, false, 0, 1}, {false, true, 1, 0}, {true, true, 0, 0}};
    for (const auto& c : cases) {
        auto factory = makeFactory();
        // Here parameters come before metadata, the reverse of the first test, and the output
        // still follows both.
        ASSERT_TRUE(
            factory
                ->setParameters(parameters({{afaScalerKeyApplyVFlip(), c.vFlip}, {afaScalerKeyApplyHFlop(), c.hFlop}}))
                .isSuccess());
        ASSERT_TRUE(factory->setMetadata(picture).isSuccess());
        const auto output = outputOf(*factory);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>("flip"), c.flip) << c.vFlip << c.hFlop;
        EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>("flop"), c.flop) << c.vFlip << c.hFlop;
    }

    // Without flip in the input, applyVFlip still states it: 0.
    auto factory = makeFactory();
    // With no flip on the input, applyVFlip still adds flip as 0. It adds no flop, because
    // applyHFlop was not set.
    ASSERT_TRUE(factory->setParameters(parameters({{afaScalerKeyApplyVFlip(), true}})).isSuccess());
    ASSERT_TRUE(factory->setMetadata(afaGen2Picture(afaPictureMembers(kUhd))).isSuccess());
    EXPECT_EQ(outputOf(*factory)->getRequiredPropertyAs<uint32_t>("flip"), 0u);
    EXPECT_FALSE(outputOf(*factory)->getProperty("flop"));
}

TEST(AfaScalerFactory, TextureOverridesChangeOnlyAnExistingTextureGen1)
{
    // Both texture overrides are set on the one element that is handed to a gen2 and a gen3
    // picture in turn.
    auto overrides = createMetaElement(afaScalerParametersTag());
    overrides->setPropertyAs(afaScalerKeySharpnessOverride(), 0.75f);
    overrides->setPropertyAs(afaScalerKeyDetailOverride(), -0.5f);

    auto gen2 = makeFactory();
    ASSERT_TRUE(gen2->setParameters(overrides).isSuccess());
    ASSERT_TRUE(gen2->setMetadata(afaGen2Picture(afaPictureMembers(kUhd))).isSuccess());
    // On a gen2 picture the overrides land in its textureGen1 sub-element as imageSharpness and
    // imageDetail.
    const IMetaElement* texture = outputOf(*gen2)->getSubElement("textureGen1", 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getRequiredPropertyAs<float>("imageSharpness"), 0.75f);
    EXPECT_EQ(texture->getRequiredPropertyAs<float>("imageDetail"), -0.5f);

    auto gen3 = makeFactory();
    ASSERT_TRUE(gen3->setParameters(overrides).isSuccess());
    const auto picture = afaGen3Picture(afaPictureMembers(kUhd));
    ASSERT_TRUE(gen3->setMetadata(picture).isSuccess());
    const auto output = outputOf(*gen3);
    EXPECT_EQ(output->getSubElement("textureGen1", 0), nullptr) << "no textureGen1 is added";
    ASSERT_NE(output->getSubElement("textureGen2", 0), nullptr);
    // On a gen3 picture the textureGen2 element keeps the same property count, so the overrides
    // are not added to it.
    EXPECT_EQ(output->getSubElement("textureGen2", 0)->getPropertyCount(),
              picture->getSubElement("textureGen2", 0)->getPropertyCount());
}

TEST(AfaScalerFactory, OnlyDisableTextureGivenKeepsTheDefaults)
{
    auto factory = makeFactory();
    ASSERT_TRUE(factory->setParameters(parameters({{afaScalerKeyDisableTexture(), true}})).isSuccess());
    // getParameters returns the merged element, not the one passed in.
    const IMetaElement* merged = factory->getParameters();
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->getTag(), "AfaScalerParameters");
    EXPECT_EQ(merged->getRequiredPropertyAs<uint32_t>("requiredHorizontalOverscan"), 4u);
    EXPECT_EQ(merged->getRequiredPropertyAs<uint32_t>("requiredVerticalOverscan"), 4u);
    EXPECT_FALSE(merged->getRequiredPropertyAs<bool>("applyVFlip"));
    EXPECT_FALSE(merged->getRequiredPropertyAs<bool>("applyHFlop"));
    EXPECT_TRUE(merged->getRequiredPropertyAs<bool>("disableTexture"));
    // Five properties: the two overscans of 4, the two flip flags, and disableTexture. The
    // sharpness and detail overrides appear only when they are given.
    EXPECT_EQ(merged->getPropertyCount(), 5u);
}

TEST(AfaScalerFactory, RefusalsLeaveTheFactoryInvalidWithItsStatus)
{
    auto factory = makeFactory();
    const auto good = afaGen2Picture(afaPictureMembers(kUhd));
    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    ASSERT_TRUE(factory->isValid());

    // Refused before validation: the status stays success, the descriptor stays the good one.
    const Result rgba = factory->setMetadata(afaGen2Picture(afaPictureMembers(kUhd, "rgba/float/interleaved")));
    // A format refused before validation returns code 6 and clears isValid. getStatus stays
    // success and the earlier good picture stays stored, so callers must check the returned Result
    // as well as the status.
    EXPECT_EQ(rgba.getCode(), 6);
    EXPECT_STREQ(rgba.getMessage(), "AfaScalerTransform does not support 'rgba/float/interleaved' pixel format.");
    EXPECT_FALSE(factory->isValid());
    EXPECT_TRUE(factory->getStatus().isSuccess());
    EXPECT_EQ(factory->getMetadata(), good.get());

    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    // An empty descriptor is refused the same way: code 6, invalid, status unchanged.
    const Result empty = factory->setMetadata({});
    EXPECT_EQ(empty.getCode(), 6);
    EXPECT_STREQ(empty.getMessage(), "AfaScaler: Empty input static picture descriptor has been provided.");
    EXPECT_FALSE(factory->isValid());
    EXPECT_TRUE(factory->getStatus().isSuccess());

    // A configuration failure other than ResultCodeInvalidState is returned; the status is kept.
    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    // A zero output width fails in the scaler's configuration. Its code 7 comes back from
    // setParameters, while getStatus still reports success.
    const Result zero = factory->setParameters(afaParameters(0, 1080));
    EXPECT_EQ(zero.getCode(), 7);
    EXPECT_STREQ(zero.getMessage(), "Scaler: Output dimensions must be >0");
    EXPECT_FALSE(factory->isValid());
    EXPECT_TRUE(factory->getStatus().isSuccess());
    const Result noColorSpace =
        factory->setMetadata(afaGen2Picture(afaPictureMembers(kUhd, "rgb/float/interleaved", "")));
    EXPECT_EQ(noColorSpace.getCode(), 6);
    EXPECT_FALSE(factory->isValid());

    // That picture stays stored, so the defaults alone do not help; a good picture does.
    EXPECT_EQ(factory->setParameters({}).getCode(), 6);
    // Setting the good picture again is enough to make the factory valid.
    ASSERT_TRUE(factory->setMetadata(good).isSuccess());
    EXPECT_TRUE(factory->isValid());
    // Once valid again, the output's stored width equals the input's 3840.
    EXPECT_EQ(outputOf(*factory)->getRequiredPropertyAs<int32_t>("storedWidth"), 3840);

    SharedPtr<QuorImageSdk::IInterfaceObject> sequence;
    // The factory cannot build a transform sequence and always answers with code 1.
    const Result noSequence = factory->createTransformSequence(nullptr, sequence);
    EXPECT_EQ(noSequence.getCode(), 1);
    EXPECT_STREQ(noSequence.getMessage(), "TransformFactory can't create TransformSequence.");
}

TEST(AfaScalerFactory, MonochromePicturesAreTaken)
{
    auto factory = makeFactory();
    // A monochrome/float gen3 picture with Telu3 validates like the rgb ones.
    ASSERT_TRUE(factory->setMetadata(afaGen3Picture(afaPictureMembers(kUhd, "monochrome/float", "Telu3"))).isSuccess());
    EXPECT_TRUE(factory->isValid()) << factory->getStatus();
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::AfaScaler
