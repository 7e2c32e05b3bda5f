#pragma once

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Types/UUID.h"
#include "QuorImageSdkTransforms/Common/SingleInstanceBuilder.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"

#include <memory>
#include <utility>

namespace QuorImageSdkTransforms::Cuda {

// One transform the module registers: the accessor of its type UUID text and the function that
// registers its factory with a host (null while the transform has no factory).
struct TransformRegistration {
    const char* (*transformId)();
    void (*registerWith)(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host, const char* transformIdText);
};

// The factory-creation function the host keeps per transform: a new Factory made from the
// builder. What the constructor throws reaches the host.
template <typename Factory>
QuorImageSdk::Transform::ITransformFactory*
createTransformFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
{
    return new Factory(std::move(builder));
}

// Registers one transform on the CUDA platform: a builder with its own tools object and a maker
// of default-constructed Renderer objects, handed to the host with the factory-creation
// function. What the host answers is not inspected.
template <typename Renderer>
void registerFactory(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host, const char* transformIdText,
                     QuorImageSdk::Transform::TransformFactoryCreator creator)
{
    std::shared_ptr<Common::TransformPlatformTools> tools = std::make_shared<TransformPlatformToolsCuda>();
    Common::RendererMaker maker = [] { return std::unique_ptr<Common::ITransformRenderer>(new Renderer()); };
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder(
        new Common::SingleInstanceBuilder(std::move(tools), std::move(maker)));
    const QuorImageSdk::Types::UUID transformId(transformIdText);
    host->registerTransformFactory(transformId, QuorImageSdk::Platform::cudaPlatformId(), creator, std::move(builder));
}

// The registerWith of a transform with its renderer and factory classes.
template <typename Renderer, typename Factory>
void registerTransform(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host, const char* transformIdText)
{
    registerFactory<Renderer>(host, transformIdText, &createTransformFactory<Factory>);
}

} // namespace QuorImageSdkTransforms::Cuda
