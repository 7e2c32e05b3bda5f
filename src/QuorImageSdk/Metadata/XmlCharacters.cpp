#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"

#include <cstdint>

namespace QuorImageSdk::Metadata {

namespace {

// The code point of the UTF-8 sequence at pos and its length in bytes; a length of 0 when the
// bytes there are no UTF-8 sequence of shortest form.
struct Decoded {
    uint32_t codePoint;
    size_t length;
};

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
        return {0, 0};
    }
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

bool isXmlCharacter(uint32_t codePoint)
{
    if (codePoint < 0x20) {
        return codePoint == '\t' || codePoint == '\n' || codePoint == '\r';
    }
    return codePoint != 0xfffe && codePoint != 0xffff;
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || static_cast<uint8_t>(c) >= 0x80;
}

bool isNamePart(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

} // namespace

size_t findNonXmlCharacter(std::string_view text)
{
    for (size_t pos = 0; pos < text.size();) {
        const Decoded decoded = decodeUtf8(text, pos);
        if (decoded.length == 0 || !isXmlCharacter(decoded.codePoint)) {
            return pos;
        }
        pos += decoded.length;
    }
    return std::string_view::npos;
}

bool isXmlElementName(std::string_view name)
{
    if (name.empty() || !isNameStart(name.front()) || findNonXmlCharacter(name) != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        if (!isNamePart(c)) {
            return false;
        }
    }
    return true;
}

} // namespace QuorImageSdk::Metadata
