// The fast sampling paths of float textures against the general path, bit for bit, on coordinates
// that tell them apart (texel edges, negative zero, outside the texture, huge, infinite and NaN),
// and the path each texture description gets.
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include "host_rounding_mode.h"

namespace {

using cudacpu::detail::FetchPath;
using cudacpu::detail::TextureObject;

// A float texture of `channels` channels and the given size over host memory; texel values are
// distinct and irregular so that a wrong texel or weight shows.
struct HostTexture {
    std::vector<float> texels;
    TextureObject object;

    HostTexture(int channels, long long width, long long height, long long depth, cudaTextureAddressMode address,
                cudaTextureFilterMode filter)
        : texels(static_cast<std::size_t>(channels * width * height * depth))
    {
        for (std::size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<float>((i * 7919) % 1013) * 0.37f - 100.0f;
        object.data = reinterpret_cast<const unsigned char*>(texels.data());
        object.size[0] = width;
        object.size[1] = height;
        object.size[2] = depth;
        object.channels = channels;
        object.channelBytes = 4;
        object.rowPitch = static_cast<std::size_t>(width) * channels * 4;
        object.slicePitch = object.rowPitch * static_cast<std::size_t>(height);
        object.address[0] = object.address[1] = object.address[2] = address;
        object.filter = filter;
        object.floatTexels = true;
        object.path = cudacpu::detail::choosePath(object);
    }

    cudaTextureObject_t handle() const { return reinterpret_cast<cudaTextureObject_t>(&object); }
};

bool sameBits(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameBits(const float4& a, const float4& b)
{
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
}

// Coordinates around the texel edges and centres of a texture 4 texels wide, and the odd ones.
std::vector<float> coordinates()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> c = {-0.0f,          0.0f,          -0.5f,      -1.0f,  -1e-30f,      1e-30f,  0x1p23f,
                            0x1p23f + 2.0f, -0x1p23f,      1e10f,      -1e10f, 0x1p40f,      0x1p41f, inf,
                            -inf,           std::nanf(""), 8388607.5f, 4.0f,   4.0f + 0.25f, 3.999f};
    for (int i = -2; i <= 12; ++i) {
        const float edge = static_cast<float>(i) * 0.5f;
        c.push_back(edge);
        c.push_back(std::nextafter(edge, -inf));
        c.push_back(std::nextafter(edge, inf));
        // Fractions that land on ties of the 8-bit weights: round to even.
        c.push_back(edge + 0.5f / 256.0f);
        c.push_back(edge + 1.5f / 256.0f);
        c.push_back(edge + 0.3f);
    }
    return c;
}

// Samples through the texture's own path and through the general one.
template <class T, class Fetch>
void expectSameAsGeneral(HostTexture& texture, Fetch fetch)
{
    const FetchPath own = texture.object.path;
    const std::vector<float> c = coordinates();
    for (std::size_t i = 0; i < c.size(); ++i) {
        const float x = c[i];
        const float y = c[(i * 7 + 3) % c.size()];
        const float z = c[(i * 13 + 5) % c.size()];
        texture.object.path = own;
        const T fast = fetch(texture.handle(), x, y, z);
        texture.object.path = FetchPath::General;
        const T general = fetch(texture.handle(), x, y, z);
        texture.object.path = own;
        EXPECT_TRUE(sameBits(general, fast)) << "at (" << x << ", " << y << ", " << z << ")";
    }
}

struct PathCase {
    const char* name;
    cudaTextureAddressMode address;
    cudaTextureFilterMode filter;
    FetchPath expected;
};
// The row's name, so that the test's name stays the same from build to build.
void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class FetchPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FetchPathTest, GivesWhatTheGeneralPathGives)
{
    const PathCase& p = GetParam();
    HostTexture one(1, 4, 1, 1, p.address, p.filter);
    ASSERT_EQ(p.expected, one.object.path);
    expectSameAsGeneral<float>(one, [](cudaTextureObject_t t, float x, float, float) { return tex1D<float>(t, x); });
    HostTexture two(1, 4, 3, 1, p.address, p.filter);
    expectSameAsGeneral<float>(two,
                               [](cudaTextureObject_t t, float x, float y, float) { return tex2D<float>(t, x, y); });
    // More components than the texture has channels: the others are 0.
    expectSameAsGeneral<float4>(two,
                                [](cudaTextureObject_t t, float x, float y, float) { return tex2D<float4>(t, x, y); });
    HostTexture three(4, 4, 3, 2, p.address, p.filter);
    expectSameAsGeneral<float4>(
        three, [](cudaTextureObject_t t, float x, float y, float z) { return tex3D<float4>(t, x, y, z); });
    HostTexture pairs(2, 4, 3, 1, p.address, p.filter);
    expectSameAsGeneral<float>(pairs,
                               [](cudaTextureObject_t t, float x, float y, float) { return tex2D<float>(t, x, y); });
    expectSameAsGeneral<float4>(pairs, [](cudaTextureObject_t t, float x, float y, float) {
        const float2 v = tex2D<float2>(t, x, y);
        return make_float4(v.x, v.y, 0.0f, 0.0f);
    });
}

// Wrap and mirror act as clamp with unnormalised coordinates, so they take the fast paths too.
INSTANTIATE_TEST_SUITE_P(
    Paths, FetchPathTest,
    ::testing::Values(PathCase{"PointClamp", cudaAddressModeClamp, cudaFilterModePoint, FetchPath::FloatPoint},
                      PathCase{"PointWrap", cudaAddressModeWrap, cudaFilterModePoint, FetchPath::FloatPoint},
                      PathCase{"LinearClamp", cudaAddressModeClamp, cudaFilterModeLinear, FetchPath::FloatLinear},
                      PathCase{"LinearWrap", cudaAddressModeWrap, cudaFilterModeLinear, FetchPath::FloatLinear},
                      PathCase{"LinearMirror", cudaAddressModeMirror, cudaFilterModeLinear, FetchPath::FloatLinear}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

TEST(FetchPathTest, LinearFetchOfFloatTexelsIsTheElementOrZeroOutside)
{
    HostTexture lut(1, 5, 1, 1, cudaAddressModeClamp, cudaFilterModePoint);
    lut.object.linearResource = true;
    for (int x : {-1, 0, 1, 4, 5, 1 << 30}) {
        const float fast = tex1Dfetch<float>(lut.handle(), x);
        lut.object.floatTexels = false;
        const float general = tex1Dfetch<float>(lut.handle(), x);
        lut.object.floatTexels = true;
        EXPECT_TRUE(sameBits(general, fast)) << x;
        EXPECT_EQ(x >= 0 && x < 5 ? lut.texels[static_cast<std::size_t>(x)] : 0.0f, fast) << x;
    }
}

// The 8-bit weights of linear filtering round halfway cases to even whatever the rounding mode of
// the thread that fetches, on the fast path and the general one. Between texels 0 and 256 the blend
// is the weight of the upper texel times 256: fractions of 128.5 and 129.5 (of 256) give 128 and 130.
TEST(FetchPathTest, LinearWeightsRoundHalfToEvenInEveryRoundingMode)
{
    HostTexture ramp(1, 2, 1, 1, cudaAddressModeClamp, cudaFilterModeLinear);
    ramp.texels = {0.0f, 256.0f};
    ramp.object.data = reinterpret_cast<const unsigned char*>(ramp.texels.data());
    const struct {
        float x;
        float blend;
    } ties[] = {{1.0f + 0.5f / 256.0f, 128.0f}, {1.0f + 1.5f / 256.0f, 130.0f}};
    for (const cudacpu_tests::RoundingMode& m : cudacpu_tests::kOtherRoundingModes) {
        const cudacpu_tests::ScopedRoundingMode mode(m.mode);
        for (const FetchPath path : {FetchPath::FloatLinear, FetchPath::General}) {
            ramp.object.path = path;
            for (const auto& tie : ties) {
                EXPECT_EQ(tie.blend, tex1D<float>(ramp.handle(), tie.x))
                    << "at " << tie.x << " rounding " << m.name << (path == FetchPath::General ? ", general path" : "");
            }
        }
    }
}

// The runtime picks the path when it creates a texture object: border addressing, normalised
// coordinates and texels other than 32-bit floats take the general one.
TEST(FetchPathTest, CreationChoosesThePathOfTheDescription)
{
    ASSERT_EQ(cudaSuccess, cudaSetDevice(0));
    struct Row {
        const char* name;
        cudaChannelFormatDesc format;
        cudaTextureAddressMode address;
        cudaTextureFilterMode filter;
        int normalized;
        FetchPath expected;
    };
    const cudaChannelFormatDesc f32 = cudaCreateChannelDesc<float>();
    const cudaChannelFormatDesc f16 = cudaCreateChannelDesc(16, 0, 0, 0, cudaChannelFormatKindFloat);
    const cudaChannelFormatDesc u8 = cudaCreateChannelDesc<unsigned char>();
    const Row rows[] = {
        {"float point clamp", f32, cudaAddressModeClamp, cudaFilterModePoint, 0, FetchPath::FloatPoint},
        {"float linear wrap", f32, cudaAddressModeWrap, cudaFilterModeLinear, 0, FetchPath::FloatLinear},
        {"float point border", f32, cudaAddressModeBorder, cudaFilterModePoint, 0, FetchPath::General},
        {"float point normalised", f32, cudaAddressModeClamp, cudaFilterModePoint, 1, FetchPath::General},
        {"half point clamp", f16, cudaAddressModeClamp, cudaFilterModePoint, 0, FetchPath::General},
        {"uchar point clamp", u8, cudaAddressModeClamp, cudaFilterModePoint, 0, FetchPath::General},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cudaArray_t array = nullptr;
        ASSERT_EQ(cudaSuccess, cudaMallocArray(&array, &row.format, 4, 2));
        cudaResourceDesc resource{};
        resource.resType = cudaResourceTypeArray;
        resource.res.array.array = array;
        cudaTextureDesc description{};
        description.addressMode[0] = description.addressMode[1] = description.addressMode[2] = row.address;
        description.filterMode = row.filter;
        description.readMode = cudaReadModeElementType;
        description.normalizedCoords = row.normalized;
        cudaTextureObject_t texture = 0;
        ASSERT_EQ(cudaSuccess, cudaCreateTextureObject(&texture, &resource, &description, nullptr));
        EXPECT_EQ(row.expected, cudacpu::detail::textureOf(texture).path);
        EXPECT_EQ(cudaSuccess, cudaDestroyTextureObject(texture));
        EXPECT_EQ(cudaSuccess, cudaFreeArray(array));
    }
}

} // namespace
