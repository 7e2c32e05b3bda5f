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
// matching last uninitialize undoes it. While initialize or uninitialize runs (as while the host
// loads or unloads modules, Plugin/Host.h), no other thread may use the SDK in any way: not
// getComputeDeviceManager() and what it answers, not the resources (getPinnedHostMemoryAllocator
// among them), not the host's operations (createFactory among them), and no factory, transform
// abstraction or instance made before, each of which reads what a load or unload changes or runs
// code that an unload closes. On their own thread (the logger, which the SDK calls there, and a
// module's entry points) the SDK may be used, except to bring it up or down, or to load or unload:
// an initialize called there returns ResultCodeInvalidState "QuorImageSdk cannot be initialized during
// a bring-up, a shut-down or a plug-in load or unload." and counts nothing, and an
// uninitialize called there only logs a warning; the host refuses its loads and unloads there too.
//
// Loading a plug-in module runs its code: give only folders and files that you trust.

namespace QuorImageSdk {

// Installs the logger, registers the CPU platform, builds the global resources and loads the
// plug-in modules of the platforms (every known platform for a null list or a count of 0) from
// pluginFolder (null or empty: the loader's search path). Throws nothing. What a host can rely on:
//
// - Success: the CPU platform, the resources and every listed platform's module are up. With a null
//   list (or a count of 0) every known platform's module is tried, and success means that at least
//   one of them loaded: those that could not be loaded are in the log only.
// - A module that could not be loaded fails nothing else. Every requested module is tried, each is
//   accepted whole or not at all (one that refuses, or whose registration the SDK refuses, leaves
//   nothing registered), and the Result is the loading's failure: code and message say what could
//   not be loaded ("Some requested platforms could not be loaded. See log for details." when a
//   platform was listed, "No platforms could be loaded. See log for details." when none of a null list's loaded),
//   exactly; the log and getHost().firstLoadingFailure() say why. The CPU
//   platform, the resources and the modules that loaded stay up, and the bring-up counts: balance
//   it with uninitialize.
// - The CPU platform is the SDK's own, always up after a bring-up that counts. Listing
//   cpuPlatformId() asks for the CPU platform's plug-in modules (cpufmatransforms, then
//   cputransforms), which this SDK does not build: alone it gives code 8 "Some requested platforms
//   could not be loaded." with the CPU platform and the resources up, and no transform.
// - A failure of the SDK's own steps (the logger, the CPU platform, the resources), or a shortage
//   of memory anywhere (Result::outOfMemory()), leaves nothing: no platform, module, resources or
//   logger, and no count; the next initialize starts afresh.
//
// After a failed initialize, getGlobalResources() tells the two failures apart: it is set when the
// bring-up counts. A nested initialize only counts and succeeds, so one that left nothing was the
// only bring-up, and an uninitialize right after it does nothing: a host may balance each
// initialize with an uninitialize whatever its Result, as long as it does so before bringing the SDK
// up again. The one exception is the refusal on the thread of a change under way (above), which
// counts nothing and is not balanced.
Result initialize(const Types::UUID* platforms, size_t platformCount, SharedPtr<ILogger> logger,
                  const char* pluginFolder);
// The same, loading the modules at the given file paths; a failure to load one of them is
// "Some requested plugins could not be loaded. See log for details." (code 1 "No plugins could be
// loaded. See log for details." without a path), exactly as above.
Result initialize(const char* const* pluginPaths, size_t pathCount, SharedPtr<ILogger> logger);
// Unregisters everything that the bring-up registered, the modules' platforms and transforms too.
// The resources end first: their page-locked allocators are released before any module is closed,
// and from then on they make none (IGlobalResources), though a host may still hold them.
void uninitialize();

// Every platform registered with the SDK, behind one device manager. Its operations may run on
// several threads, but not on another thread while a bring-up, a shut-down, or a load or unload of
// the host runs (above, and Plugin/Host.h); the thread that runs it may call them.
Platform::IComputeDeviceManager& getComputeDeviceManager();
// The resources of the current bring-up; empty outside bring-up. Resources kept from an earlier
// bring-up refuse page-locked allocators.
std::shared_ptr<IGlobalResources> getGlobalResources();
// The plug-in host of the process; as a Transform::ITransformRegistry it lists the registered
// transforms and creates their factories.
Plugin::Host& getHost();

} // namespace QuorImageSdk
