/*
 * Builds, before a frame's work is queued, everything a push hands out for that frame, so that
 * finishing the push only moves handles. The constructor takes the frame's future from the tools
 * and wraps a new WorkRecord in a proxy future over it. It then gives that proxy to a new
 * OutputSample. complete() moves the work into the record, the output into the sample, and the
 * sample out to the caller. The record is held by both the proxy and m_record, and the sample is
 * reached both through m_sampleHandle and through the raw m_sample.
 */
#include "QuorImageSdkTransforms/Common/FrameHandOut.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Transform::IAsyncSample;

namespace {

// Pops from the back so that handles are released in the reverse of the order they were appended,
// whatever order the vector's own destructor would use.
template <typename Handle>
void releaseLastFirst(std::vector<Handle>& handles) noexcept
{
    while (!handles.empty()) {
        handles.pop_back();
    }
}

} // namespace

// Holds a frame's work (empty until the frame completes) and releases it last entry first.
class FrameHandOut::WorkRecord final : public QuorImageSdk::IInterfaceObject {
public:
    void destroy() override { delete this; }

    FrameWork work;

private:
    // Private, so a record ends only through destroy(). It empties the fields from the last
    // declared to the first, and the members' own destructors then find them already empty.
    ~WorkRecord()
    {
        releaseLastFirst(work.outputBlocks);
        releaseLastFirst(work.intermediateBlocks);
        work.inputBuffer.reset();
        work.inputFuture.reset();
        releaseLastFirst(work.rendererHandles);
    }
};

// A sample whose metadata and buffer are moved in before it is handed out, and never change after.
class FrameHandOut::OutputSample final : public IAsyncSample {
public:
    OutputSample(int64_t displayPosition, const QuorImageSdk::Types::Rational& rational,
                 SharedPtr<ITaskFuture>&& taskFuture) noexcept
        : m_displayPosition(displayPosition)
        , m_rational(rational)
        , m_taskFuture(std::move(taskFuture))
    {
    }

    // The members go in reverse order: buffer, metadata, task future.
    void destroy() override { delete this; }

    int64_t getDisplayPosition() const override { return m_displayPosition; }
    QuorImageSdk::Types::Rational getRational() const override { return m_rational; }
    SharedPtr<IMetaElement> getMetadata() const override { return m_metadata; }
    SharedPtr<IMemoryBlock> getBuffer() const override { return m_buffer; }
    SharedPtr<ITaskFuture> getTaskFuture() const override { return m_taskFuture; }

    void complete(SharedPtr<IMetaElement>&& metadata, SharedPtr<IMemoryBlock>&& buffer) noexcept
    {
        m_metadata = std::move(metadata);
        m_buffer = std::move(buffer);
    }

private:
    ~OutputSample() = default;

    const int64_t m_displayPosition;
    const QuorImageSdk::Types::Rational m_rational;
    const SharedPtr<ITaskFuture> m_taskFuture;
    SharedPtr<IMetaElement> m_metadata;
    SharedPtr<IMemoryBlock> m_buffer;
};

FrameHandOut::FrameHandOut(TransformPlatformTools& tools, QuorImageSdk::Platform::ICommandQueueProvider* queue,
                           const IAsyncSample& input)
    : m_future(tools.prepareSampleFuture(queue))
{
    m_record = SharedPtr<WorkRecord>(new WorkRecord());
    Handles storage;
    storage.push_back(m_record);
    SharedPtr<ITaskFuture> proxy = tools.createProxyFuture(m_future, std::move(storage));
    // The raw pointer is kept because complete() is not part of IAsyncSample. It points at the
    // object owned by the handle made on the next line.
    m_sample = new OutputSample(input.getDisplayPosition(), input.getRational(), std::move(proxy));
    m_sampleHandle = SharedPtr<IAsyncSample>(m_sample);
}

FrameHandOut::~FrameHandOut() = default;

void FrameHandOut::complete(SharedPtr<IMetaElement>&& metadata, SharedPtr<IMemoryBlock>&& buffer, FrameWork&& work,
                            SharedPtr<IAsyncSample>& output) noexcept
{
    m_record->work = std::move(work);
    m_sample->complete(std::move(metadata), std::move(buffer));
    // Leaves m_sampleHandle empty, so the caller's output now holds the sample. m_record and
    // m_sample still reach the same objects until this FrameHandOut ends.
    output = std::move(m_sampleHandle);
}

} // namespace QuorImageSdkTransforms::Common
