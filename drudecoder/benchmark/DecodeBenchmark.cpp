// Decodes a 4608 x 2592, 13-bit frame (a smooth image with photon and read noise, encoded by the
// test encoder) into 16-bit output, with the image split into N parts decoded on N threads.
// Reports output bytes per second.
#include <benchmark/benchmark.h>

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

drutest::Planes sensorPlanes() {
  std::mt19937 rng(2024);
  std::normal_distribution<double> unit(0.0, 1.0);
  drutest::Planes planes;
  const double maxValue = (1 << kBits) - 1;
  for (int p = 0; p < 4; ++p) {
    drutest::Plane& plane = planes[p];
    plane.width = kPlaneWidth;
    plane.height = kPlaneHeight;
    plane.samples.resize(size_t{kPlaneWidth} * kPlaneHeight);
    const double gain = p == 0 || p == 3 ? 0.6 : 1.0;  // the two greens sit higher than red and blue
    for (uint32_t y = 0; y < kPlaneHeight; ++y)
      for (uint32_t x = 0; x < kPlaneWidth; ++x) {
        const double u = double(x) / kPlaneWidth;
        const double v = double(y) / kPlaneHeight;
        const double scene = 0.35 + 0.25 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u) + 0.15 * u * v;
        const double signal = 256.0 + gain * scene * (maxValue - 512.0);
        const double noise = std::sqrt(signal * 0.5 + 16.0) * unit(rng);  // photon plus read noise
        plane.samples[size_t{y} * kPlaneWidth + x] =
            static_cast<uint16_t>(std::lround(std::clamp(signal + noise, 0.0, maxValue)));
      }
  }
  return planes;
}

const std::vector<uint8_t>& encodedFrame() {
  static const std::vector<uint8_t> frame = drutest::FrameBuilder::fromPlanes(sensorPlanes(), kBits, 1).build().bytes;
  return frame;
}

void DecodeTo16Bit(benchmark::State& state) {
  const uint32_t parts = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t>& frame = encodedFrame();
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
  for (auto _ : state) {
    if (parts == 1) {
      worst |= holva_dru_decode_do(ctx, output.data(), output.size(), 0);
    } else {
      std::vector<std::thread> threads;
      for (uint32_t p = 0; p < parts; ++p)
        threads.emplace_back([&, p] { worst |= holva_dru_decode_do(ctx, output.data(), output.size(), p); });
      for (std::thread& t : threads) t.join();
    }
    benchmark::DoNotOptimize(output.data());
  }
  if (worst != 0) state.SkipWithError("decode failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(output.size()));
  state.counters["frame_MB"] = double(frame.size()) / 1e6;
  state.counters["bits_per_sample"] = 8.0 * double(frame.size()) / (double(width) * height);
  holva_dru_decode_destroy(ctx);
}

void partCounts(benchmark::internal::Benchmark* b) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int parts = 1; parts < cores; parts *= 2) b->Arg(parts);
  b->Arg(cores);
}

BENCHMARK(DecodeTo16Bit)->Apply(partCounts)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
