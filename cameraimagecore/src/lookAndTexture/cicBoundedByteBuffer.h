#pragma once

#include <cstdint>
#include <vector>

namespace camera_image_core {

// A byte vector with a fixed maximum length, reserved at construction so that filling it never
// reallocates. Fixed-width text fields (names, keys, filterbank IDs) are kept as exactly
// maxLength bytes, zero padded.
class BoundedByteBuffer {
public:
    explicit BoundedByteBuffer(uint64_t maxLength);
    BoundedByteBuffer(const BoundedByteBuffer&) = delete;
    BoundedByteBuffer& operator=(const BoundedByteBuffer&) = delete;

    // The content becomes exactly the length given bytes; the caller keeps length within the maximum.
    void assign(const uint8_t* data, uint64_t length);
    // The content becomes maxLength zero bytes with the length given bytes copied to its start.
    void setField(const uint8_t* data, uint64_t length);
    void clear() noexcept { m_bytes.clear(); }

    const uint8_t* data() const noexcept { return m_bytes.data(); }
    uint64_t size() const noexcept { return m_bytes.size(); }
    uint64_t maxLength() const noexcept { return m_maxLength; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_maxLength;
};

// One parameter item of a look or texture file.
struct LookParameterItem {
    uint32_t id = 0;
    float value = 0.0F;
};

} // namespace camera_image_core
