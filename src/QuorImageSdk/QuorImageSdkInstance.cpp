#include "QuorImageSdk/QuorImageSdkInstance.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDeviceManager.h"
#include "QuorImageSdk/Platform/IMetalCommandQueueProvider.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Plugin/detail/ModuleChange.h"
#include "QuorImageSdk/Plugin/detail/PlatformWithdrawal.h"
#include "QuorImageSdk/Plugin/detail/ValueScope.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdk {

namespace {

// The block cache of every allocator that the instance makes.
constexpr size_t kAllocatorCacheSize = 2147483648;

// Bring-ups not yet matched by a shut-down.
int64_t g_initCount = 0;
// Set while a bring-up or a shut-down does its work, by the call itself: another one called on its
// thread meanwhile (by the logger or a module's entry point) is refused. Set while the refusal of a
// shut-down is logged, so that a logger that shuts down on each line is not called without end.
bool g_changingInstance = false;
bool g_loggingRefusedShutDown = false;
// The SDK's own CPU device manager, and whether the host accepted it at bring-up.
SharedPtr<Platform::Cpu::CpuComputeDeviceManager> g_cpuDeviceManager;
bool g_cpuDeviceManagerRegistered = false;

class GlobalResources final : public IGlobalResources {
public:
    // Destroys the page-locked allocators front to back, then the queue, then the allocator.
    ~GlobalResources() override
    {
        end();
        m_cpuQueue.reset();
        m_cpuAllocator.reset();
    }

    Platform::IMemoryAllocator* getCpuMemoryAllocator() override { return m_cpuAllocator.get(); }
    Platform::IMemoryAllocator* getPinnedHostMemoryAllocator(Platform::ICommandQueueProvider& queue) override;
    Platform::Cpu::ICpuCommandQueueProvider* getCpuCommandQueueProvider() override { return m_cpuQueue.get(); }

    // Makes the CPU allocator and queue on the CPU device; failures are thrown.
    void build();
    // Lets go of the page-locked allocator of the platform. It is released outside the mutex: what
    // its release calls (a logger, say) may ask for one.
    void releasePinnedHostMemoryAllocator(const Types::UUID& platform) noexcept;
    // Ends the resources with the bring-up that built them: every page-locked allocator goes, front
    // to back and outside the mutex, and none is made afterwards. The modules whose code made them
    // are closed after this, and nothing would withdraw one made later from resources that a host
    // still holds.
    void end() noexcept;

private:
    Platform::IMemoryAllocator* findOrMakePinnedHostMemoryAllocator(Platform::ICommandQueueProvider& queue);
    // Whether this thread is making a page-locked allocator of these resources, with their mutex held.
    bool makingOnThisThread() const noexcept;

    struct PinnedAllocatorEntry {
        Types::UUID platform;
        SharedPtr<Platform::IMemoryAllocator> allocator;
    };

    SharedPtr<Platform::IMemoryAllocator> m_cpuAllocator;
    SharedPtr<Platform::Cpu::ICpuCommandQueueProvider> m_cpuQueue;
    std::mutex m_mutex;
    std::vector<PinnedAllocatorEntry> m_pinnedAllocators;
    // Set, under the mutex, once the resources' bring-up has ended.
    bool m_ended = false;
};

// The resources whose page-locked allocator this thread is making, innermost first, each entry on
// the stack of the call that makes it. The device that the call asks for the allocator may call the
// host's logger on this thread while the call holds the resources' mutex: a request from there to
// the same resources is refused instead of waiting for a mutex that its own thread holds.
struct AllocatorMaking {
    const GlobalResources* resources;
    const AllocatorMaking* outer;
};
thread_local const AllocatorMaking* t_allocatorMaking = nullptr;

// Marks the resources as those whose allocator this thread makes, for its lifetime.
class AllocatorMakingScope {
public:
    explicit AllocatorMakingScope(const GlobalResources* resources) noexcept
        : m_making{resources, t_allocatorMaking}
    {
        t_allocatorMaking = &m_making;
    }
    ~AllocatorMakingScope() { t_allocatorMaking = m_making.outer; }
    AllocatorMakingScope(const AllocatorMakingScope&) = delete;
    AllocatorMakingScope& operator=(const AllocatorMakingScope&) = delete;

private:
    AllocatorMaking m_making;
};

void releasePinnedHostMemoryAllocatorOf(const Types::UUID& platform) noexcept;

struct InstanceState {
    InstanceState() { Plugin::setPlatformWithdrawal(host, &releasePinnedHostMemoryAllocatorOf); }

    Plugin::Host host;
    SharedPtr<ILogger> logger;
    std::shared_ptr<GlobalResources> resources;
};

InstanceState& instanceState()
{
    static InstanceState state;
    return state;
}

// A module's platform is withdrawn: its page-locked allocator goes while the module's code is loaded.
void releasePinnedHostMemoryAllocatorOf(const Types::UUID& platform) noexcept
{
    if (const std::shared_ptr<GlobalResources>& resources = instanceState().resources) {
        resources->releasePinnedHostMemoryAllocator(platform);
    }
}

void GlobalResources::build()
{
    SharedPtr<Platform::IComputeDevice> device;
    throwIfFailed(getComputeDeviceManager().createDevice(Platform::cpuPlatformId(), 0, device));
    throwIfFailed(device->createMemoryAllocator(kAllocatorCacheSize, m_cpuAllocator));
    SharedPtr<Platform::ICommandQueueProvider> queue;
    throwIfFailed(device->createCommandQueueProvider(queue));
    m_cpuQueue = interfaceCast<Platform::Cpu::ICpuCommandQueueProvider>(queue);
}

Platform::IMemoryAllocator* GlobalResources::getPinnedHostMemoryAllocator(Platform::ICommandQueueProvider& queue)
{
    // Its failures are thrown as Results, a shortage of memory as the out-of-memory Result.
    try {
        return findOrMakePinnedHostMemoryAllocator(queue);
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
}

bool GlobalResources::makingOnThisThread() const noexcept
{
    for (const AllocatorMaking* making = t_allocatorMaking; making; making = making->outer) {
        if (making->resources == this) {
            return true;
        }
    }
    return false;
}

Platform::IMemoryAllocator* GlobalResources::findOrMakePinnedHostMemoryAllocator(Platform::ICommandQueueProvider& queue)
{
    if (makingOnThisThread()) {
        throw failedResult(ResultCodeInvalidState,
                           "A page-locked allocator cannot be asked for while the same thread makes one (from the "
                           "logger, say).");
    }
    const Types::UUID& platform = queue.getPlatformId();
    std::lock_guard lock(m_mutex);
    if (m_ended) {
        throw failedResult(ResultCodeInvalidState,
                           "These global resources make no page-locked allocator: the SDK bring-up that built them "
                           "has ended.");
    }
    for (const PinnedAllocatorEntry& entry : m_pinnedAllocators) {
        if (entry.platform == platform) {
            return entry.allocator.get();
        }
    }
    const AllocatorMakingScope making(this);
    SharedPtr<Platform::IComputeDevice> device;
    if (platform == Platform::metalPlatformId()) {
        auto* metalQueue = interfaceCast<Platform::IMetalCommandQueueProvider>(&queue);
        if (!metalQueue) {
            throw failedResult(ResultCodeInvalidState, "ICommandQueueProvider must be of Metal type.");
        }
        throwIfFailed(getComputeDeviceManager().createDeviceFromExternalContext(
            platform, metalQueue->getNativeDeviceContext(), 0, device));
    } else {
        throwIfFailed(getComputeDeviceManager().createDevice(platform, 0, device));
    }
    SharedPtr<Platform::IMemoryAllocator> allocator;
    throwIfFailed(device->createPinnedHostMemoryAllocator(kAllocatorCacheSize, allocator));
    m_pinnedAllocators.push_back({platform, std::move(allocator)});
    return m_pinnedAllocators.back().allocator.get();
}

void GlobalResources::releasePinnedHostMemoryAllocator(const Types::UUID& platform) noexcept
{
    SharedPtr<Platform::IMemoryAllocator> released;
    {
        std::lock_guard lock(m_mutex);
        const auto entry =
            std::find_if(m_pinnedAllocators.begin(), m_pinnedAllocators.end(),
                         [&](const PinnedAllocatorEntry& pinned) { return pinned.platform == platform; });
        if (entry == m_pinnedAllocators.end()) {
            return;
        }
        released = std::move(entry->allocator);
        m_pinnedAllocators.erase(entry);
    }
}

void GlobalResources::end() noexcept
{
    std::vector<PinnedAllocatorEntry> released;
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        released.swap(m_pinnedAllocators);
    }
    for (PinnedAllocatorEntry& entry : released) {
        entry.allocator.reset();
    }
}

// Undoes a bring-up: resources, the CPU platform, the modules, then the logger. A host may still
// hold the resources: they end all the same, first, so that their page-locked allocators go before
// the modules that made them are closed, and no request makes one afterwards (during the unload,
// or in a later bring-up) that nothing would withdraw.
void tearDown(InstanceState& state)
{
    if (state.resources) {
        state.resources->end();
    }
    state.resources.reset();
    if (std::exchange(g_cpuDeviceManagerRegistered, false)) {
        state.host.unregisterComputeDeviceManager(g_cpuDeviceManager->getPlatformId(0));
    }
    g_cpuDeviceManager.reset();
    state.host.unloadPlugins();
    setLogger(nullptr);
    state.logger.reset();
}

// Brings the SDK up. A failure of its own steps (the logger, the CPU platform, the resources), or a
// shortage of memory anywhere, is returned after everything that the bring-up did is undone, so
// that the next initialize starts afresh. A module that could not be loaded fails nothing else: the
// loading's Result is returned with the CPU platform, the resources and the modules that loaded up,
// and the bring-up counts. Returning a failure copies its record: a copy that memory refuses is a
// shortage too.
template <typename LoadModules>
Result bringUp(SharedPtr<ILogger> logger, const LoadModules& loadModules)
{
    if (g_initCount++ > 0) {
        return Result::success();
    }
    InstanceState* state = nullptr;
    bool modulesTried = false;
    const Result result = guardInterfaceCall([&] {
        state = &instanceState();
        setLogger(logger.get());
        state->logger = std::move(logger);
        g_cpuDeviceManager =
            SharedPtr<Platform::Cpu::CpuComputeDeviceManager>(new Platform::Cpu::CpuComputeDeviceManager());
        throwIfFailed(state->host.registerComputeDeviceManager(g_cpuDeviceManager.get()));
        g_cpuDeviceManagerRegistered = true;
        auto resources = std::make_shared<GlobalResources>();
        resources->build();
        state->resources = std::move(resources);
        Result loading = loadModules(state->host);
        modulesTried = !loading.isSuccess() && !isOutOfMemory(loading);
        return loading;
    });
    const auto undo = [&] {
        if (state) {
            tearDown(*state);
        }
        --g_initCount;
    };
    const bool counts = result.isSuccess() || (modulesTried && !isOutOfMemory(result));
    if (!counts) {
        undo();
    }
    try {
        return result;
    } catch (const std::bad_alloc&) {
        if (counts) {
            undo();
        }
        return Result::outOfMemory();
    }
}

// Whether a bring-up, a shut-down, or a load or unload of the host runs. Only its own thread may call
// the SDK meanwhile, and there a bring-up or a shut-down would change the logger, the resources and
// the modules under the call that is still working with them. Makes the instance state on first use.
bool changeUnderWay()
{
    return g_changingInstance || Plugin::isChangingModules(instanceState().host);
}

// Brings the SDK up, unless a change is under way: then the call comes from its thread (the logger, a
// module's entry point) and is refused, leaving everything, the count included, as it was. The first
// look makes the instance state, which memory may refuse: that shortage leaves nothing either.
template <typename LoadModules>
Result bringUpAlone(SharedPtr<ILogger> logger, const LoadModules& loadModules)
{
    bool busy = false;
    try {
        busy = changeUnderWay();
    } catch (const std::bad_alloc&) {
        return Result::outOfMemory();
    }
    if (busy) {
        return failedResult(ResultCodeInvalidState, "QuorImageSdk cannot be initialized during a bring-up, a shut-down "
                                                    "or a plug-in load or unload.");
    }
    const Plugin::ValueScope change(g_changingInstance, true);
    return bringUp(std::move(logger), loadModules);
}

// A shut-down called while a change is under way, on its thread, is left undone, and said so once.
void refuseShutDown() noexcept
{
    if (g_loggingRefusedShutDown) {
        return;
    }
    const Plugin::ValueScope logging(g_loggingRefusedShutDown, true);
    logLine(LogLevel::Warning, "QuorImageSdk cannot be uninitialized during a bring-up, a shut-down or a plug-in "
                               "load or unload; the call is ignored.");
}

} // namespace

Result initialize(const Types::UUID* platforms, size_t platformCount, SharedPtr<ILogger> logger,
                  const char* pluginFolder)
{
    return bringUpAlone(std::move(logger),
                        [&](Plugin::Host& host) { return host.loadPlugins(platforms, platformCount, pluginFolder); });
}

Result initialize(const char* const* pluginPaths, size_t pathCount, SharedPtr<ILogger> logger)
{
    return bringUpAlone(std::move(logger),
                        [&](Plugin::Host& host) { return host.loadPluginFiles(pluginPaths, pathCount); });
}

void uninitialize()
{
    if (g_initCount <= 0) {
        return;
    }
    if (changeUnderWay()) {
        refuseShutDown();
        return;
    }
    if (--g_initCount > 0) {
        return;
    }
    const Plugin::ValueScope change(g_changingInstance, true);
    tearDown(instanceState());
}

Platform::IComputeDeviceManager& getComputeDeviceManager()
{
    return instanceState().host.getComputeDeviceManager();
}

std::shared_ptr<IGlobalResources> getGlobalResources()
{
    return instanceState().resources;
}

Plugin::Host& getHost()
{
    return instanceState().host;
}

} // namespace QuorImageSdk
