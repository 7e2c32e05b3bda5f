// The stand-in on a host of 1,024 CPUs, which reported_cpus_preload makes sched_getaffinity report
// (CTest runs this program with it preloaded): 64 streams each run blocks of 1024 threads that all
// wait at barriers at once, with the process's mappings far below the system's limit
// (vm.max_map_count, 65,530 by default) and below a bound that holds whatever the CPU count.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

std::size_t mappings()
{
    std::ifstream maps("/proc/self/maps");
    std::size_t lines = 0;
    for (std::string line; std::getline(maps, line);)
        ++lines;
    return lines;
}

// The most mappings the process had while it lived.
class MappingPeak {
public:
    MappingPeak()
        : m_sampler([this] {
            while (!m_done.load()) {
                m_peak = std::max(m_peak.load(), mappings());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~MappingPeak() { stop(); }
    std::size_t stop()
    {
        if (m_sampler.joinable()) {
            m_done = true;
            m_sampler.join();
            m_peak = std::max(m_peak.load(), mappings());
        }
        return m_peak;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_peak{0};
    std::thread m_sampler;
};

// What the stand-in may map whatever the host and the streams: its shared fiber stacks (two
// mappings each, 16,384 in all), the threads and stacks of its workers and of the streams below.
constexpr std::size_t kMappingBound = 20000;

TEST(ManyCpus, SixtyFourStreamsOfLargeBlocksRunWithBoundedMappings)
{
    cudaDeviceProp properties{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&properties, 0));
    ASSERT_EQ(1024, properties.multiProcessorCount) << "run with reported_cpus_preload preloaded, as CTest does";

    constexpr int kStreams = 64;
    constexpr int kBlock = 1024;
    constexpr int kBlocks = 2;
    constexpr int n = kBlock * kBlocks;
    std::vector<int> values(n);
    std::iota(values.begin(), values.end(), 0);
    std::vector<cudaStream_t> streams(kStreams);
    DeviceBuffer<int> in(std::size_t{kStreams} * n);
    DeviceBuffer<int> out(std::size_t{kStreams} * n);
    std::vector<std::vector<int>> reversed(kStreams, std::vector<int>(n, -1));
    MappingPeak peak;
    for (int s = 0; s < kStreams; ++s) {
        int* const from = in.get() + static_cast<std::size_t>(s) * n;
        int* const to = out.get() + static_cast<std::size_t>(s) * n;
        ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&streams[s], cudaStreamNonBlocking));
        ASSERT_CUDA_OK(cudaMemcpyAsync(from, values.data(), n * sizeof(int), cudaMemcpyHostToDevice, streams[s]));
        ASSERT_CUDA_OK(testkernels::reverseBlocks(from, to, n, kBlock, streams[s]));
        ASSERT_CUDA_OK(cudaMemcpyAsync(reversed[s].data(), to, n * sizeof(int), cudaMemcpyDeviceToHost, streams[s]));
    }
    for (cudaStream_t stream : streams)
        ASSERT_CUDA_OK(cudaStreamSynchronize(stream));
    const std::size_t most = peak.stop();
    for (int s = 0; s < kStreams; ++s) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(i / kBlock * kBlock + kBlock - 1 - i % kBlock, reversed[s][i]) << "stream " << s << ", at " << i;
    }
    EXPECT_LT(most, kMappingBound);
    for (cudaStream_t stream : streams)
        ASSERT_CUDA_OK(cudaStreamDestroy(stream));
}

} // namespace
