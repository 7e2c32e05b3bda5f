#pragma once

// Minimal implementations of the plug-in interfaces, shared by the host tests and the plug-in
// fixture modules.

#include "QuorImageSdk/Platform/IComputeDeviceManager.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"

#include <cstring>
#include <functional>
#include <utility>

namespace TestSupport {

// A device manager for the platforms it is given, owned by whoever creates it; counts the
// calls that reach it.
class StubDeviceManager final : public QuorImageSdk::Platform::IComputeDeviceManager {
public:
    // platformCount and deviceCount are reported exactly as given, for any platform id asked
    // about.
    explicit StubDeviceManager(const QuorImageSdk::Types::UUID& platform, size_t platformCount = 1,
                               size_t deviceCount = 2)
        : m_platform(platform)
        , m_platformCount(platformCount)
        , m_deviceCount(deviceCount)
    {
    }

    // Does nothing, unlike the other stubs, so the object's creator, not destroy(), ends its life.
    void destroy() override {}
    size_t getPlatformCount() const override { return m_platformCount; }
    // The index is ignored, so with a platformCount of 3 all three indices report the same id.
    const QuorImageSdk::Types::UUID& getPlatformId(size_t) const override { return m_platform; }
    bool supportsPlatform(const QuorImageSdk::Types::UUID& platform) const override { return platform == m_platform; }
    size_t getDeviceCount(const QuorImageSdk::Types::UUID&) const override
    {
        // The counter is mutable, so this const query can still count.
        ++calls;
        return m_deviceCount;
    }
    QuorImageSdk::Result createDevice(const QuorImageSdk::Types::UUID&, size_t,
                                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice>&) override
    {
        // Returns whatever createDeviceResult holds without touching the out pointer, so a test
        // can choose success or failure by setting that field first.
        ++calls;
        return createDeviceResult;
    }
    QuorImageSdk::Result
    createDeviceFromExternalContext(const QuorImageSdk::Types::UUID&, void*, size_t,
                                    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IComputeDevice>&) override
    {
        ++calls;
        // Always fails with OperationNotSupported, whatever createDeviceResult holds.
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeOperationNotSupported, "stub manager: no external context");
    }
    QuorImageSdk::Result getDeviceInfo(const QuorImageSdk::Types::UUID&, size_t,
                                       QuorImageSdk::Platform::DeviceInfo& info) override
    {
        ++calls;
        // Only the name field of info is written, and the rest keeps whatever the caller put
        // there.
        std::strcpy(info.name, "stub");
        return QuorImageSdk::Result::success();
    }

    // Counts calls to getDeviceCount, createDevice, createDeviceFromExternalContext and
    // getDeviceInfo, while the platform queries are not counted.
    mutable int calls = 0;
    // Starts as a not-supported failure, so a manager left alone reports that no device can be
    // created.
    QuorImageSdk::Result createDeviceResult{QuorImageSdk::ResultCodeOperationNotSupported, "stub manager: no devices"};

private:
    QuorImageSdk::Types::UUID m_platform;
    size_t m_platformCount;
    size_t m_deviceCount;
};

// An instance that does nothing but report its platform.
class StubTransformInstance final : public QuorImageSdk::Transform::ITransformInstance {
public:
    explicit StubTransformInstance(const QuorImageSdk::Types::UUID& platform)
        : m_platform(platform)
    {
    }

    // destroy deletes the object, and the private destructor stops it being deleted directly or
    // created on the stack.
    void destroy() override { delete this; }
    // Input, processing and output all report the one platform given to the constructor.
    const QuorImageSdk::Types::UUID& getInputPlatformId() const override { return m_platform; }
    const QuorImageSdk::Types::UUID& getProcessingPlatformId() const override { return m_platform; }
    const QuorImageSdk::Types::UUID& getOutputPlatformId() const override { return m_platform; }
    uint64_t getHash() const override { return 0; }
    uint64_t getInputCount() const override { return 1; }
    // Both policy getters return the same fixed value, and changing the policy always fails.
    QuorImageSdk::Transform::InputAccessPolicy getInputAccessPolicy(uint64_t) const override { return 1; }
    QuorImageSdk::Transform::InputAccessPolicy getAccessPolicy() const override { return 1; }
    QuorImageSdk::Result setInputAccessPolicy(QuorImageSdk::Transform::InputAccessPolicy) override
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError, "stub");
    }
    uint64_t getExtraBufferSize() const override { return 0; }
    uint64_t getIntermediateBufferSize() const override { return 0; }
    uint64_t getOutputBufferSize() const override { return 0; }
    bool isStreaming() const override { return false; }
    // push, getReferencedSamples and releasePrechargeFuture report NotImplemented and leave their
    // out arguments untouched.
    QuorImageSdk::Result push(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>&,
                              QuorImageSdk::Platform::ICommandQueueProvider*, QuorImageSdk::Platform::IMemoryAllocator&,
                              QuorImageSdk::Platform::IMemoryAllocator&,
                              QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>&) override
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeNotImplemented, "stub");
    }
    int64_t getExpectedPosition() const override { return 0; }
    int32_t getDirection() const override { return 0; }
    QuorImageSdk::Result
    getReferencedSamples(int64_t, int32_t,
                         QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator>&) override
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeNotImplemented, "stub");
    }
    QuorImageSdk::Result releasePrechargeFuture(QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>&) override
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeNotImplemented, "stub");
    }

private:
    ~StubTransformInstance() = default;
    QuorImageSdk::Types::UUID m_platform;
};

// What the last createInstance call of a StubInstanceBuilder received.
struct BuilderCall {
    QuorImageSdk::Types::UUID transformId;
    QuorImageSdk::Types::UUID platformId;
    // A raw copy of the metadata pointer that holds no reference, so it stays valid only while the
    // caller keeps the metadata alive.
    const QuorImageSdk::Metadata::IMetaElement* inputMetadata = nullptr;
    uint64_t streamLength = 0;
    bool streaming = false;
    uint64_t hash = 0;
};

// A builder for one platform that makes stub instances and records its last call; onDestroy
// runs when the last reference goes.
class StubInstanceBuilder final : public QuorImageSdk::Transform::ITransformInstanceBuilder {
public:
    StubInstanceBuilder(const QuorImageSdk::Types::UUID& platform, BuilderCall* lastCall = nullptr,
                        std::function<void()> onDestroy = {})
        : m_platform(platform)
        , m_lastCall(lastCall)
        , m_onDestroy(std::move(onDestroy))
    {
    }

    void destroy() override
    {
        // The callback runs before the delete, so it runs while the builder still exists.
        if (m_onDestroy) {
            m_onDestroy();
        }
        delete this;
    }
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>
    createInstance(const QuorImageSdk::Types::UUID& transformId, const QuorImageSdk::Types::UUID& platformId,
                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputMetadata,
                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>, uint64_t streamLength, bool streaming,
                   uint64_t hash) override
    {
        // Records only when a BuilderCall was given, and the second metadata argument is never
        // recorded.
        if (m_lastCall) {
            *m_lastCall = {transformId, platformId, inputMetadata.get(), streamLength, streaming, hash};
        }
        // Every instance gets the builder's platform, whatever platformId was requested.
        return QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new StubTransformInstance(m_platform));
    }
    // The transform id is ignored, and only the platform decides support.
    bool supportsPlatform(const QuorImageSdk::Types::UUID&, const QuorImageSdk::Types::UUID& platformId) const override
    {
        return platformId == m_platform;
    }
    // One platform per transform, and the index passed to getPlatformId is ignored.
    uint64_t getPlatformCount(const QuorImageSdk::Types::UUID&) const override { return 1; }
    const QuorImageSdk::Types::UUID& getPlatformId(const QuorImageSdk::Types::UUID&, uint64_t) const override
    {
        return m_platform;
    }

private:
    ~StubInstanceBuilder() = default;
    QuorImageSdk::Types::UUID m_platform;
    BuilderCall* m_lastCall;
    std::function<void()> m_onDestroy;
};

// A factory that only keeps the builder it was created with.
class StubTransformFactory final : public QuorImageSdk::Transform::ITransformFactory {
public:
    explicit StubTransformFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
        : m_builder(std::move(builder))
    {
    }

    // The creator that plug-ins register.
    static QuorImageSdk::Transform::ITransformFactory*
    create(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    {
        // The caller owns the new factory and ends it through destroy().
        return new StubTransformFactory(std::move(builder));
    }

    // Hands out the held builder while the factory keeps its own reference, so the pointer stays
    // valid only while the factory lives.
    QuorImageSdk::Transform::ITransformInstanceBuilder* builder() const { return m_builder.get(); }

    void destroy() override { delete this; }
    QuorImageSdk::Metadata::IMetaElement* getMetadata() const override { return nullptr; }
    QuorImageSdk::Result getMetadataConstraints(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Result setMetadata(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Metadata::IMetaElement* getParameters() const override { return nullptr; }
    QuorImageSdk::Result
    getParameterConstraints(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Result setParameters(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Result getStatus() const override { return notImplemented(); }
    // isValid is false, and every metadata, parameter, status and creation call returns the
    // NotImplemented result from notImplemented() and leaves its out arguments unchanged.
    bool isValid() const override { return false; }
    QuorImageSdk::Result getOutputCapability(uint64_t,
                                             QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Result
    createTransform(QuorImageSdk::Metadata::IMetaElement*,
                    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>&) override
    {
        return notImplemented();
    }
    QuorImageSdk::Result createTransformSequence(QuorImageSdk::Metadata::IMetaElement*,
                                                 QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>&) override
    {
        return notImplemented();
    }

private:
    ~StubTransformFactory() = default;
    static QuorImageSdk::Result notImplemented()
    {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeNotImplemented, "stub factory");
    }

    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> m_builder;
};

} // namespace TestSupport
