// What the runtime takes from the system as it runs work (threads, fiber stacks, a block's
// memory), with the test hook that makes a request fail as the system would refuse it.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "cudacpu/testing.h"

namespace cudacpu::detail {

using cudacpu::testing::Resource;

// Whether a test has this request for `resource` refused; counts the request.
bool resourceRefused(Resource resource);
void clearRefusedResources();

// Throws std::bad_alloc when a test refuses this request for memory.
void takeMemory(Resource resource);

// Starts a thread running `body`; throws std::system_error as std::thread does when the system
// (or a test) refuses the thread.
template <class Body>
std::thread startThread(Resource resource, Body&& body)
{
    if (resourceRefused(resource))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::forward<Body>(body));
}

} // namespace cudacpu::detail
