// The shortage reserve's sharing export, built against the installed headers as a module author
// would: added to the module of the four entry points, it takes the host's reserve.
#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Types/ShortageReserveSharing.h"

uint32_t quorimagesdkplugin_share_shortage_reserve(uint32_t version, void* (*take)(), int32_t (*keep)(void* record))
{
    if (version != QuorImageSdk::Plugin::kPluginInterfaceVersion) {
        return 0;
    }
    QuorImageSdk::useShortageReserveOf(take, keep);
    return 1;
}
