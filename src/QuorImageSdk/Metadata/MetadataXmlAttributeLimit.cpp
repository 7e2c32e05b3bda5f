#include "QuorImageSdk/Metadata/detail/MetadataXmlLimits.h"

#include "QuorImageSdk/Types/Result.h"

#include <algorithm>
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

// The position just past the tag that starts at tagStart, counting its quoted values; npos
// when the tag does not end.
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
            pos = text.find(c, pos + 1);
            if (pos == std::string_view::npos) {
                return pos;
            }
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

void checkXmlAttributeCounts(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        pos = passMarkup(text, pos);
    }
}

} // namespace QuorImageSdk::Metadata
