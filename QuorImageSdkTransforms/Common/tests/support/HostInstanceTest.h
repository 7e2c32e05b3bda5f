// Transform instances on the CPU platform, for the tests of what the instances do themselves.
#pragma once

#include "InstanceTestDoubles.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace TestSupport {

// A future whose work is done.
class DoneFuture final : public ITaskFuture {
public:
    void destroy() override { delete this; }
    QuorImageSdk::Platform::TaskStatus getStatus() const override { return QuorImageSdk::Platform::TaskStatus::Done; }
    Result getResult() const override { return Result::success(); }
    QuorImageSdk::Platform::TaskStatus wait() override { return QuorImageSdk::Platform::TaskStatus::Done; }

private:
    ~DoneFuture() = default;
};

// The CPU platform's tools as instances around test renderers need them: those renderers
// enqueue nothing, so a queue has nothing to wait for and a frame is done when its future is made.
class HostPlatformTools final : public QuorImageSdkTransforms::Common::TransformPlatformTools {
public:
    HostPlatformTools()
        : TransformPlatformTools(&QuorImageSdk::Platform::cpuPlatformId())
    {
    }

    Result waitForFuture(ICommandQueueProvider*, ITaskFuture*) override { return Result::success(); }
    SharedPtr<ITaskFuture> createSampleFuture(ICommandQueueProvider*) override
    {
        return SharedPtr<ITaskFuture>(new DoneFuture());
    }
    SharedPtr<ITaskFuture>
    createProxyFuture(const SharedPtr<ITaskFuture>& future,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&& keepAlive) override
    {
        return QuorImageSdk::Platform::createProxyStorageTaskFuture(SharedPtr<ITaskFuture>(future),
                                                                    std::move(keepAlive));
    }
    bool isSupported() override { return true; }
};

// A CPU queue and a host-memory allocator.
class HostQueueTest : public ::testing::Test {
protected:
    HostQueueTest()
    {
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> cpu(new QuorImageSdk::Platform::Cpu::CpuComputeDevice());
        EXPECT_TRUE(cpu->createCommandQueueProvider(m_queue).isSuccess());
        EXPECT_TRUE(cpu->createMemoryAllocator(0, m_allocator).isSuccess());
    }

    SharedPtr<ICommandQueueProvider> m_queue;
    SharedPtr<IMemoryAllocator> m_allocator;
};

using HostInstanceTest = InstanceTestOn<HostQueueTest, HostPlatformTools>;

} // namespace TestSupport
