// Stream benchmark of the stand-in: runs one case and prints its wall time in seconds, so that a
// script can run it against two versions of the stand-in, alternated on the same cores
// (compare_with_previous.sh).
//   stream_benchmark launches-one-stream | launches-32-streams | syncthreads | pipeline
//   stream_benchmark neighbour SECONDS   8 host threads launching and synchronising, for SECONDS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <cuda_runtime.h>

#include "stream_kernels.h"

namespace {

// Any failing call ends the process with status 2 and prints the call's error name and the step it
// belonged to, so a script can tell a failed run (2) from a usage error (1) and never reads a time
// from a broken run.
void check(cudaError_t e, const char* what)
{
    if (e != cudaSuccess) {
        std::fprintf(stderr, "stream_benchmark: %s: %s\n", what, cudaGetErrorName(e));
        std::exit(2);
    }
}

// The launches are dealt round-robin over the streams: with 32 streams each gets 625, with one
// stream it gets all 20,000.
constexpr int kLaunches = 20000;

// One-block launches spread over `streams` streams, then a wait for all of them.
void launches(int streams)
{
    std::vector<cudaStream_t> s(streams);
    for (cudaStream_t& stream : s)
        check(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), "a stream");
    int* counters = nullptr;
    check(cudaMalloc(&counters, streams * sizeof(int)), "the counters");
    // One launch per stream before the clock starts, so each stream's first launch falls outside
    // the timed part.
    for (int i = 0; i < streams; ++i)
        check(streambench::touch(counters + i, s[i]), "a warm-up launch");
    check(cudaDeviceSynchronize(), "the warm-up");
    const auto start = std::chrono::steady_clock::now();
    // Launch i goes to stream i % streams and to that stream's own counter, so no two streams ever
    // write the same int.
    for (int i = 0; i < kLaunches; ++i)
        check(streambench::touch(counters + i % streams, s[i % streams]), "a launch");
    // The clock stops only after the device-wide wait, so the time covers running every launch,
    // not just queuing them.
    check(cudaDeviceSynchronize(), "the launches");
    // Only the seconds, with six decimals, go to stdout; errors go to stderr, so the script can
    // read the time directly.
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (cudaStream_t stream : s)
        cudaStreamDestroy(stream);
    cudaFree(counters);
}

// Large launches whose blocks meet at barriers.
void syncthreads()
{
    // 4096 blocks of 256 values make 1,048,576 floats, summed 10 times in the timed part.
    constexpr int kBlockSize = 256, kBlocks = 4096, kRounds = 10;
    float* in = nullptr;
    float* sums = nullptr;
    check(cudaMalloc(&in, std::size_t{kBlocks} * kBlockSize * sizeof(float)), "the input");
    check(cudaMalloc(&sums, kBlocks * sizeof(float)), "the sums");
    // The input is zeroed so the kernel reads set values; the sums themselves are never checked.
    check(cudaMemset(in, 0, std::size_t{kBlocks} * kBlockSize * sizeof(float)), "the input's fill");
    check(streambench::blockSums(in, sums, kBlocks, kBlockSize, nullptr), "a warm-up launch");
    check(cudaDeviceSynchronize(), "the warm-up");
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
        check(streambench::blockSums(in, sums, kBlocks, kBlockSize, nullptr), "a launch");
    check(cudaDeviceSynchronize(), "the launches");
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cudaFree(in);
    cudaFree(sums);
}

// Four streams, each taking frames through a copy in, a kernel and a copy out.
void pipeline()
{
    // 1 << 20 floats make 4 MiB per frame buffer, one host and one device buffer for each of the
    // four streams.
    constexpr int kStreams = 4, kFrames = 64, kValues = 1 << 20;
    constexpr std::size_t kBytes = kValues * sizeof(float);
    std::vector<cudaStream_t> s(kStreams);
    std::vector<float*> host(kStreams), device(kStreams);
    for (int i = 0; i < kStreams; ++i) {
        check(cudaStreamCreateWithFlags(&s[i], cudaStreamNonBlocking), "a stream");
        check(cudaHostAlloc(&host[i], kBytes, cudaHostAllocDefault), "a frame's host memory");
        check(cudaMalloc(&device[i], kBytes), "a frame's device memory");
        for (int v = 0; v < kValues; ++v)
            host[i][v] = static_cast<float>(v % 97);
    }
    // The three steps are queued on one stream, so the kernel sees the copied-in values and the
    // copy out sees the scaled ones; different streams may overlap.
    const auto frame = [&](int i) {
        check(cudaMemcpyAsync(device[i], host[i], kBytes, cudaMemcpyHostToDevice, s[i]), "a copy in");
        check(streambench::scale(device[i], kValues, 0.5f, s[i]), "a launch");
        check(cudaMemcpyAsync(host[i], device[i], kBytes, cudaMemcpyDeviceToHost, s[i]), "a copy out");
    };
    for (int i = 0; i < kStreams; ++i)
        frame(i);
    check(cudaDeviceSynchronize(), "the warm-up");
    const auto start = std::chrono::steady_clock::now();
    // 64 frames over 4 streams give 16 per stream; each stream reuses its own buffers, ordered
    // after its previous frame.
    for (int f = 0; f < kFrames; ++f)
        frame(f % kStreams);
    check(cudaDeviceSynchronize(), "the frames");
    std::printf("%.6f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    for (int i = 0; i < kStreams; ++i) {
        cudaStreamDestroy(s[i]);
        cudaFreeHost(host[i]);
        cudaFree(device[i]);
    }
}

// A process beside the measured one: host threads that each launch and wait, for `seconds`.
void neighbour(double seconds)
{
    constexpr int kThreads = 8;
    // One deadline, copied into every thread, so all threads stop at the same time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([end] {
            cudaStream_t stream = nullptr;
            int* counter = nullptr;
            check(cudaStreamCreateWithFlags(&stream, cudaStreamNonBlocking), "a stream");
            check(cudaMalloc(&counter, sizeof(int)), "a counter");
            // A launch followed by a wait on the same stream leaves each thread at most one launch
            // in flight.
            while (std::chrono::steady_clock::now() < end) {
                check(streambench::touch(counter, stream), "a launch");
                check(cudaStreamSynchronize(stream), "a wait");
            }
            cudaStreamDestroy(stream);
            cudaFree(counter);
        });
    }
    for (std::thread& t : threads)
        t.join();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    // With no argument, or neighbour without SECONDS, `what` matches no case and the usage is
    // printed; a SECONDS that atof cannot read becomes 0, so the threads only create and destroy
    // their streams.
    if (what == "launches-one-stream")
        launches(1);
    else if (what == "launches-32-streams")
        launches(32);
    else if (what == "syncthreads")
        syncthreads();
    else if (what == "pipeline")
        pipeline();
    else if (what == "neighbour" && argc > 2)
        neighbour(std::atof(argv[2]));
    else {
        std::fprintf(stderr,
                     "usage: %s launches-one-stream|launches-32-streams|syncthreads|pipeline|neighbour SECONDS\n",
                     argv[0]);
        return 1;
    }
    return 0;
}
