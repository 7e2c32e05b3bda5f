#include "QuorImageSdk/Plugin/detail/InterfaceVersionCheck.h"

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"

#include <string>

namespace QuorImageSdk::Plugin {

void refuseOtherInterfaceVersion(const DynamicModule& module)
{
    const std::string expected = "; this host takes version " + std::to_string(kPluginInterfaceVersion);
    const auto version =
        reinterpret_cast<PluginInterfaceVersionFunction>(module.findSymbol(kPluginInterfaceVersionSymbol));
    if (!version) {
        throw moduleLoadFailure(module.getPath(),
                                "it reports no plug-in interface version (a build older than version " +
                                    std::to_string(kPluginInterfaceVersion) + ")" + expected);
    }
    if (const uint32_t reported = version(); reported != kPluginInterfaceVersion) {
        throw moduleLoadFailure(module.getPath(),
                                "it was built for plug-in interface version " + std::to_string(reported) + expected);
    }
}

} // namespace QuorImageSdk::Plugin
