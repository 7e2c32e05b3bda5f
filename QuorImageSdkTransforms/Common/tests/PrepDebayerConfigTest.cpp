// The configuration and factory of the PrepDebayer transform: validation, the image core's
// maximum signal values and gains, the output metadata and descriptor, and the table choices.
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"
#include "HostLutStores.h"
#include "PrepDebayerTestSupport.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/DliLogLut.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::PrepDebayer {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

// Starts from prepDebayerParameters() and overwrites one key with text, which is how string-valued
// options such as the output LUT and the transfer-curve override are given.
SharedPtr<IMetaElement> parametersWith(const char* key, const std::string& value)
{
    SharedPtr<IMetaElement> parameters = prepDebayerParameters();
    parameters->setPropertyAs(key, value.c_str());
    return parameters;
}

// Builds a configuration from the clip's Bayer descriptor; empty parameters mean none were given,
// and forRendering defaults to true, which the crosstalk test shows the correction needs.
PrepDebayerConfig makeConfig(const BayerClip& clip, SharedPtr<IMetaElement> parameters = {}, bool forRendering = true)
{
    return PrepDebayerConfig(bayerDescriptor(clip), std::move(parameters), forRendering);
}

// Stores bound to host memory, and what they hold.
class HostStores : public HostLutReader {
public:
    // Binds each of the five stores to its own host device; the allocator() and contents() used on
    // this object come from HostLutReader.
    HostStores()
    {
        input.setUp(std::make_shared<HostLutDevice>());
        output.setUp(std::make_shared<HostLutDevice>());
        curve.setUp(std::make_shared<HostLutDevice>());
        upper.setUp(std::make_shared<HostLutDevice>());
        lower.setUp(std::make_shared<HostLutDevice>());
    }

    // The float stores take the input LUT and the crosstalk curve; the short stores take the
    // output LUT and the upper and lower corrections.
    LutStore<float> input;
    LutStore<short> output;
    LutStore<float> curve;
    LutStore<short> upper;
    LutStore<short> lower;
};

// Builds the expected QLut table of the given type as the output store holds it: filled as int32,
// then narrowed to short.
std::vector<short> qlutShorts(unsigned type)
{
    const camera_image_core::QLut qlut(type);
    std::vector<int32_t> values(qlut.getTableLength());
    qlut.fillTable(values);
    return std::vector<short>(values.begin(), values.end());
}

// Builds the same QLut table widened to float, the element type of the input store.
std::vector<float> qlutFloats(unsigned type)
{
    const camera_image_core::QLut qlut(type);
    std::vector<int32_t> values(qlut.getTableLength());
    qlut.fillTable(values);
    return std::vector<float>(values.begin(), values.end());
}

// Builds the expected log table for the given bit depth; each value passes through uint16_t so
// that codes above 32767 keep their 16-bit pattern in the signed short.
std::vector<short> logShorts(unsigned bits)
{
    const camera_image_core::QLutLogTable log(bits, 230.0);
    std::vector<int32_t> values(log.getSize());
    log.fillTable(values);
    std::vector<short> table(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        table[i] = static_cast<short>(static_cast<uint16_t>(values[i]));
    }
    return table;
}

// Builds the expected DLI log table, converted element by element from uint16_t to short.
std::vector<short> dliShorts()
{
    std::vector<uint16_t> values;
    makeLinearToDliLogLut(values);
    return std::vector<short>(values.begin(), values.end());
}

TEST(PrepDebayerConfig, TransferCurveOverrideChoosesTheCoreAndGen3TakesOnlyTelu4)
{
    struct Case {
        const char* name;
        BayerClip clip;
        const char* transferCurve; // null: no parameters
        int generation;            // of the core made; -1 when refused
    };
    const Case cases[] = {
        {"second-generation clip without override", BayerClip{}, nullptr, 0},
        {"second-generation clip asking Telu3", BayerClip{}, "Telu3", 0},
        {"second-generation clip asking Telu4", BayerClip{}, "Telu4", 1},
        {"Gen3 clip asking Telu4", gen3BayerClip(), "Telu4", 1},
        {"Gen3 clip asking Telu3", gen3BayerClip(), "Telu3", -1},
    };
    for (const Case& c : cases) {
        // Each case gets its own AdoptedCores, and its recorded generationMade is compared after
        // the build.
        AdoptedCores cores;
        SharedPtr<IMetaElement> parameters;
        if (c.transferCurve) {
            // On a second-generation clip, Telu4 switches to the generation 1 core, while Telu3
            // keeps generation 0 just as no override does.
            parameters = parametersWith(prepDebayerKeyTransferCurveOverride(), c.transferCurve);
        }
        // Construction either succeeds, giving an empty Failure, or throws; a Gen3 clip asking
        // Telu3 is refused with code 8 and no core is made.
        const Failure failure = thrownFailure([&] { makeConfig(c.clip, parameters); });
        if (c.generation < 0) {
            EXPECT_EQ(failure, (Failure{8, "Only Telu4 output allowed for input with 'ImageProcessingGen3'."}))
                << c.name;
        } else {
            EXPECT_EQ(failure, Failure{}) << c.name;
        }
        EXPECT_EQ(cores.answers().generationMade, c.generation) << c.name;
    }
}

TEST(PrepDebayerConfig, RealCoresDecodeTheMaximumCode)
{
    // No AdoptedCores is in scope here, so the clip's maximum code is decoded by the real cores.
    BayerClip clip;
    EXPECT_EQ(makeConfig(clip).getMaxSignalValue(), 65503u);
    clip.maxSampleValue = 4096;
    EXPECT_EQ(makeConfig(clip).getMaxSignalValue(), 65599u);
    // Code 0 decodes to 0, to which the kernel would clamp every sample.
    for (BayerClip zero : {BayerClip{}, gen3BayerClip()}) {
        // A zero maxSampleValue is refused for both generations, even for a configuration not
        // built for rendering; the message quotes the clip's model.
        zero.maxSampleValue = 0;
        EXPECT_EQ(thrownFailure([&] { makeConfig(zero, {}, false); }),
                  (Failure{8, "maxSampleValue '0' of '" + zero.model +
                                  "' gives the maximum signal value 0, which clamps every sample to 0."}));
    }
}

TEST(PrepDebayerConfig, OnlyARenderingConfigurationOfTheCrosstalkSensorsCorrects)
{
    struct Case {
        const char* dataSet;
        bool forRendering;
        bool xtc;
    };
    const Case cases[] = {
        {"P3M2", true, true},   {"P3M2-MXND", true, true},   {"P3W", true, false},
        {"P3M2", false, false}, {"P3M2-MXND", false, false},
    };
    // In these cases the correction is on only for the P3M2 and P3M2-MXND data sets built for
    // rendering; P3W stays off.
    for (const Case& c : cases) {
        BayerClip clip;
        clip.dataSet = c.dataSet;
        EXPECT_EQ(makeConfig(clip, {}, c.forRendering).isXtcEnabled(), c.xtc) << c.dataSet << " " << c.forRendering;
    }
}

TEST(PrepDebayerConfig, SignalValueChoosesTheNarrowOrWideTables)
{
    struct Case {
        const char* name;
        BayerClip clip;
        unsigned signal;
        const char* outputLut; // null: none given
        std::vector<float> input;
        std::vector<short> output;
    };
    const BayerClip gen2;
    const BayerClip gen3 = gen3BayerClip();
    // 65536 is the largest narrow signal and 65537 the first wide one. qlut_hw_in gives QLut type
    // 2 when narrow or type 0 when wide, vemo7sw_in gives the 16- or 18-bit log table, and
    // vemo5sw_in gives the DLI table at either width. With no output LUT given, a
    // second-generation clip takes DLI when narrow and 18-bit log when wide, and a Gen3 clip takes
    // 16- or 18-bit log. The input table is QLut type 3 except for Gen3 wide, which takes type 1.
    const Case cases[] = {
        {"narrow QLut", gen2, 65536, "qlut_hw_in", qlutFloats(3), qlutShorts(2)},
        {"wide QLut", gen2, 65537, "qlut_hw_in", qlutFloats(3), qlutShorts(0)},
        {"narrow log", gen2, 65536, "vemo7sw_in", qlutFloats(3), logShorts(16)},
        {"wide log", gen2, 65537, "vemo7sw_in", qlutFloats(3), logShorts(18)},
        {"DLI log either way", gen2, 65537, "vemo5sw_in", qlutFloats(3), dliShorts()},
        {"second-generation default, narrow", gen2, 65536, nullptr, qlutFloats(3), dliShorts()},
        {"second-generation default, wide", gen2, 65537, nullptr, qlutFloats(3), logShorts(18)},
        {"Gen3 default, narrow", gen3, 65536, nullptr, qlutFloats(3), logShorts(16)},
        {"Gen3 default, wide", gen3, 65537, nullptr, qlutFloats(1), logShorts(18)},
    };
    for (const Case& c : cases) {
        AdoptedCores cores;
        // getMaxSignalValue returns exactly the signal the adopted cores are told to report, and
        // that value drives the narrow-or-wide choice.
        cores.answers().decodedSignal = c.signal;
        SharedPtr<IMetaElement> parameters;
        if (c.outputLut) {
            parameters = parametersWith(prepDebayerKeyOutputLut(), c.outputLut);
        }
        PrepDebayerConfig config = makeConfig(c.clip, parameters);
        EXPECT_EQ(config.getMaxSignalValue(), c.signal) << c.name;
        HostStores stores;
        // Both tables are staged through the stores' shared allocator and read back for comparison
        // element by element.
        config.storeInputLut(stores.input, stores.allocator());
        config.storeOutputLut(stores.output, stores.allocator());
        EXPECT_EQ(stores.contents(stores.input), c.input) << c.name;
        EXPECT_EQ(stores.contents(stores.output), c.output) << c.name;
        // The input store is one-dimensional, with the table's length.
        EXPECT_EQ(stores.input.getDims(), std::vector<size_t>{c.input.size()}) << c.name;
    }
}

TEST(PrepDebayerConfig, OutputDescriptorTakesTheMaximumOfTheOutputLutsCodeDomain)
{
    struct Case {
        const char* name;
        BayerClip clip;
        const char* outputLut;
        uint32_t maxSampleValue; // the adopted cores answer node x 1000
    };
    const Case cases[] = {
        {"second-generation default", BayerClip{}, nullptr, 200000},
        {"Gen3 default", gen3BayerClip(), nullptr, 205000},
        {"log", BayerClip{}, "vemo7sw_in", 205000},
        {"QLut", gen3BayerClip(), "qlut_hw_in", 200000},
    };
    for (const Case& c : cases) {
        AdoptedCores cores;
        // Above the narrow limit: the second-generation default stores the log table all the same.
        cores.answers().decodedSignal = 65537;
        SharedPtr<IMetaElement> parameters;
        if (c.outputLut) {
            parameters = parametersWith(prepDebayerKeyOutputLut(), c.outputLut);
        }
        // The descriptor's maxSampleValue follows the code domain of the output LUT as answered by
        // the adopted cores, and the pixel format is bayer/rggb/ushort in all four cases.
        const SharedPtr<IMetaElement> descriptor = makeConfig(c.clip, parameters).buildOutputDescriptor();
        EXPECT_EQ(descriptor->getRequiredPropertyAs<uint32_t>(Meta::metaKeyMaxSampleValue()), c.maxSampleValue)
            << c.name;
        EXPECT_EQ(descriptor->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()), "bayer/rggb/ushort");
    }
}

TEST(PrepDebayerConfig, CrosstalkTablesAreStoredOnceInTextureOrder)
{
    // A default clip built for rendering has the crosstalk correction on, and the rest of this
    // test relies on that.
    PrepDebayerConfig config = makeConfig(BayerClip{});
    ASSERT_TRUE(config.isXtcEnabled());
    HostStores stores;
    EXPECT_TRUE(config.hasUnstoredTables());
    config.storeInputLut(stores.input, stores.allocator());
    config.storeOutputLut(stores.output, stores.allocator());
    // Storing the input and output tables alone leaves the three crosstalk tables pending.
    EXPECT_TRUE(config.hasUnstoredTables());
    config.storeXtcTables(stores.curve, stores.upper, stores.lower, stores.allocator());
    EXPECT_FALSE(config.hasUnstoredTables());

    EXPECT_EQ(stores.contents(stores.curve), xtcCurveTable());
    // The upper correction is stored as a 16 x 16 x 16 volume, and both corrections are rearranged
    // into texture order before storing.
    EXPECT_EQ(stores.upper.getDims(), (std::vector<size_t>{16, 16, 16}));
    EXPECT_EQ(stores.contents(stores.upper), toTextureOrder(xtcUpperGreenCorrection()));
    EXPECT_EQ(stores.contents(stores.lower), toTextureOrder(xtcLowerGreenCorrection()));

    // Stored once: nothing is staged again.
    config.storeXtcTables(stores.curve, stores.upper, stores.lower, stores.allocator());
    EXPECT_FALSE(stores.curve.hasPendingTable());
    EXPECT_FALSE(stores.upper.hasPendingTable());
}

TEST(PrepDebayerConfig, AnUnknownOutputLutIsRefusedAndLeftUnstored)
{
    // The unknown output LUT name is accepted when the configuration is built; the refusal comes
    // only when the output table is stored.
    PrepDebayerConfig config = makeConfig(BayerClip{}, parametersWith(prepDebayerKeyOutputLut(), "qlut_hw_out"));
    HostStores stores;
    EXPECT_EQ(thrownFailure([&] { config.storeOutputLut(stores.output, stores.allocator()); }),
              (Failure{7, "Invalid output LUT 'qlut_hw_out' in PrepDebayer."}));
    // The failing store stages nothing, and the configuration still counts its tables as unstored.
    EXPECT_FALSE(stores.output.hasPendingTable());
    EXPECT_TRUE(config.hasUnstoredTables());
}

TEST(PrepDebayerConfig, WhiteBalanceGainsRequireAGreenOfExactlyOne)
{
    for (const BayerClip& clip : {BayerClip{}, gen3BayerClip()}) {
        AdoptedCores cores;
        PrepDebayerConfig config = makeConfig(clip);
        // Gains are read from the core after a frame update: index 1 is exactly 1, index 3 is 256,
        // and the other two are positive.
        config.updateImageCoreFrame(*bayerFrame(76));
        const std::array<float, 4> gains = config.getWhiteBalanceGains();
        EXPECT_EQ(gains[1], 1.0f);
        EXPECT_EQ(gains[3], 256.0f);
        EXPECT_GT(gains[0], 0.0f);
        EXPECT_GT(gains[2], 0.0f);

        // A green gain just above 1 is refused with code 7, so the check is exact rather than
        // within a tolerance.
        cores.answers().greenGain = 1.0000001;
        EXPECT_EQ(thrownFailure([&] { config.getWhiteBalanceGains(); }),
                  (Failure{7, "Unexpected green gain value in PrepDebayer."}))
            << clip.model;
    }
}

TEST(PrepDebayerConfig, FrameMetadataIsTheFrameItselfOnlyWithoutParametersAndWithTheSamePitch)
{
    const SharedPtr<IMetaElement> frame = bayerFrame(76);
    {
        const PrepDebayerConfig config = makeConfig(BayerClip{});
        // With no parameters and an unchanged pitch, the same element is returned rather than a
        // new one.
        EXPECT_EQ(config.prepareFrameMetadata(frame, 76).get(), frame.get());
        // A different pitch yields a new element carrying 128, and the input frame keeps 76.
        const SharedPtr<IMetaElement> repitched = config.prepareFrameMetadata(frame, 128);
        EXPECT_NE(repitched.get(), frame.get());
        EXPECT_EQ(repitched->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch()), 128u);
        EXPECT_EQ(frame->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch()), 76u);
    }

    // The colour temperature and tint overrides force a new element even at the same pitch; it
    // carries the overrides while the input frame keeps 5600.
    SharedPtr<IMetaElement> parameters = prepDebayerParameters();
    parameters->setPropertyAs(prepDebayerKeyColorTemperatureOverride(), uint32_t{3200});
    parameters->setPropertyAs(prepDebayerKeyTintOverride(), 1.5f);
    const PrepDebayerConfig config = makeConfig(BayerClip{}, parameters);
    const SharedPtr<IMetaElement> output = config.prepareFrameMetadata(frame, 76);
    EXPECT_NE(output.get(), frame.get());
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(Meta::metaKeyColorTemperature()), 3200u);
    EXPECT_EQ(output->getRequiredPropertyAs<float>(Meta::metaKeyWhiteBalanceTint()), 1.5f);
    EXPECT_EQ(frame->getRequiredPropertyAs<uint32_t>(Meta::metaKeyColorTemperature()), 5600u);
}

// The factory.

SharedPtr<PrepDebayerFactory> makeFactory()
{
    // Built with an empty argument; the status reports missing metadata, code 7, until setMetadata
    // succeeds.
    return SharedPtr<PrepDebayerFactory>(new PrepDebayerFactory({}));
}

TEST(PrepDebayerFactory, ValidatesBayerClipsAndReportsTheGen3TransferCurveAsItsStatus)
{
    const auto factory = makeFactory();
    EXPECT_EQ(factory->getStatus().getCode(), 7);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Missing Metadata");

    ASSERT_TRUE(factory->setMetadata(bayerDescriptor(gen3BayerClip())).isSuccess());
    EXPECT_TRUE(factory->isValid());
    // setParameters accepts Telu3 even for a Gen3 clip, but the factory's status turns to the code
    // 8 refusal and isValid becomes false.
    ASSERT_TRUE(factory->setParameters(parametersWith(prepDebayerKeyTransferCurveOverride(), "Telu3")).isSuccess());
    EXPECT_FALSE(factory->isValid());
    EXPECT_EQ(factory->getStatus().getCode(), 8);
    EXPECT_STREQ(factory->getStatus().getMessage(), "Only Telu4 output allowed for input with 'ImageProcessingGen3'.");

    // Clearing the parameters restores validity and leaves getParameters null.
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_TRUE(factory->isValid());
    EXPECT_EQ(factory->getParameters(), nullptr);
}

TEST(PrepDebayerFactory, RefusesPicturesThatAreNotBayer)
{
    BayerClip clip;
    // Only the pixel format differs from the default clip; setMetadata refuses it with code 6, and
    // the factory stays invalid.
    clip.pixelFormat = "monochrome/ushort";
    const auto factory = makeFactory();
    const Result result = factory->setMetadata(bayerDescriptor(clip));
    EXPECT_EQ(result.getCode(), 6);
    EXPECT_STREQ(result.getMessage(), "PrepDebayerTransform does not support 'monochrome/ushort' pixel format.");
    EXPECT_FALSE(factory->isValid());
}

TEST(PrepDebayerFactory, AnUnknownOutputLutIsRefusedAndTheParametersKept)
{
    const auto factory = makeFactory();
    ASSERT_TRUE(factory->setMetadata(bayerDescriptor(BayerClip{})).isSuccess());
    const SharedPtr<IMetaElement> accepted = parametersWith(prepDebayerKeyOutputLut(), "qlut_hw_in");
    ASSERT_TRUE(factory->setParameters(accepted).isSuccess());

    // The refused parameters are not adopted: the earlier accepted element stays and the factory
    // stays valid. The factory's message differs from the one the configuration throws for the
    // same name.
    const Result refused = factory->setParameters(parametersWith(prepDebayerKeyOutputLut(), "qlut_hw_out"));
    EXPECT_EQ(refused.getCode(), 7);
    EXPECT_STREQ(refused.getMessage(), "Invalid value qlut_hw_out for outputLut parameter");
    EXPECT_EQ(factory->getParameters(), accepted.get());
    EXPECT_TRUE(factory->isValid());
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::PrepDebayer
