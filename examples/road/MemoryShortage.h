// Tells a memory shortage among the failures that the SDK's interfaces return: an interface returns
// every standard exception thrown below it, std::bad_alloc among them, as code 1
// "std::exception '<what>' occurred". And reports a shortage met in the road's own code the same way.
#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <new>
#include <string>

namespace Road {

inline bool isMemoryShortage(const QuorImageSdk::Result& failure)
{
    return failure.getCode() == QuorImageSdk::ResultCodeUnknownError &&
           failure.getMessage() == "std::exception '" + std::string(std::bad_alloc().what()) + "' occurred";
}

// What make returns; an allocation it cannot have throws the out-of-memory Result instead of
// std::bad_alloc, as the SDK's interfaces report it, so that every failure of the road is a Result.
template <typename Make>
auto shortageAsResult(Make&& make) -> decltype(make())
{
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw QuorImageSdk::Result::outOfMemory();
    }
}

} // namespace Road
