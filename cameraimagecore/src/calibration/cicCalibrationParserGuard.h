#pragma once

#include <functional>

namespace camera_image_core {

// Runs the body of a calibration parser's entry point and turns every exception but a shortage of
// memory into the returned code: a CicSignal's code after logging it, 999 after logging a standard
// exception (at libraryErrorLocation) or anything else (at unknownErrorLocation, "unknown error").
// std::bad_alloc passes on: a text that could not be read for want of memory is no faulty text,
// and the caller must be able to say so.
int runCalibrationParser(const std::function<void()>& body, const char* libraryErrorLocation,
                         const char* unknownErrorLocation);

} // namespace camera_image_core
