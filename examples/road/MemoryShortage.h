// Tells a memory shortage among the failures that the SDK's interfaces return: an interface returns
// every standard exception thrown below it, std::bad_alloc among them, as code 1
// "std::exception '<what>' occurred". And reports a shortage met in the road's own code the same way,
// or naming the file it was reading or checking.
#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>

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

// A shortage of memory met while the file or folder `path` is read or checked, naming it, as the
// interfaces report one: "PATH: std::exception 'std::bad_alloc' occurred". When even that line
// cannot have its memory, the interfaces' shortage itself, which needs none.
inline QuorImageSdk::Result shortageIn(const std::filesystem::path& path) noexcept
{
    try {
        return QuorImageSdk::Result(QuorImageSdk::ResultCodeUnknownError,
                                    (path.native() + ": " + QuorImageSdk::Result::outOfMemoryMessage()).c_str());
    } catch (const std::bad_alloc&) {
        return QuorImageSdk::Result::outOfMemory();
    }
}

} // namespace Road
