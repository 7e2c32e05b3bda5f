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

} // namespace QuorImageSdk::Platform
