/*
 * Renders a frame through the debayer path picked at configure. onConfigure reads the output size
 * from the built output descriptor and picks a launch function. updateFrame stages three 4x4 proxy
 * weight tables once per configuration, on a buffer LUT device made from the frame's queue.
 * renderSample allocates a pitched float block and runs either the proxy launch with those tables
 * or the chosen launch. It then checks the launch and clones the input metadata with the output
 * pitch.
 */
#include "QuorImageSdkTransforms/Cuda/Debayer/DebayerRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerOutputDescriptor.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"

#include <string>

namespace QuorImageSdkTransforms::Cuda::Debayer {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// The launch function of a configuration; null for the proxy, whose launch takes the tables.
DebayerLaunch selectLaunch(const Common::Debayer::DebayerConfig& config)
{
    // Monochrome is tested before the method, so a monochrome configuration takes the plain
    // conversion whatever method it names.
    if (config.isMonochrome()) {
        return &launchU16toF32;
    }
    switch (config.getMethod()) {
    case Common::Debayer::DebayerMethod::Vemo5Sw:
        return &launchVemo5Sw;
    case Common::Debayer::DebayerMethod::Vemo5Hw:
        return &launchVemo5Hw;
    case Common::Debayer::DebayerMethod::Vemo7Hw:
        return &launchVemo7Hw;
    case Common::Debayer::DebayerMethod::Vemo7Sw:
        return &launchVemo7Sw;
    case Common::Debayer::DebayerMethod::Proxy4x4:
        return nullptr;
    // Unsupported, and any value outside the listed cases, falls out of the switch to the throw;
    // the message quotes the method string from the configuration.
    case Common::Debayer::DebayerMethod::Unsupported:
        break;
    }
    const std::string message = "Unsupported debayer method: '" + config.getDebayerMethod() + "'.";
    throw Result(QuorImageSdk::ResultCodeOperationNotSupported, message.c_str());
}

} // namespace

DebayerRendererCuda::DebayerRendererCuda() = default;
DebayerRendererCuda::~DebayerRendererCuda() = default;

void DebayerRendererCuda::onConfigure(Common::Debayer::DebayerConfig& config)
{
    // Every call that can throw (building the descriptor, reading both sizes, selectLaunch) runs
    // before the first member is assigned.
    const SharedPtr<IMetaElement> output = Common::Debayer::buildOutputDescriptor(config);
    const auto outputHeight = output->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyStoredHeight());
    const auto outputWidth = output->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyStoredWidth());
    const DebayerLaunch launch = selectLaunch(config);
    // Nothing changes unless the whole configuration succeeded.
    m_outputHeight = outputHeight;
    m_outputWidth = outputWidth;
    m_launch = launch;
    // Tables staged for an earlier configuration may be of another Bayer pattern; the next
    // frame stages this one's.
    m_proxyRed = {};
    m_proxyGreen = {};
    m_proxyBlue = {};
}

uint64_t DebayerRendererCuda::getOutputBufferSize()
{
    // Widening the width first keeps the product in 64 bits; 1920 x 1080 with three channels gives
    // 1920 * 1080 * 3 * 4 = 24883200 bytes, and before configure both sizes are 0.
    return uint64_t{m_outputWidth} * m_outputHeight * channelCount() * sizeof(float);
}

bool DebayerRendererCuda::updateFrame(const MetaElementPtr&, Queue* queue, bool)
{
    const Common::Debayer::DebayerConfig& config = this->config();
    // stageProxyWeights builds its device from *queue, so the first frame after a configure needs
    // a queue.
    if (!m_proxyRed.getDevice()) {
        stageProxyWeights(config, queue);
    }
    // A proxy frame uploads the staged tables on its own queue; until one has, frames on
    // another queue must wait for it.
    return config.isProxy() && m_proxyRed.hasPendingTable();
}

void DebayerRendererCuda::stageProxyWeights(const Common::Debayer::DebayerConfig& config,
                                            QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    // The tables are staged once per configuration, for every method; the first proxy frame
    // uploads them. All three are kept only when all three were staged, so a failure is tried
    // again next frame.
    auto device = std::make_shared<CudaBufferLutDevice>(*queue, 0);
    // All three tables share one device, and each is 4 by 4 floats stored through that device's
    // host allocator.
    const Common::Debayer::DebayerProxyWeights& weights = config.getProxyWeights();
    Common::LutStore<float> red;
    Common::LutStore<float> green;
    Common::LutStore<float> blue;
    red.setUp(device);
    green.setUp(device);
    blue.setUp(device);
    red.store(weights.red.data(), {4, 4}, device->getHostAllocator());
    green.store(weights.green.data(), {4, 4}, device->getHostAllocator());
    blue.store(weights.blue.data(), {4, 4}, device->getHostAllocator());
    m_proxyRed = std::move(red);
    m_proxyGreen = std::move(green);
    m_proxyBlue = std::move(blue);
}

void DebayerRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator&,
                                       BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    const Common::Debayer::DebayerConfig& config = this->config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    // Each row holds width * channels floats (1920 * 3 * 4 = 23040 bytes) for m_outputHeight rows;
    // the kernel and the output metadata get the pitch the allocation returns, not this row size.
    PitchedOutput output = allocatePitchedOutput(
        outputAllocator, uint64_t{m_outputWidth} * channelCount() * sizeof(float), m_outputHeight);
    const SharedPtr<IMetaElement> metadata = input->getMetadata();
    const auto inputPitch = metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
    const auto* samples = static_cast<const uint16_t*>(input->getBuffer()->data());
    auto* values = static_cast<float*>(output.data());

    if (config.isProxy()) {
        // These fetches on the frame's own queue are the uploads that updateFrame's result waits
        // for.
        const auto* blue = static_cast<const float*>(m_proxyBlue.getDeviceData(*queue, keepAlive));
        const auto* green = static_cast<const float*>(m_proxyGreen.getDeviceData(*queue, keepAlive));
        const auto* red = static_cast<const float*>(m_proxyRed.getDeviceData(*queue, keepAlive));
        launchFastProxy(config.getLaunchConfig(), samples, inputPitch, values, output.pitch, red, green, blue,
                        cudaQueue.getStream());
    } else {
        m_launch(config.getLaunchConfig(), samples, inputPitch, values, output.pitch, cudaQueue.getStream());
    }
    checkKernelLaunch(traits().kernelLabel);

    outputMetadata = cloneFrameMetadataWithPitch(*metadata, output.pitch);
    // outMemBlock is set last, so a throw in any earlier step leaves it unset.
    outMemBlock = std::move(output.block);
}

uint32_t DebayerRendererCuda::channelCount() const
{
    // Before configure m_config is null and the count is 3.
    return m_config && m_config->isMonochrome() ? 1 : 3;
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
