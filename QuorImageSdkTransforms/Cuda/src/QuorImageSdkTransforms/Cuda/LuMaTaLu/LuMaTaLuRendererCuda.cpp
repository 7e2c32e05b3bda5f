/*
 * Applies LuMaTaLu to a frame in place on a CUDA stream. updateFrame binds the table stores to one
 * texture LUT device the first time it runs. It then prepares the frame's output metadata, lets
 * the configuration stage changed tables through pinned host memory, and reports whether a table
 * the render reads is still waiting. renderSample takes the pitch from the sample and the size
 * from the configuration, fetches a texture for each table it reads, and launches the kernel
 * instance the configuration selects. It returns the input block with the metadata kept by the
 * last updateFrame, so updateFrame must run first.
 */
#include "QuorImageSdkTransforms/Cuda/LuMaTaLu/LuMaTaLuRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"
#include "QuorImageSdkTransforms/Cuda/kernels/LuMaTaLuKernels.h"

#include <limits>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {

using Common::LuMaTaLu::LuMaTaLuConfig;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

namespace {

// The pinned host memory that stages the tables, and the texture memory that holds them, each
// keep up to 8 MiB of released blocks.
constexpr size_t kCacheBytes = 8388608;

// Reads the store's device data for this queue as TextureHandles and returns its texture object.
// The cast relies on the store being bound to the CudaTextureLutDevice that setUpLutDevice
// creates.
cudaTextureObject_t textureOf(Common::LutStore<float>& store, QuorImageSdk::Platform::ICommandQueueProvider& queue,
                              Common::LutStore<float>::KeepAlive& keepAlive)
{
    return static_cast<const TextureHandles*>(store.getDeviceData(queue, keepAlive))->texture;
}

// Narrows an unsigned value for the kernel's int fields, and only the upper bound can fail. For
// example, a pitch of 2147483648 throws ResultCodeInvalidValue "LuMaTaLu: pitch 2147483648 is too
// large.", while 2147483647 passes.
int toInt(uint64_t value, const char* what)
{
    if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        const std::string message = std::string("LuMaTaLu: ") + what + " " + std::to_string(value) + " is too large.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    return static_cast<int>(value);
}

} // namespace

LuMaTaLuRendererCuda::LuMaTaLuRendererCuda() = default;

LuMaTaLuRendererCuda::~LuMaTaLuRendererCuda() = default;

// The check on input store 0 having a device makes later calls return at once. The
// CudaComputeDevice lives only inside the block, long enough to create the pinned host allocator,
// which is kept. The allocator and the float texture LUT device each get the 8 MiB cache.
void LuMaTaLuRendererCuda::setUpLutDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    if (m_inputLuts[0].getDevice()) {
        return;
    }
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    const int deviceIndex = cudaQueue.getDeviceIndex();
    SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> hostAllocator;
    {
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> device(new CudaComputeDevice(deviceIndex));
        QuorImageSdk::throwIfFailed(device->createPinnedHostMemoryAllocator(kCacheBytes, hostAllocator));
    }
    m_hostAllocator = std::move(hostAllocator);
    m_lutDevice = std::make_shared<CudaTextureLutDevice<float>>(deviceIndex, kCacheBytes);
    // All three input stores while the limit is unknown; the per-channel LUTs may still come.
    const size_t inputStores = config().getInputLutLimit() != 0 ? 3 : 1;
    for (size_t i = 0; i < inputStores; ++i) {
        m_inputLuts[i].setUp(std::shared_ptr<Common::ILutDevice>(m_lutDevice));
    }
    // The output LUT and both TBCC tables are bound whether or not the configuration uses TBCC.
    for (Common::LutStore<float>* store : {&m_outputLut, &m_tbccRedTable, &m_tbccGreenTable}) {
        store->setUp(std::shared_ptr<Common::ILutDevice>(m_lutDevice));
    }
}

// Binds the stores before the configuration writes into them. It then prepares this frame's output
// metadata and passes it, with the incoming metadata, to the image core. firstFrame is not used.
bool LuMaTaLuRendererCuda::updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool)
{
    LuMaTaLuConfig& configuration = config();
    setUpLutDevice(queue);
    m_frameMetadata = configuration.prepareFrameMetadata(frameMetadata);
    configuration.updateImageCoreFrame(*m_frameMetadata, *frameMetadata);
    QuorImageSdk::Platform::IMemoryAllocator* host = m_hostAllocator.get();
    configuration.updateOutputLut(m_outputLut, host);
    configuration.updateInputLuts({&m_inputLuts[0], &m_inputLuts[1], &m_inputLuts[2]}, host);
    // Without TBCC, the TBCC tables and m_tbccDesaturation keep their last values, and
    // hasPendingTables and renderSample ignore them.
    if (configuration.usesTbcc()) {
        configuration.updateTbcc(m_tbccDesaturation, m_tbccRedTable, m_tbccGreenTable, host);
    }
    return hasPendingTables();
}

// Counts only tables renderSample will read: input store 0 and the output LUT always, input stores
// 1 and 2 only with a non-zero input LUT limit, and the TBCC tables only with TBCC. For example,
// with limit 0 and TBCC off, a pending table in input store 1 still gives false.
bool LuMaTaLuRendererCuda::hasPendingTables() const
{
    const LuMaTaLuConfig& configuration = config();
    const bool rgbInputLuts = configuration.getInputLutLimit() != 0;
    return m_inputLuts[0].hasPendingTable() || m_outputLut.hasPendingTable() ||
           (rgbInputLuts && (m_inputLuts[1].hasPendingTable() || m_inputLuts[2].hasPendingTable())) ||
           (configuration.usesTbcc() && (m_tbccRedTable.hasPendingTable() || m_tbccGreenTable.hasPendingTable()));
}

void LuMaTaLuRendererCuda::renderSample(Sample input, Queue* queue, Allocator&, Allocator&, BlockPtr& outMemBlock,
                                        MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    LuMaTaLuConfig& configuration = config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());

    const SharedPtr<IMetaElement> sampleMetadata = input->getMetadata();
    // The pitch comes from each sample's metadata, while width and height come from the
    // configuration's descriptor. toInt refuses any of them above the int range.
    const int pitch = toInt(sampleMetadata->getRequiredPropertyAs<uint64_t>(Meta::metaKeyPitch()), "pitch");
    const IMetaElement& descriptor = *configuration.getMetadata();
    const int width = toInt(descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth()), "width");
    const int height = toInt(descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight()), "height");
    const SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block = input->getBuffer();
    outputMetadata = m_frameMetadata;

    // Source and destination are the same pointer and pitch, so the kernel rewrites the frame in
    // place.
    const LuMaTaLuFrame frame{block->data(), pitch, block->data(), pitch, width, height};
    LuMaTaLuTextures textures;
    textures.inputLut = textureOf(m_inputLuts[0], cudaQueue, keepAlive);
    const bool rgbInputLuts = configuration.getInputLutLimit() != 0;
    if (rgbInputLuts) {
        textures.greenInputLut = textureOf(m_inputLuts[1], cudaQueue, keepAlive);
        textures.blueInputLut = textureOf(m_inputLuts[2], cudaQueue, keepAlive);
    } else {
        // With a zero input LUT limit, green and blue read the same texture as red.
        textures.greenInputLut = textures.inputLut;
        textures.blueInputLut = textures.inputLut;
    }
    textures.outputLut = textureOf(m_outputLut, cudaQueue, keepAlive);

    LuMaTaLuSettings settings;
    settings.blackOffset = configuration.getBlackOffset();
    settings.inputLutLimit = static_cast<float>(configuration.getInputLutLimit());
    settings.outputLutLimit = static_cast<float>(configuration.getOutputLutLimit());
    if (configuration.usesTbcc()) {
        const std::vector<size_t>& dims = m_tbccRedTable.getDims();
        // The TBCC table needs columns (dims[0]) and rows (dims[1]). A shorter dims list throws
        // ResultCodeUnknownError before any TBCC texture is fetched.
        if (dims.size() < 2) {
            throw Result(QuorImageSdk::ResultCodeUnknownError, "LuMaTaLu: invalid TBCC table dimensions.");
        }
        textures.tbccRedTable = textureOf(m_tbccRedTable, cudaQueue, keepAlive);
        textures.tbccGreenTable = textureOf(m_tbccGreenTable, cudaQueue, keepAlive);
        settings.tbccColumns = toInt(dims[0], "TBCC columns");
        settings.tbccRows = toInt(dims[1], "TBCC rows");
        settings.desaturation = m_tbccDesaturation;
        settings.lumaCorrection = configuration.getLumaCorrection();
    }

    const cudaStream_t stream = cudaQueue.getStream();
    // The first matching case wins. A monochrome configuration runs the mono kernel with only the
    // input and output LUTs, whatever else it sets, and a colour matrix takes precedence over a
    // TBCC matrix.
    if (configuration.isMonochrome()) {
        launchApplyMonoLuLu(frame, textures.inputLut, textures.outputLut, stream);
    } else if (configuration.usesColorMatrix()) {
        settings.matrix = configuration.getColorMatrix();
        launchApplyLuMaTaLu<true, false, false>(frame, textures, settings, stream);
    } else if (configuration.usesTbccMatrix()) {
        settings.matrix = configuration.getTbccMatrix();
        launchApplyLuMaTaLu<true, true, false>(frame, textures, settings, stream);
    } else if (rgbInputLuts) {
        launchApplyLuMaTaLu<false, true, true>(frame, textures, settings, stream);
    } else {
        launchApplyLuMaTaLu<false, true, false>(frame, textures, settings, stream);
    }
    // The launch is checked against the kernel label before the input block is handed back as the
    // output.
    checkKernelLaunch(traits().kernelLabel);
    outMemBlock = block;
}

} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
