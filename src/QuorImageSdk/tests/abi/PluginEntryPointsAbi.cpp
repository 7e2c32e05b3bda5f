// The module's entry points, defined empty: the library of the interface's layout exports them
// with the signatures every module exports, so that abidw describes them and what they reach.

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"

uint32_t quorimagesdkplugin_interface_version()
{
    return QuorImageSdk::Plugin::kPluginInterfaceVersion;
}

void quorimagesdkplugin_initialize() {}

void quorimagesdkplugin_uninitialize() {}

int32_t quorimagesdkplugin_register(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost*)
{
    return 0;
}

void quorimagesdkplugin_unregister(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost*) {}

uint32_t quorimagesdkplugin_share_shortage_reserve(uint32_t, void* (*)(), int32_t (*)(void*))
{
    return 0;
}
