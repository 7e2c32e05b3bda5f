// The debayer's factory: the overscan fit, the parameters the method forces, and which failures
// become its status.
#include "QuorImageSdkTransforms/Common/Debayer/DebayerFactory.h"

#include "DebayerTestInput.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace QuorImageSdkTransforms::Common::Debayer {
namespace {

using namespace TestSupport;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// The factory is released through its own destroy() rather than delete, so each test's unique_ptr
// goes through this deleter when it leaves scope.
struct FactoryDeleter {
    void operator()(DebayerFactory* factory) const { factory->destroy(); }
};
using FactoryPtr = std::unique_ptr<DebayerFactory, FactoryDeleter>;

// Each call builds a separate factory from an empty argument, so no state carries over from one
// case or test to the next.
FactoryPtr makeFactory()
{
    return FactoryPtr(new DebayerFactory({}));
}

// Turns a Result into a Failure holding its code and message, so a whole result can be compared
// with EXPECT_EQ in one step.
Failure failureOf(const Result& result)
{
    return {result.getCode(), result.getMessage()};
}

// The horizontal overscan defaults to 6, the same margin as the "six on every side" case. The
// proxy and vemo7Hw cases pass 10 to show that the method overrides it.
SharedPtr<IMetaElement> methodParameters(const char* method, uint32_t horizontalOverscan = 6)
{
    auto element = QuorImageSdk::Metadata::createMetaElement(debayerParametersTag());
    element->setPropertyAs(debayerKeyDebayerMethod(), method);
    element->setPropertyAs(debayerKeyRequiredHorizontalOverscan(), horizontalOverscan);
    return element;
}

TEST(DebayerFactory, TheDisplayWindowMustLeaveRoomForTheOverscan)
{
    struct Case {
        const char* name;
        DebayerPicture picture;
        // An empty string means the case must leave the factory valid with a success status.
        // Otherwise the factory must hold code 8 with exactly this message.
        std::string_view failure; // empty: valid
    };
    // Each case shrinks one dimension of the default picture. Offsets 5 and 4 fall below six, and
    // stored sizes 4094 and 2158 leave too little room. The last case breaks the width and the x
    // offset together, and only the width is reported, so the width is checked before the offset.
    const Case cases[] = {
        {"six on every side", {}, ""},
        {"stored width", {.storedWidth = 4094}, "StoredWidth '4094' is too small to contain debayer overscan."},
        {"stored height", {.storedHeight = 2158}, "StoredHeight '2158' is too small to contain debayer overscan."},
        {"display x offset", {.displayXOffset = 5}, "DisplayXOffset '5' is too small to contain debayer overscan."},
        {"display y offset", {.displayYOffset = 4}, "DisplayYOffset '4' is too small to contain debayer overscan."},
        {"width before offset",
         {.storedWidth = 4094, .displayXOffset = 5},
         "StoredWidth '4094' is too small to contain debayer overscan."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FactoryPtr factory = makeFactory();
        // setMetadata succeeds even when the overscan does not fit. The misfit shows up only in
        // isValid() and getStatus().
        EXPECT_TRUE(factory->setMetadata(debayerInput(gen2Clip(), c.picture)).isSuccess());
        EXPECT_EQ(factory->isValid(), c.failure.empty());
        EXPECT_EQ(failureOf(factory->getStatus()),
                  (c.failure.empty() ? Failure{} : Failure{8, std::string(c.failure)}));
    }

    // The proxy needs no overscan.
    const FactoryPtr proxy = makeFactory();
    ASSERT_TRUE(proxy->setParameters(methodParameters("proxy4x4")).isSuccess());
    // An x offset of 0 with a display width of 4096 leaves no margin at all, yet the proxy method
    // is valid.
    EXPECT_TRUE(proxy->setMetadata(debayerInput(gen2Clip(), {.displayXOffset = 0, .displayWidth = 4096})).isSuccess());
    EXPECT_TRUE(proxy->isValid());
}

TEST(DebayerFactory, ADescriptorNoOutputCanBeFormedFromBecomesTheStatus)
{
    auto belowTheRange = debayerInput(gen2Clip());
    // -2147483647 is one above the lowest int32 value, and it is rejected only for being negative.
    belowTheRange->setPropertyAs(QuorImageSdk::Metadata::metaKeySampledHeight(), int32_t{-2147483647});
    const std::pair<SharedPtr<IMetaElement>, std::string> cases[] = {
        {belowTheRange, "SampledHeight '-2147483647' is negative."},
        {debayerInput(gen3Clip(p4m1Mxnd()), {.maxSampleValue = 0}),
         "maxSampleValue '0' of 'ImageProcessingGen3' gives the maximum signal value 0, which clamps every sample to "
         "0."},
    };
    for (const auto& [descriptor, failure] : cases) {
        SCOPED_TRACE(failure);
        const FactoryPtr factory = makeFactory();
        // As with the overscan, a descriptor from which no output can be formed is still accepted
        // by setMetadata. The failure is held as status code 8.
        EXPECT_TRUE(factory->setMetadata(descriptor).isSuccess());
        EXPECT_FALSE(factory->isValid());
        EXPECT_EQ(failureOf(factory->getStatus()), (Failure{8, failure}));
    }
}

TEST(DebayerFactory, AnOddSizeIsReturnedAndLeavesTheStatus)
{
    const FactoryPtr factory = makeFactory();
    ASSERT_TRUE(factory->setMetadata(debayerInput(gen2Clip())).isSuccess());
    ASSERT_TRUE(factory->isValid());
    // An odd stored width of 4097 is refused as code 7 and returned by setMetadata. It does not
    // become the status.
    EXPECT_EQ(failureOf(factory->setMetadata(debayerInput(gen2Clip(), {.storedWidth = 4097}))),
              (Failure{7, "Height & Width of image must be even for debayer to work!"}));
    EXPECT_TRUE(factory->getStatus().isSuccess());
    // After the refused call, the status and validity from the earlier even-sized descriptor are
    // left as they were.
    EXPECT_TRUE(factory->isValid());
}

TEST(DebayerFactory, TheMaterialDecidesWhichMethodsAreValid)
{
    const FactoryPtr gen3 = makeFactory();
    // Parameters are set before the metadata, so the method is checked against the material only
    // once the descriptor arrives.
    ASSERT_TRUE(gen3->setParameters(methodParameters("vemo5Sw")).isSuccess());
    EXPECT_TRUE(gen3->setMetadata(debayerInput(gen3Clip(p4m1Mxnd()))).isSuccess());
    EXPECT_FALSE(gen3->isValid());
    EXPECT_EQ(failureOf(gen3->getStatus()),
              (Failure{8, "DebayerMethod 'vemo5Sw' is not allowed for processing model 'ImageProcessingGen3'."}));
    // A method the material allows makes the factory valid again.
    EXPECT_TRUE(gen3->setParameters(methodParameters("vemo7Hw")).isSuccess());
    EXPECT_TRUE(gen3->isValid());

    const FactoryPtr gen2 = makeFactory();
    ASSERT_TRUE(gen2->setParameters(methodParameters("vemo5Sw")).isSuccess());
    EXPECT_TRUE(gen2->setMetadata(debayerInput(gen2Clip())).isSuccess());
    // The same vemo5Sw method that gen3 material refuses is valid for gen2 material.
    EXPECT_TRUE(gen2->isValid());
}

TEST(DebayerFactory, TheMethodForcesTheOverscanAndAlignmentParameters)
{
    struct Case {
        const char* name;
        SharedPtr<IMetaElement> given;
        std::array<uint32_t, 4> expected; // horizontal, vertical overscan; width, height alignment
    };
    auto numericMethod = QuorImageSdk::Metadata::createMetaElement(debayerParametersTag());
    // The method is given as a number, and a width alignment of 4 is also given. The expected {6,
    // 6, 2, 2} shows the given alignment is overridden, just as for vemo7Hw.
    numericMethod->setPropertyAs(debayerKeyDebayerMethod(), 4u);
    numericMethod->setPropertyAs(debayerKeyRequiredStoredWidthAlignment(), 4u);
    const Case cases[] = {
        {"proxy", methodParameters("proxy4x4", 10), {0, 0, 4, 4}},
        {"vemo7Hw", methodParameters("vemo7Hw", 10), {6, 6, 2, 2}},
        {"a method that is no text", numericMethod, {6, 6, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FactoryPtr factory = makeFactory();
        ASSERT_TRUE(factory->setParameters(c.given).isSuccess());
        const IMetaElement& effective = *factory->getParameters();
        EXPECT_EQ((std::array<uint32_t, 4>{
                      effective.getRequiredPropertyAs<uint32_t>(debayerKeyRequiredHorizontalOverscan()),
                      effective.getRequiredPropertyAs<uint32_t>(debayerKeyRequiredVerticalOverscan()),
                      effective.getRequiredPropertyAs<uint32_t>(debayerKeyRequiredStoredWidthAlignment()),
                      effective.getRequiredPropertyAs<uint32_t>(debayerKeyRequiredStoredHeightAlignment())}),
                  c.expected);
        // The given element itself is left as it was.
        EXPECT_NE(factory->getParameters(), c.given.get());
        // The sharpness was never set in any given element, so the effective parameters are the
        // defaults with the given values applied on top.
        EXPECT_EQ(effective.getRequiredPropertyAs<uint32_t>(debayerKeyVemo5SwSharpnessBlue()), 50u);
    }

    const FactoryPtr factory = makeFactory();
    // The pointer to the default parameters is kept so that it can be compared after a reset.
    IMetaElement* defaults = factory->getParameters();
    ASSERT_TRUE(factory->setParameters(methodParameters("proxy4x4")).isSuccess());
    // Passing an empty element goes back to the very same default object, not to a new copy of it.
    ASSERT_TRUE(factory->setParameters({}).isSuccess());
    EXPECT_EQ(factory->getParameters(), defaults);
}

TEST(DebayerFactory, TheProxyOutputIsAQuarterOfTheDisplayWindow)
{
    const FactoryPtr factory = makeFactory();
    ASSERT_TRUE(factory->setParameters(methodParameters("proxy4x4")).isSuccess());
    ASSERT_TRUE(
        factory->setMetadata(debayerInput(gen2Clip(), {.displayXOffset = 7, .displayWidth = 4085})).isSuccess());
    SharedPtr<IMetaElement> output;
    ASSERT_TRUE(factory->getOutputCapability(0, output).isSuccess());
    // The proxy output is a quarter of the display window, rounded up: 4085 / 4 = 1021.25, which
    // gives 1022. The x offset of 7 does not enter into it.
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(QuorImageSdk::Metadata::metaKeyStoredWidth()), 1022);
    EXPECT_EQ(output->getRequiredPropertyAs<int32_t>(QuorImageSdk::Metadata::metaKeyStoredHeight()), 537);
    // Only capability index 0 exists. Index 1 returns code 4.
    EXPECT_EQ(failureOf(factory->getOutputCapability(1, output)),
              (Failure{4, "Debayer: Invalid output capability index."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::Debayer
