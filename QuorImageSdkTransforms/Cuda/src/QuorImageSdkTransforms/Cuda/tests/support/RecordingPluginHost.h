// A plug-in host for tests that writes down every call the module makes and keeps the factory
// creators and builders it is given.
#pragma once

#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Types/UUID.h"

#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

// The text form of a UUID.
inline std::string text(const QuorImageSdk::Types::UUID& id)
{
    std::ostringstream out;
    out << id;
    return out.str();
}

// A host that writes down every call and keeps what it is given; every operation answers
// answer (success unless a test sets a failure), and getLogger gives logger unless withLogger is
// cleared.
class RecordingHost final : public QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost {
public:
    struct Registered {
        QuorImageSdk::Transform::TransformFactoryCreator creator;
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder;
    };

    QuorImageSdk::ILogger* getLogger() override
    {
        calls.push_back("getLogger");
        return withLogger ? &logger : nullptr;
    }
    QuorImageSdk::Result registerComputeDeviceManager(QuorImageSdk::Platform::IComputeDeviceManager* manager) override
    {
        calls.push_back("registerComputeDeviceManager " + text(manager->getPlatformId(0)));
        return answer;
    }
    QuorImageSdk::Result unregisterComputeDeviceManager(const QuorImageSdk::Types::UUID& platform) override
    {
        calls.push_back("unregisterComputeDeviceManager " + text(platform));
        return answer;
    }
    QuorImageSdk::Result registerTransformFactory(
        const QuorImageSdk::Types::UUID& transform, const QuorImageSdk::Types::UUID& platform,
        QuorImageSdk::Transform::TransformFactoryCreator creator,
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder>&& builder) override
    {
        calls.push_back("registerTransformFactory " + text(transform) + " " + text(platform));
        registered.push_back({creator, std::move(builder)});
        return answer;
    }
    QuorImageSdk::Result unregisterTransformFactory(const QuorImageSdk::Types::UUID& transform,
                                                    const QuorImageSdk::Types::UUID& platform) override
    {
        calls.push_back("unregisterTransformFactory " + text(transform) + " " + text(platform));
        return answer;
    }
    const char* getPluginPath(const QuorImageSdk::Types::UUID&) override { return nullptr; }

    CapturingLogger logger;
    bool withLogger = true;
    QuorImageSdk::Result answer;
    std::vector<std::string> calls;
    std::vector<Registered> registered;
};

} // namespace TestSupport
