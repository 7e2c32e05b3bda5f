// Texture fetches: addressing (wrap, clamp, mirror, border), point filtering at texel centres and
// linear filtering with 8-bit fractional weights, element-type and normalised-float reads.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cudacpu/detail/round_half_even.h"
#include "cudacpu/runtime_types.h"

namespace cudacpu::detail {

// How a texture object is sampled, chosen when it is created. The float paths serve textures of
// 32-bit float texels read with unnormalised coordinates and no border addressing (wrap and mirror
// then act as clamp): they compute what the general path does, in the same order, without its
// per-call tests of the modes and without library calls, so that kernels can inline them.
enum class FetchPath : unsigned char {
    General,
    FloatPoint,
    FloatLinear,
};

// What a cudaTextureObject_t points at: a view of the resource plus the sampling description.
struct TextureObject {
    const unsigned char* data = nullptr;
    bool linearResource = false; // readable only with tex1Dfetch
    long long size[3] = {1, 1, 1};
    std::size_t rowPitch = 0;
    std::size_t slicePitch = 0;
    int channels = 1;
    int channelBytes = 4;
    cudaChannelFormatKind kind = cudaChannelFormatKindFloat;
    cudaTextureAddressMode address[3] = {cudaAddressModeClamp, cudaAddressModeClamp, cudaAddressModeClamp};
    cudaTextureFilterMode filter = cudaFilterModePoint;
    cudaTextureReadMode read = cudaReadModeElementType;
    bool normalizedCoords = false;
    float border[4] = {0, 0, 0, 0};
    FetchPath path = FetchPath::General;
    bool floatTexels = false; // 32-bit float channels: tex1Dfetch reads them directly
};

// The sampling path for a texture object's description.
inline FetchPath choosePath(const TextureObject& t)
{
    if (!t.floatTexels || t.normalizedCoords)
        return FetchPath::General;
    for (cudaTextureAddressMode mode : t.address) {
        if (mode == cudaAddressModeBorder)
            return FetchPath::General;
    }
    return t.filter == cudaFilterModePoint ? FetchPath::FloatPoint : FetchPath::FloatLinear;
}

inline const TextureObject& textureOf(cudaTextureObject_t t)
{
    return *reinterpret_cast<const TextureObject*>(t);
}

inline float halfToFloat(std::uint16_t h)
{
    int exponent = (h >> 10) & 0x1f;
    int mantissa = h & 0x3ff;
    float magnitude = exponent == 0    ? std::ldexp(static_cast<float>(mantissa), -24)
                      : exponent == 31 ? (mantissa ? NAN : INFINITY)
                                       : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -magnitude : magnitude;
}

inline const unsigned char* texelAddress(const TextureObject& t, long long i, long long j, long long k)
{
    return t.data + static_cast<std::size_t>(k) * t.slicePitch + static_cast<std::size_t>(j) * t.rowPitch +
           static_cast<std::size_t>(i) * static_cast<std::size_t>(t.channels * t.channelBytes);
}

inline long long loadChannelInteger(const TextureObject& t, const unsigned char* p)
{
    switch (t.channelBytes) {
    case 1:
        return t.kind == cudaChannelFormatKindSigned ? static_cast<long long>(static_cast<std::int8_t>(*p)) : *p;
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return t.kind == cudaChannelFormatKindSigned ? static_cast<long long>(static_cast<std::int16_t>(v)) : v;
    }
    default: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return t.kind == cudaChannelFormatKindSigned ? static_cast<long long>(static_cast<std::int32_t>(v)) : v;
    }
    }
}

inline float loadChannelFloat(const TextureObject& t, const unsigned char* p)
{
    if (t.kind == cudaChannelFormatKindFloat) {
        if (t.channelBytes == 2) {
            std::uint16_t h;
            std::memcpy(&h, p, 2);
            return halfToFloat(h);
        }
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    long long v = loadChannelInteger(t, p);
    if (t.read == cudaReadModeElementType)
        return static_cast<float>(v);
    // Normalised reads: unsigned to [0, 1], signed to [-1, 1].
    if (t.kind == cudaChannelFormatKindUnsigned)
        return static_cast<float>(v) / (t.channelBytes == 1 ? 255.0f : 65535.0f);
    float n = static_cast<float>(v) / (t.channelBytes == 1 ? 127.0f : 32767.0f);
    return n < -1.0f ? -1.0f : n;
}

template <class C>
inline void loadTexel(const TextureObject& t, long long i, long long j, long long k, C out[4])
{
    const unsigned char* p = texelAddress(t, i, j, k);
    for (int c = 0; c < 4; ++c) {
        if (c >= t.channels) {
            out[c] = 0;
        } else if constexpr (std::is_floating_point_v<C>) {
            out[c] = loadChannelFloat(t, p + c * t.channelBytes);
        } else {
            out[c] = loadChannelInteger(t, p + c * t.channelBytes);
        }
    }
}

// Maps a texel index to the resource, or reports that it reads the border colour. Wrap and mirror
// need normalised coordinates; with unnormalised ones they act as clamp.
inline bool resolveIndex(long long& i, long long n, cudaTextureAddressMode mode, bool normalized)
{
    if (!normalized && (mode == cudaAddressModeWrap || mode == cudaAddressModeMirror))
        mode = cudaAddressModeClamp;
    switch (mode) {
    case cudaAddressModeWrap:
        i = ((i % n) + n) % n;
        return true;
    case cudaAddressModeMirror: {
        long long p = ((i % (2 * n)) + 2 * n) % (2 * n);
        i = p < n ? p : 2 * n - 1 - p;
        return true;
    }
    case cudaAddressModeBorder:
        return i >= 0 && i < n;
    default:
        i = i < 0 ? 0 : (i >= n ? n - 1 : i);
        return true;
    }
}

// Floor of a texel coordinate as an index; NaN maps to 0 and huge values stay representable.
inline long long floorIndex(float v)
{
    if (std::isnan(v))
        return 0;
    double f = std::floor(static_cast<double>(v));
    return static_cast<long long>(f < -0x1p40 ? -0x1p40 : (f > 0x1p40 ? 0x1p40 : f));
}

template <class C>
inline void tap(const TextureObject& t, int dims, const long long* idx, C out[4])
{
    long long r[3] = {0, 0, 0};
    for (int d = 0; d < dims; ++d) {
        r[d] = idx[d];
        if (!resolveIndex(r[d], t.size[d], t.address[d], t.normalizedCoords)) {
            for (int c = 0; c < 4; ++c) {
                if constexpr (std::is_floating_point_v<C>) {
                    out[c] = t.border[c];
                } else {
                    out[c] = static_cast<C>(floorIndex(t.border[c]));
                }
            }
            return;
        }
    }
    loadTexel(t, r[0], r[1], r[2], out);
}

// The general path: every filter, address mode, coordinate mode and element type. Kept out of line
// so that the fetch functions, inlined into kernels, hold only the fast paths.
template <class C>
[[gnu::noinline]] inline void sample(const TextureObject& t, int dims, const float* coord, C out[4])
{
    float s[3];
    for (int d = 0; d < dims; ++d)
        s[d] = t.normalizedCoords ? coord[d] * static_cast<float>(t.size[d]) : coord[d];
    if (t.filter == cudaFilterModePoint || !std::is_floating_point_v<C>) {
        long long idx[3];
        for (int d = 0; d < dims; ++d)
            idx[d] = floorIndex(s[d]);
        tap(t, dims, idx, out);
        return;
    }
    // Linear: blend the 2^dims neighbours around the coordinate minus half a texel, with weights
    // held as 9-bit fixed point with 8 fractional bits.
    long long base[3];
    float frac[3];
    for (int d = 0; d < dims; ++d) {
        float b = s[d] - 0.5f;
        base[d] = floorIndex(b);
        float f = std::isnan(b) ? 0.0f : b - std::floor(b);
        frac[d] = roundHalfToEven(f * 256.0f) / 256.0f;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = 0;
    for (int corner = 0; corner < (1 << dims); ++corner) {
        long long idx[3];
        float weight = 1.0f;
        for (int d = 0; d < dims; ++d) {
            bool upper = (corner >> d) & 1;
            idx[d] = base[d] + (upper ? 1 : 0);
            weight *= upper ? frac[d] : 1.0f - frac[d];
        }
        if (weight == 0.0f)
            continue;
        C v[4];
        tap(t, dims, idx, v);
        for (int c = 0; c < 4; ++c)
            out[c] += weight * v[c];
    }
}

// floor(v) for a float; values of 2^23 and beyond (and infinities, NaN) are integral already or
// come back as they are, like std::floor.
inline float floorFloat(float v)
{
    if (!(v > -0x1p23f && v < 0x1p23f))
        return v;
    const float t = static_cast<float>(static_cast<int>(v));
    return t > v ? t - 1.0f : (t == v ? v : t); // v itself keeps the sign of -0
}

// floorIndex() of a clamp-addressed coordinate followed by the clamp to [0, n).
[[gnu::always_inline]] inline long long clampedFloorIndex(float v, long long n)
{
    if (!(v >= 0.0f)) // negative or NaN: floor is below 0, NaN maps to 0
        return 0;
    if (v >= 0x1p40f)
        return n - 1;
    const auto i = static_cast<long long>(v); // truncation is floor here
    return i < n ? i : n - 1;
}

// Clamps an integer texel index to [0, n).
inline long long clampIndex(long long i, long long n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// The first N channels of a float texel (the others of out[] are 0): a fetch reads only the
// channels its result type has.
template <int N>
[[gnu::always_inline]] inline void loadFloatTexel(const TextureObject& t, long long i, long long j, long long k,
                                                  float out[4])
{
    const unsigned char* p = texelAddress(t, i, j, k);
    std::memcpy(&out[0], p, 4); // every texture has a first channel
    for (int c = 1; c < 4; ++c) {
        if (c < N && c < t.channels) {
            std::memcpy(&out[c], p + 4 * c, 4);
        } else {
            out[c] = 0.0f;
        }
    }
}

// FetchPath::FloatPoint.
template <int N>
[[gnu::always_inline]] inline void samplePointFloat(const TextureObject& t, int dims, const float* coord, float out[4])
{
    long long r[3] = {0, 0, 0};
    for (int d = 0; d < dims; ++d)
        r[d] = clampedFloorIndex(coord[d], t.size[d]);
    loadFloatTexel<N>(t, r[0], r[1], r[2], out);
}

// FetchPath::FloatLinear: the general path's blend with its weights, corners and sums in the same
// order.
template <int N>
inline void sampleLinearFloat(const TextureObject& t, int dims, const float* coord, float out[4])
{
    long long base[3];
    float frac[3];
    for (int d = 0; d < dims; ++d) {
        const float b = coord[d] - 0.5f;
        const float f = floorFloat(b);
        base[d] = b != b ? 0 : static_cast<long long>(f < -0x1p40f ? -0x1p40f : (f > 0x1p40f ? 0x1p40f : f));
        frac[d] = roundHalfToEven((b != b ? 0.0f : b - f) * 256.0f) / 256.0f;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = 0;
    for (int corner = 0; corner < (1 << dims); ++corner) {
        long long idx[3] = {0, 0, 0};
        float weight = 1.0f;
        for (int d = 0; d < dims; ++d) {
            const bool upper = (corner >> d) & 1;
            idx[d] = clampIndex(base[d] + (upper ? 1 : 0), t.size[d]);
            weight *= upper ? frac[d] : 1.0f - frac[d];
        }
        if (weight == 0.0f)
            continue;
        float v[4];
        loadFloatTexel<N>(t, idx[0], idx[1], idx[2], v);
        for (int c = 0; c < 4; ++c)
            out[c] += weight * v[c];
    }
}

// How a fetch result type is built from four components.
template <class T>
struct TexResult;
#define CUDACPU_TEX_SCALAR(T, C)                                                                                       \
    template <>                                                                                                        \
    struct TexResult<T> {                                                                                              \
        using Comp = C;                                                                                                \
        static constexpr int kComponents = 1;                                                                          \
        static T make(const C* v) { return static_cast<T>(v[0]); }                                                     \
    };
#define CUDACPU_TEX_VECTOR(prefix, S, C)                                                                               \
    template <>                                                                                                        \
    struct TexResult<prefix##1> {                                                                                      \
        using Comp = C;                                                                                                \
        static constexpr int kComponents = 1;                                                                          \
        static prefix##1 make(const C* v) { return prefix##1 {static_cast<S>(v[0])}; }                                 \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct TexResult<prefix##2> {                                                                                      \
        using Comp = C;                                                                                                \
        static constexpr int kComponents = 2;                                                                          \
        static prefix##2 make(const C* v) { return prefix##2 {static_cast<S>(v[0]), static_cast<S>(v[1])}; }           \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct TexResult<prefix##4> {                                                                                      \
        using Comp = C;                                                                                                \
        static constexpr int kComponents = 4;                                                                          \
        static prefix##4 make(const C* v)                                                                              \
        {                                                                                                              \
            return prefix##4 {static_cast<S>(v[0]), static_cast<S>(v[1]), static_cast<S>(v[2]), static_cast<S>(v[3])}; \
        }                                                                                                              \
    };
CUDACPU_TEX_SCALAR(float, float)
CUDACPU_TEX_SCALAR(int, long long)
CUDACPU_TEX_SCALAR(unsigned int, long long)
CUDACPU_TEX_SCALAR(short, long long)
CUDACPU_TEX_SCALAR(unsigned short, long long)
CUDACPU_TEX_SCALAR(char, long long)
CUDACPU_TEX_SCALAR(signed char, long long)
CUDACPU_TEX_SCALAR(unsigned char, long long)
CUDACPU_TEX_VECTOR(float, float, float)
CUDACPU_TEX_VECTOR(int, int, long long)
CUDACPU_TEX_VECTOR(uint, unsigned int, long long)
CUDACPU_TEX_VECTOR(short, short, long long)
CUDACPU_TEX_VECTOR(ushort, unsigned short, long long)
CUDACPU_TEX_VECTOR(char, signed char, long long)
CUDACPU_TEX_VECTOR(uchar, unsigned char, long long)
#undef CUDACPU_TEX_SCALAR
#undef CUDACPU_TEX_VECTOR

template <class T>
[[gnu::always_inline]] inline T fetch(cudaTextureObject_t tex, int dims, const float* coord)
{
    using C = typename TexResult<T>::Comp;
    const TextureObject& t = textureOf(tex);
    C v[4];
    if constexpr (std::is_same_v<C, float>) {
        if (t.path == FetchPath::FloatPoint) {
            samplePointFloat<TexResult<T>::kComponents>(t, dims, coord, v);
            return TexResult<T>::make(v);
        }
        if (t.path == FetchPath::FloatLinear) {
            sampleLinearFloat<TexResult<T>::kComponents>(t, dims, coord, v);
            return TexResult<T>::make(v);
        }
    }
    sample(t, dims, coord, v);
    return TexResult<T>::make(v);
}

} // namespace cudacpu::detail

// Reads element x of a linear resource; outside the resource the result is 0.
template <class T>
[[gnu::always_inline]] inline T tex1Dfetch(cudaTextureObject_t tex, int x)
{
    using C = typename cudacpu::detail::TexResult<T>::Comp;
    const auto& t = cudacpu::detail::textureOf(tex);
    C v[4] = {0, 0, 0, 0};
    if (x >= 0 && x < t.size[0]) {
        if constexpr (std::is_same_v<C, float>) {
            if (t.floatTexels) {
                cudacpu::detail::loadFloatTexel<cudacpu::detail::TexResult<T>::kComponents>(t, x, 0, 0, v);
                return cudacpu::detail::TexResult<T>::make(v);
            }
        }
        cudacpu::detail::loadTexel(t, x, 0, 0, v);
    }
    return cudacpu::detail::TexResult<T>::make(v);
}
template <class T>
[[gnu::always_inline]] inline T tex1D(cudaTextureObject_t tex, float x)
{
    float c[1] = {x};
    return cudacpu::detail::fetch<T>(tex, 1, c);
}
template <class T>
[[gnu::always_inline]] inline T tex2D(cudaTextureObject_t tex, float x, float y)
{
    float c[2] = {x, y};
    return cudacpu::detail::fetch<T>(tex, 2, c);
}
template <class T>
[[gnu::always_inline]] inline T tex3D(cudaTextureObject_t tex, float x, float y, float z)
{
    float c[3] = {x, y, z};
    return cudacpu::detail::fetch<T>(tex, 3, c);
}
