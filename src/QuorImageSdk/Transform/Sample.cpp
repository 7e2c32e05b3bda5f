/*
 * Builds unchangeable IAsyncSample objects behind the two createSample functions. The hidden
 * Sample class takes a display position, a rational and three shared handles at construction,
 * hands out new handles to them, and deletes itself through destroy at the last release.
 * createSample checks the handles, allocates the Sample while the caller still holds its handles,
 * and only then empties them and fills outSample. The shorter overload forwards with an empty task
 * future.
 */
#include "QuorImageSdk/Transform/Sample.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <utility>

namespace QuorImageSdk::Transform {

namespace {

class Sample final : public IAsyncSample {
public:
    // The stored handles share their objects with the caller's; createSample empties the caller's
    // handles only after this constructor has succeeded.
    Sample(int64_t displayPosition, const Types::Rational& rational, const SharedPtr<Metadata::IMetaElement>& metadata,
           const SharedPtr<Platform::IMemoryBlock>& buffer, const SharedPtr<Platform::ITaskFuture>& taskFuture)
        : m_displayPosition(displayPosition)
        , m_rational(rational)
        , m_metadata(metadata)
        , m_buffer(buffer)
        , m_taskFuture(taskFuture)
    {
    }

    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

    // The members go in reverse order: task future, buffer, metadata.
    void destroy() override { delete this; }

    int64_t getDisplayPosition() const override { return m_displayPosition; }
    Types::Rational getRational() const override { return m_rational; }
    SharedPtr<Metadata::IMetaElement> getMetadata() const override { return m_metadata; }
    SharedPtr<Platform::IMemoryBlock> getBuffer() const override { return m_buffer; }
    SharedPtr<Platform::ITaskFuture> getTaskFuture() const override { return m_taskFuture; }

private:
    // Every field is const and copying is deleted, so a sample never changes after createSample
    // has built it.
    const int64_t m_displayPosition;
    const Types::Rational m_rational;
    const SharedPtr<Metadata::IMetaElement> m_metadata;
    const SharedPtr<Platform::IMemoryBlock> m_buffer;
    const SharedPtr<Platform::ITaskFuture> m_taskFuture;
};

} // namespace

Result createSample(int64_t displayPosition, const Types::Rational& rational,
                    SharedPtr<Metadata::IMetaElement>&& metadata, SharedPtr<Platform::IMemoryBlock>&& buffer,
                    SharedPtr<Platform::ITaskFuture>&& taskFuture, SharedPtr<IAsyncSample>& outSample)
{
    return guardInterfaceCall([&]() -> Result {
        // Metadata is checked before the buffer, so a call with both empty reports the metadata
        // message.
        if (!metadata) {
            return Result(ResultCodeInvalidValue, "Sample's metadata cannot be null.");
        }
        if (!buffer) {
            return Result(ResultCodeInvalidValue, "Sample's buffer cannot be null.");
        }
        // The sample first shares the caller's handles, so that a failed allocation takes
        // nothing; only once it exists are the caller's handles emptied.
        SharedPtr<IAsyncSample> sample(new Sample(displayPosition, rational, metadata, buffer, taskFuture));
        taskFuture.reset();
        buffer.reset();
        metadata.reset();
        outSample = std::move(sample);
        return Result::success();
    });
}

Result createSample(int64_t displayPosition, const Types::Rational& rational,
                    SharedPtr<Metadata::IMetaElement>&& metadata, SharedPtr<Platform::IMemoryBlock>&& buffer,
                    SharedPtr<IAsyncSample>& outSample)
{
    // Passes an empty SharedPtr as the task future, which the full overload accepts; the caller's
    // two handles are moved on through its rvalue references.
    return createSample(displayPosition, rational, std::move(metadata), std::move(buffer),
                        SharedPtr<Platform::ITaskFuture>(), outSample);
}

} // namespace QuorImageSdk::Transform
