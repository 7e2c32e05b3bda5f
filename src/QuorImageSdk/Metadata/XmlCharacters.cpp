/*
 * Checks UTF-8 text against the XML 1.0 character classes. decodeUtf8 reads one shortest-form code
 * point at a time. findNonXmlCharacter and isXmlElementName walk the text with it and test each
 * code point against inclusive range tables. Any bytes that are not well-formed UTF-8 count as a
 * failure at their position. leadingCharacters and quotedXmlName cut a name to a byte limit
 * without ending inside a character, so the name can be quoted in messages.
 */
#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace QuorImageSdk::Metadata {

namespace {

// The code point of the UTF-8 sequence at pos and its length in bytes; a length of 0 when the
// bytes there are no UTF-8 sequence of shortest form.
struct Decoded {
    uint32_t codePoint;
    size_t length;
};

// Needs pos < text.size(). For the bytes C3 A9, the lead gives 3, and (3 << 6) | 0x29 gives 0xE9
// with length 2. The smallest test rejects overlong forms such as C0 80; surrogates and values
// above 0x10FFFF fail as well.
Decoded decodeUtf8(std::string_view text, size_t pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    if (lead < 0x80) {
        return {lead, 1};
    }
    size_t length = 0;
    uint32_t codePoint = 0;
    uint32_t smallest = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        codePoint = lead & 0x1f;
        smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        codePoint = lead & 0x0f;
        smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        // Continuation bytes 80..BF and leads F8..FF start no sequence; leads F5..F7 pass here but
        // fail the upper-limit test below.
        return {0, 0};
    }
    // This is checked before any continuation byte is read, so a sequence cut off at the end is
    // never read past the text.
    if (text.size() - pos < length) {
        return {0, 0};
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xc0) != 0x80) {
            return {0, 0};
        }
        codePoint = (codePoint << 6) | (byte(pos + i) & 0x3f);
    }
    if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
        return {0, 0};
    }
    return {codePoint, length};
}

// An inclusive range of code points.
struct CodePoints {
    uint32_t first;
    uint32_t last;
};

template <size_t Count>
bool isInOneOf(uint32_t codePoint, const CodePoints (&ranges)[Count])
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [&](const CodePoints& range) { return codePoint >= range.first && codePoint <= range.last; });
}

// XML 1.0's Char.
constexpr CodePoints kXmlCharacters[] = {
    {'\t', '\n'}, {'\r', '\r'}, {0x20, 0xd7ff}, {0xe000, 0xfffd}, {0x10000, 0x10ffff},
};

// XML 1.0's NameStartChar.
constexpr CodePoints kNameStartCharacters[] = {
    {':', ':'},       {'A', 'Z'},       {'_', '_'},       {'a', 'z'},         {0xc0, 0xd6},     {0xd8, 0xf6},
    {0xf8, 0x2ff},    {0x370, 0x37d},   {0x37f, 0x1fff},  {0x200c, 0x200d},   {0x2070, 0x218f}, {0x2c00, 0x2fef},
    {0x3001, 0xd7ff}, {0xf900, 0xfdcf}, {0xfdf0, 0xfffd}, {0x10000, 0xeffff},
};

// What XML 1.0's NameChar adds to NameStartChar.
constexpr CodePoints kOtherNameCharacters[] = {
    {'-', '.'}, {'0', '9'}, {0xb7, 0xb7}, {0x300, 0x36f}, {0x203f, 0x2040},
};

bool isXmlNameStartCharacter(uint32_t codePoint)
{
    return isInOneOf(codePoint, kNameStartCharacters);
}

bool isXmlNameCharacter(uint32_t codePoint)
{
    return isXmlNameStartCharacter(codePoint) || isInOneOf(codePoint, kOtherNameCharacters);
}

} // namespace

bool isXmlCharacter(uint32_t codePoint)
{
    return isInOneOf(codePoint, kXmlCharacters);
}

size_t findNonXmlCharacter(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        const Decoded decoded = decodeUtf8(text, pos);
        // The result is the byte offset of the first bad sequence or character: "a\x01" gives 1,
        // since 0x01 lies in no range. Clean text gives npos.
        if (decoded.length == 0 || !isXmlCharacter(decoded.codePoint)) {
            return pos;
        }
        pos += decoded.length;
    }
    return std::string_view::npos;
}

bool isXmlElementName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    for (size_t pos = 0; pos < name.size();) {
        const Decoded decoded = decodeUtf8(name, pos);
        // The first character must be a NameStartChar: "1a" fails at 0, while "a1" passes because
        // digits are NameChars.
        if (decoded.length == 0 ||
            !(pos == 0 ? isXmlNameStartCharacter(decoded.codePoint) : isXmlNameCharacter(decoded.codePoint))) {
            return false;
        }
        pos += decoded.length;
    }
    return true;
}

std::string_view leadingCharacters(std::string_view text, size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // A UTF-8 character has at most three continuation bytes (10xxxxxx) after its first.
    constexpr size_t kMostContinuationBytes = 3;
    size_t cut = limit;
    // text[cut] is the first byte left out; while it is a continuation byte, the cut moves back,
    // at most three times. For "aéb" (61 C3 A9 62) with limit 2, text[2] is A9, so cut becomes 1
    // and "a" is kept.
    while (cut > 0 && limit - cut < kMostContinuationBytes && (static_cast<uint8_t>(text[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

std::string quotedXmlName(std::string_view name)
{
    return std::string(leadingCharacters(name, kQuotedXmlBytes));
}

std::string quotedXmlName(const char* name)
{
    // One byte past the quoted ones tells whether the cut falls inside a character.
    return quotedXmlName(std::string_view(name, strnlen(name, kQuotedXmlBytes + 1)));
}

} // namespace QuorImageSdk::Metadata
