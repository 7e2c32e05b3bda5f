/*
 * Tests how library failures become return codes and log lines. executeGuarded and runInlineGuard
 * run a body and map a CicSignal, std::invalid_argument, std::bad_alloc, other standard exceptions
 * and any other thrown value to codes, logging through the callback that CapturedCicLog swaps in.
 * Further tests cover the default callback's standard-error format, running with no callback, and
 * how CicSignal keeps its code, location pointer and message, including the 1023-character limit.
 */
#include "CapturedCicLog.h"

#include "error/cicExceptions.h"
#include "quor/cicInlineGuard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace camera_image_core {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// A fixed location text used as the origin of signals, so expected log lines can be written out in
// full.
constexpr const char* kCoreLocation = "quor/cicCameraImageCore.cpp:994 ERROR";
// Regex for locations inside the executor itself; the line part is matched as any digits.
constexpr const char* kExecutorLocation = R"(error/cicExceptions\.cpp:[0-9]+ ERROR)";

TEST(ExecuteGuarded, TurnsEveryOutcomeIntoItsCodeAndLogLine)
{
    // Each case names its outcome, gives the body, the expected code and either a regex that the
    // single logged line must match or null for no log at all.
    const struct {
        const char* behaviour;
        std::function<void()> body;
        int code;
        const char* lineRegex; // null: nothing logged
    } cases[] = {
        {"a returning body succeeds silently", [] {}, 0, nullptr},
        {"a signal becomes its code and a location: message line",
         [] { throw CicSignal(ErrorCodeUnknownId, kCoreLocation, "Unknown node 7"); }, 4,
         R"(quor/cicCameraImageCore\.cpp:994 ERROR: Unknown node 7)"},
        {"a signal message is printed, not read as a format",
         [] { throw CicSignal(ErrorCodeIllegalValue, kCoreLocation, std::string("value %d %s out of range")); }, 3,
         R"(quor/cicCameraImageCore\.cpp:994 ERROR: value %d %s out of range)"},
        {"std::invalid_argument gives 27 and logs nothing", [] { throw std::invalid_argument("bad"); }, 27, nullptr},
        {"a shortage of memory gives its own code, told from a fault", [] { throw std::bad_alloc(); }, 35,
         "error/cicExceptions\\.cpp:[0-9]+ ERROR: not enough memory"},
        {"another standard exception gives 999 at the executor's location",
         [] { throw std::runtime_error("disk on fire"); }, 999,
         "error/cicExceptions\\.cpp:[0-9]+ ERROR: unexpected error from standard library: disk on fire"},
        {"anything else gives 999 and unknown error", [] { throw 42; }, 999,
         "error/cicExceptions\\.cpp:[0-9]+ ERROR: unknown error"},
    };
    // A fresh CapturedCicLog per case starts with an empty capture, so each case sees only its own
    // lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TestSupport::CapturedCicLog log;
        EXPECT_EQ(executeGuarded(c.body), c.code);
        if (c.lineRegex) {
            EXPECT_THAT(log.lines(), ElementsAre(MatchesRegex(c.lineRegex)));
        } else {
            EXPECT_THAT(log.lines(), IsEmpty());
        }
    }
}

// The guard of the methods that catch inline tells a shortage from a fault with either set of
// clauses: its own code and "not enough memory" at the caller's location.
TEST(RunInlineGuard, AShortageOfMemoryGivesItsOwnCodeWithEitherClauses)
{
    // Under both clause sets, bad_alloc must give ErrorCodeOutOfMemory logged at the location
    // passed in, compared as an exact string. A runtime_error must give ErrorCodeUnexpectedError;
    // its log line is not checked.
    for (const InlineCatch clauses : {InlineCatch::SignalsOnly, InlineCatch::SignalsAndStandard}) {
        TestSupport::CapturedCicLog log;
        EXPECT_EQ(runInlineGuard(clauses, kCoreLocation, kCoreLocation, []() -> int { throw std::bad_alloc(); }),
                  ErrorCodeOutOfMemory);
        EXPECT_THAT(log.lines(), ElementsAre(R"(quor/cicCameraImageCore.cpp:994 ERROR: not enough memory)"));
        EXPECT_EQ(runInlineGuard(clauses, kCoreLocation, kCoreLocation, []() -> int { throw std::runtime_error("x"); }),
                  ErrorCodeUnexpectedError);
    }
}

// Both failures are logged from the executor but from different source lines, so their location
// parts must differ.
TEST(ExecuteGuarded, StandardAndUnknownFailuresAreLoggedFromDifferentLines)
{
    TestSupport::CapturedCicLog log;
    executeGuarded([] { throw std::runtime_error("x"); });
    executeGuarded([] { throw 1; });
    ASSERT_EQ(log.lines().size(), 2u);
    // The location part is everything before the first ": ".
    const std::string standardLocation = log.lines()[0].substr(0, log.lines()[0].find(": "));
    const std::string unknownLocation = log.lines()[1].substr(0, log.lines()[1].find(": "));
    EXPECT_THAT(standardLocation, MatchesRegex(kExecutorLocation));
    EXPECT_THAT(unknownLocation, MatchesRegex(kExecutorLocation));
    EXPECT_NE(standardLocation, unknownLocation);
}

// With a null callback a signal still maps to its code, 6 for ErrorCodeDataMissing, and nothing
// reaches standard error. The previous callback is restored right after the capture so later tests
// log normally.
TEST(ExecuteGuarded, WithoutCallbackStillReturnsTheCodeAndPrintsNothing)
{
    const LoggingCallback previous = setLoggingCallback(nullptr);
    testing::internal::CaptureStderr();
    const int code =
        executeGuarded([] { throw CicSignal(ErrorCodeDataMissing, kCoreLocation, "Calibration data missing!"); });
    const std::string printed = testing::internal::GetCapturedStderr();
    setLoggingCallback(previous);

    EXPECT_EQ(code, 6);
    EXPECT_EQ(printed, "");
}

// Setting null returns the callback in place, which proves the default is installed. It is put
// back before logError, so the printf-style message is formatted and printed after the location
// and ": ", with a trailing newline.
TEST(LoggingCallback, DefaultIsInstalledAndPrintsLocationAndFormattedTextToStandardError)
{
    const LoggingCallback previous = setLoggingCallback(nullptr);
    EXPECT_EQ(previous, &defaultLoggingCallback);
    setLoggingCallback(previous);

    testing::internal::CaptureStderr();
    logError(kCoreLocation, "parameter with id %d (%s) is read only", 2002, "validColorTemperature");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "quor/cicCameraImageCore.cpp:994 ERROR: parameter with id 2002 (validColorTemperature) is read only\n");
}

// The location is compared by pointer, so the signal keeps the caller's pointer rather than a
// copy. A default-constructed signal has code 999, a null location and an empty message.
TEST(CicSignal, KeepsCodeLocationPointerAndMessage)
{
    const CicSignal signal(ErrorCodeWrongMagic, kCoreLocation, "The magic word does not match!");
    EXPECT_EQ(signal.getCode(), 8);
    EXPECT_EQ(signal.getLocation(), kCoreLocation);
    EXPECT_STREQ(signal.getMessage(), "The magic word does not match!");

    const CicSignal defaulted;
    EXPECT_EQ(defaulted.getCode(), 999);
    EXPECT_EQ(defaulted.getLocation(), nullptr);
    EXPECT_STREQ(defaulted.getMessage(), "");
}

// The message cycles through the alphabet so that a cut at the wrong position would show. Both the
// char-pointer and std::string constructors must keep exactly the first 1023 characters.
TEST(CicSignal, KeepsTheFirst1023CharactersOfALongMessage)
{
    std::string longMessage(1500, 'a');
    for (size_t i = 0; i < longMessage.size(); ++i) {
        longMessage[i] = static_cast<char>('a' + i % 26);
    }
    const CicSignal fromText(ErrorCodeIllegalValue, kCoreLocation, longMessage.c_str());
    const CicSignal fromString(ErrorCodeIllegalValue, kCoreLocation, longMessage);
    for (const CicSignal* signal : {&fromText, &fromString}) {
        EXPECT_EQ(std::strlen(signal->getMessage()), 1023u);
        EXPECT_EQ(std::string(signal->getMessage()), longMessage.substr(0, 1023));
    }
}

// 1023 characters is the longest message kept whole. The cast selects the char-pointer
// constructor, for which a null pointer gives an empty message.
TEST(CicSignal, KeepsAMessageOfExactly1023CharactersWhole)
{
    const std::string message(1023, 'z');
    const CicSignal signal(ErrorCodeIllegalValue, kCoreLocation, message);
    EXPECT_EQ(std::string(signal.getMessage()), message);
    EXPECT_STREQ(CicSignal(1, kCoreLocation, static_cast<const char*>(nullptr)).getMessage(), "");
}

// CIC_LOCATION expands to this file's path, a colon, the line number and " ERROR".
TEST(CicLocation, NamesTheSourceLineAndError)
{
    const std::string location = CIC_LOCATION;
    EXPECT_THAT(location, MatchesRegex(".*CicExceptionsTests\\.cpp:[0-9]+ ERROR"));
}

} // namespace
} // namespace camera_image_core
