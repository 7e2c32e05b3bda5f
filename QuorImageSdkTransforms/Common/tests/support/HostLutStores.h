#pragma once

#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// LUT stores bound to host memory, so that a test can read the tables a configuration stages.

namespace TestSupport {

// A LUT device that keeps the staged host block itself, so that a store's table can be read.
class HostLutDevice final : public QuorImageSdkTransforms::Common::ILutDevice {
public:
    QuorImageSdk::Result upload(QuorImageSdk::Platform::ICommandQueueProvider&,
                                QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> source,
                                QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& destination,
                                const std::vector<size_t>&,
                                std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>&) override
    {
        destination = std::move(source);
        return QuorImageSdk::Result::success();
    }
};

// A CPU queue and allocator for stores set up on HostLutDevice, and what those stores hold.
class HostLutReader {
public:
    HostLutReader()
    {
        QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice> cpu(
            new QuorImageSdk::Platform::Cpu::CpuComputeDevice());
        EXPECT_TRUE(cpu->createCommandQueueProvider(m_queue).isSuccess());
        EXPECT_TRUE(cpu->createMemoryAllocator(0, m_allocator).isSuccess());
    }

    QuorImageSdk::Platform::IMemoryAllocator* allocator() { return m_allocator.get(); }

    // The table a store holds; uploads what is pending.
    template <typename T>
    std::vector<T> contents(QuorImageSdkTransforms::Common::LutStore<T>& store)
    {
        size_t count = 1;
        for (const size_t dim : store.getDims()) {
            count *= dim;
        }
        const auto* data = static_cast<const T*>(store.getDeviceData(*m_queue, m_keepAlive));
        return std::vector<T>(data, data + count);
    }

private:
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ICommandQueueProvider> m_queue;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_allocator;
    std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>> m_keepAlive;
};

} // namespace TestSupport
