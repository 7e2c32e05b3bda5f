/*
 * Renders the AfaScaler on CUDA as a chain of scaling stages from the configuration, each reading
 * the previous stage's output. onConfigure marks the filter banks for restaging. updateFrame,
 * which renderSample relies on, sets up the LUT devices once and stores each stage's eight banks.
 * For third-generation pictures it also uploads the renoise tables, and it reports whether any
 * table that is read is still pending. renderSample wires the input buffer, up to two alternating
 * intermediate images and the pitched output through the stages, then launches each stage with its
 * banks on the queue's stream. Monochrome pictures use one channel and only the luma banks, and
 * color pictures use three channels.
 */
#include "QuorImageSdkTransforms/Cuda/AfaScaler/AfaScalerRendererCuda.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

using Common::AfaScaler::AfaScaler_data;
using Common::AfaScaler::AfaScalerConfig;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;

namespace {

// The block caches of the renoise staging allocator and of the renoise textures.
constexpr size_t kRenoiseCacheBytes = 8 * 1024 * 1024;

// The bank stores of a stage, by role: store 2k is horizontal bank k, 2k + 1 vertical bank k, with
// the banks texture luma, smooth luma, texture chroma, smooth chroma.
enum BankStore : size_t {
    // Plain size_t values, so a role indexes a stage's bank stores directly.
    HTextureLuma = 0,
    VTextureLuma = 1,
    HSmoothLuma = 2,
    VSmoothLuma = 3,
    HTextureChroma = 4,
    VTextureChroma = 5,
    HSmoothChroma = 6,
    VSmoothChroma = 7,
};

// Kernels take 32-bit pitches, so a larger pitch throws InvalidValue instead of being truncated.
uint32_t narrowPitch(uint64_t pitch)
{
    if (pitch > std::numeric_limits<uint32_t>::max()) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     ("AfaScaler: row pitch " + std::to_string(pitch) + " does not fit 32 bits.").c_str());
    }
    return static_cast<uint32_t>(pitch);
}

// The device data of these stores is read as TextureHandles, because they are set up on the
// texture LUT device.
cudaTextureObject_t textureOf(Common::LutStore<float>& store, QuorImageSdk::Platform::ICommandQueueProvider& queue,
                              std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    return static_cast<const TextureHandles*>(store.getDeviceData(queue, keepAlive))->texture;
}

} // namespace

AfaScalerRendererCuda::AfaScalerRendererCuda() = default;
AfaScalerRendererCuda::~AfaScalerRendererCuda() = default;

void AfaScalerRendererCuda::onConfigure(AfaScalerConfig&)
{
    // Any new configuration makes the next updateFrame store every stage's banks again.
    m_banksToStage = true;
}

uint64_t AfaScalerRendererCuda::getIntermediateBufferSize()
{
    if (!m_config) {
        return 0;
    }
    uint64_t bytes = 0;
    // One image per intermediate slot, sized by the stage at that index as width * height *
    // channels * 4 bytes; a 32 x 16 color stage takes 6144 bytes.
    for (size_t stage = 0; stage < intermediateImageCount(); ++stage) {
        const AfaScaler_data& record = m_config->stage(stage);
        bytes += uint64_t(static_cast<uint32_t>(record.outputWidth)) * static_cast<uint32_t>(record.outputHeight) *
                 channelCount() * sizeof(float);
    }
    return bytes;
}

size_t AfaScalerRendererCuda::intermediateImageCount() const
{
    // The stage count minus one, capped at 2: one stage writes straight to the output and needs
    // none, two stages need one, and five need two.
    return std::min<size_t>(m_config->getStageCount() - 1, 2);
}

uint64_t AfaScalerRendererCuda::getOutputBufferSize()
{
    if (!m_config) {
        return 0;
    }
    // The final output is width * height * channels * sizeof(float) bytes, multiplied in 64 bits.
    return uint64_t(static_cast<uint32_t>(m_config->getOutputWidth())) *
           static_cast<uint32_t>(m_config->getOutputHeight()) * channelCount() * sizeof(float);
}

void AfaScalerRendererCuda::setUpLutDevices(QuorImageSdk::Platform::ICommandQueueProvider& queue)
{
    // Only the first call sets up; later calls keep the devices made then.
    if (m_bankDevice) {
        return;
    }
    // Everything is built aside first, so that a failure leaves the renderer as it was.
    auto bankDevice = std::make_shared<CudaBufferLutDevice>(queue, 0);
    SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> hostAllocator;
    const SharedPtr<QuorImageSdk::Platform::IComputeDevice> computeDevice(
        new CudaComputeDevice(bankDevice->getDeviceIndex()));
    QuorImageSdk::throwIfFailed(computeDevice->createPinnedHostMemoryAllocator(kRenoiseCacheBytes, hostAllocator));
    auto textureDevice =
        std::make_shared<CudaTextureLutDevice<float>>(bankDevice->getDeviceIndex(), kRenoiseCacheBytes);

    Common::LutStore<float> lumaRenoise;
    Common::LutStore<float> renoisePatch;
    Common::LutStore<float> noiseSigma;
    lumaRenoise.setUp(textureDevice);
    renoisePatch.setUp(textureDevice);
    noiseSigma.setUp(textureDevice);

    // Members are assigned only after every step above has succeeded, with m_bankDevice last
    // because it marks setup as done.
    m_lumaRenoiseLutStore = std::move(lumaRenoise);
    m_renoisePatchStore = std::move(renoisePatch);
    m_noiseSigmaLutStore = std::move(noiseSigma);
    m_hostAllocator = std::move(hostAllocator);
    m_bankDevice = std::move(bankDevice);
}

bool AfaScalerRendererCuda::updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool)
{
    config();
    setUpLutDevices(*queue);
    if (m_banksToStage) {
        // The stores of stages that a configuration with more stages adds are set up on the device
        // of the others; those of stages no longer run stay, unread.
        while (m_stageBanks.size() < m_config->getStageCount()) {
            StageBankStores stores;
            for (Common::LutStore<float>& store : stores) {
                store.setUp(m_bankDevice);
            }
            m_stageBanks.push_back(std::move(stores));
        }
        QuorImageSdk::Platform::IMemoryAllocator* bankAllocator = m_bankDevice->getHostAllocator();
        for (size_t stage = 0; stage < m_config->getStageCount(); ++stage) {
            // Each stage's banks are staged through the bank device's host allocator.
            m_config->storeFilterBanks(m_stageBanks[stage], static_cast<int>(stage), bankAllocator);
        }
        // Cleared only after every stage stored its banks, so a throw leaves them to be stored
        // again on the next frame.
        m_banksToStage = false;
    }
    // Frame parameters update on every frame, but the renoise tables only for third-generation
    // pictures, the only case in which renderSample binds them.
    m_config->updateFrameParameters(*frameMetadata);
    if (m_config->isGen3()) {
        m_config->uploadYcbcrRenoiseLut(m_lumaRenoiseLutStore, m_hostAllocator.get());
        m_config->uploadRenoisePatch(m_renoisePatchStore, m_hostAllocator.get());
        m_config->uploadScalerNoiseLuts(m_noiseSigmaLutStore, m_hostAllocator.get());
    }
    return hasPendingTables();
}

bool AfaScalerRendererCuda::hasPendingTables() const
{
    // A monochrome picture reads the luma banks of a stage only, the stores before the chroma ones.
    const size_t banksRead = m_config->isMonochrome() ? HTextureChroma : m_stageBanks[0].size();
    // Only the configured stages are checked, not stores kept from a larger configuration.
    for (size_t stage = 0; stage < m_config->getStageCount(); ++stage) {
        for (size_t bank = 0; bank < banksRead; ++bank) {
            if (m_stageBanks[stage][bank].hasPendingTable()) {
                return true;
            }
        }
    }
    return m_lumaRenoiseLutStore.hasPendingTable() || m_renoisePatchStore.hasPendingTable() ||
           m_noiseSigmaLutStore.hasPendingTable();
}

void AfaScalerRendererCuda::renderSample(Sample input, Queue* queue, Allocator& outputAllocator,
                                         Allocator& intermediateAllocator, BlockPtr& outMemBlock,
                                         MetaElementPtr& outputMetadata, KeepAlive& keepAlive)
{
    config();
    ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits());
    const size_t stageCount = m_config->getStageCount();
    const uint32_t channels = channelCount();
    // Copies of the stage records, so the buffer pointers set below never change the
    // configuration.
    std::vector<AfaScaler_data> stages;
    stages.reserve(stageCount);
    for (size_t stage = 0; stage < stageCount; ++stage) {
        stages.push_back(m_config->stage(stage));
    }
    AfaScaler_data& first = stages.front();
    AfaScaler_data& final = stages.back();

    // Rows of width * channels * 4 bytes; the pitch the allocator returns becomes the final
    // stage's output pitch.
    PitchedOutput output =
        allocatePitchedOutput(outputAllocator, uint64_t(static_cast<uint32_t>(final.outputWidth)) * channels * 4,
                              static_cast<uint32_t>(final.outputHeight));
    const SharedPtr<IMetaElement> metadata = input->getMetadata();
    first.input = static_cast<const float*>(input->getBuffer()->data());
    // The first stage reads the sample buffer at the pitch given in its metadata.
    first.inputPitch = narrowPitch(metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch()));
    final.output = static_cast<float*>(output.data());
    final.outputPitch = narrowPitch(output.pitch);

    // Reset for each sample, so a picture that is not third-generation launches with
    // default-initialised texture handles.
    m_renoiseLuts = RenoiseLuts{};
    if (m_config->isGen3()) {
        m_renoiseLuts.noiseSigmaLut = textureOf(m_noiseSigmaLutStore, *queue, keepAlive);
        m_renoiseLuts.renoisePatch = textureOf(m_renoisePatchStore, *queue, keepAlive);
        m_renoiseLuts.lumaRenoiseLut = textureOf(m_lumaRenoiseLutStore, *queue, keepAlive);
        // Summed as unsigned numbers, which wrap where a signed sum would overflow (a display
        // position near INT64_MAX of a stream without an end).
        first.frameNumber =
            static_cast<uint64_t>(input->getDisplayPosition()) + uint64_t{m_config->getClipStartFrameNumber()};
    }
    // The stages between write two images in turn: the first's, and the second's, which every
    // later one fits in, as no stage but the last grows.
    for (size_t image = 0; image < intermediateImageCount(); ++image) {
        // Image k is sized by stage k and written by stages k, k + 2, and so on, never by the last
        // stage. With four stages, image 0 takes stages 0 and 2, image 1 takes stage 1, and stage
        // 3 writes the output.
        PitchedOutput intermediate = allocatePitchedOutput(
            intermediateAllocator, uint64_t(static_cast<uint32_t>(stages[image].outputWidth)) * channels * 4,
            static_cast<uint32_t>(stages[image].outputHeight));
        for (size_t stage = image; stage + 1 < stageCount; stage += 2) {
            stages[stage].output = static_cast<float*>(intermediate.data());
            stages[stage].outputPitch = narrowPitch(intermediate.pitch);
        }
        // Later stages read it after this call has returned, whatever the allocator keeps.
        keepAlive.push_back(std::move(intermediate.block));
    }
    // Each stage reads what the one before it wrote, wired only after every output is known.
    for (size_t stage = 1; stage < stageCount; ++stage) {
        stages[stage].input = stages[stage - 1].output;
        stages[stage].inputPitch = stages[stage - 1].outputPitch;
    }

    // Launched in order on one stream, so each stage runs after its input has been written.
    for (size_t stage = 0; stage < stageCount; ++stage) {
        launchStage(stages[stage], m_stageBanks[stage], *queue, cudaQueue.getStream(), keepAlive);
    }
    // The output metadata is the input frame's metadata with the output pitch.
    outputMetadata = cloneFrameMetadataWithPitch(*metadata, output.pitch);
    outMemBlock = std::move(output.block);
}

void AfaScalerRendererCuda::launchStage(const AfaScaler_data& stage, StageBankStores& banks,
                                        QuorImageSdk::Platform::ICommandQueueProvider& queue, cudaStream_t stream,
                                        KeepAlive& keepAlive)
{
    // A bank store's device data, kept alive past the launch through keepAlive.
    const auto bank = [&](BankStore role) {
        return static_cast<const float*>(banks[role].getDeviceData(queue, keepAlive));
    };
    // Monochrome reads the four luma banks, while color adds the four chroma banks and the
    // configuration's RGB/YCbCr conversions.
    if (m_config->isMonochrome()) {
        afaScaleMono(stage, m_renoiseLuts, bank(HSmoothLuma), bank(HTextureLuma), bank(VSmoothLuma), bank(VTextureLuma),
                     stream);
    } else {
        afaScaleColor(stage, m_renoiseLuts, bank(HSmoothLuma), bank(HTextureLuma), bank(VSmoothLuma),
                      bank(VTextureLuma), bank(HSmoothChroma), bank(HTextureChroma), bank(VSmoothChroma),
                      bank(VTextureChroma), m_config->getRgbToYcbcr(), m_config->getYcbcrToRgb(), stream);
    }
    // Checked right after the launch, under the transform's kernel label.
    checkKernelLaunch(traits().kernelLabel);
}

uint32_t AfaScalerRendererCuda::channelCount() const
{
    // 1 for a monochrome configuration and 3 otherwise, including when no configuration is set.
    return m_config && m_config->isMonochrome() ? 1 : 3;
}

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
