#pragma once

#include <cstddef>

namespace QuorImageSdk::Metadata::Reflect {

// A schema text and its length in bytes, not counting the terminating zero it may have.
struct SchemaText {
    const char* text;
    size_t length;
};

} // namespace QuorImageSdk::Metadata::Reflect
