#include "QuorImageSdk/Plugin/detail/InterfaceVersionCheck.h"

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"

#include <string>

namespace QuorImageSdk::Plugin {

namespace {

// The refusal's text after what the module reported.
std::string hostVersionText()
{
    return "; this host takes version " + std::to_string(kPluginInterfaceVersion);
}

} // namespace

void refuseOtherInterfaceVersion(const DynamicModule& module)
{
    const auto version =
        reinterpret_cast<PluginInterfaceVersionFunction>(module.findSymbol(kPluginInterfaceVersionSymbol));
    if (!version) {
        throw moduleLoadFailure(module.getPath(),
                                "it reports no plug-in interface version (a build older than version " +
                                    std::to_string(kPluginInterfaceVersion) + ")" + hostVersionText());
    }
    if (const uint32_t reported = version(); reported != kPluginInterfaceVersion) {
        throw moduleLoadFailure(module.getPath(), "it was built for plug-in interface version " +
                                                      std::to_string(reported) + hostVersionText());
    }
}

} // namespace QuorImageSdk::Plugin
