#include "QuorImageSdkTransforms/Cuda/Denoise/DenoiseRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/SarnDenoise.h"

#include <cuda_runtime.h>

#include <cstdint>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda::Denoise {

using Common::Denoise::DenoiseConfig;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

const Common::TransformTraits& traits()
{
    return Common::transformTraits(Common::TransformKind::Denoise);
}

// Throws a failed runtime call as Result code with prefix and the error's name; the error is
// taken off the thread so that a later launch check does not see it.
void checkCuda(cudaError_t error, int32_t code, const char* prefix)
{
    if (error != cudaSuccess) {
        cudaGetLastError();
        const std::string message = prefix + std::string(cudaGetErrorName(error));
        throw Result(code, message.c_str());
    }
}

// The kernels take pitches in samples as 32-bit integers: a pitch beyond 32 bits is refused
// before anything is enqueued.
void requirePitchFits32Bits(const char* which, uint64_t pitch)
{
    if (pitch > UINT32_MAX) {
        const std::string message =
            std::string("Denoise: ") + which + " pitch " + std::to_string(pitch) + " does not fit 32 bits.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
}

} // namespace

struct DenoiseRendererCuda::Impl {
    std::unique_ptr<DenoiseConfig> config;
    std::shared_ptr<CudaBufferLutDevice> lutDevice;
    Common::LutStore<int16_t> noiseLutStore;
    Common::LutStore<float> sarn2NoiseLutStore;
    Common::LutStore<int32_t> sarn2WeightStore;
    SharedPtr<IMemoryBlock> previousFrame;
    uint64_t previousFramePitch = 0;
    uint64_t previousFrameOffset = 0;
    cudaEvent_t frameEvent = nullptr;

    ~Impl()
    {
        if (frameEvent) {
            cudaEventDestroy(frameEvent);
        }
        previousFrame = {};
        noiseLutStore = {};
        sarn2NoiseLutStore = {};
        sarn2WeightStore = {};
        lutDevice.reset();
        config.reset();
    }

    DenoiseConfig& requireConfig() const { return requireConfigured(config, "Denoise: the renderer"); }

    uint64_t pictureSize() const { return Common::computePictureBufferSize(*requireConfig().getMetadata(), 0); }
};

DenoiseRendererCuda::DenoiseRendererCuda()
    : m_impl(std::make_unique<Impl>())
{
}

DenoiseRendererCuda::~DenoiseRendererCuda() = default;

Result DenoiseRendererCuda::configure(SharedPtr<IMetaElement> inputDescriptor, SharedPtr<IMetaElement> parameters)
{
    auto config = std::make_unique<DenoiseConfig>(std::move(inputDescriptor), std::move(parameters), true);
    if (config->getMode() == Common::Denoise::DenoiseModeSarn1) {
        config->setNoiseLutStore(&m_impl->noiseLutStore);
    } else {
        config->setSarn2NoiseLutStore(&m_impl->sarn2NoiseLutStore);
        config->setSarn2WeightStore(&m_impl->sarn2WeightStore);
    }
    m_impl->config = std::move(config);
    return Result::success();
}

Common::InputAccessPolicy DenoiseRendererCuda::getInputAccessPolicy()
{
    return traits().accessPolicy;
}

uint64_t DenoiseRendererCuda::getIntermediateBufferSize()
{
    return m_impl->pictureSize();
}

uint64_t DenoiseRendererCuda::getOutputBufferSize()
{
    return m_impl->pictureSize();
}

uint64_t DenoiseRendererCuda::getExtraBufferSize()
{
    return 0;
}

bool DenoiseRendererCuda::updateFrame(const SharedPtr<IMetaElement>&,
                                      QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame)
{
    if (!m_impl->lutDevice) {
        requireCudaQueue(queue, traits());
        auto device = std::make_shared<CudaBufferLutDevice>(*queue, 0);
        m_impl->noiseLutStore.setUp(device);
        m_impl->sarn2NoiseLutStore.setUp(device);
        m_impl->sarn2WeightStore.setUp(device);
        m_impl->lutDevice = std::move(device);
    }
    return firstFrame;
}

void DenoiseRendererCuda::renderSample(SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                                       QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                       QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                                       QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                                       SharedPtr<IMemoryBlock>& outMemBlock, SharedPtr<IMetaElement>& outputMetadata,
                                       std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    Impl& impl = *m_impl;
    if (!impl.frameEvent) {
        checkCuda(cudaEventCreate(&impl.frameEvent), QuorImageSdk::ResultCodeUnknownError,
                  "Denoise: error creating Cuda event: ");
    }
    const cudaStream_t stream = requireCudaQueue(queue, traits()).getStream();
    if (!impl.lutDevice) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "Denoise: updateFrame must precede renderSample.");
    }
    DenoiseConfig& config = impl.requireConfig();

    const SharedPtr<IMetaElement> frameMetadata = input->getMetadata();
    const auto inputPitch = frameMetadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
    requirePitchFits32Bits("input", inputPitch);
    config.updateFrameLuts(*frameMetadata, impl.lutDevice->getHostAllocator());

    const IMetaElement& descriptor = *config.getMetadata();
    const DenoiseDimensions dimensions{
        descriptor.getRequiredPropertyAs<int>(QuorImageSdk::Metadata::metaKeyStoredWidth()),
        descriptor.getRequiredPropertyAs<int>(QuorImageSdk::Metadata::metaKeyStoredHeight()),
        static_cast<int>(Common::getCfaPattern(descriptor))};
    const auto* inputData = static_cast<const uint16_t*>(input->getBuffer()->data());
    const uint64_t widthBytes = 2 * static_cast<uint64_t>(dimensions.width);
    const auto height = static_cast<uint64_t>(dimensions.height);

    // A first frame primes a new previous frame with the input and hands that on as its output;
    // the previous frame counts only once its copy is on the stream.
    PitchedOutput previous{impl.previousFrame, impl.previousFramePitch, impl.previousFrameOffset};
    PitchedOutput output;
    const void* copySource = inputData;
    uint64_t copyPitch = inputPitch;
    if (!previous.block) {
        previous = allocatePitchedOutput(intermediateAllocator, widthBytes, height);
        requirePitchFits32Bits("output", previous.pitch);
        output = previous;
        // Tables staged for this frame go up now, so that a change before the next frame finds
        // nothing pending.
        if (impl.sarn2NoiseLutStore.hasPendingTable()) {
            impl.sarn2NoiseLutStore.getDeviceData(*queue, keepAlive);
        }
        if (impl.sarn2WeightStore.hasPendingTable()) {
            impl.sarn2WeightStore.getDeviceData(*queue, keepAlive);
        }
    } else {
        output = allocatePitchedOutput(outputAllocator, widthBytes, height);
        requirePitchFits32Bits("output", output.pitch);
        checkCuda(cudaStreamWaitEvent(stream, impl.frameEvent, 0), QuorImageSdk::ResultCodeUnknownError,
                  "Denoise: cuda error waiting on event: ");
        keepAlive.push_back(previous.block);
        const auto* previousData = static_cast<const uint16_t*>(previous.data());
        auto* outputData = static_cast<uint16_t*>(output.data());
        switch (config.getMode()) {
        case Common::Denoise::DenoiseModeSarn1:
            launchSarn1Denoise(dimensions, config.getSarn1Params(),
                               static_cast<const int16_t*>(impl.noiseLutStore.getDeviceData(*queue, keepAlive)),
                               inputData, inputPitch, previousData, previous.pitch, outputData, output.pitch, stream);
            break;
        case Common::Denoise::DenoiseModeSarn2: {
            const auto* weights = static_cast<const int32_t*>(impl.sarn2WeightStore.getDeviceData(*queue, keepAlive));
            const auto* noiseLut = static_cast<const float*>(impl.sarn2NoiseLutStore.getDeviceData(*queue, keepAlive));
            launchSarn2Denoise(dimensions, config.getSarn2Params(), noiseLut, weights, inputData, inputPitch,
                               previousData, previous.pitch, outputData, output.pitch, stream);
            break;
        }
        default: {
            const std::string message = "Invalid denoise mode: '" + std::to_string(config.getMode());
            throw Result(QuorImageSdk::ResultCodeOperationNotSupported, message.c_str());
        }
        }
        checkKernelLaunch(traits().kernelLabel);
        copySource = outputData;
        copyPitch = output.pitch;
    }

    checkCuda(cudaMemcpy2DAsync(previous.data(), previous.pitch, copySource, copyPitch, widthBytes, height,
                                cudaMemcpyDeviceToDevice, stream),
              QuorImageSdk::ResultCodeMemoryAccessError, "Denoise: cuda copy error: ");
    checkCuda(cudaEventRecord(impl.frameEvent, stream), QuorImageSdk::ResultCodeUnknownError,
              "Denoise: cuda error recording event: ");
    impl.previousFrame = previous.block;
    impl.previousFramePitch = previous.pitch;
    impl.previousFrameOffset = previous.offset;
    outputMetadata = cloneFrameMetadataWithPitch(*frameMetadata, output.pitch);
    outMemBlock = std::move(output.block);
}

void DenoiseRendererCuda::resetTemporalState()
{
    m_impl->previousFrame = {};
}

} // namespace QuorImageSdkTransforms::Cuda::Denoise
