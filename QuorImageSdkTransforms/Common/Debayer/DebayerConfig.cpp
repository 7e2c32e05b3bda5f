/*
 * Checks a 16-bit Bayer or monochrome picture descriptor and its debayer parameters and derives
 * the launch settings. The constructor validates in order: stored size and evenness, pixel format,
 * image-core setup, the method and its limits, overscan, display size, detail gains, mosaic
 * layout, and then the core's maximum signal value. The core is configured before the constructor
 * reads that value, because it is null until init. Each failed check throws a Result, so no
 * half-built configuration remains.
 */
#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "quor/cicCameraImageCore.h"

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace QuorImageSdkTransforms::Common::Debayer {
namespace {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;

// The image core's maximum-signal-value types of the two method families.
constexpr int kSignalTypeVemo7Sw = 211;
constexpr int kSignalTypeOthers = 210;

// Marked noreturn so that the checks below need no return or else branch after a failure.
[[noreturn]] void fail(QuorImageSdk::ResultCode code, const std::string& message)
{
    throw Result(code, message.c_str());
}

// Accepts all four 16-bit mosaic orderings. The monochrome format is tested separately by the
// caller.
bool isBayerUshort(std::string_view pixelFormat)
{
    return pixelFormat == metaValuePixelFormatBayerGrbgUshort() ||
           pixelFormat == metaValuePixelFormatBayerGbrgUshort() ||
           pixelFormat == metaValuePixelFormatBayerBggrUshort() || pixelFormat == metaValuePixelFormatBayerRggbUshort();
}

// The third-generation model takes only the Vemo7 methods and the proxy. Vemo5 methods and unknown
// texts are refused there.
bool isAllowedForGen3(DebayerMethod method)
{
    return method == DebayerMethod::Vemo7Hw || method == DebayerMethod::Vemo7Sw || method == DebayerMethod::Proxy4x4;
}

// An offset rounded toward zero to an even number, so that a proxy block starts on the
// mosaic's phase.
int32_t evenTowardZero(int32_t value)
{
    // For example, 7 - 7 % 2 gives 6, and 6 stays 6. Callers reject negative offsets first, so the
    // value is never negative here.
    return value - value % 2;
}

} // namespace

int32_t readNonNegativeGeometry(const IMetaElement& descriptor, const char* key)
{
    // The property is read as a signed 32-bit value, so a negative size can be caught below.
    const auto value = descriptor.getRequiredPropertyAs<int32_t>(key);
    if (value < 0) {
        std::string name(key);
        // The message names the key with its first character upper-cased.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        fail(QuorImageSdk::ResultCodeInvalidState, name + " '" + std::to_string(value) + "' is negative.");
    }
    return value;
}

DebayerMethod toDebayerMethod(std::string_view name)
{
    // Each entry holds the vocabulary function rather than its text, and the text is fetched when
    // compared. An empty or unknown name falls through to Unsupported.
    const struct {
        const char* (*name)();
        DebayerMethod method;
    } kMethods[] = {
        {debayerMethodVemo5Hw, DebayerMethod::Vemo5Hw},   {debayerMethodVemo5Sw, DebayerMethod::Vemo5Sw},
        {debayerMethodVemo7Hw, DebayerMethod::Vemo7Hw},   {debayerMethodVemo7Sw, DebayerMethod::Vemo7Sw},
        {debayerMethodProxy4x4, DebayerMethod::Proxy4x4},
    };
    for (const auto& known : kMethods) {
        if (name == known.name()) {
            return known.method;
        }
    }
    return DebayerMethod::Unsupported;
}

DebayerConfig::DebayerConfig(QuorImageSdk::SharedPtr<IMetaElement>&& metadata,
                             QuorImageSdk::SharedPtr<IMetaElement>&& parameters)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::Debayer);

    // Reading through readNonNegativeGeometry means a negative size fails with
    // ResultCodeInvalidState before the evenness test. For example, a width of 4097 passes the
    // sign check but fails the evenness test.
    const int32_t storedHeight = readNonNegativeGeometry(descriptor, metaKeyStoredHeight());
    const int32_t storedWidth = readNonNegativeGeometry(descriptor, metaKeyStoredWidth());
    if (storedHeight % 2 != 0 || storedWidth % 2 != 0) {
        fail(QuorImageSdk::ResultCodeInvalidValue, "Height & Width of image must be even for debayer to work!");
    }

    const auto pixelFormat = descriptor.getRequiredPropertyAs<std::string>(metaKeyPixelFormat());
    m_isMonochrome = pixelFormat == metaValuePixelFormatMonochromeUshort();
    if (!m_isMonochrome && !isBayerUshort(pixelFormat)) {
        fail(QuorImageSdk::ResultCodeInvalidValue, "Debayer: input format must be a bayer image");
    }

    // The core must exist before getMaximumSignalValue is called further down. Passing false keeps
    // each material on its own generation's core.
    m_cicManager.init(descriptor, false);

    const auto model = descriptor.getRequiredPropertyAs<std::string>(metaKeyImageProcessingModel());
    const IMetaElement* params = getParameters();
    if (!params) {
        fail(QuorImageSdk::ResultCodeInvalidValue, "Missing debayer parameters.");
    }

    const bool gen3 = model == metaValueImageProcessingGen3();
    // An absent method defaults by model: Vemo7Sw for the third generation and Vemo5Sw otherwise.
    // A text that names no method is kept, and on the older models it stays Unsupported without
    // failing here.
    if (!params->getPropertyAs(debayerKeyDebayerMethod(), m_debayerMethod)) {
        m_debayerMethod = gen3 ? debayerMethodVemo7Sw() : debayerMethodVemo5Sw();
    }
    m_method = toDebayerMethod(m_debayerMethod);
    if (gen3 && !isAllowedForGen3(m_method)) {
        fail(QuorImageSdk::ResultCodeInvalidState,
             "DebayerMethod '" + m_debayerMethod + "' is not allowed for processing model '" + model + "'.");
    }
    // The proxy path writes three channels at a quarter of the size, the monochrome path one
    // channel at full size: neither fits the quarter-size monochrome picture announced.
    if (m_isMonochrome && isProxy()) {
        fail(QuorImageSdk::ResultCodeInvalidState,
             "DebayerMethod '" + m_debayerMethod + "' is not allowed for monochrome input.");
    }

    if (isProxy()) {
        // The proxy reads from the display offset on; before the stored picture's first column or
        // row there is nothing to read.
        const std::pair<const char*, const char*> offsets[] = {{"DisplayXOffset", metaKeyDisplayXOffset()},
                                                               {"DisplayYOffset", metaKeyDisplayYOffset()}};
        for (const auto& [name, key] : offsets) {
            // Only the sign is checked here, so the rounding below sees non-negative offsets. For
            // example, an offset of 5 becomes an overscan of 4, and an offset of -2 fails.
            if (const auto offset = descriptor.getRequiredPropertyAs<int32_t>(key); offset < 0) {
                fail(QuorImageSdk::ResultCodeInvalidState,
                     std::string(name) + " '" + std::to_string(offset) + "' is too small to contain debayer overscan.");
            }
        }
        m_launch.overscanX = evenTowardZero(descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset()));
        m_launch.overscanY = evenTowardZero(descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset()));
    } else {
        // The other methods take their overscan from the parameters. The factory's
        // adjustParameters writes 6 for these methods.
        m_launch.overscanX = params->getRequiredPropertyAs<int32_t>(debayerKeyRequiredHorizontalOverscan());
        m_launch.overscanY = params->getRequiredPropertyAs<int32_t>(debayerKeyRequiredVerticalOverscan());
    }

    m_launch.storedWidth = storedWidth;
    m_launch.storedHeight = storedHeight;
    m_launch.displayWidth = readNonNegativeGeometry(descriptor, metaKeyDisplayWidth());
    m_launch.displayHeight = readNonNegativeGeometry(descriptor, metaKeyDisplayHeight());

    // The three gains are required for every method, including the proxy.
    m_launch.sharpnessRed = params->getRequiredPropertyAs<uint32_t>(debayerKeyVemo5SwSharpnessRed());
    m_launch.sharpnessGreen = params->getRequiredPropertyAs<uint32_t>(debayerKeyVemo5SwSharpnessGreen());
    m_launch.sharpnessBlue = params->getRequiredPropertyAs<uint32_t>(debayerKeyVemo5SwSharpnessBlue());

    const CfaPattern pattern = getCfaPattern(descriptor);
    // A mosaic without a known layout cannot be demosaiced; no path would write the output.
    if (!m_isMonochrome && pattern == CfaPatternNone) {
        fail(QuorImageSdk::ResultCodeInvalidState, "Debayer: colorFilterArrayLayout '" +
                                                       std::string(metaValueCfaLayoutNone()) +
                                                       "' is not allowed for pixel format '" + pixelFormat + "'.");
    }
    // A monochrome input may have no layout. It is stored as the pattern's integer value.
    m_launch.cfaPattern = static_cast<int32_t>(pattern);

    uint32_t maxSampleValue = 0;
    // The value is optional for the property reader, so its absence is turned into
    // ResultCodeInvalidFormat here.
    if (!descriptor.getPropertyAs(metaKeyMaxSampleValue(), maxSampleValue)) {
        fail(QuorImageSdk::ResultCodeInvalidFormat, "Missing property 'maxSampleValue' in DebayerConfig");
    }
    unsigned maxSignalValue = 0;
    // The Vemo7Sw method asks the core with its own signal type. Every other method, including
    // Unsupported, asks with the shared type.
    const int signalType = m_method == DebayerMethod::Vemo7Sw ? kSignalTypeVemo7Sw : kSignalTypeOthers;
    checkCoreResult(
        m_cicManager.getCameraImageCore()->getMaximumSignalValue(signalType, maxSampleValue, maxSignalValue),
        "DebayerConfig: getMaximumSignalValue failed");
    // Every demosaiced sample is clamped to the maximum signal value: at 0 the whole frame is
    // black. The proxy and the monochrome conversion copy or weigh the samples without that clamp,
    // so their frames do not depend on it.
    if (maxSignalValue == 0 && !m_isMonochrome && !isProxy()) {
        const std::string message = "maxSampleValue '" + std::to_string(maxSampleValue) + "' of '" + model +
                                    "' gives the maximum signal value 0, which clamps every sample to 0.";
        fail(QuorImageSdk::ResultCodeInvalidState, message);
    }
    // The unsigned result from the core is stored in the signed launch field.
    m_launch.maxSignalValue = static_cast<int32_t>(maxSignalValue);

    // The weight tables are built for every method, not only the proxy.
    m_proxyWeights = makeDebayerProxyWeights(pattern);
}

bool DebayerConfig::isProxy() const
{
    return m_method == DebayerMethod::Proxy4x4;
}

} // namespace QuorImageSdkTransforms::Common::Debayer
