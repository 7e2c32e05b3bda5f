#include "QuorImageSdk/Types/ValueTextForms.h"

#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace QuorImageSdk::Types {

namespace {

constexpr size_t kUuidTextLength = 36;

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isTextBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The characters a stream-read parser sees: up to the terminating zero, never past length.
std::string_view terminatedText(size_t length, const char* text)
{
    return std::string_view(text, strnlen(text, length));
}

// A stream over a copy of the text that reads numbers the same way whatever the global
// locale is. An extraction that meets a shortage of memory throws it on (the stream would
// otherwise swallow it and fail, as for a text that is no number).
class ClassicTextStream : public std::istringstream {
public:
    explicit ClassicTextStream(std::string_view text)
        : std::istringstream(std::string(text))
    {
        imbue(std::locale::classic());
        exceptions(std::ios_base::badbit);
    }
};

// The words of floats that are not finite numbers: the forms written today, then those earlier
// versions wrote.
struct NonFiniteWord {
    std::string_view text;
    float value;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNotANumber = std::numeric_limits<float>::quiet_NaN();

// The length of the longest word of kNonFiniteWords.
constexpr size_t kLongestNonFiniteWord = 4;

constexpr NonFiniteWord kNonFiniteWords[] = {
    {kNotANumberText, kNotANumber}, {kInfinityText, kInfinity}, {kNegativeInfinityText, -kInfinity},
    {"nan", kNotANumber},           {"-nan", kNotANumber},      {"inf", kInfinity},
    {"-inf", -kInfinity},
};

// Extracts the next float from stream, which reads text: after white space, a word of
// kNonFiniteWords that ends at white space or at the end, or else a number as the stream
// extracts it. The stream is at its end (eof) when the float ends the text.
bool extractFloat(ClassicTextStream& stream, std::string_view text, float& value)
{
    stream >> std::ws;
    if (!stream.eof()) {
        std::streambuf& buffer = *stream.rdbuf();
        const auto pos = static_cast<size_t>(buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::in));
        const std::string_view rest = text.substr(pos);
        // Numbers need not be separated ("1-2" is two), so a word is looked for only as far as
        // one character past the longest known word: the time stays linear in the text.
        const std::string_view head = rest.substr(0, kLongestNonFiniteWord + 1);
        const std::string_view word =
            head.substr(0, std::find_if(head.begin(), head.end(), isTextBlank) - head.begin());
        for (const NonFiniteWord& known : kNonFiniteWords) {
            if (word == known.text) {
                buffer.pubseekoff(static_cast<std::streamoff>(word.size()), std::ios_base::cur, std::ios_base::in);
                if (word.size() == rest.size()) {
                    stream.setstate(std::ios_base::eofbit);
                }
                value = known.value;
                return true;
            }
        }
    }
    stream >> value;
    return !stream.fail();
}

} // namespace

bool parseBoolText(size_t length, const char* text, bool& value)
{
    const std::string_view chars(text, length);
    if (chars == "true") {
        value = true;
        return true;
    }
    if (chars == "false") {
        value = false;
        return true;
    }
    return false;
}

bool parseUuidText(size_t length, const char* text, UUID& value)
{
    if (length != kUuidTextLength) {
        return false;
    }
    UUID parsed;
    size_t pos = 0;
    for (size_t i = 0; i < UUID::size(); ++i) {
        if (pos < kUuidTextLength && text[pos] == '-') {
            ++pos;
        }
        if (pos + 2 > kUuidTextLength) {
            return false;
        }
        const int high = hexDigitValue(text[pos]);
        const int low = hexDigitValue(text[pos + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        parsed[i] = static_cast<uint8_t>(high * 16 + low);
        pos += 2;
    }
    if (pos != kUuidTextLength) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseBlobText(size_t length, const char* text, Blob& value)
{
    if (length % 2 != 0) {
        return false;
    }
    uint8_t* bytes = nullptr;
    Blob parsed(length / 2, bytes);
    for (size_t i = 0; i < length; i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i / 2] = static_cast<uint8_t>(high * 16 + low);
    }
    value = parsed;
    return true;
}

bool parseInt64Text(size_t length, const char* text, int64_t& value)
{
    // A terminated copy: the part of a Rational before its "/" is not terminated.
    const std::string chars(text, length);
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(chars.c_str(), &end, 10);
    if (end != chars.c_str() + length || errno == ERANGE) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseRationalText(size_t length, const char* text, Rational& value)
{
    const void* slash = std::memchr(text, '/', length);
    if (!slash) {
        return false;
    }
    const size_t numeratorLength = static_cast<size_t>(static_cast<const char*>(slash) - text);
    int64_t numerator = 0;
    int64_t denominator = 0;
    if (!parseInt64Text(numeratorLength, text, numerator) ||
        !parseInt64Text(length - numeratorLength - 1, text + numeratorLength + 1, denominator)) {
        return false;
    }
    try {
        value = Rational(numerator, denominator);
    } catch (const Result&) {
        // A pair whose reduced form leaves the 64-bit range (minimum over -1) is no value.
        return false;
    }
    return true;
}

bool parseUInt16ArrayText(size_t length, const char* text, UInt16Array& value)
{
    const std::string chars(text, length);
    const char* pos = chars.c_str();
    std::vector<uint16_t> numbers;
    errno = 0;
    for (;;) {
        char* next = nullptr;
        const unsigned long number = std::strtoul(pos, &next, 10);
        if (next == pos) {
            break;
        }
        if (number > 65535) {
            return false;
        }
        numbers.push_back(static_cast<uint16_t>(number));
        pos = next;
    }
    if (pos != chars.c_str() + length || errno == ERANGE) {
        return false;
    }
    value = UInt16Array(numbers.data(), numbers.size());
    return true;
}

bool parseBlobArrayText(size_t length, const char* text, BlobArray& value)
{
    if (length == 0) {
        value = BlobArray();
        return true;
    }
    const std::string_view chars = terminatedText(length, text);
    // The words, each a blob, are counted first so that the array is made at its size: an array
    // grown blob by blob would copy every blob's handle each time it grows, and hold both copies
    // at once.
    size_t count = 0;
    for (size_t pos = 0; pos < chars.size();) {
        while (pos < chars.size() && isTextBlank(chars[pos])) {
            ++pos;
        }
        if (pos == chars.size()) {
            return false;
        }
        ++count;
        while (pos < chars.size() && !isTextBlank(chars[pos])) {
            ++pos;
        }
    }
    if (count == 0) {
        return false;
    }
    BlobArray parsed(count);
    size_t pos = 0;
    for (size_t i = 0; i < count; ++i) {
        while (isTextBlank(chars[pos])) {
            ++pos;
        }
        const size_t wordStart = pos;
        while (pos < chars.size() && !isTextBlank(chars[pos])) {
            ++pos;
        }
        Blob blob;
        if (!parseBlobText(pos - wordStart, chars.data() + wordStart, blob)) {
            return false;
        }
        // The array made above owns its blobs, which are no const objects: each is given its
        // value in place, sharing the parsed blob's bytes.
        const_cast<Blob&>(parsed.begin()[i]) = blob;
    }
    value = parsed;
    return true;
}

bool parseFloatText(size_t length, const char* text, float& value)
{
    const std::string_view chars = terminatedText(length, text);
    ClassicTextStream stream(chars);
    float parsed = 0.0f;
    if (!extractFloat(stream, chars, parsed) || !stream.eof()) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseFloatArrayText(size_t length, const char* text, FloatArray& value)
{
    const std::string_view chars = terminatedText(length, text);
    ClassicTextStream stream(chars);
    std::vector<float> numbers;
    for (;;) {
        float number = 0.0f;
        if (!extractFloat(stream, chars, number)) {
            return false;
        }
        numbers.push_back(number);
        if (stream.eof()) {
            break;
        }
    }
    value = FloatArray(numbers.data(), numbers.size());
    return true;
}

} // namespace QuorImageSdk::Types
