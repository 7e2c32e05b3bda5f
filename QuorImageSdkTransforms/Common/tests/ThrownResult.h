#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TestSupport {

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
    try {
        call();
    } catch (const QuorImageSdk::Result& result) {
        return {result.getCode(), result.getMessage()};
    }
    return {};
}

} // namespace TestSupport
