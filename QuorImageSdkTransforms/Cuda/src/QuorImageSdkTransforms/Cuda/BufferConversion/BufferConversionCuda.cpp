/*
 * Converts a frame on the queue's CUDA stream, either from float samples to 16-bit codes or from
 * codes back to floats, into a newly allocated pitched output block. The configuration picks one
 * of six kernels and supplies the sizes, the colour matrices, the offsets and the signal limits.
 * renderSample reads the input pitch from the frame metadata, describes the output frame, launches
 * the chosen kernel, checks the launch and only then hands the block and metadata to the caller.
 * updateFrame uploads nothing, so frames never wait on one another here.
 */
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/BufferConversionKernels.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {

using Common::BufferConversion::ConversionKernel;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// Converted values are 16-bit codes of full scale 65535.
constexpr float kScale = 65535.0f;

} // namespace

uint64_t BufferConversionCuda::getOutputBufferSize()
{
    // Before any configuration exists there is nothing to size, so the size is 0.
    if (!m_config) {
        return 0;
    }
    // The block size is output row bytes times rows: for example, 8192 bytes per row and 1080 rows
    // give 8847360 bytes.
    return m_config->outputRowBytes() * m_config->rowCount();
}

bool BufferConversionCuda::updateFrame(const MetaElementPtr&, Queue*, bool)
{
    // No per-frame state or upload exists, so later frames need not wait for this one.
    return false;
}

void BufferConversionCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator&,
                                        BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive&)
{
    config();
    const cudaStream_t stream = requireCudaQueue(queue, traits()).getStream();
    const void* in = input->getBuffer()->data();
    PitchedOutput output = allocatePitchedOutput(outputAllocator, m_config->outputRowBytes(), m_config->rowCount());
    const SharedPtr<IMetaElement> metadata = input->getMetadata();
    // A required property of the input frame, read before the launch; it is the row stride the
    // kernels use to step through the input.
    const auto inputPitch = metadata->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyPitch());
    // Described before the launch: a pitch beyond 32 bits is refused instead of being cut short.
    SharedPtr<IMetaElement> frameMetadata = cloneFrameMetadataWithPitch(*metadata, output.pitch);
    // This narrowing to 32 bits depends on the pitch check made when the metadata was cloned
    // above.
    const auto outputPitch = static_cast<uint32_t>(output.pitch);
    const auto width = static_cast<uint32_t>(m_config->rowLength());
    const auto height = static_cast<uint32_t>(m_config->rowCount());

    // The same input and output pointers are viewed both as floats and as 16-bit codes. The Mono
    // and InsertAlpha variants read floats and write codes, and the two AYCC2RGB variants read
    // codes and write floats.
    const auto* floats = static_cast<const float*>(in);
    const auto* codes = static_cast<const unsigned short*>(in);
    auto* floatsOut = static_cast<float*>(output.data());
    auto* codesOut = static_cast<unsigned short*>(output.data());
    const Common::BufferConversion::BufferConversionConfig& c = *m_config;
    switch (c.kernel()) {
    case ConversionKernel::Mono:
        launchBufferConversionMono(floats, codesOut, inputPitch, outputPitch, width, height, kScale, stream);
        break;
    case ConversionKernel::InsertAlpha:
        launchBufferConversionInsertAlpha(floats, codesOut, inputPitch, outputPitch, width, height, kScale, stream);
        break;
    case ConversionKernel::InsertAlphaYCC:
        // The YCC variants also take the RGB-to-YCbCr matrix, its offsets and the signal range
        // from the configuration.
        launchBufferConversionInsertAlphaYCC(floats, codesOut, inputPitch, outputPitch, width, height, kScale,
                                             c.rgbToYcbcr(), c.rgbToYcbcrOffsets(), c.signalMin(), c.signalMax(),
                                             stream);
        break;
    case ConversionKernel::InsertAlphaMonoYCC:
        launchBufferConversionInsertAlphaMonoYCC(floats, codesOut, inputPitch, outputPitch, width, height, kScale,
                                                 c.rgbToYcbcr(), c.rgbToYcbcrOffsets(), c.signalMin(), c.signalMax(),
                                                 stream);
        break;
    // Reverse direction: codes come in and floats go out, using the inverse matrix and offsets.
    case ConversionKernel::AYCC2RGB:
        launchBufferConversionAYCC2RGB(codes, floatsOut, inputPitch, outputPitch, width, height, kScale, c.ycbcrToRgb(),
                                       c.ycbcrToRgbOffsets(), stream);
        break;
    case ConversionKernel::AYCC2RGBA:
        launchBufferConversionAYCC2RGBA(codes, floatsOut, inputPitch, outputPitch, width, height, kScale,
                                        c.ycbcrToRgb(), c.ycbcrToRgbOffsets(), stream);
        break;
    }
    // Launches are asynchronous, so this reports only a failure to launch, under the kernel label
    // of this transform kind.
    checkKernelLaunch(traits().kernelLabel);
    // The out-parameters are set only after the launch check has passed.
    outputMetadata = std::move(frameMetadata);
    outMemBlock = std::move(output.block);
}

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
