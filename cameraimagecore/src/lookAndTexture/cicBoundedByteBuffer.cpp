/*
 * Keeps a byte vector capped at a maximum length: assign copies at most that many bytes, setField
 * zeroes the whole maximum and copies the data to its start.
 */
#include "lookAndTexture/cicBoundedByteBuffer.h"

#include <algorithm>

namespace camera_image_core {

BoundedByteBuffer::BoundedByteBuffer(uint64_t maxLength)
    : m_maxLength(maxLength)
{
    m_bytes.reserve(maxLength);
}

void BoundedByteBuffer::assign(const uint8_t* data, uint64_t length)
{
    m_bytes.assign(data, data + std::min(length, m_maxLength));
}

void BoundedByteBuffer::setField(const uint8_t* data, uint64_t length)
{
    m_bytes.assign(m_maxLength, 0);
    if (length != 0)
        std::copy(data, data + std::min(length, m_maxLength), m_bytes.begin());
}

} // namespace camera_image_core
