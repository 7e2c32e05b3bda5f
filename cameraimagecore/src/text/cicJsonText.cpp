#include "text/cicJsonText.h"

#include <algorithm>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

namespace camera_image_core {

namespace {

// The JSON library reads a number token that is not a plain integer (one with a '+', a fraction or
// an exponent) through a stream in the global C++ locale, where a decimal comma makes "1.5" an
// error or another value. Of the characters of a number token only the '.' changes its meaning with
// the locale (a decimal point, a digit separator or the end of the number). This pass scans the text
// as the library's reader scans it, reads each token with a '.' as the library does in the classic
// locale, and hands the library a copy of the text in which that token is written "0" ("-0" after a
// sign, which keeps it apart from a number just before), or "+." where the library refuses it,
// padded with spaces, so that every token keeps its offset and its line.

// The library skips one at the start of a text and counts offsets after it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A number token that the library refuses in every locale: it has no digit.
constexpr std::string_view kRefusedNumber = "+.";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One past the string whose opening quote is just before text.
const char* endOfString(const char* text, const char* end)
{
    while (text != end) {
        const char c = *text++;
        if (c == '\\') {
            if (text != end) {
                ++text;
            }
        } else if (c == '"') {
            break;
        }
    }
    return text;
}

// One past the comment that starts with the '/' at text: a "//" comment ends with a line feed, a
// carriage return or both; a "/*" one with "*/" or, when none follows, with the text; anything else
// with the character after the '/'.
const char* endOfComment(const char* text, const char* end)
{
    const char* c = text + 1;
    if (c == end) {
        return c;
    }
    if (*c == '*') {
        for (++c; c + 1 < end;) {
            if (*c++ == '*' && *c == '/') {
                break;
            }
        }
        return c == end ? c : c + 1;
    }
    if (*c == '/') {
        for (++c; c != end;) {
            const char x = *c++;
            if (x == '\n') {
                break;
            }
            if (x == '\r') {
                if (c != end && *c == '\n') {
                    ++c;
                }
                break;
            }
        }
        return c;
    }
    // A lone '/': the library takes the character after it too, then reports an error and, in an
    // array or object, reads on after that character.
    return c + 1;
}

// One past the number token whose first character, a sign or a digit, is just before text: digits,
// then a '.' and digits, then an 'e' or 'E', a sign and digits, each part optional.
const char* endOfNumber(const char* text, const char* end)
{
    const char* current = text;
    const auto next = [&] {
        current = text;
        return text < end ? *text++ : '\0';
    };
    char c = '0';
    while (isDigit(c)) {
        c = next();
    }
    if (c == '.') {
        c = next();
        while (isDigit(c)) {
            c = next();
        }
    }
    if (c == 'e' || c == 'E') {
        c = next();
        if (c == '+' || c == '-') {
            c = next();
        }
        while (isDigit(c)) {
            c = next();
        }
    }
    return current;
}

// Reads the token as the library's stream does in the classic locale; false where it refuses it.
bool readClassic(std::string_view token, double& value)
{
    std::istringstream stream{std::string(token)};
    stream.imbue(std::locale::classic());
    value = 0.0;
    return static_cast<bool>(stream >> value);
}

struct TakenNumbers {
    struct Number {
        size_t length;
        double value;
    };
    std::map<ptrdiff_t, Number> read; // by offset
    std::string firstRefused;         // as written; empty when none is refused
};

// Rewrites each number token of text that has a '.', outside strings and comments; the numbers taken, by their offset from
// the start of the text after a byte-order mark.
TakenNumbers takeStreamNumbers(std::string& text)
{
    TakenNumbers taken;
    const char* const start = text.data();
    const char* const first = start + (text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
    const char* const end = start + text.size();
    for (const char* c = first; c < end;) {
        if (*c == '"') {
            c = endOfString(c + 1, end);
            continue;
        }
        if (*c == '/') {
            c = endOfComment(c, end);
            continue;
        }
        const bool sign = *c == '-' || *c == '+';
        if (sign && c + 1 < end && c[1] == 'I') {
            c += 2; // an infinity, which the library refuses
            continue;
        }
        if (!sign && !isDigit(*c)) {
            ++c;
            continue;
        }
        const char* const last = endOfNumber(c + 1, end);
        const std::string_view token(c, static_cast<size_t>(last - c));
        if (token.find('.') != std::string_view::npos) {
            double value = 0.0;
            std::string_view written = sign ? "-0" : "0";
            if (readClassic(token, value)) {
                taken.read[c - first] = {token.size(), value};
            } else {
                if (taken.firstRefused.empty()) {
                    taken.firstRefused = token;
                }
                written = kRefusedNumber;
            }
            const auto at = text.begin() + (c - start);
            std::fill(std::copy(written.begin(), written.end(), at), at + static_cast<ptrdiff_t>(token.size()), ' ');
        }
        c = last;
    }
    return taken;
}

// Gives each number of value that stands where a taken number stood that number and its extent.
void restoreNumbers(Json::Value& value, const std::map<ptrdiff_t, TakenNumbers::Number>& numbers)
{
    if (value.isArray() || value.isObject()) {
        for (Json::Value& member : value) {
            restoreNumbers(member, numbers);
        }
    } else if (value.isNumeric()) {
        if (const auto found = numbers.find(value.getOffsetStart()); found != numbers.end()) {
            Json::Value number(found->second.value);
            value.swapPayload(number);
            value.setOffsetLimit(found->first + static_cast<ptrdiff_t>(found->second.length));
        }
    }
}

// Names the refused number in the library's error as written, not as the pass rewrote it.
void nameRefusedNumber(std::string& errors, const std::string& refused)
{
    const std::string rewritten = "'" + std::string(kRefusedNumber) + "' is not a number.";
    if (const size_t at = errors.find(rewritten); at != std::string::npos) {
        errors.replace(at, rewritten.size(), "'" + refused + "' is not a number.");
    }
}

} // namespace

bool parseJsonText(const char* begin, const char* end, Json::Value& root, std::string& errors)
{
    std::string text(begin, end);
    const TakenNumbers taken = takeStreamNumbers(text);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        nameRefusedNumber(errors, taken.firstRefused);
        return false;
    }
    restoreNumbers(root, taken.read);
    return true;
}

} // namespace camera_image_core
