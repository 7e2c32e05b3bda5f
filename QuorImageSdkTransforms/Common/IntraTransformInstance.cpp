#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/FrameHandOut.h"
#include "QuorImageSdkTransforms/Common/MemoryAllocatorWrapper.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Common/RawPictureSize.h"

#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Transform::IAsyncSample;
using QuorImageSdk::Transform::InputAccessPolicy;
using QuorImageSdk::Transform::IReferencedSamplesIterator;

namespace {

// What an instance whose frames reference no other frames answers.
class DummyReferenceSamplesIterator final : public IReferencedSamplesIterator {
public:
    DummyReferenceSamplesIterator() = default;
    virtual ~DummyReferenceSamplesIterator() = default;

    void destroy() override { delete this; }
    bool next(int64_t&) override { return false; }
    bool isEmpty() const override { return true; }
};

bool hasTag(const IMetaElement& element, const char* tag)
{
    return std::strcmp(element.getTag(), tag) == 0;
}

} // namespace

const QuorImageSdk::Types::UUID& transformInstanceInterfaceId()
{
    static const QuorImageSdk::Types::UUID id("facca5d7-c495-4822-a90a-5be557b6c00d");
    return id;
}

IntraTransformInstance::IntraTransformInstance(std::unique_ptr<ITransformRenderer>&& renderer,
                                               std::shared_ptr<TransformPlatformTools>&& tools,
                                               SharedPtr<IMetaElement>&& inputDescriptor, uint64_t hash)
    : m_renderer(std::move(renderer))
    , m_tools(std::move(tools))
    , m_inputDescriptor(std::move(inputDescriptor))
    , m_hash(hash)
{
    namespace Vocabulary = QuorImageSdk::Metadata;
    const IMetaElement* descriptor = m_inputDescriptor.get();
    if (descriptor && hasTag(*descriptor, Vocabulary::metaTagUncompressedPictureTrackDescriptor())) {
        m_requiredPitch = computePlanePitch(*descriptor, 0, 0);
        m_requiredSize = computePictureBufferSize(*descriptor, 0);
        m_uncompressed = true;
        m_rows = descriptor->getRequiredPropertyAs<uint32_t>(Vocabulary::metaKeyStoredHeight());
        m_sampleSize = getPixelFormatBitsPerSample(*descriptor) / 8;
    } else if (descriptor && hasTag(*descriptor, Vocabulary::metaTagQuorRawPictureTrackDescriptor())) {
        m_requiredSize = computeRawFrameSize(*descriptor);
    } else if (descriptor && hasTag(*descriptor, Vocabulary::metaTagQuorCorePictureTrackDescriptor())) {
        // A core-encoded frame is a fixed fraction of the picture it reconstructs to.
        m_requiredSize = m_renderer->getOutputBufferSize() / 64;
    } else {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "TransformInstance: Invalid Metadata tag.");
    }
    // Read once from the configured renderer (which may read the descriptor, allocating), so that
    // the getters, which have no way to report a failure, allocate nothing.
    m_extraBufferSize = m_renderer->getExtraBufferSize();
    m_intermediateBufferSize = m_renderer->getIntermediateBufferSize();
    m_outputBufferSize = m_renderer->getOutputBufferSize();
}

IntraTransformInstance::~IntraTransformInstance() = default;

void IntraTransformInstance::destroy()
{
    delete this;
}

const QuorImageSdk::Types::UUID& IntraTransformInstance::getInterfaceId() const
{
    return transformInstanceInterfaceId();
}

const QuorImageSdk::Types::UUID& IntraTransformInstance::getInputPlatformId() const
{
    return *m_tools->getPlatformId();
}

const QuorImageSdk::Types::UUID& IntraTransformInstance::getProcessingPlatformId() const
{
    return *m_tools->getPlatformId();
}

const QuorImageSdk::Types::UUID& IntraTransformInstance::getOutputPlatformId() const
{
    return *m_tools->getPlatformId();
}

uint64_t IntraTransformInstance::getHash() const
{
    return m_hash;
}

uint64_t IntraTransformInstance::getInputCount() const
{
    return 1;
}

InputAccessPolicy IntraTransformInstance::getInputAccessPolicy(uint64_t index) const
{
    if (index != 0) {
        throw QuorImageSdk::failedResult(QuorImageSdk::ResultCodeIndexOutOfBounds, "Index out of bounds");
    }
    return m_renderer->getInputAccessPolicy();
}

InputAccessPolicy IntraTransformInstance::getAccessPolicy() const
{
    return m_renderer->getInputAccessPolicy();
}

Result IntraTransformInstance::setInputAccessPolicy(InputAccessPolicy)
{
    return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeUnknownError,
                                      "Transform does not allow changing InputAccessPolicy.");
}

uint64_t IntraTransformInstance::getExtraBufferSize() const
{
    return m_extraBufferSize;
}

uint64_t IntraTransformInstance::getIntermediateBufferSize() const
{
    return m_intermediateBufferSize;
}

uint64_t IntraTransformInstance::getOutputBufferSize() const
{
    return m_outputBufferSize;
}

bool IntraTransformInstance::isStreaming() const
{
    return false;
}

Result IntraTransformInstance::push(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                    IMemoryAllocator& outputAllocator, IMemoryAllocator& intermediateAllocator,
                                    SharedPtr<IAsyncSample>& output)
{
    return guardedPush(input, queue, outputAllocator, intermediateAllocator, output, true);
}

Result IntraTransformInstance::pushWithoutCommit(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                                 IMemoryAllocator& outputAllocator,
                                                 IMemoryAllocator& intermediateAllocator,
                                                 SharedPtr<IAsyncSample>& output)
{
    return guardedPush(input, queue, outputAllocator, intermediateAllocator, output, false);
}

void IntraTransformInstance::commitFrame()
{
    std::lock_guard lock(m_mutex);
    m_renderer->commitFrame();
}

Result IntraTransformInstance::guardedPush(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                           IMemoryAllocator& outputAllocator, IMemoryAllocator& intermediateAllocator,
                                           SharedPtr<IAsyncSample>& output, bool commit)
{
    if (!input) {
        return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeInvalidArgument,
                                          "TransformInstance::push received null input sample.");
    }
    // The lock is released inside pushLocked, before an exception is turned into a Result.
    return QuorImageSdk::guardInterfaceCall(
        [&] { return pushLocked(input, queue, outputAllocator, intermediateAllocator, output, commit); });
}

Result IntraTransformInstance::pushLocked(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                          IMemoryAllocator& outputAllocator, IMemoryAllocator& intermediateAllocator,
                                          SharedPtr<IAsyncSample>& output, bool commit)
{
    std::lock_guard lock(m_mutex);
    if (m_uploadsUnordered) {
        throw Result(QuorImageSdk::ResultCodeInvalidState,
                     "TransformInstance: the uploads of a failed push could not be ordered before later frames; "
                     "a new instance is needed.");
    }
    checkInput(*input);
    m_tools->activateDevice(queue);
    // Before the renderer's update: a push that cannot be ordered leaves the renderer as it was.
    waitForLastUpload(queue);

    // Everything the push hands out is made before the renderer queues the frame's work: from
    // then on (an in-place renderer has rewritten its input) the push allocates nothing more.
    FrameHandOut handOut(*m_tools, queue, *input);

    MemoryAllocatorWrapper outputWrapper(outputAllocator);
    MemoryAllocatorWrapper intermediateWrapper(intermediateAllocator);
    const bool firstFrame = std::exchange(m_firstFrame, false);
    const bool uploaded = m_renderer->updateFrame(input->getMetadata(), queue, firstFrame);

    // Once updateFrame reported uploads, the render enqueues them on this queue (all of them, or
    // some before it fails): from then on every way out leaves later frames on other queues
    // ordered after them.
    bool uploadsUnordered = uploaded;
    try {
        SharedPtr<IMemoryBlock> outBlock;
        SharedPtr<IMetaElement> outMetadata;
        FrameHandOut::FrameWork work;
        m_renderer->renderSample(input, queue, outputWrapper, intermediateWrapper, outBlock, outMetadata,
                                 work.rendererHandles);
        if (!outBlock) {
            throw Result(QuorImageSdk::ResultCodeInvalidValue, "renderSample() has to set outMemBlock");
        }
        if (!outMetadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidValue, "renderSample() has to set outputMetadata");
        }
        markFrameDone(queue, handOut.future().get());
        if (uploaded) {
            m_resourceFuture = handOut.future();
            uploadsUnordered = false;
        }
        work.inputFuture = input->getTaskFuture();
        work.inputBuffer = input->getBuffer();
        work.intermediateBlocks = intermediateWrapper.takeRecordedBlocks();
        work.outputBlocks = outputWrapper.takeRecordedBlocks();
        handOut.complete(std::move(outMetadata), std::move(outBlock), std::move(work), output);
        // Only a frame handed out enters the renderer's temporal state.
        if (commit) {
            m_renderer->commitFrame();
        }
        return Result::success();
    } catch (...) {
        if (uploadsUnordered) {
            orderAfterQueue(queue);
        }
        throw;
    }
}

void IntraTransformInstance::markFrameDone(ICommandQueueProvider* queue, ITaskFuture* future)
{
    // A future that was never recorded is complete: when it cannot be recorded, the frame is done
    // once the calling thread has waited for the queue.
    const Result recorded = m_tools->recordSampleFuture(queue, future);
    if (!recorded.isSuccess() && !m_tools->synchronize(queue).isSuccess()) {
        throw recorded;
    }
}

void IntraTransformInstance::waitForLastUpload(ICommandQueueProvider* queue)
{
    if (!m_resourceFuture) {
        return;
    }
    // Later work on this queue waits for the last upload. Queues are not told apart: a queue
    // destroyed after its upload may leave its address to a new one while the upload is still
    // queued, and a wait on a future of the same queue costs nothing. When the queue cannot be
    // made to wait, the host waits for the upload instead; when that fails too, the frame is not
    // rendered: its tables may still be on their way, or never arrive.
    const Result queued = m_tools->waitForFuture(queue, m_resourceFuture.get());
    if (!queued.isSuccess() && m_resourceFuture->wait() != QuorImageSdk::Platform::TaskStatus::Done) {
        throw queued;
    }
}

void IntraTransformInstance::orderAfterQueue(ICommandQueueProvider* queue) noexcept
{
    // What fails here is not reported: the push reports the failure that brought it here.
    try {
        m_resourceFuture = m_tools->createSampleFuture(queue);
        return;
    } catch (...) {
    }
    try {
        if (m_tools->synchronize(queue).isSuccess()) {
            return;
        }
    } catch (...) {
    }
    // The queue can be reached no more once the push returns, and the renderer counts the
    // tables as uploaded: no later frame could be ordered after them.
    m_uploadsUnordered = true;
}

void IntraTransformInstance::checkInput(const IAsyncSample& input) const
{
    const SharedPtr<IMetaElement> metadata = input.getMetadata();
    if (!metadata) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "input sample metadata is invalid");
    }
    const SharedPtr<IMemoryBlock> buffer = input.getBuffer();
    if (!buffer) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "input sample buffer is invalid");
    }
    const uint64_t size = buffer->getSize();
    if (size < m_requiredSize) {
        const std::string message = "Sample buffer size is too small: " + std::to_string(size) +
                                    ", should be at least " + std::to_string(m_requiredSize) + " bytes.";
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
    }
    if (m_uncompressed) {
        const uint64_t pitch = metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
        if (pitch < m_requiredPitch) {
            const std::string message = "Sample pitch is too small: " + std::to_string(pitch) +
                                        ", should be at least " + std::to_string(m_requiredPitch) + " bytes.";
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
        }
        checkPitch(pitch, size);
    }
}

// The renderers and their kernels address rows with the frame's pitch, as a signed 32-bit
// value and in whole samples, from the start of the block (and write there too when they work
// in place): a pitch outside those bounds must not reach a launch.
void IntraTransformInstance::checkPitch(uint64_t pitch, uint64_t blockSize) const
{
    if (pitch > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        const std::string message = "Sample pitch " + std::to_string(pitch) + " does not fit in the 32-bit pitch of " +
                                    "the kernels (at most " + std::to_string(std::numeric_limits<int32_t>::max()) +
                                    " bytes).";
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }
    if (m_sampleSize != 0 && pitch % m_sampleSize != 0) {
        const std::string message = "Sample pitch " + std::to_string(pitch) + " is not a multiple of the sample size " +
                                    std::to_string(m_sampleSize) + " bytes.";
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }
    if (m_rows == 0) {
        return;
    }
    // pitch < 2^31 and rows < 2^32: the product fits in 64 bits.
    const uint64_t needed = pitch * (m_rows - 1) + m_requiredPitch;
    if (needed > blockSize) {
        const std::string message = "Sample pitch " + std::to_string(pitch) + " for " + std::to_string(m_rows) +
                                    " rows needs " + std::to_string(needed) + " bytes, but the block size is " +
                                    std::to_string(blockSize) + " bytes.";
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }
}

int64_t IntraTransformInstance::getExpectedPosition() const
{
    return 0;
}

int32_t IntraTransformInstance::getDirection() const
{
    return 0;
}

Result IntraTransformInstance::getReferencedSamples(int64_t, int32_t, SharedPtr<IReferencedSamplesIterator>& samples)
{
    return QuorImageSdk::guardInterfaceCall(
        [&] { samples = SharedPtr<IReferencedSamplesIterator>(new DummyReferenceSamplesIterator()); });
}

Result IntraTransformInstance::releasePrechargeFuture(SharedPtr<ITaskFuture>& future)
{
    future.reset();
    return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeOperationNotSupported,
                                      "intra transform doesn't hold any precharge futures");
}

void IntraTransformInstance::resetTemporalState()
{
    std::lock_guard lock(m_mutex);
    m_renderer->resetTemporalState();
}

} // namespace QuorImageSdkTransforms::Common
