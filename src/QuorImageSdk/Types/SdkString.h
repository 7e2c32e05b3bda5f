#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace QuorImageSdk::Types {

// A string handed out across interfaces: an owned heap string. A handle whose text was moved
// away reads as the empty text and gets a new string when something is assigned to it. Making or
// copying one throws std::bad_alloc when memory is short.
class SdkString {
public:
    SdkString(const char* text);
    SdkString(std::string_view text);
    SdkString(const SdkString& other);
    SdkString(SdkString&& other) noexcept;
    SdkString& operator=(const SdkString& other);
    SdkString& operator=(SdkString&& other) noexcept;
    ~SdkString();

    void swap(SdkString& other) noexcept;

    size_t size() const noexcept;
    const char* c_str() const noexcept;
    const char* data() const noexcept { return c_str(); }

    friend bool operator==(const SdkString& a, const SdkString& b) noexcept;
    friend bool operator!=(const SdkString& a, const SdkString& b) noexcept { return !(a == b); }
    // Byte-wise order: the common prefix as unsigned bytes, then the shorter text first.
    friend bool operator<(const SdkString& a, const SdkString& b) noexcept;

private:
    std::string_view view() const noexcept;

    std::string* m_text;
};

} // namespace QuorImageSdk::Types
