/*
 * Scales the float samples of a frame in place on the queue's stream. Each row is processed up to
 * the configured element count, and the scale and maximum value come from the configuration.
 * updateFrame keeps no per-frame state.
 */
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/BufferScalerKernel.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda::BufferScaler {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

bool BufferScalerCuda::updateFrame(const MetaElementPtr&, Queue*, bool)
{
    // Nothing is uploaded per frame, so later frames never wait on this one.
    return false;
}

void BufferScalerCuda::renderSample(Sample input, Queue* queue, Allocator&, Allocator&, BlockPtr& outMemBlock,
                                    MetaElementPtr& outputMetadata, KeepAlive&)
{
    config();
    const cudaStream_t stream = requireCudaQueue(queue, traits()).getStream();
    SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block = input->getBuffer();
    SharedPtr<IMetaElement> metadata = input->getMetadata();
    const auto pitch = metadata->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyPitch());
    // The kernel takes its row stride in floats rather than bytes: a pitch of 8192 bytes gives
    // 2048 floats.
    launchBufferScalerMono(static_cast<float*>(block->data()), static_cast<uint32_t>(pitch / sizeof(float)),
                           static_cast<uint32_t>(m_config->rowElements()), static_cast<uint32_t>(m_config->rowCount()),
                           stream, m_config->scale(), m_config->maxValue());
    checkKernelLaunch(traits().kernelLabel);
    // The input block itself is returned, because the kernel has rewritten it in place.
    outMemBlock = std::move(block);
    outputMetadata = std::move(metadata);
}

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
