/*
 * Carries the library's error machinery: CicSignal copies its message into a fixed array, logging
 * goes through one process-wide callback held in an atomic pointer that starts at the
 * standard-error logger, and executeGuarded turns whatever a public method's body throws into an
 * ErrorCode, logging on the way.
 */
#include "error/cicExceptions.h"

#include "text/cicClassicCNumbers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

namespace camera_image_core {

namespace {

std::atomic<LoggingCallback> g_loggingCallback{&defaultLoggingCallback};

void copyMessage(char (&target)[CicSignal::kMessageCapacity], const char* message, size_t length) noexcept
{
    // Cut to kMessageCapacity - 1 characters, so the terminator always fits.
    const size_t kept = std::min(length, static_cast<size_t>(CicSignal::kMessageCapacity - 1));
    if (kept > 0) {
        std::memcpy(target, message, kept);
    }
    target[kept] = '\0';
    target[CicSignal::kMessageCapacity - 1] = '\0';
}

} // namespace

CicSignal::CicSignal() noexcept = default;

CicSignal::CicSignal(int code, const char* location, const char* message) noexcept
    : m_code(code)
    , m_location(location)
{
    if (message) {
        // strnlen stops at the capacity, so a message with no terminator within it is not read
        // further.
        copyMessage(m_message, message, strnlen(message, kMessageCapacity));
    }
}

CicSignal::CicSignal(int code, const char* location, const std::string& message) noexcept
    : m_code(code)
    , m_location(location)
{
    copyMessage(m_message, message.data(), message.size());
}

int defaultLoggingCallback(const char* location, const char* format, va_list arguments)
{
    std::fputs(location ? location : "", stderr);
    std::fputs(": ", stderr);
    const ClassicCNumbers classic;
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    return 0;
}

LoggingCallback setLoggingCallback(LoggingCallback callback) noexcept
{
    return g_loggingCallback.exchange(callback);
}

void logError(const char* location, const char* format, ...)
{
    // Loaded once, so a concurrent setLoggingCallback affects only later lines.
    const LoggingCallback callback = g_loggingCallback.load();
    if (!callback) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    // The va_list lives only between va_start and va_end, so the callback must not keep it.
    callback(location, format, arguments);
    va_end(arguments);
}

void logSignal(const CicSignal& signal)
{
    // The message is printed as text: a '%' in it is not a format directive.
    logError(signal.getLocation(), "%s", signal.getMessage());
}

int executeGuarded(const std::function<void()>& body) noexcept
{
    try {
        body();
        return ErrorCodeSuccess;
    } catch (const CicSignal& signal) {
        logSignal(signal);
        return signal.getCode();
    } catch (const std::invalid_argument&) {
        return ErrorCodeUnsupportedSizeOrType;
    } catch (const std::bad_alloc&) {
        logError(CIC_LOCATION, "not enough memory");
        return ErrorCodeOutOfMemory;
    } catch (const std::exception& exception) {
        logError(CIC_LOCATION, "unexpected error from standard library: %s", exception.what());
        return ErrorCodeUnexpectedError;
    } catch (...) {
        logError(CIC_LOCATION, "unknown error");
        return ErrorCodeUnexpectedError;
    }
}

} // namespace camera_image_core
