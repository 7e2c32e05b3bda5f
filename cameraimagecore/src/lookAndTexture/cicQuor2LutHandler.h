#pragma once

#include "lookAndTexture/cicQuor2MetaDataHandler.h"

#include <vector>

namespace camera_image_core {

// The big-endian 3D-LUT atom: a header of H = 28 + the colour-space name length rounded up to 4
// bytes {u32 H, "QLOK", u16 version, u16 revision, u32 scaling, f32 normalising gain, f32
// normalising offset, u16 mesh 33, u16 name length, name}, then the 33^3 RGB table of u16 and two
// bytes of padding. The atom holds the target colour space's rendition of the look, or colour
// space 0's when the use-default flag is set.
class Quor2LutHandler : public Quor2MetaDataHandler {
public:
    static constexpr uint32_t kManufacturerId = 0x514C4F4Bu; // "QLOK"
    static constexpr uint32_t kFixedHeaderSize = 28;
    static constexpr uint32_t kScalingFactor = 65535;
    static constexpr uint16_t kMesh = 33;
    // The table and its padding to a multiple of 4.
    static constexpr uint32_t kLutAreaSize = 215624;

    explicit Quor2LutHandler(Quor2LookCore* core);

    void write(uint8_t* out) override;
    int read(const uint8_t* atom, uint32_t size) override;
    void reset() override;
    uint32_t getHeaderSize() override;
    uint32_t getTotalSize() override;

    void setTargetColorSpace(const ColorSpaceInfo* space);
    const ColorSpaceInfo* getTargetColorSpace() const { return m_target; }
    void setUseDefaultColorSpace(bool useDefault) { m_useDefaultColorSpace = useDefault; }

protected:
    // The node whose LUT the atom carries: the target rendition, or colour space 0's.
    virtual unsigned getLutNode(bool useDefault) const = 0;
    // Reads the table at offset headerSize after the header was accepted; the result of read.
    virtual int readLut(const uint8_t* atom, uint32_t size, uint32_t headerSize) = 0;

    uint16_t m_mesh = kMesh;
    LutOrder m_lutOrder = LutOrderInterleaved;
    uint32_t m_scalingFactor = kScalingFactor;

private:
    const ColorSpaceInfo* writtenColorSpace() const;

    uint16_t m_version = 1;
    uint16_t m_revision = 0;
    uint32_t m_headerSize = 0;
    const ColorSpaceInfo* m_target;
    bool m_useDefaultColorSpace = false;
};

// The 3D-LUT atom of the look: node 10 (node 12 for colour space 0). Reading installs the atom's
// table as the core's user 3D LUT.
class Quor2VideoLutHandler : public Quor2LutHandler {
public:
    using Quor2LutHandler::Quor2LutHandler;
    void reset() override;

protected:
    unsigned getLutNode(bool useDefault) const override { return useDefault ? 12 : 10; }
    int readLut(const uint8_t* atom, uint32_t size, uint32_t headerSize) override;

private:
    std::vector<uint16_t> m_lut;
};

// The 3D-LUT atom of the look with the CDL: node 14 (node 13 for colour space 0). Reading takes
// only the header; the table is not applied.
class Quor2VideoCdlLutHandler : public Quor2LutHandler {
public:
    using Quor2LutHandler::Quor2LutHandler;

protected:
    unsigned getLutNode(bool useDefault) const override { return useDefault ? 13 : 14; }
    int readLut(const uint8_t*, uint32_t, uint32_t) override { return 0; }
};

} // namespace camera_image_core
