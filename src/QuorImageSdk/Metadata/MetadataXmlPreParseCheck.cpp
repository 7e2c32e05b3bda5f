#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"

#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"
#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

// How much of an element's name a failure message quotes.
constexpr size_t kQuotedNameLimit = 64;

// Markup that the parser reads up to a closing text without looking at what lies between.
struct PassedOverMarkup {
    std::string_view start;
    std::string_view end;
};

// In the order the parser tries them: "<!" alone is any other declaration.
constexpr PassedOverMarkup kPassedOverMarkup[] = {
    {"<?", "?>"},
    {"<!--", "-->"},
    {"<![CDATA[", "]]>"},
    {"<!", ">"},
};

bool endsName(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=' || c == '"' || c == '\'';
}

[[noreturn]] void throwTooManyAttributes(std::string_view text, size_t tagStart)
{
    size_t nameStart = tagStart + 1;
    if (nameStart < text.size() && text[nameStart] == '/') {
        ++nameStart;
    }
    size_t nameEnd = nameStart;
    while (nameEnd < text.size() && nameEnd - nameStart < kQuotedNameLimit && !endsName(text[nameEnd])) {
        ++nameEnd;
    }
    const std::string message = "Failed to parse XML string. XML element '" +
                                std::string(text.substr(nameStart, nameEnd - nameStart)) + "' carries more than " +
                                std::to_string(kMaxXmlAttributesPerTag) + " attributes.";
    throw Result(ResultCodeInvalidFormat, message.c_str());
}

// The value of the digits of a character reference in the given base; above U+10FFFF for every
// value above it, and 0 for no digits. nullopt when a character is no digit of the base.
std::optional<uint32_t> referencedCodePoint(std::string_view digits, uint32_t base)
{
    constexpr uint32_t kBeyondUnicode = 0x110000;
    uint32_t value = 0;
    for (const char c : digits) {
        uint32_t digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        }
        if (digit >= base) {
            return std::nullopt;
        }
        value = std::min(value * base + digit, kBeyondUnicode);
    }
    return value;
}

// Refuses a character reference in text[begin, end), a text or a quoted value that the parser
// decodes, to a code point that XML cannot carry. The parser takes "&#" and decimal digits, or
// "&#x" and hexadecimal ones, up to the first ";" of the stretch as a reference, and decodes
// one to 0 or beyond U+10FFFF into a zero byte that ends the text, into nothing, or into
// another character; "&" of anything else is kept as it stands.
void checkCharacterReferences(std::string_view text, size_t begin, size_t end)
{
    const std::string_view stretch = text.substr(begin, end - begin);
    for (size_t amp = stretch.find("&#"); amp != std::string_view::npos; amp = stretch.find("&#", amp + 1)) {
        const bool hexadecimal = stretch.substr(amp + 2, 1) == "x";
        const size_t digitsStart = amp + (hexadecimal ? 3 : 2);
        const size_t semicolon = stretch.find(';', digitsStart);
        if (semicolon == std::string_view::npos) {
            return;
        }
        const std::optional<uint32_t> codePoint =
            referencedCodePoint(stretch.substr(digitsStart, semicolon - digitsStart), hexadecimal ? 16 : 10);
        if (codePoint && !isXmlCharacter(*codePoint)) {
            throw Result(ResultCodeInvalidFormat,
                         ("Failed to parse XML string. The character reference at byte " + std::to_string(begin + amp) +
                          " refers to a character that XML cannot carry.")
                             .c_str());
        }
    }
}

// The position just past the tag that starts at tagStart, counting its quoted values and
// checking the character references in them; npos when the tag does not end.
size_t passTag(std::string_view text, size_t tagStart)
{
    size_t attributes = 0;
    size_t pos = tagStart + 1;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '>') {
            return pos + 1;
        }
        if (c == '"' || c == '\'') {
            if (++attributes > kMaxXmlAttributesPerTag) {
                throwTooManyAttributes(text, tagStart);
            }
            const size_t valueEnd = text.find(c, pos + 1);
            if (valueEnd == std::string_view::npos) {
                return valueEnd;
            }
            checkCharacterReferences(text, pos + 1, valueEnd);
            pos = valueEnd;
        }
        ++pos;
    }
    return std::string_view::npos;
}

// The position just past the markup that starts at markupStart.
size_t passMarkup(std::string_view text, size_t markupStart)
{
    const std::string_view rest = text.substr(markupStart);
    const auto* markup =
        std::find_if(std::begin(kPassedOverMarkup), std::end(kPassedOverMarkup),
                     [&](const PassedOverMarkup& m) { return rest.substr(0, m.start.size()) == m.start; });
    if (markup == std::end(kPassedOverMarkup)) {
        return passTag(text, markupStart);
    }
    const size_t end = text.find(markup->end, markupStart + markup->start.size());
    return end == std::string_view::npos ? end : end + markup->end.size();
}

} // namespace

void checkXmlBeforeParsing(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t markupStart = text.find('<', pos);
        checkCharacterReferences(text, pos, std::min(markupStart, text.size()));
        if (markupStart == std::string_view::npos) {
            return;
        }
        pos = passMarkup(text, markupStart);
    }
}

} // namespace QuorImageSdk::Metadata
