// The fixture of the tests that work on a CUDA queue: device 0 with a command queue on a stream
// of its own, a device-memory allocator and a pinned-host allocator.
#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IComputeDevice.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "gpu_test_support.h"

namespace TestSupport {

class GpuQueueTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_device = QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice>(
            new QuorImageSdkTransforms::Cuda::CudaComputeDevice(0));
        ASSERT_TRUE(m_device->createCommandQueueProvider(m_queue).isSuccess());
        ASSERT_TRUE(m_device->createMemoryAllocator(0, m_allocator).isSuccess());
        ASSERT_TRUE(m_device->createPinnedHostMemoryAllocator(0, m_hostMemory).isSuccess());
    }

    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> m_device;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> m_queue;
    // Device memory.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_allocator;
    // Pinned host memory, for staging tables and for the host side of transfers.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostMemory;
};

} // namespace TestSupport
