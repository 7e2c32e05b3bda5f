#pragma once

#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

namespace QuorImageSdk::Plugin {

// Asks a loaded module the plug-in interface version it was built for and throws its refusal
// (moduleLoadFailure, naming the file and the version) unless that is this build's
// kPluginInterfaceVersion. A module without the version export, as every build before the export,
// is refused too. Nothing else of the module is called: a module of another layout reads the
// types that cross the interface otherwise.
void refuseOtherInterfaceVersion(const DynamicModule& module);

} // namespace QuorImageSdk::Plugin
