#include "QuorImageSdk/Types/UUID.h"

#include "QuorImageSdk/Types/Result.h"

#include <cstring>
#include <ostream>

namespace QuorImageSdk::Types {

namespace {

constexpr size_t kTextLength = 36;

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads 16 hex pairs, each optionally preceded by one hyphen; the last pair must end the text.
bool parseText(const char* text, uint8_t (&bytes)[16])
{
    if (std::strlen(text) != kTextLength) {
        return false;
    }
    size_t pos = 0;
    for (uint8_t& byte : bytes) {
        if (text[pos] == '-') {
            ++pos;
        }
        if (pos + 2 > kTextLength) {
            return false;
        }
        const int high = hexDigitValue(text[pos]);
        const int low = hexDigitValue(text[pos + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        byte = static_cast<uint8_t>(high * 16 + low);
        pos += 2;
    }
    return pos == kTextLength;
}

} // namespace

UUID::UUID(const uint8_t* data, size_t size)
{
    if (size != sizeof(m_bytes)) {
        throw Result(ResultCodeInvalidFormat, "UUID buffer must be exactly 16 bytes.");
    }
    std::memcpy(m_bytes, data, sizeof(m_bytes));
}

UUID::UUID(const char* text)
{
    uint8_t bytes[16];
    if (!parseText(text ? text : "", bytes)) {
        throw Result(ResultCodeInvalidFormat,
                     "UUID string must be RFC 4122 compliant string in a form 'xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx'.");
    }
    std::memcpy(m_bytes, bytes, sizeof(m_bytes));
}

SdkString UUID::toString() const
{
    static const char kDigits[] = "0123456789abcdef";
    char text[kTextLength];
    size_t pos = 0;
    for (size_t i = 0; i < sizeof(m_bytes); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text[pos++] = '-';
        }
        text[pos++] = kDigits[m_bytes[i] >> 4];
        text[pos++] = kDigits[m_bytes[i] & 0x0f];
    }
    return SdkString(std::string_view(text, pos));
}

bool operator==(const UUID& a, const UUID& b) noexcept
{
    return std::memcmp(a.m_bytes, b.m_bytes, sizeof(a.m_bytes)) == 0;
}

bool operator<(const UUID& a, const UUID& b) noexcept
{
    return std::memcmp(a.m_bytes, b.m_bytes, sizeof(a.m_bytes)) < 0;
}

std::ostream& operator<<(std::ostream& stream, const UUID& uuid)
{
    return stream << uuid.toString().c_str();
}

} // namespace QuorImageSdk::Types
