// Renderers, samples and descriptors for the tests of transform instances, and the fixture that
// pushes frames through instances on any platform. None of this is part of the module.
#pragma once

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/StreamTransformInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace TestSupport {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Transform::IAsyncSample;

// What a test renderer does (set by the test) and what it saw (read by the test).
struct RendererProbe {
    Result configureResult;
    bool configureThrows = false;
    bool uploads = false;          // updateFrame reports uploaded resources
    bool setsBlock = true;         // renderSample sets the out block
    bool setsMetadata = true;      // renderSample sets the out metadata
    bool renderThrows = false;     // renderSample throws std::runtime_error "render failed"
    bool resetThrows = false;      // resetTemporalState throws as a renderer without temporal state
    uint64_t outputSize = 256;     // bytes of the output block
    uint64_t intermediateSize = 0; // bytes of an intermediate block (0: none)
    std::vector<bool> firstFrames; // the flag of every updateFrame call
    int temporalResets = 0;
    int renders = 0;
    int commits = 0; // frames committed into the renderer's temporal state
    int destroyed = 0;
};

// A renderer whose every step the probe sets and records.
class TestRenderer final : public QuorImageSdkTransforms::Common::ITransformRenderer {
public:
    explicit TestRenderer(std::shared_ptr<RendererProbe> probe)
        : m_probe(std::move(probe))
    {
    }
    ~TestRenderer() override { ++m_probe->destroyed; }

    Result configure(SharedPtr<IMetaElement>, SharedPtr<IMetaElement>) override
    {
        if (m_probe->configureThrows) {
            throw Result(7, "configure threw");
        }
        return m_probe->configureResult;
    }
    int getInputAccessPolicy() override { return 1; }
    uint64_t getIntermediateBufferSize() override { return m_probe->intermediateSize; }
    uint64_t getOutputBufferSize() override { return m_probe->outputSize; }
    uint64_t getExtraBufferSize() override { return 3; }
    bool updateFrame(const SharedPtr<IMetaElement>&, ICommandQueueProvider*, bool firstFrame) override
    {
        m_probe->firstFrames.push_back(firstFrame);
        return m_probe->uploads;
    }
    void renderSample(SharedPtr<IAsyncSample> input, ICommandQueueProvider*, IMemoryAllocator& outputAllocator,
                      IMemoryAllocator& intermediateAllocator, SharedPtr<IMemoryBlock>& outMemBlock,
                      SharedPtr<IMetaElement>& outputMetadata,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&) override
    {
        ++m_probe->renders;
        SharedPtr<IMemoryBlock> block;
        if (m_probe->intermediateSize != 0) {
            SharedPtr<IMemoryBlock> scratch;
            QuorImageSdk::throwIfFailed(intermediateAllocator.allocate(m_probe->intermediateSize, scratch));
        }
        QuorImageSdk::throwIfFailed(outputAllocator.allocate(m_probe->outputSize, block));
        if (m_probe->renderThrows) {
            throw std::runtime_error("render failed");
        }
        if (m_probe->setsBlock) {
            outMemBlock = std::move(block);
        }
        if (m_probe->setsMetadata) {
            outputMetadata = input->getMetadata();
        }
    }
    void resetTemporalState() override
    {
        if (m_probe->resetThrows) {
            throw Result(10, "TestRenderer doesn't support resetTemporalState().");
        }
        ++m_probe->temporalResets;
    }
    void commitFrame() noexcept override { ++m_probe->commits; }

private:
    std::shared_ptr<RendererProbe> m_probe;
};

// A sample whose handles the test chooses, null ones included.
class TestSample final : public IAsyncSample {
public:
    TestSample(int64_t position, SharedPtr<IMetaElement> metadata, SharedPtr<IMemoryBlock> buffer,
               SharedPtr<ITaskFuture> future = {})
        : m_position(position)
        , m_metadata(std::move(metadata))
        , m_buffer(std::move(buffer))
        , m_future(std::move(future))
    {
    }
    void destroy() override { delete this; }
    int64_t getDisplayPosition() const override { return m_position; }
    QuorImageSdk::Types::Rational getRational() const override { return {24000, 1001}; }
    SharedPtr<IMetaElement> getMetadata() const override { return m_metadata; }
    SharedPtr<IMemoryBlock> getBuffer() const override { return m_buffer; }
    SharedPtr<ITaskFuture> getTaskFuture() const override { return m_future; }

private:
    ~TestSample() = default;

    int64_t m_position;
    SharedPtr<IMetaElement> m_metadata;
    SharedPtr<IMemoryBlock> m_buffer;
    SharedPtr<ITaskFuture> m_future;
};

inline SharedPtr<IAsyncSample> makeSample(int64_t position, SharedPtr<IMetaElement> metadata,
                                          SharedPtr<IMemoryBlock> buffer, SharedPtr<ITaskFuture> future = {})
{
    return SharedPtr<IAsyncSample>(new TestSample(position, std::move(metadata), std::move(buffer), std::move(future)));
}

// An uncompressed 16-bit monochrome picture of width x height: rows of 2 x width bytes.
inline SharedPtr<IMetaElement> uncompressedDescriptor(uint32_t width = 8, uint32_t height = 4)
{
    namespace Meta = QuorImageSdk::Metadata;
    auto descriptor = Meta::createMetaElement(Meta::metaTagUncompressedPictureTrackDescriptor());
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), "monochrome/ushort");
    descriptor->setPropertyAs(Meta::metaKeyStoredWidth(), width);
    descriptor->setPropertyAs(Meta::metaKeyStoredHeight(), height);
    return descriptor;
}

// Frame metadata carrying a row pitch.
inline SharedPtr<IMetaElement> frameMetadata(uint64_t pitch)
{
    namespace Meta = QuorImageSdk::Metadata;
    auto metadata = Meta::createMetaElement(Meta::metaTagUncompressedFrameCaptureSet());
    metadata->setPropertyAs(Meta::metaKeyPitch(), pitch);
    return metadata;
}

inline SharedPtr<IMemoryBlock> deviceBlock(IMemoryAllocator& allocator, uint64_t size)
{
    SharedPtr<IMemoryBlock> block;
    EXPECT_TRUE(allocator.allocate(size, block).isSuccess());
    return block;
}

// An 8 x 4 monochrome 16-bit picture: rows of 16 bytes, 64 bytes a frame.
constexpr uint64_t kPitch = 16;
constexpr uint64_t kFrameSize = 64;

// Pushes frames of an 8 x 4 picture through instances around test renderers: Fixture sets up
// the queue (m_queue) and the allocator (m_allocator) of the platform whose tools are Tools.
template <class Fixture, class Tools>
class InstanceTestOn : public Fixture {
protected:
    SharedPtr<QuorImageSdk::Transform::ITransformInstance>
    makeInstance(SharedPtr<IMetaElement> descriptor = uncompressedDescriptor())
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new QuorImageSdkTransforms::Common::IntraTransformInstance(
                std::make_unique<TestRenderer>(m_probe), std::make_shared<Tools>(), std::move(descriptor), 77));
    }

    SharedPtr<QuorImageSdk::Transform::ITransformInstance> makeStreamInstance(int64_t length)
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new QuorImageSdkTransforms::Common::StreamTransformInstance(std::make_unique<TestRenderer>(m_probe),
                                                                        std::make_shared<Tools>(),
                                                                        uncompressedDescriptor(), length, 78));
    }

    SharedPtr<IAsyncSample> frame(int64_t position, uint64_t size = kFrameSize, uint64_t pitch = kPitch)
    {
        return makeSample(position, frameMetadata(pitch), deviceBlock(*this->m_allocator, size));
    }

    Result push(QuorImageSdk::Transform::ITransformInstance& instance, const SharedPtr<IAsyncSample>& input,
                SharedPtr<IAsyncSample>& output, ICommandQueueProvider* queue = nullptr)
    {
        return instance.push(input, queue ? queue : this->m_queue.get(), *this->m_allocator, *this->m_allocator,
                             output);
    }

    std::shared_ptr<RendererProbe> m_probe = std::make_shared<RendererProbe>();
};

} // namespace TestSupport
