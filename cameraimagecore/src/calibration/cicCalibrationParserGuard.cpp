/*
 * Wraps a parser body so that every exception becomes a logged return code, with std::bad_alloc
 * alone rethrown to the caller.
 */
#include "calibration/cicCalibrationParserGuard.h"

#include "error/cicExceptions.h"

#include <exception>
#include <new>

namespace camera_image_core {

int runCalibrationParser(const std::function<void()>& body, const char* libraryErrorLocation,
                         const char* unknownErrorLocation)
{
    try {
        body();
        return ErrorCodeSuccess;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CicSignal& signal) {
        logSignal(signal);
        return signal.getCode();
    } catch (const std::exception& exception) {
        logError(libraryErrorLocation, "unexpected error from standard library: %s", exception.what());
        return ErrorCodeUnexpectedError;
    } catch (...) {
        logError(unknownErrorLocation, "unknown error");
        return ErrorCodeUnexpectedError;
    }
}

} // namespace camera_image_core
