#pragma once

#include "lookAndTexture/cicQuor2MetaDataHandler.h"
#include "lookAndTexture/cicQuorRawMeta.h"

#include <vector>

namespace camera_image_core {

// The little-endian RAW 3D-LUT atom "QUOLUT3D": a whole first-generation look in one record,
// protected by an MD5 digest of bytes 36 to its end.
//
// Layout: magic (8 bytes), u32 version 1, u32 revision 0, u32 total size T, MD5 (16 bytes), LUT
// file name (64 bytes at 36), target colour-space name without the display prefix (64 bytes at
// 100), then u32 fields at 164: LUT block offset (192), LUT block size B, design-data offset and
// size, note offset and size (0xFFFFFFFF for an absent part), reserved. The LUT block {u32 mesh,
// u32 scaling, u16 feature flags, u16 LutOrder, mesh^3 RGB u16 values, padding to 4} follows at
// 192; the design data and the note are placed at the record's end, the note last. Design data
// is a 64-byte key and its data: the look file's key and design data with a user 3D LUT, else
// the default key and the 84-byte video parameters.
class Quor2QuorRawVideoLutHandler : public Quor2MetaDataHandler {
public:
    static constexpr char kMagic[] = "QUOLUT3D";
    static constexpr uint32_t kHeaderSize = 192;
    static constexpr uint32_t kLutBlockHeaderSize = 12;
    static constexpr uint32_t kDesignDataKeySize = 64;
    static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

    explicit Quor2QuorRawVideoLutHandler(Quor2LookCore* core);

    void write(uint8_t* out) override;
    int read(const uint8_t* atom, uint32_t size) override;
    void reset() override;
    uint32_t getHeaderSize() override { return kHeaderSize; }
    uint32_t getTotalSize() override;

    // 148 without a user 3D LUT; with one, the look file's design-data length + 64, or 0 when
    // the look has no design data.
    uint32_t getLutDesignDataSize();
    // Writes the design data (key and data); 6 when there is none.
    int getLutDesignData(uint8_t* out);
    // Applies design data: the video parameters behind a default key, else key and data go to the
    // look. CicSignal 3 for 1 to 63 bytes, which cannot hold a key.
    int setLutDesignData(const uint8_t* data, uint32_t length);
    // The colour-space index of an atom's target (the atom's first 164 bytes are read).
    int readTargetColorSpace(const uint8_t* atom);
    void setTargetColorSpace(const ColorSpaceInfo* space) { m_target = space; }
    void writeVideoParameters(QuorRawMeta::VideoParameters& out);
    // The 12-byte LUT block header and the LUT values as write places them.
    void getLutBlockHeader(uint8_t* out);
    void getLut(uint16_t* out);

private:
    uint64_t lutBlockSize() const;
    uint64_t noteSize() const;
    int applyVideoParameters(const ByteView& block);

    uint32_t m_version = 1;
    uint32_t m_revision = 0;
    uint16_t m_videoParameterVersion = 1;
    uint16_t m_videoParameterRevision = 0;
    const ColorSpaceInfo* m_target;
    uint32_t m_scalingFactor = 65535;
    uint32_t m_mesh = 33;
    LutOrder m_lutOrder = LutOrderInterleaved;
    bool m_hasUserLut = false;
    std::vector<uint16_t> m_lut;
};

} // namespace camera_image_core
