// Vector types of the device language (1 to 4 components) with their make_* helpers and dim3.
#pragma once

#include <cstddef>

// Expands to a one-component struct with alignas(align) and a constexpr make_ helper that fills it
// by aggregate initialization. If align were larger than sizeof(T), sizeof would grow to a
// multiple of align. In the families below, align equals the component size, so a 1-vector has the
// same size and alignment as its component.
#define CUDACPU_VECTOR_1(name, T, align)                                                                               \
    struct alignas(align) name {                                                                                       \
        T x;                                                                                                           \
    };                                                                                                                 \
    inline constexpr name make_##name(T x)                                                                             \
    {                                                                                                                  \
        return name{x};                                                                                                \
    }
// In the families below, align is twice the component size, so a 2-vector's alignment equals its
// size. For example, float2 is 8 bytes aligned to 8, and short2 is 4 bytes aligned to 4.
#define CUDACPU_VECTOR_2(name, T, align)                                                                               \
    struct alignas(align) name {                                                                                       \
        T x, y;                                                                                                        \
    };                                                                                                                 \
    inline constexpr name make_##name(T x, T y)                                                                        \
    {                                                                                                                  \
        return name{x, y};                                                                                             \
    }
// There is no alignas here, so a 3-vector keeps its component's natural alignment and is exactly
// 3*sizeof(T) bytes. For example, float3 is 12 bytes aligned to 4, and arrays of it pack without
// gaps.
#define CUDACPU_VECTOR_3(name, T)                                                                                      \
    struct name {                                                                                                      \
        T x, y, z;                                                                                                     \
    };                                                                                                                 \
    inline constexpr name make_##name(T x, T y, T z)                                                                   \
    {                                                                                                                  \
        return name{x, y, z};                                                                                          \
    }
// The alignment is capped by the a4 argument. int4 and float4 are 16 bytes aligned to 16, while
// long4, longlong4 and double4 are 32 bytes but aligned only to 16.
#define CUDACPU_VECTOR_4(name, T, align)                                                                               \
    struct alignas(align) name {                                                                                       \
        T x, y, z, w;                                                                                                  \
    };                                                                                                                 \
    inline constexpr name make_##name(T x, T y, T z, T w)                                                              \
    {                                                                                                                  \
        return name{x, y, z, w};                                                                                       \
    }

// The alignments are those the device language gives its vector types.
#define CUDACPU_VECTOR_FAMILY(prefix, T, a1, a2, a4)                                                                   \
    CUDACPU_VECTOR_1(prefix##1, T, a1)                                                                                 \
    CUDACPU_VECTOR_2(prefix##2, T, a2)                                                                                 \
    CUDACPU_VECTOR_3(prefix##3, T)                                                                                     \
    CUDACPU_VECTOR_4(prefix##4, T, a4)

// Each line defines prefix1 to prefix4 and make_prefix1 to make_prefix4. The char family stores
// signed char, so its components are signed whatever the signedness of plain char. Traced for
// short: short1 is 2 bytes aligned 2, short2 is 4 bytes aligned 4, short3 is 6 bytes aligned 2,
// and short4 is 8 bytes aligned 8.
CUDACPU_VECTOR_FAMILY(char, signed char, 1, 2, 4)
CUDACPU_VECTOR_FAMILY(uchar, unsigned char, 1, 2, 4)
CUDACPU_VECTOR_FAMILY(short, short, 2, 4, 8)
CUDACPU_VECTOR_FAMILY(ushort, unsigned short, 2, 4, 8)
CUDACPU_VECTOR_FAMILY(int, int, 4, 8, 16)
CUDACPU_VECTOR_FAMILY(uint, unsigned int, 4, 8, 16)
CUDACPU_VECTOR_FAMILY(long, long, 8, 16, 16)
CUDACPU_VECTOR_FAMILY(ulong, unsigned long, 8, 16, 16)
CUDACPU_VECTOR_FAMILY(longlong, long long, 8, 16, 16)
CUDACPU_VECTOR_FAMILY(ulonglong, unsigned long long, 8, 16, 16)
CUDACPU_VECTOR_FAMILY(float, float, 4, 8, 16)
CUDACPU_VECTOR_FAMILY(double, double, 8, 16, 16)

#undef CUDACPU_VECTOR_FAMILY
#undef CUDACPU_VECTOR_1
#undef CUDACPU_VECTOR_2
#undef CUDACPU_VECTOR_3
#undef CUDACPU_VECTOR_4

// Grid and block dimensions: unspecified components are 1.
struct dim3 {
    // These fields have no member initializers; the constructors below always set all three.
    unsigned int x, y, z;
    // Because of the default arguments, dim3() gives (1,1,1) and dim3(64) gives (64,1,1). The
    // constructor is not explicit, so a plain unsigned count converts to a dim3 wherever one is
    // expected, such as the grid or block of a launch.
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1)
        : x(vx)
        , y(vy)
        , z(vz)
    {
    }
    // This implicit conversion lets a uint3, such as a computed index triple, be passed where a
    // dim3 is expected, copying each component unchanged.
    constexpr dim3(uint3 v)
        : x(v.x)
        , y(v.y)
        , z(v.z)
    {
    }
    // Converts back the other way, so dim3 values can be used where uint3 is expected.
    constexpr operator uint3() const { return uint3{x, y, z}; }
};
