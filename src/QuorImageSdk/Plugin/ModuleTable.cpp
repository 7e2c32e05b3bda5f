/*
 * Names the plug-in module files the host looks for. A fixed table maps each platform identifier
 * to its module base names, and the helpers build a path from a folder and a base name.
 */
#include "QuorImageSdk/Plugin/detail/ModuleTable.h"

#include "QuorImageSdk/Platform/PlatformIds.h"

#include <algorithm>

namespace QuorImageSdk::Plugin {

namespace {

// The SDK version that module file names carry.
constexpr const char* kModuleVersion = "9.0.1";

} // namespace

const std::vector<ModuleTableRow>& moduleTable()
{
    static const std::vector<ModuleTableRow> table{
        {Platform::cudaPlatformId(), {"gputransforms"}},
        {Platform::openClPlatformId(), {"opencltransforms"}},
        {Platform::cpuPlatformId(), {"cpufmatransforms", "cputransforms"}},
        {Platform::metalPlatformId(), {"metaltransforms"}},
    };
    return table;
}

std::string pluginFolderPrefix(const char* folder)
{
    if (!folder || !*folder) {
        return {};
    }
    std::string prefix(folder);
    // Backslashes become slashes and one slash is appended, so "C:\p" yields "C:/p/", and then
    // "C:/p/libcputransforms.9.0.1.so".
    std::replace(prefix.begin(), prefix.end(), '\\', '/');
    prefix += '/';
    return prefix;
}

std::string moduleFileName(const std::string& prefix, const std::string& baseName)
{
    return prefix + "lib" + baseName + "." + kModuleVersion + ".so";
}

} // namespace QuorImageSdk::Plugin
