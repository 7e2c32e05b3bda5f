// Tells a memory shortage among the failures that the SDK's interfaces return: an interface returns
// every standard exception thrown below it, std::bad_alloc among them, as code 1
// "std::exception '<what>' occurred". And reports a shortage met in the road's own code the same way.
#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <cstring>
#include <new>

namespace Road {

// Allocates nothing, so that a shortage can be told while memory is short.
inline bool isMemoryShortage(const QuorImageSdk::Result& failure) noexcept
{
    return failure.getCode() == QuorImageSdk::ResultCodeUnknownError &&
           std::strcmp(failure.getMessage(), QuorImageSdk::Result::outOfMemoryMessage()) == 0;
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
