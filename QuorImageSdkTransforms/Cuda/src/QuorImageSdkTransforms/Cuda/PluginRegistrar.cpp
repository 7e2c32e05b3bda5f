#include "QuorImageSdkTransforms/Cuda/PluginRegistrar.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/UUID.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost;

PluginRegistrar::PluginRegistrar(std::span<const TransformRegistration> transforms) noexcept
    : m_transforms(transforms)
{
}

PluginRegistrar::~PluginRegistrar() = default;

void PluginRegistrar::registerWith(IQuorImageSdkPluginHost* host)
{
    // An earlier registration is taken back whole first: its host must not keep a manager that is
    // about to be freed, and a host refuses a transform registered with it twice.
    if (m_manager) {
        unregisterFrom(m_managerHost);
    }
    QuorImageSdk::setPluginHost(host);
    QuorImageSdk::setLogger(host->getLogger());
    size_t attempted = 0;
    try {
        m_manager = std::make_unique<CudaComputeDeviceManager>();
        m_managerHost = host;
        // The host's answers are not inspected: it judges what it accepted, and the module makes
        // the same calls whatever they are.
        host->registerComputeDeviceManager(m_manager.get());
        for (const TransformRegistration& transform : m_transforms) {
            if (transform.registerWith) {
                transform.registerWith(host, transform.transformId());
            }
            ++attempted;
        }
    } catch (...) {
        const QuorImageSdk::Result failure = QuorImageSdk::resultFromCurrentException();
        unregisterTransforms(host, attempted);
        releaseManager();
        QuorImageSdk::logLine(QuorImageSdk::LogLevel::Error,
                              "Cuda platform registration failed: ", failure.getMessage());
        QuorImageSdk::setLogger(nullptr);
        throw;
    }
}

void PluginRegistrar::unregisterFrom(IQuorImageSdkPluginHost* host)
{
    if (!m_manager) {
        return;
    }
    host->unregisterComputeDeviceManager(m_manager->getPlatformId(0));
    m_manager.reset();
    m_managerHost = nullptr;
    unregisterTransforms(host, m_transforms.size());
    QuorImageSdk::setLogger(nullptr);
}

// The first count transforms of the table that have a factory, in reverse order.
void PluginRegistrar::unregisterTransforms(IQuorImageSdkPluginHost* host, size_t count) const
{
    for (size_t i = count; i-- > 0;) {
        const TransformRegistration& transform = m_transforms[i];
        if (transform.registerWith) {
            host->unregisterTransformFactory(QuorImageSdk::Types::UUID(transform.transformId()),
                                             QuorImageSdk::Platform::cudaPlatformId());
        }
    }
}

void PluginRegistrar::releaseManager()
{
    if (!m_manager) {
        return;
    }
    m_managerHost->unregisterComputeDeviceManager(m_manager->getPlatformId(0));
    m_manager.reset();
    m_managerHost = nullptr;
}

} // namespace QuorImageSdkTransforms::Cuda
