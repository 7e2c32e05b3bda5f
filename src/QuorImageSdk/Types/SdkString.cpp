/*
 * SdkString owns one heap std::string through m_text, and a move leaves the source's pointer null.
 * Every reader (size, c_str, view) treats null as the empty text, so a moved-from handle stays
 * usable. Copy assignment allocates only when the target was moved from. Equality and ordering
 * both go through view, so a null handle compares like "".
 */
#include "QuorImageSdk/Types/SdkString.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace QuorImageSdk::Types {

// A null pointer becomes an empty string, since std::string may not be built from null.
SdkString::SdkString(const char* text)
    : m_text(new std::string(text ? text : ""))
{
}

SdkString::SdkString(std::string_view text)
    : m_text(new std::string(text))
{
}

SdkString::SdkString(const SdkString& other)
    : m_text(new std::string(other.view()))
{
}

// The source is left null; deleting null in its destructor does nothing.
SdkString::SdkString(SdkString&& other) noexcept
    : m_text(std::exchange(other.m_text, nullptr))
{
}

SdkString& SdkString::operator=(const SdkString& other)
{
    if (this == &other) {
        return *this;
    }
    // The existing string's buffer is reused; a moved-from target gets a new string instead, and
    // if that new throws, m_text stays null.
    if (m_text) {
        m_text->assign(other.view());
    } else {
        m_text = new std::string(other.view());
    }
    return *this;
}

SdkString& SdkString::operator=(SdkString&& other) noexcept
{
    // The old string goes to other, which deletes it when it is destroyed.
    swap(other);
    return *this;
}

SdkString::~SdkString()
{
    delete m_text;
}

void SdkString::swap(SdkString& other) noexcept
{
    std::swap(m_text, other.m_text);
}

size_t SdkString::size() const noexcept
{
    return m_text ? m_text->size() : 0;
}

const char* SdkString::c_str() const noexcept
{
    return m_text ? m_text->c_str() : "";
}

std::string_view SdkString::view() const noexcept
{
    return m_text ? std::string_view(*m_text) : std::string_view();
}

bool operator==(const SdkString& a, const SdkString& b) noexcept
{
    return a.view() == b.view();
}

bool operator<(const SdkString& a, const SdkString& b) noexcept
{
    const std::string_view x = a.view();
    const std::string_view y = b.view();
    const size_t common = std::min(x.size(), y.size());
    // memcmp is skipped when either text is empty, because a default view's data may be null.
    // Example: "ab" and "abc" share 2 bytes with order 0, so "ab" sorts first.
    const int order = common ? std::memcmp(x.data(), y.data(), common) : 0;
    return order != 0 ? order < 0 : x.size() < y.size();
}

} // namespace QuorImageSdk::Types
