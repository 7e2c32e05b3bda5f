/*
 * Implements the steps a CUDA renderer takes around its kernels, each failure thrown as a Result.
 * A render calls requireCudaQueue first, which also clears the thread's pending CUDA error. It
 * then allocates its output with allocatePitchedOutput and passes the pitch that allocation chose
 * to cloneFrameMetadataWithPitch. After each launch, checkKernelLaunch reports whatever error that
 * launch left.
 */
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cuda_runtime.h>

#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;

ICudaCommandQueueProvider& requireCudaQueue(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                            const Common::TransformTraits& traits)
{
    ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, traits.queueMessage);
    }
    // Not this render's: its launch checks read the thread's last error.
    cudaGetLastError();
    return *cudaQueue;
}

PitchedOutput allocatePitchedOutput(QuorImageSdk::Platform::IMemoryAllocator& allocator, uint64_t widthBytes,
                                    uint64_t height)
{
    PitchedOutput output;
    QuorImageSdk::throwIfFailed(
        allocator.allocatePitched(widthBytes, height, output.pitch, output.offset, output.block));
    return output;
}

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
cloneFrameMetadataWithPitch(const QuorImageSdk::Metadata::IMetaElement& input, uint64_t pitch)
{
    // The metadata keeps pitch as uint32, so a pitch such as 4294967296 is refused here rather
    // than cut to 0 by the cast below.
    if (pitch > std::numeric_limits<uint32_t>::max()) {
        const std::string message = "Output pitch " + std::to_string(pitch) + " does not fit 32 bits.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    auto output = input.clone(nullptr);
    output->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), static_cast<uint32_t>(pitch));
    return output;
}

void checkKernelLaunch(const char* label)
{
    // Peeking leaves the error state as it is when the launch succeeded; the cudaGetLastError
    // inside the message names the error and also clears it from the thread.
    if (cudaPeekAtLastError() != cudaSuccess) {
        const std::string message =
            std::string("Failure running ") + label + " cuda kernel: " + cudaGetErrorName(cudaGetLastError()) + ".";
        throw Result(QuorImageSdk::ResultCodeUnknownError, message.c_str());
    }
}

} // namespace QuorImageSdkTransforms::Cuda
