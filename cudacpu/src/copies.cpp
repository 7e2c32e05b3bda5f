// Copies and fills. Every copy is a box of rows (width bytes, height rows, depth slices), checked
// against the allocations it touches before it is queued on its stream. They run on the workers,
// in pieces that several workers take at once.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "api_guard.h"
#include "arrays.h"
#include "checked_sizes.h"
#include "devices.h"
#include "memory_registry.h"
#include "resource_faults.h"
#include "streams.h"
#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

struct Surface {
    unsigned char* base; // first byte of the box
    std::size_t pitch;   // bytes between rows
    std::size_t slice;   // bytes between slices
    bool device;         // the copy kind says this side is device memory
};

struct Box {
    std::size_t width, height, depth;
};

// The bytes from the box's first byte on `s` to its last; nullopt when they do not fit in size_t.
std::optional<std::size_t> spanBytes(const Surface& s, const Box& b)
{
    std::size_t slices = 0, rows = 0, span = 0;
    if (!multiplySize(b.depth - 1, s.slice, slices) || !multiplySize(b.height - 1, s.pitch, rows) ||
        !addSize(slices, rows, span) || !addSize(span, b.width, span)) {
        return std::nullopt;
    }
    return span;
}

// Whether each slice of `s` holds the box's rows.
bool slicesHoldRows(const Surface& s, const Box& b)
{
    std::size_t rows = 0;
    return multiplySize(s.pitch, b.height, rows) && s.slice >= rows;
}

bool validKind(cudaMemcpyKind kind)
{
    return kind >= cudaMemcpyHostToHost && kind <= cudaMemcpyDefault;
}
bool deviceSource(cudaMemcpyKind k)
{
    return k == cudaMemcpyDeviceToHost || k == cudaMemcpyDeviceToDevice;
}
bool deviceDestination(cudaMemcpyKind k)
{
    return k == cudaMemcpyHostToDevice || k == cudaMemcpyDeviceToDevice;
}

void copyBox(const Surface& dst, const Surface& src, const Box& b)
{
    for (std::size_t z = 0; z < b.depth; ++z) {
        for (std::size_t y = 0; y < b.height; ++y) {
            std::memmove(dst.base + z * dst.slice + y * dst.pitch, src.base + z * src.slice + y * src.pitch, b.width);
        }
    }
}

// A copy (with a source) or a fill (without) of a box on the workers, in pieces of about
// kPieceBytes: whole rows, or parts of a row wider than that. The worker that completes the last
// piece completes the operation on its stream. A copy whose two sides overlap runs as one piece,
// row after row as memmove would.
class BoxJob final : public PoolJob {
public:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    BoxJob(const Surface& dst, const std::optional<Surface>& src, int value, const Box& box,
           std::shared_ptr<const std::vector<unsigned char>> staged)
        : PoolJob(pieces(dst, src, box))
        , m_dst(dst)
        , m_src(src)
        , m_value(value)
        , m_box(box)
        , m_staged(std::move(staged))
        , m_rowPieces(box.width > kPieceBytes ? (box.width + kPieceBytes - 1) / kPieceBytes : 1)
        , m_rowsPerPiece(box.width > kPieceBytes ? 1 : std::max<std::size_t>(1, kPieceBytes / box.width))
    {
    }

    static void start(const std::shared_ptr<BoxJob>& job, TaskDone done)
    {
        job->m_done.emplace(done);
        postJob(job);
    }

    void runItem(std::uint64_t item, unsigned) override
    {
        if (m_src.has_value() && count() == 1) {
            copyBox(m_dst, *m_src, m_box);
            return;
        }
        const std::size_t rows = m_box.height * m_box.depth;
        const std::size_t firstRow = item / m_rowPieces * m_rowsPerPiece;
        const std::size_t endRow = std::min(rows, firstRow + m_rowsPerPiece);
        const std::size_t from = item % m_rowPieces * kPieceBytes;
        const std::size_t bytes = std::min(m_box.width - from, m_rowPieces > 1 ? kPieceBytes : m_box.width);
        for (std::size_t r = firstRow; r < endRow; ++r) {
            const std::size_t z = r / m_box.height, y = r % m_box.height;
            unsigned char* to = m_dst.base + z * m_dst.slice + y * m_dst.pitch + from;
            if (m_src.has_value())
                std::memcpy(to, m_src->base + z * m_src->slice + y * m_src->pitch + from, bytes);
            else
                std::memset(to, m_value, bytes);
        }
    }

    // The staged source is given back before the stream goes on, so that a host that sees the copy done
    // finds its memory free as well.
    void finished() override
    {
        m_staged.reset();
        (*m_done)();
    }

private:
    static std::uint64_t pieces(const Surface& dst, const std::optional<Surface>& src, const Box& box)
    {
        if (src.has_value() && overlap(dst, *src, box))
            return 1;
        const std::size_t rows = box.height * box.depth;
        if (box.width > kPieceBytes)
            return rows * ((box.width + kPieceBytes - 1) / kPieceBytes);
        const std::size_t perPiece = std::max<std::size_t>(1, kPieceBytes / box.width);
        return (rows + perPiece - 1) / perPiece;
    }

    // Of a box checked when the copy was queued, whose spans fit.
    static bool overlap(const Surface& a, const Surface& b, const Box& box)
    {
        const auto* aEnd = a.base + *spanBytes(a, box);
        const auto* bEnd = b.base + *spanBytes(b, box);
        return a.base < bEnd && b.base < aEnd;
    }

    std::uint64_t count() const { return pieces(m_dst, m_src, m_box); }

    const Surface m_dst;
    const std::optional<Surface> m_src;
    const int m_value;
    const Box m_box;
    std::shared_ptr<const std::vector<unsigned char>> m_staged; // the source, when staged
    const std::size_t m_rowPieces;    // pieces of each row: more than one for rows wider than a piece
    const std::size_t m_rowsPerPiece; // rows of each piece: more than one for narrow rows
    std::optional<TaskDone> m_done;   // set as the pieces are handed to the workers
};

// Queues `job` on `stream` and returns its sequence number; throws std::bad_alloc when the workers
// that run it cannot be had.
std::uint64_t submitBoxJob(const std::shared_ptr<Stream>& stream, std::shared_ptr<BoxJob> job)
{
    if (!startWorkers(workersWanted()))
        throw std::bad_alloc();
    return submitStarting(stream, [job = std::move(job)](TaskDone done) { BoxJob::start(job, done); });
}

bool pageable(const void* p)
{
    return !findAllocation(p).has_value();
}
bool deviceMemory(const void* p)
{
    auto a = findAllocation(p);
    return a && a->kind != AllocationKind::Host;
}

// Checks, then queues the copy on `stream`. `async` is false for the host-synchronous forms.
cudaError_t enqueueCopy(Surface dst, Surface src, Box box, cudaMemcpyKind kind, cudaStream_t stream, bool async)
{
    if (!validKind(kind))
        return cudaErrorInvalidMemcpyDirection;
    if (box.width == 0 || box.height == 0 || box.depth == 0)
        return cudaSuccess;
    // A row wider than either pitch is refused even when there is only one row.
    if (dst.pitch < box.width || src.pitch < box.width ||
        (box.depth > 1 && (!slicesHoldRows(dst, box) || !slicesHoldRows(src, box)))) {
        return cudaErrorInvalidPitchValue;
    }
    // A box whose span does not fit in size_t lies within no allocation.
    const std::optional<std::size_t> dstSpan = spanBytes(dst, box);
    const std::optional<std::size_t> srcSpan = spanBytes(src, box);
    if (!dstSpan || !srcSpan)
        return cudaErrorInvalidValue;
    if (cudaError_t e = checkSpan(dst.base, *dstSpan, dst.device); e != cudaSuccess)
        return e;
    if (cudaError_t e = checkSpan(src.base, *srcSpan, src.device); e != cudaSuccess)
        return e;
    auto s = resolveStream(stream);
    if (!s)
        return cudaErrorInvalidResourceHandle;

    const bool pageableSource = pageable(src.base);
    const bool pageableDestination = pageable(dst.base);
    std::shared_ptr<std::vector<unsigned char>> staged;
    if (async && pageableSource) {
        // A pageable source is staged now, so the caller may reuse it as soon as the call returns.
        staged = std::make_shared<std::vector<unsigned char>>(box.width * box.height * box.depth);
        Surface packed{staged->data(), box.width, box.width * box.height, false};
        copyBox(packed, src, box);
        src = packed;
    }
    takeMemory(Resource::RuntimeMemory);
    std::uint64_t seq = submitBoxJob(s, std::make_shared<BoxJob>(dst, src, 0, box, std::move(staged)));
    // Device-to-device copies do not wait for the host; other synchronous copies do.
    const bool deviceToDevice = kind == cudaMemcpyDeviceToDevice ||
                                (kind == cudaMemcpyDefault && deviceMemory(dst.base) && deviceMemory(src.base));
    if ((!async && !deviceToDevice) || pageableDestination)
        s->waitFor(seq);
    return cudaSuccess;
}

// Whether the pitches a caller gives lie within the widest pitch its device reports (memPitch).
bool pitchesWithinLimit(std::size_t a, std::size_t b)
{
    const std::size_t limit = currentMemPitch();
    return a <= limit && b <= limit;
}

Surface linearSurface(const void* p, std::size_t pitch, bool device)
{
    return Surface{static_cast<unsigned char*>(const_cast<void*>(p)), pitch, 0, device};
}

// The box of an array starting at byte column `xBytes`, row `y`, slice `z`, checked against the array.
cudaError_t arraySurface(cudaArray_const_t handle, std::size_t xBytes, std::size_t y, std::size_t z, const Box& b,
                         Surface& out)
{
    cudaArray* a = findArray(handle);
    if (a == nullptr)
        return cudaErrorInvalidResourceHandle;
    if (xBytes > a->rowBytes() || b.width > a->rowBytes() - xBytes || y > a->rows() || b.height > a->rows() - y ||
        z > a->slices() || b.depth > a->slices() - z) {
        return cudaErrorInvalidValue;
    }
    out = Surface{a->data + z * a->sliceBytes() + y * a->rowBytes() + xBytes, a->rowBytes(), a->sliceBytes(), true};
    return cudaSuccess;
}

cudaError_t copy3D(const cudaMemcpy3DParms* p, cudaStream_t stream, bool async)
{
    if (p == nullptr)
        return cudaErrorInvalidValue;
    if ((p->srcArray != nullptr) == (p->srcPtr.ptr != nullptr) ||
        (p->dstArray != nullptr) == (p->dstPtr.ptr != nullptr)) {
        return cudaErrorInvalidValue;
    }
    const cudaArray* sa = p->srcArray ? findArray(p->srcArray) : nullptr;
    const cudaArray* da = p->dstArray ? findArray(p->dstArray) : nullptr;
    if ((p->srcArray && !sa) || (p->dstArray && !da))
        return cudaErrorInvalidResourceHandle;
    if (!pitchesWithinLimit(sa ? 0 : p->srcPtr.pitch, da ? 0 : p->dstPtr.pitch))
        return cudaErrorInvalidPitchValue;
    // Extents count elements of the array taking part, or bytes when only pointers do.
    const std::size_t element = sa ? sa->elementSize : (da ? da->elementSize : 1);
    if (sa && da && sa->elementSize != da->elementSize)
        return cudaErrorInvalidValue;
    // Extents and positions whose bytes do not fit in size_t describe no memory.
    std::size_t widthBytes = 0;
    if (!multiplySize(p->extent.width, element, widthBytes))
        return cudaErrorInvalidValue;
    Box box{widthBytes, p->extent.height, p->extent.depth};
    if (box.width == 0 || box.height == 0 || box.depth == 0)
        return validKind(p->kind) ? cudaSuccess : cudaErrorInvalidMemcpyDirection;

    auto side = [&](const cudaArray* a, cudaArray_t handle, const cudaPitchedPtr& ptr, const cudaPos& pos, bool device,
                    Surface& out) -> cudaError_t {
        if (a) {
            std::size_t xBytes = 0;
            if (!multiplySize(pos.x, a->elementSize, xBytes))
                return cudaErrorInvalidValue;
            return arraySurface(handle, xBytes, pos.y, pos.z, box, out);
        }
        if (pos.x > ptr.pitch || box.width > ptr.pitch - pos.x)
            return cudaErrorInvalidValue;
        if (box.depth > 1 && (pos.y > ptr.ysize || box.height > ptr.ysize - pos.y))
            return cudaErrorInvalidValue;
        // The box's first byte is computed as an address: one that passes the address space lies
        // in no allocation, and is refused before it becomes a pointer.
        const auto base = reinterpret_cast<std::uintptr_t>(ptr.ptr);
        std::size_t slice = 0, slices = 0, rows = 0, offset = 0;
        if (!multiplySize(ptr.pitch, ptr.ysize, slice) || !multiplySize(pos.z, slice, slices) ||
            !multiplySize(pos.y, ptr.pitch, rows) || !addSize(slices, rows, offset) ||
            !addSize(offset, pos.x, offset) || offset > UINTPTR_MAX - base) {
            return cudaErrorInvalidValue;
        }
        out = Surface{reinterpret_cast<unsigned char*>(base + offset), ptr.pitch, slice, device};
        return cudaSuccess;
    };
    Surface dst{}, src{};
    if (cudaError_t e = side(da, p->dstArray, p->dstPtr, p->dstPos, deviceDestination(p->kind), dst);
        e != cudaSuccess) {
        return e;
    }
    if (cudaError_t e = side(sa, p->srcArray, p->srcPtr, p->srcPos, deviceSource(p->kind), src); e != cudaSuccess) {
        return e;
    }
    return enqueueCopy(dst, src, box, p->kind, stream, async);
}

cudaError_t enqueueFill(void* devPtr, std::size_t pitch, int value, std::size_t width, std::size_t height,
                        cudaStream_t stream, bool async)
{
    if (width == 0 || height == 0)
        return cudaSuccess;
    if (height > 1 && pitch < width)
        return cudaErrorInvalidPitchValue;
    // A span that does not fit in size_t lies within no allocation.
    const std::optional<std::size_t> span =
        spanBytes(Surface{static_cast<unsigned char*>(devPtr), pitch, 0, true}, Box{width, height, 1});
    if (!span)
        return cudaErrorInvalidValue;
    if (cudaError_t e = checkSpan(devPtr, *span, true); e != cudaSuccess)
        return e;
    auto s = resolveStream(stream);
    if (!s)
        return cudaErrorInvalidResourceHandle;
    auto* base = static_cast<unsigned char*>(devPtr);
    takeMemory(Resource::RuntimeMemory);
    const Surface dst{base, pitch, pitch * height, true};
    std::uint64_t seq =
        submitBoxJob(s, std::make_shared<BoxJob>(dst, std::nullopt, value, Box{width, height, 1}, nullptr));
    auto a = findAllocation(devPtr);
    if (!async && a && a->kind == AllocationKind::Host)
        s->waitFor(seq);
    return cudaSuccess;
}

} // namespace
} // namespace cudacpu::detail

using namespace cudacpu::detail;

cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind)
{
    return guarded("cudaMemcpy", Context::Required, [&] {
        return enqueueCopy(linearSurface(dst, count, deviceDestination(kind)),
                           linearSurface(src, count, deviceSource(kind)), Box{count, 1, 1}, kind, nullptr, false);
    });
}

cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, cudaMemcpyKind kind, cudaStream_t stream)
{
    return guarded("cudaMemcpyAsync", Context::Required, [&] {
        return enqueueCopy(linearSurface(dst, count, deviceDestination(kind)),
                           linearSurface(src, count, deviceSource(kind)), Box{count, 1, 1}, kind, stream, true);
    });
}

namespace {
cudaError_t copy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                   cudaMemcpyKind kind, cudaStream_t stream, bool async)
{
    if (!pitchesWithinLimit(dpitch, spitch))
        return cudaErrorInvalidPitchValue;
    return enqueueCopy(linearSurface(dst, dpitch, deviceDestination(kind)),
                       linearSurface(src, spitch, deviceSource(kind)), Box{width, height, 1}, kind, stream, async);
}
} // namespace

cudaError_t cudaMemcpy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                         cudaMemcpyKind kind)
{
    return guarded("cudaMemcpy2D", Context::Required,
                   [&] { return copy2D(dst, dpitch, src, spitch, width, height, kind, nullptr, false); });
}

cudaError_t cudaMemcpy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                              cudaMemcpyKind kind, cudaStream_t stream)
{
    return guarded("cudaMemcpy2DAsync", Context::Required,
                   [&] { return copy2D(dst, dpitch, src, spitch, width, height, kind, stream, true); });
}

namespace {
cudaError_t toArray(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch, size_t width,
                    size_t height, cudaMemcpyKind kind, cudaStream_t stream, bool async)
{
    if (!pitchesWithinLimit(spitch, 0))
        return cudaErrorInvalidPitchValue;
    Box box{width, height, 1};
    if (width == 0 || height == 0)
        return cudaSuccess;
    Surface d{};
    if (cudaError_t e = arraySurface(dst, wOffset, hOffset, 0, box, d); e != cudaSuccess)
        return e;
    return enqueueCopy(d, linearSurface(src, spitch, deviceSource(kind)), box, kind, stream, async);
}

cudaError_t fromArray(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset, size_t hOffset, size_t width,
                      size_t height, cudaMemcpyKind kind, cudaStream_t stream, bool async)
{
    if (!pitchesWithinLimit(dpitch, 0))
        return cudaErrorInvalidPitchValue;
    Box box{width, height, 1};
    if (width == 0 || height == 0)
        return cudaSuccess;
    Surface s{};
    if (cudaError_t e = arraySurface(src, wOffset, hOffset, 0, box, s); e != cudaSuccess)
        return e;
    return enqueueCopy(linearSurface(dst, dpitch, deviceDestination(kind)), s, box, kind, stream, async);
}
} // namespace

cudaError_t cudaMemcpy2DToArray(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                size_t width, size_t height, cudaMemcpyKind kind)
{
    return guarded("cudaMemcpy2DToArray", Context::Required,
                   [&] { return toArray(dst, wOffset, hOffset, src, spitch, width, height, kind, nullptr, false); });
}

cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                     size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream)
{
    return guarded("cudaMemcpy2DToArrayAsync", Context::Required,
                   [&] { return toArray(dst, wOffset, hOffset, src, spitch, width, height, kind, stream, true); });
}

cudaError_t cudaMemcpy2DFromArray(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset, size_t hOffset,
                                  size_t width, size_t height, cudaMemcpyKind kind)
{
    return guarded("cudaMemcpy2DFromArray", Context::Required,
                   [&] { return fromArray(dst, dpitch, src, wOffset, hOffset, width, height, kind, nullptr, false); });
}

cudaError_t cudaMemcpy2DFromArrayAsync(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset, size_t hOffset,
                                       size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream)
{
    return guarded("cudaMemcpy2DFromArrayAsync", Context::Required,
                   [&] { return fromArray(dst, dpitch, src, wOffset, hOffset, width, height, kind, stream, true); });
}

cudaError_t cudaMemcpy3D(const cudaMemcpy3DParms* p)
{
    return guarded("cudaMemcpy3D", Context::Required, [&] { return copy3D(p, nullptr, false); });
}

cudaError_t cudaMemcpy3DAsync(const cudaMemcpy3DParms* p, cudaStream_t stream)
{
    return guarded("cudaMemcpy3DAsync", Context::Required, [&] { return copy3D(p, stream, true); });
}

cudaError_t cudaMemset(void* devPtr, int value, size_t count)
{
    return guarded("cudaMemset", Context::Required,
                   [&] { return enqueueFill(devPtr, count, value, count, 1, nullptr, false); });
}

cudaError_t cudaMemsetAsync(void* devPtr, int value, size_t count, cudaStream_t stream)
{
    return guarded("cudaMemsetAsync", Context::Required,
                   [&] { return enqueueFill(devPtr, count, value, count, 1, stream, true); });
}

cudaError_t cudaMemset2DAsync(void* devPtr, size_t pitch, int value, size_t width, size_t height, cudaStream_t stream)
{
    return guarded("cudaMemset2DAsync", Context::Required,
                   [&] { return enqueueFill(devPtr, pitch, value, width, height, stream, true); });
}
