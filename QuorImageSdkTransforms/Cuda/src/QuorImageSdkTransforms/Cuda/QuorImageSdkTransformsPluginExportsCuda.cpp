// The entry points of the plug-in module. The first tells the host the interface version the
// module was built for; the second takes the host's reserve of shortage records; through the others the host hands the module its host interface; the
// module checks that CUDA can be used, registers its compute-device manager and transform
// factories, and later takes them back. The module cannot be unloaded (it is linked
// -z nodelete): a host's dlclose leaves it mapped, with the threads of its CUDA runtime, and a
// later load finds it as it was.
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Types/ShortageReserveSharing.h"
#include "QuorImageSdkTransforms/Cuda/PluginRegistrar.h"
#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"

#include <new>

using QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost;
using QuorImageSdkTransforms::Cuda::PluginRegistrar;

namespace {

// Its destruction, at exit (the module stays mapped), frees the manager still registered.
PluginRegistrar g_registrar(QuorImageSdkTransforms::Cuda::pluginTransforms());

// Tells the host's logger, without the module's prefix (the module's own logging may not be set up),
// that the module refuses for want of memory: the host's line for the refusal does not say why. The
// text is a literal, so that saying it takes no memory of the module's.
void logShortage(IQuorImageSdkPluginHost* host) noexcept
{
    try {
        if (const auto logger = host->getLogger()) {
            logger->log(static_cast<int32_t>(QuorImageSdk::LogLevel::Warning),
                        "Not enough memory to register the CUDA platform", __FILE__, __LINE__);
        }
    } catch (...) {
    }
}

} // namespace

extern "C" {

uint32_t quorimagesdkplugin_interface_version()
{
    return QuorImageSdk::Plugin::kPluginInterfaceVersion;
}

// The shortage records the module hands the host come from the host's reserve and go back to it.
uint32_t quorimagesdkplugin_share_shortage_reserve(uint32_t version, void* (*take)(), int32_t (*keep)(void* record))
{
    if (version != QuorImageSdk::Plugin::kPluginInterfaceVersion) {
        return 0;
    }
    QuorImageSdk::useShortageReserveOf(take, keep);
    return 1;
}

void quorimagesdkplugin_initialize() {}

void quorimagesdkplugin_uninitialize() {}

// 0 once registered, -1 when CUDA cannot be used or the registration failed (what it had
// registered then is taken back and the failure logged). A registration that ran short of memory
// says so to the host's logger before it refuses, since the host reports every refusal alike.
// Nothing is thrown to the host.
int32_t quorimagesdkplugin_register(IQuorImageSdkPluginHost* host)
{
    try {
        QuorImageSdkTransforms::Cuda::TransformPlatformToolsCuda tools;
        if (!tools.isSupported()) {
            // Straight to the host's logger, without the module's prefix: the module's own logging
            // is not set up for a host it refuses.
            if (host->getLogger()) {
                host->getLogger()->log(static_cast<int32_t>(QuorImageSdk::LogLevel::Warning),
                                       "Cuda platform not supported", __FILE__, __LINE__);
            }
            return -1;
        }
        g_registrar.registerWith(host);
        return 0;
    } catch (const std::bad_alloc&) {
        logShortage(host);
        return -1;
    } catch (...) {
        return -1;
    }
}

// Nothing is thrown to the host; a failure on the way leaves the module without a logger.
void quorimagesdkplugin_unregister(IQuorImageSdkPluginHost* host)
{
    try {
        g_registrar.unregisterFrom(host);
    } catch (...) {
        QuorImageSdk::setLogger(nullptr);
    }
}

} // extern "C"
