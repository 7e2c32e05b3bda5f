// The configuration and factory of the LuMaTaLu transform: validation, the output capabilities,
// the exposure index and the choice of the input LUT.
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "LuMaTaLuTestSupport.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuFactory.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <gtest/gtest.h>

#include <string>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Types::UUID;

// A fresh parameters element with one text property set.
SharedPtr<IMetaElement> parametersWith(const char* key, const std::string& value)
{
    SharedPtr<IMetaElement> parameters = luMaTaLuParameters();
    parameters->setPropertyAs(key, value.c_str());
    return parameters;
}

// By default there are no parameters and forRendering is false, so only the checks for a
// descriptor being accepted run.
LuMaTaLuConfig makeConfig(const DebayeredClip& clip, SharedPtr<IMetaElement> parameters = {}, bool forRendering = false)
{
    return LuMaTaLuConfig(debayeredDescriptor(clip), std::move(parameters), forRendering);
}

// Joins the first colour space's primaries, white point and transfer curve with slashes, as in
// "RUGA3/D65/Telu3".
std::string colorSpaceOf(const IMetaElement& descriptor)
{
    const IMetaElement* colorSpace = descriptor.getSubElement("colorSpace", 0);
    return colorSpace->getRequiredPropertyAs<std::string>("primaries") + "/" +
           colorSpace->getRequiredPropertyAs<std::string>("whitePoint") + "/" +
           colorSpace->getRequiredPropertyAs<std::string>("transferCurve");
}

Failure failureOf(const Result& result)
{
    return {result.getCode(), result.getMessage()};
}

// Records the parameters the transform passes to createInstance and returns no instance. For any
// query it reports one platform, CUDA.
class RecordingBuilder final : public QuorImageSdk::Transform::ITransformInstanceBuilder {
public:
    // The destructor is private, so the object ends only through destroy.
    void destroy() override { delete this; }
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> createInstance(const UUID&, const UUID&,
                                                                          SharedPtr<IMetaElement>,
                                                                          SharedPtr<IMetaElement> parameters, uint64_t,
                                                                          bool, uint64_t) override
    {
        seenParameters = std::move(parameters);
        return {};
    }
    bool supportsPlatform(const UUID&, const UUID&) const override { return true; }
    uint64_t getPlatformCount(const UUID&) const override { return 1; }
    const UUID& getPlatformId(const UUID&, uint64_t) const override { return QuorImageSdk::Platform::cudaPlatformId(); }

    SharedPtr<IMetaElement> seenParameters;

private:
    ~RecordingBuilder() = default;
};

class LuMaTaLuFactoryTest : public ::testing::Test {
protected:
    // The raw pointer stays with the fixture so tests can read seenParameters; the SharedPtr given
    // to the factory owns the builder.
    RecordingBuilder* m_recorder = new RecordingBuilder();
    SharedPtr<LuMaTaLuFactory> m_factory{
        new LuMaTaLuFactory(SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder>(m_recorder))};
};

TEST_F(LuMaTaLuFactoryTest, NonGen3ClipsOfferBothCurvesAndGen3ClipsTelu4Only)
{
    DebayeredClip telu3;
    telu3.exposureIndex = 800;
    ASSERT_TRUE(m_factory->setMetadata(debayeredDescriptor(telu3)).isSuccess());
    ASSERT_TRUE(m_factory->isValid());
    SharedPtr<IMetaElement> first;
    SharedPtr<IMetaElement> second;
    ASSERT_TRUE(m_factory->getOutputCapability(0, first).isSuccess());
    ASSERT_TRUE(m_factory->getOutputCapability(1, second).isSuccess());
    // Index 0 is Telu3 and index 1 is Telu4 for a non-Gen3 clip.
    EXPECT_EQ(colorSpaceOf(*first), "RUGA3/D65/Telu3");
    EXPECT_EQ(colorSpaceOf(*second), "RUGA4/D65/Telu4");
    for (const auto& capability : {first, second}) {
        // Capabilities leave out maxSampleValue but carry the clip's exposure index.
        EXPECT_FALSE(capability->getProperty("maxSampleValue"));
        EXPECT_EQ(capability->getRequiredPropertyAs<uint32_t>("exposureIndex"), 800u);
    }
    SharedPtr<IMetaElement> none;
    EXPECT_EQ(failureOf(m_factory->getOutputCapability(2, none)),
              (Failure{4, "Requested LuMaTaLu output capability index '2' is out of bounds."}));

    // Setting new metadata redoes the capabilities: a Gen3 clip offers only Telu4.
    ASSERT_TRUE(m_factory->setMetadata(debayeredDescriptor(gen3DebayeredClip())).isSuccess());
    ASSERT_TRUE(m_factory->getOutputCapability(0, first).isSuccess());
    EXPECT_EQ(colorSpaceOf(*first), "RUGA4/D65/Telu4");
    EXPECT_EQ(failureOf(m_factory->getOutputCapability(1, none)),
              (Failure{4, "Requested LuMaTaLu output capability index '1' is out of bounds."}));
}

TEST_F(LuMaTaLuFactoryTest, AnOverrideGivesOneCapabilityOfTheChosenCurve)
{
    ASSERT_TRUE(m_factory->setMetadata(debayeredDescriptor(DebayeredClip{})).isSuccess());
    // An override narrows the choice to one capability of that curve, so index 1 gives code 4.
    ASSERT_TRUE(m_factory->setParameters(parametersWith(luMaTaLuKeyTransferCurveOverride(), "Telu4")).isSuccess());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(m_factory->getOutputCapability(0, capability).isSuccess());
    EXPECT_EQ(colorSpaceOf(*capability), "RUGA4/D65/Telu4");
    EXPECT_EQ(m_factory->getOutputCapability(1, capability).getCode(), 4);
}

TEST_F(LuMaTaLuFactoryTest, Gen3WithATelu3OverrideIsRejectedButSetParametersSucceeds)
{
    ASSERT_TRUE(m_factory->setMetadata(debayeredDescriptor(gen3DebayeredClip())).isSuccess());
    // The conflict is reported by getStatus, not by setParameters, and an invalid factory offers
    // no capability.
    EXPECT_TRUE(m_factory->setParameters(parametersWith(luMaTaLuKeyTransferCurveOverride(), "Telu3")).isSuccess());
    EXPECT_EQ(failureOf(m_factory->getStatus()),
              (Failure{8, "Only Telu4 allowed for input with 'ImageProcessingGen3'."}));
    EXPECT_FALSE(m_factory->isValid());
    SharedPtr<IMetaElement> capability;
    EXPECT_EQ(m_factory->getOutputCapability(0, capability).getCode(), 4);
}

TEST_F(LuMaTaLuFactoryTest, CreateTransformSetsTheChosenCurveInTheTransformsParametersOnly)
{
    ASSERT_TRUE(m_factory->setMetadata(debayeredDescriptor(DebayeredClip{})).isSuccess());
    SharedPtr<IMetaElement> second;
    ASSERT_TRUE(m_factory->getOutputCapability(1, second).isSuccess());
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    // A clone of the capability is accepted, so the choice is matched by content, not by pointer.
    ASSERT_TRUE(m_factory->createTransform(second->clone(nullptr).get(), transform).isSuccess());
    EXPECT_EQ(transform->getWeight(), 50);
    EXPECT_FALSE(transform->isStreaming());
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
    const auto& cuda = QuorImageSdk::Platform::cudaPlatformId();
    // The instance is made through the builder, which lets the recorder show the parameters the
    // transform built.
    ASSERT_TRUE(transform->createInstance(cuda, cuda, cuda, 1, instance).isSuccess());
    ASSERT_TRUE(m_recorder->seenParameters);
    EXPECT_EQ(std::string(m_recorder->seenParameters->getTag()), "LuMaTaLuParameters");
    EXPECT_EQ(m_recorder->seenParameters->getRequiredPropertyAs<std::string>("transferCurveOverride"), "Telu4");
    // The curve was written into a parameters element built for the transform, while the factory
    // itself still has none.
    EXPECT_EQ(m_factory->getParameters(), nullptr);

    // With given parameters, capability 0 (Telu3) is chosen. The transform's parameters must merge
    // the given input LUT with that curve.
    const auto given = parametersWith(luMaTaLuKeyInputLut(), "vemo7sw_out");
    ASSERT_TRUE(m_factory->setParameters(given).isSuccess());
    ASSERT_TRUE(m_factory->getOutputCapability(0, second).isSuccess());
    ASSERT_TRUE(m_factory->createTransform(second.get(), transform).isSuccess());
    ASSERT_TRUE(transform->createInstance(cuda, cuda, cuda, 1, instance).isSuccess());
    EXPECT_EQ(m_recorder->seenParameters->getRequiredPropertyAs<std::string>("transferCurveOverride"), "Telu3");
    EXPECT_EQ(m_recorder->seenParameters->getRequiredPropertyAs<std::string>("inputLut"), "vemo7sw_out");
    // The given element gained no override, so the curve was written into another element.
    EXPECT_FALSE(given->getProperty("transferCurveOverride"));

    const auto changed = second->clone(nullptr);
    // A capability changed in one property matches none offered, and createTransform refuses it
    // with code 5.
    changed->setPropertyAs("storedWidth", 9u);
    EXPECT_EQ(failureOf(m_factory->createTransform(changed.get(), transform)),
              (Failure{5, "LuMaTaLu: Invalid output capability selected."}));
}

TEST_F(LuMaTaLuFactoryTest, RefusedFormatsAndInputLutsChangeNothing)
{
    DebayeredClip bayer;
    bayer.pixelFormat = "bayer/rggb/ushort";
    EXPECT_EQ(failureOf(m_factory->setMetadata(debayeredDescriptor(bayer))),
              (Failure{6, "LuMaTaLuTransform does not support 'bayer/rggb/ushort' picture format."}));
    // The refused descriptor is not kept, and the factory stays without metadata.
    EXPECT_EQ(m_factory->getMetadata(), nullptr);
    EXPECT_EQ(failureOf(m_factory->setMetadata({})),
              (Failure{6, "Empty input static picture descriptor has been provided."}));

    // The factory itself rejects an input LUT text it does not know, with code 7, and keeps no
    // parameters.
    EXPECT_EQ(failureOf(m_factory->setParameters(parametersWith(luMaTaLuKeyInputLut(), "qlut_hw_in"))),
              (Failure{7, "Invalid value qlut_hw_in for inputLut parameter."}));
    EXPECT_EQ(m_factory->getParameters(), nullptr);
    // A value that is no text is left to the configuration.
    const auto numeric = luMaTaLuParameters();
    numeric->setPropertyAs(luMaTaLuKeyInputLut(), 3.5f);
    // The factory checks only text values, so this element is accepted and kept.
    EXPECT_TRUE(m_factory->setParameters(numeric).isSuccess());
    EXPECT_EQ(m_factory->getParameters(), numeric.get());
}

TEST(LuMaTaLuConfig, DescriptorAndParameterChecks)
{
    DebayeredClip noMaxSample;
    noMaxSample.maxSampleValue.reset();
    DebayeredClip linear;
    linear.transferCurve = "Linear";
    DebayeredClip mono;
    mono.pixelFormat = "monochrome/float";
    DebayeredClip pastTheLogCurve = gen3DebayeredClip();
    pastTheLogCurve.maxSampleValue = 65503;
    DebayeredClip gen3Black = gen3DebayeredClip();
    gen3Black.maxSampleValue = 0;
    DebayeredClip gen2Zero;
    gen2Zero.maxSampleValue = 0;
    // A Gen3 clip with the given pixel format and maximum sample value.
    const auto gen3With = [](const char* pixelFormat, uint32_t maxSampleValue) {
        DebayeredClip clip = gen3DebayeredClip();
        clip.pixelFormat = pixelFormat;
        clip.maxSampleValue = maxSampleValue;
        return clip;
    };
    const auto telu4 = parametersWith(luMaTaLuKeyTransferCurveOverride(), "Telu4");
    struct Case {
        const char* name;
        DebayeredClip clip;
        SharedPtr<IMetaElement> parameters;
        bool forRendering;
        Failure failure;
    };
    // Failure{} marks a case whose configuration must be made without throwing.
    const Case cases[] = {
        {"unsupported colour space", linear, {}, false, {7, "Unsupported color space 'RUGA3/D65/Linear'."}},
        {"invalid override",
         {},
         parametersWith(luMaTaLuKeyTransferCurveOverride(), "Telu5"),
         false,
         {7, "Invalid transfer curve override 'Telu5'."}},
        {"rendering without override", {}, {}, true, {5, "LuMaTaLuConfig: missing transferCurve"}},
        {"rendering without maximum sample",
         noMaxSample,
         telu4,
         true,
         {6, "Missing property 'maxSampleValue' in LuMaTaLuConfig"}},
        {"validating without maximum sample", noMaxSample, {}, false, {}},
        {"a Gen3 maximum sample past the log curve, which decodes to 0",
         pastTheLogCurve,
         telu4,
         true,
         {8, "maxSampleValue '65503' of 'ImageProcessingGen3' gives the output LUT limit 0, outside [257; 262143]."}},
        // Code 0 of the log curve is its black level: every sample would be clamped below the
        // black offset.
        {"a Gen3 maximum sample of 0",
         gen3Black,
         telu4,
         true,
         {8, "maxSampleValue '0' of 'ImageProcessingGen3' gives the output LUT limit 230, outside [257; 262143]."}},
        {"a Gen3 maximum sample on the log curve", gen3DebayeredClip(), telu4, true, {}},
        // The monochrome kernel reads neither the limit nor the black offset: any maximum sample
        // renders the same frame.
        {"a Gen3 monochrome maximum sample of 0", gen3With("monochrome/float", 0), telu4, true, {}},
        {"a Gen3 monochrome maximum sample of 1", gen3With("monochrome/float", 1), telu4, true, {}},
        {"a Gen3 monochrome maximum sample of 256", gen3With("monochrome/float", 256), telu4, true, {}},
        {"a Gen3 monochrome maximum sample past the log curve", gen3With("monochrome/float", 65503), telu4, true, {}},
        // The earlier cores give the full output LUT whatever the maximum sample.
        {"a maximum sample of 0 on an earlier core", gen2Zero, telu4, true, {}},
        {"monochrome with an input LUT",
         mono,
         parametersWith(luMaTaLuKeyInputLut(), "vemo5sw_out"),
         false,
         {8, "inputLutKey parameter invalid with monochrome"}},
        {"inverse DLI LUTs of a non-Gen3 Telu3 clip",
         {},
         parametersWith(luMaTaLuKeyInputLut(), "inverse_dli_log"),
         false,
         {8, "Input LUT 'inverse_dli_log' is not supported with 'ImageProcessingGen2'."}},
    };
    for (const Case& c : cases) {
        // Each case builds its own configuration from the clip, parameters and rendering flag of
        // that case.
        EXPECT_EQ(thrownFailure([&] { makeConfig(c.clip, c.parameters, c.forRendering); }), c.failure) << c.name;
    }

    // The inverse DLI LUTs of a non-Gen3 clip rendered in Telu4 are refused as well.
    const auto inverseTelu4 = parametersWith(luMaTaLuKeyInputLut(), "inverse_dli_log");
    inverseTelu4->setPropertyAs(luMaTaLuKeyTransferCurveOverride(), "Telu4");
    // Only the code is compared here; it is the same 8 as for the Telu3 case above.
    EXPECT_EQ(thrownFailure([&] { makeConfig(DebayeredClip{}, inverseTelu4); }).code, 8);

    const auto noColorSpace = debayeredDescriptor(DebayeredClip{});
    // The descriptor loses its only colour space sub-element.
    noColorSpace->removeSubElement("colorSpace", 0);
    EXPECT_EQ(thrownFailure([&] { LuMaTaLuConfig(SharedPtr<IMetaElement>(noColorSpace), {}, false); }),
              (Failure{6, "Picture descriptor does not contain color space."}));
}

TEST(LuMaTaLuConfig, InputLutDefaultsAndStagesOfEachClip)
{
    DebayeredClip mono;
    mono.pixelFormat = "monochrome/float";
    const auto telu4 = parametersWith(luMaTaLuKeyTransferCurveOverride(), "Telu4");

    const LuMaTaLuConfig monochrome = makeConfig(mono);
    // Monochrome defaults to qlut_hw_out and uses none of the colour matrix stages.
    EXPECT_EQ(monochrome.getInputLut(), "qlut_hw_out");
    EXPECT_TRUE(monochrome.isMonochrome());
    EXPECT_FALSE(monochrome.usesColorMatrix() || monochrome.usesTbcc() || monochrome.usesTbccMatrix());

    const LuMaTaLuConfig telu3 = makeConfig(DebayeredClip{});
    // A non-Gen3 Telu3 clip defaults to vemo5sw_out and uses the colour matrix without TBCC, on
    // generation 0.
    EXPECT_EQ(telu3.getInputLut(), "vemo5sw_out");
    EXPECT_TRUE(telu3.usesColorMatrix());
    EXPECT_FALSE(telu3.usesTbcc());
    EXPECT_EQ(telu3.getCicManager().getGeneration(), 0);

    const LuMaTaLuConfig nonGen3Telu4 = makeConfig(DebayeredClip{}, telu4);
    // The same clip rendered in Telu4 switches to both TBCC stages and generation 1.
    EXPECT_TRUE(nonGen3Telu4.usesTbccMatrix());
    EXPECT_TRUE(nonGen3Telu4.usesTbcc());
    EXPECT_TRUE(nonGen3Telu4.isTelu4());
    EXPECT_EQ(nonGen3Telu4.getCicManager().getGeneration(), 1);

    const LuMaTaLuConfig gen3 = makeConfig(gen3DebayeredClip());
    // A Gen3 clip defaults to vemo7sw_out and uses TBCC without either matrix, also on generation
    // 1.
    EXPECT_EQ(gen3.getInputLut(), "vemo7sw_out");
    EXPECT_FALSE(gen3.usesColorMatrix() || gen3.usesTbccMatrix());
    EXPECT_TRUE(gen3.usesTbcc());
    EXPECT_EQ(gen3.getCicManager().getGeneration(), 1);
}

TEST(LuMaTaLuConfig, ExposureIndexAtTheEndsOfTheCoresRangeIsAcceptedAndBeyondRefused)
{
    int32_t minimum = 0;
    int32_t maximum = 0;
    // Reads the core's own exposure index range into minimum and maximum, so the test follows
    // whatever range the core reports.
    makeConfig(DebayeredClip{}).getCicManager().getParamRange("exposureIndex", minimum, maximum);
    // A minimum above 0 keeps minimum - 1 non-negative, so the uint32 casts below leave every
    // value unchanged.
    ASSERT_GT(minimum, 0);
    const std::string range = "[" + std::to_string(minimum) + "; " + std::to_string(maximum) + "] range.";
    // A descriptor's value past 2147483647 (which its XML holds as a signed 64-bit number) is
    // refused as well, not read as absent.
    for (const int64_t value : {int64_t{minimum}, int64_t{maximum}, int64_t{minimum} - 1, int64_t{maximum} + 1,
                                int64_t{2147483648}, int64_t{4294967295}}) {
        // Only the two ends are inside: minimum - 1, maximum + 1 and both large values must be
        // refused with code 8.
        const bool inside = value >= minimum && value <= maximum;
        const Failure expected =
            inside ? Failure{}
                   : Failure{8, "ExposureIndexOverride value '" + std::to_string(value) + "' is outside of " + range};
        const auto parameters = luMaTaLuParameters();
        // The override and the descriptor get the same value, each with the same expected result.
        parameters->setPropertyAs(luMaTaLuKeyExposureIndexOverride(), static_cast<uint32_t>(value));
        EXPECT_EQ(thrownFailure([&] { makeConfig(DebayeredClip{}, parameters); }), expected) << "override " << value;
        DebayeredClip clip;
        clip.exposureIndex = static_cast<uint32_t>(value);
        EXPECT_EQ(thrownFailure([&] { makeConfig(clip); }), expected) << "descriptor " << value;
    }
}

TEST(LuMaTaLuConfig, FramesMustKeepTheStaticExposureIndexUnlessOverridden)
{
    DebayeredClip clip;
    clip.exposureIndex = 800;
    const LuMaTaLuConfig fixed = makeConfig(clip);
    // A frame repeating the static value 800 passes; a frame with 1600 is refused with code 7.
    EXPECT_EQ(thrownFailure([&] { fixed.prepareFrameMetadata(debayeredFrame(800)); }), Failure{});
    EXPECT_EQ(thrownFailure([&] { fixed.prepareFrameMetadata(debayeredFrame(1600)); }),
              (Failure{7, "Dynamic 'exposureIndex' values in 'FrameCaptureSet' must be identical for every frame if a "
                          "static 'exposureIndex' value is given in the 'PictureTrackDescriptor' (800)."}));

    const auto parameters = luMaTaLuParameters();
    parameters->setPropertyAs(luMaTaLuKeyExposureIndexOverride(), 1280u);
    parameters->setPropertyAs(luMaTaLuKeyQuorcoreCctOverrideKey(), 3200u);
    parameters->setPropertyAs(luMaTaLuKeyQuorcoreTintOverrideKey(), 1.5f);
    // Overrides for the exposure index, colour temperature and tint replace the frame's values.
    const LuMaTaLuConfig overridden = makeConfig(clip, parameters);
    const auto frame = debayeredFrame(1600);
    // Returns prepared metadata holding the override values, even though the frame's 1600 differs
    // from the static 800.
    const auto prepared = overridden.prepareFrameMetadata(frame);
    EXPECT_EQ(prepared->getRequiredPropertyAs<uint32_t>("exposureIndex"), 1280u);
    EXPECT_EQ(prepared->getRequiredPropertyAs<uint32_t>("colorTemperature"), 3200u);
    EXPECT_EQ(prepared->getRequiredPropertyAs<float>("whiteBalanceTint"), 1.5f);
    // The frame passed in still holds 1600, so the overrides went into the returned element only.
    EXPECT_EQ(frame->getRequiredPropertyAs<uint32_t>("exposureIndex"), 1600u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
