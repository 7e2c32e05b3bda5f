/*
 * Runs PrepDebayer on CUDA with one kernel that applies white-balance gains, an input LUT and an
 * output LUT to a Bayer frame. When the configuration enables XTC, it adds a stage with a curve
 * and two green tables. updateFrame binds five stores to a float and a short texture LUT device
 * and stages the configuration's tables through pinned host memory. renderSample then fetches
 * their textures and launches the kernel. Without XTC the frame is rewritten in place; with XTC it
 * goes to a new pitched buffer of two bytes per pixel, whose size getOutputBufferSize reports.
 */
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerGains.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"
#include "QuorImageSdkTransforms/Cuda/kernels/PrepDebayerKernel.h"

#include <limits>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

using Common::PrepDebayer::PrepDebayerConfig;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

namespace {

// The pinned host memory that stages the tables keeps up to 16 MiB of released blocks.
constexpr size_t kHostCacheBytes = 16777216;

// The kernel's pattern value of a Bayer pixel format; -1 for any other format.
int bayerPattern(const std::string& pixelFormat)
{
    // GRBG, GBRG, RGGB and BGGR map to 0 to 3 in that order. renderSample refuses -1 just before
    // the launch.
    if (pixelFormat == Meta::metaValuePixelFormatBayerGrbgUshort()) {
        return 0;
    }
    if (pixelFormat == Meta::metaValuePixelFormatBayerGbrgUshort()) {
        return 1;
    }
    if (pixelFormat == Meta::metaValuePixelFormatBayerRggbUshort()) {
        return 2;
    }
    if (pixelFormat == Meta::metaValuePixelFormatBayerBggrUshort()) {
        return 3;
    }
    return -1;
}

// Refuses a pitch that the kernel, taking it in samples as an int, would wrap.
void requirePitchFits32Bits(const char* which, uint64_t pitch)
{
    // For example, 4294967295 passes and 4294967296 throws "Output pitch 4294967296 does not fit
    // 32 bits.". Halved into samples, the largest passing pitch becomes 2147483647, which still
    // fits an int.
    if (pitch > std::numeric_limits<uint32_t>::max()) {
        const std::string message = std::string(which) + " pitch " + std::to_string(pitch) + " does not fit 32 bits.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
}

// Templated so the float stores and the short stores share it. It reads the store's device data
// for the queue as TextureHandles and returns its texture object.
template <typename T>
cudaTextureObject_t textureOf(Common::LutStore<T>& store, QuorImageSdk::Platform::ICommandQueueProvider& queue,
                              Common::LutStore<float>::KeepAlive& keepAlive)
{
    return static_cast<const TextureHandles*>(store.getDeviceData(queue, keepAlive))->texture;
}

} // namespace

PrepDebayerRendererCuda::PrepDebayerRendererCuda() = default;

PrepDebayerRendererCuda::~PrepDebayerRendererCuda() = default;

// 1 only when a configuration is set and enables XTC; 0 otherwise, including before any
// configuration.
Common::InputAccessPolicy PrepDebayerRendererCuda::getInputAccessPolicy()
{
    return m_config && m_config->isXtcEnabled() ? 1 : 0;
}

// Two bytes per stored pixel, multiplied in 64 bits; for example, 4096 × 2160 × 2 = 17694720. It
// is zero without XTC, where renderSample reuses the input block.
uint64_t PrepDebayerRendererCuda::getOutputBufferSize()
{
    if (!m_config || !m_config->isXtcEnabled()) {
        return 0;
    }
    const IMetaElement& descriptor = *m_config->getMetadata();
    return uint64_t{descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth())} *
           descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight()) * 2;
}

bool PrepDebayerRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool firstFrame)
{
    PrepDebayerConfig& configuration = config();
    // Not only on a first push: a first push that failed before its tables were stored, or a new
    // configuration, must still get its tables.
    if (firstFrame || configuration.hasUnstoredTables()) {
        // Stores get their devices before anything is stored into them.
        setUpLutDevices(queue);
        QuorImageSdk::Platform::IMemoryAllocator* host = m_hostAllocator.get();
        configuration.storeInputLut(m_inputLutStore, host);
        configuration.storeOutputLut(m_outputLut, host);
        // The XTC tables are staged only with XTC enabled, which matches what renderSample reads.
        if (configuration.isXtcEnabled()) {
            configuration.storeXtcTables(m_xtcCurve, m_xtcUpperGreenTable, m_xtcLowerGreenTable, host);
        }
    }
    // Later frames wait for this one while it uploads tables.
    return hasPendingTables();
}

// Returns at once when the input store already has a device, and a queue that is not a CUDA queue
// throws ResultCodeInvalidArgument. The temporary CudaComputeDevice only creates the pinned host
// allocator with its 16 MiB cache; both texture LUT devices get a cache of 0. The input LUT and
// the XTC curve use the float device, and the output LUT and both green tables use the short
// device.
void PrepDebayerRendererCuda::setUpLutDevices(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    if (m_inputLutStore.getDevice()) {
        return;
    }
    ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "Invalid 'processingQueueProvider' type.");
    }
    const int deviceIndex = cudaQueue->getDeviceIndex();
    SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> hostAllocator;
    {
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> device(new CudaComputeDevice(deviceIndex));
        QuorImageSdk::throwIfFailed(device->createPinnedHostMemoryAllocator(kHostCacheBytes, hostAllocator));
    }
    m_hostAllocator = std::move(hostAllocator);
    m_floatLutDevice = std::make_shared<CudaTextureLutDevice<float>>(deviceIndex, 0);
    m_shortLutDevice = std::make_shared<CudaTextureLutDevice<short>>(deviceIndex, 0);
    m_inputLutStore.setUp(std::shared_ptr<Common::ILutDevice>(m_floatLutDevice));
    m_xtcCurve.setUp(std::shared_ptr<Common::ILutDevice>(m_floatLutDevice));
    m_outputLut.setUp(std::shared_ptr<Common::ILutDevice>(m_shortLutDevice));
    m_xtcUpperGreenTable.setUp(std::shared_ptr<Common::ILutDevice>(m_shortLutDevice));
    m_xtcLowerGreenTable.setUp(std::shared_ptr<Common::ILutDevice>(m_shortLutDevice));
}

// All five stores count, whether or not XTC is enabled.
bool PrepDebayerRendererCuda::hasPendingTables() const
{
    return m_inputLutStore.hasPendingTable() || m_outputLut.hasPendingTable() || m_xtcCurve.hasPendingTable() ||
           m_xtcUpperGreenTable.hasPendingTable() || m_xtcLowerGreenTable.hasPendingTable();
}

void PrepDebayerRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator&,
                                           BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    PrepDebayerConfig& configuration = config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());

    const SharedPtr<IMetaElement> frameMetadata = input->getMetadata();
    // The input pitch is per frame and in bytes, while the format and stored size come from the
    // configuration's descriptor.
    const auto inputPitch = frameMetadata->getRequiredPropertyAs<uint64_t>(Meta::metaKeyPitch());
    const IMetaElement& descriptor = *configuration.getMetadata();
    const auto pixelFormat = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    const auto width = descriptor.getRequiredPropertyAs<int32_t>(Meta::metaKeyStoredWidth());
    const auto height = descriptor.getRequiredPropertyAs<int32_t>(Meta::metaKeyStoredHeight());

    const bool xtc = configuration.isXtcEnabled();
    const SharedPtr<QuorImageSdk::Platform::IMemoryBlock> inputBlock = input->getBuffer();
    unsigned char* output = nullptr;
    uint64_t outputPitch = inputPitch;
    if (xtc) {
        // Rows are 2 × width bytes, for example 8192 for width 4096. The allocator chooses the
        // pitch, which becomes the output pitch.
        PitchedOutput pitched = allocatePitchedOutput(outputAllocator, uint64_t{2} * static_cast<uint32_t>(width),
                                                      static_cast<uint32_t>(height));
        output = static_cast<unsigned char*>(pitched.data());
        outputPitch = pitched.pitch;
        outMemBlock = std::move(pitched.block);
    } else {
        output = static_cast<unsigned char*>(inputBlock->data());
        outMemBlock = inputBlock;
    }
    // The metadata carries the output pitch in 32 bits. With correction the input pitch is a
    // pitch of its own, which the kernel takes in samples as an int as well.
    requirePitchFits32Bits("Output", outputPitch);
    requirePitchFits32Bits("Input", inputPitch);

    // The output pitch is cast to 32 bits only after the check above, and the prepared metadata
    // then goes to the image core.
    outputMetadata = configuration.prepareFrameMetadata(frameMetadata, static_cast<uint32_t>(outputPitch));
    configuration.updateImageCoreFrame(*outputMetadata);
    // Throws for a gain out of range, before any texture is fetched.
    const int4 gains = toFixedPointGains(configuration.getWhiteBalanceGains());

    PrepDebayerKernelFrame frame;
    frame.input = static_cast<unsigned short*>(inputBlock->data());
    // Byte pitches are halved into unsigned short samples; for example, 8192 bytes gives 4096.
    frame.inputPitch = static_cast<int>(inputPitch / 2);
    frame.output = reinterpret_cast<unsigned short*>(output);
    frame.outputPitch = static_cast<int>(outputPitch / 2);
    frame.width = width;
    frame.height = height;

    PrepDebayerKernelTables tables;
    tables.inputLut = textureOf(m_inputLutStore, cudaQueue, keepAlive);
    tables.outputLut = textureOf(m_outputLut, cudaQueue, keepAlive);
    // XTC textures are fetched only with XTC, so with XTC disabled those stores are not read here.
    if (xtc) {
        tables.xtcCurve = textureOf(m_xtcCurve, cudaQueue, keepAlive);
        tables.upperGreenTable = textureOf(m_xtcUpperGreenTable, cudaQueue, keepAlive);
        tables.lowerGreenTable = textureOf(m_xtcLowerGreenTable, cudaQueue, keepAlive);
    }

    const int pattern = bayerPattern(pixelFormat);
    if (pattern < 0) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "PrepDebayerCuda: input format must be a bayer image");
    }
    // The maximum signal value is cast to int for the kernel, which runs on the queue's stream.
    launchApplyPrepDeBayerXTC(pattern, xtc, frame, gains, tables, static_cast<int>(configuration.getMaxSignalValue()),
                              cudaQueue.getStream());
    // Checks the launch against the kernel label; outMemBlock was already set above.
    checkKernelLaunch(traits().kernelLabel);
}

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
