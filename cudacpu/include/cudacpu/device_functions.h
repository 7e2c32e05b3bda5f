// The device language for .cu files compiled by the host compiler: qualifiers, built-in variables,
// barriers, warp operations, atomics and intrinsics.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <math.h>
#include <type_traits>

#include "cudacpu/detail/exec_state.h"
#include "cudacpu/detail/round_half_even.h"
#include "cudacpu/detail/static_shared.h"
#include "cudacpu/vector_types.h"

namespace cudacpu {
// What each thread of a kernel has for its frames and local variables, in every build (a GPU
// thread's local memory may be larger). A thread that overflows it faults (SIGSEGV) on a guard page
// below it. The stand-in installs no signal handler of its own: with CUDACPU_NAME_STACK_OVERFLOWS=1
// in the environment at the first launch it does, and the fault then ends the process after a
// line on standard error naming the kernel, the block and the thread.
inline constexpr std::size_t kThreadStackSize = 512 * 1024;

// The stand-in's budget: what it takes from the process stays below one bound whatever the host
// does (any CPU count, any number of devices or host threads, streams held idle, busy or waiting,
// streams made and destroyed for ever). Its bounds are totals over all the devices.
// - Resident room: the devices share kMaxMultiprocessors multiprocessors: each reports one per
//   usable CPU, at most its share of kMaxMultiprocessors (at least one, so that a table of more
//   devices than kMaxMultiprocessors holds one each), each with room for
//   kBlocksPerMultiprocessor blocks (maxBlocksPerMultiProcessor) of up to
//   kThreadsPerMultiprocessor threads. That many resident blocks of each device
//   (multiProcessorCount x maxBlocksPerMultiProcessor) all run at once, each on a worker of its
//   own, whatever their threads do (wait at barriers, spin waiting for other blocks) and whatever
//   the other devices run: blocks that wait for each other within that room, in one launch or in
//   any streams, never wait for other blocks to finish. Blocks beyond it wait for room, as on a
//   full device. The one exception is a table of more devices than kMaxMultiprocessors, whose
//   rooms together hold more threads than there are stacks (below): there a block whose threads
//   wait at a barrier may wait for the stacks that blocks of other devices give back.
// - Stacks: every GPU thread of a resident block has kThreadStackSize bytes. The stand-in maps at
//   most one stack per thread the devices' rooms hold (multiProcessorCount x
//   maxThreadsPerMultiProcessor each) and at most kMaxResidentThreads in all, plus two for each
//   worker; each stack is two mappings (the stack and its guard page). A moment after the last
//   block that waited at a barrier ends, the stacks beyond those the largest block launched needs
//   are unmapped and the pages of the others given back. A launch maps those its blocks need
//   before it returns; blocks running at once that need more map them or, where the budget or the
//   system refuses, wait for stacks other blocks give back, so no block fails for a stack.
// - Threads: kMaxWorkerThreads + 1 at most, however many streams and devices the host holds: a
//   worker for each block of every device's room (at most kMaxWorkerThreads - kCopyWorkers, which
//   the largest device table's rooms fit) and kCopyWorkers beside them, so that copies and fills
//   go on while the rooms are full; one that trims the stacks. A stream holds no thread, whether
//   idle, busy, waiting for an event or for room, or destroyed with work queued: the thread that
//   completes what its next operation follows (the host thread that queues it on an idle stream,
//   the worker that completes the operation before it) starts it. A launch's blocks and a copy's
//   or fill's pieces run on the workers, an event's record at once. So no call that returns at
//   once on a GPU (making or destroying a stream or an event, a launch, an asynchronous copy or
//   fill) waits for work, and no stream's work waits for another's.
// Memory or a thread the system refuses fails the call that asked for it (cudaErrorMemoryAllocation
// or cudaErrorLaunchOutOfResources) and is asked for again by the next.
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer maps about eight more for every fiber that runs at once, and keeps them.
inline constexpr unsigned kMaxMultiprocessors = 2;
#else
inline constexpr unsigned kMaxMultiprocessors = 16;
#endif
inline constexpr unsigned kBlocksPerMultiprocessor = 1;
inline constexpr unsigned kThreadsPerMultiprocessor = 1024;
inline constexpr unsigned kMaxResidentThreads = kMaxMultiprocessors * kThreadsPerMultiprocessor;
inline constexpr unsigned kCopyWorkers = 2;
// Room workers for the largest device table (64 devices of one multiprocessor), and the copy workers.
inline constexpr unsigned kMaxWorkerThreads = 64 * kBlocksPerMultiprocessor + kCopyWorkers;
static_assert(kMaxMultiprocessors * kBlocksPerMultiprocessor + kCopyWorkers <= kMaxWorkerThreads,
              "every resident block runs on a worker of its own, and copies have workers beside them");
} // namespace cudacpu

#define __global__
#define __device__
#define __host__
#define __forceinline__ inline __attribute__((always_inline))
#define __align__(n) __attribute__((aligned(n)))
#define __launch_bounds__(...)
#define __constant__
// A static __shared__ variable, in a kernel, a __device__ function or at namespace scope, is
// thread-local here: one OS thread runs one block at a time (its GPU threads are fibers of that
// thread), so each block has its own, shared by its threads. It is neither counted against the
// per-block limit nor filled in test builds, and it keeps the previous block's values, as a GPU
// promises nothing there either. Nor does cudaFuncGetAttributes count it: its sharedSizeBytes is 0
// for a kernel whose static shared memory is all such variables, where a GPU reports their size. The C library gives a thread the thread-local block of a shared
// object loaded with dlopen when the thread first touches it, and ends the process ("cannot
// allocate memory for thread-local data") when it cannot have that memory: so a kernel in such an
// object that declares __shared__ variables can end a process short of memory when one of its
// blocks starts on a thread that has not run it before. In the program itself and the libraries
// it starts with, the block comes with the thread, and a thread that cannot have it is not made.
// QIS_SHARED (gpu_portable.h) keeps the variable in the block's shared memory, which a launch
// reserves, and so fails the launch instead; the project's kernels use it, and a test holds their
// modules' thread-local blocks to the stand-in's own variables.
// Dynamic shared memory is qis::gpu::dynamicShared<T>() (gpu_portable.h): `extern __shared__ T s[];`
// does not compile here, as no definition of `s` could stand for each block's dynamic part.
#define __shared__ static thread_local

#define threadIdx (::cudacpu::detail::exec().threadIndex)
#define blockIdx (::cudacpu::detail::exec().blockIndex)
#define blockDim (::cudacpu::detail::exec().blockSize)
#define gridDim (::cudacpu::detail::exec().gridSize)
inline constexpr int warpSize = 32;

// Barriers.
inline void __syncthreads()
{
    cudacpu::detail::blockSync();
}
inline int __syncthreads_count(int p)
{
    return cudacpu::detail::blockBarrier(p, cudacpu::detail::BarrierReduce::Count);
}
inline int __syncthreads_and(int p)
{
    return cudacpu::detail::blockBarrier(p, cudacpu::detail::BarrierReduce::And);
}
inline int __syncthreads_or(int p)
{
    return cudacpu::detail::blockBarrier(p, cudacpu::detail::BarrierReduce::Or);
}
inline void __threadfence()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
inline void __threadfence_block()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Warp operations.
namespace cudacpu::detail {
template <class T>
inline unsigned long long toLaneBits(T v)
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8, "warp shuffles move values of up to 8 bytes");
    unsigned long long bits = 0;
    std::memcpy(&bits, &v, sizeof(T));
    return bits;
}
template <class T>
inline T fromLaneBits(unsigned long long bits)
{
    T v;
    std::memcpy(&v, &bits, sizeof(T));
    return v;
}
template <class T>
inline T shuffle(WarpOp op, unsigned mask, T var, int param, int width)
{
    return fromLaneBits<T>(warpExchange(op, mask, toLaneBits(var), param, width));
}
} // namespace cudacpu::detail

inline void __syncwarp(unsigned mask = 0xffffffffu)
{
    cudacpu::detail::warpExchange(cudacpu::detail::WarpOp::Sync, mask, 0, 0, warpSize);
}
template <class T>
inline T __shfl_sync(unsigned mask, T var, int srcLane, int width = warpSize)
{
    return cudacpu::detail::shuffle(cudacpu::detail::WarpOp::ShflIdx, mask, var, srcLane, width);
}
template <class T>
inline T __shfl_up_sync(unsigned mask, T var, unsigned delta, int width = warpSize)
{
    return cudacpu::detail::shuffle(cudacpu::detail::WarpOp::ShflUp, mask, var, static_cast<int>(delta), width);
}
template <class T>
inline T __shfl_down_sync(unsigned mask, T var, unsigned delta, int width = warpSize)
{
    return cudacpu::detail::shuffle(cudacpu::detail::WarpOp::ShflDown, mask, var, static_cast<int>(delta), width);
}
template <class T>
inline T __shfl_xor_sync(unsigned mask, T var, int laneMask, int width = warpSize)
{
    return cudacpu::detail::shuffle(cudacpu::detail::WarpOp::ShflXor, mask, var, laneMask, width);
}
inline unsigned __ballot_sync(unsigned mask, int predicate)
{
    return static_cast<unsigned>(
        cudacpu::detail::warpExchange(cudacpu::detail::WarpOp::Ballot, mask, predicate != 0, 0, warpSize));
}
inline int __any_sync(unsigned mask, int predicate)
{
    return __ballot_sync(mask, predicate) != 0;
}
inline int __all_sync(unsigned mask, int predicate)
{
    // Every participating lane voted; the ballot has exactly the lanes that voted true.
    unsigned votes = __ballot_sync(mask, predicate);
    unsigned voters = __ballot_sync(mask, 1);
    return votes == voters;
}
// The call site tells apart lanes that diverged to different __activemask() calls.
#define CUDACPU_STRINGIFY_(x) #x
#define CUDACPU_STRINGIFY(x) CUDACPU_STRINGIFY_(x)
#define __activemask() ::cudacpu::detail::warpActiveMask(__FILE__ ":" CUDACPU_STRINGIFY(__LINE__))

// Atomics on global and shared memory.
namespace cudacpu::detail {
template <class T, class F>
inline T atomicUpdate(T* address, F f)
{
    std::atomic_ref<T> ref(*address);
    T old = ref.load(std::memory_order_relaxed);
    while (!ref.compare_exchange_weak(old, f(old), std::memory_order_seq_cst, std::memory_order_relaxed)) {
    }
    return old;
}
} // namespace cudacpu::detail

#define CUDACPU_ATOMIC_ARITH(T)                                                                                        \
    inline T atomicAdd(T* a, T v)                                                                                      \
    {                                                                                                                  \
        return std::atomic_ref<T>(*a).fetch_add(v);                                                                    \
    }                                                                                                                  \
    inline T atomicExch(T* a, T v)                                                                                     \
    {                                                                                                                  \
        return std::atomic_ref<T>(*a).exchange(v);                                                                     \
    }
#define CUDACPU_ATOMIC_INTEGER(T)                                                                                      \
    CUDACPU_ATOMIC_ARITH(T)                                                                                            \
    inline T atomicAnd(T* a, T v)                                                                                      \
    {                                                                                                                  \
        return std::atomic_ref<T>(*a).fetch_and(v);                                                                    \
    }                                                                                                                  \
    inline T atomicOr(T* a, T v)                                                                                       \
    {                                                                                                                  \
        return std::atomic_ref<T>(*a).fetch_or(v);                                                                     \
    }                                                                                                                  \
    inline T atomicXor(T* a, T v)                                                                                      \
    {                                                                                                                  \
        return std::atomic_ref<T>(*a).fetch_xor(v);                                                                    \
    }                                                                                                                  \
    inline T atomicMin(T* a, T v)                                                                                      \
    {                                                                                                                  \
        return cudacpu::detail::atomicUpdate(a, [v](T o) { return std::min(o, v); });                                  \
    }                                                                                                                  \
    inline T atomicMax(T* a, T v)                                                                                      \
    {                                                                                                                  \
        return cudacpu::detail::atomicUpdate(a, [v](T o) { return std::max(o, v); });                                  \
    }                                                                                                                  \
    inline T atomicCAS(T* a, T compare, T v)                                                                           \
    {                                                                                                                  \
        std::atomic_ref<T>(*a).compare_exchange_strong(compare, v);                                                    \
        return compare;                                                                                                \
    }
CUDACPU_ATOMIC_INTEGER(int)
CUDACPU_ATOMIC_INTEGER(unsigned int)
CUDACPU_ATOMIC_INTEGER(unsigned long long)
CUDACPU_ATOMIC_ARITH(float)
CUDACPU_ATOMIC_ARITH(double)
inline long long atomicMin(long long* a, long long v)
{
    return cudacpu::detail::atomicUpdate(a, [v](long long o) { return std::min(o, v); });
}
inline long long atomicMax(long long* a, long long v)
{
    return cudacpu::detail::atomicUpdate(a, [v](long long o) { return std::max(o, v); });
}
inline int atomicSub(int* a, int v)
{
    return std::atomic_ref<int>(*a).fetch_sub(v);
}
inline unsigned int atomicSub(unsigned int* a, unsigned int v)
{
    return std::atomic_ref<unsigned int>(*a).fetch_sub(v);
}
#undef CUDACPU_ATOMIC_INTEGER
#undef CUDACPU_ATOMIC_ARITH

// Integer intrinsics.
inline int __popc(unsigned int x)
{
    return std::popcount(x);
}
inline int __popcll(unsigned long long x)
{
    return std::popcount(x);
}
inline int __clz(int x)
{
    return std::countl_zero(static_cast<unsigned int>(x));
}
inline int __clzll(long long x)
{
    return std::countl_zero(static_cast<unsigned long long>(x));
}
inline int __ffs(int x)
{
    return x == 0 ? 0 : std::countr_zero(static_cast<unsigned int>(x)) + 1;
}
inline int __ffsll(long long x)
{
    return x == 0 ? 0 : std::countr_zero(static_cast<unsigned long long>(x)) + 1;
}
inline unsigned int __brev(unsigned int x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
    x = ((x >> 8) & 0x00ff00ffu) | ((x & 0x00ff00ffu) << 8);
    return (x >> 16) | (x << 16);
}
inline unsigned long long __brevll(unsigned long long x)
{
    return (static_cast<unsigned long long>(__brev(static_cast<unsigned int>(x))) << 32) |
           __brev(static_cast<unsigned int>(x >> 32));
}
// Byte n of the result is byte (s >> 4n) & 7 of the eight bytes {y, x}, x being the low four.
inline unsigned int __byte_perm(unsigned int x, unsigned int y, unsigned int s)
{
    unsigned long long bytes = (static_cast<unsigned long long>(y) << 32) | x;
    unsigned int r = 0;
    for (int n = 0; n < 4; ++n) {
        unsigned int sel = (s >> (4 * n)) & 7u;
        r |= static_cast<unsigned int>((bytes >> (8 * sel)) & 0xffu) << (8 * n);
    }
    return r;
}
inline unsigned int __umulhi(unsigned int x, unsigned int y)
{
    return static_cast<unsigned int>((static_cast<unsigned long long>(x) * y) >> 32);
}
inline int __mulhi(int x, int y)
{
    return static_cast<int>((static_cast<long long>(x) * y) >> 32);
}
inline unsigned long long __umul64hi(unsigned long long x, unsigned long long y)
{
    return static_cast<unsigned long long>((static_cast<unsigned __int128>(x) * y) >> 64);
}
// 24-bit multiplies: the low 24 bits of each operand (sign-extended for __mul24), low 32 bits of the product.
inline int __mul24(int x, int y)
{
    long long a = static_cast<int>(static_cast<unsigned int>(x) << 8) >> 8;
    long long b = static_cast<int>(static_cast<unsigned int>(y) << 8) >> 8;
    return static_cast<int>(static_cast<unsigned int>(a * b));
}
inline unsigned int __umul24(unsigned int x, unsigned int y)
{
    return (x & 0xffffffu) * (y & 0xffffffu);
}

// Float intrinsics. The arithmetic ones round as every operation of a block does, to nearest: the
// stand-in runs blocks in the default floating-point environment.
inline float __fmaf_rn(float a, float b, float c)
{
    return std::fma(a, b, c);
}
inline float __frcp_rn(float x)
{
    return 1.0f / x;
}
// As on the hardware: for 2^126 < |y| < 2^128 the quotient is 0 (NaN for an infinite x).
inline float __fdividef(float x, float y)
{
    float ay = std::fabs(y);
    if (ay > 0x1p126f && ay < INFINITY)
        return std::isinf(x) ? NAN : 0.0f;
    return x / y;
}
// Clamps to [0, 1]; NaN gives 0.
inline float __saturatef(float x)
{
    return x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}
inline float __expf(float x)
{
    return std::exp(x);
}
inline float __logf(float x)
{
    return std::log(x);
}
inline float __powf(float x, float y)
{
    return std::pow(x, y);
}
inline float rsqrtf(float x)
{
    return 1.0f / std::sqrt(x);
}

namespace cudacpu::detail {
// Saturating conversion of an already rounded float: NaN gives 0.
template <class I>
inline I saturateToInteger(float r)
{
    if (std::isnan(r))
        return 0;
    constexpr float lo = static_cast<float>(std::numeric_limits<I>::min());
    constexpr float hiExclusive = std::is_signed_v<I> ? 0x1p31f : 0x1p32f;
    if (r <= lo)
        return std::numeric_limits<I>::min();
    if (r >= hiExclusive)
        return std::numeric_limits<I>::max();
    return static_cast<I>(r);
}
} // namespace cudacpu::detail

inline int __float2int_rn(float x)
{
    return cudacpu::detail::saturateToInteger<int>(cudacpu::detail::roundHalfToEven(x));
}
inline int __float2int_rz(float x)
{
    return cudacpu::detail::saturateToInteger<int>(std::trunc(x));
}
inline int __float2int_rd(float x)
{
    return cudacpu::detail::saturateToInteger<int>(std::floor(x));
}
inline int __float2int_ru(float x)
{
    return cudacpu::detail::saturateToInteger<int>(std::ceil(x));
}
inline unsigned int __float2uint_rn(float x)
{
    return cudacpu::detail::saturateToInteger<unsigned int>(cudacpu::detail::roundHalfToEven(x));
}
inline unsigned int __float2uint_rz(float x)
{
    return cudacpu::detail::saturateToInteger<unsigned int>(std::trunc(x));
}
inline unsigned int __float2uint_rd(float x)
{
    return cudacpu::detail::saturateToInteger<unsigned int>(std::floor(x));
}
inline unsigned int __float2uint_ru(float x)
{
    return cudacpu::detail::saturateToInteger<unsigned int>(std::ceil(x));
}
inline float __int2float_rn(int x)
{
    const unsigned int magnitude = x < 0 ? 0u - static_cast<unsigned int>(x) : static_cast<unsigned int>(x);
    const float r = cudacpu::detail::uintToFloatHalfToEven(magnitude);
    return x < 0 ? -r : r;
}
inline float __uint2float_rn(unsigned int x)
{
    return cudacpu::detail::uintToFloatHalfToEven(x);
}
inline int __float_as_int(float x)
{
    return std::bit_cast<int>(x);
}
inline unsigned int __float_as_uint(float x)
{
    return std::bit_cast<unsigned int>(x);
}
inline float __int_as_float(int x)
{
    return std::bit_cast<float>(x);
}
inline float __uint_as_float(unsigned int x)
{
    return std::bit_cast<float>(x);
}
inline long long __double_as_longlong(double x)
{
    return std::bit_cast<long long>(x);
}
inline double __longlong_as_double(long long x)
{
    return std::bit_cast<double>(x);
}

// fminf and fmaxf as the device language has them: a NaN operand yields the other (two NaNs give
// NaN), and -0 orders below +0, so that both are commutative: the minimum of +0 and -0 is -0 and the
// maximum +0, in either order, as a GPU computes them and as the compiler folds a constant call. In
// a baseline x86-64 build the C library's are calls, which give the second of two equal operands;
// the definitions below are for inlining only (gnu_inline), so an address taken still refers to the
// library's. fmin and fmax of doubles follow the same rule.
namespace cudacpu::detail {
template <class T>
inline T minimumOf(T a, T b)
{
    if (b != b) {
        return a;
    }
    if (a != a) {
        return b;
    }
    if (a == b) {
        return std::signbit(a) ? a : b;
    }
    return a < b ? a : b;
}
template <class T>
inline T maximumOf(T a, T b)
{
    if (b != b) {
        return a;
    }
    if (a != a) {
        return b;
    }
    if (a == b) {
        return std::signbit(a) ? b : a;
    }
    return a > b ? a : b;
}
} // namespace cudacpu::detail
extern "C" {
extern inline __attribute__((gnu_inline, always_inline)) float fminf(float a, float b) noexcept
{
    return cudacpu::detail::minimumOf(a, b);
}
extern inline __attribute__((gnu_inline, always_inline)) float fmaxf(float a, float b) noexcept
{
    return cudacpu::detail::maximumOf(a, b);
}
extern inline __attribute__((gnu_inline, always_inline)) double fmin(double a, double b) noexcept
{
    return cudacpu::detail::minimumOf(a, b);
}
extern inline __attribute__((gnu_inline, always_inline)) double fmax(double a, double b) noexcept
{
    return cudacpu::detail::maximumOf(a, b);
}
}

// fmin and fmax of two floats cannot follow that rule here: <math.h> brings the standard library's
// float overloads into the global namespace, which call the C library's, and a declaration of the same
// signature beside them is refused. The deleted overloads below make such a call ambiguous, so that it
// does not compile; a kernel writes fminf/fmaxf or min/max. (A kernel calling std::fmin/std::fmax, or
// ::fmin/::fmax, reaches the library's too: scripts/check-kernel-spellings.sh refuses those spellings.)
namespace cudacpu::refused {
float fmin(float, float) = delete;
float fmax(float, float) = delete;
} // namespace cudacpu::refused
using namespace cudacpu::refused;

// min/max overloads of the device language. Integers: int, long and long long with their unsigned
// forms; a signed and an unsigned operand of one width compare as unsigned. Operands of different
// widths match no overload better than the others, so such a call is ambiguous and does not compile, as
// under nvcc. Floats follow fminf/fmaxf (a NaN operand yields the other; -0 orders below +0); a float
// and a double compare as doubles.
#define CUDACPU_INTEGER_MIN_MAX(R, A, B)                                                                               \
    inline R min(A a, B b)                                                                                             \
    {                                                                                                                  \
        return static_cast<R>(a) < static_cast<R>(b) ? static_cast<R>(a) : static_cast<R>(b);                          \
    }                                                                                                                  \
    inline R max(A a, B b)                                                                                             \
    {                                                                                                                  \
        return static_cast<R>(a) > static_cast<R>(b) ? static_cast<R>(a) : static_cast<R>(b);                          \
    }
#define CUDACPU_INTEGER_MIN_MAX_OF_WIDTH(S, U)                                                                         \
    CUDACPU_INTEGER_MIN_MAX(S, S, S)                                                                                   \
    CUDACPU_INTEGER_MIN_MAX(U, U, U)                                                                                   \
    CUDACPU_INTEGER_MIN_MAX(U, S, U)                                                                                   \
    CUDACPU_INTEGER_MIN_MAX(U, U, S)
CUDACPU_INTEGER_MIN_MAX_OF_WIDTH(int, unsigned int)
CUDACPU_INTEGER_MIN_MAX_OF_WIDTH(long, unsigned long)
CUDACPU_INTEGER_MIN_MAX_OF_WIDTH(long long, unsigned long long)
#undef CUDACPU_INTEGER_MIN_MAX_OF_WIDTH
#undef CUDACPU_INTEGER_MIN_MAX
inline float min(float a, float b)
{
    return fminf(a, b);
}
inline float max(float a, float b)
{
    return fmaxf(a, b);
}
inline double min(double a, double b)
{
    return fmin(a, b);
}
inline double max(double a, double b)
{
    return fmax(a, b);
}
inline double min(float a, double b)
{
    return fmin(static_cast<double>(a), b);
}
inline double max(float a, double b)
{
    return fmax(static_cast<double>(a), b);
}
inline double min(double a, float b)
{
    return fmin(a, static_cast<double>(b));
}
inline double max(double a, float b)
{
    return fmax(a, static_cast<double>(b));
}

// Read-only cached load.
template <class T>
inline T __ldg(const T* p)
{
    return *p;
}
