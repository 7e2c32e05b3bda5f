#pragma once

#include "error/cicExceptions.h"

#include <string>
#include <vector>

namespace TestSupport {

// Installs a logging callback that keeps every line the image-core library logs, formatted as
// the default callback prints it ("location: message"); restores the previous callback when it
// goes. One at a time.
class CapturedCicLog {
public:
    CapturedCicLog();
    ~CapturedCicLog();
    CapturedCicLog(const CapturedCicLog&) = delete;
    CapturedCicLog& operator=(const CapturedCicLog&) = delete;

    const std::vector<std::string>& lines() const;

private:
    camera_image_core::LoggingCallback m_previous;
};

} // namespace TestSupport
