#include "QuorImageSdk/Plugin/detail/ShortageReserveSharing.h"

#include "QuorImageSdk/Plugin/detail/ExportedFunction.h"
#include "QuorImageSdk/Types/detail/ShortageReserveSharing.h"

namespace QuorImageSdk::Plugin {

PluginShareShortageReserveFunction shareShortageReserve(const DynamicModule& module)
{
    const auto share = reinterpret_cast<PluginShareShortageReserveFunction>(
        findExportedFunction(module, kPluginShareShortageReserveSymbol));
    if (share) {
        // A module that refuses the layout keeps its own reserve, which serves it as before.
        share(kPluginInterfaceVersion, &takeShortageRecord, &keepShortageRecord);
    }
    return share;
}

void stopSharingShortageReserve(PluginShareShortageReserveFunction share) noexcept
{
    if (share) {
        share(kPluginInterfaceVersion, nullptr, nullptr);
    }
}

} // namespace QuorImageSdk::Plugin
