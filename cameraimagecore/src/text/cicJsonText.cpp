#include "text/cicJsonText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>

namespace camera_image_core {

namespace {

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Where a comment or string that starts at text ends (one past its last character); text itself
// when none starts there.
const char* endOfCommentOrString(const char* text, const char* end)
{
    if (*text == '"') {
        for (const char* c = text + 1; c < end; ++c) {
            if (*c == '\\' && c + 1 < end) {
                ++c;
            } else if (*c == '"') {
                return c + 1;
            }
        }
        return end;
    }
    if (*text == '/' && end - text > 1 && text[1] == '/') {
        const char* line = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        return line ? line : end;
    }
    if (*text == '/' && end - text > 1 && text[1] == '*') {
        for (const char* c = text + 2; c + 1 < end; ++c) {
            if (c[0] == '*' && c[1] == '/') {
                return c + 2;
            }
        }
        return end;
    }
    return text;
}

// Replaces each number of text that has a fraction or an exponent, outside strings and comments,
// by "0" and spaces, so that every value keeps its offset; the values, read as written, by offset.
std::map<ptrdiff_t, double> takeFractionalNumbers(std::string& text)
{
    std::map<ptrdiff_t, double> numbers;
    const char* const first = text.data();
    const char* const end = first + text.size();
    for (const char* c = first; c < end;) {
        if (const char* after = endOfCommentOrString(c, end); after != c) {
            c = after;
            continue;
        }
        if (*c != '-' && (*c < '0' || *c > '9')) {
            ++c;
            continue;
        }
        const char* last = c;
        while (last < end && isNumberChar(*last)) {
            ++last;
        }
        double value = 0.0;
        const auto [stop, error] = std::from_chars(c, last, value);
        const bool fractional = std::any_of(c, last, [](char x) { return x == '.' || x == 'e' || x == 'E'; });
        if (fractional && error == std::errc() && stop == last) {
            const auto offset = c - first;
            numbers[offset] = value;
            text.replace(static_cast<size_t>(offset), static_cast<size_t>(last - c),
                         "0" + std::string(static_cast<size_t>(last - c - 1), ' '));
        }
        c = last;
    }
    return numbers;
}

// Gives each number of value that stands where a taken number stood that number.
void restoreNumbers(Json::Value& value, const std::map<ptrdiff_t, double>& numbers)
{
    if (value.isArray() || value.isObject()) {
        for (Json::Value& member : value) {
            restoreNumbers(member, numbers);
        }
    } else if (value.isNumeric()) {
        if (const auto found = numbers.find(value.getOffsetStart()); found != numbers.end()) {
            value = Json::Value(found->second);
        }
    }
}

} // namespace

bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string& errors)
{
    std::string text(begin, end);
    const std::map<ptrdiff_t, double> numbers = takeFractionalNumbers(text);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        return false;
    }
    restoreNumbers(root, numbers);
    return true;
}

} // namespace camera_image_core
