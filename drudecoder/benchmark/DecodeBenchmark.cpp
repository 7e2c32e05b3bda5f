// Decodes a 13-bit frame (a smooth image with photon and read noise, encoded by the test encoder)
// into 16-bit output and reports output bytes per second. The frame is 4608 x 2592 samples
// (area 1) or, where a case says area:4, 9216 x 5184, where per-frame costs weigh four times less:
//   FrameParse             holva_dru_decode_ctx_new alone (the decode cases below exclude it)
//   Memcpy                 one thread copying a buffer of the output's size, the reference
//   MemcpyParts/N          N threads each copying 1/N of that buffer: the memory system's ceiling
//                          for the multi-threaded decode cases
//   DecodeOneThread/path   one part on the calling thread, portable (0) or AVX2 (1) row decoder
//   DecodeEqualParts/N     N parts on N threads, one part each
//   DecodePulledParts/N    4N parts on N threads, each thread taking the next part from a shared
//                          counter until none is left (the split the public header recommends)
// Every decode case checks its output against the planes and reports `of_memcpy`, its speed as a
// fraction of the Memcpy reference measured in the same process. The cases on N threads also
// report `of_linear`, their speed as a fraction of N times the speed of one thread decoding the
// same frame in one part with the same row decoder, measured in the same process right before the
// case (the median of several decodes). The threads are started once per case and wait for each
// round spinning, so the timing covers decoding, not thread creation or wake-ups. Run with
// --benchmark_repetitions and read the medians: other work on the machine moves single runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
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
constexpr uint32_t kPartsPerThread = 4;

// Output bytes of the 16-bit image of the frame of `area` times the base size.
uint64_t outputBytes(uint32_t area)
{
    return uint64_t{4} * kPlaneWidth * kPlaneHeight * 2 * area;
}

// Planes of (side x base width) x (side x base height) samples.
TestSupport::Planes sensorPlanes(uint32_t side)
{
    std::mt19937 rng(2024);
    std::normal_distribution<double> unit(0.0, 1.0);
    TestSupport::Planes planes;
    const double maxValue = (1 << kBits) - 1;
    const uint32_t width = side * kPlaneWidth;
    const uint32_t height = side * kPlaneHeight;
    for (int p = 0; p < 4; ++p) {
        TestSupport::Plane& plane = planes[p];
        plane.width = width;
        plane.height = height;
        plane.samples.resize(size_t{width} * height);
        const double gain = p == 0 || p == 3 ? 0.6 : 1.0; // the two greens sit higher than red and blue
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const double u = double(x) / width;
                const double v = double(y) / height;
                const double scene = 0.35 + 0.25 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u) + 0.15 * u * v;
                const double signal = 256.0 + gain * scene * (maxValue - 512.0);
                const double noise = std::sqrt(signal * 0.5 + 16.0) * unit(rng); // photon plus read noise
                plane.samples[size_t{y} * width + x] =
                    static_cast<uint16_t>(std::lround(std::clamp(signal + noise, 0.0, maxValue)));
            }
    }
    return planes;
}

struct TestFrame {
    TestSupport::Planes planes;
    std::vector<uint8_t> bytes;
};

// The test frame of `area` (1 or 4) times the base size, made once per process.
const TestFrame& testFrame(uint32_t area)
{
    static const auto make = [](uint32_t side) {
        TestFrame made{sensorPlanes(side), {}};
        made.bytes = TestSupport::FrameBuilder::fromPlanes(made.planes, kBits, 1).build().bytes;
        return made;
    };
    if (area == 4) {
        static const TestFrame large = make(2);
        return large;
    }
    static const TestFrame base = make(1);
    return base;
}

// The 16-bit output holds image row 2k as plane 0 and plane 1 samples of row k in turn, image row
// 2k+1 likewise from planes 2 and 3.
bool outputMatchesPlanes(const std::vector<uint8_t>& output, const TestSupport::Planes& planes)
{
    const uint32_t width = planes[0].width;
    const uint32_t height = planes[0].height;
    if (output.size() != uint64_t{8} * width * height)
        return false;
    size_t at = 0;
    for (uint32_t y = 0; y < 2 * height; ++y)
        for (uint32_t x = 0; x < 2 * width; ++x, at += 2) {
            const uint16_t expected = planes[(y & 1) * 2 + (x & 1)].at(x >> 1, y >> 1);
            if (output[at] != (expected & 0xFF) || output[at + 1] != (expected >> 8))
                return false;
        }
    return true;
}

// Output bytes per second of one thread copying an output's worth of bytes between two buffers:
// the best of several copies, measured once per process and size.
double memcpyBytesPerSecond(uint64_t bytes)
{
    static std::map<uint64_t, double> rates;
    if (const auto known = rates.find(bytes); known != rates.end())
        return known->second;
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes, 0);
    double best = 0;
    for (int i = 0; i < 50; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, double(bytes) / took.count());
    }
    return rates[bytes] = best;
}

// Output bytes per second of the frame decoded in one part on the calling thread by the row decoder
// active now: the median of several decodes, after one that brings the output into memory.
double oneThreadDecodeBytesPerSecond(const std::vector<uint8_t>& frame)
{
    holva_dru_decode_ctx* ctx = nullptr;
    if (holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1) != HOLVA_DRU_OK)
        return 0.0;
    uint32_t width = 0;
    uint32_t height = 0;
    holva_dru_decode_image_size(ctx, &width, &height);
    std::vector<uint8_t> output(holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height));
    holva_dru_decode_do(ctx, output.data(), output.size(), 0);
    std::vector<double> rates;
    for (int i = 0; i < 9; ++i) {
        const auto start = std::chrono::steady_clock::now();
        holva_dru_decode_do(ctx, output.data(), output.size(), 0);
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rates.push_back(double(output.size()) / took.count());
    }
    holva_dru_decode_destroy(ctx);
    std::nth_element(rates.begin(), rates.begin() + rates.size() / 2, rates.end());
    return rates[rates.size() / 2];
}

// A decode context of a test frame with its output buffer.
class DecodeCase {
public:
    DecodeCase(benchmark::State& state, uint32_t area, uint32_t parts)
        : m_state(state)
        , m_frame(testFrame(area))
        , m_results(parts, 0)
    {
        const std::vector<uint8_t>& frame = m_frame.bytes;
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

    // Call right before the timed loop: false when the frame was not decodable. With `threads`, the
    // case reports its speed against that many times the one-thread decode, measured here.
    bool ready(uint32_t threads = 0)
    {
        if (m_ctx == nullptr) {
            m_state.SkipWithError("frame not decodable");
            return false;
        }
        memcpyBytesPerSecond(m_output.size());
        m_threads = threads;
        if (threads > 0)
            m_oneThreadRate = oneThreadDecodeBytesPerSecond(m_frame.bytes);
        m_start = std::chrono::steady_clock::now();
        return true;
    }
    // Call right after the timed loop: reports the speed, also as a fraction of memcpy's and, for a
    // split frame, of the one-thread decode times the threads; checks the output.
    void finish()
    {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - m_start;
        const double bytes = double(m_state.iterations()) * double(m_output.size());
        m_state.SetBytesProcessed(static_cast<int64_t>(bytes));
        m_state.counters["of_memcpy"] = bytes / took.count() / memcpyBytesPerSecond(m_output.size());
        if (m_threads > 0 && m_oneThreadRate > 0)
            m_state.counters["of_linear"] = bytes / took.count() / (m_threads * m_oneThreadRate);
        int32_t worst = 0;
        for (int32_t r : m_results)
            worst |= r;
        if (worst != 0 || !outputMatchesPlanes(m_output, m_frame.planes))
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
    const TestFrame& m_frame;
    holva_dru_decode_ctx* m_ctx = nullptr;
    std::vector<uint8_t> m_output;
    std::vector<int32_t> m_results;
    uint32_t m_threads = 0;
    double m_oneThreadRate = 0;
    std::chrono::steady_clock::time_point m_start;
};

uint32_t threadsArg(const benchmark::State& state)
{
    return static_cast<uint32_t>(state.range(0));
}

uint32_t areaArg(const benchmark::State& state)
{
    return static_cast<uint32_t>(state.range(1));
}

void FrameParse(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = testFrame(1).bytes;
    for (auto _ : state) {
        holva_dru_decode_ctx* ctx = nullptr;
        if (holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1) != HOLVA_DRU_OK)
            state.SkipWithError("frame not parsable");
        holva_dru_decode_destroy(ctx);
    }
    state.counters["frame_MB"] = double(frame.size()) / 1e6;
    state.counters["bits_per_sample"] = 8.0 * double(frame.size()) / (double(outputBytes(1)) / 2);
}

void Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(outputBytes(1), 1);
    std::vector<uint8_t> to(outputBytes(1), 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}

void MemcpyParts(benchmark::State& state)
{
    const uint32_t threads = threadsArg(state);
    const uint64_t bytes = outputBytes(areaArg(state));
    std::vector<uint8_t> from(bytes, 1);
    std::vector<uint8_t> to(bytes, 0);
    const uint64_t share = bytes / threads;
    TestSupport::ThreadTeam team(threads, [&](uint32_t thread) {
        const uint64_t begin = thread * share;
        const uint64_t end = thread + 1 == threads ? bytes : begin + share;
        std::memcpy(to.data() + begin, from.data() + begin, end - begin);
    });
    for (auto _ : state) {
        team.run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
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
        DecodeCase decode(state, 1, 1);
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
    const uint32_t threads = threadsArg(state);
    DecodeCase decode(state, areaArg(state), threads);
    TestSupport::ThreadTeam team(threads, [&decode](uint32_t thread) { decode.decode(thread); });
    if (!decode.ready(threads))
        return;
    for (auto _ : state) {
        team.run();
        benchmark::DoNotOptimize(decode.output());
    }
    decode.finish();
}

void DecodePulledParts(benchmark::State& state)
{
    const uint32_t threads = threadsArg(state);
    const uint32_t parts = kPartsPerThread * threads;
    DecodeCase decode(state, areaArg(state), parts);
    std::atomic<uint32_t> next{0};
    TestSupport::ThreadTeam team(threads, [&](uint32_t) {
        for (uint32_t part = next.fetch_add(1); part < parts; part = next.fetch_add(1))
            decode.decode(part);
    });
    if (!decode.ready(threads))
        return;
    for (auto _ : state) {
        next.store(0); // published to the threads by the start of the round
        team.run();
        benchmark::DoNotOptimize(decode.output());
    }
    decode.finish();
}

// 1, 2, 4, ... threads up to the cores of the machine, on the base frame and on the larger one.
void threadCounts(benchmark::internal::Benchmark* b)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    b->ArgNames({"", "area"});
    for (int area : {1, 4}) {
        for (int threads = 1; threads < cores; threads *= 2)
            b->Args({threads, area});
        b->Args({cores, area});
    }
}

BENCHMARK(FrameParse)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOneThread)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeEqualParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePulledParts)->Apply(threadCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
