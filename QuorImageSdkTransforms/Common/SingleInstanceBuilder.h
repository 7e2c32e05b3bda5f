#pragma once

#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <functional>
#include <memory>

namespace QuorImageSdkTransforms::Common {

// Makes a new renderer of one transform.
using RendererMaker = std::function<std::unique_ptr<ITransformRenderer>()>;

// The instance builder of one transform on the one platform of its tools: every instance gets a
// new renderer, configured from the descriptor and parameters, inside an intra instance or, for a
// streaming transform, a stream instance. Every instance shares the builder's tools. Keeps no
// state between calls.
class SingleInstanceBuilder final : public QuorImageSdk::Transform::ITransformInstanceBuilder {
public:
    SingleInstanceBuilder(std::shared_ptr<TransformPlatformTools>&& tools, RendererMaker&& makeRenderer);

    SingleInstanceBuilder(const SingleInstanceBuilder&) = delete;
    SingleInstanceBuilder& operator=(const SingleInstanceBuilder&) = delete;

    void destroy() override;
    // transformId and platformId are not read. Throws std::bad_function_call without a maker,
    // the renderer's configuration failure (thrown or returned) and what the instance throws.
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance>
    createInstance(const QuorImageSdk::Types::UUID& transformId, const QuorImageSdk::Types::UUID& platformId,
                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputMetadata,
                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters, uint64_t streamLength,
                   bool streaming, uint64_t hash) override;
    bool supportsPlatform(const QuorImageSdk::Types::UUID& transformId,
                          const QuorImageSdk::Types::UUID& platformId) const override;
    // Always 1.
    uint64_t getPlatformCount(const QuorImageSdk::Types::UUID& transformId) const override;
    // The tools' platform, whatever the index.
    const QuorImageSdk::Types::UUID& getPlatformId(const QuorImageSdk::Types::UUID& transformId,
                                                   uint64_t index) const override;

    // The tools that every instance of this builder shares.
    const std::shared_ptr<TransformPlatformTools>& getTools() const noexcept { return m_tools; }

private:
    ~SingleInstanceBuilder() = default;

    std::shared_ptr<TransformPlatformTools> m_tools;
    RendererMaker m_makeRenderer;
};

} // namespace QuorImageSdkTransforms::Common
