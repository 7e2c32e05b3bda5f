#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {

// What every CUDA renderer shares: it owns the configuration that configure builds, and answers
// the operations whose answer is the same for every frame from its transform's row of the
// transform table. A renderer derives from it with its configuration and its kind and keeps only
// what is its own: its tables, its frame checks and its launches.
template <class Config, Common::TransformKind kKind>
class CudaRendererBase : public Common::ITransformRenderer {
public:
    // The types of the frame operations' parameters, for the renderers' declarations of them.
    using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;
    using Sample = QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>;
    using Queue = QuorImageSdk::Platform::ICommandQueueProvider;
    using Allocator = QuorImageSdk::Platform::IMemoryAllocator;
    using BlockPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>;
    using KeepAlive = std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>;

    // Builds the configuration (in its rendering form, where it has one) and hands it to
    // onConfigure before it replaces the current one: a failure of either leaves the renderer as
    // it was.
    QuorImageSdk::Result configure(MetaElementPtr inputDescriptor, MetaElementPtr parameters) override
    {
        std::unique_ptr<Config> config;
        if constexpr (std::is_constructible_v<Config, MetaElementPtr&&, MetaElementPtr&&, bool>) {
            config = std::make_unique<Config>(std::move(inputDescriptor), std::move(parameters), true);
        } else {
            config = std::make_unique<Config>(std::move(inputDescriptor), std::move(parameters));
        }
        onConfigure(*config);
        m_config = std::move(config);
        return QuorImageSdk::Result::success();
    }

    // The row's policy.
    Common::InputAccessPolicy getInputAccessPolicy() override { return traits().accessPolicy; }
    // None.
    uint64_t getIntermediateBufferSize() override { return 0; }
    // 0: the output is the input block.
    uint64_t getOutputBufferSize() override { return 0; }
    uint64_t getExtraBufferSize() final { return 0; }
    // ResultCodeOperationNotSupported with the row's text: the renderer keeps no state from frame to frame.
    void resetTemporalState() override
    {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeOperationNotSupported, traits().resetTemporalStateMessage);
    }

protected:
    CudaRendererBase() = default;

    static const Common::TransformTraits& traits() { return Common::transformTraits(kKind); }

    // The renderer's own steps for a new configuration, before it replaces the current one.
    virtual void onConfigure(Config&) {}

    // The configuration; ResultCodeInvalidState with the row's text before configure has built one. Instances
    // configure their renderer before any other call; a direct caller may not.
    Config& config() const
    {
        if (!m_config) {
            throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidState, traits().notConfiguredMessage);
        }
        return *m_config;
    }

    // Null until configure has succeeded.
    std::unique_ptr<Config> m_config;
};

} // namespace QuorImageSdkTransforms::Cuda
