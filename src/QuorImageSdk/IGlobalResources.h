#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"

namespace QuorImageSdk {

// The process-wide resources that the SDK instance builds at bring-up: the CPU memory
// allocator and command queue, and one page-locked host allocator per platform, made on first
// request. Owned through std::shared_ptr. The pointers returned carry no new reference and are
// valid while the resources live.
class IGlobalResources {
public:
    virtual ~IGlobalResources() = default;

    virtual Platform::IMemoryAllocator* getCpuMemoryAllocator() = 0;
    // The allocator of page-locked host memory for the queue's platform; failures are thrown.
    // Safe to call from several threads, but not on another thread while the host loads or unloads
    // modules (Plugin/Host.h); the loading thread itself (the host's logger, a module's register) may
    // call it. Unloading or refusing a module releases the allocator of each platform whose device
    // manager it registered while it loaded or unloaded, before its code is closed, whether it still
    // held the platform, unregistered it itself, or the platform went back to the manager it had
    // replaced: the pointer returned for such a platform is then invalid, and a later call for it fails
    // as for any platform that is not registered (or is answered by the manager now registered). The
    // memory blocks taken from the allocator are made by the module's code too, and the withdrawal
    // does not reach them: release each before its module is unloaded (before uninitialize or
    // unloadPlugins) or refused (a block the logger takes while a module loads, before the load
    // returns), since a block released after that calls into a module that is gone. Once the
    // bring-up that built the resources has ended (uninitialize), every allocator they made is
    // released and every call fails with code 8, also on resources a host still holds. A call made on
    // a thread while that thread is inside this function for the same resources (from the host's
    // logger, which the device may call while it makes the allocator) fails with code 8 instead of
    // waiting for itself; other threads wait for the first call to end. That logger must not unload
    // modules or shut the SDK down: the device that calls it runs a module's code.
    virtual Platform::IMemoryAllocator* getPinnedHostMemoryAllocator(Platform::ICommandQueueProvider& queue) = 0;
    // Null when the queue made at bring-up was not a CPU queue.
    virtual Platform::Cpu::ICpuCommandQueueProvider* getCpuCommandQueueProvider() = 0;

protected:
    IGlobalResources() = default;
    IGlobalResources(const IGlobalResources&) = default;
    IGlobalResources& operator=(const IGlobalResources&) = default;
};

} // namespace QuorImageSdk
