/*
 * Tests the SDK's process-wide logger slot: setLogger installs or clears an ILogger, and logLine
 * streams its parts after a fixed prefix and passes the text, level, source file and line to that
 * logger. CapturingLogger records lines, ThrowingLogger fails every call, and CountedPart counts
 * how often a part is streamed. TearDown clears the slot after each test.
 */
#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Types/Result.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace QuorImageSdk {
namespace {

struct LoggedLine {
    int32_t level;
    std::string text;
    std::string sourceFile;
    int32_t line;
};

// Records every line under a mutex, so several threads may log at once; lines() copies the vector
// under the same lock, so a reader never sees it while a writer grows it.
class CapturingLogger final : public ILogger {
public:
    void destroy() override {}

    void log(int32_t level, const char* text, const char* sourceFile, int32_t line) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({level, text, sourceFile, line});
    }

    std::vector<LoggedLine> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
};

class ThrowingLogger final : public ILogger {
public:
    void destroy() override {}
    // Throws on every line, so the test can show that logLine keeps a logger's exception from its
    // caller.
    void log(int32_t, const char*, const char*, int32_t) override { throw std::runtime_error("sink full"); }
};

// A message part that counts how often it is written into a text.
struct CountedPart {
    static inline std::atomic<int> writes{0};
};

std::ostream& operator<<(std::ostream& stream, const CountedPart&)
{
    ++CountedPart::writes;
    return stream << "part";
}

class LoggingTest : public ::testing::Test {
protected:
    // Clears the slot so that no logger on a finished test's stack stays installed for the tests
    // after it.
    void TearDown() override { setLogger(nullptr); }
};

TEST_F(LoggingTest, WithoutLoggerNothingIsBuilt)
{
    setLogger(nullptr);
    CountedPart::writes = 0;
    logLine(LogLevel::Error, "findMetaDescriptor error: ", CountedPart());
    // Zero writes means the parts were never streamed while no logger was set.
    EXPECT_EQ(CountedPart::writes, 0);
}

TEST_F(LoggingTest, LineCarriesPrefixLevelSourceUnitAndLine)
{
    CapturingLogger logger;
    setLogger(&logger);
    EXPECT_EQ(getLogger(), &logger);

    // The number of the next line, which the logged line must carry as the place of the logLine
    // call.
    const int32_t line = __LINE__ + 1;
    logLine(LogLevel::Warning, "MemoryBlock: error while freeing: ", Result(7, "Sample's buffer cannot be null."));
    logLine(LogLevel::Information, "count ", 3, CountedPart());

    const std::vector<LoggedLine> lines = logger.lines();
    ASSERT_EQ(lines.size(), 2u);
    // By these checks Warning arrives as 2 and Information as 4, and a Result part is written as
    // its code's name and message, here code 7 as INVALID_VALUE.
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text,
              "[QUOR Image SDK]MemoryBlock: error while freeing: INVALID_VALUE: Sample's buffer cannot be null.");
    EXPECT_EQ(lines[0].sourceFile, __FILE__);
    EXPECT_EQ(lines[0].line, line);
    EXPECT_EQ(lines[1].level, 4);
    EXPECT_EQ(lines[1].text, "[QUOR Image SDK]count 3part");

    setLogger(nullptr);
    logLine(LogLevel::Error, "after shut-down");
    EXPECT_EQ(logger.lines().size(), 2u);
}

TEST_F(LoggingTest, FailingLoggerDoesNotReachTheCaller)
{
    ThrowingLogger logger;
    setLogger(&logger);
    logLine(LogLevel::Error, "ignored");
    SUCCEED();
}

TEST_F(LoggingTest, LoggerCanBeSwitchedWhileOtherThreadsLog)
{
    CapturingLogger logger;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&stop] {
            while (!stop) {
                logLine(LogLevel::Information, "busy");
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        // Even steps install the logger and odd steps clear it, 100 of each, while the four
        // writers keep logging.
        setLogger(i % 2 ? nullptr : &logger);
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& writer : writers) {
        writer.join();
    }
    setLogger(nullptr);
    // Any line that reached the logger must be whole, prefix and text.
    for (const LoggedLine& line : logger.lines()) {
        EXPECT_EQ(line.text, "[QUOR Image SDK]busy");
    }
}

} // namespace
} // namespace QuorImageSdk
