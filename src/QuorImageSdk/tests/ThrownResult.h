#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <ostream>
#include <string>
#include <utility>

namespace TestSupport {

// Runs call and returns the Result it throws; success when it throws nothing.
template <typename Call>
QuorImageSdk::Result thrownResult(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const QuorImageSdk::Result& result) {
        return result;
    }
    return QuorImageSdk::Result::success();
}

// The code and message of a Result as the tests compare them.
struct Failure {
    int code = 0;
    std::string message;

    friend bool operator==(const Failure&, const Failure&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Failure& failure)
    {
        return out << failure.code << " \"" << failure.message << "\"";
    }
};

// What call throws as a Result; {0, ""} when it throws nothing.
template <typename Call>
Failure thrownFailure(Call&& call)
{
    const QuorImageSdk::Result result = thrownResult(std::forward<Call>(call));
    return {result.getCode(), result.getMessage()};
}

} // namespace TestSupport
