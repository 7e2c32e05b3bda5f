#pragma once

#include "QuorImageSdk/Types/Result.h"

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

} // namespace TestSupport
