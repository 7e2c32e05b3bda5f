// Sizes the runtime computes from a caller's dimensions (an allocation's bytes, a copy's or a fill's
// span, a position's offset, an address) that pass SIZE_MAX are refused with the error a GPU gives,
// not wrapped into a small size that the checks let through; pitches past the widest the device
// reports (memPitch) are refused as CUDA documents.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "gpu_test_support.h"

namespace {

constexpr std::size_t kBytes = 64 * 1024;
constexpr std::size_t kHalf = std::size_t{1} << 63; // doubled, it wraps to 0
constexpr std::size_t kMaxSide = std::size_t{1} << 20;
// Rows within the device's pitch limit whose span wraps: 2^34 rows of 2^30 bytes.
constexpr std::size_t kWrappingPitch = std::size_t{1} << 30;
constexpr std::size_t kWrappingRows = (std::size_t{1} << 34) + 1;

// Memory of each kind the calls name, the device and pinned buffers filled with kFill.
struct Objects {
    static constexpr unsigned char kFill = 0x11;
    unsigned char* device = nullptr;
    unsigned char* host = nullptr;
    cudaArray_t plane = nullptr;  // 64 x 64 unsigned char
    cudaArray_t volume = nullptr; // 16 x 16 x 4 float4
    std::size_t pastPitch = 0;    // one past the device's memPitch
};

cudaMemcpy3DParms pointerToPointer(cudaPitchedPtr src, cudaPitchedPtr dst, cudaExtent extent)
{
    cudaMemcpy3DParms p{};
    p.srcPtr = src;
    p.dstPtr = dst;
    p.extent = extent;
    p.kind = cudaMemcpyDeviceToDevice;
    return p;
}

cudaMemcpy3DParms volumeToDevice(const Objects& o, cudaPos srcPos, cudaExtent extent)
{
    cudaMemcpy3DParms p{};
    p.srcArray = o.volume;
    p.srcPos = srcPos;
    p.dstPtr = make_cudaPitchedPtr(o.device, 16 * sizeof(float4), 16, 16);
    p.extent = extent;
    p.kind = cudaMemcpyDeviceToDevice;
    return p;
}

// A copy of 16 zero bytes into the buffer of `o` at the lower address, given as a position from the
// buffer at the higher one: the box's first byte lies past 2^64 and wraps onto the lower buffer.
cudaError_t copyThroughWrappedPosition(const Objects& o)
{
    static const unsigned char kZeros[16] = {};
    const auto device = reinterpret_cast<std::uintptr_t>(o.device);
    const auto host = reinterpret_cast<std::uintptr_t>(o.host);
    const std::uintptr_t high = std::max(device, host), low = std::min(device, host);
    cudaMemcpy3DParms p{};
    p.srcPtr = make_cudaPitchedPtr(const_cast<unsigned char*>(kZeros), 16, 16, 1);
    p.dstPtr = make_cudaPitchedPtr(reinterpret_cast<void*>(high), 16, 16, 1);
    p.dstPos = make_cudaPos(0, (low - high) / 16, 0); // (low - high) wraps: 2^64 less their distance
    p.extent = make_cudaExtent(16, 1, 1);
    p.kind = cudaMemcpyHostToDevice;
    return cudaMemcpy3D(&p);
}

cudaError_t pitchedTexture(const Objects& o, std::size_t width, std::size_t height, std::size_t pitch)
{
    cudaResourceDesc res{};
    res.resType = cudaResourceTypePitch2D;
    res.res.pitch2D.devPtr = o.device;
    res.res.pitch2D.desc = cudaCreateChannelDesc<float4>();
    res.res.pitch2D.width = width;
    res.res.pitch2D.height = height;
    res.res.pitch2D.pitchInBytes = pitch;
    cudaTextureDesc tex{};
    cudaTextureObject_t object = 0;
    const cudaError_t e = cudaCreateTextureObject(&object, &res, &tex, nullptr);
    if (e == cudaSuccess)
        cudaDestroyTextureObject(object);
    return e;
}

struct Row {
    const char* name;
    cudaError_t expected;
    std::function<cudaError_t(const Objects&)> call;
};

cudaError_t allocateArray(const cudaChannelFormatDesc& desc, cudaExtent extent)
{
    cudaArray_t array = nullptr;
    const cudaError_t e = cudaMalloc3DArray(&array, &desc, extent);
    if (e == cudaSuccess)
        cudaFreeArray(array);
    return e;
}

cudaError_t allocatePitched(std::size_t width, std::size_t height)
{
    void* p = nullptr;
    std::size_t pitch = 0;
    const cudaError_t e = cudaMallocPitch(&p, &pitch, width, height);
    if (e == cudaSuccess)
        cudaFree(p);
    return e;
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table{
        // Arrays whose sides pass the device's texture limits, whether or not their bytes wrap, are
        // refused for their sides; pitched allocations too large.
        {"a 2^20 x 2^20 x 2^20 float4 array (2^64 bytes)", cudaErrorInvalidValue,
         [](const Objects&) {
             return allocateArray(cudaCreateChannelDesc<float4>(), make_cudaExtent(kMaxSide, kMaxSide, kMaxSide));
         }},
        {"a 2^20 x 2^20 x 2^10 float4 array (2^54 bytes)", cudaErrorInvalidValue,
         [](const Objects&) {
             return allocateArray(cudaCreateChannelDesc<float4>(), make_cudaExtent(kMaxSide, kMaxSide, 1024));
         }},
        {"a 2^20 x 2^20 float4 2D array", cudaErrorInvalidValue,
         [](const Objects&) {
             const cudaChannelFormatDesc desc = cudaCreateChannelDesc<float4>();
             cudaArray_t array = nullptr;
             const cudaError_t e = cudaMallocArray(&array, &desc, kMaxSide, kMaxSide);
             if (e == cudaSuccess)
                 cudaFreeArray(array);
             return e;
         }},
        {"a pitched allocation of rows wider than SIZE_MAX rounds to", cudaErrorMemoryAllocation,
         [](const Objects&) {
             void* p = nullptr;
             std::size_t pitch = 0;
             return cudaMallocPitch(&p, &pitch, SIZE_MAX - 16, 1);
         }},
        {"a pitched allocation whose rows' product wraps", cudaErrorMemoryAllocation,
         [](const Objects&) {
             void* p = nullptr;
             std::size_t pitch = 0;
             return cudaMallocPitch(&p, &pitch, std::size_t{1} << 20, std::size_t{1} << 54);
         }},
        // Pitches past the device's memPitch: a pitched allocation's, rounded up, and a copy's.
        {"a pitched allocation of rows as wide as memPitch, whose pitch rounds past it", cudaErrorMemoryAllocation,
         [](const Objects& o) { return allocatePitched(o.pastPitch - 1, 1); }},
        {"a pitched allocation of rows of 2^32 bytes", cudaErrorMemoryAllocation,
         [](const Objects&) { return allocatePitched(std::size_t{1} << 32, 1); }},
        {"a 2D copy whose destination pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2D(o.device, o.pastPitch, o.host, 16, 16, 1, cudaMemcpyHostToDevice);
         }},
        {"an asynchronous 2D copy whose source pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DAsync(o.host, 16, o.device, o.pastPitch, 16, 1, cudaMemcpyDeviceToHost);
         }},
        {"a 2D copy into an array whose source pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DToArray(o.plane, 0, 0, o.device, o.pastPitch, 16, 1, cudaMemcpyDeviceToDevice);
         }},
        {"an asynchronous 2D copy into an array whose source pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DToArrayAsync(o.plane, 0, 0, o.host, o.pastPitch, 16, 1, cudaMemcpyHostToDevice);
         }},
        {"a 2D copy out of an array whose destination pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DFromArray(o.device, o.pastPitch, o.plane, 0, 0, 16, 1, cudaMemcpyDeviceToDevice);
         }},
        {"an asynchronous 2D copy out of an array whose destination pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DFromArrayAsync(o.host, o.pastPitch, o.plane, 0, 0, 16, 1, cudaMemcpyDeviceToHost);
         }},
        {"a 3D copy whose destination pitch passes memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             const auto p =
                 pointerToPointer(make_cudaPitchedPtr(o.host, 16, 16, 1),
                                  make_cudaPitchedPtr(o.device, o.pastPitch, 16, 1), make_cudaExtent(16, 1, 1));
             return cudaMemcpy3D(&p);
         }},
        // Copies and fills: a span or an offset that passes SIZE_MAX lies within no allocation. An
        // array's rows are too few to wrap at a pitch within the limit: the pitch is refused first.
        {"a 2D copy whose destination rows wrap", cudaErrorInvalidValue,
         [](const Objects& o) {
             return cudaMemcpy2D(o.device, kWrappingPitch, o.host, 16, 16, kWrappingRows, cudaMemcpyHostToDevice);
         }},
        {"an asynchronous 2D copy whose source rows wrap", cudaErrorInvalidValue,
         [](const Objects& o) {
             return cudaMemcpy2DAsync(o.host, 16, o.device, kWrappingPitch, 16, kWrappingRows, cudaMemcpyDeviceToHost);
         }},
        {"a 2D copy into an array whose source rows wrap, of a pitch past memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DToArray(o.plane, 0, 0, o.device, kHalf, 16, 3, cudaMemcpyDeviceToDevice);
         }},
        {"an asynchronous 2D copy into an array whose source rows wrap, of a pitch past memPitch",
         cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DToArrayAsync(o.plane, 0, 0, o.device, kHalf, 16, 3, cudaMemcpyDeviceToDevice);
         }},
        {"a 2D copy out of an array whose destination rows wrap, of a pitch past memPitch", cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DFromArray(o.device, kHalf, o.plane, 0, 0, 16, 3, cudaMemcpyDeviceToDevice);
         }},
        {"an asynchronous 2D copy out of an array whose destination rows wrap, of a pitch past memPitch",
         cudaErrorInvalidPitchValue,
         [](const Objects& o) {
             return cudaMemcpy2DFromArrayAsync(o.device, kHalf, o.plane, 0, 0, 16, 3, cudaMemcpyDeviceToDevice);
         }},
        {"a 3D copy whose source slice (pitch x ysize) wraps", cudaErrorInvalidValue,
         [](const Objects& o) {
             const auto p =
                 pointerToPointer(make_cudaPitchedPtr(o.device, kWrappingPitch, 16, std::size_t{1} << 34),
                                  make_cudaPitchedPtr(o.device + 512, 512, 16, 4), make_cudaExtent(16, 1, 2));
             return cudaMemcpy3D(&p);
         }},
        {"a 3D copy whose slices' span wraps", cudaErrorInvalidValue,
         [](const Objects& o) {
             const auto p = pointerToPointer(make_cudaPitchedPtr(o.device, 512, 16, 16),
                                             make_cudaPitchedPtr(o.device + 8192, 512, 16, 16),
                                             make_cudaExtent(16, 1, (std::size_t{1} << 51) + 1));
             return cudaMemcpy3D(&p);
         }},
        {"an asynchronous 3D copy whose destination offset (z x slice) wraps", cudaErrorInvalidValue,
         [](const Objects& o) {
             auto p = pointerToPointer(make_cudaPitchedPtr(o.device, 512, 16, 1),
                                       make_cudaPitchedPtr(o.device + 4096, 512, 16, 1), make_cudaExtent(16, 1, 1));
             p.dstPos = make_cudaPos(0, 0, std::size_t{1} << 55);
             return cudaMemcpy3DAsync(&p);
         }},
        {"a 3D copy whose destination position carries its address past 2^64 into another allocation",
         cudaErrorInvalidValue, copyThroughWrappedPosition},
        {"a 3D copy out of an array whose width in bytes wraps", cudaErrorInvalidValue,
         [](const Objects& o) {
             const auto p = volumeToDevice(o, make_cudaPos(0, 0, 0), make_cudaExtent(std::size_t{1} << 60, 1, 1));
             return cudaMemcpy3D(&p);
         }},
        {"a 3D copy out of an array whose column in bytes wraps", cudaErrorInvalidValue,
         [](const Objects& o) {
             const auto p = volumeToDevice(o, make_cudaPos(std::size_t{1} << 60, 0, 0), make_cudaExtent(1, 1, 1));
             return cudaMemcpy3D(&p);
         }},
        {"a 2D fill whose rows wrap", cudaErrorInvalidValue,
         [](const Objects& o) { return cudaMemset2DAsync(o.device, kHalf, 0, 16, 3); }},
        // Texture objects over pitched memory: the rows' bytes and their span.
        {"a pitched texture whose row bytes wrap", cudaErrorInvalidValue,
         [](const Objects& o) { return pitchedTexture(o, std::size_t{1} << 60, 1, 512); }},
        {"a pitched texture whose rows' span wraps", cudaErrorInvalidValue,
         [](const Objects& o) { return pitchedTexture(o, 16, (std::size_t{1} << 55) + 1, 512); }},
    };
    return table;
}

class SizeOverflow : public GpuTest {};

// Each call is refused with its error, allocates nothing and leaves the memory it names as it was.
TEST_F(SizeOverflow, SizesPastSizeMaxAreRefused)
{
    Objects o;
    ASSERT_CUDA_OK(cudaMalloc(&o.device, kBytes));
    ASSERT_CUDA_OK(cudaMemset(o.device, Objects::kFill, kBytes));
    ASSERT_CUDA_OK(cudaMallocHost(&o.host, kBytes));
    std::memset(o.host, Objects::kFill, kBytes);
    cudaDeviceProp properties{};
    ASSERT_CUDA_OK(cudaGetDeviceProperties(&properties, 0));
    o.pastPitch = properties.memPitch + 1;
    const cudaChannelFormatDesc bytes = cudaCreateChannelDesc<unsigned char>();
    ASSERT_CUDA_OK(cudaMallocArray(&o.plane, &bytes, 64, 64));
    const cudaChannelFormatDesc texels = cudaCreateChannelDesc<float4>();
    ASSERT_CUDA_OK(cudaMalloc3DArray(&o.volume, &texels, make_cudaExtent(16, 16, 4)));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::size_t live = cudacpu::testing::liveAllocations(0);

    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, row.call(o));
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        EXPECT_EQ(live, cudacpu::testing::liveAllocations(0));
        std::vector<unsigned char> device(kBytes);
        ASSERT_CUDA_OK(cudaMemcpy(device.data(), o.device, kBytes, cudaMemcpyDeviceToHost));
        EXPECT_EQ(kBytes, static_cast<std::size_t>(std::count(device.begin(), device.end(), Objects::kFill)))
            << "bytes of the device buffer kept";
        EXPECT_EQ(kBytes, static_cast<std::size_t>(std::count(o.host, o.host + kBytes, Objects::kFill)))
            << "bytes of the pinned buffer kept";
    }

    EXPECT_CUDA_OK(cudaFreeArray(o.volume));
    EXPECT_CUDA_OK(cudaFreeArray(o.plane));
    EXPECT_CUDA_OK(cudaFreeHost(o.host));
    EXPECT_CUDA_OK(cudaFree(o.device));
}

// On a device whose limits let its sides through, an array whose bytes pass SIZE_MAX is too large
// an allocation, not a wrapped small one.
TEST_F(SizeOverflow, AnArrayWithinTheLimitsWhoseBytesWrapIsTooLarge)
{
    cudacpu::testing::DeviceSpec wide = cudacpu::testing::defaultDevice(0);
    wide.properties.maxTexture3D[0] = wide.properties.maxTexture3D[1] = wide.properties.maxTexture3D[2] = INT32_MAX;
    cudacpu::testing::setDevices({wide});
    const std::size_t side = std::size_t{1} << 21; // 2^63 float4 texels: 2^67 bytes
    EXPECT_EQ(cudaErrorMemoryAllocation,
              allocateArray(cudaCreateChannelDesc<float4>(), make_cudaExtent(side, side, side)));
    EXPECT_EQ(0u, cudacpu::testing::liveAllocations(0));
}

// The pitch limit is the one the device reports: a pitch at it is taken, in the allocation and in a
// copy, and one past it refused.
TEST_F(SizeOverflow, PitchesAreHeldToTheLimitTheDeviceReports)
{
    constexpr std::size_t kLimit = 4 * cudacpu::kPitchAlignment;
    cudacpu::testing::DeviceSpec narrow = cudacpu::testing::defaultDevice(0);
    narrow.properties.memPitch = kLimit;
    cudacpu::testing::setDevices({narrow});
    int reported = 0;
    ASSERT_CUDA_OK(cudaDeviceGetAttribute(&reported, cudaDevAttrMaxPitch, 0));
    EXPECT_EQ(kLimit, static_cast<std::size_t>(reported));

    void* rows = nullptr;
    std::size_t pitch = 0;
    ASSERT_CUDA_OK(cudaMallocPitch(&rows, &pitch, kLimit, 2));
    EXPECT_EQ(kLimit, pitch);
    const std::vector<unsigned char> values(2 * kLimit, 7);
    EXPECT_CUDA_OK(cudaMemcpy2D(rows, kLimit, values.data(), kLimit, kLimit, 2, cudaMemcpyHostToDevice));
    EXPECT_EQ(cudaErrorInvalidPitchValue,
              cudaMemcpy2D(rows, kLimit + 1, values.data(), kLimit, kLimit, 1, cudaMemcpyHostToDevice));
    void* wider = nullptr;
    EXPECT_EQ(cudaErrorMemoryAllocation, cudaMallocPitch(&wider, &pitch, kLimit + 1, 1));
    EXPECT_EQ(nullptr, wider);
    EXPECT_CUDA_OK(cudaFree(rows));
}

} // namespace
