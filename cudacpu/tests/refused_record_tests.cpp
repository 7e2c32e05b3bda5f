// Memory the runtime cannot have for its own records (a stream's or an event's entry, work queued
// on a stream): the call fails with cudaErrorMemoryAllocation and leaves what the caller holds as
// it was.
#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include "cudacpu/testing.h"
#include "gpu_test_support.h"
#include "test_kernels.h"

#include <numeric>
#include <vector>

namespace {

using cudacpu::testing::Resource;

class RefusedRecords : public ::testing::Test {
protected:
    void TearDown() override { cudacpu::testing::reset(); }
};

TEST_F(RefusedRecords, StreamsAndEventsThatCannotBeRecordedLeaveTheHandleAlone)
{
    const auto unsetStream = reinterpret_cast<cudaStream_t>(0x1);
    cudaStream_t stream = unsetStream;
    cudacpu::testing::failResource(Resource::RuntimeMemory, 1);
    EXPECT_EQ(cudaStreamCreate(&stream), cudaErrorMemoryAllocation);
    EXPECT_EQ(stream, unsetStream);

    const auto unsetEvent = reinterpret_cast<cudaEvent_t>(0x1);
    cudaEvent_t event = unsetEvent;
    cudacpu::testing::failResource(Resource::RuntimeMemory, 1);
    EXPECT_EQ(cudaEventCreate(&event), cudaErrorMemoryAllocation);
    EXPECT_EQ(event, unsetEvent);

    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

// A record whose marker cannot be queued fails; the event still stands for its earlier record,
// which completes with its time.
TEST_F(RefusedRecords, AnEventRecordThatCannotBeQueuedLeavesTheEarlierRecordToComplete)
{
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    cudaEvent_t start = nullptr;
    cudaEvent_t end = nullptr;
    ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
    ASSERT_EQ(cudaEventCreate(&end), cudaSuccess);
    cudacpu::testing::pauseStream(stream);
    ASSERT_EQ(cudaEventRecord(start, stream), cudaSuccess);
    ASSERT_EQ(cudaEventRecord(end, stream), cudaSuccess);
    cudacpu::testing::failResource(Resource::RuntimeMemory, 1);
    EXPECT_EQ(cudaEventRecord(end, stream), cudaErrorMemoryAllocation);
    cudacpu::testing::resumeStream(stream);
    EXPECT_EQ(cudaEventSynchronize(end), cudaSuccess);
    EXPECT_EQ(cudaEventQuery(end), cudaSuccess);
    float ms = -1.0f;
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, end), cudaSuccess);
    EXPECT_GE(ms, 0.0f);
    EXPECT_LT(ms, 60'000.0f);
    cudaEventDestroy(start);
    cudaEventDestroy(end);
    cudaStreamDestroy(stream);
}

// A launch that cannot have memory for its arguments' closure (the first request), its job (the
// second) or its place on the stream (the third) fails with cudaErrorLaunchOutOfResources whichever
// it was, throws nothing, runs nothing, and leaves the stream to run the next launch: for a kernel
// named at compile time and for one launched by its address.
TEST_F(RefusedRecords, ALaunchThatCannotBeRecordedFailsAloneWithOneError)
{
    using testkernels::kFlaggedBlock;
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    std::vector<int> values(kFlaggedBlock);
    std::iota(values.begin(), values.end(), 1);
    DeviceBuffer<int> in(values), flags(std::vector<int>{1}), out(kFlaggedBlock);
    for (const auto launch : {testkernels::Launch::CompiledIn, testkernels::Launch::ByAddress}) {
        for (const unsigned request : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(request) + (launch == testkernels::Launch::ByAddress ? " by address" : ""));
            ASSERT_EQ(cudaMemsetAsync(out.get(), 0, out.bytes(), stream), cudaSuccess);
            cudacpu::testing::failResource(Resource::RuntimeMemory, request);
            EXPECT_EQ(testkernels::reverseFlaggedBlocks(in.get(), flags.get(), out.get(), 1, stream, launch),
                      cudaErrorLaunchOutOfResources);
            EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
            EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
            EXPECT_EQ(out.download(), std::vector<int>(kFlaggedBlock, 0)) << "the refused launch ran";
            EXPECT_EQ(testkernels::reverseFlaggedBlocks(in.get(), flags.get(), out.get(), 1, stream, launch),
                      cudaSuccess);
            EXPECT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
            EXPECT_EQ(out.download(), std::vector<int>(values.rbegin(), values.rend()));
        }
    }
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

} // namespace
