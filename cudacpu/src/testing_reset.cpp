// Returns the runtime to its start state between tests.
#include "api_guard.h"
#include "block_modes.h"
#include "cudacpu/testing.h"
#include "devices.h"
#include "memory_registry.h"
#include "streams.h"

namespace cudacpu::testing {

void reset()
{
    detail::clearInjectedFaults();
    detail::resumeAllStreams();
    detail::synchronizeAllDevices();
    setDeviceCount(1);
    detail::clearStickyErrors();
    detail::clearFreeLogEntries();
    detail::resetBlockModes();
    detail::clearLastError();
    detail::setCurrentDevice(0);
}

} // namespace cudacpu::testing
