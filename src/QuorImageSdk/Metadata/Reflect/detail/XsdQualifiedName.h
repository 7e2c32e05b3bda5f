#pragma once

#include <string_view>
#include <utility>

namespace QuorImageSdk::Metadata::Reflect {

// A schema name split at its first colon into (prefix, local name); without a colon the
// prefix is empty.
inline std::pair<std::string_view, std::string_view> splitQualifiedName(std::string_view name)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        return {std::string_view(), name};
    }
    return {name.substr(0, colon), name.substr(colon + 1)};
}

} // namespace QuorImageSdk::Metadata::Reflect
