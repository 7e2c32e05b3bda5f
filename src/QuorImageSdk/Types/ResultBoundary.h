#pragma once

#include "QuorImageSdk/Types/DefaultFloatingPoint.h"
#include "QuorImageSdk/Types/Result.h"

#include <type_traits>

namespace QuorImageSdk {

// Turns the exception being handled into the Result an interface entry returns: a Result is
// returned as thrown, a std::exception as ResultCodeUnknownError "std::exception '<what>' occurred", anything
// else as ResultCodeUnknownError "unknown exception occurred". A shortage of memory, thrown or met
// while the Result is made, gives Result::outOfMemory(). Call only from inside a catch block.
Result resultFromCurrentException() noexcept;

// Whether a failure is the out-of-memory Result (Result::outOfMemory(), or a copy of its code and text).
bool isOutOfMemory(const Result& result) noexcept;

// Runs the body of an interface operation in the default floating-point environment and returns
// its Result; whatever the body throws is mapped by resultFromCurrentException. A body that returns
// nothing yields success. The caller's floating-point environment is restored on return.
template <typename Body>
Result guardInterfaceCall(Body&& body)
{
    const DefaultFloatingPoint environment;
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            return Result::success();
        } else {
            return body();
        }
    } catch (...) {
        return resultFromCurrentException();
    }
}

// Passes a failure received from another interface operation on as an exception: a copy of it,
// or the out-of-memory Result when the copy cannot be made.
void throwIfFailed(const Result& result);

// A failed Result of code and message, for an interface operation that returns one outside
// guardInterfaceCall: the out-of-memory Result when its record cannot be made.
Result failedResult(int32_t code, const char* message) noexcept;

} // namespace QuorImageSdk
