#pragma once

#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDeviceManager.h"
#include "QuorImageSdkTransforms/Cuda/TransformRegistration.h"

#include <memory>
#include <span>

namespace QuorImageSdkTransforms::Cuda {

// What the module registers with a host and takes back: the CUDA compute-device manager (owned
// here; the host only borrows it) and the transforms of a table, in table order. Not locked: the
// host calls one entry point at a time.
class PluginRegistrar {
public:
    explicit PluginRegistrar(std::span<const TransformRegistration> transforms) noexcept;
    // Frees the manager still held.
    ~PluginRegistrar();

    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    // Stores the host and its logger for the module, creates a manager and registers it and the
    // transforms that have a factory, whatever the host answers. An earlier registration is first
    // taken back from its host, as unregisterFrom does. When anything throws, what this call
    // registered is taken back (transforms in reverse order, then the manager, which is freed),
    // the failure is logged, the logger is cleared, and the exception is rethrown.
    void registerWith(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
    // Unregisters the manager (then frees it) and the transforms in reverse order and clears the
    // logger; nothing without a registration in place.
    void unregisterFrom(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);

    bool isRegistered() const noexcept { return m_manager != nullptr; }

private:
    void unregisterTransforms(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host, size_t count) const;
    void releaseManager();

    std::span<const TransformRegistration> m_transforms;
    std::unique_ptr<CudaComputeDeviceManager> m_manager;
    QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* m_managerHost = nullptr;
};

} // namespace QuorImageSdkTransforms::Cuda
