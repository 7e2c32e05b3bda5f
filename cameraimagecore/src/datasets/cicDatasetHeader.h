#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// The 32-byte header of a dataset container, followed by one serialised protobuf message:
// magic "QIPD", version, payload size, CRC-32 of the payload, type and subtype of the payload,
// flags (bit 0: the CRC field holds the payload's checksum) and eight reserved bytes, all
// little-endian. A header that was never read is all zero.
class DatasetHeader {
public:
    static constexpr size_t kSize = 32;
    // "QIPD" in byte order, read as a little-endian word.
    static constexpr uint32_t kMagic = 0x44504951u;
    static constexpr uint32_t kCurrentVersion = 1;
    static constexpr uint32_t kFlagCrcSet = 1u;

    // Reads the kSize header bytes at data (the caller guarantees them). A bad magic throws
    // CicSignal 8, a version of 2 or more CicSignal 9; the record is then left as it was. Nothing
    // else is validated; the reserved bytes are skipped.
    void parse(const uint8_t* data);
    // The kSize header bytes of the record; the reserved bytes are zero.
    std::vector<uint8_t> serialise() const;

    uint32_t getMagic() const { return m_magic; }
    uint32_t getVersion() const { return m_version; }
    uint32_t getPayloadSize() const { return m_payloadSize; }
    uint32_t getCrc() const { return m_crc; }
    uint16_t getType() const { return m_type; }
    uint16_t getSubtype() const { return m_subtype; }
    uint32_t getFlags() const { return m_flags; }

    // For producers of containers: the writer computes nothing, so the caller fills every field.
    void setMagic(uint32_t magic) { m_magic = magic; }
    void setVersion(uint32_t version) { m_version = version; }
    void setPayloadSize(uint32_t payloadSize) { m_payloadSize = payloadSize; }
    void setCrc(uint32_t crc) { m_crc = crc; }
    void setType(uint16_t type) { m_type = type; }
    void setSubtype(uint16_t subtype) { m_subtype = subtype; }
    void setFlags(uint32_t flags) { m_flags = flags; }

private:
    uint32_t m_magic = 0;
    uint32_t m_version = 0;
    uint32_t m_payloadSize = 0;
    uint32_t m_crc = 0;
    uint16_t m_type = 0;
    uint16_t m_subtype = 0;
    uint32_t m_flags = 0;
};

} // namespace camera_image_core
