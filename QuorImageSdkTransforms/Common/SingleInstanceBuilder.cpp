/*
 * Implements the one-platform instance builder. Each createInstance call makes and configures a
 * fresh renderer, then wraps it in a stream or an intra instance that shares the builder's tools.
 * The platform queries all answer with the tools' single platform id.
 */
#include "QuorImageSdkTransforms/Common/SingleInstanceBuilder.h"

#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/StreamTransformInstance.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Transform::ITransformInstance;
using QuorImageSdk::Types::UUID;

SingleInstanceBuilder::SingleInstanceBuilder(std::shared_ptr<TransformPlatformTools>&& tools,
                                             RendererMaker&& makeRenderer)
    : m_tools(std::move(tools))
    , m_makeRenderer(std::move(makeRenderer))
{
}

void SingleInstanceBuilder::destroy()
{
    // Ends the builder through the interface, since its destructor is private; nothing may use the
    // builder afterwards.
    delete this;
}

SharedPtr<ITransformInstance> SingleInstanceBuilder::createInstance(const UUID&, const UUID&,
                                                                    SharedPtr<IMetaElement> inputMetadata,
                                                                    SharedPtr<IMetaElement> parameters,
                                                                    uint64_t streamLength, bool streaming,
                                                                    uint64_t hash)
{
    std::unique_ptr<ITransformRenderer> renderer = m_makeRenderer();
    // Configuration runs before any instance exists, so on failure only the renderer is freed by
    // its unique_ptr. inputMetadata is passed as an lvalue here because it is moved into the
    // instance afterwards.
    QuorImageSdk::throwIfFailed(renderer->configure(inputMetadata, std::move(parameters)));
    // Each instance gets its own reference to the tools, so the builder keeps its own.
    std::shared_ptr<TransformPlatformTools> tools = m_tools;
    if (streaming) {
        // streamLength becomes signed 64 bits for the stream's position arithmetic.
        return SharedPtr<ITransformInstance>(new StreamTransformInstance(
            std::move(renderer), std::move(tools), std::move(inputMetadata), static_cast<int64_t>(streamLength), hash));
    }
    return SharedPtr<ITransformInstance>(
        new IntraTransformInstance(std::move(renderer), std::move(tools), std::move(inputMetadata), hash));
}

bool SingleInstanceBuilder::supportsPlatform(const UUID&, const UUID& platformId) const
{
    // Only the tools' one platform matches; the transform id is ignored.
    return platformId == *m_tools->getPlatformId();
}

uint64_t SingleInstanceBuilder::getPlatformCount(const UUID&) const
{
    return 1;
}

const UUID& SingleInstanceBuilder::getPlatformId(const UUID&, uint64_t) const
{
    return *m_tools->getPlatformId();
}

} // namespace QuorImageSdkTransforms::Common
