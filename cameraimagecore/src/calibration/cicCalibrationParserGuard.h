#pragma once

#include <functional>

namespace camera_image_core {

// Runs the body of a calibration parser's entry point and turns every exception into the returned
// code: a CicSignal's code after logging it, 999 after logging a standard exception (at
// libraryErrorLocation) or anything else (at unknownErrorLocation, "unknown error").
int runCalibrationParser(const std::function<void()>& body, const char* libraryErrorLocation,
                         const char* unknownErrorLocation) noexcept;

} // namespace camera_image_core
