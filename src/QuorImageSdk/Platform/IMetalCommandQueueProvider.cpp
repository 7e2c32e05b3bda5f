/*
 * Defines the identifier that names the Metal command-queue interface, built once on first call.
 */
#include "QuorImageSdk/Platform/IMetalCommandQueueProvider.h"

namespace QuorImageSdk::Platform {

const Types::UUID& IMetalCommandQueueProvider::interfaceId()
{
    static const Types::UUID id("e90aede1-9cb0-4142-94cb-44eb2a9f9f21");
    return id;
}

} // namespace QuorImageSdk::Platform
