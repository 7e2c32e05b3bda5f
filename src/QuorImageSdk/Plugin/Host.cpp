#include "QuorImageSdk/Plugin/Host.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Plugin/detail/AggregatedDeviceManager.h"
#include "QuorImageSdk/Plugin/detail/ExportedFunction.h"
#include "QuorImageSdk/Plugin/detail/InterfaceVersionCheck.h"
#include "QuorImageSdk/Plugin/detail/LoadedPlugin.h"
#include "QuorImageSdk/Plugin/detail/MetaTransformInstanceBuilder.h"
#include "QuorImageSdk/Plugin/detail/ModuleChange.h"
#include "QuorImageSdk/Plugin/detail/ModuleTable.h"
#include "QuorImageSdk/Plugin/detail/PlatformWithdrawal.h"
#include "QuorImageSdk/Plugin/detail/ShortageReserveSharing.h"
#include "QuorImageSdk/Plugin/detail/ValueScope.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <ios>
#include <locale>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk::Plugin {

namespace {

template <typename Function>
Function entryPoint(const DynamicModule& module, const char* name)
{
    return reinterpret_cast<Function>(exportedFunction(module, name));
}

// A copy of the registries as they were before a module's entry points ran. A refusing module's
// registries are swapped back for it, which puts back what the module removed as well as dropping
// what it added, without allocating; what it added is released with the copy while its code is
// still loaded.
struct RegistrySnapshot {
    std::vector<DeviceManagerEntry> managers;
    std::vector<TransformEntry> transforms;
    Types::UUID lastRegisteredPlatform;
};

// The exception being handled, which a module's entry point threw, as the host's own Result (see
// resultFromCurrentException); a shortage as the host's out-of-memory Result, whatever record the
// module's copy of the code gave it. Called while the module is loaded: the exception object and
// its type live in the module.
Result moduleFailure()
{
    Result failure = resultFromCurrentException();
    if (isOutOfMemory(failure)) {
        return Result::outOfMemory();
    }
    return failure;
}

// Calls a module's entry point; what it throws is returned as its failure.
template <typename EntryPoint>
Result callModule(const EntryPoint& entryPoint)
{
    try {
        entryPoint();
        return Result::success();
    } catch (...) {
        return moduleFailure();
    }
}

// What a load called while a load or unload runs returns. It comes from that operation's thread (the
// host's logger, a module's entry point), and would change the registries and the loaded modules
// under the operation, which still works through them.
Result nestedLoadRefusal() noexcept
{
    return failedResult(ResultCodeInvalidState, "Plugins cannot be loaded while the host loads or unloads plugins.");
}

} // namespace

struct Host::Impl {
    explicit Impl(Host* owner)
        : host(owner)
        , transforms(new MetaTransformInstanceBuilder())
    {
    }

    Host* host;
    AggregatedDeviceManager deviceManagers;
    std::vector<LoadedPlugin> loadedPlugins;
    SharedPtr<MetaTransformInstanceBuilder> transforms;
    Types::UUID lastRegisteredPlatform;
    // Set while a module's register entry point runs, with the first registration the host
    // refused it then.
    bool registering = false;
    Result refusedRegistration;
    // Set while a module that the host refuses unregisters: its unregistrations are left to rollBack.
    bool withdrawing = false;
    // Set while loadPlugins, loadPluginFiles or unloadPlugins runs, by the operation itself: another
    // one called on its thread meanwhile is refused. Set while the refusal of an unload is logged, so
    // that a logger that unloads on each line is not called without end.
    bool changingModules = false;
    bool loggingNestedUnload = false;
    // While a module's entry points run in its load or unload, the record's list of the platforms whose
    // device managers they registered.
    std::vector<Types::UUID>* registeredPlatforms = nullptr;
    // The first failure of the latest loading operation, as logged.
    std::string firstLoadingFailure;
    PlatformWithdrawal platformWithdrawal = nullptr;

    Result attach(const std::string& path);
    void refuseCopyOfLoaded(const DynamicModule& module) const;
    void callEntryPoints(LoadedPlugin& record);
    void noteRegistration(const Result& result) noexcept;
    template <typename... Parts>
    void loadingFailed(LogSite site, const Parts&... parts);
    RegistrySnapshot takeSnapshot() const;
    void rollBack(RegistrySnapshot& before) noexcept;
    void noteRegisteredPlatform(const Types::UUID& platform);
    void withdrawRegisteredPlatforms(const LoadedPlugin& record) const noexcept;
    void noteAdditions(const RegistrySnapshot& before, LoadedPlugin& record) const;
    void withdraw(const LoadedPlugin& record) noexcept;
    void refuseNestedUnload() noexcept;
};

Host::Host()
    : m_impl(std::make_unique<Impl>(this))
{
}

Host::~Host()
{
    m_impl->transforms.reset();
    for (const LoadedPlugin& plugin : m_impl->loadedPlugins) {
        stopSharingShortageReserve(plugin.shareShortageReserve);
    }
    m_impl->loadedPlugins.clear();
    m_impl->deviceManagers.entries().clear();
}

ILogger* Host::getLogger()
{
    return QuorImageSdk::getLogger();
}

Result Host::registerComputeDeviceManager(Platform::IComputeDeviceManager* manager)
{
    Result result = guardInterfaceCall([&] {
        if (!manager) {
            return Result(ResultCodeInvalidArgument, "Cannot register null device manager.");
        }
        if (manager->getPlatformCount() != 1) {
            return Result(ResultCodeInvalidArgument, "Plug-in device manager shall support a single compute platform.");
        }
        const Types::UUID platform = manager->getPlatformId(0);
        if (m_impl->deviceManagers.find(platform)) {
            std::ostringstream message;
            message << "PluginHost has already registered device manager for platform '" << platform << "'.";
            return Result(ResultCodeInvalidState, message.str().c_str());
        }
        m_impl->noteRegisteredPlatform(platform);
        m_impl->deviceManagers.entries().push_back({platform, manager});
        logLine(LogLevel::Information, "Registered device manager for platform '", platform, "'.");
        return Result::success();
    });
    m_impl->noteRegistration(result);
    return result;
}

Result Host::unregisterComputeDeviceManager(const Types::UUID& platformId)
{
    if (m_impl->withdrawing) {
        return Result::success();
    }
    return guardInterfaceCall([&] {
        auto& entries = m_impl->deviceManagers.entries();
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const DeviceManagerEntry& entry) { return entry.platform == platformId; });
        if (found == entries.end()) {
            return Result(ResultCodeInvalidState, "PluginHost does not have provided device manager registered.");
        }
        entries.erase(found);
        logLine(LogLevel::Information, "Unregistered device manager for platform '", platformId, "'.");
        return Result::success();
    });
}

Result Host::registerTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId,
                                      Transform::TransformFactoryCreator creator,
                                      SharedPtr<Transform::ITransformInstanceBuilder>&& builder)
{
    // Taken over whatever happens; released on a refusal.
    SharedPtr<Transform::ITransformInstanceBuilder> taken(std::move(builder));
    Result result = guardInterfaceCall([&] {
        auto& entries = m_impl->transforms->entries();
        TransformEntry* transform = m_impl->transforms->find(transformId);
        if (transform && transform->findPlatform(platformId)) {
            std::ostringstream message;
            message << "QuorImageSdk has already registered transform factory for Transform '" << transformId
                    << "' with PlatformId '" << platformId << "'.";
            return Result(ResultCodeInvalidState, message.str().c_str());
        }
        // A new transform's entry is added with its platform, or not at all.
        if (transform) {
            transform->platforms.push_back({platformId, std::move(taken)});
        } else {
            TransformEntry added{transformId, creator, {}};
            added.platforms.push_back({platformId, std::move(taken)});
            entries.push_back(std::move(added));
        }
        m_impl->lastRegisteredPlatform = platformId;
        logLine(LogLevel::Information, "Registered transform factory for transform '", transformId, "', platform: '",
                platformId, "'.");
        return Result::success();
    });
    m_impl->noteRegistration(result);
    return result;
}

Result Host::unregisterTransformFactory(const Types::UUID& transformId, const Types::UUID& platformId)
{
    if (m_impl->withdrawing) {
        return Result::success();
    }
    return guardInterfaceCall([&] {
        auto& entries = m_impl->transforms->entries();
        auto transform = std::find_if(entries.begin(), entries.end(),
                                      [&](const TransformEntry& entry) { return entry.transformId == transformId; });
        if (transform == entries.end()) {
            std::ostringstream message;
            message << "QuorImageSdk does not have transform with Id '" << transformId << "' registered.";
            return Result(ResultCodeInvalidArgument, message.str().c_str());
        }
        auto& platforms = transform->platforms;
        auto platform = std::find_if(platforms.begin(), platforms.end(),
                                     [&](const PlatformBuilderEntry& entry) { return entry.platformId == platformId; });
        if (platform == platforms.end()) {
            std::ostringstream message;
            message << "QuorImageSdk does not have transform factory for Transform '" << transformId
                    << "' with PlatformId '" << platformId << "'.";
            return Result(ResultCodeInvalidArgument, message.str().c_str());
        }
        platforms.erase(platform);
        if (platforms.empty()) {
            entries.erase(transform);
        }
        logLine(LogLevel::Information, "Unregistered transform factory for transform '", transformId, "', platform: '",
                platformId, "'.");
        return Result::success();
    });
}

const char* Host::getPluginPath(const Types::UUID& platformId)
{
    for (const LoadedPlugin& plugin : m_impl->loadedPlugins) {
        if (plugin.platform == platformId) {
            return plugin.module->getPath().c_str();
        }
    }
    return nullptr;
}

size_t Host::getTransformCount() const
{
    return m_impl->transforms->entries().size();
}

Types::UUID Host::getTransformId(size_t index) const
{
    const auto& entries = m_impl->transforms->entries();
    return index < entries.size() ? entries[index].transformId : Types::UUID();
}

bool Host::isRegistered(const Types::UUID& transformId) const
{
    return m_impl->transforms->find(transformId) != nullptr;
}

SharedPtr<Transform::ITransformFactory> Host::createFactory(const Types::UUID& transformId)
{
    const TransformEntry* transform = m_impl->transforms->find(transformId);
    if (!transform || !transform->creator) {
        return {};
    }
    try {
        SharedPtr<Transform::ITransformInstanceBuilder> builder(m_impl->transforms);
        return SharedPtr<Transform::ITransformFactory>(transform->creator(std::move(builder)));
    } catch (...) {
        // A creator that throws (one of a module that reports a failure so) has made no factory: the
        // exception stays on this side of the interface, and the reason goes to the log.
        const Result failure = resultFromCurrentException();
        logLine(LogLevel::Error, "Cannot create the factory of transform '", transformId, "': ", failure);
        return {};
    }
}

Platform::IComputeDeviceManager& Host::getComputeDeviceManager()
{
    return m_impl->deviceManagers;
}

Result Host::loadPlugins(const Types::UUID* platforms, size_t platformCount, const char* pluginFolder)
{
    if (m_impl->changingModules) {
        return nestedLoadRefusal();
    }
    const ValueScope change(m_impl->changingModules, true);
    m_impl->firstLoadingFailure.clear();
    return guardInterfaceCall([&] {
        const std::vector<ModuleTableRow>& table = moduleTable();
        std::vector<ModuleTableRow> work;
        size_t requested = 0;
        if (platforms && platformCount != 0) {
            for (size_t i = 0; i < platformCount; ++i) {
                const Types::UUID& platform = platforms[i];
                auto row = std::find_if(table.begin(), table.end(),
                                        [&](const ModuleTableRow& entry) { return entry.platform == platform; });
                if (row == table.end()) {
                    ++requested;
                    m_impl->loadingFailed(LogLevel::Error,
                                          "QUOR Image SDK didn't recognize requested compute platform '", platform,
                                          "'.");
                    continue;
                }
                bool listed = std::any_of(work.begin(), work.end(),
                                          [&](const ModuleTableRow& entry) { return entry.platform == platform; });
                if (!listed) {
                    work.push_back(*row);
                    ++requested;
                }
            }
        } else {
            work = table;
        }

        const std::string prefix = pluginFolderPrefix(pluginFolder);
        int32_t lastFailureCode = ResultCodeInvalidArgument;
        size_t loaded = 0;
        for (const ModuleTableRow& row : work) {
            for (const std::string& name : row.moduleNames) {
                const std::string path = moduleFileName(prefix, name);
                Result attempt = m_impl->attach(path);
                if (attempt.isSuccess()) {
                    ++loaded;
                    logLine(LogLevel::Information, "Successfully loaded plugin '", path, "'.");
                    break;
                }
                m_impl->loadingFailed(LogLevel::Warning, "Couldn't load '", path,
                                      "' dynamic plugin: ", attempt.getMessage());
                lastFailureCode = attempt.getCode();
            }
        }

        if (requested != 0) {
            return loaded == requested
                       ? Result::success()
                       : Result(lastFailureCode, "Some requested platforms could not be loaded. See log for details.");
        }
        return loaded != 0 ? Result::success()
                           : Result(lastFailureCode, "No platforms could be loaded. See log for details.");
    });
}

Result Host::loadPluginFiles(const char* const* pluginPaths, size_t pathCount)
{
    if (m_impl->changingModules) {
        return nestedLoadRefusal();
    }
    const ValueScope change(m_impl->changingModules, true);
    m_impl->firstLoadingFailure.clear();
    if (!pluginPaths || pathCount == 0) {
        return guardInterfaceCall(
            [] { return Result(ResultCodeUnknownError, "No plugins could be loaded. See log for details."); });
    }
    return guardInterfaceCall([&] {
        int32_t lastFailureCode = ResultCodeUnknownError;
        size_t loaded = 0;
        for (size_t i = 0; i < pathCount; ++i) {
            const std::string path = pluginPaths[i] ? pluginPaths[i] : "";
            // The loader takes an empty path for the host program itself.
            Result attempt = !pluginPaths[i] ? Result(ResultCodeInvalidArgument, "Plugin path cannot be null.")
                             : path.empty()  ? Result(ResultCodeInvalidArgument, "Plugin path cannot be empty.")
                                             : m_impl->attach(path);
            if (attempt.isSuccess()) {
                ++loaded;
                continue;
            }
            m_impl->loadingFailed(LogLevel::Error, "Error registering '", path,
                                  "' dynamic plugin: ", attempt.getMessage(), "'.");
            lastFailureCode = attempt.getCode();
        }
        return loaded == pathCount
                   ? Result::success()
                   : Result(lastFailureCode, "Some requested plugins could not be loaded. See log for details.");
    });
}

const std::string& Host::firstLoadingFailure() const
{
    return m_impl->firstLoadingFailure;
}

// A module whose unregister throws has what it registered withdrawn by the host, before it is
// closed; what either entry point throws is logged, and the module is closed all the same. Each
// platform whose device manager the module registered, in its load or in its unregister, is withdrawn
// before its uninitialize.
void Host::unloadPlugins()
{
    if (m_impl->changingModules) {
        m_impl->refuseNestedUnload();
        return;
    }
    const ValueScope change(m_impl->changingModules, true);
    for (LoadedPlugin& plugin : m_impl->loadedPlugins) {
        {
            const ValueScope recording(m_impl->registeredPlatforms, &plugin.registeredPlatforms);
            if (const Result failure = callModule([&] { plugin.unregisterPlugin(this); }); !failure.isSuccess()) {
                m_impl->withdraw(plugin);
                logLine(LogLevel::Warning, "Plugin '", plugin.module->getPath(), "' failed to unregister: ", failure);
            }
        }
        m_impl->withdrawRegisteredPlatforms(plugin);
        if (const Result failure = callModule([&] { plugin.uninitialize(); }); !failure.isSuccess()) {
            logLine(LogLevel::Warning, "Plugin '", plugin.module->getPath(), "' failed to uninitialize: ", failure);
        }
        stopSharingShortageReserve(plugin.shareShortageReserve);
        plugin.module->unload();
    }
    m_impl->loadedPlugins.clear();
}

void setPlatformWithdrawal(Host& host, PlatformWithdrawal withdrawal) noexcept
{
    host.m_impl->platformWithdrawal = withdrawal;
}

bool isChangingModules(const Host& host) noexcept
{
    return host.m_impl->changingModules;
}

// An unload called while a load or unload runs, on its thread (by the host's logger, say), would close
// modules whose entry points are still running, or that the running operation still works through: it
// is left undone, and said so once.
void Host::Impl::refuseNestedUnload() noexcept
{
    if (loggingNestedUnload) {
        return;
    }
    const ValueScope logging(loggingNestedUnload, true);
    logLine(LogLevel::Warning,
            "Plugins cannot be unloaded while the host loads or unloads plugins; the call is ignored.");
}

Result Host::Impl::attach(const std::string& path)
{
    return guardInterfaceCall([&] {
        LoadedPlugin record;
        record.module = std::make_shared<DynamicModule>(path);
        throwIfFailed(record.module->examine());
        refuseCopyOfLoaded(*record.module);
        throwIfFailed(record.module->load());
        // Whatever the module throws, from any of its entry points, is its refusal, read here while
        // the record still holds the module open.
        try {
            refuseOtherInterfaceVersion(*record.module);
            record.shareShortageReserve = shareShortageReserve(*record.module);
            record.initialize = entryPoint<PluginInitializeFunction>(*record.module, kPluginInitializeSymbol);
            record.uninitialize = entryPoint<PluginUninitializeFunction>(*record.module, kPluginUninitializeSymbol);
            record.registerPlugin = entryPoint<PluginRegisterFunction>(*record.module, kPluginRegisterSymbol);
            record.unregisterPlugin = entryPoint<PluginUnregisterFunction>(*record.module, kPluginUnregisterSymbol);
            // Room for the record first: a module that registered is kept, or withdrawn while its code is loaded.
            loadedPlugins.reserve(loadedPlugins.size() + 1);
            callEntryPoints(record);
        } catch (...) {
            stopSharingShortageReserve(record.shareShortageReserve);
            throw moduleFailure();
        }
        record.platform = lastRegisteredPlatform;
        loadedPlugins.push_back(std::move(record));
    });
}

// A second copy of a loaded module (one build under another file name, say another platform's)
// would run that build's code twice in one process, each copy with state of its own, only to be
// refused when it registers what the first did: it is refused before the loader maps it. The
// loaded file itself, named again or through a link, is refused as already loaded. Neither reason
// ends with the quoted path: loadPluginFiles closes its log line with "'.".
void Host::Impl::refuseCopyOfLoaded(const DynamicModule& module) const
{
    const std::string& buildId = module.getBuildId();
    for (const LoadedPlugin& loaded : loadedPlugins) {
        if (module.isSameFileAs(*loaded.module)) {
            throw moduleLoadFailure(module.getPath(), "it is the plugin already loaded from '" +
                                                          loaded.module->getPath() + "' (the same file)");
        }
        if (!buildId.empty() && loaded.module->getBuildId() == buildId) {
            throw moduleLoadFailure(module.getPath(), "it is a copy of the plugin loaded from '" +
                                                          loaded.module->getPath() + "' (build ID " + buildId + ")");
        }
    }
}

// Runs initialize and register. The module is accepted when it accepts and the host accepted every
// registration it made (a shortage of memory on the way among the refusals); the record then keeps
// what its register added. Otherwise the registries are put back as they were, what it removed
// included, while its library is still open, and the caller's record then closes it. A module that
// accepted while the host refused one of its registrations is unregistered and uninitialized first,
// so that it keeps nothing of this host; its unregistrations are held back then, since the host
// puts back exactly what was there, and the module may ask for what another module holds.
void Host::Impl::callEntryPoints(LoadedPlugin& record)
{
    RegistrySnapshot before = takeSnapshot();
    const ValueScope recording(registeredPlatforms, &record.registeredPlatforms);
    refusedRegistration = Result::success();
    try {
        record.initialize();
        int32_t accepted = 0;
        {
            const ValueScope registration(registering, true);
            accepted = record.registerPlugin(host);
        }
        if (accepted != 0) {
            throw Result(ResultCodeNotImplemented, "Platform incompatible.");
        }
        // A module that cannot be kept whole for want of memory is refused as one whose
        // registration the host refused.
        if (refusedRegistration.isSuccess()) {
            try {
                noteAdditions(before, record);
            } catch (const std::bad_alloc&) {
                refusedRegistration = Result::outOfMemory();
            }
        }
        if (!refusedRegistration.isSuccess()) {
            {
                const ValueScope withdrawal(withdrawing, true);
                record.unregisterPlugin(host);
                record.uninitialize();
            }
            throw refusedRegistration;
        }
    } catch (...) {
        refusedRegistration = Result::success();
        rollBack(before);
        withdrawRegisteredPlatforms(record);
        throw;
    }
}

// Keeps the first registration refused while a module registers. A refusal that cannot be copied
// was met with memory short, and is kept as a shortage.
void Host::Impl::noteRegistration(const Result& result) noexcept
{
    if (!registering || result.isSuccess() || !refusedRegistration.isSuccess()) {
        return;
    }
    try {
        refusedRegistration = result;
    } catch (...) {
        refusedRegistration = Result::outOfMemory();
    }
}

// Logs a failure of a loading operation and keeps the first one's message. A shortage of memory
// while the message is built is thrown.
template <typename... Parts>
void Host::Impl::loadingFailed(LogSite site, const Parts&... parts)
{
    logLine(site, parts...);
    if (!firstLoadingFailure.empty()) {
        return;
    }
    std::ostringstream text;
    text.exceptions(std::ios::badbit);
    text.imbue(std::locale::classic());
    (text << ... << parts);
    firstLoadingFailure = text.str();
}

RegistrySnapshot Host::Impl::takeSnapshot() const
{
    return RegistrySnapshot{deviceManagers.entries(), transforms->entries(), lastRegisteredPlatform};
}

// Puts the registries back as they were before the snapshot, in place: it runs while an exception,
// a shortage of memory among them, is on its way out.
void Host::Impl::rollBack(RegistrySnapshot& before) noexcept
{
    deviceManagers.entries().swap(before.managers);
    transforms->entries().swap(before.transforms);
    lastRegisteredPlatform = before.lastRegisteredPlatform;
}

// Adds the platform to the list of the module whose entry points run, once. A shortage of memory
// is thrown: the registration is refused then, and the platform not registered.
void Host::Impl::noteRegisteredPlatform(const Types::UUID& platform)
{
    if (registeredPlatforms &&
        std::find(registeredPlatforms->begin(), registeredPlatforms->end(), platform) == registeredPlatforms->end()) {
        registeredPlatforms->push_back(platform);
    }
}

// Withdraws every platform whose device manager the module registered, whether it still holds it,
// unregistered it itself, or was rolled back, and whether or not another manager holds the platform
// now: an allocator made while the module's manager held it is the module's code.
void Host::Impl::withdrawRegisteredPlatforms(const LoadedPlugin& record) const noexcept
{
    if (!platformWithdrawal) {
        return;
    }
    for (const Types::UUID& platform : record.registeredPlatforms) {
        platformWithdrawal(platform);
    }
}

// Keeps in the record what the module's register added, for a withdrawal that its unregister
// cannot make.
void Host::Impl::noteAdditions(const RegistrySnapshot& before, LoadedPlugin& record) const
{
    for (const DeviceManagerEntry& entry : deviceManagers.entries()) {
        const bool held =
            std::any_of(before.managers.begin(), before.managers.end(), [&](const DeviceManagerEntry& old) {
                return old.platform == entry.platform && old.manager == entry.manager;
            });
        if (!held) {
            record.managers.push_back(entry);
        }
    }
    for (const TransformEntry& transform : transforms->entries()) {
        for (const PlatformBuilderEntry& platform : transform.platforms) {
            const auto old =
                std::find_if(before.transforms.begin(), before.transforms.end(),
                             [&](const TransformEntry& entry) { return entry.transformId == transform.transformId; });
            const PlatformBuilderEntry* oldPlatform =
                old == before.transforms.end() ? nullptr : old->findPlatform(platform.platformId);
            if (!oldPlatform || oldPlatform->builder.get() != platform.builder.get()) {
                record.builders.push_back({transform.transformId, platform.platformId, platform.builder.get()});
            }
        }
    }
}

// Drops what the module registered and still holds, in place, without allocating.
void Host::Impl::withdraw(const LoadedPlugin& record) noexcept
{
    std::erase_if(deviceManagers.entries(), [&](const DeviceManagerEntry& entry) {
        return std::any_of(record.managers.begin(), record.managers.end(), [&](const DeviceManagerEntry& added) {
            return added.platform == entry.platform && added.manager == entry.manager;
        });
    });
    for (TransformEntry& transform : transforms->entries()) {
        std::erase_if(transform.platforms, [&](const PlatformBuilderEntry& platform) {
            return std::any_of(record.builders.begin(), record.builders.end(), [&](const RegisteredBuilder& added) {
                return added.transformId == transform.transformId && added.platformId == platform.platformId &&
                       added.builder == platform.builder.get();
            });
        });
    }
    std::erase_if(transforms->entries(), [](const TransformEntry& transform) { return transform.platforms.empty(); });
}

} // namespace QuorImageSdk::Plugin
