#pragma once

#include "error/cicExceptions.h"

#include <gtest/gtest.h>

namespace TestSupport {

// Runs action and expects it to throw a CicSignal with the given code and message.
template <typename Action>
void expectCicSignal(Action&& action, int code, const char* message)
{
    try {
        action();
        ADD_FAILURE() << "no signal, expected " << message;
    } catch (const camera_image_core::CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), code);
        EXPECT_STREQ(signal.getMessage(), message);
    }
}

} // namespace TestSupport
