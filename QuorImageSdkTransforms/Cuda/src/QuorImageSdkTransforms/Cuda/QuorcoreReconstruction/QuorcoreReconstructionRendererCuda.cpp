/*
 * Develops a QUORCORE frame on the GPU from a base image of 16-bit RGB samples and, outside the
 * proxy modes, three 16-bit detail planes. onConfigure builds the polyphase tables and drops all
 * device state. The next updateFrame sets up the lookup stores and stages the hyperplane weights,
 * and the first render that passes its checks stages the dithering noise and line offsets.
 * renderSample validates the input and allocates a pitched RGB float output. It then runs either
 * the dithered crop or the decompose and reconstruct kernels, and finally mirrors the overscan
 * into the padding.
 */
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

using Common::QuorcoreReconstruction::QuorcoreReconstructionConfig;
using Common::QuorcoreReconstruction::QuorcoreReconstructionWindow;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;
namespace Meta = QuorImageSdk::Metadata;

// The kernels read the image core's noise entries as they are stored.
static_assert(sizeof(CoreNoiseEntry) == sizeof(NoiseEntry) && offsetof(CoreNoiseEntry, red) == 0 &&
              offsetof(CoreNoiseEntry, green) == 2 && offsetof(CoreNoiseEntry, blue) == 4);

namespace {

// Bytes of a base pixel: three 16-bit samples.
constexpr uint64_t kBasePixelBytes = 6;
// Bytes of a detail coefficient.
constexpr uint64_t kDetailBytes = 2;
// Bytes of an RGB float pixel.
constexpr uint64_t kRgbFloatBytes = 12;
// What the noise and line-offset stores hold while the image core has no dithering data, so that
// the kernels get valid pointers; dithering is off then.
constexpr CoreNoiseEntry kNoisePlaceholder{1, 2, 3};
constexpr uint16_t kLineOffsetPlaceholder = 42;

// Every refusal of a frame in this file goes through here, as ResultCodeInvalidValue with the
// given text.
[[noreturn]] void refuseFrame(const std::string& message)
{
    throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
}

// The frame's decoding values.
const IMetaElement& internalValues(const IMetaElement& frameMetadata)
{
    // Only the first "internal" sub-element (index 0) is read; a frame without one is refused
    // rather than rendered with default values.
    const IMetaElement* internal = frameMetadata.getSubElement(Meta::metaTagInternal(), 0);
    if (!internal) {
        refuseFrame(std::string("QuorcoreReconstruction: the frame metadata has no \"") + Meta::metaTagInternal() +
                    "\" element with the frame's decoding values.");
    }
    return *internal;
}

// Stages table, or the placeholder for an empty one, with the dimension list {entries}.
template <typename T>
void stageOrPlaceholder(Common::LutStore<T>& store, const std::vector<T>& table, const T& placeholder,
                        IMemoryAllocator* hostAllocator)
{
    // An empty table is replaced by a one-entry table, so the store always holds at least one
    // entry and its dimension list is {1}.
    const std::vector<T> one{placeholder};
    const std::vector<T>& source = table.empty() ? one : table;
    Common::stageTable(store, source, std::vector<size_t>{source.size()}, hostAllocator);
}

// Entries of a stored table: the product of its dimensions, 1 for none.
uint32_t entryCount(const std::vector<size_t>& dims)
{
    // For example, dimensions {4, 8} give 32 entries; an empty list gives 1.
    size_t count = 1;
    for (const size_t dim : dims) {
        count *= dim;
    }
    return static_cast<uint32_t>(count);
}

} // namespace

void QuorcoreReconstructionRendererCuda::onConfigure(QuorcoreReconstructionConfig& config)
{
    // The tables are built before anything is reset, so kernels that are refused leave the
    // previous stores, device and tables in place. After a successful build, the dropped device
    // makes the next updateFrame call setUpDevice again, and m_firstRender makes the next render
    // fetch the dithering data again.
    ReconstructionTables tables = buildReconstructionTables(config.lowPassKernels(), config.highPassKernels());
    m_weightStore = {};
    m_lineOffsetStore = {};
    m_noiseStore = {};
    m_lutDevice.reset();
    m_tables = tables;
    m_firstRender = true;
}

void QuorcoreReconstructionRendererCuda::setUpDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    QuorcoreReconstructionConfig& configuration = config();
    // Everything is built in locals and moved into the members only at the end, so a throw from
    // any step leaves m_lutDevice null and the next updateFrame retries.
    auto device = std::make_shared<CudaBufferLutDevice>(requireCudaQueue(queue, traits()), 0);
    const float tightness = configuration.hyperplaneTightness();
    const float radius = hyperplaneWeightRadius(tightness);
    Common::LutStore<CoreNoiseEntry> noise;
    Common::LutStore<uint16_t> lineOffsets;
    Common::LutStore<float> weights;
    noise.setUp(device);
    lineOffsets.setUp(device);
    weights.setUp(device);
    // The weights are staged with the dimension list {kHyperplaneWeightCount}.
    weights.store(hyperplaneWeightTable(tightness, radius), {kHyperplaneWeightCount}, device->getHostAllocator());
    // The radius is written back into the configuration because renderSample reads it from there
    // for the reconstruction.
    configuration.setHyperplaneWeightRadius(radius);
    m_noiseStore = std::move(noise);
    m_lineOffsetStore = std::move(lineOffsets);
    m_weightStore = std::move(weights);
    m_lutDevice = std::move(device);
}

void QuorcoreReconstructionRendererCuda::loadDithering(float ditherSigma, float ditherSaturation)
{
    QuorcoreReconstructionConfig& configuration = config();
    // The configuration is refreshed for this sigma and saturation first, and the two stores then
    // stage the noise and line-offset tables it now holds.
    configuration.updateDithering(ditherSigma, ditherSaturation);
    IMemoryAllocator* host = m_lutDevice->getHostAllocator();
    stageOrPlaceholder(m_noiseStore, configuration.inverseDitheringNoise(), kNoisePlaceholder, host);
    stageOrPlaceholder(m_lineOffsetStore, configuration.ditheringLineOffsets(), kLineOffsetPlaceholder, host);
    // Cleared only after both tables are staged, so a throw in either stage makes the next frame
    // fetch the dithering data again.
    m_firstRender = false;
}

uint64_t QuorcoreReconstructionRendererCuda::getOutputBufferSize()
{
    // Before any configuration there is no window to size, so 0 is returned.
    if (!m_config) {
        return 0;
    }
    const QuorcoreReconstructionWindow& window = m_config->window();
    // Computed in 64 bits: a 1920 x 1080 window takes 1920 * 1080 * 12 = 24,883,200 bytes.
    return static_cast<uint64_t>(window.outputWidth()) * static_cast<uint64_t>(window.outputHeight()) * kRgbFloatBytes;
}

bool QuorcoreReconstructionRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool)
{
    // Not only on a first frame: one that failed before the weights were set up must not leave
    // later frames without them.
    if (!m_lutDevice) {
        setUpDevice(queue);
    }
    // A render uploads the tables it reads that are pending, and the dithering data it stages
    // until one has; a refused push leaves them for the next.
    const bool proxy = config().proxyMode() != Meta::metaValueProxyModeNone();
    // The proxy crop never reads the weights, so a pending weight table only asks for an upload in
    // a full reconstruction.
    return m_firstRender || m_noiseStore.hasPendingTable() || m_lineOffsetStore.hasPendingTable() ||
           (!proxy && m_weightStore.hasPendingTable());
}

void QuorcoreReconstructionRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator,
                                                      Allocator& intermediateAllocator, BlockPtr& outMemBlock,
                                                      MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    QuorcoreReconstructionConfig& config = this->config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    const cudaStream_t stream = cudaQueue.getStream();
    // Without the stores set up there is nothing to upload or read from.
    if (!m_lutDevice) {
        throw Result(QuorImageSdk::ResultCodeInvalidState,
                     "QuorcoreReconstruction: updateFrame must precede renderSample.");
    }

    // Every value of the frame is read before anything is launched.
    const SharedPtr<IMetaElement> frameMetadata = input->getMetadata();
    const IMetaElement& internal = internalValues(*frameMetadata);
    const bool proxy = config.proxyMode() != Meta::metaValueProxyModeNone();
    const auto lineOffsetSeed = internal.getRequiredPropertyAs<uint32_t>(Meta::metaKeyDitherLineOffsetSeed());
    const auto frameOffset = internal.getRequiredPropertyAs<uint32_t>(Meta::metaKeyDitherFrameOffset());
    float detailScale = 0.0f;
    uint32_t detailOffset = 0;
    if (!proxy) {
        detailScale = internal.getRequiredPropertyAs<float>(Meta::metaKeyDetailScale());
        detailOffset = internal.getRequiredPropertyAs<uint32_t>(Meta::metaKeyDetailOffset());
    }
    float ditherSigma = 0.0f;
    float ditherSaturation = 0.0f;
    // Sigma and saturation are required only while the dithering data is still to be fetched;
    // later frames may lack them.
    if (m_firstRender) {
        ditherSigma = internal.getRequiredPropertyAs<float>(Meta::metaKeyDitherSigma());
        ditherSaturation = internal.getRequiredPropertyAs<float>(Meta::metaKeyDitherSaturation());
    }

    // The input holds the base image and, for the full reconstruction, the three detail planes
    // from detailOffset on.
    const uint32_t width = config.baseImageStoredWidth();
    const uint32_t height = config.baseImageStoredHeight();
    const uint64_t basePixels = uint64_t{width} * height;
    const SharedPtr<IMemoryBlock> inputBlock = input->getBuffer();
    const uint64_t inputBytes = inputBlock->getSize();
    // Dividing instead of multiplying keeps the check free of overflow. For example, 4 x 2 = 8
    // pixels need 48 bytes, and an input of 47 bytes gives 47 / 6 = 7 < 8, so it is refused.
    if (basePixels > inputBytes / kBasePixelBytes) {
        refuseFrame("QuorcoreReconstruction: the input buffer of " + std::to_string(inputBytes) +
                    " bytes does not hold the base image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels.");
    }
    // The detail planes are read as 16-bit coefficients, which cannot start at an odd byte.
    if (!proxy && detailOffset % kDetailBytes != 0) {
        refuseFrame("QuorcoreReconstruction: the 16-bit detail planes cannot start at the odd byte offset " +
                    std::to_string(detailOffset) + ".");
    }
    // Three planes of one 16-bit coefficient per base pixel: 8 pixels take 3 * 2 * 8 = 48 bytes.
    const uint64_t detailBytes = 3 * kDetailBytes * basePixels; // the size of the base image
    if (!proxy && inputBytes - detailBytes < detailOffset) {
        refuseFrame("QuorcoreReconstruction: the input buffer of " + std::to_string(inputBytes) +
                    " bytes does not hold the detail planes at offset " + std::to_string(detailOffset) + ".");
    }

    const QuorcoreReconstructionWindow& window = config.window();
    const int outputWidth = window.outputWidth();
    const int outputHeight = window.outputHeight();
    // Each output row holds outputWidth RGB float pixels; the allocator chooses the row pitch.
    PitchedOutput output = allocatePitchedOutput(outputAllocator, static_cast<uint64_t>(outputWidth) * kRgbFloatBytes,
                                                 static_cast<uint64_t>(outputHeight));
    // The pitch goes to the kernels and the output metadata as a 32-bit integer, so a larger one
    // is refused before any launch.
    if (output.pitch > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        refuseFrame("Output pitch " + std::to_string(output.pitch) + " does not fit 31 bits.");
    }
    const auto outputPitch = static_cast<int32_t>(output.pitch);
    // The metadata is built before any launch, so a failure here leaves no GPU work queued.
    SharedPtr<IMetaElement> outMetadata =
        config.createOutputFrameMetadata(*frameMetadata, static_cast<uint32_t>(outputPitch));

    // The dithering data is fetched only after every check and allocation has passed, so a refused
    // frame leaves m_firstRender set for the next frame.
    if (m_firstRender) {
        loadDithering(ditherSigma, ditherSaturation);
    }
    const std::vector<uint16_t>& lookup = config.ditheringLineOffsetIndexLookup();
    // The parameters hold the entry counts of both staged tables (1 for a placeholder), the
    // line-offset start looked up by the frame's seed (0 when the seed is past the end of the
    // lookup), and the frame offset.
    const DitherParams dither{entryCount(m_noiseStore.getDims()), entryCount(m_lineOffsetStore.getDims()),
                              lineOffsetSeed < lookup.size() ? lookup[lineOffsetSeed] : 0u, frameOffset};

    const auto* inputData = static_cast<const unsigned char*>(inputBlock->data());
    const auto* base = reinterpret_cast<const uint16_t*>(inputData);
    auto* outputData = static_cast<float*>(output.data());
    const char* label = traits().kernelLabel;
    if (proxy) {
        // getDeviceData receives the frame's keep-alive list, so whatever it adds stays alive
        // until the frame's work is done.
        const auto* lineOffsets = static_cast<const uint16_t*>(m_lineOffsetStore.getDeviceData(cudaQueue, keepAlive));
        const auto* noise = static_cast<const NoiseEntry*>(m_noiseStore.getDeviceData(cudaQueue, keepAlive));
        // The crop reads the base image at a pitch of width * 6 bytes and writes the source window
        // into the output at the padding offset.
        launchDitherCrop(base, outputData, noise, lineOffsets, static_cast<int>(width * kBasePixelBytes), outputPitch,
                         window.srcLeft, window.srcTop, window.srcRight, window.srcBottom, window.padLeft,
                         window.padTop, dither, config.ditheringEnabled(), static_cast<int>(width),
                         static_cast<int>(height), stream);
        checkKernelLaunch(label);
    } else {
        DecomposeArgs decompose{};
        // For a width of 1000, base rows are 6000 bytes apart and detail rows 2000 bytes apart.
        decompose.basePitch = static_cast<int32_t>(width * kBasePixelBytes);
        decompose.detailPitch = static_cast<uint32_t>(width * kDetailBytes);
        decompose.width = width;
        decompose.height = height;
        const Common::QuorcoreReconstruction::QuorcoreHfPredictionFilters& filters = config.hfPredictionFilters();
        // The configuration's filters hold the high-pass filters of the channels first, then the
        // low-pass filters in the same channel order.
        for (int c = 0; c < kColorChannels; ++c) {
            std::memcpy(decompose.highPassFilters[c], filters[c].data(), sizeof(decompose.highPassFilters[c]));
            std::memcpy(decompose.lowPassFilters[c], filters[kColorChannels + c].data(),
                        sizeof(decompose.lowPassFilters[c]));
        }
        decompose.dither = dither;

        ReconstructArgs reconstruct{};
        reconstruct.bandPitch = static_cast<uint32_t>(width * kBasePixelBytes);
        reconstruct.detailPitch = static_cast<uint32_t>(width * kDetailBytes);
        reconstruct.outputPitch = static_cast<uint32_t>(outputPitch);
        reconstruct.width = width;
        reconstruct.height = height;
        reconstruct.srcLeft = window.srcLeft;
        reconstruct.srcTop = window.srcTop;
        reconstruct.srcRight = window.srcRight;
        reconstruct.srcBottom = window.srcBottom;
        reconstruct.padLeft = window.padLeft;
        reconstruct.padTop = window.padTop;
        reconstruct.weightCount = kHyperplaneWeightCount;
        reconstruct.weightRadius = config.hyperplaneWeightRadius();
        reconstruct.detailScale = detailScale;
        // The polyphase tables built at configuration are passed by value in the argument block.
        std::memcpy(reconstruct.highPassTable, m_tables.highPassTable, sizeof(reconstruct.highPassTable));
        std::memcpy(reconstruct.lowPassTable, m_tables.lowPassTable, sizeof(reconstruct.lowPassTable));

        // LL, LH, HL and HH; the frame's keep-alive list holds them until its work is done.
        float* bands[4] = {};
        // Each band takes basePixels * 12 bytes: 8 pixels take 96 bytes per band.
        for (float*& band : bands) {
            SharedPtr<IMemoryBlock> block;
            QuorImageSdk::throwIfFailed(intermediateAllocator.allocate(basePixels * kRgbFloatBytes, block));
            band = static_cast<float*>(block->data());
            keepAlive.push_back(std::move(block));
        }
        const int16_t* planes[3] = {};
        // Plane k starts at detailOffset + k * basePixels * 2. With 8 pixels and an offset of 48,
        // the planes start at bytes 48, 64 and 80.
        for (uint64_t k = 0; k < 3; ++k) {
            planes[k] = reinterpret_cast<const int16_t*>(inputData + detailOffset + k * basePixels * kDetailBytes);
        }
        const auto* lineOffsets = static_cast<const uint16_t*>(m_lineOffsetStore.getDeviceData(cudaQueue, keepAlive));
        const auto* noise = static_cast<const NoiseEntry*>(m_noiseStore.getDeviceData(cudaQueue, keepAlive));
        // Both kernels are queued on the same stream, so the reconstruction reads bands the
        // decomposition has finished writing.
        launchDitherDecompose(planes[0], planes[1], planes[2], base, bands[0], bands[1], bands[2], bands[3], noise,
                              lineOffsets, decompose, config.ditheringEnabled(), stream);
        checkKernelLaunch(label);
        // The weights are fetched, and so uploaded, only on this path, matching what updateFrame
        // reports as pending.
        const auto* weights = static_cast<const float*>(m_weightStore.getDeviceData(cudaQueue, keepAlive));
        launchDitherReconstruct(planes[0], planes[1], planes[2], bands[0], bands[1], bands[2], bands[3], weights,
                                outputData, reconstruct, m_tables.lowPassTaps, m_tables.lowPassOffset,
                                m_tables.highPassTaps, m_tables.highPassOffset, config.ditheringEnabled(), stream);
        checkKernelLaunch(label);
    }

    // The sides first, so that the top and bottom rows are mirrored with their side overscan.
    const int pitchInFloats = outputPitch / static_cast<int>(sizeof(float));
    // Each mirroring pass is launched only when its padding is non-zero.
    if (window.padLeft != 0 || window.padRight != 0) {
        launchOverscanSide(outputData, pitchInFloats, outputWidth, outputHeight, window.padLeft, window.padRight,
                           stream);
        checkKernelLaunch(label);
    }
    if (window.padTop != 0 || window.padBottom != 0) {
        launchOverscanTop(outputData, pitchInFloats, outputHeight, window.padTop, window.padBottom, stream);
        checkKernelLaunch(label);
    }
    // The outputs are set only after every launch has succeeded, so a throw leaves the caller's
    // block and metadata untouched.
    outMemBlock = std::move(output.block);
    outputMetadata = std::move(outMetadata);
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
