#pragma once

#include "QuorImageSdk/Types/UUID.h"

#include <string>
#include <vector>

namespace QuorImageSdk::Plugin {

// A compute platform and the base names of the modules that can provide it, in order of trial.
struct ModuleTableRow {
    Types::UUID platform;
    std::vector<std::string> moduleNames;
};

// The fixed table of modules per platform: CUDA, OpenCL, CPU, Metal. Built on first use.
const std::vector<ModuleTableRow>& moduleTable();

// The folder with every backslash turned into a slash and one "/" appended; empty for a null
// or empty folder, so that the loader searches its own path.
std::string pluginFolderPrefix(const char* folder);

// prefix + "lib" + baseName + ".9.0.1.so".
std::string moduleFileName(const std::string& prefix, const std::string& baseName);

} // namespace QuorImageSdk::Plugin
