/*
 * Hands out one fixed UUID per compute platform; each is a function-local static, built from its
 * text on the first call and then returned by reference on every later call.
 */
#include "QuorImageSdk/Platform/PlatformIds.h"

namespace QuorImageSdk::Platform {

const Types::UUID& cpuPlatformId()
{
    static const Types::UUID id("6a4378d6-6ed5-11ea-bc55-0242ac130003");
    return id;
}

const Types::UUID& cudaPlatformId()
{
    static const Types::UUID id("fa7d96e2-6d19-11ea-bc55-0242ac130003");
    return id;
}

const Types::UUID& openClPlatformId()
{
    static const Types::UUID id("0c928efa-6d1a-11ea-bc55-0242ac130003");
    return id;
}

const Types::UUID& metalPlatformId()
{
    static const Types::UUID id("0c928efa-6d1a-11ea-bc55-0242ac130004");
    return id;
}

} // namespace QuorImageSdk::Platform
