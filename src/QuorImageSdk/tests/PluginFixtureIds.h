#pragma once

// Identifiers that the plug-in fixture modules register and the host tests look for.

namespace TestSupport {

// Registered by the accepting module (CPU), the unknown-platform module and the module that
// registers and then refuses (CUDA).
inline constexpr const char* kSharedTransformId = "5f0e1d2c-3b4a-4c5d-8e6f-00000000000a";
// Registered only by the modules that register and then refuse, or that make a registration the
// host refuses (CUDA).
inline constexpr const char* kRefusedTransformId = "5f0e1d2c-3b4a-4c5d-8e6f-00000000000b";
// Registered only by the unknown-platform module.
inline constexpr const char* kUnknownPlatformTransformId = "5f0e1d2c-3b4a-4c5d-8e6f-00000000000c";
// A platform that no row of the module table names.
inline constexpr const char* kUnknownPlatformId = "0badc0de-0000-4000-8000-000000000001";
// The platform of the module whose device makes page-locked allocators of its own code.
inline constexpr const char* kPinnedMemoryPlatformId = "0badc0de-0000-4000-8000-000000000002";
// The environment variable naming the file to which the fixture modules append one line per
// entry-point call: "<module> <event>".
inline constexpr const char* kTraceVariable = "QIS_PLUGIN_FIXTURE_TRACE";

} // namespace TestSupport
