// The CUDA decode path: every kernel instance against the CPU decoder, missing rows, the host
// checks with their results and details, injected runtime failures and the asynchronous mode.
// Runs through the CPU stand-in; with the real runtime the tests skip on a machine without a device.
#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "DecodeRunner.h"
#include "DetailWord.h"
#include "DruFrameBuilder.h"
#include "gpu_test_support.h"
#include "holva_dru.h"

#if defined(CUDACPU_STANDIN)
#include "cudacpu/testing.h"
#endif

using namespace TestSupport;
using dru::CudaEntryDetail;
using dru::CudaLaunchDetail;

namespace {

constexpr uint8_t kMaxSourceBits[12] = {12, 12, 13, 16, 15, 15, 12, 10, 8, 12, 10, 14};
constexpr uint32_t kHvs0 = 0x48565330;

using CudaDecode = GpuTest;

// A decode context with the stream, parameter buffer and device buffers a decode needs. The
// buffers carry 8 bytes of slack so that misaligned and short variants can be carved from them.
struct DeviceDecode {
    holva_dru_decode_ctx* ctx = nullptr;
    // Kept apart from ctx because a context can come back with a non-OK result and still be
    // usable. The missing-rows test gets CORRUPTED_BITSTREAM here and then decodes successfully.
    int32_t contextResult = 0;
    cudaStream_t stream = nullptr;
    void* parameters = nullptr;
    uint8_t* input = nullptr;
    uint8_t* output = nullptr;
    // The three sizes exclude the 8 bytes of slack. run passes exactly these sizes, so the slack
    // is touched only by variants that shift a pointer, such as parameters + 2 or output + 2.
    uint64_t parameterSize = 0;
    uint64_t frameSize = 0;
    uint64_t outputSize = 0;

    // The context is made for a single part, which run later decodes as part 0. parameterFlags
    // defaults to mapped pinned memory. UnmappedParameterBufferIsRefused passes
    // cudaHostAllocDefault to get pinned memory without a device mapping.
    DeviceDecode(const std::vector<uint8_t>& frame, uint32_t type, unsigned parameterFlags = cudaHostAllocMapped)
    {
        contextResult = holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), type, 1);
        // When creation fails outright, nothing is allocated. The destructor then hands null
        // pointers and a null context to the free calls.
        if (ctx == nullptr)
            return;
        uint32_t width = 0, height = 0;
        // The output size comes from the image size the context reports, not from the frame's
        // plane width.
        holva_dru_decode_image_size(ctx, &width, &height);
        outputSize = holva_dru_decode_sizeof_output_buffer(type, width, height);
        parameterSize = holva_dru_decode_cuda_sizeof_parameter_buffer(ctx);
        frameSize = frame.size();
        EXPECT_EQ(cudaStreamCreate(&stream), cudaSuccess);
        EXPECT_EQ(cudaHostAlloc(&parameters, parameterSize + 8, parameterFlags), cudaSuccess);
        EXPECT_EQ(cudaMalloc(&input, frameSize + 8), cudaSuccess);
        // Only the frame bytes are copied. The 8 slack bytes of the input stay unset.
        EXPECT_EQ(cudaMemcpy(input, frame.data(), frameSize, cudaMemcpyHostToDevice), cudaSuccess);
        EXPECT_EQ(cudaMalloc(&output, outputSize + 8), cudaSuccess);
        // The 0xA5 fill, slack included, makes bytes the decoder never writes differ from decoded
        // zeros. The asynchronous test relies on it to see that nothing was written yet.
        EXPECT_EQ(cudaMemset(output, 0xA5, outputSize + 8), cudaSuccess);
    }
    ~DeviceDecode()
    {
        // Synchronizing first lets a decode queued by run(false) finish before the buffers it
        // reads and writes are freed below.
        if (stream != nullptr)
            cudaStreamSynchronize(stream), cudaStreamDestroy(stream);
        cudaFreeHost(parameters);
        cudaFree(input);
        cudaFree(output);
        holva_dru_decode_destroy(ctx);
    }

    // Decodes part 0 on device 0. With synchronous false the call returns once the work is queued,
    // as AsynchronousCallReturnsOnceQueued checks.
    int32_t run(bool synchronous = true)
    {
        return holva_dru_decode_cuda_do(ctx, 0, stream, parameters, parameterSize, input, frameSize, output, outputSize,
                                        synchronous);
    }
    std::vector<uint8_t> image() const
    {
        std::vector<uint8_t> host(outputSize);
        // Copies back outputSize bytes only, so the slack pattern never reaches the compared
        // image.
        EXPECT_EQ(cudaMemcpy(host.data(), output, outputSize, cudaMemcpyDeviceToHost), cudaSuccess);
        return host;
    }
};

// Plane widths whose image rows the device packers store in whole units.
bool deviceStoresWidth(uint32_t type, uint32_t planeWidth)
{
    // Types 0, 1 and 6 need a plane width divisible by 4, and types 2 and 10 need one divisible by
    // 8; all other types take any width. For example, type 2 at width 20 gives 20 % 8 = 4, so the
    // device must refuse the width even when the CPU decodes it.
    if (type == 0 || type == 1 || type == 6)
        return planeWidth % 4 == 0;
    if (type == 2 || type == 10)
        return planeWidth % 8 == 0;
    return true;
}

// An output type, plus whether the frame header carries kHvs0 as its profile. kInstances lists
// each of the types 0 to 11 once, and types 0 and 5 a second time with kHvs0: 14 instances.
struct Instance {
    uint32_t type;
    bool hvs0;
};
constexpr Instance kInstances[] = {{0, false}, {0, true},  {1, false},  {2, false}, {3, false},
                                   {4, false}, {5, false}, {5, true},   {6, false}, {7, false},
                                   {8, false}, {9, false}, {10, false}, {11, false}};

TEST_F(CudaDecode, EveryInstanceEqualsTheCpuDecoder)
{
    // Indexed by seed % 4, so successive frames cycle through the four group codings.
    const EncodeOptions codings[] = {{GroupCoding::Auto, true},
                                     {GroupCoding::Explicit, true},
                                     {GroupCoding::Raw, true},
                                     {GroupCoding::Table, false}};
    // seed grows before every frame, so each of the 14 × 5 frames differs. Its parity picks 300 or
    // 4 as makePlanes' last argument, and seed % 3 == 0 picks layout 1. For the first frame, seed
    // 2 gives 300, layout 0 and codings[2], the raw coding.
    uint32_t seed = 1;
    for (const Instance& instance : kInstances) {
        const uint8_t bits = kMaxSourceBits[instance.type];
        // Plane width 4 gives one short group per row (type 7: rows of 12 bytes, the last word partial).
        for (uint32_t width : {4u, 16u, 20u, 24u, 64u}) {
            ++seed;
            const Planes planes = makePlanes(width, 3, bits, seed, seed % 2 ? 300 : 4);
            FrameBuilder builder = FrameBuilder::fromPlanes(planes, bits, seed % 3 == 0 ? 1 : 0, codings[seed % 4]);
            builder.header.profile = instance.hvs0 ? kHvs0 : 0;
            const std::vector<uint8_t> frame = builder.build().bytes;
            const std::string where = "type " + std::to_string(instance.type) + (instance.hvs0 ? " HVS0" : "") +
                                      " plane width " + std::to_string(width);
            const DecodeRun cpu = decodeFrame(frame, instance.type);
            // The device is tried only for frames the CPU context accepts, so a width the type
            // rejects during parsing is never compared.
            if (cpu.contextResult != HOLVA_DRU_OK)
                continue; // a width the type refuses altogether
            DeviceDecode device(frame, instance.type);
            // For a width the device cannot store, the device context is still created, but the
            // decode itself must refuse with FILE_NOT_SUPPORTED instead of writing a partial
            // image.
            if (!deviceStoresWidth(instance.type, width)) {
                EXPECT_EQ(device.run(), HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED) << where;
                continue;
            }
            ASSERT_EQ(device.run(), HOLVA_DRU_OK) << where;
            EXPECT_EQ(device.image(), cpu.image) << where;
        }
    }
}

TEST_F(CudaDecode, MissingRowsDecodeAsZerosAndTheCallSucceeds)
{
    const Planes planes = makePlanes(32, 4, 16, 9);
    Frame frame = FrameBuilder::fromPlanes(planes, 16).build();
    // The frame must still open, with CORRUPTED_BITSTREAM as the context result, and the CPU and
    // device decodes must agree.
    dropChunk(frame, 6); // plane 1, row 2
    const DecodeRun cpu = decodeFrame(frame.bytes, HOLVA_DRU_IMAGE_16BIT);
    ASSERT_EQ(cpu.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);

    DeviceDecode device(frame.bytes, HOLVA_DRU_IMAGE_16BIT);
    ASSERT_EQ(device.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    // The device call succeeds even though the context reported a corrupted bitstream.
    ASSERT_EQ(device.run(), HOLVA_DRU_OK);
    // Copying the CPU run keeps its geometry, so planeRowOf16BitImage reads the device image with
    // the same layout.
    DecodeRun gpu = cpu;
    gpu.image = device.image();
    EXPECT_EQ(gpu.image, cpu.image);
    EXPECT_EQ(planeRowOf16BitImage(gpu, 1, 2), std::vector<uint16_t>(32, 0));
    // With width 32, row r of a plane is samples 32r to 32r + 31. Row 1 is samples 32 to 63, which
    // shows that the row beside the dropped one decodes intact.
    EXPECT_EQ(planeRowOf16BitImage(gpu, 1, 1),
              std::vector<uint16_t>(planes[1].samples.begin() + 32, planes[1].samples.begin() + 64));
}

TEST(CudaBufferSizes, ParameterAndRecommendedInputSizes)
{
    const Planes planes = makePlanes(20, 3, 12, 4);
    // All-raw groups with no table give a frame of the largest size, which the recommended input
    // size must match exactly.
    const std::vector<uint8_t> rawFrame =
        FrameBuilder::fromPlanes(planes, 12, 0, {GroupCoding::Raw, false}).build().bytes;
    holva_dru_decode_ctx* ctx = nullptr;
    ASSERT_EQ(holva_dru_decode_ctx_new(&ctx, rawFrame.data(), rawFrame.size(), HOLVA_DRU_IMAGE_16BIT, 1), 0);
    // 4 × 3 × 4 = 48 bytes expected for this three-row frame.
    EXPECT_EQ(holva_dru_decode_cuda_sizeof_parameter_buffer(ctx), 4u * 3 * 4);
    // 53 + 32 h + 4 h ceil(w/16) (2 b + 1): exactly a frame whose every group is raw.
    EXPECT_EQ(holva_dru_decode_cuda_recommended_sizeof_input_buffer(ctx), 53u + 96 + 4 * 3 * 2 * 25);
    // For w = 20, b = 12 and h = 3: ceil(20 / 16) = 2 and 2b + 1 = 25, so the size is 53 + 96 +
    // 600 = 749 bytes, which is the size of the raw frame.
    EXPECT_EQ(holva_dru_decode_cuda_recommended_sizeof_input_buffer(ctx), rawFrame.size());
    holva_dru_decode_destroy(ctx);
    // A null context yields 0 from both size queries rather than an error code.
    EXPECT_EQ(holva_dru_decode_cuda_sizeof_parameter_buffer(nullptr), 0u);
    EXPECT_EQ(holva_dru_decode_cuda_recommended_sizeof_input_buffer(nullptr), 0u);

    // One-sample-wide planes of 2^24 rows: the recommended size passes 2^31 and stays exact.
    FrameBuilder tall = FrameBuilder::empty(1, 1u << 24, 16);
    // With every row missing, creation reports CORRUPTED_BITSTREAM but still returns a context
    // that the size query can use.
    const std::vector<uint8_t> header = tall.build().bytes;
    ASSERT_EQ(holva_dru_decode_ctx_new(&ctx, header.data(), header.size(), HOLVA_DRU_IMAGE_16BIT, 1),
              HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    // For w = 1, b = 16 and h = 2^24: 53 + 536,870,912 + 2,214,592,512 = 2,751,463,477. That is
    // above 2^31, which is why the expected value is computed in 64-bit arithmetic.
    EXPECT_EQ(holva_dru_decode_cuda_recommended_sizeof_input_buffer(ctx), 53u + (32u << 24) + 4ull * (1u << 24) * 33);
    holva_dru_decode_destroy(ctx);
}

// One refused call: a name for the test, a call that changes one argument of an otherwise valid
// decode, the expected result, and the expected detail word.
struct HostCheckCase {
    const char* name;
    std::function<int32_t(DeviceDecode&)> call;
    int32_t code;
    uint64_t detail; // 0: not checked
};

// Always passes the prepared context and input pointer with synchronous set to true, so a case can
// vary only the device, parameters, sizes, output and stream.
int32_t callWith(DeviceDecode& d, int32_t device, void* parameters, uint64_t parameterSize, uint64_t inputSize,
                 void* output, uint64_t outputSize, cudaStream_t stream)
{
    return holva_dru_decode_cuda_do(d.ctx, device, stream, parameters, parameterSize, d.input, inputSize, output,
                                    outputSize, true);
}

const HostCheckCase kHostChecks[] = {
    {"DeviceMinusOne",
     [](DeviceDecode& d) {
         return callWith(d, -1, d.parameters, d.parameterSize, d.frameSize, d.output, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID, detailWord(CudaEntryDetail::DeviceIndex)},
    {"DevicePastTheCount",
     [](DeviceDecode& d) {
         // Index n is one past the last valid device. If the count query fails, n stays 0.
         int n = 0;
         cudaGetDeviceCount(&n);
         return callWith(d, n, d.parameters, d.parameterSize, d.frameSize, d.output, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID, detailWord(CudaEntryDetail::DeviceIndex)},
    {"NullStream",
     [](DeviceDecode& d) {
         return callWith(d, 0, d.parameters, d.parameterSize, d.frameSize, d.output, d.outputSize, nullptr);
     },
     HOLVA_DRU_ERROR_INVALID_ARGUMENTS, 0},
    {"NullContext",
     [](DeviceDecode& d) {
         return holva_dru_decode_cuda_do(nullptr, 0, d.stream, d.parameters, d.parameterSize, d.input, d.frameSize,
                                         d.output, d.outputSize, true);
     },
     HOLVA_DRU_ERROR_INVALID_ARGUMENTS, 0},
    {"ParameterBufferOneByteShort",
     [](DeviceDecode& d) {
         return callWith(d, 0, d.parameters, d.parameterSize - 1, d.frameSize, d.output, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, detailWord(CudaEntryDetail::ParameterBufferTooSmall)},
    {"ParameterBufferMisaligned",
     [](DeviceDecode& d) {
         // parameters + 2 with the full size still ends inside the 8 bytes of slack, so only the
         // alignment is wrong.
         return callWith(d, 0, static_cast<uint8_t*>(d.parameters) + 2, d.parameterSize, d.frameSize, d.output,
                         d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_INVALID_ARGUMENTS, detailWord(CudaEntryDetail::ParameterBufferAlignment)},
    {"ParameterBufferNotPinned",
     [](DeviceDecode& d) {
         // Ordinary heap memory of the right size that was never allocated by cudaHostAlloc.
         std::vector<uint32_t> plain(d.parameterSize / 4);
         return callWith(d, 0, plain.data(), d.parameterSize, d.frameSize, d.output, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID, detailWord(CudaEntryDetail::ParameterBufferNotPinned)},
    {"DeviceInputOneByteShort",
     [](DeviceDecode& d) {
         return callWith(d, 0, d.parameters, d.parameterSize, d.frameSize - 1, d.output, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, detailWord(CudaEntryDetail::InputTooSmall)},
    {"DeviceOutputOneByteShort",
     [](DeviceDecode& d) {
         return callWith(d, 0, d.parameters, d.parameterSize, d.frameSize, d.output, d.outputSize - 1, d.stream);
     },
     HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, detailWord(CudaEntryDetail::OutputTooSmall)},
    {"DeviceOutputMisaligned",
     [](DeviceDecode& d) {
         // output + 2 spans outputSize bytes, still within the allocation's slack, so only the
         // alignment check can refuse it.
         return callWith(d, 0, d.parameters, d.parameterSize, d.frameSize, d.output + 2, d.outputSize, d.stream);
     },
     HOLVA_DRU_ERROR_INVALID_ARGUMENTS, detailWord(CudaEntryDetail::OutputAlignment)},
};

// gtest prints a parameter with this, so failure messages show the case's name instead of its
// bytes.
void PrintTo(const HostCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class CudaHostChecks : public CudaDecode, public ::testing::WithParamInterface<HostCheckCase> {};

TEST_P(CudaHostChecks, RefuseWithCodeAndDetail)
{
    // A 16-wide plane is divisible by both 4 and 8, so any refusal comes from the changed
    // argument, not from the width.
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
    ASSERT_EQ(d.contextResult, HOLVA_DRU_OK);
    EXPECT_EQ(GetParam().call(d), GetParam().code);
    // A detail of 0 means the case does not check the detail word.
    if (GetParam().detail != 0) {
        EXPECT_EQ(holva_dru_error_detail_code(), GetParam().detail);
    }
}

// Each instance is named after its case, for example
// Arguments/CudaHostChecks.RefuseWithCodeAndDetail/NullStream.
INSTANTIATE_TEST_SUITE_P(Arguments, CudaHostChecks, ::testing::ValuesIn(kHostChecks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CudaDecode, UnmappedParameterBufferIsRefused)
{
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    // Pinned but unmapped memory passes the pinning check but fails the mapping check, giving
    // ParameterBufferNotMapped instead of the not-pinned detail.
    DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT, cudaHostAllocDefault);
    EXPECT_EQ(d.run(), HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(CudaEntryDetail::ParameterBufferNotMapped));
}

TEST_F(CudaDecode, AnErrorLeftOnTheThreadBeforeTheDecodeIsNotBlamedOnItsLaunch)
{
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
    // Leaves an error on the thread before the decode. The decode must still succeed, and
    // afterwards cudaGetLastError must read success.
    ASSERT_EQ(cudaSetDevice(-1), cudaErrorInvalidDevice);
    ASSERT_EQ(cudaPeekAtLastError(), cudaErrorInvalidDevice) << "the caller's error is on the thread";
    EXPECT_EQ(d.run(), HOLVA_DRU_OK);
    EXPECT_EQ(d.image(), decodeFrame(frame, HOLVA_DRU_IMAGE_16BIT).image);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

#if defined(CUDACPU_STANDIN)

// Names a runtime function to fail once, the error it returns, and the result and detail word the
// decode must then give.
struct InjectedCase {
    const char* function;
    cudaError_t error;
    int32_t code;
    uint64_t detail;
};

TEST_F(CudaDecode, InjectedRuntimeFailures)
{
    const InjectedCase cases[] = {
        {"cudaGetDeviceCount", cudaErrorNoDevice, HOLVA_DRU_ERROR_INTERNAL, detailWord(CudaEntryDetail::DeviceCount)},
        {"cudaSetDevice", cudaErrorInvalidDevice, HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID,
         detailWord(CudaEntryDetail::SetDevice)},
        {"cudaHostGetDevicePointer", cudaErrorInvalidValue, HOLVA_DRU_ERROR_INTERNAL,
         detailWord(CudaEntryDetail::ParameterDevicePointer)},
        {"cudaLaunchKernel", cudaErrorLaunchFailure, HOLVA_DRU_ERROR_INTERNAL, detailWord(CudaLaunchDetail::Launch)},
        {"cudaStreamSynchronize", cudaErrorLaunchFailure, HOLVA_DRU_ERROR_INTERNAL,
         detailWord(CudaEntryDetail::Synchronize)},
    };
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    for (const InjectedCase& c : cases) {
        // Resetting before the DeviceDecode is built keeps a failure armed by an earlier case from
        // hitting the constructor's own runtime calls.
        cudacpu::testing::reset();
        DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
        // Armed only after construction, so the failure lands on the decode's first call to that
        // function.
        cudacpu::testing::failNextCall(c.function, c.error);
        EXPECT_EQ(d.run(), c.code) << c.function;
        EXPECT_EQ(holva_dru_error_detail_code(), c.detail) << c.function;
        // Reset again so that nothing armed is left for the next case or test.
        cudacpu::testing::reset();
    }
}

TEST_F(CudaDecode, FailedFlagQueryGives302AndLeavesNoError)
{
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
    // A failed flag query is reported like an unpinned buffer, and the query's error must not be
    // left on the thread.
    cudacpu::testing::failNextCall("cudaHostGetFlags", cudaErrorInvalidValue);
    EXPECT_EQ(d.run(), HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(CudaEntryDetail::ParameterBufferNotPinned));
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

using CudaDecodeFailureSweep = GpuTest;

// Fails each runtime call of a decode in turn, once, in both modes: the decode returns an error code
// or decodes the right image, leaves no error on the thread, and the next decode works.
TEST_F(CudaDecodeFailureSweep, EveryRuntimeFailureIsReportedAndTakenOffTheThread)
{
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    // The CPU decoder's image is the reference for every decode that succeeds in the sweep.
    const std::vector<uint8_t> expected = decodeFrame(frame, HOLVA_DRU_IMAGE_16BIT).image;
    for (const bool synchronous : {true, false}) {
        std::map<std::string, uint64_t> counts;
        {
            // Counting starts after construction, so only the decode's calls are counted. The
            // block ends before the sweep, so the destructor's calls fall outside both the count
            // and the failures.
            DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
            cudacpu::testing::startCountingCalls();
            ASSERT_EQ(d.run(synchronous), HOLVA_DRU_OK);
            counts = cudacpu::testing::callCounts();
        }
        // Without a launch in the counts, the sweep would never fail the kernel launch.
        ASSERT_TRUE(counts.contains("cudaLaunchKernel"));
        for (const auto& [function, count] : counts) {
            // Each occurrence gets a fresh decode in which only the occurrence-th call to that
            // function fails. A function called 3 times yields 3 separate runs.
            for (uint64_t occurrence = 1; occurrence <= count; ++occurrence) {
                SCOPED_TRACE(function + " #" + std::to_string(occurrence) + (synchronous ? " synchronous" : ""));
                DeviceDecode d(frame, HOLVA_DRU_IMAGE_16BIT);
                // The count restarts here, so the occurrence number refers to calls within this
                // decode only.
                cudacpu::testing::startCountingCalls();
                cudacpu::testing::failCall(function, occurrence, cudaErrorInvalidValue);
                const int32_t result = d.run(synchronous);
                // callCounts returns a map that operator[] reads. At least occurrence calls must
                // have been made, or the armed failure never fired.
                ASSERT_GE(cudacpu::testing::callCounts()[function], occurrence) << "the failing call was made";
                EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "the failure is left on the thread";
                if (result == HOLVA_DRU_OK) {
                    // An asynchronous decode that returns OK may still be running, so the stream
                    // is synchronized before the image is read.
                    ASSERT_EQ(cudaStreamSynchronize(d.stream), cudaSuccess);
                    EXPECT_EQ(d.image(), expected);
                } else {
                    EXPECT_TRUE(result == HOLVA_DRU_ERROR_INTERNAL || result == HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID ||
                                result == HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID)
                        << result;
                }
                // A second, synchronous decode on the same context and stream shows that the
                // failure left neither of them unusable.
                const int32_t next = d.run();
                EXPECT_EQ(next, HOLVA_DRU_OK) << "the next decode";
                if (next == HOLVA_DRU_OK) {
                    EXPECT_EQ(d.image(), expected);
                }
                EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
            }
        }
    }
}

TEST_F(CudaDecode, AsynchronousCallReturnsOnceQueued)
{
    const Planes planes = makePlanes(48, 3, 12, 6);
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(planes, 12).build().bytes;
    DeviceDecode d(frame, HOLVA_DRU_IMAGE_PACKED12);
    // The copy still holds the constructor's 0xA5 pattern.
    const std::vector<uint8_t> before = d.image();
    // Holds back the stream's queued work until resumeStream, so any write seen before then came
    // from the call itself.
    cudacpu::testing::pauseStream(d.stream);
    EXPECT_EQ(d.run(false), HOLVA_DRU_OK);
    // The stand-in's device memory is host memory: the output is untouched while the stream waits.
    EXPECT_EQ(std::memcmp(d.output, before.data(), before.size()), 0);
    cudacpu::testing::resumeStream(d.stream);
    ASSERT_EQ(cudaStreamSynchronize(d.stream), cudaSuccess);
    EXPECT_EQ(d.image(), decodeFrame(frame, HOLVA_DRU_IMAGE_PACKED12).image);
    // Shows that the decode changes the pattern, so the earlier memcmp could have caught a write.
    EXPECT_NE(d.image(), before);
}

#endif

} // namespace
