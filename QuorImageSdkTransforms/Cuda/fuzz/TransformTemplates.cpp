/*
 * Builds, once per process, the stage templates that the CUDA transform fuzz target starts from,
 * by running each road on small synthetic clips through the module's registered transforms. A
 * static RegistrationHost collects each transform's creator and builder, createFactory makes new
 * factories from them, and session() holds the one CUDA device with its queue and its device and
 * host allocators. RoadRun runs one stage at a time. It snapshots the current descriptor, frame
 * and bytes into a StageTemplate, runs the stage, and then replaces that state with the stage's
 * output capability, output frame metadata and downloaded buffer, so stages must be added in road
 * order. stageTemplates runs the four roads and aborts the process unless the result matches
 * kTemplateNames name for name.
 */
#include "TransformTemplates.h"

#include "DatasetTestContainers.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Transform/Sample.h"
#include "QuorImageSdk/Types/BlobArray.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"
#include "RoadParameters.h"
#include "SyntheticClip.h"

#include <cuda_runtime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace TransformFuzz {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;
using QuorImageSdk::Transform::IAsyncSample;
using QuorImageSdk::Transform::ITransformFactory;
using QuorImageSdk::Transform::ITransformInstanceBuilder;
using QuorImageSdk::Types::UUID;

namespace {

namespace Ids {
constexpr const char* kAfaScaler = "d1941b1a-1373-11eb-adc1-0242ac120002";
constexpr const char* kBufferConversion = "884c5ba5-1374-11eb-adc1-0242ac120002";
constexpr const char* kBufferScaler = "68676518-1374-11eb-adc1-0242ac120002";
constexpr const char* kDebayer = "19dafec0-1374-11eb-adc1-0242ac120002";
constexpr const char* kDenoise = "1d8e82f8-1374-11eb-adc1-0242ac120002";
constexpr const char* kImageInput = "23e42716-1374-11eb-adc1-0242ac120002";
constexpr const char* kLuMa3d = "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce";
constexpr const char* kLuMaTaLu = "2da91e32-1374-11eb-adc1-0242ac120002";
constexpr const char* kPrepDebayer = "32c584aa-1374-11eb-adc1-0242ac120002";
constexpr const char* kUserDeadPixel = "3e4f3744-1374-11eb-adc1-0242ac120002";
constexpr const char* kQuorcoreReconstruction = "446f5638-9ff4-478e-b15f-d1e6299b6530";
} // namespace Ids

// Turns a failed Result into a thrown one so that SDK calls can be chained without checks;
// RoadRun::add and stageTemplates catch it and stop the process.
void check(const Result& result)
{
    if (!result.isSuccess()) {
        throw result;
    }
}

void waitFor(const SharedPtr<ITaskFuture>& future)
{
    // A null future counts as already done. A task that ends in any state but Done throws its
    // result, or a generic error when that result claims success, so a failed task never passes
    // silently.
    if (future && future->wait() != TaskStatus::Done) {
        const Result result = future->getResult();
        throw result.isSuccess() ? Result(QuorImageSdk::ResultCodeUnknownError, "A task did not complete.") : result;
    }
}

// The host side of the module's registration: it keeps each transform's creator and builder.
class RegistrationHost final : public QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost {
public:
    // One registered transform: the creator that makes factories and the builder handed to every
    // call of it.
    struct Registered {
        QuorImageSdk::Transform::TransformFactoryCreator creator;
        SharedPtr<ITransformInstanceBuilder> builder;
    };

    // Only factory registration is recorded; the other host calls report success and do nothing,
    // and no logger or plugin path is offered.
    QuorImageSdk::ILogger* getLogger() override { return nullptr; }
    Result registerComputeDeviceManager(QuorImageSdk::Platform::IComputeDeviceManager*) override { return {}; }
    Result unregisterComputeDeviceManager(const UUID&) override { return {}; }
    Result registerTransformFactory(const UUID& transform, const UUID&,
                                    QuorImageSdk::Transform::TransformFactoryCreator creator,
                                    SharedPtr<ITransformInstanceBuilder>&& builder) override
    {
        // emplace keeps the first registration when the same transform id is registered twice.
        registered.emplace(transform, Registered{creator, std::move(builder)});
        return {};
    }
    Result unregisterTransformFactory(const UUID&, const UUID&) override { return {}; }
    const char* getPluginPath(const UUID&) override { return nullptr; }

    // Keyed by transform id and searched by createFactory.
    std::map<UUID, Registered> registered;
};

RegistrationHost& registrations()
{
    // Made on first use and never deleted, so it outlives every factory made from its builders.
    // Entries without a registerWith function are skipped.
    static RegistrationHost* host = [] {
        auto* made = new RegistrationHost();
        for (const QuorImageSdkTransforms::Cuda::TransformRegistration& transform :
             QuorImageSdkTransforms::Cuda::pluginTransforms()) {
            if (transform.registerWith) {
                transform.registerWith(made, transform.transformId());
            }
        }
        return made;
    }();
    return *host;
}

// Reports to stderr and aborts, because a partial set of templates cannot be used.
[[noreturn]] void stop(const std::string& what)
{
    std::fprintf(stderr, "transform fuzz templates: %s\n", what.c_str());
    std::abort();
}

// The road's run of one clip: each stage gets the last stage's output capability and output.
class RoadRun {
public:
    // out is held by reference, so the vector must outlive the run; each added stage is appended
    // to it.
    RoadRun(std::string clip, MetaElementPtr descriptor, MetaElementPtr frame, std::vector<uint8_t> bytes,
            std::vector<StageTemplate>& out)
        : m_clip(std::move(clip))
        , m_descriptor(std::move(descriptor))
        , m_frame(std::move(frame))
        , m_bytes(std::move(bytes))
        , m_out(out)
    {
    }

    const IMetaElement& descriptor() const { return *m_descriptor; }
    IMetaElement& descriptor() { return *m_descriptor; }

    // The template records the input this stage receives: clones of the current descriptor and
    // frame, the parameters (null keeps the factory defaults) and a copy of the current bytes.
    // run() replaces that state only afterwards, so the template stays the stage's input. A
    // failing stage ends the process with its name, such as "gen3/Debayer: ...".
    void add(const char* stage, const char* transformId, const MetaElementPtr& parameters, uint64_t streamLength = 0)
    {
        StageTemplate made{m_clip + "/" + stage,
                           transformId,
                           m_descriptor->clone(nullptr),
                           parameters ? parameters->clone(nullptr) : MetaElementPtr(),
                           m_frame->clone(nullptr),
                           m_bytes,
                           streamLength};
        try {
            run(made);
        } catch (const Result& failure) {
            stop(made.name + ": " + failure.getMessage());
        }
        m_out.push_back(std::move(made));
    }

private:
    void run(const StageTemplate& stage)
    {
        // Assumes a CUDA device, because session() is null without one.
        Session& host = *session();
        SharedPtr<ITransformFactory> factory = createFactory(stage.transformId);
        // Metadata and parameters come first, so the status checked next reflects both before the
        // capability and the transform are asked for.
        check(factory->setMetadata(stage.descriptor));
        if (stage.parameters) {
            check(factory->setParameters(stage.parameters));
        }
        check(factory->getStatus());
        MetaElementPtr capability;
        // Output 0's capability is used to create the transform and becomes the next stage's
        // descriptor.
        check(factory->getOutputCapability(0, capability));
        SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
        check(factory->createTransform(capability.get(), transform));
        const UUID& cuda = QuorImageSdk::Platform::cudaPlatformId();
        SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
        check(transform->createSinglePlatformInstance(cuda, cuda, cuda, stage.streamLength, instance));
        // Each call makes a fresh sample at position 0 with rate {24, 1}, a clone of the frame
        // metadata and a new device upload of the bytes, so repeated pushes share no buffer.
        const auto sample = [&] {
            SharedPtr<IAsyncSample> made;
            check(QuorImageSdk::Transform::createSample(0, {24, 1}, stage.frame->clone(nullptr), upload(stage.bytes),
                                                        SharedPtr<ITaskFuture>(), made));
            return made;
        };
        SharedPtr<IAsyncSample> output;
        // A streaming instance first gets one push for each position it reports as referenced by
        // position 0 with count 1, and only the output of the final push below is kept.
        if (instance->isStreaming()) {
            SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator> referenced;
            check(instance->getReferencedSamples(0, 1, referenced));
            for (int64_t position = 0; referenced && referenced->next(position);) {
                check(instance->push(sample(), host.queue.get(), *host.deviceAllocator, *host.deviceAllocator, output));
            }
        }
        check(instance->push(sample(), host.queue.get(), *host.deviceAllocator, *host.deviceAllocator, output));
        // A push that succeeds but yields no sample still counts as a failure of the stage.
        if (!output) {
            throw Result(QuorImageSdk::ResultCodeUnknownError, "no output");
        }
        // The output's work must finish before its metadata and buffer are read.
        waitFor(output->getTaskFuture());
        // The next stage's input: the capability this transform was created with, the output frame
        // metadata and the output buffer copied back to the host.
        m_descriptor = capability;
        m_frame = output->getMetadata()->clone(nullptr);
        m_bytes = download(output->getBuffer());
    }

    // Copies a device block into a host block of the same size through the session queue and
    // returns its bytes once the copy is done.
    std::vector<uint8_t> download(const SharedPtr<IMemoryBlock>& source)
    {
        Session& host = *session();
        SharedPtr<IMemoryBlock> target;
        check(host.hostAllocator->allocate(source->getSize(), target));
        SharedPtr<ITaskFuture> copied;
        check(host.device->enqueueMemoryTransfer(*host.queue, source, target, copied));
        waitFor(copied);
        const auto* data = static_cast<const uint8_t*>(target->data());
        return std::vector<uint8_t>(data, data + source->getSize());
    }

    std::string m_clip;
    MetaElementPtr m_descriptor;
    MetaElementPtr m_frame;
    std::vector<uint8_t> m_bytes;
    std::vector<StageTemplate>& m_out;
};

// What the stages after ImageInput ask of it, as the road reads it from their default parameters.
Road::InputRequirements inputRequirements()
{
    // Overscans add up over the three stages, while alignments keep the largest value read, so
    // ImageInput provides enough for all of them. A missing default reads as 0; for example,
    // overscans of 4, 2 and 0 sum to 6.
    Road::InputRequirements requirements;
    for (const char* id : {Ids::kDebayer, Ids::kDenoise, Ids::kAfaScaler}) {
        // A fresh factory for each id; only its default parameters are read.
        const SharedPtr<ITransformFactory> factory = createFactory(id);
        const IMetaElement* defaults = factory->getParameters();
        const auto read = [&](const char* key) {
            uint32_t value = 0;
            return defaults && defaults->getPropertyAs(key, value) ? value : 0;
        };
        requirements.horizontalOverscan += read("requiredHorizontalOverscan");
        requirements.verticalOverscan += read("requiredVerticalOverscan");
        requirements.widthAlignment = std::max(requirements.widthAlignment, read("requiredStoredWidthAlignment"));
        requirements.heightAlignment = std::max(requirements.heightAlignment, read("requiredStoredHeightAlignment"));
    }
    return requirements;
}

// The road's picture stages from what the last stage delivered: AfaScaler halves the display.
void addPictureStages(RoadRun& road)
{
    // LuMaTaLu runs with its defaults, and the display size below is read from its output
    // capability, which is now the descriptor.
    road.add("LuMaTaLu", Ids::kLuMaTaLu, MetaElementPtr());
    const uint32_t width = road.descriptor().getRequiredPropertyAs<uint32_t>(Meta::metaKeyDisplayWidth());
    const uint32_t height = road.descriptor().getRequiredPropertyAs<uint32_t>(Meta::metaKeyDisplayHeight());
    // Integer halving: a 64 x 32 display asks for 32 x 16, and an odd width of 65 rounds down to
    // 32.
    road.add("AfaScaler", Ids::kAfaScaler, Road::afaScalerParameters(width / 2, height / 2));
    road.add("BufferScaler", Ids::kBufferScaler, MetaElementPtr());
    const IMetaElement* colorSpace = road.descriptor().getSubElement(Meta::metaTagColorSpace(), 0);
    std::string curve;
    // True only when the first color-space sub-element exists, has a transfer curve, and that
    // curve is "Telu4".
    const bool telu4 = colorSpace && colorSpace->getPropertyAs(Meta::metaKeyTransferCurve(), curve) && curve == "Telu4";
    road.add("LuMa3d", Ids::kLuMa3d, Road::luMa3dParameters(telu4, Road::viewingCurve, 2));
    // A monochrome float picture converts to monochrome ushort, and any other format converts to
    // interleaved RGB ushort.
    const bool monochrome = road.descriptor().getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()) ==
                            Meta::metaValuePixelFormatMonochromeFloat();
    road.add("BufferConversion", Ids::kBufferConversion,
             Road::bufferConversionParameters(monochrome ? "monochrome/ushort" : "rgb/ushort/interleaved"));
}

// The RAW road of a synthetic clip at its smallest display size.
void addRawRoad(const char* clip, bool gen3, bool monochrome, std::vector<StageTemplate>& out)
{
    SyntheticClip::ClipGeometry geometry;
    geometry.displayWidth = 64;
    geometry.displayHeight = 32;
    MetaElementPtr descriptor = SyntheticClip::makeDescriptor(geometry, gen3);
    MetaElementPtr frame = SyntheticClip::makeFrame(geometry);
    // The white-balance gains are read before the monochrome change below alters the descriptor,
    // so all three raw roads build their mosaic the same way.
    std::vector<uint8_t> mosaic =
        SyntheticClip::makeMosaic(geometry, SyntheticClip::whiteBalanceGains(*descriptor, *frame));
    if (monochrome) {
        // The monochrome clip is the third-generation descriptor with the color filter array
        // layout set to none; its mosaic bytes are unchanged.
        descriptor->setPropertyAs(Meta::metaKeyColorFilterArrayLayout(), Meta::metaValueCfaLayoutNone());
    }
    RoadRun road(clip, descriptor, frame, std::move(mosaic), out);
    // ImageInput's parameters carry the overscan and alignment that the later stages ask for.
    road.add("ImageInput", Ids::kImageInput, Road::imageInputParameters(inputRequirements()));
    road.add("UserDeadPixel", Ids::kUserDeadPixel, Road::userDeadPixelParameters(*SyntheticClip::makePixelMask()));
    // The denoiser's texture and the pre-debayer work on Bayer samples only.
    if (!monochrome) {
        // Denoise is the only stage given a stream length, 1, for its instance.
        road.add("Denoise", Ids::kDenoise, MetaElementPtr(), 1);
        road.add("PrepDebayer", Ids::kPrepDebayer, MetaElementPtr());
    }
    road.add("Debayer", Ids::kDebayer, MetaElementPtr());
    addPictureStages(road);
}

// A two-row kernel array of taps with a small pattern.
cic_protobuf::Array2dOfReal kernel(uint32_t taps, int seed)
{
    // Values follow ((i * 7 + seed) % 11 - 5) / 10, tenths from -0.5 to 0.5. With seed 1, i = 0
    // gives -0.4 and i = 1 gives (8 - 5) / 10 = 0.3.
    cic_protobuf::Array2dOfReal array = TestSupport::makeRealArray(2, taps);
    for (uint32_t i = 0; i < 2 * taps; ++i) {
        array.set_values(static_cast<int>(i), static_cast<float>((static_cast<int>(i) * 7 + seed) % 11 - 5) / 10.0f);
    }
    return array;
}

// The image-core tests' QUORCORE dataset with five-tap reconstruction kernels and HF prediction
// filters, which the reconstruction supports.
datasets_protobuf::QuorcoreDataset reconstructionDataset()
{
    datasets_protobuf::QuorcoreDataset message = TestSupport::makeQuorcoreMessage();
    // Only the first kernels-and-profiles entry is changed, so the message must already have one.
    datasets_protobuf::KernelsAndProfiles& ratio = *message.mutable_kernels_and_profiles(0);
    datasets_protobuf::DrwKernelSet& kernels = *ratio.mutable_reconstruction_kernels();
    *kernels.mutable_green_low_pass() = kernel(5, 1);
    *kernels.mutable_red_low_pass() = kernel(5, 2);
    *kernels.mutable_blue_low_pass() = kernel(5, 3);
    *kernels.mutable_green_high_pass() = kernel(5, 4);
    *kernels.mutable_red_high_pass() = kernel(5, 5);
    *kernels.mutable_blue_high_pass() = kernel(5, 6);
    // Every kernel gets the same first filtering position of -0.25.
    kernels.set_green_low_pass_first_filtering_position(-0.25);
    kernels.set_red_low_pass_first_filtering_position(-0.25);
    kernels.set_blue_low_pass_first_filtering_position(-0.25);
    kernels.set_green_high_pass_first_filtering_position(-0.25);
    kernels.set_red_high_pass_first_filtering_position(-0.25);
    kernels.set_blue_high_pass_first_filtering_position(-0.25);
    datasets_protobuf::HfPrediction& prediction = *ratio.mutable_hf_prediction();
    // Cleared first, so the prediction holds only the tightness and the kernels added below.
    prediction = {};
    prediction.set_hyperplane_tightness(0.011578422971069813f);
    // Five taps, -0.2, -0.1, 0, 0.1 and 0.2, go into each low-pass kernel, and their negations go
    // into each high-pass kernel.
    for (int i = 0; i < 5; ++i) {
        const float tap = static_cast<float>(i - 2) / 10.0f;
        prediction.add_green_low_pass_kernel(tap);
        prediction.add_red_low_pass_kernel(tap);
        prediction.add_blue_low_pass_kernel(tap);
        prediction.add_green_high_pass_kernel(-tap);
        prediction.add_red_high_pass_kernel(-tap);
        prediction.add_blue_high_pass_kernel(-tap);
    }
    return message;
}

// A QUORCORE clip of a 32 x 16 base image carrying the image-core tests' QUORCORE dataset, with
// a frame of the base image and three detail planes.
void addCoreRoad(std::vector<StageTemplate>& out)
{
    constexpr uint32_t kBaseWidth = 32;
    constexpr uint32_t kBaseHeight = 16;
    constexpr uint32_t kBasePixels = kBaseWidth * kBaseHeight;
    SyntheticClip::ClipGeometry geometry;
    geometry.displayWidth = 64;
    geometry.displayHeight = 32;
    MetaElementPtr clip = SyntheticClip::makeDescriptor(geometry, true);
    // A clone of the clip descriptor under the QUORCORE picture-track tag; its sizes are
    // overwritten below.
    MetaElementPtr descriptor = clip->clone(Meta::metaTagQuorCorePictureTrackDescriptor());
    // The full picture is twice the base in each direction, 64 x 32 with zero offsets, while the
    // base image stays 32 x 16.
    const std::pair<const char*, uint32_t> sizes[] = {
        {Meta::metaKeyStoredWidth(), 2 * kBaseWidth},
        {Meta::metaKeyStoredHeight(), 2 * kBaseHeight},
        {Meta::metaKeySampledWidth(), 2 * kBaseWidth},
        {Meta::metaKeySampledHeight(), 2 * kBaseHeight},
        {Meta::metaKeySampledXOffset(), 0},
        {Meta::metaKeySampledYOffset(), 0},
        {Meta::metaKeyBaseImageStoredWidth(), kBaseWidth},
        {Meta::metaKeyBaseImageStoredHeight(), kBaseHeight},
        {Meta::metaKeyBaseImageSampledWidth(), kBaseWidth},
        {Meta::metaKeyBaseImageSampledHeight(), kBaseHeight},
        {Meta::metaKeyBaseImageSampledXOffset(), 0},
        {Meta::metaKeyBaseImageSampledYOffset(), 0},
        {Meta::metaKeyDisplayWidth(), 2 * kBaseWidth},
        {Meta::metaKeyDisplayHeight(), 2 * kBaseHeight},
    };
    for (const auto& [key, value] : sizes) {
        descriptor->setPropertyAs(key, value);
    }
    // The display offsets are set as int32_t, and the sizes above as uint32_t.
    descriptor->setPropertyAs(Meta::metaKeyDisplayXOffset(), int32_t{0});
    descriptor->setPropertyAs(Meta::metaKeyDisplayYOffset(), int32_t{0});
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), Meta::metaValuePixelFormatRgbUshortInterleaved());
    // The dataset is wrapped in a container and stored as the only blob of the model parameters
    // array.
    const std::vector<uint8_t> container = TestSupport::makeContainer(64, 16, reconstructionDataset());
    QuorImageSdk::Types::BlobArray datasets;
    datasets.push_back(QuorImageSdk::Types::Blob(container.data(), container.size()));
    descriptor->setPropertyAs(Meta::metaKeyImageProcessingModelParametersDataArray(), datasets);

    // The base image at a pitch of 32 * 6 = 192 bytes over 16 rows takes 3072 bytes, and 64 more
    // place the details at 3136.
    constexpr uint32_t kDetailOffset = kBasePixels * 6 + 64;
    MetaElementPtr frame = Meta::createMetaElement("quorcoreFrameCaptureSet");
    frame->setPropertyAs(Meta::metaKeyPitch(), uint64_t{kBaseWidth * 6});
    // The capture values of the synthetic clip's frame.
    const MetaElementPtr capture = SyntheticClip::makeFrame(geometry);
    // Only these four capture values are copied from the synthetic frame.
    for (const char* key : {"exposureIndex", "ndFilterIndex", "colorTemperature", "whiteBalanceTint"}) {
        frame->setProperty(key, capture->getProperty(key));
    }
    IMetaElement* internal = frame->addSubElement(Meta::metaTagInternal());
    internal->setPropertyAs(Meta::metaKeyDitherSigma(), 1.0f);
    internal->setPropertyAs(Meta::metaKeyDitherSaturation(), 1.0f);
    internal->setPropertyAs(Meta::metaKeyDitherLineOffsetSeed(), uint32_t{0});
    internal->setPropertyAs(Meta::metaKeyDitherFrameOffset(), uint32_t{5});
    internal->setPropertyAs(Meta::metaKeyDetailScale(), 0.75f);
    internal->setPropertyAs(Meta::metaKeyDetailOffset(), kDetailOffset);
    // 3136 bytes up to the details plus three planes of 512 two-byte samples (3072 bytes) make
    // 6208 bytes in all.
    std::vector<uint8_t> bytes(kDetailOffset + 3 * kBasePixels * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A fixed pattern of values from 0 to 31; i = 7 gives 259 % 251 = 8, and 8 % 32 = 8.
        bytes[i] = static_cast<uint8_t>(i * 37 % 251 % 32);
    }

    RoadRun road("core", descriptor, frame, std::move(bytes), out);
    // A parameter element carrying the reconstruction's tag, with no properties set here.
    MetaElementPtr parameters =
        Meta::createMetaElement(QuorImageSdkTransforms::Common::quorcoreReconstructionParametersTag());
    road.add("QuorcoreReconstruction", Ids::kQuorcoreReconstruction, parameters);
    // The reconstructed picture carries no "maxSampleValue", which LuMaTaLu renders with: the
    // host gives the largest code of the third generation's log curve, the range its decoding
    // curve covers.
    road.descriptor().setPropertyAs(Meta::metaKeyMaxSampleValue(), uint32_t{5118});
    addPictureStages(road);
}

} // namespace

Session* session()
{
    // Built once. Without a device, or when counting devices fails, it stays null for the process,
    // so callers must check. A check that throws during setup leaves the static uninitialised, so
    // a later call tries again.
    static Session* made = []() -> Session* {
        int count = 0;
        if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0) {
            return nullptr;
        }
        auto* host = new Session();
        // All work runs on device 0. The host allocator comes from a CPU device, whose blocks are
        // filled and read through data().
        host->device =
            SharedPtr<QuorImageSdk::Platform::IComputeDevice>(new QuorImageSdkTransforms::Cuda::CudaComputeDevice(0));
        check(host->device->createCommandQueueProvider(host->queue));
        check(host->device->createMemoryAllocator(0, host->deviceAllocator));
        SharedPtr<QuorImageSdk::Platform::IComputeDevice> cpu(new QuorImageSdk::Platform::Cpu::CpuComputeDevice());
        check(cpu->createMemoryAllocator(0, host->hostAllocator));
        return host;
    }();
    return made;
}

SharedPtr<ITransformFactory> createFactory(const char* transformId)
{
    // Throws ResultCodeNotFound, naming the id, when the transform was never registered.
    const auto found = registrations().registered.find(UUID(transformId));
    if (found == registrations().registered.end()) {
        throw Result(QuorImageSdk::ResultCodeNotFound,
                     (std::string("Transform not registered: ") + transformId).c_str());
    }
    // A creator makes no factory only when memory is short.
    ITransformFactory* factory = found->second.creator(found->second.builder);
    if (!factory) {
        throw std::bad_alloc();
    }
    return SharedPtr<ITransformFactory>(factory);
}

SharedPtr<IMemoryBlock> upload(const std::vector<uint8_t>& bytes)
{
    Session& host = *session();
    // An empty vector still gets a one-byte block, zeroed, so no allocation has size 0.
    const uint64_t size = std::max<uint64_t>(bytes.size(), 1);
    SharedPtr<IMemoryBlock> staging;
    check(host.hostAllocator->allocate(size, staging));
    std::memset(staging->data(), 0, size);
    if (!bytes.empty()) {
        std::memcpy(staging->data(), bytes.data(), bytes.size());
    }
    SharedPtr<IMemoryBlock> block;
    check(host.deviceAllocator->allocate(size, block));
    SharedPtr<ITaskFuture> copied;
    // Host staging, then one transfer into the device block; the wait makes the block ready to use
    // when it is returned.
    check(host.device->enqueueMemoryTransfer(*host.queue, staging, block, copied));
    waitFor(copied);
    return block;
}

const std::vector<StageTemplate>& stageTemplates()
{
    // Built once. A Result thrown by any road aborts the process with its message. The count and
    // order are then checked against kTemplateNames, so adding or removing a stage needs that list
    // changed too.
    static const std::vector<StageTemplate>* made = [] {
        auto* templates = new std::vector<StageTemplate>();
        try {
            addRawRoad("gen3", true, false, *templates);
            addRawRoad("gen1", false, false, *templates);
            addRawRoad("mono", true, true, *templates);
            addCoreRoad(*templates);
        } catch (const Result& failure) {
            stop(failure.getMessage());
        }
        if (templates->size() != kTemplateNames.size()) {
            stop("made " + std::to_string(templates->size()) + " templates instead of " +
                 std::to_string(kTemplateNames.size()));
        }
        for (size_t i = 0; i < templates->size(); ++i) {
            if ((*templates)[i].name != kTemplateNames[i]) {
                stop("template " + std::to_string(i) + " is " + (*templates)[i].name);
            }
        }
        return templates;
    }();
    return *made;
}

} // namespace TransformFuzz
