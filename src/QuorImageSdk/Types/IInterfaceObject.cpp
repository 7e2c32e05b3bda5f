/*
 * Builds the default interface identifier once, as a function-local static, and returns it from
 * the base getInterfaceId.
 */
#include "QuorImageSdk/Types/IInterfaceObject.h"

namespace QuorImageSdk {

const Types::UUID& defaultInterfaceId()
{
    static const Types::UUID id("fffa5b46-3f06-4411-b4de-73e24992917a");
    return id;
}

const Types::UUID& IInterfaceObject::getInterfaceId() const
{
    return defaultInterfaceId();
}

} // namespace QuorImageSdk
