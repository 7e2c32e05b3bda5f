// The QUORCORE reconstruction configuration without an image core: the half-size checks of the
// base image, the picture window with overrides, overscan and proxy scaling, the windows it
// refuses, the output descriptor and the output frame metadata.
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorcoreReconstructionTestPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {
namespace {

using namespace QuorImageSdk::Metadata;
using namespace TestSupport;
using QuorImageSdk::SharedPtr;

using Config = QuorcoreReconstructionConfig;

// The false form builds only the geometry and output metadata, without an image core.
Config makeConfig(const SharedPtr<IMetaElement>& descriptor, const SharedPtr<IMetaElement>& parameters)
{
    return Config(SharedPtr<IMetaElement>(descriptor), SharedPtr<IMetaElement>(parameters), false);
}

// Yields Failure{} when the constructor does not throw, which is how passing descriptors are
// checked.
Failure configFailure(const SharedPtr<IMetaElement>& descriptor, const SharedPtr<IMetaElement>& parameters)
{
    return thrownFailure([&] { makeConfig(descriptor, parameters); });
}

// A 64 x 32 picture whose sampled window of 40 x 20 lies at (x, y).
SharedPtr<IMetaElement> windowAt(uint32_t x, uint32_t y)
{
    // The picture is stored 64 × 32, and its 40 × 20 sampled window starts at (x, y).
    return quorcoreDescriptor({64, 32, x, y, 40, 20});
}

// The field order that the expected windows in the cases below are written in.
std::vector<int32_t> windowValues(const QuorcoreReconstructionWindow& w)
{
    return {w.srcLeft, w.srcRight, w.srcTop, w.srcBottom, w.padLeft, w.padRight, w.padTop, w.padBottom};
}

TEST(QuorcoreReconstructionConfig, TheBaseImageMustBeHalfThePictureInEveryValue)
{
    // A full-frame 4608 × 2592 picture whose base values are each half passes, even with no
    // parameters.
    const auto passing = quorcoreDescriptor({4608, 2592, 0, 0, 4608, 2592});
    EXPECT_EQ(configFailure(passing, {}), Failure{});

    struct Case {
        const char* key;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"baseImageStoredWidth", 2305, "Stored Base Image Width must be half the Stored Image Width!"},
        {"baseImageStoredHeight", 1295, "Stored Base Image Height must be half the Stored Image Height!"},
        {"baseImageSampledWidth", 0, "Sampled Base Image Width must be half the Sampled Image Width!"},
        {"baseImageSampledHeight", 1297, "Sampled Base Image Height must be half the Sampled Image Height!"},
    };
    for (const Case& c : cases) {
        // Each case clones the passing descriptor and breaks one value: 2305, 1295 and 1297 are
        // one off half, and 0 is far off.
        auto descriptor = passing->clone(nullptr);
        descriptor->setPropertyAs(c.key, c.value);
        EXPECT_EQ(configFailure(descriptor, quorcoreParameters()), (Failure{6, c.message})) << c.key;
    }

    // The first failing check in the order of the checks is reported.
    auto both = passing->clone(nullptr);
    both->setPropertyAs(metaKeyBaseImageSampledWidth(), uint32_t{1});
    both->setPropertyAs(metaKeyBaseImageStoredHeight(), uint32_t{1});
    // Of the two broken values, the stored height check runs before the sampled width check.
    EXPECT_EQ(configFailure(both, {}).message, "Stored Base Image Height must be half the Stored Image Height!");
}

TEST(QuorcoreReconstructionConfig, TheOffsetChecksApplyOnlyToNonZeroOffsets)
{
    auto zero = quorcoreDescriptor();
    zero->setPropertyAs(metaKeyBaseImageSampledXOffset(), uint32_t{7});
    zero->setPropertyAs(metaKeyBaseImageSampledYOffset(), uint32_t{9});
    // The picture's sampled offsets are zero here, so the base offsets 7 and 9 are not compared at
    // all.
    EXPECT_EQ(configFailure(zero, {}), Failure{});

    auto x = quorcoreDescriptor({64, 32, 4, 2, 40, 20});
    // A picture X offset of 4 needs a base X offset of 2; 3 is refused with code 6.
    x->setPropertyAs(metaKeyBaseImageSampledXOffset(), uint32_t{3});
    EXPECT_EQ(configFailure(x, {}),
              (Failure{6, "Sampled Base Image X-Offset must be half the Sampled Image X-Offset!"}));
    auto y = quorcoreDescriptor({64, 32, 4, 2, 40, 20});
    // A base Y offset of 0 is still checked once the picture's Y offset (2) is non-zero.
    y->setPropertyAs(metaKeyBaseImageSampledYOffset(), uint32_t{0});
    EXPECT_EQ(configFailure(y, {}),
              (Failure{6, "Sampled Base Image Y-Offset must be half the Sampled Image Y-Offset!"}));
}

TEST(QuorcoreReconstructionConfig, WithoutParametersTheOutputIsEmpty)
{
    // With no parameters, nothing is derived: the proxy mode is "" rather than "none", the window
    // is all zeros, and the output is 0 × 0.
    const Config config = makeConfig(windowAt(4, 2), {});
    EXPECT_EQ(config.proxyMode(), "");
    EXPECT_EQ(windowValues(config.window()), std::vector<int32_t>(8, 0));
    const auto output = config.createOutputDescriptor();
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyStoredWidth()), 0u);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyStoredHeight()), 0u);
}

TEST(QuorcoreReconstructionConfig, TheWindowIsTheSampledPictureWithItsOverscan)
{
    struct Case {
        const char* name;
        SharedPtr<IMetaElement> descriptor;
        int32_t overscanX;
        int32_t overscanY;
        std::vector<int32_t> window; // srcLeft, srcRight, srcTop, srcBottom, then the four pads
    };
    // For example, window (2, 2) with overscan 4: left 2-4 = -2 is clamped to 0 with pad 2, and
    // right 2+40+4 = 46. Window (24, 12) with overscan 4, 2 reaches right 68 and bottom 34, which
    // clamp to 64 and 32 with pads 4 and 2. When sampled equals stored, the window starts at 0
    // whatever the offsets.
    const Case cases[] = {
        {"pads where the image ends", windowAt(2, 2), 4, 4, {0, 46, 0, 26, 2, 0, 2, 0}},
        {"overscan from the image", windowAt(10, 6), 4, 4, {6, 54, 2, 30, 0, 0, 0, 0}},
        {"right and bottom edges", windowAt(24, 12), 4, 2, {20, 64, 10, 32, 0, 4, 0, 2}},
        {"sampled is stored: origin", quorcoreDescriptor({64, 32, 6, 4, 64, 32}), 2, 0, {0, 64, 0, 32, 2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        const Config config = makeConfig(
            c.descriptor, quorcoreParameters({{"horizontalOverscan", c.overscanX}, {"verticalOverscan", c.overscanY}}));
        EXPECT_EQ(windowValues(config.window()), c.window) << c.name;
        // Output width is the window plus overscan on both sides, e.g. 40 + 2·4 = 48, which equals
        // the source span plus pads (46 − 0 + 2).
        EXPECT_EQ(config.window().outputWidth(), config.windowWidth() + 2 * c.overscanX) << c.name;
        EXPECT_EQ(config.window().outputHeight(), config.windowHeight() + 2 * c.overscanY) << c.name;
        // Any parameters at all make the default proxy mode "none".
        EXPECT_EQ(config.proxyMode(), "none") << c.name;
    }
}

TEST(QuorcoreReconstructionConfig, OverridesMoveAndResizeTheWindow)
{
    // The offsets are relative to the sampled window: left 4+6 = 10, right 10+30 = 40, top 2-2 =
    // 0, bottom 0+12 = 12.
    const Config config = makeConfig(windowAt(4, 2), quorcoreParameters({{"displayXOffsetOverride", 6},
                                                                         {"displayYOffsetOverride", -2},
                                                                         {"displayWidthOverride", 30},
                                                                         {"displayHeightOverride", 12}}));
    EXPECT_EQ(windowValues(config.window()), (std::vector<int32_t>{10, 40, 0, 12, 0, 0, 0, 0}));
    EXPECT_EQ(config.windowWidth(), 30);
    EXPECT_EQ(config.windowHeight(), 12);
    EXPECT_EQ(config.displayXOffsetOverride(), 6);
    EXPECT_EQ(config.displayYOffsetOverride(), -2);
}

TEST(QuorcoreReconstructionConfig, ProxyModesScaleThePictureAndTheBaseImage)
{
    const auto descriptor = quorcoreDescriptor({4608, 2592, 0, 0, 4608, 2592});
    struct Case {
        const char* mode;
        uint32_t baseWidth;
        uint32_t baseHeight;
        int32_t width;
        int32_t height;
        int32_t offsetX;
    };
    // Offsets are divided and truncated, and the right edge is (offset + width) divided: fullBase
    // gives 10/2 = 5 and 4608/2 = 2304, halfBase 10/4 = 2 and 1152, quarterBase 1 and 576. The
    // base image is halved only by halfBase and quartered by quarterBase.
    for (const Case& c : {Case{"none", 2304, 1296, 4608, 2592, 10}, Case{"fullBase", 2304, 1296, 2304, 1296, 5},
                          Case{"halfBase", 1152, 648, 1152, 648, 2}, Case{"quarterBase", 576, 324, 576, 324, 1}}) {
        auto parameters = quorcoreParameters({{"displayXOffsetOverride", 10}, {"displayWidthOverride", 4598}});
        parameters->setPropertyAs(quorcoreReconstructionKeyProxyMode(), c.mode);
        const Config config = makeConfig(descriptor, parameters);
        EXPECT_EQ(config.proxyMode(), c.mode);
        EXPECT_EQ(config.baseImageStoredWidth(), c.baseWidth) << c.mode;
        EXPECT_EQ(config.baseImageStoredHeight(), c.baseHeight) << c.mode;
        EXPECT_EQ(config.window().srcRight, c.width) << c.mode;
        EXPECT_EQ(config.windowHeight(), c.height) << c.mode;
        // The returned override is the scaled value, not the 10 that was set.
        EXPECT_EQ(config.displayXOffsetOverride(), c.offsetX) << c.mode;
        EXPECT_EQ(config.window().srcLeft, c.offsetX) << c.mode;
    }
}

TEST(QuorcoreReconstructionConfig, AProxyModeThatIsNotTextMeansNone)
{
    // An integer proxy mode is ignored as if absent, so the full 64-wide output is kept.
    auto parameters = quorcoreParameters({{"proxyMode", 2}});
    const Config config = makeConfig(quorcoreDescriptor(), parameters);
    EXPECT_EQ(config.proxyMode(), "none");
    EXPECT_EQ(config.window().outputWidth(), 64);
}

TEST(QuorcoreReconstructionConfig, RefusesWindowsItCannotDevelop)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> values;
        const char* proxyMode;
        int code;
    };
    // Against the 64 × 32 picture with its window at (4, 2): an X override of -6 starts at -2, a
    // height of 14 more ends at 36 > 32, a width of 61 ends at 65, overscan -20 leaves 40 − 40 = 0
    // columns, and an X override of 1 or a vertical overscan of 1 starts at an odd 5 or 1. Window
    // faults are code 8; a pad at least the picture's size is code 7.
    const Case cases[] = {
        {"empty width", {{"displayWidthOverride", 0}}, nullptr, 8},
        {"negative height", {{"displayHeightOverride", -4}}, nullptr, 8},
        {"left of the picture", {{"displayXOffsetOverride", -6}}, nullptr, 8},
        {"below the picture", {{"displayYOffsetOverride", 14}}, nullptr, 8},
        {"wider than the picture", {{"displayWidthOverride", 61}}, nullptr, 8},
        {"outside the scaled picture", {{"displayWidthOverride", 62}}, "halfBase", 8},
        {"overscan swallowing the output", {{"horizontalOverscan", -20}}, nullptr, 8},
        {"odd start", {{"displayXOffsetOverride", 1}}, nullptr, 8},
        {"odd start after overscan", {{"verticalOverscan", 1}}, nullptr, 8},
        {"pad as wide as the picture", {{"displayXOffsetOverride", -4}, {"horizontalOverscan", 64}}, nullptr, 7},
        {"pad as high as the picture", {{"verticalOverscan", 22}}, "fullBase", 7},
    };
    for (const Case& c : cases) {
        auto parameters = quorcoreParameters();
        for (const auto& [key, value] : c.values) {
            parameters->setPropertyAs(key, value);
        }
        // Leaving the mode unset keeps the default "none".
        if (c.proxyMode) {
            parameters->setPropertyAs(quorcoreReconstructionKeyProxyMode(), c.proxyMode);
        }
        EXPECT_EQ(configFailure(windowAt(4, 2), parameters).code, c.code) << c.name;
    }

    // A pad one column narrower than the picture it mirrors fits.
    EXPECT_EQ(
        configFailure(windowAt(4, 2), quorcoreParameters({{"displayXOffsetOverride", -4}, {"horizontalOverscan", 63}})),
        Failure{});

    auto unknown = quorcoreParameters();
    unknown->setPropertyAs(quorcoreReconstructionKeyProxyMode(), "eighthBase");
    // An unknown mode name is refused with code 8, and the name is quoted in the message.
    EXPECT_EQ(configFailure(windowAt(4, 2), unknown), (Failure{8, "Invalid proxyMode 'eighthBase'."}));
}

TEST(QuorcoreReconstructionConfig, AProxyWindowMayStartAtAnOddPosition)
{
    auto parameters = quorcoreParameters({{"displayXOffsetOverride", 2}});
    parameters->setPropertyAs(quorcoreReconstructionKeyProxyMode(), "fullBase");
    // In fullBase the start (4+2)/2 = 3 is odd but allowed, and the top is 2/2 = 1.
    const Config config = makeConfig(windowAt(4, 2), parameters);
    EXPECT_EQ(config.window().srcLeft, 3);
    EXPECT_EQ(config.window().srcTop, 1);
}

TEST(QuorcoreReconstructionConfig, TheOutputDescriptorIsAnRgbFloatPictureOfTheOutputSize)
{
    auto descriptor = windowAt(4, 2);
    descriptor->setPropertyAs("clipName", "A001");
    const Config config = makeConfig(descriptor, quorcoreParameters({{"horizontalOverscan", 4},
                                                                     {"verticalOverscan", 2},
                                                                     {"displayXOffsetOverride", 2},
                                                                     {"displayYOffsetOverride", -2}}));
    // Output is 40 + 2·4 = 48 by 20 + 2·2 = 24, and sampled equals stored at offset 0. The display
    // rectangle is the window inside the overscan (offset 4, 2, size 40 × 20), the crop offsets
    // carry the overrides 2 and -2, and other descriptor values such as clipName are copied.
    const auto output = config.createOutputDescriptor();
    EXPECT_STREQ(output->getTag(), "uncompressedPictureTrackDescriptor");
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyStoredWidth()), 48u);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyStoredHeight()), 24u);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeySampledXOffset()), 0);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeySampledYOffset()), 0);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeySampledWidth()), 48u);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeySampledHeight()), 24u);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset()), 4);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset()), 2);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth()), 40);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight()), 20);
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>(metaKeyPixelFormat()), "rgb/float/interleaved");
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyCropOffsetX()), 2);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(metaKeyCropOffsetY()), -2);
    EXPECT_EQ(output->getRequiredPropertyAs<std::string>("clipName"), "A001");
    // 32 is half the 64-wide stored picture, not the output width.
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyBaseImageStoredWidth()), 32u);
    const IMetaElement* colorSpace = output->getSubElement(metaTagColorSpace(), 0);
    ASSERT_NE(colorSpace, nullptr);
    EXPECT_EQ(colorSpace->getRequiredPropertyAs<std::string>(metaKeyTransferCurve()), "Telu4");
}

TEST(QuorcoreReconstructionConfig, TheOutputFrameMetadataDropsTheDecodingValues)
{
    const Config config = makeConfig(quorcoreDescriptor(), quorcoreParameters());
    auto frame = createMetaElement(metaTagQuorRawFrameCaptureSet());
    frame->setPropertyAs(metaKeyPitch(), uint64_t{384});
    frame->setPropertyAs("frameNumber", uint32_t{17});
    frame->addSubElement("lens")->setPropertyAs("focalLength", 35.0f);
    frame->addSubElement(metaTagInternal())->setPropertyAs("detailOffset", uint32_t{6144});

    // The given 1024 replaces the input's 384 pitch, and is stored as a 32-bit value.
    const auto output = config.createOutputFrameMetadata(*frame, 1024);
    EXPECT_STREQ(output->getTag(), "uncompressedFrameCaptureSet");
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(metaKeyPitch()), 1024u);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>("frameNumber"), 17u);
    // Only the internal sub-element is dropped; other properties and sub-elements such as the lens
    // are kept.
    EXPECT_EQ(output->getSubElementCount(metaTagInternal()), 0u);
    EXPECT_EQ(output->getSubElementCount("lens"), 1u);
    // The input keeps its values.
    EXPECT_EQ(frame->getSubElementCount(metaTagInternal()), 1u);
    EXPECT_EQ(frame->getRequiredPropertyAs<uint64_t>(metaKeyPitch()), 384u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
