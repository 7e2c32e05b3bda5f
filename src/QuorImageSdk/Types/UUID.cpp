/*
 * Converts a UUID between 16 raw bytes, text and ordered comparisons. writeText fills a fixed
 * 36-character stack buffer, which toString and the stream operator share. Parsing is left to
 * parseUuidText. A wrong size or text throws a ResultCodeInvalidFormat Result. Both comparisons
 * are memcmp over all 16 bytes.
 */
#include "QuorImageSdk/Types/UUID.h"

#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/ValueTextForms.h"

#include <cstring>
#include <ostream>
#include <string_view>

namespace QuorImageSdk::Types {

namespace {

// 32 hex digits plus 4 hyphens, with no terminating null, so each buffer is passed along with its
// length.
constexpr size_t kTextLength = 36;

// Writes the lowercase text form into text.
void writeText(const uint8_t* bytes, char (&text)[kTextLength]) noexcept
{
    static const char kDigits[] = "0123456789abcdef";
    size_t pos = 0;
    for (size_t i = 0; i < UUID::size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 split the 16 bytes 4-2-2-2-6, giving digit groups
        // 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[pos++] = '-';
        }
        // The high nibble comes first: byte 0x3a writes '3' then 'a'.
        text[pos++] = kDigits[bytes[i] >> 4];
        text[pos++] = kDigits[bytes[i] & 0x0f];
    }
}

} // namespace

UUID::UUID(const uint8_t* data, size_t size)
{
    // The size is checked before memcpy, so data is read only when it holds exactly 16 bytes.
    if (size != sizeof(m_bytes)) {
        throw Result(ResultCodeInvalidFormat, "UUID buffer must be exactly 16 bytes.");
    }
    std::memcpy(m_bytes, data, sizeof(m_bytes));
}

UUID::UUID(const char* text)
{
    const char* chars = text ? text : "";
    // When parseUuidText returns false, construction ends by throwing, so bad text leaves no UUID
    // behind.
    if (!parseUuidText(std::strlen(chars), chars, *this)) {
        throw Result(ResultCodeInvalidFormat,
                     "UUID string must be RFC 4122 compliant string in a form 'xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx'.");
    }
}

SdkString UUID::toString() const
{
    char text[kTextLength];
    writeText(m_bytes, text);
    // The view carries the length, since the buffer has no terminating null.
    return SdkString(std::string_view(text, sizeof text));
}

bool operator==(const UUID& a, const UUID& b) noexcept
{
    return std::memcmp(a.m_bytes, b.m_bytes, sizeof(a.m_bytes)) == 0;
}

bool operator<(const UUID& a, const UUID& b) noexcept
{
    return std::memcmp(a.m_bytes, b.m_bytes, sizeof(a.m_bytes)) < 0;
}

// Written from a buffer of its own, so that streaming an identifier takes no memory of the heap.
std::ostream& operator<<(std::ostream& stream, const UUID& uuid)
{
    char text[kTextLength];
    writeText(uuid.data(), text);
    return stream << std::string_view(text, sizeof text);
}

} // namespace QuorImageSdk::Types
