// Random programs of streams, events, the legacy stream, copies of every kind, fills and launches
// (grids that spin until all their blocks have arrived, within each device's reported room), on
// one device or two, against a model of CUDA's ordering rules written here from the rules alone:
// each operation follows the one before it on its stream; the legacy stream's work follows the
// earlier work of its device's blocking streams, and theirs the legacy stream's earlier work; a
// wait follows the record its event held. The generator keeps every program free of races under
// those rules (where two operations touch the same memory unordered, it orders them through an
// event), so the model's values are those of running the operations in the order they were
// issued. Every value must match, and an operation whose predecessors are done must complete
// within a bound while a grid spins on a closed gate (opened at the end) and long copies run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "host_flag.h"
#include "test_kernels.h"

namespace {

using TestSupport::HostFlag;
using Clock = std::vector<std::uint32_t>; // per stream: the last of its operations that came before

constexpr int kInts = 256;                        // ints of each small buffer
constexpr int kRowInts = 16;                      // a small buffer as 16 rows of 16 ints, for 2D copies
constexpr std::size_t kLongCopyBytes = 8 << 20;   // the long copies' buffers
constexpr auto kBound = std::chrono::seconds(60); // a hang guard: an ungated stream ends in far less

#if defined(NDEBUG) && !defined(__SANITIZE_THREAD__)
constexpr int kPrograms = 40;
constexpr int kOperations = 200;
#else
constexpr int kPrograms = 6;
constexpr int kOperations = 60;
#endif

enum class StreamKind { Legacy, Blocking, NonBlocking };

struct ModelStream {
    cudaStream_t handle = nullptr;
    int device = 0;
    StreamKind kind = StreamKind::Legacy;
    Clock clock; // of its last operation
};

struct Access {
    int stream;
    std::uint32_t op;
};

// Memory the program uses: a small device buffer, pinned host memory, or one of the long copies'
// buffers, whose values the model does not follow.
struct ModelBuffer {
    int* data = nullptr;
    bool host = false;
    bool tracked = true;
    std::vector<int> values;
    std::vector<Access> writes; // the last write (at most one)
    std::vector<Access> reads;  // since it
};

class Program {
public:
    Program(std::uint32_t seed, int devices)
        : m_random(seed)
        , m_devices(devices)
    {
    }
    ~Program() { release(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void run()
    {
        build();
        for (int i = 0; i < kOperations && !::testing::Test::HasFailure(); ++i) {
            issueOne();
            if (pick(8) == 0)
                checkBound(pick(static_cast<int>(m_streams.size())));
        }
        for (auto& gate : m_gates)
            gate->release();
        for (int d = 0; d < m_devices; ++d) {
            ASSERT_CUDA_OK(cudaSetDevice(d));
            ASSERT_CUDA_OK(cudaDeviceSynchronize());
        }
        ASSERT_CUDA_OK(cudaSetDevice(0));
        for (auto& gate : m_gates)
            EXPECT_FALSE(gate->expired()) << "a grid within the room waited for the gate's";
        EXPECT_FALSE(m_giveUp->expired()) << "a grid within the room did not run at once";
        for (std::size_t b = 0; b < m_buffers.size(); ++b) {
            const ModelBuffer& buffer = m_buffers[b];
            if (!buffer.tracked)
                continue;
            std::vector<int> got(kInts);
            ASSERT_CUDA_OK(cudaMemcpy(got.data(), buffer.data, kInts * sizeof(int), cudaMemcpyDefault));
            EXPECT_EQ(buffer.values, got) << "buffer " << b;
        }
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    void build()
    {
        for (int d = 0; d < m_devices; ++d) {
            ASSERT_CUDA_OK(cudaSetDevice(d));
            cudaDeviceProp p{};
            ASSERT_CUDA_OK(cudaGetDeviceProperties(&p, d));
            m_rooms.push_back(p.multiProcessorCount * p.maxBlocksPerMultiProcessor);
            addStream(d, StreamKind::Legacy);
            for (const StreamKind kind :
                 {StreamKind::Blocking, StreamKind::Blocking, StreamKind::NonBlocking, StreamKind::NonBlocking}) {
                addStream(d, kind);
            }
        }
        for (ModelStream& s : m_streams)
            s.clock.assign(m_streams.size(), 0);
        for (int b = 0; b < 6; ++b)
            addBuffer(false);
        for (int b = 0; b < 3; ++b)
            addBuffer(true);
        for (int b = 0; b < 2; ++b) {
            ModelBuffer buffer;
            buffer.tracked = false;
            ASSERT_CUDA_OK(cudaMalloc(&buffer.data, kLongCopyBytes));
            m_buffers.push_back(std::move(buffer));
        }
        m_giveUp = std::make_unique<HostFlag>();
        m_lastSpin.assign(m_devices, {-1, 0});
        m_gateBlocks.assign(m_devices, 0);
        // A gate on some devices: a grid on a stream of its own spinning until the end, holding
        // part of the device's room.
        for (int d = 0; d < m_devices; ++d) {
            if (m_rooms[d] < 2 || pick(2) == 0)
                continue;
            const int s = streamOf(d, pick(5));
            const int blocks = 1 + pick(m_rooms[d] - 1);
            m_gates.push_back(std::make_unique<HostFlag>());
            ASSERT_CUDA_OK(cudaSetDevice(d));
            ASSERT_CUDA_OK(testkernels::waitForFlag(m_gates.back()->device(), blocks, 1, handle(s)));
            m_gateBlocks[d] = blocks;
            m_gated.push_back(stamp(s, predecessorsOf(s)));
        }
    }

    void addStream(int device, StreamKind kind)
    {
        ModelStream s;
        s.device = device;
        s.kind = kind;
        if (kind != StreamKind::Legacy) {
            ASSERT_CUDA_OK(cudaStreamCreateWithFlags(&s.handle, kind == StreamKind::Blocking ? cudaStreamDefault
                                                                                             : cudaStreamNonBlocking));
        }
        m_streams.push_back(s);
    }

    void addBuffer(bool host)
    {
        ModelBuffer buffer;
        buffer.host = host;
        std::vector<int> start(kInts);
        for (int& v : start)
            v = static_cast<int>(m_random());
        if (host) {
            ASSERT_CUDA_OK(cudaHostAlloc(&buffer.data, kInts * sizeof(int), cudaHostAllocDefault));
            std::memcpy(buffer.data, start.data(), kInts * sizeof(int));
        } else {
            ASSERT_CUDA_OK(cudaMalloc(&buffer.data, kInts * sizeof(int)));
            ASSERT_CUDA_OK(cudaMemcpy(buffer.data, start.data(), kInts * sizeof(int), cudaMemcpyHostToDevice));
        }
        buffer.values = start;
        m_buffers.push_back(std::move(buffer));
    }

    void release()
    {
        for (auto& gate : m_gates)
            gate->release();
        if (m_giveUp)
            m_giveUp->release();
        cudaDeviceSynchronize();
        for (ModelStream& s : m_streams) {
            if (s.handle != nullptr)
                cudaStreamDestroy(s.handle);
        }
        for (cudaEvent_t e : m_events)
            cudaEventDestroy(e);
        for (ModelBuffer& b : m_buffers)
            b.host ? cudaFreeHost(b.data) : cudaFree(b.data);
        cudaSetDevice(0);
    }

    int streamOf(int device, int index) const { return device * 5 + index; }
    cudaStream_t handle(int s) const { return m_streams[s].handle; }

    // The model's ordering rules: the clocks an operation issued now on stream `s` follows.
    Clock predecessorsOf(int s) const
    {
        const ModelStream& stream = m_streams[s];
        Clock clock = stream.clock;
        for (std::size_t o = 0; o < m_streams.size(); ++o) {
            const ModelStream& other = m_streams[o];
            if (other.device != stream.device || static_cast<int>(o) == s)
                continue;
            const bool orders = (stream.kind == StreamKind::Legacy && other.kind == StreamKind::Blocking) ||
                                (stream.kind == StreamKind::Blocking && other.kind == StreamKind::Legacy);
            if (orders)
                join(clock, other.clock);
        }
        return clock;
    }

    static void join(Clock& into, const Clock& from)
    {
        for (std::size_t i = 0; i < into.size(); ++i)
            into[i] = std::max(into[i], from[i]);
    }

    // Makes an operation on `s` that follows `clock`; returns its access.
    Access stamp(int s, Clock clock)
    {
        ++clock[s];
        m_streams[s].clock = clock;
        return {s, clock[s]};
    }

    bool follows(const Clock& clock, const Access& a) const { return clock[a.stream] >= a.op; }

    bool gated(const Clock& clock) const
    {
        return std::any_of(m_gated.begin(), m_gated.end(), [&](const Access& g) { return follows(clock, g); });
    }

    // Orders stream `s` after `a` through an event recorded on a's stream, unless it follows it.
    void orderAfter(int s, const Access& a)
    {
        if (follows(predecessorsOf(s), a))
            return;
        cudaEvent_t e = nullptr;
        ASSERT_CUDA_OK(cudaEventCreateWithFlags(&e, pick(2) == 0 ? cudaEventDisableTiming : cudaEventDefault));
        m_events.push_back(e);
        ASSERT_CUDA_OK(cudaSetDevice(m_streams[a.stream].device));
        ASSERT_CUDA_OK(cudaEventRecord(e, handle(a.stream)));
        const Clock recorded = predecessorsOf(a.stream);
        stamp(a.stream, recorded);
        ASSERT_CUDA_OK(cudaSetDevice(m_streams[s].device));
        ASSERT_CUDA_OK(cudaStreamWaitEvent(handle(s), e, 0));
        Clock waited = predecessorsOf(s);
        join(waited, m_streams[a.stream].clock);
        stamp(s, waited);
    }

    // Orders stream `s` after what an access of `buffer` must follow, then records the access.
    Access touch(int s, ModelBuffer& reading, ModelBuffer& writing)
    {
        for (const Access& a : reading.writes)
            orderAfter(s, a);
        for (const Access& a : writing.writes)
            orderAfter(s, a);
        for (const Access& a : writing.reads)
            orderAfter(s, a);
        const Access op = stamp(s, predecessorsOf(s));
        if (&reading != &writing)
            reading.reads.push_back(op);
        writing.writes = {op};
        writing.reads.clear();
        return op;
    }

    int smallBuffer(bool host)
    {
        std::vector<int> of;
        for (std::size_t b = 0; b < m_buffers.size(); ++b) {
            if (m_buffers[b].tracked && m_buffers[b].host == host)
                of.push_back(static_cast<int>(b));
        }
        return of[static_cast<std::size_t>(pick(static_cast<int>(of.size())))];
    }

    void issueOne()
    {
        const int s = pick(static_cast<int>(m_streams.size()));
        ASSERT_CUDA_OK(cudaSetDevice(m_streams[s].device));
        const int from = pick(kInts), count = 1 + pick(kInts - from), to = pick(kInts - count + 1);
        switch (pick(10)) {
        case 0: { // a fill of part of a device buffer
            ModelBuffer& b = m_buffers[smallBuffer(false)];
            const int byte = pick(256);
            touch(s, b, b);
            ASSERT_CUDA_OK(cudaMemsetAsync(b.data + from, byte, count * sizeof(int), handle(s)));
            std::fill_n(b.values.begin() + from, count, static_cast<int>(0x01010101u * static_cast<unsigned>(byte)));
            break;
        }
        case 1: { // a 2D fill of rows of a device buffer
            ModelBuffer& b = m_buffers[smallBuffer(false)];
            const int width = 1 + pick(kRowInts), rows = 1 + pick(kInts / kRowInts), byte = pick(256);
            touch(s, b, b);
            ASSERT_CUDA_OK(
                cudaMemset2DAsync(b.data, kRowInts * sizeof(int), byte, width * sizeof(int), rows, handle(s)));
            for (int r = 0; r < rows; ++r)
                std::fill_n(b.values.begin() + r * kRowInts, width, static_cast<int>(0x01010101u * unsigned(byte)));
            break;
        }
        case 2:
        case 3: { // a copy between small buffers, device or pinned host memory, any kind
            const bool hostFrom = pick(3) == 0, hostTo = pick(3) == 0;
            const int a = smallBuffer(hostFrom), b = smallBuffer(hostTo);
            if (a == b)
                return;
            const cudaMemcpyKind kinds[2][2] = {{cudaMemcpyDeviceToDevice, cudaMemcpyDeviceToHost},
                                                {cudaMemcpyHostToDevice, cudaMemcpyHostToHost}};
            const cudaMemcpyKind kind = pick(4) == 0 ? cudaMemcpyDefault : kinds[hostFrom][hostTo];
            touch(s, m_buffers[a], m_buffers[b]);
            ASSERT_CUDA_OK(cudaMemcpyAsync(m_buffers[b].data + to, m_buffers[a].data + from, count * sizeof(int), kind,
                                           handle(s)));
            std::copy_n(m_buffers[a].values.begin() + from, count, m_buffers[b].values.begin() + to);
            break;
        }
        case 4: { // a 2D copy of a box of rows between device buffers
            const int a = smallBuffer(false), b = smallBuffer(false);
            if (a == b)
                return;
            const int width = 1 + pick(kRowInts), rows = 1 + pick(kInts / kRowInts);
            touch(s, m_buffers[a], m_buffers[b]);
            const std::size_t pitch = kRowInts * sizeof(int);
            ASSERT_CUDA_OK(cudaMemcpy2DAsync(m_buffers[b].data, pitch, m_buffers[a].data, pitch, width * sizeof(int),
                                             rows, cudaMemcpyDeviceToDevice, handle(s)));
            for (int r = 0; r < rows; ++r) {
                std::copy_n(m_buffers[a].values.begin() + r * kRowInts, width,
                            m_buffers[b].values.begin() + r * kRowInts);
            }
            break;
        }
        case 5: { // from pageable memory, which the host changes as soon as the call returns
            ModelBuffer& b = m_buffers[smallBuffer(false)];
            std::vector<int> source(count);
            for (int& v : source)
                v = static_cast<int>(m_random());
            touch(s, b, b);
            ASSERT_CUDA_OK(
                cudaMemcpyAsync(b.data + to, source.data(), count * sizeof(int), cudaMemcpyHostToDevice, handle(s)));
            std::copy(source.begin(), source.end(), b.values.begin() + to);
            std::fill(source.begin(), source.end(), -7);
            break;
        }
        case 6: { // into pageable memory, which the call waits for: read at once
            ModelBuffer& b = m_buffers[smallBuffer(false)];
            // An event that orders the read records the current end of the access's stream.
            const auto isGated = [this](const Access& a) { return gated(predecessorsOf(a.stream)); };
            if (gated(predecessorsOf(s)) || std::any_of(b.writes.begin(), b.writes.end(), isGated) ||
                std::any_of(b.reads.begin(), b.reads.end(), isGated)) {
                return;
            }
            std::vector<int> got(count, -7);
            touch(s, b, b);
            ASSERT_CUDA_OK(
                cudaMemcpyAsync(got.data(), b.data + from, count * sizeof(int), cudaMemcpyDeviceToHost, handle(s)));
            EXPECT_EQ(std::vector<int>(b.values.begin() + from, b.values.begin() + from + count), got)
                << "read into pageable memory";
            break;
        }
        case 7: { // a kernel: each block of a buffer reversed into another
            const int a = smallBuffer(false), b = smallBuffer(false);
            if (a == b)
                return;
            const int block = 32 << pick(4);
            touch(s, m_buffers[a], m_buffers[b]);
            ASSERT_CUDA_OK(testkernels::reverseBlocks(m_buffers[a].data, m_buffers[b].data, kInts, block, handle(s)));
            for (int i = 0; i < kInts; ++i)
                m_buffers[b].values[i] = m_buffers[a].values[i / block * block + block - 1 - i % block];
            break;
        }
        case 8: { // a grid whose blocks all wait for each other, within the room the gate leaves
            const int device = m_streams[s].device;
            const int room = m_rooms[device] - m_gateBlocks[device];
            ModelBuffer& b = m_buffers[smallBuffer(false)];
            // One such grid of a device at a time: two could share its room between them.
            if (m_lastSpin[device].stream >= 0)
                orderAfter(s, m_lastSpin[device]);
            touch(s, b, b);
            ASSERT_CUDA_OK(cudaMemsetAsync(b.data, 0, sizeof(int), handle(s)));
            const int blocks = 1 + pick(room);
            m_lastSpin[device] = stamp(s, predecessorsOf(s));
            b.writes = {m_lastSpin[device]};
            ASSERT_CUDA_OK(testkernels::arriveAndSpin(b.data, m_giveUp->device(), blocks, 32, handle(s)));
            b.values[0] = blocks;
            break;
        }
        case 9: { // a long copy
            ModelBuffer& a = m_buffers[m_buffers.size() - 2];
            ModelBuffer& b = m_buffers[m_buffers.size() - 1];
            const bool forth = pick(2) == 0;
            touch(s, forth ? a : b, forth ? b : a);
            ASSERT_CUDA_OK(cudaMemcpyAsync((forth ? b : a).data, (forth ? a : b).data, kLongCopyBytes,
                                           cudaMemcpyDeviceToDevice, handle(s)));
            break;
        }
        }
    }

    // Unless stream `s` is held behind a gate, its work completes within the bound.
    void checkBound(int s)
    {
        if (gated(predecessorsOf(s)))
            return;
        cudaEvent_t e = nullptr;
        ASSERT_CUDA_OK(cudaEventCreateWithFlags(&e, cudaEventDisableTiming));
        m_events.push_back(e);
        ASSERT_CUDA_OK(cudaSetDevice(m_streams[s].device));
        ASSERT_CUDA_OK(cudaEventRecord(e, handle(s)));
        stamp(s, predecessorsOf(s));
        const auto end = std::chrono::steady_clock::now() + kBound;
        cudaError_t state;
        while ((state = cudaEventQuery(e)) == cudaErrorNotReady && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        EXPECT_EQ(cudaSuccess, state) << "the work of stream " << s << ", which waits for no gate, did not complete";
    }

    std::mt19937 m_random;
    const int m_devices;
    std::vector<int> m_rooms;
    std::vector<int> m_gateBlocks;
    std::vector<ModelStream> m_streams;
    std::vector<ModelBuffer> m_buffers;
    std::vector<cudaEvent_t> m_events;
    std::vector<std::unique_ptr<HostFlag>> m_gates;
    std::vector<Access> m_gated; // the gates' grids
    std::vector<Access> m_lastSpin;
    std::unique_ptr<HostFlag> m_giveUp;
};

class StreamOrderProperty : public GpuTest {};

TEST_F(StreamOrderProperty, RandomProgramsMatchTheModelAndCompleteBesideGatesAndLongCopies)
{
    // CUDACPU_PROPERTY_SEED repeats a run whose seed a failure printed.
    const char* given = std::getenv("CUDACPU_PROPERTY_SEED");
    const std::uint32_t first =
        given != nullptr ? static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    for (int p = 0; p < kPrograms && !HasFailure(); ++p) {
        const std::uint32_t seed = first + static_cast<std::uint32_t>(p);
        const int devices = 1 + static_cast<int>(seed % 2);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(devices) + " device(s)");
        cudacpu::testing::setDeviceCount(devices);
        {
            Program program(seed, devices);
            program.run();
        }
        cudacpu::testing::reset();
    }
}

} // namespace
