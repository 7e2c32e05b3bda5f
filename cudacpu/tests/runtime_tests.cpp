// Devices, errors, fault injection, launch configuration checks and bounds-checked memory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "gpu_portable.h"
#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

// Adds nothing to GpuTest, so each test below runs with that fixture's setup and teardown only.
class RuntimeTest : public GpuTest {};

// Every thread marks its slot, waits, and thread `failing` then fails while the threads before it
// wait at the second barrier and those after it have yet to leave the first.
void failBetweenBarriers(int* marks, int failing)
{
    // Every thread writes 1 before the first barrier, so the failing thread's slot is marked as
    // well.
    marks[threadIdx.x] = 1;
    __syncthreads();
    // Throwing from kernel code is how these tests make one thread fail; the launch call still
    // succeeds, and cudaErrorLaunchFailure comes from the next synchronisation.
    if (static_cast<int>(threadIdx.x) == failing)
        throw std::runtime_error("kernel fault");
    __syncthreads();
    // Reached only if no thread has failed; the test expects all 128 slots still 1 after thread 40
    // throws, so no thread passes the second barrier once one has thrown.
    marks[threadIdx.x] = 2;
}

// Thread `failing` fails before any barrier, while its block is still a plain loop.
void failInPlainLoop(int* marks, int failing)
{
    // There is no barrier in this kernel, so under ThreadOrder::Forward threads 0 to failing-1
    // have already run and written 1 when thread `failing` throws.
    if (static_cast<int>(threadIdx.x) == failing)
        throw std::runtime_error("kernel fault");
    marks[threadIdx.x] = 1;
}

// Checks the numeric value, the name and the description of each code together, so a renumbered
// enum or a changed string shows as a mismatch in the same row.
TEST_F(RuntimeTest, ErrorNamesValuesAndDescriptions)
{
    struct Row {
        cudaError_t code;
        int value;
        const char* name;
        const char* text;
    };
    for (const Row& r :
         {Row{cudaSuccess, 0, "cudaSuccess", "no error"},
          Row{cudaErrorInvalidValue, 1, "cudaErrorInvalidValue", "invalid argument"},
          Row{cudaErrorMemoryAllocation, 2, "cudaErrorMemoryAllocation", "out of memory"},
          Row{cudaErrorInvalidConfiguration, 9, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
          Row{cudaErrorNoDevice, 100, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
          Row{cudaErrorNotReady, 600, "cudaErrorNotReady", "device not ready"},
          Row{cudaErrorLaunchFailure, 719, "cudaErrorLaunchFailure", "unspecified launch failure"}}) {
        EXPECT_EQ(r.value, static_cast<int>(r.code));
        EXPECT_STREQ(r.name, cudaGetErrorName(r.code));
        EXPECT_STREQ(r.text, cudaGetErrorString(r.code));
    }
    // A code outside the table still gets a name string, which EXPECT_STREQ compares, so printing
    // any cudaError_t value is possible.
    EXPECT_STREQ("unrecognized error code", cudaGetErrorName(static_cast<cudaError_t>(12345)));
}

TEST_F(RuntimeTest, DevicesFromTheTableWithPerThreadCurrentDevice)
{
    // Starts from the stock description of device 1 and changes only its memory size and its
    // clock, so the two devices differ in exactly these and in name.
    auto second = cudacpu::testing::defaultDevice(1);
    second.properties.totalGlobalMem = 1 << 20;
    second.clockRateKHz = 1234;
    cudacpu::testing::setDevices({cudacpu::testing::defaultDevice(0), second});
    int count = 0;
    ASSERT_CUDA_OK(cudaGetDeviceCount(&count));
    EXPECT_EQ(2, count);
    cudaDeviceProp p0{}, p1{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p0, 0));
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&p1, 1));
    EXPECT_STRNE(p0.name, p1.name);
    EXPECT_EQ(1024, p0.maxThreadsPerBlock);
    EXPECT_EQ(1, p0.unifiedAddressing);
    int clock = 0;
    // The clock rate is set outside `properties` but is read back through cudaDeviceGetAttribute
    // for device 1.
    ASSERT_CUDA_OK(cudaDeviceGetAttribute(&clock, cudaDevAttrClockRate, 1));
    EXPECT_EQ(1234, clock);
    // Only indices 0 and 1 exist in the table of two devices, so index 2 fails both the query and
    // the switch.
    EXPECT_EQ(cudaErrorInvalidDevice, cudaGetDeviceProperties(&p0, 2));
    EXPECT_EQ(cudaErrorInvalidDevice, cudaSetDevice(2));

    ASSERT_CUDA_OK(cudaSetDevice(1));
    int other = -1;
    // A fresh host thread reads its own current device; the switch to device 1 above belongs to
    // this thread alone.
    std::thread([&] { cudaGetDevice(&other); }).join();
    EXPECT_EQ(0, other) << "each host thread starts on device 0";
    int mine = -1;
    ASSERT_CUDA_OK(cudaGetDevice(&mine));
    EXPECT_EQ(1, mine);

    // Device 1 has 1 MiB: allocations count against it, not against device 0.
    void* p = nullptr;
    // 2 << 20 is 2 MiB, over device 1's 1 MiB, and the failure is also recorded as the last error;
    // 512 << 10 is 512 KiB and fits.
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaMalloc(&p, 2 << 20));
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaGetLastError());
    ASSERT_CUDA_OK(cudaMalloc(&p, 512 << 10));
    EXPECT_EQ(1u, cudacpu::testing::liveAllocations(1));
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
    // Starts the free log empty so that the one free below is its only entry.
    cudacpu::testing::clearFreeLog();
    // Freeing from device 0 a pointer made on device 1 succeeds, and the log records both the
    // allocation's device and the current one.
    ASSERT_CUDA_OK(cudaSetDevice(0));
    ASSERT_CUDA_OK(cudaFree(p));
    const auto frees = cudacpu::testing::freeLog();
    ASSERT_EQ(1u, frees.size());
    EXPECT_EQ(p, frees[0].pointer);
    EXPECT_EQ(1, frees[0].allocationDevice);
    EXPECT_EQ(0, frees[0].currentDevice);
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(1));
}

TEST_F(RuntimeTest, NoDeviceMakesEveryCallFail)
{
    cudacpu::testing::setDeviceCount(0);
    // Preset to 7 so that the check below shows the call wrote 0 even while failing.
    int count = 7;
    EXPECT_EQ(cudaErrorNoDevice, cudaGetDeviceCount(&count));
    EXPECT_EQ(0, count);
    void* p = nullptr;
    EXPECT_EQ(cudaErrorNoDevice, cudaMalloc(&p, 16));
    cudaStream_t s;
    EXPECT_EQ(cudaErrorNoDevice, cudaStreamCreate(&s));
    EXPECT_EQ(cudaErrorNoDevice, cudaSetDevice(0));
    EXPECT_EQ(cudaErrorNoDevice, cudaGetLastError());
}

TEST_F(RuntimeTest, InjectedFaultsFailTheNamedCallOnce)
{
    cudacpu::testing::failNextCall("cudaMalloc", cudaErrorMemoryAllocation);
    void* p = nullptr;
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaMalloc(&p, 64));
    // Peeking leaves the error in place; the first cudaGetLastError returns it and clears it.
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaPeekAtLastError());
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaGetLastError());
    EXPECT_EQ(cudaSuccess, cudaGetLastError()) << "an ordinary error is cleared by reading it";
    ASSERT_CUDA_OK(cudaMalloc(&p, 64));
    EXPECT_CUDA_OK(cudaFree(p));
}

TEST_F(RuntimeTest, AFaultCanBeAimedAtALaterCallAndCallsAreCountedByName)
{
    cudacpu::testing::startCountingCalls();
    // failCall counts cudaMalloc calls from here, so the third one after this line fails;
    // failNextCall aims at the very next one.
    cudacpu::testing::failCall("cudaMalloc", 3, cudaErrorMemoryAllocation);
    cudacpu::testing::failNextCall("cudaMalloc", cudaErrorInvalidValue);
    void* p[4] = {};
    EXPECT_EQ(cudaErrorInvalidValue, cudaMalloc(&p[0], 16)) << "the fault due first fails the first call";
    EXPECT_EQ(cudaErrorInvalidValue, cudaGetLastError());
    ASSERT_CUDA_OK(cudaMalloc(&p[1], 16));
    // Calls 1 and 2 went to the InvalidValue fault and a success, so this is the third cudaMalloc
    // since failCall.
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaMalloc(&p[2], 16)) << "the third call from when it was asked for";
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaGetLastError());
    ASSERT_CUDA_OK(cudaMalloc(&p[3], 16)) << "each fault fails one call";
    EXPECT_CUDA_OK(cudaFree(p[1]));
    EXPECT_CUDA_OK(cudaFree(p[3]));
    cudaEvent_t event;
    ASSERT_CUDA_OK(cudaEventCreateWithFlags(&event, cudaEventDisableTiming));
    EXPECT_CUDA_OK(cudaEventDestroy(event));

    // Must equal the counts exactly: all 4 cudaMalloc calls including the 2 that failed, and no
    // entry for cudaGetLastError, so that call is not counted.
    const std::map<std::string, std::uint64_t> expected{
        {"cudaMalloc", 4}, {"cudaFree", 2}, {"cudaEventCreateWithFlags", 1}, {"cudaEventDestroy", 1}};
    EXPECT_EQ(expected, cudacpu::testing::callCounts()) << "failed calls count too";
    cudacpu::testing::reset();
    ASSERT_CUDA_OK(cudaMalloc(&p[0], 16));
    EXPECT_CUDA_OK(cudaFree(p[0]));
    EXPECT_TRUE(cudacpu::testing::callCounts().empty()) << "reset stops the count";
}

TEST_F(RuntimeTest, StickyErrorsStayUntilReset)
{
    // An injected cudaErrorIllegalAddress becomes sticky: every later call returns it, unlike the
    // allocation fault above.
    cudacpu::testing::failNextCall("cudaStreamSynchronize", cudaErrorIllegalAddress);
    EXPECT_EQ(cudaErrorIllegalAddress, cudaStreamSynchronize(0));
    void* p = nullptr;
    EXPECT_EQ(cudaErrorIllegalAddress, cudaMalloc(&p, 16));
    EXPECT_EQ(cudaErrorIllegalAddress, cudaGetLastError());
    EXPECT_EQ(cudaErrorIllegalAddress, cudaGetLastError()) << "a sticky error cannot be cleared";
    cudacpu::testing::reset();
    EXPECT_EQ(cudaSuccess, cudaGetLastError());
}

TEST_F(RuntimeTest, ThreadsWaitingAtDifferentBarriersFailTheLaunch)
{
    using cudacpu::testing::BlockMode;
    // Both block modes run in one test; the reset at the end of each pass clears the sticky
    // failure before the next mode's launch.
    for (BlockMode mode : {BlockMode::Automatic, BlockMode::Fibers}) {
        cudacpu::testing::setBlockMode(mode);
        DeviceBuffer<int> out(64);
        // The launch itself is accepted; the mismatch only surfaces when the device is
        // synchronised.
        ASSERT_CUDA_OK(testkernels::mismatchedBarrier(out.get(), nullptr));
        EXPECT_EQ(cudaErrorLaunchFailure, cudaDeviceSynchronize());
        EXPECT_EQ(cudaErrorLaunchFailure, cudaGetLastError());
        cudacpu::testing::reset(); // so that the buffer can be freed
    }
}

TEST_F(RuntimeTest, BlocksRunNormallyAfterAnAbandonedBlock)
{
    // The fibers that ran the deadlocked block run the next launches, on the legacy stream and on a
    // stream whose thread then ends.
    DeviceBuffer<int> out(64);
    ASSERT_CUDA_OK(testkernels::mismatchedBarrier(out.get(), nullptr));
    EXPECT_EQ(cudaErrorLaunchFailure, cudaDeviceSynchronize());
    // Clears the sticky cudaErrorLaunchFailure; without it the launches below would return that
    // error instead of running.
    cudacpu::testing::reset();
    const int blocks = 64, n = blocks * testkernels::kReduceBlock;
    DeviceBuffer<float> in(std::vector<float>(n, 1.0f));
    DeviceBuffer<float> sums(blocks);
    cudaStream_t s = nullptr;
    ASSERT_CUDA_OK(cudaStreamCreate(&s));
    for (cudaStream_t stream : {cudaStream_t{nullptr}, s}) {
        // Zeroed on each pass so that a launch that ran nothing leaves 0 rather than the previous
        // pass's sums.
        EXPECT_CUDA_OK(cudaMemset(sums.get(), 0, sums.bytes()));
        ASSERT_CUDA_OK(testkernels::blockSums(in.get(), sums.get(), n, stream));
        ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
        // Each block sums kReduceBlock ones, so every sum equals kReduceBlock.
        EXPECT_EQ(std::vector<float>(blocks, float(testkernels::kReduceBlock)), sums.download());
    }
    EXPECT_CUDA_OK(cudaStreamDestroy(s));
}

TEST_F(RuntimeTest, AThreadFailingWhileOthersWaitAtABarrierFailsTheLaunch)
{
    using cudacpu::testing::BlockMode;
    for (BlockMode mode : {BlockMode::Automatic, BlockMode::Fibers}) {
        cudacpu::testing::setBlockMode(mode);
        DeviceBuffer<int> marks(std::vector<int>(128, 0));
        // 128 threads with thread 40 failing: threads 0 to 39 wait at the second barrier, threads
        // 41 to 127 have not yet left the first.
        ASSERT_CUDA_OK(qis::gpu::launch<failBetweenBarriers>(dim3(1), dim3(128), 0, nullptr, marks.get(), 40));
        EXPECT_EQ(cudaErrorLaunchFailure, cudaDeviceSynchronize());
        cudacpu::testing::reset();
        EXPECT_EQ(std::vector<int>(128, 1), marks.download()); // no thread went past the failure
        // The waiting threads have left their fibers, which serve the next launch.
        const int blocks = 8, n = blocks * testkernels::kReduceBlock;
        DeviceBuffer<float> in(std::vector<float>(n, 1.0f));
        DeviceBuffer<float> sums(blocks);
        ASSERT_CUDA_OK(testkernels::blockSums(in.get(), sums.get(), n, nullptr));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(std::vector<float>(blocks, float(testkernels::kReduceBlock)), sums.download());
    }
}

// The threads after the failing one are those after it in index order.
TEST_F(RuntimeTest, AThreadFailingInAPlainLoopFailsTheLaunchAndEndsItsBlock)
{
    // Runs once through the typed qis::gpu::launch wrapper and once through cudaLaunchKernel with
    // an array of argument addresses; both must end the block the same way.
    for (const bool compiledIn : {true, false}) {
        // Forward order makes index order the run order, which the expected marks rely on; with
        // failing 40, slots 0 to 39 hold 1 and 40 to 127 stay 0.
        cudacpu::testing::setThreadOrder(cudacpu::testing::ThreadOrder::Forward);
        DeviceBuffer<int> marks(std::vector<int>(128, 0));
        int* out = marks.get();
        int failing = 40;
        if (compiledIn) {
            ASSERT_CUDA_OK(qis::gpu::launch<failInPlainLoop>(dim3(1), dim3(128), 0, nullptr, out, failing));
        } else {
            void* args[] = {&out, &failing};
            ASSERT_CUDA_OK(cudaLaunchKernel(failInPlainLoop, dim3(1), dim3(128), args, 0, nullptr));
        }
        // The reset after this clears the sticky launch failure so that marks can be downloaded.
        EXPECT_EQ(cudaErrorLaunchFailure, cudaDeviceSynchronize()) << "compiled in: " << compiledIn;
        cudacpu::testing::reset();
        std::vector<int> expected(128, 0);
        std::fill(expected.begin(), expected.begin() + failing, 1); // the threads after it never ran
        EXPECT_EQ(expected, marks.download()) << "compiled in: " << compiledIn;
    }
}

TEST_F(RuntimeTest, ActiveMaskHoldsTheLanesAtTheSameCallThatHaveNotReturned)
{
    // 48 of 64 threads live: the second warp has lanes 0-15 only.
    DeviceBuffer<unsigned> out(std::vector<unsigned>(64, 0));
    // 64 threads with 48 live: warp 0 is full and warp 1 has lanes 0 to 15.
    ASSERT_CUDA_OK(testkernels::divergedActiveMasks(out.get(), 64, 48, nullptr));
    const auto got = out.download();
    for (int t = 0; t < 64; ++t) {
        // The expected masks split each warp's live lanes by parity: thread 33, lane 1 of warp 1,
        // expects the odd lanes among 0 to 15, 0xAAAA; thread 32 expects 0x5555; threads 48 and
        // above write nothing and keep 0.
        const unsigned expected = t >= 48  ? 0u
                                  : t < 32 ? (t % 2 ? 0xAAAAAAAAu : 0x55555555u)
                                           : (t % 2 ? 0xAAAAu : 0x5555u);
        EXPECT_EQ(expected, got[t]) << "thread " << t;
    }
}

TEST_F(RuntimeTest, LaunchConfigurationsAreCheckedAsTheHardwareDoes)
{
    struct Case {
        const char* name;
        dim3 grid;
        dim3 block;
        size_t shared;
        cudaError_t expected;
    };
    DeviceBuffer<float> data(1);
    // Limits checked: 32 x 33 is 1056 threads, over 1024; block z stops at 64; grid y and z stop
    // at 65535; dynamic shared memory stops at 48 KiB.
    for (const Case& c :
         {Case{"largest block", dim3(1), dim3(1024), 0, cudaSuccess},
          Case{"too many threads", dim3(1), dim3(32, 33), 0, cudaErrorInvalidConfiguration},
          Case{"block x over 1024", dim3(1), dim3(1025), 0, cudaErrorInvalidConfiguration},
          Case{"block z 64", dim3(1), dim3(1, 1, 64), 0, cudaSuccess},
          Case{"block z over 64", dim3(1), dim3(1, 1, 65), 0, cudaErrorInvalidConfiguration},
          Case{"empty block", dim3(1), dim3(0), 0, cudaErrorInvalidConfiguration},
          Case{"grid y 65535", dim3(1, 65535), dim3(1), 0, cudaSuccess},
          Case{"grid y over 65535", dim3(1, 65536), dim3(1), 0, cudaErrorInvalidConfiguration},
          Case{"grid z over 65535", dim3(1, 1, 65536), dim3(1), 0, cudaErrorInvalidConfiguration},
          Case{"48 KiB shared", dim3(1), dim3(32), 48 * 1024, cudaSuccess},
          Case{"over 48 KiB shared", dim3(1), dim3(32), 48 * 1024 + 1, cudaErrorInvalidConfiguration}}) {
        EXPECT_EQ(c.expected, testkernels::scaleWithConfig(data.get(), c.grid, c.block, c.shared, nullptr)) << c.name;
        // The launch's return value is also the last error, and reading it clears it, which the
        // peek after it confirms for failing and succeeding cases alike.
        EXPECT_EQ(c.expected, cudaGetLastError()) << c.name;
        EXPECT_EQ(cudaSuccess, cudaPeekAtLastError()) << c.name;
    }
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
}

TEST_F(RuntimeTest, CopiesAndFillsThatLeaveAnAllocationAreRefused)
{
    DeviceBuffer<unsigned char> dev(100);
    std::vector<unsigned char> host(200, 7);
    struct Case {
        const char* name;
        cudaError_t got;
        cudaError_t expected;
    };
    // The calls run in array order while it is built, so the async fill of zeros comes after the
    // two successful copies of 7s.
    const Case cases[] = {
        {"whole buffer", cudaMemcpy(dev.get(), host.data(), 100, cudaMemcpyHostToDevice), cudaSuccess},
        {"one byte too many", cudaMemcpy(dev.get(), host.data(), 101, cudaMemcpyHostToDevice), cudaErrorInvalidValue},
        {"from an offset past the end", cudaMemcpy(host.data(), dev.get() + 60, 41, cudaMemcpyDeviceToHost),
         cudaErrorInvalidValue},
        {"host pointer as device destination", cudaMemcpy(host.data(), host.data() + 100, 10, cudaMemcpyHostToDevice),
         cudaErrorInvalidValue},
        {"2D rows past the end", cudaMemcpy2D(dev.get(), 40, host.data(), 40, 30, 3, cudaMemcpyHostToDevice),
         cudaErrorInvalidValue},
        {"2D rows inside", cudaMemcpy2D(dev.get(), 40, host.data(), 40, 20, 3, cudaMemcpyHostToDevice), cudaSuccess},
        {"2D width over pitch", cudaMemcpy2D(dev.get(), 10, host.data(), 40, 20, 2, cudaMemcpyHostToDevice),
         cudaErrorInvalidPitchValue},
        {"2D width over pitch in a single row",
         cudaMemcpy2D(dev.get(), 40, host.data(), 10, 20, 1, cudaMemcpyHostToDevice), cudaErrorInvalidPitchValue},
        {"fill past the end", cudaMemset(dev.get() + 1, 0, 100), cudaErrorInvalidValue},
        {"async fill inside", cudaMemsetAsync(dev.get(), 0, 100, 0), cudaSuccess},
        {"2D fill past the end", cudaMemset2DAsync(dev.get(), 50, 0, 50, 3, 0), cudaErrorInvalidValue},
        {"bad copy kind", cudaMemcpy(dev.get(), host.data(), 1, static_cast<cudaMemcpyKind>(7)),
         cudaErrorInvalidMemcpyDirection},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.got) << c.name;
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    // All zero: the inside fill ran after both successful copies of 7s, and the bad-kind copy
    // queued after it wrote nothing.
    EXPECT_EQ(std::vector<unsigned char>(100, 0), dev.download());
}

TEST_F(RuntimeTest, ArrayCopiesStayInsideTheArray)
{
    cudaArray_t array = nullptr;
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
    // 8 floats wide and 4 high, so a row is 32 bytes; array offsets and widths below are in bytes
    // for width and in rows for height.
    ASSERT_CUDA_OK(cudaMallocArray(&array, &desc, 8, 4));
    std::vector<float> rows(8 * 4);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<float>(i);
    // A 4-byte offset plus a 32-byte width overruns a 32-byte row; starting at row 1, four rows
    // overrun the 4 available.
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpy2DToArray(array, 4, 0, rows.data(), 32, 32, 4, cudaMemcpyHostToDevice))
        << "past the row end";
    EXPECT_EQ(cudaErrorInvalidValue, cudaMemcpy2DToArray(array, 0, 1, rows.data(), 32, 32, 4, cudaMemcpyHostToDevice))
        << "past the last row";
    ASSERT_CUDA_OK(cudaMemcpy2DToArray(array, 0, 0, rows.data(), 32, 32, 4, cudaMemcpyHostToDevice));
    std::vector<float> corner(4);
    // Byte offset 24 is column 6 and the width of 8 bytes is two floats, taken from rows 2 and 3:
    // 2 * 8 + 6 = 22, then 23, 30 and 31.
    ASSERT_CUDA_OK(cudaMemcpy2DFromArray(corner.data(), 8, array, 24, 2, 8, 2, cudaMemcpyDeviceToHost));
    EXPECT_EQ((std::vector<float>{22, 23, 30, 31}), corner);
    const cudaChannelFormatDesc threeChannels = cudaCreateChannelDesc(32, 32, 32, 0, cudaChannelFormatKindFloat);
    cudaArray_t bad = nullptr;
    // Three 32-bit channels are refused as a channel format, so nothing is allocated and the count
    // below stays 0.
    EXPECT_EQ(cudaErrorInvalidChannelDescriptor, cudaMallocArray(&bad, &threeChannels, 4));
    EXPECT_CUDA_OK(cudaFreeArray(array));
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
}

TEST_F(RuntimeTest, ArraysReportTheirShapeAndTwoDimensionalOnesFailByName)
{
    cudaArray_t array = nullptr;
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<short>();
    ASSERT_CUDA_OK(cudaMallocArray(&array, &desc, 8, 4));
    cudaChannelFormatDesc format{};
    cudaExtent extent{};
    // Preset to 1 so the check shows the call writes the flags, as 0 for an array made without
    // flags.
    unsigned int flags = 1;
    ASSERT_CUDA_OK(cudaArrayGetInfo(&format, &extent, &flags, array));
    EXPECT_EQ(16, format.x);
    EXPECT_EQ(cudaChannelFormatKindSigned, format.f);
    EXPECT_EQ(8u, extent.width);
    EXPECT_EQ(4u, extent.height);
    // A two-dimensional array reports depth 0.
    EXPECT_EQ(0u, extent.depth);
    EXPECT_EQ(0u, flags);
    EXPECT_CUDA_OK(cudaFreeArray(array));
    // A freed array's handle is rejected rather than read.
    EXPECT_EQ(cudaErrorInvalidResourceHandle, cudaArrayGetInfo(&format, &extent, &flags, array));
    // An injected allocation failure must leave no allocation behind, checked by the count below.
    cudacpu::testing::failNextCall("cudaMallocArray", cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaMallocArray(&array, &desc, 8, 4));
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
}

TEST_F(RuntimeTest, PitchAndPinnedHostAllocations)
{
    void* p = nullptr;
    size_t pitch = 0;
    ASSERT_CUDA_OK(cudaMallocPitch(&p, &pitch, 1000, 3));
    // A 1000-byte row is padded to 1024, a multiple of kPitchAlignment.
    EXPECT_EQ(1024u, pitch);
    EXPECT_EQ(0u, pitch % cudacpu::kPitchAlignment);
    EXPECT_CUDA_OK(cudaFree(p));
    EXPECT_EQ(cudaErrorInvalidValue, cudaFree(p)) << "double free";

    void* host = nullptr;
    ASSERT_CUDA_OK(cudaHostAlloc(&host, 256, cudaHostAllocMapped | cudaHostAllocPortable));
    unsigned flags = 0;
    ASSERT_CUDA_OK(cudaHostGetFlags(&flags, host));
    EXPECT_EQ(unsigned{cudaHostAllocMapped | cudaHostAllocPortable}, flags);
    void* mapped = nullptr;
    ASSERT_CUDA_OK(cudaHostGetDevicePointer(&mapped, host, 0));
    // Mapped pinned memory has the same address on host and device.
    EXPECT_EQ(host, mapped);
    EXPECT_EQ(cudaErrorInvalidValue, cudaFree(host)) << "pinned memory is freed with cudaFreeHost";
    // 0x40 is outside the accepted flags, so the call fails with cudaErrorInvalidValue.
    EXPECT_EQ(cudaErrorInvalidValue, cudaHostAlloc(&host, 16, 0x40));
    EXPECT_CUDA_OK(cudaFreeHost(host));
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
}

// Releases leave nothing behind: a host that makes and releases memory for ever does not grow. The
// free log is kept only while a test asked for it, and then holds the first 256 frees.
TEST_F(RuntimeTest, ReleasesLeaveNothingBehind)
{
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
    const auto makeAndRelease = [&](int pairs) {
        for (int i = 0; i < pairs; ++i) {
            void* device = nullptr;
            void* host = nullptr;
            cudaArray_t array = nullptr;
            ASSERT_CUDA_OK(cudaMalloc(&device, 64));
            ASSERT_CUDA_OK(cudaHostAlloc(&host, 64, cudaHostAllocDefault));
            ASSERT_CUDA_OK(cudaMallocArray(&array, &desc, 4, 4));
            ASSERT_CUDA_OK(cudaFree(device));
            ASSERT_CUDA_OK(cudaFreeHost(host));
            ASSERT_CUDA_OK(cudaFreeArray(array));
        }
    };
    // With no free log asked for, 20,000 rounds of three allocations leave the log empty and no
    // live allocation.
    makeAndRelease(20'000);
    EXPECT_EQ(0u, cudacpu::testing::freeLog().size());
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));

    // Starts the log; the frees after it are `first` plus 3 per round, 3001 in all, of which the
    // log keeps only the first 256.
    cudacpu::testing::clearFreeLog();
    void* first = nullptr;
    ASSERT_CUDA_OK(cudaMalloc(&first, 64));
    ASSERT_CUDA_OK(cudaFree(first));
    makeAndRelease(1'000);
    const auto frees = cudacpu::testing::freeLog();
    ASSERT_EQ(256u, frees.size());
    EXPECT_EQ(first, frees[0].pointer);
    cudacpu::testing::reset();
    // reset drops the log and stops keeping it.
    EXPECT_EQ(0u, cudacpu::testing::freeLog().size());
}

// Test builds fill fresh device memory, so that a read of bytes nothing wrote shows.
TEST_F(RuntimeTest, FreshDeviceAllocationsHoldTheFillPattern)
{
#if !defined(CUDACPU_FILL_ALLOCATIONS)
    // Skipping returns from the test, so the checks below run only in builds that fill
    // allocations.
    GTEST_SKIP() << "built without CUDACPU_FILL_ALLOCATIONS";
#endif
    const std::vector<unsigned char> filled(4096, 0xFF);
    std::vector<unsigned char> host(filled.size());
    for (int round = 0; round < 2; ++round) {
        // The second round gets memory the first wrote zeros to and freed, as an allocator may.
        void* p = nullptr;
        ASSERT_CUDA_OK(cudaMalloc(&p, host.size()));
        ASSERT_CUDA_OK(cudaMemcpy(host.data(), p, host.size(), cudaMemcpyDeviceToHost));
        EXPECT_EQ(filled, host) << "round " << round;
        ASSERT_CUDA_OK(cudaMemset(p, 0, host.size()));
        EXPECT_CUDA_OK(cudaFree(p));
    }
    void* pitched = nullptr;
    size_t pitch = 0;
    ASSERT_CUDA_OK(cudaMallocPitch(&pitched, &pitch, 1000, 4));
    // The 1000-byte rows get a pitch of 1024, so four rows are 4096 bytes, exactly `host`'s size;
    // the padding bytes past each row must hold the fill pattern too.
    ASSERT_CUDA_OK(cudaMemcpy(host.data(), pitched, pitch * 4, cudaMemcpyDeviceToHost));
    EXPECT_EQ(filled, host);
    EXPECT_CUDA_OK(cudaFree(pitched));
}

} // namespace
