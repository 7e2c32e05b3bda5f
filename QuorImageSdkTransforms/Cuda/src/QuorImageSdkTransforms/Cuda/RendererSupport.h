#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

#include <cstdint>

// The steps every CUDA renderer takes around its kernels: accept only a CUDA queue, allocate a
// pitched output block, describe the output frame, and check each launch.

namespace QuorImageSdkTransforms::Cuda {

// The queue as a CUDA queue; ResultCodeInvalidArgument with the transform's queue message for any other queue.
// Every render asks for its queue before its launches: an error that an earlier runtime call left on
// this thread (the caller's, not the render's) is then taken off it, so that the render's launch
// checks report only what its own launches meet.
ICudaCommandQueueProvider& requireCudaQueue(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                            const Common::TransformTraits& traits);

// A pitched output block: rows of pitch bytes, the first starting offset bytes into the block.
struct PitchedOutput {
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
    uint64_t pitch = 0;
    uint64_t offset = 0;

    // The first row's address.
    void* data() const { return static_cast<unsigned char*>(block->data()) + offset; }
};

// Allocates height rows of at least widthBytes from allocator; its failure is thrown unchanged.
PitchedOutput allocatePitchedOutput(QuorImageSdk::Platform::IMemoryAllocator& allocator, uint64_t widthBytes,
                                    uint64_t height);

// The output frame's metadata: a clone of the input frame's with "pitch" set to pitch (an
// unsigned 32-bit value). ResultCodeInvalidValue for a pitch that does not fit.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
cloneFrameMetadataWithPitch(const QuorImageSdk::Metadata::IMetaElement& input, uint64_t pitch);

// Checks the launch just made on this thread: a launch error is taken off the thread and thrown
// as ResultCodeUnknownError "Failure running <label> cuda kernel: <error name>.".
void checkKernelLaunch(const char* label);

} // namespace QuorImageSdkTransforms::Cuda
