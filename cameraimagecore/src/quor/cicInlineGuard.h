#pragma once

#include "error/cicExceptions.h"

#include <exception>
#include <new>

namespace camera_image_core {

// Methods that catch inline rather than through executeGuarded: every signal is logged and its
// code returned; a shortage of memory (std::bad_alloc) is logged as "not enough memory" at
// standardLocation and gives ErrorCodeOutOfMemory; with SignalsAndStandard another standard
// exception (std::invalid_argument included) is logged at standardLocation and gives 999; anything
// else is logged as "unknown error" at unknownLocation and gives 999. The caller passes
// CIC_LOCATION so that the log names its own file.
enum class InlineCatch { SignalsOnly, SignalsAndStandard };

template <typename Body>
int runInlineGuard(InlineCatch clauses, const char* standardLocation, const char* unknownLocation, Body&& body) noexcept
{
    try {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            logError(standardLocation, "not enough memory");
            return ErrorCodeOutOfMemory;
        } catch (const std::exception& exception) {
            if (clauses == InlineCatch::SignalsOnly) {
                throw;
            }
            logError(standardLocation, "unexpected error from standard library: %s", exception.what());
            return ErrorCodeUnexpectedError;
        }
    } catch (const CicSignal& signal) {
        logSignal(signal);
        return signal.getCode();
    } catch (...) {
        logError(unknownLocation, "unknown error");
        return ErrorCodeUnexpectedError;
    }
}

} // namespace camera_image_core
