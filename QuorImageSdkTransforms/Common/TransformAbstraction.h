#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Transform/ITransformAbstraction.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common {

// One configured transform as a factory hands it out: its type, the descriptor and parameters it
// was configured with, a hash of both, whether it needs a stream instance, and a weight. Instances
// are made by the builder the factory was created with. Immutable.
class TransformAbstraction final : public QuorImageSdk::Transform::ITransformAbstraction {
public:
    // parameters may be null. The hash combines the hash of the descriptor tree with that of
    // the parameters tree.
    TransformAbstraction(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& inputDescriptor,
                         QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters,
                         const QuorImageSdk::Types::UUID& transformId, bool streaming, int32_t weight,
                         QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder>&& builder);

    TransformAbstraction(const TransformAbstraction&) = delete;
    TransformAbstraction& operator=(const TransformAbstraction&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getTransformId() const override;
    uint64_t getHash() const override;
    bool isStreaming() const override;
    // The processing platforms are the builder's.
    uint64_t getProcessingPlatformCount() const override;
    const QuorImageSdk::Types::UUID& getProcessingPlatformId(uint64_t index) const override;
    bool supportsProcessingPlatform(const QuorImageSdk::Types::UUID& platform) const override;
    // False for two different platforms.
    bool supportsPlatforms(const QuorImageSdk::Types::UUID& first,
                           const QuorImageSdk::Types::UUID& second) const override;
    int32_t getWeight() const override;
    // The three platforms must be one: else code 5. What the builder throws is returned; instance
    // is null unless the call succeeds.
    QuorImageSdk::Result
    createInstance(const QuorImageSdk::Types::UUID& inputPlatform, const QuorImageSdk::Types::UUID& processingPlatform,
                   const QuorImageSdk::Types::UUID& outputPlatform, uint64_t streamLength,
                   QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>& instance) override;
    bool hasDecompressionPart() const override;
    // Always code 9, with instance emptied.
    QuorImageSdk::Result createDecompressionInstance(
        const QuorImageSdk::Types::UUID& platform,
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>& instance) override;
    uint64_t getInstanceHash() const override;
    // createInstance with platform as input, processing and output platform.
    QuorImageSdk::Result createSinglePlatformInstance(
        const QuorImageSdk::Types::UUID& inputPlatform, const QuorImageSdk::Types::UUID& platform,
        const QuorImageSdk::Types::UUID& outputPlatform, uint64_t streamLength,
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>& instance) override;

private:
    ~TransformAbstraction() = default;

    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_inputDescriptor;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_parameters;
    QuorImageSdk::Types::UUID m_transformId;
    uint64_t m_hash;
    bool m_streaming;
    int32_t m_weight;
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> m_builder;
};

} // namespace QuorImageSdkTransforms::Common
