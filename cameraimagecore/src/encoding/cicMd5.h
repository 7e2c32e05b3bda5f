#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace camera_image_core {

// The MD5 message digest of RFC 1321, with its init, update and final steps. The digest is the
// 16 bytes in the order RFC 1321 gives them (its words A, B, C, D, each low byte first).
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    Md5() noexcept { init(); }

    void init() noexcept;
    void update(const uint8_t* data, size_t length) noexcept;
    // Pads the message, appends its length and returns the digest; init starts a new message.
    Digest final() noexcept;

private:
    void transform(const uint8_t* block) noexcept;

    std::array<uint32_t, 4> m_state{};
    uint64_t m_byteCount = 0;
    std::array<uint8_t, 64> m_buffer{};
};

Md5::Digest md5Digest(const uint8_t* data, size_t length) noexcept;
// The digest as 32 lowercase hexadecimal characters.
std::string md5Hex(const uint8_t* data, size_t length);
std::string md5Hex(const std::string& text);

} // namespace camera_image_core
