// Tells a memory shortage among the failures that the SDK's interfaces return: an interface returns
// every standard exception thrown below it, std::bad_alloc among them, as code 1
// "std::exception '<what>' occurred".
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

} // namespace Road
