// Decodes a 4608 x 2592, 13-bit frame (a smooth image with photon and read noise, encoded by the
// test encoder) into 16-bit output, with the image split into N parts decoded on N threads.
// Reports output bytes per second. The part threads are started once per run and released by a
// barrier in every iteration, so the timing covers decoding, not thread creation.
#include <benchmark/benchmark.h>

#include <barrier>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "DruFrameBuilder.h"
#include "holva_dru.h"

namespace {

constexpr uint32_t kPlaneWidth = 2304;
constexpr uint32_t kPlaneHeight = 1296;
constexpr uint8_t kBits = 13;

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

// One thread per part, each decoding its part once per round; run() returns when all are done.
class PartThreads {
public:
    PartThreads(const holva_dru_decode_ctx* ctx, std::vector<uint8_t>& output, uint32_t parts)
        : m_start(parts + 1)
        , m_finish(parts + 1)
        , m_results(parts, 0)
    {
        for (uint32_t p = 0; p < parts; ++p)
            m_threads.emplace_back([this, ctx, &output, p] {
                for (;;) {
                    m_start.arrive_and_wait();
                    if (m_stopping)
                        return;
                    m_results[p] |= holva_dru_decode_do(ctx, output.data(), output.size(), p);
                    m_finish.arrive_and_wait();
                }
            });
    }
    ~PartThreads()
    {
        m_stopping = true;
        m_start.arrive_and_wait();
        for (std::thread& t : m_threads)
            t.join();
    }

    void run()
    {
        m_start.arrive_and_wait();
        m_finish.arrive_and_wait();
    }

    int32_t results() const
    {
        int32_t all = 0;
        for (int32_t r : m_results)
            all |= r;
        return all;
    }

private:
    std::barrier<> m_start;
    std::barrier<> m_finish;
    std::vector<int32_t> m_results; // written only by the part's own thread between the barriers
    bool m_stopping = false;        // published to the threads by the start barrier
    std::vector<std::thread> m_threads;
};

void DecodeTo16Bit(benchmark::State& state)
{
    const uint32_t parts = static_cast<uint32_t>(state.range(0));
    const TestFrame& test = testFrame();
    const std::vector<uint8_t>& frame = test.bytes;
    holva_dru_decode_ctx* ctx = nullptr;
    if (holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, parts) != HOLVA_DRU_OK) {
        state.SkipWithError("frame not decodable");
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    holva_dru_decode_image_size(ctx, &width, &height);
    std::vector<uint8_t> output(holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height));
    int32_t worst = 0;
    if (parts == 1) {
        for (auto _ : state) {
            worst |= holva_dru_decode_do(ctx, output.data(), output.size(), 0);
            benchmark::DoNotOptimize(output.data());
        }
    } else {
        PartThreads threads(ctx, output, parts);
        for (auto _ : state) {
            threads.run();
            benchmark::DoNotOptimize(output.data());
        }
        worst = threads.results();
    }
    if (worst != 0 || !outputMatchesPlanes(output, test.planes))
        state.SkipWithError("decode failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output.size()));
    state.counters["frame_MB"] = double(frame.size()) / 1e6;
    state.counters["bits_per_sample"] = 8.0 * double(frame.size()) / (double(width) * height);
    holva_dru_decode_destroy(ctx);
}

void partCounts(benchmark::internal::Benchmark* b)
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int parts = 1; parts < cores; parts *= 2)
        b->Arg(parts);
    b->Arg(cores);
}

BENCHMARK(DecodeTo16Bit)->Apply(partCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
