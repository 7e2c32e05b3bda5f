/*
 * Collects the library's log output in a file-level vector. The constructor installs captureLine
 * as the logging callback and keeps the one it replaces, and the destructor restores it. The
 * vector is cleared at both ends, so each capture starts empty.
 */
#include "CapturedCicLog.h"

#include <cstdio>

namespace TestSupport {

namespace {

std::vector<std::string> g_lines;

int captureLine(const char* location, const char* format, va_list arguments)
{
    // vsnprintf truncates longer messages to 4095 characters plus the terminating zero.
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, arguments);
    g_lines.push_back(std::string(location ? location : "") + ": " + text);
    return 0;
}

} // namespace

CapturedCicLog::CapturedCicLog()
    : m_previous(camera_image_core::setLoggingCallback(&captureLine))
{
    g_lines.clear();
}

CapturedCicLog::~CapturedCicLog()
{
    camera_image_core::setLoggingCallback(m_previous);
    g_lines.clear();
}

const std::vector<std::string>& CapturedCicLog::lines() const
{
    return g_lines;
}

} // namespace TestSupport
