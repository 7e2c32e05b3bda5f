// The debayer's configuration and output descriptor: method by material, overscan, proxy weights
// and the inputs it refuses.
#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"

#include "CicTestMetadata.h"
#include "DebayerTestInput.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerOutputDescriptor.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "TestClips.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common::Debayer {
namespace {

using namespace TestSupport;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// Starts from the default parameters of the debayer transform kind and sets the method only when
// one is given, so a null method tests the material-dependent default.
SharedPtr<IMetaElement> parameters(const char* method = nullptr)
{
    auto element = makeDefaultParameters(transformTraits(TransformKind::Debayer));
    if (method) {
        element->setPropertyAs(debayerKeyDebayerMethod(), method);
    }
    return element;
}

// The factory's parameters for a method: the overscan keys follow it.
SharedPtr<IMetaElement> effectiveParameters(const char* method)
{
    auto element = parameters(method);
    // proxy4x4 gets no overscan and every other method 6 pixels per side; the geometry tests below
    // rely on this, for example 4096 stored minus 2 x 6 gives the 4084 output width.
    const uint32_t overscan = std::string(method) == debayerMethodProxy4x4() ? 0u : 6u;
    element->setPropertyAs(debayerKeyRequiredHorizontalOverscan(), overscan);
    element->setPropertyAs(debayerKeyRequiredVerticalOverscan(), overscan);
    return element;
}

DebayerConfig makeConfig(SharedPtr<IMetaElement> descriptor, SharedPtr<IMetaElement> params)
{
    return DebayerConfig(std::move(descriptor), std::move(params));
}

// Records every maximum-signal-value request and answers it with a fixed value or code.
struct SignalRequests {
    // Each (signal type, sample value) pair passed to getMaximumSignalValue, in call order.
    std::vector<std::pair<int, unsigned>> seen;
    // Returned as the core's status for every request; nonzero makes the request fail.
    int code = 0;
};

// Wraps a real core class and overrides only getMaximumSignalValue, answering 1000 plus the type
// so the launch config shows which type was asked for, e.g. type 211 gives 1211. Only a reference
// to the SignalRequests is kept, so it must outlive the core.
template <typename Core>
class RecordingSignalCore final : public Core {
public:
    // Forwards the remaining arguments by value to the wrapped core's constructor.
    template <typename... Args>
    RecordingSignalCore(SignalRequests& requests, Args... args)
        : Core(args...)
        , m_requests(requests)
    {
    }
    int getMaximumSignalValue(int type, unsigned value, unsigned& out) const override
    {
        m_requests.seen.emplace_back(type, value);
        out = 1000 + static_cast<unsigned>(type);
        return m_requests.code;
    }

private:
    SignalRequests& m_requests;
};

// The factory builds a recording Quor3 core from the camera type for generation 1 and a recording
// Quor2 core with the extra argument 2 for any other generation; the lambda captures requests by
// reference, so the caller keeps it alive beside the returned override.
CicManager::ScopedCoreOverride recordSignalRequests(SignalRequests& requests)
{
    return CicManager::ScopedCoreOverride(
        [&requests](int32_t generation, int cameraType) -> std::unique_ptr<camera_image_core::CameraImageCore> {
            if (generation == 1) {
                return std::make_unique<RecordingSignalCore<camera_image_core::Quor3SDKImageCore>>(requests,
                                                                                                   cameraType);
            }
            return std::make_unique<RecordingSignalCore<camera_image_core::Quor2SDKImageCore>>(requests, cameraType, 2);
        });
}

TEST(DebayerConfig, TheMethodFollowsTheMaterialAndChoosesTheSignalType)
{
    struct Case {
        const char* name;
        std::string clip;
        const char* method; // null: none given
        std::string expectedMethod;
        int signalType;
    };
    // The default method is vemo7Sw for Gen3 material and vemo5Sw for the others; vemo7Sw requests
    // signal type 211 and vemo5Sw and vemo7Hw type 210. Exactly one request is made, with the
    // descriptor's maxSampleValue, and its answer becomes maxSignalValue.
    const Case cases[] = {
        {"third generation defaults to vemo7Sw", gen3Clip(p4m1Mxnd()), nullptr, "vemo7Sw", 211},
        {"second generation defaults to vemo5Sw", gen2Clip(), nullptr, "vemo5Sw", 210},
        {"first generation defaults to vemo5Sw", gen1Clip(), nullptr, "vemo5Sw", 210},
        {"vemo7Hw takes the other type", gen3Clip(p4m1Mxnd()), "vemo7Hw", "vemo7Hw", 210},
        {"second generation takes any method", gen2Clip(), "vemo7Sw", "vemo7Sw", 211},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignalRequests requests;
        const auto override = recordSignalRequests(requests);
        const DebayerConfig config = makeConfig(debayerInput(c.clip, {.maxSampleValue = 4500}), parameters(c.method));
        EXPECT_EQ(config.getDebayerMethod(), c.expectedMethod);
        EXPECT_EQ(requests.seen, (std::vector<std::pair<int, unsigned>>{{c.signalType, 4500u}}));
        EXPECT_EQ(config.getLaunchConfig().maxSignalValue, 1000 + c.signalType);
    }
}

TEST(DebayerConfig, EachMethodNameParsesToItsOwnMethod)
{
    // Names are matched exactly: a capital letter, a trailing space or an empty name give
    // Unsupported rather than an exception.
    const std::pair<const char*, DebayerMethod> cases[] = {
        {"vemo5Hw", DebayerMethod::Vemo5Hw},      {"vemo5Sw", DebayerMethod::Vemo5Sw},
        {"vemo7Hw", DebayerMethod::Vemo7Hw},      {"vemo7Sw", DebayerMethod::Vemo7Sw},
        {"proxy4x4", DebayerMethod::Proxy4x4},    {"Proxy4x4", DebayerMethod::Unsupported},
        {"vemo7Sw ", DebayerMethod::Unsupported}, {"", DebayerMethod::Unsupported},
    };
    for (const auto& [name, method] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(toDebayerMethod(name), method);
    }
    // The configuration keeps the parsed method beside the text it was given.
    EXPECT_EQ(makeConfig(debayerInput(gen2Clip()), parameters("vemo5Hw")).getMethod(), DebayerMethod::Vemo5Hw);
    // On second-generation material an unknown name is kept as Unsupported instead of being
    // refused; only Gen3 material rejects it, as the refusal table below shows.
    EXPECT_EQ(makeConfig(debayerInput(gen2Clip()), parameters("foo")).getMethod(), DebayerMethod::Unsupported);
}

TEST(DebayerConfig, TheRealCoresLimitTheSignalByType)
{
    // With the real cores Gen3 answers per signal type, 4087 for vemo7Sw and 4083 for vemo7Hw,
    // while the Gen2 core answers 4095 even for a maxSampleValue of 3000.
    const auto vemo7Sw = makeConfig(debayerInput(gen3Clip(p4m1Mxnd())), parameters());
    EXPECT_EQ(vemo7Sw.getLaunchConfig().maxSignalValue, 4087);
    const auto vemo7Hw = makeConfig(debayerInput(gen3Clip(p4m1Mxnd())), parameters("vemo7Hw"));
    EXPECT_EQ(vemo7Hw.getLaunchConfig().maxSignalValue, 4083);
    const auto gen2 = makeConfig(debayerInput(gen2Clip(), {.maxSampleValue = 3000}), parameters());
    EXPECT_EQ(gen2.getLaunchConfig().maxSignalValue, 4095);
    // The earlier cores answer 4095 whatever the descriptor says, so 0 leaves them a signal.
    const auto gen2Zero = makeConfig(debayerInput(gen2Clip(), {.maxSampleValue = 0}), parameters());
    EXPECT_EQ(gen2Zero.getLaunchConfig().maxSignalValue, 4095);
}

TEST(DebayerConfig, GeometryAndOverscanReachTheLaunchConfig)
{
    // With 6 pixels of overscan per side the display is the stored size less 12, so 4096 x 2160
    // becomes 4084 x 2148; the default grbg input gives cfaPattern 0 and sharpness 100, 100 and 50
    // for red, green and blue.
    const auto vemo = makeConfig(debayerInput(gen2Clip(), {.displayXOffset = 7}), effectiveParameters("vemo5Sw"));
    const DebayerLaunchConfig& launch = vemo.getLaunchConfig();
    EXPECT_EQ(launch.storedWidth, 4096);
    EXPECT_EQ(launch.storedHeight, 2160);
    EXPECT_EQ(launch.displayWidth, 4084);
    EXPECT_EQ(launch.displayHeight, 2148);
    EXPECT_EQ(launch.overscanX, 6);
    EXPECT_EQ(launch.overscanY, 6);
    EXPECT_EQ(launch.cfaPattern, 0);
    EXPECT_EQ(launch.sharpnessRed, 100u);
    EXPECT_EQ(launch.sharpnessGreen, 100u);
    EXPECT_EQ(launch.sharpnessBlue, 50u);
    EXPECT_FALSE(vemo.isMonochrome());

    // The proxy path skips the display offsets, rounded down to the mosaic's phase.
    const auto proxy = makeConfig(debayerInput(gen2Clip(), {.displayXOffset = 7, .displayYOffset = 10}),
                                  effectiveParameters("proxy4x4"));
    // Worked through: offsets 7 and 10 give an overscan of 6 and 10, each offset rounded down to
    // an even number.
    EXPECT_EQ(proxy.getLaunchConfig().overscanX, 6);
    EXPECT_EQ(proxy.getLaunchConfig().overscanY, 10);
}

TEST(DebayerConfig, ProxyTablesWeighEachColoursSitesAndSumToOne)
{
    const struct {
        const char* pixelFormat;
        int red;  // top-left site of red in the 2x2 quad (row * 2 + column)
        int blue; // the same for blue
    } patterns[] = {
        {"bayer/grbg/ushort", 1, 2},
        {"bayer/gbrg/ushort", 2, 1},
        {"bayer/rggb/ushort", 0, 3},
        {"bayer/bggr/ushort", 3, 0},
    };
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.pixelFormat);
        const auto config = makeConfig(debayerInput(gen2Clip(), {.pixelFormat = pattern.pixelFormat}), parameters());
        const DebayerProxyWeights& weights = config.getProxyWeights();
        // The 4x4 tables are row-major; index / 4 % 2 and index % 2 give the row and column
        // parity, so site is the position inside the 2x2 quad, e.g. index 9 (row 2, column 1) is
        // site 1, red in grbg. Each colour must be nonzero exactly on its own sites.
        for (int index = 0; index < 16; ++index) {
            const int site = (index / 4 % 2) * 2 + index % 2;
            EXPECT_EQ(weights.red[index] != 0.0f, site == pattern.red) << index;
            EXPECT_EQ(weights.blue[index] != 0.0f, site == pattern.blue) << index;
            EXPECT_EQ(weights.green[index] != 0.0f, site != pattern.red && site != pattern.blue) << index;
        }
        // Each colour's sixteen weights must sum to 1 within 1e-6.
        for (const auto* table : {&weights.red, &weights.green, &weights.blue}) {
            EXPECT_NEAR(std::accumulate(table->begin(), table->end(), 0.0), 1.0, 1e-6);
        }
    }

    // The exact grbg weights: red's largest, 0.308, sits at index 9, blue's at index 6, and
    // green's largest, 0.154, at indices 5 and 10.
    const auto grbg = makeConfig(debayerInput(gen2Clip()), parameters()).getProxyWeights();
    EXPECT_EQ(grbg.red, (DebayerProxyWeights::Table{0, 0.24693881f, 0, 0.197733134f, 0, 0, 0, 0, 0, 0.308389246f, 0,
                                                    0.24693881f, 0, 0, 0, 0}));
    EXPECT_EQ(grbg.blue, (DebayerProxyWeights::Table{0, 0, 0, 0, 0.24693881f, 0, 0.308389246f, 0, 0, 0, 0, 0,
                                                     0.197733134f, 0, 0.24693881f, 0}));
    EXPECT_EQ(grbg.green,
              (DebayerProxyWeights::Table{0.098866567f, 0, 0.123469405f, 0, 0, 0.154194623f, 0, 0.123469405f,
                                          0.123469405f, 0, 0.154194623f, 0, 0, 0.123469405f, 0, 0.098866567f}));

    // Monochrome input gets cfaPattern 4 and all-zero proxy tables, even when a demosaicing method
    // is named.
    const auto monochrome =
        makeConfig(debayerInput(gen2Clip(), {.pixelFormat = "monochrome/ushort"}), parameters("vemo7Hw"));
    EXPECT_TRUE(monochrome.isMonochrome());
    EXPECT_EQ(monochrome.getLaunchConfig().cfaPattern, 4);
    EXPECT_EQ(monochrome.getProxyWeights().red, DebayerProxyWeights::Table{});
    EXPECT_EQ(monochrome.getProxyWeights().green, DebayerProxyWeights::Table{});
    EXPECT_EQ(monochrome.getProxyWeights().blue, DebayerProxyWeights::Table{});
}

TEST(DebayerConfig, InputThatCannotBeDebayeredIsRefused)
{
    // Each descriptor below starts from a valid second-generation input and has one property
    // changed so that the constructor must refuse it.
    auto beforeFirstColumn = debayerInput(gen2Clip());
    beforeFirstColumn->setPropertyAs(QuorImageSdk::Metadata::metaKeyDisplayXOffset(), int32_t{-2});
    auto beforeFirstRow = debayerInput(gen2Clip());
    beforeFirstRow->setPropertyAs(QuorImageSdk::Metadata::metaKeyDisplayYOffset(), int32_t{-1});
    auto noneLayout = debayerInput(gen2Clip());
    noneLayout->setPropertyAs(QuorImageSdk::Metadata::metaKeyColorFilterArrayLayout(), "none");
    auto noMaximum = debayerInput(gen2Clip());
    noMaximum->removeProperty(QuorImageSdk::Metadata::metaKeyMaxSampleValue());
    auto negativeMaximum = debayerInput(gen2Clip());
    negativeMaximum->setPropertyAs(QuorImageSdk::Metadata::metaKeyMaxSampleValue(), -1);
    auto unknownModel = debayerInput(gen2Clip());
    unknownModel->setPropertyAs(QuorImageSdk::Metadata::metaKeyImageProcessingModel(), "ImageProcessingGen4");
    auto negativeStoredHeight = debayerInput(gen2Clip());
    negativeStoredHeight->setPropertyAs(QuorImageSdk::Metadata::metaKeyStoredHeight(), int32_t{-2});
    auto negativeWidth = debayerInput(gen2Clip());
    negativeWidth->setPropertyAs(QuorImageSdk::Metadata::metaKeyDisplayWidth(), int32_t{-4});
    auto negativeHeight = debayerInput(gen2Clip());
    negativeHeight->setPropertyAs(QuorImageSdk::Metadata::metaKeyDisplayHeight(), int32_t{-2147483647});

    struct Case {
        const char* name;
        SharedPtr<IMetaElement> descriptor;
        SharedPtr<IMetaElement> params;
        Failure failure;
    };
    // Odd stored sizes, a non-mosaic format, missing parameters and an unknown model give code 7;
    // method and material mismatches, a 'none' layout on a mosaic, offsets that cannot hold the
    // proxy overscan, negative sizes and a Gen3 maximum signal of 0 give code 8; a negative
    // maxSampleValue is reported as missing with code 6, the same as an absent one.
    const Case cases[] = {
        {"odd stored width",
         debayerInput(gen2Clip(), {.storedWidth = 4097}),
         parameters(),
         {7, "Height & Width of image must be even for debayer to work!"}},
        {"odd stored height",
         debayerInput(gen2Clip(), {.storedHeight = 2161}),
         parameters(),
         {7, "Height & Width of image must be even for debayer to work!"}},
        {"not a 16-bit mosaic",
         debayerInput(gen2Clip(), {.pixelFormat = "rgb/float/interleaved"}),
         parameters(),
         {7, "Debayer: input format must be a bayer image"}},
        {"no parameters", debayerInput(gen2Clip()), {}, {7, "Missing debayer parameters."}},
        {"a second-generation method on third-generation material",
         debayerInput(gen3Clip(p4m1Mxnd())),
         parameters("vemo5Sw"),
         {8, "DebayerMethod 'vemo5Sw' is not allowed for processing model 'ImageProcessingGen3'."}},
        {"an unknown method on third-generation material",
         debayerInput(gen3Clip(p4m1Mxnd())),
         parameters("foo"),
         {8, "DebayerMethod 'foo' is not allowed for processing model 'ImageProcessingGen3'."}},
        {"the proxy of a monochrome picture",
         debayerInput(gen2Clip(), {.pixelFormat = "monochrome/ushort"}),
         parameters("proxy4x4"),
         {8, "DebayerMethod 'proxy4x4' is not allowed for monochrome input."}},
        {"a mosaic without a layout",
         noneLayout,
         parameters(),
         {8, "Debayer: colorFilterArrayLayout 'none' is not allowed for pixel format 'bayer/grbg/ushort'."}},
        {"no maxSampleValue", noMaximum, parameters(), {6, "Missing property 'maxSampleValue' in DebayerConfig"}},
        {"a negative maxSampleValue",
         negativeMaximum,
         parameters(),
         {6, "Missing property 'maxSampleValue' in DebayerConfig"}},
        {"the proxy from before the first stored column",
         beforeFirstColumn,
         parameters("proxy4x4"),
         {8, "DisplayXOffset '-2' is too small to contain debayer overscan."}},
        {"the proxy from before the first stored row",
         beforeFirstRow,
         parameters("proxy4x4"),
         {8, "DisplayYOffset '-1' is too small to contain debayer overscan."}},
        {"an unknown processing model",
         unknownModel,
         parameters(),
         {7, "Unknown processing model ImageProcessingGen4"}},
        {"a negative stored height", negativeStoredHeight, parameters(), {8, "StoredHeight '-2' is negative."}},
        {"a negative display width", negativeWidth, parameters(), {8, "DisplayWidth '-4' is negative."}},
        {"a negative display height",
         negativeHeight,
         parameters("proxy4x4"),
         {8, "DisplayHeight '-2147483647' is negative."}},
        // The third-generation core limits the signal to the maximum sample value: 0 would clamp
        // every interpolated sample to 0.
        {"a third-generation maxSampleValue of 0",
         debayerInput(gen3Clip(p4m1Mxnd()), {.maxSampleValue = 0}),
         parameters(),
         {8, "maxSampleValue '0' of 'ImageProcessingGen3' gives the maximum signal value 0, which clamps every "
             "sample to 0."}},
        {"a third-generation maxSampleValue of 0 for vemo7Hw",
         debayerInput(gen3Clip(p4m1Mxnd()), {.maxSampleValue = 0}),
         parameters("vemo7Hw"),
         {8, "maxSampleValue '0' of 'ImageProcessingGen3' gives the maximum signal value 0, which clamps every "
             "sample to 0."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh config per row, so the message alone tells which check refused it.
        EXPECT_EQ(thrownFailure([&] { makeConfig(c.descriptor, c.params); }), c.failure);
    }
}

TEST(DebayerConfig, TheProxyAndTheMonochromeConversionTakeAMaximumSignalValueOf0)
{
    // Only the demosaicing kernels clamp to the maximum signal value (their refusal of 0 is in the
    // table above); the proxy and the monochrome conversion render the same frame whatever it is.
    const std::pair<const char*, const char*> paths[] = {
        {"bayer/rggb/ushort", "proxy4x4"},
        {"monochrome/ushort", nullptr},
        {"monochrome/ushort", "vemo7Hw"},
    };
    for (const auto& [pixelFormat, method] : paths) {
        SCOPED_TRACE(std::string(pixelFormat) + " " + (method ? method : "(default)"));
        const auto config = makeConfig(
            debayerInput(gen3Clip(p4m1Mxnd()), {.pixelFormat = pixelFormat, .maxSampleValue = 0}), parameters(method));
        // Each path is built with maxSignalValue 0 and not refused, unlike the demosaicing rows of
        // the refusal table.
        EXPECT_EQ(config.getLaunchConfig().maxSignalValue, 0);
    }
}

TEST(DebayerConfig, AFailedSignalRequestNamesTheStepAndTheCode)
{
    SignalRequests requests;
    // A nonzero answer from the core is reported as code 1 with the step and the core's code 27
    // appended.
    requests.code = 27;
    const auto override = recordSignalRequests(requests);
    EXPECT_EQ(thrownFailure([&] { makeConfig(debayerInput(gen3Clip(p4m1Mxnd())), parameters()); }),
              (Failure{1, "DebayerConfig: getMaximumSignalValue failed Camera image core error code: 27"}));
}

// Reads an int32_t property and fails the test, naming the key, if it is absent; -1 marks a value
// that was never read.
int32_t property(const IMetaElement& element, const char* key)
{
    int32_t out = -1;
    EXPECT_TRUE(element.getPropertyAs(key, out)) << key;
    return out;
}

TEST(DebayerOutputDescriptor, TheOverscanIsCutOffOrTheProxyIsAQuarterOfTheDisplay)
{
    namespace Meta = QuorImageSdk::Metadata;
    // Non-proxy output is the display area with the overscan cut off: stored, sampled and display
    // sizes are all 4084 x 2148, every offset is 0, the pixel format becomes interleaved float RGB
    // and maxSampleValue is 4095.
    const auto vemo = buildOutputDescriptor(makeConfig(debayerInput(gen2Clip()), effectiveParameters("vemo5Sw")));
    const std::pair<const char*, int32_t> vemoGeometry[] = {
        {Meta::metaKeyStoredWidth(), 4084},   {Meta::metaKeyStoredHeight(), 2148},
        {Meta::metaKeySampledXOffset(), 0},   {Meta::metaKeySampledYOffset(), 0},
        {Meta::metaKeySampledWidth(), 4084},  {Meta::metaKeySampledHeight(), 2148},
        {Meta::metaKeyDisplayXOffset(), 0},   {Meta::metaKeyDisplayYOffset(), 0},
        {Meta::metaKeyDisplayWidth(), 4084},  {Meta::metaKeyDisplayHeight(), 2148},
        {Meta::metaKeyMaxSampleValue(), 4095}};
    for (const auto& [key, value] : vemoGeometry) {
        EXPECT_EQ(property(*vemo, key), value) << key;
    }
    EXPECT_EQ(vemo->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()), "rgb/float/interleaved");
    // Everything else is the input's.
    EXPECT_EQ(vemo->getRequiredPropertyAs<std::string>(Meta::metaKeyImageProcessingModel()), "ImageProcessingGen2");

    // Proxy output is a quarter of the display size rounded up: 4085 / 4 = 1021.25 gives 1022 and
    // 2149 / 4 = 537.25 gives 538, with all offsets 0.
    const auto proxy = buildOutputDescriptor(
        makeConfig(debayerInput(gen2Clip(), {.displayXOffset = 7, .displayWidth = 4085, .displayHeight = 2149}),
                   effectiveParameters("proxy4x4")));
    const std::pair<const char*, int32_t> proxyGeometry[] = {
        {Meta::metaKeyStoredWidth(), 1022},  {Meta::metaKeyStoredHeight(), 538},   {Meta::metaKeySampledXOffset(), 0},
        {Meta::metaKeySampledYOffset(), 0},  {Meta::metaKeySampledWidth(), 1022},  {Meta::metaKeySampledHeight(), 538},
        {Meta::metaKeyDisplayXOffset(), 0},  {Meta::metaKeyDisplayYOffset(), 0},   {Meta::metaKeyDisplayWidth(), 1022},
        {Meta::metaKeyDisplayHeight(), 538}, {Meta::metaKeyMaxSampleValue(), 4095}};
    for (const auto& [key, value] : proxyGeometry) {
        EXPECT_EQ(property(*proxy, key), value) << key;
    }

    // Monochrome input keeps one channel, so its output format is monochrome float rather than
    // RGB.
    const auto monochrome = buildOutputDescriptor(
        makeConfig(debayerInput(gen2Clip(), {.pixelFormat = "monochrome/ushort"}), effectiveParameters("vemo7Hw")));
    EXPECT_EQ(monochrome->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()), "monochrome/float");

    // A quarter of the largest even display width fits once it is formed in 64 bits.
    const auto widest = buildOutputDescriptor(
        makeConfig(debayerInput(gen2Clip(), {.storedWidth = 2147483646, .displayWidth = 2147483646}),
                   effectiveParameters("proxy4x4")));
    // Worked through: 2147483646 / 4 = 536870911.5, rounded up to 536870912.
    EXPECT_EQ(property(*widest, Meta::metaKeyStoredWidth()), 536870912);
    EXPECT_EQ(property(*widest, Meta::metaKeyDisplayWidth()), 536870912);
}

TEST(DebayerOutputDescriptor, NegativeInputGeometryAndOutputBeyond32BitsAreRefused)
{
    namespace Meta = QuorImageSdk::Metadata;
    // Copies a valid second-generation input and overwrites one int32_t property with the given
    // value.
    const auto with = [](const char* key, int32_t value) {
        auto descriptor = debayerInput(gen2Clip());
        descriptor->setPropertyAs(key, value);
        return descriptor;
    };
    auto hugeOverscan = effectiveParameters("vemo5Sw");
    hugeOverscan->setPropertyAs(debayerKeyRequiredHorizontalOverscan(), int32_t{2147483647});
    struct Case {
        const char* name;
        SharedPtr<IMetaElement> descriptor;
        SharedPtr<IMetaElement> params;
        Failure failure;
    };
    // Negative geometry is refused with code 8 naming the property; the last row's stored width is
    // formed in 64 bits, 4096 - 2 x 2147483647 = -4294963198, and refused because it leaves the
    // int32 range.
    const Case cases[] = {
        {"a sampled height that the overscan took below the int range",
         with(Meta::metaKeySampledHeight(), -2147483647),
         effectiveParameters("vemo5Sw"),
         {8, "SampledHeight '-2147483647' is negative."}},
        {"a negative sampled width",
         with(Meta::metaKeySampledWidth(), -1),
         effectiveParameters("vemo7Hw"),
         {8, "SampledWidth '-1' is negative."}},
        {"a negative display x offset",
         with(Meta::metaKeyDisplayXOffset(), -2),
         effectiveParameters("vemo5Sw"),
         {8, "DisplayXOffset '-2' is negative."}},
        {"an overscan that leaves a width below the int range",
         debayerInput(gen2Clip()),
         hugeOverscan,
         {8, "Debayer: the output storedWidth " + std::to_string(4096 - 2 * int64_t{2147483647}) +
                 " does not fit in 32 bits."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The config is built inside the lambda too, so a refusal from the constructor would also
        // be caught and compared.
        EXPECT_EQ(thrownFailure([&] { buildOutputDescriptor(makeConfig(c.descriptor, c.params)); }), c.failure);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::Debayer
