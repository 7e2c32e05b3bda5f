// Transform instances on the CPU platform, for the tests of what the instances do themselves.
#pragma once

#include "InstanceTestDoubles.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <gtest/gtest.h>

#include <memory>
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
class HostPlatformTools : public QuorImageSdkTransforms::Common::TransformPlatformTools {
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

// A future whose work has ended with the status it was made with.
class SettledFuture final : public ITaskFuture {
public:
    explicit SettledFuture(QuorImageSdk::Platform::TaskStatus status)
        : m_status(status)
    {
    }
    void destroy() override { delete this; }
    QuorImageSdk::Platform::TaskStatus getStatus() const override { return m_status; }
    Result getResult() const override
    {
        return m_status == QuorImageSdk::Platform::TaskStatus::Failed ? Result(1, "the work failed")
                                                                      : Result::success();
    }
    QuorImageSdk::Platform::TaskStatus wait() override { return m_status; }

private:
    ~SettledFuture() = default;

    QuorImageSdk::Platform::TaskStatus m_status;
};

// What the faulty tools below fail (set by the test).
struct HostToolFaults {
    bool waitFails = false; // waitForFuture returns Result 1 "the queue cannot wait"
    // What the futures of prepareSampleFuture and createSampleFuture report once their work has ended.
    QuorImageSdk::Platform::TaskStatus futureStatus = QuorImageSdk::Platform::TaskStatus::Done;
    // createSampleFuture calls (the futures that order later frames after a failed push) that throw
    // Result 1 "no future", from the next one on; a frame's own future is prepared without fault.
    int futuresToThrow = 0;
    bool recordFails = false; // recordSampleFuture returns Result 1 "no record"
    // synchronize calls that return Result 1 "the queue cannot be synchronised", from the next one on.
    int synchronizesToFail = 0;
};

// The CPU platform's tools with the faults that the test sets.
class FaultyHostTools final : public HostPlatformTools {
public:
    explicit FaultyHostTools(std::shared_ptr<HostToolFaults> faults)
        : m_faults(std::move(faults))
    {
    }

    Result waitForFuture(ICommandQueueProvider*, ITaskFuture*) override
    {
        return m_faults->waitFails ? Result(1, "the queue cannot wait") : Result::success();
    }
    SharedPtr<ITaskFuture> createSampleFuture(ICommandQueueProvider*) override
    {
        if (m_faults->futuresToThrow > 0) {
            --m_faults->futuresToThrow;
            throw Result(1, "no future");
        }
        return SharedPtr<ITaskFuture>(new SettledFuture(m_faults->futureStatus));
    }
    SharedPtr<ITaskFuture> prepareSampleFuture(ICommandQueueProvider*) override
    {
        return SharedPtr<ITaskFuture>(new SettledFuture(m_faults->futureStatus));
    }
    Result recordSampleFuture(ICommandQueueProvider*, ITaskFuture*) override
    {
        return m_faults->recordFails ? Result(1, "no record") : Result::success();
    }
    Result synchronize(ICommandQueueProvider*) override
    {
        if (m_faults->synchronizesToFail > 0) {
            --m_faults->synchronizesToFail;
            return Result(1, "the queue cannot be synchronised");
        }
        return Result::success();
    }

private:
    std::shared_ptr<HostToolFaults> m_faults;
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
