#pragma once

#include "QuorImageSdk/ILogger.h"

#include <locale>
#include <sstream>

namespace QuorImageSdk::Plugin::API {
class IQuorImageSdkPluginHost;
}

namespace QuorImageSdk {

// The process-wide logger (null: logging off) and plug-in host. Both are borrowed, never
// released through these pointers.
void setLogger(ILogger* logger) noexcept;
ILogger* getLogger() noexcept;
void setPluginHost(Plugin::API::IQuorImageSdkPluginHost* host) noexcept;
Plugin::API::IQuorImageSdkPluginHost* getPluginHost() noexcept;

// Every line the SDK logs starts with this prefix, directly followed by the message.
inline constexpr const char* kLogPrefix = "[QUOR Image SDK]";

// Where a line is logged from: the level and the calling source unit and line, taken at the
// call site of logLine. The compiler built-ins stand in for std::source_location, which clang 14
// cannot build with this standard library (the fuzz targets are built with it).
struct LogSite {
    LogSite(LogLevel level, const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept
        : level(level)
        , file(file)
        , line(line)
    {
    }

    LogLevel level;
    const char* file;
    int line;
};

// Logs the prefix followed by the streamed parts (a Result streams as "CODE_NAME: message").
// Without a logger nothing is built. Logging never throws and never changes the caller's flow.
template <typename... Parts>
void logLine(LogSite site, const Parts&... parts) noexcept
{
    ILogger* logger = getLogger();
    if (!logger) {
        return;
    }
    try {
        std::ostringstream text;
        // Numbers in a line do not depend on the host's global locale.
        text.imbue(std::locale::classic());
        text << kLogPrefix;
        (text << ... << parts);
        logger->log(static_cast<int32_t>(site.level), text.str().c_str(), site.file, static_cast<int32_t>(site.line));
    } catch (...) {
        // A line that cannot be built or delivered is dropped.
    }
}

} // namespace QuorImageSdk
