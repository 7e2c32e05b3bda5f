#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect::detail {

// The position of the child that index maps name's hash to, provided that child really has
// that name (two names may share a hash); null when there is none.
template <typename Child>
const size_t* findChildPosition(const std::map<uint64_t, size_t>& index, const std::vector<Child>& children,
                                uint64_t nameHash, std::string_view name)
{
    const auto entry = index.find(nameHash);
    if (entry == index.end() || entry->second >= children.size()) {
        return nullptr;
    }
    if (std::string_view(children[entry->second].getName()) != name) {
        return nullptr;
    }
    return &entry->second;
}

} // namespace QuorImageSdk::Metadata::Reflect::detail
