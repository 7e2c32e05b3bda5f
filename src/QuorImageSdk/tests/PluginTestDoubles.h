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

namespace QuorImageSdk::Testing {

// A device manager for the platforms it is given, owned by whoever creates it; counts the
// calls that reach it.
class StubDeviceManager final : public Platform::IComputeDeviceManager {
public:
    explicit StubDeviceManager(const Types::UUID& platform, size_t platformCount = 1, size_t deviceCount = 2)
        : m_platform(platform)
        , m_platformCount(platformCount)
        , m_deviceCount(deviceCount)
    {
    }

    void destroy() override {}
    size_t getPlatformCount() const override { return m_platformCount; }
    const Types::UUID& getPlatformId(size_t) const override { return m_platform; }
    bool supportsPlatform(const Types::UUID& platform) const override { return platform == m_platform; }
    size_t getDeviceCount(const Types::UUID&) const override
    {
        ++calls;
        return m_deviceCount;
    }
    Result createDevice(const Types::UUID&, size_t, SharedPtr<Platform::IComputeDevice>&) override
    {
        ++calls;
        return createDeviceResult;
    }
    Result createDeviceFromExternalContext(const Types::UUID&, void*, size_t,
                                           SharedPtr<Platform::IComputeDevice>&) override
    {
        ++calls;
        return Result(ResultCodeOperationNotSupported, "stub manager: no external context");
    }
    Result getDeviceInfo(const Types::UUID&, size_t, Platform::DeviceInfo& info) override
    {
        ++calls;
        std::strcpy(info.name, "stub");
        return Result::success();
    }

    mutable int calls = 0;
    Result createDeviceResult{ResultCodeOperationNotSupported, "stub manager: no devices"};

private:
    Types::UUID m_platform;
    size_t m_platformCount;
    size_t m_deviceCount;
};

// An instance that does nothing but report its platform.
class StubTransformInstance final : public Transform::ITransformInstance {
public:
    explicit StubTransformInstance(const Types::UUID& platform)
        : m_platform(platform)
    {
    }

    void destroy() override { delete this; }
    const Types::UUID& getInputPlatformId() const override { return m_platform; }
    const Types::UUID& getProcessingPlatformId() const override { return m_platform; }
    const Types::UUID& getOutputPlatformId() const override { return m_platform; }
    uint64_t getHash() const override { return 0; }
    uint64_t getInputCount() const override { return 1; }
    Transform::InputAccessPolicy getInputAccessPolicy(uint64_t) const override { return 1; }
    Transform::InputAccessPolicy getAccessPolicy() const override { return 1; }
    Result setInputAccessPolicy(Transform::InputAccessPolicy) override
    {
        return Result(ResultCodeUnknownError, "stub");
    }
    uint64_t getExtraBufferSize() const override { return 0; }
    uint64_t getIntermediateBufferSize() const override { return 0; }
    uint64_t getOutputBufferSize() const override { return 0; }
    bool isStreaming() const override { return false; }
    Result push(const SharedPtr<Transform::IAsyncSample>&, Platform::ICommandQueueProvider*,
                Platform::IMemoryAllocator&, Platform::IMemoryAllocator&, SharedPtr<Transform::IAsyncSample>&) override
    {
        return Result(ResultCodeNotImplemented, "stub");
    }
    int64_t getExpectedPosition() const override { return 0; }
    int32_t getDirection() const override { return 0; }
    Result getReferencedSamples(int64_t, int32_t, SharedPtr<Transform::IReferencedSamplesIterator>&) override
    {
        return Result(ResultCodeNotImplemented, "stub");
    }
    Result releasePrechargeFuture(SharedPtr<Platform::ITaskFuture>&) override
    {
        return Result(ResultCodeNotImplemented, "stub");
    }

private:
    ~StubTransformInstance() = default;
    Types::UUID m_platform;
};

// What the last createInstance call of a StubInstanceBuilder received.
struct BuilderCall {
    Types::UUID transformId;
    Types::UUID platformId;
    const Metadata::IMetaElement* inputMetadata = nullptr;
    uint64_t streamLength = 0;
    bool streaming = false;
    uint64_t hash = 0;
};

// A builder for one platform that makes stub instances and records its last call; onDestroy
// runs when the last reference goes.
class StubInstanceBuilder final : public Transform::ITransformInstanceBuilder {
public:
    StubInstanceBuilder(const Types::UUID& platform, BuilderCall* lastCall = nullptr,
                        std::function<void()> onDestroy = {})
        : m_platform(platform)
        , m_lastCall(lastCall)
        , m_onDestroy(std::move(onDestroy))
    {
    }

    void destroy() override
    {
        if (m_onDestroy) {
            m_onDestroy();
        }
        delete this;
    }
    SharedPtr<Transform::ITransformInstance> createInstance(const Types::UUID& transformId,
                                                            const Types::UUID& platformId,
                                                            SharedPtr<Metadata::IMetaElement> inputMetadata,
                                                            SharedPtr<Metadata::IMetaElement>, uint64_t streamLength,
                                                            bool streaming, uint64_t hash) override
    {
        if (m_lastCall) {
            *m_lastCall = {transformId, platformId, inputMetadata.get(), streamLength, streaming, hash};
        }
        return SharedPtr<Transform::ITransformInstance>(new StubTransformInstance(m_platform));
    }
    bool supportsPlatform(const Types::UUID&, const Types::UUID& platformId) const override
    {
        return platformId == m_platform;
    }
    uint64_t getPlatformCount(const Types::UUID&) const override { return 1; }
    const Types::UUID& getPlatformId(const Types::UUID&, uint64_t) const override { return m_platform; }

private:
    ~StubInstanceBuilder() = default;
    Types::UUID m_platform;
    BuilderCall* m_lastCall;
    std::function<void()> m_onDestroy;
};

// A factory that only keeps the builder it was created with.
class StubTransformFactory final : public Transform::ITransformFactory {
public:
    explicit StubTransformFactory(SharedPtr<Transform::ITransformInstanceBuilder> builder)
        : m_builder(std::move(builder))
    {
    }

    // The creator that plug-ins register.
    static Transform::ITransformFactory* create(SharedPtr<Transform::ITransformInstanceBuilder> builder)
    {
        return new StubTransformFactory(std::move(builder));
    }

    Transform::ITransformInstanceBuilder* builder() const { return m_builder.get(); }

    void destroy() override { delete this; }
    Metadata::IMetaElement* getMetadata() const override { return nullptr; }
    Result getMetadataConstraints(SharedPtr<Metadata::IMetaElement>&) override { return notImplemented(); }
    Result setMetadata(const SharedPtr<Metadata::IMetaElement>&) override { return notImplemented(); }
    Metadata::IMetaElement* getParameters() const override { return nullptr; }
    Result getParameterConstraints(SharedPtr<Metadata::IMetaElement>&) override { return notImplemented(); }
    Result setParameters(const SharedPtr<Metadata::IMetaElement>&) override { return notImplemented(); }
    Result getStatus() const override { return notImplemented(); }
    bool isValid() const override { return false; }
    Result getOutputCapability(uint64_t, SharedPtr<Metadata::IMetaElement>&) override { return notImplemented(); }
    Result createTransform(Metadata::IMetaElement*, SharedPtr<Transform::ITransformAbstraction>&) override
    {
        return notImplemented();
    }
    Result createTransformSequence(Metadata::IMetaElement*, SharedPtr<IInterfaceObject>&) override
    {
        return notImplemented();
    }

private:
    ~StubTransformFactory() = default;
    static Result notImplemented() { return Result(ResultCodeNotImplemented, "stub factory"); }

    SharedPtr<Transform::ITransformInstanceBuilder> m_builder;
};

} // namespace QuorImageSdk::Testing
