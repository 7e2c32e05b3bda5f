#pragma once

#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

namespace QuorImageSdk::Plugin {

// The address of the function that a loaded module exports under name. Throws getSymbol's Result
// when the module does not export it, and the module's refusal (moduleLoadFailure) when the export
// is not a function: calling a data object would jump into data.
void* exportedFunction(const DynamicModule& module, const char* name);

// The same for an export that a module may leave out: null when it does.
void* findExportedFunction(const DynamicModule& module, const char* name);

} // namespace QuorImageSdk::Plugin
