#include "QuorImageSdk/Logging.h"

#include <atomic>

namespace QuorImageSdk {

namespace {

// Written by bring-up, shut-down, register and unregister while other threads may log.
std::atomic<ILogger*> g_logger{nullptr};
std::atomic<Plugin::API::IQuorImageSdkPluginHost*> g_pluginHost{nullptr};

} // namespace

void setLogger(ILogger* logger) noexcept
{
    g_logger.store(logger, std::memory_order_release);
}

ILogger* getLogger() noexcept
{
    return g_logger.load(std::memory_order_acquire);
}

void setPluginHost(Plugin::API::IQuorImageSdkPluginHost* host) noexcept
{
    g_pluginHost.store(host, std::memory_order_release);
}

Plugin::API::IQuorImageSdkPluginHost* getPluginHost() noexcept
{
    return g_pluginHost.load(std::memory_order_acquire);
}

} // namespace QuorImageSdk
