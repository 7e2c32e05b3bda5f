#pragma once

#include "QuorImageSdk/Types/IInterfaceObject.h"

#include <cstdint>

namespace QuorImageSdk {

// Levels of a log line.
enum class LogLevel : int32_t {
    Error = 1,
    Warning = 2,
    Information = 4,
};

// The logger that the host supplies; the SDK only calls it. It may receive concurrent calls.
class ILogger : public IInterfaceObject {
public:
    // Slot 2: one call per line; text, sourceFile and line describe the line and its origin.
    // The text pointer is valid only during the call.
    virtual void log(int32_t level, const char* text, const char* sourceFile, int32_t line) = 0;

protected:
    ~ILogger() = default;
};

} // namespace QuorImageSdk
