#pragma once

#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"
#include "QuorImageSdk/Transform/ITransformRegistry.h"

#include <cstddef>
#include <memory>
#include <string>

namespace QuorImageSdk::Plugin {

// The host side of the plug-in protocol: loads plug-in modules, keeps the compute-device
// managers and transform factories they register, and creates factories for its callers.
//
// The host takes no lock. While loadPlugins, loadPluginFiles or unloadPlugins runs (and with them the
// SDK instance's initialize and uninitialize), no other thread may use the SDK in any way. That
// covers everything that reads what a load or unload changes:
// - the device-manager list: every operation of getComputeDeviceManager() (and of the SDK instance's
//   getComputeDeviceManager, the same object), and IGlobalResources::getPinnedHostMemoryAllocator,
//   which makes its devices through it and whose allocators an unload releases;
// - the transform table: getTransformCount, getTransformId, isRegistered and createFactory, and every
//   factory that createFactory made, with the transform abstractions it makes: they keep the host's
//   instance builder, whose createInstance, supportsPlatform, getPlatformCount and getPlatformId read
//   the table;
// - the loaded modules: getPluginPath, firstLoadingFailure, and everything a module's code made
//   (devices, allocators and their memory blocks, queues, factories, instances), whose code an
//   unload closes;
// - registerComputeDeviceManager, unregisterComputeDeviceManager, registerTransformFactory and
//   unregisterTransformFactory, which change the registries themselves.
// Calls on the thread that loads or unloads are allowed and see the registries as they are at that
// point: the host's logger, which the host calls there, and a module's entry points, which call back
// into the host. That thread neither loads nor unloads, though: a loadPlugins or loadPluginFiles
// called there returns ResultCodeInvalidState "Plugins cannot be loaded while the host loads or
// unloads plugins." and an unloadPlugins called there only logs a warning, both changing nothing; the
// SDK instance refuses initialize and uninitialize there as well (QuorImageSdkInstance.h). A host that
// uses the SDK on several threads orders these calls itself (joins or waits for its threads before it
// loads or unloads, say), and so does a logger that hands its lines to another thread: that thread
// must not call the SDK while a load or unload runs. An identifier that getPlatformId returns stays
// valid until the next change of the device-manager registry, which only such an operation makes,
// and one that a factory's instance builder returns (the getProcessingPlatformId of a transform
// abstraction) until the next change of the transform table.
class Host final : public API::IQuorImageSdkPluginHost, public Transform::ITransformRegistry {
public:
    Host();
    // Drops the transform table, then the loaded modules without calling their entry points,
    // then the device-manager list without touching the managers.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The process-wide logger.
    ILogger* getLogger() override;
    Result registerComputeDeviceManager(Platform::IComputeDeviceManager* manager) override;
    Result unregisterComputeDeviceManager(const Types::UUID& platformId) override;
    // A transform keeps the factory creator of its first registration.
    Result registerTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId,
                                    Transform::TransformFactoryCreator creator,
                                    SharedPtr<Transform::ITransformInstanceBuilder>&& builder) override;
    Result unregisterTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId) override;
    // Valid while the module stays loaded.
    const char* getPluginPath(const Types::UUID& platformId) override;

    size_t getTransformCount() const override;
    Types::UUID getTransformId(size_t index) const override;
    bool isRegistered(const Types::UUID& transformId) const override;
    // The factory gets the host's own instance builder, which dispatches to the builder of the
    // requested processing platform. Empty when the transform is not registered or its module's
    // creator made no factory (memory was short, say): a creator's failure is logged and no
    // exception leaves the call.
    SharedPtr<Transform::ITransformFactory> createFactory(const Types::UUID& transformId) override;

    // Every registered platform behind one device manager. Its operations take no lock: not on
    // another thread while a registry changes (see above).
    Platform::IComputeDeviceManager& getComputeDeviceManager();

    // Loads the modules of the platforms (all platforms of the module table for a null list or
    // a count of 0) from the folder; a null or empty folder leaves the search to the loader.
    // Every requested module is tried, and those accepted stay loaded whatever the result. A
    // module is accepted whole or not at all: one that refuses, throws, or makes a registration
    // that the host refuses (a shortage of memory while it registers among them) is refused, and
    // what it registered is withdrawn; one that had accepted is first unregistered and
    // uninitialized. Only a shortage in the loading's own steps ends it early, with the
    // out-of-memory Result. Called on the thread of a load or unload that runs, it loads nothing and
    // returns ResultCodeInvalidState (see above).
    Result loadPlugins(const Types::UUID* platforms, size_t platformCount, const char* pluginFolder);
    // Loads the modules at the given paths, each as loadPlugins loads one.
    Result loadPluginFiles(const char* const* pluginPaths, size_t pathCount);
    // The first failure of the latest loadPlugins or loadPluginFiles, as its log line says it
    // (without the prefix); empty when nothing failed.
    const std::string& firstLoadingFailure() const;
    // Calls unregister and uninitialize of every loaded module in load order and closes them.
    // Called on the thread of a load or unload that runs, it does nothing but log a warning (see above).
    void unloadPlugins();

private:
    // The SDK instance's own hook (detail/PlatformWithdrawal.h).
    friend void setPlatformWithdrawal(Host& host, void (*withdrawal)(const Types::UUID& platform) noexcept) noexcept;
    // Whether a load or unload runs (detail/ModuleChange.h).
    friend bool isChangingModules(const Host& host) noexcept;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QuorImageSdk::Plugin
