#pragma once

// What the throwing fixture module throws, and from where: the environment variable names one
// entry point and one kind, as "<entry point> <kind>".

#include <cstdint>

namespace TestSupport {

inline constexpr const char* kThrowVariable = "QIS_PLUGIN_FIXTURE_THROW";

// The entry points, by the names that follow "quorimagesdkplugin_".
inline constexpr const char* kEntryPointsCalledAtLoad[] = {"interface_version", "initialize", "register"};
inline constexpr const char* kEntryPointsCalledAtUnload[] = {"unregister", "uninitialize"};

// The code and text of the kinds that carry them.
inline constexpr int32_t kThrownCode = 7;
inline constexpr const char* kThrownText = "thrown by the module";
inline constexpr const char* kOwnExceptionText = "the module's own failure";

} // namespace TestSupport
