// Returns the runtime to its start state between tests; what tests read of the worker pool.
#include "api_guard.h"
#include "block_modes.h"
#include "cudacpu/testing.h"
#include "devices.h"
#include "memory_registry.h"
#include "resource_faults.h"
#include "streams.h"
#include "thread_order.h"
#include "worker_pool.h"

namespace cudacpu::testing {

void reset()
{
    detail::clearInjectedFaults();
    detail::clearRefusedResources();
    detail::resumeAllStreams();
    detail::synchronizeAllDevices();
    setDeviceCount(1);
    detail::clearStickyErrors();
    detail::stopFreeLog();
    detail::resetBlockModes();
    detail::resetThreadOrder();
    detail::clearLastError();
    detail::setCurrentDevice(0);
}

unsigned workerThreads()
{
    return detail::workerCount();
}

} // namespace cudacpu::testing
