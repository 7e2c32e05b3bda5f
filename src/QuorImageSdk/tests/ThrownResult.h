#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <utility>

namespace QuorImageSdk::Testing {

// Runs call and returns the Result it throws; success when it throws nothing.
template <typename Call>
Result thrownResult(Call&& call)
{
    try {
        std::forward<Call>(call)();
    } catch (const Result& result) {
        return result;
    }
    return Result::success();
}

} // namespace QuorImageSdk::Testing
