#include "QuorImageSdkTransforms/Cuda/Denoise/DenoiseRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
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

namespace {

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

DenoiseRendererCuda::~DenoiseRendererCuda()
{
    if (m_frameEvent) {
        checkCleanUpCall(cudaEventDestroy(m_frameEvent), "Denoise: error destroying Cuda event: ");
    }
}

void DenoiseRendererCuda::onConfigure(DenoiseConfig& config)
{
    if (config.getMode() == Common::Denoise::DenoiseModeSarn1) {
        config.setNoiseLutStore(&m_noiseLutStore);
    } else {
        config.setSarn2NoiseLutStore(&m_sarn2NoiseLutStore);
        config.setSarn2WeightStore(&m_sarn2WeightStore);
    }
}

uint64_t DenoiseRendererCuda::pictureSize() const
{
    return Common::computePictureBufferSize(*config().getMetadata(), 0);
}

uint64_t DenoiseRendererCuda::getIntermediateBufferSize()
{
    return pictureSize();
}

uint64_t DenoiseRendererCuda::getOutputBufferSize()
{
    return pictureSize();
}

bool DenoiseRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool firstFrame)
{
    if (!m_lutDevice) {
        requireCudaQueue(queue, traits());
        auto device = std::make_shared<CudaBufferLutDevice>(*queue, 0);
        m_noiseLutStore.setUp(device);
        m_sarn2NoiseLutStore.setUp(device);
        m_sarn2WeightStore.setUp(device);
        m_lutDevice = std::move(device);
    }
    return firstFrame;
}

void DenoiseRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator,
                                       Allocator& intermediateAllocator, BlockPtr& outMemBlock,
                                       MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    // A frame rendered but never committed belongs to a push that failed: it is forgotten, and so
    // is the block it was copied into, which that push's queue may still be writing.
    m_renderedFrame = {};
    if (!m_frameEvent) {
        checkCuda(cudaEventCreate(&m_frameEvent), QuorImageSdk::ResultCodeUnknownError,
                  "Denoise: error creating Cuda event: ");
    }
    const cudaStream_t stream = requireCudaQueue(queue, traits()).getStream();
    if (!m_lutDevice) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "Denoise: updateFrame must precede renderSample.");
    }
    DenoiseConfig& config = this->config();

    const SharedPtr<IMetaElement> frameMetadata = input->getMetadata();
    const auto inputPitch = frameMetadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
    requirePitchFits32Bits("input", inputPitch);
    config.updateFrameLuts(*frameMetadata, m_lutDevice->getHostAllocator());

    const IMetaElement& descriptor = *config.getMetadata();
    const DenoiseDimensions dimensions{
        descriptor.getRequiredPropertyAs<int>(QuorImageSdk::Metadata::metaKeyStoredWidth()),
        descriptor.getRequiredPropertyAs<int>(QuorImageSdk::Metadata::metaKeyStoredHeight()),
        static_cast<int>(Common::getCfaPattern(descriptor))};
    const auto* inputData = static_cast<const uint16_t*>(input->getBuffer()->data());
    const uint64_t widthBytes = 2 * static_cast<uint64_t>(dimensions.width);
    const auto height = static_cast<uint64_t>(dimensions.height);

    // Every frame's output goes into a block of the output allocator, which is the host's once it
    // is handed out; a copy of it goes into the spare block (or a new one when there is none yet)
    // and becomes the previous frame only when the frame is committed. A first frame's output is
    // the input itself.
    const PitchedOutput& previous = m_previousFrame;
    PitchedOutput output = allocatePitchedOutput(outputAllocator, widthBytes, height);
    requirePitchFits32Bits("output", output.pitch);
    m_renderedFrame = m_spareFrame.block ? std::exchange(m_spareFrame, {})
                                         : allocatePitchedOutput(intermediateAllocator, widthBytes, height);
    requirePitchFits32Bits("output", m_renderedFrame.pitch);
    if (!previous.block) {
        // Tables staged for this frame go up now, so that a change before the next frame finds
        // nothing pending.
        if (m_sarn2NoiseLutStore.hasPendingTable()) {
            m_sarn2NoiseLutStore.getDeviceData(*queue, keepAlive);
        }
        if (m_sarn2WeightStore.hasPendingTable()) {
            m_sarn2WeightStore.getDeviceData(*queue, keepAlive);
        }
        checkCuda(cudaMemcpy2DAsync(output.data(), output.pitch, inputData, inputPitch, widthBytes, height,
                                    cudaMemcpyDeviceToDevice, stream),
                  QuorImageSdk::ResultCodeMemoryAccessError, "Denoise: cuda copy error: ");
    } else {
        checkCuda(cudaStreamWaitEvent(stream, m_frameEvent, 0), QuorImageSdk::ResultCodeUnknownError,
                  "Denoise: cuda error waiting on event: ");
        keepAlive.push_back(previous.block);
        const auto* previousData = static_cast<const uint16_t*>(previous.data());
        auto* outputData = static_cast<uint16_t*>(output.data());
        switch (config.getMode()) {
        case Common::Denoise::DenoiseModeSarn1:
            launchSarn1Denoise(dimensions, config.getSarn1Params(),
                               static_cast<const int16_t*>(m_noiseLutStore.getDeviceData(*queue, keepAlive)), inputData,
                               inputPitch, previousData, previous.pitch, outputData, output.pitch, stream);
            break;
        case Common::Denoise::DenoiseModeSarn2: {
            const auto* weights = static_cast<const int32_t*>(m_sarn2WeightStore.getDeviceData(*queue, keepAlive));
            const auto* noiseLut = static_cast<const float*>(m_sarn2NoiseLutStore.getDeviceData(*queue, keepAlive));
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
    }

    checkCuda(cudaMemcpy2DAsync(m_renderedFrame.data(), m_renderedFrame.pitch, output.data(), output.pitch, widthBytes,
                                height, cudaMemcpyDeviceToDevice, stream),
              QuorImageSdk::ResultCodeMemoryAccessError, "Denoise: cuda copy error: ");
    checkCuda(cudaEventRecord(m_frameEvent, stream), QuorImageSdk::ResultCodeUnknownError,
              "Denoise: cuda error recording event: ");
    outputMetadata = cloneFrameMetadataWithPitch(*frameMetadata, output.pitch);
    outMemBlock = std::move(output.block);
}

void DenoiseRendererCuda::resetTemporalState()
{
    // The spare goes too: the frames before the reset may still read it, and the first frame after
    // it waits for none of them.
    m_previousFrame = {};
    m_spareFrame = {};
    m_renderedFrame = {};
}

void DenoiseRendererCuda::commitFrame() noexcept
{
    if (!m_renderedFrame.block) {
        return;
    }
    // The committed frame's kernel read the previous frame; the next frame waits for it through the
    // event before its copy goes into that block.
    m_spareFrame = std::exchange(m_previousFrame, std::exchange(m_renderedFrame, {}));
}

} // namespace QuorImageSdkTransforms::Cuda::Denoise
