// Not a test of concurrency (the sweep's name keeps it out of the ThreadSanitizer run). The CUDA
// platform's interface calls with host memory refused: each allocation of a call refused
// in turn gives a failed Result (nothing thrown, the out-parameter unchanged, nothing leaked), and
// the same call made again works.
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDeviceManager.h"
#include "QuorImageSdkTransforms/Cuda/CudaMemoryAllocator.h"
#include "QuorImageSdkTransforms/Cuda/CudaPinnedHostMemoryAllocator.h"
#include "RefusedAllocations.h"

#include <functional>
#include <new>
#include <string>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IComputeDevice;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;

using CudaPlatformAllocationFailureSweep = GpuTest;

// A call that hands one object out: its Result, and whether the out-parameter was set. Each run
// starts from an empty out-parameter and releases what it got.
using Call = std::function<Result(bool& handedOut)>;

// No memory, as the platform reports it (11, or the runtime's out-of-memory error) or as a
// refused host allocation reaches the interface (code 1 with the standard exception's text).
bool isMemoryShortage(const Result& result)
{
    const std::string shortage = "std::exception '" + std::string(std::bad_alloc().what()) + "' occurred";
    const std::string message = result.getMessage();
    return result.getCode() == QuorImageSdk::ResultCodeMemoryAccessError ||
           message.find("cudaErrorMemoryAllocation") != std::string::npos ||
           (result.getCode() == QuorImageSdk::ResultCodeUnknownError && message == shortage);
}

void expectEveryRefusalReturned(const char* name, const Call& call)
{
    SCOPED_TRACE(name);
    bool handedOut = false;
    Result result;
    const std::uint64_t allocations = TestSupport::countAllocations([&] { result = call(handedOut); }).count;
    ASSERT_TRUE(result.isSuccess()) << result.getMessage();
    ASSERT_TRUE(handedOut);
    ASSERT_GT(allocations, 0u);
    for (std::uint64_t refused = 1; refused <= allocations; ++refused) {
        SCOPED_TRACE("allocation " + std::to_string(refused) + " of " + std::to_string(allocations));
        bool threw = false;
        ASSERT_TRUE(TestSupport::runWithAllocationRefused(refused, [&] {
            try {
                result = call(handedOut);
            } catch (...) {
                threw = true;
            }
        }));
        if (threw) {
            ADD_FAILURE() << "an exception left the call";
        } else {
            EXPECT_FALSE(result.isSuccess());
            EXPECT_TRUE(isMemoryShortage(result)) << result.getCode() << " " << result.getMessage();
            EXPECT_FALSE(handedOut) << "a failed call set its out-parameter";
        }
        result = call(handedOut);
        EXPECT_TRUE(result.isSuccess()) << "the next call: " << result.getMessage();
        EXPECT_TRUE(handedOut);
    }
}

TEST_F(CudaPlatformAllocationFailureSweep, EveryInterfaceCallReturnsARefusedAllocation)
{
    CudaComputeDeviceManager manager;
    const SharedPtr<IComputeDevice> device(new CudaComputeDevice(0));
    const SharedPtr<IMemoryAllocator> deviceMemory(new CudaMemoryAllocator(0));
    const SharedPtr<IMemoryAllocator> pinnedMemory(new CudaPinnedHostMemoryAllocator());

    expectEveryRefusalReturned("createDevice", [&](bool& handedOut) {
        SharedPtr<IComputeDevice> made;
        const Result result = manager.createDevice(QuorImageSdk::Platform::cudaPlatformId(), 0, made);
        handedOut = static_cast<bool>(made);
        return result;
    });
    expectEveryRefusalReturned("createCommandQueueProvider", [&](bool& handedOut) {
        SharedPtr<ICommandQueueProvider> made;
        const Result result = device->createCommandQueueProvider(made);
        handedOut = static_cast<bool>(made);
        return result;
    });
    for (const size_t cacheSize : {size_t{0}, size_t{1} << 20}) {
        expectEveryRefusalReturned("createMemoryAllocator", [&](bool& handedOut) {
            SharedPtr<IMemoryAllocator> made;
            const Result result = device->createMemoryAllocator(cacheSize, made);
            handedOut = static_cast<bool>(made);
            return result;
        });
        expectEveryRefusalReturned("createPinnedHostMemoryAllocator", [&](bool& handedOut) {
            SharedPtr<IMemoryAllocator> made;
            const Result result = device->createPinnedHostMemoryAllocator(cacheSize, made);
            handedOut = static_cast<bool>(made);
            return result;
        });
    }
    expectEveryRefusalReturned("device allocate", [&](bool& handedOut) {
        SharedPtr<IMemoryBlock> made;
        const Result result = deviceMemory->allocate(4096, made);
        handedOut = static_cast<bool>(made);
        return result;
    });
    expectEveryRefusalReturned("device allocatePitched", [&](bool& handedOut) {
        SharedPtr<IMemoryBlock> made;
        uint64_t pitch = 0;
        uint64_t offset = 0;
        const Result result = deviceMemory->allocatePitched(100, 8, pitch, offset, made);
        handedOut = static_cast<bool>(made);
        return result;
    });
    expectEveryRefusalReturned("pinned allocate", [&](bool& handedOut) {
        SharedPtr<IMemoryBlock> made;
        const Result result = pinnedMemory->allocate(4096, made);
        handedOut = static_cast<bool>(made);
        return result;
    });
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
