// Decodes a 13-bit frame (a smooth image with photon and read noise, encoded by the test encoder)
// into 16-bit output and reports output bytes per second. The frame is 4608 x 2592 samples
// (area:1) or 9216 x 5184 (area:4), where per-frame costs weigh four times less and the frame no
// longer stays in the last-level cache between rounds:
//   FrameParse              holva_dru_decode_ctx_new alone (the decode cases below exclude it)
//   Memcpy                  one thread copying a buffer of the output's size, the reference
//   MemcpyParts/N           N threads each copying 1/N of that buffer: the memory system's ceiling
//                           for the multi-threaded decode cases
//   DecodeOneThread/path    one part on the calling thread, portable (0) or AVX2 (1) row decoder
//   DecodeEqualParts/N      N parts on N threads, one part each
//   DecodePulledParts/N/../per_thread:P
//                           P x N parts on N threads, each thread taking the next part from a
//                           shared counter until none is left (the split the public header
//                           recommends, with the parts per thread it names and with 4)
//   DecodeInCache/N         16 N decodes of a 64-row frame per round, pulled from a counter by N
//                           threads that each decode into a context and output of their own, which
//                           stay in the core's own cache: the ceiling the cores allow when they
//                           share no memory traffic
// Every decode case of the frame checks its output against the planes and reports `of_memcpy`,
// its speed as a fraction of the Memcpy reference measured in the same process. The threaded
// cases also report `of_linear`, their speed as a fraction of N times the speed of one thread
// doing the same work (the whole frame in one part, with the same row decoder), measured in the
// same process right before the case as the median of several runs. The threads are started once
// per case and wait for each round spinning, so the timing covers decoding, not thread creation or
// wake-ups. Other work on the machine moves single runs a lot: run with --benchmark_repetitions
// (and --benchmark_enable_random_interleaving) and read the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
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
constexpr uint32_t kInCachePlaneHeight = 32;
constexpr uint32_t kInCacheDecodesPerThread = 16;
constexpr uint8_t kBits = 13;
// The parts per thread the public header recommends for a split pulled from a counter.
constexpr int64_t kPartsPerThread = 16;

// Output bytes of the 16-bit image of planes of width x height samples.
uint64_t outputBytes(uint32_t width, uint32_t height)
{
    return uint64_t{8} * width * height;
}

TestSupport::Planes sensorPlanes(uint32_t width, uint32_t height)
{
    std::mt19937 rng(2024);
    std::normal_distribution<double> unit(0.0, 1.0);
    TestSupport::Planes planes;
    const double maxValue = (1 << kBits) - 1;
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

TestFrame makeFrame(uint32_t width, uint32_t height)
{
    TestFrame made{sensorPlanes(width, height), {}};
    made.bytes = TestSupport::FrameBuilder::fromPlanes(made.planes, kBits, 1).build().bytes;
    return made;
}

// The test frame of `area` (1 or 4) times the base size, made once per process.
const TestFrame& testFrame(uint32_t area)
{
    if (area == 4) {
        static const TestFrame large = makeFrame(2 * kPlaneWidth, 2 * kPlaneHeight);
        return large;
    }
    static const TestFrame base = makeFrame(kPlaneWidth, kPlaneHeight);
    return base;
}

// The 16-bit output holds image row 2k as plane 0 and plane 1 samples of row k in turn, image row
// 2k+1 likewise from planes 2 and 3.
bool outputMatchesPlanes(const std::vector<uint8_t>& output, const TestSupport::Planes& planes)
{
    const uint32_t width = planes[0].width;
    const uint32_t height = planes[0].height;
    if (output.size() != outputBytes(width, height))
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

// Bytes per second of `work`, which produces `bytes`, on the calling thread: the median of several
// runs after two that bring its memory in.
double medianRate(const std::function<void()>& work, double bytes)
{
    work();
    work();
    std::vector<double> rates;
    for (int i = 0; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        benchmark::ClobberMemory();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rates.push_back(bytes / took.count());
    }
    std::nth_element(rates.begin(), rates.begin() + rates.size() / 2, rates.end());
    return rates[rates.size() / 2];
}

// A decode context of a frame with a whole-image output buffer.
class FrameDecoder {
public:
    FrameDecoder(const std::vector<uint8_t>& frame, uint32_t parts)
    {
        if (holva_dru_decode_ctx_new(&m_ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, parts) != HOLVA_DRU_OK)
            return;
        uint32_t width = 0;
        uint32_t height = 0;
        holva_dru_decode_image_size(m_ctx, &width, &height);
        m_output.resize(holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height));
    }
    ~FrameDecoder() { holva_dru_decode_destroy(m_ctx); }
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    bool valid() const { return m_ctx != nullptr; }
    int32_t decode(uint32_t part) { return holva_dru_decode_do(m_ctx, m_output.data(), m_output.size(), part); }
    const std::vector<uint8_t>& output() const { return m_output; }

private:
    holva_dru_decode_ctx* m_ctx = nullptr;
    std::vector<uint8_t> m_output;
};

// Output bytes per second of the frame decoded in one part on the calling thread by the row decoder
// active now.
double oneThreadDecodeBytesPerSecond(const std::vector<uint8_t>& frame)
{
    FrameDecoder decoder(frame, 1);
    if (!decoder.valid())
        return 0.0;
    return medianRate([&decoder] { decoder.decode(0); }, double(decoder.output().size()));
}

// Reports the bytes a case produced since `start`, also as a fraction of `threads` times
// `oneThreadRate` when that is given; returns the bytes per second.
double reportSpeed(benchmark::State& state, double bytes, std::chrono::steady_clock::time_point start,
                   uint32_t threads = 0, double oneThreadRate = 0)
{
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    if (threads > 0 && oneThreadRate > 0)
        state.counters["of_linear"] = bytes / took.count() / (threads * oneThreadRate);
    return bytes / took.count();
}

// A decode context of a test frame with its output buffer.
class DecodeCase {
public:
    DecodeCase(benchmark::State& state, uint32_t area, uint32_t parts)
        : m_state(state)
        , m_frame(testFrame(area))
        , m_decoder(m_frame.bytes, parts)
        , m_results(parts, 0)
    {
    }

    // Call right before the timed loop: false when the frame was not decodable. With `threads`,
    // the case reports its speed against that many times the one-thread decode, measured here.
    bool ready(uint32_t threads = 0)
    {
        if (!m_decoder.valid()) {
            m_state.SkipWithError("frame not decodable");
            return false;
        }
        memcpyBytesPerSecond(m_decoder.output().size());
        m_threads = threads;
        if (threads > 0)
            m_oneThreadRate = oneThreadDecodeBytesPerSecond(m_frame.bytes);
        m_start = std::chrono::steady_clock::now();
        return true;
    }
    // Call right after the timed loop: reports the speed, also as a fraction of memcpy's and of the
    // one-thread decode times the threads; checks the output.
    void finish()
    {
        const double bytes = double(m_state.iterations()) * double(m_decoder.output().size());
        const double rate = reportSpeed(m_state, bytes, m_start, m_threads, m_oneThreadRate);
        m_state.counters["of_memcpy"] = rate / memcpyBytesPerSecond(m_decoder.output().size());
        int32_t worst = 0;
        for (int32_t r : m_results)
            worst |= r;
        if (worst != 0 || !outputMatchesPlanes(m_decoder.output(), m_frame.planes))
            m_state.SkipWithError("decode failed");
    }
    // Written by one thread per part between the barriers.
    void decode(uint32_t part) { m_results[part] |= m_decoder.decode(part); }
    const uint8_t* output() const { return m_decoder.output().data(); }

private:
    benchmark::State& m_state;
    const TestFrame& m_frame;
    FrameDecoder m_decoder;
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
    const double output = double(outputBytes(kPlaneWidth, kPlaneHeight));
    state.counters["frame_MB"] = double(frame.size()) / 1e6;
    state.counters["bits_per_sample"] = 8.0 * double(frame.size()) / (output / 2);
}

void Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(outputBytes(kPlaneWidth, kPlaneHeight), 1);
    std::vector<uint8_t> to(from.size(), 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}

void MemcpyParts(benchmark::State& state)
{
    const uint32_t threads = threadsArg(state);
    const uint32_t side = areaArg(state) == 4 ? 2 : 1;
    const uint64_t bytes = outputBytes(side * kPlaneWidth, side * kPlaneHeight);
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
    const uint32_t parts = static_cast<uint32_t>(state.range(2)) * threads;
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

void DecodeInCache(benchmark::State& state)
{
    const uint32_t threads = threadsArg(state);
    const uint32_t decodes = kInCacheDecodesPerThread * threads;
    static const TestFrame frame = makeFrame(kPlaneWidth, kInCachePlaneHeight);
    std::vector<std::unique_ptr<FrameDecoder>> decoders;
    for (uint32_t t = 0; t < threads; ++t)
        decoders.push_back(std::make_unique<FrameDecoder>(frame.bytes, 1));
    if (!decoders[0]->valid()) {
        state.SkipWithError("frame not decodable");
        return;
    }
    // Every output decoded once, as a thread may take no decode of a round.
    std::vector<int32_t> results(threads, 0);
    for (uint32_t t = 0; t < threads; ++t)
        results[t] = decoders[t]->decode(0);
    const double frameBytes = double(decoders[0]->output().size());
    std::atomic<uint32_t> next{0};
    TestSupport::ThreadTeam team(threads, [&](uint32_t thread) {
        while (next.fetch_add(1) < decodes)
            results[thread] |= decoders[thread]->decode(0);
    });
    const double oneThreadRate = medianRate(
        [&] {
            for (uint32_t i = 0; i < kInCacheDecodesPerThread; ++i)
                decoders[0]->decode(0);
        },
        kInCacheDecodesPerThread * frameBytes);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        next.store(0); // published to the threads by the start of the round
        team.run();
    }
    reportSpeed(state, double(state.iterations()) * decodes * frameBytes, start, threads, oneThreadRate);
    for (uint32_t t = 0; t < threads; ++t)
        if (results[t] != 0 || !outputMatchesPlanes(decoders[t]->output(), frame.planes))
            state.SkipWithError("decode failed");
}

// 1, 2, 4, ... threads up to the cores of the machine.
std::vector<int64_t> threadCounts()
{
    const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<int64_t> counts;
    for (int64_t threads = 1; threads < cores; threads *= 2)
        counts.push_back(threads);
    counts.push_back(cores);
    return counts;
}

// Every thread count on the base frame; one thread and all cores on the larger one.
void threadsAndAreas(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"", "area"});
    for (int64_t threads : threadCounts())
        b->Args({threads, 1});
    b->Args({1, 4});
    if (threadCounts().back() > 1)
        b->Args({threadCounts().back(), 4});
}

void threadsAreasAndParts(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"", "area", "per_thread"});
    for (int64_t perThread : {kPartsPerThread, int64_t{4}}) {
        for (int64_t threads : threadCounts())
            b->Args({threads, 1, perThread});
        b->Args({1, 4, perThread});
        if (threadCounts().back() > 1)
            b->Args({threadCounts().back(), 4, perThread});
    }
}

void threads(benchmark::internal::Benchmark* b)
{
    for (int64_t threads : threadCounts())
        b->Arg(threads);
}

BENCHMARK(FrameParse)->Unit(benchmark::kMillisecond);
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyParts)->Apply(threadsAndAreas)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOneThread)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeEqualParts)->Apply(threadsAndAreas)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePulledParts)->Apply(threadsAreasAndParts)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeInCache)->Apply(threads)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
