/*
 * Applies the LuMa3d colour stages in place to float pictures on a CUDA stream. updateFrame builds
 * a Tables set once per configuration: the 1D LUTs go in buffer stores and the 3D cube in a
 * texture store on the same device, while the matrix and flags are read into the configuration.
 * renderSample needs that set and launches one of two kernels. For interleaved RGB it runs the
 * chain with whichever of the clamp, 1D LUT, matrix and 3D LUT stages are configured, and for
 * monochrome it runs a single 1D LUT.
 */
#include "QuorImageSdkTransforms/Cuda/LuMa3d/LuMa3dRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"
#include "QuorImageSdkTransforms/Cuda/kernels/LuMa3dKernels.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::LuMa3d {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// The cube's triples (red slowest, blue fastest, 0 to 65535 for 0 to 1) as four-float texels.
std::vector<float4> cubeTexels(const QuorImageSdk::Types::UInt16Array& data)
{
    // Values short of a full triple are dropped: 10 values give 3 texels.
    std::vector<float4> texels(data.size() / 3);
    const uint16_t* values = data.data();
    for (size_t t = 0; t < texels.size(); ++t) {
        // Each channel is scaled to 0 to 1 (65535 gives 1.0), and the fourth component is set to
        // 0.
        texels[t] =
            make_float4(static_cast<float>(values[3 * t]) / 65535.0f, static_cast<float>(values[3 * t + 1]) / 65535.0f,
                        static_cast<float>(values[3 * t + 2]) / 65535.0f, 0.0f);
    }
    return texels;
}

const float* deviceTable(Common::LutStore<float>& store, QuorImageSdk::Platform::ICommandQueueProvider& queue,
                         std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    return static_cast<const float*>(store.getDeviceData(queue, keepAlive));
}

} // namespace

void LuMa3dRendererCuda::onConfigure(Common::LuMa3d::LuMa3dConfig&)
{
    // Tables staged for an earlier configuration are not this one's.
    m_tables.reset();
}

bool LuMa3dRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool)
{
    if (!m_tables) {
        setUpTables(queue);
    }
    // Every staged table is one the render reads, and it stays pending until a render has
    // uploaded it, also when the push that staged it was refused.
    return m_tables->lut3dStore.hasPendingTable() || m_tables->lut1dRedStore.hasPendingTable() ||
           m_tables->lut1dGreenStore.hasPendingTable() || m_tables->lut1dBlueStore.hasPendingTable();
}

void LuMa3dRendererCuda::setUpTables(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    Common::LuMa3d::LuMa3dConfig& config = this->config();
    // Everything is built aside first, so that a failure leaves no half-staged tables behind
    // and the next frame tries again.
    auto tables = std::make_unique<Tables>();
    // Tied to the queue's device; the texture device is created on the same device index.
    tables->lutDevice = std::make_shared<CudaBufferLutDevice>(requireCudaQueue(queue, traits()), 0);
    tables->textureLutDevice = std::make_shared<CudaTextureLutDevice<float4>>(tables->lutDevice->getDeviceIndex(), 0);
    QuorImageSdk::Platform::IMemoryAllocator* hostAllocator = tables->lutDevice->getHostAllocator();
    // Red is set up in every mode, and it is the only table a monochrome picture reads.
    tables->lut1dRedStore.setUp(tables->lutDevice);
    if (!config.isMonochrome()) {
        tables->lut1dGreenStore.setUp(tables->lutDevice);
        tables->lut1dBlueStore.setUp(tables->lutDevice);
        tables->lut3dStore.setUp(tables->textureLutDevice);
        config.readMatrix();
        // Cleared first, so a configuration without a cube sub-element renders with no 3D stage.
        config.setHasLut3d(false);
        if (const IMetaElement* lut3d = config.getParameters()->getSubElement(Common::luMa3dKeyLut3d(), 0)) {
            const auto data =
                lut3d->getRequiredPropertyAs<QuorImageSdk::Types::UInt16Array>(Common::luMa3dKeyLut3dData());
            const auto meshPoints = lut3d->getRequiredPropertyAs<uint32_t>(Common::luMa3dKeyMeshPoints());
            const size_t n = meshPoints;
            // A cube of n mesh points per axis holds n³ texels: 33 points need 35937 triples, or
            // 107811 values.
            Common::stageTable(tables->lut3dStore, cubeTexels(data), std::vector<size_t>{n, n, n}, hostAllocator);
            config.setHasLut3d(true);
        }
    }
    // Runs in monochrome too, where only the red store was set up.
    config.storeLut1d(tables->lut1dRedStore, tables->lut1dGreenStore, tables->lut1dBlueStore, hostAllocator);
    m_tables = std::move(tables);
}

void LuMa3dRendererCuda::renderSample(Sample input, Queue* queue, Allocator&, Allocator&, BlockPtr& outMemBlock,
                                      MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    const IMetaElement& descriptor = *config().getMetadata();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    // The stage flags and the tables come from the table setup of updateFrame; a frame without
    // them would go through none of its stages or read tables that are not there.
    if (!m_tables) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "LuMa3d: updateFrame must precede renderSample.");
    }
    SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block = input->getBuffer();
    SharedPtr<IMetaElement> metadata = input->getMetadata();
    // The pitch comes with each frame, while format and size come from the configuration's
    // descriptor.
    const auto pitch = metadata->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch());
    const auto format = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    const auto width = descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth());
    const auto height = descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight());
    // Source and destination are this same block, so the output is the input block rewritten.
    auto* data = static_cast<float*>(block->data());

    if (format == Meta::metaValuePixelFormatRgbFloatInterleaved()) {
        LuMa3dStages stages;
        // The clamp bounds are always set; the other stages only when the configuration has them.
        stages.clampMin = m_config->clampMin();
        stages.clampMax = m_config->clampMax();
        if (m_config->hasLut1d()) {
            stages.hasLut1d = true;
            const std::array<float, 3>& ranges = m_config->lut1dRanges();
            stages.lut1dRanges = Lut1dRanges{ranges[0], ranges[1], ranges[2]};
            stages.red = deviceTable(m_tables->lut1dRedStore, *queue, keepAlive);
            stages.green = deviceTable(m_tables->lut1dGreenStore, *queue, keepAlive);
            stages.blue = deviceTable(m_tables->lut1dBlueStore, *queue, keepAlive);
        }
        if (m_config->hasMatrix()) {
            stages.hasMatrix = true;
            std::copy(m_config->matrix().begin(), m_config->matrix().end(), stages.matrix.m);
        }
        if (m_config->hasLut3d()) {
            stages.hasLut3d = true;
            // The texture store hands out texture handles rather than a data pointer, and a
            // pending cube is uploaded here.
            const auto* handles =
                static_cast<const TextureHandles*>(m_tables->lut3dStore.getDeviceData(*queue, keepAlive));
            stages.lut3d = handles->texture;
            // Every dimension is n, so the first one gives the mesh size.
            stages.meshPoints = static_cast<uint32_t>(m_tables->lut3dStore.getDims().front());
        }
        launchLuMa3d(data, data, pitch, width, height, stages, cudaQueue.getStream());
    } else if (format == Meta::metaValuePixelFormatMonochromeFloat()) {
        // Without a 1D LUT a monochrome picture has nothing to go through.
        if (m_config->hasLut1d()) {
            const float* red = deviceTable(m_tables->lut1dRedStore, *queue, keepAlive);
            // A single channel uses only the red table and the first range.
            launchMonoLu(data, data, pitch, width, height, red, m_config->lut1dRanges()[0], cudaQueue.getStream());
        }
    } else {
        // Any other format is refused with ResultCodeInvalidFormat.
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, ("Unsupported image format '" + format + "'.").c_str());
    }
    checkKernelLaunch(traits().kernelLabel);
    // The input's block and metadata pass on as the output.
    outMemBlock = std::move(block);
    outputMetadata = std::move(metadata);
}

} // namespace QuorImageSdkTransforms::Cuda::LuMa3d
