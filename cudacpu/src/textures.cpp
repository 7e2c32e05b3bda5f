// Texture objects over arrays, linear memory and pitched 2D memory.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "api_guard.h"
#include "arrays.h"
#include "checked_sizes.h"
#include "devices.h"
#include "memory_registry.h"

namespace cudacpu::detail {
namespace {

// Guards the texture map; creation and destruction both lock it, so a handle is never looked up
// while another thread inserts or erases.
std::mutex g_textureMutex;
std::map<cudaTextureObject_t, std::unique_ptr<TextureObject>>& textures()
{
    // Made with new and never deleted, so the map stays usable during static destruction; it owns
    // each TextureObject through its unique_ptr, keyed by the object's own address.
    static auto* m = new std::map<cudaTextureObject_t, std::unique_ptr<TextureObject>>;
    return *m;
}

cudaError_t describe(const cudaChannelFormatDesc& desc, TextureObject& t)
{
    // channelLayout fills the channel count and bytes per channel; on failure the kind is left
    // unset and the caller stops.
    if (!channelLayout(desc, t.channels, t.channelBytes))
        return cudaErrorInvalidChannelDescriptor;
    t.kind = desc.f;
    return cudaSuccess;
}

bool misaligned(std::size_t value, std::size_t alignment)
{
    // An alignment of zero demands nothing; otherwise, for example, 96 with alignment 64 leaves 32
    // and is misaligned.
    return alignment != 0 && value % alignment != 0;
}
bool misaligned(const void* p, std::size_t alignment)
{
    return misaligned(static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p)), alignment);
}

// Linear memory must start on the texture alignment; pitched memory must start and step on the
// texture pitch alignment.
cudaError_t fromResource(const cudaResourceDesc& res, const cudaDeviceProp& device, TextureObject& t)
{
    switch (res.resType) {
    case cudaResourceTypeArray: {
        const cudaArray* a = findArray(res.res.array.array);
        if (a == nullptr)
            return cudaErrorInvalidResourceHandle;
        if (cudaError_t e = describe(a->desc, t); e != cudaSuccess)
            return e;
        t.data = a->data;
        // The array's width, rows and slices become the three extents, and its row and slice byte
        // counts the pitches.
        t.size[0] = static_cast<long long>(a->width);
        t.size[1] = static_cast<long long>(a->rows());
        t.size[2] = static_cast<long long>(a->slices());
        t.rowPitch = a->rowBytes();
        t.slicePitch = a->sliceBytes();
        return cudaSuccess;
    }
    case cudaResourceTypeLinear: {
        const auto& l = res.res.linear;
        if (cudaError_t e = describe(l.desc, t); e != cudaSuccess)
            return e;
        if (misaligned(l.devPtr, device.textureAlignment))
            return cudaErrorInvalidValue;
        if (checkSpan(l.devPtr, l.sizeInBytes, true) != cudaSuccess)
            return cudaErrorInvalidValue;
        t.data = static_cast<const unsigned char*>(l.devPtr);
        t.linearResource = true;
        // Extent in whole texels, any tail dropped: 1000 bytes of four 4-byte channels gives 1000
        // / 16 = 62 texels.
        t.size[0] = static_cast<long long>(l.sizeInBytes / static_cast<std::size_t>(t.channels * t.channelBytes));
        t.rowPitch = l.sizeInBytes;
        return cudaSuccess;
    }
    case cudaResourceTypePitch2D: {
        const auto& p = res.res.pitch2D;
        if (cudaError_t e = describe(p.desc, t); e != cudaSuccess)
            return e;
        // Sizes that do not fit in size_t describe no memory.
        std::size_t rowBytes = 0, rows = 0, span = 0;
        // A row of texels must fit in the pitch, width and height must be nonzero, and both the
        // start and the pitch must fall on the pitch alignment.
        if (!multiplySize(p.width, static_cast<std::size_t>(t.channels * t.channelBytes), rowBytes) || p.width == 0 ||
            p.height == 0 || p.pitchInBytes < rowBytes || misaligned(p.pitchInBytes, device.texturePitchAlignment) ||
            misaligned(p.devPtr, device.texturePitchAlignment)) {
            return cudaErrorInvalidValue;
        }
        // The span counts full pitches for every row but the last, which needs only its texels:
        // width 10 of 16-byte texels, pitch 256, height 3 gives 2 × 256 + 160 = 672 bytes.
        if (!multiplySize(p.height - 1, p.pitchInBytes, rows) || !addSize(rows, rowBytes, span) ||
            checkSpan(p.devPtr, span, true) != cudaSuccess) {
            return cudaErrorInvalidValue;
        }
        t.data = static_cast<const unsigned char*>(p.devPtr);
        t.size[0] = static_cast<long long>(p.width);
        t.size[1] = static_cast<long long>(p.height);
        t.rowPitch = p.pitchInBytes;
        t.slicePitch = p.pitchInBytes * p.height;
        return cudaSuccess;
    }
    default:
        return cudaErrorInvalidValue;
    }
}

} // namespace
} // namespace cudacpu::detail

using namespace cudacpu::detail;

cudaError_t cudaCreateTextureObject(cudaTextureObject_t* tex, const cudaResourceDesc* res,
                                    const cudaTextureDesc* texDesc, const cudaResourceViewDesc* view)
{
    return guarded("cudaCreateTextureObject", Context::Required, [&] {
        // A resource view is not accepted: any non-null view fails.
        if (tex == nullptr || res == nullptr || texDesc == nullptr || view != nullptr)
            return cudaErrorInvalidValue;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        // Held by unique_ptr so that each early return below frees the half-built object.
        auto t = std::make_unique<TextureObject>();
        if (cudaError_t e = fromResource(*res, spec.properties, *t); e != cudaSuccess)
            return e;
        for (int d = 0; d < 3; ++d) {
            // All three address modes are checked, even for a one- or two-dimensional resource.
            if (texDesc->addressMode[d] < cudaAddressModeWrap || texDesc->addressMode[d] > cudaAddressModeBorder) {
                return cudaErrorInvalidValue;
            }
            t->address[d] = texDesc->addressMode[d];
        }
        const bool integer = t->kind != cudaChannelFormatKindFloat;
        // Normalised reads promote 8- and 16-bit integers only: 32-bit integers are read as they are.
        t->read = integer && t->channelBytes == 4 ? cudaReadModeElementType : texDesc->readMode;
        // Filtering needs float results.
        if (texDesc->filterMode == cudaFilterModeLinear && integer && t->read == cudaReadModeElementType) {
            return cudaErrorInvalidFilterSetting;
        }
        t->filter = texDesc->filterMode;
        t->normalizedCoords = texDesc->normalizedCoords != 0;
        for (int c = 0; c < 4; ++c)
            t->border[c] = texDesc->borderColor[c];
        // Only 4-byte float channels count as float texels; other float widths do not set this.
        t->floatTexels = t->kind == cudaChannelFormatKindFloat && t->channelBytes == 4;
        t->path = choosePath(*t);
        std::lock_guard lock(g_textureMutex);
        *tex = reinterpret_cast<cudaTextureObject_t>(t.get());
        textures().emplace(*tex, std::move(t));
        return cudaSuccess;
    });
}

cudaError_t cudaDestroyTextureObject(cudaTextureObject_t tex)
{
    return guarded("cudaDestroyTextureObject", Context::Required, [&] {
        std::lock_guard lock(g_textureMutex);
        // Destroying an unknown or already destroyed handle erases nothing and fails; a match
        // frees the object through its unique_ptr.
        return textures().erase(tex) == 1 ? cudaSuccess : cudaErrorInvalidValue;
    });
}
