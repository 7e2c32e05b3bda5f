// Decodes a 4608 x 2592, 13-bit frame (a smooth image with photon and read noise, encoded by the
// test encoder) into 16-bit output and reports output bytes per second:
//   FrameParse             holva_dru_decode_ctx_new alone (the decode cases below exclude it)
//   Memcpy                 one thread copying a buffer of the output's size, the reference
//   MemcpyParts/N          N threads each copying 1/N of that buffer: the memory system's ceiling
//                          for the multi-threaded decode cases
//   DecodeOneThread/path   one part on the calling thread, portable (0) or AVX2 (1) row decoder
//   DecodeEqualParts/N     N parts on N threads, one part each
//   DecodePulledParts/N    4N parts on N threads, each thread taking the next part from a shared
//                          counter until none is left (the split the public header recommends)
// Every decode case checks its output against the planes and reports `of_memcpy`, its speed as a
// fraction of the Memcpy reference measured in the same process; the multi-threaded ones also report
// `of_linear`, their speed as a fraction of N times one thread's decode on the path chosen at run
// time (the best of several, measured in the same process). The threads are started once per
// case and wait for each round spinning, so the timing covers decoding, not thread creation or
// wake-ups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "DecoderPath.h"
#include "DruFrameBuilder.h"
#include "ThreadTeam.h"
#include "holva_dru.h"

namespace {

constexpr uint32_t kPlaneWidth = 2304;
constexpr uint32_t kPlaneHeight = 1296;
constexpr uint8_t kBits = 13;
constexpr uint64_t kOutputBytes = uint64_t{4} * kPlaneWidth * kPlaneHeight * 2;
constexpr uint32_t kPartsPerThread = 4;

TestSupport::Planes sensorPlanes()
{
    std::mt19937 rng(2024);
    std::normal_distribution<double> unit(0.0, 1.0);
    TestSupport::Planes planes;
    const double maxValue = (1 << kBits) - 1;
    for (int p = 0; p < 4; ++p) {
        TestSupport::Plane& plane = planes[p];
        plane.width = kPlaneWidth;
        plane.height = kPlaneHeight;
        plane.samples.resize(size_t{kPlaneWidth} * kPlaneHeight);
        const double gain = p == 0 || p == 3 ? 0.6 : 1.0; // the two greens sit higher than red and blue
        for (uint32_t y = 0; y < kPlaneHeight; ++y)
            for (uint32_t x = 0; x < kPlaneWidth; ++x) {
                const double u = double(x) / kPlaneWidth;
                const double v = double(y) / kPlaneHeight;
                const double scene = 0.35 + 0.25 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u) + 0.15 * u * v;
                const double signal = 256.0 + gain * scene * (maxValue - 512.0);
                const double noise = std::sqrt(signal * 0.5 + 16.0) * unit(rng); // photon plus read noise
                plane.samples[size_t{y} * kPlaneWidth + x] =
                    static_cast<uint16_t>(std::lround(std::clamp(signal + noise, 0.0, maxValue)));
            }
    }
    return planes;
}

struct TestFrame {
    TestSupport::Planes planes;
    std::vector<uint8_t> bytes;
};

const TestFrame& testFrame()
{
    static const TestFrame frame = [] {
        TestFrame made{sensorPlanes(), {}};
        made.bytes = TestSupport::FrameBuilder::fromPlanes(made.planes, kBits, 1).build().bytes;
        return made;
    }();
    return frame;
}

// The 16-bit output holds image row 2k as plane 0 and plane 1 samples of row k in turn, image row
// 2k+1 likewise from planes 2 and 3.
bool outputMatchesPlanes(const std::vector<uint8_t>& output, const TestSupport::Planes& planes)
{
    size_t at = 0;
    for (uint32_t y = 0; y < 2 * kPlaneHeight; ++y)
        for (uint32_t x = 0; x < 2 * kPlaneWidth; ++x, at += 2) {
            const uint16_t expected = planes[(y & 1) * 2 + (x & 1)].at(x >> 1, y >> 1);
            if (output[at] != (expected & 0xFF) || output[at + 1] != (expected >> 8))
                return false;
        }
    return true;
}

// Output bytes per second of one thread copying kOutputBytes between two buffers: the best of
// several copies, measured once per process.
double memcpyBytesPerSecond()
{
    static const double rate = [] {
        std::vector<uint8_t> from(kOutputBytes, 1);
        std::vector<uint8_t> to(kOutputBytes, 0);
        double best = 0;
        for (int i = 0; i < 100; ++i) {
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), kOutputBytes);
            benchmark::ClobberMemory();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::max(best, double(kOutputBytes) / took.count());
        }
        return best;
    }();
    return rate;
}

// Output bytes per second of one part decoded on the calling thread by the path chosen at run
// time: the best of several decodes, measured once per process. The multi-threaded cases report
// their speed against threads x this rate.
double oneThreadDecodeBytesPerSecond()
{
    static const double rate = [] {
        const std::vector<uint8_t>& frame = testFrame().bytes;
        holva_dru_decode_ctx* ctx = nullptr;
        if (holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1) != HOLVA_DRU_OK)
            return 0.0;
        std::vector<uint8_t> output(kOutputBytes);
        double best = 0;
        for (int i = 0; i < 30; ++i) {
            const auto start = std::chrono::steady_clock::now();
            holva_dru_decode_do(ctx, output.data(), output.size(), 0);
            benchmark::ClobberMemory();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::max(best, double(kOutputBytes) / took.count());
        }
        holva_dru_decode_destroy(ctx);
        return best;
    }();
    return rate;
}

// A decode context of the test frame with its output buffer.
class DecodeCase {
public:
    DecodeCase(benchmark::State& state, uint32_t parts)
        : m_state(state)
        , m_results(parts, 0)
    {
        const std::vector<uint8_t>& frame = testFrame().bytes;
        if (holva_dru_decode_ctx_new(&m_ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, parts) != HOLVA_DRU_OK)
            return;
        uint32_t width = 0;
        uint32_t height = 0;
        holva_dru_decode_image_size(m_ctx, &width, &height);
        m_output.resize(holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height));
    }
    ~DecodeCase() { holva_dru_decode_destroy(m_ctx); }
    DecodeCase(const DecodeCase&) = delete;
    DecodeCase& operator=(const DecodeCase&) = delete;

    // Call right before the timed loop: false when the frame was not decodable.
    bool ready()
    {
        memcpyBytesPerSecond();
        oneThreadDecodeBytesPerSecond();
        m_start = std::chrono::steady_clock::now();
        if (m_ctx == nullptr)
            m_state.SkipWithError("frame not decodable");
        return m_ctx != nullptr;
    }
    // Call right after the timed loop: reports the speed, also as a fraction of memcpy's and, for
    // several threads, of `threads` times the one-thread decode; checks the output.
    void finish(uint32_t threads = 1)
    {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - m_start;
        const double bytes = double(m_state.iterations()) * double(m_output.size());
        m_state.SetBytesProcessed(static_cast<int64_t>(bytes));
        m_state.counters["of_memcpy"] = bytes / took.count() / memcpyBytesPerSecond();
        if (threads > 1)
            m_state.counters["of_linear"] = bytes / took.count() / (threads * oneThreadDecodeBytesPerSecond());
        int32_t worst = 0;
        for (int32_t r : m_results)
            worst |= r;
        if (worst != 0 || m_output.size() != kOutputBytes || !outputMatchesPlanes(m_output, testFrame().planes))
            m_state.SkipWithError("decode failed");
    }
    // Written by one thread per part between the barriers.
    void decode(uint32_t part)
    {
        m_results[part] |= holva_dru_decode_do(m_ctx, m_output.data(), m_output.size(), part);
    }
    uint8_t* output() { return m_output.data(); }

private:
    benchmark::State& m_state;
    holva_dru_decode_ctx* m_ctx = nullptr;
    std::vector<uint8_t> m_output;
    std::vector<int32_t> m_results;
    std::chrono::steady_clock::time_point m_start;
};

void FrameParse(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = testFrame().bytes;
    for (auto _ : state) {
        holva_dru_decode_ctx* ctx = nullptr;
        if (holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1) != HOLVA_DRU_OK)
            state.SkipWithError("frame not parsable");
        holva_dru_decode_destroy(ctx);
    }
    state.counters["frame_MB"] = double(frame.size()) / 1e6;
    state.counters["bits_per_sample"] = 8.0 * double(frame.size()) / (double(kOutputBytes) / 2);
}

void Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kOutputBytes, 1);
    std::vector<uint8_t> to(kOutputBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kOutputBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kOutputBytes));
}

void MemcpyParts(benchmark::State& state)
{
    const uint32_t threads = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> from(kOutputBytes, 1);
    std::vector<uint8_t> to(kOutputBytes, 0);
    const uint64_t share = kOutputBytes / threads;
    TestSupport::ThreadTeam team(threads, [&](uint32_t thread) {
        const uint64_t begin = thread * share;
        const uint64_t end = thread + 1 == threads ? kOutputBytes : begin + share;
        std::memcpy(to.data() + begin, from.data() + begin, end - begin);
    });
    for (auto _ : state) {
        team.run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kOutputBytes));
}

void DecodeOneThread(benchmark::State& state)
{
    const auto path = state.range(0) == 0 ? dru::DecoderPath::Portable : dru::DecoderPath::Avx2;
    const dru::DecoderPath previous = dru::activeDecoderPath();
    if (!dru::selectDecoderPath(path)) {
        state.SkipWithError("AVX2 path not available on this machine");
        return;
    }
    {
        DecodeCase decode(state, 1);
        if (decode.ready()) {
            for (auto _ : state) {
                decode.decode(0);
                benchmark::DoNotOptimize(decode.output());
            }
            decode.finish();
        }
    }
    dru::selectDecoderPath(previous);
}

void DecodeEqualParts(benchmark::State& state)
{
    const uint32_t threads = static_cast<uint32_t>(state.range(0));
    DecodeCase decode(state, threads);
    TestSupport::ThreadTeam team(threads, [&decode](uint32_t thread) { decode.decode(thread); });
    if (!decode.ready())
        return;
    for (auto _ : state) {
        team.run();
        benchmark::DoNotOptimize(decode.output());
    }
    decode.finish(threads);
}

void DecodePulledParts(benchmark::State& state)
{
    const uint32_t threads = static_cast<uint32_t>(state.range(0));
    const uint32_t parts = kPartsPerThread * threads;
    DecodeCase decode(state, parts);
    std::atomic<uint32_t> next{0};
    TestSupport::ThreadTeam team(threads, [&](uint32_t) {
        for (uint32_t part = next.fetch_add(1); part < parts; part = next.fetch_add(1))
            decode.decode(part);
    });
    if (!decode.ready())
        return;
    for (auto _ : state) {
        next.store(0); // published to the threads by the start of the round
        team.run();
        benchmark::DoNotOptimize(decode.output());
    }
    decode.finish(threads);
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int threads = 2; threads < cores; threads *= 2)
        b->Arg(threads);
    b->Arg(cores);
}

BENCHMARK(FrameParse)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOneThread)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeEqualParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePulledParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
