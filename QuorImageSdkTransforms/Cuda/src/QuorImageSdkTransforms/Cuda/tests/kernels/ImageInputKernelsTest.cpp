// The ImageInput unpack, overscan and binning kernels against CPU references written from the
// packed layouts and the mirror and binning rules, on buffers of exactly the frame's size.
#include "QuorImageSdkTransforms/Cuda/kernels/ImageInputKernels.h"

#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::ImageInput {
namespace {

using Samples = std::vector<uint16_t>;
using Bytes = std::vector<uint8_t>;

// ---- Unpacking -------------------------------------------------------------------------------

// One stored row from the crop's first byte on; bytes past the row's end read as 0.
struct RowBytes {
    const uint8_t* data;
    size_t available;
    uint32_t operator[](size_t i) const { return i < available ? data[i] : 0u; }
};

// Mode 0: read most significant bit first, word after word, the 96 bits of a group hold the 12-bit
// values of samples 1, 0, 3, 2, 5, 4, 7, 6.
uint16_t quorRawSample(const RowBytes& row, size_t sample)
{
    const size_t group = sample / 8;
    const auto streamBit = [&](size_t index) {
        const size_t word = index / 32;
        const size_t bitInWord = 31 - index % 32;
        const size_t byte = group * 12 + word * 4 + bitInWord / 8;
        return (row[byte] >> (bitInWord % 8)) & 1u;
    };
    static const size_t kPositionOf[8] = {1, 0, 3, 2, 5, 4, 7, 6};
    const size_t first = kPositionOf[sample % 8] * 12;
    uint32_t value = 0;
    for (size_t bit = 0; bit < 12; ++bit) {
        value = (value << 1) | streamBit(first + bit);
    }
    return static_cast<uint16_t>(value);
}

// Modes 1 and 2: little-endian bit streams of bits-wide samples.
uint16_t leastSignificantFirstSample(const RowBytes& row, size_t sample, size_t bits)
{
    uint32_t value = 0;
    for (size_t bit = 0; bit < bits; ++bit) {
        const size_t index = sample * bits + bit;
        value |= ((row[index / 8] >> (index % 8)) & 1u) << bit;
    }
    return static_cast<uint16_t>(value);
}

Samples unpackReference(int mode, const Bytes& frame, size_t rowBytes, size_t firstByte, size_t width, size_t height)
{
    Samples out;
    for (size_t y = 0; y < height; ++y) {
        const RowBytes row{frame.data() + y * rowBytes + firstByte, rowBytes - firstByte};
        for (size_t x = 0; x < width; ++x) {
            out.push_back(mode == 0 ? quorRawSample(row, x) : leastSignificantFirstSample(row, x, mode == 1 ? 12 : 13));
        }
    }
    return out;
}

class ImageInputKernelsTest : public GpuTest {
protected:
    // Unpacks width x height samples from byte firstByte of each row of a tight packed frame into a
    // tight output.
    Samples unpack(int mode, const Bytes& frame, size_t rowBytes, size_t firstByte, uint32_t width, uint32_t height)
    {
        const DeviceBuffer<uint8_t> source(frame);
        DeviceBuffer<uint16_t> destination(size_t{width} * height);
        launchImageInputUnpack(source.get() + firstByte, destination.get(), 0, rowBytes, rowBytes - firstByte,
                               uint64_t{width} * 2, width, height, 0, 0, 0, 0, mode, 0);
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        return destination.download();
    }

    Bytes randomBytes(size_t count)
    {
        Bytes bytes(count);
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(m_random());
        }
        return bytes;
    }

    std::mt19937 m_random{20261213};
};

TEST_F(ImageInputKernelsTest, UnpacksTheGroupsOfEachLayout)
{
    EXPECT_EQ(unpack(0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44}, 12, 0, 8, 1),
              (Samples{0x634, 0x785, 0x0DE, 0x12F, 0xA44, 0xBC9, 0x211, 0x332}));
    EXPECT_EQ(unpack(1, {0x12, 0x34, 0x56}, 3, 0, 2, 1), (Samples{0x412, 0x563}));
    EXPECT_EQ(unpack(2, {0xFF, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13, 0, 8, 1),
              (Samples{8191, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ImageInputKernelsTest, UnpacksCropsOfRandomFramesWithinTheirRows)
{
    const struct {
        const char* name;
        int mode;
        uint32_t storedWidth;
        uint32_t cropX0;
        uint32_t width;
        uint32_t height;
    } cases[] = {
        // 36 and 4004 samples: rows of 54 and 6006 bytes, so most rows start off a word boundary and
        // the last group of a row holds 4 samples in 6 bytes.
        {"12-bit, whole rows ending in a short group", 0, 36, 0, 36, 3},
        {"12-bit, a crop ending at the row end", 0, 4004, 3968, 36, 5},
        {"12-bit, a crop ending at the row end in a group of 2 samples", 0, 4002, 3968, 34, 3},
        {"12-bit, a crop ending inside a group within the row", 0, 48, 8, 26, 3},
        {"12-bit reverse, a crop of part of the row", 1, 20, 8, 10, 3},
        {"13-bit, a crop ending inside a group within the row", 2, 32, 8, 14, 5},
        {"13-bit, a crop ending at the row end", 2, 24, 8, 16, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const size_t bits = row.mode == 2 ? 13 : 12;
        const size_t rowBytes = row.storedWidth * bits / 8;
        const size_t firstByte = row.cropX0 * bits / 8;
        const Bytes frame = randomBytes(rowBytes * row.height);
        EXPECT_EQ(unpack(row.mode, frame, rowBytes, firstByte, row.width, row.height),
                  unpackReference(row.mode, frame, rowBytes, firstByte, row.width, row.height));
    }
}

TEST_F(ImageInputKernelsTest, SixteenBitSamplesAreCopiedRowByRowIntoTheBandedImage)
{
    // A 4 x 3 crop taken from column 2 of rows of 8 samples into a 8 x 7 image with bands of 2.
    Samples frame(8 * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint16_t>(100 + i);
    }
    const DeviceBuffer<uint16_t> source(frame);
    DeviceBuffer<uint16_t> destination(8 * 7);
    launchImageInputUnpack(reinterpret_cast<const uint8_t*>(source.get() + 2), destination.get(), 2 * 8 + 2, 16, 12, 16,
                           4, 3, 2, 2, 2, 2, UnpackMode16bit, 0);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const Samples image = destination.download();
    for (size_t y = 0; y < 3; ++y) {
        for (size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image[(y + 2) * 8 + x + 2], frame[y * 8 + x + 2]) << x << ", " << y;
        }
    }
    // Mirrored about the crop's first row and column.
    EXPECT_EQ(image[0 * 8 + 0], frame[2 * 8 + 4]);
}

#if defined(CUDACPU_STANDIN)
TEST_F(ImageInputKernelsTest, AFailedCopyIsThrownAndTakenOffTheThread)
{
    const DeviceBuffer<uint16_t> source(8);
    DeviceBuffer<uint16_t> destination(8);
    cudacpu::testing::failNextCall("cudaMemcpy2DAsync", cudaErrorInvalidValue);
    try {
        launchImageInputUnpack(reinterpret_cast<const uint8_t*>(source.get()), destination.get(), 0, 16, 16, 16, 8, 1,
                               0, 0, 0, 0, UnpackMode16bit, 0);
        ADD_FAILURE() << "no error thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cudaMemcpy2D: cuda error: cudaErrorInvalidValue");
    }
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}
#endif

// ---- Overscan --------------------------------------------------------------------------------

// The column or row an image position takes its value from: mirrored about the first or last
// position inside the bands, that one not repeated.
size_t mirrored(size_t position, size_t before, size_t after, size_t full)
{
    if (position < before) {
        return 2 * before - position;
    }
    if (position >= full - after) {
        return 2 * (full - after - 1) - position;
    }
    return position;
}

TEST_F(ImageInputKernelsTest, BandsMirrorTheImageAndItsCornersBothWays)
{
    // A 16 x 5 crop with bands of 4 left and right, 2 above and 4 below: a 24 x 11 image.
    const uint32_t width = 24, height = 11, left = 4, right = 4, top = 2, bottom = 4;
    Samples image(size_t{width} * height, 0xFFFF);
    for (size_t y = top; y < height - bottom; ++y) {
        for (size_t x = left; x < width - right; ++x) {
            image[y * width + x] = static_cast<uint16_t>(y * 100 + x);
        }
    }
    DeviceBuffer<uint16_t> device(image);
    launchImageInputOverscan(device.get(), width * 2, width, height, top, bottom, left, right, 0);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const Samples filled = device.download();
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const size_t from = mirrored(y, top, bottom, height) * width + mirrored(x, left, right, width);
            EXPECT_EQ(filled[y * width + x], image[from]) << x << ", " << y;
        }
    }
    // Columns 0 to 3 repeat columns 8, 7, 6, 5; columns 20 to 23 columns 18 to 15.
    const size_t row = 5 * width;
    EXPECT_EQ((Samples{filled[row], filled[row + 1], filled[row + 2], filled[row + 3]}),
              (Samples{filled[row + 8], filled[row + 7], filled[row + 6], filled[row + 5]}));
    EXPECT_EQ((Samples{filled[row + 20], filled[row + 21], filled[row + 22], filled[row + 23]}),
              (Samples{filled[row + 18], filled[row + 17], filled[row + 16], filled[row + 15]}));
}

TEST_F(ImageInputKernelsTest, NoBandsLaunchNothing)
{
    launchImageInputOverscan(nullptr, 32, 16, 8, 0, 0, 0, 0, 0);
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_CUDA_OK(cudaGetLastError());
}

// ---- Binning ---------------------------------------------------------------------------------

// The base tables: rows of kernelSize weights.
const std::vector<float> kBy2 = {0.5f, 0, 0.2f, 0, 0, 0, 0.2f, 0, 0.1f};
const std::vector<float> kBy4 = {
    0.15f, 0, 0.15f, 0, 0.04f, 0, 0.04f, //
    0,     0, 0,     0, 0,     0, 0,     //
    0.15f, 0, 0.15f, 0, 0.04f, 0, 0.04f, //
    0,     0, 0,     0, 0,     0, 0,     //
    0.04f, 0, 0.04f, 0, 0.02f, 0, 0.02f, //
    0,     0, 0,     0, 0,     0, 0,     //
    0.04f, 0, 0.04f, 0, 0.02f, 0, 0.02f, //
};

std::vector<float> mirror(const std::vector<float>& base, size_t size, bool leftRight, bool topBottom)
{
    std::vector<float> out(base.size());
    for (size_t i = 0; i < size; ++i) {
        for (size_t j = 0; j < size; ++j) {
            out[i * size + j] = base[(topBottom ? size - 1 - i : i) * size + (leftRight ? size - 1 - j : j)];
        }
    }
    return out;
}

// Binned sample (x, y) = sum over the n x n samples of its phase in the 2n x 2n block of its cell,
// I(2n m + py + 2a, 2n q + px + 2b), weighted by the base table's (a, b) entry mirrored towards the
// corner of the phase; taps outside the crop are left out.
Samples binningReference(const Samples& crop, size_t cropWidth, size_t cropHeight, size_t n,
                         const std::vector<float>& base)
{
    const size_t size = 2 * n - 1;
    Samples out;
    for (size_t y = 0; y < cropHeight / n; ++y) {
        for (size_t x = 0; x < cropWidth / n; ++x) {
            const size_t px = x % 2, py = y % 2;
            float sum = 0;
            for (size_t a = 0; a < n; ++a) {
                for (size_t b = 0; b < n; ++b) {
                    const size_t row = (y / 2) * 2 * n + py + 2 * a;
                    const size_t column = (x / 2) * 2 * n + px + 2 * b;
                    if (row >= cropHeight || column >= cropWidth) {
                        continue;
                    }
                    const size_t wa = py ? n - 1 - a : a;
                    const size_t wb = px ? n - 1 - b : b;
                    sum = std::fmaf(crop[row * cropWidth + column], base[2 * wa * size + 2 * wb], sum);
                }
            }
            out.push_back(static_cast<uint16_t>(std::llround(sum) & 0xFFFF));
        }
    }
    return out;
}

// Bins a tight crop into a tight output with bands of pad around the binned area; the bands stay
// as they were (0xFFFF) and the binned area is returned.
Samples bin(const Samples& crop, uint32_t cropWidth, uint32_t cropHeight, uint32_t n, uint32_t pad = 0)
{
    const std::vector<float>& base = n == 2 ? kBy2 : kBy4;
    const size_t size = 2 * n - 1;
    const DeviceBuffer<float> k0(base), k1(mirror(base, size, true, false)), k2(mirror(base, size, false, true)),
        k3(mirror(base, size, true, true));
    const DeviceBuffer<uint16_t> source(crop);
    const uint32_t width = cropWidth / n + 2 * pad, height = cropHeight / n + 2 * pad;
    DeviceBuffer<uint16_t> destination(Samples(size_t{width} * height, 0xFFFF));
    launchImageInputBinning(source.get(), destination.get(), cropWidth * 2, width * 2, cropWidth, cropHeight, width,
                            height, pad, pad, n, n, static_cast<uint32_t>(size), k0.get(), k1.get(), k2.get(), k3.get(),
                            0);
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    const Samples image = destination.download();
    Samples binned;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            const bool inside = x >= pad && x < width - pad && y >= pad && y < height - pad;
            if (inside) {
                binned.push_back(image[y * width + x]);
            } else {
                EXPECT_EQ(image[y * width + x], 0xFFFF) << "band sample " << x << ", " << y;
            }
        }
    }
    return binned;
}

TEST_F(ImageInputKernelsTest, BinsEachPhaseFromItsOwnSamples)
{
    const struct {
        uint32_t n, width, height, pad;
    } cases[] = {{2, 8, 8, 2}, {2, 12, 4, 0}, {2, 10, 6, 0}, {4, 16, 16, 2}, {4, 8, 24, 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << "by " << row.n << ", " << row.width << " x " << row.height);
        Samples crop(size_t{row.width} * row.height);
        for (uint16_t& sample : crop) {
            sample = static_cast<uint16_t>(m_random() % 8192);
        }
        EXPECT_EQ(bin(crop, row.width, row.height, row.n, row.pad),
                  binningReference(crop, row.width, row.height, row.n, row.n == 2 ? kBy2 : kBy4));
    }
}

TEST_F(ImageInputKernelsTest, BinningByTwoFollowsTheCornerWeights)
{
    // A ramp I(row, column) = 10 row + column over one 4 x 4 cell.
    Samples crop(16);
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            crop[r * 4 + c] = static_cast<uint16_t>(10 * r + c);
        }
    }
    const auto at = [&](size_t r, size_t c) { return float(crop[r * 4 + c]); };
    const auto rounded = [](float v) { return static_cast<uint16_t>(std::llround(v)); };
    EXPECT_EQ(bin(crop, 4, 4, 2), (Samples{
                                      rounded(0.5f * at(0, 0) + 0.2f * at(0, 2) + 0.2f * at(2, 0) + 0.1f * at(2, 2)),
                                      rounded(0.2f * at(0, 1) + 0.5f * at(0, 3) + 0.1f * at(2, 1) + 0.2f * at(2, 3)),
                                      rounded(0.2f * at(1, 0) + 0.1f * at(1, 2) + 0.5f * at(3, 0) + 0.2f * at(3, 2)),
                                      rounded(0.1f * at(1, 1) + 0.2f * at(1, 3) + 0.2f * at(3, 1) + 0.5f * at(3, 3)),
                                  }));
}

TEST_F(ImageInputKernelsTest, AFlatFieldStaysFlatAndHalvesRoundAwayFromZero)
{
    for (const uint32_t n : {2u, 4u}) {
        EXPECT_EQ(bin(Samples(4 * n * n * 4, 4095), 4 * n, 4 * n, n), Samples(16, 4095)) << "by " << n;
    }
    // 0.5 x 5 = 2.5 gives 3.
    Samples lone(16, 0);
    lone[0] = 5;
    EXPECT_EQ(bin(lone, 4, 4, 2)[0], 3);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::ImageInput
