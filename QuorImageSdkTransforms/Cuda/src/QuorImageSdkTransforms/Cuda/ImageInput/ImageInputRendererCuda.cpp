/*
 * Renders stored RAW frames into 16-bit sample buffers on a CUDA stream. renderSample takes one of
 * two paths. The direct path unpacks the crop straight into the output, offset by its bands. The
 * binned path unpacks into an intermediate block, bins that with four uploaded weight kernels and
 * then fills the bands with an overscan kernel. updateFrame must run before a binned render, since
 * it builds the LUT device and the stores that the render reads. onConfigure drops them, so the
 * next binned frame builds them again for the new settings.
 */
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputOutputDescriptor.h"
#include "QuorImageSdkTransforms/Cuda/kernels/ImageInputKernels.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda::ImageInput {

using Common::ImageInput::CropPadWindow;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
namespace Meta = QuorImageSdk::Metadata;

namespace {

// How the crop's samples are stored, and where column cropX0 of a row starts.
struct SourceLayout {
    // The unpack mode handed to the unpack kernel.
    int32_t mode;
    // Bytes from the start of a raw row to the crop's first sample.
    uint64_t columnOffset;
};

SourceLayout sourceLayout(const Common::ImageInput::ImageInputConfig& config, int32_t cropX0)
{
    // The coding is read even for unpacked 16-bit input, whose branch comes first and ignores it.
    const auto coding = config.getMetadata()->getRequiredPropertyAs<std::string>(Meta::metaKeyPictureEssenceCoding());
    const uint64_t column = static_cast<uint64_t>(cropX0);
    if (config.isUnpacked16()) {
        // Two bytes a sample: a cropX0 of 100 starts at byte 200.
        return {UnpackMode16bit, 2 * column};
    }
    if (coding == Meta::metaValueEssenceCodingQuorRaw12bit()) {
        // Three bytes per two samples: a cropX0 of 100 starts at byte 150, and the integer
        // division rounds an odd column's offset down.
        return {UnpackMode12bit, 3 * column / 2};
    }
    if (coding == Meta::metaValueEssenceCodingQuorRaw12bitReverse()) {
        return {UnpackMode12bitReverse, 3 * column / 2};
    }
    if (coding == Meta::metaValueEssenceCodingQuorRaw13bit()) {
        // Thirteen bits a sample: a cropX0 of 64 starts at byte 104 (13 * 64 / 8), and any column
        // that is not a multiple of 8 is rounded down to a whole byte.
        return {UnpackMode13bit, 13 * column / 8};
    }
    // Any other coding has no unpack mode, so the frame is refused with ResultCodeInvalidValue.
    throw Result(QuorImageSdk::ResultCodeInvalidValue, ("Unknown essence coding: " + coding).c_str());
}

// The 12-bit unpacking stores sample pairs as 32-bit words: every row it writes must start on a
// 4-byte boundary, which the block and pitch an allocator hands out need not give.
void requirePairAlignedRows(int32_t mode, const uint16_t* firstSample, uint64_t pitch)
{
    // Only the 12-bit mode is tested here. For example, with a 4-byte-aligned block and a padLeft
    // of 1, the first sample sits 2 bytes into a word and this throws.
    const uint64_t address = reinterpret_cast<uintptr_t>(firstSample);
    if (mode == UnpackMode12bit && (address % 4 != 0 || pitch % 4 != 0)) {
        const std::string message = "ImageInput: 12-bit unpacking stores sample pairs as 32-bit words, so its rows "
                                    "must start on 4-byte boundaries (first row at byte " +
                                    std::to_string(address % 4) + " of a word, pitch " + std::to_string(pitch) + ").";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
}

uint64_t cropWidth(const CropPadWindow& window)
{
    // The crop runs from cropX0 up to cropX1, so 0 to 4096 gives 4096 columns.
    return static_cast<uint64_t>(window.cropX1 - window.cropX0);
}

uint64_t cropHeight(const CropPadWindow& window)
{
    return static_cast<uint64_t>(window.cropY1 - window.cropY0);
}

// The size of the binned render's output: the binned crop and its bands.
uint64_t binnedWidth(const CropPadWindow& window, uint16_t binningSize)
{
    // Remainder columns are dropped by the division: 4101 columns binned by 2 give 2050, plus
    // 8-sample bands on each side, 2066.
    return cropWidth(window) / binningSize + static_cast<uint64_t>(window.padLeft + window.padRight);
}

uint64_t binnedHeight(const CropPadWindow& window, uint16_t binningSize)
{
    return cropHeight(window) / binningSize + static_cast<uint64_t>(window.padTop + window.padBottom);
}

// The first byte of the crop in the input frame.
const uint8_t* cropSource(const QuorImageSdk::Transform::IAsyncSample& input, uint64_t rawRowPitch, int32_t cropY0,
                          const SourceLayout& layout)
{
    const auto* frame = static_cast<const uint8_t*>(input.getBuffer()->data());
    // Skips cropY0 whole raw rows, then the byte offset within the row: a row pitch of 6144, a
    // cropY0 of 10 and an offset of 150 start the crop at byte 61590.
    return frame + rawRowPitch * static_cast<uint64_t>(cropY0) + layout.columnOffset;
}

} // namespace

void ImageInputRendererCuda::onConfigure(Common::ImageInput::ImageInputConfig&)
{
    // Kernels stored for an earlier configuration may be of another binning size.
    m_lutDevice.reset();
    // Clearing the device is what makes the next binned updateFrame rebuild the stores.
    m_binningKernelStores = {};
}

uint64_t ImageInputRendererCuda::getIntermediateBufferSize()
{
    // Only the binned path asks for an intermediate block, and without a configuration nothing can
    // be sized.
    if (!m_config || !m_config->getBinningSettings().enabled) {
        return 0;
    }
    const CropPadWindow& window = m_config->getBinningWindow();
    // The unpacked crop has no bands and takes two bytes a sample: 4096 by 2160 needs 17694720
    // bytes.
    return cropWidth(window) * cropHeight(window) * 2;
}

uint64_t ImageInputRendererCuda::getOutputBufferSize()
{
    if (!m_config) {
        return 0;
    }
    const Common::ImageInput::BinningSettings& binning = m_config->getBinningSettings();
    if (binning.enabled) {
        const CropPadWindow& window = m_config->getBinningWindow();
        return binnedWidth(window, binning.binningSize) * binnedHeight(window, binning.binningSize) * 2;
    }
    const CropPadWindow& window = m_config->getDirectWindow();
    // Two bytes a sample over the direct window, the same row width that renderDirect allocates.
    return uint64_t{window.width()} * window.height() * 2;
}

bool ImageInputRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool)
{
    // Built once per configuration: m_lutDevice stays set until onConfigure clears it.
    if (m_config && m_config->getBinningSettings().enabled && !m_lutDevice) {
        prepareBinningKernels(queue);
    }
    // The binned render uploads what is pending, also after a refused push that stored it.
    return std::any_of(m_binningKernelStores.begin(), m_binningKernelStores.end(),
                       [](const Common::LutStore<float>& store) { return store.hasPendingTable(); });
}

void ImageInputRendererCuda::prepareBinningKernels(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    // Everything is built aside first, so that a failure leaves no half-stored kernels behind.
    auto device = std::make_shared<CudaBufferLutDevice>(requireCudaQueue(queue, traits()), 0);
    std::array<Common::LutStore<float>, 4> stores;
    const Common::ImageInput::BinningSettings& binning = m_config->getBinningSettings();
    for (size_t k = 0; k < stores.size(); ++k) {
        const Common::ImageInput::BinningKernel& kernel = binning.kernels[k];
        stores[k].setUp(device);
        // Each kernel is a square of dimension by dimension weights, staged through the device's
        // host allocator.
        stores[k].store(kernel.weights, {kernel.dimension, kernel.dimension}, device->getHostAllocator());
    }
    // Assigned only after every store has succeeded; m_lutDevice is set last, so when it is
    // present the stores are complete.
    m_binningKernelStores = std::move(stores);
    m_lutDevice = std::move(device);
}

void ImageInputRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator,
                                          Allocator& intermediateAllocator, BlockPtr& outMemBlock,
                                          MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    const Common::ImageInput::ImageInputConfig& config = this->config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    PitchedOutput output = config.getBinningSettings().enabled
                               ? renderBinned(*input, cudaQueue, outputAllocator, intermediateAllocator, keepAlive)
                               : renderDirect(*input, cudaQueue, outputAllocator);
    // The frame's metadata is rebuilt with the pitch of the allocation rather than one taken from
    // the configuration.
    outputMetadata = Common::ImageInput::createFrameCaptureSet(*input->getMetadata(), output.pitch);
    outMemBlock = std::move(output.block);
}

PitchedOutput ImageInputRendererCuda::renderDirect(const QuorImageSdk::Transform::IAsyncSample& input,
                                                   ICudaCommandQueueProvider& queue,
                                                   QuorImageSdk::Platform::IMemoryAllocator& outputAllocator)
{
    const CropPadWindow& window = m_config->getDirectWindow();
    PitchedOutput output = allocatePitchedOutput(outputAllocator, uint64_t{window.width()} * 2, window.height());
    // This offset counts samples, not bytes: with a pitch of 8192 bytes, padTop 4 and padLeft 8,
    // the crop's first sample lands at 4096 * 4 + 8 = 16392.
    const uint64_t destinationOffset = output.pitch / 2 * static_cast<uint64_t>(window.padTop) + window.padLeft;
    const SourceLayout layout = sourceLayout(*m_config, window.cropX0);
    // The check is made on the first sample written, not on the block start, so an odd padLeft
    // fails it in 12-bit mode.
    requirePairAlignedRows(layout.mode, static_cast<const uint16_t*>(output.data()) + destinationOffset, output.pitch);
    const uint64_t rawRowPitch = m_config->getRawRowPitch();
    // Also passes the bytes from the crop's first column to the end of its raw row, and the four
    // band sizes.
    launchImageInputUnpack(cropSource(input, rawRowPitch, window.cropY0, layout), static_cast<uint16_t*>(output.data()),
                           destinationOffset, rawRowPitch, rawRowPitch - layout.columnOffset, output.pitch,
                           static_cast<uint32_t>(cropWidth(window)), static_cast<uint32_t>(cropHeight(window)),
                           window.padTop, window.padBottom, window.padLeft, window.padRight, layout.mode,
                           queue.getStream());
    // Checks the launch just queued, under this transform's kernel label.
    checkKernelLaunch(traits().kernelLabel);
    return output;
}

PitchedOutput ImageInputRendererCuda::renderBinned(const QuorImageSdk::Transform::IAsyncSample& input,
                                                   ICudaCommandQueueProvider& queue,
                                                   QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                                                   QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                                                   std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    const CropPadWindow& window = m_config->getBinningWindow();
    const Common::ImageInput::BinningSettings& binning = m_config->getBinningSettings();
    const uint64_t width = cropWidth(window);
    const uint64_t height = cropHeight(window);
    const uint64_t outputWidth = binnedWidth(window, binning.binningSize);
    const uint64_t outputHeight = binnedHeight(window, binning.binningSize);
    PitchedOutput output = allocatePitchedOutput(outputAllocator, outputWidth * 2, outputHeight);
    // The unpacked crop, without bands, goes into the intermediate block that
    // getIntermediateBufferSize sizes.
    const PitchedOutput unpacked = allocatePitchedOutput(intermediateAllocator, width * 2, height);

    const SourceLayout layout = sourceLayout(*m_config, window.cropX0);
    const uint64_t rawRowPitch = m_config->getRawRowPitch();
    auto* unpackedData = static_cast<uint16_t*>(unpacked.data());
    requirePairAlignedRows(layout.mode, unpackedData, unpacked.pitch);
    // Zero offset and zero bands: the crop is unpacked bare for the binning that follows.
    launchImageInputUnpack(cropSource(input, rawRowPitch, window.cropY0, layout), unpackedData, 0, rawRowPitch,
                           rawRowPitch - layout.columnOffset, unpacked.pitch, static_cast<uint32_t>(width),
                           static_cast<uint32_t>(height), 0, 0, 0, 0, layout.mode, queue.getStream());

    const float* kernels[4] = {};
    // Counts k down from 3 to 0; getDeviceData is where a table still pending from
    // prepareBinningKernels is uploaded on this queue.
    for (size_t k = 4; k-- > 0;) {
        kernels[k] = static_cast<const float*>(m_binningKernelStores[k].getDeviceData(queue, keepAlive));
    }
    // The binned samples start inside the bands, at column padLeft and row padTop of the output.
    launchImageInputBinning(unpackedData, static_cast<uint16_t*>(output.data()), unpacked.pitch, output.pitch,
                            static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            static_cast<uint32_t>(outputWidth), static_cast<uint32_t>(outputHeight), window.padLeft,
                            window.padTop, binning.tapOffset, binning.binningSize, binning.kernelSize, kernels[0],
                            kernels[1], kernels[2], kernels[3], queue.getStream());
    // Queued on the same stream after the binning, so it runs on the binned samples when it fills
    // the bands.
    launchImageInputOverscan(static_cast<uint16_t*>(output.data()), output.pitch, static_cast<uint32_t>(outputWidth),
                             static_cast<uint32_t>(outputHeight), window.padTop, window.padBottom, window.padLeft,
                             window.padRight, queue.getStream());
    checkKernelLaunch(traits().kernelLabel);
    return output;
}

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
