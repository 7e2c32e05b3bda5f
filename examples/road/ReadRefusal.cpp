#include "ReadRefusal.h"

#include <optional>
#include <string>

namespace Road {

namespace {

using QuorImageSdk::Result;

// The type of a parse failure's token in words.
std::optional<std::string_view> typeInWords(std::string_view token)
{
    const struct {
        std::string_view token;
        std::string_view words;
    } types[] = {
        {"l", "a whole number"},
        {"f", "a number"},
        {"b", "true or false"},
        {"N12QuorImageSdk5Types8RationalE", "a fraction of two whole numbers"},
        {"N12QuorImageSdk5Types4BlobE", "a blob of hexadecimal digits"},
        {"N12QuorImageSdk5Types9BlobArrayE", "blobs of hexadecimal digits"},
        {"N12QuorImageSdk5Types10FloatArrayE", "a list of numbers"},
        {"N12QuorImageSdk5Types11UInt16ArrayE", "a list of whole numbers from 0 to 65535"},
        {"N12QuorImageSdk5Types4UUIDE", "a UUID"},
    };
    for (const auto& type : types) {
        if (type.token == token) {
            return type.words;
        }
    }
    return std::nullopt;
}

// The name of the element whose start tag ends just before `textStart` in `document`.
std::optional<std::string_view> elementBefore(std::string_view document, size_t textStart)
{
    const size_t open = document.rfind('<', textStart);
    if (open == std::string_view::npos || open + 1 >= textStart) {
        return std::nullopt;
    }
    const std::string_view tag = document.substr(open + 1, textStart - 1 - (open + 1));
    if (tag.empty() || tag[0] == '/' || tag[0] == '!' || tag[0] == '?' || tag.back() == '/') {
        return std::nullopt;
    }
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n"));
    // A prefixed name is the member of its local name.
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
        name.remove_prefix(colon + 1);
    }
    return name.empty() ? std::nullopt : std::optional(name);
}

// The encoding of a document written in UTF-16 or UTF-32 that starts with a zero byte, which the
// reader takes for an empty document, with what tells it: UTF-32's big-endian byte order mark
// (00 00 FE FF), or a zero byte before each of its first two characters, ASCII ones (UTF-16
// big-endian, as "<?" is written); empty for any other document.
std::string_view zeroFirstEncoding(std::string_view document)
{
    if (document.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
        return "UTF-32 (its byte order mark)";
    }
    const auto ascii = [&](size_t at) {
        return document[at] != '\0' && static_cast<unsigned char>(document[at]) < 0x80;
    };
    if (document.size() >= 4 && document[0] == '\0' && ascii(1) && document[2] == '\0' && ascii(3)) {
        return "UTF-16 (a zero byte before each of its first characters)";
    }
    return {};
}

} // namespace

Result namedReadRefusal(const Result& refusal, const std::filesystem::path& path, std::string_view document)
{
    const std::string message = refusal.getMessage();
    if (const std::string_view encoding = zeroFirstEncoding(document); !encoding.empty()) {
        return Result(refusal.getCode(), (path.string() + " is " + std::string(encoding) +
                                          ", and metadata XML is read as UTF-8: " + message)
                                             .c_str());
    }
    const Result named(refusal.getCode(), (path.string() + ": " + message).c_str());
    constexpr std::string_view kStart = "Failed to parse '";
    constexpr std::string_view kTo = "' to '";
    const size_t to = message.rfind(kTo);
    if (!message.starts_with(kStart) || to == std::string::npos || to < kStart.size() || !message.ends_with("'.")) {
        return named;
    }
    const std::string_view text = std::string_view(message).substr(kStart.size(), to - kStart.size());
    const size_t tokenStart = to + kTo.size();
    const std::optional<std::string_view> type =
        typeInWords(std::string_view(message).substr(tokenStart, message.size() - 2 - tokenStart));
    const size_t found = document.find(">" + std::string(text));
    const std::optional<std::string_view> member =
        found == std::string_view::npos ? std::nullopt : elementBefore(document, found + 1);
    if (!type || !member) {
        return named;
    }
    return Result(refusal.getCode(), (path.string() + ": Property '" + std::string(*member) + "' is '" +
                                      std::string(text) + "', not " + std::string(*type) + ": " + message)
                                         .c_str());
}

} // namespace Road
