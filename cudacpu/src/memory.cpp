// Allocation and release of device memory, pinned host memory and arrays.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "api_guard.h"
#include "arrays.h"
#include "checked_sizes.h"
#include "devices.h"
#include "memory_registry.h"
#include "streams.h"

namespace cudacpu::detail {
namespace {

constexpr std::size_t kMaxHostAllocation = std::size_t{1} << 40;

void* allocateAligned(std::size_t size)
{
    return ::operator new (size, std::align_val_t{kAllocationAlignment}, std::nothrow);
}
void releaseAligned(const void* p)
{
    ::operator delete (const_cast<void*>(p), std::align_val_t{kAllocationAlignment});
}

// Device allocations of this size or more give their pages back to the system when freed, as a
// device's memory does not count against the host: the heap would otherwise keep a freed frame
// buffer resident until it is allocated again.
constexpr std::size_t kReturnedAllocationBytes = std::size_t{1} << 20;

// Releases device memory of `size` bytes at `p`. From kReturnedAllocationBytes up, the whole pages
// inside it are dropped first, while the allocation is still the runtime's: the allocator keeps
// the addresses, and the system the pages.
void releaseDevice(const void* p, std::size_t size)
{
    if (size >= kReturnedAllocationBytes) {
        static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) / page * page;
        // Best effort: memory the system will not drop (locked pages) is released all the same.
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
    releaseAligned(p);
}

// Device memory for `size` bytes on the current device, within the device's capacity.
cudaError_t allocateDevice(void** out, std::size_t size, AllocationKind kind)
{
    int device = currentDevice();
    cudacpu::testing::DeviceSpec spec;
    if (!deviceSpec(device, spec))
        return cudaErrorInvalidDevice;
    std::size_t used = deviceBytesInUse(device);
    if (size > spec.properties.totalGlobalMem || used > spec.properties.totalGlobalMem - size) {
        return cudaErrorMemoryAllocation;
    }
    void* p = allocateAligned(size);
    if (p == nullptr)
        return cudaErrorMemoryAllocation;
#if defined(CUDACPU_FILL_ALLOCATIONS)
    std::memset(p, 0xFF, size);
#endif
    if (!trackAllocation({static_cast<unsigned char*>(p), size, kind, device, 0})) {
        releaseDevice(p, size);
        return cudaErrorMemoryAllocation;
    }
    *out = p;
    return cudaSuccess;
}

// Whether the sides of an array of `extent` lie within the texture limits the device reports for
// its kind (the same properties cudaGetDeviceProperties and cudaDeviceGetAttribute give): a 1D array
// (height and depth 0) within maxTexture1D, a 2D one (depth 0) within maxTexture2D, a 3D one within
// maxTexture3D. The kinds other flags make (layered, cubemap, surface) are refused before, as is a
// side of 0 where the kind has one.
bool withinTextureLimits(const cudaDeviceProp& p, cudaExtent extent)
{
    const auto within = [](std::size_t side, int limit) {
        return limit > 0 && side <= static_cast<std::size_t>(limit);
    };
    if (extent.height == 0 && extent.depth == 0)
        return within(extent.width, p.maxTexture1D);
    if (extent.depth == 0)
        return within(extent.width, p.maxTexture2D[0]) && within(extent.height, p.maxTexture2D[1]);
    return within(extent.width, p.maxTexture3D[0]) && within(extent.height, p.maxTexture3D[1]) &&
           within(extent.depth, p.maxTexture3D[2]);
}

std::mutex g_arrayMutex;
std::set<const cudaArray*>& arrays()
{
    static auto* s = new std::set<const cudaArray*>;
    return *s;
}

} // namespace

bool channelLayout(const cudaChannelFormatDesc& d, int& channels, int& channelBytes)
{
    const int bits[4] = {d.x, d.y, d.z, d.w};
    channels = 0;
    while (channels < 4 && bits[channels] != 0)
        ++channels;
    for (int c = channels; c < 4; ++c) {
        if (bits[c] != 0)
            return false;
    }
    for (int c = 1; c < channels; ++c) {
        if (bits[c] != bits[0])
            return false;
    }
    if (channels == 0 || channels == 3)
        return false;
    if (d.x != 8 && d.x != 16 && d.x != 32)
        return false;
    if (d.f == cudaChannelFormatKindNone || (d.f == cudaChannelFormatKindFloat && d.x == 8))
        return false;
    if (d.f != cudaChannelFormatKindSigned && d.f != cudaChannelFormatKindUnsigned &&
        d.f != cudaChannelFormatKindFloat) {
        return false;
    }
    channelBytes = d.x / 8;
    return true;
}

cudaArray* findArray(cudaArray_const_t handle)
{
    std::lock_guard lock(g_arrayMutex);
    return arrays().count(handle) ? const_cast<cudaArray*>(handle) : nullptr;
}

} // namespace cudacpu::detail

using namespace cudacpu::detail;

cudaError_t cudaMalloc(void** devPtr, size_t size)
{
    return guarded("cudaMalloc", Context::Required, [&] {
        if (devPtr == nullptr)
            return cudaErrorInvalidValue;
        *devPtr = nullptr;
        return size == 0 ? cudaSuccess : allocateDevice(devPtr, size, AllocationKind::Device);
    });
}

cudaError_t cudaMallocPitch(void** devPtr, size_t* pitch, size_t width, size_t height)
{
    return guarded("cudaMallocPitch", Context::Required, [&] {
        if (devPtr == nullptr || pitch == nullptr)
            return cudaErrorInvalidValue;
        *devPtr = nullptr;
        if (width > SIZE_MAX - cudacpu::kPitchAlignment)
            return cudaErrorMemoryAllocation;
        std::size_t rowPitch =
            (width + cudacpu::kPitchAlignment - 1) / cudacpu::kPitchAlignment * cudacpu::kPitchAlignment;
        // Rows wider than the widest pitch the device reports (memPitch) cannot be had.
        if (rowPitch > currentMemPitch())
            return cudaErrorMemoryAllocation;
        if (width == 0 || height == 0) {
            *pitch = rowPitch;
            return cudaSuccess;
        }
        if (height > SIZE_MAX / rowPitch)
            return cudaErrorMemoryAllocation;
        cudaError_t e = allocateDevice(devPtr, rowPitch * height, AllocationKind::Device);
        if (e == cudaSuccess)
            *pitch = rowPitch;
        return e;
    });
}

cudaError_t cudaFree(void* devPtr)
{
    return guarded("cudaFree", Context::Required, [&] {
        if (devPtr == nullptr)
            return cudaSuccess;
        auto a = findAllocation(devPtr);
        if (!a || a->base != devPtr || a->kind != AllocationKind::Device)
            return cudaErrorInvalidValue;
        // Work of any device may use the memory (a copy queued on another device's stream), so
        // the free waits for every device, as the frees of pinned memory and arrays do.
        synchronizeAllDevices();
        if (!untrackAllocation(devPtr, AllocationKind::Device))
            return cudaErrorInvalidValue;
        releaseDevice(devPtr, a->size);
        return cudaSuccess;
    });
}

cudaError_t cudaHostAlloc(void** ptr, size_t size, unsigned int flags)
{
    return guarded("cudaHostAlloc", Context::Required, [&] {
        constexpr unsigned kKnown = cudaHostAllocPortable | cudaHostAllocMapped | cudaHostAllocWriteCombined;
        if (ptr == nullptr || (flags & ~kKnown) != 0)
            return cudaErrorInvalidValue;
        *ptr = nullptr;
        if (size == 0)
            return cudaSuccess;
        if (size > kMaxHostAllocation)
            return cudaErrorMemoryAllocation;
        void* p = allocateAligned(size);
        if (p == nullptr)
            return cudaErrorMemoryAllocation;
        if (!trackAllocation({static_cast<unsigned char*>(p), size, AllocationKind::Host, currentDevice(), flags})) {
            releaseAligned(p);
            return cudaErrorMemoryAllocation;
        }
        *ptr = p;
        return cudaSuccess;
    });
}

cudaError_t cudaMallocHost(void** ptr, size_t size)
{
    return cudaHostAlloc(ptr, size, cudaHostAllocDefault);
}

cudaError_t cudaFreeHost(void* ptr)
{
    return guarded("cudaFreeHost", Context::Required, [&] {
        if (ptr == nullptr)
            return cudaSuccess;
        auto a = findAllocation(ptr);
        if (!a || a->base != ptr || a->kind != AllocationKind::Host)
            return cudaErrorInvalidValue;
        synchronizeAllDevices();
        if (!untrackAllocation(ptr, AllocationKind::Host))
            return cudaErrorInvalidValue;
        releaseAligned(ptr);
        return cudaSuccess;
    });
}

cudaError_t cudaHostGetFlags(unsigned int* flags, void* host)
{
    return guarded("cudaHostGetFlags", Context::Required, [&] {
        auto a = findAllocation(host);
        if (flags == nullptr || !a || a->kind != AllocationKind::Host)
            return cudaErrorInvalidValue;
        *flags = a->flags;
        return cudaSuccess;
    });
}

// With unified addressing a pinned host allocation has the same address on the device.
cudaError_t cudaHostGetDevicePointer(void** devPtr, void* host, unsigned int flags)
{
    return guarded("cudaHostGetDevicePointer", Context::Required, [&] {
        auto a = findAllocation(host);
        if (devPtr == nullptr || flags != 0 || !a || a->kind != AllocationKind::Host)
            return cudaErrorInvalidValue;
        *devPtr = host;
        return cudaSuccess;
    });
}

cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind f)
{
    return cudaChannelFormatDesc{x, y, z, w, f};
}

cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent,
                              unsigned int flags)
{
    return guarded("cudaMalloc3DArray", Context::Required, [&] {
        if (array == nullptr || desc == nullptr || flags != cudaArrayDefault)
            return cudaErrorInvalidValue;
        int channels = 0, channelBytes = 0;
        if (!channelLayout(*desc, channels, channelBytes))
            return cudaErrorInvalidChannelDescriptor;
        if (extent.width == 0 || (extent.height == 0 && extent.depth != 0))
            return cudaErrorInvalidValue;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        if (!withinTextureLimits(spec.properties, extent))
            return cudaErrorInvalidValue;
        auto a = std::make_unique<cudaArray>(cudaArray{*desc, extent.width, extent.height, extent.depth,
                                                       static_cast<std::size_t>(channels * channelBytes), nullptr});
        // Sides within a device's limits may still ask for more bytes than size_t holds: too large an
        // allocation.
        std::size_t bytes = 0;
        if (!multiplySize(a->elementSize, a->width, bytes) || !multiplySize(bytes, a->rows(), bytes) ||
            !multiplySize(bytes, a->slices(), bytes)) {
            return cudaErrorMemoryAllocation;
        }
        void* data = nullptr;
        if (cudaError_t e = allocateDevice(&data, bytes, AllocationKind::Array); e != cudaSuccess)
            return e;
        a->data = static_cast<unsigned char*>(data);
        std::lock_guard lock(g_arrayMutex);
        try {
            arrays().insert(a.get());
        } catch (const std::bad_alloc&) {
            untrackAllocation(data, AllocationKind::Array);
            releaseDevice(data, bytes);
            return cudaErrorMemoryAllocation;
        }
        *array = a.release();
        return cudaSuccess;
    });
}

cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width, size_t height,
                            unsigned int flags)
{
    // Its own entry, so that faults can be injected into 2D allocations by name.
    return guarded("cudaMallocArray", Context::Required,
                   [&] { return cudaMalloc3DArray(array, desc, make_cudaExtent(width, height, 0), flags); });
}

cudaError_t cudaArrayGetInfo(cudaChannelFormatDesc* desc, cudaExtent* extent, unsigned int* flags, cudaArray_t array)
{
    return guarded("cudaArrayGetInfo", Context::Required, [&] {
        std::lock_guard lock(g_arrayMutex);
        if (arrays().count(array) == 0)
            return cudaErrorInvalidResourceHandle;
        if (desc != nullptr)
            *desc = array->desc;
        if (extent != nullptr)
            *extent = make_cudaExtent(array->width, array->height, array->depth);
        if (flags != nullptr)
            *flags = cudaArrayDefault;
        return cudaSuccess;
    });
}

cudaError_t cudaFreeArray(cudaArray_t array)
{
    return guarded("cudaFreeArray", Context::Required, [&] {
        if (array == nullptr)
            return cudaSuccess;
        {
            std::lock_guard lock(g_arrayMutex);
            if (arrays().erase(array) == 0)
                return cudaErrorInvalidValue;
        }
        std::unique_ptr<cudaArray> owned(array);
        synchronizeAllDevices();
        untrackAllocation(owned->data, AllocationKind::Array);
        releaseDevice(owned->data, owned->sliceBytes() * owned->slices());
        return cudaSuccess;
    });
}
