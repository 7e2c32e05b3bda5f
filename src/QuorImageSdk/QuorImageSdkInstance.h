#pragma once

#include "QuorImageSdk/IGlobalResources.h"
#include "QuorImageSdk/ILogger.h"
#include "QuorImageSdk/Platform/IComputeDeviceManager.h"
#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdk/Types/UUID.h"

#include <cstddef>
#include <memory>

// Bringing the SDK up and down. Bring-ups nest: only the first does the work and only the
// matching last uninitialize undoes it. None of these may run at the same time as another or
// as any other use of the SDK.
//
// Loading a plug-in module runs its code: give only folders and files that you trust.

namespace QuorImageSdk {

// Installs the logger, registers the CPU platform, builds the global resources and loads the
// plug-in modules of the platforms (every known platform for a null list or a count of 0) from
// pluginFolder (null or empty: the loader's search path). All or nothing: a failure of any step,
// the modules' loading among them, is returned (a shortage of memory as Result::outOfMemory())
// with everything the call did undone, and the next initialize starts afresh. Throws nothing.
Result initialize(const Types::UUID* platforms, size_t platformCount, SharedPtr<ILogger> logger,
                  const char* pluginFolder);
// The same, loading the modules at the given file paths.
Result initialize(const char* const* pluginPaths, size_t pathCount, SharedPtr<ILogger> logger);
// Unregisters everything that the bring-up registered, the modules' platforms and transforms too.
void uninitialize();

// Every platform registered with the SDK, behind one device manager.
Platform::IComputeDeviceManager& getComputeDeviceManager();
// The resources of the current bring-up; empty outside bring-up.
std::shared_ptr<IGlobalResources> getGlobalResources();
// The plug-in host of the process; as a Transform::ITransformRegistry it lists the registered
// transforms and creates their factories.
Plugin::Host& getHost();

} // namespace QuorImageSdk
