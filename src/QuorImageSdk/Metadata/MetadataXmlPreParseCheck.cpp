#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"

#include "QuorImageSdk/Metadata/detail/XmlCharacters.h"
#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

// Markup that the parser reads up to a closing text without looking at what lies between.
struct PassedOverMarkup {
    std::string_view start;
    std::string_view end;
};

constexpr std::string_view kDocumentType = "<!DOCTYPE";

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

[[noreturn]] void throwUnreadable(const std::string& message)
{
    throw Result(ResultCodeInvalidFormat, ("Failed to parse XML string. " + message).c_str());
}

// The white space the parser passes over inside a tag, as the C library's isspace finds it.
bool isParserBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Where the name, or the "/" of an end tag, of the tag that starts at tagStart begins: the parser
// passes over white space after the "<".
size_t tagBodyStart(std::string_view text, size_t tagStart)
{
    size_t pos = tagStart + 1;
    while (pos < text.size() && isParserBlank(text[pos])) {
        ++pos;
    }
    return pos;
}

// The name of the element whose start or end tag starts at tagStart, as failure messages quote it.
std::string quotedName(std::string_view text, size_t tagStart)
{
    size_t nameStart = tagBodyStart(text, tagStart);
    if (nameStart < text.size() && text[nameStart] == '/') {
        ++nameStart;
    }
    size_t nameEnd = nameStart;
    while (nameEnd < text.size() && nameEnd - nameStart <= kQuotedXmlBytes && !endsName(text[nameEnd])) {
        ++nameEnd;
    }
    return quotedXmlName(text.substr(nameStart, nameEnd - nameStart));
}

[[noreturn]] void throwTooManyAttributes(std::string_view text, size_t tagStart)
{
    throwUnreadable("XML element '" + quotedName(text, tagStart) + "' carries more than " +
                    std::to_string(kMaxXmlAttributesPerTag) + " attributes.");
}

// Charges the nodes the parser makes of a document's markup and texts to its budget.
class NodeCharges {
public:
    explicit NodeCharges(XmlReadingBudget& budget)
        : m_budget(budget)
    {
    }

    void add() { m_budget.charge(kXmlParserNodeCharge, "pieces of markup and texts"); }

private:
    XmlReadingBudget& m_budget;
};

// Whether the parser makes a text node of text[begin, end) that stands before markup or at the
// end: it passes over white space there.
bool makesTextNode(std::string_view text, size_t begin, size_t end)
{
    for (size_t pos = begin; pos < end; ++pos) {
        const char c = text[pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            return true;
        }
    }
    return false;
}

// The value of c as a digit of base; base or more when it is none.
uint32_t digitValue(char c, uint32_t base)
{
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0');
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    return base;
}

// Refuses a "&#" in text[begin, end), a text or a quoted value that the parser decodes, that
// does not start a character reference to a character XML carries: "&#", decimal digits and
// ";", or "&#x", hexadecimal digits and ";". The parser would decode a reference to 0 or
// beyond U+10FFFF into a zero byte that ends the text, into nothing, or into another
// character, and keep any other "&#" as text after looking for a ";" as far as the stretch
// goes, which takes time that grows with the square of the stretch's length.
void checkCharacterReferences(std::string_view text, size_t begin, size_t end)
{
    constexpr uint32_t kBeyondUnicode = 0x110000;
    const std::string_view stretch = text.substr(begin, end - begin);
    for (size_t amp = stretch.find("&#"); amp != std::string_view::npos; amp = stretch.find("&#", amp + 1)) {
        size_t pos = amp + 2;
        const bool hexadecimal = pos < stretch.size() && stretch[pos] == 'x';
        const uint32_t base = hexadecimal ? 16 : 10;
        pos += hexadecimal ? 1 : 0;
        const size_t digitsStart = pos;
        uint32_t codePoint = 0;
        for (; pos < stretch.size() && digitValue(stretch[pos], base) < base; ++pos) {
            codePoint = std::min(codePoint * base + digitValue(stretch[pos], base), kBeyondUnicode);
        }
        if (pos == digitsStart || pos == stretch.size() || stretch[pos] != ';' || !isXmlCharacter(codePoint)) {
            throwUnreadable("The character reference at byte " + std::to_string(begin + amp) +
                            " is no reference to a character that XML carries.");
        }
    }
}

// The position just past the tag that starts at tagStart, counting its quoted values (as
// attributes, and as markup) and checking the character references in them; npos when the tag
// does not end.
size_t passTag(std::string_view text, size_t tagStart, NodeCharges& nodes)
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
            nodes.add();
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

// The position just past the DOCTYPE that starts at start; npos when it does not end. XML ends
// it at the first ">" outside its quoted literals and its internal subset, the parser at its
// first ">", and reads the rest as the document's markup: a DOCTYPE with an internal subset, or
// with a ">" in a quoted literal, is refused.
size_t passDocumentType(std::string_view text, size_t start)
{
    const auto refuse = [&](const char* what) {
        throwUnreadable("The DOCTYPE at byte " + std::to_string(start) + " " + what +
                        ", which the reader does not take.");
    };
    for (size_t pos = start + kDocumentType.size(); pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '>') {
            return pos + 1;
        }
        if (c == '[') {
            refuse("has an internal subset");
        }
        if (c == '"' || c == '\'') {
            const size_t literalEnd = std::min(text.find(c, pos + 1), text.size());
            if (text.substr(pos + 1, literalEnd - pos - 1).find('>') != std::string_view::npos) {
                refuse("holds a '>' in a quoted literal");
            }
            pos = literalEnd;
        }
    }
    return std::string_view::npos;
}

// The position just past the markup that starts at markupStart.
size_t passMarkup(std::string_view text, size_t markupStart, NodeCharges& nodes)
{
    const std::string_view rest = text.substr(markupStart);
    if (rest.substr(0, kDocumentType.size()) == kDocumentType) {
        return passDocumentType(text, markupStart);
    }
    const auto* markup =
        std::find_if(std::begin(kPassedOverMarkup), std::end(kPassedOverMarkup),
                     [&](const PassedOverMarkup& m) { return rest.substr(0, m.start.size()) == m.start; });
    if (markup == std::end(kPassedOverMarkup)) {
        return passTag(text, markupStart, nodes);
    }
    const size_t end = text.find(markup->end, markupStart + markup->start.size());
    return end == std::string_view::npos ? end : end + markup->end.size();
}

// Follows the nesting of the elements through their tags, as the parser reads them, to refuse an
// element that starts after the root element has ended (the parser would read it as a second
// root) and an empty element deeper than the writer writes. A tag that starts "</" (white space
// may stand between the two) is an end tag, unless it ends "/>" after its name: the parser reads
// "</x/>" as the empty element x, as it reads "<x/>".
class ElementNesting {
public:
    // Takes the markup text[markupStart, markupEnd), which may be a tag.
    void pass(std::string_view text, size_t markupStart, size_t markupEnd)
    {
        const char kind = text[markupStart + 1];
        if (kind == '?' || kind == '!') {
            return;
        }
        const size_t bodyStart = tagBodyStart(text, markupStart);
        const bool endTagStart = bodyStart < markupEnd && text[bodyStart] == '/';
        const bool empty = markupEnd - 2 > bodyStart && text[markupEnd - 2] == '/';
        if (endTagStart && !empty) {
            if (m_depth > 0 && --m_depth == 0) {
                m_rootEnded = true;
            }
            return;
        }
        if (m_rootEnded) {
            throwUnreadable("XML element '" + quotedName(text, markupStart) + "' at byte " +
                            std::to_string(markupStart) + " follows the end of the root element.");
        }
        if (!empty) {
            ++m_depth;
            return;
        }
        if (m_depth + 1 > kMaxXmlElementDepth) {
            throwUnreadable("XML element '" + quotedName(text, markupStart) + "' at byte " +
                            std::to_string(markupStart) + " lies " + std::to_string(m_depth + 1) +
                            " levels deep, more than the " + std::to_string(kMaxXmlElementDepth) +
                            " levels XML is read to.");
        }
        if (m_depth == 0) {
            m_rootEnded = true;
        }
    }

private:
    size_t m_depth = 0;
    bool m_rootEnded = false;
};

// Refuses a document written in UTF-16 or UTF-32, which would otherwise be refused for its first
// zero byte or its first byte, naming its encoding: one that starts with a byte order mark (UTF-32's
// little-endian one, FF FE 00 00, is told before UTF-16's FF FE, which starts it), or whose first two
// characters are ASCII with a zero byte after each (UTF-16 little-endian, as "<?" is written). A
// document that starts with a zero byte is left to the parser, which takes it for an empty one.
void refuseOtherEncodings(std::string_view text)
{
    const bool utf32Mark = text.starts_with(std::string_view("\xff\xfe\0\0", 4));
    const bool utf16Mark = text.starts_with("\xff\xfe") || text.starts_with("\xfe\xff");
    const bool zeroBytesAfterAscii = text.size() >= 4 && text[0] != '\0' && text[1] == '\0' && text[2] != '\0' &&
                                     text[3] == '\0' && static_cast<unsigned char>(text[0]) < 0x80 &&
                                     static_cast<unsigned char>(text[2]) < 0x80;
    if (utf32Mark || utf16Mark || zeroBytesAfterAscii) {
        throwUnreadable(std::string("The document is ") + (utf32Mark ? "UTF-32" : "UTF-16") + " (" +
                        (utf16Mark ? "its byte order mark" : "a zero byte after each of its first characters") +
                        "); metadata XML is read as UTF-8.");
    }
}

} // namespace

void checkXmlBeforeParsing(std::string_view text, XmlReadingBudget& budget)
{
    // The parser's copy of the document, with a zero byte after it.
    budget.charge(text.size() + 1, "pieces of markup and texts");
    refuseOtherEncodings(text);
    const size_t zero = text.find('\0');
    if (zero == 0) {
        // The parser's empty document.
        return;
    }
    if (zero != std::string_view::npos) {
        throwUnreadable("The document holds a zero byte at byte " + std::to_string(zero) + ", which XML cannot carry.");
    }
    ElementNesting nesting;
    NodeCharges nodes(budget);
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t markupStart = text.find('<', pos);
        const size_t textEnd = std::min(markupStart, text.size());
        checkCharacterReferences(text, pos, textEnd);
        if (makesTextNode(text, pos, textEnd)) {
            nodes.add();
        }
        if (markupStart == std::string_view::npos) {
            return;
        }
        if (text.substr(markupStart, 2) != "</") {
            nodes.add();
        }
        pos = passMarkup(text, markupStart, nodes);
        if (pos != std::string_view::npos) {
            nesting.pass(text, markupStart, pos);
        }
    }
}

} // namespace QuorImageSdk::Metadata
