// The buffer conversion kernels against plain references of their rules, on odd sizes with
// padded pitches: equal bit for bit, and the bytes between a row's end and its pitch untouched.
#include "QuorImageSdkTransforms/Cuda/kernels/BufferConversionKernels.h"

#include "PictureDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "gpu_test_support.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {
namespace {

using Common::BufferConversion::BufferConversionConfig;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

// Full scale of the 16-bit codes: floats are multiplied by it on the way in and divided by it on
// the way back, so 1.0 maps to code 65535.
constexpr float kScale = 65535.0f;
// Every host picture starts filled with this byte, so any byte a kernel leaves alone, including
// those between a row's end and its pitch, can be compared exactly against an expected picture
// built the same way.
constexpr uint8_t kPadding = 0xcd;
const float kNan = std::numeric_limits<float>::quiet_NaN();

// The conversion rules, written out plainly.
uint16_t quantise(float value)
{
    // Adding 0.5 before truncating rounds halves upward: 0.5 gives 32767.5 + 0.5 = 32768, and 0.25
    // gives 16383.75 + 0.5, truncated to 16384.
    float scaled = value * kScale + 0.5f;
    // NaN fails both clamp comparisons below, so it must be caught first; converting a NaN float
    // to an integer is undefined in C++. It maps to code 0.
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled < 0.0f) {
        scaled = 0.0f;
    } else if (scaled > 65535.0f) {
        scaled = 65535.0f;
    }
    return static_cast<uint16_t>(std::trunc(scaled));
}

// Unlike quantise, this clamps in the signal domain to [lower, upper] before scaling, so a
// component never leaves the limits the configuration gives. A NaN value passes both comparisons
// unchanged and comes out as 0.
uint16_t limitedCode(float value, float lower, float upper)
{
    if (value < lower) {
        value = lower;
    } else if (value > upper) {
        value = upper;
    }
    const float scaled = value * kScale + 0.5f;
    return std::isnan(scaled) ? 0 : static_cast<uint16_t>(std::trunc(scaled));
}

// Writes four codes in the order alpha, then the three components. Each component is a row of the
// 3x3 row-major matrix applied to (r, g, b), plus that component's offset, then limited to its own
// signal range.
void referenceYcbcr(const BufferConversionConfig& c, float r, float g, float b, uint16_t* out)
{
    const float* m = c.rgbToYcbcr().m;
    const float* o = c.rgbToYcbcrOffsets().v;
    const float components[3] = {
        m[0] * r + m[1] * g + m[2] * b + o[0],
        m[3] * r + m[4] * g + m[5] * b + o[1],
        m[6] * r + m[7] * g + m[8] * b + o[2],
    };
    out[0] = 65535;
    for (int i = 0; i < 3; ++i) {
        out[1 + i] = limitedCode(components[i], c.signalMin().v[i], c.signalMax().v[i]);
    }
}

// Reads only codes 1 to 3 and never code 0, so alpha has no effect. The offsets are added to the
// raw code values before the matrix, so matrix and offsets work in code units, and the division by
// kScale brings the result back to floats.
void referenceRgb(const BufferConversionConfig& c, const uint16_t* in, float* out)
{
    const float* m = c.ycbcrToRgb().m;
    const float* o = c.ycbcrToRgbOffsets().v;
    const float y = static_cast<float>(in[1]) + o[0];
    const float cb = static_cast<float>(in[2]) + o[1];
    const float cr = static_cast<float>(in[3]) + o[2];
    out[0] = (m[0] * y + m[1] * cb + m[2] * cr) / kScale;
    out[1] = (m[3] * y + m[4] * cb + m[5] * cr) / kScale;
    out[2] = (m[6] * y + m[7] * cb + m[8] * cr) / kScale;
}

// The constants of Rec.709 pictures.
const BufferConversionConfig& rec709()
{
    // Built once on first use by a function-local static and shared by every test, so all
    // references compare against the same constants.
    static const BufferConversionConfig config = [] {
        auto parameters = QuorImageSdk::Metadata::createMetaElement("BufferConversionParameters");
        parameters->setPropertyAs("targetPixelFormat", "aycbcr/ushort/interleaved");
        return BufferConversionConfig(
            TestSupport::pictureDescriptor("rgb/float/interleaved", 8, 2, "BT.1886", "Rec.709", "D65"),
            std::move(parameters), true);
    }();
    return config;
}

// A pitched picture in host memory.
struct Picture {
    uint32_t pitch;
    uint32_t height;
    std::vector<uint8_t> bytes;

    // Sizes the buffer as pitch times rows and fills it all with kPadding, so any part of a row
    // that is never written stays padding.
    Picture(uint32_t rowPitch, uint32_t rows)
        : pitch(rowPitch)
        , height(rows)
        , bytes(size_t{rowPitch} * rows, kPadding)
    {
    }
    template <typename T>
    T* row(uint32_t y)
    {
        // T must match what the row holds; callers index the row in elements of T from the start
        // that pitchedRowOffset gives for row y.
        return reinterpret_cast<T*>(bytes.data() + pitchedRowOffset(y, pitch));
    }
};

// Floats with negatives, NaN and values above full scale among them.
Picture floatPicture(uint32_t floatsPerRow, uint32_t rows, uint32_t pitch)
{
    Picture picture(pitch, rows);
    const float specials[] = {kNan, -0.2f, 1.5f, 1.0f, 0.0f, 0.5f, -7.0f, 40.0f};
    // A fixed seed makes the picture identical on every run, so a failing byte can be reproduced.
    uint32_t seed = 99;
    for (uint32_t y = 0; y < rows; ++y) {
        float* row = picture.row<float>(y);
        for (uint32_t x = 0; x < floatsPerRow; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // When the top three bits of the seed are zero (one draw in eight), a special value is
            // taken. Otherwise the 24 bits below give a value in [-0.1, 1.1), so ordinary draws
            // also cross both ends of the clamp range. Only the first floatsPerRow floats of a row
            // are written.
            row[x] = (seed >> 29) == 0 ? specials[(seed >> 8) % std::size(specials)]
                                       : static_cast<float>(seed >> 8) / 16777216.0f * 1.2f - 0.1f;
        }
    }
    return picture;
}

Picture codePicture(uint32_t pixelsPerRow, uint32_t rows, uint32_t pitch)
{
    Picture picture(pitch, rows);
    const uint16_t specials[] = {0, 65535, 4096, 60160, 32768};
    uint32_t seed = 7;
    for (uint32_t y = 0; y < rows; ++y) {
        uint16_t* row = picture.row<uint16_t>(y);
        // Four codes per pixel. About one in eight is taken from the specials, and the rest are
        // the seed's top 16 bits.
        for (uint32_t n = 0; n < 4 * pixelsPerRow; ++n) {
            seed = seed * 1664525u + 1013904223u;
            row[n] =
                (seed >> 29) == 0 ? specials[(seed >> 8) % std::size(specials)] : static_cast<uint16_t>(seed >> 16);
        }
    }
    return picture;
}

using Launch = std::function<void(const void* input, void* output, uint32_t inputPitch, uint32_t outputPitch)>;

// Runs launch from input into an output of outputPitch x rows bytes filled with padding.
Picture run(const Picture& input, uint32_t outputPitch, const Launch& launch)
{
    // The output has as many rows as the input and is handed to the device with every byte still
    // padding. A kernel that writes past a row's end therefore shows up as a mismatch against the
    // expected picture.
    Picture output(outputPitch, input.height);
    DeviceBuffer<uint8_t> in(input.bytes);
    DeviceBuffer<uint8_t> out(output.bytes);
    launch(in.get(), out.get(), input.pitch, outputPitch);
    // Reports launch errors; the synchronisation that follows catches errors during execution and
    // must finish before the download.
    EXPECT_CUDA_OK(cudaGetLastError());
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    output.bytes = out.download();
    return output;
}

void expectSameBytes(const Picture& actual, const Picture& expected, const char* name)
{
    // A fatal assertion here returns from this helper only, so a mismatch stops the byte loop at
    // the first difference while the calling test goes on to its next check.
    ASSERT_EQ(actual.bytes.size(), expected.bytes.size()) << name;
    for (size_t i = 0; i < actual.bytes.size(); ++i) {
        ASSERT_EQ(actual.bytes[i], expected.bytes[i]) << name << ": byte " << i << " of row " << i / actual.pitch;
    }
}

class BufferConversionKernelsTest : public GpuTest {};

TEST_F(BufferConversionKernelsTest, QuantisingClampsThenTruncates)
{
    const std::vector<float> values = {0.5f, 1.0f, 1.5f, -0.2f, kNan, 0.25f};
    const std::vector<uint16_t> expected = {32768, 65535, 65535, 0, 0, 16384};
    DeviceBuffer<float> in(values);
    DeviceBuffer<uint16_t> out(values.size());
    const auto width = static_cast<uint32_t>(values.size());
    // Pitches of exactly 4 and 2 bytes per sample leave no padding, and one row is used, so only
    // the per-value rule is tested.
    launchBufferConversionMono(in.get(), out.get(), 4 * width, 2 * width, width, 1, kScale, nullptr);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(out.download(), expected);
}

TEST_F(BufferConversionKernelsTest, FloatToCodeKernelsMatchTheirReferences)
{
    const BufferConversionConfig& c = rec709();
    {
        // 37 x 23 monochrome, and a 13 x 7 RGB picture as 39 samples a row.
        struct Case {
            uint32_t floatsPerRow;
            uint32_t rows;
            uint32_t inputPitch;
            uint32_t outputPitch;
        };
        // Both shapes leave unused bytes in every row. 37 floats take 148 of 160 input bytes and
        // 74 of 80 output bytes; 39 floats take 156 of 168 and 78 of 96. The RGB picture passes
        // through the mono kernel because quantising treats every sample alike.
        for (const Case& shape : {Case{37, 23, 160, 80}, Case{39, 7, 168, 96}}) {
            const uint32_t floatsPerRow = shape.floatsPerRow;
            const uint32_t rows = shape.rows;
            const uint32_t outputPitch = shape.outputPitch;
            Picture input = floatPicture(floatsPerRow, rows, shape.inputPitch);
            Picture expected(outputPitch, rows);
            for (uint32_t y = 0; y < rows; ++y) {
                for (uint32_t x = 0; x < floatsPerRow; ++x) {
                    expected.row<uint16_t>(y)[x] = quantise(input.row<float>(y)[x]);
                }
            }
            expectSameBytes(run(input, outputPitch,
                                [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                                    launchBufferConversionMono(static_cast<const float*>(in),
                                                               static_cast<unsigned short*>(out), inPitch, outPitch,
                                                               floatsPerRow, rows, kScale, nullptr);
                                }),
                            expected, "Mono");
        }
    }
    {
        // Thirteen RGB pixels use 156 of the 160 input bytes. Each output pixel takes four codes,
        // 104 of the 112 bytes a row, which leaves 8 bytes of padding per row for both kernels.
        Picture input = floatPicture(39, 7, 160);
        Picture alpha(112, 7);
        Picture ycc(112, 7);
        for (uint32_t y = 0; y < 7; ++y) {
            for (uint32_t x = 0; x < 13; ++x) {
                const float* rgb = input.row<float>(y) + 3 * x;
                uint16_t* a = alpha.row<uint16_t>(y) + 4 * x;
                a[0] = quantise(rgb[0]);
                a[1] = quantise(rgb[1]);
                a[2] = quantise(rgb[2]);
                // The alpha kernel pads each pixel with full-scale alpha after the three quantised
                // channels.
                a[3] = 65535;
                referenceYcbcr(c, rgb[0], rgb[1], rgb[2], ycc.row<uint16_t>(y) + 4 * x);
            }
        }
        expectSameBytes(run(input, 112,
                            [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                                launchBufferConversionInsertAlpha(static_cast<const float*>(in),
                                                                  static_cast<unsigned short*>(out), inPitch, outPitch,
                                                                  13, 7, kScale, nullptr);
                            }),
                        alpha, "InsertAlpha");
        expectSameBytes(run(input, 112,
                            [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                                launchBufferConversionInsertAlphaYCC(
                                    static_cast<const float*>(in), static_cast<unsigned short*>(out), inPitch, outPitch,
                                    13, 7, kScale, c.rgbToYcbcr(), c.rgbToYcbcrOffsets(), c.signalMin(), c.signalMax(),
                                    nullptr);
                            }),
                        ycc, "InsertAlphaYCC");
    }
    {
        Picture input = floatPicture(37, 23, 152);
        // 37 pixels of four 16-bit codes take 296 of the 304 bytes a row.
        Picture ycc(304, 23);
        for (uint32_t y = 0; y < 23; ++y) {
            for (uint32_t x = 0; x < 37; ++x) {
                const float luma = input.row<float>(y)[x];
                // A monochrome sample goes through the same reference as an RGB pixel whose three
                // channels are equal.
                referenceYcbcr(c, luma, luma, luma, ycc.row<uint16_t>(y) + 4 * x);
            }
        }
        expectSameBytes(run(input, 304,
                            [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                                launchBufferConversionInsertAlphaMonoYCC(
                                    static_cast<const float*>(in), static_cast<unsigned short*>(out), inPitch, outPitch,
                                    37, 23, kScale, c.rgbToYcbcr(), c.rgbToYcbcrOffsets(), c.signalMin(), c.signalMax(),
                                    nullptr);
                            }),
                        ycc, "InsertAlphaMonoYCC");
    }
}

TEST_F(BufferConversionKernelsTest, CodeToFloatKernelsMatchTheirReferences)
{
    const BufferConversionConfig& c = rec709();
    // Five pixels of four codes use 40 of the 48 bytes a row. The RGB output uses 60 of 64 bytes
    // and the RGBA output 80 of 96.
    Picture input = codePicture(5, 3, 48);
    Picture rgb(64, 3);
    Picture rgba(96, 3);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            const uint16_t* codes = input.row<uint16_t>(y) + 4 * x;
            referenceRgb(c, codes, rgb.row<float>(y) + 3 * x);
            float* withAlpha = rgba.row<float>(y) + 4 * x;
            referenceRgb(c, codes, withAlpha);
            // The RGBA kernel keeps alpha, scaled from code 0 to a float like the other channels.
            withAlpha[3] = static_cast<float>(codes[0]) / kScale;
        }
    }
    expectSameBytes(run(input, 64,
                        [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                            launchBufferConversionAYCC2RGB(static_cast<const unsigned short*>(in),
                                                           static_cast<float*>(out), inPitch, outPitch, 5, 3, kScale,
                                                           c.ycbcrToRgb(), c.ycbcrToRgbOffsets(), nullptr);
                        }),
                    rgb, "AYCC2RGB");
    expectSameBytes(run(input, 96,
                        [&](const void* in, void* out, uint32_t inPitch, uint32_t outPitch) {
                            launchBufferConversionAYCC2RGBA(static_cast<const unsigned short*>(in),
                                                            static_cast<float*>(out), inPitch, outPitch, 5, 3, kScale,
                                                            c.ycbcrToRgb(), c.ycbcrToRgbOffsets(), nullptr);
                        }),
                    rgba, "AYCC2RGBA");
}

// RGB pixels through the YCbCr kernel, one row.
std::vector<uint16_t> toYcbcr(const std::vector<float>& rgb)
{
    const BufferConversionConfig& c = rec709();
    const auto pixels = static_cast<uint32_t>(rgb.size() / 3);
    DeviceBuffer<float> in(rgb);
    DeviceBuffer<uint16_t> out(4 * size_t{pixels});
    // One row with tight pitches: 12 bytes per RGB pixel in and 8 bytes per four-code pixel out.
    launchBufferConversionInsertAlphaYCC(in.get(), out.get(), 12 * pixels, 8 * pixels, pixels, 1, kScale,
                                         c.rgbToYcbcr(), c.rgbToYcbcrOffsets(), c.signalMin(), c.signalMax(), nullptr);
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return out.download();
}

std::vector<float> toRgb(const std::vector<uint16_t>& codes)
{
    const BufferConversionConfig& c = rec709();
    const auto pixels = static_cast<uint32_t>(codes.size() / 4);
    DeviceBuffer<uint16_t> in(codes);
    DeviceBuffer<float> out(3 * size_t{pixels});
    // The reverse tight pitches: 8 bytes in and 12 bytes out per pixel.
    launchBufferConversionAYCC2RGB(in.get(), out.get(), 8 * pixels, 12 * pixels, pixels, 1, kScale, c.ycbcrToRgb(),
                                   c.ycbcrToRgbOffsets(), nullptr);
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return out.download();
}

TEST_F(BufferConversionKernelsTest, YcbcrCodesOfBlackWhiteAndBeyond)
{
    const std::vector<uint16_t> codes = toYcbcr({0.0f, 0.0f, 0.0f, 40.0f, 40.0f, 40.0f});
    // Codes 0 to 3 belong to black and codes 4 to 7 to the pixel at 40.
    EXPECT_EQ(codes[0], 65535);
    EXPECT_EQ(codes[2], 32768);
    EXPECT_EQ(codes[3], 32768);
    // Luma far above full scale is limited to the configured signal maximum, and that code lies
    // below 65535.
    const auto upperLuma = static_cast<uint16_t>(std::trunc(rec709().signalMax().v[0] * 65535.0f + 0.5f));
    EXPECT_EQ(codes[5], upperLuma);
    EXPECT_LT(codes[5], 65535);
}

TEST_F(BufferConversionKernelsTest, BackToRgbIgnoresAlphaAndInvertsTheForwardConversion)
{
    // Black, white, and colours whose chroma stays inside the legal range (the fully saturated
    // ones reach half a 12-bit code beyond it and are limited).
    std::vector<float> colours = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    // Five levels per channel give 125 colours; with black and white that makes 127 pixels. After
    // the round trip each channel must land within 2 codes of where it began.
    const float levels[] = {0.0625f, 0.25f, 0.5f, 0.75f, 0.9375f};
    for (const float r : levels) {
        for (const float g : levels) {
            for (const float b : levels) {
                colours.insert(colours.end(), {r, g, b});
            }
        }
    }
    std::vector<uint16_t> codes = toYcbcr(colours);
    const std::vector<float> back = toRgb(codes);
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_NEAR(back[i] * 65535.0f, colours[i] * 65535.0f, 2.0f) << "channel " << i % 3 << " of pixel " << i / 3;
    }
    for (size_t p = 0; p < codes.size(); p += 4) {
        // Every pixel now gets a different alpha (p is at most 504, so it fits in 16 bits), while
        // its colour codes stay the same. The output must still equal the earlier output exactly.
        codes[p] = static_cast<uint16_t>(p);
    }
    EXPECT_EQ(toRgb(codes), back) << "alpha plays no part";

    // Codes outside the legal range give values outside [0, 1].
    const std::vector<float> outside = toRgb({65535, 0, 32768, 32768, 65535, 65535, 32768, 32768});
    EXPECT_LT(outside[0], 0.0f);
    EXPECT_GT(outside[3], 1.0f);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
