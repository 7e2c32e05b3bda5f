/*
 * Parses "major.minor." version texts and checks a current version against a minimum.
 * VersionTextReader walks the text item by item, skipping white space before each item.
 * parseVersionText reads an integer, a character, an integer and a character in that order,
 * stopping at the first failure. checkVersions parses both texts, then compares major first and
 * minor second. The public functions wrap these in guardInterfaceCall.
 */
#include "QuorImageSdk/Metadata/VersionCheck.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

// Reads a version text from its start the way formatted stream extraction does: each item
// skips leading white space first.
class VersionTextReader {
public:
    explicit VersionTextReader(std::string_view text)
        : m_text(text)
    {
    }

    // An optionally signed decimal number that fits an int.
    std::optional<int> readInteger()
    {
        // After a failure the leading white space stays consumed, but m_position is not moved past
        // the sign or digits.
        skipSpace();
        size_t position = m_position;
        bool negative = false;
        // The sign is handled here because std::from_chars accepts no '+'. A '-' left after it is
        // rejected below, so "+-5" and "--5" both fail.
        if (position < m_text.size() && (m_text[position] == '+' || m_text[position] == '-')) {
            negative = m_text[position] == '-';
            ++position;
        }
        // Reading into int64_t lets "-2147483648" parse as magnitude 2147483648 and still fit int
        // after negation. A magnitude too large for int64_t makes from_chars report an error.
        int64_t magnitude = 0;
        const char* first = m_text.data() + position;
        const char* last = m_text.data() + m_text.size();
        const auto [end, error] = std::from_chars(first, last, magnitude);
        if (error != std::errc() || end == first || (end > first && *first == '-')) {
            return std::nullopt;
        }
        const int64_t value = negative ? -magnitude : magnitude;
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        m_position = static_cast<size_t>(end - m_text.data());
        return static_cast<int>(value);
    }

    std::optional<char> readCharacter()
    {
        skipSpace();
        if (m_position >= m_text.size()) {
            return std::nullopt;
        }
        return m_text[m_position++];
    }

private:
    void skipSpace()
    {
        while (m_position < m_text.size() && isSpace(m_text[m_position])) {
            ++m_position;
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    std::string_view m_text;
    size_t m_position = 0;
};

Result parseVersionText(std::string_view text, MajorMinorVersion& out)
{
    VersionTextReader reader(text);
    const std::optional<int> major = reader.readInteger();
    const std::optional<char> firstDot = major ? reader.readCharacter() : std::nullopt;
    const std::optional<int> minor = firstDot ? reader.readInteger() : std::nullopt;
    const std::optional<char> secondDot = minor ? reader.readCharacter() : std::nullopt;
    // Every read runs only if the previous one succeeded, so a present secondDot guarantees that
    // major, firstDot and minor all hold values. For example, "1.2.3" gives {1, 2} and leaves "3"
    // unread, while "1.2" fails for lack of a second dot.
    if (!secondDot || *firstDot != '.' || *secondDot != '.' || *major < 0 || *minor < 0) {
        const std::string message =
            "Could not parse major or minor version number from string '" + std::string(text) + "'.";
        return Result(ResultCodeInvalidFormat, message.c_str());
    }
    out = {*major, *minor};
    return Result::success();
}

Result checkVersions(std::string_view current, std::string_view required)
{
    MajorMinorVersion have{};
    MajorMinorVersion want{};
    // current is parsed first, so when both texts are malformed the error names current.
    Result parsed = parseVersionText(current, have);
    if (parsed.isSuccess()) {
        parsed = parseVersionText(required, want);
    }
    if (!parsed.isSuccess()) {
        return parsed;
    }
    // Compares major first, then minor: current 2.0 against required 1.9 succeeds, while 1.4
    // against 1.5 gives ResultCodeOperationNotSupported.
    if (have.major > want.major || (have.major == want.major && have.minor >= want.minor)) {
        return Result::success();
    }
    const std::string message = "Current version '" + std::string(current) +
                                "' smaller than the minimum required version '" + std::string(required) + "'.";
    return Result(ResultCodeOperationNotSupported, message.c_str());
}

} // namespace

// A shortage of memory (for a refusal's text) gives the out-of-memory Result.
Result parseVersion(std::string_view text, MajorMinorVersion& out)
{
    return guardInterfaceCall([&] { return parseVersionText(text, out); });
}

// A malformed text gives ResultCodeInvalidFormat, and an older current version gives
// ResultCodeOperationNotSupported.
Result checkMinimumVersion(std::string_view current, std::string_view required)
{
    return guardInterfaceCall([&] { return checkVersions(current, required); });
}

} // namespace QuorImageSdk::Metadata
