#pragma once

#include "QuorImageSdk/ILogger.h"
#include "QuorImageSdk/Platform/IComputeDeviceManager.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdk/Types/UUID.h"

namespace QuorImageSdk::Plugin::API {

// What a plug-in module's register and unregister entry points receive: the host's logger and
// the registration of compute-device managers and transform factories. No base and no destroy:
// the host is never owned through it. The order of the virtual operations is fixed (slots 0 to 5).
class IQuorImageSdkPluginHost {
public:
    // Slot 0: null when the host has no logger.
    virtual ILogger* getLogger() = 0;
    // Slot 1: the manager must serve exactly one platform; the host borrows it until it is
    // unregistered.
    virtual Result registerComputeDeviceManager(Platform::IComputeDeviceManager* manager) = 0;
    // Slot 2.
    virtual Result unregisterComputeDeviceManager(const Types::UUID& platformId) = 0;
    // Slot 3: the host takes the builder over.
    virtual Result registerTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId,
                                            Transform::TransformFactoryCreator creator,
                                            SharedPtr<Transform::ITransformInstanceBuilder>&& builder) = 0;
    // Slot 4.
    virtual Result unregisterTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId) = 0;
    // Slot 5: the file of the module loaded for the platform; null when there is none.
    virtual const char* getPluginPath(const Types::UUID& platformId) = 0;

protected:
    IQuorImageSdkPluginHost() = default;
    IQuorImageSdkPluginHost(const IQuorImageSdkPluginHost&) = default;
    IQuorImageSdkPluginHost& operator=(const IQuorImageSdkPluginHost&) = default;
    ~IQuorImageSdkPluginHost() = default;
};

} // namespace QuorImageSdk::Plugin::API
