// Arrays are refused as a GPU refuses them: a side past the texture limit the device reports for the
// array's kind (1D, 2D, 3D) gives cudaErrorInvalidValue, allocates nothing and leaves the next
// allocation as it would have been; a side at the limit is made.
#include <cstring>
#include <string>
#include <vector>

#include "gpu_test_support.h"

namespace {

// The limits as the device reports them through cudaDeviceGetAttribute.
struct Limits {
    std::size_t width1D;
    std::size_t width2D, height2D;
    std::size_t width3D, height3D, depth3D;
};

std::size_t attribute(cudaDeviceAttr attr, int device)
{
    int value = 0;
    EXPECT_CUDA_OK(cudaDeviceGetAttribute(&value, attr, device));
    return static_cast<std::size_t>(value);
}

Limits reportedLimits(int device)
{
    return {attribute(cudaDevAttrMaxTexture1DWidth, device),  attribute(cudaDevAttrMaxTexture2DWidth, device),
            attribute(cudaDevAttrMaxTexture2DHeight, device), attribute(cudaDevAttrMaxTexture3DWidth, device),
            attribute(cudaDevAttrMaxTexture3DHeight, device), attribute(cudaDevAttrMaxTexture3DDepth, device)};
}

struct Case {
    std::string name;
    cudaExtent extent;
    bool accepted;
};

// Each side of each kind one past its limit, then at it (the other sides 1): a refusal is followed
// by the allocation that should succeed.
std::vector<Case> casesAt(const Limits& l)
{
    std::vector<Case> cases;
    const auto side = [&](const std::string& name, std::size_t limit, auto extentOf) {
        cases.push_back({name + " one past the limit", extentOf(limit + 1), false});
        cases.push_back({name + " at the limit", extentOf(limit), true});
    };
    side("1D width", l.width1D, [](std::size_t s) { return make_cudaExtent(s, 0, 0); });
    side("2D width", l.width2D, [](std::size_t s) { return make_cudaExtent(s, 1, 0); });
    side("2D height", l.height2D, [](std::size_t s) { return make_cudaExtent(1, s, 0); });
    side("3D width", l.width3D, [](std::size_t s) { return make_cudaExtent(s, 1, 1); });
    side("3D height", l.height3D, [](std::size_t s) { return make_cudaExtent(1, s, 1); });
    side("3D depth", l.depth3D, [](std::size_t s) { return make_cudaExtent(1, 1, s); });
    return cases;
}

// Allocates an array of `extent` on the current device, as cudaMallocArray or cudaMalloc3DArray.
using Allocate = cudaError_t (*)(cudaArray_t*, const cudaChannelFormatDesc*, cudaExtent);

cudaError_t mallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent)
{
    return cudaMallocArray(array, desc, extent.width, extent.height);
}

cudaError_t malloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent)
{
    return cudaMalloc3DArray(array, desc, extent);
}

// A refused case gives cudaErrorInvalidValue (also the thread's last error) and leaves the handle
// and the device's allocations as they were; an accepted one makes the array of the extent asked.
void expectOutcome(const Case& c, int device, Allocate allocate)
{
    const cudaChannelFormatDesc desc = cudaCreateChannelDesc<unsigned char>();
    const std::size_t live = cudacpu::testing::liveAllocations(device);
    int handleStandIn = 0;
    const auto untouched = reinterpret_cast<cudaArray_t>(&handleStandIn);
    cudaArray_t array = untouched;
    const cudaError_t e = allocate(&array, &desc, c.extent);
    if (!c.accepted) {
        EXPECT_EQ(cudaErrorInvalidValue, e);
        EXPECT_EQ(cudaErrorInvalidValue, cudaGetLastError());
        EXPECT_EQ(untouched, array);
        EXPECT_EQ(live, cudacpu::testing::liveAllocations(device));
        return;
    }
    ASSERT_CUDA_OK(e);
    EXPECT_EQ(live + 1, cudacpu::testing::liveAllocations(device));
    cudaExtent made{};
    EXPECT_CUDA_OK(cudaArrayGetInfo(nullptr, &made, nullptr, array));
    EXPECT_EQ(c.extent.width, made.width);
    EXPECT_EQ(c.extent.height, made.height);
    EXPECT_EQ(c.extent.depth, made.depth);
    EXPECT_CUDA_OK(cudaFreeArray(array));
    EXPECT_EQ(live, cudacpu::testing::liveAllocations(device));
}

class ArrayLimits : public GpuTest {};

// Over a table of a default device and one of small limits, each device's reported limits (the
// same through cudaGetDeviceProperties and cudaDeviceGetAttribute) are the ones its arrays meet.
TEST_F(ArrayLimits, ASidePastTheReportedLimitIsRefusedAndOneAtItIsMade)
{
    cudacpu::testing::DeviceSpec small = cudacpu::testing::defaultDevice(1);
    small.properties.maxTexture1D = 64;
    small.properties.maxTexture2D[0] = 48;
    small.properties.maxTexture2D[1] = 32;
    small.properties.maxTexture3D[0] = 8;
    small.properties.maxTexture3D[1] = 12;
    small.properties.maxTexture3D[2] = 16;
    cudacpu::testing::setDevices({cudacpu::testing::defaultDevice(0), small});

    for (int device = 0; device < 2; ++device) {
        SCOPED_TRACE("device " + std::to_string(device));
        ASSERT_CUDA_OK(cudaSetDevice(device));
        const Limits limits = reportedLimits(device);
        cudaDeviceProp p{};
        ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, device));
        const Limits properties{
            static_cast<std::size_t>(p.maxTexture1D),    static_cast<std::size_t>(p.maxTexture2D[0]),
            static_cast<std::size_t>(p.maxTexture2D[1]), static_cast<std::size_t>(p.maxTexture3D[0]),
            static_cast<std::size_t>(p.maxTexture3D[1]), static_cast<std::size_t>(p.maxTexture3D[2])};
        EXPECT_EQ(0, std::memcmp(&limits, &properties, sizeof limits)) << "the attributes give the properties";

        for (const Case& c : casesAt(limits)) {
            SCOPED_TRACE(c.name);
            if (c.extent.depth == 0) {
                SCOPED_TRACE("cudaMallocArray");
                expectOutcome(c, device, mallocArray);
            }
            SCOPED_TRACE("cudaMalloc3DArray");
            expectOutcome(c, device, malloc3DArray);
        }
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
    }
}

} // namespace
