/*
 * Records each call to log in a vector, guarded by a mutex, for as long as the logger lives.
 * Constructing it installs it as the SDK logger with setLogger, and destroying it removes it.
 * Tests read copies of what was recorded through lines().
 */
#pragma once

#include "QuorImageSdk/ILogger.h"
#include "QuorImageSdk/Logging.h"

#include <mutex>
#include <string>
#include <vector>

namespace TestSupport {

struct CapturedLine {
    int32_t level;
    std::string text;
    std::string sourceFile;
};

// Collects the lines the SDK logs while it is installed as the process-wide logger.
class CapturingLogger final : public QuorImageSdk::ILogger {
public:
    CapturingLogger() { QuorImageSdk::setLogger(this); }
    ~CapturingLogger() { QuorImageSdk::setLogger(nullptr); }

    void destroy() override {}
    void log(int32_t level, const char* text, const char* sourceFile, int32_t) override
    {
        // The lock lets log run on any thread while lines() copies the vector.
        std::lock_guard lock(m_mutex);
        m_lines.push_back({level, text, sourceFile});
    }

    std::vector<CapturedLine> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<CapturedLine> m_lines;
};

} // namespace TestSupport
