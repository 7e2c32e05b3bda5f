// Texture fetches against hand-computed values: every address mode, point and linear filtering
// (8-bit fractional weights), element-type and normalised-float reads.
#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

using testkernels::Fetch;

// Each value selects one branch of TextureFixture's constructor, which builds that memory and its
// cudaResourceDesc.
enum class Resource {
    Array1D,       // float: 10 20 30 40
    Linear1D,      // the same four floats in linear memory
    // Linear at (1.5, 1.0) lands on column 1, halfway between the rows: (2 + 5) / 2 = 3.5. At
    // (1.0, 1.0) it is halfway in both directions: (1 + 2 + 4 + 5) / 4 = 3.
    Pitch2D,       // float 3 x 2: 1 2 3 / 4 5 6
    // Point at (1.5, 0.5, 1.5) reads texel (1, 0, 1) = 1 + 0 + 4 = 5. Linear at (1, 1, 1) gives
    // each of the eight texels weight 1/8, so the result is their mean, 3.5.
    Array3D,       // float 2 x 2 x 2: value = x + 2y + 4z
    Array2DUchar4, // 2 x 1: (0, 51, 255, 128) (10, 20, 30, 40)
    // A normalised read divides by 32767. So -32768 would fall below -1 and is clamped to -1.
    LinearShort2,  // (-32768, 16384) (32767, -16384)
    // A normalised read leaves 32-bit ints as they are, so 70000 comes back unchanged.
    LinearInt      // int: -5 70000
};

// TextureFixture copies these four settings into a cudaTextureDesc. The address mode is applied to
// all three dimensions.
struct Sampling {
    cudaTextureAddressMode address;
    cudaTextureFilterMode filter;
    cudaTextureReadMode read;
    bool normalized;
};

// One parameterised row. The name also becomes the gtest name through caseName. The coord is the
// single coordinate handed to the sampling kernel, and expected is compared component by
// component.
struct Case {
    std::string name;
    Resource resource;
    Sampling sampling;
    Fetch fetch;
    float4 coord;
    float4 expected;
};

// gtest finds this overload by argument-dependent lookup. A failing case then prints its name
// instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr Sampling kPointClamp{cudaAddressModeClamp, cudaFilterModePoint, cudaReadModeElementType, false};
constexpr Sampling kLinearClamp{cudaAddressModeClamp, cudaFilterModeLinear, cudaReadModeElementType, false};
constexpr Sampling kPointBorder{cudaAddressModeBorder, cudaFilterModePoint, cudaReadModeElementType, false};
constexpr Sampling kLinearBorder{cudaAddressModeBorder, cudaFilterModeLinear, cudaReadModeElementType, false};
// Presets marked Norm take coordinates as fractions of the width. With 4 texels, 1.125 scales to
// 4.5 and wraps to texel 0 (10). Mirror turns index 4 into texel 3 (40) and index 5 into texel 2
// (30).
constexpr Sampling kPointWrapNorm{cudaAddressModeWrap, cudaFilterModePoint, cudaReadModeElementType, true};
constexpr Sampling kLinearWrapNorm{cudaAddressModeWrap, cudaFilterModeLinear, cudaReadModeElementType, true};
constexpr Sampling kPointMirrorNorm{cudaAddressModeMirror, cudaFilterModePoint, cudaReadModeElementType, true};
constexpr Sampling kPointWrapUnnorm{cudaAddressModeWrap, cudaFilterModePoint, cudaReadModeElementType, false};
// Clamp and point sampling with normalised-float reads. Integer texels come back scaled to [0, 1]
// or [-1, 1].
constexpr Sampling kPointNormRead{cudaAddressModeClamp, cudaFilterModePoint, cudaReadModeNormalizedFloat, false};

// Missing components are 0. A 1D coordinate uses only x, and a scalar expected value has y, z and
// w of 0.
float4 f4(float x, float y = 0, float z = 0, float w = 0)
{
    return make_float4(x, y, z, w);
}

// Linear filtering blends the texels around x - 0.5. At 1.0 that is texels 0 and 1 at half weight
// each: (10 + 20) / 2 = 15. With a border, at 0.0 the left neighbour is the border colour: (-1 +
// 10) / 2 = 4.5. For normalised linear wrap at 0.0, the scaled -0.5 blends texel 3 with texel 0:
// (40 + 10) / 2 = 25.
const Case kCases[] = {
    {"point samples the texel holding the coordinate", Resource::Array1D, kPointClamp, Fetch::Tex1D, f4(1.99f), f4(20)},
    {"clamp repeats the first texel", Resource::Array1D, kPointClamp, Fetch::Tex1D, f4(-3), f4(10)},
    {"clamp repeats the last texel", Resource::Array1D, kPointClamp, Fetch::Tex1D, f4(7), f4(40)},
    {"border reads the border colour below", Resource::Array1D, kPointBorder, Fetch::Tex1D, f4(-0.5f), f4(-1)},
    {"border reads the border colour above", Resource::Array1D, kPointBorder, Fetch::Tex1D, f4(4.2f), f4(-1)},
    {"border inside reads the texel", Resource::Array1D, kPointBorder, Fetch::Tex1D, f4(3.5f), f4(40)},
    {"linear halfway between texel centres", Resource::Array1D, kLinearClamp, Fetch::Tex1D, f4(1.0f), f4(15)},
    {"linear at a texel centre", Resource::Array1D, kLinearClamp, Fetch::Tex1D, f4(2.5f), f4(30)},
    {"linear clamps below the first centre", Resource::Array1D, kLinearClamp, Fetch::Tex1D, f4(0.25f), f4(10)},
    // 0.6 becomes 154/256 as a weight: 10 * 102/256 + 20 * 154/256.
    {"linear weight has 8 fractional bits", Resource::Array1D, kLinearClamp, Fetch::Tex1D, f4(1.1f), f4(16.015625f)},
    {"linear blends with the border colour", Resource::Array1D, kLinearBorder, Fetch::Tex1D, f4(0.0f), f4(4.5f)},
    {"wrap past the end", Resource::Array1D, kPointWrapNorm, Fetch::Tex1D, f4(1.125f), f4(10)},
    {"wrap before the start", Resource::Array1D, kPointWrapNorm, Fetch::Tex1D, f4(-0.125f), f4(40)},
    {"wrap blends the last and first texels", Resource::Array1D, kLinearWrapNorm, Fetch::Tex1D, f4(0.0f), f4(25)},
    {"mirror past the end", Resource::Array1D, kPointMirrorNorm, Fetch::Tex1D, f4(1.125f), f4(40)},
    {"mirror further past the end", Resource::Array1D, kPointMirrorNorm, Fetch::Tex1D, f4(1.375f), f4(30)},
    {"mirror before the start", Resource::Array1D, kPointMirrorNorm, Fetch::Tex1D, f4(-0.125f), f4(10)},
    {"wrap with unnormalised coordinates clamps", Resource::Array1D, kPointWrapUnnorm, Fetch::Tex1D, f4(5), f4(40)},
    {"fetch by index", Resource::Linear1D, kPointClamp, Fetch::Fetch1D, f4(2), f4(30)},
    {"fetch below the start reads 0", Resource::Linear1D, kPointClamp, Fetch::Fetch1D, f4(-1), f4(0)},
    {"fetch past the end reads 0", Resource::Linear1D, kPointClamp, Fetch::Fetch1D, f4(4), f4(0)},
    {"pitch 2D point", Resource::Pitch2D, kPointClamp, Fetch::Tex2D, f4(2.7f, 1.2f), f4(6)},
    {"pitch 2D linear between rows", Resource::Pitch2D, kLinearClamp, Fetch::Tex2D, f4(1.5f, 1.0f), f4(3.5f)},
    {"pitch 2D linear between four texels", Resource::Pitch2D, kLinearClamp, Fetch::Tex2D, f4(1.0f, 1.0f), f4(3)},
    {"3D point", Resource::Array3D, kPointClamp, Fetch::Tex3D, f4(1.5f, 0.5f, 1.5f), f4(5)},
    {"3D linear at the centre blends all eight", Resource::Array3D, kLinearClamp, Fetch::Tex3D, f4(1, 1, 1), f4(3.5f)},
    {"8-bit unsigned normalised read", Resource::Array2DUchar4, kPointNormRead, Fetch::Tex2DNormalized4, f4(0.5f, 0.5f),
     f4(0.0f, 51.0f / 255.0f, 1.0f, 128.0f / 255.0f)},
    {"8-bit unsigned element read", Resource::Array2DUchar4, kPointClamp, Fetch::Tex2DElement4, f4(1.5f, 0.5f),
     f4(10, 20, 30, 40)},
    {"16-bit signed normalised read clamps -32768 to -1", Resource::LinearShort2, kPointNormRead,
     Fetch::Fetch1DNormalized2, f4(0), f4(-1.0f, 16384.0f / 32767.0f)},
    {"16-bit signed normalised read of the extremes", Resource::LinearShort2, kPointNormRead, Fetch::Fetch1DNormalized2,
     f4(1), f4(1.0f, -16384.0f / 32767.0f)},
    {"32-bit integers are not promoted by a normalised read", Resource::LinearInt, kPointNormRead, Fetch::Fetch1DInt,
     f4(1), f4(70000)},
};

// Owns the memory behind one texture object.
class TextureFixture {
public:
    // Creation failures are recorded with EXPECT and do not abort. m_texture starts at 0, and the
    // test asserts it is non-zero before sampling.
    TextureFixture(Resource resource, const Sampling& s)
    {
        cudaResourceDesc res{};
        switch (resource) {
        case Resource::Array1D: {
            const float v[4] = {10, 20, 30, 40};
            // Height and depth of 0 make this a 1D array of 4 floats.
            makeArray(cudaCreateChannelDesc<float>(), make_cudaExtent(4, 0, 0), v, sizeof v, res);
            break;
        }
        case Resource::Array3D: {
            float v[8];
            // Filling in order with x varying fastest gives value = x + 2y + 4z on the 2 x 2 x 2
            // extent.
            for (int i = 0; i < 8; ++i)
                v[i] = static_cast<float>(i);
            makeArray(cudaCreateChannelDesc<float>(), make_cudaExtent(2, 2, 2), v, sizeof v, res);
            break;
        }
        case Resource::Array2DUchar4: {
            const unsigned char v[8] = {0, 51, 255, 128, 10, 20, 30, 40};
            // Height 1 with depth 0 makes a 2D array of two uchar4 texels.
            makeArray(cudaCreateChannelDesc<uchar4>(), make_cudaExtent(2, 1, 0), v, sizeof v, res);
            break;
        }
        case Resource::Linear1D: {
            const float v[4] = {10, 20, 30, 40};
            makeLinear(v, sizeof v, cudaCreateChannelDesc<float>(), res);
            break;
        }
        case Resource::LinearShort2: {
            const short v[4] = {-32768, 16384, 32767, -16384};
            makeLinear(v, sizeof v, cudaCreateChannelDesc<short2>(), res);
            break;
        }
        case Resource::LinearInt: {
            const int v[2] = {-5, 70000};
            makeLinear(v, sizeof v, cudaCreateChannelDesc<int>(), res);
            break;
        }
        case Resource::Pitch2D: {
            const float v[6] = {1, 2, 3, 4, 5, 6};
            size_t pitch = 0;
            // The pitch returned is at least 12 bytes. The 2D copy moves two packed 12-byte host
            // rows into device rows that are pitch bytes apart.
            EXPECT_CUDA_OK(cudaMallocPitch(&m_linear, &pitch, 3 * sizeof(float), 2));
            EXPECT_CUDA_OK(
                cudaMemcpy2D(m_linear, pitch, v, 3 * sizeof(float), 3 * sizeof(float), 2, cudaMemcpyHostToDevice));
            res.resType = cudaResourceTypePitch2D;
            res.res.pitch2D.devPtr = m_linear;
            res.res.pitch2D.desc = cudaCreateChannelDesc<float>();
            res.res.pitch2D.width = 3;
            res.res.pitch2D.height = 2;
            res.res.pitch2D.pitchInBytes = pitch;
            break;
        }
        }
        cudaTextureDesc td{};
        td.addressMode[0] = td.addressMode[1] = td.addressMode[2] = s.address;
        td.filterMode = s.filter;
        td.readMode = s.read;
        td.normalizedCoords = s.normalized;
        // Every texel in these resources is at least -5, and none is -1. A border colour of -1 in
        // all channels makes a border read stand out from any texel read.
        td.borderColor[0] = td.borderColor[1] = td.borderColor[2] = td.borderColor[3] = -1.0f;
        EXPECT_CUDA_OK(cudaCreateTextureObject(&m_texture, &res, &td, nullptr));
    }
    // Only one of m_array and m_linear is set by the constructor. The other stays null.
    ~TextureFixture()
    {
        if (m_texture != 0)
            cudaDestroyTextureObject(m_texture);
        cudaFreeArray(m_array);
        cudaFree(m_linear);
    }
    cudaTextureObject_t texture() const { return m_texture; }

private:
    // A zero height or depth is treated as 1 for the copy, and the row pitch is bytes divided by
    // rows and slices. Array1D gives 16 / 1 / 1 = 16 bytes. Array3D gives 32 / 2 / 2 = 8 bytes,
    // two floats per row.
    void makeArray(const cudaChannelFormatDesc& desc, cudaExtent extent, const void* data, size_t bytes,
                   cudaResourceDesc& res)
    {
        EXPECT_CUDA_OK(cudaMalloc3DArray(&m_array, &desc, extent));
        cudaMemcpy3DParms p{};
        p.srcPtr = make_cudaPitchedPtr(const_cast<void*>(data),
                                       bytes / (extent.height ? extent.height : 1) / (extent.depth ? extent.depth : 1),
                                       extent.width, extent.height ? extent.height : 1);
        p.dstArray = m_array;
        p.extent = make_cudaExtent(extent.width, extent.height ? extent.height : 1, extent.depth ? extent.depth : 1);
        p.kind = cudaMemcpyHostToDevice;
        EXPECT_CUDA_OK(cudaMemcpy3D(&p));
        res.resType = cudaResourceTypeArray;
        res.res.array.array = m_array;
    }
    // The linear resource covers exactly the uploaded bytes. Fetch1D past index 3 is therefore
    // outside it.
    void makeLinear(const void* data, size_t bytes, const cudaChannelFormatDesc& desc, cudaResourceDesc& res)
    {
        EXPECT_CUDA_OK(cudaMalloc(&m_linear, bytes));
        EXPECT_CUDA_OK(cudaMemcpy(m_linear, data, bytes, cudaMemcpyHostToDevice));
        res.resType = cudaResourceTypeLinear;
        res.res.linear.devPtr = m_linear;
        res.res.linear.desc = desc;
        res.res.linear.sizeInBytes = bytes;
    }

    cudaArray_t m_array = nullptr;
    void* m_linear = nullptr;
    cudaTextureObject_t m_texture = 0;
};

class TextureTest : public GpuTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TextureTest, FetchGivesTheHandComputedValue)
{
    const Case& c = GetParam();
    TextureFixture fixture(c.resource, c.sampling);
    ASSERT_NE(0u, fixture.texture());
    DeviceBuffer<float4> coords(std::vector<float4>{c.coord});
    DeviceBuffer<float4> out(1);
    ASSERT_CUDA_OK(testkernels::sampleTexture(fixture.texture(), c.fetch, coords.get(), out.get(), 1, nullptr));
    const float4 got = out.download()[0];
    // EXPECT_FLOAT_EQ allows only 4 ulps of difference. Values such as 16.015625 must come out
    // essentially exact.
    EXPECT_FLOAT_EQ(c.expected.x, got.x);
    EXPECT_FLOAT_EQ(c.expected.y, got.y);
    EXPECT_FLOAT_EQ(c.expected.z, got.z);
    EXPECT_FLOAT_EQ(c.expected.w, got.w);
}

// gtest names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "8-bit unsigned normalised read" becomes 8_bit_unsigned_normalised_read. The cast
// keeps isalnum away from negative char values.
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (char ch : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AddressFilterAndRead, TextureTest, ::testing::ValuesIn(kCases), caseName);

class TextureMemoryTest : public GpuTest {};

TEST_F(TextureMemoryTest, LinearAndPitchedMemoryMustBeAligned)
{
    int textureAlignment = 0, pitchAlignment = 0;
    ASSERT_CUDA_OK(cudaDeviceGetAttribute(&textureAlignment, cudaDevAttrTextureAlignment, 0));
    ASSERT_CUDA_OK(cudaDeviceGetAttribute(&pitchAlignment, cudaDevAttrTexturePitchAlignment, 0));
    DeviceBuffer<unsigned char> memory(4 * static_cast<size_t>(textureAlignment));
    unsigned char* base = memory.get();
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float>();
    auto linear = [&](unsigned char* p) {
        cudaResourceDesc r{};
        r.resType = cudaResourceTypeLinear;
        // devPtr, format and sizeInBytes: 64 bytes is 16 floats.
        r.res.linear = {p, desc, 64};
        return r;
    };
    auto pitched = [&](unsigned char* p, size_t pitch) {
        cudaResourceDesc r{};
        r.resType = cudaResourceTypePitch2D;
        // devPtr, format, a width of 4 floats, 2 rows, and the pitch under test.
        r.res.pitch2D = {p, desc, 4, 2, pitch};
        return r;
    };
    struct Case {
        const char* name;
        cudaResourceDesc resource;
        cudaError_t expected;
    };
    // The first case assumes the start of a fresh allocation meets the texture alignment. The
    // third assumes pitchAlignment is not a multiple of textureAlignment, and the fifth assumes an
    // offset of 4 bytes is off the pitch alignment.
    const Case cases[] = {
        {"linear at the start of an allocation", linear(base), cudaSuccess},
        {"linear on the texture alignment", linear(base + textureAlignment), cudaSuccess},
        {"linear off the texture alignment", linear(base + pitchAlignment), cudaErrorInvalidValue},
        {"pitched on the pitch alignment", pitched(base + pitchAlignment, pitchAlignment), cudaSuccess},
        {"pitched start off the pitch alignment", pitched(base + 4, pitchAlignment), cudaErrorInvalidValue},
        {"pitch not a multiple of the pitch alignment", pitched(base, pitchAlignment + 4), cudaErrorInvalidValue},
    };
    // Only the address modes are set. The zeroed rest means point filtering, element-type reads
    // and unnormalised coordinates.
    cudaTextureDesc td{};
    td.addressMode[0] = td.addressMode[1] = cudaAddressModeClamp;
    for (const Case& c : cases) {
        cudaTextureObject_t tex = 0;
        EXPECT_EQ(c.expected, cudaCreateTextureObject(&tex, &c.resource, &td, nullptr)) << c.name;
        // Only a texture that was actually created is destroyed.
        if (tex != 0) {
            EXPECT_CUDA_OK(cudaDestroyTextureObject(tex));
        }
    }
    // Clears the last-error state left by the refused creations, so cudaGetLastError does not
    // report it later.
    cudaGetLastError();
}

} // namespace
