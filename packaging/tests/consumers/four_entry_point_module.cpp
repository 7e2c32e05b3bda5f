// A plug-in module of the four entry points alone, without the interface version export, built
// against the installed headers as a module author would: register registers one transform
// factory for the CPU platform, unregister withdraws it.
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"

namespace {

using namespace QuorImageSdk;

const Types::UUID& transformId()
{
    static const Types::UUID id("5e1f0a3c-9d2b-4c7e-8a61-2f4b6d8c0e11");
    return id;
}

const Types::UUID& cpuPlatform()
{
    static const Types::UUID id("6a4378d6-6ed5-11ea-bc55-0242ac130003");
    return id;
}

// Serves the CPU platform and creates no instance.
class Builder final : public Transform::ITransformInstanceBuilder {
public:
    void destroy() override { delete this; }
    SharedPtr<Transform::ITransformInstance> createInstance(const Types::UUID&, const Types::UUID&,
                                                            SharedPtr<Metadata::IMetaElement>,
                                                            SharedPtr<Metadata::IMetaElement>, uint64_t, bool,
                                                            uint64_t) override
    {
        throw Result(ResultCodeNotImplemented, "no instance");
    }
    bool supportsPlatform(const Types::UUID&, const Types::UUID& platformId) const override
    {
        return platformId == cpuPlatform();
    }
    uint64_t getPlatformCount(const Types::UUID&) const override { return 1; }
    const Types::UUID& getPlatformId(const Types::UUID&, uint64_t) const override { return cpuPlatform(); }
};

Transform::ITransformFactory* noFactory(SharedPtr<Transform::ITransformInstanceBuilder>)
{
    return nullptr;
}

} // namespace

void quorimagesdkplugin_initialize() {}

void quorimagesdkplugin_uninitialize() {}

int32_t quorimagesdkplugin_register(Plugin::API::IQuorImageSdkPluginHost* host)
{
    SharedPtr<Transform::ITransformInstanceBuilder> builder(new Builder());
    return host->registerTransformFactory(transformId(), cpuPlatform(), &noFactory, std::move(builder)).isSuccess()
               ? 0
               : -1;
}

void quorimagesdkplugin_unregister(Plugin::API::IQuorImageSdkPluginHost* host)
{
    host->unregisterTransformFactory(transformId(), cpuPlatform());
}
