/*
 * Refuses a loaded module whose optional version export reports a plug-in interface layout other
 * than this host's, by throwing the module's load failure.
 */
#include "QuorImageSdk/Plugin/detail/InterfaceVersionCheck.h"

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Plugin/detail/ExportedFunction.h"

#include <string>

namespace QuorImageSdk::Plugin {

void refuseOtherInterfaceVersion(const DynamicModule& module)
{
    const auto version =
        reinterpret_cast<PluginInterfaceVersionFunction>(findExportedFunction(module, kPluginInterfaceVersionSymbol));
    if (!version) {
        // A module of the four entry points alone: the layout of version 1.
        return;
    }
    // A module reporting 2, say, is refused with a message naming both numbers, while one
    // reporting 1 passes.
    if (const uint32_t reported = version(); reported != kPluginInterfaceVersion) {
        throw moduleLoadFailure(module.getPath(), "it was built for plug-in interface version " +
                                                      std::to_string(reported) + "; this host takes version " +
                                                      std::to_string(kPluginInterfaceVersion));
    }
}

} // namespace QuorImageSdk::Plugin
