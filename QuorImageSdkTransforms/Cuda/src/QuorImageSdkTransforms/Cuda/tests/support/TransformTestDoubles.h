// The CUDA side of the test doubles of transform instances, builders and registration: queues and
// device memory, and the fixture that pushes frames through instances on a CUDA queue. None of
// this is part of the module.
#pragma once

#include "GpuQueueTest.h"
#include "InstanceTestDoubles.h"
#include "QuorImageSdk/Platform/IComputeDevice.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

namespace TestSupport {

// A queue on a new stream of device.
inline SharedPtr<ICommandQueueProvider> makeQueue(int device = 0)
{
    SharedPtr<ICommandQueueProvider> queue;
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> gpu(new QuorImageSdkTransforms::Cuda::CudaComputeDevice(device));
    const Result created = gpu->createCommandQueueProvider(queue);
    EXPECT_TRUE(created.isSuccess()) << created.getMessage();
    return queue;
}

inline cudaStream_t asCudaStream(const SharedPtr<ICommandQueueProvider>& queue)
{
    return QuorImageSdkTransforms::Cuda::asCudaCommandQueueProvider(queue.get())->getStream();
}

inline SharedPtr<IMemoryAllocator> makeDeviceAllocator(int device = 0)
{
    SharedPtr<IMemoryAllocator> allocator;
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> gpu(new QuorImageSdkTransforms::Cuda::CudaComputeDevice(device));
    EXPECT_TRUE(gpu->createMemoryAllocator(0, allocator).isSuccess());
    return allocator;
}

// Pushes frames of an 8 x 4 picture through instances around test renderers on a CUDA queue.
using InstanceTest = InstanceTestOn<GpuQueueTest, QuorImageSdkTransforms::Cuda::TransformPlatformToolsCuda>;

} // namespace TestSupport
