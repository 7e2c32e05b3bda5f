#pragma once

#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

namespace QuorImageSdk::Plugin {

// Asks a loaded module that exports the interface version the version it was built for, and
// throws its refusal (moduleLoadFailure, naming the file and the version) unless that is this
// build's kPluginInterfaceVersion; an export that is not a function is refused too. A module
// without the export is one of the four entry points alone, of version 1, and passes. Nothing else
// of the module is called: a module of another layout reads the types that cross otherwise.
void refuseOtherInterfaceVersion(const DynamicModule& module);

} // namespace QuorImageSdk::Plugin
