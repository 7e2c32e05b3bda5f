#pragma once

#include "error/cicErrorCode.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

// The location of a throw as the log shows it: the source path within the library, a colon, the
// line and " ERROR". A string literal, so a CicSignal can keep the pointer.
#define CIC_STRINGIFY_DETAIL(x) #x
#define CIC_STRINGIFY(x) CIC_STRINGIFY_DETAIL(x)
#define CIC_LOCATION __FILE__ ":" CIC_STRINGIFY(__LINE__) " ERROR"

namespace camera_image_core {

// The one exception of the image-core library: an ErrorCode, where it was thrown and a message.
// Thrown by value, caught by reference, and turned into a returned code by the public method
// through which the caller entered (executeGuarded).
class CicSignal {
public:
    static constexpr int kMessageCapacity = 1024;

    CicSignal() noexcept;
    // location must have static storage (CIC_LOCATION); it is kept, not copied. At most
    // kMessageCapacity - 1 characters of the message are kept; a null message is empty.
    CicSignal(int code, const char* location, const char* message) noexcept;
    CicSignal(int code, const char* location, const std::string& message) noexcept;

    int getCode() const noexcept { return m_code; }
    const char* getLocation() const noexcept { return m_location; }
    const char* getMessage() const noexcept { return m_message; }

private:
    int32_t m_code = ErrorCodeUnexpectedError;
    const char* m_location = nullptr;
    char m_message[kMessageCapacity] = {};
};

// Receives every line the library logs: the location, a printf format and its arguments. The
// result is ignored.
using LoggingCallback = int (*)(const char* location, const char* format, va_list arguments);

// Writes location, ": ", the formatted text and a newline to the standard error stream.
int defaultLoggingCallback(const char* location, const char* format, va_list arguments);

// Installs the process-wide callback (null switches logging off) and returns the previous one.
// Meant to be called before any image core is used.
LoggingCallback setLoggingCallback(LoggingCallback callback) noexcept;

// Hands location, format and arguments to the current callback; does nothing without one.
void logError(const char* location, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Logs a caught signal: its location and its message as plain text.
void logSignal(const CicSignal& signal);

// Runs the body of a public image-core method and turns every exception into the returned code:
// 0 when the body returns; a CicSignal's code after logging its location and message; 27 for
// std::invalid_argument (not logged); 35 (ErrorCodeOutOfMemory) after logging "not enough memory"
// for std::bad_alloc, so that a caller tells a shortage from a fault; 999 after logging any other
// standard exception or "unknown error" for anything else.
int executeGuarded(const std::function<void()>& body) noexcept;

} // namespace camera_image_core
