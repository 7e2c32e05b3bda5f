/*
 * Derives what the QUORCORE reconstruction needs from a clip descriptor and its parameters. The
 * constructor first requires the base image to be half the picture in stored and sampled size and
 * in any non-zero offset. With parameters it computes the source window, overscan pads and proxy
 * scaling; for rendering it also reads kernels and HF prediction data from the third-generation
 * image core. updateDithering queries that same core, so it needs the rendering path. The output
 * descriptor and frame metadata are clones of the input carrying the padded window sizes and the
 * interleaved RGB float format.
 */
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/FastExp.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;

namespace {

// The bridge's generation of the third-generation core, the only one with QUORCORE data.
constexpr int32_t kThirdGenerationCore = 1;

// The reconstruction filters of the full resolution from the base image.
constexpr uint8_t kRatioFull = 2;
// Passed with kRatioFull to both reconstruction queries of readFilters.
constexpr uint8_t kRatioLow = 1;

// How a proxy mode reduces the picture: sizes and offsets by pictureDivisor, the base image by
// baseDivisor; sizes round to nearest, offsets truncate toward zero.
struct ProxyScale {
    // A getter, not a string, so the table can hold the vocabulary functions and compare at lookup
    // time.
    const char* (*mode)();
    int64_t pictureDivisor;
    int64_t baseDivisor;
};

// For example, HalfBase turns a 4096-wide picture into 1024 and its 2048-wide base into 1024.
constexpr ProxyScale kProxyScales[] = {
    {metaValueProxyModeNone, 1, 1},
    {metaValueProxyModeFullBase, 2, 1},
    {metaValueProxyModeHalfBase, 4, 2},
    {metaValueProxyModeQuarterBase, 8, 4},
};

// Linear search; nullptr for an unknown mode, which computeWindow refuses with InvalidState.
const ProxyScale* findProxyScale(const std::string& mode)
{
    for (const ProxyScale& scale : kProxyScales) {
        if (mode == scale.mode()) {
            return &scale;
        }
    }
    return nullptr;
}

int64_t scaleSize(int64_t value, int64_t divisor)
{
    // Rounds halves up for non-negative values: (1001 + 1) / 2 = 501, (1000 + 2) / 4 = 250.
    return (value + divisor / 2) / divisor;
}

void requireHalf(const IMetaElement& descriptor, const char* full, const char* base, const char* message)
{
    // Float division: a zero base gives infinity or NaN, and the negated equality below refuses
    // both.
    const float quotient =
        descriptor.getRequiredPropertyAs<float>(full) / descriptor.getRequiredPropertyAs<float>(base);
    if (!(quotient == 2.0f)) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, message);
    }
}

// noreturn lets computeWindow go on without a return after each refusal; every window refusal is
// InvalidState, while the mirror check uses InvalidValue.
[[noreturn]] void refuseWindow(const std::string& message)
{
    throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
}

std::string sizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

QuorcoreFilterKernel filterKernel(const std::vector<std::vector<float>>& rows, float firstFilteringPosition)
{
    return {rows, firstFilteringPosition};
}

// The shortest text that reads back as value.
std::string formatFloat(float value)
{
    char text[32];
    // 32 chars exceed what the shortest form of any float needs; written.ptr marks where the text
    // ends.
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, written.ptr);
}

// Copies an HF prediction filter, which must have exactly the taps the kernels apply.
void copyHfFilter(const std::vector<float>& taps, std::array<float, kHfPredictionTaps>& out)
{
    // Throws before copying, so out is untouched on failure.
    if (taps.size() != kHfPredictionTaps) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "Unsupported filter kernels");
    }
    std::copy(taps.begin(), taps.end(), out.begin());
}

} // namespace

QuorcoreReconstructionConfig::QuorcoreReconstructionConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters,
                                                           bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::QuorcoreReconstruction);
    checkHalfSizeBase(descriptor);
    const IMetaElement* params = getParameters();
    // Without parameters only the base sizes are read and checked; window, overscan and filters
    // keep their initial values.
    if (!params) {
        return;
    }
    computeWindow(descriptor, *params);
    if (forRendering) {
        // Only readFilters initialises m_cicManager, so only a rendering configuration can later
        // call updateDithering.
        readFilters();
    }
}

QuorcoreReconstructionConfig::~QuorcoreReconstructionConfig() = default;

void QuorcoreReconstructionConfig::checkHalfSizeBase(const IMetaElement& descriptor)
{
    // Kept as members because computeWindow later divides them by the proxy's baseDivisor.
    m_baseImageStoredWidth = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyBaseImageStoredWidth());
    m_baseImageStoredHeight = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyBaseImageStoredHeight());
    requireHalf(descriptor, metaKeyStoredWidth(), metaKeyBaseImageStoredWidth(),
                "Stored Base Image Width must be half the Stored Image Width!");
    requireHalf(descriptor, metaKeyStoredHeight(), metaKeyBaseImageStoredHeight(),
                "Stored Base Image Height must be half the Stored Image Height!");
    requireHalf(descriptor, metaKeySampledWidth(), metaKeyBaseImageSampledWidth(),
                "Sampled Base Image Width must be half the Sampled Image Width!");
    requireHalf(descriptor, metaKeySampledHeight(), metaKeyBaseImageSampledHeight(),
                "Sampled Base Image Height must be half the Sampled Image Height!");
    // A zero offset skips the check, since 0 / 0 would be NaN and refused by requireHalf.
    if (descriptor.getRequiredPropertyAs<uint32_t>(metaKeySampledXOffset()) != 0) {
        requireHalf(descriptor, metaKeySampledXOffset(), metaKeyBaseImageSampledXOffset(),
                    "Sampled Base Image X-Offset must be half the Sampled Image X-Offset!");
    }
    if (descriptor.getRequiredPropertyAs<uint32_t>(metaKeySampledYOffset()) != 0) {
        requireHalf(descriptor, metaKeySampledYOffset(), metaKeyBaseImageSampledYOffset(),
                    "Sampled Base Image Y-Offset must be half the Sampled Image Y-Offset!");
    }
}

void QuorcoreReconstructionConfig::computeWindow(const IMetaElement& descriptor, const IMetaElement& params)
{
    // 64-bit arithmetic, so that no override can overflow before the window is checked.
    params.getPropertyAs(quorcoreReconstructionKeyHorizontalOverscan(), m_horizontalOverscan);
    params.getPropertyAs(quorcoreReconstructionKeyVerticalOverscan(), m_verticalOverscan);
    int64_t storedWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth());
    int64_t storedHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight());
    const int32_t sampledWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeySampledWidth());
    const int32_t sampledHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeySampledHeight());
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = storedWidth;
    int64_t height = storedHeight;
    // For example, a 4096 x 2160 picture sampled at full size keeps the window at (0, 0); a
    // smaller sampled area uses its own offsets and size.
    if (sampledWidth != storedWidth || sampledHeight != storedHeight) {
        x = descriptor.getRequiredPropertyAs<int32_t>(metaKeySampledXOffset());
        y = descriptor.getRequiredPropertyAs<int32_t>(metaKeySampledYOffset());
        width = sampledWidth;
        height = sampledHeight;
    }
    params.getPropertyAs(quorcoreReconstructionKeyDisplayXOffsetOverride(), m_displayXOffsetOverride);
    params.getPropertyAs(quorcoreReconstructionKeyDisplayYOffsetOverride(), m_displayYOffsetOverride);
    // Overrides shift the window in full-resolution units, before the proxy divisor applies.
    x += m_displayXOffsetOverride;
    y += m_displayYOffsetOverride;
    int32_t sizeOverride = 0;
    // Size overrides replace the window size rather than adding to it.
    if (params.getPropertyAs(quorcoreReconstructionKeyDisplayWidthOverride(), sizeOverride)) {
        width = sizeOverride;
    }
    if (params.getPropertyAs(quorcoreReconstructionKeyDisplayHeightOverride(), sizeOverride)) {
        height = sizeOverride;
    }

    // An absent proxyMode means no proxy.
    if (!params.getPropertyAs(quorcoreReconstructionKeyProxyMode(), m_proxyMode)) {
        m_proxyMode = metaValueProxyModeNone();
    }
    const ProxyScale* proxy = findProxyScale(m_proxyMode);
    if (!proxy) {
        refuseWindow("Invalid proxyMode '" + m_proxyMode + "'.");
    }
    // For example, with HalfBase (divisor 4) a 4096 x 2160 stored picture becomes 1024 x 540 and a
    // 4094-wide window becomes (4094 + 2) / 4 = 1024; an offset of -5 truncates to -1 and is then
    // refused.
    const int64_t divisor = proxy->pictureDivisor;
    storedWidth = scaleSize(storedWidth, divisor);
    storedHeight = scaleSize(storedHeight, divisor);
    width = scaleSize(width, divisor);
    height = scaleSize(height, divisor);
    x /= divisor;
    y /= divisor;
    // Scaled like the window so the crop offsets written by createOutputDescriptor are in proxy
    // pixels.
    m_displayXOffsetOverride = static_cast<int32_t>(m_displayXOffsetOverride / divisor);
    m_displayYOffsetOverride = static_cast<int32_t>(m_displayYOffsetOverride / divisor);
    m_baseImageStoredWidth = static_cast<uint32_t>(scaleSize(m_baseImageStoredWidth, proxy->baseDivisor));
    m_baseImageStoredHeight = static_cast<uint32_t>(scaleSize(m_baseImageStoredHeight, proxy->baseDivisor));

    // Checked after scaling: a 1-pixel width at QuarterBase becomes (1 + 4) / 8 = 0 and is
    // refused.
    if (width <= 0 || height <= 0) {
        refuseWindow("QuorcoreReconstruction: the picture window is empty (" + sizeText(width, height) + ").");
    }
    if (x < 0 || y < 0 || x + width > storedWidth || y + height > storedHeight) {
        refuseWindow("QuorcoreReconstruction: the picture window of " + sizeText(width, height) + " at (" +
                     std::to_string(x) + ", " + std::to_string(y) + ") lies outside the stored picture of " +
                     sizeText(storedWidth, storedHeight) + ".");
    }
    m_windowWidth = static_cast<int32_t>(width);
    m_windowHeight = static_cast<int32_t>(height);

    const int64_t overscanX = m_horizontalOverscan;
    const int64_t overscanY = m_verticalOverscan;
    // For example, x = 4, width 100, stored 200, overscan 8: srcLeft 0, padLeft 4, srcRight 112,
    // padRight 0, so the output is 116 = 100 + 2 x 8.
    const int64_t srcLeft = std::max<int64_t>(x - overscanX, 0);
    const int64_t padLeft = overscanX - (x - srcLeft);
    const int64_t srcRight = std::min(x + width + overscanX, storedWidth);
    const int64_t padRight = std::max<int64_t>(overscanX - (srcRight - (x + width)), 0);
    const int64_t srcTop = std::max<int64_t>(y - overscanY, 0);
    const int64_t padTop = overscanY - (y - srcTop);
    const int64_t srcBottom = std::min(y + height + overscanY, storedHeight);
    const int64_t padBottom = std::max<int64_t>(overscanY - (srcBottom - (y + height)), 0);

    const int64_t outputWidth = padLeft + padRight + srcRight - srcLeft;
    const int64_t outputHeight = padTop + padBottom + srcBottom - srcTop;
    // Guards the casts below and the output descriptor against a non-positive size.
    if (outputWidth <= 0 || outputHeight <= 0) {
        refuseWindow("QuorcoreReconstruction: the output of " + sizeText(outputWidth, outputHeight) +
                     " pixels is empty.");
    }
    // The full reconstruction develops the pixel pairs of the base image; a window cannot start
    // inside a pair.
    if (m_proxyMode == metaValueProxyModeNone() && (srcLeft % 2 != 0 || srcTop % 2 != 0)) {
        refuseWindow("QuorcoreReconstruction: the picture starts at the odd position (" + std::to_string(srcLeft) +
                     ", " + std::to_string(srcTop) + "); the reconstruction needs an even start.");
    }
    // The overscan fill mirrors the picture about its first and last column and row.
    const int64_t extentX = srcRight - srcLeft;
    const int64_t extentY = srcBottom - srcTop;
    // Mirroring about the edge reflects at most extent - 1 pixels: an extent of 4 allows pads up
    // to 3, so a pad of 4 is refused.
    if (padLeft >= extentX || padRight >= extentX || padTop >= extentY || padBottom >= extentY) {
        const std::string message = "QuorcoreReconstruction: overscan pads of " + std::to_string(padLeft) + ", " +
                                    std::to_string(padRight) + " columns and " + std::to_string(padTop) + ", " +
                                    std::to_string(padBottom) + " rows do not fit the " + sizeText(extentX, extentY) +
                                    " picture they mirror.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    // Fields in the order source left, right, top, bottom, then pads left, right, top, bottom.
    m_window = {static_cast<int32_t>(srcLeft),   static_cast<int32_t>(srcRight), static_cast<int32_t>(srcTop),
                static_cast<int32_t>(srcBottom), static_cast<int32_t>(padLeft),  static_cast<int32_t>(padRight),
                static_cast<int32_t>(padTop),    static_cast<int32_t>(padBottom)};
}

void QuorcoreReconstructionConfig::readFilters()
{
    // Initialises the image core from the descriptor; its generation decides whether QUORCORE data
    // can be read.
    m_cicManager.init(*getMetadata(), false);
    // Only the third-generation core has QUORCORE filters; the typed accessor does not check.
    if (m_cicManager.getGeneration() != kThirdGenerationCore) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     "QuorcoreReconstruction: QUORCORE frames need third-generation image processing; the clip's "
                     "image core is of an earlier generation.");
    }
    // Dereferenced only after the generation check above.
    const camera_image_core::Quor3SDKImageCore& core = *m_cicManager.getQuor3SdkImageCore();

    // Value-initialised, so fields the core leaves unset are zero.
    camera_image_core::QuorcoreKernelSets<float> kernels{};
    checkCoreResult(core.getQuorcoreReconstructionKernels(kRatioFull, kRatioLow, kernels),
                    "getQuorcoreReconstructionKernels failed");
    // Each array holds red, green, blue in that order.
    m_highPassKernels = {filterKernel(kernels.redHighPass, kernels.redHighPassPosition),
                         filterKernel(kernels.greenHighPass, kernels.greenHighPassPosition),
                         filterKernel(kernels.blueHighPass, kernels.blueHighPassPosition)};
    m_lowPassKernels = {filterKernel(kernels.redLowPass, kernels.redLowPassPosition),
                        filterKernel(kernels.greenLowPass, kernels.greenLowPassPosition),
                        filterKernel(kernels.blueLowPass, kernels.blueLowPassPosition)};

    camera_image_core::QuorcoreHfPrediction<float> prediction{};
    checkCoreResult(core.getQuorcoreReconstructionHfPrediction(kRatioFull, kRatioLow, prediction),
                    "getQuorcoreReconstructionHfPrediction failed");
    // The weight table grows until the weight falls below its floor; only a finite positive
    // tightness gets there, and it must get there by the widest radius the table can have.
    const float tightness = prediction.hyperplaneTightness;
    // The negated test also refuses NaN.
    if (!(std::isfinite(tightness) && tightness > 0.0f)) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, ("QuorcoreReconstruction: the hyperplane tightness " +
                                                            formatFloat(tightness) + " is not finite and positive.")
                                                               .c_str());
    }
    // The weight at the last step, exp(-tightness x (R - 1)^2), must not exceed the floor; a
    // larger tightness makes it smaller.
    const auto lastStep = static_cast<float>(kMaxHyperplaneWeightRadius - 1);
    if (computeExpf(-tightness * lastStep * lastStep) > kHyperplaneWeightFloor) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     ("QuorcoreReconstruction: the hyperplane tightness " + formatFloat(tightness) +
                      " is too small: its weights do not fall to 2^-23 within " +
                      std::to_string(kMaxHyperplaneWeightRadius) + " steps.")
                         .c_str());
    }
    // Stored only after both checks, so a refused tightness never reaches the configuration.
    m_hyperplaneTightness = tightness;
    // Slots 0 to 2 take the red, green and blue high-pass filters, slots 3 to 5 the low-pass ones.
    copyHfFilter(prediction.redHighPass, m_hfPredictionFilters[0]);
    copyHfFilter(prediction.greenHighPass, m_hfPredictionFilters[1]);
    copyHfFilter(prediction.blueHighPass, m_hfPredictionFilters[2]);
    copyHfFilter(prediction.redLowPass, m_hfPredictionFilters[3]);
    copyHfFilter(prediction.greenLowPass, m_hfPredictionFilters[4]);
    copyHfFilter(prediction.blueLowPass, m_hfPredictionFilters[5]);
}

void QuorcoreReconstructionConfig::updateDithering(float ditherSigma, float ditherSaturation)
{
    // Only readFilters initialises m_cicManager; this check refuses any core not of the third
    // generation.
    if (m_cicManager.getGeneration() != kThirdGenerationCore) {
        throw Result(QuorImageSdk::ResultCodeInvalidState,
                     "QuorcoreReconstruction: the dithering data needs a configuration built for rendering.");
    }
    const camera_image_core::Quor3SDKImageCore& core = *m_cicManager.getQuor3SdkImageCore();
    std::vector<camera_image_core::ColorPoint<int16_t>> noise;
    checkCoreResult(core.getQuorcoreInverseDitheringNoiseVector(ditherSigma, ditherSaturation, noise),
                    "getQuorcoreInverseDitheringNoiseVector failed");
    // The noise is moved in before the line offsets are queried, so if that query fails the new
    // noise stays alongside the previous offsets.
    m_inverseDitheringNoise = std::move(noise);
    std::vector<uint16_t> lineOffsets;
    std::vector<uint16_t> indexLookup;
    checkCoreResult(core.getQuorcoreDitheringLineOffsets(lineOffsets, indexLookup),
                    "getQuorcoreDitheringLineOffsets failed");
    m_ditheringLineOffsets = std::move(lineOffsets);
    m_ditheringLineOffsetIndexLookup = std::move(indexLookup);
    // This only clears m_ditheringEnabled: any proxy mode or any empty table turns dithering off.
    if (m_proxyMode != metaValueProxyModeNone() || m_inverseDitheringNoise.empty() || m_ditheringLineOffsets.empty() ||
        m_ditheringLineOffsetIndexLookup.empty()) {
        m_ditheringEnabled = false;
    }
}

QuorcoreReconstructionConfig::MetaElementPtr QuorcoreReconstructionConfig::createOutputDescriptor() const
{
    // Clones under the picture-descriptor tag; stored and sampled sizes become the padded output,
    // and the display rectangle marks the window inside it.
    MetaElementPtr output = getMetadata()->clone(metaTagUncompressedPictureTrackDescriptor());
    const auto width = static_cast<uint32_t>(m_window.outputWidth());
    const auto height = static_cast<uint32_t>(m_window.outputHeight());
    output->setPropertyAs(metaKeyStoredWidth(), width);
    output->setPropertyAs(metaKeyStoredHeight(), height);
    output->setPropertyAs(metaKeySampledXOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledYOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledWidth(), width);
    output->setPropertyAs(metaKeySampledHeight(), height);
    // The window always starts overscan pixels into the output, since padLeft plus the source
    // columns kept left of the window add up to the overscan (4 + 4 = 8 in the example above).
    output->setPropertyAs(metaKeyDisplayXOffset(), m_horizontalOverscan);
    output->setPropertyAs(metaKeyDisplayYOffset(), m_verticalOverscan);
    output->setPropertyAs(metaKeyDisplayWidth(), m_windowWidth);
    output->setPropertyAs(metaKeyDisplayHeight(), m_windowHeight);
    output->setPropertyAs(metaKeyPixelFormat(), metaValuePixelFormatRgbFloatInterleaved());
    // The crop offsets carry the display overrides already divided by the proxy divisor.
    output->setPropertyAs(metaKeyCropOffsetX(), m_displayXOffsetOverride);
    output->setPropertyAs(metaKeyCropOffsetY(), m_displayYOffsetOverride);
    return output;
}

QuorcoreReconstructionConfig::MetaElementPtr
QuorcoreReconstructionConfig::createOutputFrameMetadata(const IMetaElement& frameMetadata, uint32_t outputPitch) const
{
    // Clones under the frame tag, sets the new pitch, then removes the first internal sub-element
    // from the clone.
    MetaElementPtr output = frameMetadata.clone(metaTagUncompressedFrameCaptureSet());
    output->setPropertyAs(metaKeyPitch(), outputPitch);
    output->removeSubElement(metaTagInternal(), 0);
    return output;
}

} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
