/*
 * Reads and writes the fixed 32-byte header field by field through the byte-codec helpers, in the
 * order magic, version, payload size, CRC, type, subtype, flags; the final eight bytes are not
 * touched.
 */
#include "datasets/cicDatasetHeader.h"

#include "encoding/cicByteCodecs.h"
#include "error/cicExceptions.h"

namespace camera_image_core {

void DatasetHeader::parse(const uint8_t* data)
{
    // Magic and version go into locals and are stored only after both checks pass, so a throw
    // leaves the record unchanged. The later fields are written directly because nothing after
    // them can throw.
    uint32_t magic = 0;
    const uint8_t* p = readU32(data, &magic);
    if (magic != kMagic) {
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION, "Dataset header with invalid magic word!");
    }
    uint32_t version = 0;
    p = readU32(p, &version);
    if (version > kCurrentVersion) {
        throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION, "Unknown dataset header version!");
    }
    m_magic = magic;
    m_version = version;
    p = readU32(p, &m_payloadSize);
    p = readU32(p, &m_crc);
    p = readU16(p, &m_type);
    p = readU16(p, &m_subtype);
    // The returned position is dropped: only the reserved bytes follow.
    readU32(p, &m_flags);
}

std::vector<uint8_t> DatasetHeader::serialise() const
{
    // Zero-filled, so the reserved tail is written as zero.
    std::vector<uint8_t> bytes(kSize, 0);
    uint8_t* p = writeU32(bytes.data(), m_magic);
    p = writeU32(p, m_version);
    p = writeU32(p, m_payloadSize);
    p = writeU32(p, m_crc);
    p = writeU16(p, m_type);
    p = writeU16(p, m_subtype);
    writeU32(p, m_flags);
    return bytes;
}

} // namespace camera_image_core
